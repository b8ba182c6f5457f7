#include "ui/TextEditor.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include "engine/line_split.h"
#include "text/display_text.h"
#include "text/line_splitter.h"
#include "text/line_store.h"
#include "ui/AppErrors.h"
#include "ui/LineNumberArea.h"
#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/PaneMetrics.h"
#include "ui/QtBytes.h"
#include "ui/UriHighlighter.h"

using quelbrin::Bytes;
using quelbrin::ByteView;

using namespace quelbrin::pane;

namespace {

// About 30 display updates a second while lines are appended.
constexpr int kFlushIntervalMs = 33;
// Lines that go into the document per update while a run goes on, and per slice afterwards
// (catchUpLines_, 2000 to start with). A slice is the longest wait for input, so each one
// sizes the next to take about kCatchUpSliceMs on the machine as it is loaded now
// (PendingLines::NextSliceLines).
constexpr std::size_t kDeferredFlushLines = 1000;
constexpr std::size_t kCatchUpFlushLinesMax = 50000;
constexpr qint64 kCatchUpSliceMs = 15;
// A loaded file's lines go in by far larger slices: each slice has a cost of its own (layout
// of the view, repaint, scroll bar), and input may wait a good deal longer than while output
// streams in, though never near a second.
constexpr qint64 kLoadSliceMs = 200;
constexpr std::size_t kLoadFlushLinesMax = 500000;
constexpr std::size_t kFirstLoadedLines = 2000;

bool IsSpace(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Wraps every change the program makes: no change signal, and nothing for the user to undo
// (switching undo off drops the history, as a program write should).
class TextEditor::ProgramEdit {
 public:
  explicit ProgramEdit(TextEditor* editor)
      : editor_(editor), undo_(editor->document()->isUndoRedoEnabled()) {
    ++editor_->programEdits_;
    editor_->document()->setUndoRedoEnabled(false);
  }
  ~ProgramEdit() {
    editor_->document()->setUndoRedoEnabled(undo_);
    --editor_->programEdits_;
  }
  ProgramEdit(const ProgramEdit&) = delete;
  ProgramEdit& operator=(const ProgramEdit&) = delete;

 private:
  TextEditor* editor_;
  bool undo_;
};

TextEditor::TextEditor(QWidget* parent)
    : QPlainTextEdit(parent),
      lineNumberArea_(new LineNumberArea(
          this, [this] { return LineNumberAreaWidth(); },
          [this](QPaintEvent* e) { LineNumberAreaPaintEvent(e); })),
      flushTimer_(new QTimer(this)) {
  document()->setDocumentMargin(kTextOffset);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Wrapped text has no use for the horizontal bar: it stays hidden and at its start.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int most) {
    if (WordWrap() && most > 0) horizontalScrollBar()->setMaximum(0);
  });
  SetWordWrap(true);
  flushTimer_->setSingleShot(true);
  flushTimer_->setInterval(kFlushIntervalMs);
  connect(flushTimer_, &QTimer::timeout, this, [this] { FlushPending(); });
  connect(document(), &QTextDocument::contentsChange, this, &TextEditor::OnContentsChange);
  connect(this, &QPlainTextEdit::blockCountChanged, this, &TextEditor::UpdateLineNumberAreaWidth);
  connect(this, &QPlainTextEdit::updateRequest, this, &TextEditor::UpdateLineNumberArea);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (!typedLine_.isNull() && textCursor().block() != typedLine_.block()) {
      // Not at once: the caret may move inside a mouse press that is still being handled.
      QTimer::singleShot(0, this, &TextEditor::TrimLeftLine);
    }
  });
  // The gutter's font is fixed, whatever font the text takes; its face is drawn by the same
  // installed font as the editors' designed face.
  QFont gutterFont(QStringLiteral("ＭＳ ゴシック"));
  gutterFont.setPixelSize(kGutterPixelSize);
  gutterFont.setStyleHint(QFont::TypeWriter);
  lineNumberArea_->setFont(gutterFont);
  // While the user drags the scroll thumb, a tip shows the number of the top line.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (verticalScrollBar()->isSliderDown()) ShowScrollHint();
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  ApplyFontMetrics();
  // The margin is a format change the document keeps as an undo step.
  document()->clearUndoRedoStacks();
}

TextEditor::~TextEditor() = default;

int TextEditor::DocumentLineCount() const { return noLines_ ? 0 : document()->blockCount(); }

int TextEditor::LineCount() const {
  return DocumentLineCount() + static_cast<int>(pending_.Count());
}

Bytes TextEditor::LineBytes(int index) const {
  if (index < 0) return {};
  if (pending_.AppendOnly()) {
    const auto k = static_cast<std::size_t>(index);
    return k < pending_.Held() ? Bytes(pending_.Line(k)) : Bytes();
  }
  const int documentLines = DocumentLineCount();
  if (index < documentLines) {
    // A run reads the lines in order: step from the last line read instead of searching.
    if (lastRead_.isValid() && lastReadNumber_ + 1 == index) {
      lastRead_ = lastRead_.next();
    } else {
      lastRead_ = document()->findBlockByNumber(index);
    }
    lastReadNumber_ = index;
    return quelbrin::KeptBytes::Of(lastRead_);
  }
  const auto pending = static_cast<std::size_t>(index - documentLines);
  if (pending < pending_.Count()) return Bytes(pending_.Pending(pending));
  return {};
}

