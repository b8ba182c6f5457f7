// quelbrin-decode through its testable entry point, with real file descriptors.
#include "cli/decode_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/jconvex.h"
#include "tests/common/example_run.h"
#include "tests/common/test_rows.h"

namespace quelbrin::cli {
namespace {

using namespace std::string_literals;

// An anonymous file that stands in for one of the standard streams.
class TempStream {
 public:
  TempStream() : file_(std::tmpfile()) {}
  ~TempStream() { std::fclose(file_); }
  TempStream(const TempStream&) = delete;
  TempStream& operator=(const TempStream&) = delete;

  int Fd() const { return fileno(file_); }

  void Fill(std::string_view bytes) {
    ASSERT_EQ(::write(Fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(Fd(), 0, SEEK_SET);
  }

  std::string Contents() const {
    std::string all;
    ::lseek(Fd(), 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = ::read(Fd(), buf, sizeof buf)) > 0;)
      all.append(buf, static_cast<std::size_t>(n));
    return all;
  }

 private:
  std::FILE* file_;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Decode(const std::vector<std::string_view>& args, std::string_view input = {}) {
  TempStream in;
  TempStream out;
  TempStream err;
  in.Fill(input);
  const int status = RunDecodeCommand(args, {in.Fd(), out.Fd(), err.Fd()});
  return {status, out.Contents(), err.Contents()};
}

// The message texts in UTF-8, as standard error shows them.
const std::string kEmptyWarning = "入力欄が空です。\n";
std::string Framed(std::string_view reason) {
  return "例外の発生により、変換処理は中断されました。\n\n例外発生理由：\n[ " +
         std::string(reason) + " ]\n";
}
std::string CutShort(int position) {
  return "URL 表記用エンコード（%XX）文字列のエラー：位置 - " + std::to_string(position);
}

struct OutputCase {
  std::vector<std::string_view> args;
  std::string input;
  std::string out;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.args) << " " << testing::PrintToString(c.input);
}

// Each table below: arguments and input, and what standard output must then hold.
class CommandOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CommandOutput, IsAsExpected) {
  const OutputCase& c = GetParam();
  const Outcome r = Decode(c.args, c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, 0) << r.err;
}

const OutputCase kInCodePage932[] = {
    {{}, "q=%E3%81%82%E3%81%84", "q=\x82\xa0\x82\xa2\n"},
    {{}, "%82%A0+x%41", "\x82\xa0 xA\n"},        // Shift_JIS, unchanged
    {{}, "%A4%F3", "\x82\xf1\n"},                // EUC-JP
    {{}, "%1B%24B%24%22%1B%28B", "\x82\xa0\n"},  // ISO-2022-JP
    {{}, "%1B%24B", "\n"},                       // converts to an empty line
    {{},
     "%FF%FEa\n%00%00\nz",
     "\xff\xfe"
     "a\n\0\0\nz\n"s},                                  // BOM, binary: decoded only
    {{"--window-rules"}, "%FF%FEa\n%00%00\nz", "z\n"},  // the window shows nothing for them
    {{}, "ab\0cd"s, "ab\n"},                            // NUL stays in its line and ends it
    {{}, "a%0Db%0Ac", "a\rb\nc\n"},                     // decoded breaks stay in the line
};
INSTANTIATE_TEST_SUITE_P(WritesEachOutputLineInCodePage932, CommandOutput,
                         ::testing::ValuesIn(kInCodePage932));

const OutputCase kLineBreaks[] = {
    {{}, "a\r\nb\rc\nd", "a\nb\nc\nd\n"},
    {{}, "a\n", "a\n"},  // a trailing break ends the last line
    {{}, "a\r", "a\n"},
    {{}, "a\r\n", "a\n"},
    {{}, "\n\r", "\n\n"},  // LF then CR is two breaks
    {{}, "\r\n", "\n"},
    {{}, "", ""},
    {{"--window-rules"}, "a\r\nb\rc\nd", "a\nb\nc\nd\n"},
    {{"--window-rules"}, "a\n", "a\n\n"},  // the window adds an empty last line
    {{"--window-rules"}, "a\r", "a\n\n"},
    {{"--window-rules"}, "a\r\n", "a\n\n"},
    {{"--window-rules"}, "\n\r", "\n\n\n"},
    {{"--window-rules"}, "\r\n", "\n\n"},
};
INSTANTIATE_TEST_SUITE_P(SplitsLinesAtCrLfLoneCrAndLoneLf, CommandOutput,
                         ::testing::ValuesIn(kLineBreaks));

const std::string kCodesInput = "abc\n\n%A4%A2\n%1B%24B\n%00%00\n%E3%81%82%E3%81%84\n%82%A0\n";
const std::string kCodesRest = "UTF-8\t\x82\xa0\x82\xa2\nShift_JIS\t\x82\xa0\n";
// The ISO-2022-JP line that converts to nothing, then the binary line.
const std::string kCodesTail = "ISO-2022-JP\t\n-\t\0\0\n"s + kCodesRest;
const OutputCase kCodeNames[] = {
    {{"--codes"}, kCodesInput, "ASCII\tabc\n-\t\nEUC-JP\t\x82\xa0\n" + kCodesTail},
    {{"--codes", "--prefer=sjis"},
     kCodesInput,
     "ASCII\tabc\n-\t\nShift_JIS\t\xa4\xa2\n" + kCodesTail},
    // No preferred code: the undecided line keeps its bytes and gets an empty name.
    {{"--codes", "--prefer=none"}, kCodesInput, "ASCII\tabc\n-\t\n\t\xa4\xa2\n" + kCodesTail},
    {{"--codes"}, "\n", "-\t\n"},
    // The window's rules: no line for the binary one, an empty line after the last break.
    {{"--codes", "--window-rules"},
     kCodesInput,
     "ASCII\tabc\n-\t\nEUC-JP\t\x82\xa0\nISO-2022-JP\t\n" + kCodesRest + "-\t\n"},
    {{"--codes", "--window-rules"}, "\n", "-\t\n-\t\n"},
};
INSTANTIATE_TEST_SUITE_P(PutsTheCodeNameBeforeEachLine, CommandOutput,
                         ::testing::ValuesIn(kCodeNames));

TEST(DecodeCommand, TracesTheHostCallsOfTheExample) {
  const Outcome r = Decode({"--trace"}, test::ExampleRunInput());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, test::ExampleRunTrace());
  // The output encoding does not touch a trace.
  EXPECT_EQ(Decode({"--encoding=utf-8", "--trace"}, test::ExampleRunInput()).out, r.out);
}

TEST(DecodeCommand, TraceQuotesEveryByteOutsidePrintableAscii) {
  const Outcome r = Decode({"--trace"}, "a%22b%5C%7F %09~");
  EXPECT_NE(r.out.find("AppendOutput \"a\\x22b\\x5c\\x7f \\x09~\"\n"), std::string::npos) << r.out;
}

TEST(DecodeCommand, TracesPerLineErrorsAndEndsWithTheErrorThatEndedTheRun) {
  const Outcome r = Decode({"--trace"}, "%G1\nab%\nnever");
  EXPECT_EQ(r.status, kExitRunError);
  EXPECT_NE(r.out.find("ShowError \"\\x97\\xe1"), std::string::npos) << r.out;
  const std::string ending = "EndProgress\nSetRunning 0\nError EWebBrokerException ";
  const std::size_t at = r.out.rfind(ending);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string_view quoted = std::string_view(r.out).substr(at + ending.size());
  ASSERT_TRUE(quoted.ends_with("\"\n"));
  // The message as raised, without the "." of the error box.
  EXPECT_EQ(test::Unquoted(quoted.substr(0, quoted.size() - 1)), Utf8ToSjis(CutShort(3)));
  EXPECT_EQ(r.out.find("never"), std::string::npos);
  // A trace's messages carry no line numbers.
  EXPECT_TRUE(r.err.starts_with(Framed("URL 表記エンコードでは許されない文字 (%G1)：位置 - 1")))
      << r.err;
}

const OutputCase kInUtf8[] = {
    {{"--encoding=utf-8"}, "q=%E3%81%82%E3%81%84", "q=あい\n"},
    {{"--encoding", "utf-8"}, "%A4%A2", "あ\n"},
    {{"--encoding=utf-8"}, "%82", "\xEF\xBF\xBD\n"},  // a lone lead byte has no character
    {{"--encoding=utf-8"}, "a%0Db%0Ac", "a\rb\nc\n"},
    {{"--encoding=utf-8", "--codes"}, "%A4%A2\n", "EUC-JP\tあ\n"},
    {{"--encoding=utf-8", "--codes", "--window-rules"}, "%A4%A2\n", "EUC-JP\tあ\n-\t\n"},
    {{"--encoding=utf-8", "--encoding=cp932"}, "%A4%A2", "\x82\xa0\n"},
};
INSTANTIATE_TEST_SUITE_P(ConvertsOutputLinesToUtf8OnRequest, CommandOutput,
                         ::testing::ValuesIn(kInUtf8));

struct MessageCase {
  std::vector<std::string_view> args;
  std::string input;
  int status;
  std::string out;
  std::string err;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.args) << " " << testing::PrintToString(c.input);
}

