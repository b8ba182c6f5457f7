#include "engine/line_split.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_bytes.h"

namespace quelbrin {
namespace {

using Lines = std::vector<Bytes>;

struct SplitCase {
  Bytes bytes;
  Lines lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << test::ToHex(c.bytes); }

const SplitCase kLoadedCases[] = {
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

class SplitsLikeLoadingAFile : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitsLikeLoadingAFile, Lines) {
  EXPECT_EQ(SplitLoadedLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(SplitLoadedLines, SplitsLikeLoadingAFile,
                         ::testing::ValuesIn(kLoadedCases));

const SplitCase kTextCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\r\nb\n", {"a", "b"}},  // a break at the very end adds no line
    {"a\n\n", {"a", ""}},
    {"\r\n", {""}},
    {Bytes("a\nb\0c\nd", 7), {"a", "b"}},  // the text ends at its first NUL
    {Bytes("\0a", 2), {}},
};

class SplitsLikeWritingAnEditorsText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitsLikeWritingAnEditorsText, Lines) {
  EXPECT_EQ(SplitTextLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(SplitTextLines, SplitsLikeWritingAnEditorsText,
                         ::testing::ValuesIn(kTextCases));

// Lines of the buffer, as line k = data[ends[k-1], ends[k]).
Lines BufferLines(LoadedLineBuffer& buffer) {
  Lines lines;
  std::size_t begin = 0;
  for (std::size_t end : buffer.Ends()) {
    lines.push_back(buffer.Data().substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

// A file read in blocks splits as the whole file does, wherever the blocks are cut (a CR LF
// cut in two included), and the longest line is known along the way.
TEST(LoadedLineBuffer, SplitsBlocksLikeTheWholeFileWhereverTheyAreCut) {
  const Bytes files[] = {
      "",     "a",        "a\r\nb",   "a\rb\nc",          "a\n",           "a\r",          "\n",
      "\n\r", "a\r\r\nb", "\r\n\r\n", Bytes("a\0b\n", 4), "ab\r\ncd\nxyz", "long line\rs",
  };
  for (const Bytes& file : files) {
    std::size_t longest = 0;
    for (const Bytes& line : SplitLoadedLines(file)) longest = std::max(longest, line.size());
    for (std::size_t cut1 = 0; cut1 <= file.size(); ++cut1) {
      for (std::size_t cut2 = cut1; cut2 <= file.size(); ++cut2) {
        LoadedLineBuffer buffer;
        buffer.Add(ByteView(file).substr(0, cut1));
        buffer.Add(ByteView(file).substr(cut1, cut2 - cut1));
        buffer.Add(ByteView(file).substr(cut2));
        EXPECT_EQ(buffer.Longest(), longest) << file << " cut at " << cut1 << ", " << cut2;
        buffer.Finish();
        EXPECT_EQ(BufferLines(buffer), SplitLoadedLines(file))
            << file << " cut at " << cut1 << ", " << cut2;
      }
    }
  }
}

TEST(LoadedLineBuffer, LongestCountsTheLineStillOpen) {
  LoadedLineBuffer buffer;
  buffer.Add("ab\ncd");
  EXPECT_EQ(buffer.Longest(), 2u);
  buffer.Add("efg");
  EXPECT_EQ(buffer.Longest(), 5u) << "cd and efg are one line";
  buffer.Add("\r");
  buffer.Add("\nx");
  EXPECT_EQ(buffer.Longest(), 5u);
  buffer.Finish();
  EXPECT_EQ(BufferLines(buffer), (Lines{"ab", "cdefg", "x"}));
}

TEST(JoinLinesCrLf, JoinsWithoutBreakAfterLast) {
  EXPECT_EQ(JoinLinesCrLf({}), "");
  EXPECT_EQ(JoinLinesCrLf({""}), "");
  EXPECT_EQ(JoinLinesCrLf({"", ""}), "\r\n");
  EXPECT_EQ(JoinLinesCrLf({"a", "b"}), "a\r\nb");
}

}  // namespace
}  // namespace quelbrin
