#include "text/line_splitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelbrin::text {
namespace {

bool IsBreak(char c) noexcept { return c == '\n' || c == '\r'; }

}  // namespace

std::size_t FindBreak(std::string_view data, std::size_t from) noexcept {
  const char* s = data.data();
  const std::size_t n = data.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Both bytes in one pass: two searches would each run to the end of a line, and a far-off
  // CR would be searched for again on every line.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < n; ++i) {
    if (IsBreak(s[i])) return i;
  }
  return n;
}

std::size_t LastBreakEnd(std::string_view data) noexcept {
  std::size_t i = data.size();
  while (i > 0 && !IsBreak(data[i - 1])) --i;
  return i;
}

std::size_t WholeLinesEnd(std::string_view data) noexcept {
  if (!data.empty() && data.back() == '\r') data.remove_suffix(1);
  return LastBreakEnd(data);
}

std::size_t CountBreaks(std::string_view data) noexcept {
  const char* s = data.data();
  const std::size_t n = data.size();
  std::size_t lfs = 0;
  std::size_t crs = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a search per line costs a call per line on short lines.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    // Each byte lane counts up to 255 blocks before the lanes are summed.
    __m128i lfCount = zero;
    __m128i crCount = zero;
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      lfCount = _mm_sub_epi8(lfCount, _mm_cmpeq_epi8(v, lf));
      crCount = _mm_sub_epi8(crCount, _mm_cmpeq_epi8(v, cr));
    }
    const __m128i lfSum = _mm_sad_epu8(lfCount, zero);
    const __m128i crSum = _mm_sad_epu8(crCount, zero);
    lfs += static_cast<std::size_t>(_mm_cvtsi128_si32(lfSum) + _mm_extract_epi16(lfSum, 4));
    crs += static_cast<std::size_t>(_mm_cvtsi128_si32(crSum) + _mm_extract_epi16(crSum, 4));
  }
#endif
  for (; i < n; ++i) {
    lfs += s[i] == '\n';
    crs += s[i] == '\r';
  }
  // An LF after a CR is part of the CR's break; without CRs there is nothing to look for.
  std::size_t pairs = 0;
  if (crs > 0) {
    for (std::size_t at = 0; (at = data.find('\r', at)) != std::string_view::npos; ++at) {
      pairs += at + 1 < n && s[at + 1] == '\n';
    }
  }
  return lfs + crs - pairs;
}

std::size_t LongestLine(std::string_view data) noexcept {
  LineReader reader(data);
  std::size_t longest = 0;
  std::string_view line;
  while (reader.Next(line)) longest = std::max(longest, line.size());
  return std::max(longest, reader.Rest().size());
}

bool LineSplitter::Admit(std::string_view& block) noexcept {
  if (ended_) return false;
  if (options_.endAtNul) {
    if (const void* nul = std::memchr(block.data(), 0, block.size())) {
      block =
          block.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - block.data()));
      ended_ = true;
    }
  }
  if (block.empty()) return false;
  any_ = true;
  return true;
}

}  // namespace quelbrin::text
