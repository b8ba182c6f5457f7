#include "cli/fd_writer.h"

#include <unistd.h>

#include <cerrno>

namespace quelbrin::cli {

FdWriter::FdWriter(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}

bool FdWriter::Flush() {
  const bool ok = WriteAll(buffer_.get(), size_);
  size_ = 0;
  return ok;
}

void FdWriter::AppendLarge(ByteView bytes) {
  if (!Flush()) return;
  // A large piece (a converted block) goes out as it stands: copying it into the buffer
  // first would cost a pass over every output byte.
  if (bytes.size() >= capacity_ / 4) {
    WriteAll(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  size_ = bytes.size();
}

bool FdWriter::WriteAll(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return error_ == 0;
}

}  // namespace quelbrin::cli
