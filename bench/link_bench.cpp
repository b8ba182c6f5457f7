// Link finding on one long line of form data, the fast finder against the plain reference:
// time should grow with the line, tenfold from 10 KB to 100 KB, not a hundredfold.
#include <benchmark/benchmark.h>

#include <string>

#include "fuzz/link_reference.h"
#include "text/link_finder.h"

namespace {

// Percent-encoded form data: one unbroken run of link characters with a possible start
// after every "%", "=" and "&", and no link in it (a link would end the search early).
std::u16string FormDataLine(std::size_t length) {
  std::u16string line;
  while (line.size() < length) line += u"q=%E3%81%82%E3%81%84&u=http%3A%2F%2Fexample.com%2F&v=";
  line.resize(length);
  return line;
}

void BM_FindLinks(benchmark::State& state) {
  const std::u16string line = FormDataLine(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FindLinks(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindLinks)->Arg(10 * 1024)->Arg(100 * 1024)->Unit(benchmark::kMicrosecond);

void BM_FindLinksReference(benchmark::State& state) {
  const std::u16string line = FormDataLine(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quelbrin::fuzz::FindLinksReference(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindLinksReference)->Arg(10 * 1024)->Arg(100 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
