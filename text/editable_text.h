#pragma once
// The input pane's text as an editor holds it, without Qt: code page 932 lines (any byte, NUL
// included; a line never holds its break) kept as a table of pieces over two stores whose lines
// never change or move, the lines a file's Open read and the lines edits added. An edit costs
// the lines it touches, never the text, and each step of the history is a few pieces both ways.
//
// The text always has a line: the empty text is one empty line, and a text that ends in a break
// has an empty last line, as in an editor (FinalBreak::StartsEmptyLine).
//
// Breaks follow the one rule of line_splitter: CR LF, a lone CR or a lone LF. Each break keeps
// which of them it was written as, only so that a CR and an LF that come to stand next to each
// other, by two edits or by removing what stood between them, join into one break as the
// splitter would join them in one text. Text gives every break as CR LF; a loaded text's breaks
// count as CR LF, since the store does not keep what they were.
//
// Lines are as long as they come: the model takes any length (a line longer than a store's chunk
// gets a chunk of its own), and line numbers and counts are std::size_t. The window's limit on a
// line (kMaxWindowLineBytes in text/input_limits.h) is for the view to hold an edit to. An edit
// rewrites the lines it touches whole, so typing into a line adds that line's bytes to the store of
// added lines each time: cheap within that limit. The added store only grows until Load or Clear,
// also by the lines of steps Redo dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_source.h"
#include "text/line_store.h"

namespace quelbrin::text {

class EditableText final : public LineSource {
 public:
  // A place between two bytes: a line and a byte offset in it, 0 to the line's length. A
  // position given past a line's end is held to its end, one past the last line to the text's
  // end. Offsets count bytes: whether one falls inside a double-byte character is the view's
  // concern.
  struct Position {
    std::size_t line = 0;
    std::size_t offset = 0;
    friend bool operator==(const Position&, const Position&) = default;
    friend auto operator<=>(const Position&, const Position&) = default;
  };

  // What a change did: the text from `from` to `to` is new, everything before `from` and after
  // `to` is as it was (as Text gives it; the lines after `to` may have other numbers), and
  // `caret` is where the caret goes.
  struct Change {
    Position from;
    Position to;
    Position caret;
  };

  // The empty text: one empty line.
  EditableText();
  EditableText(EditableText&&) noexcept = default;
  EditableText& operator=(EditableText&&) noexcept = default;

  std::size_t LineCount() const override { return starts_.back(); }
  // Shares the stores' lines and copies only the pieces: a selection of any size costs the
  // table of pieces, and the lines stay readable after any edit, Load or Clear.
  std::shared_ptr<const LineSource> Snapshot(std::size_t first, std::size_t count) const override;
  // The view stays valid until the text is loaded or cleared: edits add lines, never change one.
  std::string_view Line(std::size_t index) const override;
  // Just past the last byte of the last line.
  Position End() const;

  // Bytes of every line, without breaks (Text of the whole adds 2 a break).
  std::size_t ByteCount() const { return bytes_; }
  // The longest line in bytes: an upper bound, exact (LongestIsExact) after Load and Clear and
  // after every change that adds a line at least as long. When the longest line is shortened or
  // removed the bound stays until MeasureLongest, which reads every line, corrects it.
  std::size_t LongestLine() const { return longest_; }
  bool LongestIsExact() const { return longestExact_; }
  void MeasureLongest();
  // Changes with every change of the text: an edit, Undo, Redo, Load and Clear.
  std::uint64_t Revision() const { return revision_; }

  // Replaces everything with `lines` (a file's Open, a drop), moved in and never copied; the
  // history is cleared. The lines are the store's lines as they are, split as Open or a drop
  // split them (SplitLoadedLines, SplitTextLines); a store without lines (an empty file) gives
  // the one empty line. A line still open in the store does not count: end its
  // text first.
  void Load(LineStore&& lines);
  // The empty text, the history cleared. To empty the text as a step that Undo takes back,
  // Replace everything instead: Replace({}, End(), {}).
  void Clear();

  // Replaces the bytes from `from` to `to` (either may come first) with `bytes`, which may hold
  // breaks and may be a view of the text's own lines. An insertion has from == to, a deletion no
  // bytes; both empty change nothing and make no step. Every other Replace is one step of the
  // history (merged with the steps before it inside a group). `caret` is the position just after
  // the inserted bytes; after a CR that joined an LF, the start of the line after their break.
  Change Replace(Position from, Position to, std::string_view bytes);

