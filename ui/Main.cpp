#include "Main.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QShowEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolButton>

#include "AppErrors.h"
#include "QtBytes.h"
#include "TextEditor.h"
#include "URLDropTarget.h"
#include "UriHighlighter.h"
#include "UriOpener.h"
#include "about.h"
#include "ini_file.h"
#include "line_split.h"
#include "options.h"
#include "settings_path.h"
#include "ui_Main.h"

using quelbrin::Bytes;
using quelbrin::ByteView;
using quelbrin::Guarded;

TMainForm* MainForm = nullptr;

namespace {

// Index in this list = image number of the command images.
const char* const kImageList1[] = {
    ":/icons/open.svg",  ":/icons/save-as.svg",  ":/icons/exit.svg",  ":/icons/cut.svg",
    ":/icons/copy.svg",  ":/icons/paste.svg",   ":/icons/delete.svg", ":/icons/options.svg",
    ":/icons/clear.svg", ":/icons/convert.svg", ":/icons/stop.svg",
};

QIcon Image(int index) { return QIcon(QString::fromLatin1(kImageList1[index])); }

// File errors name the full path and the system's reason, in the code page.
Bytes FileError(const QString& fileName, const QString& reason, ByteView tail) {
  return quelbrin::FileErrorMessage(quelbrin::FromQString(QFileInfo(fileName).absoluteFilePath()),
                                    quelbrin::FromQString(reason), tail);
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
  QObject::connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
  QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
  return item;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TMainForm>()) {
  MainForm = this;
  ui_->setupUi(this);
  InputTxt = ui_->InputTxt;
  OutputTxt = ui_->OutputTxt;
  FileOpen1 = ui_->FileOpen1;
  FileSaveAs1 = ui_->FileSaveAs1;
  ActionConv = ui_->ActionConv;
  ActionStop = ui_->ActionStop;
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

  // Command images, by the image list's numbers.
  const std::pair<QAction*, int> images[] = {
      {FileOpen1, 0}, {FileSaveAs1, 1}, {FileExit1, 2},     {EditCut1, 3},  {EditCopy1, 4},  {EditPaste1, 5},
      {EditDelete1, 6}, {ActionOptions, 7}, {ActionClear, 8}, {ActionConv, 9}, {ActionStop, 10},
  };
  for (const auto& [action, index] : images) action->setIcon(Image(index));
  for (QAction* action : actions()) action->setShortcutContext(Qt::WindowShortcut);
  ActionConv->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  ActionConv->setIconText(QStringLiteral("変換"));
  ActionStop->setIconText(QStringLiteral("停止"));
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
  for (TextEditor* editor : {InputTxt, OutputTxt}) {
    editor->setFont(editorFont);
    editor->SetWordWrap(true);
    editor->SetHighlighter(SynURISyn1);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& pos) { PopupMenu1->exec(editor->mapToGlobal(pos)); });
    connect(editor, &QPlainTextEdit::copyAvailable, this, [this] { UpdateEditActions(); });
    connect(editor, &QPlainTextEdit::undoAvailable, this, [this] { UpdateEditActions(); });
  }
  SynURIOpener1 = new UriOpener(InputTxt, SynURISyn1, this);
  SynURIOpener2 = new UriOpener(OutputTxt, SynURISyn1, this);
  SynURISyn1->SetVisitedSource(SynURIOpener2);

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
  pendingUpperPaneHeight_ = 125;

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

  URLDropTarget1 = new TURLDropTarget(this);
  URLDropTarget1->OnDrop = [this](QObject*) { Guarded([this] { URLDropTarget1Drop(); }); };

  connect(FileOpen1, &QAction::triggered, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this);
    if (!name.isEmpty()) Guarded([&] { FileOpen1Accept(name); });
  });
  connect(FileSaveAs1, &QAction::triggered, this, [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("すべてのファイル (*)"), QStringLiteral("テキストファイル (*.txt)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      const QString name = dialog.selectedFiles().constFirst();
      Guarded([&] { FileSaveAs1Accept(name); });
    }
  });
  connect(ActionConv, &QAction::triggered, this, [this] { Guarded([this] { ActionConvExecute(); }); });
  connect(ActionStop, &QAction::triggered, this, [this] { ActionStopExecute(); });
  connect(ActionOptions, &QAction::triggered, this, [this] { Guarded([this] { ActionOptionsExecute(); }); });
  connect(ActionAbout, &QAction::triggered, this, [this] { Guarded([this] { ActionAboutExecute(); }); });
  connect(ActionClear, &QAction::triggered, this, [this] { Guarded([this] { ActionClearExecute(); }); });
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  connect(InputTxt, &TextEditor::Changed, this, [this] { Guarded([this] { InputTxtChange(); }); });

  connect(EditUndo1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor()) e->undo();
  });
  connect(EditCut1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor()) e->cut();
  });
  connect(EditCopy1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor()) {
      const BusyCursor busy;  // a whole long output takes a moment
      e->CopySelection();
    }
  });
  connect(EditPaste1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor()) e->paste();
  });
  connect(EditDelete1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor(); e && !e->isReadOnly()) e->textCursor().removeSelectedText();
  });
  connect(EditSelectAll1, &QAction::triggered, this, [this] {
    if (TextEditor* e = FocusedEditor()) e->selectAll();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (TextEditor* editor = EditorOf(now)) lastFocusedEditor_ = editor;
    UpdateEditActions();
  });
  connect(ui_->MenuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateEditActions(); });
  UpdateEditActions();

  InputTxt->setFocus();
  Guarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

