// Detection and conversion: GuessCharCode (with GuessJapaneseCode behind it),
// JisPairToSjis, JisToSjis, EucToSjis and Utf8ToSjis.
#include <gtest/gtest.h>

#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "tests/common/test_bytes.h"
#include "tests/common/test_rows.h"

namespace quelbrin {
namespace {

using test::Hex;
using test::ToHex;

// Padding that puts the next byte at a chosen offset: after Repeat('a', 511) a sequence starts at
// index 511, which the row names below count as position 512.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The expected verdict covers the whole line, which holds raw bytes and may contain NUL, hence
// std::string and not a C string.
struct GuessCase {
  const char* name;
  std::string line;
  CharCode code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GuessCase; without it a failing row would be printed as a dump of the object's bytes.
void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }

class GuessCharCodeTable : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessCharCodeTable, ClassifiesTheLine) {
  const GuessCase& c = GetParam();
  // Some rows are over 500 bytes long, so only the first 16 go into the message; substr shortens
  // the count for shorter lines and accepts the empty one.
  EXPECT_EQ(GuessCharCode(c.line), c.code) << ToHex(c.line.substr(0, 16));
}

// Two bytes long, which the NUL rows count on: with 509 letters after it the NUL is byte 512 and
// is found, with 510 it is byte 513 and the line stays Sjis.
const std::string kSjisA = Hex("82 A0");
const std::string kUtf8Three = Hex("E3 81 82 E3 81 84 E3 81 86");

// The rows fix precedence and limits as much as classes. A line of one byte is Ascii whatever the
// byte, even NUL or FF, while an empty one is Binary. A three-byte UTF-8 sequence counts if its
// lead is at position 512 or before: 511 letters and E3 81 82 give Utf8, 512 letters give Sjis.
// With 508 letters, E3 81 82 E3 has its last lead at 512 and fails as cut short; with 509 that
// byte is at 513 and the verdict stays Utf8. Change a padding length only together with the
// position in the row's name.
INSTANTIATE_TEST_SUITE_P(
    GuessCharCode, GuessCharCodeTable,
    ::testing::Values(
        GuessCase{"empty", "", CharCode::Binary}, GuessCase{"ascii", "abc", CharCode::Ascii},
        GuessCase{"one byte A", "A", CharCode::Ascii},
        GuessCase{"one byte NUL", Hex("00"), CharCode::Ascii},
        GuessCase{"one byte ESC", Hex("1B"), CharCode::Ascii},
        GuessCase{"one byte FF", Hex("FF"), CharCode::Ascii},
        GuessCase{"sjis hiragana a", kSjisA, CharCode::Sjis},
        GuessCase{"euc hiragana a", Hex("A4 A2"), CharCode::EucOrSjis},
        GuessCase{"euc hiragana n", Hex("A4 F3"), CharCode::Euc},
        GuessCase{"euc two kanji", Hex("B4 C1 BB FA"), CharCode::Euc},
        GuessCase{"euc half-width katakana", Hex("8E B1"), CharCode::EucOrSjis},
        GuessCase{"B1 B2", Hex("B1 B2"), CharCode::EucOrSjis},
        GuessCase{"B1 41", Hex("B1 41"), CharCode::Sjis},
        GuessCase{"utf8 one char", Hex("E3 81 82"), CharCode::Utf8},
        GuessCase{"ascii then utf8 char", Hex("61 E3 81 82"), CharCode::Utf8},
        GuessCase{"utf8 char cut short", Hex("E3 81"), CharCode::Sjis},
        GuessCase{"utf8 char cut short after a whole one", Hex("E3 81 82 E3 81"), CharCode::Sjis},
        GuessCase{"stray continuation byte at the end", Hex("61 E3 81 82 80"), CharCode::Sjis},
        GuessCase{"two-byte form in the last two bytes", Hex("E3 81 82 C3 97"), CharCode::Sjis},
        GuessCase{"first scan decided, the end is not looked at", Hex("E3 81 82 61 61 61 E3"),
                  CharCode::Utf8},
        GuessCase{"search for one kanji", "q=" + Hex("E6 9D B1"), CharCode::Utf8},
        GuessCase{"utf8 two chars", Hex("E3 81 82 E3 81 84"), CharCode::Utf8},
        GuessCase{"utf8 two-byte sequence falls through",
                  Hex("63 61 66 C3 A9 20 61 75 20 6C 61 69 74"), CharCode::EucOrSjis},
        GuessCase{"utf8 two-byte sequence before three-byte ones", Hex("C3 A9 E3 81 82 E3 81 84"),
                  CharCode::Utf8},
        GuessCase{"utf8 two-byte sequences alone", Hex("C3 A9 C3 A9 C3 A9"), CharCode::EucOrSjis},
        GuessCase{"utf8 times sign between kanji",
                  "u=" + Hex("E6 99 82 E9 96 93") + "10" + Hex("C3 97") + "12" +
                      Hex("E6 99 82 E3 81 A7 E3 81 99"),
                  CharCode::Utf8},
        GuessCase{"two-byte lead without continuation fails", Hex("C3 41 E3 81 82 E3 81 84"),
                  CharCode::Sjis},
        GuessCase{"overlong two-byte form fails", Hex("C1 BF E3 81 82 E3 81 84"), CharCode::Sjis},
        GuessCase{"utf8 bom and char", Hex("EF BB BF E3 81 82"), CharCode::Utf8Bom},
        GuessCase{"bare utf8 bom", Hex("EF BB BF"), CharCode::Utf8},
        GuessCase{"utf16 le bom", Hex("FF FE"), CharCode::Utf16LeBom},
        GuessCase{"utf16 be bom", Hex("FE FF"), CharCode::Utf16BeBom},
        GuessCase{"leading NUL", Hex("00 61 62 63"), CharCode::Binary},
        GuessCase{"trailing NUL is never examined", Hex("61 62 63 00"), CharCode::Ascii},
        GuessCase{"ESC $ B", Hex("1B 24 42 24 22 1B 28 42"), CharCode::JisX0208},
        GuessCase{"ESC $ @", Hex("1B 24 40 24 22 1B 28 4A"), CharCode::JisC6226},
        GuessCase{"ESC $ cut short", Hex("41 42 1B 24"), CharCode::Ascii},
        GuessCase{"run scan finds sjis", Hex("A4 E0 9C"), CharCode::Sjis},
        GuessCase{"run scan 9D stays undecided", Hex("A4 E0 9D"), CharCode::EucOrSjis},
        GuessCase{"run scan 9F stays undecided", Hex("A4 E0 9F"), CharCode::EucOrSjis},
        GuessCase{"run scan finds euc", Hex("A4 E0 FD"), CharCode::Euc},
        GuessCase{"byte below 40 after run scan is passed over", Hex("A4 E0 1B 24 42"),
                  CharCode::EucOrSjis},
        GuessCase{"NUL at 512 caught by pre-scan", kSjisA + Repeat('a', 509) + Hex("00") + "bcd",
                  CharCode::Binary},
        GuessCase{"NUL at 513 after sjis decided", kSjisA + Repeat('a', 510) + Hex("00") + "bcd",
                  CharCode::Sjis},
        GuessCase{"NUL beyond pre-scan found by decision scan",
                  Repeat('a', 600) + Hex("00") + Repeat('b', 10), CharCode::Binary},
        GuessCase{"utf8 sequence at lead position 512", Repeat('a', 511) + kUtf8Three,
                  CharCode::Utf8},
        GuessCase{"utf8 sequence at lead position 513", Repeat('a', 512) + kUtf8Three,
                  CharCode::Sjis},
        GuessCase{"one utf8 char at lead position 512", Repeat('a', 511) + Hex("E3 81 82"),
                  CharCode::Utf8},
        GuessCase{"one utf8 char at lead position 513", Repeat('a', 512) + Hex("E3 81 82"),
                  CharCode::Sjis},
        GuessCase{"cut short within the limit", Repeat('a', 508) + Hex("E3 81 82 E3"),
                  CharCode::Sjis},
        GuessCase{"byte after lead position 512 is not looked at",
                  Repeat('a', 509) + Hex("E3 81 82 E3"), CharCode::Utf8},
        GuessCase{"four-byte utf8 falls through", Hex("F0 9F 98 80 61 62 63"), CharCode::Euc},
        GuessCase{"ESC ( then sjis", Hex("1B 28 42 82 A0"), CharCode::Sjis},
        GuessCase{"undecided then sjis", Hex("A4 A2 82 A0"), CharCode::Sjis},
        GuessCase{"undecided then binary", Hex("A4 A2") + Repeat('a', 600) + Hex("07 61"),
                  CharCode::Binary}),
    test::ByRowName());

// Both columns are hex text, not raw bytes, so a NUL can be written as "00" in a C string. The
// result is compared as text with what ToHex returns, so the expected column must keep its format:
// two upper-case digits a byte, one space between bytes.
struct ConvertCase {
  const char* in;
  const char* out;
};

// The quotes keep the row with empty input visible in a failure message.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

// GoogleTest wants parameter names that are not empty and are unique within a suite, so the empty
// input gets a word of its own, and listing the same input twice in one table would clash.
std::string ByInput(const ::testing::TestParamInfo<ConvertCase>& row) {
  return *row.param.in == '\0' ? "empty" : test::RowName(row.param.in);
}

// JIS pair and Shift_JIS pair, both as "hh hh".
const ConvertCase kJisPairs[] = {
    {"24 22", "82 A0"}, {"21 21", "81 40"}, {"21 5F", "81 7E"}, {"21 60", "81 80"},
    {"30 21", "88 9F"}, {"5E 7E", "9F FC"}, {"5F 21", "E0 40"}, {"7E 7E", "EF FC"},
    {"00 00", "70 7E"}, {"FF 21", "B0 40"},
};

class JisPair : public ::testing::TestWithParam<ConvertCase> {};

// Two JIS rows share one lead byte, and the parity of the first byte picks the half. 24 22 is an
// even row: lead 82, trail 22 + 7E = A0. 21 21 is an odd row: lead 81, trail 21 + 1F = 40. The
// pairs 21 5F and 21 60 show the trail skipping 7F, and 5E 7E and 5F 21 show the lead jumping from
// 9F to E0. The last two rows lie outside 21-7E and pin what the arithmetic gives there, since the
// malformed lines in the tables below go through the same sums.
TEST_P(JisPair, TransformsArithmeticallyWithoutRangeTests) {
  const std::string pair = Hex(GetParam().in);
  // Where char is signed, a byte such as FF would read as -1; the casts keep it at 255.
  EXPECT_EQ(ToHex(JisPairToSjis(static_cast<unsigned char>(pair[0]),
                                static_cast<unsigned char>(pair[1]))),
            GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(JisPairToSjis, JisPair, ::testing::ValuesIn(kJisPairs), ByInput);

// After ESC $ B the bytes are taken two at a time, and ESC is looked for only where a pair would
// start. In the row with 1B 24 28 the first three bytes count as the whole sequence, so 44 22
// gives 92 A0, then 21 1B gives 81 3A with the ESC used as a second byte, and 28 42 gives 84 C0. A
// sequence cut short at the end of the line is dropped, as in 61 1B 24, which leaves 61.
const ConvertCase kJisToSjisCases[] = {
    {"1B 24 42 24 22 24 24 1B 28 42 61", "82 A0 82 A2 61"},
    {"1B 24 42 24 22 1B 28 42", "82 A0"},
    {"1B 28 42 1B 24 42 24 22", "1B 24 42 24 22"},  // the byte after a sequence is not an ESC
    {"1B 29 42 61", "61"},
    {"61 62 63 1B", "61 62 63"},
    {"61 1B 24", "61"},
    {"1B 24 28 44 22 21 1B 28 42", "92 A0 81 3A 84 C0"},
    {"1B 24 42 24 22 20 1B 28 42", "82 A0 80 99 84 C0"},  // the ESC is taken into a pair
    {"1B 24 42 24 22 24", "82 A0 24"},                    // a pair cut short keeps its byte
    {"", ""},
};

class JisToSjisTable : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(JisToSjisTable, ConvertsPairsBetweenEscapeSequences) {
  EXPECT_EQ(ToHex(JisToSjis(Hex(GetParam().in))), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(JisToSjis, JisToSjisTable, ::testing::ValuesIn(kJisToSjisCases), ByInput);

// The high bit is removed from both bytes and the pair goes through the JIS arithmetic, with no
// test that the second byte is in range: A4 41 becomes 24 41 and so 82 BF. 8E drops out and leaves
// the half-width byte after it. 8F has no meaning of its own here: 8F B0 is read as the pair 0F
// 30, giving 78 4F. 80 and FF start no pair and are copied.
const ConvertCase kEucToSjisCases[] = {
    {"A4 A2", "82 A0"}, {"B4 C1 BB FA", "8A BF 8E 9A"},
    {"8E B1", "B1"},    {"61 80 FF", "61 80 FF"},
    {"A4 41", "82 BF"}, {"8F B0 A1 41", "78 4F 81 60"},
    {"61 A4", "61 A4"},  // a lead byte cut short keeps its byte
    {"61 8E", "61 8E"}, {"", ""},
};

class EucToSjisTable : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(EucToSjisTable, ConvertsPairsAndHalfWidthKatakana) {
  EXPECT_EQ(ToHex(EucToSjis(Hex(GetParam().in))), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(EucToSjis, EucToSjisTable, ::testing::ValuesIn(kEucToSjisCases), ByInput);

// 81 AC is the mark for what has no code or is ill-formed, one for each maximal subpart. F0 9F 98
// is a valid beginning that merely ends early, so it gives one mark. In ED A0 80 the second byte
// can't follow ED, so ED stands alone and the two continuation bytes are stray: three marks. F4 90
// 80 80 gives four in the same way.
const ConvertCase kUtf8ToSjisCases[] = {
    {"E3 81 82 E3 81 84", "82 A0 82 A2"},
    {"EF BB BF E3 81 82", "81 AC 82 A0"},     // the mark itself has no code
    {"61 62 63 E3 81", "61 62 63 81 AC"},     // cut short at the end
    {"E3 81 82 F0 9F 98 80", "82 A0 81 AC"},  // four-byte sequence, no code
    {"E3 41 42", "81 AC 41 42"},              // the breaking byte is read again
    {"61 80 62", "61 81 AC 62"},              // stray continuation byte
    {"61 80 80 62", "61 81 AC 81 AC 62"},
    {"61 C0 80 62", "61 81 AC 81 AC 62"},        // overlong NUL is not a NUL
    {"C0 AF", "81 AC 81 AC"},                    // overlong "/" is not a "/"
    {"ED A0 80", "81 AC 81 AC 81 AC"},           // surrogate
    {"F0 9F 98", "81 AC"},                       // one maximal subpart
    {"F4 90 80 80", "81 AC 81 AC 81 AC 81 AC"},  // beyond U+10FFFF
    {"00 61", "00 61"},
    {"C2 A5 E2 80 94", "5C 81 5C"},  // close equivalents of the code page table
    {"E6 BC A2 E5 AD 97", "8A BF 8E 9A"},
    {"EF BD B1", "B1"},  // half-width katakana
    {"61 00 62", "61 00 62"},
    {"C2 A0", "81 AC"},  // no code for U+00A0
    {"80", "81 AC"},
    {"80 BF", "81 AC 81 AC"},
    {"E3 E3 81 82", "81 AC 82 A0"},     // cut short by another lead byte
    {"E0 80 80", "81 AC 81 AC 81 AC"},  // overlong three-byte form
    {"FF FE", "81 AC 81 AC"},
    {"", ""},
};

class Utf8ToSjisTable : public ::testing::TestWithParam<ConvertCase> {};

// The expected column covers both the decoding and the code page table behind it, so a row can
// fail because of either one.
TEST_P(Utf8ToSjisTable, DecodesByTheStandardAndMarksWhatCannotBeShown) {
  EXPECT_EQ(ToHex(Utf8ToSjis(Hex(GetParam().in))), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Utf8ToSjis, Utf8ToSjisTable, ::testing::ValuesIn(kUtf8ToSjisCases),
                         ByInput);

// No byte from 80 to FF is a complete UTF-8 sequence alone, so each has to leave a mark and not
// vanish.
TEST(Utf8ToSjis, NonEmptyLineNeverGivesEmptyResult) {
  // The counter is an int because an unsigned char would wrap from FF to 00 and the loop would
  // never end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string line(1, static_cast<char>(b));
    EXPECT_FALSE(Utf8ToSjis(line).empty()) << b;
  }
}

}  // namespace
}  // namespace quelbrin
