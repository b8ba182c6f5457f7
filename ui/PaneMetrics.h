#pragma once
// Measures both panes share, so that the input and the output look alike.
#include <QAbstractSlider>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <optional>

namespace quelbrin::pane {

constexpr int kTabWidth = 8;
constexpr int kRightEdgeColumn = 1024;
constexpr int kTextOffset = 2;
constexpr int kGutterPadding = 3;
constexpr int kGutterPixelSize = 11;
// Lines longer than this wrap anywhere: Qt's search for word boundaries is quadratic in the
// length of a line that has none.
constexpr int kLongLineChars = 10000;

// One step of the scrolling while a drag holds the button at `pos` outside `visible`: the
// directions to go (-1, 0 or 1 each way) and the wait before the next step, the shorter the
// farther away the pointer is. Nothing while the pointer is inside.
struct DragScroll {
  int dx = 0;
  int dy = 0;
  int intervalMs = 0;
};
inline std::optional<DragScroll> DragScrollAt(const QRect& visible, const QPoint& pos) {
  const int deltaY =
      std::max(pos.y() - visible.top(), visible.bottom() - pos.y()) - visible.height();
  const int deltaX =
      std::max(pos.x() - visible.left(), visible.right() - pos.x()) - visible.width();
  if (std::max(deltaX, deltaY) < 0) return std::nullopt;
  const int delta = std::max({deltaX, deltaY, 7});
  DragScroll step;
  if (deltaX > 0) step.dx = pos.x() < visible.center().x() ? -1 : 1;
  if (deltaY > 0) step.dy = pos.y() < visible.center().y() ? -1 : 1;
  step.intervalMs = 4900 / (delta * delta);
  return step;
}
// The scroll bar's single step towards `direction` (-1 or 1).
inline QAbstractSlider::SliderAction SingleStep(int direction) {
  return direction < 0 ? QAbstractSlider::SliderSingleStepSub
                       : QAbstractSlider::SliderSingleStepAdd;
}

}  // namespace quelbrin::pane
