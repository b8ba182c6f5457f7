// The lines on screen: painted (the band, highlights, the selection, the caret, the text being
// composed, a drop's caret) and found again from a point of the viewport.
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/LineView.h"
#include "ui/PaneMetrics.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

namespace {

// The band behind a line another pane points at: a pale yellow, as editors mark a current line.
const QColor kBandColour(255, 248, 200);

}  // namespace

// Walks down from the top line, adding up heights to find where each line starts. The same walk
// collects the lines and tops that PaintGutter draws from, so text and numbers stay level.
void LineView::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  const QRect area = e->rect();
  const int height = viewport()->height();
  const qreal left = TextLeft() - left_;
  const quelbrin::text::Selection selection = Selected();
  const QPalette& colours = palette();
  QTextCharFormat selected;
  selected.setBackground(colours.brush(QPalette::Highlight));
  selected.setForeground(colours.brush(QPalette::HighlightedText));
  std::vector<std::pair<std::size_t, qreal>> shown;  // the lines on screen and their tops
  const std::size_t count = LineCount();
  // The top line may be scrolled partly out of view: if its first shown row lies 32 down inside
  // it, y starts at -32.
  qreal y = topLine_ < count ? -RowTop(topLine_, topRow_) : 0;
  for (std::size_t line = topLine_; line < count && y < height; ++line) {
    const LaidLines::Entry laid = Layout(line);
    shown.emplace_back(line, y);
    // A line outside the area to repaint is skipped here, but its height still counts and it stays
    // in shown.
    if (y + laid->height >= area.top() && y <= area.bottom()) {
      // An empty band_ equals no line, so no band is painted then.
      if (band_ == line) {
        painter.fillRect(QRectF(0, y, viewport()->width(), laid->height), kBandColour);
      }
      QList<QTextLayout::FormatRange> selections;
      if (highlights_) highlights_->AddHighlights(line, selections);
      const auto [from, to] = selection.ColumnsIn(line, static_cast<int>(laid->text.size()));
      if (to > from) selections.append({from, to - from, selected});
      if (!preedit_.isEmpty() && line == caret_.line) {
        QTextCharFormat composing;
        composing.setFontUnderline(true);
        // With the caret at column 5 and three characters being composed, columns 5 to 7 are
        // underlined.
        selections.append({caret_.column, static_cast<int>(preedit_.size()), composing});
      }
      laid->layout->draw(&painter, QPointF(left, y), selections, area);
      // caretShown_ is flipped by the blink timer, so the caret is missing from every other
      // repaint it causes.
      if (line == caret_.line && caretShown_ && hasFocus()) {
        // Within the text being composed, where the input method puts its caret.
        const int column = caret_.column + (preedit_.isEmpty() ? 0 : preeditCaret_);
        laid->layout->drawCursor(&painter, QPointF(left, y), column, 1);
      }
      if (dropCaret_ && line == dropCaret_->line)
        laid->layout->drawCursor(&painter, QPointF(left, y), dropCaret_->column, 1);
    }
    y += laid->height;
  }
  // Measured from left, which includes the horizontal scroll, so the edge moves with the text.
  const qreal edge = left + kRightEdgeColumn * QFontMetricsF(font()).horizontalAdvance(u'0');
  if (edge >= area.left() && edge <= area.right()) {
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(QPointF(edge, area.top()), QPointF(edge, area.bottom() + 1));
  }
  // A line laid out wider than the horizontal bar knew widens it.
  if (!wordWrap_ && widest_ > barWidest_ && !appendTimer_.isActive()) appendTimer_.start();
  // The gutter last, over any text scrolled under it.
  PaintGutter(painter, area, shown);
}

// Gives the line's top in the viewport, negative if the top line is partly scrolled off. False
// means the line is above or below the view, and *top is left untouched.
bool LineView::LineTop(std::size_t line, qreal* top) const {
  const std::size_t count = LineCount();
  if (line < topLine_ || line >= count) return false;
  const int height = viewport()->height();
  qreal y = -RowTop(topLine_, topRow_);
  for (std::size_t at = topLine_; at < line; ++at) {
    y += Layout(at)->height;
    // Stopping at the bottom edge spares laying out everything down to a distant line.
    if (y >= height) return false;
  }
  *top = y;
  return y < height;
}

