#pragma once
// The output's lines as the run appends them, in one buffer of their bytes with where each
// ends; the output's view reads them by number.
#include <cstddef>
#include <string_view>

#include "PendingLines.h"
#include "bytes.h"
#include "line_source.h"

class OutputLines : public quelbrin::text::LineSource {
 public:
  std::size_t LineCount() const override { return lines_.Held(); }
  std::string_view Line(std::size_t index) const override { return lines_.Line(index); }

  // One more last line, its bytes as they are (breaks and NUL bytes inside stay).
  void Append(quelbrin::ByteView line) { lines_.Append(line); }
  // Room for `lines` more lines of `bytes` bytes in all, so that a long run never copies the
  // lines it has appended to make room for more.
  void Reserve(std::size_t lines, std::size_t bytes) { lines_.Reserve(lines, bytes); }
  // Forgets every line and gives back the memory.
  void Clear() { lines_.Clear(); }
  // The lines joined by CR LF, none after the last: what Save As writes.
  quelbrin::Bytes TextBytes() const;

 private:
  quelbrin::PendingLines lines_;
};
