// The streamed command: the same bytes for every --jobs value and every block boundary,
// under the window's rules the output and exit status of the run through its console host,
// filter pieces that join to the whole, every line written whole, the limit on a line's
// length, and memory that runs out.
#include "cli/stream_decode.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/decode_command.h"
#include "cli/decode_options.h"
#include "cli/messages.h"
#include "engine/conversion_run.h"
#include "engine/cp932.h"
#include "engine/errors.h"
#include "engine/jconvex.h"
#include "tests/common/test_rows.h"

namespace quelbrin::cli {
namespace {

using namespace std::string_literals;

// An in-memory file that stands in for standard output or standard error.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("stream-decode-test", MFD_CLOEXEC)) {}
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int Fd() const { return fd_; }
  std::string Contents() const {
    std::string all;
    ::lseek(fd_, 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
      all.append(buf, static_cast<std::size_t>(n));
    return all;
  }

 private:
  int fd_;
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << "\nout " << testing::PrintToString(o.out) << "\nerr "
            << testing::PrintToString(o.err);
}

Outcome Streamed(const DecodeOptions& options, std::string_view input, std::size_t readSize) {
  MemoryFile outFile;
  MemoryFile errFile;
  int status = 0;
  {
    FdWriter out(outFile.Fd(), 4096);
    FdWriter err(errFile.Fd(), 4096);
    status = DecodeInput(options, input, out, err, readSize);
  }
  return {status, outFile.Contents(), errFile.Contents()};
}

Outcome ThroughHost(const DecodeOptions& options, std::string_view input) {
  MemoryFile outFile;
  MemoryFile errFile;
  int status = 0;
  {
    FdWriter out(outFile.Fd());
    FdWriter err(errFile.Fd());
    status = DecodeThroughHost(options, input, out, err);
  }
  return {status, outFile.Contents(), errFile.Contents()};
}

// StreamDecode over `read`, its output and messages caught.
Outcome StreamedFrom(const DecodeOptions& options, const ReadFunction& read, const char* name,
                     const StreamLimits& limits) {
  MemoryFile outFile;
  MemoryFile errFile;
  int status = 0;
  {
    FdWriter out(outFile.Fd());
    FdWriter err(errFile.Fd());
    status = StreamDecode(options, read, name, out, err, limits);
  }
  return {status, outFile.Contents(), errFile.Contents()};
}

// Inputs made of what steers each path: lines that convert, fail, give no output or end
// the run, with every kind of break, empty lines, and none at the end or one.
std::string RandomInput(std::mt19937& rng) {
  using namespace std::string_view_literals;
  static const std::string_view kLines[] = {
      "q=%E3%81%82%E3%81%84",
      "%A4%A2",
      "%A4%F3",
      "%82%A0+x",
      "%1B%24B%24%22%1B%28B",
      "%FF%FEa",
      "%00%00",
      "%G1",
      "abc",
      "\\x41",
      "%82",
      "a%0Db",
      "",
      "%4",
      // Raw NULs, which the window's run reads up to and the filter past.
      "ab\0%41"sv,
      "\xff\xfe"
      "a\0b\0"sv,
      "a\0%G1"sv,
      "x%4\0"sv,
  };
  static const char* const kBreaks[] = {"\n", "\r\n", "\r"};
  std::string input;
  const int lines = static_cast<int>(rng() % 40);
  for (int i = 0; i < lines; ++i) {
    std::string_view line = kLines[rng() % std::size(kLines)];
    // Escapes cut short end a run: rarer, so that most runs go on to the end.
    if (line == "%4" && rng() % 4 != 0) line = "x";
    input += line;
    if (i + 1 < lines || rng() % 2 == 0) input += kBreaks[rng() % std::size(kBreaks)];
  }
  return input;
}

DecodeOptions RandomOptions(std::mt19937& rng) {
  DecodeOptions o;
  o.mode = rng() % 2 == 0 ? OutputMode::Lines : OutputMode::Codes;
  o.encoding = rng() % 3 == 0 ? OutputEncoding::Utf8 : OutputEncoding::Cp932;
  o.prefer = static_cast<Prefer>(rng() % 3);
  o.backslashX = rng() % 2 == 0;
  return o;
}

TEST(StreamDecode, EveryJobCountAndBlockBoundaryGivesTheSameBytes) {
  std::mt19937 rng(2);
  for (int round = 0; round < 400; ++round) {
    const std::string input = RandomInput(rng);
    DecodeOptions options = RandomOptions(rng);
    options.filter = rng() % 3 == 0;
    options.jobs = 1;
    const Outcome one = Streamed(options, input, 1 << 20);
    for (const int jobs : {1, 2, 3, 8}) {
      for (const std::size_t readSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        options.jobs = jobs;
        ASSERT_EQ(Streamed(options, input, readSize), one)
            << "jobs " << jobs << " read size " << readSize << " input "
            << testing::PrintToString(input);
      }
    }
  }
}

// The streamed run's one-line messages as the console host writes them: without the
// program, the input's name and the line's number, each error framed as the window frames
// it. What the host frames must be exactly the message the streamed run gives.
std::string AsTheWindowFramesThem(const std::string& err) {
  const Bytes invalidEscape =
      cp932::ToUtf8(MessageText(MessageId::InvalidEscapeHead, Language::Japanese));
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    std::string_view line(err.data() + start, end - start);
    start = end + 1;
    const std::string_view prefix = "quelbrin-decode: -";
    if (!line.starts_with(prefix)) return "not a message of the input: " + std::string(line);
    line.remove_prefix(prefix.size());
    const bool aboutALine = line.size() > 1 && line[0] == ':' && line[1] >= '0' && line[1] <= '9';
    line.remove_prefix(line.find(": ") + 2);
    if (!aboutALine) {
      out += std::string(line) + "\n";  // the warning of an empty input
    } else if (line.starts_with(invalidEscape)) {
      out += EngineMessageUtf8(FramedErrorText(Utf8ToSjis(line), Language::Japanese)) + "\n";
    } else {
      out += EngineMessageUtf8(ErrorBoxText(Utf8ToSjis(line))) + "\n";
    }
  }
  return out;
}

TEST(StreamDecode, UnderTheWindowsRulesWritesWhatTheRunThroughTheConsoleHostWrites) {
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    const std::string input = RandomInput(rng);
    DecodeOptions options = RandomOptions(rng);
    options.filter = false;
    options.jobs = static_cast<int>(1 + rng() % 3);
    const Outcome streamed = Streamed(options, input, 1 + rng() % 32);
    const Outcome hosted = ThroughHost(options, input);
    ASSERT_EQ(streamed.out, hosted.out) << testing::PrintToString(input);
    ASSERT_EQ(streamed.status, hosted.status) << testing::PrintToString(input);
    ASSERT_EQ(AsTheWindowFramesThem(streamed.err), hosted.err) << testing::PrintToString(input);
  }
}