std::size_t LineView::ShownLineCount() const {
  const std::size_t count = LineCount();
  const int height = viewport()->height();
  qreal y = topLine_ < count ? -RowTop(topLine_, topRow_) : 0;
  std::size_t line = topLine_;
  for (; line < count && y < height; ++line) y += Layout(line)->height;
  return line - std::min(line, topLine_);
}

// Null when the view has no lines or the position's line is out of view, which callers test before
// using it. Only whole lines are checked: a row scrolled off within the top line gives a negative
// top, and x may lie outside the viewport.
QRect LineView::CaretRect(Position at) const {
  const std::size_t count = LineCount();
  at = Held(at);
  if (count == 0 || at.line < topLine_) return {};
  qreal y = -RowTop(topLine_, topRow_);
  for (std::size_t line = topLine_; line < at.line; ++line) {
    y += Layout(line)->height;
    if (y >= viewport()->height()) return {};
  }
  const QTextLine row = Layout(at.line)->layout->lineForTextPosition(at.column);
  if (!row.isValid()) return {};
  const qreal x = TextLeft() - left_ + row.cursorToX(at.column);
  return QRectF(x, y + row.y(), 1, row.height()).toAlignedRect();
}

// Always settles on the nearest position, which lets a drag outside the view keep selecting: the
// height is held inside the viewport, and a document without lines gives the default position.
Position LineView::PositionAt(const QPoint& viewportPos) const {
  const std::size_t count = LineCount();
  if (count == 0) return {};
  const int height = viewport()->height();
  const qreal py = std::clamp(viewportPos.y(), 0, std::max(0, height - 1));
  // From viewport to line coordinates: the text margin is taken off and the horizontal scroll
  // added back.
  const qreal px = viewportPos.x() - TextLeft() + left_;
  qreal y = -RowTop(topLine_, topRow_);
  std::size_t line = topLine_;
  for (; line + 1 < count; ++line) {
    const qreal bottom = y + Layout(line)->height;
    // Also stops at the line that reaches the bottom edge, so no line below the view is laid out
    // or returned.
    if (py < bottom || bottom >= height) break;
    y = bottom;
  }
  const LaidLines::Entry laid = Layout(line);
  const QTextLayout& layout = *laid->layout;
  for (int r = 0; r < layout.lineCount(); ++r) {
    const QTextLine row = layout.lineAt(r);
    // The last row takes whatever is left, such as a point below a short document's end.
    if (py < y + row.y() + row.height() || r + 1 == layout.lineCount())
      return {line, row.xToCursor(px)};
  }
  return {line, 0};
}

// Unlike PositionAt, this succeeds only when the point is on a character, not in the gutter or the
// blank space around the text.
bool LineView::CharacterAt(const QPoint& viewportPos, Position* at) const {
  const std::size_t count = LineCount();
  if (count == 0 || viewportPos.x() < GutterWidth()) return false;
  const Position near = PositionAt(viewportPos);
  const LaidLines::Entry laid = Layout(near.line);
  const QTextLayout& layout = *laid->layout;
  const QRect caret = CaretRect({near.line, 0});
  if (caret.isNull() && near.line != topLine_) return false;
  const QPointF local(viewportPos.x() - TextLeft() + left_,
                      viewportPos.y() - (caret.top() - layout.lineAt(0).y()));
  for (int r = 0; r < layout.lineCount(); ++r) {
    const QTextLine row = layout.lineAt(r);
    // The natural rectangle covers just the row's text, so a point to the right of a short row
    // misses.
    if (!row.naturalTextRect().contains(local)) continue;
    // CursorOnCharacter picks the character under the point; the default would round to the
    // nearest gap between two.
    const int column = row.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    if (column >= layout.text().size()) return false;
    // A caller that only needs the yes or no may pass null.
    if (at) *at = {near.line, column};
    return true;
  }
  return false;
}