TextEditor* TMainForm::EditorOf(QWidget* widget) const {
  for (TextEditor* editor : {InputTxt, OutputTxt}) {
    if (widget && (widget == editor || editor->isAncestorOf(widget))) return editor;
  }
  return nullptr;
}

TextEditor* TMainForm::FocusedEditor() const {
  QWidget* focus = QApplication::focusWidget();
  if (TextEditor* editor = EditorOf(focus)) return editor;
  // A menu opened from the keyboard takes the focus from the editor the user is working
  // in; its commands still belong to that editor.
  if (focus && (focus == ui_->ActionMainMenuBar1 || qobject_cast<QMenu*>(focus))) return lastFocusedEditor_;
  return nullptr;
}

void TMainForm::UpdateEditActions() {
  TextEditor* editor = FocusedEditor();
  const bool selection = editor && editor->textCursor().hasSelection();
  const bool writable = editor && !editor->isReadOnly();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  EditUndo1->setEnabled(writable && editor->document()->isUndoAvailable());
  EditCut1->setEnabled(selection);
  EditCopy1->setEnabled(selection);
  EditDelete1->setEnabled(selection);
  EditPaste1->setEnabled(writable && clip && clip->hasText());
  EditSelectAll1->setEnabled(editor != nullptr);
}

void TMainForm::FormCreate() {
  setWindowTitle(quelbrin::ApplicationTitle());
  quelbrin::ResetStatus(*this);
  InputTxt->EmptyCompletely();
  OutputTxt->EmptyCompletely();

  bool linefeed = true;
  bool urlHighlight = true;
  {
    const quelbrin::MemIniFile ini(quelbrin::SettingsFilePath());
    // Moving at all, even to where the window is, would take the placement away from the
    // window system; a missing or unusable key leaves it there.
    if (const auto top = quelbrin::ParseIniInteger(ini.ReadString("Form", "Top", {}))) move(x(), *top);
    if (const auto left = quelbrin::ParseIniInteger(ini.ReadString("Form", "Left", {}))) move(*left, y());
    resize(width(), ini.ReadInteger("Form", "Height", height()));
    resize(ini.ReadInteger("Form", "Width", width()), height());
    SetUpperPaneHeight(ini.ReadInteger("Form", "Splitter", UpperPaneHeight()));
    for (TextEditor* editor : {InputTxt, OutputTxt}) {
      QFont font = editor->font();
      const QString face = quelbrin::ToQString(ini.ReadString("Font", "Name", quelbrin::FromQString(font.family())));
      if (!face.isEmpty()) font.setFamily(face);
      editor->setFont(font);
      const int size = ini.ReadInteger("Font", "Size", font.pointSize());
      if (size > 0) font.setPointSize(size);
      editor->setFont(font);
    }
    linefeed = ini.ReadBool("Options", "Linefeed", true);
    urlHighlight = ini.ReadBool("Options", "URLhighlight", true);
    quelbrin::SetPreferredCode(ini.ReadBool("Options", "CodePriority", true));
    quelbrin::ConvertBackslashX = ini.ReadBool("Options", "LinkChecker", false);
  }
  for (TextEditor* editor : {InputTxt, OutputTxt}) editor->SetWordWrap(linefeed);
  for (TextEditor* editor : {InputTxt, OutputTxt}) editor->SetHighlighter(urlHighlight ? SynURISyn1 : nullptr);
}

int TMainForm::UpperPaneHeight() const {
  return pendingUpperPaneHeight_ >= 0 ? pendingUpperPaneHeight_ : ui_->Panel1->height();
}

void TMainForm::SetUpperPaneHeight(int height) {
  // The splitter can only share out a height it has, so before the window is shown the
  // height waits for showEvent.
  if (!isVisible()) {
    pendingUpperPaneHeight_ = height;
    return;
  }
  const QList<int> sizes = ui_->Splitter1->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  ui_->Splitter1->setSizes({height, std::max(1, total - height)});
}

