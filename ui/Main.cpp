#include "Main.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

#include "AppErrors.h"
#include "FileDialogs.h"
#include "LineView.h"
#include "QtBytes.h"
#include "TextEditor.h"
#include "URLDropTarget.h"
#include "UriHighlighter.h"
#include "UriOpener.h"
#include "about.h"
#include "file_errors.h"
#include "line_split.h"
#include "options.h"
#include "settings_path.h"
#include "text_file.h"
#include "ui_Main.h"

using quelbrin::Bytes;
using quelbrin::ByteView;
using quelbrin::Guarded;

namespace {

// Open reads a large file in turns of about this long, so that input is handled between them.
constexpr qint64 kOpenTurnMs = 100;

// A run takes input from the window system at most this often (PumpEvents).
constexpr qint64 kPumpIntervalNs = 1'000'000;

// Dragging the splitter keeps both panes at least this high; settings may set any height.
constexpr int kMinDraggedPaneHeight = 100;

quelbrin::FontSettings FontSettingsOf(const QFont& font) {
  return {quelbrin::FromQString(font.family()), font.pointSize()};
}

// The file system's spelling of a name the dialogs give, made absolute: error messages
// name the full path.
// The lines joined by CR LF, none after the last: what Save As writes.
Bytes JoinedLines(const quelbrin::text::LineSource& lines) {
  std::size_t size = 0;
  for (std::size_t k = 0; k < lines.LineCount(); ++k) size += lines.Line(k).size() + 2;
  Bytes text;
  text.reserve(size);
  for (std::size_t k = 0; k < lines.LineCount(); ++k) {
    if (k > 0) text += "\r\n";
    text += lines.Line(k);
  }
  return text;
}

std::string LocalPath(const QString& fileName) {
  return QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();
}

// The wait pointer while a command handles a whole output at once.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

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
  ui_->setupUi(this);
  InputTxt = ui_->InputTxt;
  OutputTxt = ui_->OutputTxt;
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
  QFont menuFont(QStringLiteral("MS UI Gothic"));
  menuFont.setPixelSize(12);
  ui_->ActionMainMenuBar1->setFont(menuFont);

