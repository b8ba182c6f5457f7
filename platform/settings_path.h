#pragma once
// Where the settings file lives. An installed copy keeps it in the user's configuration
// folder; any other copy beside the executable, named after it, unless that folder is closed
// to the user and holds no such file.
#include <string>
#include <string_view>

namespace quelbrin {

// `executablePath` with the extension of its file name replaced by ".ini": the name from its
// last "." on is replaced, a name without "." gets ".ini" appended. Dots in folder names
// do not count.
std::string SettingsPathFor(std::string_view executablePath);

// quelbrin.ini in the user's configuration folder: $XDG_CONFIG_HOME/quelbrin/ when that is an
// absolute path, else $HOME/.config/quelbrin/. Empty when neither gives a folder.
std::string UserSettingsPath(const char* xdgConfigHome, const char* home);

// What the choice depends on, so that it can be made for any copy of the program.
struct SettingsPlace {
  std::string executable;  // absolute path of the running executable
  std::string installBin;  // the bin folder of the install prefix the program was built for
  const char* xdgConfigHome = nullptr;
  const char* home = nullptr;
};

// The settings file for `place`. A copy in `installBin` (the same folder, however it is
// spelled) uses UserSettingsPath; any other copy uses SettingsPathFor, unless its folder is
// not writable and holds no such file: then it too uses UserSettingsPath.
std::string ChooseSettingsPath(const SettingsPlace& place);

// The settings file of the running program, found afresh at every call from the path the
// system records for the process (argv[0] can be relative or made up) and the environment.
// Raises Exception when the system cannot tell.
std::string SettingsFilePath();

// From now on SettingsFilePath gives `path` whatever the rules say; an empty path restores
// the rules. For tests, which each keep a file of their own.
void UseSettingsFile(std::string path);

}  // namespace quelbrin
