#pragma once
// The system's reason for a failed call, in one wording for the whole program: the C
// library's text for the error number in the run's language (MessageLanguage); Japanese
// where the system provides Japanese messages (glibc's catalogue and the ja_JP.UTF-8
// locale), else English.
#include "engine/bytes.h"

namespace quelbrin {

// The reason for `error` (an errno value), in code page 932.
Bytes SystemErrorText(int error);

}  // namespace quelbrin