const std::string kInvalidG1 = Framed("URL 表記エンコードでは許されない文字 (%G1)：位置 - 1");

const MessageCase kMessageInputs[] = {
    {{}, "abc", kExitOk, "abc\n", ""},
    {{}, "", kExitOk, "", ""},
    {{}, "%G1\nb", kExitMessage, "%G1\nb\n", "line 1: " + kInvalidG1},
    // An escape cut short ends only its own line.
    {{}, "a\n%4\nb", kExitMessage, "a\n%4\nb\n", "line 2: " + CutShort(1) + ".\n"},
    {{},
     "%G1\nx%\nb",
     kExitMessage,
     "%G1\nx%\nb\n",
     "line 1: " + kInvalidG1 + "line 2: " + CutShort(2) + ".\n"},
    // A line in error as it came in, whatever the options.
    {{},
     "%G1\n\\x4\nx%4",
     kExitMessage,
     "%G1\n\\x4\nx%4\n",
     "line 1: " + kInvalidG1 + "line 3: " + CutShort(2) + ".\n"},
    {{"--backslash-x"},
     "a\n\\x4\n\\x00",
     kExitMessage,
     "a\n\\x4\n\0\n"s,
     "line 2: " + CutShort(1) + ".\n"},
    {{"--encoding=utf-8"},
     "%82\n%82%G1\n%00%82",
     kExitMessage,
     "\xEF\xBF\xBD\n%82%G1\n\0\x82\n"s,
     "line 2: " + Framed("URL 表記エンコードでは許されない文字 (%G1)：位置 - 4")},
    {{"--codes"},
     "%G1\nx%4",
     kExitMessage,
     "-\t%G1\n-\tx%4\n",
     "line 1: " + kInvalidG1 + "line 2: " + CutShort(2) + ".\n"},
    {{"--window-rules"}, "abc", kExitOk, "abc\n", ""},
    {{"--window-rules"}, "", kExitMessage, "", kEmptyWarning},
    {{"--window-rules"}, "%G1\nb", kExitMessage, "b\n", "line 1: " + kInvalidG1},
    {{"--window-rules"}, "a\n%4\nb", kExitRunError, "a\n", "line 2: " + CutShort(1) + ".\n"},
    {{"--window-rules"},
     "%G1\nx%\nb",
     kExitRunError,
     "",
     "line 1: " + kInvalidG1 + "line 2: " + CutShort(2) + ".\n"},
    // Lines without output count too, and so does every kind of break.
    {{"--window-rules"},
     "%00%00\r\n\r\n%FF%FEa\rc\n%G1",
     kExitMessage,
     "\nc\n",
     "line 5: " + kInvalidG1},
};

