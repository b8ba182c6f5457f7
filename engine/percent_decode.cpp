#include "engine/percent_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "engine/errors.h"
#include "engine/simd.h"
#include "engine/simd_ops.h"
#include "engine/swar.h"

namespace quelbrin {
namespace {

// -1 for anything that is not one of the 22 hexadecimal digits.
constexpr signed char HexValue(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<signed char>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<signed char>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<signed char>(c - 'a' + 10);
  return -1;
}

constexpr std::uint16_t kNotEscape = 0xFFFF;

// The byte an escape's two characters stand for, indexed by the two characters read as one
// 16-bit word; kNotEscape when either is no digit.
constexpr std::array<std::uint16_t, 65536> kEscape = [] {
  std::array<std::uint16_t, 65536> table{};
  for (std::uint16_t& entry : table) entry = kNotEscape;
  // Only the 22 x 22 pairs of digits are escapes; a loop over all 65536 words would be
  // too long for some compilers' constant evaluation.
  constexpr std::string_view kDigits = "0123456789ABCDEFabcdef";
  constexpr bool little = std::endian::native == std::endian::little;
  for (const char first : kDigits) {
    for (const char second : kDigits) {
      const unsigned a = static_cast<unsigned char>(first);
      const unsigned b = static_cast<unsigned char>(second);
      table[little ? a | b << 8 : a << 8 | b] =
          static_cast<std::uint16_t>(HexValue(static_cast<unsigned char>(first)) * 16 +
                                     HexValue(static_cast<unsigned char>(second)));
    }
  }
  return table;
}();

inline std::uint16_t EscapeValue(const unsigned char* digits) noexcept {
  std::uint16_t word;
  std::memcpy(&word, digits, sizeof word);
  return kEscape[word];
}

// Kept out of line so the decoding loop keeps its registers. Where a NUL ends the line,
// the end test comes before the digit test.
[[gnu::noinline, gnu::cold]] DecodeResult BadEscape(ByteView line, std::size_t i,
                                                    bool nulEnds) noexcept {
  const std::size_t end = nulEnds ? std::min(line.find('\0', i), line.size()) : line.size();
  return {i + 2 >= end ? DecodeError::CutShortEscape : DecodeError::InvalidEscape, false, i};
}

// The scalar reference, from byte `i` of the line with `w` where its output goes on: the
// vector paths hand it what is left of a line shorter than their block.
template <bool kNulEnds>
DecodeResult DecodeFrom(ByteView line, char* out, std::size_t i, char* w) noexcept {
  const std::size_t n = line.size();
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  while (i < n) {
    const unsigned char c = s[i];
    if (c == '%') {
      // Escapes come in runs in encoded text: stay here while they last.
      std::uint16_t value;
      while (i + 2 < n && s[i] == '%' && (value = EscapeValue(s + i + 1)) != kNotEscape) {
        *w++ = static_cast<char>(value);
        i += 3;
      }
      if (i >= n || s[i] != '%') continue;
      if (i + 1 < n && s[i + 1] == '%') {
        *w++ = '%';
        i += 2;
      } else {
        return BadEscape(line, i, kNulEnds);
      }
    } else if (c == '+') {
      *w++ = ' ';
      ++i;
    } else if (kNulEnds && c == 0) {
      break;  // a NUL ends the line: nothing after it is read
    } else {
      *w++ = static_cast<char>(c);
      ++i;
      // A plain byte often starts a plain run: copy it eight bytes at a time. w never runs
      // ahead of i, so the word fits in the buffer.
      while (i + 8 <= n) {
        const std::uint64_t word = swar::Load8(s + i);
        if (swar::HasByte(word, '%') || swar::HasByte(word, '+')) break;
        if (kNulEnds && swar::HasZeroByte(word)) break;
        std::memcpy(w, &word, sizeof word);
        w += 8;
        i += 8;
      }
    }
  }
  // Only a NUL leaves the loop before the end.
  return {DecodeError::None, i < n, static_cast<std::size_t>(w - out)};
}

#ifdef QUELBRIN_HAVE_X86_SIMD

// A block at a time: the '%'s (and the NULs, where one ends the line) as a mask, each '+'
// turned into a space in the block itself, the block stored whole and only its part before
// the first '%' kept. The escapes run as in the scalar loop, whose table they share. w never
// runs ahead of i, so a whole block stored at w fits in the buffer. Written once for both
// widths; each is its own function, since only a function built for AVX2 may use it.
#define QUELBRIN_DECODE_BLOCKS(Name, Ops, Target)                                          \
  template <bool kNulEnds>                                                                 \
  Target DecodeResult Name(ByteView line, char* out) noexcept {                            \
    const std::size_t n = line.size();                                                     \
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());                   \
    char* w = out;                                                                         \
    std::size_t i = 0;                                                                     \
    while (i + Ops::kWidth <= n) {                                                         \
      const Ops::Block v = Ops::Load(s + i);                                               \
      std::uint32_t stops = Ops::Eq(v, '%');                                               \
      if constexpr (kNulEnds) stops |= Ops::Eq(v, 0);                                      \
      Ops::Store(w, Ops::Replace(v, '+', ' '));                                            \
      if (stops == 0) {                                                                    \
        w += Ops::kWidth;                                                                  \
        i += Ops::kWidth;                                                                  \
        continue;                                                                          \
      }                                                                                    \
      const auto plain = static_cast<std::size_t>(std::countr_zero(stops));                \
      w += plain;                                                                          \
      i += plain;                                                                          \
      if (kNulEnds && s[i] == 0) {                                                         \
        return {DecodeError::None, true, static_cast<std::size_t>(w - out)};               \
      }                                                                                    \
      std::uint16_t value;                                                                 \
      while (i + 2 < n && s[i] == '%' && (value = EscapeValue(s + i + 1)) != kNotEscape) { \
        *w++ = static_cast<char>(value);                                                   \
        i += 3;                                                                            \
      }                                                                                    \
      if (i >= n || s[i] != '%') continue;                                                 \
      if (i + 1 < n && s[i + 1] == '%') {                                                  \
        *w++ = '%';                                                                        \
        i += 2;                                                                            \
      } else {                                                                             \
        return BadEscape(line, i, kNulEnds);                                               \
      }                                                                                    \
    }                                                                                      \
    return DecodeFrom<kNulEnds>(line, out, i, w);                                          \
  }

QUELBRIN_DECODE_BLOCKS(DecodeSse2, simd::Sse2, )
QUELBRIN_DECODE_BLOCKS(DecodeAvx2, simd::Avx2, QUELBRIN_AVX2)
#undef QUELBRIN_DECODE_BLOCKS

#endif

template <bool kNulEnds>
DecodeResult Decode(ByteView line, char* out) noexcept {
#ifdef QUELBRIN_HAVE_X86_SIMD
  switch (ActiveSimdLevel()) {
    case SimdLevel::Avx2:
      return DecodeAvx2<kNulEnds>(line, out);
    case SimdLevel::Sse2:
      return DecodeSse2<kNulEnds>(line, out);
    case SimdLevel::Scalar:
      break;
  }
#endif
  return DecodeFrom<kNulEnds>(line, out, 0, out);
}

}  // namespace

