#include "platform/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/common/test_rows.h"

namespace quelbrin {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

const char kStatus[] =
    "Name:\tquelbrin\n"
    "VmPeak:\t  700000 kB\n"
    "VmSize:\t  524288 kB\n"
    "VmHWM:\t   90000 kB\n";
const char kMeminfo[] =
    "MemTotal:       24000000 kB\n"
    "MemFree:        20000000 kB\n"
    "MemAvailable:    3145728 kB\n";

struct LimitsRow {
  const char* name;
  const char* status;
  const char* meminfo;
  std::optional<std::uint64_t> addressSpaceLimit;
  std::optional<std::uint64_t> room;
};

class ReadsLimits : public ::testing::TestWithParam<LimitsRow> {};

// The room is the smaller of what the address-space limit leaves beside what is mapped and
// what the system has available; a limit not set, or a field missing, limits nothing.
TEST_P(ReadsLimits, RoomIsTheSmallerOfTheLimitsSet) {
  const LimitsRow& row = GetParam();
  EXPECT_EQ(Room(ParseMemoryLimits(row.status, row.meminfo, row.addressSpaceLimit)), row.room);
}

const LimitsRow kLimitsRows[] = {
    {"no address-space limit: what is available", kStatus, kMeminfo, std::nullopt, 3 * kGiB},
    {"1 GiB limit less 512 MiB mapped", kStatus, kMeminfo, kGiB, 512 * kMiB},
    {"a limit below what is mapped leaves nothing", kStatus, kMeminfo, 256 * kMiB, 0},
    {"a limit above what is available", kStatus, kMeminfo, 8 * kGiB, 3 * kGiB},
    {"no MemAvailable line", kStatus, "MemTotal: 1000 kB\n", 2 * kGiB, 1536 * kMiB},
    {"no VmSize line: nothing counted as mapped", "Name:\tx\n", "", kGiB, kGiB},
    {"a field named like another is not it", "VmSizeX:\t100 kB\nVmSize:\t1024 kB\n",
     "MemAvailableX: 1 kB\n", std::nullopt, std::nullopt},
    {"nothing known", "", "", std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReadsLimits, ::testing::ValuesIn(kLimitsRows), test::ByRowName{});

struct NeedRow {
  const char* name;
  std::uint64_t bytes;
  std::uint64_t lines;
  std::uint64_t room;
  bool openFits;
  bool convertFits;
};

class ChecksNeeds : public ::testing::TestWithParam<NeedRow> {};

// The files the window is meant for, and ones it cannot hold: the line ends, not the bytes,
// are what a file of short lines needs most.
TEST_P(ChecksNeeds, RefusesWhatTheRoomCannotHold) {
  const NeedRow& row = GetParam();
  const MemoryLimits limits{row.room, std::nullopt};
  const MemoryVerdict open = CheckMemory(EstimateOpen(row.bytes, row.lines), limits);
  EXPECT_EQ(open.fits, row.openFits) << "Open needs " << open.needed;
  EXPECT_GE(open.needed, row.bytes + 4 * row.lines) << "bytes and 4 bytes a line at least";
  EXPECT_EQ(open.room, row.room);
  const MemoryVerdict convert = CheckMemory(EstimateConvert(row.bytes, row.lines), limits);
  EXPECT_EQ(convert.fits, row.convertFits) << "Convert needs " << convert.needed;
  EXPECT_GE(convert.needed, row.bytes + 9 * row.lines) << "output, its ends, codes and origins";
}

const NeedRow kNeedRows[] = {
    // Twelve copies of a 70 MB log of 100-byte lines.
    {"840 MB of 100-byte lines in 4 GiB", 840'000'000, 8'400'000, 4 * kGiB, true, true},
    {"840 MB of 100-byte lines in 1 GiB", 840'000'000, 8'400'000, kGiB, true, true},
    {"840 MB of 100-byte lines in 900 MiB", 840'000'000, 8'400'000, 900 * kMiB, true, false},
    {"840 MB of 100-byte lines in 800 MiB", 840'000'000, 8'400'000, 800 * kMiB, false, false},
    {"1 GiB of line feeds in 6 GB", kGiB, kGiB, 6'000'000'000, true, false},
    {"1 GiB of line feeds in 1 GiB", kGiB, kGiB, kGiB, false, false},
    {"50 million empty lines in 1 GiB", 50'000'000, 50'000'000, kGiB, true, false},
    {"an empty file in no room beyond the blocks", 0, 1, 32 * kMiB, true, true},
    {"an empty file in no room at all", 0, 1, 0, false, false},
    // Figures past what any file has do not wrap around into small ones.
    {"lines past what can be counted", UINT64_MAX / 2, UINT64_MAX / 2, UINT64_MAX - 1, false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Rows, ChecksNeeds, ::testing::ValuesIn(kNeedRows), test::ByRowName{});

TEST(MemoryBudget, NoLimitKnownRefusesNothing) {
  const MemoryVerdict verdict = CheckMemory(UINT64_MAX, MemoryLimits{});
  EXPECT_TRUE(verdict.fits);
  EXPECT_FALSE(verdict.room);
}

TEST(MemoryBudget, PasteNeedsTheTextAndItsSplitLines) {
  EXPECT_GE(EstimatePaste(100 * kMiB, kMiB), 200 * kMiB + 4 * kMiB);
  EXPECT_FALSE(CheckMemory(EstimatePaste(600 * kMiB, 6 * kMiB), {kGiB, std::nullopt}).fits);
}

struct ProjectRow {
  const char* name;
  std::uint64_t bytes, readBytes, readLines, lines;
};

// Lines a file is expected to hold from its first block.
TEST(MemoryBudget, ProjectsLinesFromTheFirstBlock) {
  const ProjectRow rows[] = {
      {"line feeds only", kGiB, 4 * kMiB, 4 * kMiB, kGiB + 1},
      {"100-byte lines", 840'000'000, 4'000'000, 40'000, 8'400'001},
      {"all read: the lines read and the one still open", 100, 100, 7, 8},
      {"nothing read yet", 100, 0, 0, 1},
      {"a file grown past its size", 100, 200, 10, 11},
      {"huge figures do not wrap", UINT64_MAX, 1, 1, UINT64_MAX / 2 + 2},
  };
  for (const ProjectRow& row : rows) {
    EXPECT_EQ(ProjectLines(row.bytes, row.readBytes, row.readLines), row.lines) << row.name;
  }
}

// The window asks through one place, which a test can point at limits of its own.
TEST(MemoryBudget, TestsPutTheirOwnLimitsInPlace) {
  SetMemoryLimitsSource([] { return MemoryLimits{kGiB, 2 * kGiB}; });
  EXPECT_EQ(Room(CurrentMemoryLimits()), kGiB);
  SetMemoryLimitsSource(nullptr);
  const MemoryLimits system = CurrentMemoryLimits();
  EXPECT_TRUE(system.available) << "a Linux system says what is available";
}

}  // namespace
}  // namespace quelbrin
