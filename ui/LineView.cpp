// The view's core: its source and the lines appended to it, each line's display text, laying
// lines out (ui/LaidLines keeps them), word wrap, links and focus. The other parts are the
// LineView*.cpp beside it.
#include "ui/LineView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "text/display_text.h"
#include "text/line_source.h"
#include "text/line_store.h"
#include "ui/Faces.h"
#include "ui/PaneMetrics.h"
#include "ui/QtBytes.h"
#include "ui/UriHighlighter.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

namespace {

// Appended lines reach the screen about 30 times a second.
constexpr int kAppendIntervalMs = 33;

}  // namespace

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // The gutter's font is fixed, whatever font the text takes.
  gutterFont_ = QFont(quelbrin::kEditorFace.toString());
  gutterFont_.setPixelSize(kGutterPixelSize);
  gutterFont_.setStyleHint(QFont::TypeWriter);
  appendTimer_.setSingleShot(true);
  appendTimer_.setInterval(kAppendIntervalMs);
  connect(&appendTimer_, &QTimer::timeout, this, [this] {
    UpdateScrollBars();
    viewport()->update();
  });
  // While the user drags the scroll thumb, a tip shows the number of the top line.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (verticalScrollBar()->isSliderDown()) ShowScrollHint();
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  // The bar's arrows and its track go by rows, as the keys do, however long the lines are.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
    const int page = RowsInView();
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
        ScrollRows(1);
        break;
      case QAbstractSlider::SliderSingleStepSub:
        ScrollRows(-1);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        ScrollRows(page);
        break;
      case QAbstractSlider::SliderPageStepSub:
        ScrollRows(-page);
        break;
      default:
        return;
    }
    // What the action goes on to set is where the rows took the bar.
    verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
  });
  UpdateScrollBars();
}

LineView::~LineView() = default;

void LineView::SetSource(const quelbrin::text::LineSource* source) {
  source_ = source;
  store_ = nullptr;
  Reset();
}

void LineView::SetSource(const quelbrin::text::LineStore* store) {
  source_ = store;
  store_ = store;
  Reset();
}

void LineView::SetSource(std::nullptr_t) {
  SetSource(static_cast<const quelbrin::text::LineSource*>(nullptr));
}

const quelbrin::text::LineSource* LineView::Source() const { return source_; }

std::size_t LineView::LineCount() const { return source_ ? source_->LineCount() : 0; }

void LineView::LinesAppended() {
  const std::size_t before = knownLines_;
  knownLines_ = LineCount();
  // A line asked for before it came (a click into the empty view) was laid out empty. Looked
  // for only when there is one: a run calls this for every line, with the cache full.
  if (laidBeyondEnd_) {
    laid_.Forget(before, SIZE_MAX);
    laidBeyondEnd_ = false;
  }
  // A caret at the end stays at the end, and so a selection up to the end (Select All,
  // Shift+Ctrl+End) grows with the lines that come in.
  if (knownLines_ > before &&
      (before == 0 || (caret_.line == before - 1 && caret_.column == LineLength(before - 1)))) {
    const bool selection = HasSelection();
    caret_ = End();
    if (!selection) anchor_ = caret_;
  }
  if (GutterDigits() != gutterDigits_) {
    gutterDigits_ = GutterDigits();
    if (wordWrap_) ForgetLayouts();  // a wider gutter narrows every row
  }
  if (!appendTimer_.isActive()) appendTimer_.start();
}

void LineView::Reset() {
  EndRun();
  typedLine_.reset();
  preedit_.clear();
  dropCaret_.reset();
  appendTimer_.stop();
  autoScroll_.stop();
  press_ = PressMode::None;
  mightDrag_ = false;
  const bool hadSelection = HasSelection();
  ForgetLayouts();
  widest_ = 0;
  knownLines_ = LineCount();
  gutterDigits_ = GutterDigits();
  topLine_ = 0;
  topRow_ = 0;
  left_ = 0;
  caret_ = anchor_ = Position();
  keptX_ = -1;
  UpdateScrollBars();
  CaretChanged(hadSelection);
  viewport()->update();
  ClearMarks();
}

int LineView::LineLength(std::size_t index) const {
  if (index >= LineCount()) return 0;
  if (const LaidLines::Entry laid = laid_.Find(index)) return static_cast<int>(laid->text.size());
  return static_cast<int>(quelbrin::text::DisplayLength(source_->Line(index)));
}