std::vector<Bytes> TextEditor::Lines() const {
  std::vector<Bytes> lines;
  const int count = LineCount();
  lines.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) lines.push_back(LineBytes(k));
  return lines;
}

Bytes TextEditor::TextBytes() const {
  Bytes text;
  if (pending_.AppendOnly()) {
    // Every line is in the buffer: one copy of its bytes with the breaks put in.
    text.reserve(pending_.HeldBytes() + 2 * pending_.Held());
    for (std::size_t k = 0; k < pending_.Held(); ++k) {
      if (k > 0) text += "\r\n";
      text += pending_.Line(k);
    }
    return text;
  }
  bool first = true;
  auto add = [&](ByteView line) {
    if (!first) text += "\r\n";
    first = false;
    text += line;
  };
  if (DocumentLineCount() > 0) {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      add(quelbrin::KeptBytes::Of(block));
    }
  }
  for (std::size_t i = 0; i < pending_.Count(); ++i) add(pending_.Pending(i));
  return text;
}

std::size_t TextEditor::LongestLine(ByteView text) { return quelbrin::text::LongestLine(text); }

QString TextEditor::LongLineRefusal() {
  return tr(
      "ウィンドウが扱える 1 MiB (1,048,576 バイト) を超える行は入れられません。"
      "長い行は quelbrin-decode で変換してください");
}

bool TextEditor::TakesText(const QString& text) const {
  const QTextCursor cursor = textCursor();
  const QTextBlock first = document()->findBlock(cursor.selectionStart());
  const QTextBlock last = document()->findBlock(cursor.selectionEnd());
  // The pasted text's first line joins what is left of the line before the selection, its
  // last line what follows the selection.
  const std::size_t before =
      quelbrin::FromDisplayString(
          QStringView(first.text()).left(cursor.selectionStart() - first.position()))
          .size();
  const std::size_t after =
      quelbrin::FromDisplayString(
          QStringView(last.text()).mid(cursor.selectionEnd() - last.position()))
          .size();
  const Bytes bytes = quelbrin::FromDisplayString(text);
  const std::size_t firstBreak = quelbrin::text::FindBreak(bytes);
  if (firstBreak == bytes.size()) return before + bytes.size() + after <= kMaxLineBytes;
  const std::size_t lastLine = quelbrin::text::LastBreakEnd(bytes);
  return before + firstBreak <= kMaxLineBytes && bytes.size() - lastLine + after <= kMaxLineBytes &&
         LongestLine(bytes) <= kMaxLineBytes;
}

void TextEditor::SetInsertTaker(std::function<bool(const QMimeData*)> taker) {
  insertTaker_ = std::move(taker);
}

void TextEditor::TextWithInsert(const std::vector<Bytes>& lines,
                                quelbrin::text::LineStore& out) const {
  const SelectionEdges edges = EdgesOfSelection();
  for (int k = 0; k < edges.firstBlock; ++k) out.AppendLine(LineBytes(k));
  Bytes line = edges.before;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line += lines[i];
    if (i + 1 < lines.size()) {
      out.AppendLine(line);
      line.clear();
    }
  }
  out.AppendLine(line + edges.after);
  for (int k = edges.lastBlock + 1; k < LineCount(); ++k) out.AppendLine(LineBytes(k));
}

TextEditor::SelectionEdges TextEditor::EdgesOfSelection() const {
  const QTextCursor cursor = textCursor();
  const QTextBlock first = document()->findBlock(cursor.selectionStart());
  const QTextBlock last = document()->findBlock(cursor.selectionEnd());
  return {
      first.blockNumber(), last.blockNumber(),
      quelbrin::KeptBytes::Part(first, 0, cursor.selectionStart() - first.position()),
      quelbrin::KeptBytes::Part(last, cursor.selectionEnd() - last.position(), last.length() - 1)};
}

void TextEditor::insertFromMimeData(const QMimeData* source) {
  if (insertTaker_ && source != nullptr && insertTaker_(source)) return;
  std::vector<Bytes> lines;
  if (quelbrin::LinesFromMimeData(source, &lines)) {
    InsertLines(lines);
    return;
  }
  if (source != nullptr && source->hasText() && !TakesText(source->text())) {
    quelbrin::ShowErrorBox(quelbrin::Exception(quelbrin::FromQString(LongLineRefusal())));
    return;
  }
  ShowAllLines();
  QPlainTextEdit::insertFromMimeData(source);
}

bool TextEditor::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasFormat(QString::fromLatin1(quelbrin::kLinesMimeType)) ||
         QPlainTextEdit::canInsertFromMimeData(source);
}

