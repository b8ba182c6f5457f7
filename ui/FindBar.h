#pragma once
// Find: a bar under the pane it searches, not a dialog, so that the pane stays in reach. Next
// and Previous go from the selection to the next match in either direction, round the end of
// the pane, and select it; every match on screen is highlighted; the bar counts the matches of
// the whole pane as the search goes. The search (text/text_search.h) reads the lines as the
// pane shows them. Searching and counting run a slice of a few milliseconds at a time between
// the window's events, so a two-million-line output keeps the window answering, and they keep
// no more than a line's place: nothing that grows with the text.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "text/text_search.h"
#include "ui/LineView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class FindBar : public QWidget, public LineHighlights {
  Q_OBJECT
 public:
  explicit FindBar(QWidget* parent = nullptr);
  ~FindBar() override;

  // Shows the bar just under `pane` (in the pane's own layout), the field focused with its text
  // selected. Another pane than the last one starts the count again.
  void Open(LineView* pane);
  // Hides the bar and gives the focus back to its pane.
  void Close();
  LineView* Pane() const { return pane_; }

  // The next or previous match from the pane's selection, wrapping round the pane's end.
  void FindNext() { Find(true); }
  void FindPrevious() { Find(false); }
  // The same in `pane`, the bar opened under it first unless it is there already (F3).
  void FindIn(LineView* pane, bool forward) {
    if (isHidden() || pane != pane_) Open(pane);
    Find(forward);
  }

  // The owner tells the bar how `pane`'s lines changed: lines were added at its end (the count
  // goes on over them), or anything else (the count starts again).
  void LinesChanged(LineView* pane, bool appended);

  // The matches counted so far, and whether the count has gone through the whole pane.
  std::size_t MatchCount() const { return count_; }
  bool Counting() const { return counting_; }
  // Whether a Next or Previous is still looking.
  bool Searching() const { return finding_.has_value(); }
  // What the status label says.
  QString StatusText() const;

  QLineEdit* Field() const { return field_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* PreviousButton() const { return previous_; }
  QCheckBox* MatchCaseBox() const { return matchCase_; }
  QToolButton* CloseButton() const { return close_; }
  QLabel* Status() const { return status_; }

  // LineHighlights: the matches of a line of the pane, drawn on an orange ground.
  void AddHighlights(std::size_t line, QList<QTextLayout::FormatRange>& ranges) const override;

 signals:
  // A Next or Previous has ended, with a match selected or none found.
  void Searched(bool found);
  // The count has gone through the whole pane.
  void Counted(std::size_t matches);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A Next or Previous under way: the line it started on, where in it, and the lines it has
  // looked at since, up to the whole pane and the start line again.
  struct Finding {
    bool forward = true;
    std::size_t startLine = 0;
    std::size_t startByte = 0;
    std::size_t lines = 0;  // the pane's lines when it started
    std::size_t visited = 0;
  };
  void Find(bool forward);
  // The field or the option changed: a new search, counted from the start.
  void Restart();
  void RestartCount();
  // One slice of the work: the match being looked for first, then the count.
  void Slice();
  // Looks at the next line of the search under way; true when it has ended.
  bool FindStep();
  void ShowStatus();

  QPointer<LineView> pane_;
  std::optional<quelbrin::text::TextSearch> search_;
  std::optional<Finding> finding_;
  std::size_t countLine_ = 0;
  std::size_t count_ = 0;
  bool counting_ = false;
  QString message_;
  QTimer slices_;
  QElapsedTimer sliceClock_;

  QLineEdit* field_;
  QPushButton* next_;
  QPushButton* previous_;
  QCheckBox* matchCase_;
  QToolButton* close_;
  QLabel* status_;
};
