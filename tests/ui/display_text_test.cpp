// The display text of a line, the one rule of the panes' stand-ins, checked against what the
// window's labels read in the same bytes (ToQString) over every byte and every two-byte code.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <string_view>

#include "engine/bytes.h"
#include "tests/common/test_bytes.h"
#include "text/display_text.h"
#include "ui/QtBytes.h"

namespace {

using quelbrin::Bytes;
using quelbrin::test::ToHex;
using quelbrin::text::DisplayStep;
using quelbrin::text::kNoCharacter;

// One step as the labels read the code page: a character where ToQString finds one, and
// where it finds none (U+FFFD), or a control the pane must not act on, the byte's stand-in.
DisplayStep Expected(const Bytes& bytes) {
  const QString label = quelbrin::ToQString(bytes);
  DisplayStep step;
  step.bytes = bytes.size();
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (label == QString(QChar(QChar::ReplacementCharacter))) {
    step.shown = 0xF700 + b;  // no character: the byte's private-use stand-in
    return step;
  }
  EXPECT_EQ(label.size(), 1) << ToHex(bytes);
  step.character = label[0].unicode();
  if (b == 0x7F) {
    step.shown = 0x2421;
  } else if (b < 0x20 && b != '\t') {
    step.shown = 0x2400 + b;  // its Control Picture
  } else if (b == 0x80) {
    step.shown = 0xF780;  // a C1 control
  } else {
    step.shown = step.character;
    step.exact = quelbrin::FromQString(label) == bytes;
  }
  return step;
}

void ExpectStep(const DisplayStep& step, const DisplayStep& expected, const Bytes& bytes) {
  EXPECT_EQ(step.shown, expected.shown) << ToHex(bytes);
  EXPECT_EQ(step.character, expected.character) << ToHex(bytes);
  EXPECT_EQ(step.bytes, expected.bytes) << ToHex(bytes);
  EXPECT_EQ(step.exact, expected.exact) << ToHex(bytes);
  EXPECT_EQ(quelbrin::text::StandInByte(step.shown), step.StandIn() ? bytes[0] & 0xFF : -1)
      << ToHex(bytes);
}

TEST(DisplayText, EveryByteAloneIsACharacterOrItsStandIn) {
  for (int b = 0; b < 256; ++b) {
    const Bytes one(1, static_cast<char>(b));
    ExpectStep(quelbrin::text::StepDisplay(one), Expected(one), one);
  }
}

// A pair the labels read as one character is one step of two bytes; any other pair steps by
// its first byte alone, as that byte on its own.
TEST(DisplayText, EveryPairFromLeadByteRangeOnIsOneCharacterOrItsFirstByte) {
  int characters = 0;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      const Bytes pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const QString label = quelbrin::ToQString(pair);
      const bool one = label.size() == 1 && label[0] != QChar(QChar::ReplacementCharacter);
      characters += one;
      const DisplayStep expected = Expected(one ? pair : pair.substr(0, 1));
      ExpectStep(quelbrin::text::StepDisplay(pair), expected, pair);
      if (HasFailure()) return;  // one code is enough to see what went wrong
    }
  }
  EXPECT_GT(characters, 7000) << "the code page's double-byte characters";
}

// The window's string is the steps' characters one after the other: every byte and pair in
// one line, each lead byte meeting the byte after it.
TEST(DisplayText, TheWindowsStringIsTheSteps) {
  Bytes line;
  for (int b = 0; b < 256; ++b) line += static_cast<char>(b);
  for (int lead = 0x81; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      line += static_cast<char>(lead);
      line += static_cast<char>(trail);
    }
  }
  QString expected;
  bool exact = true;
  for (std::string_view rest = line; !rest.empty();) {
    const Bytes pair(rest.substr(0, 2));
    const QString label = quelbrin::ToQString(pair);
    const bool one =
        pair.size() == 2 && label.size() == 1 && label[0] != QChar(QChar::ReplacementCharacter);
    const DisplayStep step = Expected(one ? pair : pair.substr(0, 1));
    expected += QChar(static_cast<char16_t>(step.shown));
    exact = exact && step.exact;
    rest.remove_prefix(step.bytes);
  }
  QString shown;
  EXPECT_EQ(quelbrin::AppendDisplayString(line, shown), exact);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(quelbrin::text::DisplayLength(line), static_cast<std::size_t>(expected.size()));
}

struct CountCase {
  Bytes line;
  std::size_t units;
  std::size_t columns;  // with tab stops every 8
};

TEST(DisplayText, CountsUnitsAndColumnsWithoutMakingTheText) {
  const CountCase cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"\x82\xA0\x82\xA2", 2, 4},          // wide characters
      {"\xB1\xB2", 2, 2},                  // half-width katakana
      {"\x82 ", 2, 2},                     // a lead byte without its trail
      {Bytes("\0\x1B\x7F\x80", 4), 4, 4},  // stand-ins, one byte each
      {"a\tb", 3, 9},
      {"\x82\xA0\t\t", 3, 16},
      {"12345678\tx", 10, 17},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(quelbrin::text::DisplayLength(c.line), c.units) << ToHex(c.line);
    EXPECT_EQ(quelbrin::text::DisplayColumns(c.line, 8), c.columns) << ToHex(c.line);
    EXPECT_LE(quelbrin::text::DisplayColumns(c.line, 1), c.line.size())
        << "a tab one column wide, no line takes more columns than bytes: " << ToHex(c.line);
    // Each unit's bytes, back from the text's start.
    QString shown;
    quelbrin::AppendDisplayString(c.line, shown);
    for (std::size_t units = 0; units <= c.units; ++units) {
      const std::size_t bytes = quelbrin::text::DisplayUnitsBytes(c.line, units);
      EXPECT_EQ(ToHex(quelbrin::FromDisplayString(shown.left(static_cast<qsizetype>(units)))),
                ToHex(c.line.substr(0, bytes)))
          << ToHex(c.line) << " " << units;
    }
  }
}

}  // namespace
