// The selection out of the view: its text, its lines with their bytes for the clipboard and
// drags, Copy, and the context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <utility>

#include "text/line_source.h"
#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/QtBytes.h"

using Position = LineView::Position;

QString LineView::SelectedText() const {
  if (!HasSelection()) return {};
  const Position start = Selected().Start();
  const Position end = Selected().End();
  QString text;
  if (start.line == end.line) {
    text = LineText(start.line).mid(start.column, end.column - start.column);
  } else {
    text = LineText(start.line).mid(start.column);
    for (std::size_t line = start.line + 1; line < end.line; ++line) {
      text += u'\n';
      // A line that is laid out has its text at hand. The others are decoded from their bytes
      // straight into the result, so a long selection does not lay out lines that are off screen.
      if (const LaidLines::Entry laid = laid_.Find(line)) {
        text += laid->text;
      } else {
        quelbrin::AppendDisplayString(source_->Line(line), text);
      }
    }
    text += u'\n';
    text += QStringView(LineText(end.line)).left(end.column);
  }
  // The plain text Qt's editors copy.
  return quelbrin::QtPlainText(std::move(text));
}

QMimeData* LineView::CreateMimeDataFromSelection() const {
  if (LineCount() == 0) return quelbrin::NewLinesMimeData(QString(), {quelbrin::Bytes()});
  // Only the selection's edges are read now; its text is made when it is asked for, from the
  // lines as they are now.
  const auto [from, to] = Selected().Bytes(*source_);
  return quelbrin::NewLinesMimeData(source_->Snapshot(from.line, to.line - from.line + 1),
                                    from.offset, to.offset);
}

void LineView::CopySelection() {
  // The clipboard takes ownership of the data. Without a selection it keeps what it held.
  if (HasSelection()) QApplication::clipboard()->setMimeData(CreateMimeDataFromSelection());
}

// What is enabled is settled while the menu is built and not updated later, so a menu is made for
// each showing. A read-only view gets just Copy and Select All.
QMenu* LineView::CreateStandardContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  if (editable_) {
    QAction* undo = menu->addAction(tr("元に戻す(&U)"), this, &LineView::Undo);
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(CanUndo());
    QAction* redo = menu->addAction(tr("やり直し(&R)"), this, &LineView::Redo);
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(CanRedo());
    menu->addSeparator();
    QAction* cut = menu->addAction(tr("切り取り(&T)"), this, &LineView::Cut);
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(HasSelection());
  }
  QAction* copy = menu->addAction(tr("コピー(&C)"), this, &LineView::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(HasSelection());
  if (editable_) {
    QAction* paste = menu->addAction(tr("貼り付け(&P)"), this, &LineView::Paste);
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(CanPaste());
    QAction* remove = menu->addAction(tr("削除"), this, &LineView::DeleteSelection);
    remove->setEnabled(HasSelection());
  }
  menu->addSeparator();
  QAction* all = menu->addAction(tr("すべてを選択(&A)"), this, &LineView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  return menu;
}

void LineView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = CreateStandardContextMenu(this);
  // popup returns at once, so the menu has to outlive this call and delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}
