// The read-only line view offscreen: the keys and the mouse over a line source, a million lines
// reached without reading them, copies that give the output's text, wrapping, links.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "engine/cp932.h"
#include "tests/common/mouse_input.h"
#include "tests/common/test_bytes.h"
#include "text/editable_text.h"
#include "text/line_source.h"
#include "text/line_store.h"
#include "ui/LineView.h"
#include "ui/LineViewAccessible.h"
#include "ui/LinesMime.h"
#include "ui/QtBytes.h"
#include "ui/ShellOpen.h"
#include "ui/UriHighlighter.h"
#include "ui/UriOpener.h"

namespace {

using Position = LineView::Position;
using quelbrin::test::ToHex;

// Lines held in a vector, counting how often the view reads one.
class VectorLines : public quelbrin::text::LineSource {
 public:
  // Takes the vector by value and moves it in, so a million lines are handed over without a second
  // copy.
  explicit VectorLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t LineCount() const override { return lines_.size(); }
  // Returns a view into the stored string, which an Append may move when the vector grows, so a
  // caller must not hold the result across one. An index past the end throws from at() rather than
  // reading stray memory.
  std::string_view Line(std::size_t index) const override {
    ++reads_;
    return lines_.at(index);
  }
  // Changes the data alone and tells no one; a test has to call LinesAppended on the view
  // afterwards, as the window would after output arrives.
  void Append(std::string line) { lines_.push_back(std::move(line)); }
  std::size_t Reads() const { return reads_; }

 private:
  std::vector<std::string> lines_;
  // Mutable because Line is const in the interface, yet still has to count.
  mutable std::size_t reads_ = 0;
};

std::vector<std::string> Numbered(std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

std::string Describe(Position p) {
  return "(" + std::to_string(p.line) + ", " + std::to_string(p.column) + ")";
}

// A view over `lines`, shown and focused, 400 x 300.
class View {
 public:
  // Font and wrapping are set before the source, and the size before show, so the first layout
  // already has its final metrics. The wait for exposure uses EXPECT because googletest's ASSERT
  // macros can't be used in a constructor.
  explicit View(std::vector<std::string> lines, bool wrap = true) : source_(std::move(lines)) {
    // Columns line up from row to row, as in the window's fixed-pitch font.
    view_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_.SetWordWrap(wrap);
    view_.SetSource(&source_);
    view_.resize(400, 300);
    view_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.activateWindow();
    view_.setFocus();
  }
  LineView& operator*() { return view_; }
  LineView* operator->() { return &view_; }
  VectorLines& Source() { return source_; }

 private:
  // Declared before view_, so it is destroyed after it: the view holds a pointer to this source
  // for its whole life.
  VectorLines source_;
  LineView view_;
};

// The key comes as an int because the case tables pair ints with modifiers; keyClick sends both
// the press and the release.
void Key(LineView& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&view, static_cast<Qt::Key>(key), modifiers);
}

// --- Keys ----------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Caret and anchor both start here, so a case begins with nothing selected.
  Position from;
  // Pressed in order on the same view, so a later key sees the state the earlier one left.
  std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
  Position caret;
  // Equals caret where no selection should be left; differs where Shift or Select All should leave
  // one.
  Position anchor;
};

TEST(LineViewKeys, MoveAndSelectAsInTheEditors) {
  constexpr auto None = Qt::NoModifier;
  constexpr auto Shift = Qt::ShiftModifier;
  constexpr auto Ctrl = Qt::ControlModifier;
  // Positions are {line, column} from 0 in a text of four lines with lengths 7, 7, 0 and 3, so {3,
  // 3} is its end. Down twice from {1, 2} passes the empty line, which has only column 0, and must
  // still land on {3, 2}: the wanted column outlives the short line.
  const KeyCase cases[] = {
      {"right", {0, 0}, {{Qt::Key_Right, None}}, {0, 1}, {0, 1}},
      {"right at a line's end", {0, 7}, {{Qt::Key_Right, None}}, {1, 0}, {1, 0}},
      {"right at the end", {3, 3}, {{Qt::Key_Right, None}}, {3, 3}, {3, 3}},
      {"left at a line's start", {1, 0}, {{Qt::Key_Left, None}}, {0, 7}, {0, 7}},
      {"word right", {0, 0}, {{Qt::Key_Right, Ctrl}}, {0, 4}, {0, 4}},
      {"word left", {1, 6}, {{Qt::Key_Left, Ctrl}}, {1, 4}, {1, 4}},
      {"word right at a line's end", {0, 7}, {{Qt::Key_Right, Ctrl}}, {1, 0}, {1, 0}},
      {"down", {0, 5}, {{Qt::Key_Down, None}}, {1, 5}, {1, 5}},
      {"down keeps its column over a short line",
       {1, 2},
       {{Qt::Key_Down, None}, {Qt::Key_Down, None}},
       {3, 2},
       {3, 2}},
      {"up on the first line", {0, 3}, {{Qt::Key_Up, None}}, {0, 0}, {0, 0}},
      {"down on the last line", {3, 1}, {{Qt::Key_Down, None}}, {3, 3}, {3, 3}},
      {"home", {1, 5}, {{Qt::Key_Home, None}}, {1, 0}, {1, 0}},
      {"end", {1, 2}, {{Qt::Key_End, None}}, {1, 7}, {1, 7}},
      {"ctrl home", {2, 0}, {{Qt::Key_Home, Ctrl}}, {0, 0}, {0, 0}},
      {"ctrl end", {0, 1}, {{Qt::Key_End, Ctrl}}, {3, 3}, {3, 3}},
      {"page down", {0, 2}, {{Qt::Key_PageDown, None}}, {3, 3}, {3, 3}},
      {"page up", {3, 1}, {{Qt::Key_PageUp, None}}, {0, 0}, {0, 0}},
      {"shift right twice",
       {0, 1},
       {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}},
       {0, 3},
       {0, 1}},
      {"shift down", {0, 2}, {{Qt::Key_Down, Shift}}, {1, 2}, {0, 2}},
      {"shift end", {1, 4}, {{Qt::Key_End, Shift}}, {1, 7}, {1, 4}},
      {"shift ctrl right", {1, 0}, {{Qt::Key_Right, Shift | Ctrl}}, {1, 4}, {1, 0}},
      {"shift ctrl home", {1, 3}, {{Qt::Key_Home, Shift | Ctrl}}, {0, 0}, {1, 3}},
      {"a move ends the selection",
       {0, 1},
       {{Qt::Key_Right, Shift}, {Qt::Key_Right, None}},
       {0, 3},
       {0, 3}},
      {"select all", {1, 1}, {{Qt::Key_A, Ctrl}}, {3, 3}, {0, 0}},
      {"typing changes nothing",
       {1, 1},
       {{Qt::Key_X, None}, {Qt::Key_Delete, None}},
       {1, 1},
       {1, 1}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new view per case keeps one case's caret and remembered column out of the next. Wrapping
    // is off, so a row is a line and Home, End, Up and Down can be stated in line columns.
    View view({"abc def", "ghi jkl", "", "mno"}, false);
    view->SetSelection(c.from, c.from);
    for (const auto& [key, modifiers] : c.keys) Key(*view, key, modifiers);
    EXPECT_EQ(view->Caret(), c.caret) << Describe(view->Caret());
    EXPECT_EQ(view->Anchor(), c.anchor) << Describe(view->Anchor());
  }
}

