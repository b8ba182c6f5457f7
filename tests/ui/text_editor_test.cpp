// The pane editor offscreen: the bytes of every line, program writes against user edits,
// the typing options, and the keys it must leave to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "engine/cp932.h"
#include "engine/line_split.h"
#include "tests/common/editor_lines.h"
#include "tests/common/mouse_input.h"
#include "tests/common/test_bytes.h"
#include "ui/AppErrors.h"
#include "ui/LineNumberArea.h"
#include "ui/LinesMime.h"
#include "ui/QtBytes.h"
#include "ui/TextEditor.h"

namespace {

using quelbrin::Bytes;

using quelbrin::test::Lines;
using quelbrin::test::ToHex;

Bytes Encoded(std::initializer_list<char32_t> cps) {
  Bytes out;
  for (char32_t cp : cps) quelbrin::cp932::AppendEncoded(cp, out);
  return out;
}

QString Chars(std::initializer_list<char16_t> units) {
  QString s;
  for (char16_t u : units) s.append(QChar(u));
  return s;
}

// Moves the caret to the end of line `index`.
void CaretToEndOf(TextEditor& editor, int index) {
  QTextCursor cursor(editor.document()->findBlockByNumber(index));
  cursor.movePosition(QTextCursor::EndOfBlock);
  editor.setTextCursor(cursor);
}

// --- The display mapping ---------------------------------------------------------------

struct DisplayCase {
  Bytes bytes;
  QString shown;
  bool exact;
};

TEST(DisplayString, ShowsEveryByteAndTellsWhetherTheTextGivesItBack) {
  const DisplayCase cases[] = {
      {"A\tz", QStringLiteral("A\tz"), true},
      {Bytes("\0", 1), QString(QChar(0x2400)), true},
      {"\x1B\r\n", Chars({0x241B, 0x240D, 0x240A}), true},
      {"\x7F", QString(QChar(0x2421)), true},
      {"\x80", QString(QChar(0xF780)), true},     // a C1 control
      {"\x82", QString(QChar(0xF782)), true},     // a lead byte alone
      {"\x82\x20", Chars({0xF782, u' '}), true},  // a lead byte with a bad trail
      {"\xA0", QString(QChar(0xF8F0)), true},
      {"\x82\xA0\xB1", QStringLiteral("あｱ"), true},
      {"\x81\xAC", QStringLiteral("〓"), true},
      // The character of these codes is encoded by other bytes.
      {"\xED\x40", QString(QChar(0x7E8A)), false},
      {"\x87\x90", QString(QChar(0x2252)), false},
  };
  for (const DisplayCase& c : cases) {
    QString shown;
    EXPECT_EQ(quelbrin::AppendDisplayString(c.bytes, shown), c.exact) << ToHex(c.bytes);
    EXPECT_EQ(shown, c.shown) << ToHex(c.bytes);
    if (c.exact) {
      EXPECT_EQ(ToHex(quelbrin::FromDisplayString(shown)), ToHex(c.bytes));
    }
  }
}

TEST(DisplayString, LengthIsTheDisplayStringsWithoutMakingIt) {
  // Every single byte and pair, and each pair with a byte before and after it, so that a
  // lead byte meets every follower.
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char bytes[4] = {'a', static_cast<char>(lead), static_cast<char>(trail), '\x81'};
      for (const quelbrin::ByteView view :
           {quelbrin::ByteView(bytes + 1, 1), quelbrin::ByteView(bytes + 1, 2),
            quelbrin::ByteView(bytes, 4)}) {
        QString shown;
        quelbrin::AppendDisplayString(view, shown);
        ASSERT_EQ(quelbrin::DisplayLength(view), shown.size()) << ToHex(Bytes(view));
      }
    }
  }
}

TEST(DisplayString, NoCharacterOfTheTableLooksLikeAStandIn) {
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char32_t cp = 0;
      quelbrin::cp932::DecodeChar(quelbrin::ByteView(pair, 2), cp);
      if (cp == quelbrin::cp932::kNoChar || cp >= 0x10000 || cp < 0x80) continue;
      ASSERT_FALSE(quelbrin::IsStandIn(QChar(static_cast<char16_t>(cp))))
          << std::hex << lead << " " << trail;
    }
  }
}

TEST(DisplayString, TypedTextIsEncodedByTheTable) {
  const struct {
    QString text;
    Bytes bytes;
  } cases[] = {
      {QStringLiteral("aあ"), "a\x82\xA0"},
      {Chars({0x2400, 0x241F, 0x2421, 0xF7FD}), Bytes("\0\x1F\x7F\xFD", 4)},
      {QString(QChar(0x00E9)), quelbrin::cp932::kGeta},            // not in the code page
      {QString::fromUcs4(U"\U0001F600"), quelbrin::cp932::kGeta},  // one character, one mark
      {QString(QChar(0xD800)), quelbrin::cp932::kGeta},            // a lone surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(quelbrin::FromDisplayString(c.text)), ToHex(c.bytes)) << c.text.toStdString();
}

TEST(QtBytes, LabelsShowNoCharacterAsReplacement) {
  EXPECT_EQ(quelbrin::ToQString("\x82\xA0\x82"), QStringLiteral("あ\uFFFD"));
  EXPECT_EQ(ToHex(quelbrin::FromQString(QStringLiteral("あ\u00E9"))), ToHex("\x82\xA0\x81\xAC"));
}

// --- Lines and bytes -------------------------------------------------------------------

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    editor_.resize(400, 300);
    editor_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor_));
    editor_.activateWindow();
    editor_.setFocus();
  }
  TextEditor editor_;
};

