#pragma once
// A line as the panes show it, stepped through one character at a time: every byte of code
// page 932 visible and none lost. A character of the code page shows as itself; a C0 control
// but TAB as its Control Picture (U+2400 + byte), DEL as U+2421, and 80 (a C1 control) and
// every byte that starts no character as U+F700 + byte, private use the table never gives.
// The panes take a line's length, its columns and its text from the same steps; the window
// makes its own strings of them only at its boundary (ui/QtBytes).
#include <cstddef>
#include <string_view>

namespace quelbrin::text {

// The character of bytes that are none.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFFu;

// One step through a line: a character of the code page, or one byte shown by a stand-in.
struct DisplayStep {
  char32_t shown = 0;                 // what the pane shows
  char32_t character = kNoCharacter;  // what the code page reads there, if anything
  std::size_t bytes = 1;              // 1, or 2 for a double-byte character
  // Encoding `shown` gives the same bytes back (a stand-in gives back its byte); not so for
  // codes the table encodes otherwise (ED 40, 87 90).
  bool exact = true;

  bool StandIn() const { return shown != character; }
  // UTF-16 units of `shown`.
  std::size_t Units() const { return shown >= 0x10000 ? 2 : 1; }
  // The code page's double-byte characters are its wide ones, its single bytes narrow, and a
  // stand-in shows one byte: a step takes as many columns as bytes.
  std::size_t Columns() const { return bytes; }
};

namespace detail {
DisplayStep StepAbove7F(std::string_view bytes);
}

// The step at the start of `bytes`, which must not be empty.
inline DisplayStep StepDisplay(std::string_view bytes) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b >= 0x80) return detail::StepAbove7F(bytes);
  // The code page's single bytes below 80 are ASCII.
  DisplayStep step;
  step.character = b;
  if (b == 0x7F) {
    step.shown = 0x2421;
  } else if (b < 0x20 && b != '\t') {
    step.shown = 0x2400 + b;
  } else {
    step.shown = b;
  }
  return step;
}

// Calls `f(step)` for every step of `line`.
template <typename F>
void ForEachDisplayStep(std::string_view line, F&& f) {
  while (!line.empty()) {
    const DisplayStep step = StepDisplay(line);
    f(step);
    line.remove_prefix(step.bytes);
  }
}

// The length of the display text of `line`, in UTF-16 units.
std::size_t DisplayLength(std::string_view line);
// The columns `line` takes, a TAB up to the next multiple of `tabWidth`.
std::size_t DisplayColumns(std::string_view line, std::size_t tabWidth);
// How many bytes of `line` the first `units` UTF-16 units of its display text show; a unit in
// the middle of a character takes the whole character.
std::size_t DisplayUnitsBytes(std::string_view line, std::size_t units);

// The byte a stand-in shows, or -1 for any other character.
constexpr int StandInByte(char32_t c) {
  if (c >= 0x2400 && c < 0x2420) return static_cast<int>(c - 0x2400);
  if (c == 0x2421) return 0x7F;
  if (c >= 0xF780 && c <= 0xF7FF) return static_cast<int>(c - 0xF700);
  return -1;
}
constexpr bool IsStandIn(char32_t c) { return StandInByte(c) >= 0; }

}  // namespace quelbrin::text
