#pragma once
// The command line of quelbrin-decode.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/console_host.h"

namespace quelbrin::cli {

enum class Prefer { Euc, Sjis, None };

struct DecodeOptions {
  Prefer prefer = Prefer::Euc;
  bool backslashX = false;
  OutputMode mode = OutputMode::Lines;
  OutputEncoding encoding = OutputEncoding::Cp932;
  // Line for line, as a filter: every input line gives one output line, a break at the end
  // starts no empty line, nothing ends the run early. False: the window's rules.
  bool filter = true;
  int jobs = 0;  // blocks converted at once; 0: one per CPU this process may run on
  bool help = false;
  bool version = false;
  std::optional<std::string> file;  // absent or "-": standard input
};

struct ParsedArgs {
  DecodeOptions options;
  std::string error;  // not empty: a usage error
};

// `args` without the program name.
ParsedArgs ParseDecodeArgs(std::span<const std::string_view> args);

// "quelbrin-decode VERSION" and a line break.
extern const std::string_view kVersionText;

// The most --jobs takes.
inline constexpr int kMaxJobs = 1024;

// The CPUs this process may run on (at least 1).
int AvailableCpus();

// --jobs when not given: one per CPU this process may run on, at most kMaxJobs.
int DefaultJobs();

}  // namespace quelbrin::cli