TEST_F(Editor, StartsEmpty) {
  EXPECT_EQ(editor_.LineCount(), 0);
  EXPECT_EQ(editor_.TextBytes(), "");
  EXPECT_EQ(editor_.LineBytes(0), "");
}

TEST_F(Editor, CountsLinesAndJoinsThemByCrLf) {
  const struct {
    std::vector<Bytes> lines;
    int count;
    Bytes text;
  } cases[] = {
      {{}, 0, ""},
      {{""}, 1, ""},
      {{"", ""}, 2, "\r\n"},
      {{"a", "", "b"}, 3, "a\r\n\r\nb"},
  };
  for (const auto& c : cases) {
    editor_.SetLines(c.lines);
    EXPECT_EQ(editor_.LineCount(), c.count);
    EXPECT_EQ(editor_.TextBytes(), c.text);
    EXPECT_EQ(Lines(editor_), c.lines);
  }
}

TEST_F(Editor, WrittenTextIsSplitAtEveryBreakAndEndsAtNul) {
  const struct {
    Bytes text;
    std::vector<Bytes> lines;
  } cases[] = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}}, {"a\r\n", {"a"}}, {"a\n\n", {"a", ""}},
      {Bytes("a\0b\nc", 5), {"a"}},           {"", {}},
  };
  for (const auto& c : cases) {
    editor_.SetTextBytes(c.text);
    EXPECT_EQ(Lines(editor_), c.lines) << ToHex(c.text);
  }
}

TEST_F(Editor, GivesBackEveryByteOfAFileHoldingEveryByteInEveryPosition) {
  Bytes file;
  for (int shift = 0; shift < 256; ++shift) {
    for (int i = 0; i < 256; ++i) file.push_back(static_cast<char>((i + shift) % 256));
  }
  const std::vector<Bytes> lines = quelbrin::SplitLoadedLines(file);
  editor_.SetLines(lines);
  ASSERT_EQ(editor_.LineCount(), static_cast<int>(lines.size()));
  for (int i = 0; i < editor_.LineCount(); ++i) {
    ASSERT_EQ(ToHex(editor_.LineBytes(i)), ToHex(lines[static_cast<std::size_t>(i)]))
        << "line " << i;
  }
  EXPECT_EQ(editor_.TextBytes(), quelbrin::JoinLinesCrLf(lines));
}

// Loading splits as SplitLoadedLines does, in the file's own buffer; the lines count at
// once and the display takes them in slices.
TEST_F(Editor, LoadedBytesGiveTheLinesOfTheFile) {
  Bytes many;
  for (int i = 0; i < 20000; ++i)
    many += "line " + std::to_string(i) + (i % 3 == 0 ? "\xED\x40\r\n" : "\n");
  const Bytes cases[] = {
      "",           "a",  "a\r\n", "\r", "\n\n", "a\rb\nc\r\n\r\nd", Bytes("a\0b\r\n\0", 6),
      "\r\r\n\n\r", many,
  };
  for (const Bytes& file : cases) {
    SCOPED_TRACE(ToHex(file.substr(0, 40)));
    editor_.SetLines({"old"});
    editor_.LoadBytes(file);
    const std::vector<Bytes> expected = quelbrin::SplitLoadedLines(file);
    ASSERT_EQ(editor_.LineCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(Lines(editor_), expected);
    EXPECT_EQ(editor_.TextBytes(), quelbrin::JoinLinesCrLf(expected));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor_.DisplayPending(); }, 10000));
    EXPECT_EQ(editor_.document()->blockCount(),
              std::max<int>(1, static_cast<int>(expected.size())));
    EXPECT_EQ(Lines(editor_), expected);
  }
}

