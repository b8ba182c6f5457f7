// The input pane on any bytes: a file's lines read back exactly through the view, and after
// the user types at the end of one line, or breaks it there, with the keys, every other line
// still does and the edited one has what was typed. Undo then gives the file back.
// The first byte chooses the line and the edit, the rest is the file.
#include <sanitizer/lsan_interface.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/line_split.h"
#include "text/editable_text.h"
#include "text/line_store.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"

namespace {

void Fail(const char* what, std::size_t line) {
  std::fprintf(stderr, "%s (line %zu)\n", what, line);
  std::abort();
}

// Every line but `skip` (and the one after it when `shift`) reads back as `lines` gives it.
void CheckLines(const quelbrin::text::EditableText& text, const std::vector<quelbrin::Bytes>& lines,
                std::size_t skip, bool shift) {
  const std::size_t expected = std::max<std::size_t>(1, lines.size()) + (shift ? 1 : 0);
  if (text.LineCount() != expected) Fail("line count", expected);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == skip) continue;
    const std::size_t at = shift && i > skip ? i + 1 : i;
    if (text.Line(at) != lines[i]) Fail("bytes of a line the user did not edit", i);
  }
}

struct Pane {
  quelbrin::text::EditableText text;
  LineView view;
};

Pane& ThePane() {
  static Pane* pane = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "input_pane_fuzzer";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
    // A line the view refuses to lengthen would show a box that waits for a click.
    quelbrin::SetMessageHandler([](quelbrin::MessageKind, const QString&) {});
    auto* made = new Pane;
    made->view.SetEditableText(&made->text);
    made->view.resize(400, 300);
    return made;
  }();
  return *pane;
}

void Key(LineView& view, Qt::Key key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&view, &press);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Qt keeps caches (fonts, layouts) that would count as leaks of the first inputs.
  __lsan::ScopedDisabler qtCaches;
  if (size == 0) return 0;
  Pane& pane = ThePane();
  const unsigned choice = data[0];
  const quelbrin::Bytes file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<quelbrin::Bytes> lines = quelbrin::SplitLoadedLines(file);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  quelbrin::text::LineStore store;
  store.AppendText(file);
  store.EndText();
  pane.text.Load(std::move(store));
  pane.view.Reset();
  CheckLines(pane.text, lines, kNone, false);
  if (lines.empty()) return 0;

  // The user types at the end of one line, or breaks it there.
  const std::size_t edited = (choice >> 1) % lines.size();
  if (lines[edited].size() >= LineView::kMaxLineBytes) return 0;
  pane.view.SetSelection({edited, pane.view.LineLength(edited)},
                         {edited, pane.view.LineLength(edited)});
  const bool lineBreak = (choice & 1) != 0;
  if (lineBreak) {
    Key(pane.view, Qt::Key_Return);
  } else {
    Key(pane.view, Qt::Key_X, QStringLiteral("x"));
  }
  CheckLines(pane.text, lines, edited, lineBreak);
  if (!lineBreak && pane.text.Line(edited) != lines[edited] + "x") Fail("the typed line", edited);
  pane.view.Undo();
  CheckLines(pane.text, lines, kNone, false);
  return 0;
}
