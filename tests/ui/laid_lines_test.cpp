// The views' cache of laid-out lines: an entry a caller holds outlives the cache starting
// again, and forgetting lines drops those and only those.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextLine>
#include <cstdint>

#include "ui/LaidLines.h"

namespace {

LineLook Look(bool wrap, qreal width) {
  LineLook look;
  look.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  look.wrap = wrap;
  look.width = width;
  return look;
}

LaidLines::Entry Lay(const QString& text, const LineLook& look, qreal* widest) {
  return LayOutLine(text, {}, {}, look, widest);
}

TEST(LaidLines, AnEntryHeldOutlivesTheCacheStartingAgain) {
  LaidLines cache;
  const LineLook look = Look(true, 80);
  qreal widest = 0;
  const QString first = QStringLiteral("the first line, long enough to wrap to several rows");
  const LaidLines::Entry held = cache.Keep(0, Lay(first, look, &widest));
  const int rows = held->layout->lineCount();
  ASSERT_GT(rows, 1);
  // Enough lines after it that the cache is full, starts again and fills up once more.
  for (std::size_t line = 1; line <= LaidLines::kMostLines + 500; ++line)
    cache.Keep(line, Lay(QString::number(line), look, &widest));
  EXPECT_EQ(cache.Find(0), nullptr) << "the cache started again";
  EXPECT_LT(cache.Size(), LaidLines::kMostLines);
  // Still whole: its text, its rows and a cursor on them (the address sanitizer watches these).
  EXPECT_EQ(held->text, first);
  EXPECT_EQ(held->layout->lineCount(), rows);
  const QTextLine last = held->layout->lineAt(rows - 1);
  ASSERT_TRUE(last.isValid());
  EXPECT_GT(last.y(), 0);
  EXPECT_EQ(held->layout->nextCursorPosition(0), 1);
}

TEST(LaidLines, ForgetsTheLinesAskedAndKeepsTheRest) {
  struct Case {
    std::size_t first;
    std::size_t last;
  };
  const Case cases[] = {{3, 5}, {0, 0}, {9, 9}, {7, SIZE_MAX}, {20, 30}, {0, SIZE_MAX}};
  const LineLook look = Look(true, 200);
  for (const Case& c : cases) {
    LaidLines cache;
    qreal widest = 0;
    for (std::size_t line = 0; line < 10; ++line)
      cache.Keep(line, Lay(QString::number(line), look, &widest));
    cache.Forget(c.first, c.last);
    for (std::size_t line = 0; line < 10; ++line) {
      const bool forgotten = line >= c.first && line <= c.last;
      const LaidLines::Entry found = cache.Find(line);
      EXPECT_EQ(found == nullptr, forgotten) << c.first << "-" << c.last << ": line " << line;
      if (found) {
        EXPECT_EQ(found->text, QString::number(line));
      }
    }
  }
}

TEST(LaidLines, LaysOutRowsAsTheLookSays) {
  const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
  qreal widest = 0;
  const LaidLines::Entry unwrapped = Lay(text, Look(false, 60), &widest);
  EXPECT_EQ(unwrapped->layout->lineCount(), 1);
  EXPECT_GT(widest, 60) << "a line that does not wrap is as wide as its text";
  const qreal oneRow = unwrapped->height;
  qreal narrow = 0;
  const LaidLines::Entry wrapped = Lay(text, Look(true, 60), &narrow);
  EXPECT_GT(wrapped->layout->lineCount(), 2);
  EXPECT_LE(narrow, widest);
  EXPECT_NEAR(wrapped->height, oneRow * wrapped->layout->lineCount(), 1);
  // Text being composed is laid out inside the line at its column.
  LineLook composing = Look(false, 60);
  composing.preedit = QStringLiteral("XY");
  composing.preeditColumn = 5;
  const LaidLines::Entry withPreedit = Lay(text, composing, &widest);
  EXPECT_EQ(withPreedit->layout->preeditAreaPosition(), 5);
  EXPECT_EQ(withPreedit->layout->preeditAreaText(), QStringLiteral("XY"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
