// Hand-worked cases of the 3D conversion kernels on synthetic LUTs.
//
// The fixture LUT (color3d_fixture.h) maps level v to grid point v / 2 with
// fraction 0 (even v) or 128 (odd v), and its cells hold, for 4 inks,
// {r6, g6 + 3, b6 + 6, r6 + g6 + b6 + 3}. So an even level looks up one cell
// whatever the threshold, and an odd level takes the lower point below
// threshold 128 and the upper one from 128 on (in flat blocks, whose two cells
// are half a step apart, always one of each).
//
// Random values used below (x0 = seed 0, then x <- x * 69069 + 62003):
//   x0 = 0           e 0x00  q 0  t1 0  t2 0
//   x1 = 0x0000F233  e 0x00  q 0  t1 0  t2 0
//   x2 = 0xFF427C0A  e 0xFE  q 2  t1 1  t2 0
//   x3 = 0x4494C835  e 0x44  q 1  t1 0  t2 1

#include <gtest/gtest.h>

#include <vector>

#include "color3d_fixture.h"

namespace {

using namespace cc3d_test;

class Color3DHand : public ::testing::Test {
 protected:
  static const TestLut& Lut4() {
    static const TestLut lut(4);
    return lut;
  }
  // Class 1 LUT: the class 0 values + 100.
  static const TestLut& Lut4Class1() {
    static const TestLut lut(4, [](int k, int r, int g, int b) { return CoordInk(k, r, g, b) + 100; });
    return lut;
  }
  static KernelArgs Call4(ColorCvtKernel k, int endX) {
    KernelArgs s;
    s.kernel = k;
    s.inks = 4;
    s.lut0 = Lut4().rec.get();
    s.endX = endX;
    return s;
  }
  static std::vector<int> Line(const CallResult& r, int line, int k, int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(r.Ink(line, k, i));
    return v;
  }
};

// Flat block of level 21/41/61 (fractions 128): cells (10,20,30) and
// (11,21,31) averaged with rounding bit t1.
TEST_F(Color3DHand, FlatBlockAveragesTwoCellsHalfAStepApart) {
  struct Case {
    DWORD seed;
    int expect[4];
  } cases[] = {
      {0x00000000u, {10, 23, 36, 64}},   // t1 0
      {0x00400000u, {11, 24, 37, 65}},   // t1 1
      {0xFE400000u, {11, 24, 37, 65}},   // threshold does not move a half-step pair
  };
  for (const Case& c : cases) {
    KernelArgs s = Call4(HVNColorConvert3D4CNormal, 2);
    s.seed = c.seed;
    const CallResult r = RunKernel(s, Uniform(2, {21, 41, 61}));
    for (int k = 0; k < 4; ++k) {
      for (int l = 0; l < 2; ++l) {
        EXPECT_EQ(Line(r, l, k, 0, 2), (std::vector<int>{c.expect[k], c.expect[k]}))
            << "seed " << c.seed << " ink " << k << " line " << l;
      }
    }
    EXPECT_EQ(r.area[0], 0);
    EXPECT_EQ(r.area[1], 2);
  }
}

// Channel differences of 25 keep a block flat, 26 make it a detail block;
// only the pairs (0a,1b), (0b,0a), (0b,1a) are compared.
TEST_F(Color3DHand, DetailTestLimits) {
  struct Case {
    const char* name;
    Rgb p0a, p0b, p1a, p1b;
    bool detail;
  } cases[] = {
      {"R 25", {20, 20, 20}, {20, 20, 20}, {45, 20, 20}, {45, 20, 20}, false},
      {"R 26", {20, 20, 20}, {20, 20, 20}, {46, 20, 20}, {46, 20, 20}, true},
      {"G 26", {20, 20, 20}, {20, 20, 20}, {20, 46, 20}, {20, 46, 20}, true},
      {"B 26", {20, 20, 20}, {20, 20, 20}, {20, 20, 46}, {20, 20, 46}, true},
      {"0b-0a 26", {20, 20, 20}, {46, 20, 20}, {33, 20, 20}, {33, 20, 20}, true},
      // Line 1 pixels 50 apart: only (0a,1b) and (0b,1a) see them, each 25.
      {"1a-1b 50", {100, 100, 100}, {100, 100, 100}, {75, 75, 75}, {125, 125, 125}, false},
  };
  for (const Case& c : cases) {
    LinePair img = Uniform(2, {0, 0, 0});
    img.px[0] = {c.p0a, c.p0b};
    img.px[1] = {c.p1a, c.p1b};
    KernelArgs s = Call4(HVNColorConvert3D4CNormal, 2);
    const CallResult r = RunKernel(s, img);
    // Seed 0: e 0, q 0, t1 0. Detail: each pixel's own cell at threshold 0.
    const Rgb px[4] = {c.p0a, c.p0b, c.p1a, c.p1b};
    for (int p = 0; p < 4; ++p) {
      int expect;
      if (c.detail) {
        expect = px[p].r / 2;
      } else {
        const int m = (c.p0a.r + c.p0b.r + c.p1a.r + c.p1b.r) >> 2;
        expect = m / 2;  // the means of these cases are even
      }
      EXPECT_EQ(r.Ink(p / 2, 0, p % 2), expect) << c.name << " pixel " << p;
    }
  }
}

// Seed 0, level 20 (10 in ink 0) then a block of level 20 + d in one channel.
// x1 has t1 = t2 = 0, so a continued run gives (previous + v) >> 1.
TEST_F(Color3DHand, RunningMeanRestartTolerances) {
  struct Case {
    const char* name;
    Rgb second;
    int ink;
    int expect;
  } cases[] = {
      {"R +8 continues", {28, 20, 20}, 0, 12},   // (10 + 14) >> 1
      {"R +9 restarts", {29, 20, 20}, 0, 14},    // cells 14 and 15, t1 0
      {"G +8 continues", {20, 28, 20}, 1, 15},   // (13 + 17) >> 1
      {"G -9 restarts", {20, 11, 20}, 1, 8},     // cells 5 and 6 (+3)
      {"B +20 continues", {20, 20, 40}, 2, 21},  // (16 + 26) >> 1
      {"B +21 restarts", {20, 20, 41}, 2, 26},   // cells 20 and 21 (+6)
  };
  for (const Case& c : cases) {
    LinePair img = Uniform(4, {20, 20, 20});
    for (int l = 0; l < 2; ++l) img.px[l][2] = img.px[l][3] = c.second;
    const CallResult r = RunKernel(Call4(HVNColorConvert3D4CNormal, 4), img);
    EXPECT_EQ(Line(r, 0, c.ink, 2, 4), (std::vector<int>{c.expect, c.expect})) << c.name;
    EXPECT_EQ(Line(r, 1, c.ink, 2, 4), (std::vector<int>{c.expect, c.expect})) << c.name;
  }
}

// A class change restarts the run; a detail block in between does too.
TEST_F(Color3DHand, RunningMeanClassAndDetailRestart) {
  LinePair img = Uniform(6, {20, 20, 20});
  for (int l = 0; l < 2; ++l) img.intent[l][2] = img.intent[l][3] = 1;
  KernelArgs s = Call4(HVNColorConvert3D4CNormal, 6);
  s.lut1 = Lut4Class1().rec.get();
  s.intentInput = true;
  CallResult r = RunKernel(s, img);
  // Block 1 is class 1: its own value 110, not a mean with 10. Block 2 is
  // class 0 again and restarts at 10.
  EXPECT_EQ(Line(r, 0, 0, 0, 6), (std::vector<int>{10, 10, 110, 110, 10, 10}));
  EXPECT_EQ(r.intent[0][2], 1);
  EXPECT_EQ(r.intent[1][3], 1);
  EXPECT_EQ(r.intent[0][4], 0);

  // Block 1 a detail block (line 1 far off); block 2 (level 28) restarts.
  img = Uniform(6, {20, 20, 20});
  img.px[1][2] = img.px[1][3] = {200, 20, 20};
  img.px[0][4] = img.px[0][5] = img.px[1][4] = img.px[1][5] = {28, 20, 20};
  r = RunKernel(Call4(HVNColorConvert3D4CNormal, 6), img);
  EXPECT_EQ(Line(r, 0, 0, 0, 6), (std::vector<int>{10, 10, 10, 10, 14, 14}));
  EXPECT_EQ(Line(r, 1, 0, 0, 6), (std::vector<int>{10, 10, 63, 63, 14, 14}));
}

// One class-1 pixel among class-0 pixels of one colour: a detail block whose
// pixels each use their own class's LUT; intents pass through.
TEST_F(Color3DHand, ClassMismatchMakesDetailBlock) {
  LinePair img = Uniform(2, {20, 20, 20});
  img.intent[1][1] = 0x09;  // low bits 1: class 1; other bits carried along
  KernelArgs s = Call4(HVNColorConvert3D4CNormal, 2);
  s.lut1 = Lut4Class1().rec.get();
  s.intentInput = true;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 0, 0, 2), (std::vector<int>{10, 10}));
  EXPECT_EQ(Line(r, 1, 0, 0, 2), (std::vector<int>{10, 110}));
  EXPECT_EQ(Line(r, 1, 3, 0, 2), (std::vector<int>{33, 133}));
  EXPECT_EQ(r.intent[1][1], 0x09);
  EXPECT_EQ(r.intent[0][1], 0);
}

