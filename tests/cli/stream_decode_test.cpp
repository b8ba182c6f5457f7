// The streamed command: the same bytes for every --jobs value and every block boundary,
// under the window's rules the output and exit status of the run through its console host,
// filter pieces that join to the whole, and the limit on a line's length.
#include "cli/stream_decode.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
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
  static const char* const kLines[] = {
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
  };
  static const char* const kBreaks[] = {"\n", "\r\n", "\r"};
  std::string input;
  const int lines = static_cast<int>(rng() % 40);
  for (int i = 0; i < lines; ++i) {
    const char* line = kLines[rng() % std::size(kLines)];
    // Escapes cut short end a run: rarer, so that most runs go on to the end.
    if (std::string_view(line) == "%4" && rng() % 4 != 0) line = "x";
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
  const Bytes invalidEscape = cp932::ToUtf8(MessageText(MessageId::InvalidEscapeHead));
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
      out += EngineMessageUtf8(FramedErrorText(Utf8ToSjis(line))) + "\n";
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
  std::string input;
  Outcome expected;
};

const std::string kCutShortAt2 = "URL 表記用エンコード（%XX）文字列のエラー：位置 - 2\n";

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const FilterCase kFilteredInputs[] = {
    {"empty input: no output, no warning", "", {kExitOk, "", ""}},
    {"one empty line", "\n", {kExitOk, "\n", ""}},
    {"break at the end", "a\r\nb\n", {kExitOk, "a\nb\n", ""}},
    {"lone CR at the end", "a\r", {kExitOk, "a\n", ""}},
    {"no break at the end", "a\nb", {kExitOk, "a\nb\n", ""}},
    {"cut short ends its line only",
     "a\nx%4\nb\n",
     {kExitMessage, "a\nx%4\nb\n", "quelbrin-decode: -:2: " + kCutShortAt2}},
    {"binary and BOM lines decoded, unconverted",
     "%00%41\n%FF%FE%41\n%E3%81%82%E3%81%84",
     {kExitOk,
      "\0A\n\xff\xfe"
      "A\n\x82\xa0\x82\xa2\n"s,
      ""}},
};

class FilteredInput : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilteredInput, WritesALineForEveryInputLine) {
  const FilterCase& c = GetParam();
  DecodeOptions options;
  options.filter = true;
  options.jobs = 2;
  EXPECT_EQ(Streamed(options, c.input, 3), c.expected) << c.name;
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
