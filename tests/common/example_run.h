#pragma once
// The example line's run as the engine, the command and the shell tests all expect it: the
// input, and the trace of every call the run makes on its host, one call a line, byte
// strings quoted as the command's --trace writes them. Both are files beside this header
// (example_run.input, example_run.trace), which the shell test reads as well; a test that
// includes this header is given their common path as QUELBRIN_EXAMPLE_RUN.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/common/test_files.h"

namespace quelbrin::test {

// A byte string in a trace line: quoted, printable ASCII as itself, every other byte (and the
// quote and the backslash) as \xhh.
inline std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 0x0F]};
    }
  }
  return out + "\"";
}

// The bytes of a quoted string, its quotes included, read back.
inline std::string Unquoted(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\') {
      bytes.push_back(
          static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else {
      bytes.push_back(quoted[i]);
    }
  }
  return bytes;
}

inline std::string ReadExampleRun(const char* extension) {
  const std::string contents = ReadFile(std::string(QUELBRIN_EXAMPLE_RUN) + extension);
  EXPECT_FALSE(contents.empty()) << QUELBRIN_EXAMPLE_RUN << extension;
  return contents;
}

// The command's input: the example line and a line break, so two lines.
inline std::string ExampleRunInput() { return ReadExampleRun(".input"); }

// Every host call of the run, each line ended by a line break.
inline std::string ExampleRunTrace() { return ReadExampleRun(".trace"); }

}  // namespace quelbrin::test
