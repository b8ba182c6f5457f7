#pragma once
// The left button on a pane's text as the window system delivers it: the button state of a
// move is the buttons held, and a double click is a second press followed by its double-click
// event. `Where` is the pane's own kind of text position; the pane maps it to a point.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <functional>
#include <utility>

namespace quelbrin::test {

template <typename Where>
class MouseInput {
 public:
  MouseInput(QAbstractScrollArea& pane, std::function<QPoint(Where)> at)
      : pane_(pane), at_(std::move(at)) {}

  // The middle of the caret at `where`.
  QPoint At(Where where) const { return at_(where); }

  void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  void Move(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, {}); }
  void Release(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  void Press(Where where, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(At(where), modifiers);
  }
  void Move(Where where) { Move(At(where)); }
  void Release(Where where, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Release(At(where), modifiers);
  }
  void Click(Where where, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(where, modifiers);
    Release(where, modifiers);
  }
  // Leaves the button down.
  void DoublePress(Where where) {
    Click(where);
    Press(where);
    Send(QEvent::MouseButtonDblClick, At(where), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  }
  void DoubleClick(Where where) {
    DoublePress(where);
    Release(where);
  }

 private:
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = pane_.viewport();
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons,
                      modifiers);
    QCoreApplication::sendEvent(viewport, &event);
  }

  QAbstractScrollArea& pane_;
  std::function<QPoint(Where)> at_;
};

}  // namespace quelbrin::test
