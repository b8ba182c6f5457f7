// The input pane in the window: text however it arrives and however large, editable at once,
// with Undo of a paste, the marks of a run's errors and F8, and the commands that read it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "platform/settings_path.h"
#include "tests/common/decode_output.h"
#include "tests/common/editor_lines.h"
#include "tests/common/test_files.h"
#include "tests/common/text_drop.h"
#include "tests/common/unprivileged.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/Main.h"

using quelbrin::Bytes;
using Position = LineView::Position;
using namespace std::string_literals;

namespace {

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

// The input's lines as a run reads them.
std::vector<Bytes> InputLines(TMainForm& form) {
  std::vector<Bytes> lines;
  for (std::size_t i = 0; i < form.Host().InputLineCount(); ++i) {
    lines.push_back(form.Host().InputLine(i));
  }
  return lines;
}

using quelbrin::test::DropText;

class InputPane : public ::testing::Test {
 protected:
  void SetUp() override {
    quelbrin::UseSettingsFile(ini_);
    quelbrin::SetMessageHandler(
        [this](quelbrin::MessageKind, const QString& text) { messages_.push_back(text); });
    form_ = std::make_unique<TMainForm>();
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
  // Pastes `lines` into the input at its caret, as text from another program.
  void Paste(const std::vector<Bytes>& lines) {
    QApplication::clipboard()->setText(QString::fromLatin1(Joined(lines, "\n").c_str()));
    QTest::keyClick(form_->InputTxt, Qt::Key_V, Qt::ControlModifier);
  }
  void Open(const QString& path) {
    form_->FileOpen1Accept(path);
    while (form_->OpenPending()) QApplication::processEvents();
  }

  const quelbrin::test::TempFolder folder_;
  const std::string ini_ = folder_ / "quelbrin.ini";
  QTemporaryDir dir_;
  std::unique_ptr<TMainForm> form_;
  std::vector<QString> messages_;
};

// Open, a drop and a paste bring any amount of text into the input, which takes typing at once
// anywhere in it: there is no size above which it is read only. Open and a drop put the caret
// at line 1, column 1.
TEST_F(InputPane, TextOfAnySizeIsEditableHoweverItArrives) {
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
  // ASCII only, so that every way gives the same bytes. The large one is above the 8 MiB the
  // window once showed read only.
  const std::vector<Bytes> small(20, "line%20of%20text");
  const std::vector<Bytes> large(600000, "line%20of%20text");
  for (const auto& [name, bring] : arrivals) {
    for (const std::vector<Bytes>* lines : {&small, &large}) {
      SCOPED_TRACE(std::string(name) + (lines == &large ? " large" : " small"));
      form_->ActionClearExecute();
      form_->InputTxt->setFocus();
      bring(Joined(*lines));
      ASSERT_EQ(InputLines(*form_), *lines);
      EXPECT_TRUE(form_->ActionClear->isEnabled());
      EXPECT_TRUE(form_->InputTxt->hasFocus()) << "the input keeps the focus";
      if (std::string(name) != "paste") {
        EXPECT_EQ(form_->InputTxt->Caret(), (Position{0, 0}));
        EXPECT_FALSE(form_->InputTxt->CanUndo());
      } else {
        EXPECT_TRUE(form_->InputTxt->CanUndo());
      }
      QTest::keyClick(form_->InputTxt, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(form_->InputTxt, Qt::Key_Home);
      QTest::keyClicks(form_->InputTxt, QStringLiteral("!"));
      const std::size_t last = form_->Host().InputLineCount() - 1;
      EXPECT_EQ(last + 1, static_cast<int>(lines->size()));
      EXPECT_EQ(form_->Host().InputLine(last), "!" + lines->back());
      EXPECT_EQ(form_->Host().InputLine(last - 1), (*lines)[lines->size() - 2]);
    }
  }
  EXPECT_TRUE(messages_.empty());

  // A screen reader names the input by its label and may edit it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form_->InputTxt);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("変換元："));
  EXPECT_NE(accessible->editableTextInterface(), nullptr);
}

// A paste of any size goes over the selection as one step, which Undo takes back whole and
// Redo makes again; the edit commands follow.
TEST_F(InputPane, PasteGoesOverTheSelectionAndOneUndoBringsTheTextBack) {
  TMainForm& form = *form_;
  const std::vector<Bytes> before = {"first",
                                     "ab\x82\xA0"
                                     "cd",
                                     "last"};
  quelbrin::test::SetInput(form, before);
  form.InputTxt->setFocus();
  form.InputTxt->SetSelection({1, 2}, {1, 3});  // over the Shift_JIS character
  const std::vector<Bytes> pasted = SampleLines(600, false);
  Paste(pasted);
  std::vector<Bytes> lines = InputLines(form);
  ASSERT_EQ(lines.size(), pasted.size() + 2);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], "ab" + pasted.front());
  EXPECT_EQ(lines[2], pasted[1]);
  EXPECT_EQ(lines[lines.size() - 3], pasted[pasted.size() - 2]);
  EXPECT_EQ(lines[lines.size() - 2], pasted.back() + "cd");
  EXPECT_EQ(lines.back(), "last");

