#include "ui/LineView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>

#include "text/display_text.h"
#include "text/editable_text.h"
#include "text/line_source.h"
#include "text/line_store.h"
#include "ui/LineViewAccessible.h"
#include "ui/LinesMime.h"
#include "ui/PaneMetrics.h"
#include "ui/QtBytes.h"
#include "ui/UriHighlighter.h"

using Position = LineView::Position;

using namespace quelbrin::pane;

namespace {

// Appended lines reach the screen about 30 times a second.
constexpr int kAppendIntervalMs = 33;
// Laid-out lines kept beyond those on screen before the cache starts again.
constexpr std::size_t kMostLaidLines = 2000;
// Width of a line that does not wrap: wide enough for the longest line the window takes.
constexpr qreal kNoWrapWidth = 1e9;
// With word wrap the vertical bar takes this many steps for each line, the top line's rows
// scrolled past being their share of them: the thumb then goes through the rows of a long
// line as it goes over lines. Fewer when the lines are too many for the bar's int.
constexpr std::size_t kStepsPerWrappedLine = 1000;
// The band behind a line another pane points at: a pale yellow, as editors mark a current line.
const QColor kBandColour(255, 248, 200);

}  // namespace

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent) {
  LineViewAccessible::Install();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // The gutter's font is fixed, whatever font the text takes.
  gutterFont_ = QFont(QStringLiteral("ＭＳ ゴシック"));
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
    const int page = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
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
    std::erase_if(laid_, [before](const auto& entry) { return entry.first >= before; });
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
  if (const auto it = laid_.find(index); it != laid_.end()) {
    return static_cast<int>(it->second->text.size());
  }
  return static_cast<int>(quelbrin::text::DisplayLength(source_->Line(index)));
}

QString LineView::LineText(std::size_t index) const {
  if (index >= LineCount()) return {};
  if (const auto it = laid_.find(index); it != laid_.end()) return it->second->text;
  QString text;
  quelbrin::AppendDisplayString(source_->Line(index), text);
  return text;
}

// --- Layout --------------------------------------------------------------------------------

const LineView::Laid& LineView::Layout(std::size_t line) const {
  if (const auto it = laid_.find(line); it != laid_.end()) return *it->second;
  if (laid_.size() >= kMostLaidLines) laid_.clear();
  auto laid = std::make_unique<Laid>();
  if (line < LineCount()) {
    quelbrin::AppendDisplayString(source_->Line(line), laid->text);
  } else {
    laidBeyondEnd_ = true;
  }
  laid->layout = std::make_unique<QTextLayout>(laid->text, font(), viewport());
  QTextOption option;
  option.setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(u' ') * kTabWidth);
  if (!wordWrap_) {
    option.setWrapMode(QTextOption::NoWrap);
  } else if (laid->text.size() > kLongLineChars) {
    option.setWrapMode(QTextOption::WrapAnywhere);
  } else {
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  QTextLayout& layout = *laid->layout;
  layout.setTextOption(option);
  if (!preedit_.isEmpty() && line == caret_.line) layout.setPreeditArea(caret_.column, preedit_);
  layout.setCacheEnabled(true);
  if (decoration_.Highlighter()) laid->links = FindLinks(laid->text);
  layout.setFormats(decoration_.BlockFormats(laid->text, laid->links));
  const qreal width = wordWrap_ ? WrapWidth() : kNoWrapWidth;
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(width);
    row.setPosition(QPointF(0, y));
    y += row.height();
    widest_ = std::max(widest_, row.naturalTextWidth());
  }
  layout.endLayout();
  laid->height = y;
  return *laid_.emplace(line, std::move(laid)).first->second;
}

void LineView::ForgetLayouts() {
  laid_.clear();
  laidBeyondEnd_ = false;
}

int LineView::RowCount(std::size_t line) const {
  return std::max(1, Layout(line).layout->lineCount());
}

int LineView::RowOf(Position at) const {
  const QTextLine row = Layout(at.line).layout->lineForTextPosition(at.column);
  return row.isValid() ? row.lineNumber() : 0;
}

qreal LineView::RowTop(std::size_t line, int row) const {
  const Laid& laid = Layout(line);
  if (row >= laid.layout->lineCount()) return laid.height;
  return laid.layout->lineAt(row).y();
}

int LineView::GutterDigits() const {
  int digits = 1;
  for (std::size_t n = std::max<std::size_t>(1, LineCount()); n >= 10; n /= 10) ++digits;
  return digits;
}

int LineView::GutterWidth() const {
  return 2 * kGutterPadding + QFontMetrics(gutterFont_).horizontalAdvance(u'9') * gutterDigits_ +
         TagWidth();
}

// The tags' column, left of the numbers, with its own padding; none without tags.
int LineView::TagWidth() const {
  if (!tags_) return 0;
  return kGutterPadding + QFontMetrics(gutterFont_).horizontalAdvance(u'9') * tags_->TagChars();
}

