#include "text/line_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace quelbrin::text {
namespace {

constexpr std::size_t kFirstChunkBytes = std::size_t{64} << 10;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace

LineStore::LineStore(SplitOptions split) : splitter_(split) {}

void LineStore::FreeBytes::operator()(char* bytes) const noexcept { std::free(bytes); }

// The store's own lines.
struct LineStore::OwnLayout {
  const LineStore& store;
  std::uint32_t End(std::size_t k) const {
    return store.pages_[k >> kPageBits][k & (kPageLines - 1)];
  }
  // The chunk of the first line of line k's page.
  std::size_t PageChunk(std::size_t k) const { return store.pageChunks_[k >> kPageBits]; }
  std::size_t ChunkCount() const { return store.chunks_.size(); }
  // Up to ChunkCount(), which gives kNoLine.
  std::size_t FirstLine(std::size_t c) const { return store.firstLines_[c]; }
  const char* Bytes(std::size_t c) const { return store.chunks_[c].bytes.get(); }
};

namespace {

// The chunk line `index` ends in, known to be `c` or after it: the last whose first line is
// not after the line. A page of short lines spans one chunk or two; only pages of long lines
// span more, and those are searched by halves. Out of line, as it is seldom needed and a read
// of a line should wait for nothing but its end and its bytes.
template <typename Layout>
[[gnu::noinline]] std::size_t LaterChunk(std::size_t index, std::size_t c, const Layout& layout) {
  for (int step = 0; step < 4; ++step) {
    if (layout.FirstLine(c + 1) > index) return c;
    ++c;
  }
  std::size_t low = c + 1;
  std::size_t high = layout.ChunkCount();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (layout.FirstLine(middle) <= index) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low - 1;
}

// Where the page's lines go on into the next chunk, which of the two a line is in is added,
// not branched on: reads at random would guess wrong at every other line of such a page, and
// each wrong guess throws away the reads of the lines after it already under way.
template <typename Layout>
std::size_t ChunkOf(std::size_t index, const Layout& layout) {
  std::size_t c = layout.PageChunk(index);
  c += layout.FirstLine(c + 1) <= index ? 1 : 0;
  if (layout.FirstLine(c + 1) <= index) [[unlikely]] {
    return LaterChunk(index, c + 1, layout);
  }
  return c;
}

}  // namespace

template <typename Layout>
std::string_view LineStore::LineFrom(std::size_t index, const Layout& layout) {
  if (layout.ChunkCount() == 0) return {};  // only empty lines so far
  // Both ends first: they are where a read waits, and mostly on one cache line.
  const std::uint32_t end = layout.End(index);
  const std::uint32_t before = index > 0 ? layout.End(index - 1) : 0;
  const std::size_t c = ChunkOf(index, layout);
  const std::uint32_t begin = layout.FirstLine(c) == index ? 0 : before;
  if (end == begin) return {};
  return {layout.Bytes(c) + begin, std::size_t{end} - begin};
}

std::string_view LineStore::Line(std::size_t index) const {
  return LineFrom(index, OwnLayout{*this});
}

// Lines of a store, as they were: the chunks and pages that hold them, shared. The store only
// writes past them (its last page and chunk go on filling), so another thread may read them
// while it does.
class LineStore::Shared final : public LineSource {
 public:
  Shared(const LineStore& store, std::size_t first, std::size_t count)
      : first_(first), count_(count) {
    if (count == 0 || store.chunks_.empty()) return;
    const std::size_t last = first + count - 1;
    // The line before the first tells where the first starts.
    firstPage_ = (first > 0 ? first - 1 : 0) >> kPageBits;
    const std::size_t endPage = (last >> kPageBits) + 1;
    pages_.assign(store.pages_.begin() + static_cast<std::ptrdiff_t>(firstPage_),
                  store.pages_.begin() + static_cast<std::ptrdiff_t>(endPage));
    const OwnLayout own{store};
    firstChunk_ = ChunkOf(first, own);
    const std::size_t endChunk = ChunkOf(last, own) + 1;
    for (std::size_t c = firstChunk_; c < endChunk; ++c) {
      chunks_.push_back(store.chunks_[c].bytes);
      firstLines_.push_back(store.firstLines_[c]);
    }
    firstLines_.push_back(kNoLine);
    // A page may begin in a chunk before the first line's; its lines here are in that one or
    // after it.
    for (std::size_t p = firstPage_; p < endPage; ++p) {
      pageChunks_.push_back(std::max<std::size_t>(store.pageChunks_[p], firstChunk_) - firstChunk_);
    }
  }
  std::size_t LineCount() const override { return count_; }
  std::string_view Line(std::size_t index) const override {
    // Numbered as in the store, so that the first line finds where the one before it ended.
    return LineFrom(first_ + index, *this);
  }

  std::uint32_t End(std::size_t k) const {
    return pages_[(k >> kPageBits) - firstPage_][k & (kPageLines - 1)];
  }
  std::size_t PageChunk(std::size_t k) const { return pageChunks_[(k >> kPageBits) - firstPage_]; }
  std::size_t ChunkCount() const { return chunks_.size(); }
  std::size_t FirstLine(std::size_t c) const { return firstLines_[c]; }
  const char* Bytes(std::size_t c) const { return chunks_[c].get(); }

