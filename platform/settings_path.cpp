#include "settings_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cp932.h"
#include "errors.h"
#include "system_error.h"

namespace quelbrin {

namespace {

constexpr char kSelf[] = "/proc/self/exe";

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(kSelf, buffer.data(), buffer.size());
    if (n < 0) {
      throw Exception(cp932::FromUtf8(std::string(kSelf) + ": ") + SystemErrorText(errno));
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      // An executable replaced while it runs (a rebuild, an upgrade) is reported with this
      // mark; its settings still belong beside the file now at its path.
      constexpr std::string_view kDeleted = " (deleted)";
      struct stat info {};
      if (path.ends_with(kDeleted) && ::lstat(path.c_str(), &info) != 0) {
        path.resize(path.size() - kDeleted.size());
      }
      return path;
    }
    buffer.resize(buffer.size() * 2);  // the path may have been cut short
  }
}

}  // namespace

std::string SettingsPathFor(std::string_view executablePath) {
  const std::size_t nameStart = executablePath.rfind('/') + 1;  // npos + 1 is 0
  const std::size_t dot = executablePath.rfind('.');
  const std::size_t stemEnd =
      dot != std::string_view::npos && dot >= nameStart ? dot : executablePath.size();
  std::string path(executablePath.substr(0, stemEnd));
  path += ".ini";
  return path;
}

std::string SettingsFilePath() { return SettingsPathFor(ExecutablePath()); }

}  // namespace quelbrin
