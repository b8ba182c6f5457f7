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

// Each vector path against the scalar one on `line`, placed in a 64-byte-aligned buffer at
// the offset its first byte picks (0-63): decoding, classification, the converters and the
// per-line core give the same bytes, errors and positions. Leaves the level as it found it.
std::string CheckSimdPaths(ByteView line);

// The whole command over `data` (its first byte picks the options, the rest is the
// input): the line views agree with SplitLoadedLines, the plain output equals what the
// run appends to a host of its own, a trace is printable ASCII.
std::string CheckDecodeCommand(ByteView data);

}  // namespace quelbrin::fuzz
