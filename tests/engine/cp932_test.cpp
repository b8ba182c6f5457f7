#include "engine/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "engine/cp932_tables.h"
#include "engine/jconvex.h"
#include "tests/common/test_bytes.h"

namespace quelbrin::cp932 {
namespace {

using test::ToHex;

struct DecodeCase {
  Bytes bytes;
  char32_t cp;
  std::size_t taken;
};

TEST(Cp932Table, TheGeneratedTablesAreWhatIconvGivesOnThisMachine) {
  const auto built = std::make_unique<Cp932Tables>();
  BuildCp932TablesFromIconv(*built);
  EXPECT_TRUE(std::equal(std::begin(built->lead), std::end(built->lead), kCp932Tables.lead));
  EXPECT_TRUE(std::equal(std::begin(built->single), std::end(built->single), kCp932Tables.single));
  EXPECT_TRUE(std::equal(std::begin(built->pair), std::end(built->pair), kCp932Tables.pair));
  EXPECT_TRUE(std::equal(std::begin(built->code), std::end(built->code), kCp932Tables.code));
}

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << ToHex(c.bytes); }

const DecodeCase kDecodeCases[] = {
    {Bytes(1, '\0'), 0x0000, 1},
    {"A", 0x0041, 1},
    {"\x5C", 0x005C, 1},
    {"\x7E", 0x007E, 1},
    {"\xA1", 0xFF61, 1},
    {"\xDF", 0xFF9F, 1},
    // The five bytes iconv refuses.
    {"\x80", 0x0080, 1},
    {"\xA0", 0xF8F0, 1},
    {"\xFD", 0xF8F1, 1},
    {"\xFE", 0xF8F2, 1},
    {"\xFF", 0xF8F3, 1},
    // Pairs: kana, kanji, the code page's own choices, NEC and IBM rows, user-defined area.
    {"\x82\xA0", 0x3042, 2},
    {"\x88\x9F", 0x4E9C, 2},
    {"\xFC\x4B", 0x9ED1, 2},
    {"\x81\x5C", 0x2015, 2},
    {"\x81\x5F", 0xFF3C, 2},
    {"\x81\x60", 0xFF5E, 2},
    {"\x81\x7C", 0xFF0D, 2},
    {"\x81\xAC", 0x3013, 2},
    {"\x87\x40", 0x2460, 2},
    {"\xED\x40", 0x7E8A, 2},
    {"\xFA\x40", 0x2170, 2},
    {"\xF0\x40", 0xE000, 2},
    {"\xF9\xFC", 0xE757, 2},
    {"\x82\xA0"
     "A",
     0x3042, 2},  // only the first character is read
    // A lead byte that starts no character takes itself alone.
    {"\x82", kNoChar, 1},
    {"\x82\x20", kNoChar, 1},
    {"\x82\x41", kNoChar, 1},  // trail in range, pair unassigned
    {"\x81\x7F", kNoChar, 1},  // 7F is never a trail byte
    {"\x85\x40", kNoChar, 1},  // empty row
    {"\xFC\x4C", kNoChar, 1},  // past the table's last code
    {Bytes("\x82\0", 2), kNoChar, 1},
};

class DecodesTheFirstCharacter : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesTheFirstCharacter, OrTakesALeadByteAlone) {
  const DecodeCase& c = GetParam();
  char32_t cp = 0;
  const std::size_t taken = DecodeChar(c.bytes, cp);
  EXPECT_EQ(cp, c.cp) << ToHex(c.bytes);
  EXPECT_EQ(taken, c.taken) << ToHex(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cp932DecodeChar, DecodesTheFirstCharacter,
                         ::testing::ValuesIn(kDecodeCases));

struct EncodeCase {
  char32_t cp;
  Bytes bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << "U+" << std::hex << static_cast<unsigned long>(c.cp);
}

const EncodeCase kEncodeCases[] = {
    {0x0000, Bytes(1, '\0')},
    {0x0041, "A"},
    {0xFF61, "\xA1"},
    {0x3042, "\x82\xA0"},
    {0x3013, "\x81\xAC"},
    {0xE000, "\xF0\x40"},
    // The five bytes iconv refuses.
    {0x0080, "\x80"},
    {0xF8F0, "\xA0"},
    {0xF8F1, "\xFD"},
    {0xF8F2, "\xFE"},
    {0xF8F3, "\xFF"},
    // Characters with two codes get the one Windows writes.
    {0x2252, "\x81\xE0"},
    {0x2235, "\x81\xE6"},
    {0xFFE2, "\x81\xCA"},
    {0x2160, "\x87\x54"},
    {0x2170, "\xFA\x40"},
    {0x7E8A, "\xFA\x5C"},
};

class EncodesACodePointTheTableHolds : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodesACodePointTheTableHolds, WithTheCodeWindowsWrites) {
  const EncodeCase& c = GetParam();
  Bytes out = "x";
  AppendEncoded(c.cp, out);
  EXPECT_EQ(ToHex(out), ToHex("x" + c.bytes)) << std::hex << static_cast<unsigned long>(c.cp);
  EXPECT_TRUE(CanEncode(c.cp)) << std::hex << static_cast<unsigned long>(c.cp);
}