bool LineView::LineTop(std::size_t line, qreal* top) const {
  const std::size_t count = LineCount();
  if (line < topLine_ || line >= count) return false;
  const int height = viewport()->height();
  qreal y = -RowTop(topLine_, topRow_);
  for (std::size_t at = topLine_; at < line; ++at) {
    y += Layout(at).height;
    if (y >= height) return false;
  }
  *top = y;
  return y < height;
}

QRect LineView::TagRect(std::size_t line) const {
  qreal top = 0;
  if (!tags_ || !LineTop(line, &top)) return {};
  return QRectF(kGutterPadding, top, TagWidth() - kGutterPadding,
                QFontMetrics(gutterFont_).height())
      .toAlignedRect();
}

void LineView::MarkLine(std::size_t line) {
  const auto at = std::lower_bound(marks_.begin(), marks_.end(), line);
  if (at != marks_.end() && *at == line) return;
  marks_.insert(at, line);
  viewport()->update();
  emit MarksChanged();
}

void LineView::ClearMarks() {
  if (marks_.empty()) return;
  marks_.clear();
  viewport()->update();
  emit MarksChanged();
}

void LineView::SetTags(const LineTags* tags) {
  if (tags_ == tags) return;
  tags_ = tags;
  if (wordWrap_) ForgetLayouts();  // the gutter's width changes every row's
  ScheduleUpdate();
}

bool LineView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip && tags_) {
    const auto* help = static_cast<QHelpEvent*>(e);
    const Position at = PositionAt(help->pos());
    const QRect rect = TagRect(at.line);
    if (rect.contains(help->pos())) {
      const QString tip = tags_->TagOf(at.line).toolTip;
      if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), tip, viewport(), rect);
        return true;
      }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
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

// --- Moves ---------------------------------------------------------------------------------

Position LineView::NextCharacter(Position at) const {
  const QTextLayout& layout = *Layout(at.line).layout;
  if (at.column < layout.text().size()) return {at.line, layout.nextCursorPosition(at.column)};
  if (at.line + 1 < LineCount()) return {at.line + 1, 0};
  return at;
}

Position LineView::PreviousCharacter(Position at) const {
  if (at.column > 0) return {at.line, Layout(at.line).layout->previousCursorPosition(at.column)};
  if (at.line > 0) return {at.line - 1, static_cast<int>(Layout(at.line - 1).text.size())};
  return at;
}

Position LineView::NextWord(Position at) const {
  const QTextLayout& layout = *Layout(at.line).layout;
  if (at.column < layout.text().size())
    return {at.line, layout.nextCursorPosition(at.column, QTextLayout::SkipWords)};
  if (at.line + 1 < LineCount()) return {at.line + 1, 0};
  return at;
}

Position LineView::PreviousWord(Position at) const {
  if (at.column > 0)
    return {at.line,
            Layout(at.line).layout->previousCursorPosition(at.column, QTextLayout::SkipWords)};
  if (at.line > 0) return {at.line - 1, static_cast<int>(Layout(at.line - 1).text.size())};
  return at;
}

// The place `rows` rows above (< 0) or below, at `x` in it; the first or last row at most.
Position LineView::RowsAway(Position at, int rows, qreal x) const {
  std::size_t line = at.line;
  int row = RowOf(at);
  const std::size_t count = LineCount();
  for (; rows < 0; ++rows) {
    if (row > 0) {
      --row;
    } else if (line > 0) {
      --line;
      row = RowCount(line) - 1;
    } else {
      return {0, 0};
    }
  }
  for (; rows > 0; --rows) {
    if (row + 1 < RowCount(line)) {
      ++row;
    } else if (line + 1 < count) {
      ++line;
      row = 0;
    } else {
      return End();
    }
  }
  const QTextLine target = Layout(line).layout->lineAt(row);
  return {line, target.isValid() ? target.xToCursor(x) : 0};
}

Position LineView::RowStart(Position at) const {
  const QTextLine row = Layout(at.line).layout->lineForTextPosition(at.column);
  return {at.line, row.isValid() ? row.textStart() : 0};
}

Position LineView::RowEnd(Position at) const {
  const QTextLayout& layout = *Layout(at.line).layout;
  const QTextLine row = layout.lineForTextPosition(at.column);
  if (!row.isValid() || row.lineNumber() + 1 >= layout.lineCount())
    return {at.line, static_cast<int>(layout.text().size())};
  // Before the break, not after it, which is the start of the next row.
  return {at.line, layout.previousCursorPosition(row.textStart() + row.textLength())};
}

void LineView::WordAround(Position at, Position* start, Position* end) const {
  const QString& text = Layout(at.line).text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(at.column);
  qsizetype from = at.column;
  if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
    from = finder.toPreviousBoundary();
    if (from < 0) from = 0;
  }
  finder.setPosition(from);
  qsizetype to = finder.toNextBoundary();
  if (to < 0) to = text.size();
  *start = {at.line, static_cast<int>(from)};
  *end = {at.line, static_cast<int>(to)};
}

