/*
 * Feeds a run its input lines from a byte buffer and turns the run's callbacks into text on two
 * writers. Lines mode writes output lines straight through, Trace mode writes the callbacks
 * themselves, and Codes mode holds a line in pending_ until the status text after it supplies the
 * code name. Messages go to err_ in whichever mode, so out_ carries only results or the trace.
 */
#include "cli/console_host.h"

#include <charconv>

#include "cli/messages.h"
#include "cli/trace_format.h"
#include "engine/cp932.h"

namespace quelbrin::cli {

ConsoleHost::ConsoleHost(ByteView input, OutputMode mode, OutputEncoding encoding, FdWriter& out,
                         FdWriter& err)
    : lines_(input), mode_(mode), encoding_(encoding), out_(out), err_(err) {}

std::size_t ConsoleHost::InputLineCount() { return lines_.Count(); }

Bytes ConsoleHost::InputLine(std::size_t index) {
  Bytes line;
  ReadInputLine(index, line);
  return line;
}

// Records the index as the last line read; InputLine goes through here so that both ways of
// reading keep lineReadLast_ current.
void ConsoleHost::ReadInputLine(std::size_t index, Bytes& line) {
  lineReadLast_ = index;
  line.assign(lines_.Line(index));
}

void ConsoleHost::ClearOutput() {
  if (mode_ == OutputMode::Trace) Trace("ClearOutput");
}

// The input line's number is the window's to show; the command's output stays as it was.
void ConsoleHost::AppendOutput(ByteView line, std::size_t /*inputIndex*/) {
  switch (mode_) {
    case OutputMode::Lines:
      WriteLine(line);
      break;
    case OutputMode::Codes:
      // A line still held here got no status text, so it goes out under kNoCodeName before the new
      // one replaces it.
      if (hasPending_) FlushPending(kNoCodeName);
      pending_.assign(line);
      hasPending_ = true;
      break;
    case OutputMode::Trace:
      Trace("AppendOutput", line);
      break;
  }
}

void ConsoleHost::SetStatusText(ByteView text) {
  if (mode_ == OutputMode::Trace) {
    Trace("SetStatusText", text);
  } else if (hasPending_) {
    // With "A" held, a status of the prefix plus "X" writes "X", a tab, then "A". Text lacking the
    // prefix is used whole, and a status with no line held is dropped.
    const ByteView prefix = StatusPrefix(RunLanguage);
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    FlushPending(text);
  }
}

void ConsoleHost::SplitStatusPanels() {
  if (mode_ == OutputMode::Trace) Trace("SplitStatusPanels");
}

void ConsoleHost::BeginProgress(std::size_t maximum) {
  if (mode_ == OutputMode::Trace) Trace("BeginProgress", maximum);
}

void ConsoleHost::StepProgress() {
  if (mode_ == OutputMode::Trace) Trace("StepProgress");
}

void ConsoleHost::EndProgress() {
  if (mode_ == OutputMode::Trace) Trace("EndProgress");
  Finish();
}

// Called once after every line, inside the run's loop: the one place where throwing
// OutputFailure cannot disturb the run's own clean-up calls.
void ConsoleHost::PumpEvents() {
  if (mode_ == OutputMode::Trace) Trace("PumpEvents");
  // Flushing before the check lets a failure on the held line count too. It also ends the pairing:
  // a later status finds nothing held.
  Finish();
  if (out_.Failed()) throw OutputFailure();
}

void ConsoleHost::ShowError(ByteView text) {
  if (mode_ == OutputMode::Trace) Trace("ShowError", text);
  WriteMessage(text);
}

void ConsoleHost::ShowWarning(ByteView text) {
  if (mode_ == OutputMode::Trace) Trace("ShowWarning", text);
  WriteMessage(text);
}

void ConsoleHost::SetRunning(bool running) {
  if (mode_ == OutputMode::Trace) Trace("SetRunning", std::size_t{running ? 1u : 0u});
}

void ConsoleHost::ReportRunError(const Exception& error) {
  // Puts the held line on out_ before the error is reported.
  Finish();
  if (mode_ == OutputMode::Trace) {
    Trace(Bytes("Error ") + error.ClassName(), error.Message());
  }
  WriteMessage(ErrorBoxText(error.Message()));
}

void ConsoleHost::Finish() {
  if (hasPending_) FlushPending(kNoCodeName);
}

void ConsoleHost::WriteLine(ByteView line) {
  if (encoding_ == OutputEncoding::Utf8) {
    // AppendToUtf8 adds to the buffer, so without clearing it each line would repeat the earlier
    // ones.
    utf8_.clear();
    cp932::AppendToUtf8(line, utf8_);
    out_.Append(utf8_);
  } else {
    out_.Append(line);
  }
  out_.Append('\n');
}

void ConsoleHost::FlushPending(ByteView codeName) {
  hasPending_ = false;
  out_.Append(codeName);
  out_.Append('\t');
  WriteLine(pending_);
}

// Converts to UTF-8 whatever encoding_ is, as that setting governs only WriteLine.
void ConsoleHost::WriteMessage(ByteView text) {
  messageShown_ = true;
  err_.Append(EngineMessageUtf8(text));
  err_.Append('\n');
}

void ConsoleHost::Trace(ByteView call) {
  out_.Append(call);
  out_.Append('\n');
}

void ConsoleHost::Trace(ByteView call, ByteView bytes) {
  out_.Append(call);
  out_.Append(' ');
  AppendQuoted(out_, bytes);
  out_.Append('\n');
}

void ConsoleHost::Trace(ByteView call, std::size_t number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out_.Append(call);
  out_.Append(' ');
  out_.Append(ByteView(digits, static_cast<std::size_t>(end - digits)));
  out_.Append('\n');
}

}  // namespace quelbrin::cli