  // Editors: the designed font, the shared link highlighter and one opener each.
  QFont editorFont(QStringLiteral("ＭＳ ゴシック"));
  editorFont.setPointSize(10);
  editorFont.setStyleHint(QFont::TypeWriter);
  SynURISyn1 = new UriHighlighter(this);
  for (QAbstractScrollArea* pane : {static_cast<QAbstractScrollArea*>(InputTxt),
                                    static_cast<QAbstractScrollArea*>(OutputTxt)}) {
    pane->setFont(editorFont);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& pos) { PopupMenu1->exec(pane->mapToGlobal(pos)); });
  }
  InputTxt->SetWordWrap(true);
  OutputTxt->SetWordWrap(true);
  InputTxt->SetHighlighter(SynURISyn1);
  OutputTxt->SetHighlighter(SynURISyn1);
  OutputTxt->SetSource(&outputLines_);
  OutputTxt->SetTags(&outputCodes_);
  connect(InputTxt, &QPlainTextEdit::copyAvailable, this, [this] { UpdateEditActions(); });
  connect(InputTxt, &QPlainTextEdit::undoAvailable, this, [this] { UpdateEditActions(); });
  connect(OutputTxt, &LineView::CopyAvailable, this, [this] { UpdateEditActions(); });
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
  // grows smaller; a drag is held to the designed minimum below. The splitter keeps
  // each pane at least a pixel high, so a stored 0 shows as 1 (and is kept as 0).
  ui_->Panel2->setMinimumHeight(1);
  connect(ui_->Splitter1, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = ui_->Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int low = std::min(kMinDraggedPaneHeight, total);
    SetUpperPaneHeight(
        std::clamp(sizes.value(0), low, std::max(low, total - kMinDraggedPaneHeight)));
  });

  // The two panels are placed by hand, like fixed-width panels: they keep their widths
  // when the bar is resized and never hold the window wider than the user makes it.
  statusPanel0_ = new QLabel(ui_->StatusBar1);
  statusPanel1_ = new QLabel(ui_->StatusBar1);
  statusPanel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* panel : {statusPanel0_, statusPanel1_}) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setIndent(2);
  }
  ui_->StatusBar1->installEventFilter(this);
  statusTimer_.setSingleShot(true);
  statusTimer_.setInterval(33);
  connect(&statusTimer_, &QTimer::timeout, this, [this] { ShowStatusText(); });
  SetStatusPanelWidths(150, 100);
  ui_->StatusBar1->setSizeGripEnabled(true);

  openTimer_.setSingleShot(true);
  connect(&openTimer_, &QTimer::timeout, this,
          [this] { Guarded([this] { ContinueOpen(kOpenTurnMs); }); });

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
  connect(InputTxt, &TextEditor::MarksChanged, this,
          [this] { FileNextError1->setEnabled(!InputTxt->MarkedLines().empty()); });
  connect(ActionOptions, &QAction::triggered, this,
          [this] { Guarded([this] { ActionOptionsExecute(); }); });
  connect(ActionAbout, &QAction::triggered, this,
          [this] { Guarded([this] { ActionAboutExecute(); }); });
  connect(ActionClear, &QAction::triggered, this,
          [this] { Guarded([this] { ActionClearExecute(); }); });
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  connect(InputTxt, &TextEditor::Changed, this, [this] { Guarded([this] { InputTxtChange(); }); });

  // The output is read-only: of the edit commands only Copy and Select All reach it.
  connect(EditUndo1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->undo();
  });
  connect(EditCut1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->cut();
  });
  connect(EditCopy1, &QAction::triggered, this, [this] {
    QWidget* pane = FocusedPane();
    if (!pane) return;
    const BusyCursor busy;  // a whole long output takes a moment
    if (pane == InputTxt) {
      InputTxt->CopySelection();
    } else {
      OutputTxt->CopySelection();
    }
  });
  connect(EditPaste1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->paste();
  });
  connect(EditDelete1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt && !InputTxt->isReadOnly())
      InputTxt->textCursor().removeSelectedText();
  });
  connect(EditSelectAll1, &QAction::triggered, this, [this] {
    QWidget* pane = FocusedPane();
    if (pane == InputTxt) InputTxt->selectAll();
    if (pane == OutputTxt) OutputTxt->SelectAll();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (QWidget* pane = PaneOf(now)) lastFocusedPane_ = pane;
    UpdateEditActions();
  });
  connect(ui_->MenuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
          [this] { UpdateEditActions(); });
  UpdateEditActions();

  InputTxt->setFocus();
  Guarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
  CancelOpen();                   // gives back the busy pointer of a file still being read
  OutputTxt->SetSource(nullptr);  // its lines go before the view does
  // Child widgets give up the focus as they are destroyed, after this window has stopped
  // being one: nothing of it may answer that.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
}

QWidget* TMainForm::PaneOf(QWidget* widget) const {
  for (QWidget* pane : {static_cast<QWidget*>(InputTxt), static_cast<QWidget*>(OutputTxt)}) {
    if (widget && (widget == pane || pane->isAncestorOf(widget))) return pane;
  }
  return nullptr;
}

QWidget* TMainForm::FocusedPane() const {
  QWidget* focus = QApplication::focusWidget();
  if (QWidget* pane = PaneOf(focus)) return pane;
  // A menu opened from the keyboard takes the focus from the pane the user is working in;
  // its commands still belong to that pane.
  if (focus && (focus == ui_->ActionMainMenuBar1 || qobject_cast<QMenu*>(focus)))
    return lastFocusedPane_;
  return nullptr;
}

