#include "cli/decode_options.h"

#include <getopt.h>
#include <langinfo.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <iterator>
#include <vector>

#include "cli/messages.h"

namespace quelbrin::cli {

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

bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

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

// What getopt_long gives back for the options that have no short form.
enum LongOnly : int {
  kPrefer = 0x100,
  kBackslashX,
  kTrace,
  kWindowRules,
  kFilter,
};

// Leading ':': a missing value comes back as ':', told apart from an unknown option.
constexpr char kShortOptions[] = ":hVe:j:c";

constexpr option kLongOptions[] = {
    {"prefer", required_argument, nullptr, kPrefer},
    {"backslash-x", no_argument, nullptr, kBackslashX},
    {"codes", no_argument, nullptr, 'c'},
    {"trace", no_argument, nullptr, kTrace},
    {"encoding", required_argument, nullptr, 'e'},
    {"jobs", required_argument, nullptr, 'j'},
    {"window-rules", no_argument, nullptr, kWindowRules},
    {"filter", no_argument, nullptr, kFilter},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option getopt_long just stopped at, as the user wrote it: "--jobs" for the long
// form (also when cut short), "-j" for the short one.
std::string OptionName(int value, const char* element) {
  const bool isLong = value > 0xFF || std::string_view(element).starts_with("--");
  if (isLong) {
    for (const option& o : kLongOptions) {
      if (o.name != nullptr && o.val == value) return std::string("--") + o.name;
    }
  }
  return std::string{'-', static_cast<char>(value)};
}

}  // namespace

std::optional<OutputEncoding> EncodingNamed(std::string_view name) {
  for (const std::string_view utf8 : {"utf-8", "utf8"}) {
    if (SameLetters(name, utf8)) return OutputEncoding::Utf8;
  }
  for (const std::string_view cp932 : {"cp932", "ms932", "windows-31j", "shift_jis", "sjis"}) {
    if (SameLetters(name, cp932)) return OutputEncoding::Cp932;
  }
  return std::nullopt;
}

OutputEncoding EncodingOfCodeset(std::string_view codeset) {
  return EncodingNamed(codeset) == OutputEncoding::Utf8 ? OutputEncoding::Utf8
                                                        : OutputEncoding::Cp932;
}

OutputEncoding LocaleEncoding() {
  OutputEncoding encoding = OutputEncoding::Cp932;
  if (std::setlocale(LC_ALL, "") != nullptr) encoding = EncodingOfCodeset(::nl_langinfo(CODESET));
  // Only the character set is the user's: messages, system reasons and numbers are chosen
  // by the run's language, not by the locale, so the rest of the run stays in the C locale.
  std::setlocale(LC_ALL, "C");
  return encoding;
}

std::string VersionText() {
  return "quelbrin-decode (Quelbrin) " QUELBRIN_VERSION
         "\nCopyright (C) 2026 The Quelbrin developers\n" +
         TextOf(Text::VersionLicence);
}

int AvailableCpus() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return 1;
}

int DefaultJobs() { return std::min(AvailableCpus(), kMaxJobs); }

ParsedArgs ParseDecodeArgs(std::span<const std::string_view> args, OutputEncoding defaultEncoding) {
  ParsedArgs parsed;
  DecodeOptions& o = parsed.options;
  o.encoding = defaultEncoding;
  bool trace = false;
  bool codes = false;
  bool filter = false;
  bool windowRules = false;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };

  // getopt_long wants a C argument vector it may reorder, led by the program's name.
  std::vector<std::string> strings{"quelbrin-decode"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());

  // 0 starts glibc's scan afresh, as every call must; our messages, not getopt's.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int c = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    const std::string_view value = optarg != nullptr ? optarg : "";
    int chosen = 0;
    switch (c) {
      case 'h':
        o.help = true;
        break;
      case 'V':
        o.version = true;
        break;
      case 'c':
        codes = true;
        break;
      case kTrace:
        trace = true;
        break;
      case kBackslashX:
        o.backslashX = true;
        break;
      case kWindowRules:
        windowRules = true;
        break;
      case kFilter:
        filter = true;
        break;
      case 'j':
        if (!ParseJobs(value, o.jobs)) return fail(TextOf(Text::JobsRange));
        break;
      case kPrefer:
        if (!Choose(value, kPreferChoices, chosen)) return fail(TextOf(Text::PreferChoices));
        o.prefer = static_cast<Prefer>(chosen);
        break;
      case 'e':
        if (const auto encoding = EncodingNamed(value)) {
          o.encoding = *encoding;
        } else {
          return fail(TextOf(Text::EncodingChoices));
        }
        break;
      case ':':
        return fail(TextOf(Text::OptionNeedsValue, OptionName(optopt, argv[optind - 1])));
      default: {
        // '?': an option we do not know, or a value given to one that takes none.
        const bool known =
            optopt != 0 && std::any_of(std::begin(kLongOptions), std::end(kLongOptions),
                                       [](const option& l) { return l.val == optopt; });
        if (known) return fail(TextOf(Text::OptionTakesNoValue, OptionName(optopt, "--")));
        if (optopt != 0) return fail(TextOf(Text::UnknownOption, OptionName(optopt, "-")));
        return fail(TextOf(Text::UnknownOption, argv[optind - 1]));
      }
    }
  }
  o.files.assign(argv.begin() + optind, argv.end() - 1);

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
