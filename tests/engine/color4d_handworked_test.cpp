// Hand-worked cases of the 4D kernels on the coordinate LUT of the fixture:
// level v sits at grid position 32 v (grid point v / 8, fraction 32 (v % 8)),
// and ink k of the cell at grid (g0, g1, g2, g3) of class c holds
// g[k % 4] + 32 (k / 4) + 128 c. So a four-cell flat mean of ink k is
// (sum of the four grid coordinates of channel k % 4 + bias) >> 2, and a
// detail pixel's value the two-cell mean (g(pos + h) + g(pos + h + 128) + r)
// >> 1.
//
// Random states used below (x <- x * 69069 + 62003):
//   seed 0:          x = 0, 0x0000F233, 0xFF427C0A, ...
//   seed 0x80000000: x = 0x80000000, 0x8000F233, ...
//   seed 0x00600000: bits 21, 22 set (four-cell bias 3), threshold 0
//   seed 0x01800000: bits 23, 24 set (mean bias t = 3), threshold 0
//   seed 0x01000000: bit 24 set (t = 2), threshold 0

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/color4d_fixture.h"

namespace {

using namespace cc4d_test;

std::vector<int> Inks(const CallResult& r, int line, int pos, int n) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(r.Ink(line, k, pos));
  return v;
}

KernelArgs MakeCall(ColorCvtKernel k, int inks, DWORD seed, int endX, int mode = 1) {
  KernelArgs s;
  s.kernel = k;
  s.inks = inks;
  s.lut = &LutFor(inks);
  s.seed = seed;
  s.endX = endX;
  s.mode = mode;
  return s;
}

// Flat block of (8, 20, 44, 100): positions 256, 640, 1408, 3200. Threshold
// 0, so q = 0 and the four cells lie at +0, +64, +128, +192:
//   ch0 256..448 -> 1,1,1,1   ch1 640..832 -> 2,2,3,3
//   ch2 1408..1600 -> 5,5,6,6 ch3 3200..3392 -> 12,12,13,13
// bias b = 0: (4, 10, 22, 50) >> 2 = 1, 2, 5, 12; b = 3: 1, 3, 6, 13.
// Class 1 (intent 0x01) takes the class-1 record's cells: +128.
TEST(Color4DHandWorked, FlatBlockMeansFourCells) {
  struct Case {
    DWORD seed;
    BYTE intent;
    std::vector<int> want;
  } cases[] = {
      {0, 0x00, {1, 2, 5, 12}},
      {0x00600000, 0x00, {1, 3, 6, 13}},
      {0, 0x01, {129, 130, 133, 140}},
      {0, 0x05, {129, 130, 133, 140}},  // class bits 01 with 0x04 still class 1
  };
  for (const Case& c : cases) {
    KernelArgs s = MakeCall(HVNColorConvert4D4CNormal, 4, c.seed, 2);
    s.intentInput = true;
    const CallResult r = RunKernel(s, Uniform(2, {8, 20, 44, 100}, c.intent));
    for (int l = 0; l < 2; ++l) {
      for (int i = 0; i < 2; ++i) EXPECT_EQ(Inks(r, l, i, 4), c.want) << c.seed << " " << l << i;
      EXPECT_EQ(r.intent[l][0], c.intent);
      EXPECT_EQ(r.intent[l][1], c.intent);
    }
    EXPECT_EQ(r.area[0], 0);
    EXPECT_EQ(r.area[1], 2);
  }
}

