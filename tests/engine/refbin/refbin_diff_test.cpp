// Differential test of the binarization kernels against the reference model:
// the same rows, rate tables, matrices, offsets and nozzle numbers go through
// both, and the dot rows, the count arrays and the error rows must agree byte
// for byte. Every buffer handed to a kernel is sized exactly, so a read or
// write past what the caller guarantees shows up under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8BinarizeDitherVec.h"
#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/HVN8CountDot.h"
#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HostAlloc.h"
#include "engine/hwy_targets.h"
#include "engine/refbin/refbin_model.h"

namespace {

using Rng = std::mt19937;

int32_t Uniform(Rng& rng, int32_t lo, int32_t hi) {
  return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// ---------------------------------------------------------------------------
// Shared fixtures: matrices, rate tables, rows.

// The engine's form of a model threshold matrix: the stored 16-bit values
// packed two per 32-bit word, in a buffer of exactly the record's size.
struct RealMatrix {
  std::vector<uint32_t> words;
  HVNESCP2DthSingleInfo info{};
  explicit RealMatrix(const refbin::Thresholds& th) {
    const size_t n = th.stored.size();
    words.assign((n + 1) / 2, 0);
    for (size_t t = 0; t < n; ++t) {
      words[t / 2] |= static_cast<uint32_t>(th.stored[t]) << ((t % 2) * 16);
    }
    info.width = th.width;
    info.height = th.height;
    info.xShift = th.xShift;
    info.yShift = th.yShift;
    info.data = words.data();
    info.stride = th.stride;
  }
};

struct MatrixShape {
  int32_t w, h, xs, ys;
};

// Matrix sizes: small ones whose extension columns and wraps are hit on every
// row, odd widths (stride = width + 3), and realistic sizes.
const MatrixShape kShapes[] = {{4, 4, 1, 3},   {5, 3, 2, 1},     {6, 5, 3, 2},   {7, 7, 0, 0},
                               {8, 1, 0, 0},   {13, 9, 12, 8},   {16, 16, 5, 11}, {31, 2, 30, 1},
                               {64, 64, 17, 40}, {256, 4, 255, 3}};

refbin::Thresholds RandomMatrix(Rng& rng, const MatrixShape& s) {
  std::vector<uint16_t> m(static_cast<size_t>(s.w) * s.h);
  int kind = Uniform(rng, 0, 3);
  for (size_t i = 0; i < m.size(); ++i) {
    switch (kind) {
      case 0:
        m[i] = static_cast<uint16_t>(Uniform(rng, 0, 4095));
        break;
      case 1:  // a spread of thresholds as a real matrix has
        m[i] = static_cast<uint16_t>((i * 4096) / m.size());
        break;
      case 2:  // extremes only
        m[i] = Uniform(rng, 0, 1) != 0 ? 4095 : 0;
        break;
      default:
        m[i] = static_cast<uint16_t>(Uniform(rng, 0, 16) * 255);
        break;
    }
  }
  if (kind == 1) std::shuffle(m.begin(), m.end(), rng);
  return refbin::MakeThresholds(m, s.w, s.h, s.xs, s.ys);
}

// Rate rows: non-increasing cumulative rates in 0..4095 (width 3) or single
// rates (width 1), in several flavours that hit the small-rate, near-full and
// beyond-full corners of the scale.
refbin::Rates RandomRates(Rng& rng, int width, int32_t rows) {
  refbin::Rates r;
  r.width = width;
  r.rows = rows;
  r.r.resize(static_cast<size_t>(rows) * width);
  // Rates at the edges of the footprint classes (tone distances 128, 320,
  // 576 from either end), of the minority switch at weight 8191, of the
  // w = 0 cut and of the curve's last index.
  static const int32_t kEdges[] = {0,    7,    8,    31,   32,   33,   79,   80,   81,
                                   143,  144,  145,  2047, 2048, 3935, 3936, 3937, 3999,
                                   4000, 4001, 4047, 4048, 4049, 4080, 4087, 4088, 4095};
  const int kind = Uniform(rng, 0, 6);
  for (int32_t q = 0; q < rows; ++q) {
    int32_t v[3];
    for (int k = 0; k < 3; ++k) {
      switch (kind) {
        case 0:
          v[k] = Uniform(rng, 0, 4095);
          break;
        case 1: {  // a ramp over the value range
          int64_t full = int64_t{q} * 4095 / std::max(rows - 1, 1);
          v[k] = static_cast<int32_t>(full >> k);
          break;
        }
        case 2:
          v[k] = Uniform(rng, 0, 12);  // around the w = 0 cut at 8
          break;
        case 3:
          v[k] = Uniform(rng, 4070, 4095);  // near and past a full dot
          break;
        case 4:
          v[k] = Uniform(rng, 0, 2) == 0 ? 0 : Uniform(rng, 0, 4095);
          break;
        case 6:
          v[k] = kEdges[Uniform(rng, 0, static_cast<int32_t>(std::size(kEdges)) - 1)];
          break;
        default:
          v[k] = (k == 0) ? Uniform(rng, 0, 4095) : 0;  // small dots only
          break;
      }
    }
    std::sort(v, v + 3, [](int32_t a, int32_t b) { return a > b; });
    if (kind == 5 && Uniform(rng, 0, 1) == 0) {
      // ML and L rows: the small column can be zero too.
      v[0] = v[1] = 0;
      v[2] = 0;
      int which = Uniform(rng, 1, 2);
      int32_t x = Uniform(rng, 0, 4095);
      v[0] = x;
      if (which >= 1) v[1] = Uniform(rng, 0, x);
      if (which >= 2) v[2] = Uniform(rng, 0, v[1]);
    }
    for (int k = 0; k < width; ++k) r.r[static_cast<size_t>(q) * width + k] = v[k];
  }
  return r;
}

// An ink row of `n` values below `limit` (256 or 65536) in one of several
// patterns.
std::vector<uint16_t> RandomInk(Rng& rng, size_t n, int32_t limit) {
  std::vector<uint16_t> ink(n);
  const int kind = Uniform(rng, 0, 6);
  const int32_t flat = Uniform(rng, 0, limit - 1);
  const int32_t step = Uniform(rng, 1, 40);
  for (size_t i = 0; i < n; ++i) {
    int32_t v = 0;
    switch (kind) {
      case 0:
        v = flat;
        break;
      case 1:
        v = static_cast<int32_t>((i * static_cast<size_t>(limit)) / n);  // ramp
        break;
      case 2:
        v = static_cast<int32_t>(((i / step) % 2) != 0 ? limit - 1 : 0);  // steps
        break;
      case 3:
        v = Uniform(rng, 0, limit - 1);
        break;
      case 4:  // sparse: runs of zeros for the zero-group skip
        v = Uniform(rng, 0, 5) == 0 ? Uniform(rng, 0, limit - 1) : 0;
        break;
      case 5:
        v = Uniform(rng, 0, 1) != 0 ? limit - 1 : Uniform(rng, 0, 3);
        break;
      default:
        v = static_cast<int32_t>(limit - 1 - (i * static_cast<size_t>(limit)) / n);
        break;
    }
    ink[i] = static_cast<uint16_t>(v);
  }
  return ink;
}

// A span of a line of n pixels: random, whole line, odd starts, one pixel,
// empty and negative.
void RandomSpan(Rng& rng, int32_t n, int32_t& start, int32_t& length) {
  switch (Uniform(rng, 0, 7)) {
    case 0:
      start = 0;
      length = n;
      break;
    case 1:
      start = Uniform(rng, 0, n - 1);
      length = 1;
      break;
    case 2:
      start = Uniform(rng, 0, n - 1) | 1;
      if (start >= n) start = n - 1;
      length = Uniform(rng, 0, n - start);
      break;
    case 3:
      start = Uniform(rng, 0, n - 1);
      length = Uniform(rng, -3, 0);
      break;
    case 4:
      start = Uniform(rng, 0, n - 1);
      length = n - start;  // to the end of the line
      break;
    default:
      start = Uniform(rng, 0, n - 1);
      length = Uniform(rng, 0, n - start);
      break;
  }
}

// Dither row and offsets: small, and long roll pages far down the page.
void RandomPlace(Rng& rng, const refbin::Thresholds& th, int32_t& hOff, int32_t& vOff,
                 int32_t& nozzle) {
  hOff = Uniform(rng, 0, 3 * th.width);
  vOff = Uniform(rng, 0, th.height - 1);
  switch (Uniform(rng, 0, 3)) {
    case 0:
      nozzle = Uniform(rng, 0, 100);
      break;
    case 1:
      nozzle = Uniform(rng, 21000000, 21543311);  // roll-paper page length
      break;
    case 2:
      nozzle = 0x7FFFFFFF - vOff - Uniform(rng, 8, 1000);  // the largest dither rows
      break;
    default:
      nozzle = Uniform(rng, 0, 0x3FFFFFFF);
      hOff = Uniform(rng, 0, 1 << 20);
      break;
  }
}

// Fixed 512-entry curves and the second (unread) rate table of each pair.
const std::vector<int32_t> kDecoyRates(65536 * 3, 4095);

// ---------------------------------------------------------------------------
// Ordered dither.

struct DitherCase {
  const char* name;
  HVNDitherKernel fn;
  int inBits;
  int outBits;
  bool mnph;
};

const DitherCase kDitherKernels[] = {
    {"In8BitOut2Bit", HVNBinarizeDitherIn8BitOut2Bit, 8, 2, false},
    {"In8BitOut1Bit", HVNBinarizeDitherIn8BitOut1Bit, 8, 1, false},
    {"MNPHIn8BitOut2Bit", HVNBinarizeMNPHDitherIn8BitOut2Bit, 8, 2, true},
    {"MNPHIn8BitOut1Bit", HVNBinarizeMNPHDitherIn8BitOut1Bit, 8, 1, true},
    {"In16BitOut2Bit", HVNBinarizeDitherIn16BitOut2Bit, 16, 2, false},
    {"In16BitOut1Bit", HVNBinarizeDitherIn16BitOut1Bit, 16, 1, false},
};

// One dither call through both; returns a description of the first
// difference, empty when they agree.
std::string RunDitherOnce(const DitherCase& k, const refbin::Thresholds& th,
                          const refbin::Rates& rates, const std::vector<uint16_t>& ink,
                          const std::vector<uint8_t>& before, refbin::Counts counts0, int32_t hOff,
                          int32_t vOff, int32_t start, int32_t length, int32_t nozzle) {
  RealMatrix real(th);
  HVNDthOffEntry off{hOff, vOff};
  HVNRateTable pair[2] = {{rates.r.data(), rates.rows},
                          {kDecoyRates.data(), static_cast<int32_t>(kDecoyRates.size() / 3)}};

  std::vector<uint8_t> outModel = before;
  refbin::Counts cModel = counts0;
  refbin::Dither({k.outBits, k.mnph}, outModel, cModel, ink, rates, th, hOff, vOff, start, length,
                 nozzle);

  std::vector<uint8_t> outReal = before;
  HVNBnrzCountArray cReal{};
  for (int i = 0; i < 7; ++i) cReal.count[i] = counts0[i];
  if (k.inBits == 8) {
    std::vector<uint8_t> ink8(ink.begin(), ink.end());
    k.fn(outReal.data(), &cReal, ink8.data(), nullptr, pair, &real.info, &off, start, length,
         nozzle);
  } else {
    std::vector<uint16_t> ink16(ink.begin(), ink.end());
    k.fn(outReal.data(), &cReal, ink16.data(), nullptr, pair, &real.info, &off, start, length,
         nozzle);
  }

  std::string where = std::string(k.name) + " W=" + std::to_string(th.width) +
                      " H=" + std::to_string(th.height) + " xs=" + std::to_string(th.xShift) +
                      " ys=" + std::to_string(th.yShift) + " hOff=" + std::to_string(hOff) +
                      " vOff=" + std::to_string(vOff) + " start=" + std::to_string(start) +
                      " length=" + std::to_string(length) + " nozzle=" + std::to_string(nozzle);
  for (size_t i = 0; i < outModel.size(); ++i) {
    if (outModel[i] != outReal[i]) {
      return where + ": byte " + std::to_string(i) + " model " + std::to_string(outModel[i]) +
             " kernel " + std::to_string(outReal[i]);
    }
  }
  for (int i = 0; i < 7; ++i) {
    if (cModel[i] != cReal.count[i]) {
      return where + ": count " + std::to_string(i) + " model " + std::to_string(cModel[i]) +
             " kernel " + std::to_string(cReal.count[i]);
    }
  }
  return {};
}

void PrintTo(const DitherCase& c, std::ostream* os) { *os << c.name; }

// Every kernel on every dispatch target.
class RefbinDither : public qr_test::PerTargetTest<DitherCase> {};

TEST_P(RefbinDither, MatchesModelOnRandomAndStructuredRows) {
  const DitherCase& k = Kernel();
  const int A = k.outBits == 2 ? 4 : 8;
  int cases = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Rng rng(seed * 7919u + static_cast<uint32_t>(k.inBits * 10 + k.outBits + (k.mnph ? 100 : 0)));
    const MatrixShape& shape = kShapes[seed % std::size(kShapes)];
    refbin::Thresholds th = RandomMatrix(rng, shape);
    const int32_t rows = k.inBits == 8 ? 256 : (seed % 3 == 0 ? 256 : 65535);
    refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, rows);
    const int32_t n = Uniform(rng, 1, 200);
    // Whole output bytes: the kernels read every pixel of the bytes they write.
    const size_t bytes = static_cast<size_t>((n + A - 1) / A);
    std::vector<uint16_t> ink = RandomInk(rng, bytes * A, k.inBits == 8 ? 256 : 65536);
    std::vector<uint8_t> before(bytes);
    for (auto& b : before) b = static_cast<uint8_t>(Uniform(rng, 0, 255));
    refbin::Counts c0{};
    for (auto& c : c0) c = static_cast<uint32_t>(Uniform(rng, 0, 1000));
    for (int rep = 0; rep < 4; ++rep) {
      int32_t start = 0, length = 0, hOff = 0, vOff = 0, nozzle = 0;
      RandomSpan(rng, n, start, length);
      RandomPlace(rng, th, hOff, vOff, nozzle);
      std::string diff =
          RunDitherOnce(k, th, rates, ink, before, c0, hOff, vOff, start, length, nozzle);
      ASSERT_EQ(diff, "") << "seed " << seed;
      ++cases;
    }
  }
  EXPECT_EQ(cases, 1200);
}

