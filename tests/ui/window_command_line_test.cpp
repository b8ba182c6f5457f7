// The window's command line as a shell runs the program: answered, refused or failing in one
// language and within its status, without a display; Qt's own options handed to Qt.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/test_rows.h"

namespace {

using quelbrin::test::ProgramRun;

// The environments of the two languages, by gettext's rule: LANGUAGE is not heard under C.
const std::vector<std::string> kJapanese = {"LANG=ja_JP.UTF-8"};
const std::vector<std::string> kEnglish = {"LC_ALL=C", "LANGUAGE=ja"};

// An X display number with no server behind it, as "{free}" stands in the tables below.
std::string FreeDisplay() {
  for (int number = 4093;; ++number) {
    struct stat socket {};
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    if (::stat(path.c_str(), &socket) != 0) return ":" + std::to_string(number);
  }
}

std::string WithFreeDisplay(std::string text) {
  static const std::string display = FreeDisplay();
  if (const auto at = text.find("{free}"); at != std::string::npos) text.replace(at, 6, display);
  return text;
}

// The program with `arguments`, in an environment of `variables` only: no DISPLAY, no
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM unless a case sets one.
ProgramRun Quelbrin(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& variables, unsigned seconds = 30) {
  std::vector<std::string> substituted;
  for (const std::string& argument : arguments) substituted.push_back(WithFreeDisplay(argument));
  std::vector<std::string> environment;
  for (const std::string& variable : variables) environment.push_back(WithFreeDisplay(variable));
  return quelbrin::test::RunProgram(QUELBRIN_PROGRAM, substituted, environment, seconds);
}

std::vector<std::string> Plus(std::vector<std::string> variables,
                              const std::vector<std::string>& more) {
  variables.insert(variables.end(), more.begin(), more.end());
  return variables;
}

// ---- Refused and failed starts: the status and every line on standard error. ----

struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> variables;
  int status;
  std::string err;
};

const std::string kHint = "Try \"quelbrin --help\" for more information.\n";
const std::string kJapaneseHint = "詳しくは \"quelbrin --help\" を見てください。\n";
const std::string kNoDisplay = "quelbrin: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n";