QString LineView::LineText(std::size_t index) const {
  if (index >= LineCount()) return {};
  if (const LaidLines::Entry laid = laid_.Find(index)) return laid->text;
  QString text;
  quelbrin::AppendDisplayString(source_->Line(index), text);
  return text;
}

// --- Layout --------------------------------------------------------------------------------

LaidLines::Entry LineView::Layout(std::size_t line) const {
  if (LaidLines::Entry laid = laid_.Find(line)) return laid;
  QString text;
  if (line < LineCount()) {
    quelbrin::AppendDisplayString(source_->Line(line), text);
  } else {
    laidBeyondEnd_ = true;
  }
  LineLook look;
  look.font = font();
  look.device = viewport();
  look.wrap = wordWrap_;
  look.width = WrapWidth();
  if (!preedit_.isEmpty() && line == caret_.line) {
    look.preedit = preedit_;
    look.preeditColumn = caret_.column;
  }
  QVector<UriLink> links;
  if (decoration_.Highlighter()) links = FindLinks(text);
  const QList<QTextLayout::FormatRange> formats = decoration_.BlockFormats(text, links);
  return laid_.Keep(line, LayOutLine(std::move(text), std::move(links), formats, look, &widest_));
}

void LineView::ForgetLayouts() {
  laid_.Forget();
  laidBeyondEnd_ = false;
}

int LineView::RowCount(std::size_t line) const {
  return std::max(1, Layout(line)->layout->lineCount());
}

int LineView::RowOf(Position at) const {
  const QTextLine row = Layout(at.line)->layout->lineForTextPosition(at.column);
  return row.isValid() ? row.lineNumber() : 0;
}

qreal LineView::RowTop(std::size_t line, int row) const {
  const LaidLines::Entry laid = Layout(line);
  if (row >= laid->layout->lineCount()) return laid->height;
  return laid->layout->lineAt(row).y();
}

qreal LineView::TextLeft() const { return GutterWidth() + kTextOffset; }

qreal LineView::WrapWidth() const {
  return std::max<qreal>(1, viewport()->width() - TextLeft() - kTextOffset);
}

Position LineView::End() const {
  const std::size_t count = LineCount();
  if (count == 0) return {};
  return {count - 1, LineLength(count - 1)};
}

Position LineView::Held(Position at) const {
  const std::size_t count = LineCount();
  if (count == 0) return {};
  if (at.line >= count) return End();
  at.column = std::clamp(at.column, 0, LineLength(at.line));
  return at;
}

// --- Options -------------------------------------------------------------------------------

void LineView::SetWordWrap(bool on) {
  if (wordWrap_ == on) return;
  wordWrap_ = on;
  ForgetLayouts();
  widest_ = 0;
  left_ = 0;
  topRow_ = 0;
  // The caret stays where it was, and in sight.
  EnsureCaretVisible();
}

void LineView::SetHighlighter(UriHighlighter* highlighter) {
  UriHighlighter* old = decoration_.Highlighter();
  if (old == highlighter) return;
  if (old) disconnect(old, nullptr, this, nullptr);
  decoration_.SetHighlighter(highlighter);
  auto redecorate = [this] {
    ForgetLayouts();
    viewport()->update();
  };
  if (highlighter) {
    connect(highlighter, &UriHighlighter::VisitedChanged, this, redecorate);
    connect(highlighter, &QObject::destroyed, this, redecorate);
  }
  redecorate();
}

UriHighlighter* LineView::Highlighter() const { return decoration_.Highlighter(); }

bool LineView::LinkAt(Position at, UriLink* link, QString* linkText) const {
  if (!decoration_.Highlighter() || at.line >= LineCount()) return false;
  // A line on screen (where the pointer is) keeps its links with its layout; any other has
  // them found again.
  const LaidLines::Entry laid = laid_.Find(at.line);
  const QString text = laid ? laid->text : LineText(at.line);
  const QVector<UriLink> links = laid ? laid->links : FindLinks(text);
  for (const UriLink& found : links) {
    if (at.column >= found.start && at.column < found.start + found.length) {
      if (link) *link = found;
      if (linkText) *linkText = text.mid(found.start, found.length);
      return true;
    }
  }
  return false;
}

void LineView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  if (wordWrap_) ForgetLayouts();
  ScheduleUpdate();
}

void LineView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    ForgetLayouts();
    widest_ = 0;
    EnsureCaretVisible();
  }
}

void LineView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  RestartBlink();
  viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  blink_.stop();
  viewport()->update();
}

void LineView::RestartBlink() {
  caretShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}
