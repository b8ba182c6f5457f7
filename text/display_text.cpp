/*
 * Decodes bytes from 80 up into display steps and measures lines by such steps. The header's
 * StepDisplay hands those bytes to StepAbove7F, and the three measuring functions all walk a line
 * through StepDisplay, so their lengths, columns and byte counts agree. The only shared state is a
 * lookup table built on first use.
 */
#include "text/display_text.h"

#include <algorithm>
#include <vector>

#include "engine/cp932.h"

namespace quelbrin::text {
namespace {

// Whether the table encodes the character of a code to the same bytes again, by code (a single
// byte, or lead << 8 | trail, from 80 up); asked per character, so worked out once.
const std::vector<unsigned char>& EncodesBack() {
  static const std::vector<unsigned char> table = [] {
    std::vector<unsigned char> back(0x10000, 0);
    Bytes again;
    auto check = [&](ByteView code, unsigned index) {
      char32_t cp = 0;
      // A pair whose first byte is a character by itself decodes to one byte, not two, so its
      // entry stays 0.
      if (cp932::DecodeChar(code, cp) != code.size() || cp == cp932::kNoChar) return;
      again.clear();
      cp932::AppendEncoded(cp, again);
      back[index] = again == code;
    };
    for (unsigned code = 0x80; code < 0x100; ++code) {
      const char one = static_cast<char>(code);
      check(ByteView(&one, 1), code);
    }
    for (unsigned code = 0x8100; code < 0x10000; ++code) {
      const char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      check(ByteView(two, 2), code);
    }
    return back;
  }();
  return table;
}

}  // namespace

DisplayStep detail::StepAbove7F(std::string_view bytes) {
  const unsigned char b = Byte(bytes[0]);
  char32_t cp = 0;
  DisplayStep step;
  step.bytes = cp932::DecodeChar(bytes, cp);
  if (cp == cp932::kNoChar) {
    step.shown = 0xF700 + b;
  } else if (cp == 0x80) {  // a C1 control, kept apart like the C0 ones
    step.character = cp;
    step.shown = 0xF700 + b;
  } else {
    step.character = step.shown = cp;
    // The second byte is read only when the decoder took two: ED 40 looks up entry ED40.
    step.exact = EncodesBack()[step.bytes == 2 ? b << 8 | Byte(bytes[1]) : b];
  }
  return step;
}

std::size_t DisplayLength(std::string_view line) {
  std::size_t length = 0;
  ForEachDisplayStep(line, [&length](const DisplayStep& step) { length += step.Units(); });
  return length;
}

std::size_t DisplayColumns(std::string_view line, std::size_t tabWidth) {
  std::size_t columns = 0;
  ForEachDisplayStep(line, [&](const DisplayStep& step) {
    // With tabWidth 8, a TAB at column 3 goes to 8 and one at 8 goes to 16; tabWidth must not be
    // 0.
    columns =
        step.character == '\t' ? (columns / tabWidth + 1) * tabWidth : columns + step.Columns();
  });
  return columns;
}

std::size_t DisplayUnitsBytes(std::string_view line, std::size_t units) {
  std::size_t at = 0;
  while (units > 0 && at < line.size()) {
    const DisplayStep step = StepDisplay(line.substr(at));
    at += step.bytes;
    // The minimum keeps the unsigned count from wrapping when one unit is left and the character
    // has two.
    units -= std::min(units, step.Units());
  }
  return at;
}

}  // namespace quelbrin::text
