#pragma once
// A host with no window: it serves a list of lines and lets the window calls do nothing.
// Tools and checks derive from it and keep what they need of what the run shows.
#include <vector>

#include "engine/conversion_run.h"

namespace quelbrin {

class LineListHost : public ConvertHost {
 public:
  explicit LineListHost(const std::vector<Bytes>& lines) : lines_(lines) {}

  int InputLineCount() override { return static_cast<int>(lines_.size()); }
  Bytes InputLine(int index) override {
    Bytes line;
    ReadInputLine(index, line);
    return line;
  }
  void ReadInputLine(int index, Bytes& line) override {
    if (index >= 0 && static_cast<std::size_t>(index) < lines_.size()) {
      line.assign(lines_[static_cast<std::size_t>(index)]);
    } else {
      line.clear();
    }
  }
  void ClearOutput() override {}
  void AppendOutput(ByteView, int) override {}
  void SetStatusText(ByteView) override {}
  void SplitStatusPanels() override {}
  void BeginProgress(int) override {}
  void StepProgress() override {}
  void EndProgress() override {}
  void PumpEvents() override {}
  void ShowError(ByteView) override {}
  void ShowWarning(ByteView) override {}
  void SetRunning(bool) override {}

 private:
  const std::vector<Bytes>& lines_;
};

}  // namespace quelbrin
