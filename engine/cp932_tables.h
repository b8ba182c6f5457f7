#pragma once
// The code page 932 tables: glibc iconv's "CP932" in each direction, plus the five single
// bytes that the code page holds and iconv refuses. Generated at build time
// (make_cp932_tables) by BuildCp932TablesFromIconv, which the tests run again to compare.
#include <cstdint>

namespace quelbrin {

// No code of the code page starts with FF, and iconv never decodes to U+FFFF.
inline constexpr std::uint16_t kCp932NoCode = 0xFFFF;
inline constexpr char16_t kCp932NoPair = 0xFFFF;

struct Cp932Tables {
  bool lead[256];               // starts a double-byte character
  char32_t single[256];         // a single byte's code point, or cp932::kNoChar
  char16_t pair[0x10000];       // by lead << 8 | trail; kCp932NoPair when no character
  std::uint16_t code[0x10000];  // by BMP code point; < 0x100 is a single byte; kCp932NoCode
};

extern const Cp932Tables kCp932Tables;

// Builds the tables from iconv; throws std::runtime_error when iconv lacks CP932.
void BuildCp932TablesFromIconv(Cp932Tables& tables);

}  // namespace quelbrin
