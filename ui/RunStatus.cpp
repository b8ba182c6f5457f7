#include "ui/RunStatus.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <climits>

#include "ui/CodeTags.h"
#include "ui/QtBytes.h"

RunStatus::RunStatus(QStatusBar* bar, const CodeTags& codes)
    : bar_(bar), codes_(codes), panel0_(new QLabel(bar)), panel1_(new QLabel(bar)) {
  // The two panels are placed by hand, like fixed-width panels: they keep their widths
  // when the bar is resized and never hold the window wider than the user makes it.
  panel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* panel : {panel0_, panel1_}) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setIndent(2);
  }
  bar_->installEventFilter(this);
  timer_.setSingleShot(true);
  timer_.setInterval(33);
  connect(&timer_, &QTimer::timeout, this, [this] { ShowText(); });
  SetPanelWidths(150, 100);
  bar_->setSizeGripEnabled(true);
}

QString RunStatus::Text() const { return quelbrin::ToQString(text_); }

QString RunStatus::ToolTip() const { return panel0_->toolTip(); }

void RunStatus::SetText(quelbrin::ByteView text) {
  if (text == text_) return;
  text_.assign(text);
  if (running_) {
    if (!timer_.isActive()) timer_.start();
  } else {
    ShowText();
  }
}

void RunStatus::SetRunning(bool running) {
  running_ = running;
  if (!running) ShowText();
}

void RunStatus::ShowToolTip() { panel0_->setToolTip(codes_.Summary()); }

void RunStatus::ShowText() {
  timer_.stop();
  panel0_->setText(quelbrin::ToQString(text_));
  ShowToolTip();
}

void RunStatus::SetPanel1Text(const QString& text) { panel1_->setText(text); }

QString RunStatus::Panel1Text() const { return panel1_->text(); }

void RunStatus::SplitPanels() {
  const int half = bar_->width() / 2;
  SetPanelWidths(half, half);
}

void RunStatus::SetPanelWidths(int panel0, int panel1) {
  const int height = bar_->height();
  panel0_->setGeometry(0, 0, panel0, height);
  panel1_->setGeometry(panel0, 0, panel1, height);
}

bool RunStatus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_ && event->type() == QEvent::Resize) {
    SetPanelWidths(panel0_->width(), panel1_->width());  // follow the bar's height
  }
  return QObject::eventFilter(watched, event);
}

QProgressBar* RunStatus::BeginProgress(std::size_t maximum) {
  delete progress_;
  progress_ = new QProgressBar(bar_);
  progress_->setTextVisible(false);
  stepsPerValue_ = maximum / INT_MAX + 1;
  progress_->setRange(0, static_cast<int>(maximum / stepsPerValue_));
  progress_->setValue(0);
  steps_ = 0;
  drawnValue_ = 0;
  const int panel0 = panel0_->width();
  const int panel1 = panel1_->width();
  progress_->setGeometry(panel0 + 2, 2, panel1 - 12, bar_->height() - 2);
  progress_->show();
  return progress_;
}

void RunStatus::StepProgress() {
  if (!progress_) return;
  ++steps_;
  // Telling the bar of a step costs it a look at its text and its geometry, more than a line
  // of the run; it is told when its filled width can change, which the last step always does.
  const auto value = static_cast<qint64>(steps_ / stepsPerValue_);
  const qint64 maximum = std::max(progress_->maximum(), 1);
  const qint64 width = std::max(progress_->width(), 1);
  if (value * width / maximum != drawnValue_ * width / maximum) {
    drawnValue_ = value;
    progress_->setValue(static_cast<int>(value));
  }
}

void RunStatus::EndProgress() {
  delete progress_;
  progress_ = nullptr;
}
