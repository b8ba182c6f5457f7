#pragma once
// Splitting a whole text into lines as the window does (text/line_splitter.h holds the rule).
#include <vector>

#include "engine/bytes.h"

namespace quelbrin {

// A file's bytes, as Open splits them: at CR LF, lone CR and lone LF; NUL bytes
// stay inside their line; a trailing break adds one more, empty, last line; no bytes, no lines.
std::vector<Bytes> SplitLoadedLines(ByteView data);

// A text dropped on the window: ends at its first NUL; split at CR LF, lone CR and lone LF;
// a break at the very end adds no empty line.
std::vector<Bytes> SplitTextLines(ByteView text);

}  // namespace quelbrin
