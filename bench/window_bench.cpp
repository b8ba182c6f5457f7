// Times the window's own conversion of a corpus against the floor its host sets: a bare
// loop of the same number of PumpEvents and StepProgress calls. Prints figures; asserts nothing.
//   window_bench [--no-tags] CORPUS_FILE [LINES]
// --no-tags leaves the code tags out of the output's gutter, to see what painting them costs.
// With --long-line, times pasting and converting one line of form data of KB kilobytes
// (96 unless given) with link highlighting on and off.
//   window_bench --long-line [KB]
// With --copy-save, opens CORPUS_FILE as the real window does and converts it, then copies the
// whole output (Ctrl+A, Ctrl+C), has another program read it (xclip, under X only) and saves it
// in both encodings, noting how long the window went without answering (a timer's longest gap)
// and its memory; the save against DECODE --window-rules --encoding=cp932 on the same file.
//   window_bench --copy-save CORPUS_FILE DECODE
// With --find, opens and converts CORPUS_FILE in the same way, then in the output types TEXT into
// the find bar and presses Enter: the time until the first match is painted, the time the count
// of every match takes and the window's longest gap meanwhile, against
// DECODE --jobs=1 --encoding=cp932 on the same file; then Go to line 1,999,999 (or the last
// line), painted.
//   window_bench --find CORPUS_FILE DECODE TEXT
// With --paste, under X: another program (xclip) holds MB megabytes (200 unless given) of text
// lines in the clipboard, and the input pastes them; then Undo, and a paste given up half-way
// (Escape). Notes each one's time and how long the window went without answering.
//   window_bench --paste [MB]
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/line_split.h"
#include "tests/common/line_list_host.h"
#include "text/line_store.h"
#include "text/text_search.h"
#include "ui/AppErrors.h"
#include "ui/FindBar.h"
#include "ui/LineView.h"
#include "ui/Main.h"

namespace {

// A user's turn in the output: the pointer moves in, a click, a turn of the wheel, Ctrl+End
// and Shift+Up. Measures how long it waits, from posting its events until the last of them
// has been handled.
class InputProbe : public QObject {
 public:
  explicit InputProbe(QAbstractScrollArea* editor) : editor_(editor) {
    editor->viewport()->installEventFilter(this);
  }
  qint64 longestNs = 0;
  int count = 0;

  void Post() {
    if (posted_.isValid()) return;  // the last one is still waiting
    QWidget* viewport = editor_->viewport();
    const QPointF at(viewport->width() / 2, viewport->height() / 2);
    const QPointF global = viewport->mapToGlobal(at);
    // The output tracks the pointer (for the link pointer), so a move without a button reaches it.
    QCoreApplication::postEvent(
        viewport,
        new QMouseEvent(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons buttons =
          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      QCoreApplication::postEvent(
          viewport, new QMouseEvent(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier));
    }
    QCoreApplication::postEvent(viewport,
                                new QWheelEvent(at, global, QPoint(), QPoint(0, -120), Qt::NoButton,
                                                Qt::NoModifier, Qt::NoScrollPhase, false));
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_End, Qt::ControlModifier},
                                                          {Qt::Key_Up, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
      QCoreApplication::postEvent(editor_, new QKeyEvent(QEvent::KeyPress, key, modifiers));
      QCoreApplication::postEvent(editor_, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
    QCoreApplication::postEvent(viewport, new QEvent(kHandled));
    posted_.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != kHandled) return false;
    longestNs = std::max(longestNs, posted_.nsecsElapsed());
    posted_.invalidate();
    ++count;
    return true;
  }

 private:
  static constexpr QEvent::Type kHandled = QEvent::User;
  QAbstractScrollArea* editor_;
  QElapsedTimer posted_;
};

// Records the longest wait between two rounds of event processing during a run, and plays
// the user's turn in the output now and then while it goes on; every call is handed on to the
// window's own host.
class TimedHost : public quelbrin::ConvertHost {
 public:
  explicit TimedHost(RunHost& host) : host_(host) {
    ConvertBackslashX = host.ConvertBackslashX;
    PreferredCode = host.PreferredCode;
  }
  qint64 longestGapNs = 0;
  QElapsedTimer sinceLastPump;
  InputProbe* probe = nullptr;
  int probeEvery = 0;
  int pumps = 0;

