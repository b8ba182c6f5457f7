/*
 * Searches and counts matches in a pane's lines in short turns, driven by a zero-interval timer.
 * Editing the field or the case option builds a new search and resets the count, while Next or
 * Previous records a starting place. Slice then works on that request first and on the count after
 * it, and stops the timer when neither has work left. The pane's highlights read the same search
 * object, so a changed search needs a repaint. Matches are byte offsets but the pane takes UTF-16
 * columns, so places are converted between the two.
 */
#include "ui/FindBar.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "text/display_text.h"
#include "text/line_source.h"

using quelbrin::text::TextMatch;

namespace {

// A slice of searching or counting between the window's events: short enough that the window
// answers at once, long enough that the event loop costs little beside it.
constexpr qint64 kSliceNs = 8'000'000;
// Lines looked at between readings of the clock.
constexpr std::size_t kLinesPerClockRead = 256;
// Matches highlighted on one line at most: a long line of one letter sought would otherwise
// make a range for each.
constexpr int kMostHighlightsPerLine = 10000;
// Matches stand out from the band's pale yellow and from the selection.
const QColor kMatchColour(255, 200, 90);

// UTF-16 units of the display text of `line` up to byte `bytes`.
int Units(std::string_view line, std::size_t bytes) {
  return static_cast<int>(quelbrin::text::DisplayLength(line.substr(0, bytes)));
}

}  // namespace

FindBar::FindBar(QWidget* parent)
    : QWidget(parent),
      field_(new QLineEdit(this)),
      next_(new QPushButton(tr("次へ"), this)),
      previous_(new QPushButton(tr("前へ"), this)),
      matchCase_(new QCheckBox(tr("大文字と小文字を区別"), this)),
      close_(new QToolButton(this)),
      status_(new QLabel(this)) {
  setAccessibleName(tr("検索"));
  field_->setAccessibleName(tr("検索する文字列"));
  next_->setAccessibleName(tr("次を検索"));
  previous_->setAccessibleName(tr("前を検索"));
  matchCase_->setAccessibleName(matchCase_->text());
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setAutoRaise(true);
  close_->setToolTip(tr("検索を閉じる (Esc)"));
  close_->setAccessibleName(tr("検索を閉じる"));
  status_->setAccessibleName(tr("検索の結果"));
  status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  status_->setFocusPolicy(Qt::TabFocus);  // a screen reader's user reaches it with Tab
  // In a QDialog an auto-default button would answer Enter, which here belongs to the field's
  // event filter.
  for (QPushButton* button : {next_, previous_}) button->setAutoDefault(false);
  field_->installEventFilter(this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_, 1);
  layout->addWidget(next_);
  layout->addWidget(previous_);
  layout->addWidget(matchCase_);
  layout->addWidget(status_, 1);
  layout->addWidget(close_);
  setFocusProxy(field_);

  connect(field_, &QLineEdit::textChanged, this, &FindBar::Restart);
  connect(matchCase_, &QCheckBox::toggled, this, &FindBar::Restart);
  connect(next_, &QPushButton::clicked, this, &FindBar::FindNext);
  connect(previous_, &QPushButton::clicked, this, &FindBar::FindPrevious);
  connect(close_, &QToolButton::clicked, this, &FindBar::Close);
  slices_.setInterval(0);
  connect(&slices_, &QTimer::timeout, this, &FindBar::Slice);
  hide();
}

// The pane holds a plain pointer to this bar for its highlights, so it is taken back here; pane_
// is already null if the pane went first.
FindBar::~FindBar() {
  if (pane_) pane_->SetHighlights(nullptr);
}

