// quelbrin-decode through its testable entry point, with real file descriptors.
#include "cli/decode_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/messages.h"
#include "engine/errors.h"
#include "engine/jconvex.h"
#include "platform/language.h"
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

// The command in a process whose locale asks for `localeEncoding`: code page 932 unless a
// case is about the locale, as the C locale gives it.
Outcome Decode(const std::vector<std::string_view>& args, std::string_view input = {},
               OutputEncoding localeEncoding = OutputEncoding::Cp932) {
  TempStream in;
  TempStream out;
  TempStream err;
  in.Fill(input);
  const int status = RunDecodeCommand(args, {in.Fd(), out.Fd(), err.Fd()}, localeEncoding);
  return {status, out.Contents(), err.Contents()};
}

// The message texts in UTF-8, as standard error shows them.
const std::string kEmptyWarning = "quelbrin-decode: -: 入力欄が空です。\n";
// A trace's messages, framed as the window frames them.
std::string Framed(std::string_view reason) {
  return "例外の発生により、変換処理は中断されました。\n\n例外発生理由：\n[ " +
         std::string(reason) + " ]\n";
}
std::string CutShort(int position) {
  return "URL 表記用エンコード（%XX）文字列のエラー：位置 - " + std::to_string(position);
}
std::string Invalid(std::string_view escape, int position) {
  return "URL 表記エンコードでは許されない文字 (" + std::string(escape) + ")：位置 - " +
         std::to_string(position);
}
// One message about line `line` of `file`, on one line as GNU tools write it.
std::string About(std::string_view file, int line, std::string_view message) {
  return "quelbrin-decode: " + std::string(file) + ":" + std::to_string(line) + ": " +
         std::string(message) + "\n";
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
    {{}, "ab\0cd%41"s, "ab\0cdA\n"s},                   // a NUL ends nothing: whole, unconverted
    {{"--window-rules"}, "ab\0cd"s, "ab\n"},            // the window's run stops at the NUL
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

const std::string kInvalidG1 = Invalid("%G1", 1);

const MessageCase kMessageInputs[] = {
    {{}, "abc", kExitOk, "abc\n", ""},
    {{}, "", kExitOk, "", ""},
    {{}, "%G1\nb", kExitMessage, "%G1\nb\n", About("-", 1, kInvalidG1)},
    // An escape cut short ends only its own line.
    {{}, "a\n%4\nb", kExitMessage, "a\n%4\nb\n", About("-", 2, CutShort(1))},
    {{},
     "%G1\nx%\nb",
     kExitMessage,
     "%G1\nx%\nb\n",
     About("-", 1, kInvalidG1) + About("-", 2, CutShort(2))},
    // A line in error as it came in, whatever the options.
    {{},
     "%G1\n\\x4\nx%4",
     kExitMessage,
     "%G1\n\\x4\nx%4\n",
     About("-", 1, kInvalidG1) + About("-", 3, CutShort(2))},
    {{"--backslash-x"},
     "a\n\\x4\n\\x00",
     kExitMessage,
     "a\n\\x4\n\0\n"s,
     About("-", 2, CutShort(1))},
    {{"--encoding=utf-8"},
     "%82\n%82%G1\n%00%82",
     kExitMessage,
     "\xEF\xBF\xBD\n%82%G1\n\0\x82\n"s,
     About("-", 2, Invalid("%G1", 4))},
    {{"--codes"},
     "%G1\nx%4",
     kExitMessage,
     "-\t%G1\n-\tx%4\n",
     About("-", 1, kInvalidG1) + About("-", 2, CutShort(2))},
    {{"--window-rules"}, "abc", kExitOk, "abc\n", ""},
    {{"--window-rules"}, "", kExitMessage, "", kEmptyWarning},
    {{"--window-rules"}, "%G1\nb", kExitMessage, "b\n", About("-", 1, kInvalidG1)},
    {{"--window-rules"}, "a\n%4\nb", kExitRunError, "a\n", About("-", 2, CutShort(1))},
    {{"--window-rules"},
     "%G1\nx%\nb",
     kExitRunError,
     "",
     About("-", 1, kInvalidG1) + About("-", 2, CutShort(2))},
    // Lines without output count too, and so does every kind of break.
    {{"--window-rules"},
     "%00%00\r\n\r\n%FF%FEa\rc\n%G1",
     kExitMessage,
     "\nc\n",
     About("-", 5, kInvalidG1)},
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
    {"EmptyInput", {"--window-rules"}, "", "quelbrin-decode: -: The input is empty.\n"},
    {"InvalidEscape",
     {},
     "%G1\nb",
     "quelbrin-decode: -:1: Character not allowed in percent-encoded text (%G1) at position 1\n"},
    {"CutShortEscape",
     {},
     "a\n%4",
     "quelbrin-decode: -:2: Percent escape (%XX) cut short at position 1\n"},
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

// A directory of its own with a few small files for the cases that name files.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quelbrin-decode-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const char* name, std::string_view bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Missing() const { return (dir_ / "missing.txt").string(); }
  std::string Dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

TEST_F(Files, ReadsANamedFileAndRejectsOneThatCannotBeRead) {
  const std::string file = Write("in.txt", "x%41\r\ny");
  const Outcome named = Decode({file}, "ignored");
  EXPECT_EQ(named.status, kExitOk);
  EXPECT_EQ(named.out, "xA\ny\n");

  for (const std::string& bad : {Missing(), Dir()}) {
    const Outcome r = Decode({bad});
    EXPECT_EQ(r.status, kExitNoInput) << bad;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("quelbrin-decode: " + bad + ": ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Files read in turn, each a run of its own: its lines numbered from 1, its last line ended
// by its own end, an unreadable one skipped with its message.
TEST_F(Files, ReadsSeveralInTurnAndNumbersTheLinesOfEach) {
  const std::string one = Write("one.txt", "a%G1\nb");  // no break at the end
  const std::string two = Write("two.txt", "c\r\nx%4\n%G2");
  const std::string missing = Missing();

  Outcome r = Decode({one, two});
  EXPECT_EQ(r.status, kExitMessage);
  EXPECT_EQ(r.out, "a%G1\nb\nc\nx%4\n%G2\n");
  EXPECT_EQ(r.err, About(one, 1, Invalid("%G1", 2)) + About(two, 2, CutShort(2)) +
                       About(two, 3, Invalid("%G2", 1)));

  // Standard input among them, by "-", numbered as a file of its own.
  r = Decode({one, "-", missing, two}, "%41\n%G3");
  EXPECT_EQ(r.status, kExitNoInput);
  EXPECT_EQ(r.out, "a%G1\nb\nA\n%G3\nc\nx%4\n%G2\n");
  EXPECT_EQ(r.err, About(one, 1, Invalid("%G1", 2)) + About("-", 2, Invalid("%G3", 1)) +
                       "quelbrin-decode: " + missing + ": " + SystemReason(ENOENT) + "\n" +
                       About(two, 2, CutShort(2)) + About(two, 3, Invalid("%G2", 1)));

  // Under the window's rules each file's run ends on its own: a break at its end starts an
  // empty line, an escape cut short ends that file only.
  r = Decode({"--window-rules", one, two, one});
  EXPECT_EQ(r.status, kExitRunError);
  EXPECT_EQ(r.out, "b\nc\nb\n");
  EXPECT_EQ(r.err, About(one, 1, Invalid("%G1", 2)) + About(two, 2, CutShort(2)) +
                       About(one, 1, Invalid("%G1", 2)));

  // A trace too: each file's calls from the run's start to its end, one file after the other.
  r = Decode({"--trace", one, two});
  EXPECT_EQ(r.status, kExitRunError);
  EXPECT_EQ(r.out, Decode({"--trace", one}).out + Decode({"--trace", two}).out);
  const std::string_view start = "SetRunning 1\n";
  EXPECT_NE(r.out.find(start), r.out.rfind(start)) << "two runs: " << r.out;

  // Standard input twice: the second reads what the first left, nothing.
  r = Decode({"-", "-"}, "a\n");
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.out, "a\n");
}

struct StatusCase {
  const char* name;
  std::vector<std::string> files;  // "ok", "message", "ended", "missing": see Worst
  bool windowRules;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class WorstStatus : public Files, public ::testing::WithParamInterface<StatusCase> {};

// The exit status over several files is the worst of theirs, wherever it stands.
TEST_P(WorstStatus, IsTheExitStatus) {
  const std::map<std::string, std::string> files = {
      {"ok", Write("ok.txt", "a\n")},
      {"message", Write("message.txt", "%G1\n")},
      {"ended", Write("ended.txt", "a\n%4\nb\n")},  // only under the window's rules
      {"missing", Missing()},
  };
  std::vector<std::string_view> args;
  if (GetParam().windowRules) args.push_back("--window-rules");
  for (const std::string& f : GetParam().files) args.push_back(files.at(f));
  EXPECT_EQ(Decode(args).status, GetParam().status);
}

const StatusCase kStatuses[] = {
    {"all fine", {"ok", "ok"}, false, kExitOk},
    {"a message after", {"ok", "message"}, false, kExitMessage},
    {"a message before", {"message", "ok"}, false, kExitMessage},
    {"missing in the middle", {"message", "missing", "ok"}, false, kExitNoInput},
    {"missing before a message", {"missing", "message"}, false, kExitNoInput},
    {"a run ended, then a message", {"ended", "message"}, true, kExitRunError},
    {"a message, then a run ended", {"message", "ended", "ok"}, true, kExitRunError},
    {"missing, then a run ended", {"missing", "ended"}, true, kExitNoInput},
    {"a run ended, then missing", {"ended", "missing"}, true, kExitNoInput},
};
INSTANTIATE_TEST_SUITE_P(DecodeCommand, WorstStatus, ::testing::ValuesIn(kStatuses),
                         quelbrin::test::ByRowName());

TEST_F(Files, ExitsWith74WhenStandardOutputCannotBeWritten) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // One short line stays in the buffer until the end; many lines fill it during the run.
  std::string many;
  for (int i = 0; i < 200000; ++i) many += "line %41%42\n";
  for (const std::string& input : {std::string("abc"), many}) {
    TempStream in;
    TempStream err;
    in.Fill(input);
    EXPECT_EQ(RunDecodeCommand(std::vector<std::string_view>{}, {in.Fd(), full, err.Fd()},
                               OutputEncoding::Cp932),
              kExitIoError);
    EXPECT_NE(err.Contents().find("標準出力"), std::string::npos);
  }
  // Worse than a file that cannot be read, and nothing more is read after it.
  const std::string missing = Missing();
  const std::string ok = Write("ok.txt", "a");
  const std::vector<std::string_view> args = {missing, ok, "-", missing};
  TempStream in;
  TempStream err;
  EXPECT_EQ(RunDecodeCommand(args, {in.Fd(), full, err.Fd()}, OutputEncoding::Cp932), kExitIoError);
  const std::string messages = err.Contents();
  EXPECT_EQ(messages.find(missing), messages.rfind(missing)) << messages;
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

// Every spelling of every option: short, long, with "=" or the value apart, cut to an
// unambiguous start, bundled, after the files, repeated (the last one counts).
const OutputCase kOptionForms[] = {
    {{"--prefer", "sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--prefer=sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--pref=sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--p", "sjis"}, "%A4%A2", "\xa4\xa2\n"},
    {{"--prefer=sjis", "--prefer", "euc"}, "%A4%A2", "\x82\xa0\n"},
    {{"--prefer=none", "--codes"}, "%A4%A2", "\t\xa4\xa2\n"},
    {{"-c"}, "a", "ASCII\ta\n"},
    {{"--codes"}, "a", "ASCII\ta\n"},
    {{"--code"}, "a", "ASCII\ta\n"},
    {{"--codes", "-c"}, "a", "ASCII\ta\n"},
    {{"--backslash-x"}, "\\x41\\x42", "AB\n"},
    {{"--back"}, "\\x41\\x42", "AB\n"},
    {{}, "\\x41\\x42", "\\x41\\x42\n"},
    {{"-e", "utf-8"}, "%A4%A2", "あ\n"},
    {{"-eutf-8"}, "%A4%A2", "あ\n"},
    {{"--encoding=utf-8"}, "%A4%A2", "あ\n"},
    {{"--encoding", "utf-8"}, "%A4%A2", "あ\n"},
    {{"--enc=utf-8"}, "%A4%A2", "あ\n"},
    {{"-ce", "utf-8"}, "%A4%A2", "EUC-JP\tあ\n"},
    {{"-ceutf-8"}, "%A4%A2", "EUC-JP\tあ\n"},
    {{"-j", "3"}, "a\n%41", "a\nA\n"},
    {{"-j3"}, "a\n%41", "a\nA\n"},
    {{"-cj2"}, "a\n%41", "ASCII\ta\nASCII\tA\n"},
    {{"--jobs", "3"}, "a\n%41", "a\nA\n"},
    {{"--jobs=1024", "--jobs=1"}, "a\n%41", "a\nA\n"},
    {{"--j=2"}, "a\n%41", "a\nA\n"},
    {{"-"}, "a", "a\n"},
    {{"-", "--codes"}, "a", "ASCII\ta\n"},  // options after a file
    {{"-", "-c", "-e", "utf8"}, "%A4%A2", "EUC-JP\tあ\n"},
    {{"--", "-"}, "a", "a\n"},
    {{"--filter", "--codes"}, "a\n%41\n", "ASCII\ta\nASCII\tA\n"},
    {{"--filter", "--filter"}, "", ""},
    {{"--fil"}, "a\n", "a\n"},
    {{"--window-rules", "--window-rules"}, "a\n", "a\n\n"},
    {{"--w"}, "a\n", "a\n\n"},
};
INSTANTIATE_TEST_SUITE_P(TakesEverySpellingOfTheOptions, CommandOutput,
                         ::testing::ValuesIn(kOptionForms));

TEST(DecodeCommand, DoubleDashEndsTheOptionsAndATraceIgnoresJobsAndRules) {
  // A trace goes on without regard to --jobs.
  EXPECT_EQ(Decode({"--trace", "--jobs=7"}, "a").out, Decode({"--trace"}, "a").out);
  // A trace follows the window's rules whether they are asked for or not.
  EXPECT_EQ(Decode({"--trace", "--window-rules"}, "a\n").out, Decode({"--trace"}, "a\n").out);
  // After "--" an argument that looks like an option is a file's name.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--", "--codes"}, {"--", "-c"}, {"-", "--", "-c"}}) {
    const Outcome r = Decode(args, "a");
    EXPECT_EQ(r.status, kExitNoInput);
    EXPECT_TRUE(r.err.starts_with("quelbrin-decode: " + std::string(args.back()) + ": ")) << r.err;
  }
}

// The encoding names --encoding takes, in any case, whatever the locale asks for.
struct EncodingName {
  std::string_view name;
  OutputEncoding encoding;
};

class EncodingNames : public ::testing::TestWithParam<EncodingName> {};

TEST_P(EncodingNames, ChooseTheOutputEncoding) {
  const std::string expected =
      GetParam().encoding == OutputEncoding::Utf8 ? "q=あ\n" : "q=\x82\xa0\n";
  for (const OutputEncoding locale : {OutputEncoding::Cp932, OutputEncoding::Utf8}) {
    const std::string option = "--encoding=" + std::string(GetParam().name);
    EXPECT_EQ(Decode({option}, "q=%E3%81%82", locale).out, expected);
    EXPECT_EQ(Decode({"-e", GetParam().name}, "q=%E3%81%82", locale).out, expected);
  }
}

const EncodingName kEncodingNames[] = {
    {"utf-8", OutputEncoding::Utf8},        {"UTF-8", OutputEncoding::Utf8},
    {"utf8", OutputEncoding::Utf8},         {"Utf8", OutputEncoding::Utf8},
    {"cp932", OutputEncoding::Cp932},       {"CP932", OutputEncoding::Cp932},
    {"ms932", OutputEncoding::Cp932},       {"MS932", OutputEncoding::Cp932},
    {"windows-31j", OutputEncoding::Cp932}, {"Windows-31J", OutputEncoding::Cp932},
    {"shift_jis", OutputEncoding::Cp932},   {"Shift_JIS", OutputEncoding::Cp932},
    {"sjis", OutputEncoding::Cp932},        {"SJIS", OutputEncoding::Cp932},
};
INSTANTIATE_TEST_SUITE_P(DecodeCommand, EncodingNames, ::testing::ValuesIn(kEncodingNames));

TEST(DecodeCommand, WritesTheLocalesEncodingUnlessOneIsNamed) {
  const std::string input = "q=%E3%81%82\n%A4%A2";
  EXPECT_EQ(Decode({}, input, OutputEncoding::Utf8).out, "q=あ\nあ\n");
  EXPECT_EQ(Decode({"--codes"}, input, OutputEncoding::Utf8).out, "UTF-8\tq=あ\nEUC-JP\tあ\n");
  EXPECT_EQ(Decode({}, input, OutputEncoding::Cp932).out, "q=\x82\xa0\n\x82\xa0\n");
  // A trace is ASCII in any locale.
  EXPECT_EQ(Decode({"--trace"}, input, OutputEncoding::Utf8).out,
            Decode({"--trace"}, input, OutputEncoding::Cp932).out);
  // Messages are UTF-8 whatever the output's encoding.
  for (const OutputEncoding locale : {OutputEncoding::Cp932, OutputEncoding::Utf8}) {
    EXPECT_EQ(Decode({}, "%G1", locale).err, About("-", 1, kInvalidG1));
  }
}

TEST(DecodeCommand, TakesUtf8ByTheNameTheLocaleGivesItsCharacterSet) {
  for (const char* utf8 : {"UTF-8", "utf8", "UTF8"})
    EXPECT_EQ(EncodingOfCodeset(utf8), OutputEncoding::Utf8) << utf8;
  for (const char* other : {"ANSI_X3.4-1968", "EUC-JP", "ISO-8859-1", "", "UTF-16"})
    EXPECT_EQ(EncodingOfCodeset(other), OutputEncoding::Cp932) << other;
}

using Arguments = std::vector<std::string_view>;

const Arguments kBadCommandLines[] = {
    {"--prefer=EUC"},
    {"--prefer"},
    {"--prefer="},
    {"--trace", "--codes"},
    {"--codes", "--trace"},
    {"-c", "--trace"},
    {"--backslash-x=yes"},
    {"-x"},
    {"-cx"},
    {"-h1"},
    {"-?"},
    {"-e"},
    {"-e", "latin1"},
    {"--encoding=utf_8"},
    {"--encoding=utf-16"},
    {"--encoding="},
    {"-c", "--encoding"},
    {"--help=1"},
    {"---"},
    {"--=x"},
    {"--codesx"},
    {"--help", "--bogus"},
    {"-h", "-x"},
    {"--codes", "--trace", "--help"},
    {"--version", "-c", "--trace"},
    {"-j"},
    {"-j0"},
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
    {"a", "-x"},  // a bad option after a file
};

class BadCommandLine : public ::testing::TestWithParam<Arguments> {};

TEST_P(BadCommandLine, IsRejectedWithAHintToHelp) {
  const Outcome r = Decode(GetParam(), "a");
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("quelbrin-decode: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n詳しくは \"quelbrin-decode --help\" を見てください。\n")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

INSTANTIATE_TEST_SUITE_P(DecodeCommand, BadCommandLine, ::testing::ValuesIn(kBadCommandLines));

// Our own words for what getopt found wrong, in both languages, naming the option as
// given (a long one cut short by its full name).
struct UsageErrorCase {
  Arguments args;
  std::string english;
  std::string japanese;
};

void PrintTo(const UsageErrorCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }

class UsageError : public ::testing::TestWithParam<UsageErrorCase> {
 protected:
  void TearDown() override { SetMessageLanguage(Language::Japanese); }
};

TEST_P(UsageError, SaysWhatIsWrongInTheRunsLanguage) {
  const UsageErrorCase& c = GetParam();
  SetMessageLanguage(Language::English);
  EXPECT_EQ(Decode(c.args).err, "quelbrin-decode: " + c.english +
                                    "\nTry \"quelbrin-decode --help\" for more information.\n");
  SetMessageLanguage(Language::Japanese);
  EXPECT_EQ(Decode(c.args).err, "quelbrin-decode: " + c.japanese +
                                    "\n詳しくは \"quelbrin-decode --help\" を見てください。\n");
}

const UsageErrorCase kUsageErrors[] = {
    {{"-x"}, "unknown option: -x", "不明なオプションです: -x"},
    {{"-cx"}, "unknown option: -x", "不明なオプションです: -x"},
    {{"--bogus=1"}, "unknown option: --bogus=1", "不明なオプションです: --bogus=1"},
    {{"-j"}, "option -j needs a value", "オプション -j には値が必要です"},
    {{"-cj"}, "option -j needs a value", "オプション -j には値が必要です"},
    {{"--jobs"}, "option --jobs needs a value", "オプション --jobs には値が必要です"},
    {{"--jo"}, "option --jobs needs a value", "オプション --jobs には値が必要です"},
    {{"--prefer"}, "option --prefer needs a value", "オプション --prefer には値が必要です"},
    {{"--help=1"}, "option --help takes no value", "オプション --help は値を取りません"},
    {{"--co=1"}, "option --codes takes no value", "オプション --codes は値を取りません"},
    {{"--window-rules=1"},
     "option --window-rules takes no value",
     "オプション --window-rules は値を取りません"},
    {{"-e", "latin1"},
     "--encoding takes utf-8 (utf8) or cp932 (ms932, windows-31j, shift_jis, sjis)",
     "--encoding には utf-8 (utf8) か cp932 (ms932、windows-31j、shift_jis、sjis) を指定します"},
    {{"-j0"},
     "--jobs takes a number from 1 to 1024",
     "--jobs には 1 から 1024 までの数を指定します"},
    {{"-c", "--trace"},
     "--trace and --codes cannot be combined",
     "--trace と --codes は同時に指定できません"},
};
INSTANTIATE_TEST_SUITE_P(DecodeCommand, UsageError, ::testing::ValuesIn(kUsageErrors));

// The parser keeps state between calls (getopt's); every call must start afresh, also
// after one that stopped inside a bundle of short options or before reordered files.
TEST(DecodeCommand, ParsesEveryCommandLineAfreshWhateverCameBefore) {
  const Arguments lines[] = {
      {"-cj"},
      {"-j2", "f"},
      {"a", "--codes", "b"},
      {"-cx", "g"},
      {"-c"},
      {"h", "--", "-c"},
      {"-e"},
      {"--jobs", "5", "i"},
      {"-ce"},
      {"j", "k"},
      {},
  };
  const auto parse = [](const Arguments& args) {
    const ParsedArgs p = ParseDecodeArgs(args, OutputEncoding::Cp932);
    return testing::PrintToString(std::make_tuple(p.error, p.options.files, p.options.jobs,
                                                  static_cast<int>(p.options.mode)));
  };
  std::vector<std::string> forward;
  for (const Arguments& args : lines) forward.push_back(parse(args));
  for (std::size_t i = std::size(lines); i-- > 0;) {
    EXPECT_EQ(parse(lines[i]), forward[i]) << testing::PrintToString(lines[i]);
    EXPECT_EQ(parse(lines[i]), forward[i]) << testing::PrintToString(lines[i]);
  }
  EXPECT_EQ(ParseDecodeArgs(Arguments{"a", "--codes", "b"}, OutputEncoding::Cp932).options.files,
            (std::vector<std::string>{"a", "b"}));
}

// Display columns of UTF-8 text as a terminal shows it: a wide or full-width character
// (CJK, kana, full-width forms) takes two, as does any other character outside ASCII
// that a Japanese terminal may draw wide (the ambiguous ones); half-width kana take one.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < line.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    const bool halfWidth = c >= 0xFF61 && c <= 0xFFDC;
    columns += c < 0x80 || halfWidth ? 1 : 2;
    i += length;
  }
  return columns;
}

TEST(DecodeCommand, CountsColumnsAsATerminalShowsThem) {
  EXPECT_EQ(Columns("abc"), 3u);
  EXPECT_EQ(Columns("使い方: x"), 9u);
  EXPECT_EQ(Columns("ｱｲ、（"), 6u);
}

class Help : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override { SetMessageLanguage(GetParam()); }
  void TearDown() override { SetMessageLanguage(Language::Japanese); }
};

TEST_P(Help, FitsEightyColumnsAndListsEveryOptionButTheTrace) {
  for (const Arguments& args : {Arguments{"--help"}, Arguments{"-h"}, Arguments{"-c", "--he"}}) {
    const Outcome r = Decode(args, "a");
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(GetParam() == Language::English ? "Usage: quelbrin-decode "
                                                                  : "使い方: quelbrin-decode "))
        << r.out;
    std::size_t start = 0;
    while (start < r.out.size()) {
      const std::size_t end = r.out.find('\n', start);
      ASSERT_NE(end, std::string::npos) << "the text ends with a line break";
      const std::string_view line = std::string_view(r.out).substr(start, end - start);
      EXPECT_LE(Columns(line), 80u) << line;
      start = end + 1;
    }
    for (const char* option :
         {"-h, --help", "-V, --version", "-e, --encoding=NAME", "-j, --jobs=N", "-c, --codes",
          "--prefer=", "--backslash-x", "--window-rules", "--filter"}) {
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    for (const char* name : {"utf-8", "utf8", "cp932", "ms932", "windows-31j", "shift_jis", "sjis"})
      EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_EQ(r.out.find("--trace"), std::string::npos);
    // The longest line is stated from the limit the command keeps.
    EXPECT_NE(r.out.find(GetParam() == Language::English ? "a line longer than 1 GiB,"
                                                         : "(1 GiB を超える行、"),
              std::string::npos)
        << r.out;
  }
}

TEST_P(Help, VersionIsGnusFiveLines) {
  for (const Arguments& args : {Arguments{"--version"}, Arguments{"-V"}, Arguments{"--v", "-c"}}) {
    const Outcome r = Decode(args, "a");
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    if (GetParam() == Language::English) {
      EXPECT_EQ(r.out,
                "quelbrin-decode (Quelbrin) " QUELBRIN_VERSION
                "\n"
                "Copyright (C) 2026 The Quelbrin developers\n"
                "License MIT: the Expat licence, see /usr/share/doc/quelbrin-decode/copyright.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
    } else {
      EXPECT_TRUE(r.out.starts_with("quelbrin-decode (Quelbrin) " QUELBRIN_VERSION
                                    "\nCopyright (C) 2026 The Quelbrin developers\n"
                                    "ライセンス MIT: Expat ライセンス。"
                                    "/usr/share/doc/quelbrin-decode/copyright"))
          << r.out;
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DecodeCommand, Help,
                         ::testing::Values(Language::English, Language::Japanese));

}  // namespace
}  // namespace quelbrin::cli
