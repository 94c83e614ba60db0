// Pieces shared by the colour conversion kernel benchmarks: the engine
// memory manager on calloc and the store floor (the bytes a kernel call
// stores, written by memset: N inks x 2 lines of the output width).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/win_def.h"
#include "engine/HVN8MemMgr.h"

namespace color_bench {

struct MemMgrDeleter {
  void operator()(HVNMemMgr* m) const { HVNDeleteMemMgr(m); }
};
inline void* BenchCalloc(unsigned int count, unsigned int size) {
  return std::calloc(count, size);
}

inline void StoreFloor(benchmark::State& state, int n) {
  const int width = static_cast<int>(state.range(0));
  std::vector<BYTE> planes(static_cast<std::size_t>(2 * n) * (width + 8));
  int v = 0;
  for (auto _ : state) {
    for (int p = 0; p < 2 * n; ++p) {
      std::memset(&planes[static_cast<std::size_t>(p) * (width + 8)], v,
                  static_cast<std::size_t>(width));
    }
    ++v;
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  state.counters["MPix/s"] = benchmark::Counter(
      static_cast<double>(width) * 2 * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

}  // namespace color_bench