qreal LineView::CaretX(Position at) const {
  const QTextLine row = Layout(at.line).layout->lineForTextPosition(at.column);
  return row.isValid() ? row.cursorToX(at.column) : 0;
}

void LineView::MoveCaret(Position to, bool keepAnchor) {
  const bool hadSelection = HasSelection();
  caret_ = Held(to);
  if (!keepAnchor) anchor_ = caret_;
  CaretChanged(hadSelection);
}

void LineView::CaretChanged(bool hadSelection) {
  if (!editing_) {
    // The caret moved by itself: a run of typing ends, and the line typed into is trimmed.
    TrimTypedLine();
    EndRun();
  }
  RestartBlink();
  viewport()->update();
  if (HasSelection() != hadSelection) emit CopyAvailable(HasSelection());
  emit CaretMoved();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, LineViewAccessible::OffsetOf(this, caret_));
    QAccessible::updateAccessibility(&moved);
    if (HasSelection() || hadSelection) {
      const auto [start, end] = std::minmax(anchor_, caret_);
      QAccessibleTextSelectionEvent selected(this, LineViewAccessible::OffsetOf(this, start),
                                             LineViewAccessible::OffsetOf(this, end));
      QAccessible::updateAccessibility(&selected);
    }
  }
}

void LineView::SetSelection(Position anchor, Position caret) {
  const bool hadSelection = HasSelection();
  anchor_ = Held(anchor);
  caret_ = Held(caret);
  keptX_ = -1;
  CaretChanged(hadSelection);
  EnsureCaretVisible();
}

void LineView::SelectAll() {
  const bool hadSelection = HasSelection();
  anchor_ = {};
  caret_ = End();
  CaretChanged(hadSelection);
}

QTextCharFormat LineView::CharacterFormat(Position at) const {
  if (at.line >= LineCount()) return {};
  for (const QTextLayout::FormatRange& range : Layout(at.line).layout->formats()) {
    if (at.column >= range.start && at.column < range.start + range.length) return range.format;
  }
  return {};
}

bool LineView::IsSelected(Position at) const {
  const auto [start, end] = std::minmax(anchor_, caret_);
  return at >= start && at < end;
}

// --- Scrolling -----------------------------------------------------------------------------

// The last place the top may take: the last lines then just fill the viewport.
void LineView::MaxTop(std::size_t* line, int* row) const {
  *line = 0;
  *row = 0;
  const qreal height = viewport()->height();
  qreal below = 0;
  for (std::size_t k = LineCount(); k > 0;) {
    --k;
    const Laid& laid = Layout(k);
    if (below + laid.height <= height) {
      below += laid.height;
      continue;
    }
    // Line k does not fit whole: its first row that still lets the rest fit.
    const int rows = RowCount(k);
    int first = 0;
    while (first < rows && laid.height - RowTop(k, first) + below > height) ++first;
    if (first < rows) {
      *line = k;
      *row = first;
    } else if (k + 1 < LineCount()) {
      *line = k + 1;
    } else {
      *line = k;  // a last row taller than the viewport
      *row = rows - 1;
    }
    return;
  }
}

void LineView::HoldTop() {
  std::size_t line = 0;
  int row = 0;
  MaxTop(&line, &row);
  if (topLine_ > line || (topLine_ == line && topRow_ > row)) {
    topLine_ = line;
    topRow_ = row;
  }
  if (topLine_ < LineCount()) topRow_ = std::min(topRow_, RowCount(topLine_) - 1);
}

int LineView::StepsPerLine() const {
  if (!wordWrap_) return 1;  // a line is a row
  const std::size_t lines = std::max<std::size_t>(1, LineCount());
  return static_cast<int>(std::clamp<std::size_t>(INT_MAX / lines, 1, kStepsPerWrappedLine));
}

