// The find bar in the window: opened under the focused pane by Ctrl+F, Enter, Shift+Enter and
// F3 through the matches of that pane round its end, what the bar says, the highlights, Esc.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/editor_lines.h"
#include "tests/common/window_fixture.h"
#include "ui/FindBar.h"
#include "ui/LineView.h"
#include "ui/Main.h"

namespace {

using Position = LineView::Position;
using quelbrin::test::SetInput;

class FindBarTest : public quelbrin::test::WindowFixture {
 protected:
  // The input holds 東京 percent-encoded only; the output, converted, holds it three times.
  TMainForm& Converted() {
    TMainForm& form = Form();
    QApplication::setActiveWindow(&form);
    SetInput(form, {"q=%E6%9D%B1%E4%BA%AC&r=%E6%9D%B1%E4%BA%AC", "plain %83%5C\\",
                    "x=%E6%9D%B1%E4%BA%AC"});
    form.ActionConv->trigger();
    return form;
  }
  static void WaitForCount(FindBar* bar) {
    ASSERT_TRUE(QTest::qWaitFor([bar] { return !bar->Counting(); }, 10000));
  }
  static std::pair<Position, Position> Selection(const LineView* pane) {
    return {pane->Anchor(), pane->Caret()};
  }
};

TEST_F(FindBarTest, GoesThroughTheMatchesOfThePaneItIsUnder) {
  TMainForm& form = Converted();
  ASSERT_EQ(quelbrin::test::Lines(*form.OutputTxt)[1], "plain \x83\x5C\\");
  FindBar* bar = form.FindBar1();
  LineView* output = form.OutputTxt;
  output->setFocus();
  output->SetSelection({0, 1}, {0, 1});
  QTest::keyClick(output, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  // Under the output, in its own panel.
  auto* layout = output->parentWidget()->layout();
  EXPECT_EQ(layout->indexOf(bar), layout->indexOf(output) + 1);
  EXPECT_EQ(QApplication::focusWidget(), bar->Field());
  EXPECT_FALSE(bar->MatchCaseBox()->isChecked());

  // Typed through the input method, as Japanese is.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("東京"));
  QApplication::sendEvent(bar->Field(), &composed);
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 3u);
  EXPECT_EQ(bar->StatusText(), QString::fromUtf8("3 件"));

  using Sel = std::pair<Position, Position>;
  const Sel first{{0, 2}, {0, 4}}, second{{0, 7}, {0, 9}}, third{{2, 2}, {2, 4}};
  // Each way of going on, and what the bar says after it.
  struct Step {
    const char* what;
    std::function<void()> key;
    Sel selected;
    const char* status;
  };
  const auto enter = [&] { QTest::keyClick(bar->Field(), Qt::Key_Return); };
  const auto shiftEnter = [&] { QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier); };
  const auto f3 = [&] { QTest::keyClick(bar->Field(), Qt::Key_F3); };
  const auto shiftF3 = [&] { QTest::keyClick(bar->Field(), Qt::Key_F3, Qt::ShiftModifier); };
  const Step steps[] = {
      {"Enter", enter, first, "3 件"},
      {"Enter", enter, second, "3 件"},
      {"F3", f3, third, "3 件"},
      {"Enter past the end", enter, first, "先頭から検索しました  3 件"},
      {"Shift+Enter past the top", shiftEnter, third, "末尾から検索しました  3 件"},
      {"Shift+F3", shiftF3, second, "3 件"},
      {"the Previous button", [&] { bar->PreviousButton()->click(); }, first, "3 件"},
      {"the Next button", [&] { bar->NextButton()->click(); }, second, "3 件"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.key();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return !bar->Searching(); }, 10000));
    EXPECT_EQ(Selection(output), step.selected);
    EXPECT_EQ(bar->StatusText(), QString::fromUtf8(step.status));
  }
  // The matches on screen are highlighted, the selected one too.
  QList<QTextLayout::FormatRange> ranges;
  bar->AddHighlights(0, ranges);
  ASSERT_EQ(ranges.size(), 2);
  EXPECT_EQ(std::make_pair(ranges[0].start, ranges[0].length), std::make_pair(2, 2));
  EXPECT_EQ(std::make_pair(ranges[1].start, ranges[1].length), std::make_pair(7, 2));

  // A backslash is found after ソ, never in its second byte 5C.
  bar->Field()->setText(QStringLiteral("\\"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 1u);
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  EXPECT_EQ(Selection(output), (Sel{{1, 7}, {1, 8}}));

  // None: the selection stays.
  bar->Field()->setText(QStringLiteral("zzz"));
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([bar] { return !bar->Searching(); }, 10000));
  EXPECT_EQ(bar->StatusText(), QString::fromUtf8("見つかりません  0 件"));
  EXPECT_EQ(Selection(output), (Sel{{1, 7}, {1, 8}}));

  // Case: off by default, a click on the option counts again.
  bar->Field()->setText(QStringLiteral("PLAIN"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 1u);
  bar->MatchCaseBox()->click();
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 0u);
  bar->MatchCaseBox()->click();

  // Esc closes the bar and gives the output its focus back.
  QTest::keyClick(bar->Field(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), output);
  ranges.clear();
  bar->AddHighlights(0, ranges);
  EXPECT_TRUE(ranges.isEmpty()) << "no highlights once closed";
}

