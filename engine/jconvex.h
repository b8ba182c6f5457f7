#pragma once
// Byte-order-mark and UTF-8 detection in front of GuessJapaneseCode, and UTF-8 to Shift_JIS.
#include "engine/bytes.h"
#include "engine/jconvert.h"

namespace quelbrin {

CharCode GuessCharCode(ByteView line) noexcept;

// Decodes by the Unicode standard: each maximal ill-formed subpart and each code point
// that code page 932 cannot hold becomes the geta mark (81 AC). A non-empty line never
// yields an empty result.
Bytes Utf8ToSjis(ByteView line);
void Utf8ToSjisAppend(ByteView line, Bytes& out);

}  // namespace quelbrin
