/*
 * Runs edits on EditableText and checks the outcome, chiefly against PlainText, a plain reference
 * given the same operations. Table rows hold Op values; RunRow applies each Op to both sides and
 * compares them after it, so a row fails at the first step where they part. ReportsTheChange
 * instead compares the reported change with positions written out by hand. The tests after it also
 * cover what comparing text can't show: where bytes are stored, snapshots, the size of text parts,
 * the longest-line bound and the revision.
 */
#include "text/editable_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/line_split.h"
#include "fuzz/editable_text_checks.h"
#include "tests/common/test_bytes.h"
#include "tests/common/test_rows.h"
#include "text/line_join.h"
#include "text/line_split_reference.h"
#include "text/line_store.h"

namespace quelbrin::text {

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, which searches the namespace of EditableText but not an unnamed one inside it.
void PrintTo(const EditableText::Position& at, std::ostream* os) {
  *os << "(" << at.line << ", " << at.offset << ")";
}

namespace {

using Position = EditableText::Position;
using Change = EditableText::Change;
using Lines = std::vector<std::string>;
using fuzz::PlainText;

// One operation of a row, done on the model and on the plain reference alike.
struct Op {
  enum Kind { Replace, Undo, Redo, Begin, End, Clear, Load } kind = Replace;
  // Only Replace reads from and to. Load reads bytes alone, and the other kinds read none of the
  // three.
  Position from;
  Position to;
  std::string bytes;  // Replace's new bytes; Load's file
};

Op Put(Position from, Position to, std::string bytes) {
  return {Op::Replace, from, to, std::move(bytes)};
}
Op Ins(Position at, std::string bytes) { return Put(at, at, std::move(bytes)); }
Op Del(Position from, Position to) { return Put(from, to, ""); }
Op LoadFile(std::string file) { return {Op::Load, {}, {}, std::move(file)}; }
const Op kUndo{Op::Undo, {}, {}, {}};
const Op kRedo{Op::Redo, {}, {}, {}};
const Op kBegin{Op::Begin, {}, {}, {}};
const Op kEnd{Op::End, {}, {}, {}};
const Op kClear{Op::Clear, {}, {}, {}};

struct Row {
  std::string name;
  std::vector<Op> ops;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A file's bytes in a store, cut into blocks of three bytes as Open's reads cut them anywhere.
LineStore StoreOf(std::string_view file, SplitOptions options = {}) {
  LineStore store(options);
  // A cut can fall inside a break: "one\r\ntwo\r\nthree" arrives as "one", "\r\nt", "wo\r", "\nth"
  // and "ree", and the second CR LF must still count as one break.
  for (std::size_t at = 0; at < file.size(); at += 3) store.AppendText(file.substr(at, 3));
  // Has to follow the last block. For an empty file the loop does nothing and this is the only
  // call.
  store.EndText();
  return store;
}

// Runs a row on both. After every operation the lines, the whole text, the byte count, the
// longest line and what Undo and Redo can do agree, the caret is where the reference puts it,
// and the change the model reports leaves everything outside it as it was.
void RunRow(const Row& row) {
  EditableText model;
  PlainText plain;
  for (std::size_t i = 0; i < row.ops.size(); ++i) {
    const Op& op = row.ops[i];
    SCOPED_TRACE("operation " + std::to_string(i));
    // Taken before the operation, since CheckChange needs the old text to tell whether everything
    // outside the reported range stayed.
    const std::string before = model.Text({}, model.End());
    // Both stay empty for Begin, End, Clear and Load, and for an Undo or Redo with nothing left to
    // do. The model and the reference must agree on that too.
    std::optional<Change> change;
    std::optional<Position> caret;
    switch (op.kind) {
      case Op::Replace:
        caret = plain.Replace(op.from, op.to, op.bytes);
        change = model.Replace(op.from, op.to, op.bytes);
        break;
      case Op::Undo:
        caret = plain.Undo();
        change = model.Undo();
        break;
      case Op::Redo:
        caret = plain.Redo();
        change = model.Redo();
        break;
      case Op::Begin:
        plain.BeginGroup();
        model.BeginGroup();
        break;
      case Op::End:
        plain.EndGroup();
        model.EndGroup();
        break;
      case Op::Clear:
        plain.Clear();
        model.Clear();
        break;
      case Op::Load:
        plain.Load(SplitReference(op.bytes));
        model.Load(StoreOf(op.bytes));
        break;
    }
    // ASSERT ends the row here, as after one mismatch the later steps would compare texts that
    // have already parted.
    ASSERT_EQ(fuzz::CompareText(model, plain), "") << "text " << test::ToHex(plain.Joined());
    ASSERT_EQ(change.has_value(), caret.has_value());
    if (change) {
      EXPECT_EQ(change->caret, *caret);
      ASSERT_EQ(fuzz::CheckChange(before, model, *change), "");
    }
  }
}

class EditsAgreeWithThePlainText : public ::testing::TestWithParam<Row> {};

TEST_P(EditsAgreeWithThePlainText, AfterEveryStep) { RunRow(GetParam()); }

// Gives the lines "ab", "cd" and "ef", the starting text that the positions in many rows count
// from.
const Op kThreeLines = Ins({0, 0}, "ab\r\ncd\r\nef");

// The rows about breaks rest on CR LF being one break, and a lone CR or a lone LF being one too.
// In the row with a CR and then an LF, the CR splits "ab" into "a" and "b", the first LF at (1, 0)
// joins that CR and leaves two lines, and the second LF finds a finished CR LF before it, so it
// adds an empty line between them.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditsAgreeWithThePlainText,
    ::testing::Values(
        Row{"typed into the empty text a line at a time",
            {Ins({0, 0}, "a"), Ins({0, 1}, "\r\n"), Ins({1, 0}, "b"), Ins({1, 1}, "\n")}},
        Row{"insertions at a line's start, inside it and at its end",
            {kThreeLines, Ins({1, 0}, "X"), Ins({1, 2}, "Y"), Ins({1, 4}, "Z")}},
        Row{"deletions inside a line, of its bytes and of the line",
            {kThreeLines, Del({1, 1}, {1, 2}), Del({1, 0}, {1, 1}), Del({0, 2}, {1, 0}),
             Del({0, 0}, {1, 0})}},
        Row{"a deletion across lines joins the first and the last",
            {kThreeLines, Del({0, 1}, {2, 1})}},
        Row{"breaks inserted as CR LF, as a lone CR and as a lone LF",
            {kThreeLines, Ins({1, 1}, "\r\n"), Ins({0, 1}, "\r"), Ins({4, 0}, "\n")}},
        Row{"a CR and then an LF just after it are one break",
            {Ins({0, 0}, "ab"), Ins({0, 1}, "\r"), Ins({1, 0}, "\n"), Ins({1, 0}, "\n")}},
        Row{"an LF and then a CR just before it are one break",
            {Ins({0, 0}, "ab"), Ins({0, 1}, "\n"), Ins({0, 1}, "\r"), Ins({0, 1}, "\r")}},
        Row{"new bytes ending in a CR join the LF after the line",
            {Ins({0, 0}, "a\nb"), Put({0, 0}, {0, 1}, "x\r")}},
        Row{"new bytes starting with an LF join the CR before the line",
            {Ins({0, 0}, "a\rb"), Put({1, 0}, {1, 1}, "\nc")}},
        Row{"removing what stands between a CR and an LF makes them one break",
            {Ins({0, 0}, "a\rX\nb"), Del({1, 0}, {1, 1}), Ins({0, 1}, "\rY"), Del({1, 0}, {1, 1})}},
        Row{"breaks kept among lines an earlier edit split off, and a CR joined there",
            {Ins({0, 0}, "a\rb\nc"), Put({2, 0}, {2, 1}, "C"), Ins({1, 0}, "\n"), Ins({0, 1}, "\r"),
             Ins({2, 1}, "\r")}},
        Row{"a lone CR kept by what an edit leaves of the lines before it, then joined",
            {Ins({0, 0}, "a\nb\nc\rd"), Put({3, 0}, {3, 1}, "D"), Ins({0, 1}, "x"),
             Ins({3, 0}, "\n")}},
        Row{"a CR before a CR LF and an LF after one are breaks of their own",
            {Ins({0, 0}, "a\r\nb"), Ins({0, 1}, "\r"), Ins({2, 0}, "\n"), Del({0, 1}, {2, 0})}},
        Row{"the first line and the last",
            {kThreeLines, Del({0, 0}, {0, 1}), Ins({0, 0}, "\n"), Ins({3, 2}, "\r\n"),
             Ins({4, 0}, "z"), Del({3, 2}, {4, 1})}},
        Row{"a text ending in a break has an empty last line until the break goes",
            {Ins({0, 0}, "a\r\n"), Ins({1, 0}, "\r"), Del({0, 1}, {2, 0})}},
        Row{"a lone CR at the text's end gets its LF",
            {Ins({0, 0}, "a\r"), Ins({1, 0}, "\n"), Ins({1, 0}, "\n")}},
        Row{"everything replaced, then emptied, then typed again",
            {kThreeLines, Put({0, 0}, {2, 2}, "new\rtext\n"), Put({0, 0}, {2, 0}, ""),
             Ins({0, 0}, "\n")}},
        Row{"a paste of every kind of break and NUL bytes inside a line",
            {kThreeLines, Ins({1, 1}, std::string("1\r\n2\r3\n4\0\x82\xA0\r\n\r\n5", 17)),
             Del({1, 1}, {6, 1})}},
        Row{"positions past a line's end and past the last line are held to the text",
            {kThreeLines, Ins({9, 9}, "x"), Put({0, 99}, {1, 99}, "y"), Del({5, 0}, {1, 1})}},
        Row{"a line longer than a store's chunk, broken and joined inside",
            {Ins({0, 0}, std::string(LineStore::kChunkBytes + 10, 'w')),
             Ins({0, LineStore::kChunkBytes / 2}, "\r\n"),
             Del({0, 50}, {1, LineStore::kChunkBytes / 2})}},
        Row{"a range given end first",
            {kThreeLines, Put({2, 1}, {0, 1}, "Q"), Put({0, 2}, {0, 1}, "R")}},
        Row{"a loaded text's breaks are CR LF: an LF after one is a line of its own",
            {LoadFile("one\rtwo\nthree"), Ins({1, 0}, "\n"), Ins({0, 3}, "\r"), Ins({2, 3}, "\n")}},
        Row{"edits in a loaded text, across loaded lines and at its ends",
            {LoadFile("one\r\ntwo\r\nthree\r\n"), Ins({1, 1}, "X\r\nY"), Del({0, 2}, {2, 1}),
             Ins({3, 0}, "end"), Del({0, 0}, {0, 1}), Put({1, 0}, {3, 3}, "")}},
        Row{"an empty file loads as one empty line", {LoadFile(""), Ins({0, 0}, "a")}}),
    test::ByRowName{});

class UndoAndRedoAgreeWithSnapshots : public ::testing::TestWithParam<Row> {};

TEST_P(UndoAndRedoAgreeWithSnapshots, AfterEveryStep) { RunRow(GetParam()); }

std::string ManyLines() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  return text;
}

// Going past either end is part of the test: after three edits, the fourth Undo and the fourth
// Redo must do nothing and report no change. Where Undo comes inside a group, "a" and "b" go
// together, then "c" and "d" form a new step, which is undone, redone and undone again, and the
// last Undo finds nothing. After Load inside a group, Undo takes back the "z" and stops at the
// loaded text.
INSTANTIATE_TEST_SUITE_P(
    Rows, UndoAndRedoAgreeWithSnapshots,
    ::testing::Values(Row{"each edit undone and done again, one step too many each way",
                          {Ins({0, 0}, "a"), Ins({0, 1}, "\r\nb"), Del({0, 0}, {0, 1}), kUndo,
                           kUndo, kUndo, kUndo, kRedo, kRedo, kRedo, kRedo}},
                      Row{"a new edit after Undo drops what Redo had",
                          {Ins({0, 0}, "a"), Ins({0, 1}, "b"), kUndo, Ins({0, 1}, "c"), kRedo,
                           kUndo, kUndo, kUndo, kRedo, kRedo}},
                      Row{"a group is one step",
                          {kThreeLines, kBegin, Ins({0, 0}, "x"), Ins({0, 1}, "y"),
                           Del({1, 0}, {2, 1}), kEnd, kUndo, kRedo, kUndo, kUndo}},
                      Row{"groups nest, the outer one counts",
                          {kBegin, kBegin, Ins({0, 0}, "a"), kEnd, Ins({0, 1}, "b"), kEnd,
                           Ins({0, 2}, "c"), kUndo, kUndo, kRedo, kRedo}},
                      Row{"Undo ends the step a group builds, the group goes on with a new one",
                          {kBegin, Ins({0, 0}, "a"), Ins({0, 1}, "b"), kUndo, Ins({0, 0}, "c"),
                           Ins({0, 1}, "d"), kEnd, kUndo, kRedo, kUndo, kUndo}},
                      Row{"a joined break comes apart and joins again",
                          {Ins({0, 0}, "ab"), Ins({0, 1}, "\r"), Ins({1, 0}, "\n"), kUndo,
                           Ins({1, 0}, "\n"), kUndo, kUndo, kRedo, kRedo, Ins({1, 0}, "\n")}},
                      Row{"a CR and an LF made one break both ways",
                          {Ins({0, 0}, "a\rX\nb"), Del({1, 0}, {1, 1}), kUndo, kRedo, kUndo, kUndo,
                           kRedo}},
                      Row{"a paste of many lines both ways",
                          {kThreeLines, Ins({1, 1}, ManyLines()), Del({2, 2}, {2000, 3}), kUndo,
                           kUndo, kRedo, kRedo, kUndo}},
                      Row{"Clear leaves nothing to undo or redo",
                          {Ins({0, 0}, "a"), Ins({0, 1}, "b"), kUndo, kClear, kUndo, kRedo,
                           Ins({0, 0}, "c"), kUndo}},
                      Row{"Load leaves nothing to undo or redo",
                          {Ins({0, 0}, "a"), kBegin, Ins({0, 1}, "b"), LoadFile("x\ny"), kUndo,
                           Ins({1, 0}, "z"), kEnd, kUndo, kRedo}}),
    test::ByRowName{});

// Exactly what a change reports, where the breaks it touches make that less than obvious.
struct ChangeRow {
  std::string name;
  std::string text;  // typed into the empty text first
  std::vector<Op> ops;
  // Written as from, to and caret, in positions of the text after the operation. From and to are
  // equal where no new text stands.
  Change change;  // of the last operation
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class ReportsTheChange : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ReportsTheChange, OfTheLastOperation) {
  const ChangeRow& row = GetParam();
  EditableText model;
  // This is an undo step too, so a row must not undo more than its own edits or it takes back its
  // starting text.
  model.Replace({}, {}, row.text);
  std::optional<Change> change;
  // Begin and End leave the last reported change in place. Clear and Load have no branch here, so
  // a row that used them would have them skipped without a word.
  for (const Op& op : row.ops) {
    if (op.kind == Op::Replace) change = model.Replace(op.from, op.to, op.bytes);
    if (op.kind == Op::Undo) change = model.Undo();
    if (op.kind == Op::Redo) change = model.Redo();
    if (op.kind == Op::Begin) model.BeginGroup();
    if (op.kind == Op::End) model.EndGroup();
  }
  ASSERT_TRUE(change);
  EXPECT_EQ(change->from, row.change.from);
  EXPECT_EQ(change->to, row.change.to);
  EXPECT_EQ(change->caret, row.change.caret);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReportsTheChange,
    ::testing::Values(
        ChangeRow{"a paste of two lines", "ab", {Ins({0, 1}, "X\r\nY")}, {{0, 1}, {1, 1}, {1, 1}}},
        ChangeRow{"its Undo", "ab", {Ins({0, 1}, "X\r\nY"), kUndo}, {{0, 1}, {0, 1}, {0, 1}}},
        ChangeRow{"a CR that joins the LF after the line: the caret goes past the break",
                  "a\nb",
                  {Ins({0, 1}, "\r")},
                  {{0, 1}, {0, 1}, {1, 0}}},
        ChangeRow{"an LF that joins the CR before the line",
                  "a\rb",
                  {Ins({1, 0}, "\n")},
                  {{1, 0}, {1, 0}, {1, 0}}},
        ChangeRow{"a CR and an LF made one break: the line between them is gone",
                  "a\rX\nb",
                  {Del({1, 0}, {1, 1})},
                  {{0, 1}, {0, 1}, {1, 0}}},
        ChangeRow{"its Undo: the line is back, the caret after it",
                  "a\rX\nb",
                  {Del({1, 0}, {1, 1}), kUndo},
                  {{0, 1}, {1, 1}, {1, 1}}},
        ChangeRow{"typing as one step, undone",
                  "xy",
                  {kBegin, Ins({0, 0}, "a"), Ins({0, 1}, "b"), Ins({0, 2}, "c"), kEnd, kUndo},
                  {{0, 0}, {0, 0}, {0, 0}}},
        ChangeRow{
            "typing as one step, done again",
            "xy",
            {kBegin, Ins({0, 0}, "a"), Ins({0, 1}, "b"), Ins({0, 2}, "c"), kEnd, kUndo, kRedo},
            {{0, 0}, {0, 3}, {0, 3}}},
        ChangeRow{
            "backspaces as one step, undone: the caret after what came back",
            "xyz",
            {kBegin, Del({0, 2}, {0, 3}), Del({0, 1}, {0, 2}), Del({0, 0}, {0, 1}), kEnd, kUndo},
            {{0, 0}, {0, 3}, {0, 3}}},
        ChangeRow{"one step in two places, undone: from the first to the last",
                  "x\ny\nz",
                  {kBegin, Ins({0, 0}, "A"), Ins({2, 0}, "B\r\nC"), kEnd, kUndo},
                  {{0, 0}, {2, 0}, {0, 0}}}),
    test::ByRowName{});

// A loaded line that no edit touched is read where the store put it, after edits before and
// after it, Undo and Redo; the lines of a paste are where the paste put them after Undo and Redo.
TEST(EditableText, UntouchedLinesAreNeverCopied) {
  LineStore store;
  for (int k = 0; k < 1000; ++k) store.AppendLine("line " + std::to_string(k));
  std::vector<const char*> at(1000);
  // The addresses are taken before the store is moved into the model, so the test also requires
  // that the move leave the bytes where they are.
  for (std::size_t k = 0; k < 1000; ++k) at[k] = store.Line(k).data();

  EditableText model;
  model.Load(std::move(store));
  // Line 700 goes, and line 701, which the range ends in, is written again; the lines after them
  // move up one.
  model.Replace({700, 0}, {701, 0}, "");
  model.Replace({500, 2}, {500, 2}, "a\nb\nc");  // line 500 becomes three
  model.Replace({10, 1}, {10, 1}, "x");
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (std::size_t k = 0; k < 1000; ++k) {
      if (k == 10 || k == 500 || k == 700 || k == 701) continue;
      const std::size_t now = k < 500 ? k : k < 700 ? k + 2 : k + 1;
      ASSERT_EQ(model.Line(now).data(), at[k]) << "line " << k;
    }
  };
  check("after the edits");
  const char* pasted = model.Line(501).data();
  ASSERT_EQ(model.Line(501), "b");
  model.Undo();
  model.Undo();
  model.Redo();
  model.Redo();
  check("after Undo and Redo");
  EXPECT_EQ(model.Line(501).data(), pasted);
}

