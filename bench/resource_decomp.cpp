// Decoding speed of the resource stream: literal-heavy and match-heavy data
// of 1 MiB, compressed by the test-data compressor.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/HVN8slh2r.h"
#include "tools/lib/resource_compressor.h"

namespace {

// Builds exactly 1 MiB from seed 5, so every run decodes the same stream. In repetitive mode,
// about three draws in four append a run of 4 to 203 copies of one value from 0 to 7; otherwise a
// single byte from 0 to 63 is appended.
qrtools::ByteString Data(bool repetitive) {
  std::mt19937 rng(5);
  qrtools::ByteString b;
  while (b.size() < (1u << 20)) {
    if (repetitive && rng() % 4 != 0) {
      b.insert(b.end(), 4 + rng() % 200, static_cast<std::uint8_t>(rng() % 8));
    } else {
      b.push_back(static_cast<std::uint8_t>(rng() % 64));
    }
  }
  // The last run can go past 1 MiB; this trims it.
  b.resize(1u << 20);
  return b;
}

void BM_Decompress(benchmark::State& state) {
  const qrtools::ByteString data = Data(state.range(0) != 0);
  const qrtools::ByteString stream = qrtools::CompressStream(data);
  // Every iteration reuses one context and one output buffer, so only decoding is timed.
  auto context = std::make_unique<HVNDeCompContext>();
  qrtools::ByteString out(data.size());
  for (auto _ : state) {
    const DWORD n = HVNDecompress(stream.data(), static_cast<DWORD>(stream.size()), out.data(),
                                  static_cast<DWORD>(out.size()), context.get());
    if (n != data.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Decompress)->Arg(0)->Arg(1);

}  // namespace
