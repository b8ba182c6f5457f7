// Find over lines as the panes show them, against the plain reference: each line's display text
// (the pane's own stand-ins) searched as a QString, none of its matches overlapping.
#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/test_bytes.h"
#include "text/display_text.h"
#include "text/text_search.h"
#include "ui/QtBytes.h"

namespace {

using quelbrin::test::Hex;
using quelbrin::test::ToHex;
using quelbrin::text::TextMatch;
using quelbrin::text::TextSearch;

// Matches as UTF-16 units of the display text: [begin, end) pairs.
using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

QString Shown(std::string_view line) {
  QString text;
  quelbrin::AppendDisplayString(line, text);
  return text;
}

// Whether some step of some line shows `c`: a character the code page cannot write shows in no
// pane, and one sought matches nothing.
bool AnyStepShows(char32_t c) {
  static const std::u32string shown = [] {
    std::u32string all;
    for (unsigned b = 0; b < 0x100; ++b) {
      const std::string one(1, static_cast<char>(b));
      all += quelbrin::text::StepDisplay(one).shown;
    }
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
      const char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      all += quelbrin::text::StepDisplay(std::string_view(two, 2)).shown;
    }
    return all;
  }();
  return shown.find(c) != std::u32string::npos;
}

Spans Reference(std::string_view line, const QString& sought, bool matchCase) {
  Spans spans;
  for (const char32_t c : sought.toStdU32String()) {
    if (!AnyStepShows(c)) return spans;
  }
  const QString text = Shown(line);
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (qsizetype at = 0; !sought.isEmpty();) {
    at = text.indexOf(sought, at, cs);
    if (at < 0) break;
    spans.emplace_back(at, at + sought.size());
    at += sought.size();
  }
  return spans;
}

Spans Found(std::string_view line, const QString& sought, bool matchCase) {
  const std::u32string needle = sought.toStdU32String();
  const TextSearch search(needle, matchCase);
  Spans spans;
  auto units = [&](std::size_t bytes) {
    return static_cast<qsizetype>(quelbrin::text::DisplayLength(line.substr(0, bytes)));
  };
  search.ForEachMatch(line, 0, [&](const TextMatch& match) {
    spans.emplace_back(units(match.begin), units(match.end));
    return true;
  });
  EXPECT_EQ(search.Count(line), spans.size()) << ToHex(line);
  return spans;
}

// Each case: a line's bytes, what is sought, and what matches with case and without.
struct Case {
  const char* what;
  std::string line;
  QString sought;
  Spans withCase;
  Spans ignoringCase;
};

