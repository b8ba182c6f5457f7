#include "cli/input_buffer.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cli/loaded_lines.h"
#include "text/line_splitter.h"

namespace quelbrin::cli {
namespace {

constexpr std::size_t kMinCapacity = std::size_t{1} << 20;
// read(2) moves at most about this much per call anyway.
constexpr std::size_t kMaxRead = std::size_t{1} << 30;

std::size_t PageRound(std::size_t n) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace

InputBuffer::~InputBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

int InputBuffer::Reserve(std::size_t capacity) {
  capacity = PageRound(capacity);
  void* p = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return errno;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return 0;
}

void InputBuffer::StopAt(Stop why, std::size_t lineStart) {
  stop_ = why;
  // The bytes before the line end with a break, so they count the line itself as an
  // empty last one.
  const std::size_t count = LoadedLines(ByteView(data_, lineStart)).Count();
  stopLine_ = count == 0 ? 1 : count;
}

int InputBuffer::ReadAll(int fd, std::size_t maxLine) {
  std::size_t want = kMinCapacity;
  struct stat st {};
  // A regular file's size is a good first guess; one byte more sees the end without growing.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    want = std::max(want, static_cast<std::size_t>(st.st_size) + 1);
  }
  if (want > capacity_ && Reserve(want) != 0) {
    // A guess too large for the memory at hand: reading on finds the line that does not fit.
    if (want == kMinCapacity || Reserve(kMinCapacity) != 0) {
      StopAt(Stop::OutOfMemory, 0);
      return 0;
    }
  }
  std::size_t lineStart = 0;  // where the last line read so far starts
  for (;;) {
    if (size_ == capacity_) {
      // The last line is no longer than the limit here (the read that made it longer ended
      // the loop): past a line of the limit and one byte more, it is too long.
      const std::size_t enough = lineStart + maxLine + 1;
      if (Reserve(std::max(capacity_ + 1, std::min(capacity_ * 2, enough))) != 0) {
        StopAt(Stop::OutOfMemory, lineStart);
        return 0;
      }
    }
    const ssize_t got = ::read(fd, data_ + size_, std::min(capacity_ - size_, kMaxRead));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const std::size_t from = size_;
    size_ += static_cast<std::size_t>(got);
    // Every line that a break in these bytes ends may be too long, not only the last one,
    // which may go on.
    const ByteView all(data_, size_);
    for (std::size_t at = from;;) {
      const std::size_t end = text::FindBreak(all, at);
      if (end - lineStart > maxLine) {
        StopAt(Stop::LineTooLong, lineStart);
        return 0;
      }
      if (end == size_) break;
      at = lineStart = text::SkipBreak(all, end);
    }
  }
}

}  // namespace quelbrin::cli
