/*
 * Drives the options dialog through its own widgets and compares the outcome in three places: the
 * dialog, the settings file and the main window. The fixture points the settings at a file in a
 * temporary folder, collects the error boxes and owns the window. ServeOptions joins a dialog to
 * the file and to that window, so it comes before show(); one test leaves it out to see the dialog
 * alone. Choices are made once the dialog is up, and the file and the window are looked at after
 * it closes. The parameterised suites run one such course over a table of closings, switches,
 * fonts or file contents.
 */
#include "ui/options.h"

#include <gtest/gtest.h>

#include "tests/common/editor_lines.h"
#include "tests/common/test_files.h"
#include "tests/common/unprivileged.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "platform/settings_path.h"
#include "platform/system_error.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/Main.h"
#include "ui/QtBytes.h"

namespace {

namespace fs = std::filesystem;
using quelbrin::Bytes;
using quelbrin::ByteView;

const QString kDesignedFace = QStringLiteral("ＭＳ ゴシック");
// The same face as the settings file holds it. Tests write these bytes after Name= and look for
// them there, while labels and widget fonts are compared with the QString above.
const Bytes kDesignedFaceBytes = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
const Bytes kMinchoBytes = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";  // ＭＳ 明朝

using quelbrin::test::ReadFile;
using quelbrin::test::WriteFile;

// Delivers the press straight to `widget` before returning, so neither keyboard focus nor a
// running event loop is needed. Sent to a dialog, Return clicks its default button and Escape
// rejects it, both of which QDialog does on the press, so no release follows.
void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// Answers the font dialog that 変更... opens: picks `font` (none: leaves it as it opened)
// and confirms, or cancels. Gives the font the dialog started from.
QFont AnswerFontDialog(TOptionsDlg& dlg, const QFont* font, bool confirm) {
  // Stays a default-constructed QFont if the timer finds no visible font dialog, so the callers'
  // checks on the start font also notice a dialog that did not open.
  QFont start;
  // Queued before the click, because the click does not come back until the font dialog is closed:
  // the lambda runs in that dialog's own event loop. This is also what keeps the captured
  // references valid, as `start` and `font` must outlive the lambda.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* fontDialog = qobject_cast<QFontDialog*>(widget);
      if (fontDialog == nullptr || !fontDialog->isVisible()) continue;
      // Read before another font is set; afterwards it would be the test's choice and not the font
      // the dialog opened with.
      start = fontDialog->currentFont();
      if (font) fontDialog->setCurrentFont(*font);
      confirm ? fontDialog->accept() : fontDialog->reject();
    }
  });
  dlg.ButtonFontChange->click();
  return start;
}

QFont ChooseFont(TOptionsDlg& dlg, const QFont& font, bool confirm = true) {
  return AnswerFontDialog(dlg, &font, confirm);
}

// The family an editor draws a face name with.
QString FamilyInTheEditors(const QString& face) {
  // QFontInfo reports the installed family that the request is resolved to, where QFont::family()
  // would only give back the name asked for. The style hint takes part in that matching, so it has
  // to agree with the one the editors use.
  QFont font(face);
  font.setStyleHint(QFont::TypeWriter);
  return QFontInfo(font).family();
}

// A face with a bold style other than `besides`, so that a bold choice is really bold.
QString FaceWithBold(const QString& besides) {
  // The style must be called exactly "Bold": a family that has only "Bold Italic" is passed over.
  // With no match the result is empty, and the callers skip their test.
  for (const QString& family : QFontDatabase::families()) {
    if (family != besides && QFontDatabase::styles(family).contains(QStringLiteral("Bold"))) {
      return family;
    }
  }
  return {};
}

// The order matters, as the tables fill this by position: {true, true, true, false} is the default
// state. In the window the four stand for word wrap, the URL highlighter, EUC-JP before Shift_JIS,
// and ConvertBackslashX.
struct Ticks {
  bool linefeed, urlHighlight, codePriority, linkChecker;
};

