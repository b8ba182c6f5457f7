#include "text/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/line_source.h"

namespace quelbrin::text {
namespace {

struct Lines : LineSource {
  std::vector<std::string> lines;
  std::size_t LineCount() const override { return lines.size(); }
  std::string_view Line(std::size_t index) const override { return lines.at(index); }
};

TEST(Selection, OrdersItsEndsWhicheverWayItWasMade) {
  struct Case {
    TextPosition anchor;
    TextPosition caret;
    TextPosition start;
    TextPosition end;
  };
  const Case cases[] = {
      {{0, 1}, {2, 0}, {0, 1}, {2, 0}},  // forwards
      {{2, 0}, {0, 1}, {0, 1}, {2, 0}},  // backwards
      {{1, 5}, {1, 2}, {1, 2}, {1, 5}},  // backwards in a line
      {{1, 9}, {2, 0}, {1, 9}, {2, 0}},  // the line comes before the column
      {{3, 3}, {3, 3}, {3, 3}, {3, 3}},  // empty
  };
  for (const Case& c : cases) {
    const Selection selection{c.anchor, c.caret};
    EXPECT_EQ(selection.Start(), c.start);
    EXPECT_EQ(selection.End(), c.end);
    EXPECT_EQ(selection.Empty(), c.start == c.end);
  }
}

TEST(Selection, SelectsTheCharactersBetweenItsEnds) {
  const Selection selection{{2, 4}, {1, 3}};  // made backwards
  struct Case {
    TextPosition at;
    bool selects;
    bool spans;
  };
  const Case cases[] = {
      {{1, 2}, false, false}, {{1, 3}, true, true},    {{1, 99}, true, true},
      {{2, 0}, true, true},   {{2, 3}, true, true},    {{2, 4}, false, true},
      {{2, 5}, false, false}, {{0, 50}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection.Selects(c.at), c.selects) << c.at.line << "," << c.at.column;
    EXPECT_EQ(selection.Spans(c.at), c.spans) << c.at.line << "," << c.at.column;
  }
  const Selection empty{{1, 3}, {1, 3}};
  EXPECT_FALSE(empty.Selects({1, 3}));
  EXPECT_TRUE(empty.Spans({1, 3}));
}

TEST(Selection, GivesTheColumnsItCoversInEachLine) {
  struct Case {
    Selection selection;
    std::size_t line;
    int length;
    std::pair<int, int> columns;
  };
  const Case cases[] = {
      {{{1, 3}, {3, 2}}, 0, 10, {0, 0}},   // before
      {{{1, 3}, {3, 2}}, 1, 10, {3, 10}},  // first line: to its end
      {{{3, 2}, {1, 3}}, 2, 7, {0, 7}},    // a line between, the whole of it
      {{{1, 3}, {3, 2}}, 3, 10, {0, 2}},   // last line: up to the end
      {{{1, 3}, {3, 2}}, 4, 10, {0, 0}},   // after
      {{{1, 3}, {1, 8}}, 1, 10, {3, 8}},   // within one line
      {{{1, 3}, {1, 3}}, 1, 10, {0, 0}},   // empty
      {{{1, 3}, {2, 0}}, 2, 10, {0, 0}},   // ends at the start of a line: nothing of it
      {{{1, 10}, {2, 1}}, 1, 10, {0, 0}},  // starts at the end of a line: nothing of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.selection.ColumnsIn(c.line, c.length), c.columns)
        << c.selection.Start().line << "," << c.selection.Start().column << " line " << c.line;
  }
}

TEST(Selection, FindsTheBytesOfItsEnds) {
  Lines lines;
  // あ (82 A0) is one unit and two bytes; 01 and 80 show as one-unit stand-ins of one byte.
  lines.lines = {
      "a\x82\xa0"
      "b",
      "\x01\x80xy\x82\xa0", ""};
  using Place = Selection::BytePlace;
  struct Case {
    TextPosition anchor;
    TextPosition caret;
    Place from;
    Place to;
  };
  const Case cases[] = {
      {{0, 0}, {0, 3}, {0, 0}, {0, 4}},
      {{0, 2}, {0, 1}, {0, 1}, {0, 3}},  // backwards: the start first
      {{0, 3}, {1, 2}, {0, 4}, {1, 2}},
      {{1, 5}, {1, 4}, {1, 4}, {1, 6}},
      {{1, 1}, {2, 0}, {1, 1}, {2, 0}},
  };
  for (const Case& c : cases) {
    const auto [from, to] = Selection{c.anchor, c.caret}.Bytes(lines);
    EXPECT_EQ(from, c.from) << c.anchor.line << "," << c.anchor.column;
    EXPECT_EQ(to, c.to) << c.caret.line << "," << c.caret.column;
  }
}

}  // namespace
}  // namespace quelbrin::text
