// The window under an English choice: every text a user reads (titles, menus, buttons,
// labels, tooltips, the status bar, Paste's progress, the messages it shows) and every text
// the translations and the engine's messages hold, with no Japanese in it, the file's own
// content and the fonts' own names aside.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

#include "engine/conversion_run.h"
#include "engine/errors.h"
#include "platform/language.h"
#include "platform/settings_path.h"
#include "tests/common/editor_lines.h"
#include "tests/common/test_files.h"
#include "tests/common/test_rows.h"
#include "tests/common/unprivileged.h"
#include "tests/common/window_fixture.h"
#include "ui/AppErrors.h"
#include "ui/FileDialogs.h"
#include "ui/FindBar.h"
#include "ui/Main.h"
#include "ui/QtBytes.h"
#include "ui/about.h"
#include "ui/options.h"

namespace {

// Tests one UTF-16 unit at a time against four ranges: 3000-30ff holds Japanese punctuation and
// both kana, 3400-9fff and f900-faff the ideographs, ff00-ffef the full- and half-width forms. A
// full-width "Ａ" (ff21) therefore counts as Japanese, while the "…" (2026) that the English texts
// use does not. An empty text gives false, so callers must check separately that there was
// something to read.
bool HasJapanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30ff) || (u >= 0x3400 && u <= 0x9fff) ||
        (u >= 0xf900 && u <= 0xfaff) || (u >= 0xff00 && u <= 0xffef)) {
      return true;
    }
  }
  return false;
}

// Every text of `root` and its children and actions, each with where it was found.
// `skip`: widgets whose text is the user's data, not ours (a font's own name).
std::vector<std::pair<QString, QString>> VisibleTexts(QWidget* root,
                                                      const QList<QWidget*>& skip = {}) {
  std::vector<std::pair<QString, QString>> texts;
  // Drops empty texts, so an empty result means that nothing readable was found. The label is the
  // object's name, a dot and the property, which is what a failure prints to lead back to the
  // widget.
  auto add = [&texts](const QObject* where, const char* what, const QString& text) {
    if (!text.isEmpty()) texts.push_back({where->objectName() + QLatin1Char('.') + what, text});
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren goes down through all levels but leaves out `root` itself, whose window title
  // would otherwise be missed.
  widgets.prepend(root);
  QList<QAction*> actions = root->findChildren<QAction*>();
  for (QWidget* w : widgets) {
    // A menu or widget can show an action that is owned elsewhere, so the owned actions from
    // findChildren are not enough. An action found both ways is listed twice, which does the
    // checks no harm. This comes before the skip test, so a skipped widget's actions are still
    // read.
    actions += w->actions();
    if (skip.contains(w)) continue;
    add(w, "windowTitle", w->windowTitle());
    add(w, "toolTip", w->toolTip());
    add(w, "statusTip", w->statusTip());
    add(w, "whatsThis", w->whatsThis());
    add(w, "accessibleName", w->accessibleName());
    add(w, "accessibleDescription", w->accessibleDescription());
    if (auto* label = qobject_cast<QLabel*>(w)) add(w, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, "text", button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, "title", group->title());
    if (auto* menu = qobject_cast<QMenu*>(w)) add(w, "title", menu->title());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, "placeholder", edit->placeholderText());
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // All the entries are read, not just the current one, since the user sees the rest on
      // opening the list.
      for (int i = 0; i < combo->count(); ++i) add(w, "item", combo->itemText(i));
    }
  }
  for (QAction* a : actions) {
    add(a, "text", a->text());
    // Qt derives the icon text and the tooltip from the action's text when they are not set, so
    // one untranslated text may be reported several times.
    add(a, "iconText", a->iconText());
    add(a, "toolTip", a->toolTip());
    add(a, "statusTip", a->statusTip());
    add(a, "whatsThis", a->whatsThis());
  }
  return texts;
}