// Pasting is refused, with the error box and no change, when a line would pass 1 MiB:
// the pasted text's own lines, or its first and last joined to the line around the caret.
TEST_F(Editor, PasteThatWouldMakeALineLongerThanTheLimitIsRefused) {
  const std::size_t limit = TextEditor::kMaxLineBytes;
  std::vector<QString> shown;
  quelbrin::SetMessageHandler(
      [&](quelbrin::MessageKind, const QString& text) { shown.push_back(text); });
  const struct {
    const char* name;
    QString pasted;
    bool taken;
  } cases[] = {
      {"short", QStringLiteral("x\ny"), true},
      {"first line joins the text before the caret", QString(qsizetype(limit - 1), u'x'), false},
      {"last line joins the text after the caret",
       QStringLiteral("x\n") + QString(qsizetype(limit), u'x'), false},
      {"a line of its own",
       QStringLiteral("x\r\n") + QString(qsizetype(limit + 1), u'x') + QStringLiteral("\ny"),
       false},
      {"double-byte characters count twice",
       QStringLiteral("x\n") + QString(qsizetype(limit / 2 + 1), u'あ') + u'\n', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    editor_.SetLines({"abc"});
    QTextCursor caret = editor_.textCursor();
    caret.setPosition(2);  // ab|c
    editor_.setTextCursor(caret);
    EXPECT_EQ(editor_.TakesText(c.pasted), c.taken);
    if (c.taken) continue;       // a long line laid out would only slow the test down
    auto* data = new QMimeData;  // the clipboard takes it over
    data->setText(c.pasted);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    editor_.paste();
    EXPECT_EQ(Lines(editor_), std::vector<Bytes>{"abc"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], TextEditor::LongLineRefusal() + u'.');
    EXPECT_TRUE(shown[0].contains(QStringLiteral("1 MiB")) &&
                shown[0].contains(QStringLiteral("quelbrin-decode")));
    // The same lines copied in the window, with their bytes beside the text.
    std::vector<Bytes> lines;
    for (const QString& line : c.pasted.split(u'\n')) {
      lines.push_back(quelbrin::FromDisplayString(line));
    }
    QApplication::clipboard()->setMimeData(quelbrin::NewLinesMimeData(c.pasted, lines));
    editor_.paste();
    EXPECT_EQ(Lines(editor_), std::vector<Bytes>{"abc"});
    EXPECT_EQ(shown.size(), 2u);
  }
  quelbrin::SetMessageHandler({});
}

// The text Save As in UTF-8 writes for `lines`, LF between them.
QString AsSavedInUtf8(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
  return QString::fromStdString(quelbrin::cp932::ToUtf8(joined));
}

// Copy and Cut in the input give other programs plain text, U+FFFD for a byte that starts
// no character, and the window's input every byte back, codes the table encodes otherwise
// included; a word of the line is as exact as the whole of it.
TEST_F(Editor, CopyAndCutGiveOtherProgramsPlainTextAndTheInputEveryByte) {
  const std::vector<Bytes> lines = {"a\x80\xFD\x82", std::string("\xED\x40 \0\r\n", 6), ""};
  const struct {
    const char* name;
    int from;
    int to;  // -1: the end
    bool cut;
    std::vector<Bytes> pasted;
  } cases[] = {
      {"copy all", 0, -1, false, lines},
      {"cut all", 0, -1, true, lines},
      {"copy a part of a line", 1, 3, false, {"\x80\xFD"}},
      {"cut from one line into the next", 3, 6, true, {"\x82", "\xED\x40"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor_.SetLines(lines);
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(c.from);
    cursor.setPosition(c.to < 0 ? editor_.document()->characterCount() - 1 : c.to,
                       QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
    QApplication::clipboard()->clear();
    c.cut ? editor_.cut() : editor_.copy();
    const QString plain = QApplication::clipboard()->text();
    EXPECT_EQ(plain, AsSavedInUtf8(c.pasted)) << "no stand-in reaches other programs";
    if (c.to < 0) {
      EXPECT_TRUE(plain.contains(QChar(QChar::ReplacementCharacter))) << "for the lone lead byte";
    }
    TextEditor other;
    other.paste();
    EXPECT_EQ(Lines(other), c.pasted);
  }
}

// Plain text from other programs pastes as it always did: characters by the table, the
// editors' stand-ins as their bytes.
TEST_F(Editor, PlainTextFromOtherProgramsPastesAsBefore) {
  const struct {
    const char* name;
    QString text;
    std::vector<Bytes> lines;
  } cases[] = {
      {"lines", QStringLiteral("abc\ndef"), {"abc", "def"}},
      {"characters by the table", QStringLiteral("\u3042\uFFFD"), {"\x82\xA0\x81\xAC"}},
      {"stand-ins as their bytes", QStringLiteral("\uF7FD\u2400"), {std::string("\xFD\0", 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor_.EmptyCompletely();
    auto* data = new QMimeData;  // the clipboard takes it over
    data->setText(c.text);
    QApplication::clipboard()->setMimeData(data);
    editor_.paste();
    EXPECT_EQ(Lines(editor_), c.lines);
  }
}

// Qt lays out a line without word boundaries in time quadratic in its length when it
// looks for them; long lines are wrapped anywhere instead.
TEST_F(Editor, LongLinesAreWrappedAnywhere) {
  editor_.SetLines({"short line"});
  EXPECT_EQ(editor_.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  editor_.SetLines({"a", Bytes(20000, '%')});
  EXPECT_EQ(editor_.wordWrapMode(), QTextOption::WrapAnywhere);
  editor_.EmptyCompletely();
  editor_.AppendLine(Bytes(20000, 'x'));
  editor_.ShowAllLines();
  EXPECT_EQ(editor_.wordWrapMode(), QTextOption::WrapAnywhere) << "appended lines count too";
  editor_.LoadBytes("back\r\nto short");
  EXPECT_EQ(editor_.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST(LongestLine, CountsBytesBetweenBreaksOfEveryKind) {
  const struct {
    Bytes text;
    std::size_t longest;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\r\nbcd", 3},
      {"abcd\rb", 4},
      {"a\n\n", 1},
      {"ab\r\n\r\nabc\r", 3},
      {Bytes("\0\0\0\n", 4), 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextEditor::LongestLine(c.text), c.longest) << ToHex(c.text);
}

TEST_F(Editor, EditedLineIsEncodedByTheTableAndItsNeighboursKeepTheirBytes) {
  editor_.SetLines({"\xED\x40\x87\x90", Bytes("a\0b\x82", 4), "\xED\x40"});
  CaretToEndOf(editor_, 0);
  QTest::keyClicks(&editor_, "x");
  EXPECT_EQ(ToHex(editor_.LineBytes(0)), ToHex(Encoded({0x7E8A, 0x2252}) + "x"));
  EXPECT_NE(editor_.LineBytes(0), "\xED\x40\x87\x90x");
  EXPECT_EQ(ToHex(editor_.LineBytes(2)), ToHex("\xED\x40"));

  // The stand-ins of an edited line become their bytes again.
  CaretToEndOf(editor_, 1);
  QTest::keyClicks(&editor_, "y");
  EXPECT_EQ(ToHex(editor_.LineBytes(1)), ToHex(Bytes("a\0b\x82y", 5)));
  EXPECT_EQ(ToHex(editor_.LineBytes(2)), ToHex("\xED\x40"));
}

TEST_F(Editor, SplittingOrJoiningLinesCountsAsEditingThem) {
  const Bytes kept = "\xED\x40";
  const Bytes reencoded = Encoded({0x7E8A});
  editor_.SetLines({kept, kept + kept, kept});
  QTextCursor cursor(editor_.document()->findBlockByNumber(1));
  cursor.movePosition(QTextCursor::Right);
  editor_.setTextCursor(cursor);
  QTest::keyClick(&editor_, Qt::Key_Return);
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{kept, reencoded, reencoded, kept}));

  editor_.SetLines({kept, kept, kept});
  editor_.setTextCursor(QTextCursor(editor_.document()->findBlockByNumber(2)));
  QTest::keyClick(&editor_, Qt::Key_Backspace);
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{kept, reencoded + reencoded}));
}

TEST_F(Editor, LinesAnEditOnlyMovesKeepTheirBytes) {
  const Bytes kept = "\xED\x40";  // shows a character whose code is FA 5C
  struct Case {
    const char* what;
    std::function<void(TextEditor&)> edit;
    std::vector<Bytes> after;
  };
  const Case cases[] = {
      {"line above deleted with its break",
       [](TextEditor& e) {
         e.setTextCursor(QTextCursor(e.document()->firstBlock()));
         QTest::keyClick(&e, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(&e, Qt::Key_Delete);
       },
       {kept, "b"}},
      {"Enter at the start of the line",
       [](TextEditor& e) {
         e.setTextCursor(QTextCursor(e.document()->findBlockByNumber(1)));
         QTest::keyClick(&e, Qt::Key_Return);
       },
       {"a", "", kept, "b"}},
      {"Enter at the end of the line",
       [](TextEditor& e) {
         CaretToEndOf(e, 1);
         QTest::keyClick(&e, Qt::Key_Return);
       },
       {"a", kept, "", "b"}},
      {"line below joined to the next",
       [](TextEditor& e) {
         CaretToEndOf(e, 2);
         QTest::keyClicks(&e, "c");
         QTest::keyClick(&e, Qt::Key_Backspace);
       },
       {"a", kept, "b"}},
  };
  for (const auto& c : cases) {
    editor_.SetLines({"a", kept, "b"});
    c.edit(editor_);
    EXPECT_EQ(Lines(editor_), c.after) << c.what;
  }
}

// --- Appending -------------------------------------------------------------------------

TEST_F(Editor, AppendedLineKeepsBreaksAndNulInsideAndReachesTheDocumentLater) {
  const Bytes odd("a\rb\nc\0d\xED\x40", 9);
  editor_.AppendLine(odd);
  EXPECT_EQ(editor_.LineCount(), 1);
  EXPECT_EQ(ToHex(editor_.LineBytes(0)), ToHex(odd));
  EXPECT_TRUE(editor_.document()->isEmpty());  // not drawn per line

  editor_.AppendLine("");
  editor_.AppendLine("z");
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.document()->blockCount() == 3; }));
  EXPECT_EQ(editor_.document()->firstBlock().text(),
            QStringLiteral("a\u240Db\u240Ac\u2400d\u7E8A"));
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{odd, "", "z"}));
  EXPECT_EQ(editor_.TextBytes(), odd + "\r\n\r\nz");
}

TEST_F(Editor, DeferredDisplayKeepsEveryLineCountedAndCatchesUpAfterwards) {
  // More lines than one deferred update takes, so that some stay pending across updates
  // and the buffer of pending lines gets compacted on the way.
  std::vector<Bytes> expected;
  editor_.SetDisplayDeferred(true);
  for (int i = 0; i < 25000; ++i) {
    expected.push_back("line " + std::to_string(i) +
                       (i % 7 == 0 ? std::string("\xED\x40") : std::string()));
    editor_.AppendLine(expected.back());
    if (i % 1000 == 0) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.document()->blockCount() > 1; }));
  EXPECT_TRUE(editor_.DisplayPending());
  EXPECT_LT(editor_.document()->blockCount(), 25000) << "the display lags while deferred";
  EXPECT_EQ(Lines(editor_), expected);

  editor_.SetDisplayDeferred(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor_.DisplayPending(); }, 10000));
  EXPECT_EQ(editor_.document()->blockCount(), 25000);
  EXPECT_EQ(Lines(editor_), expected);
  EXPECT_EQ(editor_.document()->findBlockByNumber(24998).text(), QStringLiteral("line 24998"));
}