void TMainForm::UpdateEditActions() {
  QWidget* pane = FocusedPane();
  const bool input = pane == InputTxt;
  const bool selection =
      input ? InputTxt->textCursor().hasSelection() : pane && OutputTxt->HasSelection();
  const bool writable = input && !InputTxt->isReadOnly();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  EditUndo1->setEnabled(writable && InputTxt->document()->isUndoAvailable());
  EditCut1->setEnabled(selection);
  EditCopy1->setEnabled(selection);
  EditDelete1->setEnabled(selection);
  EditPaste1->setEnabled(writable && clip && clip->hasText());
  EditSelectAll1->setEnabled(pane != nullptr);
}

void TMainForm::EmptyOutput() {
  outputLines_.Clear();
  outputCodes_.Clear();
  OutputTxt->Reset();
  statusPanel0_->setToolTip(outputCodes_.Summary());
}

void TMainForm::FormCreate() {
  setWindowTitle(quelbrin::ApplicationTitle());
  quelbrin::ResetStatus(*this);
  InputTxt->EmptyCompletely();
  EmptyOutput();

  // Each key defaults to what the window has now; Top and Left have no default, so that a
  // missing one leaves the placement to the window system. A file that cannot be read
  // raises before anything is applied.
  quelbrin::WindowSettings current;
  current.form.height = height();
  current.form.width = width();
  current.form.splitter = UpperPaneHeight();
  current.inputFont = FontSettingsOf(InputTxt->font());
  current.outputFont = FontSettingsOf(OutputTxt->font());
  ApplySettings(quelbrin::ReadWindowSettings(quelbrin::SettingsFilePath(), current));
}

void TMainForm::ApplySettings(const quelbrin::WindowSettings& settings) {
  // Sizes at most the desktop's: larger ones only cost memory, and Qt's geometry could
  // overflow on them.
  const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect desktop = display ? display->virtualGeometry()
                                : QRect(0, 0, quelbrin::kMaxCoordinate, quelbrin::kMaxCoordinate);
  quelbrin::FormSettings form =
      quelbrin::FitToDesktop(settings.form, desktop.width(), desktop.height());
  // A stored position shows at least part of the window: on the screen the stored bounds
  // overlap most, else on the primary one.
  if (form.top || form.left) {
    const QRect wanted(form.left.value_or(x()), form.top.value_or(y()), std::max(form.width, 1),
                       std::max(form.height, 1));
    const QScreen* target = QGuiApplication::primaryScreen();
    qint64 overlap = 0;
    for (const QScreen* candidate : QGuiApplication::screens()) {
      const QRect common = candidate->geometry().intersected(wanted);
      const qint64 area = qint64{common.width()} * common.height();
      if (!common.isEmpty() && area > overlap) {
        overlap = area;
        target = candidate;
      }
    }
    if (target) {
      const QRect area = target->geometry();
      form = quelbrin::PlaceOnScreen(form, {area.x(), area.y(), area.width(), area.height()});
    }
  }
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
  // Face, then size; everything else about each editor's font stays. An empty face names
  // no font, and Qt cannot hold a size below one point: either keeps what the editor has.
  // A size larger than any window shows no text: the panes take the largest they show.
  const std::pair<QWidget*, const quelbrin::FontSettings*> fonts[] = {{InputTxt, &inputFont},
                                                                      {OutputTxt, &outputFont}};
  for (const auto& [pane, setting] : fonts) {
    QFont font = pane->font();
    if (!setting->name.empty()) font.setFamily(quelbrin::ToQString(setting->name));
    if (setting->size > 0) font.setPointSize(std::min(setting->size, quelbrin::kMaxFontPoints));
    pane->setFont(font);
  }
  quelbrin::SetPreferredCode(options.codePriority);
  quelbrin::ConvertBackslashX = options.linkChecker;
  InputTxt->SetWordWrap(options.linefeed);
  OutputTxt->SetWordWrap(options.linefeed);
  InputTxt->SetHighlighter(options.urlHighlight ? SynURISyn1 : nullptr);
  OutputTxt->SetHighlighter(options.urlHighlight ? SynURISyn1 : nullptr);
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
  // Positions as move() takes them, sizes as resize() takes them, so that a restart puts
  // the window back where it was; a minimised window keeps its last normal bounds.
  const QPoint frameOffset = pos() - geometry().topLeft();  // pos() includes the frame
  const QPoint topLeft = isMinimized() ? normalGeometry().topLeft() + frameOffset : pos();
  const QSize size = isMinimized() ? normalGeometry().size() : this->size();
  quelbrin::FormSettings form;
  form.top = topLeft.y();
  form.left = topLeft.x();
  form.height = size.height();
  form.width = size.width();
  form.splitter = UpperPaneHeight();
  quelbrin::WriteFormSettings(quelbrin::SettingsFilePath(), form);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Settings that cannot be written are reported, and the window closes all the same:
  // keeping it open would keep nothing, as closing keeps no text anyway.
  Guarded([this] { FormClose(); });
  CancelOpen();
  event->accept();
}

