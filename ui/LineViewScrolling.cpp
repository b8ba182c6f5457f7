// Scrolling by lines and rows: the top line and its row, the scroll bars that stand for them,
// keeping the caret in sight, and the tip of the top line's number while the thumb is dragged.
#include <QApplication>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "text/editable_text.h"
#include "text/line_store.h"
#include "ui/LineView.h"
#include "ui/PaneMetrics.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

namespace {

// With word wrap the vertical bar takes this many steps for each line, the top line's rows
// scrolled past being their share of them: the thumb then goes through the rows of a long
// line as it goes over lines. Fewer when the lines are too many for the bar's int.
constexpr std::size_t kStepsPerWrappedLine = 1000;

}  // namespace

// The last place the top may take: the last lines then just fill the viewport.
void LineView::MaxTop(std::size_t* line, int* row) const {
  *line = 0;
  *row = 0;
  const qreal height = viewport()->height();
  qreal below = 0;
  for (std::size_t k = LineCount(); k > 0;) {
    --k;
    const LaidLines::Entry laid = Layout(k);
    if (below + laid->height <= height) {
      below += laid->height;
      continue;
    }
    // Line k does not fit whole: its first row that still lets the rest fit.
    const int rows = RowCount(k);
    int first = 0;
    while (first < rows && laid->height - RowTop(k, first) + below > height) ++first;
    if (first < rows) {
      *line = k;
      *row = first;
    } else if (k + 1 < LineCount()) {
      *line = k + 1;
    } else {
      *line = k;  // a last row taller than the viewport
      *row = rows - 1;
    }
    return;
  }
}

void LineView::HoldTop() {
  std::size_t line = 0;
  int row = 0;
  MaxTop(&line, &row);
  if (topLine_ > line || (topLine_ == line && topRow_ > row)) {
    topLine_ = line;
    topRow_ = row;
  }
  if (topLine_ < LineCount()) topRow_ = std::min(topRow_, RowCount(topLine_) - 1);
}

int LineView::RowsInView() const {
  return std::max(1, viewport()->height() / std::max(1, QFontMetrics(font()).lineSpacing()));
}

int LineView::StepsPerLine() const {
  if (!wordWrap_) return 1;  // a line is a row
  const std::size_t lines = std::max<std::size_t>(1, LineCount());
  return static_cast<int>(std::clamp<std::size_t>(INT_MAX / lines, 1, kStepsPerWrappedLine));
}

int LineView::BarValue(std::size_t line, int row) const {
  const auto steps = static_cast<std::uint64_t>(StepsPerLine());
  std::uint64_t value = std::uint64_t{line} * steps;
  if (row > 0 && steps > 1) {
    value += static_cast<std::uint64_t>(row) * steps / static_cast<std::uint64_t>(RowCount(line));
  }
  return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// The top the vertical bar's value stands for: the first row whose share of its line's steps
// reaches the value's, so that the top gives the value back; the bar's end is the last top.
void LineView::TopOfBar(std::size_t* line, int* row) const {
  const QScrollBar* bar = verticalScrollBar();
  if (bar->value() >= bar->maximum()) {
    MaxTop(line, row);
    return;
  }
  const auto steps = static_cast<std::uint64_t>(StepsPerLine());
  const auto value = static_cast<std::uint64_t>(std::max(0, bar->value()));
  *line = static_cast<std::size_t>(value / steps);
  *row = 0;
  const std::uint64_t part = value % steps;
  if (part == 0 || *line >= LineCount()) return;
  const auto rows = static_cast<std::uint64_t>(RowCount(*line));
  const std::uint64_t first = (part * rows + steps - 1) / steps;
  if (first < rows) {
    *row = static_cast<int>(first);
  } else {
    ++*line;
  }
}

// In code page 932 a character takes as many columns as bytes (its double-byte characters are
// the wide ones, text::DisplayStep::Columns), so no line is wider in columns than the store's
// longest line in bytes (the editable text's, an upper bound after an edit shortens its longest
// line): the bar spans that before the line is on screen. Tabs, and fonts
// whose characters are not one or two columns wide, are measured as lines are laid out.
qreal LineView::WidestBound() const {
  if (wordWrap_) return 0;
  const std::size_t longest = store_ != nullptr      ? store_->LongestLine()
                              : editable_ != nullptr ? editable_->LongestLine()
                                                     : 0;
  return static_cast<qreal>(longest) * QFontMetricsF(font()).horizontalAdvance(u'0');
}

void LineView::UpdateScrollBars() {
  HoldTop();
  std::size_t maxLine = 0;
  int maxRow = 0;
  MaxTop(&maxLine, &maxRow);
  const int steps = StepsPerLine();
  settingBars_ = true;
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, BarValue(maxLine, maxRow));
  vertical->setPageStep(static_cast<int>(std::min<qint64>(qint64{RowsInView()} * steps, INT_MAX)));
  // A row of the top line, for the wheel over the bar.
  vertical->setSingleStep(LineCount() > 0 ? std::max(1, steps / RowCount(topLine_)) : 1);
  // A value between two rows' (the thumb let go there) stays while it stands for the top.
  std::size_t barLine = 0;
  int barRow = 0;
  TopOfBar(&barLine, &barRow);
  if (barLine != topLine_ || barRow != topRow_) vertical->setValue(BarValue(topLine_, topRow_));
  QScrollBar* horizontal = horizontalScrollBar();
  const int room = std::max(0, viewport()->width() - GutterWidth());
  barWidest_ = widest_;
  const qreal text = std::max(widest_, WidestBound());
  const int widest =
      wordWrap_ ? 0
                : static_cast<int>(std::min<qreal>(std::ceil(text) + 2 * kTextOffset + 1, INT_MAX));
  horizontal->setRange(0, std::max(0, widest - room));
  horizontal->setPageStep(std::max(1, room));
  horizontal->setSingleStep(std::max(1, QFontMetrics(font()).horizontalAdvance(u'0')));
  left_ = std::min(left_, horizontal->maximum());
  horizontal->setValue(left_);
  settingBars_ = false;
}

