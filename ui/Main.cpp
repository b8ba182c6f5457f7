#include "ui/Main.h"

#include <algorithm>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

#include "platform/file_errors.h"
#include "platform/settings_path.h"
#include "resources/ui_Main.h"
#include "text/input_limits.h"
#include "ui/AppErrors.h"
#include "ui/Faces.h"
#include "ui/FileDialogs.h"
#include "ui/FindBar.h"
#include "ui/GoToLine.h"
#include "ui/LargeText.h"
#include "ui/LineView.h"
#include "ui/LineViewAccessible.h"
#include "ui/MemoryCheck.h"
#include "ui/PasteProgress.h"
#include "ui/QtBytes.h"
#include "ui/RunStatus.h"
#include "ui/SaveAs.h"
#include "ui/StoredSettings.h"
#include "ui/URLDropTarget.h"
#include "ui/UriHighlighter.h"
#include "ui/UriOpener.h"
#include "ui/about.h"
#include "ui/options.h"

using quelbrin::Bytes;
using quelbrin::ByteView;
using quelbrin::Guarded;

namespace {

// Dragging the splitter keeps both panes at least this high; settings may set any height.
constexpr int kMinDraggedPaneHeight = 100;

// The first marked line after `line`, or the first of all after the last: `marks` ascending,
// not empty.
template <typename Line>
Line NextMark(const std::vector<Line>& marks, Line line) {
  const auto next = std::upper_bound(marks.begin(), marks.end(), line);
  return next == marks.end() ? marks.front() : *next;
}

// A context-menu item that mirrors a command but shows no image.
QAction* MenuItemFor(QAction* command, QObject* parent) {
  auto* item = new QAction(command->text(), parent);
  item->setShortcut(command->shortcut());
  item->setEnabled(command->isEnabled());
  QObject::connect(command, &QAction::changed, item,
                   [item, command] { item->setEnabled(command->isEnabled()); });
  QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
  return item;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainForm>()) {
  // The panes answer screen readers through their own interface, from their first question.
  LineViewAccessible::Install();
  ui_->setupUi(this);
  InputTxt = ui_->InputTxt;
  OutputTxt = ui_->OutputTxt;
  findBar_ = new FindBar(this);
  FileOpen1 = ui_->FileOpen1;
  FileSaveAs1 = ui_->FileSaveAs1;
  ActionConv = ui_->ActionConv;
  ActionStop = ui_->ActionStop;
  FileNextError1 = ui_->FileNextError1;
  ActionOptions = ui_->ActionOptions;
  FileExit1 = ui_->FileExit1;
  EditUndo1 = ui_->EditUndo1;
  EditCut1 = ui_->EditCut1;
  EditCopy1 = ui_->EditCopy1;
  EditPaste1 = ui_->EditPaste1;
  EditDelete1 = ui_->EditDelete1;
  EditSelectAll1 = ui_->EditSelectAll1;
  EditFind1 = ui_->EditFind1;
  EditGoTo1 = ui_->EditGoTo1;
  EditFindNext1 = new QAction(this);
  EditFindNext1->setShortcut(Qt::Key_F3);
  EditFindPrevious1 = new QAction(this);
  EditFindPrevious1->setShortcut(Qt::SHIFT | Qt::Key_F3);
  addAction(EditFindNext1);
  addAction(EditFindPrevious1);
  ActionClear = ui_->ActionClear;
  ActionAbout = ui_->ActionAbout;

  for (QAction* action : actions()) action->setShortcutContext(Qt::WindowShortcut);
  ActionConv->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  ActionConv->setIconText(tr("変換"));
  ActionStop->setIconText(tr("停止"));
  for (QAction* action : {ActionConv, ActionStop}) {
    if (auto* button = qobject_cast<QToolButton*>(ui_->ActionToolBar1->widgetForAction(action))) {
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
  }
  QFont menuFont(quelbrin::kMenuFace.toString());
  menuFont.setPixelSize(12);
  ui_->ActionMainMenuBar1->setFont(menuFont);

  // Panes: the editor face, the shared link highlighter and one opener each.
  QFont editorFont(quelbrin::kEditorFace.toString());
  editorFont.setPointSize(quelbrin::kEditorPoints);
  editorFont.setStyleHint(QFont::TypeWriter);
  SynURISyn1 = new UriHighlighter(this);
  for (LineView* pane : {InputTxt, OutputTxt}) {
    pane->setFont(editorFont);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& pos) { PopupMenu1->exec(pane->mapToGlobal(pos)); });
  }
  InputTxt->SetEditableText(&inputText_);
  host_ = std::make_unique<RunHost>(inputText_, InputTxt, OutputTxt, ui_->StatusBar1);
  host_->OnOutputCleared = [this] {
    findBar_->LinesChanged(OutputTxt, false);
    ShowOrigin();
  };
  host_->OnLinesAppended = [this] { findBar_->LinesChanged(OutputTxt, true); };
  host_->OnRunningChanged = [this](bool running) {
    ActionConv->setEnabled(!running);
    ActionStop->setEnabled(running);
  };
  host_->OnOutputComplete = [this] {
    // The caret followed the lines in: the input stays where the user left it.
    originShownFor_ = OutputTxt->Caret().line;
    ShowOrigin();
  };
  for (LineView* pane : {InputTxt, OutputTxt}) {
    pane->SetWordWrap(true);
    pane->SetHighlighter(SynURISyn1);
    connect(pane, &LineView::CopyAvailable, this, [this] { UpdateEditActions(); });
  }
  connect(InputTxt, &LineView::UndoAvailable, this, [this] { UpdateEditActions(); });
  // A screen reader names each pane by the label above it.
  InputTxt->setAccessibleName(ui_->Label1->text());
  OutputTxt->setAccessibleName(ui_->Label2->text());
  ui_->Label1->setBuddy(InputTxt);
  ui_->Label2->setBuddy(OutputTxt);
  SynURIOpener1 = new UriOpener(InputTxt, SynURISyn1, this);
  SynURIOpener2 = new UriOpener(OutputTxt, SynURISyn1, this);
  SynURISyn1->SetVisitedSource(SynURIOpener2->Visited());

  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction(MenuItemFor(EditUndo1, PopupMenu1));
  PopupMenu1->addSeparator();
  for (QAction* command : {EditCut1, EditCopy1, EditPaste1, EditDelete1}) {
    PopupMenu1->addAction(MenuItemFor(command, PopupMenu1));
  }
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(MenuItemFor(EditSelectAll1, PopupMenu1));
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });

  // Upper pane keeps its height; the lower one takes what the window gains or loses.
  ui_->Splitter1->setStretchFactor(0, 0);
  ui_->Splitter1->setStretchFactor(1, 1);
  // The lower pane may be left without room by the stored pane height, as the window
  // grows smaller; a drag is held to kMinDraggedPaneHeight below. The splitter keeps
  // each pane at least a pixel high, so a stored 0 shows as 1 (and is kept as 0).
  ui_->Panel2->setMinimumHeight(1);
  connect(ui_->Splitter1, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = ui_->Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int low = std::min(kMinDraggedPaneHeight, total);
    SetUpperPaneHeight(
        std::clamp(sizes.value(0), low, std::max(low, total - kMinDraggedPaneHeight)));
  });

  fileLoader_.OnLoaded = [this](const QString& fileName, quelbrin::text::LineStore lines,
                                bool sizeChanged) {
    FinishOpen(fileName, std::move(lines), sizeChanged);
  };

  URLDropTarget1 = new TURLDropTarget(this);
  URLDropTarget1->OnDrop = [this](QObject*) { Guarded([this] { URLDropTarget1Drop(); }); };

  connect(FileOpen1, &QAction::triggered, this, [this] {
    FileDialog dialog(this, lastFolder_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      const QString name = dialog.selectedFiles().constFirst();
      Guarded([&] { FileOpen1Accept(name); });
    }
  });
  connect(FileSaveAs1, &QAction::triggered, this, [this] {
    SaveAsDialog dialog(this, lastFolder_);
    Guarded([&] { dialog.SetUtf8(quelbrin::ReadSaveUtf8(quelbrin::SettingsFilePath())); });
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      const QString name = dialog.selectedFiles().constFirst();
      const bool utf8 = dialog.Utf8();
      Guarded([&] { quelbrin::WriteSaveUtf8(quelbrin::SettingsFilePath(), utf8); });
      Guarded([&] { FileSaveAs1Accept(name, utf8 ? SaveEncoding::Utf8 : SaveEncoding::Cp932); });
    }
  });
  connect(ActionConv, &QAction::triggered, this,
          [this] { Guarded([this] { ActionConvExecute(); }); });
  connect(ActionStop, &QAction::triggered, this, [this] { ActionStopExecute(); });
  connect(FileNextError1, &QAction::triggered, this, [this] { FileNextError1Execute(); });
  connect(InputTxt, &LineView::MarksChanged, this, &TMainForm::UpdateNextError);
  connect(ActionOptions, &QAction::triggered, this,
          [this] { Guarded([this] { ActionOptionsExecute(); }); });
  connect(ActionAbout, &QAction::triggered, this,
          [this] { Guarded([this] { ActionAboutExecute(); }); });
  connect(ActionClear, &QAction::triggered, this,
          [this] { Guarded([this] { ActionClearExecute(); }); });
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  connect(InputTxt, &LineView::Changed, this, [this] { Guarded([this] { InputTxtChange(); }); });
  connect(InputTxt, &LineView::Changed, this, &TMainForm::DropOrigins);
  connect(OutputTxt, &LineView::CaretMoved, this, &TMainForm::ShowOrigin);
  connect(OutputTxt, &LineView::LineNumberDoubleClicked, this, [this](std::size_t line) {
    if (const auto origin = OutputCodes().OriginOf(line)) {
      InputTxt->SetSelection({*origin, 0}, {*origin, 0});
      InputTxt->setFocus();
    }
  });

  // The output is read-only: of the edit commands only Copy and Select All reach it.
  connect(EditUndo1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->Undo();
  });
  connect(EditCut1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->Cut();
  });
  connect(EditCopy1, &QAction::triggered, this, [this] {
    LineView* pane = FocusedPane();
    if (!pane) return;
    const quelbrin::BusyCursor busy;  // a whole long text takes a moment
    pane->CopySelection();
  });
  connect(EditPaste1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->Paste();
  });
  InputTxt->SetPasteHandler([this] { Guarded([this] { PasteInput(); }); });
  connect(EditDelete1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->DeleteSelection();
  });
  connect(EditGoTo1, &QAction::triggered, this, [this] { EditGoTo1Execute(); });
  connect(EditFind1, &QAction::triggered, this, [this] { EditFind1Execute(); });
  connect(EditFindNext1, &QAction::triggered, this, [this] {
    if (LineView* pane = FindPane()) findBar_->FindIn(pane, true);
  });
  connect(EditFindPrevious1, &QAction::triggered, this, [this] {
    if (LineView* pane = FindPane()) findBar_->FindIn(pane, false);
  });
  connect(InputTxt, &LineView::Changed, this, [this] { findBar_->LinesChanged(InputTxt, false); });
  connect(EditSelectAll1, &QAction::triggered, this, [this] {
    if (LineView* pane = FocusedPane()) pane->SelectAll();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (LineView* pane = PaneOf(now)) lastFocusedPane_ = pane;
    UpdateEditActions();
  });
  connect(ui_->MenuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });
  connect(QApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) RefreshClipboardState();
  });
  RefreshClipboardState();

  InputTxt->setFocus();
  Guarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
  fileLoader_.Cancel();  // gives back the busy pointer of a file still being read
  // The input's lines go before its view does; the host takes the output's from its view.
  InputTxt->SetEditableText(nullptr);
  // Child widgets give up the focus as they are destroyed, after this window has stopped
  // being one: nothing of it may answer that.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
  if (clipboardProbe_.valid()) clipboardProbe_.wait();  // a tenth of a second at most
}

