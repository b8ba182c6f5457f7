#include "EditorDecoration.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QTextCharFormat>
#include <QTextDocument>

#include "QtBytes.h"
#include "UriHighlighter.h"
#include "text/link_finder.h"

void EditorDecoration::SetHighlighter(UriHighlighter* highlighter) {
  highlighter_ = highlighter;
  Redecorate();
}

UriHighlighter* EditorDecoration::Highlighter() const { return highlighter_; }

QList<QTextLayout::FormatRange> EditorDecoration::BlockFormats(const QString& text) const {
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat standIn;
  standIn.setForeground(QColor(128, 0, 0));
  standIn.setBackground(QColor(255, 224, 224));
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!quelbrin::IsStandIn(text[i])) continue;
    qsizetype end = i + 1;
    while (end < text.size() && quelbrin::IsStandIn(text[end])) ++end;
    formats.append({static_cast<int>(i), static_cast<int>(end - i), standIn});
    i = end;
  }
  if (highlighter_) {
    for (const UriLink& link : FindLinks(text)) {
      QTextCharFormat format;
      const bool visited = highlighter_->IsVisited(text.mid(link.start, link.length));
      format.setForeground(visited ? highlighter_->VisitedColor() : highlighter_->LinkColor());
      format.setFontUnderline(true);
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
  const QString text = block.text();
  for (const UriLink& found : FindLinks(text)) {
    if (column >= found.start && column < found.start + found.length) {
      if (link) *link = found;
      if (linkText) *linkText = text.mid(found.start, found.length);
      return true;
    }
  }
  return false;
}
