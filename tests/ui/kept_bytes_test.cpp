// The bytes kept with a document's lines, on a bare document without an editor.
#include "ui/KeptBytes.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "tests/common/test_bytes.h"

namespace quelbrin {
namespace {

using test::ToHex;

const Bytes kKept = "\xED\x40";  // shows a character the table encodes as FA 5C
const Bytes kReencoded = "\xFA\x5C";

class KeptBytesTest : public testing::Test {
 protected:
  // Puts `lines` at the end of the document as the editor does, and returns what `insert` got.
  void Insert(const std::vector<Bytes>& lines) {
    const int firstBlock = document_.isEmpty() ? 0 : document_.blockCount();
    kept_.InsertLines(
        &document_, firstBlock, lines.size(),
        [&lines](std::size_t i) { return ByteView(lines[i]); },
        [this](const QString& text, std::size_t longest) {
          handed_ = text;
          longest_ = longest;
          QTextCursor end(&document_);
          end.movePosition(QTextCursor::End);
          end.insertText(text);
        });
  }
  // Every edit from here on is the user's. A document tells of changes once it has a layout.
  void WatchUserEdits() {
    document_.documentLayout();
    QObject::connect(&document_, &QTextDocument::contentsChange, &document_,
                     [this](int position, int, int added) {
                       kept_.Changed(document_.findBlock(position),
                                     document_.findBlock(position + added), true);
                     });
  }
  std::vector<Bytes> Lines() const {
    std::vector<Bytes> lines;
    for (QTextBlock b = document_.begin(); b.isValid(); b = b.next()) {
      lines.push_back(ToHex(KeptBytes::Of(b)));
    }
    return lines;
  }

  QTextDocument document_;
  KeptBytes kept_;
  QString handed_;
  std::size_t longest_ = 0;
};

TEST_F(KeptBytesTest, OnlyLinesWhoseTextWouldNotGiveThemBackKeepTheirBytes) {
  Insert({"a", kKept, "bc\x82"});
  EXPECT_EQ(handed_.count(u'\n'), 2);
  EXPECT_FALSE(handed_.startsWith(u'\n'));
  EXPECT_EQ(longest_, 3u);
  EXPECT_EQ(Lines(), (std::vector<Bytes>{ToHex("a"), ToHex(kKept), ToHex("bc\x82")}));
  EXPECT_EQ(document_.findBlockByNumber(0).userData(), nullptr);
  EXPECT_NE(document_.findBlockByNumber(1).userData(), nullptr);
  // A stand-in gives its byte back by itself.
  EXPECT_EQ(document_.findBlockByNumber(2).userData(), nullptr);
}

TEST_F(KeptBytesTest, LinesAddedLaterFollowABreakAndKeepTheirOwnBytes) {
  Insert({kKept, "x"});
  Insert({"y", kKept + kKept + kKept});
  EXPECT_TRUE(handed_.startsWith(u'\n'));
  EXPECT_EQ(longest_, 6u);
  EXPECT_EQ(Lines(), (std::vector<Bytes>{ToHex(kKept), ToHex("x"), ToHex("y"),
                                         ToHex(kKept + kKept + kKept)}));
}

TEST_F(KeptBytesTest, BytesFollowALineAnEditMovedAndLeaveOneItChanged) {
  Insert({"a", kKept, "b"});
  WatchUserEdits();
  // A break typed at the start of the kept line: its text moves on to a new block.
  QTextCursor cursor(document_.findBlockByNumber(1));
  cursor.insertBlock();
  EXPECT_EQ(Lines(), (std::vector<Bytes>{ToHex("a"), ToHex(""), ToHex(kKept), ToHex("b")}));
  // Typing into the line makes it the user's text, encoded by the table.
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(QStringLiteral("z"));
  EXPECT_EQ(Lines(),
            (std::vector<Bytes>{ToHex("a"), ToHex(""), ToHex(kReencoded + "z"), ToHex("b")}));
}

}  // namespace
}  // namespace quelbrin
