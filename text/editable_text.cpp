#include "text/editable_text.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>

#include "text/line_join.h"
#include "text/line_splitter.h"

namespace quelbrin::text {
namespace {

using Position = EditableText::Position;

// Where `at`, after a step that made [a, b) into [a, c), now is: held to the step's start when
// `at` lay inside what it replaced (`toEnd`: to its end).
Position Across(Position at, Position a, Position b, Position c, bool toEnd) {
  if (at <= a) return at;
  if (at < b) return toEnd ? c : a;
  if (at.line == b.line) return {c.line, c.offset + (at.offset - b.offset)};
  return {at.line - b.line + c.line, at.offset};
}

// A change followed by a step that made [a, b) into [a, c): what both changed.
EditableText::Change Then(const EditableText::Change& change, Position a, Position b, Position c) {
  return {std::min(Across(change.from, a, b, c, false), a),
          std::max(Across(change.to, a, b, c, true), c), change.caret};
}

}  // namespace

// Splits the bytes of an edit into the added store: the break before the edited lines, the
// bytes the edit keeps of its first line, the new bytes, those it keeps of its last line and the
// break after it, fed in turn, so that a CR at the end of one and an LF at the start of the next
// are one break. The breaks fed at the ends only show how the new lines join their neighbours:
// the empty "lines" outside them are not stored.
class EditableText::Splitter {
 public:
  Splitter(LineStore& store, std::vector<Break>& breaks, bool breakFirst)
      : store_(store), breaks_(breaks), breakFirst_(breakFirst) {}

  void Feed(std::string_view block) {
    if (block.empty()) return;
    std::size_t pos = 0;
    if (pendingCr_) {
      pendingCr_ = false;
      const bool lf = block[0] == '\n';
      EndLine(lf ? Break::CrLf : Break::Cr);
      pos = lf ? 1 : 0;
    }
    for (;;) {
      const std::size_t brk = FindBreak(block, pos);
      Add(block.substr(pos, brk - pos));
      if (brk == block.size()) return;
      if (block[brk] == '\n') {
        EndLine(Break::Lf);
        pos = brk + 1;
      } else if (brk + 1 == block.size()) {
        pendingCr_ = true;  // the next block may bring its LF
        return;
      } else if (block[brk + 1] == '\n') {
        EndLine(Break::CrLf);
        pos = brk + 2;
      } else {
        EndLine(Break::Cr);
        pos = brk + 1;
      }
    }
  }

  // Where the bytes fed so far end: a line counted from the first fed, and an offset. A CR
  // has ended its line whether or not an LF follows it.
  Position Here() const { return pendingCr_ ? Position{line_ + 1, 0} : Position{line_, offset_}; }

  // `breakLast`: the last bytes fed were the break after the edited lines.
  void Finish(bool breakLast) {
    if (pendingCr_) {
      pendingCr_ = false;
      EndLine(Break::Cr);
    }
    assert(!breakLast || offset_ == 0);
    // The text's last line: its break is none, kept as CR LF until a line follows it.
    if (!breakLast) EndLine(Break::CrLf);
  }

  std::size_t Lines() const { return lines_; }
  std::size_t Bytes() const { return bytes_; }
  std::size_t Longest() const { return longest_; }
  std::size_t LastLength() const { return lastLength_; }
  // The break fed first as it now is: it may have joined an LF after it.
  Break FirstBreak() const { return firstBreak_; }

 private:
  void Add(std::string_view bytes) {
    if (bytes.empty()) return;
    assert(!(breakFirst_ && line_ == 0));
    store_.AppendToLine(bytes);
    offset_ += bytes.size();
  }

  void EndLine(Break kind) {
    if (breakFirst_ && line_ == 0) {
      firstBreak_ = kind;
    } else {
      store_.AppendLine({});
      breaks_.push_back(kind);
      ++lines_;
      bytes_ += offset_;
      longest_ = std::max(longest_, offset_);
      lastLength_ = offset_;
    }
    ++line_;
    offset_ = 0;
  }

  LineStore& store_;
  std::vector<Break>& breaks_;
  const bool breakFirst_;
  bool pendingCr_ = false;
  std::size_t line_ = 0;
  std::size_t offset_ = 0;
  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
  std::size_t longest_ = 0;
  std::size_t lastLength_ = 0;
  Break firstBreak_ = Break::CrLf;
};

EditableText::EditableText() { Clear(); }

std::size_t EditableText::PieceOf(std::size_t line) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), line) -
                                  starts_.begin()) -
         1;
}

