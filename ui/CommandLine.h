#pragma once
// The window's command line, read before any display is opened: our own options, Qt's, whose
// values must not be taken for a FILE, and the FILE. Qt's options are handed to QApplication
// alone, so that a FILE that looks like one of them (after "--") stays a FILE.
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quelbrin {

struct WindowCommandLine {
  enum class Action { Window, Help, HelpAll, Version, SettingsPath, UsageError };
  Action action = Action::Window;

  // With UsageError: the reason, a source text of the "main" context with %1 for `errorSubject`.
  const char* error = nullptr;
  std::string errorSubject;

  std::optional<std::string> file;
  // argv[0], then Qt's options with their values as given, then a null: QApplication's argv.
  std::vector<char*> qtArguments;
  std::string platform;  // the last -platform's value, empty when none was given
  std::string display;   // the last -display's value, likewise
};

WindowCommandLine ParseWindowCommandLine(int argc, char* argv[]);

// The two lines of a usage error: its reason and the hint to --help.
QString UsageErrorText(const WindowCommandLine& command);

// The texts of --help (with Qt's options for --help-all) and --version, in the language installed.
QString HelpText(bool withQtOptions);
QString VersionText();  // of QCoreApplication::applicationVersion()

// Why the window cannot start, when Qt's platform for this run (named by -platform, else by
// QT_QPA_PLATFORM, else Qt's default) draws on a display server and none is named: no
// DISPLAY, no WAYLAND_DISPLAY, no -display. Checked before QApplication, which would abort.
std::optional<QString> MissingDisplay(const WindowCommandLine& command);

// The one line that says why the window cannot start when Qt's platform fails: the display
// that could not be opened, or the platform that could not be started.
QString StartFailure(const WindowCommandLine& command);

}  // namespace quelbrin
