// The line view as the input's editor, offscreen, over an editable text: keys, the input
// method, the mouse, the clipboard, drags, Undo and Redo, checked against the text's lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include "engine/cp932.h"
#include "tests/common/mouse_input.h"
#include "tests/common/test_bytes.h"
#include "text/editable_text.h"
#include "text/line_store.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/LineViewAccessible.h"
#include "ui/LinesMime.h"
#include "ui/QtBytes.h"

namespace {

using Position = LineView::Position;
using Lines = std::vector<std::string>;
using quelbrin::text::EditableText;

// Sends events and calls to a LineView and reads the result back from the EditableText beneath it.
// Editor owns and binds the two; Type, Key and Keys act as the keyboard, while Mouse and Drop aim
// at caret places. Expected lines are bytes of code page 932, but a Position counts display units,
// so a two-byte character moves the column by one. Clipboard and message handler are shared by the
// whole process: a test fills the clipboard before it pastes, and a test that replaces the handler
// puts an empty one back at its end.
const std::string kA = "\x82\xA0";    // あ
const std::string kI = "\x82\xA2";    // い
const std::string kKan = "\x8A\xBF";  // 漢

quelbrin::text::LineStore StoreOf(const Lines& lines) {
  quelbrin::text::LineStore store;
  for (const std::string& line : lines) store.AppendLine(line);
  return store;
}

Lines LinesOf(const EditableText& text) {
  Lines lines;
  // Each line is copied into a string of its own, so a list taken before an edit stays as it was.
  for (std::size_t i = 0; i < text.LineCount(); ++i) lines.emplace_back(text.Line(i));
  return lines;
}

// An editable view over `lines`, shown and focused, 400 x 300.
class Editor {
 public:
  explicit Editor(const Lines& lines) {
    view_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Loaded before the view is bound to it. A Load after that must be followed by the view's
    // Reset, as in the signals test.
    text_.Load(StoreOf(lines));
    view_.SetEditableText(&text_);
    view_.resize(400, 300);
    view_.show();
    // The tests ask the view for caret rectangles and scroll ranges, so it has to be on screen
    // before they start.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.activateWindow();
    view_.setFocus();
  }
  LineView& operator*() { return view_; }
  LineView* operator->() { return &view_; }
  Lines Text() const { return LinesOf(text_); }
  EditableText& Model() { return text_; }

 private:
  // Declared before the view, which holds a pointer to it, and therefore destroyed after it.
  EditableText text_;
  LineView view_;
};

// A key as the keyboard gives it, with the text it types.
void Type(LineView& view, const QString& text) {
  for (const QChar c : text) {
    // The key code is 0, so only the event's text can cause the edit. Sending the events directly
    // also allows characters that no key of QTest stands for, such as あ. One event carries one
    // UTF-16 unit.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&view, &release);
  }
}

void Key(LineView& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&view, static_cast<Qt::Key>(key), modifiers);
}

void Keys(LineView& view, QKeySequence::StandardKey key) {
  // The platform's own binding for the command, rather than a key combination fixed here.
  const QKeySequence sequence(key);
  QTest::keySequence(&view, sequence);
}

void SetClipboardText(const QString& text) {
  auto* data = new QMimeData;  // the clipboard takes it over
  data->setText(text);
  QApplication::clipboard()->setMimeData(data);
}

// --- Keys ------------------------------------------------------------------------------------

struct EditCase {
  const char* name;
  Lines before;
  // Anchor and caret are set before the keys; equal ones mean a bare caret. Columns count units,
  // not bytes.
  Position anchor;
  Position caret;
  std::function<void(LineView&)> keys;
  Lines after;
  Position caretAfter;
};

