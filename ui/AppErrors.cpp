/*
 * Shows the program's messages: the error boxes only prepare a text, and ShowMessage hands it to
 * the installed handler or else opens a modal box. The title and the handler are single values
 * shared by the whole program.
 */
#include "ui/AppErrors.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/MemoryCheck.h"
#include "ui/QtBytes.h"

namespace quelbrin {
namespace {

// Built on the first call, so the title exists however early it is asked for; the reference lets
// the setter replace it.
QString& Title() {
  static QString title = QStringLiteral("Quelbrin");
  return title;
}

std::function<void(MessageKind, const QString&)>& Handler() {
  static std::function<void(MessageKind, const QString&)> handler;
  return handler;
}

}  // namespace

QString ApplicationTitle() { return Title(); }
void SetApplicationTitle(const QString& title) { Title() = title; }

void SetMessageHandler(std::function<void(MessageKind, const QString&)> handler) {
  Handler() = std::move(handler);
}

void ShowMessage(MessageKind kind, const QString& text) {
  if (Handler()) {
    Handler()(kind, text);
    return;
  }
  const QMessageBox::Icon icon = kind == MessageKind::ErrorBox  ? QMessageBox::Critical
                                 : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                : QMessageBox::NoIcon;
  // The active window becomes the box's parent; when none is active, this is null and the box has
  // no parent.
  QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // paths and messages are text, never markup
  // A message can be selected and copied, its path or figures into a report.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

void ShowErrorBox(const Exception& error) {
  ShowMessage(MessageKind::ErrorBox, ToQString(ErrorBoxText(error.Message())));
}

void ShowOutOfMemoryBox() { ShowErrorBox(Exception(FromQString(OutOfMemoryText()))); }

}  // namespace quelbrin