  std::size_t InputLineCount() override { return host_.InputLineCount(); }
  quelbrin::Bytes InputLine(std::size_t i) override { return host_.InputLine(i); }
  void ReadInputLine(std::size_t i, quelbrin::Bytes& line) override {
    host_.ReadInputLine(i, line);
  }
  void ClearOutput() override { host_.ClearOutput(); }
  void AppendOutput(quelbrin::ByteView line, std::size_t i) override {
    host_.AppendOutput(line, i);
  }
  void SetStatusText(quelbrin::ByteView text) override { host_.SetStatusText(text); }
  void NoteLineCode(quelbrin::LineCode code) override { host_.NoteLineCode(code); }
  void SplitStatusPanels() override { host_.SplitStatusPanels(); }
  void BeginProgress(std::size_t n) override { host_.BeginProgress(n); }
  void StepProgress() override { host_.StepProgress(); }
  void EndProgress() override { host_.EndProgress(); }
  void PumpEvents() override {
    if (sinceLastPump.isValid())
      longestGapNs = std::max(longestGapNs, sinceLastPump.nsecsElapsed());
    if (probe && probeEvery > 0 && ++pumps % probeEvery == 0) probe->Post();
    host_.PumpEvents();
    sinceLastPump.restart();
  }
  void LineFailed(std::size_t i) override { host_.LineFailed(i); }
  void ShowError(quelbrin::ByteView text) override { host_.ShowError(text); }
  void ShowWarning(quelbrin::ByteView text) override { host_.ShowWarning(text); }
  void SetRunning(bool running) override { host_.SetRunning(running); }

 private:
  RunHost& host_;
};

// The same engine run over the window's input, checking each line the window produced
// instead of keeping a second copy of the output.
class CheckingHost : public quelbrin::LineListHost {
 public:
  explicit CheckingHost(TMainForm& form) : LineListHost(kNoLines), form_(form) {}
  bool identical = true;
  int count = 0;
  std::size_t InputLineCount() override { return form_.Host().InputLineCount(); }
  void ReadInputLine(std::size_t i, quelbrin::Bytes& line) override {
    form_.Host().ReadInputLine(i, line);
  }
  void ClearOutput() override { count = 0; }
  void AppendOutput(quelbrin::ByteView line, std::size_t /*inputIndex*/) override {
    const auto k = static_cast<std::size_t>(count);
    if (k >= form_.OutputTxt->LineCount() || form_.OutputTxt->Source()->Line(k) != line)
      identical = false;
    ++count;
  }

 private:
  static inline const std::vector<quelbrin::Bytes> kNoLines;
  TMainForm& form_;
};

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

double Seconds(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Pastes the line into the input and converts it, each until the window has drawn the
// result, with link highlighting on or off; prints both and their ratio.
int LongLine(int kilobytes) {
  QByteArray line;
  while (line.size() < kilobytes * 1024)
    line += "q=%E3%81%82%E3%81%84&u=http%3A%2F%2Fexample.com%2F&v=";
  line.truncate(kilobytes * 1024);
  QApplication::clipboard()->setText(QString::fromLatin1(line));
  TMainForm form;
  form.show();
  QApplication::processEvents();
  double seconds[2][2] = {};  // [highlighting][paste, convert]
  for (const bool highlight : {false, true}) {
    form.InputTxt->SetHighlighter(highlight ? form.SynURISyn1 : nullptr);
    form.OutputTxt->SetHighlighter(highlight ? form.SynURISyn1 : nullptr);
    form.ActionClearExecute();
    form.InputTxt->setFocus();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    form.InputTxt->Paste();
    QApplication::processEvents();
    form.InputTxt->viewport()->repaint();
    seconds[highlight][0] = Seconds(timer);
    timer.restart();
    form.ActionConvExecute();
    QApplication::processEvents();
    form.OutputTxt->viewport()->repaint();
    seconds[highlight][1] = Seconds(timer);
    if (form.Host().InputLine(0) !=
        quelbrin::ByteView(line.constData(), static_cast<std::size_t>(line.size()))) {
      std::fprintf(stderr, "the pasted line differs\n");
      return 1;
    }
  }
  std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("line                %d KB of form data\n", kilobytes);
  std::printf("URLhighlight=0      paste %.2f s, convert %.2f s\n", seconds[0][0], seconds[0][1]);
  std::printf("URLhighlight=1      paste %.2f s, convert %.2f s\n", seconds[1][0], seconds[1][1]);
  std::printf("ratio 1 to 0        %.2fx (paste and convert together)\n",
              (seconds[1][0] + seconds[1][1]) / (seconds[0][0] + seconds[0][1]));
  form.hide();
  return 0;
}

// The resident size now, in MB.
long RssMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}

// Whether the window answers: a timer every 5 ms notes the longest gap between two of its ticks
// and the largest resident size seen at one.
class AnswerProbe {
 public:
  AnswerProbe() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longestNs = std::max(longestNs, since_.nsecsElapsed());
      largestMb = std::max(largestMb, RssMb());
      since_.restart();
    });
    timer_.start();
    Restart();
  }
  void Restart() {
    longestNs = 0;
    largestMb = RssMb();
    since_.start();
  }
  double LongestMs() const { return static_cast<double>(longestNs) / 1e6; }
  qint64 longestNs = 0;
  long largestMb = 0;

 private:
  QTimer timer_;
  QElapsedTimer since_;
};