LineView* TMainForm::PaneOf(QWidget* widget) const {
  for (LineView* pane : {InputTxt, OutputTxt}) {
    if (widget && (widget == pane || pane->isAncestorOf(widget))) return pane;
  }
  return nullptr;
}

LineView* TMainForm::FindPane() const {
  if (LineView* pane = FocusedPane()) return pane;
  QWidget* focus = QApplication::focusWidget();
  return focus && findBar_->isAncestorOf(focus) ? findBar_->Pane() : nullptr;
}

LineView* TMainForm::FocusedPane() const {
  QWidget* focus = QApplication::focusWidget();
  if (LineView* pane = PaneOf(focus)) return pane;
  // A menu opened from the keyboard takes the focus from the pane the user is working in;
  // its commands still belong to that pane.
  if (focus && (focus == ui_->ActionMainMenuBar1 || qobject_cast<QMenu*>(focus)))
    return lastFocusedPane_;
  return nullptr;
}

void TMainForm::UpdateEditActions() {
  LineView* pane = FocusedPane();
  const bool input = pane == InputTxt;
  const bool selection = pane && pane->HasSelection();
  EditUndo1->setEnabled(input && InputTxt->CanUndo());
  EditCut1->setEnabled(selection);
  EditCopy1->setEnabled(selection);
  EditDelete1->setEnabled(selection);
  EditPaste1->setEnabled(input && clipboardText_);
  EditSelectAll1->setEnabled(pane != nullptr);
  EditGoTo1->setEnabled(pane != nullptr);
  const bool findable = FindPane() != nullptr;
  for (QAction* find : {EditFind1, EditFindNext1, EditFindPrevious1}) find->setEnabled(findable);
}

