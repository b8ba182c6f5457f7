#pragma once
// Code detection written plainly from its rules, byte by byte: what the fast scans of
// GuessCharCode and GuessJapaneseCode are compared with, by the tests and the fuzz targets.
#include <cstddef>

#include "engine/bytes.h"
#include "engine/jconvert.h"

namespace quelbrin::test {

inline bool InRange(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

inline CharCode ReferenceGuessJapanese(ByteView line) {
  using enum CharCode;
  const std::size_t n = line.size();
  auto at = [&](std::size_t p) { return Byte(line[p]); };  // 0-based
  for (std::size_t p = 0; p + 1 < n && p < ScanLimit; ++p) {
    if (at(p) <= 0x07 || at(p) == 0xFF) return Binary;
  }
  CharCode r = Ascii;
  std::size_t p = 0;
  while ((r == Ascii || r == EucOrSjis) && p + 1 < n) {
    const unsigned b = at(p), d = at(p + 1);
    if (b == 0x1B) {
      if (d == 0x24) {
        if (p + 2 < n && at(p + 2) == 0x42) r = JisX0208;
        if (p + 2 < n && at(p + 2) == 0x40) r = JisC6226;
        p += 3;
      } else {
        p += 2;
      }
    } else if (b <= 0x07 || b == 0xFF) {
      r = Binary, ++p;
    } else if (b <= 0x7F || b == 0x80 || b == 0xA0) {
      ++p;
    } else if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9F)) {
      r = Sjis, ++p;
    } else if (b == 0x8E) {
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0) || InRange(d, 0xE0, 0xFC)) r = Sjis;
      if (InRange(d, 0xA1, 0xDF)) r = EucOrSjis;
      p += 2;
    } else if (InRange(b, 0xA1, 0xDF)) {
      if (InRange(d, 0xF0, 0xFE)) r = Euc;
      if (InRange(d, 0xA1, 0xDF)) r = EucOrSjis;
      if (d <= 0x9F) r = Sjis;
      if (InRange(d, 0xE0, 0xEF)) {
        r = EucOrSjis;
        std::size_t q = p + 2;
        while (q < n && at(q) >= 0x40 && r == EucOrSjis) {
          if (InRange(at(q), 0x81, 0x8D) || InRange(at(q), 0x8F, 0x9C)) r = Sjis;
          if (InRange(at(q), 0xFD, 0xFE)) r = Euc;
          ++q;
        }
        p = q + 1;
      } else {
        p += 2;
      }
    } else if (InRange(b, 0xE0, 0xEF)) {
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0)) r = Sjis;
      if (InRange(d, 0xFD, 0xFE)) r = Euc;
      if (InRange(d, 0xA1, 0xFC)) r = EucOrSjis;
      p += 2;
    } else {
      r = Euc, ++p;  // 0xF0-0xFE
    }
  }
  return r;
}

// The UTF-8 test. Lead positions are 0-based here and stay below ScanLimit. A lead position
// passes ASCII, a well-formed two-byte form (which is no sign of UTF-8 by itself: Shift_JIS
// half-width katakana looks the same) and a three-byte form (the sign); anything else fails.
// The first scan leaves the last five bytes alone; where it ends without a failure and without
// a three-byte form, the scan goes on over them while three bytes are left, and a byte above
// 7F after that, within ScanLimit, is a form cut short by the line's end.
inline bool ReferenceUtf8Test(ByteView line) {
  const std::size_t n = line.size();
  auto at = [&](std::size_t q) { return Byte(line[q]); };
  auto cont = [&](std::size_t q) { return (at(q) & 0xC0) == 0x80; };
  bool seen = false;
  std::size_t p = 0;
  auto step = [&] {  // false when the test fails at p
    const unsigned b = at(p);
    if (b < 0x80) {
      p += 1;
    } else if (InRange(b, 0xC2, 0xDF) && cont(p + 1)) {
      p += 2;
    } else if (b == 0xE0 && InRange(at(p + 1), 0xA0, 0xBF) && cont(p + 2)) {
      seen = true, p += 3;
    } else if (InRange(b, 0xE1, 0xEF) && cont(p + 1) && cont(p + 2)) {
      seen = true, p += 3;
    } else {
      return false;
    }
    return true;
  };
  while (p < ScanLimit && p + 6 <= n) {
    if (!step()) return false;
  }
  if (seen) return true;
  while (p < ScanLimit && p + 3 <= n) {
    if (!step()) return false;
  }
  if (p < ScanLimit) {
    for (; p < n; ++p) {
      if (at(p) > 0x7F) return false;
    }
  }
  return seen;
}

inline CharCode ReferenceGuessCharCode(ByteView line) {
  const std::size_t n = line.size();
  if (n == 0) return CharCode::Binary;
  if (n >= 2 && Byte(line[0]) == 0xFF && Byte(line[1]) == 0xFE) return CharCode::Utf16LeBom;
  if (n >= 2 && Byte(line[0]) == 0xFE && Byte(line[1]) == 0xFF) return CharCode::Utf16BeBom;
  if (n >= 4 && line.substr(0, 3) == "\xEF\xBB\xBF") return CharCode::Utf8Bom;
  if (ReferenceUtf8Test(line)) return CharCode::Utf8;
  return ReferenceGuessJapanese(line);
}

}  // namespace quelbrin::test