int LineView::BarValue(std::size_t line, int row) const {
  const auto steps = static_cast<std::uint64_t>(StepsPerLine());
  std::uint64_t value = std::uint64_t{line} * steps;
  if (row > 0 && steps > 1) {
    value += static_cast<std::uint64_t>(row) * steps / static_cast<std::uint64_t>(RowCount(line));
  }
  return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// The top the vertical bar's value stands for: the first row whose share of its line's steps
// reaches the value's, so that the top gives the value back; the bar's end is the last top.
void LineView::TopOfBar(std::size_t* line, int* row) const {
  const QScrollBar* bar = verticalScrollBar();
  if (bar->value() >= bar->maximum()) {
    MaxTop(line, row);
    return;
  }
  const auto steps = static_cast<std::uint64_t>(StepsPerLine());
  const auto value = static_cast<std::uint64_t>(std::max(0, bar->value()));
  *line = static_cast<std::size_t>(value / steps);
  *row = 0;
  const std::uint64_t part = value % steps;
  if (part == 0 || *line >= LineCount()) return;
  const auto rows = static_cast<std::uint64_t>(RowCount(*line));
  const std::uint64_t first = (part * rows + steps - 1) / steps;
  if (first < rows) {
    *row = static_cast<int>(first);
  } else {
    ++*line;
  }
}

// In code page 932 a character takes as many columns as bytes (its double-byte characters are
// the wide ones, text::DisplayStep::Columns), so no line is wider in columns than the store's
// longest line in bytes (the editable text's, an upper bound after an edit shortens its longest
// line): the bar spans that before the line is on screen. Tabs, and fonts
// whose characters are not one or two columns wide, are measured as lines are laid out.
qreal LineView::WidestBound() const {
  if (wordWrap_) return 0;
  const std::size_t longest = store_ != nullptr      ? store_->LongestLine()
                              : editable_ != nullptr ? editable_->LongestLine()
                                                     : 0;
  return static_cast<qreal>(longest) * QFontMetricsF(font()).horizontalAdvance(u'0');
}

void LineView::UpdateScrollBars() {
  HoldTop();
  std::size_t maxLine = 0;
  int maxRow = 0;
  MaxTop(&maxLine, &maxRow);
  const int lineHeight = std::max(1, QFontMetrics(font()).lineSpacing());
  const int steps = StepsPerLine();
  settingBars_ = true;
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, BarValue(maxLine, maxRow));
  const int pageRows = std::max(1, viewport()->height() / lineHeight);
  vertical->setPageStep(static_cast<int>(std::min<qint64>(qint64{pageRows} * steps, INT_MAX)));
  // A row of the top line, for the wheel over the bar.
  vertical->setSingleStep(LineCount() > 0 ? std::max(1, steps / RowCount(topLine_)) : 1);
  // A value between two rows' (the thumb let go there) stays while it stands for the top.
  std::size_t barLine = 0;
  int barRow = 0;
  TopOfBar(&barLine, &barRow);
  if (barLine != topLine_ || barRow != topRow_) vertical->setValue(BarValue(topLine_, topRow_));
  QScrollBar* horizontal = horizontalScrollBar();
  const int room = std::max(0, viewport()->width() - GutterWidth());
  barWidest_ = widest_;
  const qreal text = std::max(widest_, WidestBound());
  const int widest =
      wordWrap_ ? 0
                : static_cast<int>(std::min<qreal>(std::ceil(text) + 2 * kTextOffset + 1, INT_MAX));
  horizontal->setRange(0, std::max(0, widest - room));
  horizontal->setPageStep(std::max(1, room));
  horizontal->setSingleStep(std::max(1, QFontMetrics(font()).horizontalAdvance(u'0')));
  left_ = std::min(left_, horizontal->maximum());
  horizontal->setValue(left_);
  settingBars_ = false;
}

void LineView::ScheduleUpdate() {
  UpdateScrollBars();
  viewport()->update();
}

void LineView::scrollContentsBy(int /*dx*/, int dy) {
  if (settingBars_) return;
  if (dy != 0) TopOfBar(&topLine_, &topRow_);
  left_ = horizontalScrollBar()->value();
  ScheduleUpdate();
}

void LineView::ScrollRows(int rows) {
  const std::size_t count = LineCount();
  if (count == 0) return;
  for (; rows < 0; ++rows) {
    if (topRow_ > 0) {
      --topRow_;
    } else if (topLine_ > 0) {
      --topLine_;
      topRow_ = RowCount(topLine_) - 1;
    } else {
      break;
    }
  }
  for (; rows > 0; --rows) {
    if (topRow_ + 1 < RowCount(topLine_)) {
      ++topRow_;
    } else if (topLine_ + 1 < count) {
      ++topLine_;
      topRow_ = 0;
    } else {
      break;
    }
  }
  ScheduleUpdate();
}

void LineView::EnsureCaretVisible() { EnsureVisible(caret_); }

void LineView::ShowLine(std::size_t line) {
  if (line >= LineCount()) return;
  EnsureVisible({line, 0});
}

void LineView::SetBandLine(std::optional<std::size_t> line) {
  if (band_ == line) return;
  band_ = line;
  viewport()->update();
}