void TMainForm::EmptyOutput() { host_->ClearOutput(); }

void TMainForm::ShowOrigin() {
  const std::size_t line = OutputTxt->Caret().line;
  const std::optional<std::size_t> origin =
      line < OutputTxt->KnownLineCount() ? OutputCodes().OriginOf(line) : std::nullopt;
  host_->Status().SetPanel1Text(origin ? CodeTags::OriginText(*origin) : QString());
  InputTxt->SetBandLine(origin);
  if (!origin) {
    originShownFor_.reset();
  } else if (originShownFor_ != line) {
    originShownFor_ = line;
    InputTxt->ShowLine(*origin);
  }
}

void TMainForm::DropOrigins() {
  if (!host_->DropOrigins()) return;
  OutputTxt->viewport()->update();  // the tags' tooltips
  ShowOrigin();
}

QString TMainForm::OriginStatusText() const { return host_->Status().Panel1Text(); }

void TMainForm::FormCreate() {
  setWindowTitle(quelbrin::ApplicationTitle());
  quelbrin::ResetStatus(*host_);
  inputText_.Clear();
  InputTxt->Reset();
  EmptyOutput();

  // Each key defaults to what the window has now; Top and Left have no default, so that a
  // missing one leaves the placement to the window system. A file that cannot be read
  // raises before anything is applied.
  quelbrin::WindowSettings current;
  current.form.height = height();
  current.form.width = width();
  current.form.splitter = UpperPaneHeight();
  current.inputFont = quelbrin::FontSettingsOf(InputTxt->font());
  current.outputFont = quelbrin::FontSettingsOf(OutputTxt->font());
  ApplySettings(quelbrin::ReadWindowSettings(quelbrin::SettingsFilePath(), current));
}

