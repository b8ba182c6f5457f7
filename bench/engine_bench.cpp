// Throughput of the engine's hot paths on realistic lines, in bytes of input per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/bench_lines.h"
#include "cli/decode_command.h"
#include "engine/conversion_run.h"
#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "engine/line_convert.h"
#include "engine/percent_decode.h"
#include "engine/simd.h"
#include "tests/common/line_list_host.h"

namespace quelbrin::bench {
namespace {

constexpr int kLines = 4096;

std::int64_t TotalSize(const std::vector<Bytes>& lines) {
  std::int64_t total = 0;
  for (const Bytes& line : lines) total += static_cast<std::int64_t>(line.size());
  return total;
}

std::vector<Bytes> Decoded(const std::vector<Bytes>& lines) {
  std::vector<Bytes> out;
  for (const Bytes& line : lines) out.push_back(PercentDecode(line));
  return out;
}

// The benchmarks with a path argument run on it (0 scalar, 1 SSE2, 2 AVX2) and skip one the
// CPU lacks; the others on the level QUELBRIN_SIMD chose.
const SimdLevel kStartLevel = ActiveSimdLevel();

class OnPath {
 public:
  explicit OnPath(benchmark::State& state) {
    const auto level = static_cast<SimdLevel>(state.range(0));
    taken_ = SetSimdLevel(level) == level;
    if (!taken_) state.SkipWithError("the CPU lacks this path");
  }
  ~OnPath() { SetSimdLevel(kStartLevel); }
  OnPath(const OnPath&) = delete;
  OnPath& operator=(const OnPath&) = delete;
  explicit operator bool() const { return taken_; }

 private:
  bool taken_ = false;
};

void BM_PercentDecode(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  const std::vector<Bytes> lines = MixedLines(kLines);
  Bytes out;
  for (auto _ : state) {
    for (const Bytes& line : lines) {
      PercentDecodeInto(line, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalSize(lines));
}
BENCHMARK(BM_PercentDecode)->Arg(0)->Arg(1)->Arg(2)->ArgName("path");

void BM_GuessCharCode(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  const std::vector<Bytes> lines = Decoded(MixedLines(kLines));
  for (auto _ : state) {
    for (const Bytes& line : lines) benchmark::DoNotOptimize(GuessCharCode(line));
  }
  state.SetBytesProcessed(state.iterations() * TotalSize(lines));
}
BENCHMARK(BM_GuessCharCode)->Arg(0)->Arg(1)->Arg(2)->ArgName("path");

void BM_Convert(benchmark::State& state, void (*convert)(ByteView, Bytes&), Encoding encoding) {
  const OnPath path(state);
  if (!path) return;
  const std::vector<Bytes> lines = Decoded(EncodedLines(encoding, kLines));
  Bytes out;
  for (auto _ : state) {
    for (const Bytes& line : lines) {
      out.clear();
      convert(line, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalSize(lines));
}
BENCHMARK_CAPTURE(BM_Convert, JisToSjis, JisToSjisAppend, Encoding::Jis)->DenseRange(0, 2);
BENCHMARK_CAPTURE(BM_Convert, EucToSjis, EucToSjisAppend, Encoding::Euc)->DenseRange(0, 2);
BENCHMARK_CAPTURE(BM_Convert, Utf8ToSjis, Utf8ToSjisAppend, Encoding::Utf8)->DenseRange(0, 2);

// The per-line core alone, as the command's converter threads call it (one core).
void BM_ConvertLine(benchmark::State& state) {
  const OnPath path(state);
  if (!path) return;
  const std::vector<Bytes> lines = MixedLines(kLines);
  LineScratch scratch;
  Bytes out;
  const LineSettings settings{false, kCodeEuc};
  for (auto _ : state) {
    out.clear();
    for (const Bytes& line : lines) {
      benchmark::DoNotOptimize(ConvertLine(line, settings, scratch, out));
      out.push_back('\n');
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Each line counts with its line break, as in a file.
  state.SetBytesProcessed(state.iterations() * (TotalSize(lines) + kLines));
}
BENCHMARK(BM_ConvertLine)->Arg(0)->Arg(1)->Arg(2)->ArgName("path");

// Serves lines and drops everything the run shows: the run's own cost alone.
class NullHost final : public LineListHost {
 public:
  using LineListHost::LineListHost;
  void AppendOutput(ByteView line, std::size_t) override { benchmark::DoNotOptimize(line.data()); }
};

void BM_RunConversionNullHost(benchmark::State& state) {
  const std::vector<Bytes> lines = MixedLines(kLines);
  NullHost host(lines);
  host.SetPreferredCode(true);
  for (auto _ : state) RunConversion(host);
  // Each line counts with its line break, as in a file.
  state.SetBytesProcessed(state.iterations() * (TotalSize(lines) + kLines));
}
BENCHMARK(BM_RunConversionNullHost);

// The command's own run, writing to /dev/null: the console host's cost on top of the run.
void BM_DecodeCommandRun(benchmark::State& state) {
  Bytes input;
  for (const Bytes& line : MixedLines(kLines)) (input += line) += '\n';
  const int devNull = ::open("/dev/null", O_WRONLY);
  cli::DecodeOptions options;
  options.mode = static_cast<cli::OutputMode>(state.range(0));
  for (auto _ : state) {
    cli::FdWriter out(devNull);
    cli::FdWriter err(devNull);
    benchmark::DoNotOptimize(cli::DecodeInput(options, input, out, err));
  }
  ::close(devNull);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_DecodeCommandRun)
    ->Arg(static_cast<int>(cli::OutputMode::Lines))
    ->Arg(static_cast<int>(cli::OutputMode::Codes))
    ->ArgName("mode")
    ->UseRealTime();  // the command converts on threads of its own

}  // namespace
}  // namespace quelbrin::bench
