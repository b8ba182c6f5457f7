#pragma once
// The whole input, read at once into memory that grows without copying (mremap), so a
// pipe of any size costs its own size and no more.
#include <cstddef>

#include "engine/bytes.h"

namespace quelbrin::cli {

class InputBuffer {
 public:
  InputBuffer() = default;
  ~InputBuffer();
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  // Reads `fd` to its end, or until a line grows longer than `maxLine` (then
  // TooLongLine() gives its number). Returns 0, or the errno of the failing call.
  int ReadAll(int fd, std::size_t maxLine);

  // The 1-based number of the line that was too long, or 0.
  std::size_t TooLongLine() const noexcept { return tooLongLine_; }

  ByteView View() const noexcept { return {data_, size_}; }

 private:
  int Reserve(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t tooLongLine_ = 0;
};

}  // namespace quelbrin::cli