// What follows a slice before the next one (layout, repaint, the user's input) counts as the
// slice's cost: here 40 ms of it after every slice, which taking the lines alone never shows.
// The slices after a run shrink to what fits the window's time for one; every line still
// arrives.
TEST_F(Editor, CatchUpSlicesShrinkWhenTheWorkAfterEachIsSlow) {
  Bytes file;
  for (int i = 0; i < 30000; ++i) file += "line " + std::to_string(i) + "\n";
  std::vector<int> counts;
  const auto connection =
      QObject::connect(&editor_, &QPlainTextEdit::blockCountChanged, [&](int count) {
        counts.push_back(count);
        QTimer::singleShot(0, [] { QThread::msleep(40); });
      });
  for (const Bytes& line : quelbrin::SplitLoadedLines(file)) editor_.AppendLine(line);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return counts.size() >= 7 || !editor_.DisplayPending(); }, 20000));
  QObject::disconnect(connection);
  ASSERT_GE(counts.size(), 7U) << "every line went in within a few slices";
  const int first = counts[0];  // the first slice went into the empty editor
  const int last = counts[6] - counts[5];
  EXPECT_LE(last * 4, first) << "slices of " << first << " lines, later " << last;
  editor_.ShowAllLines();
  EXPECT_EQ(editor_.document()->blockCount(), 30001);
  EXPECT_EQ(Lines(editor_), quelbrin::SplitLoadedLines(file));
}

