// The main window with its real controls, offscreen: start-up from the settings file,
// the commands, the host side of the conversion run, files and closing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "engine/conversion_run.h"
#include "engine/cp932.h"
#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "engine/line_split.h"
#include "platform/file_errors.h"
#include "platform/settings_path.h"
#include "platform/system_error.h"
#include "tests/common/decode_output.h"
#include "tests/common/editor_lines.h"
#include "tests/common/mouse_input.h"
#include "tests/common/test_files.h"
#include "tests/common/unprivileged.h"
#include "tests/common/window_fixture.h"
#include "ui/AppErrors.h"
#include "ui/FileDialogs.h"
#include "ui/GoToLine.h"
#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/Main.h"
#include "ui/QtBytes.h"
#include "ui/options.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QProcess>

using quelbrin::Bytes;
using namespace std::string_literals;

namespace {

Bytes ReadFile(const QString& path) { return quelbrin::test::ReadFile(path.toStdString()); }
using quelbrin::test::Lines;
using quelbrin::test::SetInput;
using quelbrin::test::WriteFile;

// The pane that holds the keyboard focus, if one does.
QWidget* PaneOfFocus(TMainForm& form) {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* pane :
       {static_cast<QWidget*>(form.InputTxt), static_cast<QWidget*>(form.OutputTxt)}) {
    if (focus && (focus == pane || pane->isAncestorOf(focus))) return pane;
  }
  return nullptr;
}

// The output's lines joined by CR LF, as Save As writes them in Shift_JIS.
Bytes OutputText(TMainForm& form) {
  const std::vector<Bytes> lines = Lines(*form.OutputTxt);
  Bytes text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
  return text;
}

// The output's line `index`.
Bytes OutputLine(TMainForm& form, std::size_t index) {
  return Bytes(form.OutputTxt->Source()->Line(index));
}

const QString kStatusUtf8 = QStringLiteral("文字コード：UTF-8");

class MainWindow : public quelbrin::test::WindowFixture {
 protected:
  void SetUp() override { WindowFixture::SetUp(); }

  QWidget* Panel(const char* name) { return form_->findChild<QWidget*>(QString::fromLatin1(name)); }
};

TEST_F(MainWindow, FirstStartWithoutSettingsFile) {
  TMainForm& form = Form();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quelbrin"));
  EXPECT_EQ(form.size(), QSize(415, 353));
  EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Panel1"))->height(), 125);
  EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{""});
  EXPECT_TRUE(form.InputTxt->IsEditable());
  EXPECT_EQ(form.OutputTxt->LineCount(), 0u);
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_FALSE(form.ActionStop->isEnabled());
  EXPECT_FALSE(form.ActionClear->isEnabled());
  EXPECT_TRUE(form.InputTxt->WordWrap());
  EXPECT_TRUE(form.OutputTxt->WordWrap());
  EXPECT_EQ(form.InputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(form.OutputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(form.Host().PreferredCode, "EUC-JP");
  EXPECT_FALSE(form.Host().ConvertBackslashX);
  form.OutputTxt->setFocus();
  QTest::keyClicks(form.OutputTxt, QStringLiteral("typed"));
  EXPECT_EQ(form.OutputTxt->LineCount(), 0u) << "the output takes no typing";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(ini_))) << "no file is created at start";
  EXPECT_FALSE(form.testAttribute(Qt::WA_Moved)) << "the window system places the window";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindow, EachPaneIsNamedByItsLabelForScreenReaders) {
  TMainForm& form = Form();
  const std::pair<QWidget*, QString> panes[] = {{form.InputTxt, QStringLiteral("変換元：")},
                                                {form.OutputTxt, QStringLiteral("変換結果：")}};
  for (const auto& [pane, label] : panes) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), label);
  }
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
  auto expectApplied = [](const auto* pane) {
    EXPECT_EQ(pane->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(pane->font().pointSize(), 14);
    EXPECT_FALSE(pane->WordWrap());
    EXPECT_EQ(pane->Highlighter(), nullptr);
  };
  expectApplied(form.InputTxt);
  expectApplied(form.OutputTxt);
  EXPECT_EQ(form.Host().PreferredCode, "Shift_JIS");
  EXPECT_TRUE(form.Host().ConvertBackslashX);
}

// The layout names the command images; they come from the resources linked into the
// program, so a button drawn blank means the program went without them.
TEST_F(MainWindow, EveryToolbarButtonDrawsItsImage) {
  TMainForm& form = Form();
  const auto* toolbar = form.findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  int buttons = 0;
  for (QAction* action : toolbar->actions()) {
    if (action->isSeparator()) continue;
    ++buttons;
    EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << action->objectName().toStdString();
  }
  EXPECT_GT(buttons, 0);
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

  form.Host().AppendOutput("x", 0);
  form.ActionClear->trigger();
  EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{""});
  EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{0, 0}));
  EXPECT_FALSE(form.InputTxt->CanUndo()) << "Clear empties the history as Open does";
  EXPECT_EQ(form.OutputTxt->LineCount(), 0u);
  EXPECT_FALSE(form.ActionClear->isEnabled());
}

TEST_F(MainWindow, ConvertShowsStatusAndProgressThenReturnsToIdle) {
  TMainForm& form = Form();
  SetInput(form, {"q=%E3%81%82%E3%81%84", "", "abc"});
  bool sawProgress = false;
  QRect progressGeometry;
  bool running = false;
  QTimer::singleShot(0, &form, [&] {
    sawProgress = form.Host().ProgressBar() != nullptr;
    if (sawProgress) progressGeometry = form.Host().ProgressBar()->geometry();
    running = !form.ActionConv->isEnabled() && form.ActionStop->isEnabled();
  });
  form.ActionConv->trigger();
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(running);
  const int half = form.statusBar()->width() / 2;
  EXPECT_EQ(progressGeometry, QRect(half + 2, 2, half - 12, form.statusBar()->height() - 2));
  EXPECT_EQ(form.Host().ProgressBar(), nullptr);
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_FALSE(form.ActionStop->isEnabled());
  EXPECT_EQ(Lines(*form.OutputTxt), (std::vector<Bytes>{"q=\x82\xa0\x82\xa2", "", "abc"}));
  EXPECT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII"));
}

TEST_F(MainWindow, CtrlEnterConvertsWithoutInsertingABreak) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  form.InputTxt->setFocus();
  SetInput(form, {"%E3%81%82%E3%81%84"});
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    form.Host().ClearOutput();
    QTest::keyClick(form.InputTxt, key, Qt::ControlModifier);
    EXPECT_EQ(form.InputTxt->LineCount(), 1);
    EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"\x82\xa0\x82\xa2"});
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
  SetInput(form, {"a", "b%4", "c"});
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
  EXPECT_EQ(messages_[0].second,
            QStringLiteral("URL 表記用エンコード（%XX）文字列のエラー：位置 - 2."));
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"a"});
  EXPECT_TRUE(form.ActionConv->isEnabled());
  EXPECT_EQ(form.Host().ProgressBar(), nullptr);
}

// The line the caret is on, and whether that whole line is selected.
struct CaretLine {
  int line;
  bool wholeLineSelected;
};
CaretLine CaretOf(const LineView& view) {
  const LineView::Position caret = view.Caret();
  const LineView::Position anchor = view.Anchor();
  const auto [start, end] = std::minmax(anchor, caret);
  return {static_cast<int>(caret.line),
          start == LineView::Position{caret.line, 0} &&
              end == LineView::Position{caret.line, view.LineLength(caret.line)}};
}

struct ErrorLineCase {
  const char* name;
  std::vector<Bytes> input;
  std::vector<quelbrin::MessageKind> boxes;
  std::vector<int> errorLines;  // the line of each box, in order
};

class ErrorLine : public MainWindow, public ::testing::WithParamInterface<ErrorLineCase> {};

// Each box is shown with the caret where it was, and its line is selected once it is closed:
// the next box finds the previous one's line selected, and the last one's stays selected.
TEST_P(ErrorLine, IsSelectedOnceItsBoxIsClosed) {
  const ErrorLineCase& c = GetParam();
  TMainForm& form = Form();
  SetInput(form, c.input);
  std::vector<CaretLine> atBox;
  quelbrin::SetMessageHandler([&](quelbrin::MessageKind kind, const QString& text) {
    messages_.push_back({kind, text});
    atBox.push_back(CaretOf(*form.InputTxt));
  });
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), c.boxes.size());
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    EXPECT_EQ(messages_[i].first, c.boxes[i]) << i;
    const int before = i == 0 ? 0 : c.errorLines[i - 1];
    EXPECT_EQ(atBox[i].line, before) << i;
    EXPECT_EQ(atBox[i].wholeLineSelected, i > 0) << i;
  }
  const CaretLine after = CaretOf(*form.InputTxt);
  EXPECT_EQ(after.line, c.errorLines.back());
  EXPECT_TRUE(after.wholeLineSelected);
  EXPECT_EQ(form.InputTxt->MarkedLines(),
            std::vector<std::size_t>(c.errorLines.begin(), c.errorLines.end()));
}

using quelbrin::MessageKind;
const ErrorLineCase kErrorLines[] = {
    {"CutShortEscape", {"a", "b", "c%4", "d"}, {MessageKind::ErrorBox}, {2}},
    {"InvalidEscape", {"a", "%G1", "c"}, {MessageKind::Plain}, {1}},
    {"InvalidEscapesThenOneCutShort",
     {"%G1", "b", "%G2", "d%4", "e"},
     {MessageKind::Plain, MessageKind::Plain, MessageKind::ErrorBox},
     {0, 2, 3}},
};
INSTANTIATE_TEST_SUITE_P(MainWindow, ErrorLine, ::testing::ValuesIn(kErrorLines),
                         [](const auto& row) { return std::string(row.param.name); });

struct MarkClearingCase {
  const char* name;
  std::function<void(TMainForm&)> action;
  std::vector<std::size_t> marksAfter;
};

class ErrorMarks : public MainWindow, public ::testing::WithParamInterface<MarkClearingCase> {};

