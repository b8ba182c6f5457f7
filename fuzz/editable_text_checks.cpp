/*
 * Runs one stream of operations, decoded from arbitrary bytes, on the editable text and on a slow
 * reference, and reports the first difference as a message. The reference holds the text as one
 * string, finds the lines anew whenever it needs them and keeps a full snapshot for each history
 * step. After each operation the two texts are compared, a reported change is checked against the
 * text before it, and the revision must have moved just when the reference expects a change.
 */
#include "fuzz/editable_text_checks.h"

#include <algorithm>
#include <utility>

#include "text/line_split_reference.h"
#include "text/line_store.h"

namespace quelbrin::fuzz {
namespace {

using Change = text::EditableText::Change;

// Where `at` lies in text joined with CR LF, for lines of the given lengths.
template <typename Length>
std::size_t JoinedOffset(TextPosition at, Length length) {
  std::size_t offset = 0;
  for (std::size_t line = 0; line < at.line; ++line) offset += length(line) + 2;
  return offset + at.offset;
}

bool InText(const text::EditableText& model, TextPosition at) {
  return at.line < model.LineCount() && at.offset <= model.Line(at.line).size();
}

std::string Where(TextPosition at) {
  return "(" + std::to_string(at.line) + ", " + std::to_string(at.offset) + ")";
}

}  // namespace

void PlainText::Load(const std::vector<Bytes>& lines) {
  raw_.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) raw_ += "\r\n";
    raw_ += lines[i];
  }
  // The only snapshot is the loaded text itself, so there is nothing to undo. depth_ is left as it
  // was: a group begun before the load goes on, but its next edit opens a new step.
  states_ = {State{raw_, {}, {}}};
  current_ = 0;
  open_ = false;
}

std::vector<Bytes> PlainText::Lines() const {
  std::vector<Bytes> lines = text::SplitReference(raw_);
  if (lines.empty()) lines.emplace_back();  // the empty text is one empty line
  return lines;
}

// Whatever break raw_ holds, a lone CR, a lone LF or both, comes out as CR LF, so offsets into
// this text are not offsets into raw_.
Bytes PlainText::Joined() const {
  const std::vector<Bytes> lines = Lines();
  Bytes joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  return joined;
}

