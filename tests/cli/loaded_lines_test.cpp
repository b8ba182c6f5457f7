// The view splitter must cut exactly where the engine's SplitLoadedLines cuts.
#include "cli/loaded_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/line_split.h"

namespace quelbrin::cli {
namespace {

std::vector<Bytes> AllLines(ByteView data) {
  LoadedLines lines(data);
  std::vector<Bytes> all;
  for (std::size_t i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Line(i));
  return all;
}

TEST(LoadedLines, SplitsEveryShortTextOfBreaksNulsAndLettersLikeTheEditor) {
  // Every text of up to seven bytes over these four covers all neighbourings of breaks.
  const char alphabet[] = {'a', '\r', '\n', '\0'};
  std::vector<Bytes> texts = {""};
  for (std::size_t begin = 0, length = 1; length <= 7; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  for (const Bytes& text : texts) {
    ASSERT_EQ(AllLines(text), SplitLoadedLines(text)) << testing::PrintToString(text);
  }
}

TEST(LoadedLines, ReadsLinesOutOfOrderAndPastTheEnd) {
  LoadedLines lines("one\r\ntwo\rthree\nfour");
  ASSERT_EQ(lines.Count(), 4u);
  EXPECT_EQ(lines.Line(2), "three");
  EXPECT_EQ(lines.Line(2), "three");
  EXPECT_EQ(lines.Line(0), "one");
  EXPECT_EQ(lines.Line(3), "four");
  EXPECT_EQ(lines.Line(1), "two");
  EXPECT_EQ(lines.Line(4), "");
  EXPECT_EQ(lines.Line(0), "one");
}

TEST(LoadedLines, FindsLoneCrLinesFarFromAnyLf) {
  // Only CR breaks, then one LF at the very end: each line must still end at its CR.
  Bytes text;
  for (int i = 0; i < 1000; ++i) text += "x" + std::to_string(i) + "\r";
  text += "\n";
  const std::vector<Bytes> lines = AllLines(text);
  ASSERT_EQ(lines, SplitLoadedLines(text));
  EXPECT_EQ(lines.size(), 1001u);
}

TEST(LoadedLines, CountsLongTextsLikeTheEditor) {
  // Long enough for the block counting and its lane sums, with breaks of every kind.
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '%', '\xFF'};
  for (std::size_t length : {15u, 16u, 17u, 4079u, 4080u, 4081u, 9000u, 70000u}) {
    Bytes text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % sizeof alphabet];
    LoadedLines lines(text);
    EXPECT_EQ(lines.Count(), SplitLoadedLines(text).size()) << length;
  }
  EXPECT_EQ(LoadedLines(Bytes(5000, '\n')).Count(), 5001u);  // every lane counts to its limit
}

}  // namespace
}  // namespace quelbrin::cli