// The marks of the last run's errors stay until the next run, Clear or an edit of the input,
// and the command to the next of them is enabled exactly while there is one.
TEST_P(ErrorMarks, LastUntilTheNextRunClearOrAnEdit) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  form.InputTxt->setFocus();
  EXPECT_FALSE(form.FileNextError1->isEnabled());
  SetInput(form, {"ok", "%G1", "c", "%G2", "e"});
  form.InputTxtChange();
  form.ActionConv->trigger();
  ASSERT_EQ(form.InputTxt->MarkedLines(), (std::vector<std::size_t>{1, 3}));
  EXPECT_TRUE(form.FileNextError1->isEnabled());

  GetParam().action(form);
  EXPECT_EQ(form.InputTxt->MarkedLines(), GetParam().marksAfter);
  EXPECT_EQ(form.FileNextError1->isEnabled(), !GetParam().marksAfter.empty());
}

const MarkClearingCase kMarkClearings[] = {
    {"MovingTheCaretKeepsThem",
     [](TMainForm& form) { QTest::keyClick(form.InputTxt, Qt::Key_Down); },
     {1, 3}},
    {"ARunStoppedBeforeTheErrors",
     [](TMainForm& form) {
       QTimer::singleShot(0, &form, [&form] { form.ActionStop->trigger(); });
       form.ActionConv->trigger();
     },
     {}},
    {"ARunOfTheSameInputMarksOnlyItsOwn",
     [](TMainForm& form) {
       form.InputTxt->MarkLine(4);
       form.ActionConv->trigger();
     },
     {1, 3}},
    {"Clear", [](TMainForm& form) { form.ActionClear->trigger(); }, {}},
    {"Typing", [](TMainForm& form) { QTest::keyClicks(form.InputTxt, QStringLiteral("x")); }, {}},
    {"Deleting", [](TMainForm& form) { QTest::keyClick(form.InputTxt, Qt::Key_Delete); }, {}},
    {"ReplacingTheLines", [](TMainForm& form) { SetInput(form, {"a"}); }, {}},
};
INSTANTIATE_TEST_SUITE_P(MainWindow, ErrorMarks, ::testing::ValuesIn(kMarkClearings),
                         [](const auto& row) { return std::string(row.param.name); });

// F8 from each line of the input, with errors on lines 1 and 3.
TEST_F(MainWindow, NextErrorLineGoesToTheNextMarkAfterTheCaretAndWrapsAround) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  SetInput(form, {"ok", "%G1", "c", "%G2", "e"});
  form.ActionConv->trigger();
  ASSERT_EQ(form.InputTxt->MarkedLines(), (std::vector<std::size_t>{1, 3}));
  const struct {
    std::size_t from;
    std::size_t to;
  } kCases[] = {{0, 1}, {1, 3}, {2, 3}, {3, 1}, {4, 1}};
  for (const auto& c : kCases) {
    const int end = form.InputTxt->LineLength(c.from);
    form.InputTxt->SetSelection({c.from, end}, {c.from, end});
    form.OutputTxt->setFocus();  // the command serves the input from either pane
    QTest::keyClick(form.OutputTxt, Qt::Key_F8);
    EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{c.to, 0})) << "from " << c.from;
    EXPECT_FALSE(form.InputTxt->HasSelection()) << "from " << c.from;
    EXPECT_EQ(QApplication::focusWidget(), form.InputTxt) << "from " << c.from;
  }

  // Without marks the key does nothing.
  SetInput(form, {"ok", "c", "e"});
  form.InputTxt->SetSelection({2, 0}, {2, 0});
  QTest::keyClick(form.InputTxt, Qt::Key_F8);
  EXPECT_EQ(form.InputTxt->Caret().line, 2u);
}

TEST_F(MainWindow, StopAndClearDuringARun) {
  TMainForm& form = Form();
  SetInput(form, {"a", "b", "c", "d"});
  form.InputTxtChange();
  QTimer::singleShot(0, &form, [&] { form.ActionStop->trigger(); });
  form.ActionConv->trigger();
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"a"});
  EXPECT_FALSE(form.Host().StopRequested);
  EXPECT_TRUE(form.ActionConv->isEnabled());

  QTimer::singleShot(0, &form, [&] { form.ActionClear->trigger(); });
  form.ActionConv->trigger();
  // The cleared input reads as empty lines; the run appends them to the emptied output.
  EXPECT_EQ(Lines(*form.OutputTxt), (std::vector<Bytes>{"", "", ""}));
}

std::vector<Bytes> StoreLines(const quelbrin::text::LineStore& store) {
  std::vector<Bytes> lines;
  for (std::size_t k = 0; k < store.LineCount(); ++k) lines.emplace_back(store.Line(k));
  return lines;
}

// The output's line store holds what the output shows after a run, a stopped one included,
// and is emptied wherever the output is.
TEST_F(MainWindow, OutputLinesFollowTheOutput) {
  TMainForm& form = Form();
  SetInput(form, {"%82%A0", "", "a%0Db", "%E3%81%82"});
  form.InputTxtChange();
  form.ActionConv->trigger();
  EXPECT_EQ(StoreLines(form.OutputLines()), Lines(*form.OutputTxt));
  EXPECT_EQ(form.OutputLines().LineCount(), 4u);

  form.ActionConv->trigger();
  EXPECT_EQ(form.OutputLines().LineCount(), 4u) << "a second run starts afresh";

  QTimer::singleShot(0, &form, [&] { form.ActionStop->trigger(); });
  form.ActionConv->trigger();
  EXPECT_EQ(StoreLines(form.OutputLines()), std::vector<Bytes>{"\x82\xa0"});

  form.ActionClearExecute();
  EXPECT_EQ(form.OutputLines().LineCount(), 0u);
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

  SetInput(form, {"%41"});
  form.ActionConv->trigger();
  ASSERT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII"));

  form.FileOpen1Accept(path);
  EXPECT_EQ(Lines(*form.InputTxt), quelbrin::SplitLoadedLines(data));
  EXPECT_EQ(Lines(*form.InputTxt).back(), "") << "a trailing break adds an empty line";
  EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{0, 0})) << "Open starts at line 1";
  EXPECT_EQ(form.OutputTxt->LineCount(), 0u);
  EXPECT_EQ(form.StatusText(), QStringLiteral("文字コード：ASCII")) << "status is left alone";
  EXPECT_TRUE(form.ActionClear->isEnabled());
}

// Each failure is shown at once, with the system's reason from the one source, and the
// window keeps what it had.
TEST_F(MainWindow, OpenFailureLeavesEverythingAsItWas) {
  TMainForm& form = Form();
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir.filePath(QStringLiteral("huge"));
  {
    QFile file(huge);  // sparse: no disk space taken
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize((qint64{1} << 30) + 1));
  }
  const QString utf8Reason = QStringLiteral("通常のファイルではありません");
  const struct {
    QString path;
    QString reason;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.txt")),
       quelbrin::ToQString(quelbrin::SystemErrorText(ENOENT))},
      {fifo, utf8Reason},  // no writer: the open must not wait for one
      {QStringLiteral("/dev/zero"), utf8Reason},
      {huge, QStringLiteral("ファイルが上限の 1 GiB を超えています")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    Kept();
    quelbrin::Guarded([&] { form.FileOpen1Accept(c.path); });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
    EXPECT_EQ(messages_[0].second, QStringLiteral("ファイル \"") + c.path + QStringLiteral("\". ") +
                                       c.reason + QStringLiteral(" は開けません."));
    EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"});
    EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
    EXPECT_TRUE(form.ActionClear->isEnabled());
  }
}

// A name as the command line gives it, which need not be UTF-8: opened by its bytes, absolute
// or from the current folder; messages show each byte that is not UTF-8 as U+FFFD.
TEST_F(MainWindow, OpenByTheBytesOfANameThatNeedNotBeUtf8) {
  TMainForm& form = Form();
  const struct {
    const char* name;
    std::string bytes;
    QString shown;
  } cases[] = {
      {"a byte that starts no character", "bad\xffname.txt", QStringLiteral("bad\uFFFDname.txt")},
      {"a character cut short", "\xe3\x81\x82\xe3\x81.txt", QStringLiteral("あ\uFFFD\uFFFD.txt")},
      {"an overlong form", "\xc0\xaf.txt", QStringLiteral("\uFFFD\uFFFD.txt")},
      {"a surrogate", "\xed\xa0\x80.txt", QStringLiteral("\uFFFD\uFFFD\uFFFD.txt")},
      {"UTF-8", "日本.txt", QStringLiteral("日本.txt")},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const QString folder = QString::fromStdString(folder_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(relative ? "relative" : "absolute");
      const std::string path = relative ? c.bytes : folder_ / c.bytes;
      WriteFile(folder_ / c.bytes, "%41\r\nb");
      messages_.clear();
      quelbrin::Guarded([&] { form.FileOpenPath(path); });
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(Lines(*form.InputTxt), (std::vector<Bytes>{"%41", "b"}));

      std::filesystem::remove(folder_ / c.bytes);
      quelbrin::Guarded([&] { form.FileOpenPath(path); });
      ASSERT_EQ(messages_.size(), 1u);
      const QString expected =
          QStringLiteral("ファイル \"") + folder + u'/' + c.shown + QStringLiteral("\". ") +
          quelbrin::ToQString(quelbrin::SystemErrorText(ENOENT)) + QStringLiteral(" は開けません.");
      EXPECT_EQ(messages_[0].second.toStdString(), expected.toStdString());
    }
  }
  std::filesystem::current_path(before);
}

TEST_F(MainWindow, OpenRefusesALineLongerThanTheWindowTakes) {
  TMainForm& form = Form();
  SetInput(form, {"kept"});
  form.Host().AppendOutput("output", 0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.txt"));
  WriteFile(path.toStdString(),
            "short\r\n" + Bytes(LineView::kMaxLineBytes + 1, 'a') + "\r\nshort");
  quelbrin::Guarded([&] { form.FileOpen1Accept(path); });
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].second,
            QStringLiteral("ファイル \"") + path +
                QStringLiteral(
                    "\" には、ウィンドウが扱える 1 MiB (1,048,576 バイト) を超える行があります。"
                    "長い行は quelbrin-decode で変換してください."));
  EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"});
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
}

// A file larger than Open's first block is read on in later turns of the event loop. Until
// it is whole, the window keeps what it had; then every line comes in at once.
Bytes LargerThanOneBlock() {
  Bytes file;
  for (int i = 0; file.size() <= TMainForm::kOpenBlockBytes + (std::size_t{1} << 20); ++i) {
    for (int k = 0; k < 300; ++k) file += "%41";
    file += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  }
  return file;
}

