// The run's language: chosen from the environment's names, and every message of the file
// layer in it, the system's reason included.
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <map>
#include <string>

#include "engine/cp932.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "tests/common/test_rows.h"
#include "tests/common/unprivileged.h"

namespace {

using quelbrin::Language;

struct EnvironmentCase {
  const char* name;
  std::map<std::string, std::string> set;
  Language expected;
};

// gettext's rule: LANGUAGE counts only when the locale of messages is not C.
const EnvironmentCase kEnvironments[] = {
    // The locale alone: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
    {"NothingSet", {}, Language::English},
    {"LangJapanese", {{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    {"LangJapaneseWithoutCountry", {{"LANG", "ja"}}, Language::Japanese},
    {"LangJapaneseNotInstalled", {{"LANG", "ja_JP.eucJP"}}, Language::Japanese},
    {"LangEnglish", {{"LANG", "en_US.UTF-8"}}, Language::English},
    {"LangC", {{"LANG", "C.UTF-8"}}, Language::English},
    {"LangOtherLanguage", {{"LANG", "fr_FR.UTF-8"}}, Language::English},
    {"LcAllBeforeLang", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
    {"LcAllJapanese", {{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, Language::Japanese},
    {"LcMessagesBeforeLang",
     {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}},
     Language::Japanese},
    {"LcAllBeforeLcMessages", {{"LC_ALL", "C"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},
    {"EmptyLcAllIsNotSet", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    // LANGUAGE under a locale that is not C: its first Japanese or English entry.
    {"LanguageOverEnglishLocale",
     {{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}},
     Language::Japanese},
    {"LanguageOverJapaneseLocale",
     {{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}},
     Language::English},
    {"LanguageOverLcMessages",
     {{"LANGUAGE", "ja"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "C"}},
     Language::Japanese},
    {"LanguageListSkipsOthers",
     {{"LANGUAGE", "fr:de_DE:ja_JP:en"}, {"LANG", "en_US.UTF-8"}},
     Language::Japanese},
    {"LanguageListEnglishVariant",
     {{"LANGUAGE", "en_GB:ja"}, {"LANG", "ja_JP.UTF-8"}},
     Language::English},
    {"LanguageListNameOnlyStartingWithJa",
     {{"LANGUAGE", "jam:en"}, {"LANG", "ja_JP.UTF-8"}},
     Language::English},
    {"LanguageListWithoutEitherFallsBack",
     {{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}},
     Language::Japanese},
    {"LanguageListEmptyEntries",
     {{"LANGUAGE", "::ja"}, {"LANG", "en_US.UTF-8"}},
     Language::Japanese},
    {"EmptyLanguageList", {{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    // LANGUAGE under the C locale, in each of its spellings, or none: not heard.
    {"LanguageAlone", {{"LANGUAGE", "ja"}}, Language::English},
    {"LanguageUnderLcAllC", {{"LANGUAGE", "ja"}, {"LC_ALL", "C"}}, Language::English},
    {"LanguageUnderPosix", {{"LANGUAGE", "ja"}, {"LANG", "POSIX"}}, Language::English},
    {"LanguageUnderCUtf8", {{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, Language::English},
    {"LanguageUnderCUtf8Lowercase",
     {{"LANGUAGE", "ja"}, {"LC_MESSAGES", "C.utf8"}},
     Language::English},
    {"LanguageUnderEmptyLocales",
     {{"LANGUAGE", "ja"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}},
     Language::English},
    // The C locale decides before a Japanese variable behind it.
    {"LcAllCBeforeJapaneseLang",
     {{"LANGUAGE", "ja"}, {"LC_ALL", "C.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
     Language::English},
};

class LanguageChoice : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(LanguageChoice, FromTheEnvironment) {
  const auto& set = GetParam().set;
  const Language chosen = quelbrin::ChooseLanguage([&set](const char* name) -> const char* {
    const auto found = set.find(name);
    return found == set.end() ? nullptr : found->second.c_str();
  });
  EXPECT_EQ(chosen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Language, LanguageChoice, ::testing::ValuesIn(kEnvironments),
                         quelbrin::test::ByRowName());

// The file layer's messages, in each language, about files that are not there.
struct FileMessageCase {
  const char* name;
  Language language;
  bool write;
  std::string expected;  // UTF-8
};

const FileMessageCase kFileMessages[] = {
    {"EnglishOpen", Language::English, false,
     "Cannot open file \"PATH\": No such file or directory"},
    {"EnglishCreate", Language::English, true,
     "Cannot create file \"PATH\": No such file or directory"},
    {"JapaneseOpen", Language::Japanese, false, "ファイル \"PATH\". REASON は開けません"},
    {"JapaneseCreate", Language::Japanese, true, "ファイル \"PATH\". REASON を作成できません"},
};

class FileMessages : public ::testing::TestWithParam<FileMessageCase> {
 protected:
  void TearDown() override { quelbrin::SetMessageLanguage(Language::Japanese); }
};

TEST_P(FileMessages, ReadInTheRunsLanguage) {
  const FileMessageCase& c = GetParam();
  // The process locale is not what decides.
  std::setlocale(LC_ALL, c.language == Language::English ? "ja_JP.UTF-8" : "C");
  quelbrin::SetMessageLanguage(c.language);
  const quelbrin::test::TempFolder folder;
  const std::string path = folder / "none/x.txt";
  std::string message;
  try {
    if (c.write) {
      quelbrin::WriteTextFile(path, "a");
    } else {
      quelbrin::ReadTextFile(path);
    }
  } catch (const quelbrin::Exception& e) {
    message = quelbrin::cp932::ToUtf8(e.Message());
  }
  std::setlocale(LC_ALL, "C");
  std::string expected = c.expected;
  expected.replace(expected.find("PATH"), 4, path);
  if (const auto at = expected.find("REASON"); at != std::string::npos)
    expected.replace(at, 6, quelbrin::cp932::ToUtf8(quelbrin::SystemErrorText(ENOENT)));
  EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(Language, FileMessages, ::testing::ValuesIn(kFileMessages),
                         quelbrin::test::ByRowName());

}  // namespace
