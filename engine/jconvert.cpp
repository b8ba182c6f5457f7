#include "engine/jconvert.h"

#include <algorithm>

#include "engine/plain_runs.h"
#include "engine/swar.h"

namespace quelbrin {
namespace {

inline bool In(unsigned char b, unsigned char lo, unsigned char hi) noexcept {
  return b >= lo && b <= hi;
}

inline void PutJisPair(unsigned char j1, unsigned char j2, char*& w) noexcept {
  // Arithmetic modulo 256, without any range test: invalid pairs come out transformed too.
  const unsigned first = ((j1 + 1u) & 0xFFu) / 2u + (j1 < 0x5F ? 0x70u : 0xB0u);
  unsigned second;
  if (j1 % 2 == 0) {
    second = j2 + 0x7Eu;
  } else {
    second = j2 < 0x60 ? j2 + 0x1Fu : j2 + 0x20u;
  }
  *w++ = static_cast<char>(first & 0xFFu);
  *w++ = static_cast<char>(second & 0xFFu);
}

// The decision scan's effect of a first byte 0xA1-0xDF followed by 0xE0-0xEF: looks
// further along the run of bytes at or above 0x40. Returns the new R and sets p.
CharCode RunScan(const unsigned char* s, std::size_t n, std::size_t& p) noexcept {
  CharCode r = CharCode::EucOrSjis;
  std::size_t q = p + 2;
  while (q < n && s[q] >= 0x40 && r == CharCode::EucOrSjis) {
    const unsigned char b = s[q];
    if (In(b, 0x81, 0x8D) || In(b, 0x8F, 0x9C)) {
      r = CharCode::Sjis;
    } else if (In(b, 0xFD, 0xFE)) {
      r = CharCode::Euc;
    }
    ++q;
  }
  p = q + 1;  // a byte below 0x40 that stopped the scan is passed over unclassified
  return r;
}

}  // namespace

CharCode GuessJapaneseCode(ByteView line) noexcept { return GuessJapaneseCodeAfterPlain(line, 0); }

CharCode GuessJapaneseCodeAfterPlain(ByteView line, std::size_t plain) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  if (n == 0) return CharCode::Ascii;

  // Binary pre-scan; the last byte is not examined, nor the plain bytes, which are no binary.
  const std::size_t pre = std::min(ScanLimit, n - 1);
  std::size_t i = plain;
  for (; i + 8 <= pre; i += 8) {
    const std::uint64_t w = swar::Load8(s + i);
    if (swar::HasLowControl(w) || swar::HasByte(w, 0xFF)) return CharCode::Binary;
  }
  for (; i < pre; ++i) {
    if (s[i] <= 0x07 || s[i] == 0xFF) return CharCode::Binary;
  }

  // Decision scan: the last byte is never a first byte, so s[p + 1] always exists.
  CharCode r = CharCode::Ascii;
  std::size_t p = plain;  // the scan would pass over plain bytes anyway
  while ((r == CharCode::Ascii || r == CharCode::EucOrSjis) && p + 1 < n) {
    const unsigned char b = s[p];
    if (IsPlainAscii(b)) {
      // Plain ASCII decides nothing: pass over whole words of it.
      ++p;
      while (p + 8 <= n) {
        const std::uint64_t w = swar::Load8(s + p);
        if (!swar::AllAscii(w) || swar::HasLowControl(w) || swar::HasByte(w, 0x1B)) break;
        p += 8;
      }
      continue;
    }
    const unsigned char d = s[p + 1];
    if (b < 0x80) {
      if (b == 0x1B) {
        if (d == 0x24) {
          if (p + 2 < n) {
            if (s[p + 2] == 0x42) r = CharCode::JisX0208;
            else if (s[p + 2] == 0x40) r = CharCode::JisC6226;
          }
          p += 3;
        } else {
          p += 2;
        }
      } else {
        r = CharCode::Binary;  // 0x00-0x07
        ++p;
      }
    } else if (b == 0x8E) {
      if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0) || In(d, 0xE0, 0xFC)) r = CharCode::Sjis;
      else if (In(d, 0xA1, 0xDF)) r = CharCode::EucOrSjis;
      p += 2;
    } else if (b <= 0x9F) {
      if (b == 0x80) {
        ++p;
      } else {
        r = CharCode::Sjis;
        ++p;
      }
    } else if (b == 0xA0) {
      ++p;
    } else if (b <= 0xDF) {
      if (In(d, 0xF0, 0xFE)) {
        r = CharCode::Euc;
        p += 2;
      } else if (In(d, 0xA1, 0xDF)) {
        r = CharCode::EucOrSjis;
        p += 2;
      } else if (In(d, 0xE0, 0xEF)) {
        r = RunScan(s, n, p);
      } else if (d <= 0x9F) {
        r = CharCode::Sjis;
        p += 2;
      } else {
        p += 2;  // 0xA0 or 0xFF
      }
    } else if (b <= 0xEF) {
      if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0)) r = CharCode::Sjis;
      else if (In(d, 0xFD, 0xFE)) r = CharCode::Euc;
      else if (In(d, 0xA1, 0xFC)) r = CharCode::EucOrSjis;
      p += 2;
    } else if (b <= 0xFE) {
      r = CharCode::Euc;
      ++p;
    } else {
      r = CharCode::Binary;
      ++p;
    }
  }
  return r;
}