TEST(LineViewKeys, UpAndDownGoByRowsInAWrappedLine) {
  std::string words;
  // 60 times 5 characters makes a line of 300, too wide for a view of 400 pixels, so it takes
  // several rows.
  for (int i = 0; i < 60; ++i) words += "word ";
  View view({"first", words, "last"});
  view->SetSelection({1, 0}, {1, 0});
  Key(*view, Qt::Key_Down);
  EXPECT_EQ(view->Caret().line, 1u) << "the second row of the same line";
  EXPECT_GT(view->Caret().column, 0);
  Key(*view, Qt::Key_End);
  EXPECT_LT(view->Caret().column, static_cast<int>(words.size())) << "end of the row, not line";
  Key(*view, Qt::Key_Up);
  Key(*view, Qt::Key_Up);
  EXPECT_EQ(view->Caret().line, 0u);
}

// Ctrl+End and Shift+Ctrl+Home reach the other end of a million lines at once, reading only
// the lines they show; Copy then takes every line.
TEST(LineViewKeys, AMillionLinesAreCrossedWithoutReadingThem) {
  constexpr std::size_t kLines = 1000000;
  View view(Numbered(kLines));
  // The bar's range has to follow the line count, less about a page, although hardly a line has
  // been laid out yet.
  EXPECT_GT(view->verticalScrollBar()->maximum(), static_cast<int>(kLines) - 100);
  // Taken after the view is shown, so the reads of its first painting don't count against the
  // limit below.
  const std::size_t readsBefore = view.Source().Reads();

  Key(*view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view->Caret(), (Position{kLines - 1, 12})) << Describe(view->Caret());
  EXPECT_GT(view->TopLine(), kLines - 30);
  EXPECT_LE(view->TopLine() + view->ShownLineCount(), kLines);
  EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

  Key(*view, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(view->Caret(), (Position{0, 0}));
  EXPECT_EQ(view->Anchor(), (Position{kLines - 1, 12}));
  EXPECT_EQ(view->TopLine(), 0u);
  // Lets pending painting run first, so its reads are included in the count checked next.
  QApplication::processEvents();
  EXPECT_LT(view.Source().Reads() - readsBefore, 1000u) << "only lines near the screen are read";

  // Asks for the whole text and so has to read all lines; it must stay after the check on the
  // number of reads.
  const QString copied = view->SelectedText();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("line 1\nline 2\n")));
  EXPECT_TRUE(copied.endsWith(QStringLiteral("\nline 999999\nline 1000000")));
  // Line breaks stand between lines with none after the last, hence one fewer than the lines.
  EXPECT_EQ(copied.count(u'\n'), static_cast<qsizetype>(kLines - 1));
}

// A selection before two one-letter lines are appended, and where its two ends should be
// afterwards.
struct AppendCase {
  const char* name;
  Position anchor;
  Position caret;
  Position anchorAfter;
  Position caretAfter;
};

