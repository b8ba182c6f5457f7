#include "text/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_bytes.h"
#include "tests/common/test_rows.h"
#include "text/line_split_reference.h"

namespace quelbrin::text {
namespace {

using Lines = std::vector<std::string>;

Lines StoreLines(const LineStore& store) {
  Lines lines;
  for (std::size_t k = 0; k < store.LineCount(); ++k) lines.emplace_back(store.Line(k));
  return lines;
}

std::size_t TotalBytes(const Lines& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  return total;
}

// Lines of many lengths, a few empty, with bytes that tell each line from the next, enough of
// them to fill several chunks; one longer than the largest chunk in the middle.
Lines ManyLines() {
  Lines lines;
  for (std::size_t i = 0; i < 6000; ++i) {
    std::string line((i * 7919) % 1500, static_cast<char>('A' + i % 26));
    const char first = static_cast<char>(i % 256);  // NUL and bytes over 0x7F too
    if (!line.empty() && first != '\r' && first != '\n') line[0] = first;
    lines.push_back(std::move(line));
    if (i == 3000) lines.push_back(std::string(LineStore::kChunkBytes + 100, 'L'));
  }
  return lines;
}

struct AppendRow {
  const char* name;
  std::size_t block;  // bytes per AppendText block; 0: whole lines by AppendLine
};

class AppendsLines : public ::testing::TestWithParam<AppendRow> {};

// Every line back by number, in any order, across the edges of growing chunks and over a line
// that needs a chunk of its own, whether lines come whole or as text cut into blocks.
TEST_P(AppendsLines, AnyLineComesBackByNumber) {
  const Lines lines = ManyLines();
  LineStore store;
  if (GetParam().block == 0) {
    for (const std::string& line : lines) store.AppendLine(line);
  } else {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    text.pop_back();  // the last line ends in a lone CR, so a file adds one more, empty
    for (std::size_t at = 0; at < text.size(); at += GetParam().block) {
      store.AppendText(std::string_view(text).substr(at, GetParam().block));
    }
    store.EndText();
    ASSERT_EQ(store.LineCount(), lines.size() + 1);
    EXPECT_EQ(store.Line(lines.size()), "");
  }
  ASSERT_GE(store.LineCount(), lines.size());
  for (std::size_t k = lines.size(); k-- > 0;) {
    ASSERT_EQ(store.Line(k), lines[k]) << "line " << k;
  }
  EXPECT_EQ(store.ByteCount(), TotalBytes(lines));
  EXPECT_EQ(store.LongestLine(), LineStore::kChunkBytes + 100);
}

const AppendRow kAppendRows[] = {
    {"whole lines", 0},
    {"text in blocks of 1000 bytes", 1000},
    {"text in blocks of 65537 bytes", 65537},
    {"text in blocks of 1 MiB", std::size_t{1} << 20},
};

INSTANTIATE_TEST_SUITE_P(Rows, AppendsLines, ::testing::ValuesIn(kAppendRows), test::ByRowName{});

// A view stays where it is however much more comes: chunks are added, never moved.
TEST(LineStore, ViewsStayValidWhileLinesAreAppended) {
  LineStore store;
  store.AppendLine("first");
  const std::string_view first = store.Line(0);
  for (int i = 0; i < 20000; ++i) store.AppendLine(std::string(300, 'x'));
  store.AppendText("in pieces");
  store.AppendText(std::string(LineStore::kChunkBytes, 'y'));  // moved to a chunk of its own
  store.AppendText("\n");
  EXPECT_EQ(first.data(), store.Line(0).data());
  EXPECT_EQ(first, "first");
  EXPECT_EQ(store.Line(20000), std::string(300, 'x'));
  EXPECT_EQ(store.Line(20001), "in pieces" + std::string(LineStore::kChunkBytes, 'y'));
}

// A line made of parts is one line, whatever bytes the parts hold, also when it outgrows its
// chunk on the way and moves to the next; the lines before it stay where they are.
TEST(LineStore, LineMadeOfPartsIsOneLine) {
  LineStore store;
  store.AppendLine("before");
  const std::string_view before = store.Line(0);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    std::string part(1000, static_cast<char>('a' + i % 26));
    part[0] = i % 2 == 0 ? '\r' : '\n';  // no break inside a part
    store.AppendToLine(part);
    expected += part;
  }
  EXPECT_EQ(store.LineCount(), 1u) << "the line is still open";
  store.AppendLine("");
  store.AppendToLine("");
  store.AppendLine("end");
  ASSERT_EQ(store.LineCount(), 3u);
  EXPECT_EQ(store.Line(1), expected);
  EXPECT_EQ(store.Line(2), "end");
  EXPECT_EQ(before.data(), store.Line(0).data());
  EXPECT_EQ(store.ByteCount(), 6 + expected.size() + 3);
  EXPECT_EQ(store.LongestLine(), expected.size());
}

TEST(LineStore, EmptyLinesCountBeforeAndBetweenBytes) {
  LineStore store;
  store.AppendLine("");
  store.AppendLine("");
  store.AppendLine("a");
  store.AppendLine("");
  EXPECT_EQ(StoreLines(store), (Lines{"", "", "a", ""}));
  EXPECT_EQ(store.ByteCount(), 1u);
}

// Text cut into three blocks anywhere, a CR LF cut in two included, splits as the whole text
// does; the longest line is known along the way, the one still open included.
TEST(LineStore, SplitsTextLikeTheWholeWhereverTheBlocksAreCut) {
  const std::string texts[] = {
      "",
      "a",
      "a\r\nb",
      "a\rb\nc",
      "a\n",
      "a\r",
      "\n",
      "\n\r",
      "a\r\r\nb",
      "\r\n\r\n",
      std::string("a\0b\n", 4),
      "ab\r\ncd\nxyz",
      "long line\rs",
  };
  for (const SplitOptions options :
       {SplitOptions{}, SplitOptions{FinalBreak::EndsLastLine, true}}) {
    for (const std::string_view text : texts) {
      const Lines expected = SplitReference(text, options);
      std::size_t longest = 0;
      for (const std::string& line : expected) longest = std::max(longest, line.size());
      for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
          LineStore store(options);
          store.AppendText(text.substr(0, cut1));
          store.AppendText(text.substr(cut1, cut2 - cut1));
          store.AppendText(text.substr(cut2));
          EXPECT_EQ(store.LongestLine(), longest) << test::ToHex(text) << " cut at " << cut1;
          store.EndText();
          EXPECT_EQ(StoreLines(store), expected)
              << test::ToHex(text) << " cut at " << cut1 << ", " << cut2;
        }
      }
    }
  }
}