// Spans that start and end at every position of a matrix row and of an output
// byte, on the smallest matrices, so every wrap of the threshold walk is
// crossed at every phase.
TEST_P(RefbinDither, MatchesModelAtEveryMatrixPhase) {
  const DitherCase& k = Kernel();
  const int A = k.outBits == 2 ? 4 : 8;
  Rng rng(4242u + static_cast<uint32_t>(k.outBits));
  for (const MatrixShape& shape : {MatrixShape{4, 3, 1, 2}, MatrixShape{5, 4, 3, 1},
                                   MatrixShape{6, 5, 4, 2}, MatrixShape{9, 2, 8, 1}}) {
    refbin::Thresholds th = RandomMatrix(rng, shape);
    refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 256);
    const int32_t n = 48;
    std::vector<uint16_t> ink = RandomInk(rng, n, 256);
    for (auto& v : ink) v = static_cast<uint16_t>(Uniform(rng, 0, 3) == 0 ? 0 : Uniform(rng, 0, 255));
    std::vector<uint8_t> before(n / A);
    for (auto& b : before) b = static_cast<uint8_t>(Uniform(rng, 0, 255));
    for (int32_t start = 0; start < 2 * A; ++start) {
      for (int32_t length = 0; start + length <= n; length += 3) {
        for (int32_t hOff = 0; hOff < shape.w; hOff += 2) {
          int32_t nozzle = start * 3 + length;
          std::string diff = RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, hOff,
                                           hOff % shape.h, start, length, nozzle);
          ASSERT_EQ(diff, "");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RefbinDither,
                         qr_test::EveryTarget(kDitherKernels), qr_test::CaseAndTargetName());

// The 16-bit kernels at the top of the value range: 65535 reads the last row
// of a 65,535-row table.
TEST(RefbinDither16, TopValuesReadTheLastRow) {
  qr_test::ForEachTarget([&] {
    Rng rng(77);
    refbin::Thresholds th = RandomMatrix(rng, {16, 16, 5, 11});
    for (const DitherCase& k : kDitherKernels) {
      if (k.inBits != 16) continue;
      const int A = k.outBits == 2 ? 4 : 8;
      refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 65535);
      std::vector<uint16_t> ink(64);
      for (auto& v : ink) v = static_cast<uint16_t>(65535 - Uniform(rng, 0, 2));
      std::vector<uint8_t> before(64 / A, 0x5A);
      for (int32_t start : {0, 1, 3, 7, 9}) {
        std::string diff =
            RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, 3, 2, start, 50, 12);
        ASSERT_EQ(diff, "");
      }
    }
  });
}

