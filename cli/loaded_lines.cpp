#include "cli/loaded_lines.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelbrin::cli {
namespace {

// How many LF and CR bytes the data holds. One pass, sixteen bytes at a time where the
// processor allows: a search per line costs a call per line on inputs of short lines.
void CountBreaks(ByteView data, std::size_t& lfs, std::size_t& crs) {
  const char* s = data.data();
  const std::size_t n = data.size();
  std::size_t i = 0;
  lfs = 0;
  crs = 0;
#if defined(__SSE2__)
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
}

}  // namespace

LoadedLines::LoadedLines(ByteView data) : data_(data) {
  if (!data_.empty()) {
    // Every break starts one more line: each LF, and each CR not followed by an LF.
    std::size_t breaks = 0;
    CountBreaks(data_, breaks, crs_);
    if (crs_ > 0) {
      for (std::size_t cr = 0; (cr = data_.find('\r', cr)) != ByteView::npos; ++cr) {
        breaks += cr + 1 == data_.size() || data_[cr + 1] != '\n';
      }
    }
    count_ = breaks + 1;
  }
  Rewind();
}

void LoadedLines::Rewind() {
  nextIndex_ = 0;
  pos_ = 0;
  nextCr_ = crs_ > 0 ? Find('\r') : data_.size();
  nextLf_ = Find('\n');
  last_ = {};
}

// The first `c` at or after pos_, or the end of the data.
std::size_t LoadedLines::Find(char c) const noexcept {
  if (pos_ >= data_.size()) return data_.size();
  const void* hit = std::memchr(data_.data() + pos_, c, data_.size() - pos_);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data_.data())
                        : data_.size();
}

// Gives the line at pos_ and moves behind its break.
ByteView LoadedLines::Next() {
  if (nextCr_ < pos_) nextCr_ = Find('\r');
  if (nextLf_ < pos_) nextLf_ = Find('\n');
  const std::size_t end = nextCr_ < nextLf_ ? nextCr_ : nextLf_;
  const ByteView line = data_.substr(pos_, end - pos_);
  if (end == data_.size()) {
    pos_ = data_.size() + 1;
  } else {
    pos_ = end + (end == nextCr_ && end + 1 < data_.size() && data_[end + 1] == '\n' ? 2 : 1);
  }
  ++nextIndex_;
  last_ = line;
  return line;
}

ByteView LoadedLines::Line(std::size_t index) {
  if (index >= count_) return {};
  if (index + 1 == nextIndex_) return last_;
  if (index < nextIndex_) Rewind();
  while (nextIndex_ < index) Next();
  return Next();
}

}  // namespace quelbrin::cli
