// The input too large for the editor: a read-only view under a bar, whichever way the text
// came in, with Undo of the paste that made it, Edit anyway, and the commands that read it.
// The size is set small here; the window's own is far larger.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "platform/settings_path.h"
#include "tests/common/test_files.h"
#include "tests/common/text_drop.h"
#include "tests/common/unprivileged.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/Main.h"
#include "ui/TextEditor.h"

using quelbrin::Bytes;
using quelbrin::test::DropText;
using namespace std::string_literals;

namespace {

constexpr std::size_t kLimit = 4096;

const QString kReadOnlyMessage =
    QStringLiteral("大きいテキストのため読み取り専用で表示しています。");

// `count` lines of percent-escaped text in Shift_JIS, EUC-JP and UTF-8, and with `raw` some
// with bytes above 0x7F as they are.
std::vector<Bytes> SampleLines(int count, bool raw = true) {
  const char* const kinds[] = {"q=%82%A0%82%A2",
                               "%A4%A2%A4%A4&x=1",
                               "u=%E3%81%82",
                               "plain text",
                               raw ? "raw \x82\xA0\xFF\x80" : "%20",
                               ""};
  std::vector<Bytes> lines;
  for (int i = 0; i < count; ++i) lines.push_back(kinds[i % 6] + std::to_string(i));
  return lines;
}

// 600 lines of which 2 and 450 have a bad escape: a run marks them.
std::vector<Bytes> LinesWithErrors() {
  std::vector<Bytes> lines = SampleLines(600, false);
  lines[2] = "bad %G1";
  lines[450] = "bad %G2";
  return lines;
}
const std::vector<std::size_t> kErrorLines = {2, 450};

// The lines on screen in the view that show red at the gutter's left edge.
std::vector<std::size_t> RedLines(LineView& view) {
  const QImage image = view.viewport()->grab().toImage();
  std::vector<std::size_t> red;
  for (std::size_t line = view.TopLine(); line < view.TopLine() + view.ShownLineCount(); ++line) {
    const int y = view.CaretRect({line, 0}).center().y();
    if (image.pixelColor(1, y) == QColor(Qt::red)) red.push_back(line);
  }
  return red;
}

Bytes Joined(const std::vector<Bytes>& lines, const char* between = "\r\n") {
  Bytes text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? between : "") + lines[i];
  return text;
}

// The input's lines as a run reads them, from whichever pane shows them.
std::vector<Bytes> InputLines(TMainForm& form) {
  std::vector<Bytes> lines;
  for (int i = 0; i < form.InputLineCount(); ++i) lines.push_back(form.InputLine(i));
  return lines;
}

class LargeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    quelbrin::UseSettingsFile(ini_);
    quelbrin::SetMessageHandler(
        [this](quelbrin::MessageKind, const QString& text) { messages_.push_back(text); });
    form_ = std::make_unique<TMainForm>();
    form_->SetLargeInputBytes(kLimit);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    form_->InputTxt->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    form_->hide();
    form_.reset();
    quelbrin::SetMessageHandler({});
    quelbrin::UseSettingsFile({});
  }
  QString WriteInput(const Bytes& bytes, const char* name = "in.txt") {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    quelbrin::test::WriteFile(path.toStdString(), bytes);
    return path;
  }
  // Pastes `lines` into the editor at its caret.
  void Paste(const std::vector<Bytes>& lines) {
    QApplication::clipboard()->setText(QString::fromLatin1(Joined(lines, "\n").c_str()));
    QTest::keyClick(form_->InputTxt, Qt::Key_V, Qt::ControlModifier);
  }
  // Presses Edit anyway. Its progress dialog takes the activation, which the window system
  // gives back to the window once the dialog has closed.
  void EditAnyway() {
    QTest::mouseClick(form_->LargeInputEdit, Qt::LeftButton);
    QApplication::setActiveWindow(form_.get());
  }
  void Open(const QString& path) {
    form_->FileOpen1Accept(path);
    while (form_->OpenPending()) QApplication::processEvents();
  }
  // Checks that the read-only view shows the input, and nothing else does.
  void ExpectReadOnlyView(bool yes) {
    EXPECT_EQ(form_->LargeInput(), yes);
    EXPECT_EQ(form_->LargeInputTxt->isVisible(), yes);
    EXPECT_EQ(form_->LargeInputBar->isVisible(), yes);
    EXPECT_EQ(form_->InputTxt->isVisible(), !yes);
  }

  const quelbrin::test::TempFolder folder_;
  const std::string ini_ = folder_ / "quelbrin.ini";
  QTemporaryDir dir_;
  std::unique_ptr<TMainForm> form_;
  std::vector<QString> messages_;
};

