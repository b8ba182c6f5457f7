#pragma once
// The one line-break rule of the program: CR LF, a lone CR or a lone LF ends a line. Every
// other byte, NUL included, belongs to its line.
#include <cstddef>
#include <string_view>

namespace quelbrin::text {

// The first CR or LF at or after `from` in `data`, or data.size().
std::size_t FindBreak(std::string_view data, std::size_t from = 0) noexcept;

// Where the line after the break at `at` starts (past an LF that follows a CR).
inline std::size_t SkipBreak(std::string_view data, std::size_t at) noexcept {
  return at + (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n' ? 2 : 1);
}

// Just past the last break in `data`, or 0 when it holds none.
std::size_t LastBreakEnd(std::string_view data) noexcept;

// Where the lines of `data` known to be whole end when more bytes may follow: just past the
// last break, except that a CR at the very end may still get its LF.
std::size_t WholeLinesEnd(std::string_view data) noexcept;

// How many breaks `data` holds (CR LF counts once).
std::size_t CountBreaks(std::string_view data) noexcept;

// The longest line of `data`, in bytes.
std::size_t LongestLine(std::string_view data) noexcept;

// The lines of bytes held whole in memory, one at a time in order, without their breaks.
class LineReader {
 public:
  explicit LineReader(std::string_view data) noexcept : data_(data) {}
  // The next line that a break ends; false once no break is left.
  bool Next(std::string_view& line) noexcept {
    const std::size_t brk = FindBreak(data_, pos_);
    if (brk == data_.size()) return false;
    line = data_.substr(pos_, brk - pos_);
    pos_ = SkipBreak(data_, brk);
    return true;
  }
  // The bytes after the last break that Next passed.
  std::string_view Rest() const noexcept { return data_.substr(pos_); }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// What the text after its last break is, once the text has ended.
enum class FinalBreak {
  StartsEmptyLine,  // a break at the very end is followed by one more, empty, line (a file)
  EndsLastLine,     // a break at the very end only ends the last line (a dropped text)
};

struct SplitOptions {
  FinalBreak finalBreak = FinalBreak::StartsEmptyLine;
  bool endAtNul = false;  // the text ends at its first NUL byte
};

// Splits text that comes in blocks, cut anywhere: a CR that ends one block and an LF that
// starts the next are one break. The bytes are not kept; each block's share of a line goes to
// the caller as a piece: `piece(bytes, ends)`, where `ends` says that a break follows it.
// A text without bytes has no lines.
class LineSplitter {
 public:
  explicit LineSplitter(SplitOptions options = {}) noexcept : options_(options) {}

  template <typename Piece>
  void Feed(std::string_view block, Piece&& piece);
  // The text has ended; the splitter is ready for another.
  template <typename Piece>
  void Finish(Piece&& piece);

  // Bytes of the line still open (not yet ended by a break).
  std::size_t OpenBytes() const noexcept { return open_; }
  const SplitOptions& Options() const noexcept { return options_; }
  // Forgets the text so far.
  void Reset() noexcept { *this = LineSplitter(options_); }

 private:
  // Cuts `block` at its first NUL when the text ends there; false when nothing is left.
  bool Admit(std::string_view& block) noexcept;

  SplitOptions options_;
  std::size_t open_ = 0;
  bool afterCr_ = false;  // the last block ended in CR
  bool any_ = false;      // a byte has come
  bool ended_ = false;    // a NUL ended the text
};

template <typename Piece>
void LineSplitter::Feed(std::string_view block, Piece&& piece) {
  if (!Admit(block)) return;
  std::size_t pos = afterCr_ && block[0] == '\n' ? 1 : 0;
  afterCr_ = false;
  for (;;) {
    const std::size_t brk = FindBreak(block, pos);
    if (brk == block.size()) break;
    piece(block.substr(pos, brk - pos), true);
    open_ = 0;
    afterCr_ = block[brk] == '\r' && brk + 1 == block.size();
    pos = SkipBreak(block, brk);
  }
  if (pos < block.size()) {
    piece(block.substr(pos), false);
    open_ += block.size() - pos;
  }
}

template <typename Piece>
void LineSplitter::Finish(Piece&& piece) {
  // With bytes come and none open, the text ended in a break.
  if (any_ && (open_ > 0 || options_.finalBreak == FinalBreak::StartsEmptyLine)) {
    piece(std::string_view(), true);
  }
  Reset();
}

}  // namespace quelbrin::text
