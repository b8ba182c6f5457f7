#include <string_view>
#include <vector>

#include "decode_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return quelbrin::cli::RunDecodeCommand(args, {});
}
