/*
 * Holds several ways of finding lines to one rule: CR LF, a lone CR and a lone LF each make one
 * break. Table rows pair a text with its lines, and the block splitter, a reference splitter and
 * the whole-text reader must agree on them. Further tests cover joining lines, counting the bytes
 * of an open line, and scans that find, count or measure lines without splitting.
 */
#include "text/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/test_bytes.h"
#include "tests/common/test_rows.h"
#include "text/line_join.h"
#include "text/line_split_reference.h"
#include "text/line_store.h"

namespace quelbrin::text {
namespace {

using Lines = std::vector<std::string>;

constexpr SplitOptions kFile{};
// The text stops at its first NUL, and a break just before that NUL counts as final, so it adds no
// line.
constexpr SplitOptions kEditor{FinalBreak::EndsLastLine, true};
constexpr SplitOptions kPiece{FinalBreak::EndsLastLine, false};

struct SplitRow {
  const char* name;
  std::string text;
  SplitOptions options;
  Lines lines;
};

// GoogleTest finds this by argument-dependent lookup; hex keeps CR, LF and NUL readable in failure
// output.
void PrintTo(const SplitRow& row, std::ostream* os) { *os << test::ToHex(row.text); }

const SplitRow kSplitRows[] = {
    {"no bytes, no lines", "", kFile, {}},
    {"no bytes in an editor", "", kEditor, {}},
    {"CR LF, CR and LF", "a\r\nb\rc\nd", kFile, {"a", "b", "c", "d"}},
    {"LF CR is two breaks", "\n\r", kFile, {"", "", ""}},
    {"CR CR LF", "a\r\r\nb", kFile, {"a", "", "b"}},
    {"a file's final break starts a line", "a\r\n", kFile, {"a", ""}},
    {"an editor's final break ends the line", "a\r\n", kEditor, {"a"}},
    {"a final lone CR", "a\r", kPiece, {"a"}},
    {"two final breaks", "a\n\n", kPiece, {"a", ""}},
    {"a NUL stays in its line", std::string("a\0b\n", 4), kFile, {std::string("a\0b", 3), ""}},
    {"an editor's text ends at NUL", std::string("a\nb\0c\nd", 7), kEditor, {"a", "b"}},
    {"NUL first", std::string("\0a", 2), kEditor, {}},
    {"NUL just after a break", std::string("a\r\0\n", 4), kEditor, {"a"}},
    {"NUL after a break, file rule",
     std::string("a\n\0", 3),
     {FinalBreak::StartsEmptyLine, true},
     {"a", ""}},
    {"breaks past sixteen bytes",
     std::string(20, 'x') + "\r" + std::string(17, 'y') + "\n",
     kFile,
     {std::string(20, 'x'), std::string(17, 'y'), ""}},
};

Lines Split(const std::vector<std::string_view>& blocks, SplitOptions options) {
  Lines lines;
  // True while the last line still waits for its end, so the next piece is appended to it instead
  // of starting a line; an empty piece that ends at once gives an empty line.
  bool open = false;
  const auto piece = [&](std::string_view bytes, bool ends) {
    if (!open) lines.emplace_back();
    lines.back() += bytes;
    open = !ends;
  };
  // One splitter takes all the blocks, since a CR at the end of one may pair with an LF at the
  // start of the next.
  LineSplitter splitter(options);
  for (std::string_view block : blocks) splitter.Feed(block, piece);
  splitter.Finish(piece);
  return lines;
}

class SplitsText : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitsText, AsTheReferenceWhereverTheBlocksAreCut) {
  const SplitRow& row = GetParam();
  EXPECT_EQ(SplitReference(row.text, row.options), row.lines);
  const std::string_view text = row.text;
  for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
    // cut2 starts at cut1, so empty blocks occur too: the three bytes of "a\r\n" are cut in 10
    // ways, some of them between CR and LF.
    for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
      EXPECT_EQ(Split({text.substr(0, cut1), text.substr(cut1, cut2 - cut1), text.substr(cut2)},
                      row.options),
                row.lines)
          << "cut at " << cut1 << ", " << cut2;
    }
  }
}