// Mode 4, pixels 0 and 1: blocks 0 and 2 read pixel 0, blocks 4 and 6 pixel 1;
// blocks 0 and 4 draw thresholds (x0: 0x00, x2: 0xFE), 2 and 6 take the
// complements (0x80, 0x7E). Line 1 is far off so every block is detail.
TEST_F(Color3DHand, Mode4ThresholdSequenceAndRepeat) {
  LinePair img;
  img.px[0] = {{21, 0, 0}, {23, 0, 0}};
  img.px[1] = {{81, 0, 0}, {85, 0, 0}};
  img.intent[0] = img.intent[1] = {0, 0};
  KernelArgs s = Call4(HVNColorConvert3D4CNormal, 2);
  s.mode = 4;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(r.area[0], 0);
  EXPECT_EQ(r.area[1], 8);
  EXPECT_EQ(Line(r, 0, 0, 0, 8), (std::vector<int>{10, 10, 11, 11, 12, 12, 11, 11}));
  EXPECT_EQ(Line(r, 1, 0, 0, 8), (std::vector<int>{40, 40, 41, 41, 43, 43, 42, 42}));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(r.channelAdvance[c], 2 * 3);
}

// A call whose first output index has bit 1 set starts on the complement of
// the seed's threshold.
TEST_F(Color3DHand, FirstBlockComplementThreshold) {
  LinePair img = Uniform(4, {21, 0, 0});
  for (auto& p : img.px[1]) p = {81, 0, 0};
  KernelArgs s = Call4(HVNColorConvert3D4CNormal, 4);
  s.startX = 2;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(r.area[0], 2);
  EXPECT_EQ(r.area[1], 4);
  EXPECT_EQ(Line(r, 0, 0, 2, 4), (std::vector<int>{11, 11}));  // threshold 0x80
  EXPECT_EQ(Line(r, 1, 0, 2, 4), (std::vector<int>{41, 41}));
  EXPECT_EQ(r.Ink(0, 0, 1), 0xA5);
}

