#include <csignal>
#include <string_view>
#include <vector>

#include "cli/decode_command.h"

int main(int argc, char** argv) {
  // A reader that goes away (quelbrin-decode ... | head) is an output failure with its own
  // exit status and message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return quelbrin::cli::RunDecodeCommand(args, {});
}
