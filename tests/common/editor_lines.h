#pragma once
// The bytes of every line an editor holds, lines still waiting for the display included.
#include <vector>

#include "TextEditor.h"
#include "bytes.h"

namespace quelbrin::test {

inline std::vector<Bytes> Lines(const TextEditor& editor) {
  std::vector<Bytes> lines;
  for (int i = 0; i < editor.LineCount(); ++i) lines.push_back(editor.LineBytes(i));
  return lines;
}

}  // namespace quelbrin::test
