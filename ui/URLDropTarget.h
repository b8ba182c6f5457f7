#pragma once
// The main window's drop target: text dragged from another program onto any part of the
// window is fetched in the display code page and reported to the owner. The panes leave
// such drags to the window (the input passes them on); drags that start inside this
// program, such as moving selected text in the input, are the panes' own.
#include <QObject>
#include <functional>

#include "engine/bytes.h"

class QDragMoveEvent;
class QDropEvent;
class QWidget;

class TURLDropTarget : public QObject {
  Q_OBJECT
 public:
  // Sender is always the component. Accept comes in as 0 and is the answer to the drag:
  // 0 accepts it, any other value refuses it (a drag that has left needs no answer).
  using TDragAcceptEvent = std::function<void(QObject* Sender, long& Accept)>;
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  // Registers the owner's window for drops. Without an owner, or on a window that already
  // has a drop target, the component takes no drops.
  explicit TURLDropTarget(QWidget* owner);

  // The text of the last drop that delivered text; empty until one does.
  quelbrin::Bytes DroppedText;

  // Whether the latest drop delivered text. A drop without text (a file list, an image)
  // leaves DroppedText as it was and makes this false; false before the first drop.
  bool DroppedTextDelivered() const { return delivered_; }

  // Unassigned drag handlers accept every drag, with or without text.
  TDragAcceptEvent OnDragEnter;
  TDragAcceptEvent OnDragOver;
  TDragAcceptEvent OnDragLeave;
  // A drop: OnBeforeDrop, the fetch, DroppedText, then OnDrop, which fires after every drop.
  TNotifyEvent OnBeforeDrop;
  TNotifyEvent OnDrop;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Answer(QDragMoveEvent* drag, const TDragAcceptEvent& handler);
  void LeaveIfGone();
  bool Drop(const QDropEvent* drop);

  bool dragInside_ = false;
  bool leavePending_ = false;
  bool delivered_ = false;
};
