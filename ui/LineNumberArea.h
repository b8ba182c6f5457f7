#pragma once
// The gutter at the editor's left that shows the line numbers.
#include <QWidget>

class TextEditor;

class LineNumberArea : public QWidget {
 public:
  explicit LineNumberArea(TextEditor* editor);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TextEditor* editor_;
};
