#pragma once
// Go to Line: the number of a line of the focused pane, 1 to its line count.
#include <QDialog>
#include <cstddef>

class QSpinBox;

class GoToLineDialog : public QDialog {
  Q_OBJECT
 public:
  // `lineCount` lines, the caret on `current` (1-based); a count past an int's range is held
  // to it, which no pane the window can show reaches.
  GoToLineDialog(QWidget* parent, std::size_t lineCount, std::size_t current);
  // The 1-based line chosen.
  std::size_t Line() const;
  QSpinBox* NumberBox() const { return number_; }

 private:
  QSpinBox* number_;
};