// Inserts the lines as Qt inserts text, then gives the lines whose text would encode to other
// bytes the bytes they came with.
void TextEditor::InsertLines(const std::vector<Bytes>& lines) {
  QString text;
  std::vector<std::size_t> inexact;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    if (!quelbrin::AppendDisplayString(lines[i], text)) inexact.push_back(i);
  }
  if (!TakesText(text)) {
    quelbrin::ShowErrorBox(quelbrin::Exception(quelbrin::FromQString(LongLineRefusal())));
    return;
  }
  ShowAllLines();
  // The first and the last line join what the selection leaves of the lines around it.
  const SelectionEdges edges = EdgesOfSelection();
  QMimeData plain;
  plain.setText(text);
  QPlainTextEdit::insertFromMimeData(&plain);
  const std::size_t lastLine = lines.size() - 1;
  auto keep = [&](std::size_t i) {
    Bytes bytes = i == 0 ? edges.before : Bytes();
    bytes += lines[i];
    if (i == lastLine) bytes += edges.after;
    const QTextBlock block = document()->findBlockByNumber(edges.firstBlock + static_cast<int>(i));
    if (block.isValid() && quelbrin::KeptBytes::Of(block) != bytes) keptBytes_.Keep(block, bytes);
  };
  keep(0);
  for (std::size_t i : inexact) {
    if (i != 0 && i != lastLine) keep(i);
  }
  if (lastLine != 0) keep(lastLine);
}

