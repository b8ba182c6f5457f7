#pragma once
// The line splitter and its scans against the plain reference, on any bytes cut anywhere.
#include <string>

#include "engine/bytes.h"

namespace quelbrin::fuzz {

// `data`'s first byte picks the options, the next four the lengths of the blocks the rest is
// fed in (cycled); the rest is the text. Empty when everything agrees with the reference.
std::string CheckLineSplit(ByteView data);

}  // namespace quelbrin::fuzz
