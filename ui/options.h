#pragma once
// The options dialog: editor font, word wrap, link highlighting and the two conversion
// switches. It shows what the settings file holds and, on OK, stores its values and gives them
// back (SettingsChosen) for the window to apply.
#include <QDialog>
#include <QFont>
#include <memory>

#include "platform/settings.h"

namespace Ui {
class TOptionsDlg;
}
class QCheckBox;
class QLabel;
class QPushButton;
class QShowEvent;

class TOptionsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsDlg(QWidget* parent = nullptr);
  ~TOptionsDlg() override;

  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QLabel* LabelFontName = nullptr;
  QPushButton* ButtonFontChange = nullptr;
  QCheckBox* CheckBox1 = nullptr;             // Linefeed
  QCheckBox* CheckBox2 = nullptr;             // URLhighlight
  QCheckBox* CodePriorityCheckBox = nullptr;  // CodePriority
  QCheckBox* CheckBox4 = nullptr;             // LinkChecker

  // Handlers, public so that tests drive them as the buttons do.
  void FormShow();
  void ButtonFontChangeClick();
  void OKBtnClick();

 signals:
  // OK stored these; not sent when storing them failed.
  void SettingsChosen(const quelbrin::FontAndOptions& settings);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TOptionsDlg> ui_;
  // The font dialog's font: where the next 変更... starts and what OK stores. Only its face
  // and size are ever used.
  QFont FontDialog1Font_;
};