// Level 15 sits at 480 (fraction 224). Block at 0: fresh threshold; block at
// 2: the same threshold with bit 7 flipped. Pixels 2, 3 are (24, 15, 15, 15):
// channel 0 moved by 9 starts a new run, and level 24 is grid 3 exactly.
//   seed 0: e = 0 at block 0: cells 480, 544, 608, 672 -> 1, 2, 2, 2, b = 0
//     -> 7 >> 2 = 1. Block 1 (x = 0xF233): e = 128, q = 32: 512..704 -> all
//     2 -> 2; ink 0 is 3.
//   seed 0x80000000: e = 128 -> 2 at block 0; block 1 e = 0, b = 0 -> 1.
TEST(Color4DHandWorked, ThresholdAlternatesFreshAndComplement) {
  struct Case {
    DWORD seed;
    std::vector<int> block0, block1;
  } cases[] = {
      {0, {1, 1, 1, 1}, {3, 2, 2, 2}},
      {0x80000000u, {2, 2, 2, 2}, {3, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    LinePair4 img = Uniform(4, {15, 15, 15, 15});
    for (int l = 0; l < 2; ++l) img.px[l][2] = img.px[l][3] = {24, 15, 15, 15};
    const CallResult r = RunKernel(MakeCall(HVNColorConvert4D4CNormal, 4, c.seed, 4), img);
    for (int l = 0; l < 2; ++l) {
      EXPECT_EQ(Inks(r, l, 0, 4), c.block0);
      EXPECT_EQ(Inks(r, l, 1, 4), c.block0);
      EXPECT_EQ(Inks(r, l, 2, 4), c.block1);
      EXPECT_EQ(Inks(r, l, 3, 4), c.block1);
    }
  }
}

// Running mean, seed 0: block 0 of (15, 15, 15, 15) gives 1 on every ink;
// block 1 (e = 128, bit 20 of x clear) of the moved colour gives its own
// values when it starts a new run, else (1 + own) >> 1.
//   (23, 15, 15, 15): 23 at 736 + 32 + o -> 3,3,3,3 -> 3; continues: 2, 1, 1, 1
//   (24, 15, 15, 15): 9 apart -> new run: 3, 2, 2, 2
//   (15, 15, 35, 15): 35 at 1120 + 32 + o -> 4,4,5,5 -> 4; continues: 1, 1, 2, 1
//   (15, 15, 36, 15): 21 apart -> new run: 2, 2, 4, 2 (36: 1184.. -> 4,4,5,5)
//   (15, 15, 15, 23) / (15, 15, 15, 24): as channel 0, on ink 3
//   (15, 23, 15, 15) / (15, 24, 15, 15): as channel 0, on ink 1
TEST(Color4DHandWorked, RunningMeanTolerances) {
  struct Case {
    Px second;
    std::vector<int> want;
  } cases[] = {
      {{23, 15, 15, 15}, {2, 1, 1, 1}}, {{24, 15, 15, 15}, {3, 2, 2, 2}},
      {{15, 23, 15, 15}, {1, 2, 1, 1}}, {{15, 24, 15, 15}, {2, 3, 2, 2}},
      {{15, 15, 35, 15}, {1, 1, 2, 1}}, {{15, 15, 36, 15}, {2, 2, 4, 2}},
      {{15, 15, 15, 23}, {1, 1, 1, 2}}, {{15, 15, 15, 24}, {2, 2, 2, 3}},
  };
  for (const Case& c : cases) {
    LinePair4 img = Uniform(4, {15, 15, 15, 15});
    for (int l = 0; l < 2; ++l) img.px[l][2] = img.px[l][3] = c.second;
    const CallResult r = RunKernel(MakeCall(HVNColorConvert4D4CNormal, 4, 0, 4), img);
    EXPECT_EQ(Inks(r, 0, 2, 4), c.want) << c.second[0] << "," << c.second[1] << ","
                                        << c.second[2] << "," << c.second[3];
    EXPECT_EQ(Inks(r, 1, 3, 4), c.want);
  }
}

// Detail test on channel 3 (channels 0..2 at level 8, grid 1 whatever the
// offset), seed 0 (e = 0: h = 0, r = 0, t = 0, b = 0).
//   A = B = C = 100, D = 125: every compared pair within 25 -> flat:
//     m = 425 >> 2 = 106 at 3392: 13,13,13,14 -> 13 everywhere.
//   D = 126: (A, D) 26 apart -> detail: 100 at 3200 / 3328 -> (12 + 13) >> 1
//     = 12; 126 at 4032 / 4160 -> (15 + 16) >> 1 = 15.
//   C = 75, D = 125: (C, D) 50 apart is not compared -> flat, m = 100:
//     3200..3392 -> 12,12,13,13 -> 12.
//   C = 74: (B, C) 26 apart -> detail: 74 at 2368 / 2496 -> 9.
//   All 100, D of class 1: detail; D takes class-1 cells: 12 + 128 = 140,
//     channel 0 inks 1 + 128.
TEST(Color4DHandWorked, DetailTestPairsAndClasses) {
  struct Case {
    int c, d;
    BYTE intentD;
    std::vector<int> l0, l1;  // ink 3 at positions 0, 1 of lines 0 and 1
    int ink0D;
  } cases[] = {
      {100, 125, 0, {13, 13}, {13, 13}, 1},
      {100, 126, 0, {12, 12}, {12, 15}, 1},
      {75, 125, 0, {12, 12}, {12, 12}, 1},
      {74, 125, 0, {12, 12}, {9, 15}, 1},
      {100, 100, 0x01, {12, 12}, {12, 140}, 129},
  };
  for (const Case& c : cases) {
    LinePair4 img = Uniform(2, {8, 8, 8, 100});
    img.px[1][0][3] = c.c;
    img.px[1][1][3] = c.d;
    img.intent[1][1] = c.intentD;
    KernelArgs s = MakeCall(HVNColorConvert4D4CNormal, 4, 0, 2);
    s.intentInput = true;
    const CallResult r = RunKernel(s, img);
    EXPECT_EQ((std::vector<int>{r.Ink(0, 3, 0), r.Ink(0, 3, 1)}), c.l0) << c.c << " " << c.d;
    EXPECT_EQ((std::vector<int>{r.Ink(1, 3, 0), r.Ink(1, 3, 1)}), c.l1) << c.c << " " << c.d;
    EXPECT_EQ(r.Ink(1, 0, 1), c.ink0D);
    EXPECT_EQ(r.intent[1][1], c.intentD);
  }
}

// Mode 1, start 0, end 3, seed 0, pixels of level 15: block 0 two-column
// (1 everywhere), block 1 one-column from pixel 2 at positions 2 and 3:
// e = 128 gives 2, the run continues: (1 + 2 + 0) >> 1 = 1. Position 3 lies
// one past the writing area [0, 3) and is written; position 4 is not. The
// input moves by four pixels (the odd count rounded up).
TEST(Color4DHandWorked, OddRangeInModeOneWritesOnePastTheArea) {
  KernelArgs s = MakeCall(HVNColorConvert4D8CNormal, 8, 0, 3);
  s.intentInput = true;
  const CallResult r = RunKernel(s, Uniform(4, {15, 15, 15, 15}, 0x40));
  EXPECT_EQ(r.area[0], 0);
  EXPECT_EQ(r.area[1], 3);
  for (int l = 0; l < 2; ++l) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Inks(r, l, i, 8), (std::vector<int>{1, 1, 1, 1, 33, 33, 33, 33})) << l << i;
      EXPECT_EQ(r.intent[l][i], 0x40);
    }
    EXPECT_EQ(r.Ink(l, 0, 4), 0xA5);
    EXPECT_EQ(r.intent[l][4], 0xA5);
  }
  for (int c = 0; c < 8; ++c) EXPECT_EQ(r.channelAdvance[c], 16);
  EXPECT_EQ(r.intentAdvance[0], 4);
  EXPECT_EQ(r.intentAdvance[1], 4);
}

