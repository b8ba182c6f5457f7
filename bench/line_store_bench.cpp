// The line store against a vector of strings, in one run: appending a file's lines in blocks,
// reading lines at random, and the memory each line costs.
//
//   line_store_bench FILE [--block BYTES] [--reads N]
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_split_reference.h"
#include "text/line_splitter.h"
#include "text/line_store.h"

namespace {

constexpr int kRounds = 3;

// Time on the processor, user and system together: the machine is shared, and waiting for a
// core is no part of what is measured.
struct Clock {
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
};

double Seconds(double since) { return Clock::now() - since; }

std::size_t HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The median of kRounds runs of `round`, each given a fresh start.
template <typename Round>
double Median(Round round) {
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    // Freed memory goes back to the system, so that every round writes into fresh pages, as a
    // window loading a file does.
    malloc_trim(0);
    times.push_back(round());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Reads lines at the given numbers and sums what it saw, so that nothing is left out.
template <typename Lines>
std::size_t ReadAll(const Lines& lines, const std::vector<std::size_t>& at) {
  std::size_t sum = 0;
  for (const std::size_t k : at) {
    const std::string_view line = lines(k);
    sum += line.size() + (line.empty() ? 0 : static_cast<unsigned char>(line[line.size() / 2]));
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  using quelbrin::text::LineStore;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--block BYTES] [--reads N]\n", argv[0]);
    return 64;
  }
  std::size_t block = std::size_t{4} << 20;
  std::size_t reads = 10'000'000;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--block") == 0) block = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--reads") == 0) reads = std::strtoull(argv[i + 1], nullptr, 10);
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string_view text = file;
  std::printf("%s: %zu bytes, blocks of %zu bytes, processor time, median of %d rounds\n", argv[1],
              text.size(), block, kRounds);

  // Appending: the store takes the blocks as they come; the vector gets a string per line,
  // split by the same splitter, so that only the keeping differs.
  std::size_t lines = 0;
  std::size_t storeHeap = 0;
  const double storeAppend = Median([&] {
    const std::size_t before = HeapBytes();
    const auto start = Clock::now();
    LineStore store;
    for (std::size_t at = 0; at < text.size(); at += block)
      store.AppendText(text.substr(at, block));
    store.EndText();
    const double s = Seconds(start);
    storeHeap = HeapBytes() - before;
    lines = store.LineCount();
    return s;
  });
  std::size_t vectorHeap = 0;
  const double vectorAppend = Median([&] {
    const std::size_t before = HeapBytes();
    const auto start = Clock::now();
    std::vector<std::string> vec;
    bool open = false;
    const auto piece = [&](std::string_view bytes, bool ends) {
      if (!open) vec.emplace_back();
      vec.back() += bytes;
      open = !ends;
    };
    quelbrin::text::LineSplitter splitter;
    for (std::size_t at = 0; at < text.size(); at += block)
      splitter.Feed(text.substr(at, block), piece);
    splitter.Finish(piece);
    const double s = Seconds(start);
    vectorHeap = HeapBytes() - before;
    return s;
  });
  const double referenceSplit = Median([&] {
    const auto start = Clock::now();
    const std::vector<std::string> vec = quelbrin::text::SplitReference(text);
    return Seconds(start);
  });

  LineStore store;
  for (std::size_t at = 0; at < text.size(); at += block) store.AppendText(text.substr(at, block));
  store.EndText();
  const std::vector<std::string> vec = quelbrin::text::SplitReference(text);
  std::mt19937_64 random(18);
  std::vector<std::size_t> at(reads);
  for (std::size_t& k : at) k = random() % lines;
  std::size_t storeSum = 0;
  std::size_t vectorSum = 0;
  const double storeRead = Median([&] {
    const auto start = Clock::now();
    storeSum = ReadAll([&](std::size_t k) { return store.Line(k); }, at);
    return Seconds(start);
  });
  const double vectorRead = Median([&] {
    const auto start = Clock::now();
    vectorSum = ReadAll([&](std::size_t k) { return std::string_view(vec[k]); }, at);
    return Seconds(start);
  });
  if (storeSum != vectorSum || store.LineCount() != vec.size()) {
    std::fprintf(stderr, "the store and the vector disagree\n");
    return 1;
  }

  const double mb = static_cast<double>(text.size()) / 1e6;
  const auto perLine = [&](std::size_t heap) {
    return (static_cast<double>(heap) - static_cast<double>(store.ByteCount())) /
           static_cast<double>(lines);
  };
  std::printf("%zu lines, %zu bytes of lines\n", lines, store.ByteCount());
  std::printf("%-42s %10s %10s %12s %14s\n", "", "append s", "MB/s", "read ns/line",
              "heap over text");
  std::printf("%-42s %10.3f %10.0f %12.1f %9.1f B/line\n", "LineStore", storeAppend,
              mb / storeAppend, storeRead * 1e9 / static_cast<double>(reads), perLine(storeHeap));
  std::printf("%-42s %10.3f %10.0f %12.1f %9.1f B/line\n", "std::vector<std::string>", vectorAppend,
              mb / vectorAppend, vectorRead * 1e9 / static_cast<double>(reads),
              perLine(vectorHeap));
  std::printf("%-42s %10.3f %10.0f\n", "plain reference split (a byte at a time)", referenceSplit,
              mb / referenceSplit);
  return 0;
}
