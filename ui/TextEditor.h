#pragma once
// The input pane's editor: a plain-text editor with a line-number gutter that keeps the
// user's bytes. A line the user has not edited since the program put it there gives back
// exactly its bytes; an edited line is encoded by the code page table.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <optional>
#include <vector>

#include "engine/bytes.h"
#include "ui/EditorDecoration.h"
#include "ui/KeptBytes.h"
#include "ui/PendingLines.h"

class LineNumberArea;
class QTimer;
class UriHighlighter;
struct UriLink;

namespace quelbrin::text {
class LineStore;
}

class TextEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextEditor(QWidget* parent = nullptr);
  ~TextEditor() override;

  // Number of lines; an empty editor has none (a single empty line counts as one).
  int LineCount() const;
  // Line i as bytes; an index past the last line gives an empty line.
  quelbrin::Bytes LineBytes(int index) const;
  // Lines joined by CR LF, no break after the last.
  quelbrin::Bytes TextBytes() const;
  // Every line, each as LineBytes gives it.
  std::vector<quelbrin::Bytes> Lines() const;

  // The longest line the editors take, in bytes (a longer one takes Qt minutes to lay out):
  // 1 MiB. Longer lines are for quelbrin-decode.
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
  // The length of the longest line of `text`, split at CR LF, lone CR and lone LF.
  static std::size_t LongestLine(quelbrin::ByteView text);
  // What the user is told when text with a longer line is refused.
  static QString LongLineRefusal();
  // Whether pasting or dropping `text` at the caret keeps every line within kMaxLineBytes.
  bool TakesText(const QString& text) const;
  // Sees every paste and drop into the editor first; when it returns true it has taken the
  // text elsewhere and the editor changes nothing.
  void SetInsertTaker(std::function<bool(const QMimeData*)> taker);
  // The lines the editor would hold with `lines` in place of the selection (at the caret when
  // there is none), appended to `out`; the editor stays as it is.
  void TextWithInsert(const std::vector<quelbrin::Bytes>& lines,
                      quelbrin::text::LineStore& out) const;

  // Replaces all lines (no change signal, undo history cleared).
  void SetLines(const std::vector<quelbrin::Bytes>& lines);
  // "load from file": replaces all lines with those of a file's bytes, split as
  // SplitLoadedLines splits them. The lines count at once; the display takes them in slices
  // that keep the window answering, like appended lines after a run.
  void LoadBytes(quelbrin::ByteView bytes);
  // The same with the lines already split into a store.
  void LoadLines(const quelbrin::text::LineStore& lines);
  // "text (write)": ends at the first NUL, split at CR LF / CR / LF, a final break adds no line.
  void SetTextBytes(quelbrin::ByteView text);
  // Removes every line and the whole undo/redo history; clears the modified flag.
  void EmptyCompletely();
  // Appends one line; CR, LF or NUL bytes inside stay in the line. Cheap: the display
  // catches up at its next paint, not per call.
  void AppendLine(quelbrin::ByteView line);

  // About the bytes of all lines, without joining them: exact while the editor holds only
  // appended or loaded lines, otherwise one byte per character shown.
  std::size_t ByteCountEstimate() const;
  // Room for `lines` more appended lines of `bytes` bytes in all: a long run then never copies
  // the lines it has already appended to make room for more, and the gutter is as wide as
  // their numbers need until the editor is emptied.
  void ReserveAppend(std::size_t lines, std::size_t bytes);

  // While deferred (during a conversion run), appended lines reach the display a small
  // share at a time; afterwards the rest follows in slices. The lines themselves count at
  // once either way.
  void SetDisplayDeferred(bool deferred);
  // True while appended lines have not all reached the display.
  bool DisplayPending() const;
  // Puts every appended line into the display at once.
  void ShowAllLines();
  // Copies the selection; one that reaches the end of the display takes the lines still
  // waiting for it too, so that Select All and Copy always give every line.
  void CopySelection();

  void SetWordWrap(bool on);
  bool WordWrap() const;
  // nullptr: no links.
  void SetHighlighter(UriHighlighter* highlighter);
  UriHighlighter* Highlighter() const;

  // Lines marked in the gutter, ascending: in the input, the lines that had an error in the
  // last run. Any change of the lines but the trim of trailing spaces removes every mark.
  void MarkLine(int index);
  void ClearMarks();
  const std::vector<int>& MarkedLines() const { return marks_; }
  // Selects line `index` whole, or puts the caret at its start, and scrolls it into view.
  // An index past the last line does nothing.
  void SelectLine(int index);
  void MoveCaretToLine(int index);

  // Whether the user has an edit to undo (none while read-only), the load below
  // included; undoAvailable follows that load too.
  bool CanUndo() const;
  // Undoes the user's last edit, or once there is none left, the load below.
  void Undo();
  // Makes the lines just loaded (LoadLines) undoable as the user's edit they stand for: an Undo
  // past the history's start puts `before` back, with no history of its own. Putting lines in
  // by any other call forgets them.
  void SetLinesBeforeLoad(std::vector<quelbrin::Bytes> before);

  // Text dragged from outside the editors is left to the widgets around the editor (the
  // window's drop target) when on, the default; when off the editor inserts it itself.
  // Dragging text within or between the panes (the output too) is editing either way.
  void SetPassExternalDrops(bool on);

  // Document position of the character under a viewport point, or -1 when there is none.
  int CharacterAt(const QPoint& viewportPos) const;
  // The link the highlighter marks at a document position; false without a highlighter.
  bool LinkAt(int position, UriLink* link, QString* linkText) const;

 signals:
  // After every change the user makes (typing, deleting, pasting, cutting, dragging, undo,
  // redo); never for SetLines, SetTextBytes, EmptyCompletely or AppendLine.
  void Changed();
  // After the marks changed (MarkLine, ClearMarks, or a change of the lines that removed them).
  void MarksChanged();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // Paste and drops inside the editors: text that would make a line longer than
  // kMaxLineBytes is refused with the application's error box, and nothing changes.
  // Lines copied in the window come back with their exact bytes.
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  // Plain text for other programs and the exact bytes for the window (LinesMime).
  QMimeData* createMimeDataFromSelection() const override;

 private:
  class ProgramEdit;

  int DocumentLineCount() const;
  static bool IsEditKey(const QEvent* e);
  // Whether Undo now puts back the lines before a load (SetLinesBeforeLoad).
  bool UndoesLoad() const;
  bool Preediting() const;
  bool TakesPress(const QMouseEvent* e) const;
  void MoveCaretTo(const QPoint& viewportPos, QTextCursor::MoveMode mode);
  void StartSelectionDrag();
  void FlushPending();
  void FlushPending(std::size_t most);
  void ReplaceContents(const std::vector<quelbrin::Bytes>& lines);
  void OnContentsChange(int position, int charsRemoved, int charsAdded);
  void BeginTyping();
  void EndTyping(bool history);
  void InsertLineBreak();
  void InsertTabSpaces();
  void TrimLeftLine();
  // Wraps anywhere from the first line longer than kLongLineChars on.
  void NoteLineLength(int characters);
  void Redecorate();
  bool IsExternalDrag(const QDropEvent* e) const;
  // The bytes of each line the cursor's selection touches, as far as it is selected.
  std::vector<quelbrin::Bytes> SelectedLines(const QTextCursor& cursor) const;
  void InsertLines(const std::vector<quelbrin::Bytes>& lines);
  // What a paste over the selection keeps: the bytes before it on its first line and after it
  // on its last, and those lines' numbers.
  struct SelectionEdges {
    int firstBlock = 0;
    int lastBlock = 0;
    quelbrin::Bytes before;
    quelbrin::Bytes after;
  };
  SelectionEdges EdgesOfSelection() const;

  int GutterDigits() const;
  int LineNumberAreaWidth() const;
  void UpdateLineNumberAreaWidth();
  void UpdateLineNumberArea(const QRect& rect, int dy);
  void LineNumberAreaPaintEvent(QPaintEvent* e);
  void ApplyFontMetrics();
  void ShowScrollHint();

  LineNumberArea* lineNumberArea_;
  // Links and stand-ins, formatted where they are drawn.
  EditorDecoration decoration_;
  // No lines at all, which an empty document cannot tell from one empty line.
  bool noLines_ = true;
  int programEdits_ = 0;
  // Set while a key press or input method event is handled, and whether it changed the text.
  bool typing_ = false;
  bool typedText_ = false;
  // Lines appended or loaded and not yet all in the document.
  quelbrin::PendingLines pending_;
  // The bytes of the lines whose text would not give them back.
  quelbrin::KeptBytes keptBytes_;
  // The line LineBytes read last; any change of the document forgets it.
  mutable QTextBlock lastRead_;
  mutable int lastReadNumber_ = -1;
  bool displayDeferred_ = false;
  std::size_t catchUpLines_ = 2000;  // lines per slice after a run, fitted to the machine
  // Set while the lines of a loaded file are going into the display: its slices may be far
  // longer than those after a run, since nothing else is being shown meanwhile.
  bool loadSlices_ = false;
  // When the last catch-up slice began, and how many lines it took.
  QElapsedTimer lastSlice_;
  std::size_t lastSliceLines_ = 0;
  int gutterDigits_ = 1;
  // The line count the gutter is made wide enough for, ahead of the lines (ReserveAppend).
  std::size_t reservedLines_ = 0;
  QTimer* flushTimer_;
  // The line the user last typed into, trimmed of trailing spaces once the caret leaves it.
  QTextCursor typedLine_;
  bool passExternalDrops_ = true;
  std::function<bool(const QMimeData*)> insertTaker_;
  // A left press the editor handles itself (Qt's own handling of a press walks every line
  // of the document), and what it needs until the button is released.
  bool ownPress_ = false;
  bool mightDrag_ = false;
  QPoint pressPos_;
  QBasicTimer autoScroll_;
  // Where and when the last double click was: a press there soon after is a triple click.
  QElapsedTimer doubleClicked_;
  QPoint doubleClickPos_;
  // Set once a line of more than kLongLineChars characters is in the document: Qt's
  // layout at word boundaries takes time quadratic in the length of a line without any,
  // so wrapping breaks anywhere while such a line is there.
  bool longLines_ = false;
  std::vector<int> marks_;
  // What an Undo past the history's start puts back (SetLinesBeforeLoad).
  std::optional<std::vector<quelbrin::Bytes>> linesBeforeLoad_;
  // Set while TrimLeftLine edits: the lines keep their numbers, so the marks stay.
  bool trimming_ = false;
};