TEST_F(Editor, ReadingInOrderSeesEditsMadeBetweenReads) {
  editor_.SetLines({"a", "b", "c", "d"});
  EXPECT_EQ(editor_.LineBytes(0), "a");
  EXPECT_EQ(editor_.LineBytes(1), "b");
  QTextCursor cursor(editor_.document()->findBlockByNumber(1));
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(QStringLiteral("\nnew"));  // a line inserted behind the one just read
  EXPECT_EQ(editor_.LineBytes(2), "new");
  EXPECT_EQ(editor_.LineBytes(3), "c");
  editor_.SetLines({"x", "y"});
  EXPECT_EQ(editor_.LineBytes(0), "x");
  EXPECT_EQ(editor_.LineBytes(1), "y");
  EXPECT_EQ(editor_.LineBytes(2), "");
}

TEST_F(Editor, AppendingAfterLinesAndAnEmptyLine) {
  editor_.SetLines({""});
  editor_.AppendLine("a");
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"", "a"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.document()->blockCount() == 2; }));
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"", "a"}));
}

TEST_F(Editor, EmptyingDropsPendingLinesHistoryAndModifiedFlag) {
  QTest::keyClicks(&editor_, "abc");
  editor_.AppendLine("pending");
  ASSERT_TRUE(editor_.document()->isUndoAvailable());
  editor_.EmptyCompletely();
  EXPECT_EQ(editor_.LineCount(), 0);
  EXPECT_FALSE(editor_.document()->isUndoAvailable());
  EXPECT_FALSE(editor_.document()->isModified());
  QTest::qWait(100);
  EXPECT_TRUE(editor_.document()->isEmpty());
}

// --- The change signal -----------------------------------------------------------------

TEST_F(Editor, ChangeSignalOnlyForTheUsersEdits) {
  QSignalSpy changed(&editor_, &TextEditor::Changed);
  editor_.SetLines({"a", "b"});
  editor_.SetTextBytes("c\r\nd");
  editor_.AppendLine("e");
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.document()->blockCount() == 3; }));
  editor_.EmptyCompletely();
  EXPECT_EQ(changed.count(), 0);

  QTest::keyClick(&editor_, Qt::Key_A);
  EXPECT_EQ(changed.count(), 1);
  editor_.undo();
  EXPECT_EQ(changed.count(), 2);
  editor_.redo();
  EXPECT_EQ(changed.count(), 3);
  QTest::keyClick(&editor_, Qt::Key_Left);  // moving changes nothing
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(Editor, ReadOnlyEditorTakesNoTyping) {
  editor_.setReadOnly(true);
  editor_.SetLines({"a"});
  QSignalSpy changed(&editor_, &TextEditor::Changed);
  QTest::keyClicks(&editor_, "xyz");
  QTest::keyClick(&editor_, Qt::Key_Return);
  QTest::keyClick(&editor_, Qt::Key_Tab);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(Lines(editor_), std::vector<Bytes>{"a"});
  EXPECT_FALSE(editor_.CanUndo());
}

