// Open and Convert against the memory there is: limits put in place of the system's, a text
// that needs more than they leave refused with the figures, the window as it was and usable.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/memory_budget.h"
#include "tests/common/editor_lines.h"
#include "tests/common/test_files.h"
#include "tests/common/test_rows.h"
#include "tests/common/window_fixture.h"
#include "ui/AppErrors.h"
#include "ui/Main.h"
#include "ui/RunHost.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface, declared here as its header comes with some compilers
// only.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quelbrin::test {
namespace {

constexpr std::uint64_t kMB = 1'000'000;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// What the process has allocated now: from the sanitizer's allocator when there is one, as
// malloc's figures do not see it.
std::uint64_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Room that shrinks as the heap grows, as the address space left does: what the window takes
// after the limits were set is taken from `room`.
void LimitRoomTo(std::uint64_t room) {
  const std::uint64_t base = HeapBytes();
  SetMemoryLimitsSource([room, base] {
    const std::uint64_t now = HeapBytes();
    const std::uint64_t taken = now > base ? now - base : 0;
    return MemoryLimits{room > taken ? room - taken : 0, std::nullopt};
  });
}

// The figures a box gives, in MB: what is needed, if it says, and what there is.
struct Figures {
  std::uint64_t needed = 0;
  std::uint64_t room = 0;
};
Figures FiguresOf(const QString& text) {
  const QRegularExpression number(QStringLiteral("([0-9][0-9,]*) MB"));
  std::vector<std::uint64_t> found;
  for (auto it = number.globalMatch(text); it.hasNext();) {
    found.push_back(it.next().captured(1).remove(QLatin1Char(',')).toULongLong());
  }
  if (found.size() == 1) return {0, found[0]};
  return found.size() == 2 ? Figures{found[0], found[1]} : Figures{};
}

class MemoryWindow : public WindowFixture {
 protected:
  void TearDown() override {
    SetMemoryLimitsSource(nullptr);
    WindowFixture::TearDown();
  }
  void ExpectKept(TMainForm& form) {
    EXPECT_FALSE(form.OpenPending());
    EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"});
    EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
  }
};

struct OpenRow {
  const char* name;
  Bytes (*file)();
  std::uint64_t room;
  bool laterTurn;  // refused after Open returned, while the window reads on
};

Bytes LineFeeds() { return Bytes(16 * kMiB, '\n'); }
Bytes HundredByteLines() {
  Bytes file;
  while (file.size() < 30 * kMiB) file += Bytes(99, 'a') + "\n";
  return file;
}
// Long lines first: the first block tells of few lines, the rest of many. Its room leaves the
// first block a margin of more than a chunk: the store makes its next chunk ready on another
// thread, so whether that chunk is taken by the first check is a race.
Bytes ShortLinesAfterLongOnes() {
  Bytes file;
  while (file.size() < 5 * kMiB) file += Bytes(999, 'x') + "\n";
  return file + Bytes(12 * kMiB, '\n');
}

const OpenRow kOpenRows[] = {
    {"bytes beyond the room, refused before a byte is read", HundredByteLines, 20 * kMB, false},
    {"line ends beyond the room, seen in the first block", LineFeeds, 40 * kMB, false},
    {"short lines after long ones, refused in a later turn", ShortLinesAfterLongOnes, 55 * kMB,
     true},
};

class OpenRefused : public MemoryWindow, public ::testing::WithParamInterface<OpenRow> {};

// The box says what Open needs, more than there is; the input and the output stay, nothing of
// the file is held, and once there is room the same file opens.
TEST_P(OpenRefused, SaysHowMuchItNeedsAndKeepsTheWindowAsItWas) {
  const OpenRow& row = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.txt"));
  const Bytes file = row.file();
  WriteFile(path.toStdString(), file);
  TMainForm& form = Kept();

  LimitRoomTo(row.room);
  quelbrin::Guarded([&] { form.FileOpen1Accept(path); });
  EXPECT_EQ(form.OpenPending(), row.laterTurn);
  EXPECT_EQ(messages_.empty(), row.laterTurn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.OpenPending(); }, 30000));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  const QString& text = messages_[0].second;
  EXPECT_TRUE(text.startsWith(QStringLiteral("ファイル \"") + QFileInfo(path).absoluteFilePath() +
                              QStringLiteral("\" を開くには約 ")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("入力はそのままです."))) << text.toStdString();
  const Figures figures = FiguresOf(text);
  EXPECT_GE(figures.needed, file.size() / kMB) << text.toStdString();
  EXPECT_GT(figures.needed, figures.room) << text.toStdString();
  EXPECT_LE(figures.room, row.room / kMB) << text.toStdString();
  ExpectKept(form);

  SetMemoryLimitsSource(nullptr);
  messages_.clear();
  quelbrin::Guarded([&] { form.FileOpen1Accept(path); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.OpenPending(); }, 30000));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(form.InputTxt->LineCount(),
            static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenRefused, ::testing::ValuesIn(kOpenRows), ByRowName{});

