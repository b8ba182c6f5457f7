#pragma once
// quelbrin-decode's exit statuses, shared by the command and the streaming run beneath it.

namespace quelbrin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitMessage = 1;   // a warning or a per-line error was shown
inline constexpr int kExitRunError = 2;  // an error ended the run
inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitIoError = 74;

// Of two runs' statuses (over several files), the one that tells more: 74, 66, 2, 1, 0.
constexpr int WorseStatus(int a, int b) {
  const auto rank = [](int status) {
    switch (status) {
      case kExitIoError:
        return 4;
      case kExitNoInput:
        return 3;
      case kExitRunError:
        return 2;
      case kExitMessage:
        return 1;
      default:
        return 0;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

}  // namespace quelbrin::cli
