#pragma once
// What a screen reader learns of a line view: its name (the pane's label), and as its text
// the lines on screen, with the caret and the selection within them. An editable view takes
// insertions, deletions and replacements of that text as the user's edits.
#include <QAccessibleWidget>

#include "ui/LineView.h"

class LineViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit LineViewAccessible(LineView* view);
  // Makes every line view answer through this class; once is enough, before the first view
  // is asked for its interface.
  static void Install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(QAccessible::Text t) const override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  LineView* View() const;
  LineView::Position PositionOf(int offset) const;
  QString ShownText() const { return View()->ShownText(); }
};
