// The main window with its real controls, offscreen: start-up from the settings file,
// the commands, the host side of the conversion run, files and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "AppErrors.h"
#include "Main.h"
#include "QtBytes.h"
#include "TextEditor.h"
#include "conversion_run.h"
#include "line_split.h"
#include "settings_path.h"
#include "test_files.h"

using quelbrin::Bytes;

namespace {

Bytes ReadFile(const QString& path) { return quelbrin::test::ReadFile(path.toStdString()); }
using quelbrin::test::WriteFile;

std::vector<Bytes> Lines(TextEditor* editor) {
  std::vector<Bytes> lines;
  for (int i = 0; i < editor->LineCount(); ++i) lines.push_back(editor->LineBytes(i));
  return lines;
}

// The editor that holds the keyboard focus, if one does.
TextEditor* EditorOfFocus(TMainForm& form) {
  QWidget* focus = QApplication::focusWidget();
  for (TextEditor* editor : {form.InputTxt, form.OutputTxt}) {
    if (focus && (focus == editor || editor->isAncestorOf(focus))) return editor;
  }
  return nullptr;
}

const QString kStatusUtf8 = QStringLiteral("文字コード：UTF-8");

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = quelbrin::SettingsFilePath();
    RemoveSettings();
    quelbrin::PreferredCode.clear();
    quelbrin::ConvertBackslashX = false;
    quelbrin::SetMessageHandler([this](quelbrin::MessageKind kind, const QString& text) {
      messages_.push_back({kind, text});
    });
  }
  void TearDown() override {
    quelbrin::SetMessageHandler({});
    if (form_) {
      form_->hide();
      form_.reset();
    }
    RemoveSettings();
  }
  void RemoveSettings() {
    QDir(QString::fromStdString(ini_)).removeRecursively();
    QFile::remove(QString::fromStdString(ini_));
  }
  TMainForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TMainForm>();
      form_->show();
      QApplication::processEvents();
    }
    return *form_;
  }

  std::string ini_;
  std::unique_ptr<TMainForm> form_;
  std::vector<std::pair<quelbrin::MessageKind, QString>> messages_;
};

TEST_F(MainWindow, FirstStartWithoutSettingsFile) {
  TMainForm& form = Form();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quelbrin"));
  EXPECT_EQ(form.size(), QSize(415, 353));
  EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Panel1"))->height(), 125);
  EXPECT_EQ(form.InputTxt->LineCount(), 0);
  EXPECT_EQ(form.OutputTxt->LineCount(), 0);
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_FALSE(form.ActionStop->isEnabled());
  EXPECT_FALSE(form.ActionClear->isEnabled());
  EXPECT_TRUE(form.InputTxt->WordWrap());
  EXPECT_TRUE(form.OutputTxt->WordWrap());
  EXPECT_EQ(form.InputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(form.OutputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(quelbrin::PreferredCode, "EUC-JP");
  EXPECT_FALSE(quelbrin::ConvertBackslashX);
  EXPECT_TRUE(form.OutputTxt->isReadOnly());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(ini_))) << "no file is created at start";
  EXPECT_FALSE(form.testAttribute(Qt::WA_Moved)) << "the window system places the window";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindow, AppliesSettingsFileAtStart) {
  WriteFile(ini_,
            "[Form]\r\nTop=40\r\nLeft=30\r\nHeight=420\r\nWidth=500\r\nSplitter=150\r\n"
            "[Font]\r\nName=IPAGothic\r\nSize=14\r\n"
            "[Options]\r\nLinefeed=0\r\nURLhighlight=0\r\nCodePriority=0\r\nLinkChecker=1\r\n");
  TMainForm& form = Form();
  EXPECT_EQ(form.pos(), QPoint(30, 40));
  EXPECT_EQ(form.size(), QSize(500, 420));
  EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Panel1"))->height(), 150);
  for (TextEditor* editor : {form.InputTxt, form.OutputTxt}) {
    EXPECT_EQ(editor->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(editor->font().pointSize(), 14);
    EXPECT_FALSE(editor->WordWrap());
    EXPECT_EQ(editor->Highlighter(), nullptr);
  }
  EXPECT_EQ(quelbrin::PreferredCode, "Shift_JIS");
  EXPECT_TRUE(quelbrin::ConvertBackslashX);
}

TEST_F(MainWindow, ClearFollowsTheInput) {
  TMainForm& form = Form();
  form.InputTxt->setFocus();
  QTest::keyClicks(form.InputTxt, QStringLiteral("a"));
  EXPECT_TRUE(form.ActionClear->isEnabled());
  QTest::keyClick(form.InputTxt, Qt::Key_Backspace);
  EXPECT_FALSE(form.ActionClear->isEnabled()) << "one empty line counts as empty";
  QTest::keyClick(form.InputTxt, Qt::Key_Return);
  EXPECT_TRUE(form.ActionClear->isEnabled()) << "two empty lines do not";

  form.OutputTxt->AppendLine("x");
  form.ActionClear->trigger();
  EXPECT_EQ(form.InputTxt->LineCount(), 0);
  EXPECT_EQ(form.OutputTxt->LineCount(), 0);
  EXPECT_FALSE(form.ActionClear->isEnabled());
}

TEST_F(MainWindow, ConvertShowsStatusAndProgressThenReturnsToIdle) {
  TMainForm& form = Form();
  form.InputTxt->SetLines({"q=%E3%81%82%E3%81%84", "", "abc"});
  bool sawProgress = false;
  QRect progressGeometry;
  bool running = false;
  QTimer::singleShot(0, &form, [&] {
    sawProgress = form.ProgressBar1 != nullptr;
    if (sawProgress) progressGeometry = form.ProgressBar1->geometry();
    running = !form.ActionConv->isEnabled() && form.ActionStop->isEnabled();
  });
  form.ActionConv->trigger();
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(running);
  const int half = form.statusBar()->width() / 2;
  EXPECT_EQ(progressGeometry, QRect(half + 2, 2, half - 12, form.statusBar()->height() - 2));
  EXPECT_EQ(form.ProgressBar1, nullptr);
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_FALSE(form.ActionStop->isEnabled());
  EXPECT_EQ(Lines(form.OutputTxt), (std::vector<Bytes>{"q=\x82\xa0\x82\xa2", "", "abc"}));
  EXPECT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII"));
}

TEST_F(MainWindow, CtrlEnterConvertsWithoutInsertingABreak) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  form.InputTxt->setFocus();
  form.InputTxt->SetLines({"%E3%81%82%E3%81%84"});
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    form.OutputTxt->EmptyCompletely();
    QTest::keyClick(form.InputTxt, key, Qt::ControlModifier);
    EXPECT_EQ(form.InputTxt->LineCount(), 1);
    EXPECT_EQ(Lines(form.OutputTxt), std::vector<Bytes>{"\x82\xa0\x82\xa2"});
    EXPECT_EQ(form.StatusText(), kStatusUtf8);
  }
}

