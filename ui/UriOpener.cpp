#include "UriOpener.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <cstdlib>

#include "AppErrors.h"
#include "ShellOpen.h"
#include "TextEditor.h"
#include "UriHighlighter.h"

namespace {

// A press and release this close together count as a click.
constexpr int kClickSlop = 4;

}  // namespace

UriOpener::UriOpener(TextEditor* editor, UriHighlighter* highlighter, QObject* parent)
    : QObject(parent), editor_(editor), editorObject_(editor), highlighter_(highlighter) {
  editor_->installEventFilter(this);
  editor_->viewport()->installEventFilter(this);
  // Moves without a button pressed are not delivered otherwise.
  editor_->viewport()->setMouseTracking(true);
}

int UriOpener::LinkPositionAt(const QPoint& viewportPos) const {
  if (!highlighter_ || editor_->Highlighter() != highlighter_) return -1;
  const int position = editor_->CharacterAt(viewportPos);
  return editor_->LinkAt(position, nullptr, nullptr) ? position : -1;
}

bool UriOpener::IsOnSelection(int position) const {
  const QTextCursor cursor = editor_->textCursor();
  return cursor.hasSelection() && position >= cursor.selectionStart() &&
         position < cursor.selectionEnd();
}

void UriOpener::UpdatePointer(const QPoint& viewportPos, bool ctrl) {
  bool hand = false;
  if (ctrl && editor_->hasFocus()) {
    const int position = LinkPositionAt(viewportPos);
    // Selected text under the pointer may be dragged instead.
    hand = position >= 0 && !IsOnSelection(position);
  }
  ShowHand(hand);
}

void UriOpener::ShowHand(bool on) {
  QWidget* viewport = editor_->viewport();
  if (on) {
    if (!handShown_) savedCursor_ = viewport->cursor();
    if (viewport->cursor().shape() != Qt::PointingHandCursor)
      viewport->setCursor(Qt::PointingHandCursor);
  } else if (handShown_) {
    viewport->setCursor(savedCursor_);
  }
  handShown_ = on;
}

void UriOpener::Open(int position) {
  UriLink link;
  QString text;
  if (!editor_->LinkAt(position, &link, &text)) return;
  visited_.insert(text);
  emit VisitedChanged();
  const QString address = LinkTarget(text, link.kind);
  const quelbrin::ShellOpenResult result = quelbrin::ShellOpen(address);
  editor_->viewport()->update();
  if (result == quelbrin::ShellOpenResult::Opened) return;
  const QString reason = result == quelbrin::ShellOpenResult::NotAnAddress
                             ? tr("アドレスとして読めない形です。")
                             : tr("開くアプリケーションが見つからないか、起動できませんでした。");
  const QString message = tr("リンク \"%1\" を開けません。%2").arg(address, reason);
  // After the click has reached the editor, so that the box does not hold its press.
  QMetaObject::invokeMethod(
      this, [message] { quelbrin::ShowMessage(quelbrin::MessageKind::Warning, message); },
      Qt::QueuedConnection);
}

bool UriOpener::eventFilter(QObject* watched, QEvent* event) {
  // Events still come while the editor is being destroyed, when it is no editor any more.
  if (!qobject_cast<TextEditor*>(editorObject_)) return false;
  QWidget* viewport = editor_->viewport();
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
        if (pressed_) {
          const int position = editor_->CharacterAt(pos);
          pressed_ = !(position >= 0 && IsOnSelection(position));
        }
        pressPos_ = pos;
        break;
      }
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const bool click = pressed_ && mouse->button() == Qt::LeftButton &&
                           (mouse->modifiers() & Qt::ControlModifier) &&
                           std::abs(pos.x() - pressPos_.x()) <= kClickSlop &&
                           std::abs(pos.y() - pressPos_.y()) <= kClickSlop;
        pressed_ = false;
        if (click) {
          const int position = LinkPositionAt(pos);
          if (position >= 0) Open(position);
        }
        break;
      }
      case QEvent::Leave:
        ShowHand(false);
        break;
      default:
        break;
    }
  } else if (watched == editorObject_) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control) {
          // Pressing Ctrl changes the pointer where it stands, without a mouse move.
          const bool ctrl = event->type() == QEvent::KeyPress;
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
