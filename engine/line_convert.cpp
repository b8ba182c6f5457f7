/*
 * Decodes a line's percent escapes straight onto the end of the caller's output, guesses the
 * character code of the decoded bytes, and replaces them with Shift_JIS where that code needs
 * converting. Whatever was in the output before stays untouched, and an outcome without output
 * cuts it back to its old size. The error text is built separately, from the position and escape
 * kept in the result.
 */
#include "engine/line_convert.h"

#include "engine/cp932.h"
#include "engine/jconvex.h"
#include "engine/percent_decode.h"

namespace quelbrin {

LineResult ConvertLine(ByteView line, const LineSettings& settings, LineScratch& scratch,
                       Bytes& out) {
  LineResult result;
  if (line.empty()) {
    result.kind = LineKind::Empty;
    return result;
  }
  if (settings.backslashX && line.find('\\') != ByteView::npos) {
    scratch.line.assign(line);
    ReplaceBackslashX(scratch.line);
    // Positions now count in the rewritten copy, where each "\x" has become one byte: for
    // "\x41%zz" the failing escape is reported at 4.
    line = scratch.line;
  }

  const std::size_t base = out.size();
  out.resize(base + line.size());  // decoding never makes a line longer
  const DecodeResult decoded = PercentDecodeTo(line, out.data() + base);
  if (decoded.error != DecodeError::None) {
    out.resize(base);
    result.position = decoded.count + 1;
    if (decoded.error == DecodeError::InvalidEscape) {
      result.kind = LineKind::InvalidEscape;
      // An invalid escape, unlike a cut short one, has all three bytes before the line's end, so
      // the copy fills the array.
      line.copy(result.escape, 3, decoded.count);
    } else {
      result.kind = LineKind::CutShortEscape;
    }
    return result;
  }
  out.resize(base + decoded.count);
  result.endedAtNul = decoded.endedAtNul;
  const ByteView bytes(out.data() + base, decoded.count);

  // Converts the decoded bytes in place of themselves.
  const auto convert = [&](void (*append)(ByteView, Bytes&)) {
    // The decoded bytes are a view into `out`, so the converter must write elsewhere: growing
    // `out` while reading could move them.
    scratch.converted.clear();
    append(bytes, scratch.converted);
    out.resize(base);
    out += scratch.converted;
  };
  result.kind = LineKind::Converted;
  result.code = GuessCharCode(bytes);
  switch (result.code) {
    case CharCode::Ascii:
      result.codeName = kCodeAscii;
      break;
    case CharCode::Binary:
    case CharCode::Utf16LeBom:
    case CharCode::Utf16BeBom:
      result.kind = LineKind::NoOutput;
      out.resize(base);
      break;
    case CharCode::JisX0208:
    case CharCode::JisC6226:
      result.codeName = kCodeJis;
      convert(JisToSjisAppend);
      break;
    case CharCode::Euc:
      result.codeName = kCodeEuc;
      convert(EucToSjisAppend);
      break;
    case CharCode::Sjis:
      result.codeName = kCodeSjis;
      break;
    case CharCode::EucOrSjis:
      result.codeName = settings.preferredCode;
      // With any other preference, an empty one included, the decoded bytes stay as they are.
      if (settings.preferredCode == kCodeEuc) convert(EucToSjisAppend);
      break;
    case CharCode::Utf8Bom:
    case CharCode::Utf8:
      result.codeName = kCodeUtf8;
      convert(Utf8ToSjisAppend);
      break;
  }
  return result;
}

Bytes LineErrorMessage(const LineResult& result, Language language) {
  if (result.kind == LineKind::InvalidEscape) {
    return InvalidEscapeMessage(ByteView(result.escape, 3), result.position, language);
  }
  return CutShortEscapeMessage(result.position, language);
}

void ReplaceBackslashX(Bytes& line) {
  if (line.find('\\') == Bytes::npos) return;
  char* s = line.data();
  const std::size_t n = line.size();
  std::size_t r = 0;
  std::size_t w = 0;
  while (r < n) {
    const unsigned char b = Byte(s[r]);
    // Taking both bytes together keeps 95 5C 78 unchanged, though 5C 78 alone would read as "\x".
    if (cp932::IsLeadByte(b) && r + 1 < n) {
      s[w++] = s[r++];
      s[w++] = s[r++];
    } else if (b == '\\' && r + 1 < n && s[r + 1] == 'x') {
      s[w++] = '%';
      r += 2;
    } else {
      s[w++] = s[r++];
    }
  }
  line.resize(w);
}

}  // namespace quelbrin
