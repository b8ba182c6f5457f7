#include "ui/DropLayer.h"

#include <QMimeData>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "ui/QtBytes.h"

namespace quelbrin::drop {

namespace {

constexpr char kTargetProperty[] = "quelbrinDropTarget";

}  // namespace

bool RegisterWindow(QWidget* window, QObject* target) {
  if (window->property(kTargetProperty).value<QPointer<QObject>>() != nullptr) return false;
  window->setProperty(kTargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
  window->setAcceptDrops(true);
  window->installEventFilter(target);
  return true;
}

std::optional<Bytes> FetchText(const QMimeData* data) {
  // Not hasText(): for a file list it says yes, and text() makes up a text from the URLs.
  if (data == nullptr || !(data->hasFormat(QStringLiteral("text/plain")) ||
                           data->hasFormat(QStringLiteral("text/plain;charset=utf-8")))) {
    return std::nullopt;
  }
  QString text = data->text();
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  return FromQString(text);
}

}  // namespace quelbrin::drop