void LineView::ScheduleUpdate() {
  UpdateScrollBars();
  viewport()->update();
}

void LineView::scrollContentsBy(int /*dx*/, int dy) {
  if (settingBars_) return;
  if (dy != 0) TopOfBar(&topLine_, &topRow_);
  left_ = horizontalScrollBar()->value();
  ScheduleUpdate();
}

void LineView::ScrollRows(int rows) {
  if (LineCount() == 0) return;
  WalkRows(&topLine_, &topRow_, rows);
  ScheduleUpdate();
}

void LineView::EnsureCaretVisible() { EnsureVisible(caret_); }

void LineView::ShowLine(std::size_t line) {
  if (line >= LineCount()) return;
  EnsureVisible({line, 0});
}

void LineView::EnsureVisible(Position at) {
  if (LineCount() == 0) return;
  const int row = RowOf(at);
  if (at.line < topLine_ || (at.line == topLine_ && row < topRow_)) {
    topLine_ = at.line;
    topRow_ = row;
  } else {
    // Below the view: the caret's row becomes the bottom one. Only the rows between the top
    // and the caret, at most a screenful, are laid out.
    const qreal height = viewport()->height();
    std::size_t line = at.line;
    int top = row;
    qreal used = RowTop(line, row + 1) - RowTop(line, row);
    bool fits = true;
    while (line > topLine_ || (line == topLine_ && top > topRow_)) {
      std::size_t upLine = line;
      int upRow = top - 1;
      if (upRow < 0) {
        --upLine;
        upRow = RowCount(upLine) - 1;
      }
      const qreal rowHeight = RowTop(upLine, upRow + 1) - RowTop(upLine, upRow);
      if (used + rowHeight > height) {
        fits = false;
        break;
      }
      used += rowHeight;
      line = upLine;
      top = upRow;
    }
    if (!fits) {
      topLine_ = line;
      topRow_ = top;
    }
  }
  // Sideways: the caret with a little room on either side.
  if (!wordWrap_) {
    const int x = static_cast<int>(CaretX(at));
    const int room = std::max(1, viewport()->width() - GutterWidth() - 2 * kTextOffset);
    const int margin = std::min(room / 4, 4 * QFontMetrics(font()).horizontalAdvance(u'0'));
    if (x < left_) {
      left_ = std::max(0, x - margin);
    } else if (x >= left_ + room) {
      left_ = x - room + margin;
      const int widest = static_cast<int>(std::ceil(widest_)) + 2 * kTextOffset + 1;
      if (left_ + room > widest) widest_ = std::max<qreal>(widest_, left_ + room);
    }
  }
  ScheduleUpdate();
}

void LineView::ShowScrollHint() {
  QScrollBar* bar = verticalScrollBar();
  const QString text = QString::number(topLine_ + 1);
  // Left of the bar at the pointer's height, clear of the pointer: a tip under it would take
  // the pointer from the window, which hides the tip again.
  const QFontMetrics metrics(QToolTip::font());
  const QPoint at(bar->mapToGlobal(QPoint(0, 0)).x() - metrics.horizontalAdvance(text) - 32,
                  QCursor::pos().y() - 16 - metrics.height() / 2 - 4);
  QToolTip::showText(at, text, bar);
}

void LineView::wheelEvent(QWheelEvent* e) {
  const QPoint delta = e->angleDelta();
  if (delta.y() != 0 && !(e->modifiers() & Qt::ShiftModifier)) {
    const int rows = -delta.y() * QApplication::wheelScrollLines() / 120;
    ScrollRows(rows != 0 ? rows : (delta.y() > 0 ? -1 : 1));
    e->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}
