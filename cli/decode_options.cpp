#include "cli/decode_options.h"

#include <sched.h>

#include <charconv>

namespace quelbrin::cli {

const std::string_view kUsage =
    "Usage: quelbrin-decode [--prefer=euc|sjis|none] [--backslash-x] [--trace | --codes]\n"
    "                       [--encoding=cp932|utf-8] [--jobs=N] [--window-rules] [FILE|-]\n"
    "Percent-decodes each line of FILE (standard input when FILE is absent or \"-\"),\n"
    "detects its Japanese encoding and writes it in Shift_JIS (code page 932), line for\n"
    "line: input line N gives output line N. A line with an error is written as it came in,\n"
    "a binary line or one with a UTF-16 byte-order mark as decoded but unconverted.\n"
    "\n"
    "  --prefer=euc|sjis|none  code for lines that may be EUC-JP or Shift_JIS (default euc;\n"
    "                          none leaves them unconverted and unnamed)\n"
    "  --backslash-x           read \"\\x\" as \"%\"\n"
    "  --codes                 put the code name found and a TAB before each line\n"
    "                          (\"-\" for a line without one: empty, binary or in error)\n"
    "  --trace                 write the conversion's calls to its window instead of the lines\n"
    "                          (always under the window's rules)\n"
    "  --encoding=cp932|utf-8  encoding of the output lines (default cp932)\n"
    "  --jobs=N                convert on N threads, 1 to 1024 (default: one per CPU);\n"
    "                          the output is the same for every N\n"
    "  --window-rules          follow the window's rules instead: a line break at the end\n"
    "                          starts an empty line, an empty input is a warning, an escape\n"
    "                          cut short ends the run, and a line with an error, a binary\n"
    "                          line and one with a UTF-16 byte-order mark give no line\n"
    "  --filter                line for line (the default)\n"
    "  --help                  show this text\n"
    "  --version               show the version\n"
    "\n"
    "Messages go to standard error in UTF-8; one about a line starts with \"line N: \".\n"
    "Exit status: 0 done, 1 a warning or a line error was shown, 2 an error ended the run\n"
    "(also a line longer than 1 GiB), 64 usage error, 66 input cannot be read, 74 output\n"
    "cannot be written. A closed output pipe ends the command by SIGPIPE.\n";

const std::string_view kUsageHint = "Try \"quelbrin-decode --help\" for more information.\n";

const std::string_view kVersionText = "quelbrin-decode " QUELBRIN_VERSION "\n";

namespace {

struct Choice {
  std::string_view name;
  int value;
};

bool Choose(std::string_view value, std::span<const Choice> choices, int& chosen) {
  for (const Choice& c : choices) {
    if (c.name == value) {
      chosen = c.value;
      return true;
    }
  }
  return false;
}

constexpr Choice kPreferChoices[] = {
    {"euc", static_cast<int>(Prefer::Euc)},
    {"sjis", static_cast<int>(Prefer::Sjis)},
    {"none", static_cast<int>(Prefer::None)},
};
constexpr Choice kEncodingChoices[] = {
    {"cp932", static_cast<int>(OutputEncoding::Cp932)},
    {"utf-8", static_cast<int>(OutputEncoding::Utf8)},
};

// 1 to 1024, in decimal digits only.
bool ParseJobs(std::string_view value, int& jobs) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || value.empty() ||
      value[0] == '+' || n < 1 || n > 1024) {
    return false;
  }
  jobs = n;
  return true;
}

}  // namespace

int AvailableCpus() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return 1;
}

ParsedArgs ParseDecodeArgs(std::span<const std::string_view> args) {
  ParsedArgs parsed;
  DecodeOptions& o = parsed.options;
  bool trace = false;
  bool codes = false;
  bool filter = false;
  bool windowRules = false;
  bool optionsEnded = false;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (o.file) return fail("unexpected argument after FILE: " + std::string(arg));
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      o.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!arg.starts_with("--")) return fail("unknown option: " + std::string(arg));

    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) value = arg.substr(eq + 1);

    if (name == "--prefer" || name == "--encoding" || name == "--jobs") {
      if (!value) {
        if (i + 1 == args.size()) return fail("option " + std::string(name) + " needs a value");
        value = args[++i];
      }
      int chosen = 0;
      if (name == "--jobs") {
        if (!ParseJobs(*value, o.jobs)) return fail("--jobs takes a number from 1 to 1024");
      } else if (name == "--prefer") {
        if (!Choose(*value, kPreferChoices, chosen))
          return fail("--prefer takes euc, sjis or none");
        o.prefer = static_cast<Prefer>(chosen);
      } else {
        if (!Choose(*value, kEncodingChoices, chosen))
          return fail("--encoding takes cp932 or utf-8");
        o.encoding = static_cast<OutputEncoding>(chosen);
      }
      continue;
    }

    bool* flag = nullptr;
    if (name == "--backslash-x") flag = &o.backslashX;
    if (name == "--trace") flag = &trace;
    if (name == "--codes") flag = &codes;
    if (name == "--filter") flag = &filter;
    if (name == "--window-rules") flag = &windowRules;
    if (name == "--help") flag = &o.help;
    if (name == "--version") flag = &o.version;
    if (flag == nullptr) return fail("unknown option: " + std::string(arg));
    if (value) return fail("option " + std::string(name) + " takes no value");
    *flag = true;
  }

  // --help and --version are honoured only on an otherwise valid command line, wherever it stands.
  if (trace && codes) return fail("--trace and --codes cannot be combined");
  if (trace && filter) return fail("--trace and --filter cannot be combined");
  if (windowRules && filter) return fail("--window-rules and --filter cannot be combined");
  o.filter = !windowRules && !trace;
  if (trace) o.mode = OutputMode::Trace;
  if (codes) o.mode = OutputMode::Codes;
  return parsed;
}

}  // namespace quelbrin::cli
