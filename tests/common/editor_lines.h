#pragma once
// The bytes of every line an editor holds, lines still waiting for the display included, or
// a view shows.
#include <vector>

#include "engine/bytes.h"
#include "text/line_source.h"
#include "ui/LineView.h"
#include "ui/TextEditor.h"

namespace quelbrin::test {

inline std::vector<Bytes> Lines(const TextEditor& editor) {
  std::vector<Bytes> lines;
  for (int i = 0; i < editor.LineCount(); ++i) lines.push_back(editor.LineBytes(i));
  return lines;
}

inline std::vector<Bytes> Lines(const LineView& view) {
  std::vector<Bytes> lines;
  if (const quelbrin::text::LineSource* source = view.Source()) {
    for (std::size_t i = 0; i < source->LineCount(); ++i) lines.emplace_back(source->Line(i));
  }
  return lines;
}

}  // namespace quelbrin::test
