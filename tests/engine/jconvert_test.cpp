// Detection and conversion: GuessCharCode (with GuessJapaneseCode behind it),
// JisPairToSjis, JisToSjis, EucToSjis and Utf8ToSjis.
#include <gtest/gtest.h>

#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "test_bytes.h"

namespace quelbrin {
namespace {

using test::Hex;
using test::ToHex;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

struct GuessCase {
  const char* name;
  std::string line;
  int code;
};

TEST(GuessCharCode, ClassifiesLines) {
  const std::string sjisA = Hex("82 A0");
  const std::string utf8Three = Hex("E3 81 82 E3 81 84 E3 81 86");
  const GuessCase cases[] = {
      {"empty", "", 1},
      {"ascii", "abc", 0},
      {"one byte A", "A", 0},
      {"one byte NUL", Hex("00"), 0},
      {"one byte ESC", Hex("1B"), 0},
      {"one byte FF", Hex("FF"), 0},
      {"sjis hiragana a", sjisA, 5},
      {"euc hiragana a", Hex("A4 A2"), 6},
      {"euc hiragana n", Hex("A4 F3"), 4},
      {"euc two kanji", Hex("B4 C1 BB FA"), 4},
      {"euc half-width katakana", Hex("8E B1"), 6},
      {"B1 B2", Hex("B1 B2"), 6},
      {"B1 41", Hex("B1 41"), 5},
      {"utf8 one char, too short for the test", Hex("E3 81 82"), 5},
      {"ascii then utf8 char", Hex("61 E3 81 82"), 5},
      {"utf8 two chars", Hex("E3 81 82 E3 81 84"), 10},
      {"utf8 two-byte sequence falls through", Hex("63 61 66 C3 A9 20 61 75 20 6C 61 69 74"), 6},
      {"utf8 bom and char", Hex("EF BB BF E3 81 82"), 9},
      {"bare utf8 bom", Hex("EF BB BF"), 6},
      {"utf16 le bom", Hex("FF FE"), 7},
      {"utf16 be bom", Hex("FE FF"), 8},
      {"leading NUL", Hex("00 61 62 63"), 1},
      {"trailing NUL is never examined", Hex("61 62 63 00"), 0},
      {"ESC $ B", Hex("1B 24 42 24 22 1B 28 42"), 2},
      {"ESC $ @", Hex("1B 24 40 24 22 1B 28 4A"), 3},
      {"ESC $ cut short", Hex("41 42 1B 24"), 0},
      {"run scan finds sjis", Hex("A4 E0 9C"), 5},
      {"run scan 9D stays undecided", Hex("A4 E0 9D"), 6},
      {"run scan 9F stays undecided", Hex("A4 E0 9F"), 6},
      {"run scan finds euc", Hex("A4 E0 FD"), 4},
      {"byte below 40 after run scan is passed over", Hex("A4 E0 1B 24 42"), 6},
      {"NUL at 512 caught by pre-scan", sjisA + Repeat('a', 509) + Hex("00") + "bcd", 1},
      {"NUL at 513 after sjis decided", sjisA + Repeat('a', 510) + Hex("00") + "bcd", 5},
      {"NUL beyond pre-scan found by decision scan", Repeat('a', 600) + Hex("00") + Repeat('b', 10), 1},
      {"utf8 sequence at lead position 512", Repeat('a', 511) + utf8Three, 10},
      {"utf8 sequence at lead position 513", Repeat('a', 512) + utf8Three, 5},
      {"four-byte utf8 falls through", Hex("F0 9F 98 80 61 62 63"), 4},
      {"ESC ( then sjis", Hex("1B 28 42 82 A0"), 5},
      {"undecided then sjis", Hex("A4 A2 82 A0"), 5},
      {"undecided then binary", Hex("A4 A2") + Repeat('a', 600) + Hex("07 61"), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(GuessCharCode(c.line)), c.code) << c.name << ": " << ToHex(c.line.substr(0, 16));
  }
}

TEST(JisPairToSjis, TransformsArithmeticallyWithoutRangeTests) {
  const std::pair<std::string, std::string> cases[] = {
      {"24 22", "82 A0"}, {"21 21", "81 40"}, {"21 5F", "81 7E"}, {"21 60", "81 80"}, {"30 21", "88 9F"},
      {"5E 7E", "9F FC"}, {"5F 21", "E0 40"}, {"7E 7E", "EF FC"}, {"00 00", "70 7E"}, {"FF 21", "B0 40"},
  };
  for (const auto& [in, out] : cases) {
    const std::string pair = Hex(in);
    EXPECT_EQ(ToHex(JisPairToSjis(static_cast<unsigned char>(pair[0]), static_cast<unsigned char>(pair[1]))), out)
        << in;
  }
}

struct ConvertCase {
  const char* in;
  const char* out;
};

TEST(JisToSjis, ConvertsPairsBetweenEscapeSequences) {
  const ConvertCase cases[] = {
      {"1B 24 42 24 22 24 24 1B 28 42 61", "82 A0 82 A2 61"},
      {"1B 24 42 24 22 1B 28 42", "82 A0"},
      {"1B 28 42 1B 24 42 24 22", "1B 24 42 24 22"},  // the byte after a sequence is not an ESC
      {"1B 29 42 61", "61"},
      {"61 62 63 1B", "61 62 63"},
      {"61 1B 24", "61"},
      {"1B 24 28 44 22 21 1B 28 42", "92 A0 81 3A 84 C0"},
      {"1B 24 42 24 22 20 1B 28 42", "82 A0 80 99 84 C0"},  // the ESC is taken into a pair
      {"1B 24 42 24 22 24", "82 A0 24"},                // a pair cut short keeps its byte
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(JisToSjis(Hex(c.in))), c.out) << c.in;
}

TEST(EucToSjis, ConvertsPairsAndHalfWidthKatakana) {
  const ConvertCase cases[] = {
      {"A4 A2", "82 A0"},
      {"B4 C1 BB FA", "8A BF 8E 9A"},
      {"8E B1", "B1"},
      {"61 80 FF", "61 80 FF"},
      {"A4 41", "82 BF"},
      {"8F B0 A1 41", "78 4F 81 60"},
      {"61 A4", "61 A4"},  // a lead byte cut short keeps its byte
      {"61 8E", "61 8E"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(EucToSjis(Hex(c.in))), c.out) << c.in;
}

TEST(Utf8ToSjis, DecodesByTheStandardAndMarksWhatCannotBeShown) {
  const ConvertCase cases[] = {
      {"E3 81 82 E3 81 84", "82 A0 82 A2"},
      {"EF BB BF E3 81 82", "81 AC 82 A0"},          // the mark itself has no code
      {"61 62 63 E3 81", "61 62 63 81 AC"},          // cut short at the end
      {"E3 81 82 F0 9F 98 80", "82 A0 81 AC"},       // four-byte sequence, no code
      {"E3 41 42", "81 AC 41 42"},                   // the breaking byte is read again
      {"61 80 62", "61 81 AC 62"},                   // stray continuation byte
      {"61 80 80 62", "61 81 AC 81 AC 62"},
      {"61 C0 80 62", "61 81 AC 81 AC 62"},          // overlong NUL is not a NUL
      {"C0 AF", "81 AC 81 AC"},                      // overlong "/" is not a "/"
      {"ED A0 80", "81 AC 81 AC 81 AC"},             // surrogate
      {"F0 9F 98", "81 AC"},                         // one maximal subpart
      {"F4 90 80 80", "81 AC 81 AC 81 AC 81 AC"},    // beyond U+10FFFF
      {"00 61", "00 61"},
      {"C2 A5 E2 80 94", "5C 81 5C"},               // close equivalents of the code page table
      {"E6 BC A2 E5 AD 97", "8A BF 8E 9A"},
      {"EF BD B1", "B1"},                            // half-width katakana
      {"61 00 62", "61 00 62"},
      {"C2 A0", "81 AC"},                            // no code for U+00A0
      {"80", "81 AC"},
      {"80 BF", "81 AC 81 AC"},
      {"E3 E3 81 82", "81 AC 82 A0"},                // cut short by another lead byte
      {"E0 80 80", "81 AC 81 AC 81 AC"},             // overlong three-byte form
      {"FF FE", "81 AC 81 AC"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(Utf8ToSjis(Hex(c.in))), c.out) << c.in;
}

TEST(Utf8ToSjis, NonEmptyLineNeverGivesEmptyResult) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string line(1, static_cast<char>(b));
    EXPECT_FALSE(Utf8ToSjis(line).empty()) << b;
  }
}

}  // namespace
}  // namespace quelbrin
