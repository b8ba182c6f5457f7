// The whole input as --trace reads it: every line measured against the limit, the one that
// a break ends inside a read as well as the last, however the reads fall.
#include "cli/input_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace quelbrin::cli {
namespace {

using namespace std::string_literals;

struct ReadCase {
  std::string input;
  InputBuffer::Stop stop;
  std::size_t stopLine;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

constexpr std::size_t kLimit = 10;
const std::string k10 = "0123456789";

const ReadCase kReads[] = {
    {"ab\n" + k10 + "\r\n" + k10, InputBuffer::Stop::None, 0},
    {"", InputBuffer::Stop::None, 0},
    {k10 + "x", InputBuffer::Stop::LineTooLong, 1},
    // A too-long line that its break ends, with lines after it.
    {k10 + "x\nab\n", InputBuffer::Stop::LineTooLong, 1},
    {"ab\r\ncd\r" + k10 + "x\nef\n", InputBuffer::Stop::LineTooLong, 3},
    {"a\r\n\r\n\n\r" + k10 + "x", InputBuffer::Stop::LineTooLong, 5},
    {"a\0b\n"s + k10 + "\0"s, InputBuffer::Stop::LineTooLong, 2},  // a NUL is a byte of its line
};

class TraceInput : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TraceInput, StopsAtTheFirstLineLongerThanTheLimit) {
  const ReadCase& c = GetParam();
  const auto check = [&c](InputBuffer& buffer, int fd) {
    EXPECT_EQ(buffer.ReadAll(fd, kLimit), 0);
    EXPECT_EQ(buffer.Stopped(), c.stop);
    if (c.stop == InputBuffer::Stop::None) {
      EXPECT_EQ(buffer.View(), c.input);
    } else {
      EXPECT_EQ(buffer.StopLine(), c.stopLine);
    }
  };
  {
    SCOPED_TRACE("a file, read at once");
    const int fd = ::memfd_create("input-buffer-test", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::lseek(fd, 0, SEEK_SET);
    InputBuffer buffer;
    check(buffer, fd);
    ::close(fd);
  }
  for (std::size_t piece = 1; piece <= 4; ++piece) {
    SCOPED_TRACE("a pipe, written " + std::to_string(piece) + " bytes at a time");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&c, piece, fd = fds[1]] {
      for (std::size_t at = 0; at < c.input.size(); at += piece) {
        const std::size_t n = std::min(piece, c.input.size() - at);
        if (::write(fd, c.input.data() + at, n) != static_cast<ssize_t>(n)) break;
      }
      ::close(fd);
    });
    InputBuffer buffer;
    check(buffer, fds[0]);
    // The inputs fit in the pipe, so the writer is done even when reading stopped early.
    writer.join();
    ::close(fds[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(InputBuffer, TraceInput, ::testing::ValuesIn(kReads));

}  // namespace
}  // namespace quelbrin::cli