INSTANTIATE_TEST_SUITE_P(Cp932AppendEncoded, EncodesACodePointTheTableHolds,
                         ::testing::ValuesIn(kEncodeCases));

// Close equivalents: code points with no code of their own that take the code of a look-alike,
// which reads back as that look-alike.
const EncodeCase kOneWay[] = {
    {0x00A5, "\x5C"},     {0x203E, "\x7E"},     {0x2014, "\x81\x5C"},
    {0x301C, "\x81\x60"}, {0x2016, "\x81\x61"}, {0x2212, "\x81\x7C"},
    {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00AC, "\x81\xCA"},
};

class CloseEquivalent : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CloseEquivalent, GoesOneWay) {
  const EncodeCase& c = GetParam();
  Bytes out;
  AppendEncoded(c.cp, out);
  EXPECT_EQ(ToHex(out), ToHex(c.bytes));
  EXPECT_TRUE(CanEncode(c.cp));
  char32_t back = 0;
  EXPECT_EQ(DecodeChar(c.bytes, back), c.bytes.size());
  EXPECT_NE(back, c.cp);
}

INSTANTIATE_TEST_SUITE_P(Cp932AppendEncoded, CloseEquivalent, ::testing::ValuesIn(kOneWay));

// Beside the close equivalents, every code point the table holds reads back as itself.
TEST(Cp932AppendEncoded, EveryOtherEncodableCodePointReadsBack) {
  std::set<char32_t> oneWay;
  for (const EncodeCase& c : kOneWay) oneWay.insert(c.cp);
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (!CanEncode(cp) || oneWay.count(cp) != 0) continue;
    Bytes out;
    AppendEncoded(cp, out);
    char32_t back = 0;
    ASSERT_EQ(DecodeChar(out, back), out.size()) << std::hex << static_cast<unsigned long>(cp);
    ASSERT_EQ(back, cp) << std::hex << static_cast<unsigned long>(cp);
  }
}

const char32_t kLacking[] = {0x00A0,  0x00A6,  0xFEFF,  0xFFFD,   0xFFFF,   0xD800,
                             0xDFFF,  0x1F600, 0x20B9F, 0x10FFFF, 0x110000, kNoChar,
                             0xE0000, 0xE0041, 0xE007F};  // tag characters: iconv writes no bytes

class CodePointTheTableLacks : public ::testing::TestWithParam<char32_t> {};

TEST_P(CodePointTheTableLacks, BecomesGeta) {
  const char32_t cp = GetParam();
  Bytes out;
  AppendEncoded(cp, out);
  EXPECT_EQ(out, "\x81\xAC");
  EXPECT_FALSE(CanEncode(cp));
}

INSTANTIATE_TEST_SUITE_P(Cp932AppendEncoded, CodePointTheTableLacks, ::testing::ValuesIn(kLacking),
                         [](const ::testing::TestParamInfo<char32_t>& row) {
                           char name[16];
                           std::snprintf(name, sizeof name, "U%04lX",
                                         static_cast<unsigned long>(row.param));
                           return std::string(name);
                         });

