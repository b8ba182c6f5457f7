// The view as the editor of an editable text: keys, the input method, paste, cut, drops, Undo
// and Redo. Every edit is one Replace of the text's bytes; the view keeps no copy of them.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/errors.h"
#include "text/editable_text.h"
#include "text/line_join.h"
#include "text/line_splitter.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/PaneMetrics.h"
#include "ui/QtBytes.h"

using Position = LineView::Position;
using quelbrin::text::EditableText;

namespace {

bool IsSpaceByte(char c) { return c == ' ' || c == '\t'; }

// The longest line of `bytes` between its first and its last break (none without two breaks).
std::size_t LongestInnerLine(std::string_view bytes) {
  // In "ab\r\ncde\nf" the first break is at 2 and the next line runs from 4 to 7, giving 3. The
  // "f" after the last break is not counted, since TakesBytes measures the outer pieces together
  // with the text they join.
  std::size_t longest = 0;
  std::size_t at = quelbrin::text::FindBreak(bytes);
  while (at < bytes.size()) {
    at += (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
    const std::size_t next = quelbrin::text::FindBreak(bytes, at);
    if (next == bytes.size()) break;
    longest = std::max(longest, next - at);
    at = next;
  }
  return longest;
}

}  // namespace

void LineView::SetEditableText(quelbrin::text::EditableText* text) {
  // Must run before `editable_` is replaced, because EndRun closes the group on whichever text the
  // pointer names.
  EndRun();  // the text left behind keeps no group open
  editable_ = text;
  setAttribute(Qt::WA_InputMethodEnabled, text != nullptr);
  viewport()->setAcceptDrops(text != nullptr);
  SetSource(text);
}

QString LineView::LongLineRefusal() {
  return tr(
      "ウィンドウが扱える 1 MiB (1,048,576 バイト) を超える行は入れられません。"
      "長い行は quelbrin-decode で変換してください");
}

// Columns count displayed characters and offsets count stored bytes. After one character stored in
// two bytes, column 1 is offset 2. A line past the end, as in an empty text, gives 0.
std::size_t LineView::ByteOffset(Position at) const {
  if (at.line >= LineCount()) return 0;
  return quelbrin::DisplayColumnBytes(source_->Line(at.line), at.column);
}

// The reverse of ByteOffset: the column is the displayed length of the bytes before the offset. An
// offset beyond the line gives its end, a line beyond the text gives the end of the text.
Position LineView::ViewPosition(std::size_t line, std::size_t offset) const {
  if (line >= LineCount()) return End();
  const std::string_view bytes = source_->Line(line);
  return {line, static_cast<int>(quelbrin::DisplayLength(bytes.substr(0, offset)))};
}

bool LineView::TakesBytes(std::string_view bytes) const {
  const auto [start, end] = std::minmax(anchor_, caret_);
  // The first line of the bytes joins what is left before the selection, the last what follows.
  const std::size_t before = ByteOffset(start);
  const std::size_t after =
      end.line < LineCount() ? source_->Line(end.line).size() - ByteOffset(end) : 0;
  // If everything would fit on one line, no break needs looking for. Were the limit 100, with 10
  // bytes before, 20 after and 90 coming in, the sum of 120 would fail. A one-byte break at 50
  // still lets them in, as the outer lines come to 10 + 50 = 60 and 90 - 51 + 20 = 59. Without a
  // break they are refused.
  if (before + bytes.size() + after <= kMaxLineBytes) return true;
  const std::size_t firstBreak = quelbrin::text::FindBreak(bytes);
  if (firstBreak == bytes.size()) return false;
  const std::size_t lastLine = quelbrin::text::LastBreakEnd(bytes);
  return before + firstBreak <= kMaxLineBytes && bytes.size() - lastLine + after <= kMaxLineBytes &&
         LongestInnerLine(bytes) <= kMaxLineBytes;
}

bool LineView::Edit(Position from, Position to, std::string_view bytes, Run run) {
  if (!editable_) return false;
  from = Held(from);
  to = Held(to);
  if (to < from) std::swap(from, to);
  // Backspace at the very start of the text ends here: no Undo step is made, and false tells the
  // caller not to set `typedLine_`.
  if (from == to && bytes.empty()) return false;
  // TakesBytes measures against the selection: the edit's range is made the selection first.
  const Position keptAnchor = anchor_;
  const Position keptCaret = caret_;
  anchor_ = from;
  caret_ = to;
  const bool fits = TakesBytes(bytes);
  anchor_ = keptAnchor;
  caret_ = keptCaret;
  // Refused before a group is opened or a byte is changed, so the text, the selection and an open
  // run stay as they were.
  if (!fits) {
    quelbrin::ShowErrorBox(quelbrin::Exception(quelbrin::FromQString(LongLineRefusal())));
    return false;
  }
  // A run is a group held open across edits of one kind. Typing and then deleting closes the first
  // group and opens another, so Undo takes them back apart. Run::None closes any open run and
  // starts none.
  if (run != run_) EndRun();
  if (run != Run::None && run_ == Run::None) {
    editable_->BeginGroup();
    run_ = run;
  }
  // Must be read before Replace, and is built only while an accessibility client is active.
  const QString shownBefore = QAccessible::isActive() ? ShownText() : QString();
  const std::size_t linesBefore = LineCount();
  const EditableText::Change change =
      editable_->Replace({from.line, ByteOffset(from)}, {to.line, ByteOffset(to)}, bytes);
  const std::size_t last = LineCount() == linesBefore ? change.to.line : SIZE_MAX;
  // The caret comes back as a byte offset in the new text, so it can be turned into a column only
  // after Replace.
  AfterChange(change.from.line, last, ViewPosition(change.caret.line, change.caret.offset),
              shownBefore);
  return true;
}

// `run_` records whether a group is open, which keeps BeginGroup and EndGroup paired and makes a
// repeated call harmless.
void LineView::EndRun() {
  if (run_ == Run::None) return;
  run_ = Run::None;
  if (editable_) editable_->EndGroup();
}

// The common end of Edit, StepHistory and TrimTypedLine. It needs `editable_` to be set, with the
// text already changed. `first` and `last` are the lines whose layouts are stale, SIZE_MAX
// standing for all to the end.
void LineView::AfterChange(std::size_t first, std::size_t last, Position caret,
                           const QString& shownBefore) {
  // Stale layouts go first, since placing and showing the caret below reads layouts again.
  laid_.Forget(first, last);
  laidBeyondEnd_ = false;
  knownLines_ = LineCount();
  // The gutter and the text share the width, so a change in the digits matters to the layouts when
  // lines are wrapped to it.
  if (GutterDigits() != gutterDigits_) {
    gutterDigits_ = GutterDigits();
    if (wordWrap_) ForgetLayouts();
  }
  if (!trimming_) {
    ClearMarks();
    const bool hadSelection = HasSelection();
    caret_ = anchor_ = Held(caret);
    keptX_ = -1;
    // Tells CaretChanged that an edit moved the caret. Otherwise it would end the run after each
    // typed character and trim a space just typed.
    editing_ = true;
    CaretChanged(hadSelection);
    editing_ = false;
    EnsureCaretVisible();
  } else {
    // The trim shortens a line the caret has left; a selection may still end in it.
    anchor_ = Held(anchor_);
    caret_ = Held(caret_);
    ScheduleUpdate();
  }
  if (QAccessible::isActive()) {
    // The old and new text are both the whole of what is shown, hence position 0.
    QAccessibleTextUpdateEvent updated(this, 0, shownBefore, ShownText());
    QAccessible::updateAccessibility(&updated);
  }
  emit Changed();
  emit UndoAvailable(editable_->CanUndo());
  emit RedoAvailable(editable_->CanRedo());
}

// A line typed into loses its trailing spaces once the caret has left it, in the same step of
// Undo as the typing when that step is still open.
void LineView::TrimTypedLine() {
  if (!typedLine_ || !editable_) return;
  const std::size_t line = *typedLine_;
  // The caret is still on the line, so the mark stays for a later move.
  if (line == caret_.line) return;
  typedLine_.reset();
  if (line >= LineCount()) return;
  const std::string_view bytes = source_->Line(line);
  // For "ab" followed by a space and a tab, `keep` goes from 4 to 2 and bytes 2 to 4 are removed.
  // A line of nothing but spaces becomes empty, which takes away an indent from InsertLineBreak
  // that was never typed after.
  std::size_t keep = bytes.size();
  while (keep > 0 && IsSpaceByte(bytes[keep - 1])) --keep;
  if (keep == bytes.size()) return;
  const std::size_t end = bytes.size();
  // With this set, AfterChange leaves the caret and selection where the user put them; otherwise
  // it would collapse them to the caret and call CaretChanged from within itself.
  trimming_ = true;
  const QString shownBefore = QAccessible::isActive() ? ShownText() : QString();
  editable_->Replace({line, keep}, {line, end}, {});
  AfterChange(line, line, caret_, shownBefore);
  trimming_ = false;
}

// Replaces the selection in a step of its own. Clearing `typedLine_` keeps trailing spaces that
// were pasted or dropped from being trimmed when the caret leaves.
void LineView::InsertBytes(std::string_view bytes) {
  EndRun();
  typedLine_.reset();
  Edit(anchor_, caret_, bytes);
}

void LineView::DeleteSelection() {
  if (!HasSelection()) return;
  InsertBytes({});
}

void LineView::Cut() {
  if (!editable_ || !HasSelection()) return;
  // Copied first, because once the selection is deleted CopySelection would find nothing to copy.
  CopySelection();
  DeleteSelection();
}

std::optional<std::string> LineView::BytesOf(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  std::vector<quelbrin::Bytes> lines;
  // Lines that come with their bytes are preferred, so they need no conversion from text. Plain
  // text is the fallback, with Unicode's line and paragraph separators turned into line feeds.
  if (quelbrin::LinesFromMimeData(data, &lines)) {
    return quelbrin::text::JoinLines(lines);
  }
  if (!data->hasText()) return std::nullopt;
  QString text = data->text();
  text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  return quelbrin::FromDisplayString(text);
}

bool LineView::CanPaste() const {
  return editable_ && quelbrin::OffersText(QApplication::clipboard()->mimeData());
}

void LineView::Paste() {
  if (!editable_) return;
  // A handler takes over the whole paste, including reading the clipboard.
  if (pasteHandler_) {
    pasteHandler_();
    return;
  }
  if (const auto bytes = BytesOf(QApplication::clipboard()->mimeData()); bytes && !bytes->empty())
    InsertBytes(*bytes);
}

// Opens one group for a paste in parts: BeginPaste, then PastePart for each piece in order, then
// EndPaste, which must follow to close the group.
void LineView::BeginPaste() {
  if (!editable_) return;
  EndRun();
  typedLine_.reset();
  editable_->BeginGroup();
  pastedParts_ = 0;
}

bool LineView::PastePart(std::string_view part) {
  // The first part replaces the selection. The edit leaves a bare caret behind the inserted bytes,
  // so the next part continues from there.
  if (!Edit(anchor_, caret_, part)) return false;
  ++pastedParts_;
  return true;
}

void LineView::EndPaste(bool keep) {
  if (!editable_) return;
  editable_->EndGroup();
  // With no part taken there is nothing to undo, and StepHistory would take back an earlier,
  // unrelated step.
  if (keep || std::exchange(pastedParts_, 0) == 0) return;
  StepHistory(false);
  // Otherwise Redo could bring the abandoned paste back. The signal follows because StepHistory
  // announced the state from before this call.
  editable_->ForgetRedo();
  emit RedoAvailable(false);
}

std::size_t LineView::PastePartEnd(std::string_view bytes, std::size_t from, std::size_t step) {
  // Parts end after a break, never between "\r" and "\n". In "ab\r\ncd\r\nef" with a step of 2 the
  // ends are 4, 8 and 10. A step of 0 counts as 1, so the search starts beyond `from`.
  if (bytes.size() - from <= step) return bytes.size();
  const std::size_t at = quelbrin::text::FindBreak(bytes, from + std::max<std::size_t>(step, 1));
  if (at == bytes.size()) return at;
  return at + (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1);
}

bool LineView::CanUndo() const { return editable_ && editable_->CanUndo(); }
bool LineView::CanRedo() const { return editable_ && editable_->CanRedo(); }

void LineView::Undo() { StepHistory(false); }

void LineView::Redo() { StepHistory(true); }

void LineView::StepHistory(bool forward) {
  if (!editable_) return;
  // The open run is closed first, so that Undo finds it as a finished step.
  EndRun();
  typedLine_.reset();
  const QString shownBefore = QAccessible::isActive() ? ShownText() : QString();
  if (const auto change = forward ? editable_->Redo() : editable_->Undo()) {
    // One step may hold several edits that moved lines, so all layouts from its first line down
    // are dropped.
    AfterChange(change->from.line, SIZE_MAX, ViewPosition(change->caret.line, change->caret.offset),
                shownBefore);
  }
}

// Enter and Shift+Enter alike: a line break, the line left behind trimmed of trailing spaces,
// the new line indented like it.
void LineView::InsertLineBreak() {
  const auto [start, end] = std::minmax(anchor_, caret_);
  const std::string_view bytes = source_->Line(start.line);
  const std::size_t column = ByteOffset(start);
  // In "    foo  bar" with the caret at 9, `indent` is 4 and `keep` is 7, which leaves "    foo"
  // and "    bar". Counting stops at the caret: at column 2, two spaces are inserted before the
  // two that follow it, so "foo" keeps its indent of 4.
  std::size_t indent = 0;
  while (indent < column && IsSpaceByte(bytes[indent])) ++indent;
  std::size_t keep = column;
  while (keep > 0 && IsSpaceByte(bytes[keep - 1])) --keep;
  // Copied out now, since `bytes` points into the text that Edit is about to change.
  const std::string inserted =
      std::string(quelbrin::text::kLineBreak) + std::string(bytes.substr(0, indent));
  // Without this a second Enter would match the open Break run and share its step.
  EndRun();
  // Its own step, which the trim of the new line joins when the caret leaves it.
  if (Edit(ViewPosition(start.line, keep), end, inserted, Run::Break)) typedLine_ = caret_.line;
}

// Spaces up to the next tab stop, counting columns as the code page's bytes.
void LineView::InsertTabSpaces() {
  const auto [start, end] = std::minmax(anchor_, caret_);
  const std::string_view before = source_->Line(start.line).substr(0, ByteOffset(start));
  int column = 0;
  // With a tab width of 4, "a", a tab and "b" give columns 1, 4 and 5, so three spaces lead to
  // column 8. Exactly on a stop, a full width is inserted, never zero.
  for (const char c : before) {
    column = c == '\t' ? (column / quelbrin::pane::kTabWidth + 1) * quelbrin::pane::kTabWidth
                       : column + 1;
  }
  const int spaces = quelbrin::pane::kTabWidth - column % quelbrin::pane::kTabWidth;
  if (Edit(start, end, std::string(static_cast<std::size_t>(spaces), ' '), Run::Typing))
    typedLine_ = caret_.line;
}

void LineView::DeleteBackward(bool word) {
  // A selection goes as a step of its own, while single deletions gather in one Deleting run. At
  // column 0 the range reaches back to the end of the previous line, which joins the two.
  if (HasSelection()) {
    DeleteSelection();
  } else if (Edit(word ? PreviousWord(caret_) : PreviousCharacter(caret_), caret_, {},
                  Run::Deleting)) {
    typedLine_ = caret_.line;
  }
}

void LineView::DeleteForward(bool word) {
  if (HasSelection()) {
    DeleteSelection();
  } else if (Edit(caret_, word ? NextWord(caret_) : NextCharacter(caret_), {}, Run::Deleting)) {
    typedLine_ = caret_.line;
  }
}

// The keys that edit; false for any other, which moves or is left to others.
bool LineView::EditKey(QKeyEvent* e) {
  // The keypad flag is dropped so that the keypad's Enter passes as an unmodified key.
  const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
    InsertLineBreak();
  } else if (e->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) {
    InsertTabSpaces();
  } else if (e == QKeySequence::Undo) {
    Undo();
  } else if (e == QKeySequence::Redo) {
    Redo();
  } else if (e == QKeySequence::Cut) {
    Cut();
  } else if (e == QKeySequence::Paste) {
    Paste();
  } else if (e == QKeySequence::DeleteStartOfWord) {
    DeleteBackward(true);
  } else if (e == QKeySequence::DeleteEndOfWord) {
    DeleteForward(true);
  } else if (e->key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
    DeleteBackward(false);
  } else if (e == QKeySequence::Delete) {
    DeleteForward(false);
  } else {
    const QString text = e->text();
    // Keys such as Escape carry a control character below the space as their text, and must not be
    // typed.
    const bool printable = !text.isEmpty() && text.front() >= u' ' && text.front() != u'\x7f' &&
                           !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
                           !(modifiers & Qt::AltModifier && !(modifiers & Qt::ShiftModifier));
    if (!printable) return false;
    if (Edit(anchor_, caret_, quelbrin::FromDisplayString(text), Run::Typing))
      typedLine_ = caret_.line;
  }
  // Also true when the edit was refused or changed nothing: the key was still meant for the text.
  return true;
}