class EnglishWindow : public quelbrin::test::WindowFixture {
 protected:
  // A fresh folder for each test, deleted with the fixture, so one case's files cannot change the
  // result of another.
  QTemporaryDir dir_;
};

// Each window with one English text that proves the translation is in place, so that an
// empty walk cannot pass.
struct WindowCase {
  const char* name;
  // Brings the form into the state to be read. Returns the dialog to look at, owned by the caller,
  // or null when the form itself is to be read.
  std::function<std::unique_ptr<QWidget>(TMainForm&, const QString& folder)> make;
  // Compared with whole texts, not searched for within them, so it must include the mnemonic's "&"
  // and the exact spacing.
  QString english;
};

const WindowCase kWindows[] = {
    {"MainWindowWithItsMenus",
     [](TMainForm& form, const QString&) {
       // The escapes are the UTF-8 bytes of あ, so the conversion yields Japanese content. That
       // does not fail the case, because VisibleTexts reads no pane's lines.
       quelbrin::test::SetInput(form, {"q=%E3%81%82"});
       form.ActionConv->trigger();  // the status bar names the code found
       return std::unique_ptr<QWidget>();
     },
     QStringLiteral("&File")},
    {"FindBarNotFound",
     [](TMainForm& form, const QString&) {
       // The input has no "zzz", so the search below must end in the not-found text with a count
       // of 0.
       quelbrin::test::SetInput(form, {"q=%E3%81%82"});
       form.InputTxt->setFocus();
       form.EditFind1->trigger();
       form.FindBar1()->Field()->setText(QStringLiteral("zzz"));
       form.FindBar1()->FindNext();
       return std::unique_ptr<QWidget>();
     },
     QStringLiteral("Not found  0 matches")},
    {"OptionsDialog",
     [](TMainForm& form, const QString&) { return std::make_unique<TOptionsDlg>(&form); },
     QStringLiteral("Word wrap")},
    {"AboutBox", [](TMainForm& form, const QString&) { return std::make_unique<TAboutBox>(&form); },
     QStringLiteral("About Quelbrin")},
    {"SaveAsDialog",
     [](TMainForm& form, const QString& folder) {
       return std::make_unique<SaveAsDialog>(&form, folder);
     },
     QStringLiteral("Encoding:")},
};

