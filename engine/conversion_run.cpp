#include "conversion_run.h"

#include <cstring>

#include "errors.h"
#include "jconvex.h"
#include "jconvert.h"
#include "percent_decode.h"

namespace quelbrin {

bool StopRequested = false;
bool ConvertBackslashX = false;
Bytes PreferredCode;

namespace {

// Code page 932 lead bytes: the byte after one belongs to the same character.
inline bool IsLeadByte(unsigned char b) noexcept { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// "例外の発生により、変換処理は中断されました。"
constexpr ByteView kAbortedHead =
    "\x97\xe1\x8a\x4f\x82\xcc\x94\xad\x90\xb6\x82\xc9\x82\xe6\x82\xe8\x81\x41\x95\xcf\x8a\xb7\x8f\x88\x97"
    "\x9d\x82\xcd\x92\x86\x92\x66\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// "例外発生理由："
constexpr ByteView kReasonHead = "\x97\xe1\x8a\x4f\x94\xad\x90\xb6\x97\x9d\x97\x52\x81\x46";

// One line through decoding, classification and conversion. `decoded` and `converted`
// are the run's scratch buffers, kept across lines so the loop does not allocate.
void ConvertLine(ConvertHost& host, Bytes& line, Bytes& decoded, Bytes& converted) {
  if (line.empty()) {
    host.AppendOutput(ByteView());
  } else if (ConvertBackslashX) {
    ReplaceBackslashX(line);
  }
  try {
    PercentDecodeInto(line, decoded);
  } catch (const EConvertError& e) {
    host.ShowError(FramedErrorText(e.Message()));
    decoded.clear();
  }

  const auto convert = [&](void (*append)(ByteView, Bytes&)) -> const Bytes& {
    converted.clear();
    append(decoded, converted);
    return converted;
  };
  switch (GuessCharCode(decoded)) {
    case CharCode::Ascii:
      AddResultLine(host, kCodeAscii, decoded);
      break;
    case CharCode::Binary:
    case CharCode::Utf16LeBom:
    case CharCode::Utf16BeBom:
      break;
    case CharCode::JisX0208:
    case CharCode::JisC6226:
      AddResultLine(host, kCodeJis, convert(JisToSjisAppend));
      break;
    case CharCode::Euc:
      AddResultLine(host, kCodeEuc, convert(EucToSjisAppend));
      break;
    case CharCode::Sjis:
      AddResultLine(host, kCodeSjis, decoded);
      break;
    case CharCode::EucOrSjis: {
      const Bytes codeName = PreferredCode;  // the host may change it while we append
      AddResultLine(host, codeName, codeName == kCodeEuc ? convert(EucToSjisAppend) : decoded);
      break;
    }
    case CharCode::Utf8Bom:
    case CharCode::Utf8:
      AddResultLine(host, kCodeUtf8, convert(Utf8ToSjisAppend));
      break;
  }
}

void ConvertLines(ConvertHost& host, int n) {
  Bytes line;
  Bytes decoded;
  Bytes converted;
  for (int i = 0; i < n; ++i) {
    host.ReadInputLine(i, line);
    ConvertLine(host, line, decoded, converted);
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

void ReplaceBackslashX(Bytes& line) {
  if (line.find('\\') == Bytes::npos) return;
  char* s = line.data();
  const std::size_t n = line.size();
  std::size_t r = 0;
  std::size_t w = 0;
  while (r < n) {
    const unsigned char b = Byte(s[r]);
    if (IsLeadByte(b) && r + 1 < n) {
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