TEST(StreamDecode, FilterPiecesCutAfterLineFeedsJoinToTheWhole) {
  std::mt19937 rng(4);
  for (int round = 0; round < 300; ++round) {
    std::string input = RandomInput(rng);
    DecodeOptions options = RandomOptions(rng);
    options.filter = true;
    options.jobs = 2;
    const Outcome whole = Streamed(options, input, 1 << 20);
    std::string joined;
    int worst = 0;
    std::size_t start = 0;
    while (start < input.size()) {
      std::size_t cut = input.find('\n', start + rng() % 24);
      cut = cut == std::string::npos ? input.size() : cut + 1;
      const Outcome piece =
          Streamed(options, std::string_view(input).substr(start, cut - start), 5);
      joined += piece.out;
      worst = std::max(worst, piece.status);
      start = cut;
    }
    ASSERT_EQ(joined, whole.out) << testing::PrintToString(input);
    ASSERT_EQ(worst, whole.status) << testing::PrintToString(input);
  }
}

struct FilterCase {
  const char* name;
  std::vector<std::string_view> args;
  std::string input;
  Outcome expected;
};

const std::string kCutShortAt2 = "URL 表記用エンコード（%XX）文字列のエラー：位置 - 2\n";
std::string InvalidAt(std::string_view escape, int position) {
  return "URL 表記エンコードでは許されない文字 (" + std::string(escape) + ")：位置 - " +
         std::to_string(position) + "\n";
}

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const FilterCase kFilteredInputs[] = {
    {"empty input: no output, no warning", {}, "", {kExitOk, "", ""}},
    {"one empty line", {}, "\n", {kExitOk, "\n", ""}},
    {"break at the end", {}, "a\r\nb\n", {kExitOk, "a\nb\n", ""}},
    {"lone CR at the end", {}, "a\r", {kExitOk, "a\n", ""}},
    {"no break at the end", {}, "a\nb", {kExitOk, "a\nb\n", ""}},
    {"cut short ends its line only",
     {},
     "a\nx%4\nb\n",
     {kExitMessage, "a\nx%4\nb\n", "quelbrin-decode: -:2: " + kCutShortAt2}},
    {"binary and BOM lines decoded, unconverted",
     {},
     "%00%41\n%FF%FE%41\n%E3%81%82%E3%81%84",
     {kExitOk,
      "\0A\n\xff\xfe"
      "A\n\x82\xa0\x82\xa2\n"s,
      ""}},
    // A raw NUL, where the window's run stops reading, ends nothing: the line is decoded to
    // its end and written unconverted, whatever its part before the NUL would convert to.
    {"raw NUL: decoded to the end", {}, "ab\0cd%41\nz"s, {kExitOk, "ab\0cdA\nz\n"s, ""}},
    {"raw NUL after UTF-8: unconverted", {}, "%E3%81%82\0\n"s, {kExitOk, "\xe3\x81\x82\0\n"s, ""}},
    {"raw NUL under --codes", {"-c"}, "ab\0cd\n%41"s, {kExitOk, "-\tab\0cd\nASCII\tA\n"s, ""}},
    {"raw NUL in UTF-8 output",
     {"-e", "utf-8"},
     "%A4%A2\0%A4%A2"s,
     {kExitOk, "\xa4\xa2\0\xa4\xa2\n"s, ""}},
    {"raw NUL after backslash-x", {"--backslash-x"}, "\\x41\0\\x42"s, {kExitOk, "A\0B\n"s, ""}},
    {"UTF-16 with raw NULs: whole",
     {},
     "\xff\xfe"
     "a\0b\0\r\n\xfe\xff\0a"s,
     {kExitOk,
      "\xff\xfe"
      "a\0b\0\n\xfe\xff\0a\n"s,
      ""}},
    {"NUL alone", {}, "\0\n\0\0"s, {kExitOk, "\0\n\0\0\n"s, ""}},
    // An escape in error anywhere in such a line: as it came in, with the error's message.
    {"raw NUL, then an invalid escape",
     {"--codes"},
     "a\0%G1\nb"s,
     {kExitMessage, "-\ta\0%G1\nASCII\tb\n"s, "quelbrin-decode: -:1: " + InvalidAt("%G1", 3)}},
    {"raw NUL, then an escape cut short",
     {},
     "ab\0%4"s,
     {kExitMessage, "ab\0%4\n"s,
      "quelbrin-decode: -:1: URL 表記用エンコード（%XX）文字列のエラー：位置 - 4\n"}},
    {"NUL in an escape's digits: no digit",
     {},
     "x\nx%4\0"s,
     {kExitMessage, "x\nx%4\0\n"s, "quelbrin-decode: -:2: " + InvalidAt("%4\0"s, 2)}},
    // A NUL that decoding makes: the line is classified whole, as the window's run does.
    {"decoded NUL, binary", {"-c"}, "a%00b", {kExitOk, "-\ta\0b\n"s, ""}},
    {"decoded NUL after UTF-8 text", {"-c"}, "%E3%81%82%00", {kExitOk, "UTF-8\t\x82\xa0\0\n"s, ""}},
    // Decoded line breaks are written as they decode: one input line, more output lines.
    {"decoded breaks", {}, "a%0Ab\r\nx%0D\n", {kExitOk, "a\nb\nx\r\n", ""}},
};