class MessagesOfAnInput : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessagesOfAnInput, GoToStandardErrorAndSetTheExitStatus) {
  const MessageCase& c = GetParam();
  const Outcome r = Decode(c.args, c.input);
  EXPECT_EQ(r.status, c.status) << c.input;
  EXPECT_EQ(r.out, c.out) << c.input;
  EXPECT_EQ(r.err, c.err) << c.input;
}

INSTANTIATE_TEST_SUITE_P(DecodeCommand, MessagesOfAnInput, ::testing::ValuesIn(kMessageInputs));

// The same kinds of message under an English choice: the engine's, the system's reason and
// the command's own, with no byte above 0x7F.
struct EnglishCase {
  const char* name;
  std::vector<std::string_view> args;
  std::string input;
  std::string err;
};

const EnglishCase kEnglishRuns[] = {
    {"EmptyInput", {"--window-rules"}, "", "The input is empty.\n"},
    {"InvalidEscape",
     {},
     "%G1\nb",
     "line 1: The conversion was stopped by an error.\n\nReason:\n"
     "[ Character not allowed in percent-encoded text (%G1) at position 1 ]\n"},
    {"CutShortEscape", {}, "a\n%4", "line 2: Percent escape (%XX) cut short at position 1.\n"},
    {"MissingFile",
     {"/nonexistent/in.txt"},
     "",
     "quelbrin-decode: /nonexistent/in.txt: No such file or directory\n"},
    {"UnknownOption",
     {"--bogus"},
     "",
     "quelbrin-decode: unknown option: --bogus\nTry \"quelbrin-decode --help\""},
    {"OptionWithoutValue",
     {"--jobs"},
     "",
     "quelbrin-decode: option --jobs needs a value\nTry \"quelbrin-decode --help\""},
};

