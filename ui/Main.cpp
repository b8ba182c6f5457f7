#include "ui/Main.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

#include "engine/cp932.h"
#include "engine/line_split.h"
#include "platform/file_errors.h"
#include "platform/settings_path.h"
#include "platform/text_file.h"
#include "resources/ui_Main.h"
#include "ui/AppErrors.h"
#include "ui/FileDialogs.h"
#include "ui/GoToLine.h"
#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/MemoryCheck.h"
#include "ui/QtBytes.h"
#include "ui/RunStatus.h"
#include "ui/URLDropTarget.h"
#include "ui/UriHighlighter.h"
#include "ui/UriOpener.h"
#include "ui/about.h"
#include "ui/options.h"

using quelbrin::Bytes;
using quelbrin::ByteView;
using quelbrin::Guarded;

namespace {

// A run takes input from the window system at most this often (PumpEvents), looking at the
// clock once in so many lines.
constexpr qint64 kPumpIntervalNs = 1'000'000;
constexpr unsigned kLinesPerClockLook = 16;

// Dragging the splitter keeps both panes at least this high; settings may set any height.
constexpr int kMinDraggedPaneHeight = 100;

quelbrin::FontSettings FontSettingsOf(const QFont& font) {
  return {quelbrin::FromQString(font.family()), font.pointSize()};
}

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

// The lines joined by CR LF, a piece at a time: as they are, or read by the code page table as
// UTF-8, each piece whole lines, at least `pieceBytes` of them unless the text ends first.
class SavedPieces {
 public:
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    ByteView View() const { return {bytes.get(), size}; }
  };

  SavedPieces(std::shared_ptr<const quelbrin::text::LineSource> lines, bool utf8,
              std::size_t pieceBytes)
      : lines_(std::move(lines)), utf8_(utf8), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}
  bool AtEnd() const { return next_ == lines_->LineCount(); }
  std::size_t LinesDone() const { return next_; }
  std::size_t NoChar() const { return noChar_; }
  Piece Next() {
    const std::size_t first = next_;
    std::size_t bytes = 0;
    do {
      bytes += lines_->Line(next_).size() + (next_ > 0 ? 2 : 0);
      ++next_;
    } while (bytes < pieceBytes_ && !AtEnd());
    // At most three bytes of UTF-8 a byte.
    Piece piece{std::make_unique_for_overwrite<char[]>(utf8_ ? 3 * bytes : bytes), 0};
    char* at = piece.bytes.get();
    for (std::size_t k = first; k < next_; ++k) {
      if (k > 0) {
        *at++ = '\r';
        *at++ = '\n';
      }
      const ByteView line = lines_->Line(k);
      if (utf8_) {
        at = quelbrin::cp932::WriteUtf8(line, at, noChar_);
      } else if (!line.empty()) {
        std::memcpy(at, line.data(), line.size());
        at += line.size();
      }
    }
    piece.size = static_cast<std::size_t>(at - piece.bytes.get());
    return piece;
  }
  // The whole text's size, made once more for UTF-8; any thread.
  static std::uint64_t Size(std::shared_ptr<const quelbrin::text::LineSource> lines, bool utf8) {
    SavedPieces all(std::move(lines), utf8, std::size_t{1} << 20);
    std::uint64_t size = 0;
    while (!all.AtEnd()) size += all.Next().size;
    return size;
  }

 private:
  std::shared_ptr<const quelbrin::text::LineSource> lines_;
  bool utf8_;
  std::size_t pieceBytes_;
  std::size_t next_ = 0;
  std::size_t noChar_ = 0;
};

// Save As's progress, shown after half a second. Cancel, Escape and closing give the save up
// only where that leaves the file as it was; in place, once the file is cut, none is offered.
class SaveProgress : public QProgressDialog {
 public:
  SaveProgress(const QString& label, const QString& cancel, bool cancellable, QWidget* parent)
      : QProgressDialog(parent), cancellable_(cancellable) {
    setLabelText(label);
    if (cancellable) {
      setCancelButtonText(cancel);
    } else {
      setCancelButton(nullptr);
    }
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    setRange(0, kSteps);
    setMinimumDuration(500);
    setValue(0);
  }
  static constexpr int kSteps = 1000;

 protected:
  void reject() override {
    if (cancellable_) cancel();
  }
  void closeEvent(QCloseEvent* event) override {
    if (cancellable_) {
      QProgressDialog::closeEvent(event);
    } else {
      event->ignore();
    }
  }

 private:
  bool cancellable_;
};