// Such a file, in a folder of its own.
struct LargeFile {
  explicit LargeFile(const char* name) : path(dir.filePath(QString::fromLatin1(name))) {
    WriteFile(path.toStdString(), bytes);
  }
  QTemporaryDir dir;
  const QString path;
  const Bytes bytes = LargerThanOneBlock();
};

// Waits for Open to take in the whole file; false if it never does.
bool OpenEnds(TMainForm& form) {
  return QTest::qWaitFor([&] { return !form.OpenPending(); }, 30000);
}

TEST_F(MainWindow, OpenOfALargeFileKeepsTheWindowUntilEveryLineIsIn) {
  TMainForm& form = Form();
  const LargeFile large("large.txt");
  SetInput(form, {"kept"});
  form.Host().AppendOutput("output", 0);

  form.FileOpen1Accept(large.path);
  ASSERT_TRUE(form.OpenPending());
  EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"})
      << "nothing of the file before all of it";
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
  ASSERT_TRUE(OpenEnds(form));
  EXPECT_EQ(Lines(*form.InputTxt), quelbrin::SplitLoadedLines(large.bytes));
  EXPECT_EQ(form.OutputTxt->LineCount(), 0u);
  EXPECT_TRUE(form.ActionClear->isEnabled());
  EXPECT_TRUE(messages_.empty());
}

// A file cut short by another program while Open reads it: what was read comes in, with a
// warning that says so.
TEST_F(MainWindow, OpenWarnsOfAFileThatChangedSizeWhileItWasRead) {
  TMainForm& form = Form();
  const LargeFile large("changing.txt");
  form.FileOpen1Accept(large.path);
  ASSERT_TRUE(form.OpenPending());
  const std::size_t cut = TMainForm::kOpenBlockBytes + 1000;
  ASSERT_EQ(::truncate(large.path.toLocal8Bit().constData(), static_cast<off_t>(cut)), 0);
  ASSERT_TRUE(OpenEnds(form));
  EXPECT_EQ(Lines(*form.InputTxt), quelbrin::SplitLoadedLines(large.bytes.substr(0, cut)));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::Warning);
  EXPECT_TRUE(messages_[0].second.contains(QFileInfo(large.path).absoluteFilePath()))
      << messages_[0].second.toStdString();
  EXPECT_TRUE(messages_[0].second.contains(QStringLiteral("大きさが変わりました")));

  messages_.clear();
  form.FileOpen1Accept(large.path);
  ASSERT_TRUE(OpenEnds(form));
  EXPECT_TRUE(messages_.empty()) << "a file left alone gives no warning";
}

// What the user can do while Open still reads: each command sees every line of the file or
// none of it, and what it leaves stays.
TEST_F(MainWindow, CommandsWhileOpenReadsSeeTheWholeFileOrNone) {
  const LargeFile large("large.txt");
  const std::vector<Bytes> fileLines = quelbrin::SplitLoadedLines(large.bytes);
  const QString small = large.dir.filePath(QStringLiteral("small.txt"));
  WriteFile(small.toStdString(), "one\ntwo");
  const QString saved = large.dir.filePath(QStringLiteral("saved.txt"));
  const QString longLine = large.dir.filePath(QStringLiteral("long.txt"));
  WriteFile(longLine.toStdString(), large.bytes + Bytes(LineView::kMaxLineBytes + 1, 'a'));

  enum class Input { Kept, File, Small, Empty };
  const struct {
    const char* name;
    QString opened;
    std::function<void(TMainForm&)> command;
    Input input;
    std::vector<Bytes> output;  // unless Convert's
    std::size_t messages;
  } cases[] = {
      {"nothing", large.path, [](TMainForm&) {}, Input::File, {}, 0},
      {"Convert",
       large.path,
       [](TMainForm& form) { form.ActionConv->trigger(); },
       Input::File,
       {},
       0},
      {"Clear",
       large.path,
       [](TMainForm& form) { form.ActionClear->trigger(); },
       Input::Empty,
       {},
       0},
      {"a second Open",
       large.path,
       [&](TMainForm& form) { form.FileOpen1Accept(small); },
       Input::Small,
       {},
       0},
      {"a second Open that fails",
       large.path,
       [&](TMainForm& form) {
         quelbrin::Guarded([&] { form.FileOpen1Accept(large.dir.filePath(QStringLiteral("no"))); });
       },
       Input::File,
       {},
       1},
      {"Save As",
       large.path,
       [&](TMainForm& form) { form.FileSaveAs1Accept(saved); },
       Input::File,
       {},
       0},
      {"closing", large.path, [](TMainForm& form) { form.close(); }, Input::Kept, {"output"}, 0},
      {"nothing, and a line too long after the first block",
       longLine,
       [](TMainForm&) {},
       Input::Kept,
       {"output"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& form = Kept();
    QFile::remove(saved);

    form.FileOpen1Accept(c.opened);
    ASSERT_TRUE(form.OpenPending());
    c.command(form);
    ASSERT_TRUE(OpenEnds(form));
    QApplication::processEvents();

    switch (c.input) {
      case Input::Kept:
        EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"});
        break;
      case Input::File:
        EXPECT_EQ(Lines(*form.InputTxt), fileLines);
        break;
      case Input::Small:
        EXPECT_EQ(Lines(*form.InputTxt), (std::vector<Bytes>{"one", "two"}));
        break;
      case Input::Empty:
        EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{""});
        break;
    }
    if (std::string(c.name) == "Convert") {
      EXPECT_EQ(form.OutputTxt->LineCount(), fileLines.size()) << "every line converted";
      EXPECT_EQ(OutputLine(form, 0), Bytes(300, 'A') + "0");
      EXPECT_EQ(OutputLine(form, form.OutputTxt->LineCount() - 1), "");
    } else {
      EXPECT_EQ(Lines(*form.OutputTxt), c.output);
    }
    if (std::string(c.name) == "Save As") {
      EXPECT_EQ(ReadFile(saved), "output") << "the output as it was shown";
    }
    EXPECT_EQ(messages_.size(), c.messages);
    form_.reset();
  }
}

TEST_F(MainWindow, SaveAsWritesOutputBytesJoinedByCrLf) {
  TMainForm& form = Form();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(path);
  EXPECT_EQ(ReadFile(path), "") << "an empty output gives an empty file";

  SetInput(form, {"%82%A0", "", "a%0Db%80"});
  form.ActionConv->trigger();
  form.FileSaveAs1Accept(path);
  EXPECT_EQ(ReadFile(path), Bytes("\x82\xa0\r\n\r\na\rb\x80"));

  // A failed save reports the path and the system's reason and leaves the old file whole.
  const QString blocked = dir.filePath(QStringLiteral("sub"));
  QDir().mkpath(blocked);
  messages_.clear();
  quelbrin::Guarded([&] { form.FileSaveAs1Accept(blocked); });
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].second, QStringLiteral("ファイル \"") + blocked + QStringLiteral("\". ") +
                                     quelbrin::ToQString(quelbrin::SystemErrorText(EISDIR)) +
                                     QStringLiteral(" を作成できません."));
  EXPECT_EQ(ReadFile(path), Bytes("\x82\xa0\r\n\r\na\rb\x80"));
}

// Something the window does after a copy or during a save.
struct LaterChange {
  const char* name;
  std::function<void(TMainForm&)> change;
};

// Lines for Save As in pieces: an empty one, CR and LF bytes of a line's own, bytes without a
// character, and a lead byte at a line's end, which has no character in UTF-8 either.
const std::vector<Bytes> kSavedLines = {
    "q=\x82\xA0\x82\xA2", "",    "a\rb\nc", "\x80\xA0\xFD", "ends in a lead byte \x82",
    "\x82\xA0 after it",  "last"};

void ShowOutput(TMainForm& form, const std::vector<Bytes>& lines) {
  form.Host().ClearOutput();
  for (const Bytes& line : lines) form.Host().AppendOutput(line, 0);
}

// The folder's names, for what a save leaves behind.
std::vector<std::string> NamesIn(const QString& folder) {
  std::vector<std::string> names;
  for (const QString& name :
       QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    names.push_back(name.toStdString());
  return names;
}

// In pieces of any size, Save As writes what the whole text gives, in either encoding, and
// counts the bytes without a character as it did.
TEST_F(MainWindow, SaveAsInPiecesWritesWhatTheWholeTextGives) {
  TMainForm& form = Form();
  ShowOutput(form, kSavedLines);
  QTemporaryDir dir;
  for (const auto encoding : {TMainForm::SaveEncoding::Cp932, TMainForm::SaveEncoding::Utf8}) {
    form.SetSavePieceBytes(TMainForm::kSavePieceBytes);
    const QString whole = dir.filePath(QStringLiteral("whole.txt"));
    messages_.clear();
    form.FileSaveAs1Accept(whole, encoding);
    const auto wholeMessages = messages_;
    for (const std::size_t piece : {1, 7, 40}) {
      SCOPED_TRACE((encoding == TMainForm::SaveEncoding::Utf8 ? "UTF-8, " : "Shift_JIS, ") +
                   std::to_string(piece) + " bytes a piece");
      form.SetSavePieceBytes(piece);
      const QString path = dir.filePath(QStringLiteral("pieces.txt"));
      messages_.clear();
      form.FileSaveAs1Accept(path, encoding);
      EXPECT_EQ(ReadFile(path), ReadFile(whole));
      EXPECT_EQ(messages_, wholeMessages);
    }
  }
  EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("pieces.txt"))),
            quelbrin::cp932::ToUtf8(OutputText(form)));
}

struct CancelCase {
  const char* name;
  std::function<void(const QString& path)> before;  // what is at the path before
  std::function<void(QProgressDialog*)> cancel;
  bool cancelled;
};

