#pragma once
// A pane over a line source: read only over any source, or the editor of an editable text. Only
// the lines on screen are read, laid out and painted, so a million lines cost what a screenful
// does: the vertical scroll bar counts lines (and the rows of the top line, when wrapped), a line
// wrapped to many rows scrolls a row at a time under the wheel and the keys, and every move of
// the caret, Ctrl+End included, reads only the lines it passes on screen. An edit changes the
// lines it touches in the text and lays out again only what is on screen.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTimer>
#include <QVector>
#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <optional>
#include <string>
#include <string_view>

#include "text/input_limits.h"
#include "text/link_finder.h"
#include "text/selection.h"
#include "ui/EditorDecoration.h"
#include "ui/LaidLines.h"

class QMenu;
class QMimeData;
class QPainter;
class UriHighlighter;

namespace quelbrin::text {
class EditableText;
class LineSource;
class LineStore;
}  // namespace quelbrin::text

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

// Ranges of a line drawn in formats of their own beneath the selection, as Find marks its
// matches; asked for each line as it is painted. The owner keeps it and outlives the view or
// takes it away first.
class LineHighlights {
 public:
  virtual ~LineHighlights() = default;
  // Appends the ranges of `line`, in UTF-16 units of its display text.
  virtual void AddHighlights(std::size_t line, QList<QTextLayout::FormatRange>& ranges) const = 0;
};