// A character the code page holds twice is written with one of its codes; reading and
// writing gives other bytes back for the NEC-selected IBM rows ED/EE, nine codes of NEC
// row 13 and the IBM codes FA 4A-FA 54 and FA 58-FA 5B.
bool HasAnotherCode(unsigned code) {
  static const std::set<unsigned> kRow13 = {0x8790, 0x8791, 0x8792, 0x8795, 0x8796,
                                            0x8797, 0x879A, 0x879B, 0x879C};
  return (code >= 0xED40 && code <= 0xEEFC) || kRow13.count(code) != 0 ||
         (code >= 0xFA4A && code <= 0xFA54) || (code >= 0xFA58 && code <= 0xFA5B);
}

// Both directions come from separate iconv tables; every sequence the code page defines
// must come back as the same bytes, or as the other code of the same character.
TEST(Cp932Table, EveryDecodedCharacterEncodesBack) {
  int characters = 0;
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    for (unsigned b1 = 0; b1 < 256; ++b1) {
      const char in[2] = {static_cast<char>(b0), static_cast<char>(b1)};
      char32_t cp = 0;
      const std::size_t taken = DecodeChar(ByteView(in, 2), cp);
      if (cp == kNoChar || (taken == 1 && b1 != 0)) continue;
      ++characters;
      const ByteView bytes(in, taken);
      ASSERT_TRUE(CanEncode(cp)) << ToHex(bytes);
      Bytes encoded;
      AppendEncoded(cp, encoded);
      if (taken == 2 && HasAnotherCode(b0 << 8 | b1)) {
        EXPECT_NE(encoded, bytes) << ToHex(bytes);
        char32_t back = 0;
        ASSERT_EQ(DecodeChar(encoded, back), encoded.size()) << ToHex(bytes);
        EXPECT_EQ(back, cp) << ToHex(bytes);
      } else {
        EXPECT_EQ(ToHex(encoded), ToHex(bytes));
      }
    }
  }
  // 128 ASCII, 63 half-width katakana, the five extra bytes; pairs: JIS X 0208 6879, NEC row 13
  // 83, NEC-selected IBM 374, IBM 388, user-defined 1880.
  EXPECT_EQ(characters, 128 + 63 + 5 + 6879 + 83 + 374 + 388 + 1880);
}

// What the display shows for these is the character of the other code.
TEST(Cp932Table, DuplicatesEncodeToTheirOtherCode) {
  const EncodeCase cases[] = {{0x7E8A, "\xED\x40"}, {0x2252, "\x87\x90"}};
  const Bytes preferred[] = {"\xFA\x5C", "\x81\xE0"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    char32_t cp = 0;
    ASSERT_EQ(DecodeChar(cases[i].bytes, cp), 2u);
    EXPECT_EQ(cp, cases[i].cp);
    Bytes out;
    AppendEncoded(cp, out);
    EXPECT_EQ(ToHex(out), ToHex(preferred[i]));
  }
}

// The 16-bit tables rest on glibc's CP932 mapping nothing outside the BMP; fail loudly
// should that change.
TEST(Cp932Table, GlibcEncodesNothingOutsideTheBmp) {
  iconv_t cd = iconv_open("CP932", "UTF-32BE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (std::uint32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4] = {0, static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
                  static_cast<char>(cp)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ASSERT_EQ(outLeft, sizeof out) << "iconv writes bytes for U+" << std::hex << cp;
  }
  iconv_close(cd);
}

struct Utf8Case {
  Bytes cp932;
  Bytes utf8;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << ToHex(c.cp932); }

