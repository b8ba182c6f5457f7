#include <csignal>
#include <string_view>
#include <vector>

#include "cli/decode_command.h"
#include "platform/language.h"

int main(int argc, char** argv) {
  // A reader that goes away (quelbrin-decode ... | head) is an output failure with its own
  // exit status and message, not a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // One language for the whole run: the engine's messages and the system's reasons.
  quelbrin::SetMessageLanguage(quelbrin::UserLanguage());
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return quelbrin::cli::RunDecodeCommand(args, {});
}
