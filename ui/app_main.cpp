#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFont>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/language.h"
#include "platform/settings_path.h"
#include "ui/AppErrors.h"
#include "ui/Main.h"
#include "ui/UiLanguage.h"

namespace {

// The window's designed font names stay as they are; these installed fonts draw them.
void SubstituteJapaneseFonts() {
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
}

constexpr int kUsageError = 64;  // EX_USAGE

int UsageError(const QString& reason) {
  std::fprintf(stderr, "quelbrin: %s\n%s\n", qUtf8Printable(reason),
               qUtf8Printable(QCoreApplication::translate(
                   "main", "詳しくは \"quelbrin --help\" を見てください。")));
  return kUsageError;
}

// The program's own options and arguments; Qt's are taken out by QApplication first.
struct CommandLine {
  CommandLine() {
    parser.setApplicationDescription(QCoreApplication::translate(
        "main",
        "テキストを行ごとにパーセントデコードし、日本語の文字コードを判定して Shift_JIS で"
        "表示します。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(settingsPath);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QCoreApplication::translate("main", "開くテキストファイル。"),
                                 QStringLiteral("[FILE]"));
  }

  QCommandLineParser parser;
  QCommandLineOption settingsPath{
      QStringLiteral("settings-path"),
      QCoreApplication::translate("main", "設定ファイルのパスを表示して終了します。")};
};

// Whether an option that needs no window comes before any "--".
bool AnsweredWithoutWindow(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    for (const std::string_view option :
         {"-h", "-?", "--help", "--help-all", "-v", "--version", "--settings-path"}) {
      if (arg == option) return true;
    }
  }
  return false;
}

// --help, --version, --settings-path and a plain usage error, answered by a QCoreApplication,
// which needs no display; like the window, they speak the user's language.
int AnswerWithoutWindow(int argc, char* argv[], const char* usageError = nullptr) {
  const QCoreApplication core(argc, argv);
  quelbrin::UseLanguage(quelbrin::UserLanguage());
  if (usageError) return UsageError(QCoreApplication::translate("main", usageError));
  CommandLine command;
  if (!command.parser.parse(QCoreApplication::arguments())) {
    return UsageError(command.parser.errorText());
  }
  if (!command.parser.isSet(command.settingsPath)) {
    command.parser.process(core);  // prints the help or the version and exits with 0
    return 0;
  }
  if (!command.parser.positionalArguments().isEmpty()) {
    return UsageError(
        QCoreApplication::translate("main", "--settings-path の後に引数は取れません"));
  }
  try {
    std::puts(quelbrin::SettingsFilePath().c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quelbrin: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("quelbrin"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUELBRIN_VERSION));
  if (AnsweredWithoutWindow(argc, argv)) return AnswerWithoutWindow(argc, argv);

  // Two files and nothing that may be an option of Qt's: refused before a display is needed.
  int fileCount = 0;
  bool options = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      options = true;
    } else {
      ++fileCount;
    }
  }
  static constexpr const char* kTooMany = QT_TRANSLATE_NOOP("main", "開けるファイルは一つだけです");
  if (!options && fileCount > 1) return AnswerWithoutWindow(argc, argv, kTooMany);

  QApplication app(argc, argv);  // takes Qt's own options out of the arguments
  // The window, Qt's own dialogs and the messages speak the user's language.
  quelbrin::UseLanguage(quelbrin::UserLanguage());
  CommandLine command;
  if (!command.parser.parse(QApplication::arguments())) {
    return UsageError(command.parser.errorText());
  }
  const QStringList files = command.parser.positionalArguments();
  if (files.size() > 1) return UsageError(QCoreApplication::translate("main", kTooMany));

  // Wayland matches the window to its menu entry by this name, X11 by the class StartupWMClass
  // names, which is the application name.
  QGuiApplication::setDesktopFileName(QStringLiteral("jp.example.quelbrin"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quelbrin.svg")));
  quelbrin::SetApplicationTitle(QStringLiteral("Quelbrin"));
  SubstituteJapaneseFonts();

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