void TMainForm::ApplySettings(const quelbrin::WindowSettings& settings) {
  const quelbrin::FormSettings form = quelbrin::PlacedOnScreens(settings.form, *this);
  // Moving at all, even to where the window is, would take the placement away from the
  // window system.
  if (form.top || form.left) move(form.left.value_or(x()), form.top.value_or(y()));
  resize(form.width, form.height);
  SetUpperPaneHeight(form.splitter);
  ApplyEditorSettings(settings.inputFont, settings.outputFont, settings.options);
}

void TMainForm::ApplySettings(const quelbrin::FontAndOptions& settings) {
  ApplyEditorSettings(settings.font, settings.font, settings.options);
}

void TMainForm::ApplyEditorSettings(const quelbrin::FontSettings& inputFont,
                                    const quelbrin::FontSettings& outputFont,
                                    const quelbrin::OptionSettings& options) {
  InputTxt->setFont(quelbrin::WithFontSettings(InputTxt->font(), inputFont));
  OutputTxt->setFont(quelbrin::WithFontSettings(OutputTxt->font(), outputFont));
  host_->SetPreferredCode(options.codePriority);
  host_->ConvertBackslashX = options.linkChecker;
  for (LineView* pane : {InputTxt, OutputTxt}) {
    pane->SetWordWrap(options.linefeed);
    pane->SetHighlighter(options.urlHighlight ? SynURISyn1 : nullptr);
  }
}

int TMainForm::UpperPaneHeight() const { return upperPaneHeight_; }

