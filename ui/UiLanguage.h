#pragma once
// The window's language: our own texts (Japanese in the sources, English from the built-in
// translation), Qt's own dialogs and buttons, the locale of dates and numbers, and the
// engine's and the system's messages, all in the one language chosen for the run.
#include "engine/errors.h"

namespace quelbrin {

// Installs the translations for `language` on the running application, replacing those of
// an earlier call. Before any window is made: texts are taken when a widget is built.
void UseLanguage(Language language);

}  // namespace quelbrin
