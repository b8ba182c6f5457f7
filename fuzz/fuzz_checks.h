#pragma once
// What the fuzz targets check. Each check returns an empty string when every property
// holds, else a description of the first that failed; the fuzz targets crash on it and
// the regression test reports it.
#include <string>

#include "engine/bytes.h"

namespace quelbrin::fuzz {

// The engine's entry points on one line: the hot-loop forms agree with the plain ones,
// results stay within their bounds, classification stays within its range.
std::string CheckEngineLine(ByteView line);

// The whole command over `data` (its first byte picks the options, the rest is the
// input): the line views agree with SplitLoadedLines, the plain output equals what the
// run appends to a host of its own, a trace is printable ASCII.
std::string CheckDecodeCommand(ByteView data);

}  // namespace quelbrin::fuzz
