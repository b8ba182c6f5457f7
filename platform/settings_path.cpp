#include "platform/settings_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/jconvex.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"

#ifndef QUELBRIN_INSTALL_BINDIR
#error "QUELBRIN_INSTALL_BINDIR names the bin folder of the install prefix"
#endif

namespace quelbrin {

namespace {

constexpr char kSelf[] = "/proc/self/exe";

std::string& FixedPath() {
  static std::string path;
  return path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(kSelf, buffer.data(), buffer.size());
    if (n < 0) {
      throw Exception(Utf8ToSjis(std::string(kSelf) + ": ") + SystemErrorText(errno));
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

// The same folder by identity, so that /bin and /usr/bin on a merged system, or a path with
// a symlinked folder in it, still count as the install folder.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

std::string UserSettingsPath(const char* xdgConfigHome, const char* home) {
  constexpr std::string_view kTail = "/quelbrin/quelbrin.ini";
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
    return xdgConfigHome + std::string(kTail);
  if (home != nullptr && home[0] != '\0')
    return home + std::string("/.config") + std::string(kTail);
  return {};
}

std::string ChooseSettingsPath(const SettingsPlace& place) {
  const std::string folder = FolderOf(place.executable);
  if (!SameFolder(folder, place.installBin)) {
    const std::string beside = SettingsPathFor(place.executable);
    struct stat info {};
    if (::access(folder.c_str(), W_OK) == 0 || ::stat(beside.c_str(), &info) == 0) return beside;
  }
  return UserSettingsPath(place.xdgConfigHome, place.home);
}

std::string SettingsFilePath() {
  if (!FixedPath().empty()) return FixedPath();
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  std::string path = ChooseSettingsPath(
      {ExecutablePath(), QUELBRIN_INSTALL_BINDIR, std::getenv("XDG_CONFIG_HOME"), home});
  if (path.empty()) {
    throw Exception("HOME: " + Utf8ToSjis(std::strerror(ENOENT)));
  }
  return path;
}

void UseSettingsFile(std::string path) { FixedPath() = std::move(path); }

}  // namespace quelbrin
