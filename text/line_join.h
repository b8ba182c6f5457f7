#pragma once
// How the window puts lines together into one text: CR LF between two lines, none after the
// last. Save As writes the output so, and the input's text gives a range so (Copy, a drag).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_source.h"

namespace quelbrin::text {

inline constexpr std::string_view kLineBreak = "\r\n";

// The `count` lines that `line(k)` gives, joined.
template <typename LineAt>
std::string JoinLines(std::size_t count, const LineAt& line) {
  std::size_t size = 0;
  for (std::size_t k = 0; k < count; ++k) size += std::string_view(line(k)).size();
  std::string text;
  text.reserve(size + (count > 0 ? (count - 1) * kLineBreak.size() : 0));
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += kLineBreak;
    text += line(k);
  }
  return text;
}

inline std::string JoinLines(const LineSource& lines) {
  return JoinLines(lines.LineCount(), [&lines](std::size_t k) { return lines.Line(k); });
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
  return JoinLines(lines.size(),
                   [&lines](std::size_t k) -> const std::string& { return lines[k]; });
}

}  // namespace quelbrin::text
