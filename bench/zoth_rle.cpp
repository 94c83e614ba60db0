// Run-length encoder of the ESC/P2 raster command writer: bytes per second
// over 2-bit lines 7200 dots wide (1800 bytes), photo-like (dithered mid
// tones: short runs among noise) and blank, for both encoders.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "microweave/zoth_escpcommand.h"
#include "tools/lib/zoth_test_host.h"

namespace {

constexpr int kLineBytes = 1800;
constexpr int kLines = 64;

std::vector<std::uint8_t> Lines(bool photo) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(kLineBytes) * kLines, 0);
  if (!photo) return data;
  std::mt19937 rng(11);
  for (int l = 0; l < kLines; ++l) {
    for (int i = 0; i < kLineBytes; ++i) {
      // Density rises across the line; flat light areas give zero runs.
      const unsigned density = static_cast<unsigned>(i * 256 / kLineBytes);
      std::uint8_t b = 0;
      for (int p = 0; p < 4; ++p) {
        const unsigned level = (rng() & 0xFF) < density ? 1 + rng() % 3 : 0;
        b = static_cast<std::uint8_t>((b << 2) | level);
      }
      data[static_cast<std::size_t>(l) * kLineBytes + i] = b;
    }
  }
  return data;
}

void BM_RunLength(benchmark::State& state) {
  const bool photo = state.range(0) != 0;
  const int threshold = static_cast<int>(state.range(1));
  const std::vector<std::uint8_t> data = Lines(photo);
  qrtools::ZothHost host;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(QRC_RunLengthBound(kLineBytes, threshold)));
  const auto encode = threshold > 0 ? QRC_RunLengthEncoding_Plus : QRC_RunLengthEncoding_Minus;
  for (auto _ : state) {
    for (int l = 0; l < kLines; ++l) {
      const int n = encode(&host.callbacks, data.data() + static_cast<std::size_t>(l) * kLineBytes, out.data(),
                           kLineBytes, threshold);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLineBytes * kLines);
  state.SetLabel(std::string(photo ? "photo" : "blank") + (threshold > 0 ? " plus" : " minus"));
}
BENCHMARK(BM_RunLength)->Args({1, 3})->Args({1, -3})->Args({0, 3})->Args({0, -3})->Args({1, 1});

}  // namespace
