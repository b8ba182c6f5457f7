#pragma once
// Buffered output to a file descriptor: bytes collect in one large buffer that goes out
// with write(2) in big chunks, so a run of short lines costs few system calls.
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/bytes.h"

namespace quelbrin::cli {

class FdWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  explicit FdWriter(int fd, std::size_t capacity = kDefaultCapacity);
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  void Append(ByteView bytes) {
    if (bytes.size() <= capacity_ - size_ && bytes.size() < capacity_ / 4) {
      // An empty view may hold a null pointer, which memcpy must not get even for 0 bytes.
      if (!bytes.empty()) std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
      size_ += bytes.size();
    } else {
      AppendLarge(bytes);
    }
  }

  void Append(char byte) {
    if (size_ == capacity_) Flush();
    buffer_[size_++] = byte;
  }

  // Writes out what is buffered. After the first failed write everything is dropped,
  // and Failed() stays true.
  bool Flush();

  bool Failed() const noexcept { return error_ != 0; }
  int Error() const noexcept { return error_; }

 private:
  void AppendLarge(ByteView bytes);
  bool WriteAll(const char* data, std::size_t size);

  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  int error_ = 0;
};

}  // namespace quelbrin::cli