TEST(EditableViewKeys, EditTheLinesAsTheInputDoes) {
  const EditCase cases[] = {
      {"typing", {""}, {0, 0}, {0, 0}, [](LineView& v) { Type(v, "abc"); }, {"abc"}, {0, 3}},
      {"typing double-byte characters",
       {"ab"},
       {0, 1},
       {0, 1},
       [](LineView& v) { Type(v, QStringLiteral("あい")); },
       {"a" + kA + kI + "b"},
       {0, 3}},
      {"typing over a selection",
       {"abcd"},
       {0, 1},
       {0, 3},
       [](LineView& v) { Type(v, "X"); },
       {"aXd"},
       {0, 2}},
      {"Backspace over a double-byte character",
       {"a" + kA + "b"},
       {0, 2},
       {0, 2},
       [](LineView& v) { Key(v, Qt::Key_Backspace); },
       {"ab"},
       {0, 1}},
      {"Backspace at a line's start joins it to the one before",
       {"ab", "cd"},
       {1, 0},
       {1, 0},
       [](LineView& v) { Key(v, Qt::Key_Backspace); },
       {"abcd"},
       {0, 2}},
      {"Delete at a line end joins the lines",
       {"ab", "cd"},
       {0, 2},
       {0, 2},
       [](LineView& v) { Key(v, Qt::Key_Delete); },
       {"abcd"},
       {0, 2}},
      {"Delete before a double-byte character takes both its bytes",
       {kA + kI},
       {0, 0},
       {0, 0},
       [](LineView& v) { Key(v, Qt::Key_Delete); },
       {kI},
       {0, 0}},
      {"Left and Right step over a double-byte character whole",
       {"a" + kA + "b"},
       {0, 3},
       {0, 3},
       [](LineView& v) {
         // Two steps left go from column 3 to 1, between a and あ. Typing x moves the caret to 2,
         // Right takes it past あ to 3, and y leaves it at 4.
         Key(v, Qt::Key_Left);
         Key(v, Qt::Key_Left);
         Type(v, "x");
         Key(v, Qt::Key_Right);
         Type(v, "y");
       },
       {"ax" + kA + "yb"},
       {0, 4}},
      {"Enter indents the new line like the old",
       {"  foo"},
       {0, 5},
       {0, 5},
       [](LineView& v) { Key(v, Qt::Key_Return); },
       {"  foo", "  "},
       {1, 2}},
      {"Enter trims the spaces before the caret and splits the line",
       {"ab   cd"},
       {0, 5},
       {0, 5},
       [](LineView& v) { Key(v, Qt::Key_Return); },
       {"ab", "cd"},
       {1, 0}},
      {"Shift+Enter is a plain line break too",
       {"ab"},
       {0, 1},
       {0, 1},
       [](LineView& v) { Key(v, Qt::Key_Return, Qt::ShiftModifier); },
       {"a", "b"},
       {1, 0}},
      {"a typed line loses its trailing spaces when the caret leaves it",
       {"", "next"},
       {0, 0},
       {0, 0},
       [](LineView& v) {
         // The caret is at column 3 when Down is pressed and keeps that column on the next line,
         // although the line it leaves shrinks to one character.
         Type(v, "x  ");
         Key(v, Qt::Key_Down);
       },
       {"x", "next"},
       {1, 3}},
      {"a line only moved through keeps its spaces",
       {"a  ", "next"},
       {0, 0},
       {0, 0},
       [](LineView& v) {
         // The same way out of the line, but nothing was typed in it, so there is no trim.
         Key(v, Qt::Key_End);
         Key(v, Qt::Key_Down);
       },
       {"a  ", "next"},
       {1, 3}},
      {"Tab types spaces to the next stop, a double-byte character two columns",
       {kA + "x"},
       {0, 2},
       {0, 2},
       [](LineView& v) {
         // あ takes two columns and x one, so five spaces lead from column 3 to the stop at 8. In
         // units the caret is then at 2 + 5, and y takes it to 8.
         Key(v, Qt::Key_Tab);
         Type(v, "y");
       },
       {kA + "x" + std::string(5, ' ') + "y"},
       {0, 8}},
      {"Ctrl+Enter types nothing",
       {"ab"},
       {0, 1},
       {0, 1},
       [](LineView& v) { Key(v, Qt::Key_Return, Qt::ControlModifier); },
       {"ab"},
       {0, 1}},
      {"a stand-in's byte comes back when typed around",
       {"a\x01"
        "b"},
       {0, 3},
       {0, 3},
       [](LineView& v) {
         Key(v, Qt::Key_Left);
         Key(v, Qt::Key_Left);
         Type(v, "-");
       },
       {"a-\x01"
        "b"},
       {0, 2}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(c.before);
    editor->SetSelection(c.anchor, c.caret);
    c.keys(*editor);
    EXPECT_EQ(editor.Text(), c.after);
    EXPECT_EQ(editor->Caret(), c.caretAfter);
    // Cases that started with a selection must have used it up.
    EXPECT_FALSE(editor->HasSelection());
  }
}

struct UndoCase {
  const char* name;
  Lines before;
  std::function<void(LineView&)> edits;
  // The lines after the edits, and after each Undo in turn until there is none.
  std::vector<Lines> undone;
};

TEST(EditableViewUndo, StepsAreTheUsersAndRedoMakesThemAgain) {
  const UndoCase cases[] = {
      {"a run of typing is one step", {""}, [](LineView& v) { Type(v, "abc"); }, {{"abc"}, {""}}},
      {"moving the caret ends a run",
       {""},
       [](LineView& v) {
         // Left splits the typing: the first Undo takes back c alone, the second takes ab.
         Type(v, "ab");
         Key(v, Qt::Key_Left);
         Type(v, "c");
       },
       {{"acb"}, {"ab"}, {""}}},
      {"deleting after typing is a step of its own",
       {""},
       [](LineView& v) {
         // The two Backspaces form one step together: one Undo leads from "a" straight back to
         // "abc".
         Type(v, "abc");
         Key(v, Qt::Key_Backspace);
         Key(v, Qt::Key_Backspace);
       },
       {{"a"}, {"abc"}, {""}}},
      {"Enter is a step of its own, and the trim of its indent joins it",
       {"  x"},
       [](LineView& v) {
         // Enter copies the indent of two spaces to the new line, and Up then leaves that line,
         // which trims it to nothing. One Undo has to take back both changes.
         v.SetSelection({0, 3}, {0, 3});
         Key(v, Qt::Key_Return);
         Key(v, Qt::Key_Up);
       },
       {{"  x", ""}, {"  x"}}},
      {"the trim of a typed line joins the typing",
       {"", "next"},
       [](LineView& v) {
         // The trim happens only when Down leaves the line, after the typing, yet it must not need
         // an Undo of its own.
         Type(v, "x  ");
         Key(v, Qt::Key_Down);
       },
       {{"x", "next"}, {"", "next"}}},
      {"a paste is one step",
       {"ab"},
       [](LineView& v) {
         // The caret stands between a and b, so the first pasted line is added to a, and b follows
         // the last one.
         v.SetSelection({0, 1}, {0, 1});
         SetClipboardText(QStringLiteral("1\n2\n3"));
         v.Paste();
       },
       {{"a1", "2", "3b"}, {"ab"}}},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor(c.before);
    c.edits(*editor);
    // undone[0] is the state after the edits. In the last round there is nothing left to undo, and
    // the Undo pressed there must change nothing, which the check after the loop confirms.
    for (std::size_t i = 0; i < c.undone.size(); ++i) {
      SCOPED_TRACE("undo " + std::to_string(i));
      EXPECT_EQ(editor.Text(), c.undone[i]);
      EXPECT_EQ(editor->CanUndo(), i + 1 < c.undone.size());
      Keys(*editor, QKeySequence::Undo);
    }
    EXPECT_EQ(editor.Text(), c.undone.back());
    // Goes back up the same list: after the Undo steps of {"acb"}, {"ab"}, {""}, the first Redo
    // gives "ab" and the second "acb".
    for (std::size_t i = c.undone.size() - 1; i > 0; --i) {
      EXPECT_TRUE(editor->CanRedo());
      Keys(*editor, QKeySequence::Redo);
      EXPECT_EQ(editor.Text(), c.undone[i - 1]);
    }
    EXPECT_FALSE(editor->CanRedo());
  }
}

// A paste of any size is one step both ways, and Redo brings all of it back.
TEST(EditableViewUndo, ALargePasteGoesAndComesBackWhole) {
  Editor editor({"first", "last"});
  std::vector<quelbrin::Bytes> pasted;
  for (int i = 0; i < 300000; ++i) pasted.push_back("pasted line " + std::to_string(i));
  // The text form differs from the lines on purpose: a paste that read it would show up in the
  // result.
  QApplication::clipboard()->setMimeData(
      quelbrin::NewLinesMimeData(QStringLiteral("(not read)"), pasted));
  editor->SetSelection({1, 0}, {1, 0});
  Keys(*editor, QKeySequence::Paste);
  // The last pasted line joins "last", so 300000 pasted lines add 299999 to the two already there.
  // Line n then holds pasted line n - 1, after "first" at 0.
  ASSERT_EQ(editor.Model().LineCount(), 300001u);
  EXPECT_EQ(editor.Model().Line(150000), "pasted line 149999");
  EXPECT_EQ(editor.Model().Line(300000), "pasted line 299999last");
  EXPECT_EQ(editor->Caret(), (Position{300000, 18}));
  Keys(*editor, QKeySequence::Undo);
  EXPECT_EQ(editor.Text(), (Lines{"first", "last"}));
  Keys(*editor, QKeySequence::Redo);
  ASSERT_EQ(editor.Model().LineCount(), 300001u);
  EXPECT_EQ(editor.Model().Line(1), "pasted line 0");
  EXPECT_EQ(editor.Model().Line(300000), "pasted line 299999last");
}

// --- The clipboard ---------------------------------------------------------------------------

TEST(EditableViewClipboard, PasteTakesTheWindowsBytesFirstAndCutGivesThemAway) {
  // Bytes no text gives back: a byte that starts no character, and a code the table
  // encodes otherwise.
  const std::string odd = "x\x80y\xED\x40";
  Editor editor({"abcd"});
  QApplication::clipboard()->setMimeData(
      quelbrin::NewLinesMimeData(QStringLiteral("something else"), {odd, "z"}));
  // Selects bc, so a stays before the first pasted line and d follows the last.
  editor->SetSelection({0, 1}, {0, 3});
  Keys(*editor, QKeySequence::Paste);
  EXPECT_EQ(editor.Text(), (Lines{"a" + odd, "zd"}));

  // Plain text from other programs, CR LF and Unicode's own separators as breaks.
  SetClipboardText(QStringLiteral("1\r\n2") + QChar::ParagraphSeparator + u'3');
  // From the start to the end of "zd", which is the whole text, so the three lines alone remain.
  editor->SetSelection({0, 0}, {1, 2});
  editor->Paste();
  EXPECT_EQ(editor.Text(), (Lines{"1", "2", "3"}));

  editor->SetSelection({0, 0}, {2, 0});
  Keys(*editor, QKeySequence::Cut);
  EXPECT_EQ(editor.Text(), (Lines{"3"}));
  std::vector<quelbrin::Bytes> cut;
  ASSERT_TRUE(quelbrin::LinesFromMimeData(QApplication::clipboard()->mimeData(), &cut));
  // The selection ended at the start of the third line. It therefore holds two whole lines with
  // their breaks, and the second break opens an empty third line.
  EXPECT_EQ(cut, (std::vector<quelbrin::Bytes>{"1", "2", ""}));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\n2\n"));

  // Cut and paste of the odd bytes brings them back exactly.
  editor->SetSelection({0, 0}, {0, 0});
  // The text form is a null string here, so the odd bytes can only come from the lines.
  QApplication::clipboard()->setMimeData(quelbrin::NewLinesMimeData(QString(), {odd}));
  editor->Paste();
  editor->SetSelection({0, 0}, {0, 4});  // x, the stand-in, y and the character of ED 40
  editor->Cut();
  EXPECT_EQ(editor.Text(), (Lines{"3"}));
  // Pastes what Cut has just put on the clipboard, at the caret left where the cut text began.
  editor->Paste();
  EXPECT_EQ(editor.Text(), (Lines{odd + "3"}));
}

// A line may grow to 1 MiB and no further; Open alone shows longer ones.
TEST(EditableViewClipboard, ALineLongerThanTheLimitIsRefusedWithTheMessage) {
  std::vector<QString> shown;
  // The handler refers to the local vector, so the test must replace it before it returns.
  quelbrin::SetMessageHandler(
      [&](quelbrin::MessageKind, const QString& text) { shown.push_back(text); });
  // The paste goes in between ab and c, and those bytes count too. A single line of limit - 3
  // bytes just fits. With several lines, the first is joined by the two bytes of ab and the last
  // by the one of c, while a middle line stands alone and may use the whole limit.
  const std::size_t limit = LineView::kMaxLineBytes;
  const struct {
    const char* name;
    std::string pasted;
    bool taken;
  } cases[] = {
      {"up to the limit", std::string(limit - 3, 'a'), true},
      {"a byte over", std::string(limit - 2, 'a'), false},
      {"the first line over", std::string(limit - 1, 'a') + "\nx", false},
      {"the last line over", "x\n" + std::string(limit, 'a'), false},
      {"a middle line over", "x\n" + std::string(limit + 1, 'a') + "\ny", false},
      {"a middle line at the limit", "x\n" + std::string(limit, 'a') + "\ny", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    Editor editor({"abc"});
    editor->SetSelection({0, 2}, {0, 2});  // ab|c
    // Asked before the paste and expected to agree with it. It shows no message of its own, as the
    // refused cases end with exactly one.
    EXPECT_EQ(editor->TakesBytes(c.pasted), c.taken);
    QApplication::clipboard()->setMimeData(quelbrin::NewLinesMimeData(QString(), {c.pasted}));
    editor->Paste();
    if (c.taken) {
      EXPECT_NE(editor.Text(), Lines{"abc"});
      EXPECT_TRUE(shown.empty());
      continue;
    }
    EXPECT_EQ(editor.Text(), Lines{"abc"});
    ASSERT_EQ(shown.size(), 1u);
    // Only the beginning is compared, so the message may go on after it.
    EXPECT_TRUE(shown[0].startsWith(LineView::LongLineRefusal()));
    // A refused paste must not leave an empty step behind.
    EXPECT_FALSE(editor->CanUndo());
  }
  quelbrin::SetMessageHandler({});
}

// --- A paste in parts ------------------------------------------------------------------------

// Each part but the last ends just after a break, CR LF never split, at least a step long.
TEST(EditableViewPaste, PartsEndJustAfterABreak) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t from;
    std::size_t step;
    // An offset from the start of bytes, not a length. The search for a break begins at from +
    // step: "ab\ncd\nef" from 0 with a step of 2 finds the break at 2 and ends at 3. A step of 0
    // counts as 1, and without a further break the end of the bytes is taken.
    std::size_t end;
  } cases[] = {
      {"the rest within a step", "ab\ncd", 0, 5, 5},
      {"the break where the step ends", "ab\ncd\nef", 0, 2, 3},
      {"CR LF where the step ends", "ab\r\ncd", 0, 2, 4},
      {"the step ends between CR and LF", "ab\r\ncd", 0, 3, 4},
      {"a lone CR", "ab\rcd\nef", 0, 1, 3},
      {"the next break after the step", "abcdef\nxy", 0, 2, 7},
      {"no break after the step", "a\nbcdefgh", 0, 3, 9},
      {"from inside the text", "ab\ncd\nef\ngh", 3, 1, 6},
      {"a step of none is a byte", "\n\n\n", 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineView::PastePartEnd(c.bytes, c.from, c.step), c.end);
  }
}

