#pragma once
#include <QProgressDialog>

// Paste's progress, shown after half a second: Cancel, Escape and closing give the paste up.
class PasteProgress : public QProgressDialog {
 public:
  PasteProgress(const QString& cancel, QWidget* parent) : QProgressDialog(parent) {
    setCancelButtonText(cancel);
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    setRange(0, 0);
    setMinimumDuration(500);
    setValue(0);
  }
  static constexpr int kSteps = 1000;

 protected:
  void reject() override { cancel(); }
};