// Cancel, or Escape, part way gives a new file or a replaced one up, leaving the file as it was
// and nothing else; the in-place save of a hard-linked file offers neither and goes on.
TEST_F(MainWindow, SaveAsCancelledPartWayLeavesTheFileAsItWas) {
  const auto clickCancel = [](QProgressDialog* dialog) {
    auto* button = dialog->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
  };
  const auto escape = [](QProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
  const CancelCase cases[] = {
      {"a new file, Cancel", [](const QString&) {}, clickCancel, true},
      {"a replaced file, Escape",
       [](const QString& path) { quelbrin::test::WriteFile(path.toStdString(), "old"); }, escape,
       true},
      {"a hard-linked file, in place",
       [](const QString& path) {
         quelbrin::test::WriteFile(path.toStdString(), "old");
         ::link(path.toLocal8Bit().constData(),
                (path + QStringLiteral(".link")).toLocal8Bit().constData());
       },
       [&](QProgressDialog* dialog) {
         EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr) << "no Cancel";
         escape(dialog);
         dialog->close();
       },
       false},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& form = Form();
    ShowOutput(form, std::vector<Bytes>(40, "a line of the output"));
    form.SetSavePieceBytes(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    c.before(path);
    const std::vector<std::string> names = NamesIn(dir.path());
    const Bytes old = QFile::exists(path) ? ReadFile(path) : Bytes();
    // Once some pieces are written.
    bool tried = false;
    QTimer partWay;
    QObject::connect(&partWay, &QTimer::timeout, [&] {
      auto* dialog = form.findChild<QProgressDialog*>();
      if (tried || dialog == nullptr || dialog->value() < 200) return;
      tried = true;
      c.cancel(dialog);
    });
    partWay.start(0);
    form.FileSaveAs1Accept(path);
    partWay.stop();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(form.Saving());
    EXPECT_EQ(form.findChild<QProgressDialog*>(), nullptr) << "the dialog has gone";
    if (c.cancelled) {
      EXPECT_EQ(NamesIn(dir.path()), names) << "no temporary file left";
      if (!names.empty()) {
        EXPECT_EQ(ReadFile(path), old);
      }
    } else {
      EXPECT_EQ(ReadFile(path), OutputText(form));
      EXPECT_EQ(ReadFile(path + QStringLiteral(".link")), OutputText(form));
    }
    EXPECT_TRUE(messages_.empty());
    form_.reset();
  }
}

// Save As reads the output as it was when the file was chosen, whatever happens to the output
// while it writes; closing the window meanwhile waits for the save.
TEST_F(MainWindow, SaveAsInPiecesWritesTheOutputAsItWasAtTheChoice) {
  const LaterChange changes[] = {
      {"Clear", [](TMainForm& form) { form.ActionClearExecute(); }},
      {"a new run",
       [](TMainForm& form) {
         SetInput(form, {"other"});
         form.ActionConvExecute();
       }},
      {"more output lines", [](TMainForm& form) { form.Host().AppendOutput("more", 0); }},
      {"closing", [](TMainForm& form) { form.close(); }},
  };
  for (const LaterChange& change : changes) {
    SCOPED_TRACE(change.name);
    TMainForm& form = Form();
    ShowOutput(form, kSavedLines);
    const Bytes expected = OutputText(form);
    form.SetSavePieceBytes(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    bool changed = false;
    QTimer::singleShot(0, &form, [&] {
      changed = form.Saving();
      change.change(form);
    });
    form.FileSaveAs1Accept(path);
    EXPECT_TRUE(changed) << "changed while the save went on";
    EXPECT_EQ(ReadFile(path), expected);
    QApplication::processEvents();
    EXPECT_EQ(form.isVisible(), std::string(change.name) != "closing");
    form_.reset();
  }

  // A piece the disk refuses (files may grow to 1 KiB only): the one-shot save's message, and
  // the old file kept.
  TMainForm& form = Form();
  ShowOutput(form, std::vector<Bytes>(100, std::string(100, 'x')));
  form.SetSavePieceBytes(300);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("kept.txt"));
  quelbrin::test::WriteFile(path.toStdString(), "old");
  messages_.clear();
  {
    const quelbrin::test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    quelbrin::Guarded([&] { form.FileSaveAs1Accept(path); });
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].second, QStringLiteral("ファイル \"") + path + QStringLiteral("\". ") +
                                     quelbrin::ToQString(quelbrin::SystemErrorText(EFBIG)) +
                                     QStringLiteral(" を作成できません."));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"kept.txt"});
  EXPECT_TRUE(form.FileSaveAs1->isEnabled());
}

TEST_F(MainWindow, ClosingWritesFormSection) {
  TMainForm& form = Form();
  form.move(20, 30);
  form.resize(480, 400);
  EXPECT_TRUE(form.close());
  const Bytes text = ReadFile(QString::fromStdString(ini_));
  const std::string expected =
      "[Form]\r\nTop=30\r\nLeft=20\r\nHeight=400\r\nWidth=480\r\nSplitter=" +
      std::to_string(form.findChild<QWidget*>(QStringLiteral("Panel1"))->height()) + "\r\n";
  EXPECT_EQ(text, expected);
}

struct UnwritableCase {
  const char* what;
  std::function<void(const std::string&)> obstruct;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.what; }

const UnwritableCase kUnwritableSettings[] = {
    {"a folder in the file's place",
     [](const std::string& p) { std::filesystem::create_directory(p); }},
    {"a file without write bits",
     [](const std::string& p) {
       WriteFile(p, "[Form]\r\nTop=1\r\n");
       ::chmod(p.c_str(), 0444);
     }},
    {"a FIFO in the file's place", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
    {"a symlink to a device",
     [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
};

class UnwritableSettingsFile : public MainWindow,
                               public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableSettingsFile, ClosesTheWindowAfterTheErrorBox) {
  const UnwritableCase& c = GetParam();
  std::filesystem::remove_all(ini_);
  c.obstruct(ini_);
  messages_.clear();
  TMainForm& form = Form();
  EXPECT_TRUE(form.close()) << c.what;
  EXPECT_FALSE(form.isVisible()) << c.what;
  ASSERT_EQ(messages_.size(), 1u) << c.what;
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::ErrorBox);
  EXPECT_EQ(messages_[0].second,
            QString::fromStdString(ini_) + QStringLiteral(" に書き込めません."))
      << c.what;
  form_.reset();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, UnwritableSettingsFile,
                         ::testing::ValuesIn(kUnwritableSettings));

TEST_F(MainWindow, UnreadableSettingsFileAppliesNothing) {
  std::filesystem::create_symlink("/proc/self/mem", ini_);
  TMainForm& form = Form();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].second.endsWith(QStringLiteral(" は開けません.")))
      << messages_[0].second.toStdString();
  EXPECT_EQ(form.size(), QSize(415, 353));
  EXPECT_EQ(Panel("Panel1")->height(), 125);
  EXPECT_FALSE(form.testAttribute(Qt::WA_Moved));
  EXPECT_TRUE(form.InputTxt->WordWrap());
  EXPECT_EQ(form.OutputTxt->Highlighter(), form.SynURISyn1);
  EXPECT_EQ(form.Host().PreferredCode, "") << "left unset until the options are confirmed";
}

struct PlacementCase {
  const char* stored;
  // Where the window must be, given the screen and the window's size.
  std::function<QPoint(const QRect& screen, const QSize& size)> expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.stored; }

const PlacementCase kPlacements[] = {
    {"Top=40\r\nLeft=30", [](const QRect&, const QSize&) { return QPoint(30, 40); }},
    {"Left=-0x80000000",
     [](const QRect& screen, const QSize& size) {
       return QPoint(screen.left() + 48 - size.width(), screen.top());
     }},
    {"Top=-2147483648\r\nLeft=2147483647\r\nHeight=2147483647\r\nWidth=2147483647",
     [](const QRect& screen, const QSize&) { return QPoint(screen.right() + 1 - 48, 0); }},
    {"Top=32767\r\nLeft=-32768\r\nWidth=30",
     [](const QRect& screen, const QSize&) {
       // Stored narrower than the part that must show: placed to show whole.
       return QPoint(screen.left(), screen.bottom() + 1 - 48);
     }},
};

class StoredPlacement : public MainWindow, public ::testing::WithParamInterface<PlacementCase> {};

// The window shows at least in part, with its top edge on the screen; sizes stay within
// the desktop.
TEST_P(StoredPlacement, ShowsTheWindowOnTheScreen) {
  const PlacementCase& c = GetParam();
  WriteFile(ini_, "[Form]\r\n"s + c.stored + "\r\n");
  TMainForm& form = Form();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(form.pos(), c.expected(screen, form.size()));
  EXPECT_LE(form.width(), form.screen()->virtualGeometry().width());
  EXPECT_LE(form.height(), form.screen()->virtualGeometry().height());
  EXPECT_TRUE(screen.intersects(form.frameGeometry()));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredPlacement, ::testing::ValuesIn(kPlacements));

TEST_F(MainWindow, SettingsBeyondTheScreenNeverMakeTheWindowTooSmall) {
  WriteFile(ini_, "[Form]\r\nHeight=-5\r\nWidth=10\r\n");
  EXPECT_EQ(Form().size(), QSize(326, 300)) << "the window's minimum size holds";
}

struct FontSizeCase {
  const char* stored;
  int applied;
};

void PrintTo(const FontSizeCase& c, std::ostream* os) { *os << "Size=" << c.stored; }

const FontSizeCase kFontSizes[] = {
    {"14", 14},          {"500", 500}, {"501", 500},
    {"2147483647", 500}, {"0", 10},  // no size at all: the designed one stays
    {"-3", 10},
};

class StoredFontSize : public MainWindow, public ::testing::WithParamInterface<FontSizeCase> {};

// Applied within what the editors can show; the file keeps what it had.
TEST_P(StoredFontSize, IsAppliedWithinWhatTheEditorsShow) {
  const FontSizeCase& c = GetParam();
  const Bytes stored = "[Font]\r\nSize="s + c.stored + "\r\n";
  WriteFile(ini_, stored);
  TMainForm& form = Form();
  EXPECT_EQ(form.InputTxt->font().pointSize(), c.applied);
  EXPECT_EQ(form.OutputTxt->font().pointSize(), c.applied);
  EXPECT_TRUE(form.close());
  EXPECT_TRUE(ReadFile(QString::fromStdString(ini_)).starts_with(stored));
  form_.reset();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredFontSize, ::testing::ValuesIn(kFontSizes));

struct PaneHeightCase {
  const char* stored;
  int shown;    // when the window has room for it; -1: all the window has, less 1
  int written;  // on closing
};

void PrintTo(const PaneHeightCase& c, std::ostream* os) { *os << "Splitter=" << c.stored; }

const PaneHeightCase kPaneHeights[] = {
    {"150", 150, 150},  {"5", 5, 5},  {"0", 1, 0},  // the splitter shows at least a pixel of a pane
    {"5000", -1, 5000}, {"-7", 1, 0}, {"99999", -1, 32767},
};

