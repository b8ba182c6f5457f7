#pragma once
// Code run in a child process: one that may hang or crash without taking the test along,
// and a writer killed in the middle of its work.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quelbrin::test {

// What `body` returns, run in a child process that is killed after `seconds` (0: never); no
// value when it was killed or failed.
inline std::optional<std::string> RunInChild(unsigned seconds,
                                             const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(seconds);
    const std::string result = body();
    const bool written =
        ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  std::string result;
  char chunk[512];
  for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) {
    result.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return result;
}

// Runs `write` in a child process that is killed (SIGKILL) as soon as a file it writes
// grows past `bytes`. True when it was killed so; false when it ended by itself or the child
// failed.
inline bool KilledWhileWriting(std::size_t bytes, const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The write that would pass the limit raises SIGXFSZ instead; that becomes the kill.
    struct sigaction kill {};
    kill.sa_handler = [](int) { ::raise(SIGKILL); };
    ::sigaction(SIGXFSZ, &kill, nullptr);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    try {
      write();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

}  // namespace quelbrin::test