// Appended lines count at once; a caret at the end follows it, with the selection it ends.
TEST(LineViewKeys, ACaretAtTheEndFollowsAppendedLines) {
  // The text "a", "b" ends at {1, 1}; after "c" and "d" it ends at {3, 1}. What decides is the
  // caret: in the last case the anchor sits at the end but the caret doesn't, so neither moves.
  const AppendCase cases[] = {
      {"caret at the end", {1, 1}, {1, 1}, {3, 1}, {3, 1}},
      {"selection to the end", {0, 0}, {1, 1}, {0, 0}, {3, 1}},
      {"caret inside", {1, 0}, {1, 0}, {1, 0}, {1, 0}},
      {"selection short of the end", {1, 1}, {0, 1}, {1, 1}, {0, 1}},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    View view({"a", "b"});
    view->SetSelection(c.anchor, c.caret);
    // The two lines are reported one at a time, so the caret has to be at the new end after the
    // first report for the second to carry it on.
    view.Source().Append("c");
    view->LinesAppended();
    view.Source().Append("d");
    view->LinesAppended();
    EXPECT_EQ(view->LineCount(), 4u);
    EXPECT_EQ(view->Anchor(), c.anchorAfter) << Describe(view->Anchor());
    EXPECT_EQ(view->Caret(), c.caretAfter) << Describe(view->Caret());
    Key(*view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->Caret(), (Position{3, 1}));
  }
  View view(std::vector<std::string>{});
  // The click makes the view deal with a place in the text before there is any line. Whatever it
  // kept from that must not stand in for the first line when it arrives, which the LineText and
  // SelectedText checks below would show.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
  view.Source().Append("first");
  view->LinesAppended();
  EXPECT_EQ(view->Caret(), (Position{0, 5})) << "an empty view's caret is at its end";
  EXPECT_EQ(view->LineText(0), QStringLiteral("first"));
  Key(*view, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(view->SelectedText(), QStringLiteral("first"));
  // The source still holds "first" here, so a caret at the default position comes from Reset
  // itself and not from an emptied text.
  view->Reset();
  EXPECT_EQ(view->Caret(), Position());
}

// --- The mouse -----------------------------------------------------------------------------

// The left button on the view's text, at a point or a position's caret.
class Mouse : public quelbrin::test::MouseInput<Position> {
 public:
  // The base class turns a Position into a point through this function, the centre of the caret's
  // rectangle there. The lambda keeps a reference to the view, so the view has to outlive the
  // Mouse.
  explicit Mouse(LineView& view)
      : MouseInput(view, [&view](Position p) { return view.CaretRect(p).center(); }) {}
};

struct MouseCase {
  const char* name;
  // Plays the whole gesture on a fresh view; the caret and the selected text are checked after it
  // returns.
  std::function<void(Mouse&)> act;
  Position caret;
  // QString() stands for no selection, since Qt compares a null string equal to an empty one.
  QString selected;
};

TEST(LineViewMouse, PlacesTheCaretAndSelectsAsTheEditorsDo) {
  const MouseCase cases[] = {
      {"click",
       [](Mouse& m) {
         m.Click({0, 5});
       },
       {0, 5},
       QString()},
      {"drag",
       [](Mouse& m) {
         // Position is spelled out in these calls because Move and Release take a plain point as
         // well, which a bare pair of numbers could also mean.
         m.Press(Position{0, 1});
         m.Move(Position{0, 4});
         m.Move(Position{1, 2});
         m.Release(Position{1, 2});
       },
       {1, 2},
       QStringLiteral("bc def\ngh")},
      {"drag backwards",
       [](Mouse& m) {
         // The anchor stays at {1, 2} and the caret goes before it. The text still reads forwards:
         // "abc def" from column 2, a line break, then two characters of "ghi jkl".
         m.Press(Position{1, 2});
         m.Move(Position{0, 2});
         m.Release(Position{0, 2});
       },
       {0, 2},
       QStringLiteral("c def\ngh")},
      {"click on the selection",
       [](Mouse& m) {
         // First selects columns 1 to 6, then clicks at column 3 inside them: the click has to
         // drop the selection and place the caret, not leave the selection for a drag.
         m.Press(Position{0, 1});
         m.Move(Position{0, 6});
         m.Release(Position{0, 6});
         m.Click({0, 3});
       },
       {0, 3},
       QString()},
      {"shift click",
       [](Mouse& m) {
         // The plain click sets the anchor at {0, 2}; the click with Shift moves the caret alone,
         // so the selection runs between the two.
         m.Click({0, 2});
         m.Click({1, 5}, Qt::ShiftModifier);
       },
       {1, 5},
       QStringLiteral("c def\nghi j")},
      {"double click",
       [](Mouse& m) {
         // The caret goes to the word's end, column 7, not to the clicked column 5.
         m.DoubleClick({1, 5});
       },
       {1, 7},
       QStringLiteral("jkl")},
      {"double click and drag",
       [](Mouse& m) {
         // The double press takes "def", columns 4 to 7. Dragging back into "abc" extends by whole
         // words, so the caret lands at column 0 rather than 1, and the word first taken stays
         // selected.
         m.DoublePress({0, 5});
         m.Move(Position{0, 1});
         m.Release(Position{0, 1});
       },
       {0, 0},
       QStringLiteral("abc def")},
      {"triple click",
       [](Mouse& m) {
         // A click at the same spot right after a double click counts as the third. It takes the
         // line with its line break, which puts the caret at the start of the next line.
         m.DoubleClick({0, 1});
         m.Click({0, 1});
       },
       {1, 0},
       QStringLiteral("abc def\n")},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    View view({"abc def", "ghi jkl"});
    Mouse mouse(*view);
    c.act(mouse);
    EXPECT_EQ(view->Caret(), c.caret) << Describe(view->Caret());
    EXPECT_EQ(view->SelectedText(), c.selected);
  }
}

TEST(LineViewMouse, DraggingPastTheBottomScrollsAndTheSelectionFollows) {
  View view(Numbered(1000), false);
  Mouse mouse(*view);
  mouse.Press(Position{0, 2});
  // 40 pixels under the viewport's lower edge, with the button still down.
  const QPoint below(60, view->viewport()->height() + 40);
  mouse.Move(below);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->TopLine() >= 20; }, 10000));
  mouse.Release(below);
  // Read after the release, as the value that must still hold once the wait below is over.
  const std::size_t top = view->TopLine();
  EXPECT_EQ(view->Anchor(), (Position{0, 2}));
  EXPECT_GE(view->Caret().line, top) << "the caret follows onto the rows scrolled in";
  EXPECT_LT(view->Caret().line, top + view->ShownLineCount());
  EXPECT_TRUE(view->SelectedText().startsWith(QStringLiteral("ne 1\nline 2\n")));
  // Gives a scroll timer left running enough time to move the top line and be noticed.
  QTest::qWait(300);
  EXPECT_EQ(view->TopLine(), top) << "scrolling stops with the button";
}

// --- Copy ----------------------------------------------------------------------------------

struct CopyCase {
  const char* name;
  // May lie after the caret, for a selection made backwards.
  Position anchor;
  Position caret;
};

