#pragma once
// The lines of a loaded file as views into its bytes, split as SplitLoadedLines splits
// them (CR LF, lone CR, lone LF; a trailing break adds an empty last line; no bytes, no
// lines) but without copying them: a whole file of lines would cost twice its size.
#include <cstddef>

#include "engine/bytes.h"

namespace quelbrin::cli {

class LoadedLines {
 public:
  explicit LoadedLines(ByteView data);

  std::size_t Count() const noexcept { return count_; }

  // Fast when read in order (the run reads each line once, in order); another index
  // rescans from the start. An index past the end gives an empty line.
  ByteView Line(std::size_t index);

 private:
  void Rewind();
  ByteView Next();

  ByteView data_;
  std::size_t count_ = 0;
  std::size_t nextIndex_ = 0;  // index of the line that starts at pos_
  std::size_t pos_ = 0;        // past the end once the last line has been read
  ByteView last_;              // the line at nextIndex_ - 1
};

}  // namespace quelbrin::cli
