#include "engine/percent_decode.h"

#include <gtest/gtest.h>

#include "tests/common/test_bytes.h"

namespace quelbrin {
namespace {

using test::Hex;
using test::ToHex;

struct DecodeCase {
  std::string line;
  std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << "line " << ToHex(c.line); }

const DecodeCase kDecodeCases[] = {
    {"a+b", "a b"},
    {"%41%62%2B", "Ab+"},
    {"%e3%81%82", Hex("E3 81 82")},
    {"%E3%81%82", Hex("E3 81 82")},
    {"%eA%Fb", Hex("EA FB")},
    {"100%%", "100%"},
    {"%%41", "%41"},
    {"%25", "%"},
    {"%00", std::string(1, '\0')},
    {std::string("ab\0%41", 6), "ab"},
    {std::string("ab\0%", 4), "ab"},  // the escape after the NUL is never read
    {"", ""},
    {Hex("82 A0 25 34 31 FF"), Hex("82 A0 41 FF")},
    {"q=%E3%81%82%E3%81%84", Hex("71 3D E3 81 82 E3 81 84")},
};

class DecodesEscapes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesEscapes, PlusAndDoublePercent) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(ToHex(PercentDecode(c.line)), ToHex(c.expected)) << "line: " << c.line;
}

INSTANTIATE_TEST_SUITE_P(PercentDecode, DecodesEscapes, ::testing::ValuesIn(kDecodeCases));

TEST(PercentDecode, IntoReusesBufferAndReplacesItsContent) {
  Bytes out = "left over from a longer line";
  PercentDecodeInto("%41", out);
  EXPECT_EQ(out, "A");
}

// "URL 表記用エンコード（%XX）文字列のエラー：位置 - "
const std::string kCutShort =
    Hex("55 52 4C 20 95 5C 8B 4C 97 70 83 47 83 93 83 52 81 5B 83 68 81 69 25 58 58 81 6A 95 B6 8E "
        "9A 97 F1 82 CC 83 "
        "47 83 89 81 5B 81 46 88 CA 92 75 20 2D 20");
// "URL 表記エンコードでは許されない文字 (" ... ")：位置 - "
const std::string kInvalidHead =
    Hex("55 52 4C 20 95 5C 8B 4C 83 47 83 93 83 52 81 5B 83 68 82 C5 82 CD 8B 96 82 B3 82 EA 82 C8 "
        "82 A2 95 B6 8E 9A "
        "20 28");
const std::string kInvalidTail = Hex("29 81 46 88 CA 92 75 20 2D 20");

struct ErrorCase {
  std::string line;
  bool cutShort;  // EWebBrokerException, else EConvertError
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "line " << ToHex(c.line); }

const ErrorCase kErrorCases[] = {
    {"%", true, kCutShort + "1"},
    {"ab%", true, kCutShort + "3"},
    {"x%4", true, kCutShort + "2"},
    {"%G", true, kCutShort + "1"},  // the end test comes before the digit test
    {std::string("%4\0"
                 "1",
                 4),
     true, kCutShort + "1"},
    {"%G1", false, kInvalidHead + "%G1" + kInvalidTail + "1"},
    {"a%4g", false, kInvalidHead + "%4g" + kInvalidTail + "2"},
    {"%+1", false, kInvalidHead + "%+1" + kInvalidTail + "1"},
    {"% 1", false, kInvalidHead + "% 1" + kInvalidTail + "1"},
    {"%41%0x", false, kInvalidHead + "%0x" + kInvalidTail + "4"},
    {"%" + Hex("82 A0"), false, kInvalidHead + "%" + Hex("82 A0") + kInvalidTail + "1"},
};

class RaisesAnError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RaisesAnError, OfTheRightKindWithItsExactMessage) {
  const ErrorCase& c = GetParam();
  try {
    PercentDecode(c.line);
    ADD_FAILURE() << "no error for " << c.line;
  } catch (const EWebBrokerException& e) {
    EXPECT_TRUE(c.cutShort) << c.line;
    EXPECT_EQ(ToHex(e.Message()), ToHex(c.message)) << c.line;
  } catch (const EConvertError& e) {
    EXPECT_FALSE(c.cutShort) << c.line;
    EXPECT_EQ(ToHex(e.Message()), ToHex(c.message)) << c.line;
  }
}

