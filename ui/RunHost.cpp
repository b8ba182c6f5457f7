#include "ui/RunHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <algorithm>
#include <new>
#include <utility>

#include "platform/language.h"
#include "text/editable_text.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/MemoryCheck.h"
#include "ui/QtBytes.h"
#include "ui/RunStatus.h"

using quelbrin::Bytes;
using quelbrin::ByteView;

namespace {

// A run takes input from the window system at most this often (PumpEvents), looking at the
// clock once in so many lines.
constexpr qint64 kPumpIntervalNs = 1'000'000;
constexpr unsigned kLinesPerClockLook = 16;

}  // namespace

RunHost::RunHost(const quelbrin::text::EditableText& input, LineView* inputPane,
                 LineView* outputPane, QStatusBar* bar)
    : input_(input),
      inputPane_(inputPane),
      outputPane_(outputPane),
      status_(std::make_unique<RunStatus>(bar, outputCodes_)) {
  outputPane_->SetSource(&outputLines_);
  outputPane_->SetTags(&outputCodes_);
}

RunHost::~RunHost() {
  // The lines and codes go before the pane does.
  outputPane_->SetSource(nullptr);
  outputPane_->SetTags(nullptr);
}

void RunHost::Run() {
  if (input_.LineCount() > maxInputLines_) {
    const QLocale locale;
    throw quelbrin::Exception(quelbrin::FromQString(
        QCoreApplication::translate("RunHost",
                                    "入力は %1 行あります。変換できるのは %2 行までです。"
                                    "入力も出力もそのままです")
            .arg(locale.toString(static_cast<qulonglong>(input_.LineCount())),
                 locale.toString(static_cast<qulonglong>(maxInputLines_)))));
  }
  inputPane_->ClearMarks();
  failedLine_.reset();
  RunLanguage = quelbrin::MessageLanguage();
  try {
    quelbrin::RunConversion(*this);
  } catch (const std::bad_alloc&) {
    ClearOutput();  // what the run put out so far, given back
    quelbrin::ThrowConvertOutOfMemory(input_.ByteCount(), input_.LineCount());
  } catch (const quelbrin::Exception& e) {
    // An escape cut short ends the run: its box is shown here so that its line can be
    // selected once the box is closed.
    if (!failedLine_) throw;
    const std::size_t line = *std::exchange(failedLine_, std::nullopt);
    quelbrin::ShowErrorBox(e);
    SelectInputLine(line);
  }
}

bool RunHost::DropOrigins() {
  if (!outputCodes_.Linked()) return false;
  outputCodes_.DropOrigins();
  return true;
}

void RunHost::SelectInputLine(std::size_t line) {
  if (line >= input_.LineCount()) return;
  inputPane_->SetSelection({line, 0}, {line, inputPane_->LineLength(line)});
}

std::size_t RunHost::InputLineCount() { return std::min(input_.LineCount(), maxInputLines_); }

Bytes RunHost::InputLine(std::size_t index) {
  Bytes line;
  ReadInputLine(index, line);
  return line;
}

void RunHost::ReadInputLine(std::size_t index, Bytes& line) {
  if (index < input_.LineCount()) {
    line.assign(input_.Line(index));
  } else {
    line.clear();
  }
}

void RunHost::ClearOutput() {
  outputLines_.Clear();
  outputCodes_.Clear();
  outputPane_->Reset();
  status_->ShowToolTip();
  if (OnOutputCleared) OnOutputCleared();
}

void RunHost::AppendOutput(ByteView line, std::size_t inputIndex) {
  outputLines_.AppendLine(line);
  outputCodes_.Append(inputIndex);
  // A run's lines are shown between events (PumpEvents).
  if (!running_) ShowAppendedOutput();
}

void RunHost::ShowAppendedOutput() {
  if (outputPane_->KnownLineCount() != outputLines_.LineCount()) {
    outputPane_->LinesAppended();
    if (OnLinesAppended) OnLinesAppended();
  }
}

void RunHost::NoteLineCode(quelbrin::LineCode code) { outputCodes_.SetLast(code); }

void RunHost::SetStatusText(ByteView text) { status_->SetText(text); }

void RunHost::SplitStatusPanels() { status_->SplitPanels(); }

void RunHost::BeginProgress(std::size_t maximum) { progressBar_ = status_->BeginProgress(maximum); }

void RunHost::StepProgress() { status_->StepProgress(); }

void RunHost::EndProgress() {
  ShowAppendedOutput();
  status_->EndProgress();
  progressBar_ = nullptr;
  if (OnOutputComplete) OnOutputComplete();
}

void RunHost::PumpEvents() {
  // Posted events (commands, queued calls) cost a look at a list, so they are handled at every
  // line: one posted during a run runs at the first line after it. Input from the window
  // system needs a poll of its connection and a round of every event source, which costs more
  // than converting a line; it is taken once a millisecond, which no one can tell from once a
  // line. The output view hears of new lines only then, and before a message box or the end:
  // following the end at every line cost a fifth of a run.
  QCoreApplication::sendPostedEvents();
  if (sincePump_.isValid() &&
      (++pumpCalls_ % kLinesPerClockLook != 0 || sincePump_.nsecsElapsed() < kPumpIntervalNs)) {
    return;
  }
  ShowAppendedOutput();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sincePump_.start();
}

void RunHost::LineFailed(std::size_t index) {
  failedLine_ = index;
  inputPane_->MarkLine(index);
}

void RunHost::ShowError(ByteView text) {
  ShowAppendedOutput();
  quelbrin::ShowMessage(quelbrin::MessageKind::Plain, quelbrin::ToQString(text));
  if (failedLine_) SelectInputLine(*std::exchange(failedLine_, std::nullopt));
}

void RunHost::ShowWarning(ByteView text) {
  quelbrin::ShowMessage(quelbrin::MessageKind::Warning, quelbrin::ToQString(text));
}

void RunHost::SetRunning(bool running) {
  running_ = running;
  status_->SetRunning(running);
  if (OnRunningChanged) OnRunningChanged(running);
}