class UpperPaneHeight : public MainWindow, public ::testing::WithParamInterface<PaneHeightCase> {};

TEST_P(UpperPaneHeight, IsAppliedAsReadAndComesBackUntouched) {
  const PaneHeightCase& c = GetParam();
  WriteFile(ini_, std::string("[Form]\r\nSplitter=") + c.stored + "\r\n");
  TMainForm& form = Form();
  const int both = Panel("Panel1")->height() + Panel("Panel2")->height();
  EXPECT_EQ(Panel("Panel1")->height(), c.shown >= 0 ? c.shown : both - 1) << c.stored;
  form.resize(form.width(), form.height() + 50);
  QApplication::processEvents();
  EXPECT_EQ(Panel("Panel1")->height(), c.shown >= 0 ? c.shown : both + 50 - 1)
      << c.stored << ": grown window";
  ASSERT_TRUE(form.close());
  EXPECT_NE(ReadFile(QString::fromStdString(ini_))
                .find("\r\nSplitter=" + std::to_string(c.written) + "\r\n"),
            std::string::npos)
      << c.stored;
  form_.reset();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, UpperPaneHeight, ::testing::ValuesIn(kPaneHeights));

TEST_F(MainWindow, DraggingTheSplitterKeepsBothPanesAtLeast100High) {
  WriteFile(ini_, "[Form]\r\nSplitter=20\r\n");
  TMainForm& form = Form();
  auto* splitter = form.findChild<QSplitter*>(QStringLiteral("Splitter1"));
  const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
  for (const auto& [dragged, kept] :
       {std::pair{30, 100}, std::pair{total - 10, total - 100}, std::pair{140, 140}}) {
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
  SetInput(form, {"abc"});
  form.Host().AppendOutput("out", 0);
  QApplication::processEvents();

  form.InputTxt->setFocus();
  QApplication::processEvents();
  form.InputTxt->SelectAll();
  QApplication::processEvents();
  EXPECT_TRUE(form.EditCut1->isEnabled());
  EXPECT_TRUE(form.EditCopy1->isEnabled());
  EXPECT_TRUE(form.EditDelete1->isEnabled());
  EXPECT_TRUE(form.EditSelectAll1->isEnabled());
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "nothing typed yet";
  form.EditDelete1->trigger();
  EXPECT_EQ(quelbrin::test::TextOf(*form.InputTxt), "");
  EXPECT_TRUE(form.EditUndo1->isEnabled());

  form.OutputTxt->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(form.EditUndo1->isEnabled()) << "the output is read-only";
  EXPECT_FALSE(form.EditPaste1->isEnabled());
  EXPECT_FALSE(form.EditCut1->isEnabled()) << "no selection";
  EXPECT_TRUE(form.EditSelectAll1->isEnabled());
}

// Paste is offered exactly while the clipboard holds text or the window's own bytes, as it
// changes, for the input only.
TEST_F(MainWindow, PasteFollowsWhatTheClipboardHolds) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  form.InputTxt->setFocus();
  QApplication::processEvents();
  const struct {
    const char* name;
    std::function<QMimeData*()> data;
    bool offered;
  } cases[] = {
      {"text",
       [] {
         auto* data = new QMimeData;
         data->setText(QStringLiteral("abc"));
         return data;
       },
       true},
      {"nothing", [] { return new QMimeData; }, false},
      {"the window's bytes alone",
       [] { return quelbrin::NewLinesMimeData(QString(), {"\x82\xA0"}); }, true},
      {"an image alone",
       [] {
         auto* data = new QMimeData;
         data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
         return data;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QApplication::clipboard()->setMimeData(c.data());
    QApplication::processEvents();
    EXPECT_EQ(form.EditPaste1->isEnabled(), c.offered);
    form.OutputTxt->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(form.EditPaste1->isEnabled()) << "the output takes no paste";
    form.InputTxt->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.EditPaste1->isEnabled(), c.offered);
  }
  QApplication::clipboard()->clear();
}

// A text larger than a step goes in a step at a time, the window answering between steps: one
// step of Undo; Escape part-way leaves the input as it was, with nothing for Redo.
TEST_F(MainWindow, ALargePasteGoesInStepsAndEscapeTakesItBack) {
  QStringList pasted;
  for (int i = 0; i < 400; ++i) pasted << QStringLiteral("line %1 あい").arg(i);
  const QString text = pasted.join(u'\n');
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape part-way" : "to the end");
    TMainForm& form = Form();
    QApplication::setActiveWindow(&form);
    SetInput(form, {"first", "last"});
    form.InputTxt->setFocus();
    form.InputTxt->SetSelection({1, 0}, {1, 0});
    QApplication::clipboard()->setText(text);
    form.SetPasteStepBytes(64);
    int steps = 0;
    bool escaped = false;
    QTimer between;
    QObject::connect(&between, &QTimer::timeout, [&] {
      ++steps;
      auto* dialog = form.findChild<QProgressDialog*>();
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(form.Pasting());
      if (escape && !escaped && dialog->value() >= 300) {
        escaped = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
      }
    });
    between.start(0);
    form.EditPaste1->trigger();
    between.stop();
    EXPECT_FALSE(form.Pasting());
    EXPECT_GT(steps, 10) << "events were handled between the steps";
    EXPECT_EQ(form.findChild<QProgressDialog*>(), nullptr);
    const std::vector<Bytes> original{"first", "last"};
    if (escape) {
      EXPECT_TRUE(escaped);
      EXPECT_EQ(Lines(*form.InputTxt), original);
      EXPECT_FALSE(form.InputTxt->CanRedo());
    } else {
      std::vector<Bytes> expected{"first"};
      for (const QString& line : pasted) expected.push_back(quelbrin::FromQString(line));
      expected.back() += "last";
      EXPECT_EQ(Lines(*form.InputTxt), expected);
      form.EditUndo1->trigger();
      EXPECT_EQ(Lines(*form.InputTxt), original) << "one Undo takes it all";
    }
    EXPECT_TRUE(messages_.empty());
    form_.reset();
  }
  QApplication::clipboard()->clear();
}

// The window's own copy goes in as its exact bytes, joined off the window's thread, in steps.
TEST_F(MainWindow, APasteOfTheWindowsOwnCopyTakesEveryByteInSteps) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  std::vector<Bytes> lines;
  for (int i = 0; i < 300; ++i)
    lines.push_back("\x82\xA0\xED\x40\x87\x90 \x01" + std::to_string(i));
  SetInput(form, lines);
  form.InputTxt->setFocus();
  form.InputTxt->SelectAll();
  form.EditCopy1->trigger();
  const std::size_t last = lines.size() - 1;
  const LineView::Position end{last, form.InputTxt->LineLength(last)};
  form.InputTxt->SetSelection(end, end);
  form.SetPasteStepBytes(64);
  int steps = 0;
  QTimer between;
  QObject::connect(&between, &QTimer::timeout, [&] { ++steps; });
  between.start(0);
  form.EditPaste1->trigger();
  between.stop();
  EXPECT_GT(steps, 10) << "events were handled between the steps";
  std::vector<Bytes> expected = lines;
  expected.back() += lines.front();
  expected.insert(expected.end(), lines.begin() + 1, lines.end());
  EXPECT_EQ(Lines(*form.InputTxt), expected);
  form.EditUndo1->trigger();
  EXPECT_EQ(Lines(*form.InputTxt), lines);
  EXPECT_TRUE(messages_.empty());
  QApplication::clipboard()->clear();
}

TEST_F(MainWindow, ClosingDuringARunWritesFormAndLetsTheRunFinish) {
  TMainForm& form = Form();
  SetInput(form, {"a", "b", "c"});
  QTimer::singleShot(0, &form, [&] { form.close(); });
  form.ActionConv->trigger();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Lines(*form.OutputTxt), (std::vector<Bytes>{"a", "b", "c"}))
      << "the run is not stopped by closing";
  EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("[Form]\r\nTop="), std::string::npos);
}

}  // namespace

namespace {

class LongOutput : public MainWindow {
 protected:
  static constexpr int kLines = 30000;
  // Converts kLines lines, the output focused.
  TMainForm& Converted() {
    TMainForm& form = Form();
    QApplication::setActiveWindow(&form);
    std::vector<Bytes> input;
    for (int i = 0; i < kLines; ++i) input.push_back("line%20" + std::to_string(i));
    SetInput(form, input);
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

TEST_F(LongOutput, ClicksKeysAndScrollingReachTheWholeOutputAtOnce) {
  TMainForm& form = Converted();
  QWidget* viewport = form.OutputTxt->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
  QTest::keyClick(form.OutputTxt, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(form.OutputTxt->Caret().line, static_cast<std::size_t>(kLines - 1));
  QTest::keyClick(form.OutputTxt, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(form.OutputTxt->Caret().line, static_cast<std::size_t>(kLines - 2));
  EXPECT_TRUE(form.EditCopy1->isEnabled()) << "the Copy command learns of the selection";
  QTest::keyClick(form.OutputTxt, Qt::Key_Home, Qt::ControlModifier);
  QWheelEvent wheel(viewport->rect().center(), viewport->mapToGlobal(viewport->rect().center()),
                    QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_GT(form.OutputTxt->TopLine(), 0u);
}

TEST_F(LongOutput, CopyAfterSelectAllTakesEveryLineAndLinesAppendedAfterIt) {
  TMainForm& form = Converted();
  form.EditSelectAll1->trigger();
  QStringList copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines);
  EXPECT_EQ(copied.front(), QStringLiteral("line 0"));
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));

  // The selection grows with the lines appended after it was made.
  form.Host().AppendOutput("more", 0);
  copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines + 1);
  EXPECT_EQ(copied.back(), QStringLiteral("more"));
}

TEST_F(LongOutput, SelectionFromALineToTheEndTakesEveryLineAfterIt) {
  TMainForm& form = Converted();
  form.OutputTxt->SetSelection({2, 0}, {static_cast<std::size_t>(kLines), 0});
  const QStringList copied = Copied(form);
  ASSERT_EQ(copied.size(), kLines - 2);
  EXPECT_EQ(copied.front(), QStringLiteral("line 2"));
  EXPECT_EQ(copied.back(), QStringLiteral("line 29999"));

  // A selection short of the end is what it shows.
  form.OutputTxt->SetSelection({0, 0}, {0, 6});
  EXPECT_EQ(Copied(form), QStringList{QStringLiteral("line 0")});

  // Save As writes every line whatever the view shows.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(path);
  const Bytes saved = ReadFile(path);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), kLines - 1);
  EXPECT_TRUE(saved.ends_with("\r\nline 29999"));
}