// Parts put in one after another give what the whole would give in one edit, as one step of
// Undo; given up, they leave the text and its history as they were, with nothing to Redo.
TEST(EditableViewPaste, PartsAreOneStepAndGivenUpLeaveNoTrace) {
  std::vector<QString> shown;
  quelbrin::SetMessageHandler(
      [&](quelbrin::MessageKind, const QString& text) { shown.push_back(text); });
  // One byte over the limit, so it is refused wherever it is put.
  const std::string longLine(LineView::kMaxLineBytes + 1, 'a');
  const struct {
    const char* name;
    std::string pasted;
    std::size_t step;
    std::size_t giveUpAfter;  // parts, or 0
    bool refused;
  } cases[] = {
      {"lines in many parts", "one\r\ntwo\nthree\rfour\r\n" + kA + kI + "\r\nlast", 3, 0, false},
      {"breaks back to back", std::string(40, '\r') + "\n" + std::string(40, '\n'), 1, 0, false},
      {"a long line between short ones", "x\n" + std::string(5000, 'b') + "\ny", 100, 0, false},
      {"given up", "one\ntwo\nthree\nfour\n", 2, 2, false},
      {"a line too long after some parts", "one\ntwo\n" + longLine + "\nz", 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines before{"keep", "abc" + kKan + "def", "end"};
    // The oracle: the whole in one edit.
    Editor whole(before);
    // The same typing as in the editor under test, so that texts and carets can be compared
    // directly.
    Type(*whole, QStringLiteral("x"));
    whole->SetSelection({1, 3}, {1, 4});
    whole->InsertBytes(c.pasted);
    // Drops whatever the oracle's edit reported, so that the count below is the paste's alone.
    shown.clear();

    Editor editor(before);
    Type(*editor, QStringLiteral("x"));  // a step of the user's before the paste
    const Lines typed = editor.Text();
    editor->SetSelection({1, 3}, {1, 4});  // abc|漢|def
    // The order is BeginPaste, PastePart for each piece, then EndPaste, which is also called after
    // a refused part. Its argument says whether the parts already put in stay.
    editor->BeginPaste();
    const std::string_view all = c.pasted;
    std::size_t parts = 0;
    bool refused = false;
    for (std::size_t at = 0; at < all.size();) {
      // The next part starts where the last one ended, so the parts together cover the pasted
      // bytes without gap or overlap.
      const std::size_t end = LineView::PastePartEnd(all, at, c.step);
      if (!editor->PastePart(all.substr(at, end - at))) {
        refused = true;
        break;
      }
      ++parts;
      at = end;
      // A giveUpAfter of 0 never matches, since parts is at least 1 here, and the loop runs to the
      // end of the bytes.
      if (parts == c.giveUpAfter) break;
    }
    // With a single part the case would say nothing about joining parts. The refused case gets
    // "one" and "two" in before the long line stops it.
    EXPECT_GE(parts, 2u) << "in parts";
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(shown.size(), c.refused ? 1u : 0u);
    const bool keep = !refused && c.giveUpAfter == 0;
    editor->EndPaste(keep);
    if (keep) {
      EXPECT_EQ(editor.Text(), whole.Text());
      EXPECT_EQ(editor->Caret(), whole->Caret());
      // A single Undo for all the parts, however many there were.
      editor->Undo();
    }
    // Both ways meet here: a kept paste after its Undo, and a given-up one right after EndPaste.
    EXPECT_EQ(editor.Text(), typed);
    if (!keep) {
      EXPECT_FALSE(editor->CanRedo()) << "nothing of a paste given up to Redo";
    }
    EXPECT_TRUE(editor->CanUndo()) << "the typing before is still there to undo";
    // Takes back the x typed before the paste, which shows that the paste neither joined that step
    // nor dropped it.
    editor->Undo();
    EXPECT_EQ(editor.Text(), before);
  }
  quelbrin::SetMessageHandler({});
}

// --- Input method ----------------------------------------------------------------------------

TEST(EditableViewInputMethod, ComposesAtTheCaretAndCommitsIntoTheLine) {
  Editor editor({"ab", "cd"});
  editor->SetSelection({0, 1}, {0, 1});
  EXPECT_TRUE(editor->inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));

  // The candidate window goes under the caret: its rectangle, in the widget's coordinates.
  const QRect caret = editor->CaretRect({0, 1}).translated(editor->viewport()->pos());
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect(), caret);

  QInputMethodEvent composing(QStringLiteral("かん"), {});
  QApplication::sendEvent(&*editor, &composing);
  // Composed text is drawn, not yet in the text.
  EXPECT_EQ(editor.Text(), (Lines{"ab", "cd"}));
  // The input method is told about the text alone: while かん is being composed, the surrounding
  // text and the position of 1 stay as they were.
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);

  // Without a composing string, so the event ends the composition as well as committing 漢.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("漢"));
  QApplication::sendEvent(&*editor, &commit);
  EXPECT_EQ(editor.Text(), (Lines{"a" + kKan + "b", "cd"}));
  EXPECT_EQ(editor->Caret(), (Position{0, 2}));
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a漢b"));
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
  // The rectangle has moved right with the caret, which is now past 漢.
  EXPECT_GT(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), caret.left());

  editor->SetSelection({0, 0}, {0, 2});
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("a漢"));
  // Both positions are units in the line: the selection covers a and 漢, from 0 to 2, and the
  // cursor is at its caret end.
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
  EXPECT_EQ(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

  // A commit that replaces text before the caret (a reconversion).
  editor->SetSelection({0, 2}, {0, 2});
  QInputMethodEvent reconvert(QString(), {});
  // The start is relative to the caret: -1 from column 2 is column 1, and the length of 1 covers
  // 漢, which あ replaces.
  reconvert.setCommitString(QStringLiteral("あ"), -1, 1);
  QApplication::sendEvent(&*editor, &reconvert);
  EXPECT_EQ(editor.Text(), (Lines{"a" + kA + "b", "cd"}));

  // The input method's text and the trim of its trailing space are one step.
  Editor fresh({"", "next"});
  QInputMethodEvent typed;
  typed.setCommitString(QStringLiteral("い "));
  QApplication::sendEvent(&*fresh, &typed);
  // Leaving the line trims the committed space, just as it does after typing.
  Key(*fresh, Qt::Key_Down);
  EXPECT_EQ(fresh.Text(), (Lines{kI, "next"}));
  fresh->Undo();
  EXPECT_EQ(fresh.Text(), (Lines{"", "next"}));
  EXPECT_FALSE(fresh->CanUndo());
}

