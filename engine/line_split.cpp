#include "engine/line_split.h"

#include <algorithm>
#include <cstring>

namespace quelbrin {
namespace {

// Calls `emit` for every line, the text after the last break included.
template <typename Emit>
void ForEachLine(ByteView data, Emit emit) {
  const char* s = data.data();
  const std::size_t n = data.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == '\n' || s[i] == '\r') {
      emit(data.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  emit(data.substr(start));
}

}  // namespace

std::vector<Bytes> SplitLoadedLines(ByteView data) {
  std::vector<Bytes> lines;
  if (data.empty()) return lines;
  ForEachLine(data, [&](ByteView line) { lines.emplace_back(line); });
  return lines;
}

std::vector<Bytes> SplitTextLines(ByteView text) {
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  std::vector<Bytes> lines;
  if (text.empty()) return lines;
  ForEachLine(text, [&](ByteView line) { lines.emplace_back(line); });
  // A break at the very end ends the last line; it does not start another.
  const char last = text.back();
  if (last == '\n' || last == '\r') lines.pop_back();
  return lines;
}

void LoadedLineBuffer::Add(ByteView block) {
  if (block.empty()) return;
  any_ = true;
  const char* s = block.data();
  const std::size_t n = block.size();
  std::size_t i = 0;
  if (afterCr_ && s[0] == '\n') i = 1;
  afterCr_ = false;
  std::size_t start = i;
  for (; i < n; ++i) {
    if (s[i] != '\n' && s[i] != '\r') continue;
    data_.append(s + start, i - start);
    longest_ = std::max(longest_, open_ + (i - start));
    open_ = 0;
    ends_.push_back(data_.size());
    if (s[i] == '\r') {
      if (i + 1 == n) {
        afterCr_ = true;
      } else if (s[i + 1] == '\n') {
        ++i;
      }
    }
    start = i + 1;
  }
  data_.append(s + start, n - start);
  open_ += n - start;
  longest_ = std::max(longest_, open_);
}

void LoadedLineBuffer::Finish() {
  if (any_) ends_.push_back(data_.size());
  any_ = false;
  open_ = 0;
  afterCr_ = false;
}

Bytes JoinLinesCrLf(const std::vector<Bytes>& lines) {
  Bytes text;
  std::size_t size = 0;
  for (const Bytes& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace quelbrin
