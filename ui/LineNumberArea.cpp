#include "LineNumberArea.h"

#include "TextEditor.h"

LineNumberArea::LineNumberArea(TextEditor* editor) : QWidget(editor), editor_(editor) {}

QSize LineNumberArea::sizeHint() const { return QSize(editor_->LineNumberAreaWidth(), 0); }

void LineNumberArea::paintEvent(QPaintEvent* e) { editor_->LineNumberAreaPaintEvent(e); }
