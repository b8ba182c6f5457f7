#pragma once
// The per-line core: one line in, its result out, as a value. It reads no process-wide
// value but the instruction set of its scans (which changes no result), calls no host and
// throws nothing of its own, so any caller (the window's run, a command on many threads)
// gets the same result for the same line and settings.
#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/errors.h"
#include "engine/jconvert.h"

namespace quelbrin {

// Code names shown to the user, which a converted line's result carries.
inline constexpr ByteView kCodeAscii = "ASCII";
inline constexpr ByteView kCodeJis = "ISO-2022-JP";
inline constexpr ByteView kCodeEuc = "EUC-JP";
inline constexpr ByteView kCodeSjis = "Shift_JIS";
inline constexpr ByteView kCodeUtf8 = "UTF-8";

// What a run reads afresh for every line.
struct LineSettings {
  bool backslashX = false;  // "\x" counts as "%"
  ByteView preferredCode;   // "EUC-JP", "Shift_JIS" or empty: the name of an undecided line
};

enum class LineKind : std::uint8_t {
  Converted,       // output bytes appended, with a code name
  Empty,           // an empty input line: one empty output line and no code name
  NoOutput,        // binary, or a UTF-16 byte-order mark: nothing appended
  InvalidEscape,   // a per-line error (EConvertError): nothing appended, the run goes on
  CutShortEscape,  // the error that ends a run (EWebBrokerException): nothing appended
};

struct LineResult {
  LineKind kind = LineKind::NoOutput;
  CharCode code = CharCode::Binary;  // the decoded line's class (Converted, NoOutput)
  ByteView codeName;                 // Converted: one of the code names, or preferredCode
  std::size_t position = 0;          // the errors: 1-based position of the failing '%'
  char escape[3] = {};               // InvalidEscape: the escape as it stands in the line
  bool endedAtNul = false;           // the line was read only up to its first NUL
};

// Buffers kept across lines so that the loop does not allocate.
struct LineScratch {
  Bytes line;
  Bytes converted;
};

// Converts `line` and appends its output bytes to `out` (only for Converted; `out` is
// left as it was for every other kind).
LineResult ConvertLine(ByteView line, const LineSettings& settings, LineScratch& scratch,
                       Bytes& out);

// The message of an InvalidEscape or CutShortEscape result, as the error is raised.
Bytes LineErrorMessage(const LineResult& result, Language language);

// Replaces every "\x" by "%", scanning by code page 932 characters so that a backslash
// that is the trail byte of a double-byte character starts no occurrence.
void ReplaceBackslashX(Bytes& line);

}  // namespace quelbrin
