// Times Open, Convert and Save As of one file in the real window with the default settings
// (word wrap and link highlighting on), and the longest wait for input in each: a timer asks
// to run every 10 ms, and the longest gap between two of its runs is the longest that input
// would have waited. The first figure of each phase is until the display has every line; "every
// line in" is when the editor held them all (Convert and Save As see every line from then on).
// Prints figures; asserts nothing.
//   open_bench FILE
//   open_bench --help
// With --to-end, times Open until Ctrl+End in the input pane puts the caret on the file's last
// line, and prints the peak memory; with --editor too, a file of any size goes into the editor,
// as files did before the read-only view for large ones.
//   open_bench --to-end [--editor] FILE
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <QKeyEvent>

#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/Main.h"
#include "ui/TextEditor.h"

namespace {

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The longest gap between two runs of a 10 ms timer since the last Reset.
class InputWait {
 public:
  InputWait() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    since_.start();
  }
  void Reset() {
    longestNs_ = 0;
    since_.restart();
  }
  double LongestMs() {
    Tick();
    return static_cast<double>(longestNs_) / 1e6;
  }

 private:
  void Tick() {
    longestNs_ = std::max(longestNs_, since_.nsecsElapsed());
    since_.restart();
  }
  QTimer timer_;
  QElapsedTimer since_;
  qint64 longestNs_ = 0;
};

// Lets the window finish what it does after a command: a file still being read, pending
// lines, layout, painting. `in` is set to the time the last line was in the editor (Open
// reads a large file in turns; the input's display takes its lines in slices after that; the
// output's view, null here, shows its lines as they come).
void Settle(TMainForm& form, TextEditor* editor, const QElapsedTimer& since, double& in) {
  QApplication::processEvents();
  while (form.OpenPending()) QApplication::processEvents();
  in = static_cast<double>(since.nsecsElapsed()) / 1e9;
  while (editor && editor->DisplayPending()) QApplication::processEvents();
  form.repaint();
  QApplication::processEvents();
}

constexpr char kUsage[] =
    "usage: open_bench [--to-end [--editor]] FILE\n"
    "Opens FILE in the window, converts it and saves the output with Save As, and prints the\n"
    "time, the longest wait for input and the peak memory of each. With --to-end, times Open\n"
    "until Ctrl+End reaches the last input line; --editor puts a file of any size into the\n"
    "editor.\n";

// The input pane's caret line and line count, whichever pane shows the input.
bool CaretOnLastLine(QWidget* pane) {
  if (auto* editor = qobject_cast<TextEditor*>(pane)) {
    return editor->textCursor().blockNumber() + 1 == editor->LineCount();
  }
  if (auto* view = qobject_cast<LineView*>(pane)) {
    return view->LineCount() > 0 && view->Caret().line + 1 == view->LineCount();
  }
  return false;
}

// Open, then Ctrl+End in the input pane as often as it takes to reach the last line: the user's
// wait for the end of a file.
int ToEnd(const QString& path, bool editor) {
  TMainForm form;
  if (editor) form.SetLargeInputBytes(SIZE_MAX);
  form.show();
  form.InputTxt->setFocus();
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  form.FileOpen1Accept(path);
  while (form.OpenPending()) QApplication::processEvents();
  const double openS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  QWidget* pane = QApplication::focusWidget();
  int presses = 0;
  while (!CaretOnLastLine(pane)) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(pane, &press);
    ++presses;
    QApplication::processEvents();
  }
  form.repaint();
  std::printf("open              %7.2f s (%s)\n", openS, pane->metaObject()->className());
  std::printf("ctrl+end at last  %7.2f s after Open began (%d presses)\n",
              static_cast<double>(timer.nsecsElapsed()) / 1e9, presses);
  std::printf("peak memory       %ld MB\n", PeakRssMb());
  form.hide();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are looked at before the application, which needs a display.
  const QByteArray first = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool toEnd = first == "--to-end" && argc >= 3 && argc <= 4 &&
                     (argc == 3 || QByteArray(argv[2]) == "--editor");
  if (!toEnd && (argc != 2 || first.isEmpty() || first.startsWith('-'))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  QApplication app(argc, argv);
  if (toEnd) return ToEnd(QString::fromLocal8Bit(argv[argc - 1]), argc == 4);
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString saved = QDir::temp().filePath(QStringLiteral("open_bench-saved.txt"));
  bool failed = false;
  quelbrin::SetMessageHandler([&](quelbrin::MessageKind, const QString& text) {
    std::fprintf(stderr, "message: %s\n", qUtf8Printable(text.left(300)));
    failed = true;
  });

  TMainForm form;
  form.show();
  QApplication::processEvents();
  InputWait wait;
  QElapsedTimer timer;
  auto phase = [&](const char* name, const auto& command, TextEditor* editor) {
    QApplication::processEvents();
    wait.Reset();
    timer.start();
    // An error (a file that does not open) is said like any other message, not thrown out.
    quelbrin::Guarded(command);
    const double commandS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    double inS = 0;
    Settle(form, editor, timer, inS);
    std::printf(
        "%-10s %7.2f s (command %.2f s, every line in %.2f s)   longest input wait %7.1f ms"
        "   peak memory %ld MB\n",
        name, static_cast<double>(timer.nsecsElapsed()) / 1e9, commandS, inS, wait.LongestMs(),
        PeakRssMb());
  };
  phase(
      "open", [&] { form.FileOpen1Accept(path); }, form.InputTxt);
  if (failed) return 1;
  std::printf("           %d lines in the input\n", form.InputTxt->LineCount());
  phase(
      "convert", [&] { form.ActionConvExecute(); }, nullptr);
  phase(
      "save as", [&] { form.FileSaveAs1Accept(saved); }, nullptr);
  QFile::remove(saved);
  form.hide();
  return failed ? 1 : 0;
}