DecodeResult PercentDecodeTo(ByteView line, char* out) noexcept { return Decode<true>(line, out); }

DecodeResult PercentDecodeWholeTo(ByteView line, char* out) noexcept {
  return Decode<false>(line, out);
}

Bytes InvalidEscapeMessage(ByteView escape, std::size_t position, Language language) {
  Bytes message(MessageText(MessageId::InvalidEscapeHead, language));
  message += escape;
  message += MessageText(MessageId::InvalidEscapeTail, language);
  message += std::to_string(position);
  return message;
}

Bytes CutShortEscapeMessage(std::size_t position, Language language) {
  Bytes message(MessageText(MessageId::CutShortEscape, language));
  message += std::to_string(position);
  return message;
}

void PercentDecodeInto(ByteView line, Bytes& out, Language language) {
  out.resize(line.size());
  const DecodeResult r = PercentDecodeTo(line, out.data());
  switch (r.error) {
    case DecodeError::None:
      out.resize(r.count);
      return;
    case DecodeError::InvalidEscape:
      throw EConvertError(InvalidEscapeMessage(line.substr(r.count, 3), r.count + 1, language));
    case DecodeError::CutShortEscape:
      throw EWebBrokerException(CutShortEscapeMessage(r.count + 1, language));
  }
}

Bytes PercentDecode(ByteView line, Language language) {
  Bytes out;
  PercentDecodeInto(line, out, language);
  return out;
}

}  // namespace quelbrin
