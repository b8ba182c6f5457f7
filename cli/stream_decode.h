#pragma once
// Every mode of the command but --trace, as a filter or under the window's rules: the
// input is read in blocks of whole lines, each block is converted by the per-line core (on
// a pool of threads when more than one job is asked for) and written out in input order as
// soon as it and every block before it are done. Memory stays bounded by the blocks in flight and
// the longest line.
#include <cstddef>
#include <functional>

#include "cli/fd_writer.h"
#include "engine/bytes.h"
#include "text/input_limits.h"

namespace quelbrin::cli {

struct DecodeOptions;

// No line may be longer: a longer one ends the run.
inline constexpr std::size_t kMaxLineLength = kMaxCommandLineBytes;

// Reads up to `size` bytes into `buffer`: the count, 0 at the end, or -errno.
using ReadFunction = std::function<long(char* buffer, std::size_t size)>;

// The buffers of a run that grow with the input.
enum class GrowingBuffer {
  Input,       // the bytes read, which hold at least one whole line
  Conversion,  // a line's decoded or converted bytes, and a block's output
};

struct StreamLimits {
  std::size_t blockSize = std::size_t{512} << 10;  // bytes read before a block is cut
  std::size_t maxLine = kMaxLineLength;
  // Told which buffer is about to grow and to how many bytes, before it grows; from the
  // converting threads too. A test throws std::bad_alloc from it to run out of memory
  // where it likes.
  std::function<void(GrowingBuffer, std::size_t bytes)> beforeGrowing;
};

// Returns kExitOk, kExitMessage, kExitRunError (also when a line is longer than the limit
// or memory runs out), kExitNoInput (a read failed) or kExitIoError. `inputName` names the
// input in messages ("-" for standard input). What came before a line that ends the run is
// written. Flushes `out` and `err`.
int StreamDecode(const DecodeOptions& options, const ReadFunction& read, std::string_view inputName,
                 FdWriter& out, FdWriter& err, const StreamLimits& limits = {});

// What begins a message about a line, as GNU tools write one: "quelbrin-decode: NAME:N: ".
Bytes LinePrefix(std::string_view inputName, std::size_t lineNumber);

}  // namespace quelbrin::cli
