#pragma once
// The main window: the two panes, the commands and the status bar, wired to the host the
// conversion run drives (RunHost).
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/line_split.h"
#include "platform/settings.h"
#include "text/editable_text.h"
#include "text/line_store.h"
#include "ui/CodeTags.h"
#include "ui/FileLoader.h"
#include "ui/LargeText.h"
#include "ui/RunHost.h"

namespace Ui {
class TMainForm;
}
class QAction;
class QMenu;
class FindBar;
class PasteProgress;
class LineView;
class UriHighlighter;
class UriOpener;
class TOptionsDlg;
class TURLDropTarget;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Parts other windows reach (the options dialog applies fonts, wrap and highlighting).
  // The input: the output's view, made editable, over the input's text (InputText).
  LineView* InputTxt = nullptr;
  // The read-only output: a view over the lines the run appends.
  LineView* OutputTxt = nullptr;
  UriHighlighter* SynURISyn1 = nullptr;
  UriOpener* SynURIOpener1 = nullptr;
  UriOpener* SynURIOpener2 = nullptr;
  TURLDropTarget* URLDropTarget1 = nullptr;

  QAction* FileOpen1 = nullptr;
  QAction* FileSaveAs1 = nullptr;
  QAction* ActionConv = nullptr;
  QAction* ActionStop = nullptr;
  QAction* FileNextError1 = nullptr;
  QAction* ActionOptions = nullptr;
  QAction* FileExit1 = nullptr;
  QAction* EditUndo1 = nullptr;
  QAction* EditCut1 = nullptr;
  QAction* EditCopy1 = nullptr;
  QAction* EditPaste1 = nullptr;
  QAction* EditDelete1 = nullptr;
  QAction* EditSelectAll1 = nullptr;
  QAction* EditFind1 = nullptr;
  QAction* EditFindNext1 = nullptr;      // F3, no menu item
  QAction* EditFindPrevious1 = nullptr;  // Shift+F3
  QAction* EditGoTo1 = nullptr;
  QAction* ActionClear = nullptr;
  QAction* ActionAbout = nullptr;

  // The input's lines as the run reads them: what Open or a drop loaded, as the user edited it.
  const quelbrin::text::EditableText& InputText() const { return inputText_; }
  // Replaces the input with `lines` as Open and a drop do: no step of history (it is cleared),
  // the marks gone, the caret at the start.
  void LoadInput(quelbrin::text::LineStore lines);

  // Status panel 0 (left) as the user sees it.
  QString StatusText() const;

  // Command handlers, public so that tests drive them as the commands do.
  void ActionConvExecute();
  void ActionStopExecute();
  // Moves the caret to the next marked input line after the caret's, wrapping to the first.
  void FileNextError1Execute();
  // Find: opens the find bar under the focused pane (F3 and Shift+F3 search it, the bar opened
  // there first).
  void EditFind1Execute();
  FindBar* FindBar1() const { return findBar_; }
  // Go to Line: asks for a line of the focused pane and puts its caret at the line's start.
  void EditGoTo1Execute();
  void GoToLine(LineView* pane, std::size_t line);  // 1-based, held to the pane's lines
  void ActionClearExecute();
  void ActionOptionsExecute();
  void ActionAboutExecute();
  void InputTxtChange();
  // Opens the file and reads its first block at once (a file of up to kOpenBlockBytes is in
  // the input when this returns); a larger one is read on, a block at a time, in later turns
  // of the event loop, and replaces the input only once it is whole and its lines fit.
  void FileOpen1Accept(const QString& fileName);
  // True while Open is still reading a file.
  bool OpenPending() const;
  static constexpr std::size_t kOpenBlockBytes = FileLoader::kBlockBytes;
  // The output's bytes as they are, or each byte read by the code page table as UTF-8.
  enum class SaveEncoding { Cp932, Utf8 };
  // Writes the output as it is now. More than kSavePieceBytes of it are written a piece at a time
  // between events, behind a progress dialog (after half a second) whose Cancel leaves the file
  // as it was; a run, Clear or Open meanwhile does not change what is written.
  void FileSaveAs1Accept(const QString& fileName, SaveEncoding encoding = SaveEncoding::Cp932);
  static constexpr std::size_t kSavePieceBytes = quelbrin::kLargeTextBytes;
  void SetSavePieceBytes(std::size_t bytes) { savePieceBytes_ = bytes; }
  // True while Save As writes a piece at a time.
  bool Saving() const { return saving_; }
  void URLDropTarget1Drop();
  // Paste into the input. The clipboard of another program on X is read over a connection of
  // the window's own, so that an owner slow to answer never stops the window: after half a
  // second it says it is waiting, and Esc gives the paste up. A text larger than a step goes in
  // a step at a time between events, with its progress after half a second; Esc takes back
  // what went in. Either way it is one step of Undo.
  void PasteInput();
  static constexpr std::size_t kPasteStepBytes = std::size_t{4} << 20;
  void SetPasteStepBytes(std::size_t bytes) { pasteStepBytes_ = bytes; }
  // True while Paste waits for the clipboard or puts its text in.
  bool Pasting() const { return pasting_; }
  // Opens a file named by its bytes as the system has them, which need not be UTF-8 (the
  // command line's FILE); shown with U+FFFD for each byte that is not.
  void FileOpenPath(const std::string& path);
  // The output's lines as runs give them, for a view to read by number: emptied with the
  // output, appended to by every line a run converts.
  const quelbrin::text::LineStore& OutputLines() const { return host_->OutputLines(); }
  // The code of each output line, emptied with the output; the output's gutter shows them.
  const CodeTags& OutputCodes() const { return host_->OutputCodes(); }
  // What the conversion run drives, and what steers it.
  RunHost& Host() { return *host_; }
  // Status panel 1 as the user sees it: outside a run, the input line of the output's caret line.
  QString OriginStatusText() const;
  // Status panel 0's tooltip: the lines of each code the last run gave.
  QString StatusToolTip() const;

  // The one place settings reach the window and the conversion: at start everything read,
  // from the options dialog its fonts and switches.
  void ApplySettings(const quelbrin::WindowSettings& settings);
  void ApplySettings(const quelbrin::FontAndOptions& settings);
  // Serves `dialog` as Options does: it shows the settings file's values when it opens, and
  // the values chosen on OK are stored there and applied.
  void ServeOptions(TOptionsDlg* dialog);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void ApplyEditorSettings(const quelbrin::FontSettings& inputFont,
                           const quelbrin::FontSettings& outputFont,
                           const quelbrin::OptionSettings& options);
  void UpdateEditActions();
  // Whether the clipboard holds text Paste takes, as last asked: on X another program's
  // clipboard is asked on another thread when it changes, for at most a tenth of a second.
  void RefreshClipboardState();
  void ClipboardProbed();
  // The clipboard's owner is another program on X (and so may never answer).
  bool ForeignClipboard() const;
  // The clipboard as bytes, read by `reading` on another thread (which sees `stop` when the
  // user gives up, and counts the bytes it has as `received`); nothing when there is no text,
  // the owner did not answer or the user gave up.
  using ClipboardReading = std::function<std::optional<std::string>(
      const std::atomic<bool>& stop, std::atomic<std::size_t>& received)>;
  std::optional<std::string> FetchClipboard(PasteProgress& progress, ClipboardReading reading);
  void InsertPasted(std::string bytes, PasteProgress& progress);
  // Next Error is enabled exactly while the pane that shows the input has marks.
  void UpdateNextError();
  // The pane (InputTxt or OutputTxt) the edit commands serve, or nullptr.
  LineView* FocusedPane() const;
  LineView* PaneOf(QWidget* widget) const;
  // The pane Find serves: the focused one, or the one the find bar is under while it has the
  // focus.
  LineView* FindPane() const;
  void EmptyOutput();
  // Shows where the output's caret line came from: status panel 1 and the input's band,
  // scrolled to when the caret moved to another line.
  void ShowOrigin();
  // The input changed: the output's lines no longer pair with its lines.
  void DropOrigins();
  int UpperPaneHeight() const;
  void SetUpperPaneHeight(int height);
  void ShowUpperPaneHeight();
  void FinishOpen(const QString& fileName, quelbrin::text::LineStore lines, bool sizeChanged);

  std::unique_ptr<Ui::TMainForm> ui_;
  QMenu* PopupMenu1 = nullptr;
  // The upper pane's height as set or dragged. The pane shows as much of it as the window
  // has room for, and gets it back when the window grows again.
  int upperPaneHeight_ = 125;
  // Open and Save As start where the last file opened or saved in this run was.
  QString lastFolder_;
  // Open's reading of a file, a block at a time.
  FileLoader fileLoader_;
  // The pane that had the focus last, which the edit commands serve while a menu has it.
  LineView* lastFocusedPane_ = nullptr;
  quelbrin::text::EditableText inputText_;
  std::size_t savePieceBytes_ = kSavePieceBytes;
  bool saving_ = false;
  std::size_t pasteStepBytes_ = kPasteStepBytes;
  bool pasting_ = false;
  bool closeAfterPaste_ = false;
  bool clipboardText_ = false;
  std::future<std::optional<bool>> clipboardProbe_;
  bool probeAgain_ = false;  // the clipboard changed while it was being asked
  // The window was asked to close while a save went on: it closes once the save has ended.
  bool closeAfterSave_ = false;
  std::unique_ptr<RunHost> host_;
  FindBar* findBar_ = nullptr;
  // The output line whose origin the input was last scrolled to, so that a move within the
  // line leaves the input where the user scrolled it.
  std::optional<std::size_t> originShownFor_;
};
