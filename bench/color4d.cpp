// Throughput of the 4D colour conversion kernels: output megapixels per
// second (columns x 2 lines of a converted line pair) by ink count, variant
// and content, beside the store floor (memset of the same output bytes).
//
// The cell array is 4 to 12 MiB (32^4 cells of 1 to 3 words). With the
// second argument 1 ("cold") the LUT's cells are flushed from every cache
// level before each call (outside the timed region), so the lookups find
// them in memory, as a band of a real job does after binarization has run
// through its dither matrices; 0 ("warm") leaves whatever the previous call
// of the same benchmark brought in.
//
//   bench_color4d --benchmark_filter='Color4D/12C/Normal/photo/8192/1'
//   bench_color4d --benchmark_filter='StoreFloor'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/color_kernel_bench.h"
#include "engine/HVN8ColorConvert4D.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"

namespace {

// Variant order of the member macros.
const char* const kVariantNames[] = {
    "ExpandH2NxV2",           "Normal",
    "ReduceH",                "UserNormal",
    "UnderWhiteExpandH2NxV2", "UnderWhiteNormal",
    "UserUnderWhiteNormal",   "PdExpandH2NxV2",
    "PdNormal",               "PdReduceH",
    "UserPdNormal",           "UnderWhitePdExpandH2NxV2",
    "UnderWhitePdNormal",     "UserUnderWhitePdNormal"};
constexpr int kVariantCount = 14;

struct Members {
  int n;
  ColorCvtKernel fn[kVariantCount];
};
#define CC4D_FN(N, VARIANT) HVNColorConvert4D##N##C##VARIANT,
#define CC4D_ROW(N) Members{N, {HVN_CC4D_VARIANTS(CC4D_FN, N)}},
const Members kFamily[] = {HVN_CC4D_INK_COUNTS(CC4D_ROW)};
#undef CC4D_ROW
#undef CC4D_FN

bool IsExpand(const std::string& v) { return v.find("Expand") != std::string::npos; }
bool IsReduce(const std::string& v) { return v.find("Reduce") != std::string::npos; }
bool IsUser(const std::string& v) { return v.rfind("User", 0) == 0; }

const char* const kContents[] = {"flat", "photo", "noise"};

// The 32 input levels of the 4D grid points; positions in between are
// interpolated linearly.
constexpr int kGridLevels[32] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,
                                 78,  87,  95,  104, 112, 121, 129, 138, 146, 155, 164,
                                 173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

// One LUT copy: a smooth table, every ink a different blend of the four grid
// coordinates (as a CMYK-like input would give), and a user table.
struct Lut {
  std::vector<DWORD> cells;
  std::vector<DWORD> user;
  HVNESCP2LutColorData rec{};
  explicit Lut(int n) {
    const int words = (n + 3) / 4;
    cells.resize(static_cast<std::size_t>(32 * 32 * 32 * 32) * words);
    DWORD v[12];
    for (std::size_t idx = 0; idx < 32u * 32 * 32 * 32; ++idx) {
      const int g[4] = {static_cast<int>(idx >> 15), static_cast<int>((idx >> 10) & 31),
                        static_cast<int>((idx >> 5) & 31), static_cast<int>(idx & 31)};
      for (int k = 0; k < n; ++k) {
        const int s = g[k % 4] * (k / 4 + 3) + g[(k + 1) % 4] * (k % 3) + g[3] * 2;
        v[k] = static_cast<DWORD>(s * 255 / (31 * 8)) & 0xFF;
      }
      HVNRearrangeLut(&cells[idx * words], v, n);
    }
    user.resize(static_cast<std::size_t>(256) * words);
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < n; ++k) v[k] = static_cast<DWORD>((b + k * 17) & 0xFF);
      HVNRearrangeLut(&user[static_cast<std::size_t>(b) * words], v, n);
    }
    rec.cells = cells.data();
    int j = 0;
    for (int l = 0; l < 256; ++l) {
      if (l == kGridLevels[j]) {
        rec.gridPos[l] = 256 * j;
        ++j;
      } else {
        rec.gridPos[l] =
            256 * j - (256 * (kGridLevels[j] - l)) / (kGridLevels[j] - kGridLevels[j - 1]);
      }
    }
    for (int l = 0; l < 256; ++l) rec.decode[l] = 256u * static_cast<DWORD>(l);
    for (int k = 0; k < 256; ++k) rec.encode[k] = 32u * static_cast<DWORD>(k);
    rec.encode[256] = rec.encode[255];
    rec.pdUpper[0] = 40;
    rec.pdUpper[2] = 40;
  }
};

Lut& LutFor(int n) {
  static std::map<int, std::unique_ptr<Lut>> luts;
  auto& p = luts[n];
  if (!p) p = std::make_unique<Lut>(n);
  return *p;
}

// Writes the cells back to memory and drops them from every cache level.
// Without a line-flush instruction, a 512 MiB sweep pushes them out.
void EvictCells(const Lut& lut) {
#if defined(__x86_64__) || defined(__i386__)
  const char* p = reinterpret_cast<const char*>(lut.cells.data());
  const std::size_t bytes = lut.cells.size() * sizeof(DWORD);
  for (std::size_t off = 0; off < bytes; off += 64) __builtin_ia32_clflush(p + off);
  __builtin_ia32_mfence();
#else
  static std::vector<BYTE> sweep(std::size_t{512} << 20);
  for (std::size_t off = 0; off < sweep.size(); off += 64) sweep[off]++;
  benchmark::DoNotOptimize(sweep.data());
  (void)lut;
#endif
}

