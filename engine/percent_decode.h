#pragma once
// Percent decoding of one line: "%XX" -> byte, "%%" -> "%", "+" -> space.
#include "bytes.h"
#include "errors.h"

namespace quelbrin {

// Throws EConvertError for an escape with a non-hex character, EWebBrokerException for
// an escape cut short by the end of the line (or by a NUL, which ends the line).
Bytes PercentDecode(ByteView line);

// The same, writing into `out` (replaced, its capacity reused) for the hot loop.
void PercentDecodeInto(ByteView line, Bytes& out);

}  // namespace quelbrin