void LineView::EnsureVisible(Position at) {
  if (LineCount() == 0) return;
  const int row = RowOf(at);
  if (at.line < topLine_ || (at.line == topLine_ && row < topRow_)) {
    topLine_ = at.line;
    topRow_ = row;
  } else {
    // Below the view: the caret's row becomes the bottom one. Only the rows between the top
    // and the caret, at most a screenful, are laid out.
    const qreal height = viewport()->height();
    std::size_t line = at.line;
    int top = row;
    qreal used = RowTop(line, row + 1) - RowTop(line, row);
    bool fits = true;
    while (line > topLine_ || (line == topLine_ && top > topRow_)) {
      std::size_t upLine = line;
      int upRow = top - 1;
      if (upRow < 0) {
        --upLine;
        upRow = RowCount(upLine) - 1;
      }
      const qreal rowHeight = RowTop(upLine, upRow + 1) - RowTop(upLine, upRow);
      if (used + rowHeight > height) {
        fits = false;
        break;
      }
      used += rowHeight;
      line = upLine;
      top = upRow;
    }
    if (!fits) {
      topLine_ = line;
      topRow_ = top;
    }
  }
  // Sideways: the caret with a little room on either side.
  if (!wordWrap_) {
    const int x = static_cast<int>(CaretX(at));
    const int room = std::max(1, viewport()->width() - GutterWidth() - 2 * kTextOffset);
    const int margin = std::min(room / 4, 4 * QFontMetrics(font()).horizontalAdvance(u'0'));
    if (x < left_) {
      left_ = std::max(0, x - margin);
    } else if (x >= left_ + room) {
      left_ = x - room + margin;
      const int widest = static_cast<int>(std::ceil(widest_)) + 2 * kTextOffset + 1;
      if (left_ + room > widest) widest_ = std::max<qreal>(widest_, left_ + room);
    }
  }
  ScheduleUpdate();
}

void LineView::ShowScrollHint() {
  QScrollBar* bar = verticalScrollBar();
  const QString text = QString::number(topLine_ + 1);
  // Left of the bar at the pointer's height, clear of the pointer: a tip under it would take
  // the pointer from the window, which hides the tip again.
  const QFontMetrics metrics(QToolTip::font());
  const QPoint at(bar->mapToGlobal(QPoint(0, 0)).x() - metrics.horizontalAdvance(text) - 32,
                  QCursor::pos().y() - 16 - metrics.height() / 2 - 4);
  QToolTip::showText(at, text, bar);
}

// --- Painting ------------------------------------------------------------------------------