// Mode 4, start 1, end 3: four one-column blocks at 4, 6, 8, 10. Pixel 1 is
// level 8 (grid 1 for every offset), pixel 2 level 200 (6400, grid 25 for
// every offset), so the positions show which pixel fed them.
TEST(Color4DHandWorked, ModeFourRepeatsEachPixel) {
  LinePair4 img = Uniform(3, {8, 8, 8, 8});
  for (int l = 0; l < 2; ++l) img.px[l][2] = {200, 200, 200, 200};
  KernelArgs s = MakeCall(HVNColorConvert4D5CNormal, 5, 0x12345678, 3, 4);
  s.startX = 1;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(r.area[0], 4);
  EXPECT_EQ(r.area[1], 12);
  for (int l = 0; l < 2; ++l) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Ink(l, 0, i), 0xA5);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(Inks(r, l, i, 5), (std::vector<int>{1, 1, 1, 1, 33}));
    for (int i = 8; i < 12; ++i) {
      EXPECT_EQ(Inks(r, l, i, 5), (std::vector<int>{25, 25, 25, 25, 57}));
    }
    EXPECT_EQ(r.Ink(l, 0, 12), 0xA5);
  }
  for (int c = 0; c < 8; ++c) EXPECT_EQ(r.channelAdvance[c], 12);
}

