#pragma once
// The code each output line was read as: one byte a line beside the output's store, shown
// as a short tag in the output's gutter.
#include <QCoreApplication>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/conversion_run.h"
#include "ui/LineView.h"

class CodeTags : public LineTags {
  Q_DECLARE_TR_FUNCTIONS(CodeTags)

 public:
  // Every appended line takes a byte, LineCode::None until the run names its code.
  void Append() { codes_.push_back(static_cast<std::uint8_t>(quelbrin::LineCode::None)); }
  void SetLast(quelbrin::LineCode code);
  void Clear();

  std::size_t size() const { return codes_.size(); }
  quelbrin::LineCode CodeOf(std::size_t line) const;
  // How many of the lines held have `code`.
  std::size_t Count(quelbrin::LineCode code) const;
  // The lines of each code, one code a line; empty when no line has a code.
  QString Summary() const;

  Tag TagOf(std::size_t line) const override;
  int TagChars() const override { return 2; }

  // The code's name as the status bar spells it; empty for None.
  static QString Name(quelbrin::LineCode code);
  static QString ToolTip(quelbrin::LineCode code);

 private:
  std::vector<std::uint8_t> codes_;
  std::array<std::size_t, quelbrin::kLineCodeCount> counts_{};
};