// Lines with bytes that have no character, controls, a lone lead byte and a tab: the view's
// copy is the text Qt's own editor copies of the same display text, and its stand-ins give
// back every byte.
TEST(LineViewCopy, GivesQtsEditorsTextWithEveryByteComingBack) {
  // The first line is built with an explicit length because its NUL byte would otherwise end the
  // literal after "a".
  const std::vector<std::string> lines = {std::string("a\0b\x1B", 4),
                                          "\x80\x82\xA0\xA0\xFD",
                                          "\x82\xA0\x82\xA2 x\x7F",
                                          "tab\there\x82",
                                          "",
                                          "http://www.example.com/"};
  const CopyCase cases[] = {
      {"all", {0, 0}, {5, 23}},
      {"inside one line", {2, 1}, {2, 4}},
      {"across lines, backwards", {3, 2}, {0, 1}},
      {"whole middle lines", {1, 0}, {4, 0}},
  };
  QPlainTextEdit editor;
  editor.setReadOnly(true);
  QString display;
  for (const std::string& line : lines) {
    // Puts a line break before each line but the first. Comparing addresses keeps this right even
    // if the first line were empty, when display alone could not tell the first line from the
    // second.
    if (!display.isEmpty() || &line != &lines.front()) display += u'\n';
    quelbrin::AppendDisplayString(line, display);
  }
  editor.setPlainText(display);
  View view(lines);
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTextCursor cursor(editor.document());
    // QTextCursor counts through the whole document, so a position is its block's start plus the
    // column. The first call sets the anchor, the second moves the caret and keeps the anchor,
    // which allows a backwards selection.
    cursor.setPosition(
        editor.document()->findBlockByNumber(static_cast<int>(c.anchor.line)).position() +
        c.anchor.column);
    cursor.setPosition(
        editor.document()->findBlockByNumber(static_cast<int>(c.caret.line)).position() +
            c.caret.column,
        QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.copy();
    const QString fromEditor = QApplication::clipboard()->text();
    // Cleared so that a copy from the view that did nothing can't pass on the text the editor left
    // there.
    QApplication::clipboard()->clear();

    view->SetSelection(c.anchor, c.caret);
    view->CopySelection();
    // Other programs get each stand-in's character, as Save As in UTF-8 writes it.
    EXPECT_EQ(QApplication::clipboard()->text(), quelbrin::PlainText(fromEditor));
  }
  view->SelectAll();
  const QStringList copied = view->SelectedText().split(u'\n');
  // Has to hold before the loop, which uses the same index for both lists.
  ASSERT_EQ(copied.size(), static_cast<qsizetype>(lines.size()));
  for (qsizetype i = 0; i < copied.size(); ++i) {
    // Compared as hex so that a failure shows the differing bytes, many of which can't be printed.
    EXPECT_EQ(ToHex(quelbrin::FromDisplayString(copied[i])), ToHex(lines[i])) << i;
  }
}

// The text Save As in UTF-8 writes for `lines`, LF between them.
QString AsSavedInUtf8(const std::vector<std::string>& lines) {
  // The lines are joined as bytes and converted in one go, as a file would be: {"a", "b"} becomes
  // "a\nb", with no line break at the end.
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
  return QString::fromStdString(quelbrin::cp932::ToUtf8(joined));
}

struct RoundTripCase {
  const char* name;
  Position anchor;
  Position caret;
  std::vector<std::string> pasted;  // the input's lines after the paste
};

// Other programs get plain text, with U+FFFD for a byte that starts no character; the input
// gets back every byte of what it pastes, codes the table encodes otherwise included.
TEST(LineViewCopy, OtherProgramsGetPlainTextAndTheInputEveryByte) {
  // One line of all 256 byte values, rising, and below the same falling. Each value thus meets
  // other neighbours, which matters in an encoding where a byte may join the next into one
  // character.
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string backwards(every.rbegin(), every.rend());
  const std::vector<std::string> lines = {every, "\xED\x40\x87\x90x", "", backwards};
  View view(lines);
  const RoundTripCase cases[] = {
      {"all", {0, 0}, {3, static_cast<int>(view->LineText(3).size())}, lines},
      {"inside one line", {1, 1}, {1, 2}, {"\x87\x90"}},
      {"across lines, backwards", {3, 0}, {1, 1}, {"\x87\x90x", "", ""}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetSelection(c.anchor, c.caret);
    view->CopySelection();
    const QString plain = QApplication::clipboard()->text();
    EXPECT_EQ(plain, AsSavedInUtf8(c.pasted)) << "no stand-in reaches other programs";
    // The input takes every byte back; a CR or LF byte inside a line breaks it there, as
    // Open breaks a file's lines.
    quelbrin::text::EditableText text;
    // Declared after the text it edits, so it is destroyed first. It is never shown; Paste needs
    // only the clipboard and the text.
    LineView input;
    input.SetEditableText(&text);
    input.Paste();
    // The expected lines come from the store's own splitting of the same bytes, since the first
    // case holds CR and LF bytes inside its lines and so gives more lines than were copied.
    quelbrin::text::LineStore expected;
    for (std::size_t i = 0; i < c.pasted.size(); ++i)
      expected.AppendText((i > 0 ? "\r\n" : "") + c.pasted[i]);
    // Closes the last line, which has no line break after it.
    expected.EndText();
    // An input counts one line even when it holds no text, hence the floor of 1.
    ASSERT_EQ(text.LineCount(), std::max<std::size_t>(1, expected.LineCount()));
    for (std::size_t i = 0; i < expected.LineCount(); ++i) {
      EXPECT_EQ(ToHex(text.Line(i)), ToHex(expected.Line(i))) << i;
    }
  }
  view->SelectAll();
  view->CopySelection();
  const QString plain = QApplication::clipboard()->text();
  // The length is given because the text starts with a NUL, which would otherwise end it at once.
  EXPECT_EQ(plain.left(3), QString::fromUtf16(u"\0\1\2", 3)) << "controls as themselves";
  EXPECT_TRUE(plain.contains(QChar(QChar::ReplacementCharacter)));
  // Four lines have three breaks between them, and the rising and the falling line hold one LF
  // byte each: 3 + 2 = 5.
  EXPECT_EQ(plain.count(u'\n'), 3 + 2) << "line breaks and the line's own LF bytes";
}

// The two forms of a copy as the window has always handed them over: the text Save As in UTF-8
// writes, LF between lines, and the lines' bytes as a QDataStream of a QList<QByteArray>.
struct Handed {
  QByteArray text;
  QByteArray lines;
  // Lets one EXPECT_EQ compare both forms, so a copy right in one and wrong in the other fails.
  friend bool operator==(const Handed&, const Handed&) = default;
};

// Builds both forms straight from the bytes, without the view, so it can be called after the store
// has been cleared.
Handed Expected(const std::vector<std::string>& lines) {
  Handed handed{AsSavedInUtf8(lines).toUtf8(), {}};
  QList<QByteArray> list;
  for (const std::string& line : lines) list.append(QByteArray::fromStdString(line));
  // The stream writes into handed.lines in QDataStream's default format, so the view's copy has to
  // use the same one to match byte for byte.
  QDataStream out(&handed.lines, QIODevice::WriteOnly);
  out << list;
  return handed;
}

Handed OnTheClipboard() {
  // The clipboard owns this object. Asking it for data is what sets off the making of a form, so a
  // test makes its changes to the store before calling here.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return {data->data(QStringLiteral("text/plain")),
          data->data(QString::fromLatin1(quelbrin::kLinesMimeType))};
}

