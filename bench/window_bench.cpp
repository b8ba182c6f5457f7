// Times the window's own conversion of a corpus against the floor its host sets: a bare
// loop of the same number of PumpEvents and StepProgress calls. Prints figures; asserts nothing.
//   window_bench CORPUS_FILE [LINES]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Main.h"
#include "TextEditor.h"
#include "engine/conversion_run.h"
#include "engine/line_split.h"
#include "line_list_host.h"

namespace {

// Records the longest wait between two rounds of event processing during a run.
class TimedForm : public TMainForm {
 public:
  qint64 longestGapNs = 0;
  QElapsedTimer sinceLastPump;
  void PumpEvents() override {
    if (sinceLastPump.isValid()) longestGapNs = std::max(longestGapNs, sinceLastPump.nsecsElapsed());
    TMainForm::PumpEvents();
    sinceLastPump.restart();
  }
};

// The same engine run over the window's input, checking each line the window produced
// instead of keeping a second copy of the output.
class CheckingHost : public quelbrin::LineListHost {
 public:
  explicit CheckingHost(TMainForm& form) : LineListHost(kNoLines), form_(form) {}
  bool identical = true;
  int count = 0;
  int InputLineCount() override { return form_.InputTxt->LineCount(); }
  void ReadInputLine(int i, quelbrin::Bytes& line) override { line = form_.InputTxt->LineBytes(i); }
  void ClearOutput() override { count = 0; }
  void AppendOutput(quelbrin::ByteView line) override {
    if (count >= form_.OutputTxt->LineCount() || form_.OutputTxt->LineBytes(count) != line) identical = false;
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench CORPUS_FILE [LINES]\n");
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
    lines = quelbrin::SplitLoadedLines(quelbrin::ByteView(data.constData(), static_cast<std::size_t>(data.size())));
  }
  if (argc > 2) lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::atol(argv[2]))));
  const int n = static_cast<int>(lines.size());
  quelbrin::SetPreferredCode(true);

  TimedForm form;
  form.show();
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  form.InputTxt->SetLines(lines);
  const double loadS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  std::vector<quelbrin::Bytes>().swap(lines);  // from here on the window holds the only copy

  // The floor: the host's per-line calls with no conversion at all.
  timer.restart();
  form.BeginProgress(n);
  for (int i = 0; i < n; ++i) {
    form.PumpEvents();
    form.StepProgress();
  }
  form.EndProgress();
  const double floorS = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  form.longestGapNs = 0;
  form.sinceLastPump.invalidate();
  timer.restart();
  form.ActionConvExecute();
  const double runS = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  qint64 longestSliceNs = 0;  // how long input waits at most while the display catches up
  while (form.OutputTxt->DisplayPending()) {
    QElapsedTimer slice;
    slice.start();
    QApplication::processEvents(QEventLoop::AllEvents);
    longestSliceNs = std::max(longestSliceNs, slice.nsecsElapsed());
  }
  const double shownS = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  CheckingHost reference(form);
  quelbrin::RunConversion(reference);
  const bool identical = reference.identical && reference.count == form.OutputTxt->LineCount();

  std::printf("platform            %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("lines               %d (%.1f MB)\n", n, static_cast<double>(size) / 1e6);
  std::printf("load into editor    %.2f s\n", loadS);
  std::printf("bare host loop      %.2f s\n", floorS);
  std::printf("conversion run      %.2f s  (%.0f lines/s, %.2fx the bare loop)\n", runS, n / runS, runS / floorS);
  std::printf("all lines displayed %.2f s after the run began (longest slice %.1f ms)\n", shownS,
              static_cast<double>(longestSliceNs) / 1e6);
  std::printf("longest event gap   %.1f ms\n", static_cast<double>(form.longestGapNs) / 1e6);
  std::printf("output identical    %s\n", identical ? "yes" : "NO");
  std::printf("peak memory         %ld MB\n", PeakRssMb());
  form.hide();
  return identical ? 0 : 1;
}
