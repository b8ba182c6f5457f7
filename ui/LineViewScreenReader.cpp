// What a screen reader is told of the view: the text it is offered (the lines on screen) and
// the caret's and the selection's moves in it. The accessible interface itself
// (ui/LineViewAccessible) is installed by the window, apart from the view.
#include <QAccessible>
#include <algorithm>

#include "ui/LineView.h"

QString LineView::ShownText() const {
  QString text;
  const std::size_t top = TopLine();
  const std::size_t shown = ShownLineCount();
  for (std::size_t line = top; line < top + shown; ++line) {
    if (line > top) text += u'\n';
    text += LineText(line);
  }
  return text;
}

int LineView::ShownOffset(Position at) const {
  const std::size_t top = TopLine();
  if (at.line < top) return 0;
  const std::size_t shown = ShownLineCount();
  int offset = 0;
  for (std::size_t line = top; line < top + shown; ++line) {
    const int length = static_cast<int>(LineText(line).size());
    if (line == at.line) return offset + std::min(at.column, length);
    offset += length + 1;
  }
  return std::max(0, offset - 1);
}

void LineView::AnnounceCaret(bool hadSelection) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent moved(this, ShownOffset(caret_));
  QAccessible::updateAccessibility(&moved);
  if (HasSelection() || hadSelection) {
    const quelbrin::text::Selection selection = Selected();
    QAccessibleTextSelectionEvent selected(this, ShownOffset(selection.Start()),
                                           ShownOffset(selection.End()));
    QAccessible::updateAccessibility(&selected);
  }
}