// A view over a store, as the window's panes are.
class StoreView {
 public:
  explicit StoreView(const std::vector<std::string>& lines) {
    // AppendLine takes each string as one whole line: a CR or LF byte within it stays part of the
    // line, which the selections further down rely on.
    for (const std::string& line : lines) store_.AppendLine(line);
    view_.SetSource(&store_);
    view_.resize(400, 300);
    view_.show();
  }
  // Detaches the view while both members are still alive.
  ~StoreView() { view_.SetSource(nullptr); }
  LineView* operator->() { return &view_; }
  quelbrin::text::LineStore& Store() { return store_; }

 private:
  quelbrin::text::LineStore store_;
  LineView view_;
};

struct LaterCase {
  const char* name;
  // Runs between the copy and the first request to the clipboard.
  std::function<void(StoreView&)> change;
};

// What the clipboard hands over is made only when it is asked for, from the lines as they were
// at the copy: the store cleared, run again or gone on meanwhile changes nothing of it.
TEST(LineViewCopy, HandsOverTheSelectionAsItWasAtTheCopyWhenAskedLater) {
  // The first line is split into two literals because "d", "e" and "f" are hex digits and would be
  // read as part of the escape before them.
  const std::vector<std::string> lines = {
      "abc\x82\xA0"
      "def",
      "\x80\xFD\x01\x7F\x82", "a\rb\nc", "", "\xED\x40\x87\x90x"};
  const RoundTripCase selections[] = {
      {"inside one line", {0, 2}, {0, 4}, {"c\x82\xA0"}},
      {"across lines", {0, 5}, {2, 3}, {"ef", lines[1], "a\rb"}},
      {"every line, backwards", {4, 3}, {0, 0}, lines},
      {"stand-ins for bytes without a character", {1, 0}, {1, 5}, {lines[1]}},
      {"a line with CR and LF bytes of its own", {2, 0}, {3, 0}, {lines[2], ""}},
  };
  const LaterCase changes[] = {
      {"cleared",
       [](StoreView& view) {
         view.Store().Clear();
         view->Reset();
       }},
      {"run again",
       [](StoreView& view) {
         // Leaves three other lines where the copied ones were. A copy that read the store late
         // would find text at some of the old positions, but the wrong text.
         view.Store().Clear();
         view->Reset();
         for (int i = 0; i < 3; ++i) view.Store().AppendLine("new");
         view->LinesAppended();
       }},
      {"more lines",
       [](StoreView& view) {
         view.Store().AppendLine("more");
         view->LinesAppended();
       }},
  };
  // Pairs each of the five selections with each of the three changes, on a new view and store each
  // time.
  for (const RoundTripCase& selection : selections) {
    for (const LaterCase& change : changes) {
      SCOPED_TRACE(std::string(selection.name) + ", then " + change.name);
      StoreView view(lines);
      view->SetSelection(selection.anchor, selection.caret);
      // The order is the point here: copy, then change the store, then ask the clipboard for the
      // first time.
      view->CopySelection();
      change.change(view);
      EXPECT_EQ(OnTheClipboard(), Expected(selection.pasted));
    }
  }
}

// A selection of megabytes is made on another thread while the window answers; the clipboard may
// take other data meanwhile without harm to the request waiting for it.
TEST(LineViewCopy, ALargeSelectionIsMadeWhileTheWindowAnswers) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40000; ++i) {
    // With i % 40 letters added, the lines average some 35 bytes, which brings the UTF-8 text to
    // about 1.4 MB, past the 1 << 20 = 1,048,576 bytes asserted below.
    lines.push_back("q=\x93\x8C\x8B\x9E&n=" + std::to_string(i) + std::string(i % 40, 'x'));
  }
  StoreView view(lines);
  view->SelectAll();
  view->CopySelection();
  // The store is emptied before anything is asked of the clipboard, so the megabytes have to come
  // from what the copy kept.
  view.Store().Clear();
  view->Reset();
  const Handed expected = Expected(lines);
  ASSERT_GT(expected.text.size(), 1 << 20);
  EXPECT_EQ(OnTheClipboard(), expected);

  for (const std::string& line : lines) view.Store().AppendLine(line);
  view->LinesAppended();
  view->SelectAll();
  view->CopySelection();
  // Fetched before the clipboard changes hands, so the request below goes to the view's data and
  // not to its replacement.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  bool replaced = false;
  // A timer of 0 fires once the event loop runs, and nothing before the request runs it. So
  // replaced can turn true only while data() is waiting, which shows that events were handled
  // during the wait.
  QTimer::singleShot(0, [&] {
    QApplication::clipboard()->setText(QStringLiteral("other"));
    replaced = true;
  });
  // The clipboard drops its hold on this data halfway through the call, and the full text must
  // come back all the same.
  EXPECT_EQ(data->data(QStringLiteral("text/plain")), expected.text);
  EXPECT_TRUE(replaced) << "the window answered while the text was made";
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("other"));
}