// The first marked line after `line`, or the first of all after the last: `marks` ascending,
// not empty.
template <typename Line>
Line NextMark(const std::vector<Line>& marks, Line line) {
  const auto next = std::upper_bound(marks.begin(), marks.end(), line);
  return next == marks.end() ? marks.front() : *next;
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
  EditGoTo1 = ui_->EditGoTo1;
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

  // Panes: the designed font, the shared link highlighter and one opener each.
  QFont editorFont(QStringLiteral("ＭＳ ゴシック"));
  editorFont.setPointSize(10);
  editorFont.setStyleHint(QFont::TypeWriter);
  SynURISyn1 = new UriHighlighter(this);
  for (LineView* pane : {InputTxt, OutputTxt}) {
    pane->setFont(editorFont);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& pos) { PopupMenu1->exec(pane->mapToGlobal(pos)); });
  }
  InputTxt->SetEditableText(&inputText_);
  OutputTxt->SetSource(&outputLines_);
  OutputTxt->SetTags(&outputCodes_);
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

  runStatus_ = std::make_unique<RunStatus>(ui_->StatusBar1, outputCodes_);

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
    if (const auto origin = outputCodes_.OriginOf(line)) {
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
    const BusyCursor busy;  // a whole long text takes a moment
    pane->CopySelection();
  });
  connect(EditPaste1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->Paste();
  });
  connect(EditDelete1, &QAction::triggered, this, [this] {
    if (FocusedPane() == InputTxt) InputTxt->DeleteSelection();
  });
  connect(EditGoTo1, &QAction::triggered, this, [this] { EditGoTo1Execute(); });
  connect(EditSelectAll1, &QAction::triggered, this, [this] {
    if (LineView* pane = FocusedPane()) pane->SelectAll();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (LineView* pane = PaneOf(now)) lastFocusedPane_ = pane;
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
  fileLoader_.Cancel();  // gives back the busy pointer of a file still being read
  // The panes' lines go before the views do.
  OutputTxt->SetSource(nullptr);
  InputTxt->SetEditableText(nullptr);
  // Child widgets give up the focus as they are destroyed, after this window has stopped
  // being one: nothing of it may answer that.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
}

LineView* TMainForm::PaneOf(QWidget* widget) const {
  for (LineView* pane : {InputTxt, OutputTxt}) {
    if (widget && (widget == pane || pane->isAncestorOf(widget))) return pane;
  }
  return nullptr;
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
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  EditUndo1->setEnabled(input && InputTxt->CanUndo());
  EditCut1->setEnabled(selection);
  EditCopy1->setEnabled(selection);
  EditDelete1->setEnabled(selection);
  EditPaste1->setEnabled(input && clip && clip->hasText());
  EditSelectAll1->setEnabled(pane != nullptr);
  EditGoTo1->setEnabled(pane != nullptr);
}

void TMainForm::EmptyOutput() {
  outputLines_.Clear();
  outputCodes_.Clear();
  OutputTxt->Reset();
  runStatus_->ShowToolTip();
  ShowOrigin();
}

void TMainForm::ShowOrigin() {
  const std::size_t line = OutputTxt->Caret().line;
  const std::optional<std::size_t> origin =
      line < OutputTxt->KnownLineCount() ? outputCodes_.OriginOf(line) : std::nullopt;
  runStatus_->SetPanel1Text(origin ? CodeTags::OriginText(*origin) : QString());
  InputTxt->SetBandLine(origin);
  if (!origin) {
    originShownFor_.reset();
  } else if (originShownFor_ != line) {
    originShownFor_ = line;
    InputTxt->ShowLine(*origin);
  }
}

void TMainForm::DropOrigins() {
  if (!outputCodes_.Linked()) return;
  outputCodes_.DropOrigins();
  OutputTxt->viewport()->update();  // the tags' tooltips
  ShowOrigin();
}

QString TMainForm::OriginStatusText() const { return runStatus_->Panel1Text(); }

void TMainForm::FormCreate() {
  setWindowTitle(quelbrin::ApplicationTitle());
  quelbrin::ResetStatus(*this);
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
  const std::pair<LineView*, const quelbrin::FontSettings*> fonts[] = {{InputTxt, &inputFont},
                                                                       {OutputTxt, &outputFont}};
  for (const auto& [pane, setting] : fonts) {
    QFont font = pane->font();
    if (!setting->name.empty()) font.setFamily(quelbrin::ToQString(setting->name));
    if (setting->size > 0) font.setPointSize(std::min(setting->size, quelbrin::kMaxFontPoints));
    pane->setFont(font);
  }
  quelbrin::SetPreferredCode(options.codePriority);
  quelbrin::ConvertBackslashX = options.linkChecker;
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

QString TMainForm::StatusText() const { return runStatus_->Text(); }

void TMainForm::ActionConvExecute() {
  // Converting while Open reads converts the file: the rest of it is read first.
  if (OpenPending()) fileLoader_.Continue(-1);
  const std::uint64_t bytes = inputText_.ByteCount();
  const std::uint64_t lines = inputText_.LineCount();
  quelbrin::RequireMemoryToConvert(bytes, lines);
  InputTxt->ClearMarks();
  failedLine_ = -1;
  try {
    quelbrin::RunConversion(*this);
  } catch (const std::bad_alloc&) {
    EmptyOutput();  // what the run put out so far, given back
    quelbrin::ThrowConvertOutOfMemory(bytes, lines);
  } catch (const quelbrin::Exception& e) {
    // An escape cut short ends the run: its box is shown here so that its line can be
    // selected once the box is closed.
    if (failedLine_ < 0) throw;
    const int line = std::exchange(failedLine_, -1);
    quelbrin::ShowErrorBox(e);
    SelectInputLine(line);
  }
}

void TMainForm::ActionStopExecute() { quelbrin::StopRequested = true; }

void TMainForm::FileNextError1Execute() {
  const std::vector<std::size_t>& marks = InputTxt->MarkedLines();
  if (marks.empty()) return;
  const std::size_t line = NextMark(marks, InputTxt->Caret().line);
  InputTxt->SetSelection({line, 0}, {line, 0});
  InputTxt->setFocus();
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
  quelbrin::ResetStatus(*this);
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
  InputTxtChange();
  UpdateEditActions();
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

void TMainForm::FileOpen1Accept(const QString& fileName) { fileLoader_.Start(fileName); }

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
  const std::size_t count = outputLines_.LineCount();
  const std::shared_ptr<const quelbrin::text::LineSource> lines = outputLines_.Snapshot(0, count);
  const bool utf8 = encoding == SaveEncoding::Utf8;
  std::size_t noChar = 0;
  if (outputLines_.ByteCount() + 2 * count <= savePieceBytes_) {
    const BusyCursor busy;
    const Bytes text = JoinedLines(*lines);
    if (utf8) {
      quelbrin::WriteTextFile(quelbrin::LocalPath(fileName),
                              quelbrin::Cp932ToUtf8Counted(text, noChar));
    } else {
      quelbrin::WriteTextFile(quelbrin::LocalPath(fileName), text);
    }
  } else if (!SaveInPieces(quelbrin::LocalPath(fileName), lines, utf8, noChar)) {
    return;  // cancelled: nothing was saved
  }
  lastFolder_ = QFileInfo(fileName).absolutePath();
  if (noChar > 0) {
    quelbrin::ShowMessage(
        quelbrin::MessageKind::Warning,
        tr("Shift_JIS の文字にならないバイトが %1 個あり、U+FFFD に置き換えて保存しました。")
            .arg(noChar));
  }
}

// The pieces are made here between events and written on another thread, one while the next
// is made; the last write syncs the file and puts it in place, which may take a while too.
bool TMainForm::SaveInPieces(const std::string& path,
                             std::shared_ptr<const quelbrin::text::LineSource> lines, bool utf8,
                             std::size_t& noChar) {
  using namespace std::chrono_literals;
  quelbrin::TextFileWriter writer(path);  // refuses before anything is written
  const bool inPlace = writer.Method() == quelbrin::WriteMethod::kInPlace;
  SaveProgress progress(tr("出力を保存しています…"), tr("キャンセル"), !inPlace, this);
  SavedPieces pieces(lines, utf8, savePieceBytes_);
  const std::size_t count = std::max<std::size_t>(lines->LineCount(), 1);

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

  std::future<void> writing;
  bool begun = false;
  bool finishing = false;
  // The next step, or false when everything is written; raises what the writer raised.
  const auto advance = [&] {
    if (writing.valid()) writing.get();
    if (finishing) return false;
    if (pieces.AtEnd()) {
      writing = std::async(std::launch::async, [&writer] { writer.Finish(); });
      finishing = true;
      return true;
    }
    // In place the file is cut at the first piece, with room claimed for the whole text.
    const bool first = !std::exchange(begun, true);
    writing = std::async(std::launch::async,
                         [&writer, lines, utf8, first, inPlace, piece = pieces.Next()] {
                           if (first) writer.Begin(inPlace ? SavedPieces::Size(lines, utf8) : 0);
                           writer.Write(piece.View());
                         });
    progress.setValue(static_cast<int>(pieces.LinesDone() * SaveProgress::kSteps / count));
    return true;
  };

  std::exception_ptr failure;
  bool cancelled = false;
  bool more = true;
  QEventLoop loop;
  QTimer tick;
  tick.setSingleShot(true);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    // A piece is written in about a millisecond: waiting for it here a little at a time goes on
    // at once when it is done, where a timer would add its own delay to every piece.
    if (writing.valid() && writing.wait_for(2ms) != std::future_status::ready) {
      tick.start(0);
      return;
    }
    if (!finishing && !inPlace && progress.wasCanceled()) {
      cancelled = true;
    } else {
      try {
        more = advance();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (cancelled || failure || !more) {
      loop.quit();
    } else {
      tick.start(0);
    }
  });
  tick.start(0);
  loop.exec();
  tick.stop();
  if (cancelled) {
    if (writing.valid()) writing.wait();  // the new file goes with the writer
    return false;
  }
  if (failure) std::rethrow_exception(failure);
  // The loop ends early when the application does: the save is carried through all the same.
  while (more) more = advance();
  noChar = pieces.NoChar();
  return true;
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
  if (lines.LongestLine() > LineView::kMaxLineBytes) {
    throw quelbrin::Exception(quelbrin::FromQString(LineView::LongLineRefusal()));
  }
  fileLoader_.Cancel();  // the drop replaces the input, also a file still being read into it
  LoadInput(std::move(lines));
}

void TMainForm::SelectInputLine(int line) {
  if (line < 0 || static_cast<std::size_t>(line) >= inputText_.LineCount()) return;
  const auto k = static_cast<std::size_t>(line);
  InputTxt->SetSelection({k, 0}, {k, InputTxt->LineLength(k)});
}

// ConvertHost

int TMainForm::InputLineCount() {
  return static_cast<int>(std::min<std::size_t>(inputText_.LineCount(), INT_MAX));
}

Bytes TMainForm::InputLine(int index) {
  Bytes line;
  ReadInputLine(index, line);
  return line;
}

void TMainForm::ReadInputLine(int index, Bytes& line) {
  if (index >= 0 && static_cast<std::size_t>(index) < inputText_.LineCount()) {
    line.assign(inputText_.Line(static_cast<std::size_t>(index)));
  } else {
    line.clear();
  }
}

void TMainForm::ClearOutput() { EmptyOutput(); }

void TMainForm::AppendOutput(ByteView line, int inputIndex) {
  outputLines_.AppendLine(line);
  outputCodes_.Append(static_cast<std::uint32_t>(std::max(inputIndex, 0)));
  // A run's lines are shown between events (PumpEvents).
  if (!running_) ShowAppendedOutput();
}

void TMainForm::ShowAppendedOutput() {
  if (OutputTxt->KnownLineCount() != outputLines_.LineCount()) OutputTxt->LinesAppended();
}

void TMainForm::NoteLineCode(quelbrin::LineCode code) { outputCodes_.SetLast(code); }

QString TMainForm::StatusToolTip() const { return runStatus_->ToolTip(); }

void TMainForm::SetStatusText(ByteView text) { runStatus_->SetText(text); }

void TMainForm::SplitStatusPanels() { runStatus_->SplitPanels(); }

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ShowUpperPaneHeight();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ShowUpperPaneHeight();  // the panes have their new sizes by now
}

void TMainForm::BeginProgress(int maximum) { ProgressBar1 = runStatus_->BeginProgress(maximum); }

void TMainForm::StepProgress() { runStatus_->StepProgress(); }

void TMainForm::EndProgress() {
  ShowAppendedOutput();
  runStatus_->EndProgress();
  ProgressBar1 = nullptr;
  // The caret followed the lines in: the input stays where the user left it.
  originShownFor_ = OutputTxt->Caret().line;
  ShowOrigin();
}

void TMainForm::PumpEvents() {
  // Posted events (commands, queued calls) cost a look at a list, so they are handled at every
  // line: one posted during a run runs at the first line after it. Input from the window
  // system needs a poll of its connection and a round of every event source, which costs more
  // than converting a line; it is taken once a millisecond, which no one can tell from once a
  // line. The output view hears of new lines only then, and before a message box or the end:
  // following the end at every line cost a fifth of a run.
  QCoreApplication::sendPostedEvents();
  if (sincePump_.isValid() &&
      (++pumpCalls_ % kLinesPerClockLook != 0 || sincePump_.nsecsElapsed() < kPumpIntervalNs)) {
    return;
  }
  ShowAppendedOutput();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sincePump_.start();
}

void TMainForm::LineFailed(int index) {
  failedLine_ = index;
  if (index >= 0) InputTxt->MarkLine(static_cast<std::size_t>(index));
}

void TMainForm::ShowError(ByteView text) {
  ShowAppendedOutput();
  quelbrin::ShowMessage(quelbrin::MessageKind::Plain, quelbrin::ToQString(text));
  if (failedLine_ >= 0) SelectInputLine(std::exchange(failedLine_, -1));
}

void TMainForm::ShowWarning(ByteView text) {
  quelbrin::ShowMessage(quelbrin::MessageKind::Warning, quelbrin::ToQString(text));
}

void TMainForm::SetRunning(bool running) {
  running_ = running;
  runStatus_->SetRunning(running);
  ActionConv->setEnabled(!running);
  ActionStop->setEnabled(running);
}
