#include "jconvex.h"

#include "cp932.h"
#include "swar.h"

namespace quelbrin {
namespace {

inline bool Cont(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Only three-byte sequences count, and only lead positions within ScanLimit are examined.
bool PassesUtf8Test(const unsigned char* s, std::size_t n) noexcept {
  bool seen = false;
  std::size_t p = 0;
  while (p < ScanLimit && p + 6 <= n) {
    const unsigned char b = s[p];
    if (b < 0x80) {
      ++p;
      while (p + 8 <= n && swar::AllAscii(swar::Load8(s + p))) p += 8;
    } else if (b == 0xE0) {
      if (!(s[p + 1] >= 0xA0 && s[p + 1] <= 0xBF && Cont(s[p + 2]))) return false;
      seen = true;
      p += 3;
    } else if (b >= 0xE1 && b <= 0xEF) {
      if (!(Cont(s[p + 1]) && Cont(s[p + 2]))) return false;
      seen = true;
      p += 3;
    } else {
      return false;
    }
  }
  return seen;
}

}  // namespace

CharCode GuessCharCode(ByteView line) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  if (n == 0) return CharCode::Binary;
  if (n >= 2) {
    if (s[0] == 0xFF && s[1] == 0xFE) return CharCode::Utf16LeBom;
    if (s[0] == 0xFE && s[1] == 0xFF) return CharCode::Utf16BeBom;
  }
  if (n >= 4 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return CharCode::Utf8Bom;
  if (PassesUtf8Test(s, n)) return CharCode::Utf8;
  return GuessJapaneseCode(line);
}

void Utf8ToSjisAppend(ByteView line, Bytes& out) { cp932::AppendFromUtf8(line, out); }

Bytes Utf8ToSjis(ByteView line) {
  Bytes out;
  Utf8ToSjisAppend(line, out);
  return out;
}

}  // namespace quelbrin