Ticks TicksOf(const TOptionsDlg& dlg) {
  return {dlg.CheckBox1->isChecked(), dlg.CheckBox2->isChecked(),
          dlg.CodePriorityCheckBox->isChecked(), dlg.CheckBox4->isChecked()};
}

// Compares the boxes one by one without stopping, so a failure shows every box that is off, with
// `what` naming the case.
void ExpectTicks(const TOptionsDlg& dlg, Ticks expected, const char* what) {
  const Ticks ticks = TicksOf(dlg);
  EXPECT_EQ(ticks.linefeed, expected.linefeed) << what;
  EXPECT_EQ(ticks.urlHighlight, expected.urlHighlight) << what;
  EXPECT_EQ(ticks.codePriority, expected.codePriority) << what;
  EXPECT_EQ(ticks.linkChecker, expected.linkChecker) << what;
}

class OptionsDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    // Path and message handler are in place before the window is built, so whatever it reads or
    // reports during construction already goes to this test's folder and list.
    quelbrin::UseSettingsFile(path_);
    quelbrin::SetMessageHandler([this](quelbrin::MessageKind kind, const QString& text) {
      EXPECT_EQ(kind, quelbrin::MessageKind::ErrorBox) << text.toStdString();
      shown_.push_back(text);
    });
    window_ = std::make_unique<TMainForm>();
  }
  void TearDown() override {
    // The window goes first, while the handler and the path still serve it. The handler captures
    // `this` and must be taken out before the fixture is destroyed.
    window_.reset();
    quelbrin::SetMessageHandler({});
    quelbrin::UseSettingsFile({});
  }

  // What the main window shows of the settings the dialog applies.
  void ExpectWindowAsAtStart(const char* what) {
    // Generic, so one set of checks serves both panes whatever their types. The highlighter is
    // compared by address: both panes are expected to hold the window's one SynURISyn1.
    auto expectDesigned = [&](const auto* pane) {
      EXPECT_EQ(pane->font().family(), kDesignedFace) << what;
      EXPECT_EQ(pane->font().pointSize(), 10) << what;
      EXPECT_TRUE(pane->WordWrap()) << what;
      EXPECT_EQ(pane->Highlighter(), window_->SynURISyn1) << what;
    };
    expectDesigned(window_->InputTxt);
    expectDesigned(window_->OutputTxt);
    EXPECT_EQ(window_->Host().PreferredCode, "EUC-JP") << what;
    EXPECT_FALSE(window_->Host().ConvertBackslashX) << what;
  }

  // Declared ahead of path_, whose initialiser uses it: members are initialised in the order of
  // declaration.
  const quelbrin::test::TempFolder folder_;
  const std::string path_ = folder_ / "quelbrin.ini";
  std::vector<QString> shown_;
  std::unique_ptr<TMainForm> window_;
};

TEST_F(OptionsDlgTest, IsAFixedDialogWithItsTabOrder) {
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  const std::vector<QWidget*> expected = {dlg.OKBtn,     dlg.CancelBtn, dlg.ButtonFontChange,
                                          dlg.CheckBox1, dlg.CheckBox2, dlg.CodePriorityCheckBox,
                                          dlg.CheckBox4};
  // The focus chain is a ring, so the walk starts at OK and ends on coming back to it. It also
  // passes through labels and other widgets that Tab skips; the policy test drops those.
  // Qt::TabFocus is a single bit that StrongFocus contains and ClickFocus does not.
  std::vector<QWidget*> chain = {dlg.OKBtn};
  for (QWidget* w = dlg.OKBtn->nextInFocusChain(); w != dlg.OKBtn; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
  }
  EXPECT_EQ(chain, expected);
}

