#include "engine/jconvex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/cp932.h"
#include "engine/cp932_tables.h"
#include "engine/simd.h"
#include "engine/simd_ops.h"
#include "engine/swar.h"

namespace quelbrin {
namespace {

inline bool Cont(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Japanese UTF-8 is runs of three-byte forms: two of them tested with one word, where the
// second lead is one the test below would still examine. A lead byte E0-EF with two
// continuation bytes each, and no E0 followed by 80-9F (an overlong form).
inline bool IsPairOfThreeByteForms(const unsigned char* s, std::size_t p, std::size_t n) noexcept {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (p + 3 >= ScanLimit || p + 9 > n) return false;
  const std::uint64_t w = swar::Load8(s + p);
  return (w & 0xC0C0F0C0C0F0u) == 0x8080E08080E0u && (w & 0x20FFu) != 0xE0u &&
         (w >> 24 & 0x20FFu) != 0xE0u;
}

// One lead position of the UTF-8 test; false where the test fails. A two-byte form passes,
// since Japanese UTF-8 holds many (the times and degree signs, the Greek and Cyrillic letters),
// but only a three-byte form is a sign of UTF-8: Shift_JIS half-width katakana looks the same.
inline bool Utf8Step(const unsigned char* s, std::size_t& p, bool& seen) noexcept {
  const unsigned char b = s[p];
  if (b < 0x80) {
    ++p;
  } else if (b >= 0xE1 && b <= 0xEF) {
    if (!(Cont(s[p + 1]) && Cont(s[p + 2]))) return false;
    seen = true;
    p += 3;
  } else if (b >= 0xC2 && b <= 0xDF) {
    if (!Cont(s[p + 1])) return false;
    p += 2;
  } else if (b == 0xE0) {
    if (!(s[p + 1] >= 0xA0 && s[p + 1] <= 0xBF && Cont(s[p + 2]))) return false;
    seen = true;
    p += 3;
  } else {
    return false;
  }
  return true;
}

// Only lead positions within ScanLimit are examined. The first scan leaves the last five
// bytes of the line alone; a line it neither fails nor finds a three-byte form in is scanned
// on to its end, so that a query whose only Japanese is its last character counts.
bool PassesUtf8Test(const unsigned char* s, std::size_t n, std::size_t ascii) noexcept {
  bool seen = false;
  std::size_t p = ascii;  // the first `ascii` bytes are ASCII, which the test passes over
  while (p < ScanLimit && p + 6 <= n) {
    if (s[p] < 0x80) {
      ++p;
      while (p + 8 <= n && swar::AllAscii(swar::Load8(s + p))) p += 8;
    } else if (IsPairOfThreeByteForms(s, p, n)) {
      seen = true;
      p += 6;
    } else if (!Utf8Step(s, p, seen)) {
      return false;
    }
  }
  if (seen) return true;
  while (p < ScanLimit && p + 3 <= n) {
    if (!Utf8Step(s, p, seen)) return false;
  }
  // What is left is shorter than a three-byte form: a form cut short by the line's end.
  if (p < ScanLimit) {
    for (; p < n; ++p) {
      if (s[p] >= 0x80) return false;
    }
  }
  return seen;
}

// Reads one code point by the Unicode standard's well-formed byte sequences; a maximal
// ill-formed subpart sets cp932::kNoChar and takes its bytes.
std::size_t DecodeUtf8(ByteView s, char32_t& cp) noexcept {
  const unsigned char b0 = Byte(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t trail = 0;
  char32_t value = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    trail = 1;
    value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    trail = 2;
    value = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    trail = 3;
    value = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    cp = cp932::kNoChar;
    return 1;
  }
  for (std::size_t i = 1; i <= trail; ++i) {
    if (i == s.size() || Byte(s[i]) < lo || Byte(s[i]) > hi) {
      cp = cp932::kNoChar;
      return i;
    }
    value = value << 6 | (Byte(s[i]) & 0x3Fu);
    lo = 0x80;
    hi = 0xBF;
  }
  cp = value;
  return trail + 1;
}

std::size_t PlainWords(const unsigned char* s, std::size_t n) noexcept {
  std::size_t plain = 0;
  while (plain + 8 <= n) {
    const std::uint64_t w = swar::Load8(s + plain);
    if (!swar::AllAscii(w) || swar::HasLowControl(w) || swar::HasByte(w, 0x1B)) break;
    plain += 8;
  }
  return plain;
}

#ifdef QUELBRIN_HAVE_X86_SIMD

// Where the first byte that is not plain ASCII (a high byte, 00-07, ESC) lies in the whole
// blocks of the line, or the end of the last whole block. Written once for both widths.
#define QUELBRIN_PLAIN_BLOCKS(Name, Ops, Target)                                        \
  Target std::size_t Name(const unsigned char* s, std::size_t n) noexcept {             \
    std::size_t plain = 0;                                                              \
    while (plain + Ops::kWidth <= n) {                                                  \
      const Ops::Block v = Ops::Load(s + plain);                                        \
      const std::uint32_t stops = Ops::High(v) | Ops::LowControl(v) | Ops::Eq(v, 0x1B); \
      if (stops != 0) return plain + static_cast<std::size_t>(std::countr_zero(stops)); \
      plain += Ops::kWidth;                                                             \
    }                                                                                   \
    return plain;                                                                       \
  }

QUELBRIN_PLAIN_BLOCKS(PlainSse2, simd::Sse2, )
QUELBRIN_PLAIN_BLOCKS(PlainAvx2, simd::Avx2, QUELBRIN_AVX2)
#undef QUELBRIN_PLAIN_BLOCKS

#endif

// How far the line is plain ASCII, found by whole words or blocks; the byte loop after it
// goes on from there.
std::size_t PlainPrefix(const unsigned char* s, std::size_t n) noexcept {
#ifdef QUELBRIN_HAVE_X86_SIMD
  switch (ActiveSimdLevel()) {
    case SimdLevel::Avx2:
      return PlainAvx2(s, n);
    case SimdLevel::Sse2:
      return PlainSse2(s, n);
    case SimdLevel::Scalar:
      break;
  }
#endif
  return PlainWords(s, n);
}

}  // namespace

CharCode GuessCharCode(ByteView line) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  if (n == 0) return CharCode::Binary;
  // Plain ASCII decides nothing in any of the tests below, and none looks at the last
  // byte after it: find where it ends once, and start every test there.
  std::size_t plain = PlainPrefix(s, n);
  while (plain + 1 < n && IsPlainAscii(s[plain])) ++plain;
  if (plain + 1 >= n) return CharCode::Ascii;
  if (plain == 0) {  // a byte-order mark starts with a byte that is not plain
    if (n >= 2) {
      if (s[0] == 0xFF && s[1] == 0xFE) return CharCode::Utf16LeBom;
      if (s[0] == 0xFE && s[1] == 0xFF) return CharCode::Utf16BeBom;
    }
    if (n >= 4 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return CharCode::Utf8Bom;
  }
  if (PassesUtf8Test(s, n, plain)) return CharCode::Utf8;
  return GuessJapaneseCodeAfterPlain(line, plain);
}

void Utf8ToSjisAppend(ByteView utf8, Bytes& out) {
  const Cp932Tables& table = kCp932Tables;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Japanese text shrinks (three bytes become two), so the input's size is the usual room;
  // the buffer grows by pieces, each with room for the worst case, so that a long line
  // never takes twice its size at once.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  out.reserve(out.size() + (n <= kPiece ? 2 * n : n + 2 * kPiece));
  std::size_t i = 0;
  while (i < n) {
    const std::size_t pieceEnd = std::min(n, i + kPiece);
    const std::size_t start = out.size();
    out.resize(start + 2 * (pieceEnd - i));  // no byte read gives more than two bytes
    char* const begin = out.data() + start;
    char* w = begin;
    auto put = [&w](std::uint16_t code) {
      if (code == kCp932NoCode) {
        *w++ = cp932::kGeta[0];
        *w++ = cp932::kGeta[1];
      } else if (code < 0x100) {
        *w++ = static_cast<char>(code);
      } else {
        *w++ = static_cast<char>(code >> 8);
        *w++ = static_cast<char>(code & 0xFF);
      }
    };
    // A sequence that starts in the piece may end after it; it still gives two bytes at most.
    while (i < pieceEnd) {
      const unsigned char b = s[i];
      if (b < 0x80) {
        *w++ = static_cast<char>(b);  // ASCII is itself in the code page
        ++i;
        // The ASCII of a line (its URL, its field names) comes in runs: a word at a time.
        // A block copy on the vector paths lost to this word loop on the benchmark's lines,
        // where a Japanese line's ASCII is mostly single spaces.
        // Eight bytes read give eight written, within the room of the piece.
        while (i + 8 <= pieceEnd) {
          const std::uint64_t word = swar::Load8(s + i);
          if (!swar::AllAscii(word)) break;
          std::memcpy(w, &word, sizeof word);
          w += 8;
          i += 8;
        }
      } else if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
                 (s[i + 2] & 0xC0) == 0x80) {
        // The common case of Japanese text: a well-formed three-byte sequence.
        put(table.code[(b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu)]);
        i += 3;
      } else {
        char32_t cp = 0;
        i += DecodeUtf8(utf8.substr(i), cp);
        put(cp < 0x10000 ? table.code[cp] : kCp932NoCode);
      }
    }
    out.resize(start + static_cast<std::size_t>(w - begin));
  }
}

Bytes Utf8ToSjis(ByteView line) {
  Bytes out;
  Utf8ToSjisAppend(line, out);
  return out;
}

}  // namespace quelbrin
