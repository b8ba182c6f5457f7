// The input's editable text on a file of 2,000,001 lines: Load, lines read at random, a character
// typed on the last line and read back, 10,000 edits spread over the text and a full read after
// them, and an edit and reads among 100,001 pieces. What the model adds to a line should not
// grow with the text: an edit costs its line, a read a search among the pieces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/editable_text.h"
#include "text/line_store.h"

namespace {

using quelbrin::text::EditableText;
using quelbrin::text::LineStore;
using Position = EditableText::Position;

constexpr std::size_t kLines = 2'000'001;

// The file as Open splits it: search URLs of about 60 bytes, CR LF between them, no break after
// the last.
LineStore FileLines() {
  LineStore store;
  std::string block;
  for (std::size_t i = 0; i < kLines; ++i) {
    block += "https://example.com/search?q=%E6%9D%B1%E4%BA%AC&n=" + std::to_string(i);
    if (i + 1 < kLines) block += "\r\n";
    if (block.size() >= (std::size_t{1} << 20)) {
      store.AppendText(block);
      block.clear();
    }
  }
  store.AppendText(block);
  store.EndText();
  return store;
}

EditableText Loaded() {
  EditableText text;
  text.Load(FileLines());
  return text;
}

// Line numbers in a fixed random order.
std::vector<std::size_t> RandomLines(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::size_t> line(0, kLines - 1);
  std::vector<std::size_t> lines(count);
  for (std::size_t& at : lines) at = line(random);
  return lines;
}

// Reads lines at the given numbers, so that none of them is left out.
std::size_t Read(const EditableText& text, const std::vector<std::size_t>& lines) {
  std::size_t sum = 0;
  for (const std::size_t at : lines) {
    const std::string_view line = text.Line(at);
    sum += line.size() + (line.empty() ? 0 : static_cast<unsigned char>(line.back()));
  }
  return sum;
}

std::size_t ReadAll(const EditableText& text) {
  std::size_t sum = 0;
  for (std::size_t k = 0; k < text.LineCount(); ++k) sum += text.Line(k).size();
  return sum;
}

// A store made as Open makes it, moved in: what the model itself costs on top of the read.
void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    LineStore lines = FileLines();
    auto text = std::make_unique<EditableText>();
    state.ResumeTiming();
    text->Load(std::move(lines));
    benchmark::DoNotOptimize(text->LineCount());
    state.PauseTiming();
    text.reset();  // the store's memory is given back outside the time
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Load)->Iterations(3)->Unit(benchmark::kMicrosecond);

void BM_LineAtRandom(benchmark::State& state) {
  const EditableText text = Loaded();
  const std::vector<std::size_t> lines = RandomLines(1 << 16, 1);
  for (auto _ : state) benchmark::DoNotOptimize(Read(text, lines));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_LineAtRandom)->Unit(benchmark::kMillisecond);

// A character typed on line 2,000,000 and read back, then deleted and read back: two edits of
// one byte each, every one a step of the history.
void BM_TypeOnTheLastLine(benchmark::State& state) {
  EditableText text = Loaded();
  const Position at{kLines - 1, 5};
  for (auto _ : state) {
    text.Replace(at, at, "x");
    benchmark::DoNotOptimize(text.Line(kLines - 1).data());
    text.Replace(at, {at.line, at.offset + 1}, "");
    benchmark::DoNotOptimize(text.Line(kLines - 1).data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_TypeOnTheLastLine)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// 10,000 characters typed each on its own line, spread over the text; undone outside the time,
// so that every round starts from the loaded text.
void BM_ScatteredEdits(benchmark::State& state) {
  EditableText text = Loaded();
  const std::vector<std::size_t> lines = RandomLines(10000, 2);
  for (auto _ : state) {
    for (const std::size_t line : lines) text.Replace({line, 3}, {line, 3}, "x");
    state.PauseTiming();
    while (text.CanUndo()) text.Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ScatteredEdits)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UndoScatteredEdits(benchmark::State& state) {
  EditableText text = Loaded();
  const std::vector<std::size_t> lines = RandomLines(10000, 2);
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::size_t line : lines) text.Replace({line, 3}, {line, 3}, "x");
    state.ResumeTiming();
    while (text.CanUndo()) text.Undo();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_UndoScatteredEdits)->Iterations(5)->Unit(benchmark::kMillisecond);

// Every line in order, on the loaded text (one piece) and after 10,000 scattered edits.
void BM_FullRead(benchmark::State& state) {
  EditableText text = Loaded();
  if (state.range(0) > 0) {
    for (const std::size_t line : RandomLines(static_cast<std::size_t>(state.range(0)), 2)) {
      text.Replace({line, 3}, {line, 3}, "x");
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(text));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.LineCount()));
}
BENCHMARK(BM_FullRead)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

// 50,000 edits on lines apart from each other make 100,001 pieces. An edit on line 0 then moves
// every piece and renumbers them all, the most an edit can cost; undone in the same round.
EditableText ManyPieces() {
  EditableText text = Loaded();
  std::vector<std::size_t> lines;
  for (std::size_t i = 0; i < 50000; ++i) lines.push_back(1 + i * 39);
  std::shuffle(lines.begin(), lines.end(), std::mt19937_64(3));
  for (const std::size_t line : lines) text.Replace({line, 3}, {line, 3}, "x");
  return text;
}

void BM_EditAmongManyPieces(benchmark::State& state) {
  EditableText text = ManyPieces();
  for (auto _ : state) {
    text.Replace({0, 3}, {0, 3}, "x");
    text.Undo();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_EditAmongManyPieces)->Unit(benchmark::kMicrosecond);

void BM_LineAtRandomAmongManyPieces(benchmark::State& state) {
  const EditableText text = ManyPieces();
  const std::vector<std::size_t> lines = RandomLines(1 << 16, 1);
  for (auto _ : state) benchmark::DoNotOptimize(Read(text, lines));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_LineAtRandomAmongManyPieces)->Unit(benchmark::kMillisecond);

}  // namespace
