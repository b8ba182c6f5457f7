// The keys that move the caret and the mouse that selects: clicks, double and triple clicks,
// dragging to select (scrolling while outside), dragging the selection away, and the blink.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <optional>

#include "ui/LineView.h"
#include "ui/PaneMetrics.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

void LineView::keyPressEvent(QKeyEvent* e) {
  using Key = QKeySequence::StandardKey;
  struct Move {
    Key move;
    Key select;
    // Scoped: the names would shadow the widget's own.
    enum class Kind {
      Next,
      Previous,
      NextWord,
      PreviousWord,
      Down,
      Up,
      RowStart,
      RowEnd,
      Start,
      End,
      PageDown,
      PageUp
    } kind;
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::Kind::Next},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::Kind::Previous},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::Kind::NextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
       Move::Kind::PreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::Kind::Down},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::Kind::Up},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::Kind::RowStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::Kind::RowEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::Kind::Start},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::Kind::End},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::Kind::PageDown},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::Kind::PageUp},
  };
  if (editable_ && EditKey(e)) return;
  if (e == QKeySequence::Copy) {
    CopySelection();
    return;
  }
  if (e == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  for (const Move& move : kMoves) {
    const bool select = e->matches(move.select);
    if (!select && !e->matches(move.move)) continue;
    if (LineCount() == 0) return;
    const bool vertical = move.kind == Move::Kind::Down || move.kind == Move::Kind::Up ||
                          move.kind == Move::Kind::PageDown || move.kind == Move::Kind::PageUp;
    if (!vertical || keptX_ < 0) keptX_ = vertical ? CaretX(caret_) : -1;
    // A page keeps a row of the one before in view.
    const int page = std::max(1, RowsInView() - 1);
    Position to = caret_;
    switch (move.kind) {
      case Move::Kind::Next:
        to = NextCharacter(caret_);
        break;
      case Move::Kind::Previous:
        to = PreviousCharacter(caret_);
        break;
      case Move::Kind::NextWord:
        to = NextWord(caret_);
        break;
      case Move::Kind::PreviousWord:
        to = PreviousWord(caret_);
        break;
      case Move::Kind::Down:
        to = RowsAway(caret_, 1, keptX_);
        break;
      case Move::Kind::Up:
        to = RowsAway(caret_, -1, keptX_);
        break;
      case Move::Kind::RowStart:
        to = RowStart(caret_);
        break;
      case Move::Kind::RowEnd:
        to = RowEnd(caret_);
        break;
      case Move::Kind::Start:
        to = {};
        break;
      case Move::Kind::End:
        to = End();
        break;
      case Move::Kind::PageDown:
        to = RowsAway(caret_, page, keptX_);
        ScrollRows(page);
        break;
      case Move::Kind::PageUp:
        to = RowsAway(caret_, -page, keptX_);
        ScrollRows(-page);
        break;
    }
    MoveCaret(to, select);
    EnsureCaretVisible();
    return;
  }
  // Typing, pasting and the rest change nothing here.
  e->ignore();
}

void LineView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  const Position at = PositionAt(pos);
  keptX_ = -1;
  pressPos_ = dragPos_ = pos;
  mightDrag_ = false;
  const bool tripleClick =
      doubleClicked_.isValid() && doubleClicked_.elapsed() < QApplication::doubleClickInterval() &&
      (pos - doubleClickPos_).manhattanLength() < QApplication::startDragDistance();
  doubleClicked_.invalidate();
  if (tripleClick) {
    // The line with its break, as Qt's editors select it.
    const bool hadSelection = HasSelection();
    anchor_ = {at.line, 0};
    caret_ = at.line + 1 < LineCount() ? Position{at.line + 1, 0} : End();
    CaretChanged(hadSelection);
    press_ = PressMode::None;
    return;
  }
  if (!(e->modifiers() & Qt::ShiftModifier) && HasSelection()) {
    if (Selected().Spans(at)) {
      // A press on the selection may begin dragging it; the caret moves only on release.
      mightDrag_ = true;
      press_ = PressMode::Characters;
      return;
    }
  }
  MoveCaret(at, e->modifiers() & Qt::ShiftModifier);
  press_ = PressMode::Characters;
}

void LineView::ExtendDragTo(const QPoint& viewportPos) {
  const Position at = PositionAt(viewportPos);
  if (press_ == PressMode::Words) {
    // After a double click the selection grows a word at a time, the first word kept.
    Position start;
    Position end;
    WordAround(at, &start, &end);
    const bool hadSelection = HasSelection();
    if (at < wordStart_) {
      anchor_ = wordEnd_;
      caret_ = start;
    } else {
      anchor_ = wordStart_;
      caret_ = std::max(end, wordEnd_);
    }
    CaretChanged(hadSelection);
  } else {
    MoveCaret(at, true);
  }
}

void LineView::mouseMoveEvent(QMouseEvent* e) {
  if (press_ == PressMode::None || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint pos = e->position().toPoint();
  dragPos_ = pos;
  if (mightDrag_) {
    if ((pos - pressPos_).manhattanLength() > QApplication::startDragDistance())
      StartSelectionDrag();
    return;
  }
  ExtendDragTo(pos);
  if (viewport()->rect().contains(pos)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(100, this);
  }
}

void LineView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  autoScroll_.stop();
  if (mightDrag_) {
    // Pressed on the selection and let go without dragging: a plain click.
    mightDrag_ = false;
    MoveCaret(PositionAt(e->position().toPoint()), false);
  } else if (HasSelection() && QApplication::clipboard()->supportsSelection()) {
    QApplication::clipboard()->setMimeData(CreateMimeDataFromSelection(), QClipboard::Selection);
  }
  press_ = PressMode::None;
}

void LineView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  if (pos.x() < GutterWidth()) {
    const Position at = PositionAt(pos);
    if (at.line < LineCount()) {
      emit LineNumberDoubleClicked(at.line);
      return;
    }
  }
  mightDrag_ = false;
  WordAround(PositionAt(pos), &wordStart_, &wordEnd_);
  const bool hadSelection = HasSelection();
  anchor_ = wordStart_;
  caret_ = wordEnd_;
  CaretChanged(hadSelection);
  press_ = PressMode::Words;
  doubleClicked_.start();
  doubleClickPos_ = pos;
}

// A copy out of a read-only view; a move out of an editable one (the text leaves unless it was
// dropped back into the view, whose drop moved it).
void LineView::StartSelectionDrag() {
  mightDrag_ = false;
  press_ = PressMode::None;
  auto* drag = new QDrag(viewport());
  drag->setMimeData(CreateMimeDataFromSelection());
  if (!editable_) {
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    return;
  }
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (action == Qt::MoveAction && drag->target() != viewport()) DeleteSelection();
}

bool LineView::focusNextPrevChild(bool next) {
  // Tab is typed into an editable view, as into Qt's editors.
  if (editable_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void LineView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret's row is painted again: the idle window's only work.
    const QRect caret = CaretRect(caret_);
    if (!caret.isNull()) viewport()->update(0, caret.top(), viewport()->width(), caret.height());
    return;
  }
  if (e->timerId() != autoScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  // While the button is held outside the text the view scrolls towards the pointer, the
  // faster the farther away it is, and the selection follows.
  const QPoint pos = dragPos_;
  const std::optional<DragScroll> step = DragScrollAt(viewport()->rect(), pos);
  if (!step) return;
  autoScroll_.start(step->intervalMs, this);
  if (step->dy != 0) ScrollRows(step->dy);
  if (step->dx != 0) horizontalScrollBar()->triggerAction(SingleStep(step->dx));
  ExtendDragTo(pos);
}
