/*
 * Breaks a line's text into rows with a QTextLayout and caches the result by line number.
 * LineView::Layout tries Find first and, on a miss, passes what LayOutLine made to Keep. The cache
 * does not notice a new text, font or width, so the view has to call Forget before it looks again.
 */
#include "ui/LaidLines.h"

#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <utility>

#include "ui/PaneMetrics.h"

namespace {

// Width of a line that does not wrap: wide enough for the longest line the window takes.
constexpr qreal kNoWrapWidth = 1e9;

}  // namespace

std::shared_ptr<LaidLine> LayOutLine(QString text, QVector<UriLink> links,
                                     const QList<QTextLayout::FormatRange>& formats,
                                     const LineLook& look, qreal* widest) {
  using namespace quelbrin::pane;
  auto laid = std::make_shared<LaidLine>();
  laid->text = std::move(text);
  laid->links = std::move(links);
  laid->layout = std::make_unique<QTextLayout>(laid->text, look.font, look.device);
  QTextOption option;
  option.setTabStopDistance(QFontMetricsF(look.font).horizontalAdvance(u' ') * kTabWidth);
  if (!look.wrap) {
    option.setWrapMode(QTextOption::NoWrap);
  } else if (laid->text.size() > kLongLineChars) {
    option.setWrapMode(QTextOption::WrapAnywhere);
  } else {
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  QTextLayout& layout = *laid->layout;
  layout.setTextOption(option);
  if (!look.preedit.isEmpty()) layout.setPreeditArea(look.preeditColumn, look.preedit);
  layout.setCacheEnabled(true);
  layout.setFormats(formats);
  const qreal width = look.wrap ? look.width : kNoWrapWidth;
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    // The width comes first, since it decides what text the row takes and so its height. Rows 18
    // high land at y 0, 18 and 36, and three of them make a height of 54.
    row.setLineWidth(width);
    row.setPosition(QPointF(0, y));
    y += row.height();
    *widest = std::max(*widest, row.naturalTextWidth());
  }
  layout.endLayout();
  laid->height = y;
  return laid;
}

LaidLines::Entry LaidLines::Find(std::size_t line) const {
  const auto it = lines_.find(line);
  return it != lines_.end() ? it->second : nullptr;
}

LaidLines::Entry LaidLines::Keep(std::size_t line, Entry laid) {
  // With room for 2000, the next line kept empties the cache and stays alone in it.
  if (lines_.size() >= most_) lines_.clear();
  lines_[line] = laid;
  return laid;
}

void LaidLines::Forget(std::size_t first, std::size_t last) {
  // Goes through the entries, not the line numbers, so `last` may be SIZE_MAX.
  std::erase_if(lines_,
                [&](const auto& entry) { return entry.first >= first && entry.first <= last; });
}