QString TMainForm::StatusText() const { return quelbrin::ToQString(statusText_); }

void TMainForm::ActionConvExecute() {
  // Converting while Open reads converts the file: the rest of it is read first.
  if (OpenPending()) ContinueOpen(-1);
  InputTxt->ClearMarks();
  failedLine_ = -1;
  try {
    quelbrin::RunConversion(*this);
  } catch (const quelbrin::Exception& e) {
    // An escape cut short ends the run: its box is shown here so that its line can be
    // selected once the box is closed.
    if (failedLine_ < 0) throw;
    const int line = std::exchange(failedLine_, -1);
    quelbrin::ShowErrorBox(e);
    InputTxt->SelectLine(line);
  }
}

void TMainForm::ActionStopExecute() { quelbrin::StopRequested = true; }

void TMainForm::FileNextError1Execute() {
  const std::vector<int>& marks = InputTxt->MarkedLines();
  if (marks.empty()) return;
  const auto next =
      std::upper_bound(marks.begin(), marks.end(), InputTxt->textCursor().blockNumber());
  InputTxt->MoveCaretToLine(next == marks.end() ? marks.front() : *next);
  InputTxt->setFocus();
}

void TMainForm::ActionClearExecute() {
  CancelOpen();  // a file still being read does not come in after Clear
  quelbrin::ResetStatus(*this);
  InputTxt->EmptyCompletely();
  EmptyOutput();
  ActionClear->setEnabled(false);
}

void TMainForm::InputTxtChange() {
  // The joined text is empty exactly when there is no line or one empty line.
  const int count = InputTxt->LineCount();
  ActionClear->setEnabled(!(count == 0 || (count == 1 && InputTxt->LineBytes(0).empty())));
}

void TMainForm::ActionOptionsExecute() {
  auto* dialog = new TOptionsDlg(this);
  ApplyChosenOptions(dialog);
  dialog->exec();
  dialog->deleteLater();
}

void TMainForm::ApplyChosenOptions(TOptionsDlg* dialog) {
  connect(dialog, &TOptionsDlg::SettingsChosen, this,
          qOverload<const quelbrin::FontAndOptions&>(&TMainForm::ApplySettings));
}

void TMainForm::ActionAboutExecute() {
  auto* box = new TAboutBox(this);
  box->exec();
  box->deleteLater();
}

void TMainForm::FileOpen1Accept(const QString& fileName) {
  // A file that does not open leaves everything as it was, an Open under way included.
  auto reader = std::make_unique<quelbrin::TextFileReader>(LocalPath(fileName));
  CancelOpen();
  openLines_.Clear();
  openReader_ = std::move(reader);
  openName_ = fileName;
  openBlock_.resize(kOpenBlockBytes);
  ContinueOpen(0);
}