TEST(LineViewCopy, ContextMenuOffersCopyWhenSomethingIsSelectedAndSelectAll) {
  View view({"abc", "def"});
  // Made without a parent, so the test owns the menu and the unique_ptr deletes it.
  std::unique_ptr<QMenu> menu(view->CreateStandardContextMenu(nullptr));
  QList<QAction*> items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items.append(action);
  }
  ASSERT_EQ(items.size(), 2);
  // Copy comes first and Select All second. Separators were left out above, so these indexes don't
  // depend on them.
  EXPECT_FALSE(items[0]->isEnabled()) << "nothing to copy yet";
  items[1]->trigger();
  EXPECT_EQ(view->SelectedText(), QStringLiteral("abc\ndef"));
  // A new menu is made because the old one was built when nothing was selected, with Copy
  // disabled.
  menu.reset(view->CreateStandardContextMenu(nullptr));
  // Emptied first, so the text found afterwards can only have come from the Copy action.
  QApplication::clipboard()->clear();
  menu->actions().first()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc\ndef"));
}

// --- Display -------------------------------------------------------------------------------

struct WrapCase {
  const char* name;
  bool wrap;
  std::string line;
  bool rowsBelow;        // the line's end shows lower than its start
  bool scrollsSideways;  // the horizontal scroll bar has room to move
  bool breaksInWords;    // some row ends inside a word
};

std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(LineViewDisplay, WrapsAtWordsOrAnywhereInLongLinesAndScrollsSidewaysWithout) {
  // 40 times 8 characters is 320, which wraps at spaces; 1300 times 8 is 10,400, past the length
  // up to which rows break at words, so there some rows must end inside one.
  const WrapCase cases[] = {
      {"wrap", true, Repeated("abcdefg ", 40), true, false, false},
      {"no wrap", false, Repeated("abcdefg ", 40), false, true, false},
      {"wrap, over 10,000 characters", true, Repeated("abcdefg ", 1300), true, false, true},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    View view({c.line}, c.wrap);
    // Lets pending layout and painting settle before the scroll bars and rectangles are read.
    QApplication::processEvents();
    const QRect start = view->CaretRect({0, 0});
    EXPECT_EQ(view->CaretRect({0, 100}).top() > start.top(), c.rowsBelow);
    EXPECT_EQ(view->horizontalScrollBar()->maximum() > 0, c.scrollsSideways);
    bool breaksInWord = false;
    // Looks for columns that sit lower than the one before, where a new row starts, and skips
    // those with no rectangle. If the character before the break is not a space, a word was cut: a
    // row starting at column 48 follows the space at 47 and doesn't count.
    for (int column = 1; column < 600; ++column) {
      const QRect here = view->CaretRect({0, column});
      const QRect before = view->CaretRect({0, column - 1});
      if (!here.isNull() && here.top() > before.top() && c.line[column - 1] != ' ')
        breaksInWord = true;
    }
    EXPECT_EQ(breaksInWord, c.breaksInWords);
    if (c.scrollsSideways) {
      // End takes the caret to the end of 320 characters on a single row, far right of the
      // viewport, so the view has to scroll sideways to show it.
      Key(*view, Qt::Key_End);
      EXPECT_GT(view->horizontalScrollBar()->value(), 0);
      EXPECT_TRUE(view->viewport()->rect().contains(view->CaretRect(view->Caret())))
          << "the caret is scrolled into view";
    }
  }
}

// The stand-ins are drawn in their own colours where their bytes are.
TEST(LineViewDisplay, StandInsShowInTheirColours) {
  const QColor standIn(255, 224, 224);
  for (const bool withStandIn : {false, true}) {
    View view({withStandIn ? std::string("ab\x01\x02\x80x", 6) : std::string("abcdex")});
    const QImage image = view->viewport()->grab().toImage();
    bool found = false;
    // The first 30 pixel rows take in the first line, the only one here.
    for (int y = 0; y < 30 && !found; ++y) {
      for (int x = 0; x < image.width() && !found; ++x) found = image.pixelColor(x, y) == standIn;
    }
    EXPECT_EQ(found, withStandIn);
  }
}

// An owner's highlights are drawn where it says, under the selection, and asked for only for the
// lines painted, however many the source holds.
TEST(LineViewDisplay, DrawsTheHighlightsOfTheLinesOnScreenOnly) {
  class Marked : public LineHighlights {
   public:
    void AddHighlights(std::size_t line, QList<QTextLayout::FormatRange>& ranges) const override {
      // Notes each line asked about, whether or not it gets a highlight, so the test can check how
      // far down the view went.
      asked.push_back(line);
      QTextCharFormat format;
      format.setBackground(colour);
      if (line == 1) ranges.append({2, 3, format});
    }
    const QColor colour{0, 200, 0};
    mutable std::vector<std::size_t> asked;
  } marked;
  View view(Numbered(1000000));
  // Grabbing the viewport paints it anew, so each call asks for the highlights again and counts
  // the pixels in their exact colour.
  const auto marks = [&] {
    const QImage image = view->viewport()->grab().toImage();
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) found += image.pixelColor(x, y) == marked.colour;
    }
    return found;
  };
  // Without highlights the colour must not appear at all, or the counts below would prove nothing.
  EXPECT_EQ(marks(), 0);
  view->SetHighlights(&marked);
  const int shown = marks();
  EXPECT_GT(shown, 0);
  ASSERT_FALSE(marked.asked.empty());
  // Allows one line past those shown but nothing further, out of a million.
  EXPECT_LE(*std::max_element(marked.asked.begin(), marked.asked.end()),
            view->TopLine() + view->ShownLineCount());
  // The selection over the range is drawn over it.
  view->SetSelection({1, 0}, {1, 6});
  EXPECT_EQ(marks(), 0);
  view->SetSelection({0, 0}, {0, 0});
  EXPECT_EQ(marks(), shown);
  view->SetHighlights(nullptr);
  EXPECT_EQ(marks(), 0);
}