const Utf8Case kUtf8Cases[] = {
    {"", ""},
    {"q=\x82\xA0\x82\xA2", "q=\xE3\x81\x82\xE3\x81\x84"},
    {Bytes("a\0b", 3), Bytes("a\0b", 3)},
    {"\xB1\xDF", "\xEF\xBD\xB1\xEF\xBE\x9F"},
    {"\x80\xA0\xFF", "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB3"},
    {"\x82", "\xEF\xBF\xBD"},
    {"a\x82", "a\xEF\xBF\xBD"},
    {"\x82\x41",
     "\xEF\xBF\xBD"
     "A"},                                         // the trail byte survives as itself
    {"\x85\x82\xA0", "\xEF\xBF\xBD\xE3\x81\x82"},  // a pair right after
};

class ConvertsToUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ConvertsToUtf8, AndReplacesBytesThatStartNoCharacter) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(ToHex(ToUtf8(c.cp932)), ToHex(c.utf8)) << ToHex(c.cp932);
}

INSTANTIATE_TEST_SUITE_P(Cp932ToUtf8, ConvertsToUtf8, ::testing::ValuesIn(kUtf8Cases));

TEST(Cp932ToUtf8, UsesTheCallersNoCharacterMark) {
  EXPECT_EQ(ToUtf8("a\x82\x41\xFC", U'?'), "a?A?");
  EXPECT_EQ(ToUtf8("\x85\x40", 0x3013), "\xE3\x80\x93@");
  EXPECT_EQ(ToUtf8("\x82", 0xD800), "\xEF\xBF\xBD");  // never writes ill-formed UTF-8
}

// Every single byte and every pair, and the cases above, in one text and cut anywhere: the
// buffer form writes what ToUtf8 gives, within three bytes a byte, and counts the bytes that
// become U+FFFD.
TEST(Cp932WriteUtf8, WritesWhatToUtf8GivesAndCountsBytesWithoutACharacter) {
  Bytes text;
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    text += static_cast<char>(b0);
    for (unsigned b1 = 0; b1 < 256; ++b1) {
      text += static_cast<char>(b0);
      text += static_cast<char>(b1);
    }
  }
  for (const Utf8Case& c : kUtf8Cases) text += c.cp932;
  std::size_t expectedNoChar = 0;
  for (ByteView rest = text; !rest.empty();) {
    char32_t cp = 0;
    rest.remove_prefix(DecodeChar(rest, cp));
    expectedNoChar += cp == kNoChar;
  }
  std::string buffer(3 * text.size(), '\0');
  std::size_t noChar = 0;
  char* end = WriteUtf8(text, buffer.data(), noChar);
  EXPECT_TRUE(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())) ==
              ToUtf8(text));
  EXPECT_EQ(noChar, expectedNoChar);

  // Cut where a pair starts: the lead byte alone at the end of a piece has no character.
  noChar = 0;
  end = WriteUtf8("a\x82", buffer.data(), noChar);
  end = WriteUtf8("\xA0", end, noChar);
  EXPECT_EQ(ToHex(Bytes(buffer.data(), end)), ToHex(ToUtf8("a\x82") + ToUtf8("\xA0")));
  EXPECT_EQ(noChar, 1u);
}

// UTF-8 to the code page is Utf8ToSjis (its cases are with the other conversions).
TEST(Cp932Utf8ToSjis, ReversesToUtf8ForEveryCharacter) {
  Bytes all;
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    for (unsigned b1 = 0x40; b1 < 256; ++b1) {
      const char in[2] = {static_cast<char>(b0), static_cast<char>(b1)};
      char32_t cp = 0;
      if (DecodeChar(ByteView(in, 2), cp) == 2) {
        AppendEncoded(cp, all);
      } else if (b1 == 0x40 && cp != kNoChar) {
        all += in[0];
      }
    }
  }
  EXPECT_EQ(Utf8ToSjis(ToUtf8(all)), all);

  // A line far longer than the pieces the conversion works in: sequences, ill-formed
  // ones included, straddle every piece boundary.
  Bytes longUtf8 = "a";
  Bytes longCp932 = "a";
  for (int i = 0; i < 12; ++i) {
    longUtf8 += ToUtf8(all) + "\xE3\x81";
    longCp932 += all + kGeta;
  }
  EXPECT_TRUE(Utf8ToSjis(longUtf8) == longCp932);
}

}  // namespace
}  // namespace quelbrin::cp932
