#pragma once
// The links and byte stand-ins of an editor's lines, drawn as formats of each line's layout.
// Lines are formatted only where the user can see them, just before they are drawn:
// formatting every line as it arrives would cost a layout per line, which a long output
// cannot afford. A block's state tells which round of formatting it has.
#include <QList>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <QVector>

class QTextDocument;
class UriHighlighter;
struct UriLink;

class EditorDecoration {
 public:
  // nullptr: no links, stand-ins only.
  void SetHighlighter(UriHighlighter* highlighter);
  UriHighlighter* Highlighter() const;

  // Stand-ins dark red on pink; links underlined in the highlighter's colours.
  QList<QTextLayout::FormatRange> BlockFormats(const QString& text) const;
  // The same with the text's links already found (FindLinks), used only with a highlighter.
  QList<QTextLayout::FormatRange> BlockFormats(const QString& text,
                                               const QVector<UriLink>& links) const;
  // Gives a block the formats of its text; true when they changed (only a change of formats
  // is worth a new layout: a long line takes a good part of a second).
  bool DecorateBlock(QTextBlock& block) const;
  // Formats the blocks of `document` from `first`, whose top is at `top`, down to `bottom`,
  // those of this round already formatted excepted.
  void DecorateVisibleBlocks(QTextDocument* document, QTextBlock first, qreal top,
                             qreal bottom) const;
  // A block whose text changed is formatted again when it is next drawn.
  static void MarkStale(QTextBlock& block) { block.setUserState(-1); }
  // Every block is formatted again when it is next drawn (visited links, another highlighter).
  void Redecorate();

  // The link the highlighter marks at a document position; false without a highlighter.
  // Read from the block's formats when they are of this round, found again otherwise.
  bool LinkAt(const QTextDocument* document, int position, UriLink* link, QString* linkText) const;

 private:
  QPointer<UriHighlighter> highlighter_;
  // Blocks whose state differs from this carry stale link and stand-in formats.
  int generation_ = 1;
};