TEST(EditableViewInputMethod, AReadOnlyViewTakesNone) {
  EditableText text;
  LineView view;
  // SetSource makes the view read-only even though the object behind it is an EditableText.
  view.SetSource(&text);
  EXPECT_FALSE(view.inputMethodQuery(Qt::ImEnabled).toBool());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("x"));
  QApplication::sendEvent(&view, &commit);
  // A text without content still has one line, an empty one.
  EXPECT_EQ(LinesOf(text), Lines{""});
  // Keys are tried as well, since they reach the view by another way than the input method's
  // events.
  QTest::keyClicks(&view, "abc");
  EXPECT_EQ(LinesOf(text), Lines{""});
}

// --- The mouse and drags ---------------------------------------------------------------------

class Mouse : public quelbrin::test::MouseInput<Position> {
 public:
  // The function given to the base turns a place into the middle of its caret rectangle at the
  // time it is called, so it follows edits made in between. It refers to the view, which must
  // outlive the Mouse.
  explicit Mouse(LineView& view)
      : MouseInput(view, [&view](Position at) { return view.CaretRect(at).center(); }) {}
};

TEST(EditableViewMouse, AClickPlacesTheCaretForTyping) {
  Editor editor({"abc", "def"});
  Mouse mouse(*editor);
  mouse.Click({1, 2});
  Type(*editor, "x");
  EXPECT_EQ(editor.Text(), (Lines{"abc", "dexf"}));
  // Typing at a line's end, then a click elsewhere: the typed line is trimmed, and typing
  // there starts a new step.
  mouse.Click({1, 4});
  // {1, 4} is the end of "dexf". The two spaces after y are there to be trimmed by the click that
  // follows.
  Type(*editor, "y  ");
  mouse.Click({0, 0});
  Type(*editor, "z");
  EXPECT_EQ(editor.Text(), (Lines{"zabc", "dexfy"}));
  // Takes back z alone, because the click began a new step. The next Undo removes y, trimmed
  // spaces included, and leaves the x typed first.
  editor->Undo();
  EXPECT_EQ(editor.Text(), (Lines{"abc", "dexfy"}));
  editor->Undo();
  EXPECT_EQ(editor.Text(), (Lines{"abc", "dexf"}));
}