class EnglishWindows : public EnglishWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(EnglishWindows, ShowNoJapaneseText) {
  TMainForm& form = Form();
  // Declared after the form is obtained and destroyed at the end of the test body, while the form,
  // its parent, still exists. The dialog then takes itself off the parent's list and is not
  // deleted twice.
  std::unique_ptr<QWidget> dialog = GetParam().make(form, dir_.path());
  QWidget* shown = dialog ? dialog.get() : &form;
  shown->show();
  // Lets the events queued by show() run before the texts are read.
  QApplication::processEvents();
  QList<QWidget*> skip;
  if (auto* options = qobject_cast<TOptionsDlg*>(shown)) skip.append(options->LabelFontName);
  bool english = false;
  for (const auto& [where, text] : VisibleTexts(shown, skip)) {
    EXPECT_FALSE(HasJapanese(text)) << where.toStdString() << ": " << text.toStdString();
    english = english || text == GetParam().english;
  }
  EXPECT_TRUE(english) << GetParam().english.toStdString();
  // Bringing up a window must not report a problem on the way; the reported messages have their
  // own cases below.
  EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(UnderAnEnglishChoice, EnglishWindows, ::testing::ValuesIn(kWindows),
                         quelbrin::test::ByRowName());

// Each way the window reports a problem, done for real.
struct MessageCase {
  const char* name;
  // Must leave at least one message in `messages_`, or the test that runs it fails.
  std::function<void(TMainForm&, const QString& folder)> act;
};

const MessageCase kMessages[] = {
    {"EmptyInput", [](TMainForm& form, const QString&) { form.ActionConv->trigger(); }},
    {"InvalidEscape",
     [](TMainForm& form, const QString&) {
       // G is no hexadecimal digit, so the escape is wrong although it has its full length.
       quelbrin::test::SetInput(form, {"a%G1"});
       form.ActionConv->trigger();
     }},
    {"CutShortEscape",
     [](TMainForm& form, const QString&) {
       // The line ends after one digit of the escape, a different error from a wrong digit.
       quelbrin::test::SetInput(form, {"b%4"});
       form.ActionConv->trigger();
     }},
    {"OpenMissingFile",
     [](TMainForm& form, const QString& folder) {
       quelbrin::Guarded([&] { form.FileOpen1Accept(folder + QStringLiteral("/none.txt")); });
     }},
    {"OpenFolder",
     [](TMainForm& form, const QString& folder) {
       quelbrin::Guarded([&] { form.FileOpen1Accept(folder); });
     }},
    {"OpenLongLine",
     [](TMainForm& form, const QString& folder) {
       const QString path = folder + QStringLiteral("/long.txt");
       // One byte over the limit and no line break: the shortest line that is too long.
       quelbrin::test::WriteFile(path.toStdString(),
                                 quelbrin::Bytes(LineView::kMaxLineBytes + 1, 'a'));
       quelbrin::Guarded([&] { form.FileOpen1Accept(path); });
     }},
    {"PasteLongLine",
     [](TMainForm& form, const QString&) {
       QApplication::clipboard()->setText(QString(LineView::kMaxLineBytes + 1, u'a'));
       form.InputTxt->Paste();
     }},
    {"SaveOverFolder",
     [](TMainForm& form, const QString& folder) {
       // The target is a folder that exists, so it cannot be opened as a file to write.
       quelbrin::Guarded([&] { form.FileSaveAs1Accept(folder); });
     }},
    {"SaveUtf8WithReplacedBytes",
     [](TMainForm& form, const QString& folder) {
       quelbrin::test::SetInput(form, {"%82%A0%82", "%A0%80%FD%FF%81%20"});
       // Converts first, so that there is an output to save; the encoding is then passed
       // explicitly, unlike in the other save cases.
       form.ActionConv->trigger();
       quelbrin::Guarded([&] {
         form.FileSaveAs1Accept(folder + QStringLiteral("/out.txt"), TMainForm::SaveEncoding::Utf8);
       });
     }},
    {"SettingsFileUnwritable",
     [](TMainForm& form, const QString& folder) {
       const QString plain = folder + QStringLiteral("/plain");
       quelbrin::test::WriteFile(plain.toStdString(), "x");
       // The path runs through a regular file as if it were a folder, so the settings file cannot
       // be created even by a user whom permissions do not stop.
       quelbrin::UseSettingsFile((plain + QStringLiteral("/quelbrin.ini")).toStdString());
       form.close();
     }},
};

// Save As in pieces shows its progress, which its own unit makes, in the window's language.
TEST_F(EnglishWindow, SaveProgressIsInEnglish) {
  TMainForm& form = Form();
  quelbrin::test::SetInput(form, std::vector<quelbrin::Bytes>(40, "a line of the input"));
  form.ActionConv->trigger();
  // One byte a piece stretches the save over many steps, giving the timer below a chance to run
  // while the progress dialog is up.
  form.SetSavePieceBytes(1);
  QString label;
  QString cancel;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* dialog = form.findChild<QProgressDialog*>();
    // The label is null until the first reading, so the dialog is read and cancelled only once,
    // however often the timer fires.
    if (dialog == nullptr || !label.isNull()) return;
    label = dialog->labelText();
    if (auto* button = dialog->findChild<QPushButton*>()) {
      cancel = button->text();
      // Cancels the save once both texts are copied; the rest of the output is not needed.
      button->click();
    }
  });
  // An interval of 0 fires whenever events are handled, here from inside the save call below.
  look.start(0);
  form.FileSaveAs1Accept(dir_.filePath(QStringLiteral("out.txt")));
  look.stop();
  EXPECT_EQ(label, QStringLiteral("Saving the output…"));
  EXPECT_EQ(cancel, QStringLiteral("Cancel"));
}

