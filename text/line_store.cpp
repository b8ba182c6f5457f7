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

template <typename EndOf, typename ChunkOf>
std::string_view LineStore::LineFrom(std::size_t index, EndOf end, ChunkOf chunk) {
  const std::uint64_t at = end(index);
  std::size_t begin = 0;
  if (index > 0) {
    const std::uint64_t before = end(index - 1);
    if (before >> kOffsetBits == at >> kOffsetBits) begin = before & kOffsetMask;
  }
  const std::size_t size = (at & kOffsetMask) - begin;
  if (size == 0) return {};
  return {chunk(at >> kOffsetBits) + begin, size};
}

std::string_view LineStore::Line(std::size_t index) const {
  return LineFrom(
      index, [this](std::size_t k) { return End(k); },
      [this](std::uint64_t c) -> const char* { return chunks_[c].bytes.get(); });
}

// Lines of a store, as they were: the chunks and pages that hold them, shared. The store only
// writes past them (its last page and chunk go on filling), so another thread may read them
// while it does.
class LineStore::Shared final : public LineSource {
 public:
  Shared(const LineStore& store, std::size_t first, std::size_t count)
      : first_(first), count_(count) {
    if (count == 0) return;
    const std::size_t last = first + count - 1;
    // The line before the first tells where the first starts.
    firstPage_ = (first > 0 ? first - 1 : 0) >> kPageBits;
    pages_.assign(store.pages_.begin() + static_cast<std::ptrdiff_t>(firstPage_),
                  store.pages_.begin() + static_cast<std::ptrdiff_t>((last >> kPageBits) + 1));
    // Empty lines record a chunk that may not be there yet; they read none.
    firstChunk_ = std::min<std::size_t>(store.End(first) >> kOffsetBits, store.chunks_.size());
    const std::size_t endChunk =
        std::min<std::size_t>((store.End(last) >> kOffsetBits) + 1, store.chunks_.size());
    for (std::size_t c = firstChunk_; c < endChunk; ++c) chunks_.push_back(store.chunks_[c].bytes);
  }
  std::size_t LineCount() const override { return count_; }
  std::string_view Line(std::size_t index) const override {
    // Numbered as in the store, so that the first line finds where the one before it ended.
    return LineFrom(
        first_ + index, [this](std::size_t k) { return End(k); },
        [this](std::uint64_t c) -> const char* { return chunks_[c - firstChunk_].get(); });
  }

 private:
  std::uint64_t End(std::size_t k) const {
    return pages_[(k >> kPageBits) - firstPage_][k & (kPageLines - 1)];
  }

  std::size_t first_;
  std::size_t count_;
  std::size_t firstPage_ = 0;
  std::size_t firstChunk_ = 0;
  std::vector<std::shared_ptr<const std::uint64_t[]>> pages_;
  std::vector<std::shared_ptr<const char[]>> chunks_;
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
  if (need > capacity) capacity = 2 * need;
  Chunk chunk = NewChunk(capacity);
  if (open_ > 0) {
    Chunk& last = chunks_.back();
    std::memcpy(chunk.bytes.get(), last.bytes.get() + last.size - open_, open_);
    last.size -= open_;
    chunk.size = open_;
  }
  chunks_.push_back(std::move(chunk));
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
    pages_.push_back(std::make_shared_for_overwrite<std::uint64_t[]>(kPageLines));
  }
  const std::size_t chunk = chunks_.empty() ? 0 : chunks_.size() - 1;
  const std::size_t offset = chunks_.empty() ? 0 : chunks_.back().size;
  pages_[lines_ >> kPageBits][lines_ & (kPageLines - 1)] =
      (std::uint64_t{chunk} << kOffsetBits) | offset;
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