// Drops `data` on `view` at the caret place `at`, as a drag from another widget ends.
bool Drop(LineView& view, const QMimeData& data, Position at) {
  const QPoint point = view.CaretRect(at).center();
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &enter);
  // As in a drag by hand, a target that refuses the enter gets neither a move nor a drop.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.viewport(), &drop);
  return drop.isAccepted();
}

// Qt's offscreen windows run no drag (QDrag::exec returns at once), so a drag is checked as
// its two ends: the selection moved within the view, and the drop of what a pane gives.
TEST(EditableViewDrag, AMoveWithinTheInputIsOneStep) {
  const struct {
    const char* name;
    Position from;
    Position to;
    // The target is a place in the text as it is before the move. Moving bc to column 5 of
    // "abcdef" puts it between e and f and gives "adebcf", although that gap is at column 3 once
    // bc is gone.
    Position at;
    Lines after;
  } cases[] = {
      {"forwards to another line", {0, 1}, {0, 3}, {1, 1}, {"adef", "gbchi"}},
      {"forwards on the same line", {0, 1}, {0, 3}, {0, 5}, {"adebcf", "ghi"}},
      {"backwards", {1, 1}, {1, 3}, {0, 2}, {"abhicdef", "g"}},
      {"lines and all", {0, 4}, {1, 1}, {1, 3}, {"abcdhief", "g"}},
      {"into itself: nothing", {0, 1}, {0, 4}, {0, 2}, {"abcdef", "ghi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor({"abcdef", "ghi"});
    editor->SetSelection(c.from, c.to);
    editor->MoveSelectionTo(c.at);
    EXPECT_EQ(editor.Text(), c.after);
    // A drop into the selection itself changes nothing, so there is no step to undo.
    if (editor.Text() == Lines{"abcdef", "ghi"}) continue;
    editor->Undo();
    EXPECT_EQ(editor.Text(), (Lines{"abcdef", "ghi"}));
    // Taking the text out and putting it in again must not count as two steps.
    EXPECT_FALSE(editor->CanUndo());
  }
}

TEST(EditableViewDrag, WhatThePanesGiveDropsIntoTheInputWithEveryByte) {
  // The output's selection as its drag carries it.
  EditableText outputText;
  outputText.Load(
      StoreOf({"o\x80"
               "ut",
               "two"}));
  LineView output;
  output.SetSource(&outputText);
  // Starts at the byte 80 and ends after the t of "two", so the selection holds a byte that is no
  // character and a line break.
  output.SetSelection({0, 1}, {1, 1});
  std::unique_ptr<QMimeData> dragged(output.CreateMimeDataFromSelection());

  Editor editor({"abc"});
  ASSERT_TRUE(Drop(*editor, *dragged, {0, 1}));
  EXPECT_EQ(editor.Text(), (Lines{"a\x80"
                                  "ut",
                                  "tbc"}));
  // The caret follows the dropped text: one unit into the second line, after t.
  EXPECT_EQ(editor->Caret(), (Position{1, 1}));
  editor->Undo();
  EXPECT_EQ(editor.Text(), Lines{"abc"});

  // A read-only pane takes no drop.
  EXPECT_FALSE(Drop(output, *dragged, {0, 0}));
  EXPECT_EQ(LinesOf(outputText), (Lines{"o\x80"
                                        "ut",
                                        "two"}));
}

TEST(EditableViewDrag, TextFromOtherProgramsIsLeftToTheWindowUnlessAsked) {
  Editor editor({"abc"});
  QMimeData data;
  // Plain text alone, without the lines that a pane's own data carries, counts as coming from
  // another program.
  data.setText(QStringLiteral("dropped"));
  const QPoint inside = editor->CaretRect({0, 1}).center();
  {
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    // The viewport leaves the event unaccepted, so a window around the view may take the drop.
    EXPECT_FALSE(enter.isAccepted());
  }
  // From here on the view takes such text itself.
  editor->SetPassExternalDrops(false);
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(editor->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(editor->viewport(), &drop);
  EXPECT_EQ(editor.Text(), Lines{"adroppedbc"});
}

// A change of word wrap or font keeps the caret where it was, and shows it.
TEST(EditableViewDisplay, TheCaretStaysWhereItWasThroughWrapAndFont) {
  Lines lines;
  for (int i = 0; i < 300; ++i) lines.push_back("line " + std::to_string(i) + std::string(80, 'x'));
  Editor editor(lines);
  editor->SetSelection({200, 30}, {200, 30});
  // Run in this order on one editor, so each change starts from the wrap and font the one before
  // left.
  const std::vector<std::function<void()>> changes = {
      [&] { editor->SetWordWrap(false); },
      [&] { editor->SetWordWrap(true); },
      [&] {
        QFont font = editor->font();
        font.setPointSize(font.pointSize() * 2);
        editor->setFont(font);
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    // To the start of the text and back before each change, so that no case depends on where the
    // previous one left the caret.
    editor->SetSelection({0, 0}, {0, 0});
    editor->SetSelection({200, 30}, {200, 30});
    changes[i]();
    EXPECT_EQ(editor->Caret(), (Position{200, 30}));
    // A null rectangle stands for a place that is not on screen.
    EXPECT_FALSE(editor->CaretRect({200, 30}).isNull()) << "on screen";
    Type(*editor, "!");
    EXPECT_EQ(editor.Text()[200].substr(29, 3), "x!x");
    editor->Undo();
  }
}

// --- Menu and accessibility ------------------------------------------------------------------

TEST(EditableViewMenu, OffersTheEditCommandsWhenTheyApply) {
  Editor editor({"abc"});
  SetClipboardText(QStringLiteral("x"));
  auto enabled = [&] {
    // A new menu for each call, because the entries are compared with the state at the time it is
    // made. The unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(editor->CreateStandardContextMenu(nullptr));
    std::vector<std::pair<QString, bool>> actions;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) actions.emplace_back(action->text(), action->isEnabled());
    return actions;
  };
  using Items = std::vector<std::pair<QString, bool>>;
  // Nothing is selected and nothing has been edited, so Paste, thanks to the clipboard text, and
  // Select All are the two that apply.
  EXPECT_EQ(enabled(), (Items{{QStringLiteral("元に戻す(&U)"), false},
                              {QStringLiteral("やり直し(&R)"), false},
                              {QStringLiteral("切り取り(&T)"), false},
                              {QStringLiteral("コピー(&C)"), false},
                              {QStringLiteral("貼り付け(&P)"), true},
                              {QStringLiteral("削除"), false},
                              {QStringLiteral("すべてを選択(&A)"), true}}));
  editor->SelectAll();
  std::unique_ptr<QMenu> menu(editor->CreateStandardContextMenu(nullptr));
  for (QAction* action : menu->actions()) {
    // The entry is found by its caption and triggered, so the edit runs through the menu's own
    // action.
    if (action->text() == QStringLiteral("削除")) action->trigger();
  }
  EXPECT_EQ(editor.Text(), Lines{""});
  EXPECT_EQ(enabled()[0], (std::pair{QStringLiteral("元に戻す(&U)"), true}));
}

TEST(EditableViewAccessibility, TakesEditsThroughTheEditableTextInterface) {
  LineViewAccessible::Install();  // as the window does
  Editor editor({"abc", "def"});
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&*editor);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().editable);
  EXPECT_FALSE(accessible->state().readOnly);
  QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
  ASSERT_NE(editable, nullptr);
  editable->insertText(1, QStringLiteral("あ"));
  EXPECT_EQ(editor.Text(), (Lines{"a" + kA + "bc", "def"}));
  // Offsets count the text offered: "aあbc\ndef".
  editable->deleteText(3, 6);
  // c is at offset 3, the line break at 4 and d at 5. Deleting from 3 up to but not including 6
  // therefore removes the break too and joins the lines.
  EXPECT_EQ(editor.Text(), (Lines{"a" + kA + "b" + "ef"}));
  editable->replaceText(0, 2, QStringLiteral("xy"));
  EXPECT_EQ(editor.Text(), (Lines{"xybef"}));
  EXPECT_EQ(accessible->textInterface()->text(0, 5), QStringLiteral("xybef"));

  // A read-only view offers none.
  LineView output;
  // The same text as the editor's, bound with SetSource: whether edits are offered depends on the
  // view, not on the text.
  output.SetSource(&editor.Model());
  QAccessibleInterface* readOnly = QAccessible::queryAccessibleInterface(&output);
  EXPECT_EQ(readOnly->editableTextInterface(), nullptr);
  EXPECT_TRUE(readOnly->state().readOnly);
}

// Every change reaches the window: Changed after each, and the marks go with it.
TEST(EditableViewSignals, EachEditTellsTheOwnerAndClearsTheMarks) {
  Editor editor({"abc", "def"});
  int changes = 0;
  QObject::connect(&*editor, &LineView::Changed, [&] { ++changes; });
  editor->MarkLine(1);
  Type(*editor, "x");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(editor->MarkedLines().empty());
  editor->Undo();
  editor->Redo();
  // Undo and Redo count as one change each, on top of the typed x.
  EXPECT_EQ(changes, 3);
  // The owner's own Load is no edit: it calls Reset, which puts the caret at the start.
  editor.Model().Load(StoreOf({"1", "2", "3"}));
  editor->Reset();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(editor->Caret(), (Position{0, 0}));
  // The steps made before the Load must be gone, as they belong to a text that no longer exists.
  EXPECT_FALSE(editor->CanUndo());
  // Goes to the end of the new text, to show that the view edits the loaded lines and not the old
  // ones.
  Key(*editor, Qt::Key_End, Qt::ControlModifier);
  Type(*editor, "!");
  EXPECT_EQ(editor.Text(), (Lines{"1", "2", "3!"}));
}

}  // namespace

