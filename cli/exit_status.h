#pragma once
// quelbrin-decode's exit statuses, shared by the command and the streaming run beneath it.

namespace quelbrin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitMessage = 1;   // a warning or a per-line error was shown
inline constexpr int kExitRunError = 2;  // an error ended the run
inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitIoError = 74;

}  // namespace quelbrin::cli