// One shared line, mode 4, one pixel of level 15, seed 0x80000000:
//   block at 0: e = 128 -> cells all grid 2 -> 2 (new run)
//   block at 2: x = 0x8000F233, e = 0 -> 1, 2, 2, 2 + b 0 -> 1; the run
//     continues: (2 + 1 + 0) >> 1 = 1.
// Only line 0 and the line-0 intent line are written.
TEST(Color4DHandWorked, ExpandWalksOneLine) {
  KernelArgs s = MakeCall(HVNColorConvert4D4CExpandH2NxV2, 4, 0x80000000u, 1, 4);
  s.sameLine = true;
  s.intentInput = true;
  const CallResult r = RunKernel(s, Uniform(1, {15, 15, 15, 15}, 0x08));
  const int want[4] = {2, 2, 1, 1};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.Ink(0, k, i), want[i]) << i;
    EXPECT_EQ(r.Ink(1, 0, i), 0xA5);
    EXPECT_EQ(r.intent[0][i], 0x08);
    EXPECT_EQ(r.intent[1][i], 0xA5);
  }
  EXPECT_EQ(r.channelAdvance[0], 4);
  EXPECT_EQ(r.channelAdvance[4], 0);
  EXPECT_EQ(r.intentAdvance[1], 0);
}

// ReduceH, start 0, end 4, seed 0, both lines alike.
//   Block 0 (pixels 0, 1): a = (8, 8, 8, 0), b = (8, 8, 8, 248): detail.
//     Ink 3: a (0 + 0) >> 1 = 0, b at 7936 / 8064 -> 31. Plain mean
//     (0 + 31) >> 1 = 15. Linear: s = 0 + 7936, t = s * 128 + 64 = 1015872,
//     i = 15, f = 128: (480 + (32 * 128 >> 8) + 16) >> 5 = 16.
//   Block 1 (pixels 2, 3, level 15): odd output position, e = 0 ^ 0x80,
//     cells all grid 2 -> 2, no running mean.
//   Intent: the a pixel's byte.
TEST(Color4DHandWorked, ReduceMergesDetailPixelsPlainOrLinear) {
  LinePair4 img = Uniform(4, {15, 15, 15, 15});
  for (int l = 0; l < 2; ++l) {
    img.px[l][0] = {8, 8, 8, 0};
    img.px[l][1] = {8, 8, 8, 248};
    img.intent[l] = {0x03, 0x00, 0x02, 0x00};
  }
  for (int method : {0, 1}) {
    KernelArgs s = MakeCall(HVNColorConvert4D4CReduceH, 4, 0, 4, 0x20001);
    s.reductionMethod = method;
    s.intentInput = true;
    const CallResult r = RunKernel(s, img);
    EXPECT_EQ(r.area[0], 0);
    EXPECT_EQ(r.area[1], 2);
    for (int l = 0; l < 2; ++l) {
      EXPECT_EQ(Inks(r, l, 0, 4), (std::vector<int>{1, 1, 1, method == 0 ? 15 : 16}));
      EXPECT_EQ(Inks(r, l, 1, 4), (std::vector<int>{2, 2, 2, 2}));
      EXPECT_EQ(r.intent[l][0], 0x03);
      EXPECT_EQ(r.intent[l][1], 0x02);
      EXPECT_EQ(r.Ink(l, 0, 2), 0xA5);
    }
    EXPECT_EQ(r.channelAdvance[3], 16);
  }
}

