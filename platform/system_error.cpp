#include "system_error.h"

#include <clocale>
#include <cstring>

#include "cp932.h"
#include "jconvex.h"

namespace quelbrin {

namespace {

// Chosen once: the Japanese messages when the system has them, whatever the user's own
// locale, because every message around the reason is Japanese; the C locale's otherwise.
locale_t MessageLocale() {
  static const locale_t locale = [] {
    locale_t japanese = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t{});
    return japanese != locale_t{} ? japanese : ::newlocale(LC_ALL_MASK, "C", locale_t{});
  }();
  return locale;
}

}  // namespace

Bytes SystemErrorText(int error) {
  const locale_t locale = MessageLocale();
  const char* text = locale != locale_t{} ? ::strerror_l(error, locale) : std::strerror(error);
  return Utf8ToSjis(text);
}

}  // namespace quelbrin