// Memory that runs out all the same, past the estimate, while the file is read: the same kind
// of box, never the exception's name, and the window as it was.
TEST_F(MemoryWindow, OpenThatRunsOutOfMemoryAllTheSameKeepsTheWindow) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.txt"));
  WriteFile(path.toStdString(), HundredByteLines());
  TMainForm& form = Kept();
  int asked = 0;
  // The first question is Open's before reading; the second, after the first block, meets
  // memory that ran out.
  SetMemoryLimitsSource([&asked] {
    if (++asked == 2) throw std::bad_alloc();
    return MemoryLimits{std::nullopt, 700 * kMB};
  });
  quelbrin::Guarded([&] { form.FileOpen1Accept(path); });
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  EXPECT_TRUE(messages_[0].second.contains(QStringLiteral("、使えるのは 700 MB です")))
      << messages_[0].second.toStdString();
  EXPECT_GE(FiguresOf(messages_[0].second).needed, 30u);
  ExpectKept(form);
}

// Convert is refused before it empties the output.
TEST_F(MemoryWindow, ConvertRefusedKeepsTheInputAndTheOutput) {
  TMainForm& form = Kept();
  std::vector<Bytes> input(200000, "%41%42");
  SetInput(form, input);
  const QString status = form.StatusText();
  SetMemoryLimitsSource([] { return MemoryLimits{3 * kMB, 100 * kMB}; });
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  const QString& text = messages_[0].second;
  EXPECT_TRUE(text.startsWith(QStringLiteral("変換には約 "))) << text.toStdString();
  const Figures figures = FiguresOf(text);
  EXPECT_EQ(figures.room, 3u) << "the smaller of the two limits";
  EXPECT_GE(figures.needed, (6u * input.size()) / kMB + 1) << text.toStdString();
  EXPECT_EQ(Lines(*form.InputTxt), input);
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
  EXPECT_EQ(form.StatusText(), status);
  EXPECT_TRUE(form.ActionConv->isEnabled()) << "not left running";

  SetMemoryLimitsSource(nullptr);
  messages_.clear();
  form.ActionConv->trigger();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(form.OutputTxt->LineCount(), input.size());
  EXPECT_EQ(Lines(*form.OutputTxt).back(), "AB");
}

// An input of more lines than the output's origins can number is refused whole, not cut.
TEST_F(MemoryWindow, ConvertOfMoreLinesThanOriginsCanNumberIsRefused) {
  TMainForm& form = Kept();
  SetInput(form, {"%41", "%42", "%43"});
  form.Host().SetMaxInputLines(2);
  form.ActionConv->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  EXPECT_TRUE(messages_[0].second.startsWith(QStringLiteral("入力は 3 行あります。")))
      << messages_[0].second.toStdString();
  EXPECT_EQ(Lines(*form.OutputTxt), std::vector<Bytes>{"output"});
  EXPECT_TRUE(form.ActionConv->isEnabled()) << "not left running";

  form.Host().SetMaxInputLines(3);
  messages_.clear();
  form.ActionConv->trigger();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Lines(*form.OutputTxt), (std::vector<Bytes>{"A", "B", "C"}));
}

// A paste there is no room for leaves the input as it was and says what it needs; with room
// it goes in.
TEST_F(MemoryWindow, PasteRefusedKeepsTheInput) {
  TMainForm& form = Kept();
  form.InputTxt->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("pasted line\n").repeated(400000));
  SetMemoryLimitsSource([] { return MemoryLimits{1 * kMB, 100 * kMB}; });
  quelbrin::Guarded([&form] { form.PasteInput(); });  // as the Paste command calls it
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  const QString& text = messages_[0].second;
  EXPECT_TRUE(text.startsWith(QStringLiteral("貼り付けには約 "))) << text.toStdString();
  EXPECT_GE(FiguresOf(text).needed, 4'800'000u / kMB) << text.toStdString();
  EXPECT_EQ(Lines(*form.InputTxt), std::vector<Bytes>{"kept"});
  EXPECT_FALSE(form.Pasting());

  SetMemoryLimitsSource(nullptr);
  messages_.clear();
  quelbrin::Guarded([&form] { form.PasteInput(); });
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(form.InputTxt->LineCount(), 400001u);
}

// Memory that ran out in a command that foresaw none is told as such, with what there is.
TEST_F(MemoryWindow, AnyCommandOutOfMemoryIsToldInWords) {
  SetMemoryLimitsSource([] { return MemoryLimits{std::nullopt, 1234 * kMB}; });
  quelbrin::Guarded([] { throw std::bad_alloc(); });
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, MessageKind::ErrorBox);
  EXPECT_EQ(FiguresOf(messages_[0].second).room, 1234u) << messages_[0].second.toStdString();
  EXPECT_TRUE(messages_[0].second.startsWith(QStringLiteral("メモリが足りません")));
}

}  // namespace
}  // namespace quelbrin::test