void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Key(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
  QApplication::sendEvent(widget, &release);
}

// The better of two runs of DECODE ARGS CORPUS, the file in the cache for both, in seconds.
double CommandSeconds(const QString& decode, QStringList args, const QString& corpus) {
  args.append(corpus);
  double seconds = 1e9;
  for (int i = 0; i < 2; ++i) {
    QProcess command;
    command.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    command.start(decode, args);
    command.waitForFinished(-1);
    seconds = std::min(seconds, Seconds(timer));
  }
  return seconds;
}

// Opens the corpus as the window does and converts it.
void OpenAndConvert(TMainForm& form, const QString& corpus) {
  form.show();
  QApplication::processEvents();
  form.FileOpen1Accept(corpus);
  while (form.OpenPending()) QApplication::processEvents();
  std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
  QElapsedTimer timer;
  timer.start();
  form.ActionConvExecute();
  QApplication::processEvents();
  std::printf("output              %zu lines, %.1f MB, converted in %.2f s\n",
              form.OutputLines().LineCount(),
              static_cast<double>(form.OutputLines().ByteCount()) / 1e6, Seconds(timer));
}

int CopySave(const QString& corpus, const QString& decode) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Save As in UTF-8 warns of bytes without a character: noted, not shown.
  QString warning;
  quelbrin::SetMessageHandler([&](quelbrin::MessageKind, const QString& text) { warning = text; });
  TMainForm form;
  const double commandS = CommandSeconds(
      decode, {QStringLiteral("--window-rules"), QStringLiteral("--encoding=cp932")}, corpus);
  OpenAndConvert(form, corpus);
  QElapsedTimer timer;
  timer.start();
  const std::size_t lines = form.OutputLines().LineCount();
  std::printf("command             %.2f s  (%s --window-rules --encoding=cp932)\n", commandS,
              qPrintable(decode));

  AnswerProbe probe;
  // Ctrl+A, Ctrl+C in a pane, then xclip reads the text twice; what the last read gave.
  const auto copyAndRead = [&](LineView* pane, const char* name) -> qint64 {
    RunEventsFor(200);
    pane->setFocus();
    const long before = RssMb();
    probe.Restart();
    timer.restart();
    Key(pane, Qt::Key_A);
    Key(pane, Qt::Key_C);
    const double keysS = Seconds(timer);
    RunEventsFor(300);
    std::printf("%s: Ctrl+A, Ctrl+C %.1f ms, longest gap %.1f ms, memory %+ld MB\n", name,
                keysS * 1e3, probe.LongestMs(), RssMb() - before);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      std::printf("%s: xclip reads (under X only)\n", name);
      return 0;
    }
    qint64 read = 0;
    for (const char* which : {"first", "again"}) {
      const long at = RssMb();
      QProcess xclip;
      read = 0;
      QObject::connect(&xclip, &QProcess::readyReadStandardOutput,
                       [&] { read += xclip.readAllStandardOutput().size(); });
      QEventLoop loop;
      QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
      probe.Restart();
      timer.restart();
      xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                            QStringLiteral("clipboard")});
      loop.exec();
      read += xclip.readAllStandardOutput().size();
      std::printf(
          "%s: xclip reads (%s) %.2f s, %.1f MB, longest gap %.1f ms, memory at most +%ld "
          "MB\n",
          name, which, Seconds(timer), static_cast<double>(read) / 1e6, probe.LongestMs(),
          probe.largestMb - at);
    }
    return read;
  };
  copyAndRead(form.InputTxt, "input ");
  const qint64 read = copyAndRead(form.OutputTxt, "output");

  const QString saved = QDir::temp().filePath(QStringLiteral("window_bench_saved.txt"));
  for (const auto encoding : {TMainForm::SaveEncoding::Cp932, TMainForm::SaveEncoding::Utf8}) {
    const bool utf8 = encoding == TMainForm::SaveEncoding::Utf8;
    QFile::remove(saved);
    RunEventsFor(100);
    probe.Restart();
    timer.restart();
    form.FileSaveAs1Accept(saved, encoding);
    const double saveS = Seconds(timer);
    const qint64 size = QFileInfo(saved).size();
    std::printf("Save As %-11s %.2f s (%.2fx the command), %.1f MB, longest gap %.1f ms\n",
                utf8 ? "UTF-8" : "Shift_JIS", saveS, saveS / commandS,
                static_cast<double>(size) / 1e6, probe.LongestMs());
    // The clipboard's text is the UTF-8 file's, LF between lines.
    if (utf8 && read > 0 && read != size - static_cast<qint64>(lines - 1)) {
      std::printf("THE CLIPBOARD'S TEXT DIFFERS IN SIZE\n");
    }
  }
  QFile::remove(saved);
  if (!warning.isEmpty()) std::printf("warned              %s\n", qPrintable(warning));
  std::printf("peak memory         %ld MB\n", PeakRssMb());
  form.hide();
  return 0;
}