// The bar follows the focused pane, counts that pane's lines as they change, and is named for a
// screen reader.
TEST_F(FindBarTest, CountsThePaneItServesAsItChanges) {
  TMainForm& form = Converted();
  FindBar* bar = form.FindBar1();
  form.InputTxt->setFocus();
  form.EditFind1->trigger();
  auto* layout = form.InputTxt->parentWidget()->layout();
  EXPECT_EQ(layout->indexOf(bar), layout->indexOf(form.InputTxt) + 1);
  bar->Field()->setText(QString::fromUtf8("東京"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 0u) << "the input shows it percent-encoded";
  bar->Field()->setText(QStringLiteral("%e6"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 3u);

  // An edit of the input counts again.
  form.InputTxt->setFocus();
  form.InputTxt->SetSelection({1, 0}, {1, 0});
  QTest::keyClicks(form.InputTxt, QStringLiteral("%E6"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 4u);

  // Ctrl+F in the output moves the bar there; Clear empties it and the count.
  form.OutputTxt->setFocus();
  form.EditFind1->trigger();
  EXPECT_EQ(bar->Pane(), form.OutputTxt);
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 0u) << "counted again in the output, which shows no %E6";
  bar->Field()->setText(QString::fromUtf8("東京"));
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 3u);
  form.ActionClear->trigger();
  WaitForCount(bar);
  EXPECT_EQ(bar->MatchCount(), 0u);
  bar->FindNext();
  EXPECT_EQ(bar->StatusText(), QString::fromUtf8("見つかりません  0 件"));
  // What the status says reaches a screen reader too.
  EXPECT_EQ(bar->Status()->accessibleDescription(), bar->StatusText());

  const QWidget* named[] = {bar->Field(),        bar->NextButton(),  bar->PreviousButton(),
                            bar->MatchCaseBox(), bar->CloseButton(), bar->Status()};
  for (const QWidget* widget : named) {
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
  }
  EXPECT_EQ(form.EditFind1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_EQ(form.EditFind1->text(), QString::fromUtf8("検索(&F)..."));
}

// A million lines are counted a slice at a time: events are handled while the count goes on,
// and the count comes out whole.
TEST_F(FindBarTest, CountsALargePaneBetweenTheWindowsEvents) {
  TMainForm& form = Form();
  QApplication::setActiveWindow(&form);
  SetInput(form, std::vector<quelbrin::Bytes>(1000000, "a=%E6%9D%B1 b=%e6"));
  form.InputTxt->setFocus();
  form.EditFind1->trigger();
  FindBar* bar = form.FindBar1();
  bar->Field()->setText(QStringLiteral("%E6"));
  EXPECT_TRUE(bar->Counting());
  bool answered = false;
  bool countingThen = false;
  QTimer::singleShot(0, &form, [&] {
    answered = true;
    countingThen = bar->Counting();
  });
  WaitForCount(bar);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(countingThen) << "the event waited for the whole count";
  EXPECT_EQ(bar->MatchCount(), 2000000u);
  EXPECT_EQ(bar->StatusText(), QString::fromUtf8("2000000 件"));
}

}  // namespace