class FilteredInput : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilteredInput, WritesEachInputLineWholeOnEveryPath) {
  const FilterCase& c = GetParam();
  const ParsedArgs parsed = ParseDecodeArgs(c.args, OutputEncoding::Cp932);
  ASSERT_EQ(parsed.error, "");
  DecodeOptions options = parsed.options;
  ASSERT_TRUE(options.filter);
  // Blocks cut anywhere, one to three threads: the same bytes.
  for (const int jobs : {1, 2, 3}) {
    for (const std::size_t readSize : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      options.jobs = jobs;
      EXPECT_EQ(Streamed(options, c.input, readSize), c.expected)
          << "jobs " << jobs << " read size " << readSize;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StreamDecode, FilteredInput, ::testing::ValuesIn(kFilteredInputs),
                         test::ByRowName());

struct LongLineCase {
  std::string input;
  std::string windowOut;  // under the window's rules
  std::string filterOut;
  std::string err;
};

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

const LongLineCase kLongLines[] = {
    {"0123456789\nnext", "0123456789\nnext\n", "0123456789\nnext\n", ""},  // the limit is fine
    {"ab\r\n%G1\n01234567890\nnever\n", "ab\n", "ab\n%G1\n",
     "quelbrin-decode: in.txt:2: URL 表記エンコードでは許されない文字 (%G1)：位置 - 1\n"
     "quelbrin-decode: in.txt:3: 10 バイトより長い行です\n"},
    // Also the last line, unbroken.
    {"01234567890", "", "", "quelbrin-decode: in.txt:1: 10 バイトより長い行です\n"},
    {"a\r" + std::string(100, 'x'), "a\n", "a\n",
     "quelbrin-decode: in.txt:2: 10 バイトより長い行です\n"},
};

class LineLongerThanTheLimit : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LineLongerThanTheLimit, EndsTheRunAfterTheLinesBeforeIt) {
  StreamLimits limits;
  limits.blockSize = 8;
  limits.maxLine = 10;
  const LongLineCase& c = GetParam();
  for (const bool filter : {false, true}) {
    for (const int jobs : {1, 2}) {
      DecodeOptions options;
      options.filter = filter;
      options.jobs = jobs;
      std::string_view rest = c.input;
      const ReadFunction read = [&rest](char* buffer, std::size_t size) -> long {
        const std::size_t n = std::min({size, rest.size(), std::size_t{3}});
        rest.copy(buffer, n);
        rest.remove_prefix(n);
        return static_cast<long>(n);
      };
      const Outcome got = StreamedFrom(options, read, "in.txt", limits);
      const bool tooLong = c.err.find("より長い行です") != std::string::npos;
      EXPECT_EQ(got.status, tooLong ? kExitRunError : kExitOk) << c.input;
      EXPECT_EQ(got.out, filter ? c.filterOut : c.windowOut) << c.input;
      EXPECT_EQ(got.err, c.err) << c.input;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StreamDecode, LineLongerThanTheLimit, ::testing::ValuesIn(kLongLines));

// Hands out `input` in reads of at most `piece` bytes; with `endless`, then 'x' for ever,
// as /dev/zero gives its zeros.
ReadFunction PiecesOf(std::string_view& input, std::size_t piece, bool endless = false) {
  return [&input, piece, endless](char* buffer, std::size_t size) -> long {
    std::size_t n = std::min({size, input.size(), piece});
    input.copy(buffer, n);
    input.remove_prefix(n);
    if (n == 0 && endless) {
      n = std::min(size, piece);
      std::fill_n(buffer, n, 'x');
    }
    return static_cast<long>(n);
  };
}

const std::string kOutOfMemory = "メモリが足りません\n";

// The reader holds at least one whole line: its buffer grows while a line fills it, but no
// further than a line of the limit and its CR LF, past which the line is too long whatever
// follows. Doubling on would ask for twice the limit.
TEST(StreamDecode, TheReadersBufferGrowsOnlyAsFarAsTheLimitNeeds) {
  const std::string x1000(1000, 'x');
  const struct {
    const char* name;
    std::string input;
    bool endless;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"endless", "", true, kExitRunError, "",
       "quelbrin-decode: in.txt:1: 1000 バイトより長い行です\n"},
      {"endless after a line", "a%41\r", true, kExitRunError, "aA\n",
       "quelbrin-decode: in.txt:2: 1000 バイトより長い行です\n"},
      {"one byte over", x1000 + "x\nb", false, kExitRunError, "",
       "quelbrin-decode: in.txt:1: 1000 バイトより長い行です\n"},
      {"the limit and CR LF", x1000 + "\r\nb", false, kExitOk, x1000 + "\nb\n", ""},
      {"the limit and a lone CR", x1000 + "\rb", false, kExitOk, x1000 + "\nb\n", ""},
      {"the limit at the end", "a\n" + x1000, false, kExitOk, "a\n" + x1000 + "\n", ""},
  };
  for (const auto& c : cases) {
    for (const int jobs : {1, 2}) {
      for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs) + ", reads of " +
                     std::to_string(piece));
        StreamLimits limits;
        limits.blockSize = 16;
        limits.maxLine = 1000;
        std::atomic<std::size_t> largest{0};
        limits.beforeGrowing = [&largest](GrowingBuffer buffer, std::size_t bytes) {
          if (buffer == GrowingBuffer::Input && bytes > largest) largest = bytes;
        };
        DecodeOptions options;
        options.jobs = jobs;
        std::string_view rest = c.input;
        const Outcome got =
            StreamedFrom(options, PiecesOf(rest, piece, c.endless), "in.txt", limits);
        EXPECT_EQ(got, (Outcome{c.status, c.out, c.err}));
        EXPECT_LE(largest, limits.maxLine + 2);
      }
    }
  }
}

