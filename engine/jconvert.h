#pragma once
// Japanese code detection among ASCII, binary, ISO-2022-JP, EUC-JP and Shift_JIS,
// and the ISO-2022-JP and EUC-JP conversions to Shift_JIS.
#include <cstddef>

#include "engine/bytes.h"

namespace quelbrin {

enum class CharCode : int {
  Ascii = 0,
  Binary = 1,
  JisX0208 = 2,
  JisC6226 = 3,
  Euc = 4,
  Sjis = 5,
  EucOrSjis = 6,
  Utf16LeBom = 7,
  Utf16BeBom = 8,
  Utf8Bom = 9,
  Utf8 = 10,
};

// Bounds the binary pre-scan and the UTF-8 test, so classification of a long line stays cheap.
inline constexpr std::size_t ScanLimit = 512;

CharCode GuessJapaneseCode(ByteView line) noexcept;

// The same for a line whose first `plain` bytes are all plain ASCII (0x08-0x7F other than
// ESC), which decides nothing: both scans start after them.
CharCode GuessJapaneseCodeAfterPlain(ByteView line, std::size_t plain) noexcept;

// A plain ASCII byte: it decides nothing in any of the classification scans.
constexpr bool IsPlainAscii(unsigned char b) noexcept { return b >= 0x08 && b < 0x80 && b != 0x1B; }

// Always exactly two bytes; arithmetic is modulo 256 with no range test.
Bytes JisPairToSjis(unsigned char j1, unsigned char j2);

Bytes JisToSjis(ByteView line);
Bytes EucToSjis(ByteView line);

// Appending forms for the hot loop: the result is appended to `out`.
void JisToSjisAppend(ByteView line, Bytes& out);
void EucToSjisAppend(ByteView line, Bytes& out);

}  // namespace quelbrin