void TMainForm::SetUpperPaneHeight(int height) {
  upperPaneHeight_ = height;
  ui_->Panel1->setMinimumHeight(std::clamp(height, 1, kMinDraggedPaneHeight));
  ShowUpperPaneHeight();
}

void TMainForm::ShowUpperPaneHeight() {
  // The splitter can only share out a height it has, so before the window is shown this
  // waits for showEvent.
  if (!isVisible()) return;
  const QList<int> sizes = ui_->Splitter1->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  const int upper = std::min(upperPaneHeight_, std::max(0, total - 1));
  if (sizes.value(0) != upper) ui_->Splitter1->setSizes({upper, total - upper});
}

void TMainForm::FormClose() {
  // A restart puts the window back where it was.
  quelbrin::WriteFormSettings(quelbrin::SettingsFilePath(),
                              quelbrin::StoredForm(*this, UpperPaneHeight()));
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A paste under way is given up, and the window closes once it has taken it back.
  if (pasting_) {
    closeAfterPaste_ = true;
    for (auto* progress : findChildren<PasteProgress*>()) progress->cancel();
    event->ignore();
    return;
  }
  // A save under way is carried through first; the window closes once it has ended.
  if (saving_) {
    closeAfterSave_ = true;
    event->ignore();
    return;
  }
  // Settings that cannot be written are reported, and the window closes all the same:
  // keeping it open would keep nothing, as closing keeps no text anyway.
  Guarded([this] { FormClose(); });
  fileLoader_.Cancel();
  event->accept();
}

QString TMainForm::StatusText() const { return host_->Status().Text(); }

void TMainForm::ActionConvExecute() {
  // Converting while Open reads converts the file: the rest of it is read first.
  if (OpenPending()) fileLoader_.Continue(-1);
  const std::uint64_t bytes = inputText_.ByteCount();
  const std::uint64_t lines = inputText_.LineCount();
  quelbrin::RequireMemoryToConvert(bytes, lines);
  host_->Run();
}

void TMainForm::ActionStopExecute() { host_->StopRequested = true; }

void TMainForm::FileNextError1Execute() {
  const std::vector<std::size_t>& marks = InputTxt->MarkedLines();
  if (marks.empty()) return;
  const std::size_t line = NextMark(marks, InputTxt->Caret().line);
  InputTxt->SetSelection({line, 0}, {line, 0});
  InputTxt->setFocus();
}

void TMainForm::EditFind1Execute() {
  if (LineView* pane = FindPane()) findBar_->Open(pane);
}

void TMainForm::EditGoTo1Execute() {
  LineView* pane = FocusedPane();
  if (!pane) return;
  GoToLineDialog dialog(this, pane->LineCount(), pane->Caret().line + 1);
  if (dialog.exec() == QDialog::Accepted) GoToLine(pane, dialog.Line());
}

void TMainForm::GoToLine(LineView* pane, std::size_t line) {
  const std::size_t count = pane->LineCount();
  if (count == 0) return;
  const std::size_t k = std::clamp<std::size_t>(line, 1, count) - 1;
  pane->SetSelection({k, 0}, {k, 0});
  pane->setFocus();
}

void TMainForm::UpdateNextError() { FileNextError1->setEnabled(!InputTxt->MarkedLines().empty()); }

void TMainForm::ActionClearExecute() {
  fileLoader_.Cancel();  // a file still being read does not come in after Clear
  quelbrin::ResetStatus(*host_);
  LoadInput(quelbrin::text::LineStore());
  EmptyOutput();
}

void TMainForm::InputTxtChange() {
  // The joined text is empty exactly when there is one empty line.
  ActionClear->setEnabled(!(inputText_.LineCount() == 1 && inputText_.Line(0).empty()));
}

void TMainForm::LoadInput(quelbrin::text::LineStore lines) {
  DropOrigins();
  inputText_.Load(std::move(lines));
  InputTxt->Reset();
  findBar_->LinesChanged(InputTxt, false);
  InputTxtChange();
  UpdateEditActions();
}

void TMainForm::ActionOptionsExecute() {
  auto* dialog = new TOptionsDlg(this);
  ServeOptions(dialog);
  dialog->exec();
  dialog->deleteLater();
}