void TextEditor::NoteLineLength(int characters) {
  if (characters <= kLongLineChars || longLines_) return;
  longLines_ = true;
  setWordWrapMode(QTextOption::WrapAnywhere);
  // A long line wraps to more rows than fit: the scroll bar that then appears narrows the
  // text and has Qt lay the whole line out again. Kept in place while such a line is there.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextEditor::SetLines(const std::vector<Bytes>& lines) { ReplaceContents(lines); }

void TextEditor::LoadBytes(ByteView bytes) {
  quelbrin::text::LineStore lines;
  lines.AppendText(bytes);
  lines.EndText();
  LoadLines(lines);
}

void TextEditor::LoadLines(const quelbrin::text::LineStore& lines) {
  // The display's buffer holds the lines one after another.
  Bytes lineBytes;
  lineBytes.reserve(lines.ByteCount());
  std::vector<std::size_t> ends;
  ends.reserve(lines.LineCount());
  for (std::size_t k = 0; k < lines.LineCount(); ++k) {
    lineBytes += lines.Line(k);
    ends.push_back(lineBytes.size());
  }
  ReplaceContents({});
  if (ends.empty()) return;
  pending_.Assign(std::move(lineBytes), std::move(ends));
  loadSlices_ = true;
  gutterDigits_ = GutterDigits();
  UpdateLineNumberAreaWidth();
  // The first screen at once; the slices that follow are sized by the time they take.
  FlushPending(std::min(catchUpLines_, kFirstLoadedLines));
}

void TextEditor::SetTextBytes(ByteView text) { ReplaceContents(quelbrin::SplitTextLines(text)); }

void TextEditor::EmptyCompletely() { ReplaceContents({}); }

void TextEditor::ReplaceContents(const std::vector<Bytes>& lines) {
  ClearMarks();
  const bool loadUndone = linesBeforeLoad_.has_value();
  linesBeforeLoad_.reset();
  flushTimer_->stop();
  lastSlice_.invalidate();
  loadSlices_ = false;
  pending_.Clear();
  reservedLines_ = 0;
  lastRead_ = QTextBlock();
  typedLine_ = QTextCursor();

  if (longLines_) {
    longLines_ = false;
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  keptBytes_.InsertLines(
      document(), 0, lines.size(), [&lines](std::size_t i) { return ByteView(lines[i]); },
      [this](const QString& text, std::size_t longest) {
        // Before the text goes in, so that it is never laid out at word boundaries.
        NoteLineLength(static_cast<int>(std::min<std::size_t>(longest, INT_MAX)));
        ProgramEdit edit(this);
        setPlainText(text);
      });
  noLines_ = lines.empty();
  pending_.SetAppendOnly(lines.empty());
  document()->setModified(false);
  if (loadUndone) emit undoAvailable(false);
}

void TextEditor::AppendLine(ByteView line) {
  loadSlices_ = false;
  pending_.Append(line);
  if (!flushTimer_->isActive()) flushTimer_->start(kFlushIntervalMs);
  const int count = LineCount();
  if (count >= 10 && count % 10 == 0 && GutterDigits() != gutterDigits_) {
    gutterDigits_ = GutterDigits();
    UpdateLineNumberAreaWidth();
  }
}

std::size_t TextEditor::ByteCountEstimate() const {
  if (pending_.AppendOnly()) return pending_.HeldBytes();
  return static_cast<std::size_t>(std::max(0, document()->characterCount())) + pending_.HeldBytes();
}

void TextEditor::ReserveAppend(std::size_t lines, std::size_t bytes) {
  pending_.Reserve(lines, bytes);
  // A wider gutter narrows the text, and Qt lays out every displayed line again for it: a
  // third of a million of them took half a second when the millionth line was counted.
  reservedLines_ = static_cast<std::size_t>(LineCount()) + lines;
  gutterDigits_ = GutterDigits();
  UpdateLineNumberAreaWidth();
}

void TextEditor::SetDisplayDeferred(bool deferred) {
  displayDeferred_ = deferred;
  if (!deferred && pending_.Count() > 0) flushTimer_->start(0);
}

bool TextEditor::DisplayPending() const { return pending_.Count() > 0; }

void TextEditor::ShowAllLines() {
  if (pending_.Count() > 0) FlushPending(pending_.Count());
}

// Moves appended lines into the document, many in one edit, so that the display follows a
// long run of appends at a few updates a second instead of one per line. Taking a line costs
// the document far more than the run spends on it, so while the display is deferred only a
// small share goes in per update, and the rest follows in slices once the run has ended,
// each short enough to keep the window answering input. The user's clicks, keys and
// scrolling never wait for the rest: a selection that reaches the end of what is shown
// stands for one that reaches the end of the output (CopySelection), and a selection that
// reaches the end grows with the lines that come in.
void TextEditor::FlushPending() {
  if (displayDeferred_) {
    lastSlice_.invalidate();
    FlushPending(kDeferredFlushLines);
    return;
  }
  // Taking a slice's lines is only part of its cost: the layout and repaint it causes run
  // after it, before the next slice begins, and input waits for all of it. So a slice is
  // measured from its start to the start of the next one.
  const qint64 sliceMs = loadSlices_ ? kLoadSliceMs : kCatchUpSliceMs;
  if (lastSlice_.isValid()) {
    const std::size_t most = loadSlices_ ? kLoadFlushLinesMax : kCatchUpFlushLinesMax;
    catchUpLines_ = quelbrin::PendingLines::NextSliceLines(catchUpLines_, lastSliceLines_,
                                                           lastSlice_.elapsed(), sliceMs, most);
  }
  lastSlice_.start();
  lastSliceLines_ = std::min(pending_.Count(), catchUpLines_);
  FlushPending(lastSliceLines_);
}

void TextEditor::FlushPending(std::size_t most) {
  flushTimer_->stop();
  const std::size_t count = std::min(pending_.Count(), most);
  if (count == 0) return;
  const int firstBlock = DocumentLineCount();
  // A selection made up to the end (Select All, Shift+Ctrl+End) grows with the lines that
  // come in. Qt moves a caret or an anchor that stands at the end, not the active end of a
  // selection, so that one is carried along here.
  const int endBefore = document()->characterCount() - 1;
  // Numbers, not a cursor: a cursor is moved by the insertion too.
  const int anchor = textCursor().anchor();
  const int position = textCursor().position();
  const bool selectedToEnd = position == endBefore && anchor < endBefore;
  keptBytes_.InsertLines(
      document(), firstBlock, count, [this](std::size_t i) { return pending_.Pending(i); },
      [this](const QString& text, std::size_t longest) {
        NoteLineLength(static_cast<int>(std::min<std::size_t>(longest, INT_MAX)));
        ProgramEdit edit(this);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
      });
  // Qt carries a caret or an anchor that stands where text is inserted along with it: a
  // caret at the start of a file still being loaded would end up at its end, while the view
  // shows the start. Anything else the user has keeps its place.
  QTextCursor kept(document());
  kept.setPosition(anchor);
  if (selectedToEnd) {
    kept.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  } else {
    kept.setPosition(position, QTextCursor::KeepAnchor);
  }
  if (kept != textCursor()) {
    // Setting the cursor scrolls to it; the view stays where the user has it.
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setTextCursor(kept);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
  }
  noLines_ = false;
  pending_.Took(count);
  if (pending_.Count() == 0) {
    lastSlice_.invalidate();
    return;
  }
  flushTimer_->start(displayDeferred_ ? kFlushIntervalMs : 0);
}

void TextEditor::OnContentsChange(int position, int /*charsRemoved*/, int charsAdded) {
  lastRead_ = QTextBlock();
  const bool byUser = programEdits_ == 0;
  // Every block the change touched has stale formats.
  const QTextBlock first = document()->findBlock(position);
  const QTextBlock last = document()->findBlock(position + charsAdded);
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    EditorDecoration::MarkStale(block);
    NoteLineLength(block.length());
    // A long line gets its formats now, before its first layout, which comes right after
    // this signal: formatting it when it is drawn would lay it out a second time.
    if (block.length() > kLongLineChars) {
      block.layout()->setCacheEnabled(true);
      decoration_.DecorateBlock(block);
    }
    if (block == last) break;
  }
  // When the user made the change, a block keeps its loaded bytes only while it shows the
  // same text; the bytes of a block whose text moved (a line joined to or split from its
  // neighbour) follow the text.
  keptBytes_.Changed(first, last, byUser);
  if (!byUser) return;
  if (!trimming_) ClearMarks();
  noLines_ = false;
  pending_.SetAppendOnly(false);
  if (typing_) {
    typedText_ = true;
  } else {
    typedLine_ = QTextCursor();
  }
  emit Changed();
}

bool TextEditor::event(QEvent* e) {
  // An edit must see every line of a file still being shown: taking the rest afterwards
  // would clear the undo history the edit just made.
  if (!isReadOnly() && pending_.Count() > 0 && (e->type() == QEvent::InputMethod || IsEditKey(e))) {
    ShowAllLines();
  }
  if (e->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Ctrl+Enter belongs to the window's Convert shortcut; left unclaimed it still comes
    // here as an ordinary key while that command is disabled.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      e->ignore();
      return true;
    }
  }
  return QPlainTextEdit::event(e);
}

