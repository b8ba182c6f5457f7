#include "engine/line_split.h"

#include <gtest/gtest.h>

namespace quelbrin {
namespace {

using Lines = std::vector<Bytes>;

TEST(SplitLoadedLines, SplitsLikeLoadingAFile) {
  const std::pair<Bytes, Lines> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n", {"a", ""}},  // a trailing break gives one more, empty, line
      {"a\r", {"a", ""}},
      {"\n", {"", ""}},
      {"\n\r", {"", "", ""}},  // LF CR is two breaks
      {"a\r\r\nb", {"a", "", "b"}},
      {Bytes("a\0b\n", 4), {Bytes("a\0b", 3), ""}},  // NUL stays inside its line
  };
  for (const auto& [data, lines] : cases) EXPECT_EQ(SplitLoadedLines(data), lines) << data;
}

TEST(SplitTextLines, SplitsLikeWritingAnEditorsText) {
  const std::pair<Bytes, Lines> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\n", {"a", "b"}},  // a break at the very end adds no line
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {Bytes("a\nb\0c\nd", 7), {"a", "b"}},  // the text ends at its first NUL
      {Bytes("\0a", 2), {}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitTextLines(text), lines) << text;
}

TEST(JoinLinesCrLf, JoinsWithoutBreakAfterLast) {
  EXPECT_EQ(JoinLinesCrLf({}), "");
  EXPECT_EQ(JoinLinesCrLf({""}), "");
  EXPECT_EQ(JoinLinesCrLf({"", ""}), "\r\n");
  EXPECT_EQ(JoinLinesCrLf({"a", "b"}), "a\r\nb");
}

}  // namespace
}  // namespace quelbrin