std::string_view EditableText::Line(std::size_t index) const {
  const std::size_t p = PieceOf(index);
  const Piece& piece = pieces_[p];
  return StoreOf(piece).Line(piece.first + (index - starts_[p]));
}

// Lines of the text as they were, read through copies of its table of pieces from snapshots of
// its two stores, which only ever grow.
class EditableText::Shared final : public LineSource {
 public:
  Shared(const EditableText& text, std::size_t first, std::size_t count)
      : loaded_(text.loaded_.Snapshot(0, text.loaded_.LineCount())),
        added_(text.added_.Snapshot(0, text.added_.LineCount())),
        first_(first),
        count_(count) {
    const std::size_t from = text.PieceOf(first);
    const std::size_t to = count == 0 ? from : text.PieceOf(first + count - 1) + 1;
    pieces_.assign(text.pieces_.begin() + static_cast<std::ptrdiff_t>(from),
                   text.pieces_.begin() + static_cast<std::ptrdiff_t>(to));
    starts_.assign(text.starts_.begin() + static_cast<std::ptrdiff_t>(from),
                   text.starts_.begin() + static_cast<std::ptrdiff_t>(to));
  }

  std::size_t LineCount() const override { return count_; }

  std::string_view Line(std::size_t index) const override {
    const std::size_t line = first_ + index;
    const std::size_t p = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), line) - starts_.begin() - 1);
    const Piece& piece = pieces_[p];
    return (piece.added ? *added_ : *loaded_).Line(piece.first + (line - starts_[p]));
  }

 private:
  std::shared_ptr<const LineSource> loaded_;
  std::shared_ptr<const LineSource> added_;
  std::vector<Piece> pieces_;
  std::vector<std::size_t> starts_;  // the first line of each piece, in the text's numbering
  std::size_t first_;
  std::size_t count_;
};

std::shared_ptr<const LineSource> EditableText::Snapshot(std::size_t first,
                                                         std::size_t count) const {
  return std::make_shared<Shared>(*this, first, count);
}

EditableText::Position EditableText::End() const {
  const std::size_t last = LineCount() - 1;
  return {last, Line(last).size()};
}

EditableText::Break EditableText::BreakAfter(std::size_t line) const {
  const std::size_t p = PieceOf(line);
  const Piece& piece = pieces_[p];
  const std::size_t k = line - starts_[p];
  if (k + 1 == piece.count) return piece.last;
  return piece.added ? breaks_[piece.first + k] : Break::CrLf;
}

EditableText::Position EditableText::Held(Position at) const {
  if (at.line >= LineCount()) return End();
  return {at.line, std::min(at.offset, Line(at.line).size())};
}

template <typename Each>
void EditableText::ForEachLine(std::size_t first, std::size_t end, Each&& each) const {
  if (first >= end) return;
  for (std::size_t p = PieceOf(first), line = first; line < end; ++p) {
    const Piece& piece = pieces_[p];
    const LineStore& store = StoreOf(piece);
    const std::size_t stop = std::min(end, starts_[p] + piece.count);
    for (; line < stop; ++line) each(store.Line(piece.first + (line - starts_[p])));
  }
}

void EditableText::MeasureLongest() {
  std::size_t longest = 0;
  ForEachLine(0, LineCount(),
              [&longest](std::string_view line) { longest = std::max(longest, line.size()); });
  longest_ = longest;
  longestExact_ = true;
}

void EditableText::Load(LineStore&& lines) {
  loaded_ = std::move(lines);
  added_ = LineStore();
  breaks_ = {};
  pieces_.clear();
  if (loaded_.LineCount() > 0) {
    pieces_.push_back({0, loaded_.LineCount(), false, Break::CrLf});
  } else {
    added_.AppendLine({});
    breaks_.push_back(Break::CrLf);
    pieces_.push_back({0, 1, true, Break::CrLf});
  }
  starts_ = {0, pieces_.front().count};
  bytes_ = loaded_.ByteCount();
  longest_ = loaded_.LongestLine();
  longestExact_ = true;
  Reset();
}

void EditableText::Clear() { Load(LineStore()); }