// The two forms the clipboard hands over: the text and the exact bytes.
std::pair<QByteArray, QByteArray> OnTheClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return {data->data(QStringLiteral("text/plain")),
          data->data(QString::fromLatin1(quelbrin::kLinesMimeType))};
}

struct PaneSelection {
  const char* name;
  LineView::Position anchor;
  LineView::Position caret;
};

// Copy from either pane, then whatever the window does before the data is asked for: the
// clipboard hands over the text and the bytes as they were at the copy, byte for byte, as a
// request at once gets them.
TEST_F(MainWindow, CopyFromEitherPaneHandsOverTheTextAsItWasAtTheCopy) {
  const Bytes input =
      "abc%82%A0def\r\nraw \x82\xA0\xFF\x80\x01\x7F\x82\r\na%0Db%0Ac%80\r\n\r\n%ED%40%87%90x";
  const PaneSelection selections[] = {
      {"inside one line", {0, 1}, {0, 5}},
      {"across lines", {0, 2}, {2, 3}},
      {"every line, backwards", {4, 9}, {0, 0}},
      {"stand-ins for bytes", {1, 4}, {1, 10}},
      {"a line with CR and LF bytes of its own", {2, 0}, {3, 0}},
  };
  const LaterChange changes[] = {
      {"Clear", [](TMainForm& form) { form.ActionClearExecute(); }},
      {"a new run",
       [](TMainForm& form) {
         form.ActionConvExecute();
         form.Host().AppendOutput("and more", 0);
       }},
      {"more output lines", [](TMainForm& form) { form.Host().AppendOutput("more", 0); }},
      {"other input",
       [](TMainForm& form) {
         SetInput(form, {"other", "input"});
       }},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.txt"));
  quelbrin::test::WriteFile(path.toStdString(), input);
  for (LineView* TMainForm::*pane : {&TMainForm::OutputTxt, &TMainForm::InputTxt}) {
    for (const PaneSelection& selection : selections) {
      for (const LaterChange& change : changes) {
        SCOPED_TRACE(std::string(pane == &TMainForm::OutputTxt ? "output" : "input") + ", " +
                     selection.name + ", then " + change.name);
        TMainForm& form = Form();
        form.FileOpen1Accept(path);
        form.ActionConvExecute();
        LineView* view = form.*pane;
        view->setFocus();
        view->SetSelection(selection.anchor, selection.caret);
        ASSERT_TRUE(view->HasSelection());
        form.EditCopy1->trigger();
        const auto atOnce = OnTheClipboard();
        EXPECT_EQ(QString::fromUtf8(atOnce.first), quelbrin::PlainText(view->SelectedText()));
        std::vector<Bytes> lines;
        EXPECT_TRUE(quelbrin::LinesFromMimeData(QApplication::clipboard()->mimeData(), &lines));

        form.EditCopy1->trigger();
        change.change(form);
        EXPECT_EQ(OnTheClipboard(), atOnce);
        form_.reset();
      }
    }
  }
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
  form.Host().AppendOutput("output", 0);

  struct Case {
    QWidget* editor;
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
    EXPECT_EQ(PaneOfFocus(form), nullptr) << "the menu has the focus";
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
  EXPECT_EQ(quelbrin::test::TextOf(*form.InputTxt), "");
}

}  // namespace

namespace {

// Runs `command` and hands the file dialog it opens to `look`, which must close it.
void WithDialog(QAction* command, const std::function<void(QFileDialog*)>& look) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    seen = dialog != nullptr;
    if (dialog) look(dialog);
  });
  command->trigger();
  EXPECT_TRUE(seen) << "no file dialog";
}

QString DialogFolder(QAction* command) {
  QString folder;
  WithDialog(command, [&](QFileDialog* dialog) {
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  return folder;
}

TEST_F(MainWindow, OpenAndSaveAsStartInTheFolderOfTheLastFileOpenedOrSaved) {
  TMainForm& form = Form();
  const QString start = QDir::currentPath();
  EXPECT_EQ(DialogFolder(form.FileOpen1), start);
  EXPECT_EQ(DialogFolder(form.FileSaveAs1), start);

  QTemporaryDir opened;
  QTemporaryDir saved;
  WriteFile(opened.filePath(QStringLiteral("in.txt")).toStdString(), "a");
  quelbrin::Guarded([&] { form.FileOpen1Accept(opened.filePath(QStringLiteral("missing.txt"))); });
  EXPECT_EQ(DialogFolder(form.FileOpen1), start) << "a file that did not open does not count";
  form.FileOpen1Accept(opened.filePath(QStringLiteral("in.txt")));
  EXPECT_EQ(DialogFolder(form.FileOpen1), QDir(opened.path()).absolutePath());
  EXPECT_EQ(DialogFolder(form.FileSaveAs1), QDir(opened.path()).absolutePath());
  form.FileSaveAs1Accept(saved.filePath(QStringLiteral("out.txt")));
  EXPECT_EQ(DialogFolder(form.FileOpen1), QDir(saved.path()).absolutePath());
  EXPECT_EQ(DialogFolder(form.FileSaveAs1), QDir(saved.path()).absolutePath());
}

// A folder is shown from names and kinds only: a file is never opened to find its icon or
// type (a FIFO or /proc/kmsg would block the window for good).
TEST_F(MainWindow, FileDialogsNeverLookInsideFiles) {
  TMainForm& form = Form();
  for (QAction* command : {form.FileOpen1, form.FileSaveAs1}) {
    WithDialog(command, [](QFileDialog* dialog) {
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_NE(dynamic_cast<NameOnlyIconProvider*>(dialog->iconProvider()), nullptr);
      dialog->reject();
    });
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("looks-like-pdf"));
  const QString empty = dir.filePath(QStringLiteral("empty"));
  WriteFile(pdf.toStdString(), "%PDF-1.4\n");
  WriteFile(empty.toStdString(), "");
  WriteFile(dir.filePath(QStringLiteral("a.txt")).toStdString(), "");
  const NameOnlyIconProvider icons;
  EXPECT_EQ(icons.type(QFileInfo(pdf)), icons.type(QFileInfo(empty)))
      << "the content does not count";
  EXPECT_EQ(icons.type(QFileInfo(dir.filePath(QStringLiteral("a.txt")))),
            QAbstractFileIconProvider().type(QFileInfo(dir.filePath(QStringLiteral("a.txt")))))
      << "the name does";
}

// UTF-8 is the command's conversion of the same lines, joined by CR LF; the choice is kept.
TEST_F(MainWindow, SaveAsInUtf8MatchesTheCommandAndIsRemembered) {
  TMainForm& form = Form();
  QTemporaryDir dir;
  const Bytes input = "q=%E3%81%82%E3%81%84\r\n%82%A0%82\r\n%A0%80%FD%FF%81%20\r\n\r\nplain";
  const QString inputPath = dir.filePath(QStringLiteral("in.txt"));
  WriteFile(inputPath.toStdString(), input);
  form.FileOpen1Accept(inputPath);
  form.ActionConv->trigger();

  const QString path = dir.filePath(QStringLiteral("utf8.txt"));
  WithDialog(form.FileSaveAs1, [&](QFileDialog* dialog) {
    auto* save = dynamic_cast<SaveAsDialog*>(dialog);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->Utf8()) << "Shift_JIS unless chosen";
    EXPECT_EQ(save->EncodingCombo()->itemText(0), QStringLiteral("Shift_JIS (CP932)"));
    EXPECT_EQ(save->EncodingCombo()->itemText(1), QStringLiteral("UTF-8"));
    save->SetUtf8(true);
    save->selectFile(path);
    static_cast<QDialog*>(save)->accept();
  });
  const Bytes saved = ReadFile(path);
  std::size_t replaced = 0;
  for (std::size_t at = 0; (at = saved.find("\xef\xbf\xbd", at)) != Bytes::npos; at += 3)
    ++replaced;
  EXPECT_GT(replaced, 0u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::Warning);
  EXPECT_EQ(messages_[0].second,
            QStringLiteral(
                "Shift_JIS の文字にならないバイトが %1 個あり、U+FFFD に置き換えて保存しました。")
                .arg(replaced));
  EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("[Options]\r\nSaveUTF8=1\r\n"),
            std::string::npos);

  const auto expected =
      quelbrin::test::SavedWindowRulesOutput(inputPath, QStringLiteral("--encoding=utf-8"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(saved, *expected);
  EXPECT_EQ(saved.substr(0, 3), "q=\xe3") << "no byte-order mark";

  // The next dialog starts with the stored choice; Shift_JIS chosen is stored too.
  const QString sjis = dir.filePath(QStringLiteral("sjis.txt"));
  WithDialog(form.FileSaveAs1, [&](QFileDialog* dialog) {
    auto* save = dynamic_cast<SaveAsDialog*>(dialog);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->Utf8());
    save->SetUtf8(false);
    save->selectFile(sjis);
    static_cast<QDialog*>(save)->accept();
  });
  EXPECT_EQ(ReadFile(sjis), OutputText(form));
  EXPECT_NE(ReadFile(QString::fromStdString(ini_)).find("SaveUTF8=0\r\n"), std::string::npos);
}

// Open, Save As and Options stay enabled while a run goes on; chosen then, each is carried
// out between two lines (the run takes commands after every line) and the run goes on with
// what it leaves: the same number of lines, read from the input as it is by then.
class DuringARun : public MainWindow {
 protected:
  // Runs the four lines of `input`, choosing `command` after the first line is converted;
  // `answer` closes the dialog it opens.
  void RunChoosing(const std::vector<Bytes>& input, QAction* command,
                   const std::function<void(QDialog*)>& answer) {
    TMainForm& form = Form();
    SetInput(form, input);
    form.InputTxtChange();
    bool enabled = false;
    bool answered = false;
    QTimer::singleShot(0, &form, [&] {
      enabled = command->isEnabled();
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        answered = dialog != nullptr;
        if (dialog) answer(dialog);
      });
      command->trigger();
    });
    form.ActionConv->trigger();
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(answered) << "no dialog";
    EXPECT_TRUE(form.ActionConv->isEnabled()) << "the run ended";
  }
  QTemporaryDir dir_;
};