bool LineView::event(QEvent* e) {
  // Accepting a ShortcutOverride makes Qt deliver the key here as an ordinary press instead of
  // firing a shortcut; ignoring it leaves the shortcut its turn.
  if (e->type() == QEvent::ShortcutOverride && editable_) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Ctrl+Enter belongs to the window's Convert shortcut; left unclaimed it still comes here
    // as an ordinary key while that command is disabled.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      e->ignore();
      return true;
    }
    // The editing keys are the view's while it has the focus, as Qt's editors claim them.
    if (key == QKeySequence::Undo || key == QKeySequence::Redo || key == QKeySequence::Cut ||
        key == QKeySequence::Paste || key == QKeySequence::Copy || key == QKeySequence::SelectAll ||
        key == QKeySequence::Delete) {
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

// --- Input method ---------------------------------------------------------------------------

void LineView::inputMethodEvent(QInputMethodEvent* e) {
  if (!editable_) {
    e->ignore();
    return;
  }
  laid_.Forget(caret_.line);  // drawn with the text being composed, or without it again
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
    Position from = std::min(anchor_, caret_);
    Position to = std::max(anchor_, caret_);
    // The replacement start is relative to the caret: at column 5, a start of -2 and a length of 2
    // replace columns 3 to 5. Both ends are held within the caret's line. An existing selection is
    // replaced instead.
    if (e->replacementLength() > 0 && !HasSelection()) {
      from.column = std::clamp(caret_.column + e->replacementStart(), 0, LineLength(caret_.line));
      to = {from.line,
            std::clamp(from.column + e->replacementLength(), 0, LineLength(caret_.line))};
    }
    // Cleared before Edit, so that layouts made during the edit do not still carry the composed
    // text.
    preedit_.clear();
    if (Edit(from, to, quelbrin::FromDisplayString(e->commitString()), Run::Typing))
      typedLine_ = caret_.line;
    // The caret may now be on another line, and Edit may have laid it out without the new
    // composition.
    laid_.Forget(caret_.line);
  }
  preedit_ = e->preeditString();
  // The composition's caret stands at its end unless a Cursor attribute places it elsewhere.
  preeditCaret_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& attribute : e->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor)
      preeditCaret_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
  }
  RestartBlink();
  viewport()->update();
  e->accept();
}