// Mode 1 with an odd count: the last block reads one pixel per line, writes
// it to both of its columns (the second one past the area) and advances the
// pointers by two pixels.
TEST_F(Color3DHand, Mode1OddCountWritesOnePastTheArea) {
  LinePair img = Uniform(3, {20, 20, 20});
  img.px[0][2] = {40, 20, 20};
  img.px[1][2] = {40, 20, 20};
  const CallResult r = RunKernel(Call4(HVNColorConvert3D4CNormal, 3), img);
  EXPECT_EQ(r.area[0], 0);
  EXPECT_EQ(r.area[1], 3);
  EXPECT_EQ(Line(r, 0, 0, 0, 8), (std::vector<int>{10, 10, 20, 20, 0xA5, 0xA5, 0xA5, 0xA5}));
  EXPECT_EQ(Line(r, 1, 0, 0, 8), (std::vector<int>{10, 10, 20, 20, 0xA5, 0xA5, 0xA5, 0xA5}));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(r.channelAdvance[c], 4 * 3);
}

// ExpandH2NxV2 at mode 4: one pixel per two blocks; its two blocks run the
// running mean over each other.
TEST_F(Color3DHand, ExpandRunsTheMeanAcrossOnePixel) {
  // Pixel level 21: cells 10 and 11. x0: t1 0 -> 10; x1: t1 0, continues
  // (10 + 10) >> 1 = 10; pixel 1 level 23 (+2, continues): x2 t1 1 ->
  // (11 + 12 + 1) >> 1 = 12, mean (10 + 12 + 0) >> 1 = 11; x3 t1 0 -> 11,
  // mean (11 + 11 + 1) >> 1 = 11.
  LinePair img;
  img.px[0] = {{21, 0, 0}, {23, 0, 0}};
  img.intent[0] = {0x40, 0x42};  // both class 0
  KernelArgs s = Call4(HVNColorConvert3D4CExpandH2NxV2, 2);
  s.mode = 4;
  s.sameLine = true;
  s.intentInput = true;
  s.lut1 = Lut4Class1().rec.get();
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 0, 0, 8), (std::vector<int>{10, 10, 10, 10, 11, 11, 11, 11}));
  // Pixel 1 of class 1 restarts in the class 1 LUT: x2 cells 111 and 112
  // with t1 1 -> 112; x3 111 -> (112 + 111 + 1) >> 1 = 112.
  LinePair img2 = img;
  img2.intent[0] = {0x40, 0x01};
  const CallResult r2 = RunKernel(s, img2);
  EXPECT_EQ(Line(r2, 0, 0, 4, 8), (std::vector<int>{112, 112, 112, 112}));
  EXPECT_EQ(std::vector<int>(r.intent[0].begin(), r.intent[0].begin() + 8),
            (std::vector<int>{0x40, 0x40, 0x40, 0x40, 0x42, 0x42, 0x42, 0x42}));
  // Line 1 planes untouched: the object is vertically expanded.
  EXPECT_EQ(r.Ink(1, 0, 0), 0xA5);
  EXPECT_EQ(r.intent[1][0], 0xA5);
  EXPECT_EQ(r.channelAdvance[0], 6);
  EXPECT_EQ(r.channelAdvance[3], 0);
  EXPECT_EQ(r.intentAdvance[0], 2);
  EXPECT_EQ(r.intentAdvance[1], 0);
}

