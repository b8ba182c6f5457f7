#pragma once
// Every text the system handles is a byte string in code page 932 (Shift_JIS).
// std::string keeps an explicit length and any byte value, NUL included.
#include <string>
#include <string_view>

namespace quelbrin {

using Bytes = std::string;
using ByteView = std::string_view;

inline unsigned char Byte(char c) noexcept { return static_cast<unsigned char>(c); }

}  // namespace quelbrin