TEST(LineStore, LongestCountsTheLineStillOpen) {
  LineStore store;
  store.AppendText("ab\ncd");
  EXPECT_EQ(store.LongestLine(), 2u);
  store.AppendText("efg");
  EXPECT_EQ(store.LongestLine(), 5u) << "cd and efg are one line";
  EXPECT_EQ(store.LineCount(), 1u) << "the open line is not a line yet";
  store.AppendText("\r");
  store.AppendText("\nx");
  EXPECT_EQ(store.LongestLine(), 5u);
  store.EndText();
  EXPECT_EQ(StoreLines(store), (Lines{"ab", "cdefg", "x"}));
}

TEST(LineStore, ClearForgetsEverythingAndTheStoreGoesOn) {
  LineStore store;
  store.AppendLine(std::string(100000, 'a'));
  store.AppendText("open\r");
  store.Clear();
  EXPECT_EQ(store.LineCount(), 0u);
  EXPECT_EQ(store.ByteCount(), 0u);
  EXPECT_EQ(store.LongestLine(), 0u);
  store.AppendText("\nb");  // no CR is waiting for this LF any more
  store.EndText();
  EXPECT_EQ(StoreLines(store), (Lines{"", "b"}));
}

Lines SourceLines(const LineSource& source) {
  Lines lines;
  for (std::size_t k = 0; k < source.LineCount(); ++k) lines.emplace_back(source.Line(k));
  return lines;
}

struct SnapshotRow {
  const char* name;
  std::size_t first;
  std::size_t count;  // SIZE_MAX: to the last line
};

