#include "platform/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace quelbrin {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// Chunks of a store not yet full, one made ready ahead, and the block Open reads into.
constexpr std::uint64_t kStoreSlack = 16 * kMiB;

// Field `name` of a /proc text ("Name:   1234 kB"), in bytes.
std::optional<std::uint64_t> KbField(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':') {
      continue;
    }
    line.remove_prefix(name.size() + 1);
    const std::size_t digits = line.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint64_t kb = 0;
    const auto [ptr, ec] = std::from_chars(line.data() + digits, line.data() + line.size(), kb);
    if (ec != std::errc()) return std::nullopt;
    return kb * 1024;
  }
  return std::nullopt;
}

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::function<MemoryLimits()>& LimitsSource() {
  static std::function<MemoryLimits()> source;
  return source;
}

// Sums that cannot wrap: a figure too large to hold is as good as infinite.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

}  // namespace

std::optional<std::uint64_t> Room(const MemoryLimits& limits) {
  if (limits.addressSpaceLeft && limits.available) {
    return std::min(*limits.addressSpaceLeft, *limits.available);
  }
  return limits.addressSpaceLeft ? limits.addressSpaceLeft : limits.available;
}

MemoryLimits ParseMemoryLimits(std::string_view status, std::string_view meminfo,
                               std::optional<std::uint64_t> addressSpaceLimit) {
  MemoryLimits limits;
  if (addressSpaceLimit) {
    const std::uint64_t mapped = KbField(status, "VmSize").value_or(0);
    limits.addressSpaceLeft = *addressSpaceLimit > mapped ? *addressSpaceLimit - mapped : 0;
  }
  limits.available = KbField(meminfo, "MemAvailable");
  return limits;
}

MemoryLimits ReadMemoryLimits() {
  std::optional<std::uint64_t> limit;
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) limit = as.rlim_cur;
  return ParseMemoryLimits(ReadWhole("/proc/self/status"), ReadWhole("/proc/meminfo"), limit);
}

void SetMemoryLimitsSource(std::function<MemoryLimits()> source) {
  LimitsSource() = std::move(source);
}

MemoryLimits CurrentMemoryLimits() {
  const std::function<MemoryLimits()>& source = LimitsSource();
  return source ? source() : ReadMemoryLimits();
}

std::uint64_t EstimateOpen(std::uint64_t bytes, std::uint64_t lines) {
  return Add(Add(bytes, Times(lines, 4)), kStoreSlack);
}

std::uint64_t EstimateConvert(std::uint64_t bytes, std::uint64_t lines) {
  // Per line: its end (4), its code (1) and origin (4), and the code and origin arrays held
  // twice over while they grow (10). A line's output may outgrow its input by the break
  // the command puts between lines it splits into; 4 bytes a line covers that.
  return Add(Add(bytes, Times(lines, 4 + 5 + 10 + 4)), kStoreSlack);
}

std::uint64_t EstimatePaste(std::uint64_t bytes, std::uint64_t lines) {
  // The pasted text arrives whole before it is split into the store of added lines.
  return Add(Add(Times(bytes, 2), Times(lines, 4)), kStoreSlack);
}

std::uint64_t ProjectLines(std::uint64_t bytes, std::uint64_t readBytes, std::uint64_t readLines) {
  if (readBytes == 0 || readBytes >= bytes) return readLines + 1;
  // In two steps, so that the product of a file's bytes and its lines cannot wrap.
  const std::uint64_t rest = bytes - readBytes;
  const long double share =
      static_cast<long double>(readLines) / static_cast<long double>(readBytes);
  const long double more = share * static_cast<long double>(rest);
  const std::uint64_t projected = more >= static_cast<long double>(UINT64_MAX / 2)
                                      ? UINT64_MAX / 2
                                      : static_cast<std::uint64_t>(more);
  return Add(Add(readLines, projected), 1);
}

MemoryVerdict CheckMemory(std::uint64_t needed, const MemoryLimits& limits) {
  MemoryVerdict verdict;
  verdict.needed = needed;
  verdict.room = Room(limits);
  verdict.fits = !verdict.room || needed <= *verdict.room;
  return verdict;
}

}  // namespace quelbrin
