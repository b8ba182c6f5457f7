// The fast engine loops (word-at-a-time scans, table lookups) against plain byte-by-byte
// references written straight from the rules, on many random lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "engine/jconvex.h"
#include "engine/jconvert.h"
#include "engine/percent_decode.h"
#include "test_bytes.h"

namespace quelbrin {
namespace {

// ---- references -------------------------------------------------------------------------

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Decoded {
  Bytes bytes;
  char error = 0;  // 0, 'W' cut short, 'C' invalid character
  std::size_t position = 0;
};

Decoded ReferenceDecode(ByteView line) {
  const std::size_t end = std::min(line.find('\0'), line.size());
  Decoded out;
  for (std::size_t i = 0; i < end;) {
    const auto c = Byte(line[i]);
    if (c == '+') {
      out.bytes += ' ';
      ++i;
    } else if (c == '%') {
      if (i + 1 < end && line[i + 1] == '%') {
        out.bytes += '%';
        i += 2;
      } else if (i + 2 >= end) {
        return {{}, 'W', i + 1};
      } else if (HexDigit(Byte(line[i + 1])) < 0 || HexDigit(Byte(line[i + 2])) < 0) {
        return {{}, 'C', i + 1};
      } else {
        out.bytes += static_cast<char>(HexDigit(Byte(line[i + 1])) * 16 + HexDigit(Byte(line[i + 2])));
        i += 3;
      }
    } else {
      out.bytes += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

bool InRange(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

CharCode ReferenceGuessJapanese(ByteView line) {
  using enum CharCode;
  const std::size_t n = line.size();
  auto at = [&](std::size_t p) { return Byte(line[p]); };  // 0-based
  for (std::size_t p = 0; p + 1 < n && p < ScanLimit; ++p) {
    if (at(p) <= 0x07 || at(p) == 0xFF) return Binary;
  }
  CharCode r = Ascii;
  std::size_t p = 0;
  while ((r == Ascii || r == EucOrSjis) && p + 1 < n) {
    const unsigned b = at(p), d = at(p + 1);
    if (b == 0x1B) {
      if (d == 0x24) {
        if (p + 2 < n && at(p + 2) == 0x42) r = JisX0208;
        if (p + 2 < n && at(p + 2) == 0x40) r = JisC6226;
        p += 3;
      } else {
        p += 2;
      }
    } else if (b <= 0x07 || b == 0xFF) {
      r = Binary, ++p;
    } else if (b <= 0x7F || b == 0x80 || b == 0xA0) {
      ++p;
    } else if (InRange(b, 0x81, 0x8D) || InRange(b, 0x8F, 0x9F)) {
      r = Sjis, ++p;
    } else if (b == 0x8E) {
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0) || InRange(d, 0xE0, 0xFC)) r = Sjis;
      if (InRange(d, 0xA1, 0xDF)) r = EucOrSjis;
      p += 2;
    } else if (InRange(b, 0xA1, 0xDF)) {
      if (InRange(d, 0xF0, 0xFE)) r = Euc;
      if (InRange(d, 0xA1, 0xDF)) r = EucOrSjis;
      if (d <= 0x9F) r = Sjis;
      if (InRange(d, 0xE0, 0xEF)) {
        r = EucOrSjis;
        std::size_t q = p + 2;
        while (q < n && at(q) >= 0x40 && r == EucOrSjis) {
          if (InRange(at(q), 0x81, 0x8D) || InRange(at(q), 0x8F, 0x9C)) r = Sjis;
          if (InRange(at(q), 0xFD, 0xFE)) r = Euc;
          ++q;
        }
        p = q + 1;
      } else {
        p += 2;
      }
    } else if (InRange(b, 0xE0, 0xEF)) {
      if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xA0)) r = Sjis;
      if (InRange(d, 0xFD, 0xFE)) r = Euc;
      if (InRange(d, 0xA1, 0xFC)) r = EucOrSjis;
      p += 2;
    } else {
      r = Euc, ++p;  // 0xF0-0xFE
    }
  }
  return r;
}

bool ReferenceUtf8Test(ByteView line) {
  const std::size_t n = line.size();
  bool seen = false;
  for (std::size_t p = 0; p < ScanLimit && p + 6 <= n;) {
    const unsigned b = Byte(line[p]);
    auto cont = [&](std::size_t q) { return (Byte(line[q]) & 0xC0) == 0x80; };
    if (b < 0x80) {
      ++p;
    } else if (b == 0xE0 && InRange(Byte(line[p + 1]), 0xA0, 0xBF) && cont(p + 2)) {
      seen = true, p += 3;
    } else if (InRange(b, 0xE1, 0xEF) && cont(p + 1) && cont(p + 2)) {
      seen = true, p += 3;
    } else {
      return false;
    }
  }
  return seen;
}

// ---- random lines -----------------------------------------------------------------------

// Lines built from pieces that matter to the rules, with long plain runs so that the
// word-at-a-time paths and the 512-byte limits are crossed often.
Bytes RandomLine(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "%",    "%%",   "+",      "%4",   "%41",  "%e3",  "%G1",  "x",    "\x1B$B", "\x1B(B", "\x1B",
      "\x82\xA0", "\xA4\xA2", "\xE3\x81\x82", "\xC3\xA9", "\x8E\xB1", "\xA4\xE0", "\x9C", "\xFD",
      "\xFF", "\x80", "\xA0", "\xEF\xBB\xBF",
      "%E3%81%82%E3%81%84%e3%81%86", "%41%42%43%4", "%61%62%6G%64", "%7e%7E%Af%fA%00%0a",
  };
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> plain(0x08, 0x7F);
  Bytes line;
  const int parts = std::uniform_int_distribution<int>(0, 60)(rng);
  for (int i = 0; i < parts; ++i) {
    const int k = kind(rng);
    if (k < 4) {
      line += kPieces[piece(rng)];
    } else if (k < 8) {
      for (int j = length(rng); j > 0; --j) line += static_cast<char>(plain(rng));
    } else if (k == 8) {
      line.append(static_cast<std::size_t>(length(rng)) * 13, 'a');
    } else {
      line += static_cast<char>(std::uniform_int_distribution<int>(0, 7)(rng));
    }
  }
  return line;
}

// The bytes in a heap block of exactly their size, so that AddressSanitizer sees a read one
// past the end (a std::string keeps its terminating NUL and spare capacity there).
class ExactCopy {
 public:
  explicit ExactCopy(ByteView bytes) : data_(std::make_unique<char[]>(bytes.size())), size_(bytes.size()) {
    if (size_ > 0) std::memcpy(data_.get(), bytes.data(), size_);
  }
  ByteView View() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

TEST(Reference, PercentDecodeAgreesOnRandomLines) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 20000; ++round) {
    const Bytes line = RandomLine(rng);
    const Decoded expected = ReferenceDecode(line);
    const ExactCopy exact(line);
    Decoded actual;
    try {
      actual.bytes = PercentDecode(exact.View());
    } catch (const EWebBrokerException& e) {
      actual.error = 'W';
      actual.position = std::stoul(e.Message().substr(e.Message().rfind(' ') + 1));
    } catch (const EConvertError& e) {
      actual.error = 'C';
      actual.position = std::stoul(e.Message().substr(e.Message().rfind(' ') + 1));
    }
    ASSERT_EQ(actual.error, expected.error) << test::ToHex(line);
    ASSERT_EQ(actual.position, expected.position) << test::ToHex(line);
    ASSERT_EQ(actual.bytes, expected.bytes) << test::ToHex(line);
  }
}

TEST(Reference, ClassificationAgreesOnRandomLines) {
  std::mt19937 rng(151226);
  for (int round = 0; round < 20000; ++round) {
    const Bytes line = RandomLine(rng);
    const ExactCopy exact(line);
    ASSERT_EQ(GuessJapaneseCode(exact.View()), ReferenceGuessJapanese(line)) << test::ToHex(line);
    const bool utf8 = GuessCharCode(exact.View()) == CharCode::Utf8;
    const bool boms = line.size() >= 2 && ((Byte(line[0]) == 0xFF && Byte(line[1]) == 0xFE) ||
                                           (Byte(line[0]) == 0xFE && Byte(line[1]) == 0xFF) ||
                                           (line.size() >= 4 && line.compare(0, 3, "\xEF\xBB\xBF") == 0));
    if (!boms) {
      ASSERT_EQ(utf8, ReferenceUtf8Test(line)) << test::ToHex(line);
    }
  }
}

}  // namespace
}  // namespace quelbrin