const RefusalCase kRefusals[] = {
    {"UnknownOption", {"--bogus"}, kEnglish, 64, "quelbrin: unknown option: --bogus\n" + kHint},
    {"UnknownOptionInJapanese",
     {"--bogus"},
     kJapanese,
     64,
     "quelbrin: 不明なオプションです: --bogus\n" + kJapaneseHint},
    {"UnknownSingleDashOption",
     {"-bogus"},
     kEnglish,
     64,
     "quelbrin: unknown option: -bogus\n" + kHint},
    // Qt reads "-platform NAME" only; no window may start on what it would not read.
    {"QtOptionInAFormQtDoesNotRead",
     {"-platform=offscreen"},
     kEnglish,
     64,
     "quelbrin: unknown option: -platform=offscreen\n" + kHint},
    {"UnknownOptionAfterAQtOptionsValue",
     {"-platform", "offscreen", "--bogus"},
     kEnglish,
     64,
     "quelbrin: unknown option: --bogus\n" + kHint},
    {"QtOptionWithoutItsValue",
     {"-style"},
     kEnglish,
     64,
     "quelbrin: option -style needs a value\n" + kHint},
    {"QtOptionWithTwoDashesWithoutItsValue",
     {"a.txt", "--display"},
     kJapanese,
     64,
     "quelbrin: オプション --display には値が必要です\n" + kJapaneseHint},
    {"TwoFiles",
     {"a.txt", "b.txt"},
     kEnglish,
     64,
     "quelbrin: only one file can be opened\n" + kHint},
    {"TwoFilesAmongQtOptions",
     {"-reverse", "a.txt", "-style", "fusion", "b.txt"},
     kEnglish,
     64,
     "quelbrin: only one file can be opened\n" + kHint},
    // After "--", Qt's options too are files.
    {"QtOptionAfterDoubleDashIsAFile",
     {"--", "-platform", "offscreen"},
     kEnglish,
     64,
     "quelbrin: only one file can be opened\n" + kHint},
    {"LoneDashIsAFile",
     {"-", "a.txt"},
     kEnglish,
     64,
     "quelbrin: only one file can be opened\n" + kHint},
    {"SettingsPathWithAFile",
     {"--settings-path", "a.txt"},
     kEnglish,
     64,
     "quelbrin: --settings-path takes no other argument\n" + kHint},
    {"NoDisplay", {}, kEnglish, 1, kNoDisplay},
    {"NoDisplayInJapanese",
     {},
     kJapanese,
     1,
     "quelbrin: ディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)\n"},
    {"NoDisplayForAFile", {"a.txt"}, kEnglish, 1, kNoDisplay},
    {"OptionAfterDoubleDashIsAFile", {"--", "--help"}, kEnglish, 1, kNoDisplay},
    {"NoDisplayForXcbByName", {}, Plus(kEnglish, {"QT_QPA_PLATFORM=xcb"}), 1, kNoDisplay},
    {"NoDisplayForAListOfPlatforms", {"-platform", "wayland;xcb"}, kEnglish, 1, kNoDisplay},
    {"DisplayWithoutAServer",
     {},
     Plus(kEnglish, {"DISPLAY={free}"}),
     1,
     WithFreeDisplay("quelbrin: cannot open the display \"{free}\"\n")},
    {"DisplayWithoutAServerInJapanese",
     {"a.txt"},
     Plus(kJapanese, {"DISPLAY={free}"}),
     1,
     WithFreeDisplay("quelbrin: ディスプレイ \"{free}\" を開けません\n")},
    {"DisplayOptionWithoutAServer",
     {"-display", "{free}"},
     kEnglish,
     1,
     WithFreeDisplay("quelbrin: cannot open the display \"{free}\"\n")},
    {"PlatformThatCannotStart",
     {"-platform", "nosuchplatform"},
     kEnglish,
     1,
     "quelbrin: cannot start Qt's platform \"nosuchplatform\"\n"},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, EndWithTheirStatusAndLinesOnly) {
  const RefusalCase& c = GetParam();
  const ProgramRun run = Quelbrin(c.arguments, c.variables);
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err;
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(WindowCommandLine, Refusals, ::testing::ValuesIn(kRefusals),
                         quelbrin::test::ByRowName());

// ---- Help and version: answered without a display, in one language, 80 columns wide. ----

// Display columns of a UTF-8 line: East Asian wide and fullwidth characters take two.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3f);
    }
    const bool wide = (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) ||
                      (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
                      (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
                      (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x20000 && c <= 0x3fffd);
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

TEST(WindowCommandLineColumns, CountAWideCharacterAsTwo) {
  EXPECT_EQ(Columns("-h, --help"), 10u);
  EXPECT_EQ(Columns("使い方: FILE"), 12u);
  EXPECT_EQ(Columns("ｱ（"), 3u);  // a halfwidth katakana, a fullwidth parenthesis
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  bool japanese;
  std::string firstLine;
};

const std::string kVersion = "quelbrin (Quelbrin) " QUELBRIN_VERSION;

const AnswerCase kAnswers[] = {
    {"ShortHelp", {"-h"}, false, "Usage: quelbrin [OPTION]... [--] [FILE]"},
    {"Help", {"--help"}, false, "Usage: quelbrin [OPTION]... [--] [FILE]"},
    {"HelpInJapanese", {"--help"}, true, "使い方: quelbrin [オプション]... [--] [FILE]"},
    {"ShortHelpInJapanese", {"-h"}, true, "使い方: quelbrin [オプション]... [--] [FILE]"},
    {"HelpAll", {"--help-all"}, false, "Usage: quelbrin [OPTION]... [--] [FILE]"},
    {"HelpAllInJapanese", {"--help-all"}, true, "使い方: quelbrin [オプション]... [--] [FILE]"},
    {"ShortVersion", {"-V"}, false, kVersion},
    {"Version", {"--version"}, false, kVersion},
    {"OldShortVersion", {"-v"}, false, kVersion},
    {"VersionInJapanese", {"--version"}, true, kVersion},
    {"ShortVersionInJapanese", {"-V"}, true, kVersion},
    // Help before a count of files that would be refused, as other tools answer it.
    {"HelpBesideTwoFiles",
     {"a.txt", "--help", "b.txt"},
     false,
     "Usage: quelbrin [OPTION]... [--] [FILE]"},
    // The value of Qt's option is the option's, even one that looks like an option of ours.
    {"QtOptionsValueIsNoOption", {"-qwindowtitle", "--bogus", "-V"}, false, kVersion},
    {"QtOptionsWithTwoDashes", {"--style", "fusion", "--reverse", "-V"}, false, kVersion},
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// The first two lowercase ASCII words in a row, each a whole word (what the pattern
// \b[a-z]+ [a-z]+\b finds), or nothing.
std::string_view EnglishPhrase(std::string_view text) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto word = [&lower](char c) {
    return lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!lower(text[i]) || (i > 0 && word(text[i - 1]))) continue;
    std::size_t j = i;
    while (j < text.size() && lower(text[j])) ++j;
    if (j + 1 >= text.size() || text[j] != ' ' || !lower(text[j + 1])) continue;
    std::size_t k = j + 1;
    while (k < text.size() && lower(text[k])) ++k;
    if (k == text.size() || !word(text[k])) return text.substr(i, k - i);
  }
  return {};
}

TEST_P(Answers, NeedNoDisplayAndSpeakOneLanguage) {
  const AnswerCase& c = GetParam();
  const ProgramRun run = Quelbrin(c.arguments, c.japanese ? kJapanese : kEnglish);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine);
  EXPECT_EQ(run.out.back(), '\n');
  std::size_t start = 0;
  for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line = std::string_view(run.out).substr(start, end - start);
    EXPECT_LE(Columns(line), 80u) << line;
  }
  if (c.japanese) {
    EXPECT_NE(Columns(run.out), run.out.size()) << "no Japanese in\n" << run.out;
    // Two lowercase words in a row are an English phrase; the Japanese texts have none.
    EXPECT_EQ(EnglishPhrase(run.out), "");
  } else {
    for (const char byte : run.out) ASSERT_EQ(byte & 0x80, 0) << "not ASCII:\n" << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowCommandLine, Answers, ::testing::ValuesIn(kAnswers),
                         quelbrin::test::ByRowName());

// ---- A start on a platform that needs no display: Qt is given its options. ----

// Without the -platform handed to Qt it would look for a display and fail at once; with it
// the window comes up and stays until killed. -style reaches Qt too, whose complaint about
// the unknown style, held while Qt starts, still shows once it has started.
TEST(WindowCommandLine, QtIsGivenItsOptionsAndItsMessagesShowOnceStarted) {
  const ProgramRun run = Quelbrin({"-platform", "offscreen", "-style", "nosuchstyle"}, kEnglish, 3);
  EXPECT_TRUE(run.stillRunning) << "status " << run.status << "\n" << run.err;
  EXPECT_NE(run.err.find("invalid style override 'nosuchstyle'"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("quelbrin:"), std::string::npos) << run.err;
}

}  // namespace
