#pragma once
// The command line of quelbrin-decode.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  std::vector<std::string> files;  // read in turn; none: standard input, as "-" is
};

struct ParsedArgs {
  DecodeOptions options;
  std::string error;  // not empty: a usage error
};

// `args` without the program name; `defaultEncoding` unless --encoding says otherwise.
// GNU's conventions: short and long options, options and files in any order, "--" ends
// the options, a long option may be cut to any unambiguous start.
ParsedArgs ParseDecodeArgs(std::span<const std::string_view> args, OutputEncoding defaultEncoding);

// The encoding an --encoding value names, in any case: utf-8, utf8; cp932, ms932,
// windows-31j, shift_jis, sjis.
std::optional<OutputEncoding> EncodingNamed(std::string_view name);

// UTF-8 for a character set that nl_langinfo(CODESET) names so, code page 932 for any other.
OutputEncoding EncodingOfCodeset(std::string_view codeset);

// The output encoding of the user's locale (LC_ALL, LC_CTYPE, LANG): UTF-8 when
// setlocale(LC_ALL, "") takes it and its character set is UTF-8, code page 932 otherwise
// (the C locale, or one that is not installed). Leaves the process in the C locale.
OutputEncoding LocaleEncoding();

// --version's text, in the run's language.
std::string VersionText();

// The most --jobs takes.
inline constexpr int kMaxJobs = 1024;

// The CPUs this process may run on (at least 1).
int AvailableCpus();

// --jobs when not given: one per CPU this process may run on, at most kMaxJobs.
int DefaultJobs();

}  // namespace quelbrin::cli
