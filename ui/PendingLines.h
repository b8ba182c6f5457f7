#pragma once
// The lines an editor has been given but not yet shown: appended output, or a loaded file,
// one after another in one buffer with their ends. The display takes them from the front in
// slices (Took); they count as the editor's lines from the moment they are here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/bytes.h"

namespace quelbrin {

class PendingLines {
 public:
  // Lines still waiting for the display.
  std::size_t Count() const { return ends_.size() - first_; }
  // Every line the buffer holds, those the display took included while it keeps them.
  std::size_t Held() const { return ends_.size(); }
  // Bytes of every held line, without breaks.
  std::size_t HeldBytes() const { return data_.size(); }
  // Held line k, counted from the first line the buffer holds.
  ByteView Line(std::size_t k) const;
  // Waiting line i, counted from the first line not yet taken.
  ByteView Pending(std::size_t i) const { return Line(first_ + i); }

  // While the editor holds nothing but these lines (the output: emptied, then appended to,
  // never edited) the buffer keeps every line and answers for all of them; otherwise it lets
  // go of the lines the display has taken.
  bool AppendOnly() const { return appendOnly_; }
  void SetAppendOnly(bool on) { appendOnly_ = on; }

  void Append(ByteView line);
  // Room for `lines` more lines of `bytes` bytes in all, so that appending them never copies
  // what is already here.
  void Reserve(std::size_t lines, std::size_t bytes);
  // Replaces everything with lines already split: line k is bytes[ends[k-1], ends[k]).
  void Assign(Bytes bytes, std::vector<std::size_t> ends);
  // Forgets every line and gives back the memory.
  void Clear();
  // The display has taken the first `count` waiting lines.
  void Took(std::size_t count);

  // The lines of the next slice, given the current size, the lines the last slice took and
  // how long it took: scaled to take about `targetMs` when the last one filled the current
  // size or took longer, kept within [kMinSliceLines, most].
  static constexpr std::size_t kMinSliceLines = 200;
  static std::size_t NextSliceLines(std::size_t current, std::size_t lastLines, std::int64_t ms,
                                    std::int64_t targetMs, std::size_t most);

 private:
  Bytes data_;
  std::vector<std::size_t> ends_;
  // Lines before this one are in the display.
  std::size_t first_ = 0;
  bool appendOnly_ = true;
};

}  // namespace quelbrin
