#pragma once
// A selection in a pane's lines, without Qt: where it was started (the anchor) and where the
// caret is, either before the other. Places count UTF-16 units of a line's display text, as the
// pane shows it (display_text.h); the bytes it covers come from the lines themselves.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <utility>

namespace quelbrin::text {

class LineSource;

// A place between two characters: a line and a UTF-16 unit of its display text.
struct TextPosition {
  std::size_t line = 0;
  int column = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
  friend std::strong_ordering operator<=>(const TextPosition&, const TextPosition&) = default;
};

struct Selection {
  TextPosition anchor;
  TextPosition caret;

  bool Empty() const { return anchor == caret; }
  TextPosition Start() const { return std::min(anchor, caret); }
  TextPosition End() const { return std::max(anchor, caret); }
  // Whether the character after `at` is selected.
  bool Selects(TextPosition at) const { return at >= Start() && at < End(); }
  // Whether `at` lies within the selection or at one of its ends.
  bool Spans(TextPosition at) const { return at >= Start() && at <= End(); }
  // The columns of `line` selected, [first, second), for a line `length` units long; an empty
  // range when none are.
  std::pair<int, int> ColumnsIn(std::size_t line, int length) const;

  // A place as a byte offset in its line of `lines`.
  struct BytePlace {
    std::size_t line = 0;
    std::size_t offset = 0;
    friend bool operator==(const BytePlace&, const BytePlace&) = default;
  };
  // The selection's ends, first the start, as byte offsets in the lines of `lines`, which
  // hold both ends' lines; a column inside a character takes the whole character.
  std::pair<BytePlace, BytePlace> Bytes(const LineSource& lines) const;
};

}  // namespace quelbrin::text