INSTANTIATE_TEST_SUITE_P(PercentDecode, RaisesAnError, ::testing::ValuesIn(kErrorCases));

TEST(PercentDecode, ErrorKindsStayDistinct) {
  // The run handles one per line and lets the other end it; neither may catch the other.
  EXPECT_THROW(
      {
        try {
          PercentDecode("%");
        } catch (const EConvertError&) {
          ADD_FAILURE() << "cut-short escape caught as EConvertError";
        }
      },
      EWebBrokerException);
}

// A line with a NUL read both ways: up to the NUL as the run reads it (which says that it
// stopped there), and to its end as the command's filter reads it.
struct NulCase {
  std::string line;
  DecodeResult toNul;  // PercentDecodeTo
  std::string toNulBytes;
  DecodeResult whole;  // PercentDecodeWholeTo
  std::string wholeBytes;
};

void PrintTo(const NulCase& c, std::ostream* os) { *os << "line " << ToHex(c.line); }

using namespace std::string_literals;
constexpr DecodeError kNone = DecodeError::None;

const NulCase kNulCases[] = {
    {"ab\0%41"s, {kNone, true, 2}, "ab", {kNone, false, 4}, "ab\0A"s},
    {"\0"s, {kNone, true, 0}, "", {kNone, false, 1}, "\0"s},
    // A NUL inside a run of plain bytes that is copied a word at a time.
    {"abcdefgh\0ijklmnopq+r"s,
     {kNone, true, 8},
     "abcdefgh",
     {kNone, false, 20},
     "abcdefgh\0ijklmnopq r"s},
    {"%FF%FEa\0b\0"s,
     {kNone, true, 3},
     Hex("FF FE 61"),
     {kNone, false, 6},
     Hex("FF FE 61 00 62 00")},
    // An escape after the NUL fails only when it is read.
    {"a\0%G1"s, {kNone, true, 1}, "a", {DecodeError::InvalidEscape, false, 2}, ""},
    {"ab\0%"s, {kNone, true, 2}, "ab", {DecodeError::CutShortEscape, false, 3}, ""},
    // A NUL in an escape's digits: the end of the line, or a character that is no digit.
    {"%4\0"
     "1"s,
     {DecodeError::CutShortEscape, false, 0},
     "",
     {DecodeError::InvalidEscape, false, 0},
     ""},
    // Decoded NULs end nothing, either way.
    {"%00%41", {kNone, false, 2}, "\0A"s, {kNone, false, 2}, "\0A"s},
    {"plain", {kNone, false, 5}, "plain", {kNone, false, 5}, "plain"},
};

class LineWithANul : public ::testing::TestWithParam<NulCase> {};

TEST_P(LineWithANul, EndsThereForTheRunAndNotForTheFilter) {
  const NulCase& c = GetParam();
  const auto check = [&c](DecodeResult (*decode)(ByteView, char*) noexcept,
                          const DecodeResult& want, const std::string& bytes) {
    std::string out(c.line.size(), '?');
    const DecodeResult got = decode(c.line, out.data());
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.endedAtNul, want.endedAtNul);
    EXPECT_EQ(got.count, want.count);
    if (got.error == kNone) {
      EXPECT_EQ(ToHex(out.substr(0, got.count)), ToHex(bytes));
    }
  };
  {
    SCOPED_TRACE("PercentDecodeTo");
    check(PercentDecodeTo, c.toNul, c.toNulBytes);
  }
  {
    SCOPED_TRACE("PercentDecodeWholeTo");
    check(PercentDecodeWholeTo, c.whole, c.wholeBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(PercentDecode, LineWithANul, ::testing::ValuesIn(kNulCases));

TEST(ErrorBoxText, AppendsFullStopAfterLettersDigitsAndJapanese) {
  EXPECT_EQ(ErrorBoxText("abc"), "abc.");
  EXPECT_EQ(ErrorBoxText("- 1"), "- 1.");
  EXPECT_EQ(ErrorBoxText("done."), "done.");
  EXPECT_EQ(ErrorBoxText("what?!"), "what?!");
  EXPECT_EQ(ErrorBoxText(Hex("82 A0")), Hex("82 A0 2E"));
  EXPECT_EQ(ErrorBoxText(""), "");
}

}  // namespace
}  // namespace quelbrin
