// Error-diffusion kernels: decisions, footprints, spans and tone relations.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/hwy_targets.h"
#include "engine/hybrid_ed_fixture.h"
#include "tools/lib/dither_matrix.h"

namespace {

using qr_tools::DitherMatrix;

enum Set { kHybrid1x1, kAll1x1, kAll2x1, kAll4x1, kAll1x2 };

struct EdKernel {
  const char* name;
  HVNHybridEDKernel kernel;
  int bits;
  int dotSet;  // 0 SML, 1 ML, 2 L (1-bit: 0)
  Set set;
};

const EdKernel kBodies[] = {
    {"H1_1x1", HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1, 0, kHybrid1x1},
    {"H2_1x1_SML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2, 0, kHybrid1x1},
    {"H2_1x1_ML", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2, 1, kHybrid1x1},
    {"H2_1x1_L", HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2, 2, kHybrid1x1},
    {"A1_1x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1, 0, kAll1x1},
    {"A2_1x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2, 0, kAll1x1},
    {"A2_1x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2, 1, kAll1x1},
    {"A2_1x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2, 2, kAll1x1},
    {"A1_2x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1, 0, kAll2x1},
    {"A2_2x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2, 0, kAll2x1},
    {"A2_2x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2, 1, kAll2x1},
    {"A2_2x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2, 2, kAll2x1},
    {"A1_4x1", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1, 0, kAll4x1},
    {"A2_4x1_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2, 0, kAll4x1},
    {"A2_4x1_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2, 1, kAll4x1},
    {"A2_4x1_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2, 2, kAll4x1},
    {"A1_1x2", HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1, 0, kAll1x2},
    {"A2_1x2_SML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2, 0, kAll1x2},
    {"A2_1x2_ML", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2, 1, kAll1x2},
    {"A2_1x2_L", HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2, 2, kAll1x2},
};

std::vector<std::int32_t> Curves() { return qr_test::HybridEDCurves(); }

// One line's error row with the 30-pixel margins; at(x) is pixel x.
struct ErrorRow {
  explicit ErrorRow(int pixels) : v(pixels + 60, 0) {}
  std::int32_t* px0() { return v.data() + 30; }
  std::int32_t& at(int x) { return v[x + 30]; }
  std::vector<std::int32_t> v;
};

// Rate rows for the kernel's width from one function of (ink value, level).
template <typename F>
std::vector<std::int32_t> Rates(int bits, F f) {
  std::vector<std::int32_t> t;
  for (int q = 0; q < 256; ++q) {
    for (int k = 0; k < (bits == 2 ? 3 : 1); ++k) t.push_back(f(q, k));
  }
  return t;
}

int PixelValue(const std::vector<BYTE>& row, int bits, int x) {
  const int per = 8 / bits;
  return (row[x / per] >> (8 - bits * (x % per + 1))) & ((1 << bits) - 1);
}

TEST(HybridEDCurves, WorkedValues) {
  const auto c = Curves();
  const std::map<int, int> off = {{0, 16320}, {1, 0},      {2, 64},     {100, 8000},
                                  {128, 10304}, {200, 16320}, {201, 16192}, {255, 0}};
  for (auto [level, v] : off) EXPECT_EQ(c[level], v) << "off " << level;
  for (int j = 0; j <= 160; ++j) EXPECT_EQ(c[256 + j], -16320) << "on " << j;
  EXPECT_EQ(c[256 + 170], -13760);
  EXPECT_EQ(c[256 + 192], -8128);
  EXPECT_EQ(c[256 + 200], -6080);
  EXPECT_EQ(c[256 + 223], -256);
  for (int j = 224; j < 256; ++j) EXPECT_EQ(c[256 + j], 0) << "on " << j;
}

// Every body on every dispatch target.
class HybridEDKernelTest : public qr_test::PerTargetTest<EdKernel> {
 protected:
  std::vector<std::int32_t> curves = Curves();
  HVNDthOffEntry off{0, 0};
};

// A one-pixel span at pixel 0 with rate 0 and a carried error of 1000: no
// dot, zero class; what each footprint set leaves in the row.
TEST_P(HybridEDKernelTest, ZeroClassFootprintOfError1000) {
  const EdKernel& k = Kernel();
  DitherMatrix m(8, 1, {0, 10, 20, 30, 40, 50, 60, 70});
  auto rates = Rates(k.bits, [](int, int) { return 0; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  ErrorRow e(16);
  e.at(0) = 1000;
  const BYTE ink[8] = {7, 0, 0, 0, 0, 0, 0, 0};
  std::vector<BYTE> out(4, 0xAA);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink, nullptr, e.px0(), tables, m.info(), &off, curves.data(), 0, 1,
           0);
  std::map<int, int> expect;
  switch (k.set) {
    case kHybrid1x1:
    case kAll1x1: expect = {{-2, 125}, {-1, 187}, {0, 250}}; break;
    case kAll2x1:
      expect = {{-4, 62}, {-3, 62}, {-2, 93}, {-1, 125}, {0, 125}, {3, 62}, {4, 62}};
      break;
    case kAll4x1: expect = {{-2, 31}, {-1, 62}, {0, 125}, {3, 125}, {4, 125}}; break;
    case kAll1x2: expect = {{-2, 125}, {-1, 125}, {0, 250}}; break;
  }
  for (int x = -30; x < 46; ++x) {
    EXPECT_EQ(e.at(x), expect.count(x) ? expect[x] : 0) << "pixel " << x;
  }
  EXPECT_EQ(out[0], 0x00);  // the byte holding the span, other pixels cleared
  EXPECT_EQ(out[1], 0xAA);
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
}

// Rate 4080 and no carried error: a dot is placed, nothing is left to spread.
TEST_P(HybridEDKernelTest, FullRatePlacesDotWithoutError) {
  const EdKernel& k = Kernel();
  DitherMatrix m(4, 1, {0, 0, 0, 0});
  auto rates = Rates(k.bits, [](int, int) { return 4080; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  ErrorRow e(16);
  const BYTE ink[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  std::vector<BYTE> out(4, 0);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink, nullptr, e.px0(), tables, m.info(), &off, curves.data(), 0, 1,
           0);
  // 1-bit: a dot; 2-bit: all three rates fire, so a large dot (forced unless the set is L).
  EXPECT_EQ(PixelValue(out, k.bits, 0), k.bits == 2 ? 3 : 1);
  EXPECT_EQ(counts.count[k.bits == 2 ? 3 : 1], 1u);
  for (std::int32_t v : e.v) EXPECT_EQ(v, 0);
}

// Thresholds come from the group of the byte that holds the start: span
// start 5, length 6 at 2 bits reads columns 5..10. Equal rates at all three
// levels force a large dot (SML, ML) or give the L set its selector, so with
// a carried error that keeps every other decision at "no dot", value 3
// appears exactly where the rate exceeds the pixel's threshold.
TEST_P(HybridEDKernelTest, SpanUsesThresholdsOfItsBytes) {
  const EdKernel& k = Kernel();
  std::vector<int> t(16);
  for (int c = 0; c < 16; ++c) t[c] = 100 + 10 * c;
  DitherMatrix m(16, 1, t);
  for (int fire = 0; fire < 2; ++fire) {
    // Ink value c + 1 carries rate T(c) + fire at every level.
    auto rates = Rates(k.bits, [&](int q, int) { return q == 0 ? 0 : t[(q - 1) % 16] + fire; });
    HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
    ErrorRow e(32);
    for (int x = -30; x < 62; ++x) e.at(x) = -200000;
    std::vector<BYTE> ink(32, 0);
    for (int x = 0; x < 16; ++x) ink[x] = static_cast<BYTE>(x + 1);
    const int start = k.bits == 2 ? 5 : 3;
    const int length = k.bits == 2 ? 6 : 10;
    std::vector<BYTE> out(8, 0xAA);
    HVNBnrzCountArray counts{};
    k.kernel(out.data(), &counts, ink.data(), nullptr, e.px0(), tables, m.info(), &off,
             curves.data(), start, length, 0);
    const int per = 8 / k.bits;
    for (int x = 0; x < 8 * per; ++x) {
      const int v = PixelValue(out, k.bits, x);
      const int firstByte = start / per, lastByte = (start + length - 1) / per;
      if (x / per < firstByte || x / per > lastByte) {
        EXPECT_EQ(v, PixelValue(std::vector<BYTE>(8, 0xAA), k.bits, x)) << "untouched " << x;
      } else if (x < start || x >= start + length) {
        EXPECT_EQ(v, 0) << "outside span " << x;
      } else if (k.bits == 1) {
        // 1-bit: the selector picks the on-curve where the rate exceeds the
        // threshold, but the huge negative error keeps every pixel empty.
        EXPECT_EQ(v, 0) << x;
      } else if (k.dotSet == 2) {
        EXPECT_EQ(v, 0) << x;  // L: never forced
      } else {
        EXPECT_EQ(v, fire ? 3 : 0) << "pixel " << x;
      }
    }
  }
}

// A flat input over a large field gives a density of dots of the dot set's
// size or larger close to the dot set's rate (smaller dots never appear);
// the full level gives all dots; rate 0 with no carried error gives none.
TEST_P(HybridEDKernelTest, FlatFieldDensity) {
  const EdKernel& k = Kernel();
  DitherMatrix m(64, 64, DitherMatrix::Permutation(64, 64, 11), 13, 21);
  // Rate rows: r1 = 16q, r2 = 8q, r3 = 4q; the full level has 4080 at every level.
  auto rate = [](int q, int level) { return q == 255 ? 4080 : (q * 16) >> level; };
  auto rates = Rates(k.bits, rate);
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  const int width = 512, lines = 96;
  const int minValue = k.bits == 2 ? k.dotSet + 1 : 1;
  for (int q : {0, 8, 64, 128, 192, 250, 255}) {
    ErrorRow e(width);
    std::vector<BYTE> ink(width + 8, static_cast<BYTE>(q));
    std::vector<BYTE> out(width / 4 + 8);
    std::uint64_t dots = 0;
    for (int line = 0; line < lines; ++line) {
      HVNBnrzCountArray counts{};
      k.kernel(out.data(), &counts, ink.data(), nullptr, e.px0(), tables, m.info(), &off,
               curves.data(), 0, width, line);
      DWORD inLine = 0;
      for (int x = 0; x < width; ++x) {
        const int v = PixelValue(out, k.bits, x);
        if (v != 0) {
          ASSERT_GE(v, minValue);
          ++inLine;
        }
      }
      dots += inLine;
      EXPECT_EQ(counts.count[1] + counts.count[2] + counts.count[3], inLine);
      EXPECT_EQ(counts.count[0], 0u);
    }
    const double pixels = double(width) * lines;
    if (q == 0) {
      EXPECT_EQ(dots, 0u);
    } else if (q == 255) {
      EXPECT_EQ(dots, static_cast<std::uint64_t>(pixels));
    } else {
      const double expect = rate(q, k.bits == 2 ? k.dotSet : 0) / 4080.0;
      EXPECT_NEAR(dots / pixels, expect, 0.01) << "input " << q;
    }
  }
}

// Rate 0 with no carried error leaves the row all zero and places nothing.
TEST_P(HybridEDKernelTest, RateZeroNoErrorNoDots) {
  const EdKernel& k = Kernel();
  DitherMatrix m(8, 2, DitherMatrix::Permutation(8, 2, 1));
  auto rates = Rates(k.bits, [](int, int) { return 0; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  ErrorRow e(64);
  std::vector<BYTE> ink(72, 200);
  std::vector<BYTE> out(20, 0xFF);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink.data(), nullptr, e.px0(), tables, m.info(), &off,
           curves.data(), 0, 64, 3);
  for (int b = 0; b < 64 * k.bits / 8; ++b) EXPECT_EQ(out[b], 0) << b;
  for (std::int32_t v : e.v) EXPECT_EQ(v, 0);
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
}

// A span of length 0 or less writes nothing, error row included.
TEST_P(HybridEDKernelTest, EmptySpanWritesNothing) {
  const EdKernel& k = Kernel();
  DitherMatrix m(8, 1, std::vector<int>(8, 0));
  auto rates = Rates(k.bits, [](int, int) { return 4080; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  ErrorRow e(32);
  for (std::size_t i = 0; i < e.v.size(); ++i) e.v[i] = static_cast<std::int32_t>(i);
  const auto before = e.v;
  std::vector<BYTE> ink(40, 255);
  std::vector<BYTE> out(8, 0xAA);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink.data(), nullptr, e.px0(), tables, m.info(), &off,
           curves.data(), 6, 0, 0);
  k.kernel(out.data(), &counts, ink.data(), nullptr, e.px0(), tables, m.info(), &off,
           curves.data(), 6, -2, 0);
  EXPECT_EQ(out, std::vector<BYTE>(8, 0xAA));
  EXPECT_EQ(e.v, before);
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bodies, HybridEDKernelTest,
                         qr_test::EveryTarget(kBodies), qr_test::CaseAndTargetName());

// 2-bit SML: where all three cumulative rates exceed the threshold the pixel
// is a large dot whatever its error; an ink value of 0 never consults the
// dither. 2-bit L: every dot is large.
TEST(HybridEDKernel, ForcedDotsAndDotValues) {
  qr_test::ForEachTarget([&] {
    const auto curves = Curves();
    DitherMatrix m(4, 1, {0, 0, 0, 0});
    HVNDthOffEntry off{0, 0};
    // Value 1: rates (4000, 4000, 4000), value 0: the same rates.
    std::vector<std::int32_t> rates(256 * 3, 4000);
    HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
    ErrorRow e(8);
    for (std::int32_t& v : e.v) v = -1000000;
    const BYTE ink[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    std::vector<BYTE> out(2, 0);
    HVNBnrzCountArray counts{};
    HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML(out.data(), &counts, ink, nullptr, e.px0(), tables,
                                             m.info(), &off, curves.data(), 0, 4, 0);
    EXPECT_EQ(out[0], 0xCC);  // 3, 0, 3, 0
    EXPECT_EQ(counts.count[3], 2u);

    // L set: with a generous carried error every dot is large.
    for (std::int32_t& v : e.v) v = 100000;
    const BYTE ink2[8] = {10, 20, 30, 40, 0, 0, 0, 0};
    std::vector<std::int32_t> small(256 * 3, 0);
    for (int q = 0; q < 256; ++q) small[3 * q + 2] = 2000;
    HVNRateTable t2[2] = {{small.data(), 256}, {nullptr, 0}};
    out.assign(2, 0);
    counts = {};
    HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L(out.data(), &counts, ink2, nullptr, e.px0(), t2, m.info(),
                                           &off, curves.data(), 0, 4, 0);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(counts.count[3], 4u);
    EXPECT_EQ(counts.count[1] + counts.count[2], 0u);
  });
}

// Span start 3, length 2 (1-bit): pixels 3 and 4 decided, byte 0 stored with
// every other bit 0; E[0], E[1] receive the empty window before pixels 3 and
// 4; E[2], E[3], E[4] the window at the end. Span start 8, length 8: exactly
// byte 1 is written.
TEST(HybridEDKernel, OneBitSpans) {
  qr_test::ForEachTarget([&] {
    const auto curves = Curves();
    DitherMatrix m(8, 1, std::vector<int>(8, 4095));
    HVNDthOffEntry off{0, 0};
    std::vector<std::int32_t> rates(256, 0);
    rates[9] = 4080;
    HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
    ErrorRow e(32);
    for (int x = -30; x < 62; ++x) e.at(x) = 7;
    const std::vector<BYTE> ink(40, 9);
    std::vector<BYTE> out(4, 0xFF);
    HVNBnrzCountArray counts{};
    HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1(out.data(), &counts, ink.data(), nullptr, e.px0(),
                                                  tables, m.info(), &off, curves.data(), 3, 2, 0);
    // Off-curve at index 255 is 0: both pixels get a dot (7 + 16320 > 0, then
    // 7 + 16320 - 16320 carried on), e = 7 each: zero class of a dark tone.
    EXPECT_EQ(out[0], 0x18);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(counts.count[1], 2u);
    // Pixel 3: e = 7 (q2 1, q3 0, q4 0, q5 0): next 0 +1, current +1 +1.
    // Pixel 4: carried 7 + 1 = 8, e = 8 (q2 2, q3 1, q4 0, q5 0).
    EXPECT_EQ(e.at(0), 0);
    EXPECT_EQ(e.at(1), 0);
    EXPECT_EQ(e.at(2), 1);      // pixel 4's next -2: q3
    EXPECT_EQ(e.at(3), 1 + 1);  // pixel 3's next 0: q2; pixel 4's next -1: q3 + q4
    EXPECT_EQ(e.at(4), 2);      // pixel 4's next 0: q2
    EXPECT_EQ(e.at(5), 7);      // current-line shares of pixel 4 stay in the window
    EXPECT_EQ(e.at(-1), 7);

    out.assign(4, 0x55);
    HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1(out.data(), &counts, ink.data(), nullptr, e.px0(),
                                                  tables, m.info(), &off, curves.data(), 8, 8, 0);
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x55);
  });
}

// The hybrid entries of shapes 2x1, 4x1 and 1x2 are the error-diffusion-only
// kernels; at 1x1 the two families differ.
TEST(HybridEDKernel, HybridEntriesOfWideShapesMatchEDOnly) {
  qr_test::ForEachTarget([&] {
    const auto curves = Curves();
    DitherMatrix m(32, 32, DitherMatrix::Permutation(32, 32, 5), 3, 7);
    HVNDthOffEntry off{5, 9};
    std::vector<std::int32_t> r1(256), r2(256 * 3);
    for (int q = 0; q < 256; ++q) {
      r1[q] = q * 16;
      r2[3 * q] = q * 16;
      r2[3 * q + 1] = q * 8;
      r2[3 * q + 2] = q * 3;
    }
    const std::pair<HVNHybridEDKernel, HVNHybridEDKernel> pairs[] = {
        {HVNBinarizeHybridEDIn8BitOut1Bit_4x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1},
        {HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML},
        {HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML},
        {HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L},
    };
    std::mt19937 rng(9);
    std::vector<BYTE> ink(264);
    for (BYTE& b : ink) b = static_cast<BYTE>(rng());
    for (const auto& [hybrid, edOnly] : pairs) {
      const bool twoBit = hybrid != HVNBinarizeHybridEDIn8BitOut1Bit_4x1;
      HVNRateTable tables[2] = {{twoBit ? r2.data() : r1.data(), 256}, {nullptr, 0}};
      ErrorRow ea(256), eb(256);
      std::vector<BYTE> oa(70), ob(70);
      HVNBnrzCountArray ca{}, cb{};
      for (int line = 0; line < 8; ++line) {
        hybrid(oa.data(), &ca, ink.data(), nullptr, ea.px0(), tables, m.info(), &off, curves.data(),
               3, 250, line);
        edOnly(ob.data(), &cb, ink.data(), nullptr, eb.px0(), tables, m.info(), &off, curves.data(),
               3, 250, line);
        ASSERT_EQ(oa, ob);
        ASSERT_EQ(ea.v, eb.v);
      }
    }
  });
}

}  // namespace