bool TMainForm::FormClose() {
  // Positions as move() takes them, sizes as resize() takes them, so that a restart puts
  // the window back where it was; a minimised window keeps its last normal bounds.
  const QPoint frameOffset = pos() - geometry().topLeft();  // pos() includes the frame
  const QPoint topLeft = isMinimized() ? normalGeometry().topLeft() + frameOffset : pos();
  const QSize size = isMinimized() ? normalGeometry().size() : this->size();
  const quelbrin::IniFile ini(quelbrin::SettingsFilePath());
  ini.WriteInteger("Form", "Top", topLeft.y());
  ini.WriteInteger("Form", "Left", topLeft.x());
  ini.WriteInteger("Form", "Height", size.height());
  ini.WriteInteger("Form", "Width", size.width());
  ini.WriteInteger("Form", "Splitter", UpperPaneHeight());
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  bool closed = false;
  Guarded([&] { closed = FormClose(); });
  if (closed) {
    event->accept();
  } else {
    event->ignore();  // the settings could not be written: the window stays open
  }
}

QString TMainForm::StatusText() const { return quelbrin::ToQString(statusText_); }

void TMainForm::ActionConvExecute() { quelbrin::RunConversion(*this); }

void TMainForm::ActionStopExecute() { quelbrin::StopRequested = true; }

void TMainForm::ActionClearExecute() {
  quelbrin::ResetStatus(*this);
  InputTxt->EmptyCompletely();
  OutputTxt->EmptyCompletely();
  ActionClear->setEnabled(false);
}

void TMainForm::InputTxtChange() {
  // The joined text is empty exactly when there is no line or one empty line.
  const int count = InputTxt->LineCount();
  ActionClear->setEnabled(!(count == 0 || (count == 1 && InputTxt->LineBytes(0).empty())));
}

void TMainForm::ActionOptionsExecute() {
  auto* dialog = new TOptionsDlg(this);
  dialog->exec();
  dialog->deleteLater();
}

void TMainForm::ActionAboutExecute() {
  auto* box = new TAboutBox(this);
  box->exec();
  box->deleteLater();
}

void TMainForm::FileOpen1Accept(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw quelbrin::EFOpenError(FileError(fileName, file.errorString(), quelbrin::kCannotOpen));
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw quelbrin::EFOpenError(FileError(fileName, file.errorString(), quelbrin::kCannotOpen));
  }
  InputTxt->SetLines(quelbrin::SplitLoadedLines(ByteView(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  InputTxtChange();
  OutputTxt->EmptyCompletely();
}

void TMainForm::FileSaveAs1Accept(const QString& fileName) {
  // Written whole to a temporary file and renamed over the old one, so a failed save
  // leaves the old file as it was. The bytes are the output's own, never the widget's text.
  const BusyCursor busy;
  const Bytes text = OutputTxt->TextBytes();
  QSaveFile file(fileName);
  const bool ok = file.open(QIODevice::WriteOnly) &&
                  file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                  file.commit();
  if (!ok) {
    throw quelbrin::EFCreateError(FileError(fileName, file.errorString(), quelbrin::kCannotCreate));
  }
}

void TMainForm::URLDropTarget1Drop() {
  if (!URLDropTarget1->DroppedTextDelivered()) return;  // a drop without text keeps what the user typed
  InputTxt->SetTextBytes(URLDropTarget1->DroppedText);
  InputTxtChange();
}

// ConvertHost

int TMainForm::InputLineCount() { return InputTxt->LineCount(); }

Bytes TMainForm::InputLine(int index) { return InputTxt->LineBytes(index); }

void TMainForm::ClearOutput() { OutputTxt->EmptyCompletely(); }

void TMainForm::AppendOutput(ByteView line) { OutputTxt->AppendLine(line); }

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
    SetStatusPanelWidths(statusPanel0_->width(), statusPanel1_->width());  // follow the bar's height
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (pendingUpperPaneHeight_ >= 0) {
    const int height = pendingUpperPaneHeight_;
    pendingUpperPaneHeight_ = -1;
    SetUpperPaneHeight(height);
  }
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

void TMainForm::PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TMainForm::ShowError(ByteView text) { quelbrin::ShowMessage(quelbrin::MessageKind::Plain, quelbrin::ToQString(text)); }

void TMainForm::ShowWarning(ByteView text) {
  quelbrin::ShowMessage(quelbrin::MessageKind::Warning, quelbrin::ToQString(text));
}

void TMainForm::SetRunning(bool running) {
  running_ = running;
  OutputTxt->SetDisplayDeferred(running);
  if (!running) ShowStatusText();
  ActionConv->setEnabled(!running);
  ActionStop->setEnabled(running);
}
