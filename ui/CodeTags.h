#pragma once
// The code each output line was read as: one byte a line beside the output's store, shown
// as a short tag in the output's gutter; and the input line each came from, four bytes a line.
#include <QCoreApplication>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/conversion_run.h"
#include "ui/LineView.h"

class CodeTags : public LineTags {
  Q_DECLARE_TR_FUNCTIONS(CodeTags)

 public:
  // Every appended line takes a byte, LineCode::None until the run names its code, and the
  // number of the input line it was converted from (0-based), below kMaxOrigins.
  void Append(std::size_t inputLine);
  // An origin takes four bytes a line.
  static constexpr std::size_t kMaxOrigins = std::size_t{UINT32_MAX} + 1;
  void SetLast(quelbrin::LineCode code);
  // Empties the codes and the origins, and links the output to the input again.
  void Clear();
  // The input line output line `line` came from; none once the input was changed after the
  // run (DropOrigins), until the output is cleared for the next one.
  std::optional<std::size_t> OriginOf(std::size_t line) const;
  void DropOrigins();
  bool Linked() const { return linked_; }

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
  // "Input line N" for the 0-based input line `inputLine`.
  static QString OriginText(std::size_t inputLine);

 private:
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint32_t> origins_;
  bool linked_ = true;
  std::array<std::size_t, quelbrin::kLineCodeCount> counts_{};
};