bool TextEditor::IsEditKey(const QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(e);
  return !key->text().isEmpty() || key->key() == Qt::Key_Backspace ||
         key->key() == Qt::Key_Delete || key->matches(QKeySequence::Undo) ||
         key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Cut) ||
         key->matches(QKeySequence::Paste);
}

void TextEditor::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
  const bool lineBreak = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                         (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
  const bool tab = e->key() == Qt::Key_Tab && modifiers == Qt::NoModifier;
  BeginTyping();
  if (lineBreak && !isReadOnly()) {
    InsertLineBreak();
  } else if (tab && !isReadOnly()) {
    InsertTabSpaces();
  } else if (e->matches(QKeySequence::Undo) && UndoesLoad()) {
    Undo();
  } else {
    QPlainTextEdit::keyPressEvent(e);
  }
  EndTyping(e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo));
}

void TextEditor::inputMethodEvent(QInputMethodEvent* e) {
  BeginTyping();
  QPlainTextEdit::inputMethodEvent(e);
  EndTyping(false);
}

// Whether the input method is composing in the caret's line.
bool TextEditor::Preediting() const {
  const QTextLayout* layout = textCursor().block().layout();
  return layout != nullptr && !layout->preeditAreaText().isEmpty();
}

// Qt's text control answers every left press, and every move of the mouse without a button,
// by looking through all lines of the document for a list marker under the pointer, which a
// plain text never has: about a tenth of a second per event once a document holds a million
// lines. So the editor places the caret, selects by dragging and starts a drag of the
// selection itself, as Qt does; triple clicks, Shift+clicks and presses during input-method
// composition are rare and still go to Qt.
bool TextEditor::TakesPress(const QMouseEvent* e) const {
  if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || Preediting())
    return false;
  const bool tripleClick = doubleClicked_.isValid() &&
                           doubleClicked_.elapsed() < QApplication::doubleClickInterval() &&
                           (e->position().toPoint() - doubleClickPos_).manhattanLength() <
                               QApplication::startDragDistance();
  return !tripleClick;
}

void TextEditor::MoveCaretTo(const QPoint& viewportPos, QTextCursor::MoveMode mode) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(cursorForPosition(viewportPos).position(), mode);
  // Setting the cursor scrolls to it. Qt scrolls to the caret on a press only in an editable
  // editor, and while the user drags only by the timer that scrolls towards the pointer.
  const bool keepView = mode == QTextCursor::KeepAnchor || isReadOnly();
  const int vertical = verticalScrollBar()->value();
  const int horizontal = horizontalScrollBar()->value();
  setTextCursor(cursor);
  if (keepView) {
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
  }
}

void TextEditor::mousePressEvent(QMouseEvent* e) {
  if (!TakesPress(e)) {
    ownPress_ = false;
    mightDrag_ = false;
    QPlainTextEdit::mousePressEvent(e);
    return;
  }
  ownPress_ = true;
  pressPos_ = e->position().toPoint();
  const QTextCursor cursor = textCursor();
  const int at = cursorForPosition(pressPos_).position();
  // A press on the selection may begin dragging it; the caret moves only on release.
  mightDrag_ =
      cursor.hasSelection() && at >= cursor.selectionStart() && at <= cursor.selectionEnd();
  if (!mightDrag_) MoveCaretTo(pressPos_, QTextCursor::MoveAnchor);
  e->accept();
}

void TextEditor::mouseMoveEvent(QMouseEvent* e) {
  if (!ownPress_) {
    // A move without a button changes nothing in a plain text, unless the input method is
    // composing; dragging after a double or triple click is Qt's, word or line at a time.
    if ((e->buttons() != Qt::NoButton) || Preediting()) QPlainTextEdit::mouseMoveEvent(e);
    return;
  }
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint pos = e->position().toPoint();
  if (mightDrag_) {
    if ((pos - pressPos_).manhattanLength() > QApplication::startDragDistance())
      StartSelectionDrag();
    return;
  }
  MoveCaretTo(pos, QTextCursor::KeepAnchor);
  if (viewport()->rect().contains(pos)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(100, this);
  }
}

void TextEditor::mouseReleaseEvent(QMouseEvent* e) {
  if (ownPress_ && e->button() == Qt::LeftButton) {
    ownPress_ = false;
    autoScroll_.stop();
    if (mightDrag_) {
      // Pressed on the selection and let go without dragging: a plain click.
      mightDrag_ = false;
      MoveCaretTo(e->position().toPoint(), QTextCursor::MoveAnchor);
    } else if (textCursor().hasSelection() && QApplication::clipboard()->supportsSelection()) {
      QApplication::clipboard()->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    }
  }
  // Qt's release ends what its press began; after a press of ours it only repaints and, in an
  // editable editor, offers the input panel.
  QPlainTextEdit::mouseReleaseEvent(e);
}

