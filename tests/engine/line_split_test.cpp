#include "engine/line_split.h"

#include <gtest/gtest.h>

#include "tests/common/test_bytes.h"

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

}  // namespace
}  // namespace quelbrin
