#include "text/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/common/test_bytes.h"
#include "tests/common/test_rows.h"
#include "text/line_split_reference.h"

namespace quelbrin::text {
namespace {

using Lines = std::vector<std::string>;

Lines StoreLines(const LineStore& store) {
  Lines lines;
  for (std::size_t k = 0; k < store.LineCount(); ++k) lines.emplace_back(store.Line(k));
  return lines;
}

std::size_t TotalBytes(const Lines& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  return total;
}

// Lines of many lengths, a few empty, with bytes that tell each line from the next, enough of
// them to fill several chunks; one longer than the largest chunk in the middle.
Lines ManyLines() {
  Lines lines;
  for (std::size_t i = 0; i < 6000; ++i) {
    std::string line((i * 7919) % 1500, static_cast<char>('A' + i % 26));
    const char first = static_cast<char>(i % 256);  // NUL and bytes over 0x7F too
    if (!line.empty() && first != '\r' && first != '\n') line[0] = first;
    lines.push_back(std::move(line));
    if (i == 3000) lines.push_back(std::string(LineStore::kChunkBytes + 100, 'L'));
  }
  return lines;
}

struct AppendRow {
  const char* name;
  std::size_t block;  // bytes per AppendText block; 0: whole lines by AppendLine
};

class AppendsLines : public ::testing::TestWithParam<AppendRow> {};

// Every line back by number, in any order, across the edges of growing chunks and over a line
// that needs a chunk of its own, whether lines come whole or as text cut into blocks.
TEST_P(AppendsLines, AnyLineComesBackByNumber) {
  const Lines lines = ManyLines();
  LineStore store;
  if (GetParam().block == 0) {
    for (const std::string& line : lines) store.AppendLine(line);
  } else {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    text.pop_back();  // the last line ends in a lone CR, so a file adds one more, empty
    for (std::size_t at = 0; at < text.size(); at += GetParam().block) {
      store.AppendText(std::string_view(text).substr(at, GetParam().block));
    }
    store.EndText();
    ASSERT_EQ(store.LineCount(), lines.size() + 1);
    EXPECT_EQ(store.Line(lines.size()), "");
  }
  ASSERT_GE(store.LineCount(), lines.size());
  for (std::size_t k = lines.size(); k-- > 0;) {
    ASSERT_EQ(store.Line(k), lines[k]) << "line " << k;
  }
  EXPECT_EQ(store.ByteCount(), TotalBytes(lines));
  EXPECT_EQ(store.LongestLine(), LineStore::kChunkBytes + 100);
}

const AppendRow kAppendRows[] = {
    {"whole lines", 0},
    {"text in blocks of 1000 bytes", 1000},
    {"text in blocks of 65537 bytes", 65537},
    {"text in blocks of 1 MiB", std::size_t{1} << 20},
};

INSTANTIATE_TEST_SUITE_P(Rows, AppendsLines, ::testing::ValuesIn(kAppendRows), test::ByRowName{});

// A view stays where it is however much more comes: chunks are added, never moved.
TEST(LineStore, ViewsStayValidWhileLinesAreAppended) {
  LineStore store;
  store.AppendLine("first");
  const std::string_view first = store.Line(0);
  for (int i = 0; i < 20000; ++i) store.AppendLine(std::string(300, 'x'));
  store.AppendText("in pieces");
  store.AppendText(std::string(LineStore::kChunkBytes, 'y'));  // moved to a chunk of its own
  store.AppendText("\n");
  EXPECT_EQ(first.data(), store.Line(0).data());
  EXPECT_EQ(first, "first");
  EXPECT_EQ(store.Line(20000), std::string(300, 'x'));
  EXPECT_EQ(store.Line(20001), "in pieces" + std::string(LineStore::kChunkBytes, 'y'));
}

// A line made of parts is one line, whatever bytes the parts hold, also when it outgrows its
// chunk on the way and moves to the next; the lines before it stay where they are.
TEST(LineStore, LineMadeOfPartsIsOneLine) {
  LineStore store;
  store.AppendLine("before");
  const std::string_view before = store.Line(0);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    std::string part(1000, static_cast<char>('a' + i % 26));
    part[0] = i % 2 == 0 ? '\r' : '\n';  // no break inside a part
    store.AppendToLine(part);
    expected += part;
  }
  EXPECT_EQ(store.LineCount(), 1u) << "the line is still open";
  store.AppendLine("");
  store.AppendToLine("");
  store.AppendLine("end");
  ASSERT_EQ(store.LineCount(), 3u);
  EXPECT_EQ(store.Line(1), expected);
  EXPECT_EQ(store.Line(2), "end");
  EXPECT_EQ(before.data(), store.Line(0).data());
  EXPECT_EQ(store.ByteCount(), 6 + expected.size() + 3);
  EXPECT_EQ(store.LongestLine(), expected.size());
}

TEST(LineStore, EmptyLinesCountBeforeAndBetweenBytes) {
  LineStore store;
  store.AppendLine("");
  store.AppendLine("");
  store.AppendLine("a");
  store.AppendLine("");
  EXPECT_EQ(StoreLines(store), (Lines{"", "", "a", ""}));
  EXPECT_EQ(store.ByteCount(), 1u);
}

// Text cut into three blocks anywhere, a CR LF cut in two included, splits as the whole text
// does; the longest line is known along the way, the one still open included.
TEST(LineStore, SplitsTextLikeTheWholeWhereverTheBlocksAreCut) {
  const std::string texts[] = {
      "",
      "a",
      "a\r\nb",
      "a\rb\nc",
      "a\n",
      "a\r",
      "\n",
      "\n\r",
      "a\r\r\nb",
      "\r\n\r\n",
      std::string("a\0b\n", 4),
      "ab\r\ncd\nxyz",
      "long line\rs",
  };
  for (const SplitOptions options :
       {SplitOptions{}, SplitOptions{FinalBreak::EndsLastLine, true}}) {
    for (const std::string_view text : texts) {
      const Lines expected = SplitReference(text, options);
      std::size_t longest = 0;
      for (const std::string& line : expected) longest = std::max(longest, line.size());
      for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
          LineStore store(options);
          store.AppendText(text.substr(0, cut1));
          store.AppendText(text.substr(cut1, cut2 - cut1));
          store.AppendText(text.substr(cut2));
          EXPECT_EQ(store.LongestLine(), longest) << test::ToHex(text) << " cut at " << cut1;
          store.EndText();
          EXPECT_EQ(StoreLines(store), expected)
              << test::ToHex(text) << " cut at " << cut1 << ", " << cut2;
        }
      }
    }
  }
}

TEST(LineStore, LongestCountsTheLineStillOpen) {
  LineStore store;
  store.AppendText("ab\ncd");
  EXPECT_EQ(store.LongestLine(), 2u);
  store.AppendText("efg");
  EXPECT_EQ(store.LongestLine(), 5u) << "cd and efg are one line";
  EXPECT_EQ(store.LineCount(), 1u) << "the open line is not a line yet";
  store.AppendText("\r");
  store.AppendText("\nx");
  EXPECT_EQ(store.LongestLine(), 5u);
  store.EndText();
  EXPECT_EQ(StoreLines(store), (Lines{"ab", "cdefg", "x"}));
}

TEST(LineStore, ClearForgetsEverythingAndTheStoreGoesOn) {
  LineStore store;
  store.AppendLine(std::string(100000, 'a'));
  store.AppendText("open\r");
  store.Clear();
  EXPECT_EQ(store.LineCount(), 0u);
  EXPECT_EQ(store.ByteCount(), 0u);
  EXPECT_EQ(store.LongestLine(), 0u);
  store.AppendText("\nb");  // no CR is waiting for this LF any more
  store.EndText();
  EXPECT_EQ(StoreLines(store), (Lines{"", "b"}));
}

}  // namespace
}  // namespace quelbrin::text