  EXPECT_TRUE(form.EditPaste1->isEnabled());
  EXPECT_FALSE(form.EditCut1->isEnabled());
  EXPECT_FALSE(form.EditCopy1->isEnabled());
  EXPECT_TRUE(form.EditUndo1->isEnabled());
  form.EditSelectAll1->trigger();
  EXPECT_TRUE(form.EditCopy1->isEnabled());
  EXPECT_TRUE(form.EditCut1->isEnabled());
  EXPECT_TRUE(form.EditDelete1->isEnabled());

  form.EditUndo1->trigger();
  EXPECT_EQ(InputLines(form), before);
  EXPECT_TRUE(form.InputTxt->hasFocus());
  EXPECT_FALSE(form.EditUndo1->isEnabled());
  QTest::keyClick(form.InputTxt, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(InputLines(form), lines);
  EXPECT_TRUE(form.EditUndo1->isEnabled());
}

// A run marks the lines of its errors red in the gutter, and F8 is enabled; both last until the
// next run or any change of the input's text.
TEST_F(InputPane, ErrorLinesAreMarkedUntilTheNextRunOrOtherText) {
  const struct {
    const char* name;
    bool keeps;
    std::function<void()> change;
  } changes[] = {
      {"moving the caret", true, [this] { QTest::keyClick(form_->InputTxt, Qt::Key_Down); }},
      {"a run stopped at once", false,
       [this] {
         QTimer::singleShot(0, form_.get(), [this] { form_->ActionStop->trigger(); });
         form_->ActionConv->trigger();
       }},
      {"open", false, [this] { Open(WriteInput(Joined(SampleLines(600)))); }},
      {"drop", false, [this] { DropText(*form_, Joined(SampleLines(600, false))); }},
      {"typing", false, [this] { QTest::keyClicks(form_->InputTxt, QStringLiteral("x")); }},
      {"undo", false, [this] { form_->EditUndo1->trigger(); }},
      {"clear", false, [this] { form_->ActionClear->trigger(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    form_->ActionClearExecute();
    form_->InputTxt->setFocus();
    Paste(LinesWithErrors());
    form_->ActionConv->trigger();
    ASSERT_EQ(form_->InputTxt->MarkedLines(), kErrorLines);
    EXPECT_EQ(RedLines(*form_->InputTxt), std::vector<std::size_t>{450}) << "the last shown";
    EXPECT_TRUE(form_->FileNextError1->isEnabled());
    c.change();
    EXPECT_EQ(form_->InputTxt->MarkedLines().empty(), !c.keeps);
    EXPECT_EQ(RedLines(*form_->InputTxt).empty(), !c.keeps);
    EXPECT_EQ(form_->FileNextError1->isEnabled(), c.keeps);
  }
}

// F8 goes round the marks from either pane and brings the marked line on screen.
TEST_F(InputPane, NextErrorLineGoesRoundTheMarksAndShowsThem) {
  TMainForm& form = *form_;
  Paste(LinesWithErrors());
  form.ActionConv->trigger();
  ASSERT_EQ(form.InputTxt->MarkedLines(), kErrorLines);
  const struct {
    std::size_t from;
    std::size_t to;
  } kCases[] = {{0, 2}, {2, 450}, {200, 450}, {450, 2}, {599, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.from);
    form.InputTxt->SetSelection({c.from, 1}, {c.from, 1});
    form.OutputTxt->setFocus();  // the command serves the input from either pane
    QTest::keyClick(form.OutputTxt, Qt::Key_F8);
    EXPECT_EQ(form.InputTxt->Caret(), (Position{c.to, 0}));
    EXPECT_FALSE(form.InputTxt->HasSelection());
    EXPECT_EQ(QApplication::focusWidget(), form.InputTxt);
    const std::vector<std::size_t> red = RedLines(*form.InputTxt);
    EXPECT_NE(std::find(red.begin(), red.end(), c.to), red.end()) << "on screen, marked";
  }
}

// Convert, Clear, Open and a drop act on the input whatever its size; the output of a file
// with every kind of break, a NUL and raw bytes is the command's, byte for byte.
TEST_F(InputPane, CommandsReadTheInputAndConvertAsTheCommandDoes) {
  TMainForm& form = *form_;
  Bytes input;
  for (const Bytes& line : SampleLines(400)) input += line + (input.size() % 3 ? "\r\n" : "\n");
  input += "lone CR\rnul \0 inside\r\n"s;
  const QString path = WriteInput(input);
  Open(path);
  form.ActionConv->trigger();
  const QString saved = dir_.filePath(QStringLiteral("out.txt"));
  form.FileSaveAs1Accept(saved);

  const auto expected =
      quelbrin::test::SavedWindowRulesOutput(path, QStringLiteral("--encoding=cp932"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(quelbrin::test::ReadFile(saved.toStdString()), *expected);
  EXPECT_GT(form.OutputTxt->LineCount(), 300u) << "lines of bytes that read as no code go";
  EXPECT_TRUE(messages_.empty());

  form.ActionClear->trigger();
  EXPECT_EQ(InputLines(form), std::vector<Bytes>{""});
  EXPECT_FALSE(form.ActionClear->isEnabled());

  Open(WriteInput("small\r\nfile", "small.txt"));
  EXPECT_EQ(InputLines(form), (std::vector<Bytes>{"small", "file"}));
  DropText(form, Joined(std::vector<Bytes>(600, "dropped")));
  EXPECT_EQ(InputLines(form), std::vector<Bytes>(600, "dropped"));
  DropText(form, "small drop");
  EXPECT_EQ(InputLines(form), std::vector<Bytes>{"small drop"});
}

}  // namespace
