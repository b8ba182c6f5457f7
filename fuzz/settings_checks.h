#pragma once
// What the settings fuzz target checks, shared with the regression test like fuzz_checks.h.
#include <string>

#include "engine/bytes.h"

namespace quelbrin::fuzz {

// The settings file's reader and key writer on `data`: its first byte picks a key, the next
// one the length of a value that follows, the rest is the file as found. ParseIniInteger
// reads back every number in its two written forms; the settings read from the file stay
// within their bounds; after the key is written the reader gives the value written (cut at
// a line break, its ends trimmed as the reader trims them) and every other key as before.
// The same key and value on a FIFO, a link to an endless device or a folder in the file's
// place (picked by the input's length): nothing is read, and nothing is written there.
std::string CheckSettingsFile(ByteView data);

}  // namespace quelbrin::fuzz
