#pragma once
// Where the settings file lives: beside the executable, named after it.
#include <string>
#include <string_view>

namespace quelbrin {

// `executablePath` with the extension of its file name replaced by ".ini": the name from its
// last "." on is replaced, a name without "." gets ".ini" appended. Dots in folder names
// do not count.
std::string SettingsPathFor(std::string_view executablePath);

// The settings file of the running executable, found afresh at every call from the path the
// system records for the process (argv[0] can be relative or made up). Raises Exception
// when the system cannot tell.
std::string SettingsFilePath();

}  // namespace quelbrin