void TextEditor::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click came first; from here on Qt selects by words.
  ownPress_ = false;
  mightDrag_ = false;
  autoScroll_.stop();
  if (e->button() == Qt::LeftButton) {
    doubleClicked_.start();
    doubleClickPos_ = e->position().toPoint();
  }
  QPlainTextEdit::mouseDoubleClickEvent(e);
}

// As Qt drags a selection: a copy out of the read-only output, a move out of the input
// (the text leaves the input unless it was dropped back into it, where the drop moved it).
void TextEditor::StartSelectionDrag() {
  ownPress_ = false;
  mightDrag_ = false;
  auto* drag = new QDrag(viewport());
  drag->setMimeData(createMimeDataFromSelection());
  const Qt::DropAction action = isReadOnly()
                                    ? drag->exec(Qt::CopyAction, Qt::CopyAction)
                                    : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (action == Qt::MoveAction && drag->target() != viewport()) textCursor().removeSelectedText();
}

void TextEditor::timerEvent(QTimerEvent* e) {
  if (e->timerId() != autoScroll_.timerId()) {
    QPlainTextEdit::timerEvent(e);
    return;
  }
  // While the button is held outside the text the selection follows the pointer, and the
  // view scrolls towards it, the faster the farther away it is.
  const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
  MoveCaretTo(pos, QTextCursor::KeepAnchor);
  const std::optional<DragScroll> step = DragScrollAt(viewport()->rect(), pos);
  if (!step) return;
  autoScroll_.start(step->intervalMs, this);
  if (step->dy != 0) verticalScrollBar()->triggerAction(SingleStep(step->dy));
  if (step->dx != 0) horizontalScrollBar()->triggerAction(SingleStep(step->dx));
}

void TextEditor::BeginTyping() {
  typing_ = true;
  typedText_ = false;
}

// A line typed into is remembered for trimming when the caret leaves it; undo and redo
// type nothing.
void TextEditor::EndTyping(bool history) {
  typing_ = false;
  if (typedText_) typedLine_ = history ? QTextCursor() : textCursor();
}