class LineView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // A place between two characters: a line and a UTF-16 unit of its display text (LineText).
  using Position = quelbrin::text::TextPosition;

  explicit LineView(QWidget* parent = nullptr);
  ~LineView() override;

  // The lines shown; nullptr shows none. The source outlives the view or is replaced first.
  void SetSource(const quelbrin::text::LineSource* source);
  // A store also keeps the length of its longest line, which gives the horizontal scroll bar
  // its width before that line is on screen.
  void SetSource(const quelbrin::text::LineStore* store);
  void SetSource(std::nullptr_t);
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

  // --- Editing ---------------------------------------------------------------------------
  // Makes the view the editor of `text` (its source too), or read only again with nullptr. The
  // text outlives the view or is taken away first. After the owner loads or clears the text
  // itself it calls Reset.
  void SetEditableText(quelbrin::text::EditableText* text);
  quelbrin::text::EditableText* EditableText() const { return editable_; }
  bool IsEditable() const { return editable_ != nullptr; }

  // The longest line the view lets an edit make, in bytes (a longer one takes Qt minutes to lay
  // out): 1 MiB. Longer lines are for quelbrin-decode; Open still shows them.
  static constexpr std::size_t kMaxLineBytes = quelbrin::kMaxWindowLineBytes;
  // What the user is told when an edit that would make a longer line is refused.
  static QString LongLineRefusal();
  // Whether `bytes` put in place of the selection keeps every line within kMaxLineBytes.
  bool TakesBytes(std::string_view bytes) const;

  // The edits the window's commands and the context menu make; each one step for Undo. Text
  // that would make a line too long is refused with the application's error box.
  void InsertBytes(std::string_view bytes);  // in place of the selection, caret after it
  // The window's exact bytes when the clipboard has them, else its text; or what the handler
  // set with SetPasteHandler does instead, for Ctrl+V and the menus alike.
  void Paste();
  void SetPasteHandler(std::function<void()> handler) { pasteHandler_ = std::move(handler); }
  // The bytes a drop or a paste carries, or nothing when it carries no text. Any thread.
  static std::optional<std::string> BytesOf(const QMimeData* data);
  // A paste too large for one edit, put in place of the selection a part at a time: every part
  // but the last ends just after a line break, so that each is held to the line limit as the
  // whole would be. All parts are one step of Undo; EndPaste(false) takes back those in, with
  // no step left for Redo. A refused part (a line too long) shows the error box and is false.
  void BeginPaste();
  bool PastePart(std::string_view part);
  void EndPaste(bool keep);
  // Where the part that starts at `from` ends: at least `step` bytes on, just after the break
  // there, or at the end of `bytes`.
  static std::size_t PastePartEnd(std::string_view bytes, std::size_t from, std::size_t step);
  void Cut();
  void DeleteSelection();
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  // Whether the clipboard holds something Paste takes.
  bool CanPaste() const;
  // Text dragged from outside the panes is left to the widgets around the view (the window's
  // drop target) when on, the default; when off the view inserts it itself. Dragging text
  // within or between the panes is editing either way.
  void SetPassExternalDrops(bool on) { passExternalDrops_ = on; }
  // Moves the selection to `at`, as a drag within the view drops it: one step. Nothing when
  // `at` lies within the selection.
  void MoveSelectionTo(Position at);
  // Where the caret is, the caret's line and the selection in it, for the input method.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // nullptr: no highlights. The view paints again.
  void SetHighlights(const LineHighlights* highlights) {
    highlights_ = highlights;
    viewport()->update();
  }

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

  // A line drawn on a background band, as a current-line highlight (in the input, the line the
  // output's caret line came from); nullopt for none.
  void SetBandLine(std::optional<std::size_t> line);
  std::optional<std::size_t> BandLine() const { return band_; }
  // Scrolls the least that shows the start of `line`, the caret left where it is.
  void ShowLine(std::size_t line);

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
  // The format a character is drawn in (links, stand-ins), the selection aside.
  QTextCharFormat CharacterFormat(Position at) const;
  // Whether a character lies inside the selection.
  bool IsSelected(Position at) const;
  // How many lines, from TopLine() on, show at least a row on screen.
  std::size_t ShownLineCount() const;
  // What a screen reader is offered (ui/LineViewAccessible): the lines on screen, LF between
  // them, and the offset of a place in that text, held within it.
  QString ShownText() const;
  int ShownOffset(Position at) const;

 signals:
  // Whether there is a selection to copy, each time that changes.
  void CopyAvailable(bool yes);
  void CaretMoved();
  // A double click on the line number of `line` in the gutter.
  void LineNumberDoubleClicked(std::size_t line);
  // After the marks changed (MarkLine, ClearMarks, Reset).
  void MarksChanged();
  // After every change the user makes to an editable text (typing, deleting, pasting,
  // cutting, dragging, Undo, Redo, the trim of trailing spaces); never for Reset.
  void Changed();
  void UndoAvailable(bool yes);
  void RedoAvailable(bool yes);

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
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  enum class PressMode { None, Characters, Words };

  LaidLines::Entry Layout(std::size_t line) const;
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
  // Moves the row `*row` of `*line` `rows` rows down (< 0: up), at most to the first or last
  // row; the rows it could not go (0 when it went them all).
  int WalkRows(std::size_t* line, int* row, int rows) const;
  Position RowStart(Position at) const;
  Position RowEnd(Position at) const;
  void WordAround(Position at, Position* start, Position* end) const;
  qreal CaretX(Position at) const;

  // Moves the caret; with `keepAnchor` the selection grows or shrinks with it.
  void MoveCaret(Position to, bool keepAnchor);
  void CaretChanged(bool hadSelection);
  void EnsureCaretVisible();
  void EnsureVisible(Position at);
  void ScrollRows(int rows);
  // The rows of the text's height the viewport holds whole: a page, for the keys and the bar.
  int RowsInView() const;
  void MaxTop(std::size_t* line, int* row) const;
  // The vertical bar's steps for a line, its value for a top, and the top its value stands for.
  int StepsPerLine() const;
  int BarValue(std::size_t line, int row) const;
  void TopOfBar(std::size_t* line, int* row) const;
  // The width of the widest line the source may hold, before it is laid out.
  qreal WidestBound() const;
  void HoldTop();
  void UpdateScrollBars();
  void ScheduleUpdate();
  void ShowScrollHint();
  void ExtendDragTo(const QPoint& viewportPos);
  void StartSelectionDrag();
  void RestartBlink();
  quelbrin::text::Selection Selected() const { return {anchor_, caret_}; }
  // The gutter over the lines on screen, each with its top.
  void PaintGutter(QPainter& painter, const QRect& area,
                   const std::vector<std::pair<std::size_t, qreal>>& shown);
  // Tells a screen reader where the caret and the selection are now.
  void AnnounceCaret(bool hadSelection);

  // Editing (LineViewEditing.cpp). What a typed key or the input method did last, for the
  // steps of Undo: a run of typing, or of deleting, is one step, as in Qt's editors.
  enum class Run { None, Typing, Deleting, Break };
  friend class LineViewAccessible;
  quelbrin::text::EditableText* editable_ = nullptr;
  bool EditKey(QKeyEvent* e);
  // The byte place of a view position, and back.
  std::size_t ByteOffset(Position at) const;
  Position ViewPosition(std::size_t line, std::size_t offset) const;
  // Replaces the text from `from` to `to` with `bytes` as one step (or part of the run `run`),
  // refusing lines too long; false when nothing changed.
  bool Edit(Position from, Position to, std::string_view bytes, Run run = Run::None);
  void EndRun();
  // Undo, or Redo with `forward`, taken on the text, and the view brought up to date.
  void StepHistory(bool forward);
  // Lines `first` to `last` changed, to the end when lines moved (SIZE_MAX).
  void AfterChange(std::size_t first, std::size_t last, Position caret, const QString& shownBefore);
  void TrimTypedLine();
  void InsertLineBreak();
  void InsertTabSpaces();
  void DeleteBackward(bool word);
  void DeleteForward(bool word);
  bool TakesDrop(const QDropEvent* e) const;
  Run run_ = Run::None;
  std::function<void()> pasteHandler_;
  std::size_t pastedParts_ = 0;  // of the paste under way
  // The line typed into, trimmed of trailing spaces when the caret leaves it.
  std::optional<std::size_t> typedLine_;
  bool trimming_ = false;
  bool editing_ = false;  // set while an edit moves the caret
  bool passExternalDrops_ = true;
  // The input method's text being composed at the caret, and its caret within it.
  QString preedit_;
  int preeditCaret_ = 0;
  // Where a drag over the view would drop, while one is over it.
  std::optional<Position> dropCaret_;

  const quelbrin::text::LineSource* source_ = nullptr;
  const quelbrin::text::LineStore* store_ = nullptr;  // the source, when it is a store
  const LineTags* tags_ = nullptr;
  const LineHighlights* highlights_ = nullptr;
  std::vector<std::size_t> marks_;
  std::optional<std::size_t> band_;
  // The lines laid out, those on screen and a few the caret visited; dropped when too many.
  mutable LaidLines laid_;
  mutable bool laidBeyondEnd_ = false;  // an entry of laid_ stands for a line not yet come
  // The widest line laid out so far, for the horizontal scroll bar beside WidestBound.
  mutable qreal widest_ = 0;
  qreal barWidest_ = 0;  // widest_ when the bars were last set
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
