#include "ui/options.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QShowEvent>
#include <algorithm>

#include "platform/settings.h"
#include "resources/ui_options.h"
#include "ui/AppErrors.h"
#include "ui/Faces.h"
#include "ui/QtBytes.h"

namespace {

// Font sizes travel as whole points; the font dialog also offers sizes such as 10.5.
int PointSize(const QFont& font) { return qRound(font.pointSizeF()); }

// The installed family that draws a face name in the panes (their fonts ask for a
// fixed-pitch face), after the application's substitutions.
QString InstalledFamily(const QFont& font) {
  QFont editorFont(font.family());
  editorFont.setStyleHint(QFont::TypeWriter);
  return QFontInfo(editorFont).family();
}

}  // namespace

TOptionsDlg::TOptionsDlg(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TOptionsDlg>()),
      FontDialog1Font_(quelbrin::kEditorFace.toString(), quelbrin::kEditorPoints) {
  ui_->setupUi(this);
  // A fixed frame: no resizing, no minimise or maximise box, no help button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  OKBtn = ui_->OKBtn;
  CancelBtn = ui_->CancelBtn;
  LabelFontName = ui_->LabelFontName;
  ButtonFontChange = ui_->ButtonFontChange;
  CheckBox1 = ui_->CheckBox1;
  CheckBox2 = ui_->CheckBox2;
  CodePriorityCheckBox = ui_->CodePriorityCheckBox;
  CheckBox4 = ui_->CheckBox4;
  LabelFontName->adjustSize();
  connect(OKBtn, &QPushButton::clicked, this,
          [this] { quelbrin::Guarded([this] { OKBtnClick(); }); });
  connect(ButtonFontChange, &QPushButton::clicked, this,
          [this] { quelbrin::Guarded([this] { ButtonFontChangeClick(); }); });
}

TOptionsDlg::~TOptionsDlg() = default;

void TOptionsDlg::showEvent(QShowEvent* event) {
  // Not when the system merely shows the window again (restored from minimised).
  if (!event->spontaneous()) quelbrin::Guarded([this] { emit Opening(); });
  QDialog::showEvent(event);
}

quelbrin::FontAndOptions TOptionsDlg::Settings() const {
  quelbrin::FontAndOptions settings;
  settings.font = {quelbrin::FromQString(FontDialog1Font_.family()), PointSize(FontDialog1Font_)};
  settings.options.linefeed = CheckBox1->isChecked();
  settings.options.urlHighlight = CheckBox2->isChecked();
  settings.options.codePriority = CodePriorityCheckBox->isChecked();
  settings.options.linkChecker = CheckBox4->isChecked();
  return settings;
}

void TOptionsDlg::ShowSettings(const quelbrin::FontAndOptions& settings) {
  // An empty face would name no font at all, and Qt cannot hold a size below one point:
  // either keeps what the font dialog has.
  if (!settings.font.name.empty())
    FontDialog1Font_.setFamily(quelbrin::ToQString(settings.font.name));
  if (settings.font.size > 0) FontDialog1Font_.setPointSize(settings.font.size);
  CheckBox1->setChecked(settings.options.linefeed);
  CheckBox2->setChecked(settings.options.urlHighlight);
  CodePriorityCheckBox->setChecked(settings.options.codePriority);
  CheckBox4->setChecked(settings.options.linkChecker);
  LabelFontName->setText(FontDialog1Font_.family());
  LabelFontName->adjustSize();
}

void TOptionsDlg::ButtonFontChangeClick() {
  // Qt's font dialog lists installed families only. A stored name that stands for one (a
  // substituted face such as kEditorFace, or a localised family name) starts it on the
  // family the panes draw that name with, at the stored size.
  const QString installed = InstalledFamily(FontDialog1Font_);
  QFont start(installed);
  start.setPointSize(std::min(PointSize(FontDialog1Font_), quelbrin::kMaxFontPoints));
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, this);
  if (!ok) return;
  // Confirmed on that family, the name stays as stored; another family is named as Qt
  // names it.
  if (chosen.family() != installed) FontDialog1Font_.setFamily(chosen.family());
  FontDialog1Font_.setPointSizeF(chosen.pointSizeF());
  LabelFontName->setText(FontDialog1Font_.family());
  LabelFontName->adjustSize();
}

void TOptionsDlg::OKBtnClick() {
  emit SettingsChosen(Settings());
  accept();
}
