#pragma once
// Eight bytes at a time: the scans skip runs of plain ASCII with one test per word.
#include <cstdint>
#include <cstring>

namespace quelbrin::swar {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Load8(const unsigned char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Exact as a yes/no answer: true when any byte of w is zero.
inline bool HasZeroByte(std::uint64_t w) noexcept { return ((w - kOnes) & ~w & kHighs) != 0; }
inline bool HasByte(std::uint64_t w, unsigned char b) noexcept {
  return HasZeroByte(w ^ (kOnes * b));
}
inline bool AllAscii(std::uint64_t w) noexcept { return (w & kHighs) == 0; }
// True when any byte is 0x00-0x07.
inline bool HasLowControl(std::uint64_t w) noexcept { return HasZeroByte(w & (kOnes * 0xF8)); }

}  // namespace quelbrin::swar