TEST_F(MainWindow, EmptyInputWarns) {
  TMainForm& form = Form();
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::Warning);
  EXPECT_EQ(messages_[0].second, QStringLiteral("入力欄が空です。"));
  EXPECT_TRUE(form.ActionConv->isEnabled());
}

TEST_F(MainWindow, CutShortEscapeIsShownInTheErrorBox) {
  TMainForm& form = Form();
  form.InputTxt->SetLines({"a", "b%4", "c"});
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
  EXPECT_EQ(messages_[0].second, QStringLiteral("URL 表記用エンコード（%XX）文字列のエラー：位置 - 2."));
  EXPECT_EQ(Lines(form.OutputTxt), std::vector<Bytes>{"a"});
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_EQ(form.ProgressBar1, nullptr);
}

TEST_F(MainWindow, StopAndClearDuringARun) {
  TMainForm& form = Form();
  form.InputTxt->SetLines({"a", "b", "c", "d"});
  form.InputTxtChange();
  QTimer::singleShot(0, &form, [&] { form.ActionStop->trigger(); });
  form.ActionConv->trigger();
  EXPECT_EQ(Lines(form.OutputTxt), std::vector<Bytes>{"a"});
  EXPECT_FALSE(quelbrin::StopRequested);
  EXPECT_TRUE(form.ActionConv->isEnabled());

  QTimer::singleShot(0, &form, [&] { form.ActionClear->trigger(); });
  form.ActionConv->trigger();
  // The cleared input reads as empty lines; the run appends them to the emptied output.
  EXPECT_EQ(Lines(form.OutputTxt), (std::vector<Bytes>{"", "", ""}));
}

TEST_F(MainWindow, OpenKeepsEveryByteAndEmptiesOutput) {
  TMainForm& form = Form();
  QTemporaryDir dir;
  Bytes data;
  for (int line = 0; line < 256; ++line) {
    for (int i = 0; i < 256; ++i) data.push_back(static_cast<char>((line + i) & 0xFF));
  }
  data += "\xED\x40\x87\x90\r\n";
  const QString path = dir.filePath(QStringLiteral("all.txt"));
  WriteFile(path.toStdString(), data);

  form.InputTxt->SetLines({"%41"});
  form.ActionConv->trigger();
  ASSERT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII"));

  form.FileOpen1Accept(path);
  EXPECT_EQ(Lines(form.InputTxt), quelbrin::SplitLoadedLines(data));
  EXPECT_EQ(form.InputTxt->LineBytes(form.InputTxt->LineCount() - 1), "") << "a trailing break adds an empty line";
  EXPECT_EQ(form.OutputTxt->LineCount(), 0);
  EXPECT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII")) << "status is left alone";
  EXPECT_TRUE(form.ActionClear->isEnabled());
}