// Word wrap on: the thumb goes through the rows of a long line, not only over lines, and the
// caret still scrolls into view.
TEST(LineViewDisplay, TheScrollBarReachesEveryRowOfAWrappedLine) {
  // The piece is 30 characters long, so 6834 of them make 205,020, cut to 205,000. That is past
  // the length up to which rows break at words.
  const std::string line = Repeated("%E6%9D%B1%E4%BA%AC%E9%83%BD%20", 6834).substr(0, 205000);
  View view({"before", line, "after"});
  QScrollBar* bar = view->verticalScrollBar();
  const int end = static_cast<int>(line.size());

  bar->setValue(bar->maximum());
  // At the bar's end the top is still the long line, now far into its rows, with "after" below it
  // on the same screen.
  EXPECT_EQ(view->TopLine(), 1u);
  EXPECT_GT(view->TopRow(), 1000) << "the line's last rows";
  EXPECT_TRUE(view->viewport()->rect().contains(view->CaretRect({1, end})));
  EXPECT_FALSE(view->CaretRect({2, 0}).isNull()) << "the line after it";

  // Dragged down the bar, the top goes on through the line's rows.
  std::vector<int> rows;
  std::size_t lastLine = 0;
  int lastRow = 0;
  for (int step = 0; step <= 200; ++step) {
    // Multiplied in 64 bits, since the maximum counts rows here and 200 times a large one could
    // overflow an int.
    bar->setValue(static_cast<int>(qint64{bar->maximum()} * step / 200));
    const std::size_t top = view->TopLine();
    // The top may stay where it is but must not go back: either a later line, or the same line at
    // the same row or a lower one.
    ASSERT_TRUE(top > lastLine || (top == lastLine && view->TopRow() >= lastRow)) << step;
    lastLine = top;
    lastRow = view->TopRow();
    // Keeps one entry for each new top row inside the long line; a bar that jumped over whole
    // lines would leave just a few.
    if (top == 1 && (rows.empty() || rows.back() != lastRow)) rows.push_back(lastRow);
  }
  EXPECT_GT(rows.size(), 80u) << "rows all along the line";

  // The arrows go a row at a time.
  bar->setValue(bar->maximum() / 2);
  // The middle of the bar lies within the long line, so one step in either direction stays among
  // its rows.
  const int row = view->TopRow();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(view->TopRow(), row + 1);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(view->TopRow(), row);

  // The caret's row is scrolled to, and the bar follows it down the line.
  int value = -1;
  // Each position is further down the line than the last, so the bar has to grow each time; value
  // starts at -1 so that the first comparison passes even at 0.
  for (const Position at : {Position{1, 1000}, Position{1, 100000}, Position{1, 200000}}) {
    view->SetSelection(at, at);
    EXPECT_TRUE(view->viewport()->rect().contains(view->CaretRect(at))) << Describe(at);
    EXPECT_GT(bar->value(), value) << Describe(at);
    value = bar->value();
  }
  view->SetSelection({0, 2}, {0, 2});
  EXPECT_EQ(bar->value(), 0);
}

// Word wrap off, over a store: the horizontal bar spans the store's longest line before it is
// on screen, and grows when a line laid out is wider than its bytes (tabs).
TEST(LineViewDisplay, TheHorizontalBarSpansTheLongestLineBeforeItIsShown) {
  // Declared before the view, which points to it, and so destroyed after it.
  quelbrin::text::LineStore store;
  // The longest line by bytes, 1500, and the widest once laid out, 1800, both lie far below the
  // first screen, so nothing about them can come from painting it.
  for (int i = 0; i < 2000; ++i) {
    store.AppendLine(i == 1500   ? std::string(3000, 'x')
                     : i == 1800 ? std::string(500, '\t')
                                 : "line " + std::to_string(i));
  }
  LineView view;
  view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view.SetWordWrap(false);
  view.SetSource(&store);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QScrollBar* across = view.horizontalScrollBar();
  QScrollBar* down = view.verticalScrollBar();
  ASSERT_GT(across->maximum(), 0);

  // The bar's end, then down to the line: its end is on screen.
  across->setValue(across->maximum());
  down->setValue(1495);
  QApplication::processEvents();
  EXPECT_TRUE(view.viewport()->rect().contains(view.CaretRect({1500, 3000})));

  const int spanned = across->maximum();
  down->setValue(1795);
  // The growth comes once the line of tabs has been laid out, so it is waited for. By bytes it is
  // a sixth of the longest line; it is wider because a tab here takes more room than six
  // characters.
  EXPECT_TRUE(QTest::qWaitFor([&] { return across->maximum() > spanned; }))
      << "500 tabs are wider than 3000 characters";
  across->setValue(across->maximum());
  EXPECT_TRUE(view.viewport()->rect().contains(view.CaretRect({1800, 500})));
}

TEST(LineViewDisplay, DraggingTheScrollThumbShowsTheTopLineNumber) {
  View view(Numbered(500), false);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 400);
  // A value set by the program, with the thumb not held, must not bring up the number.
  bar->setValue(50);
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_EQ(view->TopLine(), 50u);
  // From here the bar counts as held by the mouse, which makes the next change of position a drag.
  bar->setSliderDown(true);
  bar->setSliderPosition(100);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("101"));
  EXPECT_EQ(view->PositionAt(QPoint(40, 1)).line, 100u);
  bar->setSliderDown(false);
  // The tooltip may take a moment to go after the release, so this waits up to three seconds for
  // it.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

