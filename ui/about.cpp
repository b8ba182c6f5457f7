#include "ui/about.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "resources/ui_about.h"
#include "ui/AppErrors.h"
#include "ui/CEVersionInfo.h"
#include "ui/QtBytes.h"
#include "ui/ShellOpen.h"

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TAboutBox>()) {
  ui_->setupUi(this);
  Panel1 = ui_->Panel1;
  ProgramIcon = ui_->ProgramIcon;
  ProductName = ui_->ProductName;
  Version = ui_->Version;
  Copyright = ui_->Copyright;
  Comments = ui_->Comments;
  OKButton = ui_->OKButton;
  CEVersionInfo1 = new TCEVersionInfo(this);
  CEVersionInfo1->setObjectName(QStringLiteral("CEVersionInfo1"));

  Comments->installEventFilter(this);
  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
  FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate() {
  const QString title = quelbrin::ApplicationTitle();
  setWindowTitle(tr("%1 について").arg(title));
  ProductName->setText(title);
  Version->setText(quelbrin::ToQString(CEVersionInfo1->FileVersion));
  Copyright->setText(quelbrin::ToQString(CEVersionInfo1->LegalCopyright));
  Comments->setText(QString::fromLatin1(quelbrin::kHomePage));
  // The labels size themselves to their text from the top-left corners the form gives them.
  // Measured as one line, so that the word-wrapped link is not broken at its slashes.
  for (QLabel* label : {ProductName, Version, Copyright, Comments}) {
    label->resize(label->fontMetrics().size(Qt::TextSingleLine, label->text()));
  }
}

void TAboutBox::CommentsClick() { quelbrin::ShellOpen(QString::fromLatin1(quelbrin::kHomePage)); }

void TAboutBox::OKButtonClick() { accept(); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  // A click is a left press and release on the label; Qt sends the release to the label
  // that took the press, wherever the pointer has gone since.
  if (watched == Comments && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Comments->rect().contains(mouse->position().toPoint()))
      CommentsClick();
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // The box has a default button but no cancel button, so Esc does not close it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}
