// Binarization kernels: time per pixel of one ink, for every ordered-dither
// kernel and every error-diffusion body, on flat, ramp, photo-like and noise
// rows of 2048 and 32768 pixels. Each ordered-dither kernel runs twice, as
// "scalar" (the reference form) and "vector" (what callers get), and so does
// each error-diffusion body, so one run shows before and after:
//   bench_binarize --benchmark_filter='DitherIn8Out2/photo/32768'
// Error diffusion also runs as "lanesN": N inks of one line side by side
// (the job list an engine line hands over), per pixel of one ink.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "tools/lib/dither_matrix.h"

namespace {

// The two row lengths each kernel runs at; each width also becomes the third part of the benchmark
// name.
constexpr int kWidths[] = {2048, 32768};

// The order matches kInputNames, because registration loops over 0 to 3 and turns the index back
// into an Input.
enum Input { kFlat, kRamp, kPhoto, kNoise };
const char* const kInputNames[] = {"flat", "ramp", "photo", "noise"};

// A row of `pixels` ink values (plus slack). Photo-like: a slowly wandering
// tone with a little grain and a hard edge every few hundred pixels.
std::vector<std::uint16_t> MakeRow(Input in, int pixels) {
  // The row holds pixels plus 16 entries, and the loop fills the slack too, so every entry past
  // the measured width has a value.
  std::vector<std::uint16_t> row(static_cast<std::size_t>(pixels) + 16);
  // A fixed seed gives the scalar and vector runs of one input and width the same row, because
  // each run builds its row again.
  std::mt19937 rng(17);
  int tone = 90;
  int drift = 1;
  for (int x = 0; x < static_cast<int>(row.size()); ++x) {
    switch (in) {
      case kFlat: row[x] = 128; break;
      // With pixels 2048, x 1024 gives 128; the slack entries wrap to 0, since x 2048 gives 256 %
      // 256.
      case kRamp: row[x] = static_cast<std::uint16_t>(x * 256 / pixels % 256); break;
      case kPhoto: {
        // About one draw in 400 jumps the tone to a new level. The number of draws per pixel
        // varies, so later pixels depend on earlier ones.
        if (rng() % 400 == 0) tone = static_cast<int>(rng() % 256);  // an edge
        if (rng() % 16 == 0) drift = static_cast<int>(rng() % 3) - 1;
        // Drift steps the tone by -1, 0 or +1 per pixel, held within 0 to 255.
        tone = std::clamp(tone + drift, 0, 255);
        const int grain = static_cast<int>(rng() % 7) - 3;
        // Grain in -3..3 is clamped as well, so every value fits the 8-bit copies that the runners
        // make from this row.
        row[x] = static_cast<std::uint16_t>(std::clamp(tone + grain, 0, 255));
        break;
      }
      case kNoise: row[x] = static_cast<std::uint16_t>(rng() & 0xFF); break;
    }
  }
  return row;
}

// For 1 bit there is one entry per level q (q*16, from 0 to 4080). For 2 bits there are three:
// linear, squared and cubed, each scaled back by 4080. For q 128: 2048, 1028, 516. At q 255 all
// three are 4080, and 4080*4080 fits an int.
std::vector<std::int32_t> MakeRates(int bits) {
  std::vector<std::int32_t> t;
  for (int q = 0; q < 256; ++q) {
    const int r1 = q * 16;
    if (bits == 2) {
      t.push_back(r1);
      t.push_back(r1 * r1 / 4080);
      t.push_back(r1 * r1 / 4080 * r1 / 4080);
    } else {
      t.push_back(r1);
    }
  }
  return t;
}

// The matrix is built on the first call, which falls inside the first timed iteration that calls
// it, and is shared by every benchmark after that.
qr_tools::DitherMatrix& Matrix() {
  static qr_tools::DitherMatrix m(64, 64, qr_tools::DitherMatrix::Permutation(64, 64, 3), 17, 29);
  return m;
}

// The iteration-invariant rate multiplies pixels by iterations and divides by time; inverted, it
// reports seconds per pixel.
void SetPerPixel(benchmark::State& state, int pixels) {
  state.counters["per_px"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

// Input, rates and output are set up once; only the kernel call sits in the timed loop.
void RunDither(benchmark::State& state, HVNDitherKernel kernel, int bits, bool wide, Input in,
               int kPixels) {
  const auto row16 = MakeRow(in, kPixels);
  std::vector<std::uint8_t> row8(row16.begin(), row16.end());
  const auto rates = MakeRates(bits);
  const HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  const HVNDthOffEntry off{7, 3};
  // The output has one byte per four pixels plus 8, so 2048 pixels give 520 bytes.
  std::vector<BYTE> out(kPixels / 4 + 8);
  HVNBnrzCountArray counts{};
  // The 16-bit kernels get the 16-bit row; the others get the 8-bit copy. Both go through a void
  // pointer.
  const void* ink = wide ? static_cast<const void*>(row16.data()) : row8.data();
  std::int32_t line = 0;
  for (auto _ : state) {
    // The line number rises on every call, and the counts add up across all iterations without
    // being reset.
    kernel(out.data(), &counts, ink, nullptr, tables, Matrix().info(), &off, 0, kPixels, line++);
    benchmark::DoNotOptimize(out.data());
  }
  SetPerPixel(state, kPixels);
}

void RunED(benchmark::State& state, HVNHybridEDKernel kernel, int bits, Input in, int kPixels) {
  const auto row16 = MakeRow(in, kPixels);
  std::vector<std::uint8_t> ink(row16.begin(), row16.end());
  const auto rates = MakeRates(bits);
  const HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  // Entries 0-255 hold the HybridEDThreshOff curve and 256-511 the HybridEDThreshOn curve; the
  // kernel gets the start of both.
  std::vector<std::int32_t> curves(512);
  HVNBuildHybridEDThreshCurve(HybridEDThreshOff, HVN_HYBRID_ED_BREAK_POINTS, curves.data());
  HVNBuildHybridEDThreshCurve(HybridEDThreshOn, HVN_HYBRID_ED_BREAK_POINTS, curves.data() + 256);
  const HVNDthOffEntry off{7, 3};
  // The kernel sees the buffer from offset 30, which leaves 30 entries before pixel 0 and
  // kPixels+38 from pixel 0 on.
  std::vector<std::int32_t> errors(kPixels + 8 + 60, 0);
  std::vector<BYTE> out(kPixels / 4 + 8);
  HVNBnrzCountArray counts{};
  std::int32_t line = 0;
  for (auto _ : state) {
    // The error buffer is never cleared, so the errors one call leaves are the input of the next,
    // as successive lines.
    kernel(out.data(), &counts, ink.data(), nullptr, errors.data() + 30, tables, Matrix().info(),
           &off, curves.data(), 0, kPixels, line++);
    benchmark::DoNotOptimize(out.data());
  }
  SetPerPixel(state, kPixels);
}

// `inks` calls of one kernel over one line each (own rows, rates and
// dither offsets per ink), run as one job list.
void RunEDLanes(benchmark::State& state, HVNHybridEDKernel kernel, int bits, Input in,
                int kPixels, int inks) {
  // The row is 64 pixels longer because ink i starts 3*i pixels in. At 16 inks the last starts at
  // 45, which still leaves kPixels+35 entries.
  const auto row16 = MakeRow(in, kPixels + 64);
  std::vector<std::vector<std::uint8_t>> ink;
  for (int i = 0; i < inks; ++i) ink.emplace_back(row16.begin() + 3 * i, row16.end());
  const auto rates = MakeRates(bits);
  const HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  std::vector<std::int32_t> curves(512);
  HVNBuildHybridEDThreshCurve(HybridEDThreshOff, HVN_HYBRID_ED_BREAK_POINTS, curves.data());
  HVNBuildHybridEDThreshCurve(HybridEDThreshOn, HVN_HYBRID_ED_BREAK_POINTS, curves.data() + 256);
  std::vector<HVNDthOffEntry> off;
  std::vector<std::vector<std::int32_t>> errors;
  std::vector<std::vector<BYTE>> out;
  // Counts, errors, output and offsets belong to each ink. Only rates, matrix and curves are
  // shared among the jobs.
  std::vector<HVNBnrzCountArray> counts(static_cast<std::size_t>(inks));
  for (int i = 0; i < inks; ++i) {
    // The offsets differ per ink: ink 0 gets {7,3}, ink 1 {12,14}, ink 2 {17,25}.
    off.push_back({7 + 5 * i, 3 + 11 * i});
    errors.emplace_back(kPixels + 8 + 60, 0);
    out.emplace_back(kPixels / 4 + 8);
  }
  std::vector<HVNHybridEDJob> jobs(static_cast<std::size_t>(inks));
  std::int32_t line = 0;
  for (auto _ : state) {
    for (int i = 0; i < inks; ++i) {
      // The job list is rebuilt inside the timed loop with the current line, and every job of one
      // pass gets the same line number.
      jobs[i] = {kernel,
                 {out[i].data(), &counts[i], ink[i].data(), errors[i].data() + 30, tables,
                  Matrix().info(), &off[i], curves.data(), 0, kPixels, line, nullptr}};
    }
    HVNRunHybridEDJobs(jobs.data(), inks);
    ++line;
    benchmark::DoNotOptimize(out.data());
  }
  // Dividing by the pixels of all inks gives time per pixel of one ink, comparable to the RunED
  // figures.
  SetPerPixel(state, kPixels * inks);
}

// bits selects the rate table shape; wide selects the 16-bit input row.
struct DitherEntry {
  const char* name;
  HVNDitherKernel kernel;
  int bits;
  bool wide;
};

struct EdEntry {
  const char* name;
  HVNHybridEDKernel kernel;
  int bits;
};

const DitherEntry kDither[] = {
    {"DitherIn8Out1", HVNBinarizeDitherIn8BitOut1Bit, 1, false},
    {"DitherIn8Out2", HVNBinarizeDitherIn8BitOut2Bit, 2, false},
    {"MNPHDitherIn8Out1", HVNBinarizeMNPHDitherIn8BitOut1Bit, 1, false},
    {"MNPHDitherIn8Out2", HVNBinarizeMNPHDitherIn8BitOut2Bit, 2, false},
    {"DitherIn16Out1", HVNBinarizeDitherIn16BitOut1Bit, 1, true},
    {"DitherIn16Out2", HVNBinarizeDitherIn16BitOut2Bit, 2, true},
};

// The name is the first part of every registered benchmark name.
const EdEntry kEd[] = {
    {"HybridED1_1x1", HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1},
    {"HybridED2_1x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2},
    {"HybridED2_1x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2},
    {"HybridED2_1x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2},
    {"EDOnly1_1x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1},
    {"EDOnly2_1x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2},
    {"EDOnly2_1x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2},
    {"EDOnly2_1x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2},
    {"EDOnly1_2x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1},
    {"EDOnly2_2x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2},
    {"EDOnly2_2x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2},
    {"EDOnly2_2x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2},
    {"EDOnly1_4x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1},
    {"EDOnly2_4x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2},
    {"EDOnly2_4x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2},
    {"EDOnly2_4x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2},
    {"EDOnly1_1x2", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1},
    {"EDOnly2_1x2_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2},
    {"EDOnly2_1x2_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2},
    {"EDOnly2_1x2_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2},
};

// Registration runs during static initialization, before main; the bool only exists to trigger it.
// It registers 96 dither benchmarks and 800 error-diffusion benchmarks.
const bool kRegistered = [] {
  for (const DitherEntry& d : kDither) {
    for (int in = 0; in < 4; ++in) {
      for (int w : kWidths) {
        const std::string base =
            std::string(d.name) + "/" + kInputNames[in] + "/" + std::to_string(w) + "/";
        const HVNDitherKernel scalar = hvn_bnrz::ScalarDitherKernel(d.kernel);
        // The lambdas capture by value, because the loop variables end before any benchmark runs.
        benchmark::RegisterBenchmark((base + "scalar").c_str(), [d, in, w, scalar](benchmark::State& s) {
          RunDither(s, scalar, d.bits, d.wide, Input(in), w);
        });
        benchmark::RegisterBenchmark((base + "vector").c_str(), [d, in, w](benchmark::State& s) {
          RunDither(s, d.kernel, d.bits, d.wide, Input(in), w);
        });
      }
    }
  }
  for (const EdEntry& e : kEd) {
    for (int in = 0; in < 4; ++in) {
      for (int w : kWidths) {
        const std::string base =
            std::string(e.name) + "/" + kInputNames[in] + "/" + std::to_string(w) + "/";
        const HVNHybridEDKernel scalar = hvn_bnrz::ScalarHybridEDKernel(e.kernel);
        benchmark::RegisterBenchmark((base + "scalar").c_str(), [e, in, w, scalar](benchmark::State& s) {
          RunED(s, scalar, e.bits, Input(in), w);
        });
        benchmark::RegisterBenchmark((base + "vector").c_str(), [e, in, w](benchmark::State& s) {
          RunED(s, e.kernel, e.bits, Input(in), w);
        });
        // Lanes run only the vector kernel, at 4, 8 and 16 inks, for each input and width.
        for (int inks : {4, 8, 16}) {
          benchmark::RegisterBenchmark((base + "lanes" + std::to_string(inks)).c_str(),
                                       [e, in, w, inks](benchmark::State& s) {
                                         RunEDLanes(s, e.kernel, e.bits, Input(in), w, inks);
                                       });
        }
      }
    }
  }
  return true;
}();

}  // namespace
