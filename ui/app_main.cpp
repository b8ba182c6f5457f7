#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/settings_path.h"
#include "ui/AppErrors.h"
#include "ui/CommandLine.h"
#include "ui/Faces.h"
#include "ui/Main.h"
#include "ui/UiLanguage.h"

namespace {

// The faces the window names (ui/Faces.h) keep their names; these installed fonts draw them.
void SubstituteJapaneseFonts() {
  QFont::insertSubstitution(quelbrin::kEditorFace.toString(), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(quelbrin::kProportionalFace.toString(), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(quelbrin::kMenuFace.toString(), QStringLiteral("IPAPGothic"));
}

constexpr int kNoDisplay = 1;
constexpr int kUsageError = 64;  // EX_USAGE

void Say(std::FILE* stream, const QString& text) { std::fputs(qUtf8Printable(text), stream); }

// Everything but the window: our own texts, printed without a display.
int Answer(const quelbrin::WindowCommandLine& command) {
  using Action = quelbrin::WindowCommandLine::Action;
  switch (command.action) {
    case Action::UsageError:
      Say(stderr, quelbrin::UsageErrorText(command));
      return kUsageError;
    case Action::Help:
    case Action::HelpAll:
      Say(stdout, quelbrin::HelpText(command.action == Action::HelpAll));
      return 0;
    case Action::Version:
      Say(stdout, quelbrin::VersionText());
      return 0;
    case Action::SettingsPath:
      try {
        std::puts(quelbrin::SettingsFilePath().c_str());
        return 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "quelbrin: %s\n", e.what());
        return 1;
      }
    case Action::Window:
      break;
  }
  return 0;
}

// Qt's messages while QApplication starts are held back. When its platform cannot start, Qt
// logs why in its own words and ends with a fatal message, then aborts: our one line goes out
// instead, and the status is 1. Once started, the held messages go out as Qt would have
// written them. QT_DEBUG_PLUGINS, set to see why a platform failed, lets Qt's lines through
// before ours.
class HeldStartMessages {
 public:
  explicit HeldStartMessages(const QString& failure) {
    failure_ = "quelbrin: " + failure.toStdString() + "\n";
    previous_ = qInstallMessageHandler(&Hold);
  }
  ~HeldStartMessages() {
    qInstallMessageHandler(previous_);
    const std::lock_guard lock(mutex_);
    for (const Held& held : held_) {
      const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                       held.category.c_str());
      previous_(held.type, context, held.message);
    }
    held_.clear();
  }
  HeldStartMessages(const HeldStartMessages&) = delete;
  HeldStartMessages& operator=(const HeldStartMessages&) = delete;

 private:
  struct Held {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString message;
  };

  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::lock_guard lock(mutex_);
    if (type == QtFatalMsg) {
      if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
        for (const Held& held : held_) Say(stderr, held.message + QLatin1Char('\n'));
        Say(stderr, message + QLatin1Char('\n'));
      }
      std::fputs(failure_.c_str(), stderr);
      std::fflush(nullptr);
      std::_Exit(kNoDisplay);  // within Qt's constructor: no destructors, no atexit handlers
    }
    held_.push_back({type, context.file ? context.file : "", context.line,
                     context.function ? context.function : "",
                     context.category ? context.category : "", message});
  }

  static inline std::mutex mutex_;
  static inline std::vector<Held> held_;
  static inline std::string failure_;
  static inline QtMessageHandler previous_ = nullptr;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("quelbrin"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUELBRIN_VERSION));
  quelbrin::WindowCommandLine command = quelbrin::ParseWindowCommandLine(argc, argv);

  // The answers, and the words for a display that cannot be opened, come before the window
  // exists, from an application that needs no display; like the window, they speak the
  // user's language.
  QString startFailure;
  {
    int coreArgc = 1;
    const QCoreApplication core(coreArgc, argv);
    quelbrin::UseLanguage(quelbrin::UserLanguage());
    if (command.action != quelbrin::WindowCommandLine::Action::Window) return Answer(command);
    if (const auto missing = quelbrin::MissingDisplay(command)) {
      Say(stderr, QStringLiteral("quelbrin: %1\n").arg(*missing));
      return kNoDisplay;
    }
    startFailure = quelbrin::StartFailure(command);
  }

  // Qt sees its own options only: a FILE is never taken for one of them.
  int qtArgc = static_cast<int>(command.qtArguments.size()) - 1;
  std::optional<HeldStartMessages> held(std::in_place, startFailure);
  // The window asks the clipboard over a connection of its own, to the display Qt opens.
  if (!command.display.empty()) qputenv("DISPLAY", QByteArray::fromStdString(command.display));
  QApplication app(qtArgc, command.qtArguments.data());
  held.reset();
  // The window, Qt's own dialogs and the messages speak the user's language.
  quelbrin::UseLanguage(quelbrin::UserLanguage());

  // Wayland matches the window to its menu entry by this name, X11 by the class StartupWMClass
  // names, which is the application name.
  QGuiApplication::setDesktopFileName(QStringLiteral("jp.example.quelbrin"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quelbrin.svg")));
  quelbrin::SetApplicationTitle(QStringLiteral("Quelbrin"));
  SubstituteJapaneseFonts();

  TMainForm form;
  form.show();
  if (command.file) {
    // Loaded as Open loads a file, with Open's error box when it cannot be read; by its bytes,
    // which need not be in the locale's encoding.
    QTimer::singleShot(0, &form, [&form, file = *command.file] {
      quelbrin::Guarded([&] { form.FileOpenPath(file); });
    });
  }
  return QApplication::exec();
}