void LineView::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  const QRect area = e->rect();
  const int height = viewport()->height();
  const qreal left = TextLeft() - left_;
  const auto [start, end] = std::minmax(anchor_, caret_);
  const QPalette& colours = palette();
  QTextCharFormat selected;
  selected.setBackground(colours.brush(QPalette::Highlight));
  selected.setForeground(colours.brush(QPalette::HighlightedText));
  struct Shown {
    std::size_t line;
    qreal top;
  };
  std::vector<Shown> shown;
  const std::size_t count = LineCount();
  qreal y = topLine_ < count ? -RowTop(topLine_, topRow_) : 0;
  for (std::size_t line = topLine_; line < count && y < height; ++line) {
    const Laid& laid = Layout(line);
    shown.push_back({line, y});
    if (y + laid.height >= area.top() && y <= area.bottom()) {
      if (band_ == line) {
        painter.fillRect(QRectF(0, y, viewport()->width(), laid.height), kBandColour);
      }
      QList<QTextLayout::FormatRange> selections;
      if (highlights_) highlights_->AddHighlights(line, selections);
      if (HasSelection() && line >= start.line && line <= end.line) {
        const int from = line == start.line ? start.column : 0;
        const int to = line == end.line ? end.column : static_cast<int>(laid.text.size());
        if (to > from) selections.append({from, to - from, selected});
      }
      if (!preedit_.isEmpty() && line == caret_.line) {
        QTextCharFormat composing;
        composing.setFontUnderline(true);
        selections.append({caret_.column, static_cast<int>(preedit_.size()), composing});
      }
      laid.layout->draw(&painter, QPointF(left, y), selections, area);
      if (line == caret_.line && caretShown_ && hasFocus()) {
        // Within the text being composed, where the input method puts its caret.
        const int column = caret_.column + (preedit_.isEmpty() ? 0 : preeditCaret_);
        laid.layout->drawCursor(&painter, QPointF(left, y), column, 1);
      }
      if (dropCaret_ && line == dropCaret_->line)
        laid.layout->drawCursor(&painter, QPointF(left, y), dropCaret_->column, 1);
    }
    y += laid.height;
  }
  const qreal edge = left + kRightEdgeColumn * QFontMetricsF(font()).horizontalAdvance(u'0');
  if (edge >= area.left() && edge <= area.right()) {
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(QPointF(edge, area.top()), QPointF(edge, area.bottom() + 1));
  }
  // A line laid out wider than the horizontal bar knew widens it.
  if (!wordWrap_ && widest_ > barWidest_ && !appendTimer_.isActive()) appendTimer_.start();
  // The gutter last, over any text scrolled under it.
  const int gutter = GutterWidth();
  painter.fillRect(QRect(0, area.top(), gutter, area.height()), colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::ButtonText));
  painter.setFont(gutterFont_);
  const int numberHeight = QFontMetrics(gutterFont_).height();
  for (const Shown& s : shown) {
    if (std::binary_search(marks_.begin(), marks_.end(), s.line)) {
      painter.fillRect(QRectF(0, s.top, kGutterPadding, numberHeight), Qt::red);
    }
    painter.drawText(QRectF(0, s.top, gutter - kGutterPadding, numberHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(s.line + 1));
  }
  if (tags_) {
    const int tagWidth = TagWidth() - kGutterPadding;
    for (const Shown& s : shown) {
      const LineTags::Tag tag = tags_->TagOf(s.line);
      if (tag.text.isEmpty()) continue;
      painter.setPen(tag.colour);
      painter.drawText(QRectF(kGutterPadding, s.top, tagWidth, numberHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, tag.text);
    }
  }
}

std::size_t LineView::ShownLineCount() const {
  const std::size_t count = LineCount();
  const int height = viewport()->height();
  qreal y = topLine_ < count ? -RowTop(topLine_, topRow_) : 0;
  std::size_t line = topLine_;
  for (; line < count && y < height; ++line) y += Layout(line).height;
  return line - std::min(line, topLine_);
}

QRect LineView::CaretRect(Position at) const {
  const std::size_t count = LineCount();
  at = Held(at);
  if (count == 0 || at.line < topLine_) return {};
  qreal y = -RowTop(topLine_, topRow_);
  for (std::size_t line = topLine_; line < at.line; ++line) {
    y += Layout(line).height;
    if (y >= viewport()->height()) return {};
  }
  const QTextLine row = Layout(at.line).layout->lineForTextPosition(at.column);
  if (!row.isValid()) return {};
  const qreal x = TextLeft() - left_ + row.cursorToX(at.column);
  return QRectF(x, y + row.y(), 1, row.height()).toAlignedRect();
}

Position LineView::PositionAt(const QPoint& viewportPos) const {
  const std::size_t count = LineCount();
  if (count == 0) return {};
  const int height = viewport()->height();
  const qreal py = std::clamp(viewportPos.y(), 0, std::max(0, height - 1));
  const qreal px = viewportPos.x() - TextLeft() + left_;
  qreal y = -RowTop(topLine_, topRow_);
  std::size_t line = topLine_;
  for (; line + 1 < count; ++line) {
    const qreal bottom = y + Layout(line).height;
    if (py < bottom || bottom >= height) break;
    y = bottom;
  }
  const QTextLayout& layout = *Layout(line).layout;
  for (int r = 0; r < layout.lineCount(); ++r) {
    const QTextLine row = layout.lineAt(r);
    if (py < y + row.y() + row.height() || r + 1 == layout.lineCount())
      return {line, row.xToCursor(px)};
  }
  return {line, 0};
}

bool LineView::CharacterAt(const QPoint& viewportPos, Position* at) const {
  const std::size_t count = LineCount();
  if (count == 0 || viewportPos.x() < GutterWidth()) return false;
  const Position near = PositionAt(viewportPos);
  const QTextLayout& layout = *Layout(near.line).layout;
  const QRect caret = CaretRect({near.line, 0});
  if (caret.isNull() && near.line != topLine_) return false;
  const QPointF local(viewportPos.x() - TextLeft() + left_,
                      viewportPos.y() - (caret.top() - layout.lineAt(0).y()));
  for (int r = 0; r < layout.lineCount(); ++r) {
    const QTextLine row = layout.lineAt(r);
    if (!row.naturalTextRect().contains(local)) continue;
    const int column = row.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    if (column >= layout.text().size()) return false;
    if (at) *at = {near.line, column};
    return true;
  }
  return false;
}

// --- Text out ------------------------------------------------------------------------------

QString LineView::SelectedText() const {
  if (!HasSelection()) return {};
  const auto [start, end] = std::minmax(anchor_, caret_);
  QString text;
  if (start.line == end.line) {
    text = LineText(start.line).mid(start.column, end.column - start.column);
  } else {
    text = LineText(start.line).mid(start.column);
    for (std::size_t line = start.line + 1; line < end.line; ++line) {
      text += u'\n';
      if (const auto it = laid_.find(line); it != laid_.end()) {
        text += it->second->text;
      } else {
        quelbrin::AppendDisplayString(source_->Line(line), text);
      }
    }
    text += u'\n';
    text += QStringView(LineText(end.line)).left(end.column);
  }
  // The plain text Qt's editors copy.
  return quelbrin::QtPlainText(std::move(text));
}

QMimeData* LineView::CreateMimeDataFromSelection() const {
  if (LineCount() == 0) return quelbrin::NewLinesMimeData(QString(), {quelbrin::Bytes()});
  // Only the selection's edges are read now; its text is made when it is asked for, from the
  // lines as they are now.
  const auto [start, end] = std::minmax(anchor_, caret_);
  const std::size_t from = quelbrin::DisplayColumnBytes(source_->Line(start.line), start.column);
  const std::size_t to = quelbrin::DisplayColumnBytes(source_->Line(end.line), end.column);
  return quelbrin::NewLinesMimeData(source_->Snapshot(start.line, end.line - start.line + 1), from,
                                    to);
}

void LineView::CopySelection() {
  if (HasSelection()) QApplication::clipboard()->setMimeData(CreateMimeDataFromSelection());
}

QMenu* LineView::CreateStandardContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  if (editable_) {
    QAction* undo = menu->addAction(tr("元に戻す(&U)"), this, &LineView::Undo);
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(CanUndo());
    QAction* redo = menu->addAction(tr("やり直し(&R)"), this, &LineView::Redo);
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(CanRedo());
    menu->addSeparator();
    QAction* cut = menu->addAction(tr("切り取り(&T)"), this, &LineView::Cut);
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(HasSelection());
  }
  QAction* copy = menu->addAction(tr("コピー(&C)"), this, &LineView::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(HasSelection());
  if (editable_) {
    QAction* paste = menu->addAction(tr("貼り付け(&P)"), this, &LineView::Paste);
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(CanPaste());
    QAction* remove = menu->addAction(tr("削除"), this, &LineView::DeleteSelection);
    remove->setEnabled(HasSelection());
  }
  menu->addSeparator();
  QAction* all = menu->addAction(tr("すべてを選択(&A)"), this, &LineView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  return menu;
}

void LineView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = CreateStandardContextMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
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
  const auto it = laid_.find(at.line);
  const QString text = it != laid_.end() ? it->second->text : LineText(at.line);
  const QVector<UriLink> links = it != laid_.end() ? it->second->links : FindLinks(text);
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

// --- Keys ----------------------------------------------------------------------------------

void LineView::keyPressEvent(QKeyEvent* e) {
  using Key = QKeySequence::StandardKey;
  struct Move {
    Key move;
    Key select;
    // Scoped: the names would shadow the widget's own.
    enum class Kind {
      Next,
      Previous,
      NextWord,
      PreviousWord,
      Down,
      Up,
      RowStart,
      RowEnd,
      Start,
      End,
      PageDown,
      PageUp
    } kind;
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::Kind::Next},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::Kind::Previous},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::Kind::NextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
       Move::Kind::PreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::Kind::Down},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::Kind::Up},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::Kind::RowStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::Kind::RowEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::Kind::Start},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::Kind::End},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::Kind::PageDown},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::Kind::PageUp},
  };
  if (editable_ && EditKey(e)) return;
  if (e == QKeySequence::Copy) {
    CopySelection();
    return;
  }
  if (e == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  for (const Move& move : kMoves) {
    const bool select = e->matches(move.select);
    if (!select && !e->matches(move.move)) continue;
    if (LineCount() == 0) return;
    const bool vertical = move.kind == Move::Kind::Down || move.kind == Move::Kind::Up ||
                          move.kind == Move::Kind::PageDown || move.kind == Move::Kind::PageUp;
    if (!vertical || keptX_ < 0) keptX_ = vertical ? CaretX(caret_) : -1;
    const int lineHeight = std::max(1, QFontMetrics(font()).lineSpacing());
    const int page = std::max(1, viewport()->height() / lineHeight - 1);
    Position to = caret_;
    switch (move.kind) {
      case Move::Kind::Next:
        to = NextCharacter(caret_);
        break;
      case Move::Kind::Previous:
        to = PreviousCharacter(caret_);
        break;
      case Move::Kind::NextWord:
        to = NextWord(caret_);
        break;
      case Move::Kind::PreviousWord:
        to = PreviousWord(caret_);
        break;
      case Move::Kind::Down:
        to = RowsAway(caret_, 1, keptX_);
        break;
      case Move::Kind::Up:
        to = RowsAway(caret_, -1, keptX_);
        break;
      case Move::Kind::RowStart:
        to = RowStart(caret_);
        break;
      case Move::Kind::RowEnd:
        to = RowEnd(caret_);
        break;
      case Move::Kind::Start:
        to = {};
        break;
      case Move::Kind::End:
        to = End();
        break;
      case Move::Kind::PageDown:
        to = RowsAway(caret_, page, keptX_);
        ScrollRows(page);
        break;
      case Move::Kind::PageUp:
        to = RowsAway(caret_, -page, keptX_);
        ScrollRows(-page);
        break;
    }
    MoveCaret(to, select);
    EnsureCaretVisible();
    return;
  }
  // Typing, pasting and the rest change nothing here.
  e->ignore();
}

