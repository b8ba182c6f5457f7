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

  // Why reading stopped before the end of the input.
  enum class Stop {
    None,
    LineTooLong,  // a line grew longer than the limit
    OutOfMemory,  // the memory for the input so far and its next bytes was refused
  };

  // Reads `fd` to its end, or until a line grows longer than `maxLine` or memory runs out
  // (then Stopped() says which, at line StopLine()). Returns 0, or the errno of a read
  // that failed.
  int ReadAll(int fd, std::size_t maxLine);

  Stop Stopped() const noexcept { return stop_; }
  // The 1-based number of the line being read when reading stopped.
  std::size_t StopLine() const noexcept { return stopLine_; }

  ByteView View() const noexcept { return {data_, size_}; }

 private:
  int Reserve(std::size_t capacity);
  void StopAt(Stop why, std::size_t lineStart);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  Stop stop_ = Stop::None;
  std::size_t stopLine_ = 0;
};

}  // namespace quelbrin::cli
