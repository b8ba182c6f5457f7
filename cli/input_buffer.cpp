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

int InputBuffer::ReadAll(int fd, std::size_t maxLine) {
  std::size_t want = kMinCapacity;
  struct stat st {};
  // A regular file's size is a good first guess; one byte more sees the end without growing.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    want = std::max(want, static_cast<std::size_t>(st.st_size) + 1);
  }
  if (want > capacity_) {
    if (const int error = Reserve(want)) return error;
  }
  std::size_t lineStart = 0;  // where the last line read so far starts
  for (;;) {
    if (size_ == capacity_) {
      if (const int error = Reserve(capacity_ * 2)) return error;
    }
    const ssize_t got = ::read(fd, data_ + size_, std::min(capacity_ - size_, kMaxRead));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const std::size_t from = size_;
    size_ += static_cast<std::size_t>(got);
    if (const std::size_t end = text::LastBreakEnd(ByteView(data_ + from, size_ - from))) {
      lineStart = from + end;
    }
    if (size_ - lineStart > maxLine) {
      const std::size_t before = LoadedLines(ByteView(data_, lineStart)).Count();
      tooLongLine_ = before == 0 ? 1 : before;
      return 0;
    }
  }
}

}  // namespace quelbrin::cli