// A snapshot (what Copy hands over) keeps the lines of its range as they were, through every
// later change of the text, and can be read on another thread.
TEST(EditableText, SnapshotKeepsItsLinesThroughEveryLaterChange) {
  EditableText model;
  model.Load(StoreOf("zero\none\ntwo\nthree\nfour\nfive"));
  model.Replace({1, 3}, {1, 3}, "-typed");
  model.Replace({3, 0}, {3, 0}, "new\nlines\n");
  Lines all;
  for (std::size_t i = 0; i < model.LineCount(); ++i) all.emplace_back(model.Line(i));
  // These are "one-typed", "two", "new", "lines" and "three", so the range has loaded, edited and
  // pasted text. They are copied into strings, which no later change of the model can alter.
  const Lines expected(all.begin() + 1, all.begin() + 6);
  const auto snapshot = model.Snapshot(1, 5);
  const auto read = [&snapshot] {
    Lines lines;
    for (std::size_t i = 0; i < snapshot->LineCount(); ++i) lines.emplace_back(snapshot->Line(i));
    return lines;
  };
  ASSERT_EQ(read(), expected);
  const std::function<void()> changes[] = {
      [&] {
        model.Replace({2, 0}, {4, 2}, "gone");
      },
      [&] { model.Undo(); },
      [&] {
        model.Replace({0, 0}, model.End(), std::string(100000, 'x'));
      },
      [&] { model.Clear(); },
      [&] { model.Load(StoreOf("other\ntext")); },
  };
  for (const auto& change : changes) {
    change();
    EXPECT_EQ(read(), expected);
  }
  Lines elsewhere;
  // The join comes before elsewhere is read, so the two threads never touch it at once, and the
  // comparison runs on the test's own thread.
  std::thread([&] { elsewhere = read(); }).join();
  EXPECT_EQ(elsewhere, expected);
  EXPECT_EQ(model.Snapshot(2, 0)->LineCount(), 0u);
}

