/*
 * Puts a selection's two ends in order and turns them into columns of one line or into byte
 * offsets.
 */
#include "text/selection.h"

#include "text/display_text.h"
#include "text/line_source.h"

namespace quelbrin::text {
namespace {

// Column 0 is byte 0 in any text, so the line isn't fetched for it.
std::size_t ByteOffset(const LineSource& lines, TextPosition at) {
  return at.column > 0 ? DisplayUnitsBytes(lines.Line(at.line), static_cast<std::size_t>(at.column))
                       : 0;
}

}  // namespace

std::pair<int, int> Selection::ColumnsIn(std::size_t line, int length) const {
  const TextPosition start = Start();
  const TextPosition end = End();
  if (Empty() || line < start.line || line > end.line) return {0, 0};
  const int from = line == start.line ? start.column : 0;
  const int to = line == end.line ? end.column : length;
  return to > from ? std::pair{from, to} : std::pair{0, 0};
}

std::pair<Selection::BytePlace, Selection::BytePlace> Selection::Bytes(
    const LineSource& lines) const {
  const TextPosition start = Start();
  const TextPosition end = End();
  return {{start.line, ByteOffset(lines, start)}, {end.line, ByteOffset(lines, end)}};
}

}  // namespace quelbrin::text