TEST_F(DuringARun, OpenReplacesTheInputAndEmptiesTheOutputTheRunGoesOnWith) {
  const QString path = dir_.filePath(QStringLiteral("in.txt"));
  WriteFile(path.toStdString(), "w\r\nx\r\ny\r\nz");
  RunChoosing({"a", "b", "c", "d"}, Form().FileOpen1, [&](QDialog* dialog) {
    static_cast<QFileDialog*>(dialog)->selectFile(path);
    dialog->accept();
  });
  EXPECT_EQ(Lines(*form_->InputTxt), (std::vector<Bytes>{"w", "x", "y", "z"}));
  // "a" went with the emptied output; the run went on from the file's second line.
  EXPECT_EQ(Lines(*form_->OutputTxt), (std::vector<Bytes>{"x", "y", "z"}));
}

// Written whole or a piece at a time: the run waits for the save either way.
TEST_F(DuringARun, SaveAsWritesTheLinesConvertedSoFar) {
  for (const std::size_t piece : {TMainForm::kSavePieceBytes, std::size_t{1}}) {
    SCOPED_TRACE(piece);
    const QString path = dir_.filePath(QStringLiteral("out%1.txt").arg(piece));
    Form().SetSavePieceBytes(piece);
    RunChoosing({"a", "b", "c", "d"}, Form().FileSaveAs1, [&](QDialog* dialog) {
      static_cast<QFileDialog*>(dialog)->selectFile(path);
      dialog->accept();
    });
    EXPECT_EQ(ReadFile(path), "a");
    EXPECT_EQ(Lines(*form_->OutputTxt), (std::vector<Bytes>{"a", "b", "c", "d"}));
    form_.reset();
  }
}

// The preference between EUC-JP and Shift_JIS is read afresh for every line: the lines after
// OK follow the new one.
TEST_F(DuringARun, OptionsConfirmedSteerTheLinesAfterThem) {
  RunChoosing({"%A4%A2", "%A4%A2", "%A4%A2", "%A4%A2"}, Form().ActionOptions, [](QDialog* dialog) {
    auto* options = qobject_cast<TOptionsDlg*>(dialog);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->CodePriorityCheckBox->isChecked());
    options->CodePriorityCheckBox->setChecked(false);
    options->OKBtn->click();
  });
  // あ in EUC-JP, then the half-width katakana the same bytes are in Shift_JIS.
  EXPECT_EQ(Lines(*form_->OutputTxt),
            (std::vector<Bytes>{"\x82\xa0", "\xa4\xa2", "\xa4\xa2", "\xa4\xa2"}));
  EXPECT_EQ(form_->StatusText(), QStringLiteral("文字コード：Shift_JIS"));
  EXPECT_EQ(form_->Host().PreferredCode, "Shift_JIS");
}

// Queries whose only Japanese is at their end, one to three characters in each of the codes
// a short query comes in: the window gives the command's bytes for every line, and a single
// character in UTF-8 is read as UTF-8.
TEST_F(MainWindow, ShortQueriesConvertAsTheCommandConvertsThem) {
  struct Character {
    Bytes sjis, euc, utf8;
  };
  std::vector<Character> characters;  // a spread of the JIS X 0208 rows and cells
  for (int j1 = 0x21; j1 <= 0x74; j1 += 3) {
    for (int j2 = 0x21; j2 <= 0x7E; j2 += 7) {
      const auto high = [](int b) { return static_cast<char>(b | 0x80); };
      const Bytes sjis =
          quelbrin::JisPairToSjis(static_cast<unsigned char>(j1), static_cast<unsigned char>(j2));
      const Bytes utf8 = quelbrin::cp932::ToUtf8(sjis);
      if (quelbrin::Utf8ToSjis(utf8) != sjis) continue;  // no character there
      characters.push_back({sjis, Bytes{high(j1), high(j2)}, utf8});
    }
  }
  ASSERT_GT(characters.size(), 200u);
  const auto escaped = [](const Bytes& bytes) {
    QByteArray hex = QByteArray::fromStdString(bytes).toHex().toUpper();
    Bytes out;
    for (qsizetype i = 0; i < hex.size(); i += 2) out += "%" + hex.mid(i, 2).toStdString();
    return out;
  };
  const Bytes url = "https://www.example.jp/search?q=";
  Bytes input;
  std::size_t lines = 0;
  std::vector<std::pair<std::size_t, Bytes>> oneUtf8;  // line index, what it reads
  for (Bytes Character::*code : {&Character::utf8, &Character::sjis, &Character::euc}) {
    for (std::size_t count = 1; count <= 3; ++count) {
      for (std::size_t i = 0; i < characters.size(); ++i) {
        Bytes text;
        for (std::size_t k = 0; k < count; ++k)
          text += characters[(i + k) % characters.size()].*code;
        if (code == &Character::utf8 && count == 1 && text.size() == 3)
          oneUtf8.emplace_back(lines, url + characters[i].sjis);
        if (lines++ > 0) input += '\n';
        input += url + escaped(text);
      }
    }
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("queries.txt"));
  WriteFile(path.toStdString(), input);

  TMainForm& form = Form();
  for (const bool euc : {false, true}) {
    SCOPED_TRACE(euc ? "EUC-JP first" : "Shift_JIS first");
    form.FileOpen1Accept(path);
    form.Host().SetPreferredCode(euc);
    form.ActionConv->trigger();
    const std::vector<Bytes> window = Lines(*form.OutputTxt);

    QProcess decode;
    decode.start(QString::fromUtf8(QUELBRIN_DECODE),
                 {euc ? QStringLiteral("--prefer=euc") : QStringLiteral("--prefer=sjis"),
                  QStringLiteral("--encoding=cp932"), path});
    ASSERT_TRUE(decode.waitForFinished(30000));
    const QList<QByteArray> out = decode.readAllStandardOutput().split('\n');
    std::vector<Bytes> command;
    for (const QByteArray& line : out) command.push_back(line.toStdString());
    ASSERT_EQ(command.back(), "");
    command.pop_back();

    ASSERT_EQ(window.size(), command.size());
    for (std::size_t i = 0; i < window.size(); ++i)
      ASSERT_EQ(window[i], command[i]) << "line " << i + 1;
    for (const auto& [line, expected] : oneUtf8) ASSERT_EQ(window[line], expected);
  }
}

}  // namespace