// What Open and a drop give the input today: the store's lines, each as the editor shows it
// (SplitLoadedLines, SplitTextLines), and the one empty line of an empty editor for none.
TEST(EditableText, LoadGivesTheLinesTheEditorShows) {
  const std::string files[] = {
      "",      "a",        "a\r\n",      "a\rb\nc\r\n\r\n",
      "\n",    "\r\r\n\n", "no break\r", std::string("a\0b\r\n\0", 7),
      "x\n\r",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(test::ToHex(file));
    EditableText opened;
    opened.Load(StoreOf(file));
    std::vector<Bytes> shown = SplitLoadedLines(file);
    // The splitter can return no lines, but the model holds at least one empty line, so the
    // expected list gets it too.
    if (shown.empty()) shown.emplace_back();
    ASSERT_EQ(opened.LineCount(), shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(opened.Line(k), shown[k]);
    EXPECT_EQ(opened.Text({}, opened.End()), JoinLines(shown));

    EditableText dropped;
    // A dropped text differs from an opened one only in the store's options. With these its lines
    // must match SplitTextLines instead of SplitLoadedLines.
    dropped.Load(StoreOf(file, {FinalBreak::EndsLastLine, true}));
    shown = SplitTextLines(file);
    if (shown.empty()) shown.emplace_back();
    ASSERT_EQ(dropped.LineCount(), shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(dropped.Line(k), shown[k]);
  }
}

// Text of a range of any size comes in parts no larger than the bound, a longer line alone and
// not copied, and the parts joined are the text.
TEST(EditableText, TextComesInBoundedParts) {
  std::string typed;
  for (int i = 0; i < 20000; ++i) typed += "line " + std::to_string(i) + "\n";
  typed += std::string(EditableText::kTextPartBytes * 3, 'L') + "\r\nafter";
  EditableText model;
  PlainText plain;
  model.Replace({}, {}, typed);
  plain.Replace({}, {}, typed);
  const std::string_view longLine = model.Line(20000);
  ASSERT_EQ(longLine.size(), EditableText::kTextPartBytes * 3);

  for (const Position from : {Position{0, 0}, Position{3, 2}}) {
    // Each end treats the long line differently: the text's end takes it whole, (20000, 10) takes
    // its first ten bytes, and (19999, 3) stops on the line before it.
    for (const Position to : {model.End(), Position{20000, 10}, Position{19999, 3}}) {
      std::string joined;
      std::size_t longest = 0;
      bool longLineUncopied = false;
      model.Text(from, to, [&](std::string_view part) {
        ASSERT_FALSE(part.empty());
        // A part above the bound counts as right only if it is the whole long line read in place,
        // which address and size together show.
        if (part.size() > EditableText::kTextPartBytes) {
          longLineUncopied = part.data() == longLine.data() && part.size() == longLine.size();
        } else {
          longest = std::max(longest, part.size());
        }
        joined += part;
      });
      EXPECT_EQ(joined, plain.Text(from, to));
      EXPECT_EQ(longLineUncopied, to == model.End()) << "the long line is whole only to the end";
      EXPECT_LE(longest, EditableText::kTextPartBytes);
    }
  }
  // The text was typed with LF breaks, but Text joins the lines with CR LF.
  EXPECT_EQ(model.Text({2, 1}, {4, 2}), "ine 2\r\nline 3\r\nli");
  EXPECT_EQ(model.Text({4, 2}, {2, 1}), "ine 2\r\nline 3\r\nli") << "the ends in either order";
}

// An edit may insert the text's own bytes, a view of one of its lines, also while the store the
// lines go to grows into new chunks.
TEST(EditableText, InsertsItsOwnLines) {
  EditableText model;
  model.Replace({}, {}, std::string(100000, 'a') + "\nb");
  for (int i = 0; i < 4; ++i) {
    const Position end = model.End();
    model.Replace(end, end, "\n");
    // End is asked for again because the break moved it: the position held in end now closes the
    // line before.
    model.Replace(model.End(), model.End(), model.Line(0));
  }
  ASSERT_EQ(model.LineCount(), 6u);
  EXPECT_EQ(model.Line(1), "b");
  for (std::size_t k : {2u, 3u, 4u, 5u}) EXPECT_EQ(model.Line(k), std::string(100000, 'a'));
}

// The longest line is never underestimated: shortening it leaves an upper bound, said to be
// one, until the lines are measured; a line as long as the bound makes it exact again.
TEST(EditableText, LongestLineIsAnUpperBoundUntilMeasured) {
  EditableText model;
  model.Replace({}, {}, "aaaa\nbb\ncc");
  EXPECT_EQ(model.LongestLine(), 4u);
  EXPECT_TRUE(model.LongestIsExact());
  // Cuts "aaaa" to "a". The longest line now has 2 bytes, but only a look at the other lines would
  // tell, so 4 stays as the bound.
  model.Replace({0, 1}, {0, 4}, "");
  EXPECT_EQ(model.LongestLine(), 4u);
  EXPECT_FALSE(model.LongestIsExact());
  model.MeasureLongest();
  EXPECT_EQ(model.LongestLine(), 2u);
  EXPECT_TRUE(model.LongestIsExact());
  model.Replace({2, 0}, {2, 2}, "");  // another line of the longest length goes: no telling
  EXPECT_EQ(model.LongestLine(), 2u);
  EXPECT_FALSE(model.LongestIsExact());
  model.Undo();
  EXPECT_TRUE(model.LongestIsExact()) << "the line as long as the bound is back";
  // Brings back "aaaa", which is longer than the bound of 2, so the bound rises to 4 and is exact.
  model.Undo();
  EXPECT_EQ(model.LongestLine(), 4u);
  EXPECT_TRUE(model.LongestIsExact());
  model.Replace({1, 0}, {1, 0}, "12345");
  EXPECT_EQ(model.LongestLine(), 7u);
  EXPECT_TRUE(model.LongestIsExact());
}

// The view learns of every change from the revision, a break that only joined another
// included; what changes nothing leaves it.
TEST(EditableText, RevisionChangesWithEveryChangeAndOnlyThen) {
  EditableText model;
  std::uint64_t last = model.Revision();
  // Each call compares with the revision the call before it saw and then remembers the new one, so
  // it answers only for the operations in between.
  const auto changed = [&] {
    const bool yes = model.Revision() != last;
    last = model.Revision();
    return yes;
  };
  model.Replace({0, 0}, {0, 0}, "");
  EXPECT_FALSE(changed()) << "an empty Replace";
  EXPECT_FALSE(model.CanUndo());
  EXPECT_FALSE(model.Undo());
  EXPECT_FALSE(changed()) << "Undo with nothing to undo";
  model.Replace({0, 0}, {0, 0}, "a\rb");
  EXPECT_TRUE(changed());
  model.Replace({1, 0}, {1, 0}, "\n");  // the lines stay "a" and "b"
  EXPECT_TRUE(changed()) << "a CR that got its LF";
  model.BeginGroup();
  model.EndGroup();
  model.MeasureLongest();
  EXPECT_FALSE(changed()) << "a group without edits and a measure";
  // The group without edits left no step, so this takes back the LF and the break is a lone CR
  // again. The lines look the same, yet the revision must move.
  model.Undo();
  EXPECT_TRUE(changed());
  model.Redo();
  EXPECT_TRUE(changed());
  EXPECT_FALSE(model.Redo());
  EXPECT_FALSE(changed());
  model.Load(StoreOf("x"));
  EXPECT_TRUE(changed());
  model.Clear();
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace quelbrin::text