bool TMainForm::OpenPending() const { return openReader_ != nullptr; }

// Reads blocks for about `turnMs` (at least one block); true once the file has ended. Reading
// stops at the first line longer than the window takes.
bool TMainForm::ReadOpenedFile(qint64 turnMs) {
  QElapsedTimer turn;
  turn.start();
  for (;;) {
    const std::size_t n = openReader_->Read(openBlock_.data(), openBlock_.size());
    if (n == 0) return true;
    openLines_.AppendText(ByteView(openBlock_.data(), n));
    if (openLines_.LongestLine() > TextEditor::kMaxLineBytes) {
      throw quelbrin::EFOpenError(
          quelbrin::FromQString(tr("ファイル \"%1\" には、ウィンドウが扱える 1 MiB "
                                   "(1,048,576 バイト) を超える行があります。"
                                   "長い行は quelbrin-decode で変換してください")
                                    .arg(QFileInfo(openName_).absoluteFilePath())));
    }
    // A short read is most likely the end, which one more read confirms.
    if (n == openBlock_.size() && turnMs >= 0 && turn.elapsed() >= turnMs) return false;
  }
}

// One turn's share of Open; the turn that reads the end puts the lines in the input. Every
// failure ends the Open with the window as it was before it.
void TMainForm::ContinueOpen(qint64 turnMs) {
  bool ended = false;
  try {
    ended = ReadOpenedFile(turnMs);
  } catch (...) {
    CancelOpen();
    throw;
  }
  if (ended) {
    FinishOpen();
    return;
  }
  if (!openBusy_) {
    // Reading goes on between the user's input; the pointer says so until the file is in.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    openBusy_ = true;
  }
  openTimer_.start(0);
}

void TMainForm::FinishOpen() {
  openLines_.EndText();
  InputTxt->LoadLines(openLines_);
  const bool changed = openReader_->SizeChanged();
  const QString path = QFileInfo(openName_).absoluteFilePath();
  lastFolder_ = QFileInfo(openName_).absolutePath();
  CancelOpen();
  InputTxtChange();
  EmptyOutput();
  // What was read stays: it may be all the user wanted, and Open again reads it afresh.
  if (changed) {
    quelbrin::ShowMessage(quelbrin::MessageKind::Warning,
                          tr("ファイル \"%1\" は読み込みの間に大きさが変わりました。"
                             "読み込んだ内容は途中で書き換えられたものかもしれません。")
                              .arg(path));
  }
}

// Ends an Open under way, if any, without touching the window's text.
void TMainForm::CancelOpen() {
  openTimer_.stop();
  if (openBusy_) {
    QApplication::restoreOverrideCursor();
    openBusy_ = false;
  }
  openReader_.reset();
  openLines_.Clear();
  openBlock_ = Bytes();
  openName_.clear();
}

