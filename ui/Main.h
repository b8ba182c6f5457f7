#pragma once
// The main window: the two editors, the commands, the status bar, and the host the
// conversion run drives.
#include <QMainWindow>
#include <QTimer>
#include <memory>

#include "conversion_run.h"

namespace Ui {
class TMainForm;
}
class QAction;
class QMenu;
class QProgressBar;
class QLabel;
class TextEditor;
class UriHighlighter;
class UriOpener;
class TURLDropTarget;

class TMainForm : public QMainWindow, public quelbrin::ConvertHost {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Parts other windows reach (the options dialog applies fonts, wrap and highlighting).
  TextEditor* InputTxt = nullptr;
  TextEditor* OutputTxt = nullptr;
  UriHighlighter* SynURISyn1 = nullptr;
  UriOpener* SynURIOpener1 = nullptr;
  UriOpener* SynURIOpener2 = nullptr;
  TURLDropTarget* URLDropTarget1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // only while a conversion runs

  QAction* FileOpen1 = nullptr;
  QAction* FileSaveAs1 = nullptr;
  QAction* ActionConv = nullptr;
  QAction* ActionStop = nullptr;
  QAction* ActionOptions = nullptr;
  QAction* FileExit1 = nullptr;
  QAction* EditUndo1 = nullptr;
  QAction* EditCut1 = nullptr;
  QAction* EditCopy1 = nullptr;
  QAction* EditPaste1 = nullptr;
  QAction* EditDelete1 = nullptr;
  QAction* EditSelectAll1 = nullptr;
  QAction* ActionClear = nullptr;
  QAction* ActionAbout = nullptr;

  // Status panel 0 (left) as the user sees it.
  QString StatusText() const;

  // Command handlers, public so that tests drive them as the commands do.
  void ActionConvExecute();
  void ActionStopExecute();
  void ActionClearExecute();
  void ActionOptionsExecute();
  void ActionAboutExecute();
  void InputTxtChange();
  void FileOpen1Accept(const QString& fileName);
  void FileSaveAs1Accept(const QString& fileName);
  void URLDropTarget1Drop();

  // ConvertHost
  int InputLineCount() override;
  quelbrin::Bytes InputLine(int index) override;
  void ClearOutput() override;
  void AppendOutput(quelbrin::ByteView line) override;
  void SetStatusText(quelbrin::ByteView text) override;
  void SplitStatusPanels() override;
  void BeginProgress(int maximum) override;
  void StepProgress() override;
  void EndProgress() override;
  void PumpEvents() override;
  void ShowError(quelbrin::ByteView text) override;
  void ShowWarning(quelbrin::ByteView text) override;
  void SetRunning(bool running) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  bool FormClose();
  void UpdateEditActions();
  TextEditor* FocusedEditor() const;
  TextEditor* EditorOf(QWidget* widget) const;
  int UpperPaneHeight() const;
  void SetUpperPaneHeight(int height);
  void SetStatusPanelWidths(int panel0, int panel1);

  std::unique_ptr<Ui::TMainForm> ui_;
  QMenu* PopupMenu1 = nullptr;
  QLabel* statusPanel0_ = nullptr;
  QLabel* statusPanel1_ = nullptr;
  void ShowStatusText();

  quelbrin::Bytes statusText_;
  QTimer statusTimer_;
  bool running_ = false;
  int pendingUpperPaneHeight_ = -1;
  // The editor that had the focus last, which the edit commands serve while a menu has it.
  TextEditor* lastFocusedEditor_ = nullptr;
};

// The one main window, reachable process-wide.
extern TMainForm* MainForm;
