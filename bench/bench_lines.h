#pragma once
// Realistic input lines for the benchmarks: search URLs, form data, encoded paths and
// plain URLs, the Japanese in UTF-8, Shift_JIS, EUC-JP and ISO-2022-JP.
#include <vector>

#include "engine/bytes.h"

namespace quelbrin::bench {

enum class Encoding { Utf8, Sjis, Euc, Jis };

// Japanese text of the given encoding, percent-encoded into lines of about 150 bytes.
std::vector<Bytes> EncodedLines(Encoding encoding, int count);

// A mix of every kind and encoding, plus plain ASCII URLs, in a fixed order.
std::vector<Bytes> MixedLines(int count);

// Short Japanese phrases in the given encoding, not percent-encoded.
std::vector<Bytes> Phrases(Encoding encoding);

}  // namespace quelbrin::bench
