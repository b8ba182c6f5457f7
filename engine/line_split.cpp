#include "engine/line_split.h"

#include "text/line_splitter.h"

namespace quelbrin {
namespace {

std::vector<Bytes> Split(ByteView text, text::SplitOptions options) {
  std::vector<Bytes> lines;
  bool open = false;
  const auto piece = [&](ByteView bytes, bool ends) {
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
