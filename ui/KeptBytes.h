#pragma once
// The bytes kept with an editor's lines. Only a line whose text the table would encode to
// other bytes carries the bytes it had when the program put it there; every other line's
// text encodes back exactly. A user's edit takes them from a line whose text it changes, and
// gives them back to a line it only moved (a neighbour joined or split off).
#include <QString>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <vector>

#include "engine/bytes.h"

class QTextDocument;

namespace quelbrin {

class KeptBytes {
 public:
  KeptBytes();
  ~KeptBytes();
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

  // The bytes of a block: those it keeps, or its text encoded.
  static Bytes Of(const QTextBlock& block);

  // The bytes of the characters `from` to `to` of a block.
  static Bytes Part(const QTextBlock& block, int from, int to);
  // Gives a block `bytes` that its text would not give back.
  void Keep(QTextBlock block, Bytes bytes) const;

  // Hands the display text of `count` lines, line(i) each, to `insert` as one string (with a
  // break before the first when `firstBlock` > 0, where it follows lines already there),
  // along with the length of the longest line; `insert` puts it into `document` so that line
  // 0 is block `firstBlock`. Then the lines whose text does not encode back get their bytes.
  using LineSource = std::function<ByteView(std::size_t)>;
  using Insert = std::function<void(const QString& text, std::size_t longest)>;
  void InsertLines(QTextDocument* document, int firstBlock, std::size_t count,
                   const LineSource& line, const Insert& insert) const;

  // After the blocks from `first` to `last` changed. When the user changed them, a block
  // keeps its bytes only while it shows the text it had when it got them, and a block with
  // none gets those of a line the edit removed that showed the same text. Bytes of removed
  // lines that found no block are dropped either way.
  void Changed(const QTextBlock& first, const QTextBlock& last, bool byUser);

  // The bytes of a line whose block an edit removed, with the text the line showed.
  struct LoosenedLine {
    QString text;
    Bytes bytes;
  };
  using LoosenedLines = std::vector<LoosenedLine>;

 private:
  // Filled while an edit removes blocks that carried bytes; emptied when the edit is over.
  // Shared with the data of every block: the document deletes that after its editor's members.
  std::shared_ptr<LoosenedLines> loosened_;
};

}  // namespace quelbrin
