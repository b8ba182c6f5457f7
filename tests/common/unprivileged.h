#pragma once
// Temporary folders and code run without root's rights, for tests of file permissions:
// root may write anywhere, so a test that needs a refusal drops its rights in a child process.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/common/child_process.h"

namespace quelbrin::test {

// A fresh folder that others may enter, so that a process without root's rights can reach
// the files in it.
class TempFolder {
 public:
  TempFolder() {
    std::string name = testing::TempDir() + "quelbrin-test-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name;
    ::chmod(path_.c_str(), 0755);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs `body` in a child process that has given up root's rights, if it had them, so that
// file permissions apply to it. No value when the rights could not be given up.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
  return RunInChild(0, [&body]() -> std::string {
    const uid_t nobody = 65534;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
         ::setresuid(nobody, nobody, nobody) != 0)) {
      ::_exit(2);
    }
    return body();
  });
}

}  // namespace quelbrin::test