namespace {

// Without word wrap the horizontal bar spans the longest line of the whole text before that line
// is on screen, and grows with a line typed or pasted longer.
TEST(EditableViewDisplay, TheHorizontalBarSpansTheLongestLineOfTheWholeText) {
  Lines lines;
  // One line of 3000 characters among short ones, far below the part that is shown at first.
  for (int i = 0; i < 2000; ++i) lines.push_back(i == 1500 ? std::string(3000, 'x') : "line");
  Editor editor(lines);
  editor->SetWordWrap(false);
  // Pending events run before the bar's range is read, here and after each change below, so that
  // work the view has put off is done.
  QApplication::processEvents();
  QScrollBar* across = editor->horizontalScrollBar();
  QScrollBar* down = editor->verticalScrollBar();
  ASSERT_GT(across->maximum(), 0) << "line 1500 is far below the screen";

  across->setValue(across->maximum());
  down->setValue(1495);
  QApplication::processEvents();
  EXPECT_TRUE(editor->viewport()->rect().contains(editor->CaretRect({1500, 3000})));

  const int spanned = across->maximum();
  down->setValue(0);
  editor->SetSelection({0, 4}, {0, 4});
  editor->InsertBytes(std::string(4000, 'y'));
  QApplication::processEvents();
  EXPECT_GT(across->maximum(), spanned);
}

}  // namespace