// Memory refused to one of the buffers that grow with the input, past `limit` bytes: the
// line that needed it ends the run after every line before it, with a message that names
// it and exit status 2, in either output encoding and on any number of threads.
struct MemoryCase {
  const char* name;
  GrowingBuffer refused;
  std::string input;
  std::string out;
  std::string err;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

const std::string kLong = std::string(100, 'x');

const MemoryCase kMemoryCases[] = {
    {"reader, third line", GrowingBuffer::Input, "a%41\nbb\n" + kLong + "\nc\n", "aA\nbb\n",
     "quelbrin-decode: in.txt:3: " + kOutOfMemory},
    {"conversion, third line", GrowingBuffer::Conversion, "a%41\nbb\n" + kLong + "\nc\n",
     "aA\nbb\n", "quelbrin-decode: in.txt:3: " + kOutOfMemory},
    {"reader, first line", GrowingBuffer::Input, kLong, "",
     "quelbrin-decode: in.txt:1: " + kOutOfMemory},
    {"conversion, last line unbroken", GrowingBuffer::Conversion, "a\r\n" + kLong, "a\n",
     "quelbrin-decode: in.txt:2: " + kOutOfMemory},
    // The messages of the lines before it stay, those of its own line and after go.
    {"conversion after a message", GrowingBuffer::Conversion, "%G1\n" + kLong + "%G2\n%G3", "%G1\n",
     "quelbrin-decode: in.txt:1: " + InvalidAt("%G1", 1) +
         "quelbrin-decode: in.txt:2: " + kOutOfMemory},
    {"conversion of a line with a NUL", GrowingBuffer::Conversion, "a\n" + kLong + "\0\nb"s, "a\n",
     "quelbrin-decode: in.txt:2: " + kOutOfMemory},
};

class MemoryRunsOut : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryRunsOut, AtALineThatEndsTheRunAfterTheLinesBeforeIt) {
  const MemoryCase& c = GetParam();
  for (const OutputEncoding encoding : {OutputEncoding::Cp932, OutputEncoding::Utf8}) {
    for (const int jobs : {1, 3}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) +
                   (encoding == OutputEncoding::Utf8 ? ", UTF-8" : ", code page 932"));
      StreamLimits limits;
      limits.blockSize = 16;
      limits.beforeGrowing = [&c](GrowingBuffer buffer, std::size_t bytes) {
        if (buffer == c.refused && bytes > 64) throw std::bad_alloc();
      };
      DecodeOptions options;
      options.encoding = encoding;
      options.jobs = jobs;
      std::string_view rest = c.input;
      EXPECT_EQ(StreamedFrom(options, PiecesOf(rest, 5), "in.txt", limits),
                (Outcome{kExitRunError, c.out, c.err}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StreamDecode, MemoryRunsOut, ::testing::ValuesIn(kMemoryCases),
                         test::ByRowName());

// The lines of `text` up to and without line `lineNumber` (1-based), each with its LF.
std::string LinesBefore(std::string_view text, std::size_t lineNumber) {
  std::size_t end = 0;
  for (std::size_t n = 1; n < lineNumber; ++n) end = text.find('\n', end) + 1;
  return std::string(text.substr(0, end));
}

// The messages of `err` about lines before `lineNumber`.
std::string MessagesBefore(std::string_view err, std::size_t lineNumber) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at) + 1;
    const std::string_view message = err.substr(at, end - at);
    const std::size_t number = std::stoul(std::string(message.substr(message.find(':', 17) + 1)));
    if (number < lineNumber) kept += message;
    at = end;
  }
  return kept;
}