// The vector form works on up to 64 pixels at a time in passes of 2048 and
// looks rates up in 256-entry planes: spans that start at every offset of a
// 64-pixel vector and end at every offset 0 to 3 vectors later, lines longer
// than a pass, rate tables of 1, 2, 17, 256 and more rows, 16-bit input above
// 255 with a table of at most 256 rows (clamped indexes) and with more (the
// scalar form), on every dispatch target.
TEST(RefbinDitherVector, SpansAndTablesAroundVectorLengths) {
  constexpr int32_t kVec = 64;
  qr_test::ForEachTarget([&] {
    for (const DitherCase& k : kDitherKernels) {
      SCOPED_TRACE(k.name);
      Rng rng(991u + static_cast<uint32_t>(k.inBits * 10 + k.outBits + (k.mnph ? 100 : 0)));
      const int A = k.outBits == 2 ? 4 : 8;
      const int width = k.outBits == 2 ? 3 : 1;
      const std::vector<int32_t> rowCounts =
          k.inBits == 8 ? std::vector<int32_t>{1, 2, 17, 256, 300}
                        : std::vector<int32_t>{1, 200, 256, 257, 65535};
      int32_t tableNo = 0;
      for (const MatrixShape& shape :
           {MatrixShape{4, 3, 1, 2}, MatrixShape{67, 5, 30, 3}, MatrixShape{64, 64, 17, 40}}) {
        refbin::Thresholds th = RandomMatrix(rng, shape);
        const int32_t rows = rowCounts[static_cast<size_t>(tableNo++) % rowCounts.size()];
        refbin::Rates rates = RandomRates(rng, width, rows);
        const int32_t n = 5 * kVec;
        std::vector<uint16_t> ink = RandomInk(rng, n, k.inBits == 8 ? 256 : 65536);
        std::vector<uint8_t> before(static_cast<size_t>(n / A));
        for (auto& b : before) b = static_cast<uint8_t>(Uniform(rng, 0, 255));
        auto run = [&](int32_t start, int32_t length) {
          int32_t hOff = 0, vOff = 0, nozzle = 0;
          RandomPlace(rng, th, hOff, vOff, nozzle);
          return RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, hOff, vOff, start,
                               length, nozzle);
        };
        // Every start within a vector, a few ends per vector count.
        for (int32_t start = 0; start < kVec; ++start) {
          for (int32_t w = 0; w <= 3; ++w) {
            for (int32_t tail : {1, 31, 63}) {
              ASSERT_EQ(run(start, w * kVec + tail), "");
            }
          }
        }
        // Every end within a vector, 0 to 3 whole vectors past a few starts.
        for (int32_t start : {0, 1, 3, 4, 33, 63}) {
          for (int32_t w = 0; w <= 3; ++w) {
            for (int32_t tail = 0; tail < kVec; ++tail) {
              if (w * kVec + tail == 0) continue;
              ASSERT_EQ(run(start, w * kVec + tail), "");
            }
          }
        }
      }
      // A line longer than one pass, whole and from odd starts.
      refbin::Thresholds th = RandomMatrix(rng, {64, 64, 17, 40});
      refbin::Rates rates = RandomRates(rng, width, 256);
      const int32_t n = 5000;
      std::vector<uint16_t> ink = RandomInk(rng, n, k.inBits == 8 ? 256 : 65536);
      std::vector<uint8_t> before(static_cast<size_t>(n / A), 0x3C);
      for (int32_t start : {0, 5, 2047, 2049}) {
        ASSERT_EQ(RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, 9, 2, start,
                                n - start - 3, 77),
                  "");
      }
    }
  });
}

