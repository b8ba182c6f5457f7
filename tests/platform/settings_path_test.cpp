#include "platform/settings_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/common/test_files.h"
#include "tests/common/unprivileged.h"

namespace quelbrin {
namespace {

namespace fs = std::filesystem;
using test::RunUnprivileged;
using test::TempFolder;

struct ExecutableCase {
  const char* executable;
  const char* settings;
};

void PrintTo(const ExecutableCase& c, std::ostream* os) { *os << c.executable; }

const ExecutableCase kExecutables[] = {
    {"/usr/bin/quelbrin", "/usr/bin/quelbrin.ini"},
    {"/opt/q/quelbrin.exe", "/opt/q/quelbrin.ini"},
    {"/opt/q/quelbrin.tar.gz", "/opt/q/quelbrin.tar.ini"},
    {"/opt/q/quelbrin.", "/opt/q/quelbrin.ini"},
    {"/opt/q/.quelbrin", "/opt/q/.ini"},
    {"/home/a.b/quelbrin", "/home/a.b/quelbrin.ini"},
    {"/home/a.b/quelbrin.bin", "/home/a.b/quelbrin.ini"},
    {"quelbrin", "quelbrin.ini"},
    {"/\xE8\xA8\xAD\xE5\xAE\x9A.d/\xE3\x81\x82.bin",
     "/\xE8\xA8\xAD\xE5\xAE\x9A.d/\xE3\x81\x82.ini"},
};

class SettingsPathOfAnExecutable : public ::testing::TestWithParam<ExecutableCase> {};

TEST_P(SettingsPathOfAnExecutable, ReplacesTheExtensionOfTheFileName) {
  const ExecutableCase& c = GetParam();
  EXPECT_EQ(SettingsPathFor(c.executable), c.settings) << c.executable;
}

INSTANTIATE_TEST_SUITE_P(SettingsPathFor, SettingsPathOfAnExecutable,
                         ::testing::ValuesIn(kExecutables));

TEST(UserSettingsPath, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(UserSettingsPath("/x/conf", "/home/u"), "/x/conf/quelbrin/quelbrin.ini");
  EXPECT_EQ(UserSettingsPath("relative/conf", "/home/u"), "/home/u/.config/quelbrin/quelbrin.ini");
  EXPECT_EQ(UserSettingsPath("", "/home/u"), "/home/u/.config/quelbrin/quelbrin.ini");
  EXPECT_EQ(UserSettingsPath(nullptr, "/home/u"), "/home/u/.config/quelbrin/quelbrin.ini");
  EXPECT_EQ(UserSettingsPath(nullptr, ""), "");
}

// Each case sets up a copy of the program in a folder of its own and asks, as a user
// without root's rights (for whom a folder's mode counts), where its settings go.
enum Where { kBeside, kConfig };
struct CopyCase {
  const char* what;
  bool installed;   // the copy is in the install prefix's bin folder
  bool writable;    // its folder is open to the user
  bool fileBeside;  // a settings file is already beside it
  const char* xdg;  // XDG_CONFIG_HOME relative to the case's folder, or as given
  Where where;
  const char* config;  // where the configuration file is then, relative to the case's folder
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }

const CopyCase kCopies[] = {
    {"build folder", false, true, false, nullptr, kBeside, nullptr},
    {"build folder with a file", false, true, true, nullptr, kBeside, nullptr},
    {"closed folder with a file", false, false, true, nullptr, kBeside, nullptr},
    {"closed folder without a file", false, false, false, nullptr, kConfig,
     "home/.config/quelbrin/quelbrin.ini"},
    {"closed folder, XDG set", false, false, false, "xdg", kConfig, "xdg/quelbrin/quelbrin.ini"},
    {"closed folder, XDG relative", false, false, false, "relative", kConfig,
     "home/.config/quelbrin/quelbrin.ini"},
    {"installed", true, false, false, nullptr, kConfig, "home/.config/quelbrin/quelbrin.ini"},
    {"installed, XDG set", true, false, false, "xdg", kConfig, "xdg/quelbrin/quelbrin.ini"},
    {"installed with a file beside", true, false, true, nullptr, kConfig,
     "home/.config/quelbrin/quelbrin.ini"},
    {"installed in a writable folder", true, true, false, "xdg", kConfig,
     "xdg/quelbrin/quelbrin.ini"},
};

class CopyOfTheProgram : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyOfTheProgram, InstalledOrInAClosedFolderUsesTheConfigurationFolder) {
  const CopyCase& c = GetParam();
  const TempFolder root;
  const std::string bin = root / "bin";
  const std::string other = root / "other";
  fs::create_directories(bin);
  fs::create_directories(other);
  const std::string executable = (c.installed ? bin : other) + "/quelbrin";
  test::WriteFile(executable, "");
  if (c.fileBeside) test::WriteFile(executable + ".ini", "[Form]\r\n");
  // Closed to its owner too, for a run without root's rights, as a package build's.
  const std::string folder = c.installed ? bin : other;
  ::chmod(folder.c_str(), c.writable ? 0777 : 0555);
  const std::string xdg = c.xdg == nullptr                   ? ""
                          : std::string(c.xdg) == "relative" ? "relative/conf"
                                                             : root / c.xdg;
  const std::string home = root / "home";
  // The install folder named another way: through a symlink to it.
  fs::create_directory_symlink(bin, root / "bin-link");

  const auto chosen = RunUnprivileged([&] {
    return ChooseSettingsPath(
        {executable, root / "bin-link", c.xdg ? xdg.c_str() : nullptr, home.c_str()});
  });
  ::chmod(folder.c_str(), 0755);  // for the owner to remove it
  if (!chosen) GTEST_SKIP() << "cannot drop root's rights here";
  const std::string expected = c.where == kBeside ? executable + ".ini" : root / c.config;
  EXPECT_EQ(*chosen, expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ChooseSettingsPath, CopyOfTheProgram, ::testing::ValuesIn(kCopies));

TEST(SettingsFilePath, NamesTheFileBesideTheRunningExecutable) {
  const std::string path = SettingsFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/') << path;
  EXPECT_TRUE(path.ends_with("/settings_path_test.ini")) << path;
}

TEST(SettingsFilePath, GivesTheFileATestChose) {
  UseSettingsFile("/somewhere/else.ini");
  EXPECT_EQ(SettingsFilePath(), "/somewhere/else.ini");
  UseSettingsFile({});
  EXPECT_TRUE(SettingsFilePath().ends_with("/settings_path_test.ini"));
}

}  // namespace
}  // namespace quelbrin
