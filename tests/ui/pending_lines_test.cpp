// The buffer of lines waiting for an editor's display, without any widget.
#include "ui/PendingLines.h"

#include <gtest/gtest.h>

#include "tests/common/test_rows.h"

#include <string>
#include <vector>

namespace quelbrin {
namespace {

using namespace std::string_literals;

// Lines whose bytes tell them apart, breaks and NULs inside included, and one empty.
const std::vector<Bytes> kLines = {"first",    ""s,     "a\r\nb", "\0x\0"s,
                                   "\x82\xA0", "sixth", "7",      "eighth!"};

PendingLines Appended(bool appendOnly) {
  PendingLines lines;
  lines.SetAppendOnly(appendOnly);
  for (const Bytes& line : kLines) lines.Append(line);
  return lines;
}

std::size_t BytesOf(std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t k = from; k < to; ++k) n += kLines[k].size();
  return n;
}

// The buffer holds the lines from `from` on, and each reads back as appended.
void ExpectHeld(const PendingLines& lines, std::size_t from) {
  ASSERT_EQ(lines.Held(), kLines.size() - from);
  EXPECT_EQ(lines.HeldBytes(), BytesOf(from, kLines.size()));
  for (std::size_t k = 0; k < lines.Held(); ++k) {
    EXPECT_EQ(lines.Line(k), kLines[from + k]) << "held line " << k;
  }
}

// Every waiting line reads back as appended, and the counts say what is left.
void ExpectWaiting(const PendingLines& lines, std::size_t taken) {
  ASSERT_EQ(lines.Count(), kLines.size() - taken);
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    EXPECT_EQ(lines.Pending(i), kLines[taken + i]) << "waiting line " << i;
  }
}

TEST(PendingLinesTest, ReadsBackEveryLineAppended) {
  const PendingLines lines = Appended(true);
  ExpectHeld(lines, 0);
  ExpectWaiting(lines, 0);
}

TEST(PendingLinesTest, AppendOnlyKeepsEveryLineTheDisplayTook) {
  PendingLines lines = Appended(true);
  lines.Took(1);
  ExpectWaiting(lines, 1);
  lines.Took(5);  // past half, where another buffer drops them
  ExpectWaiting(lines, 6);
  lines.Took(2);
  EXPECT_EQ(lines.Count(), 0u);
  // The output answers for every line from the buffer, taken or not.
  ExpectHeld(lines, 0);
}

// Otherwise the buffer lets go of taken lines once they are more than half of it; the lines
// still waiting read the same before and after.
TEST(PendingLinesTest, DropsWhatTheDisplayTookOnceItIsMostOfTheBuffer) {
  PendingLines lines = Appended(false);
  lines.Took(4);  // half: kept
  ExpectHeld(lines, 0);
  ExpectWaiting(lines, 4);
  lines.Took(1);  // more than half: dropped
  ExpectHeld(lines, 5);
  ExpectWaiting(lines, 5);
  // Lines appended after a drop follow the ones still waiting.
  lines.Append("ninth");
  ASSERT_EQ(lines.Count(), 4u);
  EXPECT_EQ(lines.Pending(2), kLines[7]);
  EXPECT_EQ(lines.Pending(3), "ninth");
}

TEST(PendingLinesTest, EmptiesOnceTheDisplayTookEverything) {
  PendingLines lines = Appended(false);
  lines.Took(kLines.size());
  EXPECT_EQ(lines.Count(), 0u);
  EXPECT_EQ(lines.Held(), 0u);
  EXPECT_EQ(lines.HeldBytes(), 0u);
  lines.Append("again");
  ASSERT_EQ(lines.Count(), 1u);
  EXPECT_EQ(lines.Pending(0), "again");
  EXPECT_EQ(lines.Line(0), "again");
}

TEST(PendingLinesTest, AssignsSplitLinesAndClears) {
  PendingLines lines = Appended(true);
  lines.Took(3);
  // "ab", "", "cde", "" as a loaded file gives them: the bytes without breaks, and the ends.
  lines.Assign("abcde", {2, 2, 5, 5});
  ASSERT_EQ(lines.Count(), 4u);
  EXPECT_EQ(lines.Pending(0), "ab");
  EXPECT_EQ(lines.Pending(1), "");
  EXPECT_EQ(lines.Pending(2), "cde");
  EXPECT_EQ(lines.Pending(3), "");
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0u);
  EXPECT_EQ(lines.Held(), 0u);
  EXPECT_EQ(lines.HeldBytes(), 0u);
}

struct SliceCase {
  const char* name;
  std::size_t current;
  std::size_t lastLines;
  std::int64_t ms;
  std::int64_t targetMs;
  std::size_t most;
  std::size_t expected;
};

class NextSliceLinesTest : public testing::TestWithParam<SliceCase> {};

TEST_P(NextSliceLinesTest, SizesTheNextSliceByTheLastOne) {
  const SliceCase& c = GetParam();
  EXPECT_EQ(PendingLines::NextSliceLines(c.current, c.lastLines, c.ms, c.targetMs, c.most),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextSliceLinesTest,
    testing::Values(
        // A full slice that took less than its time grows the next; one that took more shrinks it.
        SliceCase{"FullAndQuickGrows", 2000, 2000, 10, 15, 50000, 3000},
        SliceCase{"FullAndSlowShrinks", 2000, 2000, 30, 15, 50000, 1000},
        // A short last slice (the end of the lines) says nothing unless it took too long.
        SliceCase{"ShortAndQuickKeeps", 2000, 300, 5, 15, 50000, 2000},
        SliceCase{"ShortAndSlowShrinks", 2000, 300, 45, 15, 50000, 200},
        SliceCase{"ExactlyOnTimeKeepsShort", 2000, 1000, 15, 15, 50000, 2000},
        SliceCase{"NoLinesKeeps", 2000, 0, 100, 15, 50000, 2000},
        // No time at all counts as a millisecond.
        SliceCase{"NoTimeIsAMillisecond", 1000, 1000, 0, 15, 50000, 15000},
        SliceCase{"NeverBelowTheLeast", 2000, 2000, 1000, 15, 50000, PendingLines::kMinSliceLines},
        SliceCase{"NeverAboveTheMost", 40000, 40000, 1, 15, 50000, 50000},
        SliceCase{"LoadSlicesGoFarther", 40000, 40000, 20, 200, 500000, 400000}),
    test::ByRowName());

}  // namespace
}  // namespace quelbrin
