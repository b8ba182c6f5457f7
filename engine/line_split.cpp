/*
 * Gathers the pieces the splitter hands out into whole lines; loaded data and dropped text differ
 * only in the options passed.
 */
#include "engine/line_split.h"

#include "text/line_splitter.h"

namespace quelbrin {
namespace {

std::vector<Bytes> Split(ByteView text, text::SplitOptions options) {
  std::vector<Bytes> lines;
  bool open = false;
  const auto piece = [&](ByteView bytes, bool ends) {
    // A piece that did not end its line leaves it open, and the next one extends it.
    if (!open) lines.emplace_back();
    lines.back() += bytes;
    open = !ends;
  };
  text::LineSplitter splitter(options);
  splitter.Feed(text, piece);
  splitter.Finish(piece);
  return lines;
}

}  // namespace

std::vector<Bytes> SplitLoadedLines(ByteView data) { return Split(data, {}); }

std::vector<Bytes> SplitTextLines(ByteView text) {
  return Split(text, {text::FinalBreak::EndsLastLine, true});
}

}  // namespace quelbrin