TEST_F(MainWindow, OpenFailureLeavesEverythingAsItWas) {
  TMainForm& form = Form();
  form.InputTxt->SetLines({"kept"});
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.txt"));
  try {
    form.FileOpen1Accept(missing);
    ADD_FAILURE() << "no error";
  } catch (const quelbrin::EFOpenError& e) {
    const QString text = quelbrin::ToQString(e.Message());
    EXPECT_TRUE(text.startsWith(QStringLiteral("ファイル \"") + missing + QStringLiteral("\". "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" は開けません"))) << text.toStdString();
  }
  EXPECT_EQ(Lines(form.InputTxt), std::vector<Bytes>{"kept"});
}

TEST_F(MainWindow, SaveAsWritesOutputBytesJoinedByCrLf) {
  TMainForm& form = Form();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(path);
  EXPECT_EQ(ReadFile(path), "") << "an empty output gives an empty file";

  form.InputTxt->SetLines({"%82%A0", "", "a%0Db%80"});
  form.ActionConv->trigger();
  form.FileSaveAs1Accept(path);
  EXPECT_EQ(ReadFile(path), Bytes("\x82\xa0\r\n\r\na\rb\x80"));

  // A failed save reports the path and leaves the old file whole.
  const QString blocked = dir.filePath(QStringLiteral("sub"));
  QDir().mkpath(blocked);
  EXPECT_THROW(form.FileSaveAs1Accept(blocked), quelbrin::EFCreateError);
  EXPECT_EQ(ReadFile(path), Bytes("\x82\xa0\r\n\r\na\rb\x80"));
}

TEST_F(MainWindow, ClosingWritesFormSection) {
  TMainForm& form = Form();
  form.move(20, 30);
  form.resize(480, 400);
  EXPECT_TRUE(form.close());
  const Bytes text = ReadFile(QString::fromStdString(ini_));
  const std::string expected = "[Form]\r\nTop=30\r\nLeft=20\r\nHeight=400\r\nWidth=480\r\nSplitter=" +
                               std::to_string(form.findChild<QWidget*>(QStringLiteral("Panel1"))->height()) + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(MainWindow, FailedSettingsWriteKeepsWindowOpen) {
  TMainForm& form = Form();
  QDir().mkpath(QString::fromStdString(ini_));  // a folder where the settings file must go
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
  EXPECT_TRUE(messages_[0].second.endsWith(QStringLiteral(" に書き込めません."))) << messages_[0].second.toStdString();
}

}  // namespace

namespace {

TEST_F(MainWindow, EditCommandsFollowTheFocusedEditor) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  form.InputTxt->SetLines({"abc"});
  form.OutputTxt->AppendLine("out");
  QApplication::processEvents();

  form.InputTxt->setFocus();
  QApplication::processEvents();
  form.InputTxt->selectAll();
  QApplication::processEvents();
  EXPECT_TRUE(form.EditCut1->isEnabled());
  EXPECT_TRUE(form.EditCopy1->isEnabled());
  EXPECT_TRUE(form.EditDelete1->isEnabled());
  EXPECT_TRUE(form.EditSelectAll1->isEnabled());
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "nothing typed yet";
  form.EditDelete1->trigger();
  EXPECT_EQ(form.InputTxt->TextBytes(), "");
  EXPECT_TRUE(form.EditUndo1->isEnabled());

  form.OutputTxt->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "the output is read-only";
  EXPECT_FALSE(form.EditPaste1->isEnabled());
  EXPECT_FALSE(form.EditCut1->isEnabled()) << "no selection";
  EXPECT_TRUE(form.EditSelectAll1->isEnabled());
}

TEST_F(MainWindow, ClosingDuringARunWritesFormAndLetsTheRunFinish) {
  TMainForm& form = Form();
  form.InputTxt->SetLines({"a", "b", "c"});
  QTimer::singleShot(0, &form, [&] { form.close(); });
  form.ActionConv->trigger();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Lines(form.OutputTxt), (std::vector<Bytes>{"a", "b", "c"})) << "the run is not stopped by closing";
  EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("[Form]\r\nTop="), std::string::npos);
}

}  // namespace

