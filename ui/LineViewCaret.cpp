// The caret and the selection: where the keys move the caret (by characters, words, rows and
// lines, read from the lines' layouts), and what a move tells the rest of the window.
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

#include "ui/LineView.h"

using Position = LineView::Position;

// At a line's end the next place is column 0 of the following line. At the end of the text the
// position comes back unchanged, which Edit then sees as an empty range. The layout picks the
// column, so a surrogate pair is crossed in one step.
Position LineView::NextCharacter(Position at) const {
  const LaidLines::Entry laid = Layout(at.line);
  const QTextLayout& layout = *laid->layout;
  if (at.column < layout.text().size()) return {at.line, layout.nextCursorPosition(at.column)};
  if (at.line + 1 < LineCount()) return {at.line + 1, 0};
  return at;
}

Position LineView::PreviousCharacter(Position at) const {
  if (at.column > 0) return {at.line, Layout(at.line)->layout->previousCursorPosition(at.column)};
  if (at.line > 0) return {at.line - 1, static_cast<int>(Layout(at.line - 1)->text.size())};
  return at;
}

Position LineView::NextWord(Position at) const {
  const LaidLines::Entry laid = Layout(at.line);
  const QTextLayout& layout = *laid->layout;
  if (at.column < layout.text().size())
    return {at.line, layout.nextCursorPosition(at.column, QTextLayout::SkipWords)};
  if (at.line + 1 < LineCount()) return {at.line + 1, 0};
  return at;
}

Position LineView::PreviousWord(Position at) const {
  if (at.column > 0)
    return {at.line,
            Layout(at.line)->layout->previousCursorPosition(at.column, QTextLayout::SkipWords)};
  if (at.line > 0) return {at.line - 1, static_cast<int>(Layout(at.line - 1)->text.size())};
  return at;
}

// The place `rows` rows above (< 0) or below, at `x` in it; the first or last row at most.
Position LineView::RowsAway(Position at, int rows, qreal x) const {
  std::size_t line = at.line;
  int row = RowOf(at);
  const int beyond = WalkRows(&line, &row, rows);
  if (beyond < 0) return {0, 0};
  if (beyond > 0) return End();
  const QTextLine target = Layout(line)->layout->lineAt(row);
  return {line, target.isValid() ? target.xToCursor(x) : 0};
}

int LineView::WalkRows(std::size_t* line, int* row, int rows) const {
  const std::size_t count = LineCount();
  for (; rows < 0; ++rows) {
    if (*row > 0) {
      --*row;
    } else if (*line > 0) {
      --*line;
      *row = RowCount(*line) - 1;
    } else {
      return rows;
    }
  }
  for (; rows > 0; --rows) {
    if (*row + 1 < RowCount(*line)) {
      ++*row;
    } else if (*line + 1 < count) {
      ++*line;
      *row = 0;
    } else {
      return rows;
    }
  }
  return 0;
}

Position LineView::RowStart(Position at) const {
  const QTextLine row = Layout(at.line)->layout->lineForTextPosition(at.column);
  return {at.line, row.isValid() ? row.textStart() : 0};
}

// The last row ends at the line's length. A wrapped row of columns 0 to 9 ends at 9, since column
// 10 already belongs to the row below.
Position LineView::RowEnd(Position at) const {
  const LaidLines::Entry laid = Layout(at.line);
  const QTextLayout& layout = *laid->layout;
  const QTextLine row = layout.lineForTextPosition(at.column);
  if (!row.isValid() || row.lineNumber() + 1 >= layout.lineCount())
    return {at.line, static_cast<int>(layout.text().size())};
  // Before the break, not after it, which is the start of the next row.
  return {at.line, layout.previousCursorPosition(row.textStart() + row.textLength())};
}

// In "foo bar", column 5 steps back to 4 and then on to 7, giving "bar". Column 3 ends a word
// without starting one, so it gives "foo". The finder returns -1 when it runs out, which becomes
// the line's start or end; on an empty line both are 0.
void LineView::WordAround(Position at, Position* start, Position* end) const {
  const LaidLines::Entry laid = Layout(at.line);
  const QString& text = laid->text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(at.column);
  qsizetype from = at.column;
  if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
    from = finder.toPreviousBoundary();
    if (from < 0) from = 0;
  }
  finder.setPosition(from);
  qsizetype to = finder.toNextBoundary();
  if (to < 0) to = text.size();
  *start = {at.line, static_cast<int>(from)};
  *end = {at.line, static_cast<int>(to)};
}

qreal LineView::CaretX(Position at) const {
  const QTextLine row = Layout(at.line)->layout->lineForTextPosition(at.column);
  return row.isValid() ? row.cursorToX(at.column) : 0;
}

// `keptX_` and the scroll position are left alone here, whereas SetSelection resets the one and
// brings the caret into view.
void LineView::MoveCaret(Position to, bool keepAnchor) {
  // Read before the caret moves, as CaretChanged compares it with the state afterwards to decide
  // on CopyAvailable.
  const bool hadSelection = HasSelection();
  caret_ = Held(to);
  if (!keepAnchor) anchor_ = caret_;
  CaretChanged(hadSelection);
}

void LineView::CaretChanged(bool hadSelection) {
  if (!editing_) {
    // The caret moved by itself: a run of typing ends, and the line typed into is trimmed.
    TrimTypedLine();
    EndRun();
  }
  RestartBlink();
  viewport()->update();
  if (HasSelection() != hadSelection) emit CopyAvailable(HasSelection());
  emit CaretMoved();
  AnnounceCaret(hadSelection);
}

void LineView::SetSelection(Position anchor, Position caret) {
  const bool hadSelection = HasSelection();
  anchor_ = Held(anchor);
  caret_ = Held(caret);
  keptX_ = -1;
  CaretChanged(hadSelection);
  EnsureCaretVisible();
}

void LineView::SelectAll() {
  const bool hadSelection = HasSelection();
  anchor_ = {};
  caret_ = End();
  // No EnsureCaretVisible follows, so selecting everything does not scroll to the end.
  CaretChanged(hadSelection);
}

QTextCharFormat LineView::CharacterFormat(Position at) const {
  if (at.line >= LineCount()) return {};
  // A range covers its start but not its end, and the first one that covers the column wins.
  for (const QTextLayout::FormatRange& range : Layout(at.line)->layout->formats()) {
    if (at.column >= range.start && at.column < range.start + range.length) return range.format;
  }
  return {};
}

bool LineView::IsSelected(Position at) const { return Selected().Selects(at); }
