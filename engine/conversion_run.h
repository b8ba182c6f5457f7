#pragma once
// The conversion run: walks the input line by line through a ConvertHost, decodes,
// classifies and converts each line and appends the result.
#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/errors.h"
#include "engine/line_convert.h"

namespace quelbrin {

// The code an output line was read as, one byte a line for a host that keeps it. The
// "ByPreference" ones are lines that read as EUC-JP and Shift_JIS alike, named by the preference.
enum class LineCode : std::uint8_t {
  None,  // no code shown: an empty line, or an undecided line with no preference set
  Ascii,
  Jis,
  Euc,
  Sjis,
  Utf8,
  EucByPreference,
  SjisByPreference,
};
inline constexpr int kLineCodeCount = 8;

// The run reads the input and drives its window through this interface only, so any
// host, one without a window included, can drive it.
class ConvertHost {
 public:
  virtual ~ConvertHost() = default;
  virtual std::size_t InputLineCount() = 0;
  // An index past the input's end (the input may shrink during a run) gives an empty line.
  virtual Bytes InputLine(std::size_t index) = 0;
  // The same line into the caller's buffer; the run reads through this, so a host that
  // holds its lines as bytes can reuse the buffer instead of making a string per line.
  virtual void ReadInputLine(std::size_t index, Bytes& line) { line = InputLine(index); }
  virtual void ClearOutput() = 0;
  // One new last line, converted from input line `inputIndex` (0-based); CR or LF bytes
  // inside do not split it. Lines without output (errors, binary, UTF-16) leave gaps in the
  // input numbers, which a host needs to pair the output with the input.
  virtual void AppendOutput(ByteView line, std::size_t inputIndex) = 0;
  virtual void SetStatusText(ByteView text) = 0;
  // The code of the line just appended with a code name, told after its status text; a host
  // that does not mark lines needs nothing here.
  virtual void NoteLineCode(LineCode /*code*/) {}
  virtual void SplitStatusPanels() = 0;
  virtual void BeginProgress(std::size_t maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void EndProgress() = 0;
  // Processes every pending input event and returns at once when none is left.
  virtual void PumpEvents() = 0;
  // Names the input line the error shown next is for, just before ShowError or the
  // exception of an escape cut short that ends the run.
  virtual void LineFailed(std::size_t /*index*/) {}
  virtual void ShowError(ByteView text) = 0;
  virtual void ShowWarning(ByteView text) = 0;
  virtual void SetRunning(bool running) = 0;

  // What steers a run of this host. The run reads them afresh for every line, so a Stop or
  // options confirmed while it goes on count from the next line.
  bool StopRequested = false;
  bool ConvertBackslashX = false;
  Language RunLanguage = Language::Japanese;  // of the run's status text and messages
  Bytes PreferredCode;  // empty until SetPreferredCode, then "EUC-JP" or "Shift_JIS"
  void SetPreferredCode(bool eucFirst);
};

// The status text is this followed by the code name ("文字コード：" in Japanese).
inline ByteView StatusPrefix(Language language) {
  return MessageText(MessageId::StatusPrefix, language);
}
// The warning of a run without input ("入力欄が空です。").
inline ByteView EmptyInputWarning(Language language) {
  return MessageText(MessageId::EmptyInput, language);
}

void RunConversion(ConvertHost& host);
void ResetStatus(ConvertHost& host);
void AddResultLine(ConvertHost& host, ByteView codeName, ByteView line, std::size_t inputIndex);
// The code a converted line shows, from its result.
LineCode LineCodeOf(const LineResult& result);

// The per-line error dialog's text around an EConvertError message.
Bytes FramedErrorText(ByteView message, Language language);

}  // namespace quelbrin