 private:
  std::size_t first_;
  std::size_t count_;
  std::size_t firstPage_ = 0;
  std::size_t firstChunk_ = 0;
  std::vector<std::shared_ptr<const std::uint32_t[]>> pages_;
  std::vector<std::size_t> pageChunks_;
  std::vector<std::shared_ptr<const char[]>> chunks_;
  std::vector<std::size_t> firstLines_;  // as the store's, from firstChunk_
};

std::shared_ptr<const LineSource> LineStore::Snapshot(std::size_t first, std::size_t count) const {
  return std::make_shared<Shared>(*this, first, count);
}

// Large chunks are asked to sit on huge pages: filling a chunk then takes one page fault per
// 2 MiB instead of one per 4 KiB, and those faults were a quarter of a run's time in the window.
// Where the system keeps no huge pages the hint changes nothing.
LineStore::Chunk LineStore::AllocateChunk(std::size_t capacity, bool faultIn) {
  void* bytes = nullptr;
  if (capacity < kHugePageBytes) {
    bytes = std::malloc(capacity);
  } else {
    capacity = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    bytes = std::aligned_alloc(kHugePageBytes, capacity);
#ifdef MADV_HUGEPAGE
    if (bytes) madvise(bytes, capacity, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // Faults the pages in without writing them.
    if (bytes && faultIn) madvise(bytes, capacity, MADV_POPULATE_WRITE);
#endif
  }
  if (!bytes) throw std::bad_alloc();
  Chunk chunk;
  chunk.bytes = std::shared_ptr<char[]>(static_cast<char*>(bytes), FreeBytes());
  chunk.capacity = capacity;
  return chunk;
}

LineStore::Chunk LineStore::NewChunk(std::size_t capacity) {
  if (capacity != kChunkBytes) return AllocateChunk(capacity, false);
  Chunk chunk = nextChunk_.valid() ? nextChunk_.get() : AllocateChunk(capacity, false);
  try {
    nextChunk_ = std::async(std::launch::async, [] { return AllocateChunk(kChunkBytes, true); });
  } catch (const std::system_error&) {
    // No thread to spare: the next chunk is allocated when it is needed.
  }
  return chunk;
}

void LineStore::MakeRoom(std::size_t bytes) {
  if (!chunks_.empty() && chunks_.back().capacity - chunks_.back().size >= bytes) return;
  const std::size_t need = open_ + bytes;
  // Chunks double up to the largest size; a longer line gets a chunk of its own, twice what
  // it needs so far, so that a line growing in many blocks is moved only now and then.
  std::size_t capacity =
      chunks_.empty() ? kFirstChunkBytes : std::min(2 * chunks_.back().capacity, kChunkBytes);
  // Offsets in a chunk are 32 bits.
  if (need > kMaxChunkBytes) throw std::bad_alloc();
  if (need > capacity) capacity = std::min(2 * need, kMaxChunkBytes);
  Chunk chunk = NewChunk(capacity);
  if (open_ > 0) {
    const Chunk& last = chunks_.back();
    std::memcpy(chunk.bytes.get(), last.bytes.get() + last.size - open_, open_);
    chunk.size = open_;
  }
  // A store moved from has lost its end of the first lines too.
  if (firstLines_.empty()) firstLines_.push_back(kNoLine);
  firstLines_.push_back(kNoLine);
  try {
    chunks_.push_back(std::move(chunk));
  } catch (...) {
    firstLines_.pop_back();
    throw;
  }
  // The open line moves along; the chunk it leaves keeps the lines before it.
  if (open_ > 0) chunks_[chunks_.size() - 2].size -= open_;
  firstLines_[chunks_.size() - 1] = chunks_.size() == 1 ? 0 : lines_;
}

void LineStore::AppendOpen(std::string_view bytes) {
  if (bytes.empty()) return;
  MakeRoom(bytes.size());
  Chunk& chunk = chunks_.back();
  std::memcpy(chunk.bytes.get() + chunk.size, bytes.data(), bytes.size());
  chunk.size += bytes.size();
  open_ += bytes.size();
}

void LineStore::CloseLine() {
  if (lines_ >> kPageBits == pages_.size()) {
    pages_.push_back(std::make_shared_for_overwrite<std::uint32_t[]>(kPageLines));
    try {
      pageChunks_.push_back(chunks_.empty() ? 0 : static_cast<std::uint32_t>(chunks_.size() - 1));
    } catch (...) {
      pages_.pop_back();
      throw;
    }
  }
  pages_[lines_ >> kPageBits][lines_ & (kPageLines - 1)] =
      chunks_.empty() ? 0 : static_cast<std::uint32_t>(chunks_.back().size);
  ++lines_;
  bytes_ += open_;
  longest_ = std::max(longest_, open_);
  open_ = 0;
}

void LineStore::AppendLine(std::string_view line) {
  AppendOpen(line);
  CloseLine();
}

void LineStore::AppendText(std::string_view block) {
  splitter_.Feed(block, [this](std::string_view piece, bool ends) {
    AppendOpen(piece);
    if (ends) CloseLine();
  });
}

void LineStore::EndText() {
  splitter_.Finish([this](std::string_view piece, bool ends) {
    AppendOpen(piece);
    if (ends) CloseLine();
  });
}

void LineStore::Clear() { *this = LineStore(splitter_.Options()); }

}  // namespace quelbrin::text
