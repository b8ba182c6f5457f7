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
  // Each line's end is its offset in its chunk, 4 bytes a line: the chunk is not kept per
  // line but found from the page's first line and the chunks' first lines, as a chunk holds
  // thousands of lines. A line starts where the line before it ends, or at 0 when it is the
  // first of its chunk. Offsets fit 32 bits as no chunk is larger than kMaxChunkBytes.
  static constexpr std::size_t kMaxChunkBytes = (std::size_t{1} << 32) - (std::size_t{2} << 20);
  static constexpr std::size_t kNoLine = SIZE_MAX;
  // The ends are kept in pages, so that they too grow without being copied.
  static constexpr unsigned kPageBits = 12;
  static constexpr std::size_t kPageLines = std::size_t{1} << kPageBits;

  // Line `index` of lines laid out as `layout` says: the store's own, or a snapshot's.
  template <typename Layout>
  static std::string_view LineFrom(std::size_t index, const Layout& layout);
  struct OwnLayout;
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
  // For each chunk, the first line that may end in it (the lines before ended in chunks before
  // it), then one past any line, so that the chunk after the last needs no test.
  std::vector<std::size_t> firstLines_{kNoLine};
  // Once the store fills chunks of the largest size, the next one is allocated and its pages
  // faulted in on another thread while this one fills.
  std::future<Chunk> nextChunk_;
  std::vector<std::shared_ptr<std::uint32_t[]>> pages_;
  // The chunk of each page's first line, where the search for a line's chunk begins.
  std::vector<std::uint32_t> pageChunks_;
  std::size_t lines_ = 0;
  std::size_t bytes_ = 0;
  std::size_t open_ = 0;  // bytes of the open line, at the end of the last chunk
  std::size_t longest_ = 0;
  LineSplitter splitter_;
};

}  // namespace quelbrin::text