// A snapshot of any run of lines keeps them as they were through whatever comes to the store
// after it: more lines (the last chunk and page go on filling), Clear, another store moved in,
// the store gone. Under the address sanitizer a chunk or page freed too early is a failure.
TEST(LineStore, SnapshotsKeepTheirLinesThroughAppendsClearAndTheStoresEnd) {
  const Lines lines = ManyLines();
  const SnapshotRow rows[] = {
      {"every line", 0, SIZE_MAX},
      {"none", 17, 0},
      {"the first line", 0, 1},
      {"one line in the middle", 2999, 1},
      {"the line longer than a chunk and its neighbours", 3000, 3},
      {"across pages of line ends", 4090, 10},
      {"from the middle to the last line", 2500, SIZE_MAX},
      {"the last line alone", lines.size() - 1, 1},
  };
  for (const SnapshotRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t count = row.count == SIZE_MAX ? lines.size() - row.first : row.count;
    const Lines expected(lines.begin() + static_cast<std::ptrdiff_t>(row.first),
                         lines.begin() + static_cast<std::ptrdiff_t>(row.first + count));
    auto store = std::make_unique<LineStore>();
    for (const std::string& line : lines) store->AppendLine(line);
    const std::shared_ptr<const LineSource> snapshot = store->Snapshot(row.first, count);
    ASSERT_EQ(snapshot->LineCount(), count);
    EXPECT_EQ(SourceLines(*snapshot), expected);

    for (int i = 0; i < 5000; ++i) store->AppendLine(std::string(i % 900, 'n'));
    store->AppendText("open");
    EXPECT_EQ(SourceLines(*snapshot), expected) << "after more lines";
    store->Clear();
    store->AppendLine("after Clear");
    EXPECT_EQ(SourceLines(*snapshot), expected) << "after Clear";
    LineStore other;
    other.AppendLine("moved in");
    *store = std::move(other);
    EXPECT_EQ(SourceLines(*snapshot), expected) << "after another store was moved in";
    store.reset();
    EXPECT_EQ(SourceLines(*snapshot), expected) << "after the store was gone";
  }
}

// The store fills its last chunk and page while another thread reads a snapshot that ends in
// them.
TEST(LineStore, ASnapshotIsReadOnAnotherThreadWhileTheStoreGoesOn) {
  LineStore store;
  Lines expected;
  for (std::size_t i = 0; i < 1000; ++i) {
    expected.push_back(std::string(i % 50, static_cast<char>('a' + i % 26)));
    store.AppendLine(expected.back());
  }
  const std::shared_ptr<const LineSource> snapshot = store.Snapshot(0, store.LineCount());
  std::atomic<bool> done{false};
  bool same = true;
  std::thread reader([&] {
    do {
      same = same && SourceLines(*snapshot) == expected;
    } while (!done);
  });
  for (std::size_t i = 0; i < 200000; ++i) store.AppendLine(std::string(i % 70, 'x'));
  store.Clear();
  done = true;
  reader.join();
  EXPECT_TRUE(same);
}

// Lines laid out to fall on the edges of how the store keeps them: pages of 4,096 line ends,
// each end an offset in its chunk, the chunk found from the page's first line.
struct LayoutRow {
  const char* name;
  Lines (*lines)();
};

constexpr std::size_t kPage = 4096;

std::string Numbered(std::size_t i, std::size_t size) {
  std::string line(size, static_cast<char>('a' + i % 26));
  for (std::size_t at = 0; at < size && at < 8; ++at)
    line[at] = static_cast<char>('0' + (i >> (3 * at)) % 8);
  return line;
}

const LayoutRow kLayoutRows[] = {
    {"empty lines over pages before the first byte",
     [] {
       Lines lines(2 * kPage + 3);
       lines.insert(lines.end(), {"a", "", "b"});
       return lines;
     }},
    // The first chunks fill after 655, 1,966 and 4,587 lines: a chunk switch inside the first
    // page and one inside the second.
    {"lines of 100 bytes over chunk switches inside pages",
     [] {
       Lines lines;
       for (std::size_t i = 0; i < 3 * kPage; ++i) lines.push_back(Numbered(i, 100));
       return lines;
     }},
    // 4,096 lines of 16 bytes fill the first chunk: its switch is the page's first line.
    {"a chunk switch on a page's first line",
     [] {
       Lines lines;
       for (std::size_t i = 0; i < 3 * kPage; ++i) lines.push_back(Numbered(i, 16));
       return lines;
     }},
    {"empty lines at every page edge",
     [] {
       Lines lines;
       for (std::size_t i = 0; i < 4 * kPage; ++i) {
         const std::size_t k = i % kPage;
         lines.push_back(k == 0 || k == kPage - 1 ? "" : Numbered(i, 40 + i % 90));
       }
       return lines;
     }},
    // Every other line needs a chunk of its own: one page of ends over a dozen chunks.
    {"a page of ends over many chunks of long lines",
     [] {
       Lines lines;
       for (std::size_t i = 0; i < 24; ++i) {
         lines.push_back(i % 2 == 0 ? Numbered(i, LineStore::kChunkBytes / 2 + 1) : "");
       }
       lines.push_back("last");
       return lines;
     }},
};