// --- Mouse ---------------------------------------------------------------------------------

void LineView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  const Position at = PositionAt(pos);
  keptX_ = -1;
  pressPos_ = dragPos_ = pos;
  mightDrag_ = false;
  const bool tripleClick =
      doubleClicked_.isValid() && doubleClicked_.elapsed() < QApplication::doubleClickInterval() &&
      (pos - doubleClickPos_).manhattanLength() < QApplication::startDragDistance();
  doubleClicked_.invalidate();
  if (tripleClick) {
    // The line with its break, as Qt's editors select it.
    const bool hadSelection = HasSelection();
    anchor_ = {at.line, 0};
    caret_ = at.line + 1 < LineCount() ? Position{at.line + 1, 0} : End();
    CaretChanged(hadSelection);
    press_ = PressMode::None;
    return;
  }
  if (!(e->modifiers() & Qt::ShiftModifier) && HasSelection()) {
    const auto [start, end] = std::minmax(anchor_, caret_);
    if (at >= start && at <= end) {
      // A press on the selection may begin dragging it; the caret moves only on release.
      mightDrag_ = true;
      press_ = PressMode::Characters;
      return;
    }
  }
  MoveCaret(at, e->modifiers() & Qt::ShiftModifier);
  press_ = PressMode::Characters;
}

