#pragma once
// A ConvertHost for a terminal or a pipe: the input is a loaded file, the output lines go
// to standard output and the dialogs' texts to standard error.
#include <cstddef>
#include <exception>

#include "cli/fd_writer.h"
#include "cli/loaded_lines.h"
#include "engine/bytes.h"
#include "engine/conversion_run.h"
#include "engine/errors.h"

namespace quelbrin::cli {

enum class OutputMode {
  Lines,  // each output line and LF
  Codes,  // the code name, TAB, the line and LF
  Trace,  // every host call that changes the host, one per line
};

enum class OutputEncoding { Cp932, Utf8 };

// What --codes shows for a line without a code name: empty, binary or in error.
inline constexpr ByteView kNoCodeName = "-";

// Thrown out of the run once standard output cannot be written: going on would only
// convert lines that nobody can read.
class OutputFailure : public std::exception {
 public:
  const char* what() const noexcept override { return "standard output cannot be written"; }
};

class ConsoleHost final : public ConvertHost {
 public:
  ConsoleHost(ByteView input, OutputMode mode, OutputEncoding encoding, FdWriter& out,
              FdWriter& err);

  std::size_t LineCount() const noexcept { return lines_.Count(); }

  std::size_t InputLineCount() override;
  Bytes InputLine(std::size_t index) override;
  void ReadInputLine(std::size_t index, Bytes& line) override;
  void ClearOutput() override;
  void AppendOutput(ByteView line, std::size_t inputIndex) override;
  void SetStatusText(ByteView text) override;
  void SplitStatusPanels() override;
  void BeginProgress(std::size_t maximum) override;
  void StepProgress() override;
  void EndProgress() override;
  void PumpEvents() override;
  void ShowError(ByteView text) override;
  void ShowWarning(ByteView text) override;
  void SetRunning(bool running) override;

  // An error that ended the run, shown as the application's error box shows it.
  void ReportRunError(const Exception& error);

  // Writes out a line still waiting for its code name.
  void Finish();

  bool MessageShown() const noexcept { return messageShown_; }

  // The 1-based number of the input line the run read last (1 before it read any).
  std::size_t LineReadLast() const noexcept { return lineReadLast_ + 1; }

 private:
  void WriteLine(ByteView line);
  void FlushPending(ByteView codeName);
  void WriteMessage(ByteView text);
  void Trace(ByteView call);
  void Trace(ByteView call, ByteView bytes);
  void Trace(ByteView call, std::size_t number);

  LoadedLines lines_;
  OutputMode mode_;
  OutputEncoding encoding_;
  FdWriter& out_;
  FdWriter& err_;
  // With code names, a line waits here for the SetStatusText that AddResultLine sends
  // right after it; an empty input line gets none.
  Bytes pending_;
  Bytes utf8_;  // one line in UTF-8, reused from line to line
  bool hasPending_ = false;
  bool messageShown_ = false;
  std::size_t lineReadLast_ = 0;
};

}  // namespace quelbrin::cli
