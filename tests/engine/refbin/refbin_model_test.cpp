// The reference model itself against values worked out by hand, so that the
// differential test compares the kernels with something known to be right.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/refbin/refbin_model.h"

namespace {

using refbin::Counts;
using refbin::Footprints;

// A matrix whose threshold at (x, y) is 100 * y + x, so a stored value names
// its own position.
refbin::Thresholds PositionMatrix(int32_t w, int32_t h, int32_t xs, int32_t ys) {
  std::vector<uint16_t> m(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) m[y * w + x] = static_cast<uint16_t>(100 * y + x);
  return refbin::MakeThresholds(m, w, h, xs, ys);
}

refbin::Rates FlatRates(int width, int32_t r1, int32_t r2 = 0, int32_t r3 = 0) {
  refbin::Rates r;
  r.width = width;
  r.rows = 256;
  for (int q = 0; q < 256; ++q) {
    r.r.push_back(r1);
    if (width == 3) {
      r.r.push_back(r2);
      r.r.push_back(r3);
    }
  }
  return r;
}

TEST(RefbinModel, StoredRowsContinueIntoTheShiftedRow) {
  // Width 5: stride 8, three extension thresholds from row (r + 2) mod 4.
  refbin::Thresholds th = PositionMatrix(5, 4, 0, 2);
  EXPECT_EQ(th.stride, 8);
  EXPECT_EQ(th.stored[3 * 8 + 5], 8192 + 100 * 1 + 0);
  EXPECT_EQ(th.stored[3 * 8 + 7], 8192 + 100 * 1 + 2);
}

TEST(RefbinModel, GroupCrossingTheMatrixEdgeMovesDownByTheYShift) {
  // Width 6, y shift 2, a group starting at column 4 of row 1: its third
  // pixel uses column 0 of row 3 and the next group starts at column 2 of row 3.
  refbin::Thresholds th = PositionMatrix(6, 5, 0, 2);
  std::vector<uint16_t> t = refbin::ThresholdStream(th, 4, 0, 1, 0, 8);
  EXPECT_EQ(t[0], 8192 + 104);
  EXPECT_EQ(t[1], 8192 + 105);
  EXPECT_EQ(t[2], 8192 + 300);
  EXPECT_EQ(t[3], 8192 + 301);
  EXPECT_EQ(t[4], 8192 + 302);
}

TEST(RefbinModel, TilingStartUsesXShiftPerMatrixHeightAndNoOverflow) {
  // Nozzle 2147483000 on a matrix of height 4: v / H = 536870750 repetitions,
  // each moving right by 255 columns: 136902041250 mod 256 = 162.
  refbin::Thresholds th = PositionMatrix(256, 4, 255, 3);
  std::vector<uint16_t> t = refbin::ThresholdStream(th, 0, 0, 2147483000, 0, 4);
  // Row: v mod 4 = 0 (2147483000 = 4 x 536870750).
  EXPECT_EQ(t[0], 8192 + 162);
}

TEST(RefbinModel, DitherSpanFiveForSix) {
  // Start 5, length 6, 2-bit: bytes 1 and 2 are written; pixel 4 keeps its
  // old bits and is not counted; pixel 11 is cleared; byte 3 is untouched.
  refbin::Thresholds th = PositionMatrix(16, 1, 0, 0);  // thresholds 0..15
  refbin::Rates rates = FlatRates(3, 4095, 4095, 4095);  // level 3 everywhere
  std::vector<uint16_t> ink(16, 200);
  std::vector<uint8_t> out = {0x11, 0x80, 0x22, 0x33};
  Counts c{};
  refbin::Dither({2, false}, out, c, ink, rates, th, 0, 0, 5, 6, 0);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[1], 0xBF);  // pixel 4 keeps 10, pixels 5-7 level 3
  EXPECT_EQ(out[2], 0xFC);  // pixels 8-10 level 3, pixel 11 cleared
  EXPECT_EQ(out[3], 0x33);
  EXPECT_EQ(c[3], 6u);
  EXPECT_EQ(c[0], 0u);
}

TEST(RefbinModel, DitherZeroGroupSkipAndMnph) {
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(3, 4095, 4095, 4095);
  std::vector<uint16_t> ink(8, 0);
  std::vector<uint8_t> out = {0xFF, 0xFF};
  Counts c{};
  refbin::Dither({2, false}, out, c, ink, rates, th, 0, 0, 0, 8, 0);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(c[0], 0u);
  refbin::Dither({2, true}, out, c, ink, rates, th, 0, 0, 0, 8, 0);
  EXPECT_EQ(out[0], 0xFF);  // row 0 rates are 4095: dithered to large dots
  EXPECT_EQ(c[3], 8u);
}

