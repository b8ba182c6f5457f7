// The main window with its real controls, offscreen: start-up from the settings file,
// the commands, the host side of the conversion run, files and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "AppErrors.h"
#include "Main.h"
#include "QtBytes.h"
#include "TextEditor.h"
#include "conversion_run.h"
#include "file_errors.h"
#include "line_split.h"
#include "settings_path.h"
#include "test_files.h"
#include "unprivileged.h"

using quelbrin::Bytes;

namespace {

Bytes ReadFile(const QString& path) { return quelbrin::test::ReadFile(path.toStdString()); }
using quelbrin::test::WriteFile;

std::vector<Bytes> Lines(TextEditor* editor) {
  std::vector<Bytes> lines;
  for (int i = 0; i < editor->LineCount(); ++i) lines.push_back(editor->LineBytes(i));
  return lines;
}

const QString kStatusUtf8 = QStringLiteral("文字コード：UTF-8");

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    quelbrin::UseSettingsFile(ini_);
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
    quelbrin::UseSettingsFile({});
  }
  TMainForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TMainForm>();
      form_->show();
      QApplication::processEvents();
    }
    return *form_;
  }

  QWidget* Panel(const char* name) { return form_->findChild<QWidget*>(QString::fromLatin1(name)); }

  const quelbrin::test::TempFolder folder_;
  const std::string ini_ = folder_ / "quelbrin.ini";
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

TEST_F(MainWindow, ClosingWithAnUnwritableSettingsFileClosesAfterTheErrorBox) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> obstruct;
  } cases[] = {
      {"a folder in the file's place", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a file without write bits",
       [](const std::string& p) {
         WriteFile(p, "[Form]\r\nTop=1\r\n");
         ::chmod(p.c_str(), 0444);
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(ini_);
    c.obstruct(ini_);
    messages_.clear();
    TMainForm& form = Form();
    EXPECT_TRUE(form.close()) << c.what;
    EXPECT_FALSE(form.isVisible()) << c.what;
    ASSERT_EQ(messages_.size(), 1u) << c.what;
    EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
    EXPECT_EQ(messages_[0].second, QString::fromStdString(ini_) + QStringLiteral(" に書き込めません.")) << c.what;
    form_.reset();
  }
}

TEST_F(MainWindow, UnreadableSettingsFileAppliesNothing) {
  std::filesystem::create_symlink("/proc/self/mem", ini_);
  TMainForm& form = Form();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].second.endsWith(QStringLiteral(" は開けません."))) << messages_[0].second.toStdString();
  EXPECT_EQ(form.size(), QSize(415, 353));
  EXPECT_EQ(Panel("Panel1")->height(), 125);
  EXPECT_FALSE(form.testAttribute(Qt::WA_Moved));
  EXPECT_TRUE(form.InputTxt->WordWrap());
  EXPECT_EQ(form.OutputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(quelbrin::PreferredCode, "") << "left unset until the options are confirmed";
}

TEST_F(MainWindow, SettingsBeyondTheScreenAreBoundedAndNeverOverflow) {
  WriteFile(ini_, "[Form]\r\nTop=-2147483648\r\nLeft=2147483647\r\nHeight=2147483647\r\nWidth=2147483647\r\n");
  TMainForm& form = Form();
  EXPECT_EQ(form.pos(), QPoint(32767, -32768)) << "off-screen stays off-screen, within range";
  EXPECT_EQ(form.size(), form.screen()->virtualGeometry().size());
  form.hide();
  form_.reset();

  WriteFile(ini_, "[Form]\r\nHeight=-5\r\nWidth=10\r\n");
  EXPECT_EQ(Form().size(), QSize(326, 300)) << "the window's minimum size holds";
}

TEST_F(MainWindow, UpperPaneHeightIsAppliedAsReadAndComesBackUntouched) {
  const struct {
    const char* stored;
    int shown;    // when the window has room for it; -1: all the window has, less 1
    int written;  // on closing
  } cases[] = {
      {"150", 150, 150},
      {"5", 5, 5},
      {"0", 1, 0},  // the splitter shows at least a pixel of a pane
      {"5000", -1, 5000},
      {"-7", 1, 0},
      {"99999", -1, 32767},
  };
  for (const auto& c : cases) {
    WriteFile(ini_, std::string("[Form]\r\nSplitter=") + c.stored + "\r\n");
    TMainForm& form = Form();
    const int both = Panel("Panel1")->height() + Panel("Panel2")->height();
    EXPECT_EQ(Panel("Panel1")->height(), c.shown >= 0 ? c.shown : both - 1) << c.stored;
    form.resize(form.width(), form.height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(Panel("Panel1")->height(), c.shown >= 0 ? c.shown : both + 50 - 1) << c.stored << ": grown window";
    ASSERT_TRUE(form.close());
    EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("\r\nSplitter=" + std::to_string(c.written) + "\r\n"),
              std::string::npos)
        << c.stored;
    form_.reset();
  }
}

TEST_F(MainWindow, DraggingTheSplitterKeepsBothPanesAtLeast100High) {
  WriteFile(ini_, "[Form]\r\nSplitter=20\r\n");
  TMainForm& form = Form();
  auto* splitter = form.findChild<QSplitter*>(QStringLiteral("Splitter1"));
  const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
  for (const auto& [dragged, kept] : {std::pair{30, 100}, std::pair{total - 10, total - 100}, std::pair{140, 140}}) {
    splitter->setSizes({dragged, total - dragged});
    emit splitter->splitterMoved(dragged, 1);  // what a drag of the handle reports
    EXPECT_EQ(Panel("Panel1")->height(), kept) << dragged;
  }
  ASSERT_TRUE(form.close());
  EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("\r\nSplitter=140\r\n"), std::string::npos);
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

TEST_F(MainWindow, CopyingTheOutputRightAfterALongRunTakesEveryLine) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  std::vector<Bytes> input;
  for (int i = 0; i < 30000; ++i) input.push_back("line%20" + std::to_string(i));
  form.InputTxt->SetLines(input);
  form.ActionConv->trigger();
  ASSERT_TRUE(form.OutputTxt->DisplayPending()) << "the display is still catching up";

  form.OutputTxt->setFocus();
  form.EditSelectAll1->trigger();
  form.EditCopy1->trigger();
  const QStringList copied = QApplication::clipboard()->text().split(u'\n');
  ASSERT_EQ(copied.size(), 30000);
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));
}

}  // namespace
