#pragma once
// The gutter at an editor's left that shows the line numbers. The editor that owns it says
// how wide it is and paints it; the gutter knows nothing else of its editor.
#include <QWidget>
#include <functional>

class LineNumberArea : public QWidget {
 public:
  LineNumberArea(QWidget* editor, std::function<int()> width,
                 std::function<void(QPaintEvent*)> paint);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::function<int()> width_;
  std::function<void(QPaintEvent*)> paint_;
};