// Enter and Shift+Enter alike: a plain line break (never U+2028), the line left behind
// trimmed of trailing spaces, the new line indented like it.
void TextEditor::InsertLineBreak() {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  const QString text = cursor.block().text();
  const int blockStart = cursor.block().position();
  const int column = cursor.positionInBlock();
  int indent = 0;
  while (indent < column && IsSpace(text[indent])) ++indent;
  int keep = column;
  while (keep > 0 && IsSpace(text[keep - 1])) --keep;
  if (keep < column) {
    cursor.setPosition(blockStart + keep, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.insertBlock();
  cursor.insertText(text.left(indent));
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

// Spaces up to the next tab stop, counting columns as the display text takes them.
void TextEditor::InsertTabSpaces() {
  QTextCursor cursor = textCursor();
  const bool replace = cursor.hasSelection();
  if (replace) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
  }
  const Bytes before = quelbrin::FromDisplayString(
      QStringView(cursor.block().text()).left(cursor.positionInBlock()));
  const std::size_t column = quelbrin::text::DisplayColumns(before, kTabWidth);
  cursor.insertText(QString(static_cast<qsizetype>(kTabWidth - column % kTabWidth), u' '));
  if (replace) cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TextEditor::TrimLeftLine() {
  if (typedLine_.isNull() || isReadOnly()) return;
  const QTextBlock block = typedLine_.block();
  if (block == textCursor().block()) return;
  typedLine_ = QTextCursor();
  const QString text = block.text();
  qsizetype keep = text.size();
  while (keep > 0 && IsSpace(text[keep - 1])) --keep;
  if (keep == text.size()) return;
  QTextCursor cursor(block);
  // One undo step with typing that ended in an edit block (input method, typed-over selection).
  cursor.joinPreviousEditBlock();
  trimming_ = true;
  cursor.setPosition(block.position() + static_cast<int>(keep));
  cursor.setPosition(block.position() + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.endEditBlock();
  trimming_ = false;
}

void TextEditor::MarkLine(int index) {
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), index);
  if (at != marks_.end() && *at == index) return;
  marks_.insert(at, index);
  lineNumberArea_->update();
  emit MarksChanged();
}

void TextEditor::ClearMarks() {
  if (marks_.empty()) return;
  marks_.clear();
  lineNumberArea_->update();
  emit MarksChanged();
}

void TextEditor::SelectLine(int index) {
  if (index < 0 || index >= LineCount()) return;
  if (index >= document()->blockCount()) ShowAllLines();
  const QTextBlock block = document()->findBlockByNumber(index);
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TextEditor::MoveCaretToLine(int index) {
  if (index < 0 || index >= LineCount()) return;
  if (index >= document()->blockCount()) ShowAllLines();
  setTextCursor(QTextCursor(document()->findBlockByNumber(index)));
  ensureCursorVisible();
}

void TextEditor::SetWordWrap(bool on) {
  // Qt's plain text layout measures the widest row of a wrapped text again, once that line
  // narrows, with 8 pixels of room where it laid the row out with the margins' 4: at some
  // widths it finds the text wider than the viewport and shows the horizontal bar. The bar
  // takes height, which can bring the vertical bar, which takes width; the text is wrapped
  // anew, narrower, which takes the horizontal bar away, then the vertical one, and round
  // again without end. Rows wrapped to the width need no horizontal bar.
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setLineWrapMode(on ? WidgetWidth : NoWrap);
  if (on) horizontalScrollBar()->setMaximum(0);
}

bool TextEditor::WordWrap() const { return lineWrapMode() != NoWrap; }

void TextEditor::SetHighlighter(UriHighlighter* highlighter) {
  UriHighlighter* old = decoration_.Highlighter();
  if (old == highlighter) return;
  if (old) disconnect(old, nullptr, this, nullptr);
  decoration_.SetHighlighter(highlighter);
  if (highlighter) {
    connect(highlighter, &UriHighlighter::VisitedChanged, this, &TextEditor::Redecorate);
    connect(highlighter, &QObject::destroyed, this, &TextEditor::Redecorate);
  }
  viewport()->update();
}

UriHighlighter* TextEditor::Highlighter() const { return decoration_.Highlighter(); }

void TextEditor::CopySelection() {
  const QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return;
  if ((pending_.Count() == 0 && !pending_.AppendOnly()) ||
      cursor.selectionEnd() < document()->characterCount() - 1) {
    copy();
    return;
  }
  QString text;
  std::vector<Bytes> lines;
  if (pending_.AppendOnly()) {
    // The lines after the selection's first one are all in the buffer, which is quicker to
    // read than the document.
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const int from = cursor.selectionStart() - first.position();
    text = first.text().mid(from);
    text.reserve(static_cast<qsizetype>(pending_.HeldBytes() + pending_.Held()));
    lines.reserve(pending_.Held() - static_cast<std::size_t>(first.blockNumber()));
    lines.push_back(quelbrin::KeptBytes::Part(first, from, first.length() - 1));
    for (auto k = static_cast<std::size_t>(first.blockNumber()) + 1; k < pending_.Held(); ++k) {
      text += u'\n';
      quelbrin::AppendDisplayString(pending_.Line(k), text);
      lines.emplace_back(pending_.Line(k));
    }
  } else {
    text = cursor.selectedText();
    lines = SelectedLines(cursor);
    for (std::size_t i = 0; i < pending_.Count(); ++i) {
      text += u'\n';
      quelbrin::AppendDisplayString(pending_.Pending(i), text);
      lines.emplace_back(pending_.Pending(i));
    }
  }
  QApplication::clipboard()->setMimeData(
      quelbrin::NewLinesMimeData(quelbrin::QtPlainText(text), lines));
}

std::vector<Bytes> TextEditor::SelectedLines(const QTextCursor& cursor) const {
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  std::vector<Bytes> lines;
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next()) {
    const int from = std::max(start - block.position(), 0);
    const int to = std::min(end - block.position(), block.length() - 1);
    lines.push_back(quelbrin::KeptBytes::Part(block, from, to));
  }
  return lines;
}

QMimeData* TextEditor::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  return quelbrin::NewLinesMimeData(quelbrin::QtPlainText(cursor.selectedText()),
                                    SelectedLines(cursor));
}

bool TextEditor::CanUndo() const {
  return !isReadOnly() && (document()->isUndoAvailable() || linesBeforeLoad_);
}

bool TextEditor::UndoesLoad() const {
  return !isReadOnly() && !document()->isUndoAvailable() && linesBeforeLoad_;
}

void TextEditor::Undo() {
  if (!UndoesLoad()) {
    undo();
    return;
  }
  const std::vector<Bytes> before = std::move(*linesBeforeLoad_);
  ReplaceContents(before);
  emit Changed();
}

void TextEditor::SetLinesBeforeLoad(std::vector<Bytes> before) {
  linesBeforeLoad_ = std::move(before);
  emit undoAvailable(true);
}

void TextEditor::SetPassExternalDrops(bool on) { passExternalDrops_ = on; }

bool TextEditor::IsExternalDrag(const QDropEvent* e) const {
  for (const QObject* o = e->source(); o; o = o->parent()) {
    if (qobject_cast<const TextEditor*>(o) || qobject_cast<const LineView*>(o)) return false;
  }
  return true;
}

void TextEditor::dragEnterEvent(QDragEnterEvent* e) {
  if (passExternalDrops_ && IsExternalDrag(e)) {
    e->ignore();
    return;
  }
  QPlainTextEdit::dragEnterEvent(e);
}

void TextEditor::dragMoveEvent(QDragMoveEvent* e) {
  if (passExternalDrops_ && IsExternalDrag(e)) {
    e->ignore();
    return;
  }
  QPlainTextEdit::dragMoveEvent(e);
}

void TextEditor::dropEvent(QDropEvent* e) {
  if (passExternalDrops_ && IsExternalDrag(e)) {
    e->ignore();
    return;
  }
  QPlainTextEdit::dropEvent(e);
}

int TextEditor::CharacterAt(const QPoint& viewportPos) const {
  const QTextBlock block = cursorForPosition(viewportPos).block();
  if (!block.isValid()) return -1;
  const QTextLayout* layout = block.layout();
  const QPointF local = QPointF(viewportPos) -
                        blockBoundingGeometry(block).translated(contentOffset()).topLeft() -
                        layout->position();
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (!line.naturalTextRect().contains(local)) continue;
    const int index = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    return index < block.length() - 1 ? block.position() + index : -1;
  }
  return -1;
}

