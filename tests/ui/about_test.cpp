// The About box offscreen: its captions from the title and the program's version record, the
// home page link, and closing it.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/common/test_rows.h"
#include "ui/AppErrors.h"
#include "ui/CEVersionInfo.h"
#include "ui/ShellOpen.h"
#include "ui/about.h"

namespace {

// Builds TAboutBox dialogs on a fixture that sets the application title and swaps the shell opener
// for a recorder, so a click on the link ends up in a vector instead of starting a browser.
// Captions are compared with the title set beforehand and with fixed strings, and a parameterised
// fixture sends the link a mouse press and release. Title and opener outlive a single box: SetUp
// puts both in place before a test makes one, and TearDown takes the opener out again.
const QString kCopyright = QStringLiteral("Copyright (C) 2026 The Quelbrin developers");
const QString kHomePage = QStringLiteral("https://quelbrin.example.jp/");

class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    quelbrin::SetApplicationTitle(QStringLiteral("Quelbrin"));
    // The handler captures the fixture, so it must not outlive it; TearDown puts an empty one in
    // its place. Returning Opened tells the caller that the address was dealt with.
    quelbrin::SetShellOpenHandler([this](const QString& address) {
      opened_.push_back(address);
      return quelbrin::ShellOpenResult::Opened;
    });
  }
  void TearDown() override { quelbrin::SetShellOpenHandler({}); }

  // Parent of the boxes. Those on the stack of a test body are destroyed before this member, so
  // the parent never deletes them a second time.
  QWidget owner_;
  std::vector<QString> opened_;
};

TEST_F(AboutBox, ShowsTitleVersionCopyrightAndLink) {
  TAboutBox box(&owner_);
  EXPECT_EQ(box.windowTitle(), QStringLiteral("Quelbrin について"));
  EXPECT_EQ(box.ProductName->text(), QStringLiteral("Quelbrin"));
  EXPECT_EQ(box.Version->text(), QStringLiteral("2.0.4.0"));
  EXPECT_EQ(box.Copyright->text(), kCopyright);
  EXPECT_EQ(box.Comments->text(), kHomePage);

  // Labels grow to their text, on one line: a label too small for it would hide part of it.
  for (QLabel* label : {box.ProductName, box.Version, box.Copyright, box.Comments}) {
    const QString name = label->objectName();
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
        << name.toStdString();
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << name.toStdString();
  }
  // heightForWidth gives the height the text needs at the label's present width; more than the
  // label has would mean a cut-off line.
  EXPECT_LE(box.Comments->heightForWidth(box.Comments->width()), box.Comments->height());
  // The program's image comes from the resources linked into the program.
  EXPECT_EQ(box.ProgramIcon->pixmap().size(), QSize(48, 48));
  EXPECT_EQ(box.CEVersionInfo1->parent(), &box);
}

TEST_F(AboutBox, CaptionsFollowTheTitleWhenCreated) {
  for (const QString& title : {QStringLiteral("Quelbrin"), QStringLiteral("別名")}) {
    quelbrin::SetApplicationTitle(title);
    TAboutBox box(&owner_);
    EXPECT_EQ(box.windowTitle(), title + QStringLiteral(" について"));
    EXPECT_EQ(box.ProductName->text(), title);
  }
}

struct ClickCase {
  const char* name;
  Qt::MouseButton button;
  bool releasedInside;
  // How many addresses the handler should have received after the click.
  std::size_t opened;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const ClickCase kClicks[] = {
    {"left click", Qt::LeftButton, true, 1},
    {"right click", Qt::RightButton, true, 0},
    {"released elsewhere", Qt::LeftButton, false, 0},
};

class ClickOnTheLink : public AboutBox, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickOnTheLink, OpensTheHomePageOnlyWhenLeftAndReleasedOnIt) {
  const ClickCase& c = GetParam();
  TAboutBox box(&owner_);
  box.show();
  const QPoint inside = box.Comments->rect().center();
  // Five pixels beyond the label's corner, in the label's own coordinates. The release still goes
  // to the label, as Qt delivers it to the widget that took the press.
  const QPoint outside = box.Comments->rect().bottomRight() + QPoint(5, 5);
  QTest::mousePress(box.Comments, c.button, {}, inside);
  QTest::mouseRelease(box.Comments, c.button, {}, c.releasedInside ? inside : outside);
  EXPECT_EQ(opened_.size(), c.opened);
  if (c.opened != 0) {
    EXPECT_EQ(opened_.front(), kHomePage);
  }
}

INSTANTIATE_TEST_SUITE_P(AboutBox, ClickOnTheLink, ::testing::ValuesIn(kClicks),
                         quelbrin::test::ByRowName());

TEST_F(AboutBox, OkAndEnterCloseTheModalRunEscDoesNot) {
  auto* box = new TAboutBox(&owner_);
  // Queued before exec, so it fires once the modal loop runs; without it exec would never return.
  QTimer::singleShot(0, box->OKButton, &QPushButton::click);
  EXPECT_EQ(box->exec(), QDialog::Accepted);
  box->deleteLater();

  TAboutBox keys(&owner_);
  keys.show();
  QTest::keyClick(&keys, Qt::Key_Escape);
  EXPECT_TRUE(keys.isVisible());
  QTest::keyClick(&keys, Qt::Key_Return);
  EXPECT_FALSE(keys.isVisible());
  EXPECT_EQ(keys.result(), QDialog::Accepted);
}

TEST_F(AboutBox, EachOpeningReadsTheRecordAgain) {
  TAboutBox first(&owner_);
  // Copies, taken before the first box's fields are overwritten below.
  const quelbrin::Bytes fileVersion = first.CEVersionInfo1->FileVersion;
  const quelbrin::Bytes copyright = first.CEVersionInfo1->LegalCopyright;
  // Nothing the first box holds may reach the second.
  first.CEVersionInfo1->FileVersion = "changed";
  first.CEVersionInfo1->LegalCopyright = "changed";

  TAboutBox second(&owner_);
  EXPECT_NE(second.CEVersionInfo1, first.CEVersionInfo1);
  EXPECT_EQ(second.CEVersionInfo1->FileVersion, fileVersion);
  EXPECT_EQ(second.CEVersionInfo1->LegalCopyright, copyright);
  EXPECT_EQ(second.Version->text(), first.Version->text());
  EXPECT_EQ(second.Copyright->text(), first.Copyright->text());
}

}  // namespace
