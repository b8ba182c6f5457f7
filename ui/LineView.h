#pragma once
// A read-only pane over a line source. Only the lines on screen are read, laid out and painted,
// so a million lines cost what a screenful does: the vertical scroll bar counts lines, a line
// wrapped to many rows scrolls a row at a time under the wheel and the keys, and every move of
// the caret, Ctrl+End included, reads only the lines it passes on screen.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QVector>
#include <compare>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/link_finder.h"
#include "ui/EditorDecoration.h"

class QMenu;
class QMimeData;
class QTextLayout;
class UriHighlighter;

namespace quelbrin::text {
class LineSource;
}

// A short mark the gutter shows beside each line number, for a view that has one. The owner keeps
// it and outlives the view or takes it away first.
class LineTags {
 public:
  struct Tag {
    QString text;  // empty: no tag on this line
    QColor colour;
    QString toolTip;
  };
  virtual ~LineTags() = default;
  virtual Tag TagOf(std::size_t line) const = 0;
  // Room for the widest tag, in characters of the gutter's fixed-pitch font.
  virtual int TagChars() const = 0;
};

class LineView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // A place between two characters: a line and a UTF-16 unit of its display text (LineText).
  struct Position {
    std::size_t line = 0;
    int column = 0;
    friend bool operator==(const Position&, const Position&) = default;
    friend std::strong_ordering operator<=>(const Position&, const Position&) = default;
  };

  explicit LineView(QWidget* parent = nullptr);
  ~LineView() override;

  // The lines shown; nullptr shows none. The source outlives the view or is replaced first.
  void SetSource(const quelbrin::text::LineSource* source);
  const quelbrin::text::LineSource* Source() const;
  // The owner tells the view how its source changed: lines were added at the end (cheap, the
  // display follows a few times a second), or anything else (emptied, replaced), which puts
  // the caret and the view back at the start.
  void LinesAppended();
  void Reset();
  // The lines the view was last told of (Reset, LinesAppended).
  std::size_t KnownLineCount() const { return knownLines_; }

  std::size_t LineCount() const;
  // Line `index` as shown: every byte visible (QtBytes' stand-ins), none lost.
  QString LineText(std::size_t index) const;
  int LineLength(std::size_t index) const;  // in UTF-16 units, as LineText counts

  Position Caret() const { return caret_; }
  Position Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // Places the anchor and the caret (each held within the text) and scrolls to the caret.
  void SetSelection(Position anchor, Position caret);
  void SelectAll();
  // The selection as Copy gives it: the lines' display texts, LF between them.
  QString SelectedText() const;
  // The selection for the clipboard or a drag (LinesMime), its text made when it is asked for,
  // as it is now whatever becomes of the source; the caller owns it.
  QMimeData* CreateMimeDataFromSelection() const;
  // Copies the selection, every line of it, to the clipboard.
  void CopySelection();
  // Copy and Select All, for a context menu the owner shows; the caller owns it.
  QMenu* CreateStandardContextMenu(QWidget* parent);

  // nullptr: a gutter of line numbers only.
  void SetTags(const LineTags* tags);
  const LineTags* Tags() const { return tags_; }
  // Where line `line`'s tag is drawn, in viewport coordinates; empty when the line is off
  // screen or there are no tags.
  QRect TagRect(std::size_t line) const;

  // Lines marked red at the gutter's edge, ascending, as the editor marks its own: in the
  // input, the lines that had an error in the last run. Reset removes every mark.
  void MarkLine(std::size_t line);
  void ClearMarks();
  const std::vector<std::size_t>& MarkedLines() const { return marks_; }

  void SetWordWrap(bool on);
  bool WordWrap() const { return wordWrap_; }
  // nullptr: no links.
  void SetHighlighter(UriHighlighter* highlighter);
  UriHighlighter* Highlighter() const;

  // The first line on screen, and the row of it at the top when it is wrapped.
  std::size_t TopLine() const { return topLine_; }
  int TopRow() const { return topRow_; }
  // The caret's rectangle at `at`, in viewport coordinates (empty when off screen).
  QRect CaretRect(Position at) const;
  // The position nearest a viewport point, held within the lines on screen.
  Position PositionAt(const QPoint& viewportPos) const;
  // The character under a viewport point; false where there is none (past a line's end).
  bool CharacterAt(const QPoint& viewportPos, Position* at) const;
  // The link the highlighter marks at a character; false without a highlighter.
  bool LinkAt(Position at, UriLink* link, QString* linkText) const;
  // Whether a character lies inside the selection.
  bool IsSelected(Position at) const;
  // How many lines, from TopLine() on, show at least a row on screen.
  std::size_t ShownLineCount() const;

 signals:
  // Whether there is a selection to copy, each time that changes.
  void CopyAvailable(bool yes);
  void CaretMoved();
  // After the marks changed (MarkLine, ClearMarks, Reset).
  void MarksChanged();

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // A line laid out for the current font and width.
  struct Laid {
    QString text;
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
    // The line's links while there is a highlighter, so that a move of the pointer over a
    // line on screen does not look for them again.
    QVector<UriLink> links;
  };
  enum class PressMode { None, Characters, Words };

  const Laid& Layout(std::size_t line) const;
  void ForgetLayouts();
  int RowCount(std::size_t line) const;
  int RowOf(Position at) const;
  qreal RowTop(std::size_t line, int row) const;
  qreal TextLeft() const;
  qreal WrapWidth() const;
  int GutterDigits() const;
  int GutterWidth() const;
  int TagWidth() const;
  // The top of a line on screen, in viewport coordinates; false when it is not on screen.
  bool LineTop(std::size_t line, qreal* top) const;
  Position End() const;
  Position Held(Position at) const;

  Position NextCharacter(Position at) const;
  Position PreviousCharacter(Position at) const;
  Position NextWord(Position at) const;
  Position PreviousWord(Position at) const;
  Position RowsAway(Position at, int rows, qreal x) const;
  Position RowStart(Position at) const;
  Position RowEnd(Position at) const;
  void WordAround(Position at, Position* start, Position* end) const;
  qreal CaretX(Position at) const;

  // Moves the caret; with `keepAnchor` the selection grows or shrinks with it.
  void MoveCaret(Position to, bool keepAnchor);
  void CaretChanged(bool hadSelection);
  void EnsureCaretVisible();
  void ScrollRows(int rows);
  void MaxTop(std::size_t* line, int* row) const;
  void HoldTop();
  void UpdateScrollBars();
  void ScheduleUpdate();
  void ShowScrollHint();
  void ExtendDragTo(const QPoint& viewportPos);
  void StartSelectionDrag();
  void RestartBlink();

  const quelbrin::text::LineSource* source_ = nullptr;
  const LineTags* tags_ = nullptr;
  std::vector<std::size_t> marks_;
  // The lines laid out, those on screen and a few the caret visited; dropped when too many.
  mutable std::unordered_map<std::size_t, std::unique_ptr<Laid>> laid_;
  mutable bool laidBeyondEnd_ = false;  // an entry of laid_ stands for a line not yet come
  // The widest line laid out so far, for the horizontal scroll bar.
  mutable qreal widest_ = 0;
  EditorDecoration decoration_;
  QFont gutterFont_;
  bool wordWrap_ = true;
  std::size_t knownLines_ = 0;
  int gutterDigits_ = 1;
  std::size_t topLine_ = 0;
  int topRow_ = 0;
  int left_ = 0;  // pixels scrolled to the right
  bool settingBars_ = false;
  Position caret_;
  Position anchor_;
  // The x the caret keeps over Up, Down and the page keys, or < 0.
  qreal keptX_ = -1;
  // Appended lines reach the scroll bars and the screen at this pace.
  QTimer appendTimer_;
  bool caretShown_ = true;
  QBasicTimer blink_;
  // A left press and what it needs until the button is released.
  PressMode press_ = PressMode::None;
  bool mightDrag_ = false;
  QPoint pressPos_;
  QPoint dragPos_;
  Position wordStart_;
  Position wordEnd_;
  QBasicTimer autoScroll_;
  QElapsedTimer doubleClicked_;
  QPoint doubleClickPos_;
};