// ReduceH: area [2, 5) for pixels 4..10, six input pixels per line consumed,
// the threshold alternating per output pixel, and the detail means.
TEST_F(Color3DHand, ReduceHArea) {
  KernelArgs s = Call4(HVNColorConvert3D4CReduceH, 10);
  s.mode = 0x20001;
  s.startX = 4;
  const CallResult r = RunKernel(s, Uniform(10, {20, 20, 20}));
  EXPECT_EQ(r.area[0], 2);
  EXPECT_EQ(r.area[1], 5);
  EXPECT_EQ(Line(r, 0, 0, 0, 6), (std::vector<int>{0xA5, 0xA5, 10, 10, 10, 0xA5}));
  EXPECT_EQ(Line(r, 1, 0, 0, 6), (std::vector<int>{0xA5, 0xA5, 10, 10, 10, 0xA5}));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(r.channelAdvance[c], 10 * 3);
}

TEST_F(Color3DHand, ReduceHThresholdAlternatesPerPixel) {
  // Detail columns (line 1 far off) of level 21 on line 0: output 0 takes x0's
  // threshold 0 (cell 10), output 1 its complement 0x80 (cell 11), output 2
  // x2's 0xFE (11), output 3 0x7E (10).
  LinePair img = Uniform(8, {21, 0, 0});
  for (auto& p : img.px[1]) p = {81, 0, 0};
  KernelArgs s = Call4(HVNColorConvert3D4CReduceH, 8);
  s.mode = 0x20001;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 0, 0, 4), (std::vector<int>{10, 11, 11, 10}));
  EXPECT_EQ(Line(r, 1, 0, 0, 4), (std::vector<int>{40, 41, 41, 40}));
}

TEST_F(Color3DHand, ReduceHDetailMeanPlainAndLinear) {
  // Ink 0 is 0 below grid point 32 and 200 from it on.
  TestLut lut(4, [](int k, int r, int g, int b) -> DWORD {
    return k == 0 ? (r < 32 ? 0 : 200) : CoordInk(k, r, g, b);
  });
  // A non-linear decode table: v * v.
  for (int v = 0; v < 256; ++v) lut.rec->decode[v] = static_cast<DWORD>(v * v);
  LinePair img;
  img.px[0] = {{126, 0, 0}, {0, 0, 0}};
  img.px[1] = {{126, 0, 0}, {0, 0, 0}};
  img.intent[0] = img.intent[1] = {0, 0};
  KernelArgs s = Call4(HVNColorConvert3D4CReduceH, 2);
  s.lut0 = lut.rec.get();
  s.mode = 0x20001;
  EXPECT_EQ(RunKernel(s, img).Ink(0, 0, 0), 100);  // (200 + 0) >> 1
  // 40000 + 0 decoded; amount (40000 * 128 + 64) >> 8 = 20000, index 78,
  // fraction 32: (2496 + (32 * 32 >> 8) + 16) >> 5 = 78.
  s.reductionMethod = 1;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(r.Ink(0, 0, 0), 78);
  EXPECT_EQ(r.Ink(1, 0, 0), 78);
}

