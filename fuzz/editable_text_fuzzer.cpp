// The editable text against its plain reference: edits, Undo, Redo, groups, Load and Clear
// decoded from the input, the lines, the text and the history compared after each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/editable_text_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failed =
      quelbrin::fuzz::CheckEditableText({reinterpret_cast<const char*>(data), size});
  if (!failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    std::abort();
  }
  return 0;
}
