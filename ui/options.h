#pragma once
// The options dialog: the panes' font, word wrap, link highlighting and the two conversion
// switches. It is handed the values it shows and, on OK, gives back the ones chosen; where they
// come from and where they go is the window's business.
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

  // What the controls hold: until ShowSettings, kEditorFace and the switches as the form sets
  // them.
  quelbrin::FontAndOptions Settings() const;
  // An empty face or a size below one point keeps the font the dialog has.
  void ShowSettings(const quelbrin::FontAndOptions& settings);

  // Handlers, public so that tests drive them as the buttons do.
  void ButtonFontChangeClick();
  void OKBtnClick();

 signals:
  // The dialog is being shown (not shown again after it was minimised): the moment to hand it
  // the values it shows.
  void Opening();
  // OK, with the values chosen; the dialog closes once this has been handled.
  void SettingsChosen(const quelbrin::FontAndOptions& settings);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TOptionsDlg> ui_;
  // The font dialog's font: where the next 変更... starts and what OK stores. Only its face
  // and size are ever used.
  QFont FontDialog1Font_;
};
