#pragma once
// A host with no window: it serves a list of lines and lets the window calls do nothing.
// Tools and checks derive from it and keep what they need of what the run shows.
#include <vector>

#include "engine/conversion_run.h"

namespace quelbrin {

class LineListHost : public ConvertHost {
 public:
  explicit LineListHost(const std::vector<Bytes>& lines) : lines_(lines) {}

  std::size_t InputLineCount() override { return lines_.size(); }
  Bytes InputLine(std::size_t index) override {
    Bytes line;
    ReadInputLine(index, line);
    return line;
  }
  void ReadInputLine(std::size_t index, Bytes& line) override {
    if (index < lines_.size()) {
      line.assign(lines_[index]);
    } else {
      line.clear();
    }
  }
  void ClearOutput() override {}
  void AppendOutput(ByteView, std::size_t) override {}
  void SetStatusText(ByteView) override {}
  void SplitStatusPanels() override {}
  void BeginProgress(std::size_t) override {}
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