bool TextEditor::LinkAt(int position, UriLink* link, QString* linkText) const {
  return decoration_.LinkAt(document(), position, link, linkText);
}

void TextEditor::Redecorate() {
  decoration_.Redecorate();
  viewport()->update();
}

void TextEditor::paintEvent(QPaintEvent* e) {
  const QTextBlock first = firstVisibleBlock();
  decoration_.DecorateVisibleBlocks(document(), first,
                                    blockBoundingGeometry(first).translated(contentOffset()).top(),
                                    viewport()->rect().bottom());
  QPlainTextEdit::paintEvent(e);
  const qreal charWidth = QFontMetricsF(document()->defaultFont()).horizontalAdvance(u'0');
  const qreal x = contentOffset().x() + document()->documentMargin() + kRightEdgeColumn * charWidth;
  if (x >= e->rect().left() && x <= e->rect().right()) {
    QPainter painter(viewport());
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(QPointF(x, e->rect().top()), QPointF(x, e->rect().bottom() + 1));
  }
}

void TextEditor::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  const QRect area = contentsRect();
  lineNumberArea_->setGeometry(
      QRect(area.left(), area.top(), LineNumberAreaWidth(), area.height()));
}

void TextEditor::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange) ApplyFontMetrics();
  // Read-only takes away editing, not the caret: the keys still move it and select, so
  // that the user can copy from the output without a mouse.
  if (e->type() == QEvent::ReadOnlyChange && isReadOnly()) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

void TextEditor::ApplyFontMetrics() {
  setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(u' ') * kTabWidth);
  UpdateLineNumberAreaWidth();
}

void TextEditor::ShowScrollHint() {
  QScrollBar* bar = verticalScrollBar();
  const QString text = QString::number(firstVisibleBlock().blockNumber() + 1);
  // Left of the bar at the pointer's height, clear of the pointer: a tip that appears under
  // it takes the pointer from the window, which hides the tip again. Qt puts a tip 2 pixels
  // right of and 16 below the point it is given; its frame adds a few more to the text.
  const QFontMetrics metrics(QToolTip::font());
  const QPoint at(bar->mapToGlobal(QPoint(0, 0)).x() - metrics.horizontalAdvance(text) - 32,
                  QCursor::pos().y() - 16 - metrics.height() / 2 - 4);
  QToolTip::showText(at, text, bar);
}

// A wider gutter narrows the text, which makes Qt lay out every wrapped line again: widen it
// when the lines are counted, while most of a long output is still waiting for the display.
int TextEditor::GutterDigits() const {
  int digits = 1;
  std::size_t n = std::max(
      {std::size_t{1}, static_cast<std::size_t>(std::max(LineCount(), document()->blockCount())),
       reservedLines_});
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

int TextEditor::LineNumberAreaWidth() const {
  return 2 * kGutterPadding +
         lineNumberArea_->fontMetrics().horizontalAdvance(u'9') * GutterDigits();
}

void TextEditor::UpdateLineNumberAreaWidth() { setViewportMargins(LineNumberAreaWidth(), 0, 0, 0); }

void TextEditor::UpdateLineNumberArea(const QRect& rect, int dy) {
  if (dy != 0) {
    lineNumberArea_->scroll(0, dy);
  } else {
    lineNumberArea_->update(0, rect.y(), lineNumberArea_->width(), rect.height());
  }
  if (rect.contains(viewport()->rect())) UpdateLineNumberAreaWidth();
}

void TextEditor::LineNumberAreaPaintEvent(QPaintEvent* e) {
  QPainter painter(lineNumberArea_);
  painter.fillRect(e->rect(), palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::ButtonText));
  const int width = lineNumberArea_->width() - kGutterPadding;
  const int height = lineNumberArea_->fontMetrics().height();
  QTextBlock block = firstVisibleBlock();
  int number = block.blockNumber();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  while (block.isValid() && top <= e->rect().bottom()) {
    const qreal bottom = top + blockBoundingRect(block).height();
    if (block.isVisible() && bottom >= e->rect().top()) {
      if (std::binary_search(marks_.begin(), marks_.end(), number)) {
        painter.fillRect(QRectF(0, top, kGutterPadding, height), Qt::red);
      }
      painter.drawText(QRectF(0, top, width, height), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(number + 1));
    }
    block = block.next();
    top = bottom;
    ++number;
  }
}
