#pragma once
// What the program takes in at most. Each limit is written here once, and every message that
// states one is built from it, so that a message never names a limit the program does not keep.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quelbrin {

// The longest line the window's panes take, from Open, a drop or an edit: the view lays out and
// edits whole lines. Longer lines are for quelbrin-decode.
inline constexpr std::size_t kMaxWindowLineBytes = std::size_t{1} << 20;
// The longest line the command converts: a longer one ends its run ("/dev/zero" is one endless
// line).
inline constexpr std::size_t kMaxCommandLineBytes = std::size_t{1} << 30;
// The largest file the window's Open reads.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{1} << 30;
// The largest settings file read or replaced: anything larger is no settings file.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;

// `bytes` in the unit a message states a limit in: "1 GiB", "1 MiB"; empty when it is no whole
// number of either.
std::string LimitUnits(std::uint64_t bytes);
// The digits of `n` in groups of three, commas between: "1,048,576".
std::string GroupedDigits(std::uint64_t n);

}  // namespace quelbrin