// `pane` must not be null and must have a parent widget, since its parent's layout is looked up
// unconditionally.
void FindBar::Open(LineView* pane) {
  const bool otherPane = pane != pane_;
  if (otherPane) {
    if (pane_) pane_->SetHighlights(nullptr);
    pane_ = pane;
    finding_.reset();
    message_.clear();
  }
  // Under the pane, in whatever layout holds it.
  if (auto* layout = qobject_cast<QBoxLayout*>(pane->parentWidget()->layout())) {
    // The bar moves unless it already sits right after the pane. The pane's index is asked again
    // after the removal, which may have shifted it: with the bar at 0 and the pane at 1, the pane
    // drops to 0 and the bar goes in at 1.
    if (layout->indexOf(this) < 0 || layout->indexOf(this) != layout->indexOf(pane) + 1) {
      if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->removeWidget(this);
      setParent(pane->parentWidget());
      layout->insertWidget(layout->indexOf(pane) + 1, this);
    }
  }
  const bool wasHidden = isHidden();
  show();
  pane_->SetHighlights(this);
  // Close abandons a count and LinesChanged ignores a hidden bar, so the old figures may be out of
  // date when the bar is shown again.
  if (wasHidden || otherPane || !search_) RestartCount();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

// pane_ and search_ are kept, so that a later Next or Previous can open the bar again under the
// same pane.
void FindBar::Close() {
  slices_.stop();
  finding_.reset();
  counting_ = false;
  hide();
  if (pane_) {
    pane_->SetHighlights(nullptr);
    pane_->setFocus(Qt::OtherFocusReason);
  }
}

void FindBar::LinesChanged(LineView* pane, bool appended) {
  if (pane != pane_ || isHidden()) return;
  if (!appended) {
    finding_.reset();
    message_.clear();
    RestartCount();
  } else if (search_ && !search_->FindsNothing() && !counting_ && countLine_ < pane_->LineCount()) {
    counting_ = true;
    slices_.start();
  }
}

void FindBar::Restart() {
  finding_.reset();
  message_.clear();
  RestartCount();
  if (pane_) pane_->viewport()->update();
}

void FindBar::RestartCount() {
  const std::u32string sought = field_->text().toStdU32String();
  search_.emplace(sought, matchCase_->isChecked());
  count_ = 0;
  countLine_ = 0;
  // With nothing to find, no count starts and Counted is not emitted.
  counting_ = pane_ && !search_->FindsNothing();
  if (counting_) {
    slices_.start();
  } else if (!finding_) {
    slices_.stop();
  }
  ShowStatus();
}

void FindBar::Find(bool forward) {
  if (!pane_) return;
  if (isHidden()) Open(pane_);
  message_.clear();
  finding_.reset();
  if (!search_ || field_->text().isEmpty()) {
    ShowStatus();
    return;
  }
  // An empty pane has to end here: `lines - 1` below would wrap round, and FindStep would take a
  // remainder by zero.
  if (pane_->LineCount() == 0) {
    message_ = tr("見つかりません");
    ShowStatus();
    emit Searched(false);
    return;
  }
  const LineView::Position anchor = pane_->Anchor();
  const LineView::Position caret = pane_->Caret();
  // Starting from the far end of the selection keeps a repeated Next from finding the selected
  // match again: with columns 4 to 7 selected, Next starts at 7 and Previous at 4.
  const LineView::Position from = forward ? std::max(anchor, caret) : std::min(anchor, caret);
  Finding finding;
  finding.forward = forward;
  finding.lines = pane_->LineCount();
  finding.startLine = std::min(from.line, finding.lines - 1);
  finding.startByte = quelbrin::text::DisplayUnitsBytes(pane_->Source()->Line(finding.startLine),
                                                        static_cast<std::size_t>(from.column));
  finding_ = finding;
  // The first slice at once: a match near the caret is selected before the next event.
  Slice();
}

// Each call looks at one line, and a whole round makes lines + 1 visits because the start line is
// seen twice. Lines added meanwhile are not searched; if the pane has shrunk, the search ends as
// not found rather than reading past the end.
bool FindBar::FindStep() {
  Finding& f = *finding_;
  const quelbrin::text::LineSource& source = *pane_->Source();
  if (f.visited > f.lines || f.lines > source.LineCount()) {
    finding_.reset();
    message_ = tr("見つかりません");
    emit Searched(false);
    return true;
  }
  // Forward: the start line from the place, the lines after it, those before it from the top,
  // and the start line again from its start. Backward the same the other way.
  const std::size_t k = f.visited++;
  const std::size_t line =
      f.forward ? (f.startLine + k) % f.lines : (f.startLine + f.lines - k % f.lines) % f.lines;
  const std::string_view bytes = source.Line(line);
  std::optional<TextMatch> match;
  if (k == 0) {
    match = f.forward ? search_->First(bytes, f.startByte) : search_->Last(bytes, f.startByte);
  } else {
    match = f.forward ? search_->First(bytes, 0) : search_->Last(bytes, SIZE_MAX);
  }
  if (!match) return false;
  const bool wrapped = f.forward ? f.startLine + k >= f.lines : k > f.startLine;
  if (wrapped) message_ = f.forward ? tr("先頭から検索しました") : tr("末尾から検索しました");
  // `f` refers into finding_ and must not be used after this. The reset comes before the selection
  // and the signal, so Searching() is already false for whoever they reach.
  finding_.reset();
  pane_->SetSelection({line, Units(bytes, match->begin)}, {line, Units(bytes, match->end)});
  emit Searched(true);
  return true;
}

// Runs from the timer and directly from Find. The search and the count share one clock, but the
// clock is read only after a batch of lines, so a count with no search pending advances by at
// least one batch even when the search used up the time.
void FindBar::Slice() {
  if (!pane_ || !search_) {
    slices_.stop();
    return;
  }
  sliceClock_.start();
  const bool wasFinding = finding_.has_value();
  for (std::size_t n = 1; finding_; ++n) {
    if (FindStep()) break;
    if (n % kLinesPerClockRead == 0 && sliceClock_.nsecsElapsed() > kSliceNs) break;
  }
  const quelbrin::text::LineSource* source = pane_->Source();
  while (counting_ && !finding_) {
    const std::size_t lines = pane_->LineCount();
    const std::size_t stop = std::min(lines, countLine_ + kLinesPerClockRead);
    for (; countLine_ < stop; ++countLine_) count_ += search_->Count(source->Line(countLine_));
    // `lines` was read for this batch, so the count ends only when it has caught up with lines
    // added since it began.
    if (countLine_ >= lines) {
      counting_ = false;
      emit Counted(count_);
    } else if (sliceClock_.nsecsElapsed() > kSliceNs) {
      break;
    }
  }
  if (!finding_ && !counting_) slices_.stop();
  // Find calls this without starting the timer, so work left over from that first slice is
  // scheduled here.
  if ((finding_ || counting_) && !slices_.isActive()) slices_.start();
  if (wasFinding || !finding_) ShowStatus();
}

QString FindBar::StatusText() const { return status_->text(); }

void FindBar::ShowStatus() {
  QString text = message_;
  if (search_ && !field_->text().isEmpty()) {
    // tr() takes its number as an int, so a larger count is shown as INT_MAX.
    const int shown = static_cast<int>(std::min<std::size_t>(count_, INT_MAX));
    const QString count = tr("%n 件", nullptr, shown);
    text = text.isEmpty() ? count : text + QStringLiteral("  ") + count;
  }
  // Unchanged text returns early, so a screen reader is not notified again on every slice.
  if (text == status_->text()) return;
  status_->setText(text);
  // The label is named for what it is; what it says now reaches a screen reader as its
  // description.
  status_->setAccessibleDescription(text);
  QAccessibleEvent changed(status_, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&changed);
}

// Each match is measured from the end of the one before, not from the start of the line, so a long
// line with many matches is not converted over and over. This needs matches in ascending order
// without overlap, or `match.begin - byte` would wrap round. With one-unit characters and matches
// at bytes 3 to 5 and 9 to 11, the second begins at 5 + 4 = 9.
void FindBar::AddHighlights(std::size_t line, QList<QTextLayout::FormatRange>& ranges) const {
  if (!pane_ || !search_ || search_->FindsNothing() || isHidden()) return;
  QTextCharFormat format;
  format.setBackground(kMatchColour);
  const std::string_view bytes = pane_->Source()->Line(line);
  std::size_t byte = 0;
  int units = 0;
  int added = 0;
  search_->ForEachMatch(bytes, 0, [&](const TextMatch& match) {
    const int begin = units + Units(bytes.substr(byte), match.begin - byte);
    const int end = begin + Units(bytes.substr(match.begin), match.end - match.begin);
    ranges.append({begin, end - begin, format});
    byte = match.end;
    units = end;
    return ++added < kMostHighlightsPerLine;
  });
}

// Returning true keeps Enter from the field and from any dialog around it; with Shift held it
// searches backward.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Find(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Escape pressed in a child that leaves it unhandled arrives here; returning without the base call
// keeps it from going on to the parent.
void FindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}
