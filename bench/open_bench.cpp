// Times Open, Convert and Save As of one file in the real window with the default settings
// (word wrap and link highlighting on), and the longest wait for input in each: a timer asks
// to run every 10 ms, and the longest gap between two of its runs is the longest that input
// would have waited. The first figure of each phase is until the window has settled; "every
// line in" is when the input held them all (Convert and Save As see every line from then on).
// Prints figures; asserts nothing.
//   open_bench FILE
//   open_bench --help
// With --to-end, times Open until Ctrl+End in the input, a character typed at the start of the
// last line and that line read back with it, then the paint of one more key typed there, and
// prints the peak memory.
//   open_bench --to-end FILE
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

// Lets the window finish what it does after a command: a file still being read, layout,
// painting. `in` is set to the time the last line was in the input (Open reads a large file in
// turns).
void Settle(TMainForm& form, const QElapsedTimer& since, double& in) {
  QApplication::processEvents();
  while (form.OpenPending()) QApplication::processEvents();
  in = static_cast<double>(since.nsecsElapsed()) / 1e9;
  form.repaint();
  QApplication::processEvents();
}

constexpr char kUsage[] =
    "usage: open_bench [--to-end] FILE\n"
    "Opens FILE in the window, converts it and saves the output with Save As, and prints the\n"
    "time, the longest wait for input and the peak memory of each. With --to-end, times Open\n"
    "until a character typed at the start of the last input line reads back from it, and the\n"
    "paint of one more key there.\n";

void Key(QWidget* pane, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(pane, &press);
}

// Open, Ctrl+End and Home in the input, a character typed there and the last line read back
// with it: the user's wait for an edit at the end of a file. Then one more key, until its line
// is painted.
int ToEnd(const QString& path) {
  TMainForm form;
  form.show();
  form.InputTxt->setFocus();
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  form.FileOpen1Accept(path);
  while (form.OpenPending()) QApplication::processEvents();
  const double openS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  LineView* input = form.InputTxt;
  Key(input, Qt::Key_End, Qt::ControlModifier);
  Key(input, Qt::Key_Home, Qt::NoModifier);
  Key(input, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  const std::size_t last = form.Host().InputLineCount() - 1;
  const bool typed = form.Host().InputLine(last).starts_with('x');
  const double editedS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  input->viewport()->repaint();
  QApplication::processEvents();
  QElapsedTimer key;
  key.start();
  Key(input, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  input->viewport()->repaint();
  const double keyMs = static_cast<double>(key.nsecsElapsed()) / 1e6;
  std::printf("open              %7.2f s\n", openS);
  std::printf("typed at line %zu  %7.2f s after Open began%s\n", last + 1, editedS,
              typed ? "" : " (NOT READ BACK)");
  std::printf("next key painted  %7.2f ms\n", keyMs);
  std::printf("peak memory       %ld MB\n", PeakRssMb());
  form.hide();
  return typed && form.Host().InputLine(last).starts_with("xy") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are looked at before the application, which needs a display.
  const QByteArray first = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool toEnd = first == "--to-end" && argc == 3;
  if (!toEnd && (argc != 2 || first.isEmpty() || first.startsWith('-'))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  QApplication app(argc, argv);
  if (toEnd) return ToEnd(QString::fromLocal8Bit(argv[2]));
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
  auto phase = [&](const char* name, const auto& command) {
    QApplication::processEvents();
    wait.Reset();
    timer.start();
    // An error (a file that does not open) is said like any other message, not thrown out.
    quelbrin::Guarded(command);
    const double commandS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    double inS = 0;
    Settle(form, timer, inS);
    std::printf(
        "%-10s %7.2f s (command %.2f s, every line in %.2f s)   longest input wait %7.1f ms"
        "   peak memory %ld MB\n",
        name, static_cast<double>(timer.nsecsElapsed()) / 1e9, commandS, inS, wait.LongestMs(),
        PeakRssMb());
  };
  phase("open", [&] { form.FileOpen1Accept(path); });
  if (failed) return 1;
  std::printf("           %zu lines in the input\n", form.Host().InputLineCount());
  phase("convert", [&] { form.ActionConvExecute(); });
  phase("save as", [&] { form.FileSaveAs1Accept(saved); });
  QFile::remove(saved);
  form.hide();
  return failed ? 1 : 0;
}
