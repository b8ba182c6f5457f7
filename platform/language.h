#pragma once
// Which language the program speaks: Japanese, the language its texts are written in, to a
// Japanese user, or English to everyone else. Decided from the environment's names alone,
// whichever locales are installed.
#include <functional>

#include "engine/errors.h"

namespace quelbrin {

// The value of one environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// gettext's rule over the names alone: the locale of messages is the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty (none: C). When it is C (also "POSIX" and
// "C.UTF-8" or any other "C."), English, and LANGUAGE does not count. Otherwise the first
// entry of LANGUAGE (a colon-separated list) that is Japanese or English decides; without one,
// the locale: Japanese when it starts with "ja", English otherwise.
Language ChooseLanguage(const EnvironmentLookup& environment);

// ChooseLanguage over this process's environment.
Language UserLanguage();

// The language the program speaks, once it has chosen one (Japanese until then): its own
// messages and the system's error texts follow it, and each run is handed it with its host.
void SetMessageLanguage(Language language);
Language MessageLanguage();

}  // namespace quelbrin