// The read-only pane still has a caret the keys move and select with; only edits are refused.
TEST_F(Editor, ReadOnlyEditorMovesAndSelectsByKeyboardButTakesNoEdit) {
  editor_.setReadOnly(true);
  editor_.SetLines({"abc", "def"});
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  ASSERT_EQ(QApplication::clipboard()->text(), QStringLiteral("pasted"))
      << "an empty clipboard pastes nothing anyway";
  QSignalSpy changed(&editor_, &TextEditor::Changed);
  const auto selected = [this] { return editor_.textCursor().selectedText(); };

  QTest::keyClick(&editor_, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(editor_.textCursor().position(), 7);
  QTest::keyClick(&editor_, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(selected(), QStringLiteral("def"));
  QTest::keyClick(&editor_, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(editor_.textCursor().position(), 0);
  QTest::keyClick(&editor_, Qt::Key_End);
  EXPECT_EQ(editor_.textCursor().position(), 3);
  QTest::keyClick(&editor_, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&editor_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(selected(), QStringLiteral("bc"));
  EXPECT_TRUE(editor_.textCursor().hasSelection());

  QTest::keyClicks(&editor_, "xyz");
  for (const QKeySequence::StandardKey key :
       {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Delete,
        QKeySequence::Backspace}) {
    QTest::keySequence(&editor_, QKeySequence(key));
  }
  editor_.paste();
  editor_.cut();
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"abc", "def"}));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(selected(), QStringLiteral("bc")) << "cutting takes nothing away";
}

// --- Gutter and scroll hint ------------------------------------------------------------

TEST_F(Editor, GutterKeepsItsOwnFontWhateverFontTheTextTakes) {
  editor_.SetLines({"a", "b"});
  LineNumberArea* gutter = nullptr;
  for (QObject* child : editor_.children()) {
    if (auto* area = dynamic_cast<LineNumberArea*>(child)) gutter = area;
  }
  ASSERT_NE(gutter, nullptr);
  const int width = editor_.viewport()->x();
  for (const int points : {30, 6}) {
    QFont font = editor_.font();
    font.setPointSize(points);
    editor_.setFont(font);
    EXPECT_EQ(gutter->font().family(), QStringLiteral("ＭＳ ゴシック")) << points;
    EXPECT_EQ(gutter->font().pixelSize(), 11) << points;
    EXPECT_EQ(editor_.viewport()->x(), width) << points;
  }
}

// A marked line shows red at the gutter's left edge, beside its number; the others do not,
// and neither does the mark once it is cleared.
TEST_F(Editor, MarkedLinesShowRedInTheGutter) {
  editor_.SetLines({"a", "b", "c", "d"});
  LineNumberArea* gutter = nullptr;
  for (QObject* child : editor_.children()) {
    if (auto* area = dynamic_cast<LineNumberArea*>(child)) gutter = area;
  }
  ASSERT_NE(gutter, nullptr);
  const auto redRows = [&] {
    const QImage image = gutter->grab().toImage();
    std::vector<bool> red;
    for (int line = 0; line < editor_.LineCount(); ++line) {
      const QRect row =
          editor_.cursorRect(QTextCursor(editor_.document()->findBlockByNumber(line)));
      const QPoint at = gutter->mapFromGlobal(editor_.viewport()->mapToGlobal(row.center()));
      red.push_back(image.pixelColor(1, at.y()) == QColor(Qt::red));
    }
    return red;
  };
  EXPECT_EQ(redRows(), std::vector<bool>(4, false));
  editor_.MarkLine(3);
  editor_.MarkLine(1);
  EXPECT_EQ(editor_.MarkedLines(), (std::vector<int>{1, 3}));
  EXPECT_EQ(redRows(), (std::vector<bool>{false, true, false, true}));
  editor_.ClearMarks();
  EXPECT_EQ(redRows(), std::vector<bool>(4, false));
}

// A run reserves room for the lines it is about to append: the gutter takes the width their
// numbers will need at once, so the text is not narrowed (and every displayed line laid out
// again) while they arrive. Emptying the editor gives the room back.
TEST_F(Editor, ReservedLinesWidenTheGutterAheadOfThem) {
  editor_.EmptyCompletely();
  const int narrow = editor_.viewport()->x();
  editor_.ReserveAppend(100000, 1000000);
  const int reserved = editor_.viewport()->x();
  EXPECT_GT(reserved, narrow);
  std::vector<int> widths;
  editor_.SetDisplayDeferred(true);
  for (int i = 0; i < 100000; ++i) {
    editor_.AppendLine("line " + std::to_string(i));
    if (i % 9973 == 0) widths.push_back(editor_.viewport()->x());
  }
  editor_.SetDisplayDeferred(false);
  editor_.ShowAllLines();
  QApplication::processEvents();
  widths.push_back(editor_.viewport()->x());
  EXPECT_EQ(widths, std::vector<int>(widths.size(), reserved));
  EXPECT_EQ(editor_.LineCount(), 100000);
  EXPECT_EQ(editor_.LineBytes(99999), "line 99999");

  editor_.EmptyCompletely();
  EXPECT_EQ(editor_.viewport()->x(), narrow);
  for (int i = 0; i < 100000; ++i) editor_.AppendLine("x");
  EXPECT_EQ(editor_.viewport()->x(), reserved) << "the same width the lines themselves give";
}

TEST_F(Editor, DraggingTheScrollThumbShowsTheTopLineNumber) {
  editor_.SetWordWrap(false);
  std::vector<Bytes> lines;
  for (int i = 1; i <= 500; ++i) lines.push_back("line " + std::to_string(i));
  editor_.SetLines(lines);
  QApplication::processEvents();
  QScrollBar* bar = editor_.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);

  bar->setValue(50);  // scrolling without the thumb shows nothing
  EXPECT_FALSE(QToolTip::isVisible());

  bar->setSliderDown(true);
  bar->setSliderPosition(100);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("101"));
  EXPECT_EQ(editor_.cursorForPosition(QPoint(1, 1)).blockNumber(), 100);
  bar->setSliderPosition(250);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("251"));
  bar->setSliderDown(false);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

