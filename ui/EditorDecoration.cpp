#include "ui/EditorDecoration.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QTextCharFormat>
#include <QTextDocument>

#include "text/display_text.h"
#include "text/link_finder.h"
#include "ui/UriHighlighter.h"

namespace {

// A link's format carries its kind, so that the links of a formatted block are read back
// from its formats instead of being found again at every move of the pointer.
constexpr int kLinkKindProperty = QTextFormat::UserProperty;

}  // namespace

void EditorDecoration::SetHighlighter(UriHighlighter* highlighter) {
  highlighter_ = highlighter;
  Redecorate();
}

UriHighlighter* EditorDecoration::Highlighter() const { return highlighter_; }

QList<QTextLayout::FormatRange> EditorDecoration::BlockFormats(const QString& text) const {
  return BlockFormats(text, highlighter_ ? FindLinks(text) : QVector<UriLink>());
}

QList<QTextLayout::FormatRange> EditorDecoration::BlockFormats(
    const QString& text, const QVector<UriLink>& links) const {
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat standIn;
  standIn.setForeground(QColor(128, 0, 0));
  standIn.setBackground(QColor(255, 224, 224));
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!quelbrin::text::IsStandIn(text[i].unicode())) continue;
    qsizetype end = i + 1;
    while (end < text.size() && quelbrin::text::IsStandIn(text[end].unicode())) ++end;
    formats.append({static_cast<int>(i), static_cast<int>(end - i), standIn});
    i = end;
  }
  if (highlighter_) {
    for (const UriLink& link : links) {
      QTextCharFormat format;
      const bool visited = highlighter_->IsVisited(text.mid(link.start, link.length));
      format.setForeground(visited ? highlighter_->VisitedColor() : highlighter_->LinkColor());
      format.setFontUnderline(true);
      format.setProperty(kLinkKindProperty, static_cast<int>(link.kind));
      formats.append({link.start, link.length, format});
    }
  }
  return formats;
}

bool EditorDecoration::DecorateBlock(QTextBlock& block) const {
  QList<QTextLayout::FormatRange> formats = BlockFormats(block.text());
  const bool changed = formats != block.layout()->formats();
  if (changed) block.layout()->setFormats(formats);
  block.setUserState(generation_);
  return changed;
}

void EditorDecoration::DecorateVisibleBlocks(QTextDocument* document, QTextBlock first, qreal top,
                                             qreal bottom) const {
  const QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = first; block.isValid() && top <= bottom; block = block.next()) {
    if (block.userState() != generation_) {
      if (DecorateBlock(block)) {
        // Hands the format change to the layout at once, so that it never joins the range
        // of the next edit (which would count as an edit of this line).
        document->markContentsDirty(block.position(), block.length());
      }
    }
    top += layout->blockBoundingRect(block).height();
  }
}

void EditorDecoration::Redecorate() {
  if (++generation_ < 1) generation_ = 1;
}

bool EditorDecoration::LinkAt(const QTextDocument* document, int position, UriLink* link,
                              QString* linkText) const {
  if (!highlighter_ || position < 0) return false;
  const QTextBlock block = document->findBlock(position);
  if (!block.isValid()) return false;
  const int column = position - block.position();
  const auto found = [&](const UriLink& candidate) {
    if (column < candidate.start || column >= candidate.start + candidate.length) return false;
    if (link) *link = candidate;
    if (linkText) *linkText = block.text().mid(candidate.start, candidate.length);
    return true;
  };
  // A block formatted in this round (every block on screen, where the pointer is) holds its
  // links in its formats; any other has them found again.
  if (block.userState() == generation_) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (!range.format.hasProperty(kLinkKindProperty)) continue;
      const auto kind = static_cast<UriLink::Kind>(range.format.intProperty(kLinkKindProperty));
      if (found({range.start, range.length, kind})) return true;
    }
    return false;
  }
  for (const UriLink& candidate : FindLinks(block.text())) {
    if (found(candidate)) return true;
  }
  return false;
}
