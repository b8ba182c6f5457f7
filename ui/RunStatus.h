#pragma once
// The status bar as a conversion run uses it: two panels placed by hand (the code of the
// last line on the left, the progress bar over the right one while a run goes on), and the
// left panel's tooltip, the lines of each code the last run gave.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>

#include "engine/bytes.h"

class CodeTags;
class QLabel;
class QProgressBar;
class QStatusBar;

class RunStatus : public QObject {
  Q_OBJECT
 public:
  // `codes` outlives this and gives the tooltip.
  RunStatus(QStatusBar* bar, const CodeTags& codes);

  QString Text() const;
  QString ToolTip() const;
  // While a run goes on the left panel is redrawn about 30 times a second, not once per line;
  // the text itself is always current.
  void SetText(quelbrin::ByteView text);
  void SetRunning(bool running);
  // The tooltip again, once the codes have changed outside a run (emptied).
  void ShowToolTip();
  // Panel 1's text outside a run (the progress bar lies over it during one).
  void SetPanel1Text(const QString& text);
  QString Panel1Text() const;
  // Each panel half the bar, as a run's first line makes them.
  void SplitPanels();

  // The progress bar, over the right panel; only while a run goes on. It counts in int: the
  // steps of a longer run are shown a few at a time.
  QProgressBar* BeginProgress(std::size_t maximum);
  void StepProgress();
  void EndProgress();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowText();
  void SetPanelWidths(int panel0, int panel1);

  QStatusBar* bar_;
  const CodeTags& codes_;
  QLabel* panel0_;
  QLabel* panel1_;
  QProgressBar* progress_ = nullptr;
  // The run's steps, of which the bar is told only those it can show, `stepsPerValue_` to one
  // of its values.
  std::size_t steps_ = 0;
  std::size_t stepsPerValue_ = 1;
  qint64 drawnValue_ = 0;
  quelbrin::Bytes text_;
  QTimer timer_;
  bool running_ = false;
};
