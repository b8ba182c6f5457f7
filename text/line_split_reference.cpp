/*
 * Splits text in one forward pass, copying each line out without its break.
 */
#include "text/line_split_reference.h"

namespace quelbrin::text {

std::vector<std::string> SplitReference(std::string_view text, SplitOptions options) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  bool lastWasBreak = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0' && options.endAtNul) break;
    any = true;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      lastWasBreak = true;
      // Steps over the LF of a CR LF, which would otherwise end a second, empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      lastWasBreak = false;
    }
  }
  // "a\n" gives "a" and an empty line under StartsEmptyLine, only "a" under EndsLastLine; without
  // bytes there are no lines.
  if (any && (!lastWasBreak || options.finalBreak == FinalBreak::StartsEmptyLine)) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quelbrin::text
