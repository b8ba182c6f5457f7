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
  std::size_t Find(char c) const noexcept;

  ByteView data_;
  std::size_t count_ = 0;
  std::size_t crs_ = 0;        // CR bytes in the data; with none, no line searches for one
  std::size_t nextIndex_ = 0;  // index of the line that starts at pos_
  std::size_t pos_ = 0;        // past the end once the last line has been read
  // The first CR and LF at or after some earlier pos_; still valid while not behind pos_.
  // Caching both keeps a file of lone CRs from rescanning for a far-off LF on every line.
  std::size_t nextCr_ = 0;
  std::size_t nextLf_ = 0;
  ByteView last_;  // the line at nextIndex_ - 1
};

}  // namespace quelbrin::cli