TEST(RefbinModel, EmptyDitherSpanWritesNothing) {
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(3, 4095, 4095, 4095);
  std::vector<uint16_t> ink(8, 9);
  std::vector<uint8_t> out = {0x12, 0x34};
  Counts c{};
  refbin::Dither({2, false}, out, c, ink, rates, th, 0, 0, 6, 0, 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(c, Counts{});
}

TEST(RefbinModel, CurvesHoldTheWorkedValues) {
  auto c = refbin::MakeCurves();
  EXPECT_EQ(c[0], 16320);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 64);
  EXPECT_EQ(c[100], 8000);
  EXPECT_EQ(c[128], 10304);
  EXPECT_EQ(c[200], 16320);
  EXPECT_EQ(c[201], 16192);
  EXPECT_EQ(c[255], 0);
  EXPECT_EQ(c[256 + 0], -16320);
  EXPECT_EQ(c[256 + 160], -16320);
  EXPECT_EQ(c[256 + 170], -13760);
  EXPECT_EQ(c[256 + 192], -8128);
  EXPECT_EQ(c[256 + 200], -6080);
  EXPECT_EQ(c[256 + 223], -256);
  EXPECT_EQ(c[256 + 224], 0);
  EXPECT_EQ(c[256 + 255], 0);
}

// One pixel at 0 with rate 0 and a carried error of 1000: zero class.
std::vector<int32_t> OnePixel(Footprints f) {
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(1, 0);
  std::vector<uint8_t> ink(8, 0);
  std::vector<int32_t> err(8 + 60, 0);
  err[30] = 1000;
  std::vector<uint8_t> out(1, 0xFF);
  Counts c{};
  refbin::ErrorDiffuse({1, 0, f}, out, c, ink, err, rates, th, 0, 0, refbin::MakeCurves(), 0, 1,
                       0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(c, Counts{});
  return err;
}

TEST(RefbinModel, ZeroClassOnePixel1x1) {
  std::vector<int32_t> want(68, 0);
  want[30 - 2] = 125;
  want[30 - 1] = 187;
  want[30 + 0] = 250;
  EXPECT_EQ(OnePixel(Footprints::Hybrid1x1), want);
  EXPECT_EQ(OnePixel(Footprints::AllEd1x1), want);
}

TEST(RefbinModel, ZeroClassOnePixel2x1) {
  std::vector<int32_t> want(68, 0);
  want[30 - 4] = 62;
  want[30 - 3] = 62;
  want[30 - 2] = 93;
  want[30 - 1] = 125;
  want[30 + 0] = 125;
  want[30 + 3] = 62;
  want[30 + 4] = 62;
  EXPECT_EQ(OnePixel(Footprints::AllEd2x1), want);
}

TEST(RefbinModel, FullRatePlacesADotWithNothingToSpread) {
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(1, 4080);
  std::vector<uint8_t> ink(8, 7);
  std::vector<int32_t> err(68, 0);
  std::vector<uint8_t> out(1, 0);
  Counts c{};
  refbin::ErrorDiffuse({1, 0, Footprints::Hybrid1x1}, out, c, ink, err, rates, th, 0, 0,
                       refbin::MakeCurves(), 0, 1, 0);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(c[1], 1u);
  EXPECT_EQ(err, std::vector<int32_t>(68, 0));
}

TEST(RefbinModel, SmlForcedLargeDot) {
  // All three rates above every threshold: value 3 whatever the error.
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(3, 4000, 3000, 2000);
  std::vector<uint8_t> ink(8, 50);
  std::vector<int32_t> err(68, -100000);
  std::vector<uint8_t> out(2, 0);
  Counts c{};
  refbin::ErrorDiffuse({2, 0, Footprints::AllEd1x1}, out, c, ink, err, rates, th, 0, 0,
                       refbin::MakeCurves(), 0, 4, 0);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(c[3], 4u);
}

TEST(RefbinModel, ShortSpanInsideAByte) {
  // Start 3, length 2, 1-bit: byte 0 holds only pixels 3 and 4; E[0], E[1]
  // take the (empty) window before the pixels, E[2..4] at the end.
  refbin::Thresholds th = PositionMatrix(8, 1, 0, 0);
  refbin::Rates rates = FlatRates(1, 0);
  std::vector<uint8_t> ink(8, 0);
  std::vector<int32_t> err(68, 0);
  for (int i = 0; i < 68; ++i) err[i] = 5;  // small: no dot anywhere
  std::vector<uint8_t> out(1, 0xFF);
  Counts c{};
  refbin::ErrorDiffuse({1, 0, Footprints::AllEd1x1}, out, c, ink, err, rates, th, 0, 0,
                       refbin::MakeCurves(), 3, 2, 0);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(err[30 + 0], 0);
  EXPECT_EQ(err[30 + 1], 0);
  // Pixel 3: e = 5, zero class: -2 q3 = 0, -1 q3+q4 = 0, 0 q2 = 1; current
  // +1 q2 = 1 (into pixel 4), +2 q4+q5 = 0. Pixel 4: e = 5 + 1 = 6: 0 q2 = 1.
  EXPECT_EQ(err[30 + 2], 0);
  EXPECT_EQ(err[30 + 3], 1);
  EXPECT_EQ(err[30 + 4], 1);
  EXPECT_EQ(err[30 + 5], 5);  // dropped C1: the old value stays
}

}  // namespace
