#pragma once
// How much memory a command on a large text needs, against how much the process may still
// take, so that the window refuses what it cannot hold before it starts rather than running
// out half-way. The figures are estimates from the text's bytes and lines; the limits are
// read from the system, or given by tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quelbrin {

// What the process may still take; a limit the system does not set is absent.
struct MemoryLimits {
  std::optional<std::uint64_t> addressSpaceLeft;  // RLIMIT_AS less what is mapped (VmSize)
  std::optional<std::uint64_t> available;         // MemAvailable
};

// The smaller of the limits the system sets; absent when it sets none.
std::optional<std::uint64_t> Room(const MemoryLimits& limits);

// The limits as the system has them now: getrlimit, /proc/self/status and /proc/meminfo.
MemoryLimits ReadMemoryLimits();
// The limits from the texts of /proc/self/status and /proc/meminfo and the address-space
// limit (absent: unlimited), each field in kB as the kernel writes them.
MemoryLimits ParseMemoryLimits(std::string_view status, std::string_view meminfo,
                               std::optional<std::uint64_t> addressSpaceLimit);

// Tests put other limits in place of the system's; an empty function restores them.
void SetMemoryLimitsSource(std::function<MemoryLimits()> source);
// The limits from the source in place: the system's unless a test set another.
MemoryLimits CurrentMemoryLimits();

// Bytes an Open of a file of `bytes` and `lines` needs beyond what is held now: the file's
// bytes in chunks, 4 bytes a line for where each ends, and the blocks being read.
std::uint64_t EstimateOpen(std::uint64_t bytes, std::uint64_t lines);
// Bytes a Convert of an input of `bytes` and `lines` needs for its output: the output's
// bytes (never more than the input's by more than a few a line), its line ends, each line's
// code and origin, and those two again while their arrays grow.
std::uint64_t EstimateConvert(std::uint64_t bytes, std::uint64_t lines);
// Bytes a paste of `bytes` and `lines` into the input needs.
std::uint64_t EstimatePaste(std::uint64_t bytes, std::uint64_t lines);

// Lines a file of `bytes` is expected to hold, when the first `readBytes` of it held
// `readLines`: the same share of lines in the rest.
std::uint64_t ProjectLines(std::uint64_t bytes, std::uint64_t readBytes, std::uint64_t readLines);

struct MemoryVerdict {
  bool fits = true;
  std::uint64_t needed = 0;
  std::optional<std::uint64_t> room;  // absent: no limit known
};
MemoryVerdict CheckMemory(std::uint64_t needed, const MemoryLimits& limits);

}  // namespace quelbrin
