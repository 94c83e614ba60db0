// Time to build one LUT record at job start: parse the resource, adjust it
// (colour settings and a duty factor), rebuild it onto the kernels' grid.
// It runs once per job and per engine instance, and the per-channel band
// path builds one instance per ink.
//
//   bench_lut_build --benchmark_filter='LutBuild/Rgb32x4'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/lut_resource.h"

namespace {

using namespace qrtools::engine_host;

// Builds the record of `res` for ink set `inkSet`; with `adjusted` the
// options carry a gamma change, brightness, contrast, saturation and a duty
// factor of 1.25.
void Run(benchmark::State& state, const std::vector<std::uint8_t>& res, int inkSet, int dim,
         int grid, bool adjusted) {
  _HVN_OPTION_INFO o{};
  o.gamma = -1;
  o.mono_gamma = 220;
  for (std::int32_t& d : o.duty) d = 1024;
  if (adjusted) {
    o.gamma = 220;
    o.brightness = 10;
    o.contrast = 15;
    o.saturation = 20;
    std::memcpy(o.duty, DFMODE_ID, 16);
    o.duty[4] = 1280;
    for (int w = 5; w < 12; ++w) o.duty[w] = -1;
  }
  for (auto _ : state) {
    HVNMemMgr* mgr = HVNCreateMemMgr(Calloc, Free);
    HVNClrMgr* clr = HVNCreateClrMgr(inkSet, 1, 0, mgr);
    HVNLutResParser* p = HVNCreateLutResParser(res.data(), res.size(), Strncmp, Atoi, Memcmp, mgr);
    HVNESCP2LutColorData* rec =
        HVNCreateESCP2LutColorData(p, dim, grid, inkSet, 0, &o, o.duty, DFMODE_ID, 0, clr, mgr);
    if (rec == nullptr) {
      state.SkipWithError("record not built");
      HVNDeleteMemMgr(mgr);
      break;
    }
    benchmark::DoNotOptimize(rec->cells);
    HVNDeleteMemMgr(mgr);
  }
}

// The largest resource grid: the builder refuses more than 32 points per
// axis (6354), so a 33-point table cannot be built.
const std::vector<std::uint8_t>& Rgb32x4() {
  static const auto b = qrtools::lutPresetRgb(32).build();
  return b;
}
// Ink set 9: eight inks {C, LC, M, LM, Y, K, LK, code 11}.
const std::vector<std::uint8_t>& Rgb17x8() {
  static const auto b = qrtools::lutPresetRgb(17, {1, 4, 2, 5, 3, 0, 7, 11}).build();
  return b;
}
const std::vector<std::uint8_t>& Four17() {
  static const auto b = qrtools::lutPresetFourChannel(17).build();
  return b;
}

void Rgb32x4Plain(benchmark::State& s) { Run(s, Rgb32x4(), 1, 3, 64, false); }
void Rgb32x4Adjusted(benchmark::State& s) { Run(s, Rgb32x4(), 1, 3, 64, true); }
void Rgb17x8Plain(benchmark::State& s) { Run(s, Rgb17x8(), 9, 3, 64, false); }
void Rgb17x8Adjusted(benchmark::State& s) { Run(s, Rgb17x8(), 9, 3, 64, true); }
void FourChannel17Plain(benchmark::State& s) { Run(s, Four17(), 1, 4, 32, false); }
void FourChannel17Duty(benchmark::State& s) { Run(s, Four17(), 1, 4, 32, true); }

}  // namespace

BENCHMARK(Rgb32x4Plain)->Name("LutBuild/Rgb32x4/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(Rgb32x4Adjusted)->Name("LutBuild/Rgb32x4/adjusted")->Unit(benchmark::kMillisecond);
BENCHMARK(Rgb17x8Plain)->Name("LutBuild/Rgb17x8/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(Rgb17x8Adjusted)->Name("LutBuild/Rgb17x8/adjusted")->Unit(benchmark::kMillisecond);
BENCHMARK(FourChannel17Plain)->Name("LutBuild/FourChannel17/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(FourChannel17Duty)->Name("LutBuild/FourChannel17/duty")->Unit(benchmark::kMillisecond);
