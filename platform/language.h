#pragma once
// Which language the program speaks: Japanese, as it was designed, or English for everyone
// else. Decided from the environment's names alone, whichever locales are installed.
#include <functional>

#include "engine/errors.h"

namespace quelbrin {

// The value of one environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The first entry of LANGUAGE (a colon-separated list) that is Japanese or English; else
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty: Japanese when it
// starts with "ja", English otherwise (also when none is set).
Language ChooseLanguage(const EnvironmentLookup& environment);

// ChooseLanguage over this process's environment.
Language UserLanguage();

}  // namespace quelbrin
