#pragma once
// Runs of bytes the converters copy as they stand, found and copied a block at a time.
#include <cstddef>

namespace quelbrin {

// Copies from s to w the bytes before the first that stops the run, within n bytes, and
// returns their count. A whole block may be stored at w: w needs room for n bytes.
using PlainCopy = std::size_t (*)(const unsigned char* s, std::size_t n, char* w) noexcept;

// Runs of ASCII (a byte of 0x80 or above stops them), and of anything but ESC; nothing on the
// scalar level, where the converters keep their own loops.
PlainCopy AsciiRunCopy() noexcept;
PlainCopy NoEscapeRunCopy() noexcept;

}  // namespace quelbrin
