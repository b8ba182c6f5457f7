/*
 * Watches a pane and its viewport through one event filter that consumes nothing, so the pane
 * still handles each event itself. Mouse moves, Ctrl keys, leaving and loss of focus decide
 * whether the hand is shown; a press and a release together decide whether a link is opened.
 * Opening records the link's text in the visited list and then hands its target to the shell.
 */
#include "ui/UriOpener.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <cstdlib>

#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/ShellOpen.h"
#include "ui/UriHighlighter.h"
#include "ui/VisitedLinks.h"

namespace {

// A press and release this close together count as a click.
constexpr int kClickSlop = 4;

}  // namespace

// The three pane members are one object under different types. The plain QObject pointer is the
// one whose current type is asked while the pane is being destroyed.
UriOpener::UriOpener(LineView* view, UriHighlighter* highlighter, QObject* parent)
    : QObject(parent),
      pane_(view),
      paneObject_(view),
      view_(view),
      highlighter_(highlighter),
      visited_(new VisitedLinks(this)) {
  // Keys and focus changes arrive at the pane itself, mouse events at its viewport, so both are
  // filtered.
  pane_->installEventFilter(this);
  pane_->viewport()->installEventFilter(this);
  // Moves without a button pressed are not delivered otherwise.
  pane_->viewport()->setMouseTracking(true);
}

bool UriOpener::IsVisited(const QString& linkText) const { return visited_->Contains(linkText); }

// Once LineView's own destructor has finished, the object reports only a base type and the cast
// gives null. The object's memory must still exist for this to be asked.
bool UriOpener::PaneAlive() const { return qobject_cast<LineView*>(paneObject_) != nullptr; }

bool UriOpener::LinkUnder(const QPoint& viewportPos, UriLink* link, QString* linkText) const {
  if (!highlighter_) return false;
  LineView::Position at;
  // The order matters: CharacterAt fills the position that LinkAt then reads. Callers that only
  // need a yes or no pass null for both results.
  return view_->Highlighter() == highlighter_ && view_->CharacterAt(viewportPos, &at) &&
         view_->LinkAt(at, link, linkText);
}

bool UriOpener::SelectedUnder(const QPoint& viewportPos) const {
  LineView::Position at;
  return view_->CharacterAt(viewportPos, &at) && view_->IsSelected(at);
}

void UriOpener::UpdatePointer(const QPoint& viewportPos, bool ctrl) {
  // Selected text under the pointer may be dragged instead.
  ShowHand(ctrl && pane_->hasFocus() && LinkUnder(viewportPos, nullptr, nullptr) &&
           !SelectedUnder(viewportPos));
}

void UriOpener::ShowHand(bool on) {
  QWidget* viewport = pane_->viewport();
  if (on) {
    // Saved only when the hand first appears; on a later move the current cursor is the hand
    // itself, and saving that would lose the pane's own.
    if (!handShown_) savedCursor_ = viewport->cursor();
    if (viewport->cursor().shape() != Qt::PointingHandCursor)
      viewport->setCursor(Qt::PointingHandCursor);
  } else if (handShown_) {
    viewport->setCursor(savedCursor_);
  }
  handShown_ = on;
}

void UriOpener::Open(const QPoint& viewportPos) {
  UriLink link;
  QString text;
  if (!LinkUnder(viewportPos, &link, &text)) return;
  // Recorded before the shell is asked, under the text as shown and not the target, so a link that
  // fails to open counts as visited too.
  visited_->Add(text);
  const QString address = LinkTarget(text, link.kind);
  const quelbrin::ShellOpenResult result = quelbrin::ShellOpen(address);
  pane_->viewport()->update();
  if (result == quelbrin::ShellOpenResult::Opened) return;
  const QString reason = result == quelbrin::ShellOpenResult::NotAnAddress
                             ? tr("アドレスとして読めない形です。")
                             : tr("開くアプリケーションが見つからないか、起動できませんでした。");
  const QString message = tr("リンク \"%1\" を開けません。%2").arg(address, reason);
  // After the click has reached the pane, so that the box does not hold its press.
  QMetaObject::invokeMethod(
      this, [message] { quelbrin::ShowMessage(quelbrin::MessageKind::Warning, message); },
      Qt::QueuedConnection);
}

bool UriOpener::eventFilter(QObject* watched, QEvent* event) {
  // Events still come while the pane is being destroyed, when it is no pane any more.
  if (!PaneAlive()) return false;
  QWidget* viewport = pane_->viewport();
  if (watched == viewport) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        UpdatePointer(mouse->position().toPoint(), mouse->modifiers() & Qt::ControlModifier);
        break;
      }
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        pressed_ = mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier);
        // A press on selected text may begin a drag of that text, so it never starts a link click.
        if (pressed_) pressed_ = !SelectedUnder(pos);
        pressPos_ = pos;
        break;
      }
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // Each axis is measured alone: pressed at (10, 10), a release at (14, 7) is 4 and 3 away
        // and counts, one at (15, 10) is 5 away and does not. The link opened is the one under the
        // release.
        const bool click = pressed_ && mouse->button() == Qt::LeftButton &&
                           (mouse->modifiers() & Qt::ControlModifier) &&
                           std::abs(pos.x() - pressPos_.x()) <= kClickSlop &&
                           std::abs(pos.y() - pressPos_.y()) <= kClickSlop;
        pressed_ = false;
        if (click) Open(pos);
        break;
      }
      case QEvent::Leave:
        ShowHand(false);
        break;
      default:
        break;
    }
  } else if (watched == paneObject_) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control) {
          // Pressing Ctrl changes the pointer where it stands, without a mouse move.
          const bool ctrl = event->type() == QEvent::KeyPress;
          // A key event carries no mouse position, so the pointer's place on the screen is mapped
          // into the viewport.
          UpdatePointer(viewport->mapFromGlobal(QCursor::pos()), ctrl);
        }
        break;
      }
      case QEvent::FocusOut:
        ShowHand(false);
        break;
      default:
        break;
    }
  }
  return false;
}
