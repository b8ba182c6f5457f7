// Inputs the fuzz targets once failed on, kept under fuzz/regressions/<target>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/editable_text_checks.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/line_split_checks.h"
#include "fuzz/link_reference.h"
#include "fuzz/settings_checks.h"

namespace quelbrin::fuzz {
namespace {

namespace fs = std::filesystem;

// Feeds each regular file directly inside one target's directory to its check as raw bytes, and
// returns how many files were fed. A check reports success as an empty string; other text fails
// the test and is printed with the path.
template <typename Check>
int CheckAll(const char* target, Check check) {
  const fs::path dir = fs::path(QUELBRIN_FUZZ_REGRESSIONS) / target;
  int checked = 0;
  // A target without a directory adds zero; iterating a missing path would throw instead.
  if (!fs::is_directory(dir)) return checked;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // EXPECT lets the remaining files run, and ASSERT's bare return would not compile in a
    // function returning int.
    EXPECT_EQ(check(data), "") << entry.path();
    ++checked;
  }
  return checked;
}

TEST(FuzzRegressions, NoCrashInputFailsAgain) {
  const int checked =
      CheckAll("engine_fuzzer", CheckEngineLine) + CheckAll("simd_fuzzer", CheckSimdPaths) +
      CheckAll("decode_fuzzer", CheckDecodeCommand) +
      CheckAll("settings_fuzzer", CheckSettingsFile) + CheckAll("link_fuzzer", CheckLinks) +
      CheckAll("line_fuzzer", CheckLineSplit) + CheckAll("editable_text_fuzzer", CheckEditableText);
  // The sum spans all targets, so one recorded file anywhere prevents the skip.
  if (checked == 0) GTEST_SKIP() << "no crash inputs recorded";
}

// The vector paths' check on its seeds, so that it runs in every build and not only where
// a fuzzer once failed.
TEST(FuzzRegressions, SimdPathsAgreeOnTheSeeds) {
  // Swaps the last path component: fuzz/regressions leads to fuzz/seeds/simd_fuzzer. A trailing
  // slash on the macro would break this.
  const fs::path dir = fs::path(QUELBRIN_FUZZ_REGRESSIONS).parent_path() / "seeds" / "simd_fuzzer";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened also reads as empty, so it stops the test here.
    ASSERT_FALSE(data.empty()) << entry.path();
    EXPECT_EQ(CheckSimdPaths(data), "") << entry.path();
  }
}

}  // namespace
}  // namespace quelbrin::fuzz