void LineView::ExtendDragTo(const QPoint& viewportPos) {
  const Position at = PositionAt(viewportPos);
  if (press_ == PressMode::Words) {
    // After a double click the selection grows a word at a time, the first word kept.
    Position start;
    Position end;
    WordAround(at, &start, &end);
    const bool hadSelection = HasSelection();
    if (at < wordStart_) {
      anchor_ = wordEnd_;
      caret_ = start;
    } else {
      anchor_ = wordStart_;
      caret_ = std::max(end, wordEnd_);
    }
    CaretChanged(hadSelection);
  } else {
    MoveCaret(at, true);
  }
}

void LineView::mouseMoveEvent(QMouseEvent* e) {
  if (press_ == PressMode::None || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint pos = e->position().toPoint();
  dragPos_ = pos;
  if (mightDrag_) {
    if ((pos - pressPos_).manhattanLength() > QApplication::startDragDistance())
      StartSelectionDrag();
    return;
  }
  ExtendDragTo(pos);
  if (viewport()->rect().contains(pos)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(100, this);
  }
}

void LineView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  autoScroll_.stop();
  if (mightDrag_) {
    // Pressed on the selection and let go without dragging: a plain click.
    mightDrag_ = false;
    MoveCaret(PositionAt(e->position().toPoint()), false);
  } else if (HasSelection() && QApplication::clipboard()->supportsSelection()) {
    QApplication::clipboard()->setMimeData(CreateMimeDataFromSelection(), QClipboard::Selection);
  }
  press_ = PressMode::None;
}

void LineView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  if (pos.x() < GutterWidth()) {
    const Position at = PositionAt(pos);
    if (at.line < LineCount()) {
      emit LineNumberDoubleClicked(at.line);
      return;
    }
  }
  mightDrag_ = false;
  WordAround(PositionAt(pos), &wordStart_, &wordEnd_);
  const bool hadSelection = HasSelection();
  anchor_ = wordStart_;
  caret_ = wordEnd_;
  CaretChanged(hadSelection);
  press_ = PressMode::Words;
  doubleClicked_.start();
  doubleClickPos_ = pos;
}

// A copy out of a read-only view; a move out of an editable one (the text leaves unless it was
// dropped back into the view, whose drop moved it).
void LineView::StartSelectionDrag() {
  mightDrag_ = false;
  press_ = PressMode::None;
  auto* drag = new QDrag(viewport());
  drag->setMimeData(CreateMimeDataFromSelection());
  if (!editable_) {
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    return;
  }
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (action == Qt::MoveAction && drag->target() != viewport()) DeleteSelection();
}

bool LineView::focusNextPrevChild(bool next) {
  // Tab is typed into an editable view, as into Qt's editors.
  if (editable_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void LineView::wheelEvent(QWheelEvent* e) {
  const QPoint delta = e->angleDelta();
  if (delta.y() != 0 && !(e->modifiers() & Qt::ShiftModifier)) {
    const int rows = -delta.y() * QApplication::wheelScrollLines() / 120;
    ScrollRows(rows != 0 ? rows : (delta.y() > 0 ? -1 : 1));
    e->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}

void LineView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret's row is painted again: the idle window's only work.
    const QRect caret = CaretRect(caret_);
    if (!caret.isNull()) viewport()->update(0, caret.top(), viewport()->width(), caret.height());
    return;
  }
  if (e->timerId() != autoScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  // While the button is held outside the text the view scrolls towards the pointer, the
  // faster the farther away it is, and the selection follows.
  const QPoint pos = dragPos_;
  const std::optional<DragScroll> step = DragScrollAt(viewport()->rect(), pos);
  if (!step) return;
  autoScroll_.start(step->intervalMs, this);
  if (step->dy != 0) ScrollRows(step->dy);
  if (step->dx != 0) horizontalScrollBar()->triggerAction(SingleStep(step->dx));
  ExtendDragTo(pos);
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