namespace {

// The code tag the output's gutter shows for each line a run gives, with its tooltip.
struct TaggedLine {
  const char* input;  // percent-encoded
  const char* tag;    // empty: no tag
  const char* toolTip;
};
const TaggedLine kTaggedLines[] = {
    {"abc", "A", "ASCII"},
    {"%1B%24B%24%22%1B%28B", "J", "ISO-2022-JP"},
    {"%A4%F3", "E", "EUC-JP"},
    {"", "", ""},
    {"%82%A0", "S", "Shift_JIS"},
    {"q=%E3%81%82%E3%81%84", "U8", "UTF-8"},
    {"%A4%A2", "E?", "EUC-JP（EUC-JP とも Shift_JIS とも読めるため、優先設定で判定）"},
};

TEST_F(MainWindow, EachOutputLineIsTaggedWithItsCode) {
  TMainForm& form = Form();
  std::vector<Bytes> input;
  for (const TaggedLine& row : kTaggedLines) input.push_back(row.input);
  SetInput(form, input);
  form.InputTxtChange();
  form.Host().SetPreferredCode(true);
  form.ActionConv->trigger();
  ASSERT_EQ(form.OutputTxt->LineCount(), std::size(kTaggedLines));
  ASSERT_EQ(form.OutputTxt->Tags(), &form.OutputCodes());
  form.OutputTxt->resize(400, 400);
  QApplication::processEvents();
  for (std::size_t i = 0; i < std::size(kTaggedLines); ++i) {
    SCOPED_TRACE(kTaggedLines[i].input);
    const LineTags::Tag tag = form.OutputCodes().TagOf(i);
    const bool tagged = *kTaggedLines[i].tag != '\0';
    // A tag names the input line too: every line of this input gives one.
    const QString toolTip = tagged ? QString::fromUtf8(kTaggedLines[i].toolTip) +
                                         QStringLiteral("\n入力 %1 行目").arg(i + 1)
                                   : QString();
    EXPECT_EQ(tag.text, QString::fromUtf8(kTaggedLines[i].tag));
    EXPECT_EQ(tag.toolTip, toolTip);
    const QRect rect = form.OutputTxt->TagRect(i);
    ASSERT_FALSE(rect.isEmpty());
    // The tooltip as the pointer resting on the tag shows it.
    QHelpEvent help(QEvent::ToolTip, rect.center(),
                    form.OutputTxt->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(form.OutputTxt->viewport(), &help);
    EXPECT_EQ(help.isAccepted(), tagged) << "a line without a tag shows no tooltip";
    if (tagged) {
      EXPECT_EQ(QToolTip::text(), toolTip);
    }
  }
  // Every code its own colour; a line settled by the preference takes its code's.
  std::set<QRgb> colours;
  for (std::size_t i : {0, 1, 2, 4, 5}) colours.insert(form.OutputCodes().TagOf(i).colour.rgb());
  EXPECT_EQ(colours.size(), 5u);
  EXPECT_EQ(form.StatusText(), QStringLiteral("文字コード：EUC-JP"));
  EXPECT_EQ(form.StatusToolTip(),
            QStringLiteral("前回の変換で判定された行数\nASCII：1 行\nISO-2022-JP：1 行\n"
                           "EUC-JP：1 行\nEUC-JP（優先設定で判定）：1 行\nShift_JIS：1 行\n"
                           "UTF-8：1 行"));

  // Without a preference the undecided line shows no code, so it gets no tag.
  form.Host().PreferredCode.clear();
  SetInput(form, {"%A4%A2", "%82%A0", "%A4%A2"});
  form.InputTxtChange();
  form.ActionConv->trigger();
  ASSERT_EQ(form.OutputTxt->LineCount(), 3u);
  EXPECT_EQ(form.OutputCodes().size(), 3u) << "one code a line, the last run's only";
  EXPECT_EQ(form.OutputCodes().TagOf(0).text, QString());
  EXPECT_EQ(form.OutputCodes().TagOf(1).text, QStringLiteral("S"));
  EXPECT_EQ(form.OutputCodes().TagOf(2).text, QString());
  EXPECT_EQ(form.StatusToolTip(), QStringLiteral("前回の変換で判定された行数\nShift_JIS：1 行"));

  form.Host().SetPreferredCode(false);
  form.ActionConv->trigger();
  EXPECT_EQ(form.OutputCodes().TagOf(0).text, QStringLiteral("S?"));
  EXPECT_EQ(form.StatusToolTip(), QStringLiteral("前回の変換で判定された行数\nShift_JIS：1 行\n"
                                                 "Shift_JIS（優先設定で判定）：2 行"));

  form.ActionClearExecute();
  EXPECT_EQ(form.OutputCodes().size(), 0u);
  EXPECT_EQ(form.OutputCodes().TagOf(0).text, QString());
  EXPECT_EQ(form.StatusToolTip(), QString()) << "cleared with the output";
}

}  // namespace

namespace {

// Three lines of long %XX runs (the percent-encoded UTF-8 of Japanese text), wrapped.
const std::vector<Bytes> kEncodedLines = {
    "%E6%9D%B1%E4%BA%AC%E9%83%BD%E6%96%B0%E5%AE%BF%E5%8C%BA%E8%A5%BF%E6%96%B0%E5%AE%BF%EF%BC%92"
    "%E4%B8%81%E7%9B%AE%EF%BC%98%E2%88%92%EF%BC%91%20%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%83%86%E3%82"
    "%AD%E3%82%B9%E3%83%88ABC%E6%BC%A2%E5%AD%97%E3%81%8B%E3%81%AA%E3%82%AB%E3%83%8A",
    "%EF%BD%B1%EF%BD%B2%EF%BD%B3%EF%BD%B4%EF%BD%B5%E5%8D%8A%E8%A7%92%E3%82%AB%E3%83%8A%20%E3%81"
    "%A8%20%E5%85%A8%E8%A7%92%E8%8B%B1%E6%95%B0%EF%BC%A1%EF%BC%A2%EF%BC%A3%EF%BC%91%EF%BC%92%EF"
    "%BC%93",
    "q=%E6%A4%9C%E7%B4%A2%E3%80%80%E8%AA%9E%EF%BC%88%E5%85%A8%E8%A7%92%E3%82%B9%E3%83%9A%E3%83%BC"
    "%E3%82%B9%EF%BC%89",
};

// At some widths the old editor's layout found such text a few pixels wider than the input,
// and its two scroll bars then took turns without end: the window never idle, menus and Stop
// seconds late. Where that happened depended on the pane's height too: two heights that set it
// off. At every width the bars and the view settle, the horizontal bar hidden while wrapping.
TEST_F(MainWindow, WrappedInputSettlesAtEveryWidth) {
  TMainForm& form = Form();
  std::vector<Bytes> lines = kEncodedLines;
  lines.push_back("");  // as Open gives a file that ends in a break
  SetInput(form, lines);
  LineView& input = *form.InputTxt;
  ASSERT_TRUE(input.WordWrap());
  const auto state = [&input] {
    return std::tuple(input.horizontalScrollBar()->isVisible(),
                      input.verticalScrollBar()->isVisible(), input.viewport()->size(),
                      input.verticalScrollBar()->maximum());
  };
  auto* splitter = form.findChild<QSplitter*>(QStringLiteral("Splitter1"));
  for (const int upper : {140, 160}) {
    SCOPED_TRACE(upper);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({upper, total - upper});
    emit splitter->splitterMoved(upper, 1);
    std::vector<int> unsettled;
    std::vector<int> barShown;
    for (int width = 880; width <= 1270; ++width) {
      form.resize(width, 600);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      const auto settled = state();
      QApplication::processEvents();
      const auto once = state();
      QApplication::processEvents();
      if (once != settled || state() != settled) unsettled.push_back(width);
      if (input.horizontalScrollBar()->isVisible()) barShown.push_back(width);
    }
    EXPECT_EQ(unsettled, std::vector<int>{});
    EXPECT_EQ(barShown, std::vector<int>{});
  }
}

// Output lines paired with the input lines they came from, gaps (errors, binary and UTF-16
// lines) and all: status panel 1, the input's band, the double click on a line number and the
// tag's tooltip, until an edit of the input drops the pairing.
TEST_F(MainWindow, EachOutputLineLeadsToTheInputLineItCameFrom) {
  TMainForm& form = Form();
  form.resize(600, 500);
  std::vector<Bytes> input = {"a", "%G1", "%00x", "%82%A0", "%FF%FEa", ""};
  for (int i = 0; i < 300; ++i) input.push_back("%G2");  // no output, a long way down the input
  input.push_back("c");
  SetInput(form, input);
  form.ActionConv->trigger();
  ASSERT_EQ(Lines(*form.OutputTxt), (std::vector<Bytes>{"a", "\x82\xa0", "", "c"}));
  const std::size_t kOrigins[] = {0, 3, 5, 306};
  QApplication::processEvents();

  form.InputTxt->SetSelection({0, 0}, {0, 0});  // from the last error's line
  for (std::size_t k = 0; k < std::size(kOrigins); ++k) {
    SCOPED_TRACE(k);
    form.OutputTxt->SetSelection({k, 0}, {k, 0});
    EXPECT_EQ(form.OriginStatusText(), QStringLiteral("入力 %1 行目").arg(kOrigins[k] + 1));
    EXPECT_EQ(form.InputTxt->BandLine(), kOrigins[k]);
    // Scrolled to, the input's caret left where it was.
    EXPECT_LE(form.InputTxt->TopLine(), kOrigins[k]);
    EXPECT_LT(kOrigins[k], form.InputTxt->TopLine() + form.InputTxt->ShownLineCount());
    EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{0, 0}));
    const QString tip = form.OutputCodes().TagOf(k).toolTip;
    if (!tip.isEmpty()) {
      EXPECT_TRUE(tip.endsWith(form.OriginStatusText())) << tip.toStdString();
    }
  }
  EXPECT_NE(form.InputTxt->TopLine(), 0u);
  // A move within the same output line leaves the input where the user scrolled it.
  form.InputTxt->ShowLine(0);
  form.OutputTxt->SetSelection({3, 1}, {3, 1});
  EXPECT_EQ(form.InputTxt->TopLine(), 0u);
  EXPECT_EQ(form.InputTxt->BandLine(), 306u);

  // A double click on an output line number puts the input's caret on its input line.
  QApplication::processEvents();
  const auto numberOf = [&form](std::size_t line) {
    const QRect caret = form.OutputTxt->CaretRect({line, 0});
    return QPoint(2, caret.center().y());
  };
  quelbrin::test::MouseInput<std::size_t> mouse(*form.OutputTxt, numberOf);
  mouse.DoubleClick(1);
  EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{3, 0}));
  EXPECT_EQ(QApplication::focusWidget(), form.InputTxt);
  mouse.DoubleClick(2);
  EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{5, 0}));

  // An edit of the input drops the pairing, as it drops the error marks, until the next run.
  form.InputTxt->SetSelection({0, 1}, {0, 1});
  QTest::keyClicks(form.InputTxt, QStringLiteral("x"));
  EXPECT_EQ(form.OriginStatusText(), QString());
  EXPECT_EQ(form.InputTxt->BandLine(), std::nullopt);
  EXPECT_EQ(form.OutputCodes().TagOf(0).toolTip, QStringLiteral("ASCII"));
  form.OutputTxt->SetSelection({2, 0}, {2, 0});
  EXPECT_EQ(form.InputTxt->BandLine(), std::nullopt);
  mouse.DoubleClick(1);
  EXPECT_EQ(form.InputTxt->Caret(), (LineView::Position{0, 2}));

  form.ActionConv->trigger();
  form.OutputTxt->SetSelection({1, 0}, {1, 0});
  EXPECT_EQ(form.OriginStatusText(), QStringLiteral("入力 4 行目"));
  EXPECT_EQ(form.InputTxt->BandLine(), 3u);
  form.ActionClearExecute();
  EXPECT_EQ(form.OriginStatusText(), QString());
  EXPECT_EQ(form.InputTxt->BandLine(), std::nullopt);
}

// Go to Line serves the focused pane: the dialog offers 1 to its line count, and the caret goes
// to the start of the chosen line, scrolled into view.
TEST_F(MainWindow, GoToLinePutsTheFocusedPanesCaretOnTheLine) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  std::vector<Bytes> input(500, "line");
  SetInput(form, input);
  form.ActionConv->trigger();
  input.resize(40);
  SetInput(form, input);
  for (LineView* pane : {form.InputTxt, form.OutputTxt}) {
    SCOPED_TRACE(pane == form.InputTxt ? "input" : "output");
    QApplication::setActiveWindow(&form);  // back from the last dialog
    pane->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane);
    ASSERT_TRUE(form.EditGoTo1->isEnabled());
    pane->SetSelection({0, 2}, {0, 2});
    const std::size_t count = pane->LineCount();
    QString label;
    int most = 0;
    QTimer::singleShot(0, &form, [&] {
      auto* dialog = qobject_cast<GoToLineDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      most = dialog->NumberBox()->maximum();
      label = dialog->findChild<QLabel*>()->text();
      EXPECT_FALSE(dialog->NumberBox()->accessibleName().isEmpty());
      dialog->NumberBox()->setValue(static_cast<int>(count - 1));
      dialog->accept();
    });
    form.EditGoTo1->trigger();
    EXPECT_EQ(most, static_cast<int>(count));
    EXPECT_TRUE(label.contains(QString::number(count))) << label.toStdString();
    EXPECT_EQ(pane->Caret(), (LineView::Position{count - 2, 0}));
    EXPECT_FALSE(pane->HasSelection());
    EXPECT_LE(pane->TopLine(), count - 2);
    EXPECT_LT(count - 2, pane->TopLine() + pane->ShownLineCount());

    // Cancel leaves the caret where it is.
    QApplication::setActiveWindow(&form);
    ASSERT_EQ(QApplication::focusWidget(), pane);
    QTimer::singleShot(0, &form, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
      }
    });
    form.EditGoTo1->trigger();
    EXPECT_EQ(pane->Caret(), (LineView::Position{count - 2, 0}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  EXPECT_EQ(form.EditGoTo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  form.GoToLine(form.OutputTxt, 99999);
  EXPECT_EQ(form.OutputTxt->Caret(), (LineView::Position{499, 0})) << "held to the last line";
}

}  // namespace
