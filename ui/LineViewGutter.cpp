// The gutter: line numbers, the owner's tags with their tips, the red marks of lines with errors,
// and the band line another pane points at.
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/LineView.h"
#include "ui/PaneMetrics.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

// Divides the line count by ten until one digit is left: 999 lines give 3, 1000 give 4. An empty
// view counts as one line, so there is room for at least one digit.
int LineView::GutterDigits() const {
  int digits = 1;
  for (std::size_t n = std::max<std::size_t>(1, LineCount()); n >= 10; n /= 10) ++digits;
  return digits;
}

// The width follows the stored gutterDigits_, not a fresh GutterDigits(), so it changes only when
// that field, the font or the tags do.
int LineView::GutterWidth() const {
  return 2 * kGutterPadding + QFontMetrics(gutterFont_).horizontalAdvance(u'9') * gutterDigits_ +
         TagWidth();
}

// The tags' column, left of the numbers, with its own padding; none without tags.
int LineView::TagWidth() const {
  if (!tags_) return 0;
  return kGutterPadding + QFontMetrics(gutterFont_).horizontalAdvance(u'9') * tags_->TagChars();
}

// Empty without tags or when LineTop finds the line off screen. The height is one gutter row, even
// for a line wrapped over several.
QRect LineView::TagRect(std::size_t line) const {
  qreal top = 0;
  if (!tags_ || !LineTop(line, &top)) return {};
  return QRectF(kGutterPadding, top, TagWidth() - kGutterPadding,
                QFontMetrics(gutterFont_).height())
      .toAlignedRect();
}

void LineView::MarkLine(std::size_t line) {
  // marks_ stays sorted and free of duplicates, which the binary search in PaintGutter relies on:
  // marking 5 among 3 and 9 inserts it before 9.
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), line);
  if (at != marks_.end() && *at == line) return;
  marks_.insert(at, line);
  viewport()->update();
  emit MarksChanged();
}

void LineView::ClearMarks() {
  if (marks_.empty()) return;
  marks_.clear();
  viewport()->update();
  emit MarksChanged();
}

void LineView::SetTags(const LineTags* tags) {
  // The same pointer again does nothing, even if the tags behind it have changed.
  if (tags_ == tags) return;
  tags_ = tags;
  if (wordWrap_) ForgetLayouts();  // the gutter's width changes every row's
  ScheduleUpdate();
}

bool LineView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip && tags_) {
    const auto* help = static_cast<QHelpEvent*>(e);
    const Position at = PositionAt(help->pos());
    const QRect rect = TagRect(at.line);
    // PositionAt gives the nearest line even for a point below the text or beside the tags, so the
    // rectangle decides whether a tag was really hit.
    if (rect.contains(help->pos())) {
      const QString tip = tags_->TagOf(at.line).toolTip;
      if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), tip, viewport(), rect);
        return true;
      }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void LineView::SetBandLine(std::optional<std::size_t> line) {
  if (band_ == line) return;
  band_ = line;
  viewport()->update();
}

void LineView::PaintGutter(QPainter& painter, const QRect& area,
                           const std::vector<std::pair<std::size_t, qreal>>& shown) {
  const QPalette& colours = palette();
  const int gutter = GutterWidth();
  painter.fillRect(QRect(0, area.top(), gutter, area.height()), colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::ButtonText));
  painter.setFont(gutterFont_);
  const int numberHeight = QFontMetrics(gutterFont_).height();
  // Each number sits at its line's top, so the further rows of a wrapped line carry none.
  for (const auto& [line, top] : shown) {
    if (std::binary_search(marks_.begin(), marks_.end(), line)) {
      painter.fillRect(QRectF(0, top, kGutterPadding, numberHeight), Qt::red);
    }
    painter.drawText(QRectF(0, top, gutter - kGutterPadding, numberHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
  }
  if (tags_) {
    const int tagWidth = TagWidth() - kGutterPadding;
    // A second pass, because each tag changes the pen and the numbers need the palette's.
    for (const auto& [line, top] : shown) {
      const LineTags::Tag tag = tags_->TagOf(line);
      if (tag.text.isEmpty()) continue;
      painter.setPen(tag.colour);
      painter.drawText(QRectF(kGutterPadding, top, tagWidth, numberHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, tag.text);
    }
  }
}
