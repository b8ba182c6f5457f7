#include "engine/conversion_run.h"

#include <cstring>

#include "engine/errors.h"

namespace quelbrin {

bool StopRequested = false;
bool ConvertBackslashX = false;
Bytes PreferredCode;

namespace {

// "例外の発生により、変換処理は中断されました。"
constexpr ByteView kAbortedHead =
    "\x97\xe1\x8a\x4f\x82\xcc\x94\xad\x90\xb6\x82\xc9\x82\xe6\x82\xe8\x81\x41\x95\xcf\x8a\xb7\x8f"
    "\x88\x97"
    "\x9d\x82\xcd\x92\x86\x92\x66\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// "例外発生理由："
constexpr ByteView kReasonHead = "\x97\xe1\x8a\x4f\x94\xad\x90\xb6\x97\x9d\x97\x52\x81\x46";

void ConvertLines(ConvertHost& host, int n) {
  Bytes line;
  Bytes out;
  LineScratch scratch;
  for (int i = 0; i < n; ++i) {
    host.ReadInputLine(i, line);
    // A copy: the host may change the value while the line is shown.
    const Bytes preferredCode = PreferredCode;
    out.clear();
    const LineResult result = ConvertLine(line, {ConvertBackslashX, preferredCode}, scratch, out);
    switch (result.kind) {
      case LineKind::Converted:
        AddResultLine(host, result.codeName, out);
        break;
      case LineKind::Empty:
        host.AppendOutput(ByteView());
        break;
      case LineKind::NoOutput:
        break;
      case LineKind::InvalidEscape:
        host.ShowError(FramedErrorText(LineErrorMessage(result)));
        break;
      case LineKind::CutShortEscape:
        throw EWebBrokerException(LineErrorMessage(result));
    }
    host.PumpEvents();
    if (StopRequested) break;
    host.StepProgress();
  }
}

bool InputIsEmpty(ConvertHost& host) {
  const int count = host.InputLineCount();
  return count == 0 || (count == 1 && host.InputLine(0).empty());
}

}  // namespace

void ResetStatus(ConvertHost& host) {
  host.SetStatusText(ByteView());
  StopRequested = false;
}

void AddResultLine(ConvertHost& host, ByteView codeName, ByteView line) {
  // Built on the stack: this runs once per line.
  char buffer[64];
  if (kStatusPrefix.size() + codeName.size() <= sizeof buffer) {
    std::memcpy(buffer, kStatusPrefix.data(), kStatusPrefix.size());
    std::memcpy(buffer + kStatusPrefix.size(), codeName.data(), codeName.size());
    host.AppendOutput(line);
    host.SetStatusText(ByteView(buffer, kStatusPrefix.size() + codeName.size()));
  } else {
    const Bytes status = Bytes(kStatusPrefix) + Bytes(codeName);
    host.AppendOutput(line);
    host.SetStatusText(status);
  }
}

void SetPreferredCode(bool eucFirst) { PreferredCode = eucFirst ? kCodeEuc : kCodeSjis; }

Bytes FramedErrorText(ByteView message) {
  Bytes text(kAbortedHead);
  text += "\r\n\r\n";
  text += kReasonHead;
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
    StopRequested = false;
  };
  try {
    if (InputIsEmpty(host)) {
      host.ShowWarning(kEmptyInputWarning);
    } else {
      host.SetRunning(true);
      host.ClearOutput();
      const int n = host.InputLineCount();  // read once: later edits do not extend the run
      host.BeginProgress(n);
      try {
        ConvertLines(host, n);
      } catch (...) {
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
