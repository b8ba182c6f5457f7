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

std::string_view LineStore::Line(std::size_t index) const {
  const std::uint64_t end = End(index);
  const std::uint64_t chunk = end >> kOffsetBits;
  std::size_t begin = 0;
  if (index > 0) {
    const std::uint64_t before = End(index - 1);
    if (before >> kOffsetBits == chunk) begin = before & kOffsetMask;
  }
  const std::size_t size = (end & kOffsetMask) - begin;
  if (size == 0) return {};
  return {chunks_[chunk].bytes.get() + begin, size};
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
  chunk.bytes.reset(static_cast<char*>(bytes));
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
    pages_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(kPageLines));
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
