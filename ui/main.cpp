#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppErrors.h"
#include "Main.h"
#include "UiLanguage.h"
#include "platform/language.h"
#include "settings_path.h"

namespace {

// The window's designed font names stay as they are; these installed fonts draw them.
void SubstituteJapaneseFonts() {
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
}

constexpr int kUsageError = 64;  // EX_USAGE

int Usage() {
  std::fputs(
      "usage: quelbrin [FILE]\n"
      "       quelbrin --settings-path\n",
      stderr);
  return kUsageError;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before Qt starts, so that it needs no display.
  int fileCount = 0;
  bool otherOptions = false;
  bool settingsPath = false;
  for (int i = 1, dashes = 0; i < argc; ++i) {
    if (!dashes && std::strcmp(argv[i], "--") == 0) {
      dashes = 1;
    } else if (!dashes && std::strcmp(argv[i], "--settings-path") == 0) {
      settingsPath = true;
    } else if (!dashes && argv[i][0] == '-') {
      otherOptions = true;  // Qt's own, taken below
    } else {
      ++fileCount;
    }
  }
  if (settingsPath) {
    if (argc != 2) return Usage();
    try {
      std::puts(quelbrin::SettingsFilePath().c_str());
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quelbrin: %s\n", e.what());
      return 1;
    }
  }
  // With Qt's options present, a value of theirs may look like a file: Qt sorts them out.
  if (!otherOptions && fileCount > 1) return Usage();

  QApplication app(argc, argv);  // takes Qt's own options out of the arguments
  // What is left: at most one file to open, "--" before a file named like an option.
  QStringList files = QApplication::arguments().mid(1);
  if (!files.isEmpty() && files.constFirst() == QStringLiteral("--")) {
    files.removeFirst();
  } else if (!files.isEmpty() && files.constFirst().startsWith(u'-')) {
    return Usage();
  }
  if (files.size() > 1) return Usage();

  QApplication::setApplicationName(QStringLiteral("quelbrin"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quelbrin.svg")));
  quelbrin::SetApplicationTitle(QStringLiteral("Quelbrin"));
  SubstituteJapaneseFonts();

  // The window, Qt's own dialogs and the messages speak the user's language.
  quelbrin::UseLanguage(quelbrin::UserLanguage());

  TMainForm form;
  form.show();
  if (!files.isEmpty()) {
    // Loaded as Open loads a file, with Open's error box when it cannot be read.
    const QString file = files.constFirst();
    QTimer::singleShot(0, &form,
                       [&form, file] { quelbrin::Guarded([&] { form.FileOpen1Accept(file); }); });
  }
  return QApplication::exec();
}