TEST_P(SplitsText, LineReaderGivesTheLinesOfAWholeText) {
  const SplitRow& row = GetParam();
  if (row.options.endAtNul) return;  // the reader takes every byte
  LineReader reader(row.text);
  Lines lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  // Rest is what follows the last break. After "a\n\n" it is empty, so only the file rule would
  // count it as a line; an empty text has no line under either rule.
  const bool finalLine =
      !row.text.empty() && (!reader.Rest().empty() || row.options.finalBreak == kFile.finalBreak);
  if (finalLine) lines.emplace_back(reader.Rest());
  EXPECT_EQ(lines, row.lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, SplitsText, ::testing::ValuesIn(kSplitRows), test::ByRowName{});

// Lines joined as the window joins them, from a list and from a store of lines alike: CR LF
// between two lines and none after the last, a line's own bytes as they are.
TEST(JoinLines, PutsCrLfBetweenLinesOnly) {
  // Breaks inside a line are neither split nor normalised, and no lines and one empty line both
  // join to nothing, so the joined text alone can't always give the lines back.
  const struct {
    Lines lines;
    std::string joined;
  } rows[] = {
      {{}, ""},
      {{""}, ""},
      {{"", ""}, "\r\n"},
      {{"a", "b"}, "a\r\nb"},
      {{"a\r", "\nb", ""}, "a\r\r\n\nb\r\n"},
      {{std::string("a\0", 2), "b"}, std::string("a\0\r\nb", 5)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(test::ToHex(row.joined));
    EXPECT_EQ(JoinLines(row.lines), row.joined);
    LineStore store;
    for (const std::string& line : row.lines) store.AppendLine(line);
    EXPECT_EQ(JoinLines(store), row.joined);
  }
}

TEST(LineSplitter, OpenBytesCountTheLineStillOpen) {
  LineSplitter splitter;
  const auto ignore = [](std::string_view, bool) {};
  splitter.Feed("ab\ncd", ignore);
  EXPECT_EQ(splitter.OpenBytes(), 2u);
  splitter.Feed("efg", ignore);
  EXPECT_EQ(splitter.OpenBytes(), 5u) << "cd and efg are one line";
  splitter.Feed("\r", ignore);
  EXPECT_EQ(splitter.OpenBytes(), 0u);
  splitter.Feed("\nx", ignore);
  EXPECT_EQ(splitter.OpenBytes(), 1u) << "the LF belonged to the CR before it";
}

// A break at each position of a text longer than the scanner's sixteen-byte steps, and a
// scan started at each position before it.
TEST(FindBreak, FindsTheFirstBreakWhereverItIsAndWhereverTheScanStarts) {
  for (const char brk : {'\r', '\n'}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = brk;
      // A later LF, which must not be returned in place of the first break.
      text += "\n";
      for (std::size_t from = 0; from <= at; ++from) {
        EXPECT_EQ(FindBreak(text, from), at) << "break at " << at << " from " << from;
      }
      // The break lies just past this view's end: it must not be seen, and the result is the
      // view's size.
      EXPECT_EQ(FindBreak(std::string_view(text).substr(0, at)), at) << "none before " << at;
    }
  }
}

struct ScanRow {
  const char* name;
  std::string text;
  std::size_t lastBreakEnd;
  // Stops before a final CR, whose LF may come with the next bytes: "a\nbc\r" gives 2 here but 5
  // for lastBreakEnd.
  std::size_t wholeLinesEnd;
  std::size_t breaks;
  // Leaves out break bytes but includes a last line without a break, such as "dddd" in the last
  // row.
  std::size_t longest;
};

const ScanRow kScanRows[] = {
    {"empty", "", 0, 0, 0, 0},
    {"no break", "abc", 0, 0, 0, 3},
    {"CR LF", "ab\r\ncd", 4, 4, 1, 2},
    {"a final CR may get its LF", "ab\r", 3, 0, 1, 2},
    {"a final CR after a line", "a\nbc\r", 5, 2, 2, 2},
    {"a final LF", "ab\n", 3, 3, 1, 2},
    {"LF CR", "\n\r", 2, 1, 2, 0},
    {"many CR LF past sixteen bytes",
     "0123456789abcdefghij\r\n0123456789\r\n0123456789abcdefghijklmn\r\nz", 60, 60, 3, 24},
    {"lone CRs and LFs mixed", "a\rbb\r\r\nccc\n\rdddd", 12, 12, 5, 4},
};

class ScansText : public ::testing::TestWithParam<ScanRow> {};

TEST_P(ScansText, Breaks) {
  const ScanRow& row = GetParam();
  EXPECT_EQ(LastBreakEnd(row.text), row.lastBreakEnd);
  EXPECT_EQ(WholeLinesEnd(row.text), row.wholeLinesEnd);
  EXPECT_EQ(CountBreaks(row.text), row.breaks);
  EXPECT_EQ(LongestLine(row.text), row.longest);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScansText, ::testing::ValuesIn(kScanRows), test::ByRowName{});

}  // namespace
}  // namespace quelbrin::text
