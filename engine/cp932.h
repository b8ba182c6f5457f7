#pragma once
// The one code page 932 table of the program: glibc iconv's "CP932" in each direction,
// plus the five single bytes that the code page holds and iconv refuses
// (80 <-> U+0080, A0 <-> U+F8F0, FD <-> U+F8F1, FE <-> U+F8F2, FF <-> U+F8F3).
// Generated from iconv at build time (tools/make_cp932_tables): nothing is built at start-up,
// nor per character.
#include <cstddef>

#include "engine/bytes.h"

namespace quelbrin::cp932 {

// The lead bytes of the code page's double-byte characters: the byte after one belongs
// to the same character.
constexpr bool IsLeadByte(unsigned char b) noexcept {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Marks a byte that starts no valid character.
inline constexpr char32_t kNoChar = 0xFFFFFFFFu;

// The geta mark 〓, what the code page gets for a code point it cannot hold.
inline constexpr char kGeta[] = "\x81\xAC";

// Decodes the character at the start of `bytes` (which must not be empty): sets `cp` and
// returns the bytes it takes (1 or 2). A lone lead byte or a lead byte with an invalid
// trail byte sets kNoChar and takes one byte.
std::size_t DecodeChar(ByteView bytes, char32_t& cp) noexcept;

// Appends the bytes of `cp`; a code point the table cannot convert appends 81 AC.
void AppendEncoded(char32_t cp, Bytes& out);

// True when the table has bytes for `cp` (the geta fallback does not count, U+3013 does).
bool CanEncode(char32_t cp) noexcept;

// CP932 to UTF-8; a byte that starts no character becomes `noChar` (U+FFFD by default).
Bytes ToUtf8(ByteView bytes, char32_t noChar = 0xFFFD);
// The same, appended to `out`, for writers that reuse one buffer.
void AppendToUtf8(ByteView bytes, Bytes& out, char32_t noChar = 0xFFFD);
// The same with U+FFFD, written at `out`, which has room for three bytes a byte of `bytes`:
// for buffers made once at their largest. Returns the end of what it wrote and adds to `noChar`
// the bytes that start no character.
char* WriteUtf8(ByteView bytes, char* out, std::size_t& noChar) noexcept;

}  // namespace quelbrin::cp932
