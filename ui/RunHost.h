#pragma once
// The window's host of the conversion run: it reads the input's lines, keeps the output's lines
// and their codes, shows the run on the status bar and in the panes, and lets the window's
// events through while a run goes on. The window wires it to its commands.
#include <QElapsedTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/conversion_run.h"
#include "text/line_store.h"
#include "ui/CodeTags.h"

namespace quelbrin::text {
class EditableText;
}
class LineView;
class QProgressBar;
class QStatusBar;
class RunStatus;

class RunHost final : public quelbrin::ConvertHost {
 public:
  // `input`, both panes and the bar outlive this. The output pane is given the lines and the
  // codes kept here; the input pane shows the marks and the selection of failed lines.
  RunHost(const quelbrin::text::EditableText& input, LineView* inputPane, LineView* outputPane,
          QStatusBar* bar);
  ~RunHost() override;
  RunHost(const RunHost&) = delete;
  RunHost& operator=(const RunHost&) = delete;

  // A run over the input as it is now. An escape cut short ends it with the error box, and its
  // line is selected once the box is closed; any other error is left to the caller.
  void Run();

  // Emptied with the output, appended to by every line a run converts.
  const quelbrin::text::LineStore& OutputLines() const { return outputLines_; }
  const CodeTags& OutputCodes() const { return outputCodes_; }
  // The output no longer pairs with the input's lines (it was edited): false when it did not
  // before either.
  bool DropOrigins();
  RunStatus& Status() const { return *status_; }
  // The progress bar, only while a run goes on.
  QProgressBar* ProgressBar() const { return progressBar_; }

  // The window's parts that follow the run: told after the output was emptied, after a run
  // began or ended, once a run's last line is shown, and whenever new lines are shown.
  std::function<void()> OnOutputCleared;
  std::function<void()> OnLinesAppended;
  std::function<void(bool running)> OnRunningChanged;
  std::function<void()> OnOutputComplete;

  // An input of more lines than a code tag can number is refused whole, never cut.
  static constexpr std::size_t kMaxInputLines = CodeTags::kMaxOrigins;
  void SetMaxInputLines(std::size_t lines) { maxInputLines_ = lines; }  // for tests

  // ConvertHost
  std::size_t InputLineCount() override;
  quelbrin::Bytes InputLine(std::size_t index) override;
  void ReadInputLine(std::size_t index, quelbrin::Bytes& line) override;
  void ClearOutput() override;
  void AppendOutput(quelbrin::ByteView line, std::size_t inputIndex) override;
  void SetStatusText(quelbrin::ByteView text) override;
  void NoteLineCode(quelbrin::LineCode code) override;
  void SplitStatusPanels() override;
  void BeginProgress(std::size_t maximum) override;
  void StepProgress() override;
  void EndProgress() override;
  void PumpEvents() override;
  void LineFailed(std::size_t index) override;
  void ShowError(quelbrin::ByteView text) override;
  void ShowWarning(quelbrin::ByteView text) override;
  void SetRunning(bool running) override;

 private:
  // Tells the output pane of the lines a run appended since it was last told.
  void ShowAppendedOutput();
  void SelectInputLine(std::size_t line);

  const quelbrin::text::EditableText& input_;
  LineView* inputPane_;
  LineView* outputPane_;
  quelbrin::text::LineStore outputLines_;
  CodeTags outputCodes_;
  std::unique_ptr<RunStatus> status_;
  QProgressBar* progressBar_ = nullptr;
  bool running_ = false;
  // The input line of the error the run shows next: selected once its box is closed.
  std::optional<std::size_t> failedLine_;
  // Since the last full round of event processing in a run (PumpEvents), and the calls since
  // the clock was last read.
  QElapsedTimer sincePump_;
  unsigned pumpCalls_ = 0;
  std::size_t maxInputLines_ = kMaxInputLines;
};
