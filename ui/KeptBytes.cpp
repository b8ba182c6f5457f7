/*
 * Attaches bytes to text blocks as user data, beside the text each block showed at the time.
 * InsertLines and Keep attach them; Of and Part read them, or encode the text where there are
 * none. Deleting a block's data moves its bytes to a shared list, from which Changed hands them to
 * blocks showing the same text. Changed has to follow an edit, or the entries would wait for the
 * next one.
 */
#include "ui/KeptBytes.h"

#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "ui/QtBytes.h"

namespace quelbrin {
namespace {

using LoosenedLine = KeptBytes::LoosenedLine;
using LoosenedLines = KeptBytes::LoosenedLines;

class LineData : public QTextBlockUserData {
 public:
  LineData(Bytes lineBytes, QString lineText, std::shared_ptr<LoosenedLines> loosened)
      : bytes(std::move(lineBytes)), text(std::move(lineText)), loosened_(std::move(loosened)) {}
  // The document deletes the data of a block it merges away in the middle of an edit: its
  // bytes wait there for a block that shows the same text when the edit is over.
  ~LineData() override {
    if (loosened_) loosened_->push_back({std::move(text), std::move(bytes)});
  }
  LineData(const LineData&) = delete;
  LineData& operator=(const LineData&) = delete;

  Bytes bytes;
  QString text;  // what the block showed when it got the bytes

 private:
  std::shared_ptr<LoosenedLines> loosened_;
};

}  // namespace

KeptBytes::KeptBytes() : loosened_(std::make_shared<LoosenedLines>()) {}

KeptBytes::~KeptBytes() = default;

Bytes KeptBytes::Of(const QTextBlock& block) {
  if (const auto* data = static_cast<const LineData*>(block.userData())) return data->bytes;
  return FromDisplayString(block.text());
}

Bytes KeptBytes::Part(const QTextBlock& block, int from, int to) {
  if (const auto* data = static_cast<const LineData*>(block.userData())) {
    const ByteView bytes = data->bytes;
    // Columns become byte offsets first: if columns 2 and 5 lie at bytes 2 and 7, the part is 5
    // bytes from byte 2.
    const std::size_t start = DisplayColumnBytes(bytes, from);
    return Bytes(bytes.substr(start, DisplayColumnBytes(bytes, to) - start));
  }
  return FromDisplayString(QStringView(block.text()).mid(from, to - from));
}

void KeptBytes::Keep(QTextBlock block, Bytes bytes) const {
  // The block owns the new data; data it had before is deleted, which puts the old bytes on the
  // loosened list.
  block.setUserData(new LineData(std::move(bytes), block.text(), loosened_));
}

void KeptBytes::InsertLines(QTextDocument* document, int firstBlock, std::size_t count,
                            const LineSource& line, const Insert& insert) const {
  std::size_t length = count;
  for (std::size_t i = 0; i < count; ++i) length += line(i).size();
  QString text;
  text.reserve(static_cast<qsizetype>(length));
  std::vector<std::size_t> keep;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteView bytes = line(i);
    if (i > 0 || firstBlock > 0) text += u'\n';
    // The blocks exist only after `insert`, so lines are noted by index and read again below:
    // `line` must give the same bytes each time.
    if (!AppendDisplayString(bytes, text)) keep.push_back(i);
    longest = std::max(longest, bytes.size());
  }
  insert(text, longest);
  for (std::size_t i : keep) {
    QTextBlock block = document->findBlockByNumber(firstBlock + static_cast<int>(i));
    block.setUserData(new LineData(Bytes(line(i)), block.text(), loosened_));
  }
}

void KeptBytes::Changed(const QTextBlock& first, const QTextBlock& last, bool byUser) {
  if (byUser) {
    // Dropping the data lists its bytes, so this pass has to end before the next one searches the
    // list.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
      const auto* kept = static_cast<const LineData*>(block.userData());
      if (kept != nullptr && kept->text != block.text()) block.setUserData(nullptr);  // loosened
      if (block == last) break;
    }
  }
  if (byUser && !loosened_->empty()) {
    // If Enter at the start of a kept line leaves the data on the now empty block, the first pass
    // loosens it and this one gives it to the block below.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
      if (block.userData() == nullptr) {
        const QString text = block.text();
        const auto match =
            std::find_if(loosened_->begin(), loosened_->end(),
                         [&](const LoosenedLine& line) { return line.text == text; });
        if (match != loosened_->end()) {
          LoosenedLine line = std::move(*match);
          // An entry serves one block: two blocks with the same text need two entries.
          loosened_->erase(match);
          block.setUserData(new LineData(std::move(line.bytes), std::move(line.text), loosened_));
        }
      }
      if (block == last) break;
    }
  }
  loosened_->clear();  // what found no line again belonged to lines the edit changed
}

}  // namespace quelbrin
