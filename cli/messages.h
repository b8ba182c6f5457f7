#pragma once
// The command's own messages in the run's language (MessageLanguage): English, or Japanese
// like the engine's. "quelbrin-decode: " begins every message in both.
#include <string>
#include <string_view>

namespace quelbrin::cli {

// What begins every message of the command.
inline constexpr std::string_view kProgram = "quelbrin-decode: ";

enum class Text {
  Usage,               // the --help text; {}: the longest line, in units
  UsageHint,           // the last line of a usage error
  UnknownOption,       // {}: the option
  OptionNeedsValue,    // {}: the option's name
  OptionTakesNoValue,  // {}: the option's name
  JobsRange,
  PreferChoices,
  EncodingChoices,
  TraceWithCodes,
  TraceWithFilter,
  WindowRulesWithFilter,
  StandardOutput,
  LineTooLong,  // {}: the limit in bytes
  TooManyLines,
  OutOfMemory,
  VersionLicence,  // --version's lines after the copyright
};

// The text, with `argument` in place of its "{}", if it has one.
std::string TextOf(Text text, std::string_view argument = {});

// A message of the engine (code page 932, CR LF between its lines) in UTF-8 with LF between
// its lines, as the command writes it.
std::string EngineMessageUtf8(std::string_view cp932Text);

// The system's reason for `error` (an errno value) in UTF-8.
std::string SystemReason(int error);

}  // namespace quelbrin::cli