// Linear merge of a class-0 pixel a and a class-1 pixel b (a detail block:
// the classes differ), with the class-1 record given its own tables for the
// test: decode 512 v, encode 16 k. Pixels (8, 8, 8, 0): a's inks 1, 1, 1, 0;
// b's (class-1 cells) 129, 129, 129, 128. Seed 0 (h = 0, r = 0).
//   ink 3: s = Da[0] + Db[128] = 65536, t = s * 128 + 64: i = 128, f = 0 ->
//     (Ea[128] = 4096 + 16) >> 5 = 128 (b's decode applied to a, or b's
//     encode, would give 64)
//   ink 0: s = 256 + 512 * 129 = 66304: i = 129, f = 128 ->
//     (4128 + (32 * 128 >> 8) + 16) >> 5 = 130
//   plain: (0 + 128) >> 1 = 64, (1 + 129) >> 1 = 65
TEST(Color4DHandWorked, LinearMergeDecodesEachPixelAndEncodesWithTheFirst) {
  TestLut4& lut = LutFor(4);
  HVNESCP2LutColorData& c1 = *lut.rec[1];
  for (int v = 0; v < 256; ++v) c1.decode[v] = 512u * static_cast<DWORD>(v);
  for (int k = 0; k <= 256; ++k) c1.encode[k] = 16u * static_cast<DWORD>(k < 256 ? k : 255);
  LinePair4 img = Uniform(2, {8, 8, 8, 0});
  for (int l = 0; l < 2; ++l) img.intent[l] = {0x00, 0x01};
  for (int method : {0, 1}) {
    KernelArgs s = MakeCall(HVNColorConvert4D4CReduceH, 4, 0, 2, 0x20001);
    s.intentInput = true;
    s.reductionMethod = method;
    const CallResult r = RunKernel(s, img);
    for (int l = 0; l < 2; ++l) {
      EXPECT_EQ(r.Ink(l, 3, 0), method == 0 ? 64 : 128) << method;
      EXPECT_EQ(r.Ink(l, 0, 0), method == 0 ? 65 : 130) << method;
    }
  }
  for (int v = 0; v < 256; ++v) c1.decode[v] = 256u * static_cast<DWORD>(v);
  for (int k = 0; k <= 256; ++k) c1.encode[k] = 32u * static_cast<DWORD>(k < 256 ? k : 255);
}

// User pixel (intent 0x04, channel 3 = 77) at line 0 column 0 of an
// otherwise uniform block: a detail block. The user pixel takes user cell 77
// (255 - 77 = 178 on even inks, 77 + 7 k on odd); the others the two-cell
// mean at h = 0: 77 at 2464 / 2592 -> (9 + 10) >> 1 = 9, channels 0..2 -> 1.
TEST(Color4DHandWorked, UserPixelTakesItsCellAndForcesDetail) {
  const std::vector<DWORD> user = UserTable(6);
  LinePair4 img = Uniform(2, {8, 8, 8, 77});
  img.intent[0][0] = 0x04;
  KernelArgs s = MakeCall(HVNColorConvert4D6CUserNormal, 6, 0, 2);
  s.intentInput = true;
  s.user = user.data();
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Inks(r, 0, 0, 6), (std::vector<int>{178, 84, 178, 98, 178, 112}));
  EXPECT_EQ(Inks(r, 0, 1, 6), (std::vector<int>{1, 1, 1, 9, 33, 33}));
  EXPECT_EQ(Inks(r, 1, 0, 6), (std::vector<int>{1, 1, 1, 9, 33, 33}));
  EXPECT_EQ(r.intent[0][0], 0x04);
}