// A mode word without a denominator converts nothing and leaves the area.
TEST_F(Color3DHand, ReduceHWithoutDenominatorDoesNothing) {
  KernelArgs s = Call4(HVNColorConvert3D4CReduceH, 4);
  s.mode = 0x1;
  s.width = 8;
  const CallResult r = RunKernel(s, Uniform(4, {20, 20, 20}));
  EXPECT_EQ(r.Ink(0, 0, 0), 0xA5);
  EXPECT_EQ(r.area[0], 0);
  EXPECT_EQ(r.area[1], 0);
  EXPECT_EQ(r.channelAdvance[0], 0);
}

// User table: intent bit 0x04 takes the cell of the blue value, whatever the
// class; the block is a detail block.
TEST_F(Color3DHand, UserTablePixel) {
  std::vector<DWORD> user(256);
  for (int b = 0; b < 256; ++b) {
    const DWORD v[4] = {static_cast<DWORD>(b) ^ 0x33u, 1, 2, 3};
    HVNRearrangeLut(&user[b], v, 4);
  }
  LinePair img = Uniform(2, {20, 20, 255});
  img.intent[0][0] = 0x05;  // user + class 1
  KernelArgs s = Call4(HVNColorConvert3D4CUserNormal, 2);
  s.lut1 = Lut4Class1().rec.get();
  s.kindData = user.data();
  s.intentInput = true;
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 0, 0, 2), (std::vector<int>{255 ^ 0x33, 10}));
  EXPECT_EQ(Line(r, 0, 3, 0, 2), (std::vector<int>{3, 10 + 10 + 63 + 3}));
  EXPECT_EQ(Line(r, 1, 0, 0, 2), (std::vector<int>{10, 10}));
  EXPECT_EQ(r.intent[0][0], 0x05);
  // Normal looks the same pixel up in class 1 and averages nothing away
  // (the class mismatch makes it a detail block too).
  s.kernel = HVNColorConvert3D4CNormal;
  EXPECT_EQ(RunKernel(s, img).Ink(0, 0, 0), 110);
  // A uniform user area is all detail: every pixel its own user cell.
  img = Uniform(2, {20, 20, 7}, 0x04);
  img.px[1][1] = {20, 20, 9};
  s.kernel = HVNColorConvert3D4CUserNormal;
  const CallResult r2 = RunKernel(s, img);
  EXPECT_EQ(Line(r2, 1, 0, 0, 2), (std::vector<int>{7 ^ 0x33, 9 ^ 0x33}));
}

// W-print on a flat area of level 20 (inks {10, 13, 16, 33}, identity
// gamma, so decode and encode are a round trip). The W ink is ink 3.
class Color3DWprint : public Color3DHand {
 protected:
  static HVNColorCvtWPrintParam Block(LONG mode, DWORD flags) {
    HVNColorCvtWPrintParam p{};
    p.outputMode = mode;
    p.flags = flags;
    p.wPos = 3;
    p.base = 0xFF00000;
    p.floor = 0;
    p.gain = 1;
    p.upperClamp = 0xFF00000;
    p.lowerClamp = 0;
    p.reduceThreshold = -1;
    return p;
  }
  static std::vector<int> Inks(const CallResult& r) {
    std::vector<int> v;
    for (int k = 0; k < 4; ++k) v.push_back(r.Ink(0, k, 0));
    return v;
  }
  static CallResult RunWp(const HVNColorCvtWPrintParam& p) {
    KernelArgs s = Call4(HVNColorConvert3D4CWpNormal, 2);
    s.kindData = &p;
    return RunKernel(s, Uniform(2, {20, 20, 20}));
  }
};

