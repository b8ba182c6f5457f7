#pragma once
// The conversion run: walks the input line by line through a ConvertHost, decodes,
// classifies and converts each line and appends the result.
#include "engine/bytes.h"
#include "engine/line_convert.h"

namespace quelbrin {

// The run reads the input and drives its window through this interface only, so any
// host, one without a window included, can drive it.
class ConvertHost {
 public:
  virtual ~ConvertHost() = default;
  virtual int InputLineCount() = 0;
  // An index past the input's end (the input may shrink during a run) gives an empty line.
  virtual Bytes InputLine(int index) = 0;
  // The same line into the caller's buffer; the run reads through this, so a host that
  // holds its lines as bytes can reuse the buffer instead of making a string per line.
  virtual void ReadInputLine(int index, Bytes& line) { line = InputLine(index); }
  virtual void ClearOutput() = 0;
  // One new last line; CR or LF bytes inside do not split it.
  virtual void AppendOutput(ByteView line) = 0;
  virtual void SetStatusText(ByteView text) = 0;
  virtual void SplitStatusPanels() = 0;
  virtual void BeginProgress(int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void EndProgress() = 0;
  // Processes every pending input event and returns at once when none is left.
  virtual void PumpEvents() = 0;
  virtual void ShowError(ByteView text) = 0;
  virtual void ShowWarning(ByteView text) = 0;
  virtual void SetRunning(bool running) = 0;
};

// Process-wide values that steer a run; the run reads them afresh for every line.
extern bool StopRequested;
extern bool ConvertBackslashX;
extern Bytes PreferredCode;  // empty until SetPreferredCode, then "EUC-JP" or "Shift_JIS"

// Code names shown to the user.
inline constexpr ByteView kCodeAscii = "ASCII";
inline constexpr ByteView kCodeJis = "ISO-2022-JP";
inline constexpr ByteView kCodeEuc = "EUC-JP";
inline constexpr ByteView kCodeSjis = "Shift_JIS";
inline constexpr ByteView kCodeUtf8 = "UTF-8";

// "文字コード：" in code page 932; the status text is this followed by the code name.
inline constexpr ByteView kStatusPrefix = "\x95\xb6\x8e\x9a\x83\x52\x81\x5b\x83\x68\x81\x46";
// "入力欄が空です。"
inline constexpr ByteView kEmptyInputWarning =
    "\x93\xfc\x97\xcd\x97\x93\x82\xaa\x8b\xf3\x82\xc5\x82\xb7\x81\x42";

void RunConversion(ConvertHost& host);
void ResetStatus(ConvertHost& host);
void AddResultLine(ConvertHost& host, ByteView codeName, ByteView line);
void SetPreferredCode(bool eucFirst);

// The per-line error dialog's text around an EConvertError message.
Bytes FramedErrorText(ByteView message);

}  // namespace quelbrin