// Interleaved four-channel line pair of the given content.
std::vector<BYTE> Image(int content, int width) {
  std::vector<BYTE> img(static_cast<std::size_t>(2) * width * 4);
  DWORD x = 2463534242u;
  auto rnd = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int l = 0; l < 2; ++l) {
    for (int p = 0; p < width; ++p) {
      BYTE* px = &img[(static_cast<std::size_t>(l) * width + p) * 4];
      switch (content) {
        case 0:
          px[0] = 140, px[1] = 90, px[2] = 60, px[3] = 20;
          break;
        case 1: {
          // Smooth regions with soft edges and a little grain; one region
          // without any colour (under-white clearing).
          const int region = (p / 97) % 7;
          const int base[7][4] = {{200, 180, 160, 10}, {60, 80, 120, 40}, {120, 160, 90, 0},
                                  {0, 0, 0, 0},        {30, 30, 35, 200}, {180, 120, 80, 60},
                                  {90, 140, 200, 5}};
          const int grain = region == 3 ? 0 : static_cast<int>(rnd() % 7) - 3;
          for (int c = 0; c < 4; ++c) {
            const int v = base[region][c] + grain + (region == 3 ? 0 : (p % 97) / 12);
            px[c] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
          }
          break;
        }
        default: {
          const DWORD r = rnd();
          std::memcpy(px, &r, 4);
          break;
        }
      }
    }
  }
  return img;
}

using color_bench::BenchCalloc;
using color_bench::MemMgrDeleter;
using color_bench::StoreFloor;

void RunKernel(benchmark::State& state, int member, int variant, int content) {
  const Members& m = kFamily[member];
  const std::string name = kVariantNames[variant];
  const int width = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  Lut& lut = LutFor(m.n);
  const bool expand = IsExpand(name);
  const bool reduce = IsReduce(name);
  const bool user = IsUser(name);
  const int mode = reduce ? 0x20001 : (expand ? 2 : 1);
  const int outWidth = reduce ? width / 2 : mode * width;

  std::unique_ptr<HVNMemMgr, MemMgrDeleter> mem(HVNCreateMemMgr(BenchCalloc, std::free));
  HVNIntermediateData* obj =
      HVNCreateIntermediateData(m.n, outWidth, 1, user ? 1 : 0, nullptr, m.n - 1, mem.get());
  HVNSetVExpansion(obj, expand ? 1 : 0);

  const std::vector<BYTE> img = Image(content, width);
  std::vector<BYTE> intents(static_cast<std::size_t>(2) * width);
  for (int p = 0; p < width; ++p) {
    const BYTE in = (p / 300) % 4 == 3 ? 1 : ((p % 503) == 7 ? 4 : 0);
    intents[p] = intents[static_cast<std::size_t>(width) + p] = in;
  }
  static const BYTE kZero = 0;

  DWORD seed = 0x12345678u;
  HVNESCP2LutColorData* pair[2] = {&lut.rec, &lut.rec};
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictCells(lut);
      state.ResumeTiming();
    }
    const BYTE* ch[8];
    for (int c = 0; c < 8; ++c) {
      ch[c] = &img[static_cast<std::size_t>(c % 4)];
      if (c >= 4 && !expand) ch[c] += static_cast<std::size_t>(width) * 4;
    }
    const BYTE** chp = ch;
    const BYTE* in[2] = {&kZero, &kZero};
    int intentStep = 0;
    if (user) {
      in[0] = intents.data();
      in[1] = intents.data() + width;
      intentStep = 1;
    }
    m.fn[variant](pair, lut.user.data(), obj, seed, 4, 1, mode, &chp, in, intentStep, 0, width);
    seed = seed * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(obj->inkPlanes);
    benchmark::ClobberMemory();
  }
  const double outPixels = static_cast<double>(outWidth) * 2;
  state.counters["MPix/s"] = benchmark::Counter(
      outPixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

int Register() {
  for (int mi = 0; mi < static_cast<int>(std::size(kFamily)); ++mi) {
    const int n = kFamily[mi].n;
    benchmark::RegisterBenchmark(("StoreFloor/" + std::to_string(n) + "C").c_str(),
                                 [n](benchmark::State& s) { StoreFloor(s, n); })
        ->Arg(8192);
    for (int vi = 0; vi < kVariantCount; ++vi) {
      for (int ci = 0; ci < 3; ++ci) {
        const std::string name = "Color4D/" + std::to_string(n) + "C/" + kVariantNames[vi] +
                                 "/" + kContents[ci];
        auto fn = [mi, vi, ci](benchmark::State& s) { RunKernel(s, mi, vi, ci); };
        // A flush costs far more than a call: a fixed count keeps the run short.
        benchmark::RegisterBenchmark(name.c_str(), fn)->Args({8192, 1})->Iterations(300);
        benchmark::RegisterBenchmark(name.c_str(), fn)->Args({8192, 0});
      }
    }
  }
  return 0;
}

const int kRegistered = Register();

}  // namespace