// The dialog itself keeps no file: it shows the values it is handed and gives back those
// chosen. Without the window serving it, the file is neither read nor written.
TEST_F(OptionsDlgTest, ShowsTheValuesItIsHandedAndGivesBackTheChoice) {
  // Linefeed=0 contradicts the ticks expected below. Had the dialog read the file by itself,
  // CheckBox1 would be clear at the first check.
  const Bytes stored = "[Options]\r\nLinefeed=0\r\n";
  WriteFile(path_, stored);
  TOptionsDlg dlg;
  std::vector<quelbrin::FontAndOptions> chosen;
  QObject::connect(&dlg, &TOptionsDlg::SettingsChosen,
                   [&chosen](const quelbrin::FontAndOptions& s) { chosen.push_back(s); });
  dlg.show();
  EXPECT_EQ(dlg.LabelFontName->text(), QStringLiteral("フォント名"));
  ExpectTicks(dlg, {true, true, true, false}, "nothing handed");

  // urlHighlight is left at its default, which is why the second tick is still expected after
  // ShowSettings. Clearing that box by hand then gives a result that mixes handed values with a
  // chosen one.
  quelbrin::FontAndOptions handed;
  handed.font = {kMinchoBytes, 12};
  handed.options.linefeed = false;
  handed.options.codePriority = false;
  handed.options.linkChecker = true;
  dlg.ShowSettings(handed);
  EXPECT_EQ(dlg.LabelFontName->text(), QStringLiteral("ＭＳ 明朝"));
  ExpectTicks(dlg, {false, true, false, true}, "handed");

  dlg.CheckBox2->setChecked(false);
  dlg.OKBtn->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].font.name, kMinchoBytes);
  EXPECT_EQ(chosen[0].font.size, 12);
  EXPECT_FALSE(chosen[0].options.linefeed);
  EXPECT_FALSE(chosen[0].options.urlHighlight);
  EXPECT_FALSE(chosen[0].options.codePriority);
  EXPECT_TRUE(chosen[0].options.linkChecker);
  EXPECT_EQ(ReadFile(path_), stored);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(OptionsDlgTest, WithoutSettingsFileShowsTheDefaults) {
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  EXPECT_EQ(dlg.LabelFontName->text(), kDesignedFace);
  ExpectTicks(dlg, {true, true, true, false}, "no file");
  EXPECT_TRUE(shown_.empty());
  // Showing the defaults must not create the file; only OK writes it.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(OptionsDlgTest, UnreadableSettingsFileShowsTheErrorAndTheDesignedState) {
  // Opens, but reading it fails, for root as for anyone.
  fs::create_symlink("/proc/self/mem", path_);
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  ASSERT_EQ(shown_.size(), 1u);
  // The open succeeds, and the first read, at address 0 of the process, gives EIO, so that is the
  // system text expected in the message.
  EXPECT_EQ(shown_[0], QStringLiteral("ファイル \"%1\". %2 は開けません.")
                           .arg(QString::fromStdString(path_),
                                quelbrin::ToQString(quelbrin::SystemErrorText(EIO))));
  EXPECT_TRUE(dlg.isVisible());
  // The label keeps the text it was designed with. This differs from a missing file, where the
  // default face name is filled in.
  EXPECT_EQ(dlg.LabelFontName->text(), QStringLiteral("フォント名"));
  ExpectTicks(dlg, {true, true, true, false}, "unreadable file");
}

// A way to close the dialog, by OK or by Cancel.
struct CloseCase {
  const char* how;
  std::function<void(TOptionsDlg&)> close;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// output; without it the struct would be printed as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.how; }

const CloseCase kConfirmations[] = {
    {"OK button", [](TOptionsDlg& d) { d.OKBtn->click(); }},
    {"Enter", [](TOptionsDlg& d) { PressKey(&d, Qt::Key_Return); }},
};

class OkWithoutChanges : public OptionsDlgTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OkWithoutChanges, WritesAllSixKeysAndKeepsTheWindow) {
  const CloseCase& c = GetParam();
  // With no file beforehand, each key found afterwards was written by OK. It is not an error if
  // the file is already absent.
  fs::remove(path_);
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  c.close(dlg);
  EXPECT_FALSE(dlg.isVisible()) << c.how;
  EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.how;
  // The whole file is compared, so the order of the keys, the CRLF line ends and the absence of
  // anything further are checked too.
  EXPECT_EQ(ReadFile(path_), "[Font]\r\nName=" + kDesignedFaceBytes +
                                 "\r\nSize=10\r\n"
                                 "[Options]\r\nLinefeed=1\r\nURLhighlight=1\r\n"
                                 "CodePriority=1\r\nLinkChecker=0\r\n")
      << c.how;
  ExpectWindowAsAtStart(c.how);
  EXPECT_TRUE(shown_.empty());
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, OkWithoutChanges, ::testing::ValuesIn(kConfirmations));

