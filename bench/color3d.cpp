// Throughput of the 3D colour conversion kernels: output megapixels per
// second (columns x 2 lines of a converted line pair) by ink count, kind,
// content and width, beside the store floor (memset of the same output
// bytes) and in nanoseconds per output pixel per ink. Before and after in
// one run: a kind's ".before" is the plain block walk (the block-walk
// tables of HVN8ColorConvert3D.h), the kind without it the
// kernel as the tables hold it; ".mode4" runs at repeat mode 4 (the others
// at 1, the expansion at 2); "+jobcells" is W-print over the per-job table
// of transformed cells.
// Contents: flat, gradient (a ramp), photo (smooth regions with grain),
// noise.
//
//   bench_color3d --benchmark_filter='Color3D/(8|12)C/(Wp)?Normal(\+jobcells)?(.before)?/'
//   bench_color3d --benchmark_filter='Color3D/12C/Normal/photo'
//   bench_color3d --benchmark_filter='StoreFloor'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/color_kernel_bench.h"
#include "engine/HVN8ColorConvert3D.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"

namespace {

struct Members {
  int n;
  ColorCvtKernel fn[10];  // by member kind, see kKinds; null where the kind does not exist
};

#define MEMBERS(N)                                                                            \
  Members{N,                                                                                  \
          {HVNColorConvert3D##N##CNormal, HVNColorConvert3D##N##CExpandH2NxV2,                \
           HVNColorConvert3D##N##CReduceH, HVNColorConvert3D##N##CUserNormal,                 \
           HVNColorConvert3D##N##CWpNormal, HVNColorConvert3D##N##CWpExpandH2NxV2,            \
           HVNColorConvert3D##N##CPdNormal, HVNColorConvert3D##N##CPdExpandH2NxV2,            \
           HVNColorConvert3D##N##CPdReduceH, HVNColorConvert3D##N##CUserPdNormal}},

const Members kFamily[] = {
    Members{1,
            {HVNColorConvert3D1CNormal, HVNColorConvert3D1CExpandH2NxV2,
             HVNColorConvert3D1CReduceH, HVNColorConvert3D1CUserNormal,
             HVNColorConvert3D1CWpNormal, HVNColorConvert3D1CWpExpandH2NxV2, nullptr, nullptr,
             nullptr, nullptr}},
    MEMBERS(4) MEMBERS(5) MEMBERS(6) MEMBERS(7) MEMBERS(8) MEMBERS(9) MEMBERS(10) MEMBERS(12)};

// Member kinds (index into Members::fn).
enum Member { kNormal, kExpandM, kReduceM, kUserNormal, kWpNormal, kWpExpand, kPdNormal,
              kPdExpand, kPdReduce, kUserPdNormal };

// kJobCells: the W-print cells transformed once beforehand, as a job does
// (the kind without it is the per-cell transform of every lookup).
// kBefore: the plain block-by-block walks (the kernels before the batched
// vector stages, from the block-walk tables), for the
// before/after comparison in one run.
enum KindFlags { kExpand = 1, kReduce = 2, kUser = 4, kWp = 8, kJobCells = 16, kBefore = 32 };
struct Kind {
  const char* name;
  Member member;
  int flags;
  int mode;  // repeat mode; 0x20001 for the reduction
};
const Kind kKinds[] = {
    {"Normal", kNormal, 0, 1},
    {"Normal.before", kNormal, kBefore, 1},
    {"Normal.mode4", kNormal, 0, 4},
    {"Normal.mode4.before", kNormal, kBefore, 4},
    {"ExpandH2NxV2", kExpandM, kExpand, 2},
    {"ExpandH2NxV2.before", kExpandM, kExpand | kBefore, 2},
    {"ReduceH", kReduceM, kReduce, 0x20001},
    {"ReduceH.before", kReduceM, kReduce | kBefore, 0x20001},
    {"UserNormal", kUserNormal, kUser, 1},
    {"UserNormal.before", kUserNormal, kUser | kBefore, 1},
    {"WpNormal", kWpNormal, kWp, 1},
    {"WpNormal.before", kWpNormal, kWp | kBefore, 1},
    {"WpNormal+jobcells", kWpNormal, kWp | kJobCells, 1},
    {"WpNormal+jobcells.before", kWpNormal, kWp | kJobCells | kBefore, 1},
    {"WpNormal+jobcells.mode4", kWpNormal, kWp | kJobCells, 4},
    {"WpExpandH2NxV2", kWpExpand, kExpand | kWp, 2},
    {"WpExpandH2NxV2+jobcells", kWpExpand, kExpand | kWp | kJobCells, 2},
    {"WpExpandH2NxV2+jobcells.before", kWpExpand, kExpand | kWp | kJobCells | kBefore, 2},
    {"PdNormal", kPdNormal, 0, 1},
    {"PdNormal.before", kPdNormal, kBefore, 1},
    {"PdExpandH2NxV2", kPdExpand, kExpand, 2},
    {"PdExpandH2NxV2.before", kPdExpand, kExpand | kBefore, 2},
    {"PdReduceH", kPdReduce, kReduce, 0x20001},
    {"PdReduceH.before", kPdReduce, kReduce | kBefore, 0x20001},
    {"UserPdNormal", kUserPdNormal, kUser, 1},
    {"UserPdNormal.before", kUserPdNormal, kUser | kBefore, 1},
};

// The block-walk table of a member kind.
const ColorCvtFuncTableRow* BeforeTable(Member m) {
  switch (m) {
    case kUserNormal:
      return Color3DUserSpecBlockWalkFuncTable;
    case kWpNormal:
    case kWpExpand:
      return Color3DWprintBlockWalkFuncTable;
    case kPdNormal:
    case kPdExpand:
    case kPdReduce:
      return Color3DPatternDBlockWalkFuncTable;
    case kUserPdNormal:
      return Color3DUserSpecPatternDBlockWalkFuncTable;
    default:
      return Color3DBlockWalkFuncTable;
  }
}

// The block-walk table's member of N in the kind's role.
ColorCvtKernel BeforeKernel(const ColorCvtFuncTableRow* table, int n, int flags) {
  for (; table->colorNum != -1; ++table) {
    if (table->colorNum != n) continue;
    if ((flags & kExpand) != 0) return table->expand;
    if ((flags & kReduce) != 0) return table->reduce;
    return table->normal;
  }
  return nullptr;
}

const char* const kContents[] = {"flat", "gradient", "photo", "noise"};

// A smooth table: every ink a different blend of the grid coordinates.
struct Lut {
  std::vector<DWORD> cells;
  std::vector<DWORD> user;
  HVNESCP2LutColorData rec{};
  explicit Lut(int n) {
    const int words = (n + 3) / 4;
    cells.resize(static_cast<std::size_t>(64 * 64 * 64) * words);
    std::vector<DWORD> v(static_cast<std::size_t>(n));
    for (int r = 0; r < 64; ++r) {
      for (int g = 0; g < 64; ++g) {
        for (int b = 0; b < 64; ++b) {
          for (int k = 0; k < n; ++k) {
            v[k] = static_cast<DWORD>(((63 - r) * (k + 1) + (63 - g) * (7 - k % 7) + b * (k % 3)) *
                                      255 / (63 * 16)) & 0xFF;
          }
          HVNRearrangeLut(&cells[static_cast<std::size_t>((r << 12) | (g << 6) | b) * words],
                          v.data(), n);
        }
      }
    }
    user.resize(static_cast<std::size_t>(256) * words);
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < n; ++k) v[k] = static_cast<DWORD>((b + k * 17) & 0xFF);
      HVNRearrangeLut(&user[static_cast<std::size_t>(b) * words], v.data(), n);
    }
    rec.cells = cells.data();
    // The rebuilt 64-point grid positions of the RGB tables.
    static const int kGrid[64] = {
        0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
        71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
        139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
        207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
    int j = 0;
    for (int l = 0; l < 256; ++l) {
      if (l == kGrid[j]) {
        rec.gridPos[l] = 256 * j;
        ++j;
      } else {
        rec.gridPos[l] = 256 * j - (256 * (kGrid[j] - l)) / (kGrid[j] - kGrid[j - 1]);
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

// Interleaved RGB line pair of the given content.
std::vector<BYTE> Image(int content, int width) {
  std::vector<BYTE> img(static_cast<std::size_t>(2) * width * 3);
  DWORD x = 2463534242u;
  auto rnd = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int l = 0; l < 2; ++l) {
    for (int p = 0; p < width; ++p) {
      BYTE* px = &img[(static_cast<std::size_t>(l) * width + p) * 3];
      const double t = static_cast<double>(p) / width;
      switch (content) {
        case 0:
          px[0] = 140, px[1] = 90, px[2] = 60;
          break;
        case 1:
          px[0] = static_cast<BYTE>(255 * t);
          px[1] = static_cast<BYTE>(255 * (1 - t));
          px[2] = static_cast<BYTE>(128 + 100 * t);
          break;
        case 2: {
          // Smooth regions with soft edges and a little grain.
          const int region = (p / 97) % 7;
          const int base[7][3] = {{200, 180, 160}, {60, 80, 120}, {120, 160, 90}, {230, 230, 225},
                                  {30, 30, 35},    {180, 120, 80}, {90, 140, 200}};
          const int grain = static_cast<int>(rnd() % 7) - 3;
          for (int c = 0; c < 3; ++c) {
            const int v = base[region][c] + grain + ((p % 97) / 12);
            px[c] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
          }
          break;
        }
        default: {
          const DWORD r = rnd();
          px[0] = static_cast<BYTE>(r), px[1] = static_cast<BYTE>(r >> 8),
          px[2] = static_cast<BYTE>(r >> 16);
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

void RunKernel(benchmark::State& state, int member, int kind, int content) {
  const Members& m = kFamily[member];
  const Kind& k = kKinds[kind];
  const int width = static_cast<int>(state.range(0));
  Lut& lut = LutFor(m.n);
  const bool expand = (k.flags & kExpand) != 0;
  const bool reduce = (k.flags & kReduce) != 0;
  const bool user = (k.flags & kUser) != 0;
  const int mode = k.mode;
  const int outWidth = reduce ? width / 2 : mode * width;

  std::unique_ptr<HVNMemMgr, MemMgrDeleter> mem(HVNCreateMemMgr(BenchCalloc, std::free));
  HVNIntermediateData* obj =
      HVNCreateIntermediateData(m.n, outWidth, 1, user ? 1 : 0, nullptr, -1, mem.get());
  HVNSetVExpansion(obj, expand ? 1 : 0);

  const std::vector<BYTE> img = Image(content, width);
  std::vector<BYTE> intents(static_cast<std::size_t>(2) * width);
  for (int p = 0; p < width; ++p) {
    const BYTE in = (p / 300) % 4 == 3 ? 1 : ((p % 503) == 7 ? 4 : 0);
    intents[p] = intents[static_cast<std::size_t>(width) + p] = in;
  }
  static const BYTE kZero = 0;

  HVNColorCvtWPrintParam wp{};
  wp.outputMode = 2;
  wp.flags = 1;
  wp.wPos = m.n - 1;
  for (int i = 0; i < 12; ++i) {
    wp.coef[i] = 2048;
    wp.limit[i] = 0x4000000;
  }
  wp.coef[wp.wPos] = wp.limit[wp.wPos] = 0;
  wp.base = 0xC000000;
  wp.floor = 0x1000000;
  wp.gain = 1;
  wp.upperClamp = 0xC000000;
  wp.lowerClamp = 0x1000000;
  wp.reduceThreshold = -1;
  std::vector<DWORD> jobCells;
  if ((k.flags & kJobCells) != 0) {
    jobCells.resize(HVNColorCvtWPrintCellWords(m.n));
    HVNBuildColorCvtWPrintCells(&lut.rec, &wp, m.n, jobCells.data());
    wp.preparedCells[0] = wp.preparedCells[1] = jobCells.data();
  }

  HVNESCP2LutColorData* pair[2] = {&lut.rec, &lut.rec};
  const void* kindData = user ? static_cast<const void*>(lut.user.data())
                              : ((k.flags & kWp) ? static_cast<const void*>(&wp) : nullptr);
  ColorCvtKernel fn = m.fn[k.member];
  if ((k.flags & kBefore) != 0) {
    fn = BeforeKernel(BeforeTable(k.member), m.n, k.flags);
  }
  DWORD seed = 0x12345678u;
  for (auto _ : state) {
    const BYTE* ch[6] = {&img[0], &img[1], &img[2], &img[0], &img[1], &img[2]};
    if (!expand) {
      for (int c = 3; c < 6; ++c) ch[c] += static_cast<std::size_t>(width) * 3;
    }
    const BYTE** chp = ch;
    const BYTE* in[2] = {&kZero, &kZero};
    int intentStep = 0;
    if (user) {
      in[0] = intents.data();
      in[1] = intents.data() + width;
      intentStep = 1;
    }
    fn(pair, kindData, obj, seed, 3, 1, mode, &chp, in, intentStep, 0, width);
    seed = seed * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(obj->inkPlanes);
    benchmark::ClobberMemory();
  }
  const double outPixels = static_cast<double>(outWidth) * 2;
  state.counters["MPix/s"] = benchmark::Counter(outPixels * static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
  // Nanoseconds per output pixel per ink: the inverse rate of pixel-inks
  // in units of 1e9.
  state.counters["ns/px/ink"] = benchmark::Counter(
      outPixels * m.n * static_cast<double>(state.iterations()) / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int Register() {
  const int widths[] = {2048, 32768};
  for (int mi = 0; mi < static_cast<int>(std::size(kFamily)); ++mi) {
    const int n = kFamily[mi].n;
    benchmark::RegisterBenchmark(("StoreFloor/" + std::to_string(n) + "C").c_str(),
                                 [n](benchmark::State& s) { StoreFloor(s, n); })
        ->Arg(2048)
        ->Arg(8192)
        ->Arg(32768);
    for (int ki = 0; ki < static_cast<int>(std::size(kKinds)); ++ki) {
      if (kFamily[mi].fn[kKinds[ki].member] == nullptr) continue;
      for (int ci = 0; ci < 4; ++ci) {
        const std::string name = "Color3D/" + std::to_string(n) + "C/" + kKinds[ki].name + "/" +
                                 kContents[ci];
        auto* b = benchmark::RegisterBenchmark(
            name.c_str(), [mi, ki, ci](benchmark::State& s) { RunKernel(s, mi, ki, ci); });
        for (int w : widths) b->Arg(w);
      }
    }
  }
  return 0;
}

const int kRegistered = Register();

}  // namespace