class KeepsItsLayout : public ::testing::TestWithParam<LayoutRow> {};

// Lines where a chunk ends and the next begins (seen as the bytes of a line not following those
// of the line before), with their neighbours.
std::vector<std::size_t> AroundChunkSwitches(const LineStore& store) {
  std::vector<std::size_t> at{0, store.LineCount() - 1};
  const char* next = nullptr;
  for (std::size_t k = 0; k < store.LineCount(); ++k) {
    const std::string_view line = store.Line(k);
    if (line.empty()) continue;
    if (line.data() != next) {
      for (const std::size_t n : {k - std::min<std::size_t>(k, 1), k, k + 1}) at.push_back(n);
    }
    next = line.data() + line.size();
  }
  std::erase_if(at, [&](std::size_t k) { return k >= store.LineCount(); });
  return at;
}

// Every line back, whether the lines come whole or as text cut into odd blocks, and snapshots
// that begin or end at a chunk switch, one taken half-way while the store still fills the page
// and the chunk it ends in.
TEST_P(KeepsItsLayout, LinesAndSnapshotsAcrossPageAndChunkEdges) {
  const Lines lines = GetParam().lines();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  text.pop_back();  // a break at the end would add an empty line
  for (const std::size_t block : {std::size_t{0}, std::size_t{4099}}) {
    SCOPED_TRACE(block == 0 ? "whole lines" : "text in blocks of 4099 bytes");
    LineStore store;
    std::shared_ptr<const LineSource> halfWay;
    const std::size_t half = lines.size() / 2 + 1;
    if (block == 0) {
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k == half) halfWay = store.Snapshot(1, half - 1);
        store.AppendLine(lines[k]);
      }
    } else {
      for (std::size_t at = 0; at < text.size(); at += block) {
        store.AppendText(std::string_view(text).substr(at, block));
        if (!halfWay && store.LineCount() >= half) halfWay = store.Snapshot(1, half - 1);
      }
      store.EndText();
    }
    ASSERT_EQ(StoreLines(store), lines);
    EXPECT_EQ(store.ByteCount(), TotalBytes(lines));
    ASSERT_TRUE(halfWay);
    EXPECT_EQ(SourceLines(*halfWay), Lines(lines.begin() + 1, lines.begin() + half))
        << "taken half-way, read after the rest came";
    for (const std::size_t first : AroundChunkSwitches(store)) {
      for (const std::size_t count : {std::size_t{1}, std::size_t{2}, lines.size() - first}) {
        if (first + count > lines.size()) continue;
        const auto snapshot = store.Snapshot(first, count);
        ASSERT_EQ(SourceLines(*snapshot),
                  Lines(lines.begin() + static_cast<std::ptrdiff_t>(first),
                        lines.begin() + static_cast<std::ptrdiff_t>(first + count)))
            << "from line " << first << ", " << count << " lines";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeepsItsLayout, ::testing::ValuesIn(kLayoutRows), test::ByRowName{});

// A source of any other kind gives a copy of the lines, which later changes do not reach.
TEST(LineSource, SnapshotOfAnyOtherSourceIsACopy) {
  class Vector : public LineSource {
   public:
    std::size_t LineCount() const override { return lines.size(); }
    std::string_view Line(std::size_t index) const override { return lines[index]; }
    Lines lines{"a", "", "c", "d"};
  } source;
  const std::shared_ptr<const LineSource> snapshot = source.Snapshot(1, 2);
  source.lines = {"x", "y", "z"};
  EXPECT_EQ(SourceLines(*snapshot), (Lines{"", "c"}));
}

}  // namespace
}  // namespace quelbrin::text
