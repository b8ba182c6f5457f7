/*
 * Takes one conversion from the status reset back to idle. RunConversion warns when there is no
 * input and otherwise brackets ConvertLines with the progress calls. ConvertLines handles one line
 * at a time and hands text, status and line code to the host, which also supplies the options and
 * the stop flag. Events are pumped between lines, so host state can change during a run; the loop
 * therefore reads it again for the next line.
 */
#include "engine/conversion_run.h"

#include <cstring>

#include "engine/errors.h"

namespace quelbrin {

namespace {

void ConvertLines(ConvertHost& host, std::size_t n) {
  // Declared outside the loop so the buffers can be reused from line to line; `out` is therefore
  // cleared before each conversion.
  Bytes line;
  Bytes out;
  LineScratch scratch;
  for (std::size_t i = 0; i < n; ++i) {
    host.ReadInputLine(i, line);
    // A copy: the host may change the value while the line is shown.
    const Bytes preferredCode = host.PreferredCode;
    out.clear();
    const LineResult result =
        ConvertLine(line, {host.ConvertBackslashX, preferredCode}, scratch, out);
    switch (result.kind) {
      case LineKind::Converted:
        AddResultLine(host, result.codeName, out, i);
        host.NoteLineCode(LineCodeOf(result));
        break;
      case LineKind::Empty:
        host.AppendOutput(ByteView(), i);
        break;
      case LineKind::NoOutput:
        break;
      case LineKind::InvalidEscape:
        host.LineFailed(i);
        host.ShowError(
            FramedErrorText(LineErrorMessage(result, host.RunLanguage), host.RunLanguage));
        break;
      case LineKind::CutShortEscape:
        host.LineFailed(i);
        // Leaves through both handlers in RunConversion, which end the progress and return the
        // host to idle.
        throw EWebBrokerException(LineErrorMessage(result, host.RunLanguage));
    }
    host.PumpEvents();
    // Tested after the line is finished, so a Stop takes effect between lines; the progress step
    // of that line is skipped.
    if (host.StopRequested) break;
    host.StepProgress();
  }
}

bool InputIsEmpty(ConvertHost& host) {
  const std::size_t count = host.InputLineCount();
  // One empty line counts as no input, but two empty lines are converted.
  return count == 0 || (count == 1 && host.InputLine(0).empty());
}

}  // namespace

void ResetStatus(ConvertHost& host) {
  host.SetStatusText(ByteView());
  host.StopRequested = false;
}

void AddResultLine(ConvertHost& host, ByteView codeName, ByteView line, std::size_t inputIndex) {
  // Built on the stack: this runs once per line.
  char buffer[64];
  const ByteView prefix = StatusPrefix(host.RunLanguage);
  // The Japanese prefix is 12 bytes, so with "Shift_JIS" the text takes 21 of the 64; a longer
  // name falls back to strings.
  if (prefix.size() + codeName.size() <= sizeof buffer) {
    std::memcpy(buffer, prefix.data(), prefix.size());
    std::memcpy(buffer + prefix.size(), codeName.data(), codeName.size());
    host.AppendOutput(line, inputIndex);
    host.SetStatusText(ByteView(buffer, prefix.size() + codeName.size()));
  } else {
    const Bytes status = Bytes(prefix) + Bytes(codeName);
    host.AppendOutput(line, inputIndex);
    host.SetStatusText(status);
  }
}

LineCode LineCodeOf(const LineResult& result) {
  if (result.kind != LineKind::Converted) return LineCode::None;
  switch (result.code) {
    case CharCode::Ascii:
      return LineCode::Ascii;
    case CharCode::JisX0208:
    case CharCode::JisC6226:
      return LineCode::Jis;
    case CharCode::Euc:
      return LineCode::Euc;
    case CharCode::Sjis:
      return LineCode::Sjis;
    case CharCode::Utf8:
    case CharCode::Utf8Bom:
      return LineCode::Utf8;
    case CharCode::EucOrSjis:
      // The bytes fit both codes, so the name in the result decides; any other name gives None.
      if (result.codeName == kCodeEuc) return LineCode::EucByPreference;
      if (result.codeName == kCodeSjis) return LineCode::SjisByPreference;
      return LineCode::None;
    case CharCode::Binary:
    case CharCode::Utf16LeBom:
    case CharCode::Utf16BeBom:
      break;
  }
  return LineCode::None;
}

void ConvertHost::SetPreferredCode(bool eucFirst) {
  PreferredCode = eucFirst ? kCodeEuc : kCodeSjis;
}

Bytes FramedErrorText(ByteView message, Language language) {
  Bytes text(MessageText(MessageId::RunAborted, language));
  text += "\r\n\r\n";
  text += MessageText(MessageId::AbortReason, language);
  text += "\r\n[ ";
  text += message;
  text += " ]";
  return text;
}

void RunConversion(ConvertHost& host) {
  ResetStatus(host);
  host.SplitStatusPanels();
  // The window returns to idle however the run ends: warning, last line, Stop or an error.
  const auto returnToIdle = [&host] {
    host.SetRunning(false);
    host.StopRequested = false;
  };
  try {
    if (InputIsEmpty(host)) {
      host.ShowWarning(EmptyInputWarning(host.RunLanguage));
    } else {
      host.SetRunning(true);
      // Reached only with input, so a run that just warns does not clear the earlier output.
      host.ClearOutput();
      const std::size_t n = host.InputLineCount();  // read once: later edits do not extend the run
      host.BeginProgress(n);
      try {
        ConvertLines(host, n);
      } catch (...) {
        // Keeps BeginProgress and EndProgress paired when a line throws; the rethrow then reaches
        // the outer handler.
        host.EndProgress();
        throw;
      }
      host.EndProgress();
    }
  } catch (...) {
    returnToIdle();
    throw;
  }
  returnToIdle();
}

}  // namespace quelbrin