namespace {

class LongOutput : public MainWindow {
 protected:
  static constexpr int kLines = 30000;
  // Converts kLines lines and leaves the display still catching up, the output focused.
  TMainForm& Converted() {
    TMainForm& form = Form();
    QApplication::setActiveWindow(&form);
    std::vector<Bytes> input;
    for (int i = 0; i < kLines; ++i) input.push_back("line%20" + std::to_string(i));
    form.InputTxt->SetLines(input);
    form.ActionConv->trigger();
    form.OutputTxt->setFocus();
    return form;
  }
  static QStringList Copied(TMainForm& form) {
    QApplication::clipboard()->clear();
    form.EditCopy1->trigger();
    return QApplication::clipboard()->text().split(u'\n');
  }
};

TEST_F(LongOutput, ClicksKeysAndScrollingDoNotWaitForTheWholeDisplay) {
  TMainForm& form = Converted();
  ASSERT_TRUE(form.OutputTxt->DisplayPending());
  QWidget* viewport = form.OutputTxt->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
  QTest::keyClick(form.OutputTxt, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(form.OutputTxt, Qt::Key_Up, Qt::ShiftModifier);
  QWheelEvent wheel(viewport->rect().center(), viewport->mapToGlobal(viewport->rect().center()), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_TRUE(form.OutputTxt->DisplayPending()) << "the display takes the rest in slices, not at once";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.OutputTxt->DisplayPending(); }, 20000));
}

TEST_F(LongOutput, CopyAfterSelectAllTakesEveryLineWhileAndAfterTheDisplayCatchesUp) {
  TMainForm& form = Converted();
  ASSERT_TRUE(form.OutputTxt->DisplayPending()) << "the display is still catching up";
  form.EditSelectAll1->trigger();
  QStringList copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines);
  EXPECT_EQ(copied.front(), QStringLiteral("line 0"));
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));

  // The selection grows with the lines the display takes after it was made.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.OutputTxt->DisplayPending(); }, 20000));
  copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines);
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));
}

TEST_F(LongOutput, SelectionFromALineToTheEndTakesTheLinesNotShownYet) {
  TMainForm& form = Converted();
  ASSERT_TRUE(form.OutputTxt->DisplayPending());
  QTextCursor cursor(form.OutputTxt->document()->findBlockByNumber(2));
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  form.OutputTxt->setTextCursor(cursor);
  const QStringList copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines - 2);
  EXPECT_EQ(copied.front(), QStringLiteral("line 2"));
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));

  // A selection short of the end is what it shows.
  cursor.setPosition(0);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  form.OutputTxt->setTextCursor(cursor);
  EXPECT_EQ(Copied(form), QStringList{QStringLiteral("line 0")});

  // Save As writes every line whatever the display shows.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(path);
  const Bytes saved = ReadFile(path);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), kLines - 1);
  EXPECT_TRUE(saved.ends_with("\r\nline 29999"));
}

}  // namespace

namespace {

// Alt+E gives the focus to the menu bar; the commands must still serve the editor the user
// was in, enabled from it, and act on it when chosen by their accelerator.
TEST_F(MainWindow, EditMenuFromTheKeyboardServesTheEditorThatHadTheFocus) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  auto* menu = form.findChild<QMenu*>(QStringLiteral("MenuEdit"));
  ASSERT_NE(menu, nullptr);
  form.OutputTxt->AppendLine("output");
  form.OutputTxt->ShowAllLines();

  struct Case {
    TextEditor* editor;
    const char* typed;
    QString copied;
    bool writable;
  };
  for (const Case& c : {Case{form.InputTxt, "input", QStringLiteral("input"), true},
                        Case{form.OutputTxt, "", QStringLiteral("output"), false}}) {
    SCOPED_TRACE(c.writable ? "input" : "output");
    QApplication::clipboard()->clear();
    c.editor->setFocus();
    QTest::keyClicks(c.editor, c.typed);
    QTest::keyClick(c.editor, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(c.editor, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(EditorOfFocus(form), nullptr) << "the menu has the focus";
    EXPECT_EQ(form.EditUndo1->isEnabled(), c.writable);
    EXPECT_TRUE(form.EditCut1->isEnabled());
    EXPECT_TRUE(form.EditCopy1->isEnabled());
    EXPECT_TRUE(form.EditDelete1->isEnabled());
    EXPECT_TRUE(form.EditSelectAll1->isEnabled());
    QTest::keyClick(menu, Qt::Key_C);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
  }
  // Chosen from the keyboard menu, Delete removes the input's selection.
  form.InputTxt->setFocus();
  QTest::keyClick(form.InputTxt, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(form.InputTxt, Qt::Key_E, Qt::AltModifier);
  QTest::keyClick(menu, Qt::Key_D);
  EXPECT_EQ(form.InputTxt->TextBytes(), "");
}

}  // namespace
