#include "loaded_lines.h"

#include <cstring>

namespace quelbrin::cli {

LoadedLines::LoadedLines(ByteView data) : data_(data) {
  if (!data_.empty()) {
    // Every break starts one more line: each LF, and each CR not followed by an LF.
    std::size_t breaks = 0;
    for (std::size_t lf = 0; (lf = data_.find('\n', lf)) != ByteView::npos; ++lf) ++breaks;
    for (std::size_t cr = 0; (cr = data_.find('\r', cr)) != ByteView::npos; ++cr) {
      ++crs_;
      breaks += cr + 1 == data_.size() || data_[cr + 1] != '\n';
    }
    count_ = breaks + 1;
  }
  Rewind();
}

void LoadedLines::Rewind() {
  nextIndex_ = 0;
  pos_ = 0;
  nextCr_ = crs_ > 0 ? Find('\r') : data_.size();
  nextLf_ = Find('\n');
  last_ = {};
}

// The first `c` at or after pos_, or the end of the data.
std::size_t LoadedLines::Find(char c) const noexcept {
  if (pos_ >= data_.size()) return data_.size();
  const void* hit = std::memchr(data_.data() + pos_, c, data_.size() - pos_);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data_.data()) : data_.size();
}

// Gives the line at pos_ and moves behind its break.
ByteView LoadedLines::Next() {
  if (nextCr_ < pos_) nextCr_ = Find('\r');
  if (nextLf_ < pos_) nextLf_ = Find('\n');
  const std::size_t end = nextCr_ < nextLf_ ? nextCr_ : nextLf_;
  const ByteView line = data_.substr(pos_, end - pos_);
  if (end == data_.size()) {
    pos_ = data_.size() + 1;
  } else {
    pos_ = end + (end == nextCr_ && end + 1 < data_.size() && data_[end + 1] == '\n' ? 2 : 1);
  }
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
