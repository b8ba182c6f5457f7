/*
 * Lines lie back to back in data_, and ends_ holds the offset just past each one, so a line is the
 * span between two neighbouring ends. Taking lines only moves first_ until enough are taken to be
 * worth erasing.
 */
#include "ui/PendingLines.h"

#include <algorithm>
#include <utility>

namespace quelbrin {

ByteView PendingLines::Line(std::size_t k) const {
  const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
  return ByteView(data_).substr(begin, ends_[k] - begin);
}

void PendingLines::Append(ByteView line) {
  data_.append(line);
  ends_.push_back(data_.size());
}

void PendingLines::Reserve(std::size_t lines, std::size_t bytes) {
  data_.reserve(data_.size() + bytes);
  ends_.reserve(ends_.size() + lines);
}

void PendingLines::Assign(Bytes bytes, std::vector<std::size_t> ends) {
  data_ = std::move(bytes);
  ends_ = std::move(ends);
  first_ = 0;
}

void PendingLines::Clear() {
  data_ = Bytes();
  ends_ = std::vector<std::size_t>();
  first_ = 0;
}

void PendingLines::Took(std::size_t count) {
  first_ += count;
  if (appendOnly_) return;
  if (Count() == 0) {
    // Keeps the memory for the lines that come next.
    data_.clear();
    ends_.clear();
    // With 10 lines held, taking 5 moves nothing; taking a sixth erases six and rebases the other
    // four ends to the shortened buffer. Waiting for more than half keeps small slices from
    // shifting the whole rest each time.
    first_ = 0;
  } else if (first_ * 2 > ends_.size()) {
    // Drops what the display holds now, so the buffer does not keep every line twice.
    const std::size_t base = ends_[first_ - 1];
    data_.erase(0, base);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(first_));
    for (std::size_t& end : ends_) end -= base;
    first_ = 0;
  }
}

std::size_t PendingLines::NextSliceLines(std::size_t current, std::size_t lastLines,
                                         std::int64_t ms, std::int64_t targetMs, std::size_t most) {
  if (lastLines == 0) return current;
  ms = std::max<std::int64_t>(1, ms);
  // A short slice that was quick says nothing about a full one.
  if (lastLines != current && ms <= targetMs) return current;
  const double lines = static_cast<double>(lastLines) * static_cast<double>(targetMs);
  // 1000 lines in 50 ms with a target of 25 ms give 500. The clamp needs `most` to be at least
  // kMinSliceLines.
  const auto scaled = static_cast<std::size_t>(lines / static_cast<double>(ms));
  return std::clamp(scaled, kMinSliceLines, most);
}

}  // namespace quelbrin