TEST_F(LargeInput, TextAboveTheSizeShowsReadOnlyHoweverItArrives) {
  const std::pair<const char*, std::function<void(const Bytes&)>> arrivals[] = {
      {"open", [this](const Bytes& text) { Open(WriteInput(text)); }},
      {"drop", [this](const Bytes& text) { DropText(*form_, text); }},
      {"paste",
       [this](const Bytes& text) {
         QApplication::clipboard()->setText(
             QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
         QTest::keyClick(form_->InputTxt, Qt::Key_V, Qt::ControlModifier);
       }},
  };
  // ASCII only, so that every way gives the same bytes.
  std::vector<Bytes> small(20, "line%20of%20text");
  std::vector<Bytes> large(400, "line%20of%20text");
  for (const auto& [name, bring] : arrivals) {
    for (const std::vector<Bytes>* lines : {&small, &large}) {
      SCOPED_TRACE(std::string(name) + (lines == &large ? " large" : " small"));
      form_->ActionClearExecute();
      form_->InputTxt->setFocus();
      bring(Joined(*lines));
      ExpectReadOnlyView(lines == &large);
      EXPECT_EQ(InputLines(*form_), *lines);
      EXPECT_TRUE(form_->ActionClear->isEnabled());
      if (lines == &large) {
        EXPECT_EQ(form_->LargeInputMessage->text(), kReadOnlyMessage);
        EXPECT_TRUE(form_->LargeInputTxt->hasFocus()) << "the input keeps the focus";
      }
    }
  }
  EXPECT_TRUE(messages_.empty());

  // A screen reader names the view as it names the editor; the bar's button is a button.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form_->LargeInputTxt);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("変換元："));
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form_->LargeInputEdit);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->role(), QAccessible::Button);
}

TEST_F(LargeInput, PasteGoesOverTheSelectionAndOneUndoBringsTheTextBack) {
  TMainForm& form = *form_;
  const Bytes before =
      "first\r\nab\x82\xA0"
      "cd\r\nlast";
  form.InputTxt->SetTextBytes(before);
  QTextCursor cursor = form.InputTxt->textCursor();
  cursor.setPosition(8);                           // after "ab" on line 2
  cursor.setPosition(9, QTextCursor::KeepAnchor);  // over the Shift_JIS character
  form.InputTxt->setTextCursor(cursor);
  const std::vector<Bytes> pasted = SampleLines(600, false);
  QApplication::clipboard()->setText(QString::fromLatin1(Joined(pasted, "\n").c_str()));
  QTest::keyClick(form.InputTxt, Qt::Key_V, Qt::ControlModifier);
  ExpectReadOnlyView(true);
  const std::vector<Bytes> lines = InputLines(form);
  ASSERT_EQ(lines.size(), pasted.size() + 2);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], "ab" + pasted.front());
  EXPECT_EQ(lines[2], pasted[1]);
  EXPECT_EQ(lines[lines.size() - 3], pasted[pasted.size() - 2]);
  EXPECT_EQ(lines[lines.size() - 2], pasted.back() + "cd");
  EXPECT_EQ(lines.back(), "last");

  // Read only: no Cut, Paste or Delete; Copy once there is a selection; Undo the paste.
  EXPECT_FALSE(form.EditCut1->isEnabled());
  EXPECT_FALSE(form.EditPaste1->isEnabled());
  EXPECT_FALSE(form.EditDelete1->isEnabled());
  EXPECT_FALSE(form.EditCopy1->isEnabled());
  EXPECT_TRUE(form.EditSelectAll1->isEnabled());
  EXPECT_TRUE(form.EditUndo1->isEnabled());
  form.EditSelectAll1->trigger();
  EXPECT_TRUE(form.EditCopy1->isEnabled());
  EXPECT_FALSE(form.EditCut1->isEnabled());

  QTest::keyClick(form.LargeInputTxt, Qt::Key_Z, Qt::ControlModifier);
  ExpectReadOnlyView(false);
  EXPECT_EQ(form.InputTxt->TextBytes(), before);
  EXPECT_TRUE(form.InputTxt->hasFocus());
  EXPECT_EQ(form.InputTxt->textCursor().selectedText(), QString::fromUtf8("あ"))
      << "the selection the paste replaced is back";
}