// Find in the output of the corpus: the first match after Enter, the count of all of them and the
// window's answers meanwhile, then Go to Line near the end.
int Find(const QString& corpus, const QString& decode, const QString& text) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TMainForm form;
  const double commandS = CommandSeconds(
      decode, {QStringLiteral("--jobs=1"), QStringLiteral("--encoding=cp932")}, corpus);
  OpenAndConvert(form, corpus);
  std::printf("command             %.2f s  (%s --jobs=1 --encoding=cp932)\n", commandS,
              qPrintable(decode));
  LineView* output = form.OutputTxt;
  output->setFocus();
  output->SetSelection({0, 0}, {0, 0});
  // Without a window manager the window may not be given the focus that Ctrl+F goes by.
  FindBar* bar = form.FindBar1();
  bar->Open(output);
  RunEventsFor(200);

  // The same count without the window: the search alone over the output's lines.
  const std::u32string sought = text.toStdU32String();
  QElapsedTimer timer;
  timer.start();
  const quelbrin::text::TextSearch search(sought, false);
  std::size_t bare = 0;
  const quelbrin::text::LineStore& lines = form.OutputLines();
  for (std::size_t i = 0; i < lines.LineCount(); ++i) bare += search.Count(lines.Line(i));
  const double bareS = Seconds(timer);

  AnswerProbe probe;
  const long before = RssMb();
  bool found = false;
  double firstMs = -1;
  QElapsedTimer enter;
  QObject::connect(bar, &FindBar::Searched, [&](bool any) {
    output->viewport()->repaint();
    firstMs = static_cast<double>(enter.nsecsElapsed()) / 1e6;
    found = any;
  });
  double countS = -1;
  QObject::connect(bar, &FindBar::Counted, [&] { countS = Seconds(timer); });
  timer.restart();
  bar->Field()->setText(text);  // the count starts
  enter.start();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(bar->Field(), &press);
  while (countS < 0 || firstMs < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("first match         %.1f ms after Enter, line %zu%s\n", firstMs,
              output->Caret().line + 1, found ? "" : " (NOT FOUND)");
  std::printf(
      "count               %zu matches in %.2f s (%.2fx the command), longest gap %.1f ms, "
      "memory %+ld MB\n",
      bar->MatchCount(), countS, countS / commandS, probe.LongestMs(), RssMb() - before);
  std::printf("count, no window    %zu matches in %.2f s\n", bare, bareS);

  // A match 10,000 lines on, Enter pressed when the count is done: the corpus made by
  // window_goals has 東京 on its last line only.
  const std::size_t near = output->LineCount() - std::min<std::size_t>(output->LineCount(), 10000);
  output->SetSelection({near, 0}, {near, 0});
  RunEventsFor(100);
  firstMs = -1;
  enter.restart();
  QApplication::sendEvent(bar->Field(), &press);
  while (firstMs < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("match 10,000 lines on  %.1f ms after Enter, line %zu%s\n", firstMs,
              output->Caret().line + 1, found ? "" : " (NOT FOUND)");

  const std::size_t target = std::min<std::size_t>(1999999, output->LineCount());
  RunEventsFor(100);
  timer.restart();
  form.GoToLine(output, target);
  output->viewport()->repaint();
  std::printf("Go to line %zu     painted in %.1f ms\n", target, Seconds(timer) * 1e3);
  std::printf("peak memory         %ld MB\n", PeakRssMb());
  form.hide();
  return 0;
}

int Paste(int megabytes) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    std::fprintf(stderr, "--paste needs X (the xcb platform)\n");
    return 2;
  }
  const QString text = QDir::temp().filePath(QStringLiteral("window_bench_paste.txt"));
  std::size_t lines = 0;
  {
    std::ofstream out(text.toStdString(), std::ios::binary);
    const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
    for (std::size_t written = 0; written < size; ++lines) {
      const std::string line = "q=%E3%81%82 line " + std::to_string(lines) +
                               " of the pasted text, as long as a log line may be\n";
      out << line;
      written += line.size();
    }
  }
  std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("clipboard           %d MB, %zu lines, held by xclip\n", megabytes, lines);
  QProcess owner;
  owner.setStandardInputFile(text);
  owner.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                        QStringLiteral("-quiet")});
  owner.waitForStarted();
  RunEventsFor(1000);

  TMainForm form;
  form.show();
  QApplication::processEvents();
  form.InputTxt->setFocus();
  AnswerProbe probe;
  QElapsedTimer timer;
  RunEventsFor(200);
  probe.Restart();
  timer.start();
  form.PasteInput();
  std::printf(
      "paste               %.2f s, %zu lines in, longest gap %.1f ms, memory at most %ld MB\n",
      Seconds(timer), form.InputText().LineCount(), probe.LongestMs(), probe.largestMb);
  RunEventsFor(200);
  probe.Restart();
  timer.restart();
  form.InputTxt->Undo();
  std::printf("undo                %.2f s, %zu lines left, longest gap %.1f ms\n", Seconds(timer),
              form.InputText().LineCount(), probe.LongestMs());

  // Escape once half of it is in (while the clipboard is read, the dialog counts nothing).
  RunEventsFor(200);
  double cancelledAt = 0;
  QTimer halfWay;
  QObject::connect(&halfWay, &QTimer::timeout, [&] {
    auto* dialog = form.findChild<QProgressDialog*>();
    if (cancelledAt > 0 || dialog == nullptr || dialog->maximum() == 0 ||
        dialog->value() < dialog->maximum() / 2) {
      return;
    }
    cancelledAt = Seconds(timer);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
  });
  halfWay.start(1);
  probe.Restart();
  timer.restart();
  form.PasteInput();
  halfWay.stop();
  std::printf(
      "escape half-way     at %.2f s, done %.2f s after, %zu lines left, longest gap %.1f ms\n",
      cancelledAt, Seconds(timer) - cancelledAt, form.InputText().LineCount(), probe.LongestMs());
  // The window's own copy of all of it, pasted again at its end.
  form.PasteInput();
  form.InputTxt->SelectAll();
  form.InputTxt->CopySelection();
  const std::size_t last = form.InputText().LineCount() - 1;
  const LineView::Position end{last, form.InputTxt->LineLength(last)};
  form.InputTxt->SetSelection(end, end);
  RunEventsFor(200);
  probe.Restart();
  timer.restart();
  form.PasteInput();
  std::printf("own copy pasted     %.2f s, %zu lines in all, longest gap %.1f ms\n", Seconds(timer),
              form.InputText().LineCount(), probe.LongestMs());
  std::printf("peak memory         %ld MB\n", PeakRssMb());
  owner.kill();
  owner.waitForFinished();
  QFile::remove(text);
  form.hide();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc >= 2 && QByteArray(argv[1]) == "--long-line")
    return LongLine(argc > 2 ? std::atoi(argv[2]) : 96);
  if (argc == 5 && QByteArray(argv[1]) == "--find") {
    return Find(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                QString::fromLocal8Bit(argv[4]));
  }
  if (argc >= 2 && QByteArray(argv[1]) == "--paste")
    return Paste(argc > 2 ? std::atoi(argv[2]) : 200);
  if (argc == 4 && QByteArray(argv[1]) == "--copy-save")
    return CopySave(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  const bool tags = !(argc >= 2 && QByteArray(argv[1]) == "--no-tags");
  if (!tags) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: window_bench [--no-tags] CORPUS_FILE [LINES] | --long-line [KB] | "
        "--copy-save CORPUS_FILE DECODE | --find CORPUS_FILE DECODE TEXT | --paste [MB]\n");
    return 64;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 66;
  }
  std::vector<quelbrin::Bytes> lines;
  qint64 size = 0;
  {
    const QByteArray data = file.readAll();
    size = data.size();
    lines = quelbrin::SplitLoadedLines(
        quelbrin::ByteView(data.constData(), static_cast<std::size_t>(data.size())));
  }
  if (argc > 2) lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::atol(argv[2]))));
  const int n = static_cast<int>(lines.size());
  TMainForm form;
  form.Host().SetPreferredCode(true);
  TimedHost timed(form.Host());
  if (!tags) form.OutputTxt->SetTags(nullptr);
  form.show();
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  {
    quelbrin::text::LineStore store;
    for (const quelbrin::Bytes& line : lines) store.AppendLine(line);
    std::vector<quelbrin::Bytes>().swap(lines);  // from here on the window holds the only copy
    form.LoadInput(std::move(store));
  }
  const double loadS = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  // The floor: the host's per-line calls with no conversion at all.
  timer.restart();
  timed.BeginProgress(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    timed.PumpEvents();
    timed.StepProgress();
  }
  timed.EndProgress();
  const double floorS = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  timed.longestGapNs = 0;
  timed.sinceLastPump.invalidate();
  InputProbe duringRun(form.OutputTxt);
  timed.probe = &duringRun;
  timed.probeEvery = std::max(1, n / 8);
  timer.restart();
  quelbrin::RunConversion(timed);
  const double runS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  timed.probe = nullptr;
  QApplication::processEvents(QEventLoop::AllEvents);  // a turn posted at the last line
  InputProbe afterRun(form.OutputTxt);
  qint64 longestSliceNs = 0;  // how long input waits at most while the display catches up
  // The output's view shows its lines as they come: one turn after the run is all it takes.
  for (int slices = 0; slices == 0; ++slices) {
    if (slices % 16 == 0) afterRun.Post();
    QElapsedTimer slice;
    slice.start();
    QApplication::processEvents(QEventLoop::AllEvents);
    longestSliceNs = std::max(longestSliceNs, slice.nsecsElapsed());
  }
  const double shownS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  QApplication::processEvents(QEventLoop::AllEvents);

  // The whole output to the clipboard and to a file.
  timer.restart();
  form.OutputTxt->setFocus();
  form.EditSelectAll1->trigger();
  form.EditCopy1->trigger();
  const double copyS = Seconds(timer);
  const qsizetype copiedLines = QApplication::clipboard()->text().count(u'\n') + 1;
  QApplication::clipboard()->clear();
  const QString savePath = QDir::temp().filePath(QStringLiteral("window_bench_output.txt"));
  timer.restart();
  form.FileSaveAs1Accept(savePath);
  const double saveS = Seconds(timer);
  const qint64 savedBytes = QFileInfo(savePath).size();
  QFile::remove(savePath);

  CheckingHost reference(form);
  quelbrin::RunConversion(reference);
  const bool identical = reference.identical &&
                         static_cast<std::size_t>(reference.count) == form.OutputTxt->LineCount();

  std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("lines               %d (%.1f MB)\n", n, static_cast<double>(size) / 1e6);
  std::printf("code tags           %s\n", tags ? "painted" : "off");
  std::printf("load into editor    %.2f s\n", loadS);
  std::printf("bare host loop      %.2f s\n", floorS);
  std::printf("conversion run      %.2f s  (%.0f lines/s, %.2fx the bare loop)\n", runS, n / runS,
              runS / floorS);
  std::printf("all lines displayed %.2f s after the run began (longest slice %.1f ms)\n", shownS,
              static_cast<double>(longestSliceNs) / 1e6);
  std::printf("longest event gap   %.1f ms\n", static_cast<double>(timed.longestGapNs) / 1e6);
  std::printf(
      "input in the output longest wait %.1f ms during the run (%d turns), %.1f ms after it (%d "
      "turns)\n",
      static_cast<double>(duringRun.longestNs) / 1e6, duringRun.count,
      static_cast<double>(afterRun.longestNs) / 1e6, afterRun.count);
  std::printf("copy whole output   %.2f s (%lld lines)\n", copyS,
              static_cast<long long>(copiedLines));
  std::printf("save whole output   %.2f s (%.1f MB)\n", saveS,
              static_cast<double>(savedBytes) / 1e6);
  std::printf("output identical    %s\n", identical ? "yes" : "NO");
  std::printf("peak memory         %ld MB\n", PeakRssMb());
  form.hide();
  const bool whole = static_cast<std::size_t>(copiedLines) == form.OutputTxt->LineCount();
  if (!whole) std::printf("COPY MISSED LINES\n");
  return identical && whole ? 0 : 1;
}