// --- Typing ----------------------------------------------------------------------------

TEST_F(Editor, EnterIndentsTrimsAndBreaksPlainlyAlsoWithShift) {
  for (Qt::KeyboardModifier modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    editor_.EmptyCompletely();
    QTest::keyClicks(&editor_, "  ab  ");
    QTest::keyClick(&editor_, Qt::Key_Return, modifiers);
    QTest::keyClicks(&editor_, "c");
    EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"  ab", "  c"})) << int(modifiers);
    EXPECT_FALSE(editor_.toPlainText().contains(QChar(0x2028)));
  }
}

TEST_F(Editor, TabInsertsSpacesToTheNextStopOfEight) {
  const struct {
    QString before;
    Bytes line;
  } cases[] = {
      {QString(), Bytes(8, ' ')},
      {QStringLiteral("ab"), "ab" + Bytes(6, ' ')},
      {QStringLiteral("abcdefgh"), "abcdefgh" + Bytes(8, ' ')},
      {QStringLiteral("あ"), "\x82\xA0" + Bytes(6, ' ')},  // two columns wide
      {QStringLiteral("a\tb"), "a\tb" + Bytes(7, ' ')},
  };
  for (const auto& c : cases) {
    editor_.EmptyCompletely();
    editor_.insertPlainText(c.before);
    QTest::keyClick(&editor_, Qt::Key_Tab);
    EXPECT_EQ(ToHex(editor_.LineBytes(0)), ToHex(c.line)) << c.before.toStdString();
  }
}

TEST_F(Editor, LeavingATypedLineTrimsItsTrailingSpaces) {
  editor_.SetLines({"top", ""});
  CaretToEndOf(editor_, 1);
  QTest::keyClicks(&editor_, "ab  ");
  QTest::keyClick(&editor_, Qt::Key_Up);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.LineBytes(1) == "ab"; }));
  EXPECT_EQ(editor_.LineBytes(0), "top");
  // Text from the input method counts as typed.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("あ "));
  QCoreApplication::sendEvent(&editor_, &commit);
  QTest::keyClick(&editor_, Qt::Key_Down);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.LineBytes(0) == "top\x82\xA0"; }));
  // Lines the program wrote keep theirs.
  editor_.SetLines({"kept  ", ""});
  CaretToEndOf(editor_, 0);
  QTest::keyClick(&editor_, Qt::Key_Down);
  QTest::qWait(10);
  EXPECT_EQ(editor_.LineBytes(0), "kept  ");
}

// Text from the input method arrives as one edit block; the trim of the line it was typed
// into joins that block, so one undo takes back both and the spaces never come back alone.
TEST_F(Editor, OneUndoTakesBackTheInputMethodsTextWithItsTrim) {
  editor_.SetLines({"top", ""});
  CaretToEndOf(editor_, 1);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("あ  "));
  QCoreApplication::sendEvent(&editor_, &commit);
  QTest::keyClick(&editor_, Qt::Key_Up);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor_.LineBytes(1) == "\x82\xA0"; }));
  QTest::keyClick(&editor_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"top", ""}));
  EXPECT_FALSE(editor_.CanUndo());
  editor_.redo();
  EXPECT_EQ(Lines(editor_), (std::vector<Bytes>{"top", "\x82\xA0"}));
}

TEST_F(Editor, UndoTakesBackARunOfTypingAtOnce) {
  QTest::keyClicks(&editor_, "abc");
  editor_.undo();
  EXPECT_EQ(editor_.TextBytes(), "");
  EXPECT_FALSE(editor_.CanUndo());
}

