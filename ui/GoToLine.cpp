/*
 * Asks for a line number in a spin box held to the lines there are; OK and Cancel end the dialog,
 * and Line() reads the box.
 */
#include "ui/GoToLine.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

GoToLineDialog::GoToLineDialog(QWidget* parent, std::size_t lineCount, std::size_t current)
    : QDialog(parent), number_(new QSpinBox(this)) {
  setWindowTitle(tr("行へ移動"));
  // Clamped while still a size_t, since the spin box counts in int; a count of 0 gives the range 1
  // to 1.
  const int most = static_cast<int>(std::clamp<std::size_t>(lineCount, 1, INT_MAX));
  auto* label = new QLabel(tr("行番号 (1 - %1):").arg(most), this);
  number_->setRange(1, most);
  // With 10 lines, a `current` of 0 becomes 1 and 12 becomes 10.
  number_->setValue(static_cast<int>(std::clamp<std::size_t>(current, 1, most)));
  number_->setAccessibleName(tr("行番号"));
  number_->selectAll();
  label->setBuddy(number_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(number_);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::size_t GoToLineDialog::Line() const { return static_cast<std::size_t>(number_->value()); }
