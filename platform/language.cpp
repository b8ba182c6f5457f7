/*
 * Chooses the language of messages from environment variables and keeps one choice for the whole
 * process. ChooseLanguage only computes; its result reaches MessageLanguage once it is passed to
 * SetMessageLanguage.
 */
#include "platform/language.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace quelbrin {

namespace {

Language messageLanguage = Language::Japanese;

std::optional<Language> ListedLanguage(std::string_view entry) {
  // "ja_JP.UTF-8" is cut to "ja"; without a separator the whole entry is compared.
  const std::string_view code = entry.substr(0, entry.find_first_of("_.@"));
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

// The C locale in any of its spellings: its messages are the program's plain ones, whatever
// LANGUAGE asks for.
bool IsCLocale(std::string_view locale) {
  return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}  // namespace

Language ChooseLanguage(const EnvironmentLookup& environment) {
  std::string_view locale = "C";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (value == nullptr || *value == '\0') continue;
    locale = value;
    break;
  }
  if (IsCLocale(locale)) return Language::English;
  // With LANG=fr_FR.UTF-8 and LANGUAGE=de:ja:en, "de" is passed over and "ja" decides.
  if (const char* list = environment("LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (const auto language = ListedLanguage(rest.substr(0, colon))) return *language;
      // After the last entry the rest must be emptied by hand: npos + 1 wraps to 0, which would
      // read the same entry forever.
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return locale.starts_with("ja") ? Language::Japanese : Language::English;
}

Language UserLanguage() {
  return ChooseLanguage([](const char* name) { return std::getenv(name); });
}

void SetMessageLanguage(Language language) { messageLanguage = language; }

Language MessageLanguage() { return messageLanguage; }

}  // namespace quelbrin