void EditableText::Reset() {
  history_ = {};
  done_ = 0;
  groupOpen_ = false;
  ++revision_;
}

EditableText::Change EditableText::Replace(Position from, Position to, std::string_view bytes) {
  from = Held(from);
  to = Held(to);
  if (to < from) std::swap(from, to);
  if (from == to && bytes.empty()) return {from, from, from};
  const std::size_t fl = from.line;
  const std::size_t tl = to.line;
  const bool hasBefore = fl > 0;
  const bool hasAfter = tl + 1 < LineCount();
  const Break before = hasBefore ? BreakAfter(fl - 1) : Break::CrLf;
  const Break after = hasAfter ? BreakAfter(tl) : Break::CrLf;
  static constexpr std::string_view kBreakBytes[] = {kLineBreak, "\r", "\n"};

  Step step;
  ForEachLine(fl, tl + 1, [&step](std::string_view line) {
    step.removedBytes += line.size();
    step.removedLongest = std::max(step.removedLongest, line.size());
  });

  // The new lines: what the edit keeps of its first and last line around the new bytes, split
  // with the breaks on either side, which they may join.
  const std::size_t firstAdded = added_.LineCount();
  Splitter split(added_, breaks_, hasBefore);
  if (hasBefore) split.Feed(kBreakBytes[static_cast<int>(before)]);
  split.Feed(Line(fl).substr(0, from.offset));
  split.Feed(bytes);
  const Position here = split.Here();
  split.Feed(Line(tl).substr(to.offset));
  if (hasAfter) split.Feed(kBreakBytes[static_cast<int>(after)]);
  split.Finish(hasAfter);

  const std::size_t count = split.Lines();
  const Break newBefore = hasBefore ? split.FirstBreak() : Break::CrLf;
  const bool beforeJoined = hasBefore && newBefore != before;
  // No new line at all: the edit left nothing between a CR and an LF, now one break.
  const bool afterJoined = hasAfter && (count == 0 || breaks_.back() != after);
  assert(count > 0 || (hasBefore && hasAfter));

  step.from = from;
  step.oldEnd = to;
  step.oldCaret = to;
  step.newCaret = {fl + here.line - (hasBefore ? 1 : 0), here.offset};
  step.newEnd = step.newCaret;
  if (afterJoined) {
    // The new text's end is before the break the last new line now shares with the next line,
    // so that what follows it is what followed the old text's end.
    if (count > 0) {
      step.newEnd = {fl + count - 1, split.LastLength()};
    } else {
      step.newEnd = {fl - 1, Line(fl - 1).size()};
      step.from = step.newEnd;
    }
  }
  step.insertedBytes = split.Bytes();
  step.insertedLongest = split.Longest();

  // The pieces the edit touches, and what takes their place: what is left of the first
  // before the edited lines (with the break after it as it now is), the new lines, and what is
  // left of the last after them.
  const std::size_t p0 = PieceOf(beforeJoined ? fl - 1 : fl);
  const std::size_t p1 = PieceOf(tl);
  step.at = p0;
  step.pieces.assign(pieces_.begin() + static_cast<std::ptrdiff_t>(p0),
                     pieces_.begin() + static_cast<std::ptrdiff_t>(p1 + 1));
  step.removedCount = p1 + 1 - p0;
  if (starts_[p0] < fl) {
    Piece head = pieces_[p0];
    head.count = fl - starts_[p0];
    head.last = newBefore;
    step.pieces.push_back(head);
  }
  if (count > 0) step.pieces.push_back({firstAdded, count, true, breaks_.back()});
  const std::size_t p1End = starts_[p1] + pieces_[p1].count;
  if (tl + 1 < p1End) {
    Piece tail = pieces_[p1];
    tail.first += tl + 1 - starts_[p1];
    tail.count = p1End - (tl + 1);
    step.pieces.push_back(tail);
  }

  Apply(step, true);
  ++revision_;
  const Change change{step.from, step.newEnd, step.newCaret};
  Record(std::move(step));
  return change;
}