QVariant LineView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const int caret = caret_.column;
  switch (query) {
    case Qt::ImEnabled:
      return editable_ != nullptr;
    case Qt::ImCursorRectangle: {
      QRect rect = CaretRect(caret_);
      // With no rectangle for the caret, the input method still gets a place of one text line's
      // height at the top left of the text.
      if (rect.isNull())
        rect = QRect(static_cast<int>(TextLeft()), 0, 1, QFontMetrics(font()).height());
      return rect.translated(viewport()->pos());
    }
    case Qt::ImFont:
      return font();
    case Qt::ImSurroundingText:
      return LineText(caret_.line);
    case Qt::ImCursorPosition:
      return caret;
    case Qt::ImAnchorPosition:
      // Within the caret's line, as the surrounding text is.
      if (anchor_.line == caret_.line) return anchor_.column;
      return anchor_ < caret_ ? 0 : LineLength(caret_.line);
    // Limited to the caret's line, to agree with the surrounding text. With the anchor on an
    // earlier line and the caret at column 5, this is the first five characters.
    case Qt::ImCurrentSelection: {
      if (!HasSelection()) return QString();
      const QString line = LineText(caret_.line);
      const int anchor = anchor_.line == caret_.line ? anchor_.column
                         : anchor_ < caret_          ? 0
                                                     : static_cast<int>(line.size());
      return line.mid(std::min(anchor, caret), std::abs(anchor - caret));
    }
    case Qt::ImTextBeforeCursor:
      return LineText(caret_.line).left(caret);
    case Qt::ImTextAfterCursor:
      return LineText(caret_.line).mid(caret);
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
      return editable_ == nullptr;
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- Drops ------------------------------------------------------------------------------------

// Text dragged from a pane is always the view's to take; from elsewhere only when it is not
// left to the window.
bool LineView::TakesDrop(const QDropEvent* e) const {
  if (!editable_) return false;
  // The panes' own lines come with their bytes beside the text.
  const bool fromPane =
      qobject_cast<const LineView*>(e->source() ? e->source()->parent() : nullptr) != nullptr ||
      e->mimeData()->hasFormat(QString::fromLatin1(quelbrin::kLinesMimeType));
  // A drag within the program has a viewport as its source, whose parent is the view; one without
  // such a source is still known by the format of its lines.
  if (!fromPane && passExternalDrops_) return false;
  return quelbrin::OffersText(e->mimeData());
}

void LineView::dragEnterEvent(QDragEnterEvent* e) {
  if (!TakesDrop(e)) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // Run at once to place the drop caret, and to turn the action into a move for the view's own
  // drag.
  dragMoveEvent(e);
}

void LineView::dragMoveEvent(QDragMoveEvent* e) {
  if (!TakesDrop(e)) {
    e->ignore();
    return;
  }
  const Position at = PositionAt(e->position().toPoint());
  // Not back onto the selection it came from.
  const bool own = e->source() == viewport();
  const auto [start, end] = std::minmax(anchor_, caret_);
  // Strictly inside: the selection's two edges are accepted here, though MoveSelectionTo then
  // changes nothing.
  if (own && HasSelection() && at > start && at < end) {
    e->ignore();
    dropCaret_.reset();
  } else {
    dropCaret_ = at;
    if (own) e->setDropAction(Qt::MoveAction);
    e->accept();
  }
  viewport()->update();
}

void LineView::dragLeaveEvent(QDragLeaveEvent* e) {
  dropCaret_.reset();
  viewport()->update();
  e->accept();
}

void LineView::dropEvent(QDropEvent* e) {
  dropCaret_.reset();
  viewport()->update();
  const auto bytes = TakesDrop(e) ? BytesOf(e->mimeData()) : std::nullopt;
  if (!bytes) {
    e->ignore();
    return;
  }
  const Position at = PositionAt(e->position().toPoint());
  if (e->source() == viewport() && HasSelection()) {
    const auto [start, end] = std::minmax(anchor_, caret_);
    if (at > start && at < end) {
      e->ignore();
      return;
    }
    MoveSelectionTo(at);
    e->setDropAction(Qt::MoveAction);
  } else {
    // The selection is collapsed to the drop point first, so that InsertBytes adds there and does
    // not replace what was selected.
    SetSelection(at, at);
    InsertBytes(*bytes);
    e->setDropAction(Qt::CopyAction);
  }
  e->accept();
  setFocus();
}

void LineView::MoveSelectionTo(Position at) {
  if (!editable_ || !HasSelection()) return;
  const auto [start, end] = std::minmax(anchor_, caret_);
  at = Held(at);
  if (at >= start && at <= end) return;
  std::string moved;
  // The bytes are gathered before the removal, from the text itself and not from the dragged data.
  editable_->Text({start.line, ByteOffset(start)}, {end.line, ByteOffset(end)},
                  [&](std::string_view part) { moved += part; });
  // The run must be closed before the group opens. With none left open, the two edits below do not
  // call EndGroup in the middle of it.
  EndRun();
  typedLine_.reset();
  // The selection leaves and comes back at the drop point: one step.
  editable_->BeginGroup();
  std::size_t line = at.line;
  std::size_t offset = ByteOffset(at);
  if (at > end) {
    // The drop point after the removal: on the selection's last line it moves to its first.
    if (at.line == end.line) offset = ByteOffset(start) + (offset - ByteOffset(end));
    line -= end.line - start.line;
  }
  Edit(start, end, {});
  // Turned into a column only now, because it reads the line as the removal left it.
  const Position to = ViewPosition(line, offset);
  Edit(to, to, moved);
  editable_->EndGroup();
}