struct DisplaySwitchCase {
  const char* key;
  // A pointer to member lets the table pick the box before a dialog exists; the test applies it to
  // its own dialog. `wrap` and `links` are what both editors must show after OK.
  QCheckBox* TOptionsDlg::*box;
  bool wrap;
  bool links;
};

void PrintTo(const DisplaySwitchCase& c, std::ostream* os) { *os << c.key; }

const DisplaySwitchCase kDisplaySwitches[] = {
    {"Linefeed=0", &TOptionsDlg::CheckBox1, false, true},
    {"URLhighlight=0", &TOptionsDlg::CheckBox2, true, false},
};

class DisplaySwitch : public OptionsDlgTest,
                      public ::testing::WithParamInterface<DisplaySwitchCase> {};

TEST_P(DisplaySwitch, AppliesToBothEditorsAndIsStored) {
  const DisplaySwitchCase& c = GetParam();
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // Both boxes are ticked first and then the one under test is cleared, so exactly one switch is
  // off whatever the dialog opened with.
  dlg.CheckBox1->setChecked(true);
  dlg.CheckBox2->setChecked(true);
  (dlg.*c.box)->setChecked(false);
  dlg.OKBtn->click();
  // The line end is part of the search, so the value must be exactly 0 and not merely begin with
  // it.
  EXPECT_NE(ReadFile(path_).find(Bytes(c.key) + "\r\n"), Bytes::npos) << c.key;
  auto expectSwitched = [&](const auto* pane) {
    EXPECT_EQ(pane->WordWrap(), c.wrap) << c.key;
    EXPECT_EQ(pane->Highlighter(), c.links ? window_->SynURISyn1 : nullptr) << c.key;
  };
  expectSwitched(window_->InputTxt);
  expectSwitched(window_->OutputTxt);
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, DisplaySwitch, ::testing::ValuesIn(kDisplaySwitches));

// `line` holds the expected bytes of the first output line, and `code` the encoding name the
// status must end with.
struct ConversionSwitchCase {
  bool eucFirst;
  bool backslashX;
  Bytes input;
  Bytes line;
  ByteView code;
};

void PrintTo(const ConversionSwitchCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.input) << (c.eucFirst ? " EUC-JP first" : " Shift_JIS first");
}

// The bytes A4 A2 are valid in both encodings, so the priority decides. Read as EUC-JP they are
// one character, which comes out as 82 A0; read as Shift_JIS they stay A4 A2. The last two rows
// give the same bytes as \x escapes: with the switch on they are decoded as in the first row, with
// it off the text passes through unchanged and counts as ASCII.
const ConversionSwitchCase kConversionSwitches[] = {
    {true, false, "%A4%A2", "\x82\xa0", quelbrin::kCodeEuc},  // あ
    {false, false, "%A4%A2", "\xa4\xa2", quelbrin::kCodeSjis},
    {true, true, "\\xA4\\xA2", "\x82\xa0", quelbrin::kCodeEuc},
    {true, false, "\\xA4\\xA2", "\\xA4\\xA2", quelbrin::kCodeAscii},
};

class ConversionSwitches : public OptionsDlgTest,
                           public ::testing::WithParamInterface<ConversionSwitchCase> {};