TEST(TextSearch, MatchesWholeCharactersAsTheLineIsShown) {
  const Case cases[] = {
      {"a second byte 5C is no backslash", Hex("83 5C 5C 83 5C"), "\\", {{1, 2}}, {{1, 2}}},
      {"ソ itself",
       Hex("83 5C 5C 83 5C"),
       QString::fromUtf8("ソ"),
       {{0, 1}, {2, 3}},
       {{0, 1}, {2, 3}}},
      {"half-width katakana, not a trail byte B1",
       Hex("88 B1 B1 B1"),
       QString::fromUtf8("ｱ"),
       {{1, 2}, {2, 3}},
       {{1, 2}, {2, 3}}},
      {"half-width is not full-width",
       Hex("B1 83 41"),
       QString::fromUtf8("ア"),
       {{1, 2}},
       {{1, 2}}},
      {"two codes show 纊, one with a trail 5C",
       Hex("ED 40 FA 5C 5C"),
       QString::fromUtf8("纊"),
       {{0, 1}, {1, 2}},
       {{0, 1}, {1, 2}}},
      {"a stand-in matches itself",
       Hex("41 01 41 7F 80"),
       QString(QChar(0x2401)),
       {{1, 2}},
       {{1, 2}}},
      {"a stand-in is not its byte's letter", Hex("41 01 41"), "\x01", {}, {}},
      {"a lone lead byte's stand-in", Hex("41 81"), QString(QChar(0xF781)), {{1, 2}}, {{1, 2}}},
      {"not a trail byte's ASCII letter", Hex("81 41 41"), "A", {{1, 2}}, {{1, 2}}},
      {"across a stand-in",
       Hex("61 01 62"),
       QString("a") + QChar(0x2401) + "b",
       {{0, 3}},
       {{0, 3}}},
      {"the code page cannot write €", "EUR", QString::fromUtf8("€"), {}, {}},
      {"nor ς, though σ folds with it", Hex("83 D0"), QString::fromUtf8("ς"), {}, {}},
      {"ASCII case", "aAbA", "a", {{0, 1}}, {{0, 1}, {1, 2}, {3, 4}}},
      {"full-width case",
       Hex("82 81 82 60 61"),
       QString::fromUtf8("ａ"),
       {{0, 1}},
       {{0, 1}, {1, 2}}},
      {"Greek case", Hex("83 D0 83 B0"), QString::fromUtf8("σ"), {{0, 1}}, {{0, 1}, {1, 2}}},
      {"Roman numerals' case",
       Hex("87 54 FA 40 FA 4A"),
       QString::fromUtf8("ⅰ"),
       {{1, 2}},
       {{0, 1}, {1, 2}, {2, 3}}},
      {"none overlapping", "aaaaa", "aa", {{0, 2}, {2, 4}}, {{0, 2}, {2, 4}}},
      {"a restart inside a near match", "aab", "ab", {{1, 3}}, {{1, 3}}},
      {"東京",
       Hex("93 8C 8B 9E 93 8C 93 8C 8B 9E"),
       QString::fromUtf8("東京"),
       {{0, 2}, {3, 5}},
       {{0, 2}, {3, 5}}},
      {"nothing sought", "abc", QString(), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Found(c.line, c.sought, true), c.withCase);
    EXPECT_EQ(Found(c.line, c.sought, false), c.ignoringCase);
    EXPECT_EQ(Reference(c.line, c.sought, true), c.withCase) << "the reference";
    EXPECT_EQ(Reference(c.line, c.sought, false), c.ignoringCase) << "the reference";
  }
}

// Two characters a pane can show fold together exactly when Qt (the reference) folds them
// together; what a character folds to beyond them (Å, the Angstrom sign, to å) does not matter.
TEST(TextSearch, FoldsCaseAsQtDoesOverWhatPanesShow) {
  std::map<char32_t, char32_t> ours;  // Qt's folding to ours
  std::map<char32_t, char32_t> qts;   // and back
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (!AnyStepShows(c)) continue;
    const char32_t qt = QChar(static_cast<char16_t>(c)).toCaseFolded().unicode();
    const char32_t our = quelbrin::text::FoldCase(c);
    EXPECT_EQ(ours.emplace(qt, our).first->second, our) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(qts.emplace(our, qt).first->second, qt) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(quelbrin::text::FoldCase(U'Ё'), U'ё');
}

// Lines of bytes where edges go wrong (lead and trail bytes, 5C, half-width katakana, controls,
// the doubly encoded 纊), and what is sought taken from their shown text.
TEST(TextSearch, AgreesWithTheReferenceOnRandomLines) {
  const std::string alphabet = Hex("41 61 5C 83 81 B1 88 01 7F 80 ED 40 FA 82 60 20");
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string line(random() % 12, '\0');
    for (char& b : line) b = alphabet[random() % alphabet.size()];
    const QString shown = Shown(line);
    QString sought = shown.mid(random() % (shown.size() + 1), 1 + random() % 3);
    if (random() % 4 == 0) sought = sought.toUpper();
    for (const bool matchCase : {true, false}) {
      ASSERT_EQ(Found(line, sought, matchCase), Reference(line, sought, matchCase))
          << ToHex(line) << " " << sought.toStdString() << " case " << matchCase;
    }
  }
}

TEST(TextSearch, FirstAndLastAroundAPlace) {
  const std::string line = Hex("83 5C 5C 41 5C 5C");  // ソ\A\\ .
  const TextSearch search(U"\\", true);
  EXPECT_EQ(search.First(line, 0), (TextMatch{2, 3}));
  EXPECT_EQ(search.First(line, 3), (TextMatch{4, 5}));
  EXPECT_EQ(search.First(line, 6), std::nullopt);
  EXPECT_EQ(search.Last(line, 5), (TextMatch{4, 5}));
  EXPECT_EQ(search.Last(line, 4), (TextMatch{2, 3}));
  EXPECT_EQ(search.Last(line, 2), std::nullopt);
}

}  // namespace