// Under-white, eight inks, clear ink at position 5 (cell value g1 + 32, so
// 32 at grid 0 of class 0 and 160 of class 1), seed 0.
TEST(Color4DHandWorked, UnderWhiteClearsBlankUnprotectedPixels) {
  struct Case {
    DWORD seed;
    Px a, b, c, d;
    BYTE ia, ib, ic, id;
    int want[4];  // ink 5 at line 0 col 0, col 1, line 1 col 0, col 1
  } cases[] = {
      // Detail (class of D differs): A cleared, B (0x04) and C (0x10) kept,
      // D (class 1) cleared.
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0x00, 0x04, 0x10, 0x01,
       {0, 32, 32, 0}},
      // Flat zero block: line 0 column 0's byte decides for all four.
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0x10, 0, 0, 0,
       {32, 32, 32, 32}},
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0x10, {0, 0, 0, 0}},
      // Flat block judged on its means: one channel 1 in one pixel; t = 2
      // gives m0 = 3 >> 2 = 0 (cleared), t = 3 gives 1 (kept).
      {0x01000000, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0,
       {0, 0, 0, 0}},
      {0x01800000, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0,
       {32, 32, 32, 32}},
      // Detail block: only the blank pixel loses the clear ink.
      {0, {0, 0, 0, 0}, {0, 0, 40, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0, {0, 32, 0, 0}},
  };
  for (const Case& c : cases) {
    LinePair4 img;
    img.px[0] = {c.a, c.b};
    img.px[1] = {c.c, c.d};
    img.intent[0] = {c.ia, c.ib};
    img.intent[1] = {c.ic, c.id};
    KernelArgs s = MakeCall(HVNColorConvert4D8CUnderWhiteNormal, 8, c.seed, 2);
    s.intentInput = true;
    s.clearPos = 5;
    const CallResult r = RunKernel(s, img);
    EXPECT_EQ(r.Ink(0, 5, 0), c.want[0]);
    EXPECT_EQ(r.Ink(0, 5, 1), c.want[1]);
    EXPECT_EQ(r.Ink(1, 5, 0), c.want[2]);
    EXPECT_EQ(r.Ink(1, 5, 1), c.want[3]);
    EXPECT_EQ(r.Ink(0, 4, 0), c.ia == 0x01 ? 160 : 32);  // other inks untouched
    EXPECT_EQ(r.intent[1][1], c.id);
  }
}

// User table with under-white clearing, eight inks, clear ink 5, seed 0.
// All four pixels blank; A is a user pixel (intent 0x04): a detail block.
//   A: user cell 0: ink 5 = 0 + 35 = 35, never cleared (bit 0x04); ink 4 255
//   B: intent 0x00, class 0: ink 5 = 32 -> cleared
//   C: intent 0x01, class 1: ink 5 = 160 -> cleared
//   D: intent 0x10: kept at 32
TEST(Color4DHandWorked, UserPixelsAreNeverCleared) {
  const std::vector<DWORD> user = UserTable(8);
  LinePair4 img = Uniform(2, {0, 0, 0, 0});
  img.intent[0] = {0x04, 0x00};
  img.intent[1] = {0x01, 0x10};
  for (ColorCvtKernel k :
       {HVNColorConvert4D8CUserUnderWhiteNormal, HVNColorConvert4D8CUserUnderWhitePdNormal}) {
    KernelArgs s = MakeCall(k, 8, 0, 2);
    s.intentInput = true;
    s.user = user.data();
    s.clearPos = 5;
    const CallResult r = RunKernel(s, img);
    EXPECT_EQ(r.Ink(0, 5, 0), 35);
    EXPECT_EQ(r.Ink(0, 5, 1), 0);
    EXPECT_EQ(r.Ink(1, 5, 0), 0);
    EXPECT_EQ(r.Ink(1, 5, 1), 32);
    EXPECT_EQ(r.Ink(0, 4, 0), 255);
    EXPECT_EQ(r.Ink(1, 4, 0), 160);
    EXPECT_EQ(r.intent[0][0], 0x04);
  }
}

// Under-white expansion, mode 4, eight inks, clear ink 5: a blank pixel with
// intent 0x00 loses ink 5 at its four positions; the next blank pixel, with
// 0x10, keeps it (its run averages with the uncleared 32: 32). Ink 4 (32 at
// grid 0) is never touched.
TEST(Color4DHandWorked, UnderWhiteExpansionClearsEveryPositionOfThePixel) {
  LinePair4 img = Uniform(2, {0, 0, 0, 0});
  img.intent[0] = {0x00, 0x10};
  for (ColorCvtKernel k : {HVNColorConvert4D8CUnderWhiteExpandH2NxV2,
                           HVNColorConvert4D8CUnderWhitePdExpandH2NxV2}) {
    KernelArgs s = MakeCall(k, 8, 0x5555AAAAu, 2, 4);
    s.sameLine = true;
    s.intentInput = true;
    s.clearPos = 5;
    const CallResult r = RunKernel(s, img);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(r.Ink(0, 5, i), i < 4 ? 0 : 32) << i;
      EXPECT_EQ(r.Ink(0, 4, i), 32) << i;
      EXPECT_EQ(r.intent[0][i], i < 4 ? 0x00 : 0x10);
    }
  }
}