void TMainForm::FileSaveAs1Accept(const QString& fileName, SaveEncoding encoding) {
  // The bytes are the output's own, never the widget's text.
  const BusyCursor busy;
  const Bytes text = JoinedLines(outputLines_);
  std::size_t noChar = 0;
  if (encoding == SaveEncoding::Utf8) {
    quelbrin::WriteTextFile(LocalPath(fileName), quelbrin::Cp932ToUtf8Counted(text, noChar));
  } else {
    quelbrin::WriteTextFile(LocalPath(fileName), text);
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
  const ByteView dropped =
      ByteView(URLDropTarget1->DroppedText).substr(0, URLDropTarget1->DroppedText.find('\0'));
  if (TextEditor::LongestLine(dropped) > TextEditor::kMaxLineBytes) {
    throw quelbrin::Exception(quelbrin::FromQString(TextEditor::LongLineRefusal()));
  }
  CancelOpen();  // the drop replaces the input, also a file still being read into it
  InputTxt->SetTextBytes(URLDropTarget1->DroppedText);
  InputTxtChange();
}

// ConvertHost

int TMainForm::InputLineCount() { return InputTxt->LineCount(); }

Bytes TMainForm::InputLine(int index) { return InputTxt->LineBytes(index); }

void TMainForm::ClearOutput() { EmptyOutput(); }

void TMainForm::AppendOutput(ByteView line) {
  outputLines_.AppendLine(line);
  outputCodes_.Append();
  OutputTxt->LinesAppended();
}

void TMainForm::NoteLineCode(quelbrin::LineCode code) { outputCodes_.SetLast(code); }

QString TMainForm::StatusToolTip() const { return statusPanel0_->toolTip(); }

void TMainForm::SetStatusText(ByteView text) {
  if (text == statusText_) return;
  statusText_.assign(text);
  // While a run goes on the panel is redrawn about 30 times a second, not once per line;
  // the text itself is always current.
  if (running_) {
    if (!statusTimer_.isActive()) statusTimer_.start();
  } else {
    ShowStatusText();
  }
}

void TMainForm::ShowStatusText() {
  statusTimer_.stop();
  statusPanel0_->setText(quelbrin::ToQString(statusText_));
  statusPanel0_->setToolTip(outputCodes_.Summary());
}

void TMainForm::SplitStatusPanels() {
  const int half = ui_->StatusBar1->width() / 2;
  SetStatusPanelWidths(half, half);
}

void TMainForm::SetStatusPanelWidths(int panel0, int panel1) {
  const int height = ui_->StatusBar1->height();
  statusPanel0_->setGeometry(0, 0, panel0, height);
  statusPanel1_->setGeometry(panel0, 0, panel1, height);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->StatusBar1 && event->type() == QEvent::Resize) {
    SetStatusPanelWidths(statusPanel0_->width(),
                         statusPanel1_->width());  // follow the bar's height
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ShowUpperPaneHeight();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ShowUpperPaneHeight();  // the panes have their new sizes by now
}

void TMainForm::BeginProgress(int maximum) {
  delete ProgressBar1;
  ProgressBar1 = new QProgressBar(ui_->StatusBar1);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->setValue(0);
  const int panel0 = statusPanel0_->width();
  const int panel1 = statusPanel1_->width();
  ProgressBar1->setGeometry(panel0 + 2, 2, panel1 - 12, ui_->StatusBar1->height() - 2);
  ProgressBar1->show();
}

void TMainForm::StepProgress() {
  // QProgressBar repaints at once, and only when its drawn value changes.
  if (ProgressBar1) ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void TMainForm::EndProgress() {
  delete ProgressBar1;
  ProgressBar1 = nullptr;
}

void TMainForm::PumpEvents() {
  // Posted events (commands, queued calls) cost a look at a list, so they are handled at every
  // line: one posted during a run runs at the first line after it. Input from the window
  // system needs a poll of its connection and a round of every event source, which costs more
  // than converting a line; it is taken once a millisecond, which no one can tell from once a
  // line.
  QCoreApplication::sendPostedEvents();
  if (sincePump_.isValid() && sincePump_.nsecsElapsed() < kPumpIntervalNs) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sincePump_.start();
}

void TMainForm::LineFailed(int index) {
  failedLine_ = index;
  InputTxt->MarkLine(index);
}

void TMainForm::ShowError(ByteView text) {
  quelbrin::ShowMessage(quelbrin::MessageKind::Plain, quelbrin::ToQString(text));
  if (failedLine_ >= 0) InputTxt->SelectLine(std::exchange(failedLine_, -1));
}

void TMainForm::ShowWarning(ByteView text) {
  quelbrin::ShowMessage(quelbrin::MessageKind::Warning, quelbrin::ToQString(text));
}

void TMainForm::SetRunning(bool running) {
  running_ = running;
  if (!running) ShowStatusText();
  ActionConv->setEnabled(!running);
  ActionStop->setEnabled(running);
}
