#pragma once
// A drop of plain text from another program onto the window, where the output pane is.
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

#include "engine/bytes.h"
#include "ui/LineView.h"
#include "ui/Main.h"

namespace quelbrin::test {

inline void DropText(TMainForm& form, const Bytes& text) {
  QMimeData data;
  data.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  const QPoint at = form.OutputTxt->mapTo(&form, form.OutputTxt->rect().center());
  QWindow* window = form.windowHandle();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
}

}  // namespace quelbrin::test
