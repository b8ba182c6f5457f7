#include "settings_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quelbrin {
namespace {

TEST(SettingsPathFor, ReplacesTheExtensionOfTheFileName) {
  struct Case {
    const char* executable;
    const char* settings;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsPathFor(c.executable), c.settings) << c.executable;
  }
}

TEST(SettingsFilePath, NamesTheFileBesideTheRunningExecutable) {
  const std::string path = SettingsFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/') << path;
  EXPECT_TRUE(path.ends_with("/settings_path_test.ini")) << path;
}

}  // namespace
}  // namespace quelbrin
