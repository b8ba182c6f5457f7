// The code page's bytes to and from Qt's strings: the panes' stand-ins for bytes that show as
// no character, typed text encoded by the table, and labels.
#include <gtest/gtest.h>

#include <QString>

#include "engine/cp932.h"
#include "tests/common/test_bytes.h"
#include "ui/QtBytes.h"

namespace {

using quelbrin::Bytes;
using quelbrin::test::ToHex;

QString Chars(std::initializer_list<char16_t> units) {
  QString s;
  for (char16_t u : units) s.append(QChar(u));
  return s;
}

// --- The display mapping ---------------------------------------------------------------

struct DisplayCase {
  Bytes bytes;
  QString shown;
  bool exact;
};

TEST(DisplayString, ShowsEveryByteAndTellsWhetherTheTextGivesItBack) {
  const DisplayCase cases[] = {
      {"A\tz", QStringLiteral("A\tz"), true},
      {Bytes("\0", 1), QString(QChar(0x2400)), true},
      {"\x1B\r\n", Chars({0x241B, 0x240D, 0x240A}), true},
      {"\x7F", QString(QChar(0x2421)), true},
      {"\x80", QString(QChar(0xF780)), true},     // a C1 control
      {"\x82", QString(QChar(0xF782)), true},     // a lead byte alone
      {"\x82\x20", Chars({0xF782, u' '}), true},  // a lead byte with a bad trail
      {"\xA0", QString(QChar(0xF8F0)), true},
      {"\x82\xA0\xB1", QStringLiteral("あｱ"), true},
      {"\x81\xAC", QStringLiteral("〓"), true},
      // The character of these codes is encoded by other bytes.
      {"\xED\x40", QString(QChar(0x7E8A)), false},
      {"\x87\x90", QString(QChar(0x2252)), false},
  };
  for (const DisplayCase& c : cases) {
    QString shown;
    EXPECT_EQ(quelbrin::AppendDisplayString(c.bytes, shown), c.exact) << ToHex(c.bytes);
    EXPECT_EQ(shown, c.shown) << ToHex(c.bytes);
    if (c.exact) {
      EXPECT_EQ(ToHex(quelbrin::FromDisplayString(shown)), ToHex(c.bytes));
    }
  }
}

TEST(DisplayString, LengthIsTheDisplayStringsWithoutMakingIt) {
  // Every single byte and pair, and each pair with a byte before and after it, so that a
  // lead byte meets every follower.
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char bytes[4] = {'a', static_cast<char>(lead), static_cast<char>(trail), '\x81'};
      for (const quelbrin::ByteView view :
           {quelbrin::ByteView(bytes + 1, 1), quelbrin::ByteView(bytes + 1, 2),
            quelbrin::ByteView(bytes, 4)}) {
        QString shown;
        quelbrin::AppendDisplayString(view, shown);
        ASSERT_EQ(quelbrin::DisplayLength(view), shown.size()) << ToHex(Bytes(view));
      }
    }
  }
}

TEST(DisplayString, NoCharacterOfTheTableLooksLikeAStandIn) {
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char32_t cp = 0;
      quelbrin::cp932::DecodeChar(quelbrin::ByteView(pair, 2), cp);
      if (cp == quelbrin::cp932::kNoChar || cp >= 0x10000 || cp < 0x80) continue;
      ASSERT_FALSE(quelbrin::IsStandIn(QChar(static_cast<char16_t>(cp))))
          << std::hex << lead << " " << trail;
    }
  }
}

TEST(DisplayString, TypedTextIsEncodedByTheTable) {
  const struct {
    QString text;
    Bytes bytes;
  } cases[] = {
      {QStringLiteral("aあ"), "a\x82\xA0"},
      {Chars({0x2400, 0x241F, 0x2421, 0xF7FD}), Bytes("\0\x1F\x7F\xFD", 4)},
      {QString(QChar(0x00E9)), quelbrin::cp932::kGeta},            // not in the code page
      {QString::fromUcs4(U"\U0001F600"), quelbrin::cp932::kGeta},  // one character, one mark
      {QString(QChar(0xD800)), quelbrin::cp932::kGeta},            // a lone surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(quelbrin::FromDisplayString(c.text)), ToHex(c.bytes)) << c.text.toStdString();
}

TEST(QtBytes, LabelsShowNoCharacterAsReplacement) {
  EXPECT_EQ(quelbrin::ToQString("\x82\xA0\x82"), QStringLiteral("あ\uFFFD"));
  EXPECT_EQ(ToHex(quelbrin::FromQString(QStringLiteral("あ\u00E9"))), ToHex("\x82\xA0\x81\xAC"));
}

}  // namespace