// The rate planes are read by table lookups over parts of the 256 entries
// (16-entry shuffles per high nibble present, or halves of the table):
// vectors whose indexes come from both halves and from every 16-entry block,
// rates whose low 16 bits use every byte value (the fire test reads 13 of
// them), spans starting at every offset of a 64-pixel vector and running 1 to
// 3 vectors plus tails.
TEST(RefbinDitherVector, IndexesFromBothHalvesOfTheTableInOneVector) {
  constexpr int32_t kVec = 64;
  qr_test::ForEachTarget([&] {
    for (const DitherCase& k : kDitherKernels) {
      SCOPED_TRACE(k.name);
      Rng rng(4242u + static_cast<uint32_t>(k.inBits * 10 + k.outBits + (k.mnph ? 100 : 0)));
      const int A = k.outBits == 2 ? 4 : 8;
      const int width = k.outBits == 2 ? 3 : 1;
      refbin::Thresholds th = RandomMatrix(rng, {64, 64, 17, 40});
      refbin::Rates rates;
      rates.width = width;
      rates.rows = 256;
      rates.r.resize(256 * static_cast<size_t>(width));
      for (auto& r : rates.r) r = Uniform(rng, 0, 65535);
      const int32_t n = 5 * kVec;
      // Pattern 0 steps through all 256 values in an order that mixes the
      // halves; pattern 1 alternates low and high values pixel by pixel.
      for (int pattern = 0; pattern < 2; ++pattern) {
        std::vector<uint16_t> ink(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          ink[static_cast<size_t>(i)] = static_cast<uint16_t>(
              pattern == 0 ? (i * 37 + 11) & 255 : (i % 2 != 0 ? 255 - (i / 2) % 128 : (i / 2) % 128));
        }
        std::vector<uint8_t> before(static_cast<size_t>(n / A));
        for (auto& b : before) b = static_cast<uint8_t>(Uniform(rng, 0, 255));
        for (int32_t start = 0; start < kVec; ++start) {
          for (int32_t w = 1; w <= 3; ++w) {
            for (int32_t tail : {0, 1, 2, 3, 5, 17, 31, 47, 62, 63}) {
              int32_t hOff = 0, vOff = 0, nozzle = 0;
              RandomPlace(rng, th, hOff, vOff, nozzle);
              ASSERT_EQ(RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, hOff, vOff,
                                      start, w * kVec + tail, nozzle),
                        "")
                  << "pattern " << pattern;
            }
          }
        }
      }
    }
  });
}

// The dispatcher really switches: each forced target is the one that runs.
TEST(RefbinDitherVector, ForcedTargetRuns) {
  for (int64_t t : qr_test::DispatchTargets()) {
    qr_test::ForcedTarget forced(t);
    EXPECT_EQ(std::string(hvn_bnrz::DitherVectorTarget()), qr_test::TargetLabel(t));
  }
}

// ---------------------------------------------------------------------------
// Error diffusion.

using refbin::Footprints;

struct EdCase {
  const char* name;
  HVNHybridEDKernel fn;
  int outBits;
  int dotSet;
  Footprints footprints;
};