class EnglishRun : public ::testing::TestWithParam<EnglishCase> {
 protected:
  void SetUp() override { SetMessageLanguage(Language::English); }
  void TearDown() override { SetMessageLanguage(Language::Japanese); }
};

TEST_P(EnglishRun, WritesEnglishMessagesOnly) {
  const EnglishCase& c = GetParam();
  const Outcome r = Decode(c.args, c.input);
  EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  for (const char byte : r.err) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << r.err;
}

INSTANTIATE_TEST_SUITE_P(DecodeCommand, EnglishRun, ::testing::ValuesIn(kEnglishRuns),
                         quelbrin::test::ByRowName());

TEST(DecodeCommand, ReadsANamedFileAndRejectsOneThatCannotBeRead) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("quelbrin-decode-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "in.txt").string();
  std::ofstream(file, std::ios::binary) << "x%41\r\ny";

  const Outcome named = Decode({file}, "ignored");
  EXPECT_EQ(named.status, kExitOk);
  EXPECT_EQ(named.out, "xA\ny\n");

  for (const std::string& bad : {(dir / "missing.txt").string(), dir.string()}) {
    const Outcome r = Decode({bad});
    EXPECT_EQ(r.status, kExitNoInput) << bad;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  }
  std::filesystem::remove_all(dir);
}

TEST(DecodeCommand, ExitsWith74WhenStandardOutputCannotBeWritten) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // One short line stays in the buffer until the end; many lines fill it during the run.
  std::string many;
  for (int i = 0; i < 200000; ++i) many += "line %41%42\n";
  for (const std::string& input : {std::string("abc"), many}) {
    TempStream in;
    TempStream err;
    in.Fill(input);
    EXPECT_EQ(RunDecodeCommand(std::vector<std::string_view>{}, {in.Fd(), full, err.Fd()}),
              kExitIoError);
    EXPECT_NE(err.Contents().find("標準出力"), std::string::npos);
  }
  ::close(full);
}

TEST(DecodeCommand, WritesOutputLargerThanItsBufferCompletely) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    input += "line " + std::to_string(i) + " %41%E3%81%82%E3%81%84\n";
    expected += "line " + std::to_string(i) + " A\x82\xa0\x82\xa2\n";
  }
  const Outcome r = Decode({}, input);
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_TRUE(r.out == expected) << "sizes " << r.out.size() << " and " << expected.size();
}