// Each line's bytes in the raw text, found a byte at a time.
std::vector<PlainText::Span> PlainText::Spans() const {
  std::vector<Span> spans;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    if (raw_[i] != '\r' && raw_[i] != '\n') continue;
    spans.push_back({begin, i});
    // A CR with an LF after it is one break: "a\r\nb" gives the spans 0 to 1 and 3 to 4.
    if (raw_[i] == '\r' && i + 1 < raw_.size() && raw_[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  spans.push_back({begin, raw_.size()});
  return spans;
}

// Moves a position into the text: one past the last line goes to the end of the text, one past a
// line's end to that end. Offset needs a position that has been through here, since it indexes
// without a check.
TextPosition PlainText::Held(TextPosition at) const {
  const std::vector<Span> spans = Spans();
  if (at.line >= spans.size()) return {spans.size() - 1, spans.back().end - spans.back().begin};
  const Span& span = spans[at.line];
  return {at.line, std::min(at.offset, span.end - span.begin)};
}

std::size_t PlainText::Offset(TextPosition at) const { return Spans()[at.line].begin + at.offset; }

TextPosition PlainText::At(std::size_t offset) const {
  const std::vector<Span> spans = Spans();
  for (std::size_t line = 0; line < spans.size(); ++line) {
    if (offset < spans[line].begin) return {line, 0};  // inside the break before the line
    if (offset <= spans[line].end) return {line, offset - spans[line].begin};
  }
  return {spans.size() - 1, spans.back().end - spans.back().begin};
}

Bytes PlainText::Text(TextPosition from, TextPosition to) const {
  from = Held(from);
  to = Held(to);
  if (to < from) std::swap(from, to);
  // Held counts lines with Spans and this lookup with SplitReference, so both must split raw_
  // alike.
  const std::vector<Bytes> lines = Lines();
  const auto length = [&lines](std::size_t line) { return lines[line].size(); };
  const std::size_t begin = JoinedOffset(from, length);
  return Joined().substr(begin, JoinedOffset(to, length) - begin);
}

TextPosition PlainText::Replace(TextPosition from, TextPosition to, ByteView bytes) {
  from = Held(from);
  to = Held(to);
  if (to < from) std::swap(from, to);
  if (from == to && bytes.empty()) return from;
  const std::size_t begin = Offset(from);
  raw_.replace(begin, Offset(to) - begin, bytes);
  // The caret is looked up in the text after the edit, because new bytes can merge with a
  // neighbouring break: an LF put at (1, 0) of "a\rb" completes a CR LF, so the text still has two
  // lines and the caret is (1, 0) again.
  const TextPosition caret = At(begin + bytes.size());
  // Later edits of a group overwrite its one snapshot, so the group is undone as a whole:
  // undoCaret stays that of the first edit, redoCaret follows the last. open_ is true only while
  // the current state is the newest, which makes back() the right one.
  if (depth_ > 0 && open_) {
    states_.back().raw = raw_;
    states_.back().redoCaret = caret;
  } else {
    states_.resize(current_ + 1);
    states_.push_back({raw_, to, caret});
    ++current_;
    open_ = depth_ > 0;
  }
  return caret;
}

void PlainText::BeginGroup() {
  if (depth_++ == 0) open_ = false;
}

void PlainText::EndGroup() {
  if (depth_ > 0 && --depth_ == 0) open_ = false;
}

std::optional<TextPosition> PlainText::Undo() {
  if (!CanUndo()) return std::nullopt;
  open_ = false;
  // The caret belongs to the step being undone, so it is read before current_ moves back; Redo
  // moves first and reads the state it enters.
  const TextPosition caret = states_[current_].undoCaret;
  raw_ = states_[--current_].raw;
  return caret;
}

std::optional<TextPosition> PlainText::Redo() {
  if (!CanRedo()) return std::nullopt;
  open_ = false;
  raw_ = states_[++current_].raw;
  return states_[current_].redoCaret;
}

std::string CompareText(const text::EditableText& model, const PlainText& plain) {
  const std::vector<Bytes> lines = plain.Lines();
  if (model.LineCount() != lines.size()) {
    return "the model has " + std::to_string(model.LineCount()) + " lines, the reference " +
           std::to_string(lines.size());
  }
  std::size_t bytes = 0;
  std::size_t longest = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (model.Line(k) != lines[k]) return "line " + std::to_string(k) + " differs";
    bytes += lines[k].size();
    longest = std::max(longest, lines[k].size());
  }
  if (model.ByteCount() != bytes) return "the byte count is wrong";
  // LongestLine may be an upper bound until LongestIsExact holds: too high passes here, too low
  // never does.
  if (model.LongestLine() < longest) return "the longest line is longer than the model says";
  if (model.LongestIsExact() && model.LongestLine() != longest) {
    return "the longest line is not as long as the model says it exactly is";
  }
  if (model.Text({}, model.End()) != plain.Joined()) return "the whole text differs";
  if (model.CanUndo() != plain.CanUndo()) return "CanUndo differs";
  if (model.CanRedo() != plain.CanRedo()) return "CanRedo differs";
  return {};
}

std::string CheckChange(const Bytes& before, const text::EditableText& model,
                        const Change& change) {
  if (!InText(model, change.from) || !InText(model, change.to) || !InText(model, change.caret)) {
    return "a change's position lies outside the text";
  }
  if (change.to < change.from) return "a change ends before it begins";
  const auto length = [&model](std::size_t line) { return model.Line(line).size(); };
  const Bytes after = model.Text({}, model.End());
  const std::size_t from = JoinedOffset(change.from, length);
  const std::size_t to = JoinedOffset(change.to, length);
  // Positions refer to the text after the change. Putting X at (0, 1) of "ab" gives "aXb" with
  // from 1 and to 2: one byte is kept at the end, and the old text must have that byte after its
  // first. A range wider than the real change passes too.
  const std::size_t kept = after.size() - to;
  // Comparing with what is left after from avoids a wrap below zero and makes sure the two kept
  // ends do not overlap in the old text.
  if (from > before.size() || kept > before.size() - from) {
    return "a change " + Where(change.from) + " to " + Where(change.to) +
           " keeps more than the text had";
  }
  if (after.compare(0, from, before, 0, from) != 0) {
    return "the text before a change's start " + Where(change.from) + " changed";
  }
  if (after.compare(to, kept, before, before.size() - kept, kept) != 0) {
    return "the text after a change's end " + Where(change.to) + " changed";
  }
  return {};
}

std::string CheckEditableText(ByteView data) {
  text::EditableText model;
  PlainText plain;
  std::size_t at = 0;
  // Once the input is used up this gives 0, so an operation begun on the last bytes still
  // completes and the loop then ends.
  const auto next = [&]() -> std::size_t {
    return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0;
  };
  // A position, sometimes past a line's end or past the last line, which are held to the text.
  const auto pick = [&]() -> TextPosition {
    const std::size_t high = next();
    const std::size_t line = (high << 8 | next()) % (model.LineCount() + 1);
    const std::size_t length = line < model.LineCount() ? model.Line(line).size() : 0;
    return {line, next() % (length + 2)};
  };
  // Mostly breaks and a few letters, so that breaks meet each other and lines join and split.
  const auto bytes = [&]() {
    const std::size_t size = next();
    Bytes text(size < 200 ? size % 6 : size % 64, '\0');
    for (char& c : text) {
      const std::size_t b = next();
      constexpr char kBytes[] = {'\r', '\n', '\r', '\n', 'a', 'b', '\0'};
      c = b % 8 < 7 ? kBytes[b % 8] : static_cast<char>(b);
    }
    return text;
  };

  while (at < data.size()) {
    const Bytes before = model.Text({}, model.End());
    const std::uint64_t revision = model.Revision();
    bool changes = false;
    std::optional<Change> change;
    std::string failed;
    // 0 to 8 replace, 9 and 10 undo, 11 and 12 redo, 13 and 14 begin and end a group, and 15 takes
    // a further byte to choose among the rest.
    const std::size_t op = next() % 16;
    if (op < 9) {
      const TextPosition from = pick();
      const std::size_t shape = next();
      TextPosition to = from;
      if (shape % 4 == 0) {
        to = pick();
      } else {
        to.offset += shape / 4 % 8;  // a few bytes of the same line, or past its end
      }
      const Bytes text = bytes();
      // Worked out before the edit, since Held looks at the text as it is now. Two different
      // positions past the same line's end are held to one, and replacing nothing with nothing is
      // no change.
      changes = plain.Held(from) != plain.Held(to) || !text.empty();
      const TextPosition caret = plain.Replace(from, to, text);
      change = model.Replace(from, to, text);
      if (change->caret != caret) failed = "Replace puts the caret elsewhere";
    } else if (op < 13) {
      const bool undo = op < 11;
      changes = undo ? plain.CanUndo() : plain.CanRedo();
      const std::optional<TextPosition> caret = undo ? plain.Undo() : plain.Redo();
      change = undo ? model.Undo() : model.Redo();
      if (change.has_value() != caret.has_value()) {
        failed = "Undo or Redo did something the reference did not, or nothing";
      } else if (caret && change->caret != *caret) {
        failed = "Undo or Redo puts the caret elsewhere";
      }
    } else if (op == 13) {
      plain.BeginGroup();
      model.BeginGroup();
    } else if (op == 14) {
      plain.EndGroup();
      model.EndGroup();
    } else {
      const std::size_t what = next();
      if (what % 4 == 0) {
        plain.Clear();
        model.Clear();
        changes = true;
      } else if (what % 4 == 1) {
        // A file or a drop: bytes split by a store in blocks, as Open reads them.
        text::SplitOptions options;
        if (what & 4) options.finalBreak = text::FinalBreak::EndsLastLine;
        options.endAtNul = (what & 8) != 0;
        // Blocks of 1 to 16 bytes can part a CR from its LF, which must not alter the lines the
        // reference gets from the whole file.
        const std::size_t block = what / 16 + 1;
        const ByteView file = data.substr(std::min(at, data.size()), next() % 48);
        at += file.size();
        text::LineStore store(options);
        for (std::size_t from = 0; from < file.size(); from += block) {
          store.AppendText(file.substr(from, block));
        }
        store.EndText();
        plain.Load(text::SplitReference(file, options));
        model.Load(std::move(store));
        changes = true;
      } else if (what % 4 == 2) {
        model.MeasureLongest();
        if (!model.LongestIsExact()) failed = "the longest line is not exact once measured";
      } else {
        const TextPosition from = pick();
        const TextPosition to = pick();
        if (model.Text(from, to) != plain.Text(from, to)) failed = "a range's text differs";
      }
    }
    if (failed.empty()) failed = CompareText(model, plain);
    if (failed.empty() && change) failed = CheckChange(before, model, *change);
    if (failed.empty() && (model.Revision() != revision) != changes) {
      failed = changes ? "a change left the revision as it was" : "the revision changed alone";
    }
    if (!failed.empty()) return failed + " (after operation " + std::to_string(op) + ")";
  }
  return {};
}

}  // namespace quelbrin::fuzz
