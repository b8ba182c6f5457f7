#include "jconvex.h"

#include "cp932.h"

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

// Allowed range of the second byte of a well-formed sequence, by lead byte (Unicode table 3-7).
struct Lead {
  unsigned char length;  // 0: not a lead byte
  unsigned char lo, hi;
};

constexpr Lead LeadInfo(unsigned char b) noexcept {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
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

void Utf8ToSjisAppend(ByteView line, Bytes& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  out.reserve(out.size() + 2 * n);  // at most two bytes for every byte read
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      // ASCII maps to itself in the code page; copy the run at once.
      std::size_t j = i + 1;
      while (j < n && s[j] < 0x80) ++j;
      out.append(line.data() + i, j - i);
      i = j;
      continue;
    }
    const Lead lead = LeadInfo(b);
    if (lead.length == 0) {
      out.append(cp932::kGeta, 2);
      ++i;
      continue;
    }
    char32_t cp = b & (lead.length == 2 ? 0x1Fu : lead.length == 3 ? 0x0Fu : 0x07u);
    std::size_t k = 1;
    for (; k < lead.length; ++k) {
      if (i + k >= n) break;
      const unsigned char t = s[i + k];
      const bool ok = k == 1 ? (t >= lead.lo && t <= lead.hi) : Cont(t);
      if (!ok) break;
      cp = (cp << 6) | (t & 0x3Fu);
    }
    if (k < lead.length) {
      // A maximal ill-formed subpart: one replacement, and the byte that broke it is read again.
      out.append(cp932::kGeta, 2);
      i += k;
      continue;
    }
    cp932::AppendEncoded(cp, out);
    i += lead.length;
  }
}

Bytes Utf8ToSjis(ByteView line) {
  Bytes out;
  Utf8ToSjisAppend(line, out);
  return out;
}

}  // namespace quelbrin