TEST_F(Color3DWprint, WAmountAndOutputModes) {
  // No coverage: W = base x gain = 0xFF00000 -> amount 65280 -> 255.
  EXPECT_EQ(Inks(RunWp(Block(2, 1))), (std::vector<int>{10, 13, 16, 255}));
  EXPECT_EQ(Inks(RunWp(Block(0, 1))), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(Inks(RunWp(Block(1, 1))), (std::vector<int>{10, 13, 16, 0}));
  EXPECT_EQ(Inks(RunWp(Block(2, 0))), (std::vector<int>{10, 13, 16, 33}));
  EXPECT_EQ(Inks(RunWp(Block(7, 1))), (std::vector<int>{0xA5, 0xA5, 0xA5, 0xA5}));

  // Coverage of ink 0: S = 2560 x 4096 = 0xA00000 below A - B: W = A - S =
  // 0xF500000 -> amount 62720 -> 245.
  HVNColorCvtWPrintParam p = Block(2, 1);
  p.coef[0] = 4096;
  p.limit[0] = 0xFF00000;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 245}));
  // The limit caps ink 0's share: 0x100000 -> W 0xFE00000 -> 254.
  p.limit[0] = 0x100000;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 254}));
  // S at or above A - B: W = B x gain clamped, a product equal to the lower
  // clamp gives the lower clamp: 0xFE00000 -> 254.
  p.limit[0] = 0xFF00000;
  p.floor = 0xFE00000;
  p.lowerClamp = 0xFE00000;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 254}));
  // Gain 0: no W.
  p = Block(2, 1);
  p.gain = 0;
  p.upperClamp = 0;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 0}));
}

TEST_F(Color3DWprint, ReductionCurves) {
  std::vector<DWORD> curveInk(256, 4096), curveW(256, 4096);
  curveInk[128] = 2048;
  curveW[128] = 0;
  curveInk[0] = 0;
  curveW[0] = 0;
  HVNColorCvtWPrintParam p = Block(2, 2);
  p.curveInk = curveInk.data();
  p.curveW = curveW.data();
  // Level 20, threshold 40: index (20 x 255 + 20) / 40 = 128, halves the
  // colour inks (13 -> 1664 -> 7: 192 + 16 + 16 >> 5) and drops W.
  p.reduceThreshold = 40;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{5, 7, 8, 0}));
  // Above the threshold nothing is scaled.
  p.reduceThreshold = 19;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 33}));
  // Threshold 0: only black qualifies, and all its amounts become 0.
  p.reduceThreshold = 0;
  EXPECT_EQ(Inks(RunWp(p)), (std::vector<int>{10, 13, 16, 33}));
  KernelArgs s = Call4(HVNColorConvert3D4CWpNormal, 2);
  s.kindData = &p;
  const CallResult black = RunKernel(s, Uniform(2, {0, 0, 0}));
  EXPECT_EQ(Inks(black), (std::vector<int>{0, 0, 0, 0}));
}

// An amount above the encode table's range encodes as the top of the table.
TEST(Color3DLinear, EncodeClampsLargeAmounts) {
  TestLut lut(1);
  const DWORD* e = lut.rec->encode;
  EXPECT_EQ(HVNEncodeDoubleGamma(e, 256 * 100), 100u);
  EXPECT_EQ(HVNEncodeDoubleGamma(e, 65535), 255u);
  EXPECT_EQ(HVNEncodeDoubleGamma(e, 65536), 255u);
  EXPECT_EQ(HVNEncodeDoubleGamma(e, 0xFFFFFFFFu), 255u);
  std::vector<DWORD> dec(256, 0x20000);
  const DWORD v[2] = {3, 4};
  const DWORD* pair[2] = {dec.data(), dec.data()};
  EXPECT_EQ(HVNGetMeanInkValueDecodeEncode(v, pair, e), 255);
  const DWORD* nullPair[2] = {dec.data(), nullptr};
  EXPECT_EQ(HVNGetMeanInkValueDecodeEncode(v, nullPair, e), -1);
  // HVNRearrangeLut with 5 inks {1, 2, 3, 4, 5}.
  DWORD cell[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  const DWORD five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(HVNRearrangeLut(cell, five, 5), 2);
  EXPECT_EQ(cell[0], 0x04020301u);
  EXPECT_EQ(cell[1], 0x00000005u);
}

// Pattern dither on LUT ink 0 (upper value 50 in class 0). Level 21 sits at
// grid position 10 + 200/256 here, so a recompute at offset 96 gives cells
// 11 and 11 (11), at offset 48 cells 10 and 11 (10).
class Color3DPattern : public Color3DHand {
 protected:
  static TestLut& PdLut() {
    static TestLut lut = [] {
      TestLut l(4);
      l.rec->gridPos[21] = 10 * 256 + 200;
      l.rec->pdUpper[0] = 50;
      return l;
    }();
    return lut;
  }
};

TEST_F(Color3DPattern, RecomputeOncePerRunWithHalvingOffset) {
  // Blocks 0, 1 flat level 21; block 2 detail; blocks 3, 4 flat level 21.
  LinePair img = Uniform(10, {21, 20, 20});
  img.px[1][4] = img.px[1][5] = {200, 20, 20};
  KernelArgs s = Call4(HVNColorConvert3D4CPdNormal, 10);
  s.lut0 = PdLut().rec.get();
  const CallResult r = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 0, 0, 4), (std::vector<int>{11, 11, 11, 11}));
  EXPECT_EQ(Line(r, 0, 0, 6, 10), (std::vector<int>{10, 10, 10, 10}));
  // Ink 1 follows the plain kernel.
  s.kernel = HVNColorConvert3D4CNormal;
  const CallResult plain = RunKernel(s, img);
  EXPECT_EQ(Line(r, 0, 1, 0, 10), Line(plain, 0, 1, 0, 10));
  EXPECT_EQ(Line(r, 1, 0, 4, 6), Line(plain, 1, 0, 4, 6));
}

