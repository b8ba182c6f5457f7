#pragma once
// Percent decoding of one line: "%XX" -> byte, "%%" -> "%", "+" -> space.
#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/errors.h"

namespace quelbrin {

enum class DecodeError : std::uint8_t {
  None,
  InvalidEscape,   // an escape whose two characters are not both hexadecimal digits
  CutShortEscape,  // an escape cut short by the end of the line (or by a NUL where one ends it)
};

// With no error, `count` is the number of bytes written; with an error, the 0-based
// offset of the '%' that begins the failing escape, and nothing written counts.
struct DecodeResult {
  DecodeError error;
  // No error, but the line ended at a NUL before its end: the bytes after it were not read.
  bool endedAtNul;
  std::size_t count;
};

// Writes the decoded bytes to `out`, which has room for line.size() bytes (the result is
// never longer); a vector path may write any of that room, so only the first `count` bytes
// are the result. The line ends at its first NUL, as the window's run reads it. Never throws.
DecodeResult PercentDecodeTo(ByteView line, char* out) noexcept;

// The same over the whole line, a NUL being a byte like any other (the command's filter
// writes every line whole). Never throws.
DecodeResult PercentDecodeWholeTo(ByteView line, char* out) noexcept;

// The messages of the two errors, for the '%' at 1-based `position`; `escape` is the
// three bytes of the escape as they stand in the line.
Bytes InvalidEscapeMessage(ByteView escape, std::size_t position, Language language);
Bytes CutShortEscapeMessage(std::size_t position, Language language);

// Throws EConvertError for an escape with a non-hex character, EWebBrokerException for
// an escape cut short by the end of the line (or by a NUL, which ends the line), with the
// message in `language`.
Bytes PercentDecode(ByteView line, Language language = Language::Japanese);

// The same, writing into `out` (replaced, its capacity reused).
void PercentDecodeInto(ByteView line, Bytes& out, Language language = Language::Japanese);

}  // namespace quelbrin
