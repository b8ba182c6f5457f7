/*
 * Keeps a code for each output line and, while the output is linked to the input, the line's
 * origin, and turns them into gutter tags, tooltips and a summary. A line enters through Append
 * without a code, and SetLast then names the code and adjusts the counts, so that Summary needs no
 * pass over the lines.
 */
#include "ui/CodeTags.h"

#include <QColor>

using quelbrin::LineCode;

namespace {

struct Look {
  const char* letters;
  QColor colour;
};

// Letters that read without colour; the colours tell the codes apart at a glance. A line that
// reads as EUC-JP and Shift_JIS alike takes the code it was given, with a "?".
Look LookOf(LineCode code) {
  switch (code) {
    case LineCode::None:
      break;
    case LineCode::Ascii:
      return {"A", QColor(96, 96, 96)};
    case LineCode::Jis:
      return {"J", QColor(128, 0, 160)};
    case LineCode::Euc:
      return {"E", QColor(0, 64, 200)};
    case LineCode::Sjis:
      return {"S", QColor(0, 128, 0)};
    case LineCode::Utf8:
      return {"U8", QColor(176, 64, 0)};
    case LineCode::EucByPreference:
      return {"E?", QColor(0, 64, 200)};
    case LineCode::SjisByPreference:
      return {"S?", QColor(0, 128, 0)};
  }
  return {"", QColor()};
}

// Count relies on this list holding every code but None, because it finds the lines without a code
// by subtraction.
constexpr std::array kSummaryOrder = {
    LineCode::Ascii, LineCode::Jis,
    LineCode::Euc,   LineCode::EucByPreference,
    LineCode::Sjis,  LineCode::SjisByPreference,
    LineCode::Utf8,
};

}  // namespace

void CodeTags::Append(std::size_t inputLine) {
  codes_.push_back(static_cast<std::uint8_t>(LineCode::None));
  // While linked, both vectors grow together and share one index. The cast keeps 32 bits, hence
  // the limit kMaxOrigins.
  if (linked_) origins_.push_back(static_cast<std::uint32_t>(inputLine));
}

std::optional<std::size_t> CodeTags::OriginOf(std::size_t line) const {
  if (!linked_ || line >= origins_.size()) return std::nullopt;
  return origins_[line];
}

// Later Append calls store no origin until Clear links again; the codes and counts stay.
void CodeTags::DropOrigins() {
  linked_ = false;
  origins_.clear();
  // clear() alone would keep the capacity, four bytes for each line.
  origins_.shrink_to_fit();
}

// May be called again for the same line: going from Euc to Sjis takes one off the first count and
// adds one to the second. Without lines it does nothing.
void CodeTags::SetLast(LineCode code) {
  if (codes_.empty()) return;
  // Only coded lines are counted; the lines without a code are the rest.
  if (codes_.back() != 0) --counts_[codes_.back()];
  codes_.back() = static_cast<std::uint8_t>(code);
  if (codes_.back() != 0) ++counts_[codes_.back()];
}

void CodeTags::Clear() {
  codes_.clear();
  codes_.shrink_to_fit();
  origins_.clear();
  origins_.shrink_to_fit();
  linked_ = true;
  counts_ = {};
}

LineCode CodeTags::CodeOf(std::size_t line) const {
  return line < codes_.size() ? static_cast<LineCode>(codes_[line]) : LineCode::None;
}

std::size_t CodeTags::Count(LineCode code) const {
  if (code == LineCode::None) {
    std::size_t coded = 0;
    for (const LineCode c : kSummaryOrder) coded += counts_[static_cast<std::size_t>(c)];
    // With 10 lines held and 7 of them coded, None gives 3.
    return codes_.size() - coded;
  }
  return counts_[static_cast<std::size_t>(code)];
}

QString CodeTags::Summary() const {
  QStringList lines;
  for (const LineCode code : kSummaryOrder) {
    const std::size_t n = Count(code);
    if (n == 0) continue;
    // Name spells a code and its by-preference form alike, so the added words are what tells the
    // two rows apart.
    const QString name = code == LineCode::EucByPreference || code == LineCode::SjisByPreference
                             ? tr("%1（優先設定で判定）").arg(Name(code))
                             : Name(code);
    lines << tr("%1：%2 行").arg(name).arg(n);
  }
  if (lines.isEmpty()) return {};
  lines.prepend(tr("前回の変換で判定された行数"));
  return lines.join(u'\n');
}

LineTags::Tag CodeTags::TagOf(std::size_t line) const {
  const LineCode code = CodeOf(line);
  // A line without a code gets no tag and no tooltip, even when its origin is known.
  if (code == LineCode::None) return {};
  const Look look = LookOf(code);
  QString tip = ToolTip(code);
  if (const auto origin = OriginOf(line)) tip += u'\n' + OriginText(*origin);
  return {QString::fromLatin1(look.letters), look.colour, tip};
}

QString CodeTags::Name(LineCode code) {
  quelbrin::ByteView name;
  switch (code) {
    case LineCode::None:
      break;
    case LineCode::Ascii:
      name = quelbrin::kCodeAscii;
      break;
    case LineCode::Jis:
      name = quelbrin::kCodeJis;
      break;
    case LineCode::Euc:
    case LineCode::EucByPreference:
      name = quelbrin::kCodeEuc;
      break;
    case LineCode::Sjis:
    case LineCode::SjisByPreference:
      name = quelbrin::kCodeSjis;
      break;
    case LineCode::Utf8:
      name = quelbrin::kCodeUtf8;
      break;
  }
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString CodeTags::OriginText(std::size_t inputLine) {
  // Widened before the 1 is added, so the highest 32-bit origin does not wrap to 0 where size_t
  // has 32 bits.
  return tr("入力 %1 行目").arg(static_cast<qulonglong>(inputLine) + 1);
}

QString CodeTags::ToolTip(LineCode code) {
  if (code == LineCode::EucByPreference || code == LineCode::SjisByPreference) {
    return tr("%1（EUC-JP とも Shift_JIS とも読めるため、優先設定で判定）").arg(Name(code));
  }
  return Name(code);
}