  // The bytes from `from` to `to`, CR LF between lines, handed to `sink` in parts of at most
  // kTextPartBytes without joining the whole, for Copy, a drag and Save As of any size; a line
  // that long goes out alone, uncopied. `sink` is never called with no bytes.
  static constexpr std::size_t kTextPartBytes = std::size_t{64} << 10;
  using Sink = std::function<void(std::string_view)>;
  void Text(Position from, Position to, const Sink& sink) const;
  // The same joined, for ranges small enough to hold twice.
  std::string Text(Position from, Position to) const;

  // Replaces between BeginGroup and EndGroup (nested, counted) are one step, as typing is.
  // Undo and Redo end the step being built: the group's next Replace starts another.
  void BeginGroup();
  void EndGroup();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < history_.size(); }
  // Undo puts the text back as it was before the last step, Redo makes it again; nothing when
  // there is no step to take. The caret goes to the end of what Undo put back, and after Redo to
  // where it was after the step's last Replace. A new step after Undo drops the steps Redo had.
  std::optional<Change> Undo();
  std::optional<Change> Redo();
  // Drops the steps Redo would take, as a new step would: for a step taken back that is not
  // to be offered again.
  void ForgetRedo() { history_.resize(done_); }

 private:
  enum class Break : std::uint8_t { CrLf, Cr, Lf };
  // A run of lines of one store: lines `first` to `first + count - 1` of the loaded store or of
  // the added one. `last` is the break after the run's last line; the breaks between its lines
  // are the store's (CR LF for the loaded store, breaks_ for the added one).
  struct Piece {
    std::size_t first = 0;
    std::size_t count = 0;
    bool added = false;
    Break last = Break::CrLf;
  };
  // One Replace, both ways: at piece `at`, `pieces[0, removedCount)` were replaced by the rest.
  // As Change gives it, the step made the old text's [from, oldEnd) into the new text's
  // [from, newEnd); the lines it removed had `removedBytes` in all, the longest
  // `removedLongest`, and the lines it added likewise.
  struct Step {
    std::size_t at = 0;
    std::vector<Piece> pieces;
    std::size_t removedCount = 0;
    Position from;
    Position oldEnd;
    Position newEnd;
    Position oldCaret;  // the end of what was replaced
    Position newCaret;  // just after what was inserted
    std::size_t removedBytes = 0;
    std::size_t removedLongest = 0;
    std::size_t insertedBytes = 0;
    std::size_t insertedLongest = 0;
  };
  class Splitter;
  class Shared;

  std::size_t PieceOf(std::size_t line) const;
  const LineStore& StoreOf(const Piece& piece) const { return piece.added ? added_ : loaded_; }
  Break BreakAfter(std::size_t line) const;
  Position Held(Position at) const;
  // Calls `each(line)` for lines `first` to `end - 1`.
  template <typename Each>
  void ForEachLine(std::size_t first, std::size_t end, Each&& each) const;
  // Replaces `remove` pieces at `at` with `insert` and brings the line numbers up to date.
  void Splice(std::size_t at, std::size_t remove, const Piece* insert, std::size_t count);
  // Takes a step forward (Redo) or back (Undo).
  void Apply(const Step& step, bool forward);
  void Account(std::size_t goneBytes, std::size_t goneLongest, std::size_t newBytes,
               std::size_t newLongest);
  void Record(Step step);
  void Reset();

  LineStore loaded_;
  LineStore added_;
  std::vector<Break> breaks_;  // the break after each line of added_
  std::vector<Piece> pieces_;
  std::vector<std::size_t> starts_;  // the first line of each piece, then the line count
  std::size_t bytes_ = 0;
  std::size_t longest_ = 0;
  bool longestExact_ = true;
  std::uint64_t revision_ = 0;
  // Each entry of the history is one step for Undo: the Replaces it took, in order.
  std::vector<std::vector<Step>> history_;
  std::size_t done_ = 0;  // entries before this one are done, the rest undone
  int groupDepth_ = 0;
  bool groupOpen_ = false;  // the group's Replaces go into the last entry
};

}  // namespace quelbrin::text