TEST_F(Color3DPattern, UpperValueBounds) {
  // Level 20: plain value 10 in ink 0.
  // Plain value 11 (seed e2 0x7F: cells 10 and 11, t1 1). As a subject ink
  // it is recomputed at offset 96: cells 10 (100 + 96) and 11 -> 10.
  struct Case {
    DWORD upper;
    int expect;
  } cases[] = {{10, 11}, {11, 10}, {0, 11}, {0xFFFFFFFFu, 10}};
  for (const Case& c : cases) {
    TestLut lut(4);
    lut.rec->gridPos[20] = 10 * 256 + 100;  // plain cells: 10 / 10 or 10 / 11
    lut.rec->pdUpper[0] = c.upper;
    KernelArgs s = Call4(HVNColorConvert3D4CPdNormal, 2);
    s.lut0 = lut.rec.get();
    s.seed = 0xFE400000u;
    const CallResult r = RunKernel(s, Uniform(2, {20, 20, 20}));
    EXPECT_EQ(r.Ink(0, 0, 0), c.expect) << "upper " << c.upper;
  }
}

}  // namespace

namespace {

// LUT ink 2 (b6 + 6) under pattern dither, and the upper-value row of the
// block's class. Blue level 21 sits at 10 + 200/256: the plain flat values
// are 16 (x0: cells 10 and 11) and (16 + 17) >> 1 = 16 (x1: cells 11 and 11,
// running mean); a recompute at offset 96 takes cells 11 and 11: 17.
TEST(Color3DPatternInk2, UsesItsOwnStoredValueAndTheClassRow) {
  cc3d_test::TestLut lut0(4);
  lut0.rec->gridPos[21] = 10 * 256 + 200;
  lut0.rec->pdUpper[2] = 50;
  cc3d_test::TestLut lut1(4);
  lut1.rec->gridPos[21] = 10 * 256 + 200;
  cc3d_test::KernelArgs s;
  s.kernel = HVNColorConvert3D4CPdNormal;
  s.inks = 4;
  s.lut0 = lut0.rec.get();
  s.lut1 = lut1.rec.get();
  s.endX = 4;
  s.intentInput = true;
  cc3d_test::LinePair img = cc3d_test::Uniform(4, {20, 20, 21});
  cc3d_test::CallResult r = cc3d_test::RunKernel(s, img);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.Ink(0, 2, i), 17) << i;
    EXPECT_EQ(r.Ink(1, 2, i), 17) << i;
    EXPECT_EQ(r.Ink(0, 0, i), 10) << i;  // ink 0 has upper value 0: plain
  }
  // Class 1 blocks test against the class 1 row, whose upper values are 0.
  img = cc3d_test::Uniform(4, {20, 20, 21}, 1);
  r = cc3d_test::RunKernel(s, img);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Ink(0, 2, i), 16) << i;
}

}  // namespace
