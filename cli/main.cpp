#include <csignal>
#include <string_view>
#include <vector>

#include "cli/decode_command.h"
#include "cli/decode_options.h"
#include "platform/language.h"

int main(int argc, char** argv) {
  // A reader that goes away (quelbrin-decode ... | head) ends the command at once and
  // silently, as it ends any filter, even when the caller left the signal ignored.
  std::signal(SIGPIPE, SIG_DFL);
  // One language for the whole run: the engine's messages and the system's reasons.
  quelbrin::SetMessageLanguage(quelbrin::UserLanguage());
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return quelbrin::cli::RunDecodeCommand(args, {}, quelbrin::cli::LocaleEncoding());
}
