#pragma once
// Whole files as bytes, for tests that check what the program wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quelbrin::test {

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While it lives, files may grow to `bytes` only, as on a full disk: a write past that fails
// with EFBIG instead of raising SIGXFSZ. The limit and the signal's handling come back at its
// end, also when an assertion ends the test early.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    handled_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
    limited_ = ::getrlimit(RLIMIT_FSIZE, &limit_) == 0;
    const rlimit small{bytes, limit_.rlim_max};
    limited_ = limited_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &limit_);
    if (handled_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return handled_ && limited_; }

 private:
  struct sigaction previous_ {};
  rlimit limit_{};
  bool handled_ = false;
  bool limited_ = false;
};

}  // namespace quelbrin::test