// --- Links ---------------------------------------------------------------------------------

// Links are found under the pointer, opened by Ctrl+click through the pane's opener, which
// shows the hand over them while Ctrl is held; without the highlighter there are none.
TEST(LineViewLinks, CtrlClickOpensTheLinkUnderThePointer) {
  const std::string line = "see www.example.com/x now";
  // The flag is both the setup and the expected result: with the highlighter there is a link to
  // find, point at and open, without it none of these.
  for (const bool highlight : {false, true}) {
    SCOPED_TRACE(highlight ? "with links" : "without");
    std::vector<std::string> opened;
    // Takes the place of the real opening of addresses, so the test starts no browser and can see
    // what would have been opened.
    quelbrin::SetShellOpenHandler([&opened](const QString& address) {
      opened.push_back(address.toStdString());
      return quelbrin::ShellOpenResult::Opened;
    });
    // Declared before the view and the opener, which both use it, so it is destroyed after them.
    UriHighlighter highlighter;
    View view({line});
    UriOpener opener(&*view, &highlighter);
    highlighter.SetVisitedSource(opener.Visited());
    view->SetHighlighter(highlight ? &highlighter : nullptr);
    const QRect onLink = view->CaretRect({0, 6});
    // Two pixels right of the left edge of column 6, so that the point falls on that character and
    // not on the border with the one before it. The link covers columns 4 to 20.
    const QPoint point(onLink.left() + 2, onLink.center().y());
    Position at;
    ASSERT_TRUE(view->CharacterAt(point, &at));
    EXPECT_EQ(at, (Position{0, 6}));
    QString text;
    EXPECT_EQ(view->LinkAt(at, nullptr, &text), highlight);
    // Without a link, text is left as it was, still empty.
    EXPECT_EQ(text, highlight ? QStringLiteral("www.example.com/x") : QString());
    EXPECT_FALSE(view->LinkAt({0, 1}, nullptr, nullptr)) << "\"see\" is no link";
    const QRect end = view->CaretRect({0, static_cast<int>(line.size())});
    EXPECT_FALSE(view->CharacterAt(end.center() + QPoint(20, 0), &at)) << "past the line's end";

    QTest::mouseMove(view->viewport(), point);
    // QTest::mouseMove can't carry modifiers, so the move with Ctrl held is built by hand and sent
    // straight to the viewport.
    QMouseEvent hover(QEvent::MouseMove, QPointF(point), view->viewport()->mapToGlobal(point),
                      Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(view->viewport(), &hover);
    EXPECT_EQ(view->viewport()->cursor().shape() == Qt::PointingHandCursor, highlight);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    EXPECT_EQ(opened, highlight ? std::vector<std::string>{"http://www.example.com/x"}
                                : std::vector<std::string>{});
    EXPECT_EQ(opener.IsVisited(QStringLiteral("www.example.com/x")), highlight);
    // The handler refers to this round's opened vector, so it is taken away before that goes out
    // of scope.
    quelbrin::SetShellOpenHandler({});
  }
}

// The links of a line on screen follow what the line and the highlighter are now: a line laid
// out before it came (a double click into the empty view), or before the highlighter was set or
// after it was taken away.
TEST(LineViewLinks, FollowTheLineAndTheHighlighter) {
  UriHighlighter highlighter;
  View view(std::vector<std::string>{});
  view->SetHighlighter(&highlighter);
  // Nothing is there to click on, but it makes the view lay out a line while it is empty. A layout
  // kept from this moment would have no links when the text arrives.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
  view.Source().Append("www.example.com");
  view->LinesAppended();
  QString text;
  EXPECT_TRUE(view->LinkAt({0, 2}, nullptr, &text)) << "the line that came";
  EXPECT_EQ(text, QStringLiteral("www.example.com"));

  view->SetHighlighter(nullptr);
  view->CaretRect({0, 2});  // laid out again without links
  EXPECT_FALSE(view->LinkAt({0, 2}, nullptr, nullptr));
  view->SetHighlighter(&highlighter);
  // Asked straight after the highlighter is set, with no CaretRect call between, so the layout
  // made without links must not be used to answer.
  EXPECT_TRUE(view->LinkAt({0, 2}, nullptr, nullptr)) << "a highlighter set again";
}

// --- Accessibility -------------------------------------------------------------------------

TEST(LineViewAccessibility, OffersTheShownTextTheCaretAndTheSelection) {
  // Has to come before the interface is asked for, since it is what lets Qt find the view's own
  // kind of interface.
  LineViewAccessible::Install();  // as the window does
  View view({"abc", "def", "ghi"});
  view->setAccessibleName(QStringLiteral("出力"));
  // In the whole text a line start is four characters after the one before, three letters and a
  // line break. So {1, 1} is offset 4 + 1 = 5 and {2, 2} is 8 + 2 = 10, the numbers checked below.
  view->SetSelection({1, 1}, {2, 2});
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&*view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("出力"));
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  // Nine letters and two line breaks, with none after the last line.
  EXPECT_EQ(text->characterCount(), 11);
  EXPECT_EQ(text->text(0, 11), QStringLiteral("abc\ndef\nghi"));
  EXPECT_EQ(text->cursorPosition(), 10);
  ASSERT_EQ(text->selectionCount(), 1);
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 10);
  // Goes the other way, from an offset to the view: offset 2 lies in the first line, and moving
  // the caret there also drops the selection.
  text->setCursorPosition(2);
  EXPECT_EQ(view->Caret(), (Position{0, 2}));
  EXPECT_FALSE(view->HasSelection());
}

}  // namespace
