/*
 * Gives Qt's accessibility layer a text interface over a LineView, created through a factory that
 * Install registers. No text is kept here: each query reads the view afresh. Offsets count through
 * the lines on screen, with one place for the break between two lines, so scrolling changes what
 * an offset means. PositionOf turns an offset into a line and column, and the view's ShownOffset
 * goes the other way. An edit first selects its range in the view, then inserts bytes over it.
 */
#include "ui/LineViewAccessible.h"

#include <algorithm>

#include "ui/QtBytes.h"

namespace {

// Qt asks with the names of the object's classes, from the most derived up; null lets it go on
// looking.
QAccessibleInterface* ForLineView(const QString& className, QObject* object) {
  if (className == QLatin1String("LineView")) {
    if (auto* view = qobject_cast<LineView*>(object)) return new LineViewAccessible(view);
  }
  return nullptr;
}

}  // namespace

LineViewAccessible::LineViewAccessible(LineView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LineViewAccessible::Install() {
  // The static's initialiser runs once, so a second Install does not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(ForLineView);
    return true;
  }();
  (void)installed;
}

LineView* LineViewAccessible::View() const { return static_cast<LineView*>(widget()); }

void* LineViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The caller gets a bare void*, and each base has its own address within the object, so the cast
  // must name the very interface asked for.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface && View()->IsEditable())
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LineViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = !View()->IsEditable();
  state.editable = View()->IsEditable();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

// With "abc" and "de" on screen, offset 3 is the end of the first line, 4 the start of the second,
// and 5 gives 5 - (3 + 1) = column 1 there. A negative offset gives column 0 of the top line, one
// past the end the end of the last shown line, and no shown lines the top line at column 0.
LineView::Position LineViewAccessible::PositionOf(int offset) const {
  const LineView* view = View();
  const std::size_t top = view->TopLine();
  const std::size_t shown = view->ShownLineCount();
  LineView::Position at{top, 0};
  for (std::size_t line = top; line < top + shown; ++line) {
    const int length = static_cast<int>(view->LineText(line).size());
    at = {line, std::clamp(offset, 0, length)};
    if (offset <= length) break;
    offset -= length + 1;
  }
  return at;
}

QString LineViewAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return ShownText();
  return QAccessibleWidget::text(t);
}

void LineViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const LineView* view = View();
  if (selectionIndex != 0 || !view->HasSelection()) return;
  // std::minmax hands back references: it needs positions that outlive the statement.
  const LineView::Position anchor = view->Anchor();
  const LineView::Position caret = view->Caret();
  const auto [start, end] = std::minmax(anchor, caret);
  *startOffset = view->ShownOffset(start);
  *endOffset = view->ShownOffset(end);
}

int LineViewAccessible::selectionCount() const { return View()->HasSelection() ? 1 : 0; }

void LineViewAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void LineViewAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  LineView* view = View();
  view->SetSelection(view->Caret(), view->Caret());
}

void LineViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // Both offsets are resolved before the call, because SetSelection may scroll and so shift what
  // they count from.
  View()->SetSelection(PositionOf(startOffset), PositionOf(endOffset));
}

int LineViewAccessible::cursorPosition() const { return View()->ShownOffset(View()->Caret()); }

void LineViewAccessible::setCursorPosition(int position) {
  const LineView::Position at = PositionOf(position);
  View()->SetSelection(at, at);
}

QString LineViewAccessible::text(int startOffset, int endOffset) const {
  const QString shown = ShownText();
  // The start is clamped first, as it is the lower bound for the end. In ten characters, 8 to 20
  // gives the last two, and 8 to 3 gives none.
  startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
  endOffset = std::clamp(endOffset, startOffset, static_cast<int>(shown.size()));
  return shown.mid(startOffset, endOffset - startOffset);
}

int LineViewAccessible::characterCount() const { return static_cast<int>(ShownText().size()); }

QRect LineViewAccessible::characterRect(int offset) const {
  const LineView* view = View();
  const LineView::Position at = PositionOf(offset);
  QRect rect = view->CaretRect(at);
  const QRect next = view->CaretRect({at.line, at.column + 1});
  // The caret's rectangle is widened up to the next column's, unless that one is null or on
  // another row, as after a wrapped row's last character.
  if (!next.isNull() && next.top() == rect.top() && next.left() > rect.left())
    rect.setRight(next.left() - 1);
  return QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int LineViewAccessible::offsetAtPoint(const QPoint& point) const {
  const LineView* view = View();
  return view->ShownOffset(view->PositionAt(view->viewport()->mapFromGlobal(point)));
}

void LineViewAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {
  // The text offered is the lines on screen: any part of it is in view already.
}

QString LineViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = std::max(offset, characterCount());
  return QString();
}

void LineViewAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, {});
}

void LineViewAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

void LineViewAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  LineView* view = View();
  // Asked again here, since a client may still hold the editing interface from when the view was
  // editable.
  if (!view->IsEditable()) return;
  view->SetSelection(PositionOf(startOffset), PositionOf(endOffset));
  view->InsertBytes(quelbrin::FromDisplayString(text));
}
