#pragma once
// The About box: the program's title, the file version and copyright line of its version
// record, and the maker's home page as a link.
#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}
class QFrame;
class QLabel;
class QPushButton;
class TCEVersionInfo;

namespace quelbrin {
inline constexpr char kHomePage[] = "https://quelbrin.example.jp/";
}

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner);
  ~TAboutBox() override;

  QFrame* Panel1 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* Comments = nullptr;
  QPushButton* OKButton = nullptr;
  TCEVersionInfo* CEVersionInfo1 = nullptr;

  // Handlers, public so that tests drive them as the box does.
  void FormCreate();
  void CommentsClick();
  void OKButtonClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Ui::TAboutBox> ui_;
};
