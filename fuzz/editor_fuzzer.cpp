// The editor's byte keeping on any bytes: a file's lines read back exactly, before and after
// they reach the display, and after the user edits one line every other line still does.
// The first byte chooses the line and the edit, the rest is the file.
#include <sanitizer/lsan_interface.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/line_split.h"
#include "ui/TextEditor.h"

namespace {

void Fail(const char* what, std::size_t line) {
  std::fprintf(stderr, "%s (line %zu)\n", what, line);
  std::abort();
}

// Every line but `skip` (and the one after it when `shift`) reads back as `lines` gives it.
void CheckLines(const TextEditor& editor, const std::vector<quelbrin::Bytes>& lines,
                std::size_t skip, bool shift) {
  const std::size_t expectedCount = lines.size() + (shift ? 1 : 0);
  if (static_cast<std::size_t>(editor.LineCount()) != expectedCount)
    Fail("line count", expectedCount);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == skip) continue;
    const std::size_t at = shift && i > skip ? i + 1 : i;
    if (editor.LineBytes(static_cast<int>(at)) != lines[i])
      Fail("bytes of a line the user did not edit", i);
  }
}

TextEditor& Editor() {
  static TextEditor* editor = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "editor_fuzzer";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
    return new TextEditor;
  }();
  return *editor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Qt keeps caches (fonts, layouts) that would count as leaks of the first inputs.
  __lsan::ScopedDisabler qtCaches;
  if (size == 0) return 0;
  TextEditor& editor = Editor();
  const unsigned choice = data[0];
  const quelbrin::Bytes file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<quelbrin::Bytes> lines = quelbrin::SplitLoadedLines(file);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  editor.LoadBytes(file);
  CheckLines(editor, lines, kNone, false);
  editor.ShowAllLines();
  CheckLines(editor, lines, kNone, false);
  if (editor.TextBytes() != quelbrin::JoinLinesCrLf(lines)) Fail("joined text", 0);
  if (lines.empty()) return 0;

  // The user types at the end of one line, or breaks it there.
  const std::size_t edited = (choice >> 1) % lines.size();
  QTextCursor cursor(editor.document()->findBlockByNumber(static_cast<int>(edited)));
  cursor.movePosition(QTextCursor::EndOfBlock);
  const bool lineBreak = (choice & 1) != 0;
  cursor.insertText(lineBreak ? QStringLiteral("\n") : QStringLiteral("x"));
  CheckLines(editor, lines, edited, lineBreak);
  return 0;
}