void TMainForm::ServeOptions(TOptionsDlg* dialog) {
  quelbrin::ServeFromSettingsFile(
      dialog, this, [this](const quelbrin::FontAndOptions& settings) { ApplySettings(settings); });
}

void TMainForm::ActionAboutExecute() {
  auto* box = new TAboutBox(this);
  box->exec();
  box->deleteLater();
}

void TMainForm::FileOpen1Accept(const QString& fileName) { fileLoader_.Start(fileName); }

void TMainForm::FileOpenPath(const std::string& path) {
  // Made absolute by its bytes: error messages name the full path.
  const std::string absolute =
      path.starts_with('/') ? path : (std::filesystem::current_path() / path).native();
  fileLoader_.Start(absolute,
                    QString::fromUtf8(absolute.data(), static_cast<qsizetype>(absolute.size())));
}

bool TMainForm::OpenPending() const { return fileLoader_.Pending(); }

// The file Open read, whole: into the input, the output emptied.
void TMainForm::FinishOpen(const QString& fileName, quelbrin::text::LineStore lines,
                           bool sizeChanged) {
  LoadInput(std::move(lines));
  const QString path = QFileInfo(fileName).absoluteFilePath();
  lastFolder_ = QFileInfo(fileName).absolutePath();
  EmptyOutput();
  // What was read stays: it may be all the user wanted, and Open again reads it afresh.
  if (sizeChanged) {
    quelbrin::ShowMessage(quelbrin::MessageKind::Warning,
                          tr("ファイル \"%1\" は読み込みの間に大きさが変わりました。"
                             "読み込んだ内容は途中で書き換えられたものかもしれません。")
                              .arg(path));
  }
}

void TMainForm::FileSaveAs1Accept(const QString& fileName, SaveEncoding encoding) {
  // The bytes are the output's own, never the widget's text, as they are now.
  const std::size_t count = OutputLines().LineCount();
  const std::shared_ptr<const quelbrin::text::LineSource> lines = OutputLines().Snapshot(0, count);
  const std::string path = quelbrin::LocalPath(fileName);
  const bool utf8 = encoding == SaveEncoding::Utf8;
  std::size_t noChar = 0;
  if (!quelbrin::IsLargeText(OutputLines().ByteCount() + 2 * count, savePieceBytes_)) {
    noChar = quelbrin::SaveLines(path, *lines, utf8);
  } else {
    saving_ = true;
    FileSaveAs1->setEnabled(false);
    struct Ended {
      TMainForm* form;
      ~Ended() {
        form->saving_ = false;
        form->FileSaveAs1->setEnabled(true);
        if (std::exchange(form->closeAfterSave_, false)) {
          QTimer::singleShot(0, form, [form = form] { form->close(); });
        }
      }
    } ended{this};
    if (!quelbrin::SaveLinesInPieces(path, lines, utf8, savePieceBytes_, this, noChar)) {
      return;  // cancelled: nothing was saved
    }
  }
  lastFolder_ = QFileInfo(fileName).absolutePath();
  if (noChar > 0) {
    quelbrin::ShowMessage(
        quelbrin::MessageKind::Warning,
        tr("Shift_JIS の文字にならないバイトが %1 個あり、U+FFFD に置き換えて保存しました。")
            .arg(noChar));
  }
}

void TMainForm::URLDropTarget1Drop() {
  if (!URLDropTarget1->DroppedTextDelivered())
    return;  // a drop without text keeps what the user typed
  // Up to the first NUL, split at CR LF, CR and LF; a final break adds no line.
  const ByteView dropped =
      ByteView(URLDropTarget1->DroppedText).substr(0, URLDropTarget1->DroppedText.find('\0'));
  quelbrin::text::LineStore lines({quelbrin::text::FinalBreak::EndsLastLine, true});
  lines.AppendText(dropped);
  lines.EndText();
  if (lines.LongestLine() > quelbrin::kMaxWindowLineBytes) {
    throw quelbrin::Exception(quelbrin::FromQString(LineView::LongLineRefusal()));
  }
  fileLoader_.Cancel();  // the drop replaces the input, also a file still being read into it
  LoadInput(std::move(lines));
}

QString TMainForm::StatusToolTip() const { return host_->Status().ToolTip(); }

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ShowUpperPaneHeight();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ShowUpperPaneHeight();  // the panes have their new sizes by now
}
