#pragma once
// Splitting text into lines the way the editors do.
#include <vector>

#include "engine/bytes.h"

namespace quelbrin {

// A file's bytes, as "load from file" splits them: at CR LF, lone CR and lone LF; NUL bytes
// stay inside their line; a trailing break adds one more, empty, last line; no bytes, no lines.
std::vector<Bytes> SplitLoadedLines(ByteView data);

// A text written into an editor: ends at its first NUL; split at CR LF, lone CR and lone LF;
// a break at the very end adds no empty line.
std::vector<Bytes> SplitTextLines(ByteView text);

// A file's lines as SplitLoadedLines splits them, gathered a block at a time so that a large
// file can be read in parts: every line's bytes one after another without their breaks, and
// where each line ends. A CR that ends one block and an LF that starts the next are one break.
class LoadedLineBuffer {
 public:
  // Room for `bytes` of lines, so that the buffer is not copied as it grows.
  void Reserve(std::size_t bytes) { data_.reserve(bytes); }
  // Splits the next bytes of the file.
  void Add(ByteView block);
  // The file has ended: the text after its last break is the last line, empty when the file
  // ends with a break. A file without bytes has no lines.
  void Finish();
  // The longest line so far, in bytes, the one still open included.
  std::size_t Longest() const { return longest_; }
  // The lines, once Finish has been called: line k is data[ends[k-1], ends[k]).
  Bytes& Data() { return data_; }
  std::vector<std::size_t>& Ends() { return ends_; }

 private:
  Bytes data_;
  std::vector<std::size_t> ends_;
  std::size_t open_ = 0;  // bytes of the line still open
  std::size_t longest_ = 0;
  bool afterCr_ = false;  // the last block ended in CR
  bool any_ = false;
};

// Lines joined by CR LF, no break after the last.
Bytes JoinLinesCrLf(const std::vector<Bytes>& lines);

}  // namespace quelbrin