void EditableText::Splice(std::size_t at, std::size_t remove, const Piece* insert,
                          std::size_t count) {
  const auto pos = pieces_.begin() + static_cast<std::ptrdiff_t>(at);
  if (count >= remove) {
    std::copy(insert, insert + remove, pos);
    pieces_.insert(pos + static_cast<std::ptrdiff_t>(remove), insert + remove, insert + count);
  } else {
    std::copy(insert, insert + count, pos);
    pieces_.erase(pos + static_cast<std::ptrdiff_t>(count),
                  pos + static_cast<std::ptrdiff_t>(remove));
  }
  starts_.resize(pieces_.size() + 1);
  for (std::size_t p = at; p < pieces_.size(); ++p) starts_[p + 1] = starts_[p] + pieces_[p].count;
}

void EditableText::Apply(const Step& step, bool forward) {
  const Piece* removed = step.pieces.data();
  const Piece* inserted = removed + step.removedCount;
  const std::size_t insertedCount = step.pieces.size() - step.removedCount;
  if (forward) {
    Splice(step.at, step.removedCount, inserted, insertedCount);
    Account(step.removedBytes, step.removedLongest, step.insertedBytes, step.insertedLongest);
  } else {
    Splice(step.at, insertedCount, removed, step.removedCount);
    Account(step.insertedBytes, step.insertedLongest, step.removedBytes, step.removedLongest);
  }
}

void EditableText::Account(std::size_t goneBytes, std::size_t goneLongest, std::size_t newBytes,
                           std::size_t newLongest) {
  bytes_ = bytes_ - goneBytes + newBytes;
  if (newLongest >= longest_) {
    // A line as long as the bound is there: the bound is the longest line again.
    longest_ = newLongest;
    longestExact_ = true;
  } else if (goneLongest == longest_) {
    longestExact_ = false;  // the longest line may have been the only one that long
  }
}

void EditableText::Record(Step step) {
  if (groupDepth_ > 0 && groupOpen_) {
    history_.back().push_back(std::move(step));
    return;
  }
  history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(done_), history_.end());
  history_.emplace_back().push_back(std::move(step));
  done_ = history_.size();
  groupOpen_ = groupDepth_ > 0;
}

void EditableText::BeginGroup() {
  if (groupDepth_++ == 0) groupOpen_ = false;
}

void EditableText::EndGroup() {
  if (groupDepth_ > 0 && --groupDepth_ == 0) groupOpen_ = false;
}

std::optional<EditableText::Change> EditableText::Undo() {
  if (!CanUndo()) return std::nullopt;
  groupOpen_ = false;
  const std::vector<Step>& entry = history_[--done_];
  Change change;
  for (std::size_t i = entry.size(); i-- > 0;) {
    const Step& step = entry[i];
    Apply(step, false);
    change = i + 1 == entry.size() ? Change{step.from, step.oldEnd, {}}
                                   : Then(change, step.from, step.newEnd, step.oldEnd);
  }
  change.caret = entry.front().oldCaret;
  ++revision_;
  return change;
}

std::optional<EditableText::Change> EditableText::Redo() {
  if (!CanRedo()) return std::nullopt;
  groupOpen_ = false;
  const std::vector<Step>& entry = history_[done_++];
  Change change;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const Step& step = entry[i];
    Apply(step, true);
    change = i == 0 ? Change{step.from, step.newEnd, {}}
                    : Then(change, step.from, step.oldEnd, step.newEnd);
  }
  change.caret = entry.back().newCaret;
  ++revision_;
  return change;
}

void EditableText::Text(Position from, Position to, const Sink& sink) const {
  from = Held(from);
  to = Held(to);
  if (to < from) std::swap(from, to);
  std::string part;
  const auto put = [&](std::string_view bytes) {
    if (bytes.empty()) return;
    if (!part.empty() && part.size() + bytes.size() > kTextPartBytes) {
      sink(part);
      part.clear();
    }
    if (bytes.size() >= kTextPartBytes) {
      sink(bytes);  // a long line goes out as it is, without a copy
    } else {
      part += bytes;
    }
  };
  std::size_t line = from.line;
  ForEachLine(from.line, to.line + 1, [&](std::string_view text) {
    if (line > from.line) put(kLineBreak);
    const std::size_t begin = line == from.line ? from.offset : 0;
    const std::size_t end = line == to.line ? to.offset : text.size();
    put(text.substr(begin, end - begin));
    ++line;
  });
  if (!part.empty()) sink(part);
}

std::string EditableText::Text(Position from, Position to) const {
  std::string text;
  Text(from, to, [&text](std::string_view part) { text += part; });
  return text;
}

}  // namespace quelbrin::text
