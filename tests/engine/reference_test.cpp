// The fast engine loops (word-at-a-time scans, table lookups) against plain byte-by-byte
// references written straight from the rules, on many random lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "engine/cp932.h"
#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "engine/percent_decode.h"
#include "tests/common/classification_reference.h"
#include "tests/common/test_bytes.h"

namespace quelbrin {
namespace {

using test::InRange;
using test::ReferenceGuessCharCode;
using test::ReferenceGuessJapanese;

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
        out.bytes +=
            static_cast<char>(HexDigit(Byte(line[i + 1])) * 16 + HexDigit(Byte(line[i + 2])));
        i += 3;
      }
    } else {
      out.bytes += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

// Decodes by the Unicode standard's table of well-formed byte sequences, one code point
// at a time; each maximal ill-formed subpart becomes one geta mark.
Bytes ReferenceUtf8ToSjis(ByteView line) {
  Bytes out;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned b = Byte(line[i]);
    std::size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b < 0x80) length = 1;
    else if (InRange(b, 0xC2, 0xDF)) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if (b == 0xED) length = 3, hi = 0x9F;
    else if (InRange(b, 0xE1, 0xEF)) length = 3;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    else if (InRange(b, 0xF1, 0xF3)) length = 4;
    if (length == 0) {
      out += cp932::kGeta;
      ++i;
      continue;
    }
    char32_t cp = length == 1 ? b : b & (0x7Fu >> length);
    std::size_t k = 1;
    for (; k < length; ++k) {
      if (i + k >= line.size() ||
          !InRange(Byte(line[i + k]), k == 1 ? lo : 0x80, k == 1 ? hi : 0xBF))
        break;
      cp = cp << 6 | (Byte(line[i + k]) & 0x3Fu);
    }
    if (k < length) {
      out += cp932::kGeta;
    } else {
      cp932::AppendEncoded(cp, out);
    }
    i += k;
  }
  return out;
}

// ---- random lines -----------------------------------------------------------------------

// Lines built from pieces that matter to the rules, with long plain runs so that the
// word-at-a-time paths and the 512-byte limits are crossed often.
Bytes RandomLine(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "%",
      "%%",
      "+",
      "%4",
      "%41",
      "%e3",
      "%G1",
      "x",
      "\x1B$B",
      "\x1B(B",
      "\x1B",
      "\x82\xA0",
      "\xA4\xA2",
      "\xE3\x81\x82",
      "\xC3\xA9",
      "\xC3\x97",
      "\xC1\xBF",
      "\xE3\x81",
      "\x8E\xB1",
      "\xA4\xE0",
      "\x9C",
      "\xFD",
      "\xFF",
      "\x80",
      "\xA0",
      "\xEF\xBB\xBF",
      "\xE0\xA0\x80",
      "\xE0\x9F\xBF",
      "\xE6\x97\xA5\xE3\x81\x82",
      "%E3%81%82%E3%81%84%e3%81%86",
      "%41%42%43%4",
      "%61%62%6G%64",
      "%7e%7E%Af%fA%00%0a",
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
  explicit ExactCopy(ByteView bytes)
      : data_(std::make_unique<char[]>(bytes.size())), size_(bytes.size()) {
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
    ASSERT_EQ(GuessCharCode(exact.View()), ReferenceGuessCharCode(line)) << test::ToHex(line);
  }
}

// Short lines, and lines that end near the scan limit, of UTF-8 forms whole and cut short,
// two-byte forms and what looks like them (Shift_JIS half-width katakana), so that the ends
// of both scans and the bytes left after them are crossed often.
TEST(Reference, Utf8TestAgreesOnLinesEndingInForms) {
  static const char* const kPieces[] = {
      "\xE3\x81\x82", "\xE6\x9D\xB1",
      "\xE0\xA0\x80", "\xE0\x9F\xBF",
      "\xEF\xBB\xBF", "\xE3\x81",
      "\xE3",         "\xC3\x97",
      "\xCE\xB1",     "\xD0\x96",
      "\xC2",         "\xC1\xBF",
      "\xC0\x80",     "\xC3\x41",
      "\xB1\xB2",     "\x80",
      "\xBF",         "\xF0\x9F\x98\x80",
      "\x82\xA0",     "\xA4\xA2",
      "q=",           "a",
      "\x1B$B",       "\x07",
      "\xFF\xFE",
  };
  std::mt19937 rng(2412);
  for (int round = 0; round < 40000; ++round) {
    Bytes line;
    const int prefix = static_cast<int>(rng() % 4);
    if (prefix == 1) line.append(495 + rng() % 20, 'a');  // the last forms near ScanLimit
    if (prefix == 2) line += "https://www.example.jp/search?q=";
    const int parts = static_cast<int>(rng() % 6);
    for (int i = 0; i < parts; ++i) line += kPieces[rng() % std::size(kPieces)];
    const ExactCopy exact(line);
    ASSERT_EQ(GuessCharCode(exact.View()), ReferenceGuessCharCode(line)) << test::ToHex(line);
  }
}

// Lines of well-formed and broken UTF-8 around the edges of the three-byte forms, with
// ASCII runs long enough for the word-at-a-time copy.
TEST(Reference, Utf8ToSjisAgreesOnRandomLines) {
  static const char* const kPieces[] = {
      "\xE3\x81\x82",
      "\xE6\x97\xA5",
      "\xEF\xBD\xB1",
      "\xE0\xA0\x80",
      "\xE0\x9F\xBF",
      "\xED\x9F\xBF",
      "\xED\xA0\x80",
      "\xEF\xBF\xBF",
      "\xE1\x80",
      "\xE3",
      "\xC3\xA9",
      "\xC2\xA5",
      "\xC1\xBF",
      "\xF0\x9F\x98\x80",
      "\xF4\x90\x80\x80",
      "\xF0\x8F\xBF\xBF",
      "\x80",
      "\xBF",
      "\xFF",
      "q=",
      "abcdefghij",
      "\xE2\x80\x94",
      "\xE2\x88\x92",
      "\x7F",
  };
  std::mt19937 rng(80);
  for (int round = 0; round < 20000; ++round) {
    Bytes line;
    const int parts = static_cast<int>(rng() % 24);
    for (int i = 0; i < parts; ++i) {
      if (rng() % 4 == 0) {
        line.append(rng() % 20, static_cast<char>('a' + rng() % 26));
      } else {
        line += kPieces[rng() % std::size(kPieces)];
      }
    }
    ASSERT_EQ(test::ToHex(Utf8ToSjis(line)), test::ToHex(ReferenceUtf8ToSjis(line)))
        << test::ToHex(line);
  }
}

}  // namespace
}  // namespace quelbrin