// A file still being shown: the first key of an edit takes the rest in, so the lines that
// follow never clear the history of that edit.
TEST_F(Editor, EditWhileAFileIsShownTakesTheRestFirstAndKeepsItsUndo) {
  Bytes file;
  for (int i = 0; i < 100000; ++i) file += "line " + std::to_string(i) + "\r\n";
  editor_.LoadBytes(file);
  ASSERT_TRUE(editor_.DisplayPending());
  QTest::keyClick(&editor_, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(&editor_, "x");
  EXPECT_FALSE(editor_.DisplayPending());
  EXPECT_EQ(editor_.LineBytes(0), "xline 0");
  EXPECT_EQ(editor_.LineCount(), 100001);
  QCoreApplication::processEvents();
  editor_.undo();
  EXPECT_EQ(editor_.TextBytes(), quelbrin::JoinLinesCrLf(quelbrin::SplitLoadedLines(file)));
}

// --- Keys left to the window, drops left to the window ---------------------------------

TEST(EditorInWindow, CtrlEnterGoesToTheEnabledConvertCommandAndOtherwiseToTheEditor) {
  QWidget window;
  auto* editor = new TextEditor(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(editor);
  QAction convert(&window);
  convert.setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  convert.setShortcutContext(Qt::WindowShortcut);
  window.addAction(&convert);
  QSignalSpy triggered(&convert, &QAction::triggered);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  editor->setFocus();
  QTest::keyClicks(editor, "ab");

  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_EQ(editor->LineCount(), 1);

  convert.setEnabled(false);
  int keysSeen = 0;
  struct KeyCounter : QObject {
    int* seen;
    explicit KeyCounter(int* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
        ++*seen;
      return false;
    }
  } counter(&keysSeen);
  editor->installEventFilter(&counter);
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_EQ(keysSeen, 1);
}

TEST_F(Editor, TextDraggedFromOtherProgramsIsLeftToTheWindowUnlessAsked) {
  QMimeData data;
  data.setText(QStringLiteral("dropped"));
  const QPoint inside = editor_.viewport()->rect().center();
  {
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor_.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
  }
  editor_.SetPassExternalDrops(false);
  {
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor_.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
  }
}

// --- The mouse ---------------------------------------------------------------------------

// The left button on the editor's text, at the caret of a document position.
class Mouse : public quelbrin::test::MouseInput<int> {
 public:
  explicit Mouse(TextEditor& editor)
      : MouseInput(editor, [&editor](int position) {
          QTextCursor cursor(editor.document());
          cursor.setPosition(position);
          return editor.cursorRect(cursor).center();
        }) {}
};

struct MouseCase {
  const char* name;
  std::function<void(Mouse&)> act;
  int position;  // where the caret ends
  QString selected;
};

// The editor answers the left button itself (Qt's own answer looks at every line of the
// document); in both editors the mouse places the caret and selects as in any Qt editor.
TEST_F(Editor, MousePlacesTheCaretAndSelectsInBothEditors) {
  // "abc def" is line 0 (positions 0-7), "ghi jkl" line 1 (8-15).
  const MouseCase cases[] = {
      {"click", [](Mouse& m) { m.Click(5); }, 5, QString()},
      {"drag",
       [](Mouse& m) {
         m.Press(1);
         m.Move(4);
         m.Move(10);
         m.Release(10);
       },
       10, QStringLiteral("bc def\u2029gh")},
      {"drag backwards",
       [](Mouse& m) {
         m.Press(10);
         m.Move(2);
         m.Release(2);
       },
       2, QStringLiteral("c def\u2029gh")},
      {"click on the selection",
       [](Mouse& m) {
         m.Press(1);
         m.Move(6);
         m.Release(6);
         m.Click(3);
       },
       3, QString()},
      {"shift click",
       [](Mouse& m) {
         m.Click(2);
         m.Click(13, Qt::ShiftModifier);
       },
       13, QStringLiteral("c def\u2029ghi j")},
      {"ctrl click", [](Mouse& m) { m.Click(12, Qt::ControlModifier); }, 12, QString()},
      {"double click", [](Mouse& m) { m.DoubleClick(13); }, 15, QStringLiteral("jkl")},
      {"double click and drag",
       [](Mouse& m) {
         m.DoublePress(5);
         m.Move(1);
         m.Release(1);
       },
       0, QStringLiteral("abc def")},
      {"triple click",
       [](Mouse& m) {
         m.DoubleClick(1);
         m.Click(1);
       },
       8, QStringLiteral("abc def\u2029")},
  };
  for (const bool readOnly : {false, true}) {
    for (const MouseCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (readOnly ? " in the read-only editor" : " in the editable one"));
      TextEditor editor;
      editor.resize(400, 300);
      editor.setReadOnly(readOnly);
      editor.SetLines({"abc def", "ghi jkl"});
      editor.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
      QSignalSpy moved(&editor, &QPlainTextEdit::cursorPositionChanged);
      QSignalSpy copyable(&editor, &QPlainTextEdit::copyAvailable);
      Mouse mouse(editor);
      c.act(mouse);
      EXPECT_EQ(editor.textCursor().position(), c.position);
      EXPECT_EQ(editor.textCursor().selectedText(), c.selected);
      EXPECT_GT(moved.count(), 0);
      if (!c.selected.isEmpty()) {
        ASSERT_GT(copyable.count(), 0);
        EXPECT_TRUE(copyable.last().at(0).toBool()) << "the Copy command learns of the selection";
      }
      EXPECT_EQ(Lines(editor), (std::vector<Bytes>{"abc def", "ghi jkl"}))
          << "the mouse changes no text";
    }
  }
}

}  // namespace