Bytes JisPairToSjis(unsigned char j1, unsigned char j2) {
  Bytes out(2, '\0');
  char* w = out.data();
  PutJisPair(j1, j2, w);
  return out;
}

void JisToSjisAppend(ByteView line, Bytes& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  const std::size_t start = out.size();
  out.resize(start + n);  // escape sequences are dropped and pairs stay pairs: never longer
  char* w = out.data() + start;
  bool twoByte = false;  // every line starts in single-byte mode
  const PlainCopy copy = NoEscapeRunCopy();
  std::size_t p = 0;
  while (p < n) {
    if (s[p] == 0x1B) {
      if (p + 1 < n) {
        if (s[p + 1] == 0x24) twoByte = true;
        else if (s[p + 1] == 0x28) twoByte = false;
      }
      p += 3;
      if (p >= n) break;
      // The byte after the sequence is converted as it stands, even if it is another ESC.
    }
    if (twoByte) {
      if (p + 1 < n) {
        PutJisPair(s[p], s[p + 1], w);
        p += 2;
      } else {
        *w++ = static_cast<char>(s[p++]);  // a pair cut short keeps its byte
      }
    } else {
      // Single-byte mode copies all up to the next ESC; w never runs ahead of p.
      if (copy != nullptr) {
        const std::size_t run = copy(s + p, n - p, w);
        p += run;
        w += run;
        if (run != 0) continue;
      }
      *w++ = static_cast<char>(s[p++]);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

void EucToSjisAppend(ByteView line, Bytes& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  const std::size_t start = out.size();
  out.resize(start + n);  // pairs stay pairs, 8E xx becomes one byte: never longer
  char* w = out.data() + start;
  const PlainCopy copy = AsciiRunCopy();
  std::size_t p = 0;
  while (p < n) {
    const unsigned char b = s[p];
    if (b < 0x80 && copy != nullptr) {
      // ASCII stays as it is; w never runs ahead of p.
      const std::size_t run = copy(s + p, n - p, w);
      p += run;
      w += run;
      if (run != 0) continue;
    }
    if (b <= 0x80 || b == 0xFF) {
      *w++ = static_cast<char>(b);
      ++p;
    } else if (p + 1 == n) {
      *w++ = static_cast<char>(b);  // a lead byte cut short by the line's end is kept
      ++p;
    } else if (b == 0x8E) {
      *w++ = static_cast<char>(s[p + 1]);
      p += 2;
    } else {
      PutJisPair(static_cast<unsigned char>(b & 0x7F), static_cast<unsigned char>(s[p + 1] & 0x7F),
                 w);
      p += 2;
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

Bytes JisToSjis(ByteView line) {
  Bytes out;
  JisToSjisAppend(line, out);
  return out;
}

Bytes EucToSjis(ByteView line) {
  Bytes out;
  EucToSjisAppend(line, out);
  return out;
}

}  // namespace quelbrin
