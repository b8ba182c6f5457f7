/*
 * Forwards its width and its painting to two callbacks given at construction, which must stay
 * callable while the widget lives.
 */
#include "ui/LineNumberArea.h"

#include <utility>

LineNumberArea::LineNumberArea(QWidget* editor, std::function<int()> width,
                               std::function<void(QPaintEvent*)> paint)
    : QWidget(editor), width_(std::move(width)), paint_(std::move(paint)) {}

QSize LineNumberArea::sizeHint() const { return QSize(width_(), 0); }

void LineNumberArea::paintEvent(QPaintEvent* e) { paint_(e); }