const EdCase kEdKernels[] = {
    {"Hybrid1Bit_1x1", HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1, 0, Footprints::Hybrid1x1},
    {"Hybrid2Bit_1x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2, 0, Footprints::Hybrid1x1},
    {"Hybrid2Bit_1x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2, 1, Footprints::Hybrid1x1},
    {"Hybrid2Bit_1x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2, 2, Footprints::Hybrid1x1},
    {"AllED1Bit_1x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1, 0, Footprints::AllEd1x1},
    {"AllED2Bit_1x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2, 0,
     Footprints::AllEd1x1},
    {"AllED2Bit_1x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2, 1,
     Footprints::AllEd1x1},
    {"AllED2Bit_1x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2, 2,
     Footprints::AllEd1x1},
    {"AllED1Bit_2x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1, 0, Footprints::AllEd2x1},
    {"AllED2Bit_2x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2, 0,
     Footprints::AllEd2x1},
    {"AllED2Bit_2x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2, 1,
     Footprints::AllEd2x1},
    {"AllED2Bit_2x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2, 2,
     Footprints::AllEd2x1},
    {"AllED1Bit_4x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1, 0, Footprints::AllEd4x1},
    {"AllED2Bit_4x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2, 0,
     Footprints::AllEd4x1},
    {"AllED2Bit_4x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2, 1,
     Footprints::AllEd4x1},
    {"AllED2Bit_4x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2, 2,
     Footprints::AllEd4x1},
    {"AllED1Bit_1x2", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1, 0, Footprints::AllEd1x2},
    {"AllED2Bit_1x2_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2, 0,
     Footprints::AllEd1x2},
    {"AllED2Bit_1x2_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2, 1,
     Footprints::AllEd1x2},
    {"AllED2Bit_1x2_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2, 2,
     Footprints::AllEd1x2},
    // The Hybrid entries of the other shapes walk with the AllEDOnly footprints.
    {"Hybrid1Bit_2x1", HVNBinarizeHybridEDIn8BitOut1Bit_2x1, 1, 0, Footprints::AllEd2x1},
    {"Hybrid2Bit_2x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML, 2, 0, Footprints::AllEd2x1},
    {"Hybrid2Bit_2x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML, 2, 1, Footprints::AllEd2x1},
    {"Hybrid2Bit_2x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L, 2, 2, Footprints::AllEd2x1},
    {"Hybrid1Bit_4x1", HVNBinarizeHybridEDIn8BitOut1Bit_4x1, 1, 0, Footprints::AllEd4x1},
    {"Hybrid2Bit_4x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML, 2, 0, Footprints::AllEd4x1},
    {"Hybrid2Bit_4x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML, 2, 1, Footprints::AllEd4x1},
    {"Hybrid2Bit_4x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L, 2, 2, Footprints::AllEd4x1},
    {"Hybrid1Bit_1x2", HVNBinarizeHybridEDIn8BitOut1Bit_1x2, 1, 0, Footprints::AllEd1x2},
    {"Hybrid2Bit_1x2_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML, 2, 0, Footprints::AllEd1x2},
    {"Hybrid2Bit_1x2_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML, 2, 1, Footprints::AllEd1x2},
    {"Hybrid2Bit_1x2_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L, 2, 2, Footprints::AllEd1x2},
};

const std::array<int32_t, 512> kCurves = refbin::MakeCurves();

// A line of ink for error diffusion and its state, carried from line to line.
struct EdLine {
  int32_t n = 0;
  std::vector<uint8_t> ink;          // exactly n values
  std::vector<int32_t> errModel;     // n + 60 entries
  std::vector<int32_t> errReal;      // n + 60 entries
  std::vector<uint8_t> outModel;     // whole bytes of the line
  std::vector<uint8_t> outReal;
  refbin::Counts cModel{};
  HVNBnrzCountArray cReal{};
};

std::string CompareEd(const EdCase& k, const EdLine& l, const std::string& where) {
  for (size_t i = 0; i < l.outModel.size(); ++i) {
    if (l.outModel[i] != l.outReal[i]) {
      return std::string(k.name) + " " + where + ": byte " + std::to_string(i) + " model " +
             std::to_string(l.outModel[i]) + " kernel " + std::to_string(l.outReal[i]);
    }
  }
  for (int i = 0; i < 7; ++i) {
    if (l.cModel[i] != l.cReal.count[i]) {
      return std::string(k.name) + " " + where + ": count " + std::to_string(i) + " model " +
             std::to_string(l.cModel[i]) + " kernel " + std::to_string(l.cReal.count[i]);
    }
  }
  for (size_t i = 0; i < l.errModel.size(); ++i) {
    if (l.errModel[i] != l.errReal[i]) {
      return std::string(k.name) + " " + where + ": error of pixel " +
             std::to_string(static_cast<int64_t>(i) - refbin::kMargin) + " model " +
             std::to_string(l.errModel[i]) + " kernel " + std::to_string(l.errReal[i]);
    }
  }
  return {};
}

// One span through both, the error row carried over from earlier calls.
std::string RunEdOnce(const EdCase& k, EdLine& l, const refbin::Thresholds& th,
                      const RealMatrix& real, const refbin::Rates& rates, int32_t hOff,
                      int32_t vOff, int32_t start, int32_t length, int32_t nozzle,
                      const std::array<int32_t, 512>& curves = kCurves) {
  HVNDthOffEntry off{hOff, vOff};
  HVNRateTable pair[2] = {{rates.r.data(), rates.rows},
                          {kDecoyRates.data(), static_cast<int32_t>(kDecoyRates.size() / 3)}};
  refbin::ErrorDiffuse({k.outBits, k.dotSet, k.footprints}, l.outModel, l.cModel, l.ink,
                       l.errModel, rates, th, hOff, vOff, curves, start, length, nozzle);
  k.fn(l.outReal.data(), &l.cReal, l.ink.data(), nullptr, l.errReal.data() + refbin::kMargin,
       pair, &real.info, &off, curves.data(), start, length, nozzle);
  std::string where = "W=" + std::to_string(th.width) + " H=" + std::to_string(th.height) +
                      " xs=" + std::to_string(th.xShift) + " ys=" + std::to_string(th.yShift) +
                      " hOff=" + std::to_string(hOff) + " vOff=" + std::to_string(vOff) +
                      " n=" + std::to_string(l.n) + " start=" + std::to_string(start) +
                      " length=" + std::to_string(length) + " nozzle=" + std::to_string(nozzle);
  return CompareEd(k, l, where);
}

EdLine NewEdLine(Rng& rng, int32_t n, int outBits) {
  const int A = outBits == 2 ? 4 : 8;
  EdLine l;
  l.n = n;
  std::vector<uint16_t> ink = RandomInk(rng, static_cast<size_t>(n), 256);
  l.ink.assign(ink.begin(), ink.end());
  l.errModel.resize(static_cast<size_t>(n) + 2 * refbin::kMargin);
  const int errKind = Uniform(rng, 0, 2);
  for (auto& e : l.errModel) {
    e = errKind == 0 ? 0 : errKind == 1 ? (Uniform(rng, 0, 1) != 0 ? 16 : -16)
                                        : Uniform(rng, -20000, 20000);
  }
  l.errReal = l.errModel;
  l.outModel.resize(static_cast<size_t>((n + A - 1) / A));
  for (auto& b : l.outModel) b = static_cast<uint8_t>(Uniform(rng, 0, 255));
  l.outReal = l.outModel;
  for (int i = 0; i < 7; ++i) {
    l.cModel[i] = static_cast<uint32_t>(Uniform(rng, 0, 1000));
    l.cReal.count[i] = l.cModel[i];
  }
  return l;
}

void PrintTo(const EdCase& c, std::ostream* os) { *os << c.name; }

// Every kernel on every dispatch target.
class RefbinEd : public qr_test::PerTargetTest<EdCase> {};

// Random lines, spans and placements; several lines in a row on one error
// row, as a page binarizes them.
TEST_P(RefbinEd, MatchesModelOnRandomAndStructuredRows) {
  const EdCase& k = Kernel();
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    Rng rng(seed * 104729u + static_cast<uint32_t>(k.outBits * 7 + k.dotSet * 3 +
                                                   static_cast<int>(k.footprints) * 31));
    const MatrixShape& shape = kShapes[seed % std::size(kShapes)];
    refbin::Thresholds th = RandomMatrix(rng, shape);
    RealMatrix real(th);
    refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 256);
    EdLine l = NewEdLine(rng, Uniform(rng, 1, 160), k.outBits);
    int32_t hOff = 0, vOff = 0, nozzle = 0;
    RandomPlace(rng, th, hOff, vOff, nozzle);
    for (int line = 0; line < 4; ++line) {
      int32_t start = 0, length = 0;
      RandomSpan(rng, l.n, start, length);
      std::vector<uint16_t> ink = RandomInk(rng, static_cast<size_t>(l.n), 256);
      l.ink.assign(ink.begin(), ink.end());
      std::string diff = RunEdOnce(k, l, th, real, rates, hOff, vOff, start, length,
                                   nozzle + line);
      ASSERT_EQ(diff, "") << "seed " << seed << " line " << line;
    }
  }
}

// Every start phase within an output byte and a matrix row, short and long
// spans, on a flat mid tone and on a light tone where minority dots spread
// their error widely.
TEST_P(RefbinEd, MatchesModelAtEveryPhaseAndTone) {
  const EdCase& k = Kernel();
  Rng rng(99u + static_cast<uint32_t>(k.dotSet));
  refbin::Thresholds th = RandomMatrix(rng, {6, 5, 4, 2});
  RealMatrix real(th);
  for (int32_t tone : {0, 3, 40, 128, 230, 255}) {
    refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 256);
    for (int32_t start = 0; start < 17; ++start) {
      for (int32_t length : {-1, 0, 1, 2, 3, 5, 8, 9, 16, 23}) {
        EdLine l = NewEdLine(rng, 48, k.outBits);
        std::fill(l.ink.begin(), l.ink.end(), static_cast<uint8_t>(tone));
        std::string diff =
            RunEdOnce(k, l, th, real, rates, start % 7, start % 5, start, length, 1000 + start);
        ASSERT_EQ(diff, "") << "tone " << tone;
      }
    }
  }
}

// Long lines on a wide matrix, carried over several lines: errors travel far
// along the row and down the page.
TEST_P(RefbinEd, MatchesModelOnLongLines) {
  const EdCase& k = Kernel();
  Rng rng(2024u + static_cast<uint32_t>(k.outBits * 3 + k.dotSet));
  refbin::Thresholds th = RandomMatrix(rng, {256, 4, 255, 3});
  RealMatrix real(th);
  refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 256);
  EdLine l = NewEdLine(rng, 2000, k.outBits);
  for (int line = 0; line < 6; ++line) {
    std::vector<uint16_t> ink = RandomInk(rng, 2000, 256);
    l.ink.assign(ink.begin(), ink.end());
    std::string diff = RunEdOnce(k, l, th, real, rates, 100, 1, line, 2000 - 2 * line,
                                 21543000 + line);
    ASSERT_EQ(diff, "") << "line " << line;
  }
}

// Spans that start at every offset of a 64-pixel vector and run 1 to 3
// vectors plus every tail, and lines that cross the vector form's passes of
// 512 pixels, on tables of 1 and 256 rows.
TEST_P(RefbinEd, MatchesModelAroundVectorLengthsAndPasses) {
  const EdCase& k = Kernel();
  constexpr int32_t kVec = 64;
  Rng rng(5150u + static_cast<uint32_t>(k.outBits * 7 + k.dotSet * 3 +
                                        static_cast<int>(k.footprints) * 31));
  refbin::Thresholds th = RandomMatrix(rng, {67, 5, 30, 3});
  RealMatrix real(th);
  for (int32_t rows : {1, 256}) {
    refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, rows);
    for (int32_t start = 0; start < kVec; start += 3) {
      for (int32_t w = 0; w <= 3; ++w) {
        const int32_t tail = (start * 7 + w * 13) % kVec;
        if (w * kVec + tail == 0) continue;
        EdLine l = NewEdLine(rng, 5 * kVec, k.outBits);
        ASSERT_EQ(RunEdOnce(k, l, th, real, rates, 3, 1, start, w * kVec + tail, 40 + start), "");
      }
    }
    for (int32_t tail = 1; tail < kVec; ++tail) {
      EdLine l = NewEdLine(rng, 5 * kVec, k.outBits);
      ASSERT_EQ(RunEdOnce(k, l, th, real, rates, 5, 2, 1 + tail % 5, kVec + tail, 9), "");
    }
    EdLine l = NewEdLine(rng, 1700, k.outBits);
    for (int32_t start : {0, 3, 500, 509, 511, 512, 513}) {
      ASSERT_EQ(RunEdOnce(k, l, th, real, rates, 11, 4, start, 1700 - start - (start % 3), 77),
                "")
          << "start " << start;
    }
  }
}

// A line binarized as two spans that meet at every offset up to 20: the
// first span's current-line shares reach up to 15 pixels past its end and are
// the carried error the second span starts from. Light and dark tones give
// the widest footprints; mixed rows give every class in a row.
TEST_P(RefbinEd, MatchesModelWhenSpansMeetPastTheirReach) {
  const EdCase& k = Kernel();
  Rng rng(777u + static_cast<uint32_t>(k.outBits * 7 + k.dotSet * 3 +
                                       static_cast<int>(k.footprints) * 31));
  refbin::Thresholds th = RandomMatrix(rng, {16, 9, 5, 2});
  RealMatrix real(th);
  refbin::Rates rates = RandomRates(rng, k.outBits == 2 ? 3 : 1, 256);
  for (int32_t tone : {2, 5, 250, 253, -1}) {
    for (int32_t split = 1; split <= 20; ++split) {
      EdLine l = NewEdLine(rng, 96, k.outBits);
      if (tone >= 0) std::fill(l.ink.begin(), l.ink.end(), static_cast<uint8_t>(tone));
      ASSERT_EQ(RunEdOnce(k, l, th, real, rates, 1, 2, 0, split, 5), "") << "tone " << tone;
      ASSERT_EQ(RunEdOnce(k, l, th, real, rates, 1, 2, split, 96 - split, 5), "")
          << "tone " << tone << " split " << split;
    }
  }
}

// The decision per pixel: a fire level above the kernel's dot forces the dot
// (never for value 0), else the running total must exceed the curve's
// threshold. Curves at the ends of the 32-bit range (a threshold no total
// exceeds, one every total exceeds), rate tables whose every level fires at
// some pixels, zero values among the rest, over spans starting at every
// offset of a 64-pixel vector and running 1 to 3 vectors plus a tail.
TEST_P(RefbinEd, MatchesModelWithForcedLevelsAndCurvesAtTheEnds) {
  const EdCase& k = Kernel();
  constexpr int32_t kVec = 64;
  Rng rng(8088u + static_cast<uint32_t>(k.outBits * 7 + k.dotSet * 3 +
                                        static_cast<int>(k.footprints) * 31));
  refbin::Thresholds th = RandomMatrix(rng, {16, 16, 5, 11});
  RealMatrix real(th);
  std::array<int32_t, 512> curves = kCurves;
  for (size_t i = 0; i < curves.size(); ++i) {
    switch (i % 5) {
      case 0: curves[i] = INT32_MAX; break;
      case 1: curves[i] = INT32_MIN; break;
      case 2: curves[i] = -Uniform(rng, 0, 40000); break;
      default: break;
    }
  }
  // Large rates make every level fire at many pixels.
  refbin::Rates rates;
  rates.width = k.outBits == 2 ? 3 : 1;
  rates.rows = 256;
  rates.r.resize(256 * static_cast<size_t>(rates.width));
  for (int32_t q = 0; q < 256; ++q) {
    for (int32_t c = 0; c < rates.width; ++c) {
      rates.r[static_cast<size_t>(q * rates.width + c)] = Uniform(rng, 0, 4095) >> c;
    }
  }
  for (int32_t start = 0; start < kVec; ++start) {
    const int32_t w = 1 + start % 3;
    const int32_t length = w * kVec + (start * 11) % kVec;
    EdLine l = NewEdLine(rng, start + length + 7, k.outBits);
    if (start % 4 == 0) {
      for (size_t i = 0; i < l.ink.size(); i += 3) l.ink[i] = 0;  // zero values among the rest
    }
    ASSERT_EQ(RunEdOnce(k, l, th, real, rates, start % 7, 3, start, length, 500 + start, curves),
              "")
        << "start " << start;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RefbinEd,
                         qr_test::EveryTarget(kEdKernels), qr_test::CaseAndTargetName());

// The kernels the object's tables hand out walk as the table rows promise:
// Hybrid footprints only at 1x1 of the Hybrid tables, the dot set of the row,
// and the 1-bit tables whatever the dot set.
TEST(RefbinEdTables, TableKernelsMatchTheirRows) {
  qr_test::ForEachTarget([&] {
    struct T {
      const HVNHybridEDFuncRow* table;
      int outBits;
      bool hybrid;
    };
    const T tables[] = {{HybridEDFuncTableOut1bit, 1, true},
                        {HybridEDAllEDOnlyFuncTableOut1bit, 1, false},
                        {HybridEDFuncTableOut2bit, 2, true},
                        {HybridEDAllEDOnlyFuncTableOut2bit, 2, false}};
    Rng rng(5);
    refbin::Thresholds th = RandomMatrix(rng, {16, 16, 5, 11});
    RealMatrix real(th);
    for (const T& t : tables) {
      int rows = 0;
      for (const HVNHybridEDFuncRow* row = t.table; row->shape != 0; ++row, ++rows) {
        ASSERT_NE(row->kernel, nullptr);
        const Footprints fp = row->shape == 1 ? (t.hybrid ? Footprints::Hybrid1x1
                                                          : Footprints::AllEd1x1)
                              : row->shape == 2 ? Footprints::AllEd2x1
                              : row->shape == 3 ? Footprints::AllEd4x1
                                                : Footprints::AllEd1x2;
        EdCase k{"table row", row->kernel, t.outBits, t.outBits == 2 ? row->dotSet : 0, fp};
        refbin::Rates rates = RandomRates(rng, t.outBits == 2 ? 3 : 1, 256);
        for (int rep = 0; rep < 5; ++rep) {
          EdLine l = NewEdLine(rng, 90, t.outBits);
          std::string diff = RunEdOnce(k, l, th, real, rates, rep, rep, rep * 3, 80 - rep, rep * 17);
          ASSERT_EQ(diff, "") << "dot set " << row->dotSet << " shape " << row->shape;
        }
      }
      EXPECT_EQ(rows, t.outBits == 1 ? 4 : 12);
    }
  });
}

// ---------------------------------------------------------------------------
// Dither object tables.

TEST(RefbinDitherTables, TableKernelsMatchTheirRows) {
  qr_test::ForEachTarget([&] {
    Rng rng(11);
    refbin::Thresholds th = RandomMatrix(rng, {13, 9, 12, 8});
    for (const HVNDitherFuncRow* table : {DitherFuncTable, MNPHDitherFuncTable}) {
      const bool mnph = table == MNPHDitherFuncTable;
      int rows = 0;
      for (const HVNDitherFuncRow* row = table; row->dotMode != -1; ++row, ++rows) {
        const int outBits = row->dotMode == 1 ? 1 : 2;
        DitherCase k8{"table 8-bit", row->kernel8, 8, outBits, mnph};
        DitherCase k16{"table 16-bit", row->kernel16, 16, outBits, false};
        for (const DitherCase& k : {k8, k16}) {
          ASSERT_NE(k.fn, nullptr);
          const int A = outBits == 2 ? 4 : 8;
          refbin::Rates rates = RandomRates(rng, outBits == 2 ? 3 : 1, 256);
          std::vector<uint16_t> ink = RandomInk(rng, 96, 256);
          for (size_t i = 0; i < ink.size(); i += 9) ink[i] = 0;
          std::vector<uint8_t> before(96 / A, 0xA5);
          std::string diff =
              RunDitherOnce(k, th, rates, ink, before, refbin::Counts{}, 4, 3, 3, 85, 41);
          ASSERT_EQ(diff, "") << "dot mode " << row->dotMode;
        }
      }
      EXPECT_EQ(rows, 3);
    }
  });
}

// ---------------------------------------------------------------------------
// Curves and dot counter.

TEST(RefbinCurves, EngineCurvesEqualTheModelCurves) {
  std::array<int32_t, 256> off{}, on{};
  HVNBuildHybridEDThreshCurve(HybridEDThreshOff, HVN_HYBRID_ED_BREAK_POINTS, off.data());
  HVNBuildHybridEDThreshCurve(HybridEDThreshOn, HVN_HYBRID_ED_BREAK_POINTS, on.data());
  for (int j = 0; j < 256; ++j) {
    EXPECT_EQ(off[j], kCurves[j]) << j;
    EXPECT_EQ(on[j], kCurves[256 + j]) << j;
  }
}

TEST(RefbinDotCounter, EngineCounterEqualsTheModel) {
  hvn_test::ResetHost();
  HVNMemMgr* mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
  ASSERT_NE(mgr, nullptr);
  HVNCountDotObj* counter = HVNCreateCountDot(mgr);
  ASSERT_NE(counter, nullptr);
  refbin::DotCounter model;
  Rng rng(3);
  for (int step = 0; step < 3000; ++step) {
    uint32_t six[6];
    for (auto& v : six) {
      v = Uniform(rng, 0, 3) == 0 ? 0xFFFFFFFFu - static_cast<uint32_t>(Uniform(rng, 0, 2))
                                  : static_cast<uint32_t>(Uniform(rng, 0, 100000));
    }
    const int colour = Uniform(rng, -1, 12);
    const bool ok = model.Add(six, colour);
    ASSERT_EQ(HVNAddDotCounter(counter, six, colour), ok ? 0 : 1) << colour;
  }
  for (int colour = 0; colour < 12; ++colour) {
    uint64_t got[6] = {};
    ASSERT_EQ(HVNGetDotCounter(counter, got, colour), 0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], model.c[colour][k]) << colour << " " << k;
  }
  EXPECT_EQ(HVNAddDotCounter(counter, nullptr, 0), 1);
  EXPECT_EQ(HVNDeleteMemMgr(mgr), 0);
}

// The vector forms keep what they derive from a rate table per thread: a
// table changed in place, or many tables in turn, must still be read as they
// are now.
TEST(RefbinVectorTables, TablesChangedInPlaceOrInTurnAreReadAsTheyAre) {
  qr_test::ForEachTarget([&] {
    Rng rng(31337);
    refbin::Thresholds th = RandomMatrix(rng, {16, 16, 5, 11});
    RealMatrix real(th);
    std::vector<refbin::Rates> tables;
    for (int t = 0; t < 12; ++t) tables.push_back(RandomRates(rng, 3, 256));
    std::vector<uint16_t> ink = RandomInk(rng, 200, 256);
    std::vector<uint8_t> before(50, 0x11);
    const DitherCase& dk = kDitherKernels[0];
    const EdCase& ek = kEdKernels[1];
    for (int round = 0; round < 3; ++round) {
      for (refbin::Rates& r : tables) {
        ASSERT_EQ(RunDitherOnce(dk, th, r, ink, before, refbin::Counts{}, 1, 2, 3, 190, 5), "");
        EdLine l = NewEdLine(rng, 200, 2);
        ASSERT_EQ(RunEdOnce(ek, l, th, real, r, 1, 2, 3, 190, 5), "");
        // Change one row in place for the next round.
        const size_t row = static_cast<size_t>(Uniform(rng, 0, 255));
        for (int k = 0; k < 3; ++k) r.r[row * 3 + k] = Uniform(rng, 0, 4095);
        std::sort(r.r.begin() + static_cast<std::ptrdiff_t>(row * 3),
                  r.r.begin() + static_cast<std::ptrdiff_t>(row * 3 + 3), std::greater<>());
      }
    }
  });
}

}  // namespace
