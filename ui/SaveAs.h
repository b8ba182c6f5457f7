#pragma once
// Save As's writing of the output: its lines as they were when the save began, joined by CR LF,
// as they are or each byte read by the code page table as UTF-8.
#include <cstddef>
#include <memory>
#include <string>

#include "text/line_source.h"

class QWidget;

namespace quelbrin {

// Writes `lines` to `path` at once, the wait pointer up. Returns how many bytes started no
// character (UTF-8 only; each was written as U+FFFD). Raises what the writer raised.
std::size_t SaveLines(const std::string& path, const text::LineSource& lines, bool utf8);

// Writes `lines` to `path` a piece of at least `pieceBytes` at a time between events, behind a
// progress dialog over `parent` (after half a second) whose Cancel leaves the file as it was.
// False when the save was cancelled; otherwise `noChar` as SaveLines returns it. Raises what the
// writer raised.
bool SaveLinesInPieces(const std::string& path, std::shared_ptr<const text::LineSource> lines,
                       bool utf8, std::size_t pieceBytes, QWidget* parent, std::size_t& noChar);

}  // namespace quelbrin