TEST_P(ConversionSwitches, SteerTheNextConversion) {
  const ConversionSwitchCase& c = GetParam();
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // Set after show(), so that values filled in while the dialog opens cannot replace them.
  dlg.CodePriorityCheckBox->setChecked(c.eucFirst);
  dlg.CheckBox4->setChecked(c.backslashX);
  dlg.OKBtn->click();

  quelbrin::test::SetInput(*window_, {c.input});
  window_->ActionConvExecute();
  // An assertion and not an expectation, because Line(0) below needs a line to be there.
  ASSERT_GT(window_->OutputTxt->LineCount(), 0u);
  EXPECT_EQ(Bytes(window_->OutputTxt->Source()->Line(0)), c.line) << c.input << " " << c.eucFirst;
  EXPECT_EQ(window_->StatusText(),
            quelbrin::ToQString(Bytes(quelbrin::StatusPrefix(quelbrin::Language::Japanese)) +
                                Bytes(c.code)))
      << c.input << " " << c.eucFirst;
  EXPECT_TRUE(shown_.empty());
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, ConversionSwitches,
                         ::testing::ValuesIn(kConversionSwitches));

TEST_F(OptionsDlgTest, ChosenFontGivesBothEditorsItsFaceAndSizeOnly) {
  const QString face = FaceWithBold(kDesignedFace);
  if (face.isEmpty()) GTEST_SKIP() << "no font with a bold style installed";
  // Bold on purpose: the dialog is to take over face and size alone, so the editors must end up
  // with this face at 14 points and not bold.
  QFont bold14(face, 14);
  bold14.setBold(true);

  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // A cancelled font dialog changes nothing.
  ChooseFont(dlg, bold14, false);
  EXPECT_EQ(dlg.LabelFontName->text(), kDesignedFace);

  const QFont start = ChooseFont(dlg, bold14);
  // Still 10 and not 14: the cancelled choice before this one left no trace in the font the dialog
  // starts from.
  EXPECT_EQ(start.pointSize(), 10);
  EXPECT_EQ(dlg.LabelFontName->text(), face);
  dlg.OKBtn->click();

  for (QWidget* editor :
       {static_cast<QWidget*>(window_->InputTxt), static_cast<QWidget*>(window_->OutputTxt)}) {
    EXPECT_EQ(editor->font().family(), face);
    EXPECT_EQ(editor->font().pointSize(), 14);
    EXPECT_FALSE(editor->font().bold());
  }
  const Bytes file = ReadFile(path_);
  EXPECT_NE(file.find("Name=" + quelbrin::FromQString(face) + "\r\nSize=14\r\n"), Bytes::npos)
      << file;
}

// Qt's dialog knows no substituted or localised face: it must start on the installed family
// the name stands for, and a confirmation without another choice keeps the name's bytes.
const Bytes kIpaGothicBytes = "IPA\x83\x53\x83\x56\x83\x62\x83\x4e";  // IPAゴシック

// An empty `file` means that no settings file exists. `face` is the name as the label and the
// editors' fonts give it, and `written` is the beginning of the file expected after OK.
struct StoredFaceCase {
  const char* what;
  Bytes file;
  QString face;
  int size;
  Bytes written;
};

void PrintTo(const StoredFaceCase& c, std::ostream* os) { *os << c.what; }

const StoredFaceCase kStoredFaces[] = {
    {"no settings file", "", kDesignedFace, 10,
     "[Font]\r\nName=" + kDesignedFaceBytes + "\r\nSize=10\r\n"},
    {"designed face stored", "[Font]\r\nName=" + kDesignedFaceBytes + "\r\nSize=12\r\n",
     kDesignedFace, 12, "[Font]\r\nName=" + kDesignedFaceBytes + "\r\nSize=12\r\n"},
    {"localised family", "[Font]\r\nName=" + kIpaGothicBytes + "\r\nSize=11\r\n",
     QStringLiteral("IPAゴシック"), 11, "[Font]\r\nName=" + kIpaGothicBytes + "\r\nSize=11\r\n"},
};

class FontDialog : public OptionsDlgTest, public ::testing::WithParamInterface<StoredFaceCase> {};

