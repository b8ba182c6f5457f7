#include "cli/loaded_lines.h"

#include "text/line_splitter.h"

namespace quelbrin::cli {

LoadedLines::LoadedLines(ByteView data) : data_(data) {
  // Every break starts one more line.
  if (!data_.empty()) count_ = text::CountBreaks(data_) + 1;
  Rewind();
}

void LoadedLines::Rewind() {
  nextIndex_ = 0;
  pos_ = 0;
  last_ = {};
}

// Gives the line at pos_ and moves behind its break.
ByteView LoadedLines::Next() {
  const std::size_t end = text::FindBreak(data_, pos_);
  const ByteView line = data_.substr(pos_, end - pos_);
  pos_ = end == data_.size() ? data_.size() + 1 : text::SkipBreak(data_, end);
  ++nextIndex_;
  last_ = line;
  return line;
}

ByteView LoadedLines::Line(std::size_t index) {
  if (index >= count_) return {};
  if (index + 1 == nextIndex_) return last_;
  if (index < nextIndex_) Rewind();
  while (nextIndex_ < index) Next();
  return Next();
}

}  // namespace quelbrin::cli
