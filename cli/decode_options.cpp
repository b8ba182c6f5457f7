#include "cli/decode_options.h"

#include <sched.h>

#include <algorithm>
#include <charconv>

#include "cli/messages.h"

namespace quelbrin::cli {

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

// 1 to kMaxJobs, in decimal digits only.
bool ParseJobs(std::string_view value, int& jobs) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || value.empty() ||
      value[0] == '+' || n < 1 || n > kMaxJobs) {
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

int DefaultJobs() { return std::min(AvailableCpus(), kMaxJobs); }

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
    if (o.file) return fail(TextOf(Text::ArgumentAfterFile, arg));
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      o.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!arg.starts_with("--")) return fail(TextOf(Text::UnknownOption, arg));

    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) value = arg.substr(eq + 1);

    if (name == "--prefer" || name == "--encoding" || name == "--jobs") {
      if (!value) {
        if (i + 1 == args.size()) return fail(TextOf(Text::OptionNeedsValue, name));
        value = args[++i];
      }
      int chosen = 0;
      if (name == "--jobs") {
        if (!ParseJobs(*value, o.jobs)) return fail(TextOf(Text::JobsRange));
      } else if (name == "--prefer") {
        if (!Choose(*value, kPreferChoices, chosen)) return fail(TextOf(Text::PreferChoices));
        o.prefer = static_cast<Prefer>(chosen);
      } else {
        if (!Choose(*value, kEncodingChoices, chosen)) return fail(TextOf(Text::EncodingChoices));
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
    if (flag == nullptr) return fail(TextOf(Text::UnknownOption, arg));
    if (value) return fail(TextOf(Text::OptionTakesNoValue, name));
    *flag = true;
  }

  // --help and --version are honoured only on an otherwise valid command line, wherever it stands.
  if (trace && codes) return fail(TextOf(Text::TraceWithCodes));
  if (trace && filter) return fail(TextOf(Text::TraceWithFilter));
  if (windowRules && filter) return fail(TextOf(Text::WindowRulesWithFilter));
  o.filter = !windowRules && !trace;
  if (trace) o.mode = OutputMode::Trace;
  if (codes) o.mode = OutputMode::Codes;
  return parsed;
}

}  // namespace quelbrin::cli
