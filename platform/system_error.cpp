#include "platform/system_error.h"

#include <clocale>
#include <cstring>

#include "engine/cp932.h"
#include "engine/errors.h"
#include "engine/jconvex.h"
#include "platform/language.h"

namespace quelbrin {

namespace {

// Made once each: the C library's Japanese messages where the system has them (glibc's
// catalogue and the ja_JP.UTF-8 locale), and the C locale's English ones.
locale_t EnglishLocale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

locale_t JapaneseLocale() {
  static const locale_t locale =
      ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t{});
  return locale != locale_t{} ? locale : EnglishLocale();
}

}  // namespace

Bytes SystemErrorText(int error) {
  // The run's language, not the process locale: the reason stands among our own messages.
  const locale_t locale =
      MessageLanguage() == Language::Japanese ? JapaneseLocale() : EnglishLocale();
  const char* text = locale != locale_t{} ? ::strerror_l(error, locale) : std::strerror(error);
  return Utf8ToSjis(text);
}

}  // namespace quelbrin
