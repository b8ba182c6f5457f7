#pragma once
// The line-break rule written plainly, a byte at a time, for the tests and the fuzzer to hold
// the splitter to.
#include <string>
#include <string_view>
#include <vector>

#include "text/line_splitter.h"

namespace quelbrin::text {

std::vector<std::string> SplitReference(std::string_view text, SplitOptions options = {});

}  // namespace quelbrin::text
