/*
 * Checks the helpers that turn byte counts into message text, each against a table of inputs and
 * expected strings, with the input printed when a row fails.
 */
#include "text/input_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quelbrin {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Limits as messages state them: whole GiB before whole MiB, nothing for anything else.
TEST(InputLimits, LimitUnitsNamesWholeMebiAndGibibytesOnly) {
  // 1536 MiB is one and a half GiB, so it stays in MiB, while 4096 MiB divides evenly and becomes
  // 4 GiB.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } rows[] = {
      {kMiB, "1 MiB"},        {3 * kMiB, "3 MiB"},
      {1024 * kMiB, "1 GiB"}, {1536 * kMiB, "1536 MiB"},
      {4096 * kMiB, "4 GiB"}, {kMiB + 1, ""},
      {kMiB / 2, ""},         {0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(LimitUnits(row.bytes), row.text) << row.bytes;
  EXPECT_EQ(LimitUnits(kMaxWindowLineBytes), "1 MiB");
  EXPECT_EQ(LimitUnits(kMaxCommandLineBytes), "1 GiB");
}

TEST(InputLimits, GroupedDigitsPutACommaBeforeEachGroupOfThree) {
  // 100000 has a digit count divisible by three, where a comma could wrongly come first.
  const struct {
    std::uint64_t n;
    const char* text;
  } rows[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {100000, "100,000"},
      {1048576, "1,048,576"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& row : rows) EXPECT_EQ(GroupedDigits(row.n), row.text) << row.n;
}

}  // namespace
}  // namespace quelbrin
