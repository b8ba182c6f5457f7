#pragma once
// The two drag-and-drop calls the drop target needs from the toolkit: taking a window's
// drags, and the dragged data as text in the display code page.
#include <optional>

#include "engine/bytes.h"

class QMimeData;
class QObject;
class QWidget;

namespace quelbrin::drop {

// Makes `window` take drops and hands its drag events to `target`'s event filter. Widgets
// inside that refuse a drag (the panes refuse drags from other programs) leave it to the
// window. A window has one target: when a live one already holds it, nothing changes and
// the result is false.
bool RegisterWindow(QWidget* window, QObject* target);

// The drag's plain text in code page 932 (what it cannot hold becomes 81 AC), up to its
// first NUL. None when the drag carries no plain text, such as a file list or an image.
std::optional<Bytes> FetchText(const QMimeData* data);

}  // namespace quelbrin::drop