TEST_P(FontDialog, StartsOnTheFamilyTheNameStandsForAndKeepsTheName) {
  const StoredFaceCase& c = GetParam();
  fs::remove(path_);
  if (!c.file.empty()) WriteFile(path_, c.file);
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // No font is passed, so the dialog is confirmed just as it opened.
  const QFont start = AnswerFontDialog(dlg, nullptr, true);
  // Two different names are at work here: the font dialog must stand on the installed family,
  // while the label goes on showing the stored name.
  EXPECT_EQ(start.family(), FamilyInTheEditors(c.face)) << c.what;
  EXPECT_TRUE(QFontDatabase::families().contains(start.family()))
      << c.what << ": " << start.family().toStdString();
  EXPECT_EQ(start.pointSize(), c.size) << c.what;
  EXPECT_EQ(dlg.LabelFontName->text(), c.face) << c.what;
  dlg.OKBtn->click();
  // Only the [Font] part is compared, by cutting the file to the length of `written`; the
  // [Options] part after it is left out.
  EXPECT_EQ(ReadFile(path_).substr(0, c.written.size()), c.written) << c.what;
  for (QWidget* editor :
       {static_cast<QWidget*>(window_->InputTxt), static_cast<QWidget*>(window_->OutputTxt)}) {
    // QFont::family() returns the requested name, not the family it is resolved to, so this shows
    // that the stored name reached the editors unchanged.
    EXPECT_EQ(editor->font().family(), c.face) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, FontDialog, ::testing::ValuesIn(kStoredFaces));

TEST_F(OptionsDlgTest, AnotherSizeOnTheSameFamilyKeepsTheName) {
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // Chooses the very family the designed face resolves to, changing nothing but the size. The
  // dialog must see that the family is the same and keep the designed name instead of storing the
  // resolved one.
  ChooseFont(dlg, QFont(FamilyInTheEditors(kDesignedFace), 14));
  EXPECT_EQ(dlg.LabelFontName->text(), kDesignedFace);
  dlg.OKBtn->click();
  // 40 bytes reach just into the next section: 8 for [Font] and its line end, 20 for the Name line
  // with its 13-byte face, 9 for the Size line, and 3 for "[Op".
  EXPECT_EQ(ReadFile(path_).substr(0, 40),
            "[Font]\r\nName=" + kDesignedFaceBytes + "\r\nSize=14\r\n[Op");
}

const CloseCase kCancellations[] = {
    {"Cancel", [](TOptionsDlg& d) { d.CancelBtn->click(); }},
    {"Esc", [](TOptionsDlg& d) { PressKey(&d, Qt::Key_Escape); }},
    {"close box", [](TOptionsDlg& d) { d.close(); }},
};

class Cancelling : public OptionsDlgTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Cancelling, StoresAndAppliesNothing) {
  const CloseCase& c = GetParam();
  const QString face = FaceWithBold(kDesignedFace);
  if (face.isEmpty()) GTEST_SKIP() << "no font with a bold style installed";
  // Written after SetUp built the window, so the window still has the designed face while the file
  // names another. That keeps the two checks apart: the file must keep this name, and the window
  // must not take it on.
  const Bytes stored = "[Font]\r\nName=" + kMinchoBytes + "\r\n";
  WriteFile(path_, stored);
  {
    // The inner block destroys this dialog before the next one is built, so what the next one
    // shows cannot come from it.
    TOptionsDlg dlg(window_.get());
    window_->ServeOptions(&dlg);
    dlg.show();
    ChooseFont(dlg, QFont(face, 14));
    dlg.CheckBox1->setChecked(false);
    dlg.CodePriorityCheckBox->setChecked(false);
    dlg.CheckBox4->setChecked(true);
    c.close(dlg);
    EXPECT_FALSE(dlg.isVisible()) << c.how;
    EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.how;
  }
  EXPECT_EQ(ReadFile(path_), stored) << c.how;
  ExpectWindowAsAtStart(c.how);

  // A fresh dialog shows the stored face, not the one picked before cancelling.
  TOptionsDlg next(window_.get());
  window_->ServeOptions(&next);
  next.show();
  EXPECT_EQ(next.LabelFontName->text(), QStringLiteral("ＭＳ 明朝")) << c.how;
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, Cancelling, ::testing::ValuesIn(kCancellations));

// `label` and `ticks` serve twice: as what the dialog shows on opening, and as what the window
// must have after OK.
struct SettingsFileCase {
  const char* what;
  Bytes file;
  QString label;
  Ticks ticks;
  int size;
};