// Pattern dither, four inks, upper value 255 for inks 0 and 2 of class 0.
// Levels 201..203 get positions 25 x 256 + 250 / 253 / 255 (set for this
// test), so an unrounded four-cell mean at offset o is 26 when the fraction
// plus o reaches 256 (all four cells a grid step up) and 25 otherwise:
//   frac 250: 26 for o = 16 only; 253: o >= 4; 255: o >= 1.
// Blocks of two uniform pixels each (mode 1), seed 0:
//   b0 (201, 0, 202, 0)   recompute o = 16 -> ink 0: 26, ink 2: 26
//   b1 same colour        equal block -> held 26, 26
//   b2 (201, 0, 202, 99)  recompute o = 4 -> 25, 26
//   b3 (203, 0, 202, 0)   recompute o = 1 -> 26, 25
//   b4 (203, 0, 202, 99)  recompute o = 0 -> 25, 25
//   b5 (201, 0, 202, 0)   recompute o = 0 -> 25, 25
// Inks 1 and 3 keep the flat values (channel 1 at grid 0: 0; channel 3 at
// level 0 or 99).
TEST(Color4DHandWorked, PatternDitherHoldsAndShrinksItsOffset) {
  TestLut4& lut = LutFor(4);
  lut.SetUpper(0, 255, 255);
  LONG* gp = lut.rec[0]->gridPos;
  const LONG saved[3] = {gp[201], gp[202], gp[203]};
  gp[201] = 25 * 256 + 250;
  gp[202] = 25 * 256 + 253;
  gp[203] = 25 * 256 + 255;
  const Px colours[6] = {{201, 0, 202, 0},  {201, 0, 202, 0}, {201, 0, 202, 99},
                         {203, 0, 202, 0},  {203, 0, 202, 99}, {201, 0, 202, 0}};
  const int want[6][2] = {{26, 26}, {26, 26}, {25, 26}, {26, 25}, {25, 25}, {25, 25}};
  LinePair4 img = Uniform(12, {0, 0, 0, 0});
  for (int l = 0; l < 2; ++l) {
    for (int b = 0; b < 6; ++b) img.px[l][2 * b] = img.px[l][2 * b + 1] = colours[b];
  }
  for (ColorCvtKernel k : {HVNColorConvert4D4CPdNormal, HVNColorConvert4D4CUnderWhitePdNormal}) {
    KernelArgs s = MakeCall(k, 4, 0, 12);
    const CallResult r = RunKernel(s, img);
    for (int b = 0; b < 6; ++b) {
      for (int l = 0; l < 2; ++l) {
        EXPECT_EQ(r.Ink(l, 0, 2 * b), want[b][0]) << b;
        EXPECT_EQ(r.Ink(l, 2, 2 * b + 1), want[b][1]) << b;
        EXPECT_EQ(r.Ink(l, 1, 2 * b), 0) << b;
      }
    }
  }
  gp[201] = saved[0];
  gp[202] = saved[1];
  gp[203] = saved[2];
  lut.SetUpper(0, 0, 0);
}

// Qualification: a flat value qualifies when 1 <= value <= upper. Pixels of
// level 15, seed 0x80000000 (flat value 2 at block 0, e = 128); the unrounded
// mean at o = 16 is 496, 560, 624, 688 -> 1,2,2,2 -> 1.
TEST(Color4DHandWorked, PatternDitherQualifiesUpToTheUpperValue) {
  struct Case {
    DWORD upper0, upper2;
    int ink0, ink2;
  } cases[] = {
      {2, 2, 1, 1},          // equal to the upper value: replaced
      {1, 0, 2, 2},          // one above: kept; upper 0 switches ink 2 off
      {0x80000000u, 0, 1, 2},  // compared as unsigned: admits every value
  };
  for (const Case& c : cases) {
    TestLut4& lut = LutFor(7);
    lut.SetUpper(0, c.upper0, c.upper2);
    const CallResult r = RunKernel(MakeCall(HVNColorConvert4D7CPdNormal, 7, 0x80000000u, 2),
                                   Uniform(2, {15, 15, 15, 15}));
    EXPECT_EQ(r.Ink(0, 0, 0), c.ink0);
    EXPECT_EQ(r.Ink(1, 2, 1), c.ink2);
    EXPECT_EQ(r.Ink(0, 1, 0), 2);
    lut.SetUpper(0, 0, 0);
  }
}