// Every allocation that grows with the input refused in turn, whichever buffer and thread
// it falls to: the run ends at a line, after that line's predecessors exactly as a run
// with memory enough writes them.
TEST(StreamDecode, MemoryThatRunsOutAnywhereEndsTheRunAtALine) {
  std::string input;
  for (int i = 0; i < 30; ++i) {
    input += i % 7 == 3 ? "%G" + std::to_string(i) : "q=%E3%81%82" + std::string(i * 5, 'y');
    if (i % 5 == 2) input += "\0z";
    input += i % 4 == 0 ? "\r\n" : "\n";
  }
  StreamLimits limits;
  limits.blockSize = 16;
  for (const int jobs : {1, 3}) {
    DecodeOptions options;
    options.jobs = jobs;
    std::string_view all = input;
    const Outcome enough = StreamedFrom(options, PiecesOf(all, 11), "in.txt", limits);
    ASSERT_EQ(enough.status, kExitMessage);
    for (int refused = 0;; ++refused) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + ", allocation " + std::to_string(refused));
      std::atomic<int> calls{0};
      StreamLimits failing = limits;
      failing.beforeGrowing = [&calls, refused](GrowingBuffer, std::size_t) {
        if (calls++ == refused) throw std::bad_alloc();
      };
      std::string_view rest = input;
      const Outcome got = StreamedFrom(options, PiecesOf(rest, 11), "in.txt", failing);
      if (calls <= refused) {
        EXPECT_EQ(got, enough);  // no allocation left to refuse
        ASSERT_GT(refused, 10);
        break;
      }
      ASSERT_EQ(got.status, kExitRunError) << got;
      const std::string_view tail = "メモリが足りません\n";
      ASSERT_TRUE(std::string_view(got.err).ends_with(tail)) << got;
      const std::size_t lastStart = got.err.rfind('\n', got.err.size() - tail.size()) + 1;
      const std::string last = got.err.substr(lastStart);
      ASSERT_TRUE(last.starts_with("quelbrin-decode: in.txt:")) << got;
      const std::size_t line = std::stoul(last.substr(24));
      ASSERT_GE(line, 1u);
      // 31: refused the memory to read on after the last line, the reader cannot know that
      // nothing follows.
      ASSERT_LE(line, 31u);
      EXPECT_EQ(got.out, LinesBefore(enough.out, line)) << "line " << line;
      EXPECT_EQ(got.err.substr(0, lastStart), MessagesBefore(enough.err, line)) << "line " << line;
    }
  }
}

