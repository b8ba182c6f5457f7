#pragma once
// A pane's lines: their bytes (code page 932) in chunks and where each line ends, so that any
// line is found by number at once and the store grows without moving what it holds. The store
// only appends, and its chunks and pages of line ends are shared with its snapshots, which
// keep them after Clear: a snapshot costs a pointer per chunk and page, and never changes.
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "text/line_source.h"
#include "text/line_splitter.h"

namespace quelbrin::text {

class LineStore final : public LineSource {
 public:
  // Bytes of the largest chunk; the first chunks are smaller, so a few lines cost little.
  static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;

  // `split` is how AppendText splits; AppendLine takes lines already split.
  explicit LineStore(SplitOptions split = {});
  LineStore(LineStore&&) noexcept = default;
  LineStore& operator=(LineStore&&) noexcept = default;

  std::size_t LineCount() const override { return lines_; }
  // The view stays valid until Clear: what the store holds never moves.
  std::string_view Line(std::size_t index) const override;
  // Bytes of every line, without breaks; the line still open not included.
  std::size_t ByteCount() const { return bytes_; }
  // The longest line in bytes, the line still open included.
  std::size_t LongestLine() const { return longest_ > open_ ? longest_ : open_; }

  // One whole line (text still open in a line would go on with it: end the text first).
  void AppendLine(std::string_view line);
  // Bytes of the line still open, taken as they are: a CR or LF in them is no break. A line
  // made of parts is ended by AppendLine with its last part, which may be empty.
  void AppendToLine(std::string_view part) { AppendOpen(part); }
  // Text cut anywhere, split as the options given at construction say.
  void AppendText(std::string_view block);
  // The text has ended: its last line counts as the options say.
  void EndText();
  // Forgets every line and gives back the memory that no snapshot holds.
  void Clear();

  // Shares the chunks and pages that hold the lines.
  std::shared_ptr<const LineSource> Snapshot(std::size_t first, std::size_t count) const override;

 private:
  struct FreeBytes {
    void operator()(char* bytes) const noexcept;
  };
  struct Chunk {
    std::shared_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  // Each line's end: its chunk in the high bits, the offset in it in the low bits. A line
  // starts where the line before it ends, or at 0 when that one lies in another chunk.
  static constexpr unsigned kOffsetBits = 40;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
  // The ends are kept in pages, so that they too grow without being copied.
  static constexpr unsigned kPageBits = 12;
  static constexpr std::size_t kPageLines = std::size_t{1} << kPageBits;

  std::uint64_t End(std::size_t index) const {
    return pages_[index >> kPageBits][index & (kPageLines - 1)];
  }
  // Line `index` of lines whose ends `end` gives by number, in chunks `chunk` gives by number:
  // the store's own, or a snapshot's.
  template <typename EndOf, typename ChunkOf>
  static std::string_view LineFrom(std::size_t index, EndOf end, ChunkOf chunk);
  class Shared;
  // Adds bytes to the line still open.
  void AppendOpen(std::string_view bytes);
  // Ends the line still open.
  void CloseLine();
  // Room for `bytes` more of the open line, moving the open line to a new chunk if needed.
  void MakeRoom(std::size_t bytes);
  // A chunk of at least `capacity` bytes, its pages faulted in first if `faultIn`.
  static Chunk AllocateChunk(std::size_t capacity, bool faultIn);
  // A chunk of at least `capacity` bytes; of the largest size, the one made ready meanwhile.
  Chunk NewChunk(std::size_t capacity);

  std::vector<Chunk> chunks_;
  // Once the store fills chunks of the largest size, the next one is allocated and its pages
  // faulted in on another thread while this one fills.
  std::future<Chunk> nextChunk_;
  std::vector<std::shared_ptr<std::uint64_t[]>> pages_;
  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
  std::size_t open_ = 0;  // bytes of the open line, at the end of the last chunk
  std::size_t longest_ = 0;
  LineSplitter splitter_;
};

}  // namespace quelbrin::text