// Expansion with pattern dither, mode 8, one pixel of level 15, upper value
// 255 for inks 0 and 2, seed 0x80000000. Four blocks:
//   x = 0x80000000: e = 128, flat 2 (new run); recompute at o = 16:
//       496, 560, 624, 688 -> 1,2,2,2 -> 1 held for inks 0 and 2
//   x = 0x8000F233: e = 0, b = 0 -> 1; run (2 + 1 + 0) >> 1 = 1; equal block
//   x = 0x7F427C0A: e = 126, q = 31: 511, 575, 639, 703 -> 1,2,2,2, b = 2
//       -> 2; run (1 + 2 + 0) >> 1 = 1; equal block
//   x = 0xC494C835: e = 254, q = 63: all grid 2, b = 0 -> 2; bit 20 set:
//       (1 + 2 + 1) >> 1 = 2; equal block
// Inks 0 and 2 hold 1 at all eight positions; inks 1 and 3 follow the run.
TEST(Color4DHandWorked, PatternDitherHeldOverThePixelsBlocks) {
  TestLut4& lut = LutFor(4);
  lut.SetUpper(0, 255, 255);
  for (ColorCvtKernel k :
       {HVNColorConvert4D4CPdExpandH2NxV2, HVNColorConvert4D4CUnderWhitePdExpandH2NxV2}) {
    KernelArgs s = MakeCall(k, 4, 0x80000000u, 1, 8);
    s.sameLine = true;
    const CallResult r = RunKernel(s, Uniform(1, {15, 15, 15, 15}));
    const int odd[8] = {2, 2, 1, 1, 1, 1, 2, 2};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Inks(r, 0, i, 4), (std::vector<int>{1, odd[i], 1, odd[i]})) << i;
    }
  }
  lut.SetUpper(0, 0, 0);
}

// Reduction with pattern dither, seed 0x80000000, upper 255 for inks 0, 2.
// Output 0: four pixels of level 15, e = 128: flat 2; recompute o = 16 -> 1.
// Output 1: same pixels, e = 0 -> 1 (x = 0x8000F233, b = 0); means equal the
//   previous means: held 1.
// Output 2: pixels 14 and 16 on both lines: means (60 + t) >> 2 = 15, equal
//   to the previous means although no pixel is 15: held 1. Flat value at
//   e = 126, b = 2: 2.
TEST(Color4DHandWorked, PatternDitherInReductionComparesMeans) {
  TestLut4& lut = LutFor(4);
  lut.SetUpper(0, 255, 255);
  LinePair4 img = Uniform(6, {15, 15, 15, 15});
  for (int l = 0; l < 2; ++l) {
    img.px[l][4] = {14, 14, 14, 14};
    img.px[l][5] = {16, 16, 16, 16};
  }
  const CallResult r =
      RunKernel(MakeCall(HVNColorConvert4D4CPdReduceH, 4, 0x80000000u, 6, 0x20001), img);
  const int odd[3] = {2, 1, 2};
  for (int l = 0; l < 2; ++l) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Inks(r, l, i, 4), (std::vector<int>{1, odd[i], 1, odd[i]})) << l << i;
    }
  }
  lut.SetUpper(0, 0, 0);
}

TEST(Color4DHandWorked, DummyTouchesNothingAndGridCount) {
  EXPECT_EQ(HVNGetColorCvt4DLutGridNumCore(), 32);
  KernelArgs s = MakeCall(HVNColorConvertDummy, 4, 0, 4, 0x20001);
  s.intentInput = true;
  const CallResult r = RunKernel(s, Uniform(4, {1, 2, 3, 4}, 1));
  EXPECT_EQ(r.Ink(0, 0, 0), 0xA5);
  EXPECT_EQ(r.intent[1][0], 0xA5);
  EXPECT_EQ(r.channelAdvance[0], 0);
  EXPECT_EQ(r.intentAdvance[0], 0);
}

}  // namespace
