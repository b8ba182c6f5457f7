#include "ui/URLDropTarget.h"

#include <QDropEvent>
#include <QWidget>
#include <utility>

#include "ui/DropLayer.h"

namespace {

// Text is taken as a copy wherever the source allows one, so that the source keeps it; a
// source that allows only a move gets the action it proposed, as any other source.
void AcceptAsCopy(QDropEvent* event) {
  if (event->possibleActions().testFlag(Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->acceptProposedAction();
  }
}

}  // namespace

TURLDropTarget::TURLDropTarget(QWidget* owner) : QObject(owner) {
  if (owner != nullptr) quelbrin::drop::RegisterWindow(owner->window(), this);
}

bool TURLDropTarget::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      if (enter->source() != nullptr)
        return false;  // dragged inside this program: nothing to take here
      if (dragInside_) {
        // Qt answers a move between two widgets of the window with a leave, an enter and a
        // move; for the window as a whole that is one more move, answered with the move.
        leavePending_ = false;
        AcceptAsCopy(enter);
        return true;
      }
      Answer(enter, OnDragEnter);
      // Qt offers a refused drag no moves and no leave; its next enter is a new one.
      dragInside_ = enter->isAccepted();
      return true;
    }
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      if (move->source() != nullptr) return false;
      Answer(move, OnDragOver);
      return true;
    }
    case QEvent::DragLeave:
      if (!dragInside_) return false;
      // Whether an enter follows is known only once Qt has finished this move.
      leavePending_ = true;
      QMetaObject::invokeMethod(this, &TURLDropTarget::LeaveIfGone, Qt::QueuedConnection);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->source() != nullptr) return false;
      dragInside_ = false;
      leavePending_ = false;
      // A refused drop tells the source that nothing was taken.
      if (Drop(drop)) {
        AcceptAsCopy(drop);
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

void TURLDropTarget::Answer(QDragMoveEvent* drag, const TDragAcceptEvent& handler) {
  long accept = 0;
  if (handler) handler(this, accept);
  if (accept == 0) {
    AcceptAsCopy(drag);
  } else {
    drag->ignore();
  }
}

void TURLDropTarget::LeaveIfGone() {
  if (!leavePending_) return;
  leavePending_ = false;
  dragInside_ = false;
  long accept = 0;  // nothing is left to answer once the drag is gone
  if (OnDragLeave) OnDragLeave(this, accept);
}

bool TURLDropTarget::Drop(const QDropEvent* drop) {
  if (OnBeforeDrop) OnBeforeDrop(this);
  std::optional<quelbrin::Bytes> text = quelbrin::drop::FetchText(drop->mimeData());
  delivered_ = text.has_value();
  if (text) DroppedText = std::move(*text);
  if (OnDrop) OnDrop(this);
  return delivered_;
}