void PrintTo(const SettingsFileCase& c, std::ostream* os) { *os << c.what; }

// The second row shows the fallbacks. An empty name gives the designed face, "12pt" is no number
// and gives size 10, and "yes" leaves Linefeed at its default of on. LinkChecker=2 counts as on
// although its default is off. The keys that are absent, URLhighlight and CodePriority, keep their
// default of on.
const SettingsFileCase kSettingsFiles[] = {
    {"every key set",
     "[Font]\r\nName=" + kMinchoBytes +
         "\r\nSize=12\r\n[Options]\r\nLinefeed=0\r\nURLhighlight=0\r\n"
         "CodePriority=0\r\nLinkChecker=1\r\n",
     QStringLiteral("ＭＳ 明朝"),
     {false, false, false, true},
     12},
    {"empty face, unusable values",
     "[Font]\r\nName=\r\nSize=12pt\r\n[Options]\r\nLinefeed=yes\r\nLinkChecker=2\r\n",
     kDesignedFace,
     {true, true, true, true},
     10},
};

class SettingsFile : public OptionsDlgTest,
                     public ::testing::WithParamInterface<SettingsFileCase> {};

TEST_P(SettingsFile, IsShownAndOkAppliesIt) {
  const SettingsFileCase& c = GetParam();
  // A window as at start, then the file edited by hand.
  fs::remove(path_);
  // The new window is complete before the old one is destroyed, and the file is written only after
  // that, so this window cannot have started from the values under test.
  window_ = std::make_unique<TMainForm>();
  WriteFile(path_, c.file);
  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  EXPECT_EQ(dlg.LabelFontName->text(), c.label) << c.what;
  ExpectTicks(dlg, c.ticks, c.what);
  // The window still shows what it had: the dialog read the file, not the window.
  EXPECT_TRUE(window_->InputTxt->WordWrap()) << c.what;

  dlg.OKBtn->click();
  auto expectApplied = [&](const auto* pane) {
    EXPECT_EQ(pane->font().family(), c.label) << c.what;
    EXPECT_EQ(pane->font().pointSize(), c.size) << c.what;
    EXPECT_EQ(pane->WordWrap(), c.ticks.linefeed) << c.what;
    EXPECT_EQ(pane->Highlighter(), c.ticks.urlHighlight ? window_->SynURISyn1 : nullptr) << c.what;
  };
  expectApplied(window_->InputTxt);
  expectApplied(window_->OutputTxt);
  EXPECT_EQ(window_->Host().PreferredCode, c.ticks.codePriority ? "EUC-JP" : "Shift_JIS") << c.what;
  EXPECT_EQ(window_->Host().ConvertBackslashX, c.ticks.linkChecker) << c.what;
  EXPECT_TRUE(shown_.empty());
}

INSTANTIATE_TEST_SUITE_P(OptionsDlgTest, SettingsFile, ::testing::ValuesIn(kSettingsFiles));

TEST_F(OptionsDlgTest, RefusedWriteShowsTheErrorClosesAndAppliesNothing) {
  const Bytes stored = "[Font]\r\nName=" + kMinchoBytes + "\r\nSize=12\r\n";
  WriteFile(path_, stored);
  // Replaces the permissions with read-only ones: the dialog can still load the file, and it is
  // the write on OK that is refused.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  TOptionsDlg dlg(window_.get());
  window_->ServeOptions(&dlg);
  dlg.show();
  // With no [Options] section stored, the dialog opens on the default ticks, and all four are
  // reversed here, so any one applied despite the failed write would show in the window.
  dlg.CheckBox1->setChecked(false);
  dlg.CheckBox2->setChecked(false);
  dlg.CodePriorityCheckBox->setChecked(false);
  dlg.CheckBox4->setChecked(true);
  dlg.OKBtn->click();

  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], QString::fromStdString(path_) + QStringLiteral(" に書き込めません."));
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(ReadFile(path_), stored);
  // The window stays at the designed face and 10 points, taking neither the reversed ticks nor the
  // 12-point face that the file holds.
  ExpectWindowAsAtStart("refused write");
}

}  // namespace