TEST_F(LargeInput, KeysThatWouldTypeChangeNothingAndTheBarSaysWhy) {
  TMainForm& form = *form_;
  const std::vector<Bytes> lines = SampleLines(500);
  Open(WriteInput(Joined(lines)));
  ASSERT_TRUE(form.LargeInput());
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  form.LargeInputTxt->setFocus();
  QTest::keyClicks(form.LargeInputTxt, QStringLiteral("typed"));
  for (const auto& [key, modifiers] :
       std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Backspace, Qt::NoModifier},
                                                              {Qt::Key_Delete, Qt::NoModifier},
                                                              {Qt::Key_V, Qt::ControlModifier},
                                                              {Qt::Key_X, Qt::ControlModifier},
                                                              {Qt::Key_Z, Qt::ControlModifier}}) {
    QTest::keyClick(form.LargeInputTxt, key, modifiers);
  }
  EXPECT_EQ(InputLines(form), lines);
  EXPECT_TRUE(form.LargeInput());
  EXPECT_NE(form.LargeInputMessage->text(), kReadOnlyMessage);
  EXPECT_TRUE(form.LargeInputMessage->font().bold());

  // Moving and selecting work as in the output; Copy gives the lines' exact bytes.
  QTest::keyClick(form.LargeInputTxt, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(form.LargeInputTxt->Caret().line, lines.size() - 1);
  QTest::keyClick(form.LargeInputTxt, Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(form.LargeInputTxt, Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_TRUE(form.EditCopy1->isEnabled());
  form.EditCopy1->trigger();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  const QByteArray exact = copied->data(QStringLiteral("application/x-quelbrin-cp932"));
  EXPECT_FALSE(exact.isEmpty());
  EXPECT_NE(exact.toStdString().find(lines[lines.size() - 2]), std::string::npos);
}

TEST_F(LargeInput, EditAnywayMovesTheTextIntoTheEditorUnlessCancelled) {
  TMainForm& form = *form_;
  const std::vector<Bytes> lines = SampleLines(3000);
  Open(WriteInput(Joined(lines)));
  ASSERT_TRUE(form.LargeInput());

  form.SetRunning(true);
  EXPECT_FALSE(form.LargeInputEdit->isEnabled()) << "not while a run goes";
  form.SetRunning(false);
  ASSERT_TRUE(form.LargeInputEdit->isEnabled());

  bool sawProgress = false;
  QTimer::singleShot(0, &form, [&] {
    if (auto* progress = form.findChild<QProgressDialog*>()) {
      sawProgress = true;
      progress->cancel();
    }
  });
  QTest::mouseClick(form.LargeInputEdit, Qt::LeftButton);
  EXPECT_TRUE(sawProgress);
  ExpectReadOnlyView(true);
  EXPECT_EQ(InputLines(form), lines);
  EXPECT_EQ(form.InputTxt->LineCount(), 0) << "the editor gives back what it had taken";

  QTest::mouseClick(form.LargeInputEdit, Qt::LeftButton);
  ExpectReadOnlyView(false);
  EXPECT_FALSE(form.InputTxt->DisplayPending());
  EXPECT_EQ(InputLines(form), lines);
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "the history of an opened file starts here";
  QTest::keyClick(form.InputTxt, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(form.InputTxt, QStringLiteral("x"));
  EXPECT_EQ(form.InputTxt->LineBytes(0), "x" + lines[0]) << "editable now";
  EXPECT_TRUE(messages_.empty());
}

// The bar's button has a key of its own: sharing the Edit menu's Alt+E, the key only moved the
// focus between the two and opened neither.
TEST_F(LargeInput, AltKeysOpenTheEditMenuAndPressEditAnyway) {
  TMainForm& form = *form_;
  Open(WriteInput(Joined(SampleLines(3000))));
  ASSERT_TRUE(form.LargeInput());
  auto* menu = form.findChild<QMenu*>(QStringLiteral("MenuEdit"));
  ASSERT_NE(menu, nullptr);
  form.LargeInputTxt->setFocus();
  QTest::keyClick(form.LargeInputTxt, Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  EXPECT_TRUE(form.LargeInput());

  QApplication::setActiveWindow(form_.get());
  form.LargeInputTxt->setFocus();
  QTest::keyClick(form.LargeInputTxt, Qt::Key_W, Qt::AltModifier);
  // A button's key shows the button pressed for a moment before it acts.
  for (int wait = 0; wait < 100 && form.LargeInput(); ++wait) QTest::qWait(10);
  QApplication::setActiveWindow(form_.get());
  ExpectReadOnlyView(false);
}

// Edit anyway after a paste keeps the way back to the text before it: cancelled, the view and
// its Undo stay as they were; done, Undo in the editor goes back past the editor's own edits
// to that text, byte for byte.
TEST_F(LargeInput, EditAnywayAfterAPasteKeepsTheUndoOfThePaste) {
  TMainForm& form = *form_;
  const Bytes before = "first\r\nraw \x82\xA0\xFF\x80\r\nlast";
  const auto paste = [&] {
    form.InputTxt->SetTextBytes(before);
    form.InputTxt->setFocus();
    Paste(SampleLines(3000, false));
    ASSERT_TRUE(form.LargeInput());
  };
  paste();
  const std::vector<Bytes> pasted = InputLines(form);
  QTimer::singleShot(0, &form, [&] {
    if (auto* progress = form.findChild<QProgressDialog*>()) progress->cancel();
  });
  EditAnyway();
  ExpectReadOnlyView(true);
  EXPECT_EQ(InputLines(form), pasted);
  form.LargeInputTxt->setFocus();
  ASSERT_TRUE(form.EditUndo1->isEnabled());
  form.EditUndo1->trigger();
  ExpectReadOnlyView(false);
  EXPECT_EQ(form.InputTxt->TextBytes(), before) << "after a cancelled Edit anyway";

  const std::pair<const char*, std::function<void()>> undos[] = {
      {"Ctrl+Z", [&] { QTest::keyClick(form.InputTxt, Qt::Key_Z, Qt::ControlModifier); }},
      {"the Undo command", [&] { form.EditUndo1->trigger(); }},
  };
  for (const auto& [name, undo] : undos) {
    SCOPED_TRACE(name);
    paste();
    EditAnyway();
    ExpectReadOnlyView(false);
    ASSERT_EQ(InputLines(form), pasted);
    QTest::keyClick(form.InputTxt, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form.InputTxt, QStringLiteral("x"));
    undo();
    EXPECT_EQ(InputLines(form), pasted) << "the editor's own edit goes first";
    EXPECT_TRUE(form.EditUndo1->isEnabled());
    undo();
    EXPECT_EQ(form.InputTxt->TextBytes(), before);
    EXPECT_FALSE(form.EditUndo1->isEnabled());
    undo();
    EXPECT_EQ(form.InputTxt->TextBytes(), before);
  }
  paste();
  EditAnyway();
  Open(WriteInput("small\r\nfile"));
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "a file opened into the editor starts afresh";
  EXPECT_TRUE(messages_.empty());
}

// A run marks the lines of its errors red in the view's gutter, as the editor marks its own,
// and F8 is enabled; both last until the next run or until the view's text is replaced.
TEST_F(LargeInput, ErrorLinesAreMarkedUntilTheNextRunOrOtherText) {
  const struct {
    const char* name;
    bool keeps;
    std::function<void()> change;
  } changes[] = {
      {"moving the caret", true, [this] { QTest::keyClick(form_->LargeInputTxt, Qt::Key_Down); }},
      {"a run stopped at once", false,
       [this] {
         QTimer::singleShot(0, form_.get(), [this] { form_->ActionStop->trigger(); });
         form_->ActionConv->trigger();
       }},
      {"open", false, [this] { Open(WriteInput(Joined(SampleLines(600)))); }},
      {"drop", false, [this] { DropText(*form_, Joined(SampleLines(600, false))); }},
      {"undo and paste", false,
       [this] {
         form_->LargeInputTxt->setFocus();
         form_->EditUndo1->trigger();
         Paste(LinesWithErrors());
       }},
      {"clear", false, [this] { form_->ActionClear->trigger(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    form_->ActionClearExecute();
    form_->InputTxt->setFocus();
    Paste(LinesWithErrors());
    ASSERT_TRUE(form_->LargeInput());
    form_->ActionConv->trigger();
    ASSERT_EQ(form_->LargeInputTxt->MarkedLines(), kErrorLines);
    EXPECT_EQ(RedLines(*form_->LargeInputTxt), std::vector<std::size_t>{450}) << "the last shown";
    EXPECT_TRUE(form_->FileNextError1->isEnabled());
    c.change();
    EXPECT_EQ(form_->LargeInputTxt->MarkedLines().empty(), !c.keeps);
    EXPECT_EQ(RedLines(*form_->LargeInputTxt).empty(), !c.keeps);
    EXPECT_EQ(form_->FileNextError1->isEnabled(), c.keeps);
  }
}

// F8 goes round the marks of the pane that shows the input, and is enabled exactly while that
// pane has marks; Edit anyway takes the view's marks into the editor with its text.
TEST_F(LargeInput, NextErrorLineGoesRoundTheMarksOfTheShownPane) {
  TMainForm& form = *form_;
  form.InputTxt->SetLines({"ok", "%G1"});
  form.ActionConv->trigger();
  ASSERT_EQ(form.InputTxt->MarkedLines(), std::vector<int>{1});
  ASSERT_TRUE(form.FileNextError1->isEnabled());
  form.InputTxt->setFocus();
  form.InputTxt->selectAll();
  Paste(LinesWithErrors());
  ASSERT_TRUE(form.LargeInput());
  EXPECT_FALSE(form.FileNextError1->isEnabled()) << "the editor's marks are behind the view";
  form.LargeInputTxt->setFocus();
  form.EditUndo1->trigger();
  ASSERT_FALSE(form.LargeInput());
  EXPECT_TRUE(form.FileNextError1->isEnabled()) << "the editor's marks are back in sight";

  form.InputTxt->selectAll();
  Paste(LinesWithErrors());
  form.ActionConv->trigger();
  ASSERT_EQ(form.LargeInputTxt->MarkedLines(), kErrorLines);
  const struct {
    std::size_t from;
    std::size_t to;
  } kCases[] = {{0, 2}, {2, 450}, {200, 450}, {450, 2}, {599, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.from);
    form.LargeInputTxt->SetSelection({c.from, 1}, {c.from, 1});
    form.OutputTxt->setFocus();  // the command serves the input from either pane
    QTest::keyClick(form.OutputTxt, Qt::Key_F8);
    EXPECT_EQ(form.LargeInputTxt->Caret(), (LineView::Position{c.to, 0}));
    EXPECT_FALSE(form.LargeInputTxt->HasSelection());
    EXPECT_EQ(QApplication::focusWidget(), form.LargeInputTxt);
    const std::vector<std::size_t> red = RedLines(*form.LargeInputTxt);
    EXPECT_NE(std::find(red.begin(), red.end(), c.to), red.end()) << "on screen, marked";
  }

  EditAnyway();
  ASSERT_FALSE(form.LargeInput());
  EXPECT_EQ(form.InputTxt->MarkedLines(), (std::vector<int>{2, 450}));
  EXPECT_TRUE(form.FileNextError1->isEnabled());
  form.InputTxt->MoveCaretToLine(3);
  QTest::keyClick(form.InputTxt, Qt::Key_F8);
  EXPECT_EQ(form.InputTxt->textCursor().blockNumber(), 450);
}

// Convert, Clear, Open and a drop act on the read-only input as on the editor; the output of a
// file just above the size is the command's, byte for byte.
TEST_F(LargeInput, CommandsReadTheReadOnlyInputAndConvertAsTheCommandDoes) {
  TMainForm& form = *form_;
  Bytes input;
  for (const Bytes& line : SampleLines(400)) input += line + (input.size() % 3 ? "\r\n" : "\n");
  input += "lone CR\rnul \0 inside\r\n"s;
  ASSERT_GT(input.size(), kLimit);
  const QString path = WriteInput(input);
  Open(path);
  ASSERT_TRUE(form.LargeInput());
  form.ActionConv->trigger();
  const QString saved = dir_.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(saved);

  QProcess decode;
  decode.start(QString::fromUtf8(QUELBRIN_DECODE),
               {QStringLiteral("--window-rules"), QStringLiteral("--encoding=cp932"), path});
  ASSERT_TRUE(decode.waitForFinished(30000));
  QByteArray expected = decode.readAllStandardOutput();
  ASSERT_TRUE(expected.endsWith('\n'));
  expected.chop(1);
  expected.replace("\n", "\r\n");
  EXPECT_EQ(quelbrin::test::ReadFile(saved.toStdString()), expected.toStdString());
  EXPECT_GT(form.OutputTxt->LineCount(), 300u) << "lines of bytes that read as no code go";
  EXPECT_TRUE(messages_.empty());

  form.ActionClear->trigger();
  ExpectReadOnlyView(false);
  EXPECT_EQ(form.InputLineCount(), 0);
  EXPECT_FALSE(form.ActionClear->isEnabled());

  DropText(form, Joined(std::vector<Bytes>(600, "dropped")));
  ExpectReadOnlyView(true);
  Open(WriteInput("small\r\nfile", "small.txt"));
  ExpectReadOnlyView(false);
  EXPECT_EQ(InputLines(form), (std::vector<Bytes>{"small", "file"}));
  DropText(form, Joined(std::vector<Bytes>(600, "dropped")));
  DropText(form, "small drop");
  ExpectReadOnlyView(false);
  EXPECT_EQ(InputLines(form), std::vector<Bytes>{"small drop"});
}

}  // namespace