class EnglishMessages : public EnglishWindow, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(EnglishMessages, HaveNoJapaneseText) {
  GetParam().act(Form(), dir_.path());
  // Without this, an action that reported nothing would pass, as the loop would have nothing to
  // check.
  ASSERT_FALSE(messages_.empty());
  for (const auto& [kind, text] : messages_) {
    EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(UnderAnEnglishChoice, EnglishMessages, ::testing::ValuesIn(kMessages),
                         quelbrin::test::ByRowName());

// Every text the window translates, as the running window finds it, and every message of the
// engine: a text the English file lacks at run time would show in Japanese.
TEST(EnglishTexts, EveryTranslatedSourceAndEngineMessageReadsWithoutJapanese) {
  QFile ts(QStringLiteral(QUELBRIN_TRANSLATIONS));
  ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&ts);
  QString context;
  int sources = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      // Kept for the sources that follow, since a translation is looked up by context and source
      // together.
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      const QByteArray source = xml.readElementText().toUtf8();
      // translate() gives the source back when it finds no translation, so a Japanese source
      // missing from the English file stays Japanese and fails below. The count of 1 picks a form
      // for texts that have plurals.
      const QString shown =
          QCoreApplication::translate(context.toUtf8().constData(), source.constData(), nullptr, 1);
      EXPECT_FALSE(HasJapanese(shown)) << context.toStdString() << ": " << shown.toStdString();
      ++sources;
    }
  }
  // atEnd() is also true after a parse error, so a broken file would otherwise end the walk early
  // and pass.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(sources, 0) << "the walk found the texts";
  using quelbrin::MessageId;
  // The ids are listed by hand: a new one is checked only once it is added here.
  for (const MessageId id : {MessageId::StatusPrefix, MessageId::EmptyInput, MessageId::RunAborted,
                             MessageId::AbortReason, MessageId::CutShortEscape,
                             MessageId::InvalidEscapeHead, MessageId::InvalidEscapeTail}) {
    const QString shown =
        quelbrin::ToQString(quelbrin::MessageText(id, quelbrin::MessageLanguage()));
    // An empty text holds no Japanese and would pass the next check.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(HasJapanese(shown)) << shown.toStdString();
  }
}

// Paste's progress, read while a paste goes in steps.
TEST_F(EnglishWindow, PasteProgressShowsNoJapaneseText) {
  TMainForm& form = Form();
  // setFocus takes effect only in the active window, and the paste is meant for the input pane.
  QApplication::setActiveWindow(&form);
  form.InputTxt->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("a line\n").repeated(200));
  // The clipboard holds 200 lines of 7 bytes, 1400 in all, so 16 bytes a step makes about 88 steps
  // for the timer to fall between.
  form.SetPasteStepBytes(16);
  std::vector<std::pair<QString, QString>> texts;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, [&] {
    // Keeps the first non-empty reading, taken while the dialog exists; later ticks do nothing.
    if (auto* dialog = form.findChild<QProgressDialog*>(); dialog && texts.empty())
      texts = VisibleTexts(dialog);
  });
  during.start(0);
  form.EditPaste1->trigger();
  during.stop();
  ASSERT_FALSE(texts.empty());
  bool english = false;
  for (const auto& [where, text] : texts) {
    EXPECT_FALSE(HasJapanese(text)) << where.toStdString() << ": " << text.toStdString();
    english = english || text == QStringLiteral("Pasting… (Esc)");
  }
  EXPECT_TRUE(english);
  EXPECT_TRUE(messages_.empty());
  // The clipboard belongs to the whole application and would carry the text over into later tests.
  QApplication::clipboard()->clear();
}

}  // namespace