// Through a pipe, which hands over what was written so far: lines that straddle two
// blocks, and lines longer than a block (two, four and more than four blocks long), so
// that the buffer grows with a line in it and the bytes carried into the next block move.
TEST(StreamDecode, LinesAcrossAndLongerThanABlockComeThroughAPipeWhole) {
  StreamLimits limits;
  limits.blockSize = 64;
  std::string input;
  std::string expected;
  const std::size_t lengths[] = {10, 50, 30, 64, 65, 100, 200, 1000, 7, 63, 129, 5000, 1, 40};
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    // Letters that tell where each byte belongs, so a byte lost or repeated shows.
    std::string line;
    for (std::size_t k = 0; k < lengths[i]; ++k)
      line += static_cast<char>('a' + (i + k / 26 + k) % 26);
    input += line + (i % 3 == 0 ? "\r\n" : "\n");
    expected += line + "\n";
  }
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Odd-sized writes, so that reads end inside lines and inside line breaks.
    std::thread writer([&input, fd = fds[1]] {
      for (std::size_t at = 0, piece = 1; at < input.size(); at += piece, piece = piece % 97 + 13) {
        const std::size_t n = std::min(piece, input.size() - at);
        if (::write(fd, input.data() + at, n) != static_cast<ssize_t>(n)) break;
      }
      ::close(fd);
    });
    const ReadFunction read = [fd = fds[0]](char* buffer, std::size_t size) -> long {
      for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got >= 0 ? static_cast<long>(got) : -errno;
      }
    };
    DecodeOptions options;
    options.jobs = jobs;
    const Outcome got = StreamedFrom(options, read, "-", limits);
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(got.status, kExitOk);
    EXPECT_EQ(got.out, expected);
    EXPECT_EQ(got.err, "");
  }
}

TEST(StreamDecode, AReadThatFailsEndsTheRunWithTheLinesBeforeIt) {
  DecodeOptions options;
  options.jobs = 2;
  int calls = 0;
  const ReadFunction read = [&calls](char* buffer, std::size_t size) -> long {
    if (calls++ > 0) return -EIO;
    const std::string_view first = "a\nb\nc";
    const std::size_t n = std::min(size, first.size());
    first.copy(buffer, n);
    return static_cast<long>(n);
  };
  StreamLimits limits;
  limits.blockSize = 4;
  const Outcome got = StreamedFrom(options, read, "in.txt", limits);
  EXPECT_EQ(got.status, kExitNoInput);
  EXPECT_EQ(got.out, "a\nb\n");
  EXPECT_EQ(got.err, "quelbrin-decode: in.txt: " + SystemReason(EIO) + "\n");
}

}  // namespace
}  // namespace quelbrin::cli