const OutputCase kOptionForms[] = {
    {{"--prefer", "sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--prefer=sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--prefer=sjis", "--prefer", "euc"}, "%A4%A2", "\x82\xa0\n"},
    {{"--codes", "--codes"}, "a", "ASCII\ta\n"},
    {{"--backslash-x"}, "\\x41\\x42", "AB\n"},
    {{}, "\\x41\\x42", "\\x41\\x42\n"},
    {{"-"}, "a", "a\n"},
    {{"--", "-"}, "a", "a\n"},
    {{"--jobs", "3"}, "a\n%41", "a\nA\n"},
    {{"--jobs=1024", "--jobs=1"}, "a\n%41", "a\nA\n"},
    {{"--filter", "--codes"}, "a\n%41\n", "ASCII\ta\nASCII\tA\n"},
    {{"--filter", "--filter"}, "", ""},
    {{"--window-rules", "--window-rules"}, "a\n", "a\n\n"},
};
INSTANTIATE_TEST_SUITE_P(TakesOptionsInEitherFormRepeatedOrEndedByDoubleDash, CommandOutput,
                         ::testing::ValuesIn(kOptionForms));

TEST(DecodeCommand, DoubleDashEndsTheOptionsAndATraceIgnoresJobsAndRules) {
  // A trace goes on without regard to --jobs.
  EXPECT_EQ(Decode({"--trace", "--jobs=7"}, "a").out, Decode({"--trace"}, "a").out);
  // A trace follows the window's rules whether they are asked for or not.
  EXPECT_EQ(Decode({"--trace", "--window-rules"}, "a\n").out, Decode({"--trace"}, "a\n").out);
  // After "--" an argument that looks like an option is the file's name.
  const Outcome r = Decode({"--", "--codes"}, "a");
  EXPECT_EQ(r.status, kExitNoInput);
  EXPECT_NE(r.err.find("--codes"), std::string::npos);
}

using Arguments = std::vector<std::string_view>;

const Arguments kBadCommandLines[] = {
    {"--pref=euc"},
    {"--prefer=EUC"},
    {"--prefer"},
    {"--code"},
    {"--trace", "--codes"},
    {"--codes", "--trace"},
    {"a", "b"},
    {"--backslash-x=yes"},
    {"-x"},
    {"--encoding=utf8"},
    {"file", "--codes"},
    {"--help=1"},
    {"---"},
    {"--prefer="},
    {"--help", "--bogus"},
    {"--codes", "--trace", "--help"},
    {"--help", "a", "b"},
    {"--jobs=0"},
    {"--jobs=1025"},
    {"--jobs=x"},
    {"--jobs"},
    {"--jobs=-1"},
    {"--jobs="},
    {"--jobs=2x"},
    {"--jobs", "+2"},
    {"--filter", "--trace"},
    {"--trace", "--filter"},
    {"--filter=1"},
    {"--filter", "--window-rules"},
    {"--window-rules", "--filter"},
    {"--window-rules=1"},
    {"--version=1"},
    {"--version", "--bogus"},
};

class BadCommandLine : public ::testing::TestWithParam<Arguments> {};

TEST_P(BadCommandLine, IsRejectedWithAHintToHelp) {
  const Outcome r = Decode(GetParam(), "a");
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("quelbrin-decode: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n詳しくは \"quelbrin-decode --help\" を見てください。\n")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(DecodeCommand, BadCommandLine, ::testing::ValuesIn(kBadCommandLines));

TEST(DecodeCommand, PrintsTheUsageForHelpAndTheVersionForVersion) {
  for (const auto& args : {std::vector<std::string_view>{"--help"}, {"--codes", "--help"}}) {
    const Outcome r = Decode(args, "a");
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_TRUE(r.out.starts_with("使い方: quelbrin-decode")) << r.out;
    EXPECT_NE(r.out.find("--window-rules"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const Outcome r = Decode({"--version"}, "a");
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.out, "quelbrin-decode " QUELBRIN_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quelbrin::cli
