#pragma once
// The bytes of every line a view shows, the input's included, and the input set as Open sets
// it.
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "text/line_join.h"
#include "text/line_source.h"
#include "text/line_store.h"
#include "ui/LineView.h"

namespace quelbrin::test {

inline std::vector<Bytes> Lines(const LineView& view) {
  std::vector<Bytes> lines;
  if (const quelbrin::text::LineSource* source = view.Source()) {
    for (std::size_t i = 0; i < source->LineCount(); ++i) lines.emplace_back(source->Line(i));
  }
  return lines;
}

// The lines joined by CR LF, none after the last.
inline Bytes TextOf(const LineView& view) { return quelbrin::text::JoinLines(Lines(view)); }

// Replaces the window's input with `lines`, as Open does: no step of history.
template <typename Form>
void SetInput(Form& form, const std::vector<Bytes>& lines) {
  quelbrin::text::LineStore store;
  for (const Bytes& line : lines) store.AppendLine(line);
  form.LoadInput(std::move(store));
}

}  // namespace quelbrin::test
