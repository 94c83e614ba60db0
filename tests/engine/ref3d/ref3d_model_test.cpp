// Hand-worked checks of the 3D kernel reference model. Every expected byte
// below was worked out on paper from the kernel rules (the random states of
// seed 0 are x0 = 0, x1 = 0x0000F233, x2 = 0xFF427C0A, x3 = 0x4494C835,
// x4 = 0x4184F5A4: thresholds 0, -, 254, -, 64; q 0, 0, 2, 1, 3;
// t1 0, 0, 1, 0, 0; t2 0, 0, 0, 1, 0).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ref3d/ref3d_model.h"

namespace {

using ref3d::Call;
using ref3d::Kind;
using ref3d::LutClass;
using ref3d::Output;
using ref3d::Rgb;

// Cells that name their own grid point: ink 0 = r + g + b, ink 1 = 3 g,
// ink 2 = 2 b + 1, ink 3 = 4 r, ink k >= 4 = k. Class 1 differs in ink 0:
// 255 - (r + g + b). Grid position gp[v] = step x v, capped at 63 x 256.
std::unique_ptr<LutClass> HandLut(int cls, int step) {
  auto lut = std::make_unique<LutClass>();
  lut->cells.resize(ref3d::kCellCount);
  for (int r = 0; r < 64; ++r) {
    for (int g = 0; g < 64; ++g) {
      for (int b = 0; b < 64; ++b) {
        ref3d::Cell c{};
        c[0] = static_cast<uint8_t>(cls == 0 ? r + g + b : 255 - (r + g + b));
        c[1] = static_cast<uint8_t>(3 * g);
        c[2] = static_cast<uint8_t>(2 * b + 1);
        c[3] = static_cast<uint8_t>(4 * r);
        for (int k = 4; k < ref3d::kMaxInks; ++k) c[k] = static_cast<uint8_t>(k);
        lut->cells[static_cast<size_t>((r << 12) | (g << 6) | b)] = c;
      }
    }
  }
  for (int v = 0; v < 256; ++v) lut->gridPos[v] = std::min(step * v, 63 * 256);
  for (int v = 0; v < 256; ++v) lut->decode[v] = 256u * static_cast<uint32_t>(v);
  for (int k = 0; k < 256; ++k) lut->encode[k] = 32u * static_cast<uint32_t>(k);
  lut->encode[256] = 8160;
  return lut;
}

// `count` output bytes of one ink line from column `from` on.
std::vector<uint8_t> Row(const Output& out, int ink, int line, int from, int count) {
  return std::vector<uint8_t>(out.ink[ink][line].begin() + from,
                              out.ink[ink][line].begin() + from + count);
}

class ModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    class0_ = HandLut(0, 128).release();
    class1_ = HandLut(1, 128).release();
  }
  static void TearDownTestSuite() {
    delete class0_;
    delete class1_;
  }
  static LutClass* class0_;
  static LutClass* class1_;
};

LutClass* ModelTest::class0_ = nullptr;
LutClass* ModelTest::class1_ = nullptr;

TEST(ModelHelpers, PositionHashOfZero) { EXPECT_EQ(ref3d::PositionHash(0), 0xE82F2E4Fu); }

TEST(ModelHelpers, EncodeDoubleGammaWithUnitGamma) {
  std::array<uint32_t, 257> enc{};
  for (int k = 0; k < 256; ++k) enc[k] = 32u * static_cast<uint32_t>(k);
  enc[256] = 8160;
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 2560), 10u);
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 2560 + 127), 10u);  // (320 + 15 + 16) >> 5
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 2560 + 128), 11u);  // (320 + 16 + 16) >> 5
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 65535), 255u);
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 70000), 255u);      // clamped to 65535
  EXPECT_EQ(ref3d::EncodeDoubleGamma(enc, 0xFFFFFFFFu), 255u);
}

TEST(ModelHelpers, MeanInLinearDomain) {
  std::array<uint32_t, 256> linear{};
  std::array<uint32_t, 256> square{};
  std::array<uint32_t, 257> enc{};
  for (int v = 0; v < 256; ++v) {
    linear[v] = 256u * static_cast<uint32_t>(v);
    square[v] = static_cast<uint32_t>(v * v);
  }
  for (int k = 0; k < 256; ++k) enc[k] = 32u * static_cast<uint32_t>(k);
  enc[256] = 8160;
  EXPECT_EQ(ref3d::MeanInkDecodeEncode(200, 0, linear, linear, enc), 100u);
  // 40000 / 2 = 20000 = 78 x 256 + 32: (2496 + 4 + 16) >> 5.
  EXPECT_EQ(ref3d::MeanInkDecodeEncode(200, 0, square, square, enc), 78u);
  // Mixed tables: 256 x 10 + 100 = 2660, half 1330 = 5 x 256 + 50: (160 + 6 + 16) >> 5.
  EXPECT_EQ(ref3d::MeanInkDecodeEncode(10, 10, linear, square, enc), 5u);
}

// Mode 1, two lines: a flat block whose compared pairs differ by exactly 25,
// then a detail block whose right pixel differs from the left by 26.
TEST_F(ModelTest, NormalFlatAt25DetailAt26) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::Input in;
  in.line[0] = {{40, 40, 40}, {40, 40, 40}, {40, 40, 40}, {66, 40, 40}};
  in.line[1] = {{40, 40, 40}, {65, 40, 40}, {40, 40, 40}, {40, 40, 40}};
  Output out;
  out.Init(4, 8, false, true, 0xEE);
  Call call;
  call.kind = Kind::Normal;
  call.inks = 4;
  call.seed = 0;
  call.mode = 1;
  call.start = 0;
  call.end = 4;
  const ref3d::Advance adv = ref3d::Convert(lut, call, in, out);
  EXPECT_EQ(out.areaStart, 0);
  EXPECT_EQ(out.areaEnd, 4);
  EXPECT_EQ(adv.channel[0], 4);
  EXPECT_EQ(adv.channel[1], 4);
  // Block 0 flat: means (46, 40, 40), cells (23, 20, 20) twice.
  // Block 1 detail at threshold 128: (40 -> 20), (66 -> 33).
  EXPECT_EQ(Row(out, 0, 0, 0, 5), (std::vector<uint8_t>{63, 63, 60, 73, 0xEE}));
  EXPECT_EQ(Row(out, 0, 1, 0, 5), (std::vector<uint8_t>{63, 63, 60, 60, 0xEE}));
  EXPECT_EQ(Row(out, 1, 0, 0, 4), (std::vector<uint8_t>{60, 60, 60, 60}));
  EXPECT_EQ(Row(out, 2, 1, 0, 4), (std::vector<uint8_t>{41, 41, 41, 41}));
  EXPECT_EQ(Row(out, 3, 0, 0, 4), (std::vector<uint8_t>{92, 92, 80, 132}));
  EXPECT_EQ(Row(out, 3, 1, 0, 4), (std::vector<uint8_t>{92, 92, 80, 80}));
  EXPECT_EQ(out.intent[0][0], 0);
  EXPECT_EQ(out.intent[1][3], 0);
  EXPECT_EQ(out.intent[0][4], 0xEE);
}

// Expansion at mode 2: the running mean continues at R 8 / B 20 and restarts
// at G 9 / B 21; the pair rounding t1 and the running-mean rounding t2 show.
TEST_F(ModelTest, ExpandRunningMeanLimits) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::Input in;
  in.line[0] = {{41, 40, 40}, {49, 40, 60}, {57, 49, 60}, {57, 51, 80}, {57, 51, 101}};
  in.line[1] = in.line[0];
  const std::vector<std::array<uint8_t, 4>> expected = {
      {60, 60, 41, 82}, {67, 60, 51, 90}, {83, 74, 61, 114}, {89, 75, 71, 114}, {104, 76, 102, 114}};

  for (Kind kind : {Kind::ExpandH2NxV2, Kind::Normal}) {
    Output out;
    out.Init(4, 16, true, false, 0xEE);
    Call call;
    call.kind = kind;
    call.inks = 4;
    call.seed = 0;
    call.mode = 2;
    call.start = 0;
    call.end = 5;
    const ref3d::Advance adv = ref3d::Convert(lut, call, in, out);
    EXPECT_EQ(out.areaEnd, 10);
    EXPECT_EQ(adv.channel[0], 5);
    EXPECT_EQ(adv.channel[1], kind == Kind::ExpandH2NxV2 ? 0 : 5);
    for (int s = 0; s < 5; ++s) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out.ink[k][0][2 * s], expected[s][k]) << "step " << s << " ink " << k;
        EXPECT_EQ(out.ink[k][0][2 * s + 1], expected[s][k]) << "step " << s << " ink " << k;
      }
    }
    EXPECT_EQ(out.ink[0][0][10], 0xEE);
  }
}

// Halving: one detail column (ink values 200 and 0 side by side) and two
// flat columns; plain and linear-domain means.
TEST_F(ModelTest, ReduceDetailMeans) {
  LutClass squared = *class0_;
  for (int v = 0; v < 256; ++v) squared.decode[v] = static_cast<uint32_t>(v * v);
  const LutClass* lut[2] = {&squared, &squared};
  ref3d::Input in;
  in.line[0].assign(10, Rgb{0, 0, 0});
  in.line[0][4] = Rgb{100, 0, 0};
  in.line[1] = in.line[0];
  for (int method : {0, 1}) {
    Output out;
    out.Init(4, 8, false, true, 0xEE);
    Call call;
    call.kind = Kind::ReduceH;
    call.inks = 4;
    call.seed = 0;
    call.mode = 0x20001;
    call.start = 4;
    call.end = 10;
    call.reductionMethod = method;
    const ref3d::Advance adv = ref3d::Convert(lut, call, in, out);
    EXPECT_EQ(out.areaStart, 2);
    EXPECT_EQ(out.areaEnd, 5);
    EXPECT_EQ(adv.channel[0], 10);
    EXPECT_EQ(adv.intent[1], 10);
    const std::vector<uint8_t> ink0 =
        method == 0 ? std::vector<uint8_t>{0xEE, 0xEE, 25, 0, 0, 0xEE}
                    : std::vector<uint8_t>{0xEE, 0xEE, 5, 0, 0, 0xEE};
    const std::vector<uint8_t> ink2 =
        method == 0 ? std::vector<uint8_t>{0xEE, 0xEE, 1, 1, 1, 0xEE}
                    : std::vector<uint8_t>{0xEE, 0xEE, 0, 1, 1, 0xEE};
    const std::vector<uint8_t> ink3 =
        method == 0 ? std::vector<uint8_t>{0xEE, 0xEE, 100, 0, 0, 0xEE}
                    : std::vector<uint8_t>{0xEE, 0xEE, 78, 0, 0, 0xEE};
    for (int line = 0; line < 2; ++line) {
      EXPECT_EQ(Row(out, 0, line, 0, 6), ink0) << method;
      EXPECT_EQ(Row(out, 2, line, 0, 6), ink2) << method;
      EXPECT_EQ(Row(out, 3, line, 0, 6), ink3) << method;
      EXPECT_EQ(Row(out, 1, line, 2, 3), (std::vector<uint8_t>{0, 0, 0})) << method;
    }
  }
}

TEST_F(ModelTest, ReduceWithoutDenominatorWritesNothing) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::Input in;
  in.line[0].assign(4, Rgb{});
  in.line[1] = in.line[0];
  Output out;
  out.Init(4, 8, false, false, 0xEE);
  Call call;
  call.kind = Kind::ReduceH;
  call.mode = 1;
  call.end = 4;
  const ref3d::Advance adv = ref3d::Convert(lut, call, in, out);
  EXPECT_FALSE(out.areaSet);
  EXPECT_EQ(adv.channel[0], 0);
  EXPECT_EQ(out.ink[0][0][0], 0xEE);
}

// A pixel with intent 0x05 and blue 255 takes user cell 255; without the user
// table the same pixel is looked up in LUT class 1.
TEST_F(ModelTest, UserTablePixel) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::UserTable user{};
  for (int b = 0; b < 256; ++b) {
    user[b][0] = static_cast<uint8_t>(b);
    user[b][1] = static_cast<uint8_t>(255 - b);
    user[b][2] = 7;
    user[b][3] = 9;
  }
  ref3d::Input in;
  in.line[0] = {{10, 20, 255}, {10, 20, 255}};
  in.line[1] = in.line[0];
  in.intent[0] = {0x05, 0x00};
  in.intent[1] = {0x00, 0x00};
  for (Kind kind : {Kind::UserNormal, Kind::Normal}) {
    Output out;
    out.Init(4, 8, false, true, 0xEE);
    Call call;
    call.kind = kind;
    call.inks = 4;
    call.mode = 1;
    call.end = 2;
    call.user = &user;
    ref3d::Convert(lut, call, in, out);
    // Class 0 cell of (10, 20, 255) at threshold 0: (5, 10, 63).
    if (kind == Kind::UserNormal) {
      EXPECT_EQ(Row(out, 0, 0, 0, 2), (std::vector<uint8_t>{255, 78}));
      EXPECT_EQ(Row(out, 1, 0, 0, 2), (std::vector<uint8_t>{0, 30}));
      EXPECT_EQ(Row(out, 2, 0, 0, 2), (std::vector<uint8_t>{7, 127}));
      EXPECT_EQ(Row(out, 3, 0, 0, 2), (std::vector<uint8_t>{9, 20}));
    } else {
      EXPECT_EQ(Row(out, 0, 0, 0, 2), (std::vector<uint8_t>{177, 78}));
      EXPECT_EQ(Row(out, 1, 0, 0, 2), (std::vector<uint8_t>{30, 30}));
      EXPECT_EQ(Row(out, 3, 0, 0, 2), (std::vector<uint8_t>{20, 20}));
    }
    EXPECT_EQ(Row(out, 0, 1, 0, 2), (std::vector<uint8_t>{78, 78}));
    EXPECT_EQ(out.intent[0][0], 0x05);
    EXPECT_EQ(out.intent[0][1], 0x00);
  }
}

// W-print with the reduction only (output mode 1, W ink 3): the flat block's
// largest mean 46 is above the threshold 45; in the detail block the pixels
// at level 40 are halved (rounding up through the unit-gamma tables) and the
// one at 66 is not.
TEST_F(ModelTest, WPrintReductionAndOutputMode) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::WPrint wp;
  wp.outputMode = 1;
  wp.flags = 2;
  wp.wPos = 3;
  wp.threshold = 45;
  wp.curveInk.fill(2048);
  wp.curveW.fill(2048);
  ref3d::Input in;
  in.line[0] = {{40, 40, 40}, {40, 40, 40}, {40, 40, 40}, {66, 40, 40}};
  in.line[1] = {{40, 40, 40}, {65, 40, 40}, {40, 40, 40}, {40, 40, 40}};
  Output out;
  out.Init(4, 8, false, false, 0xEE);
  Call call;
  call.kind = Kind::WpNormal;
  call.inks = 4;
  call.mode = 1;
  call.end = 4;
  call.wprint = &wp;
  ref3d::Convert(lut, call, in, out);
  EXPECT_EQ(Row(out, 0, 0, 0, 4), (std::vector<uint8_t>{63, 63, 30, 73}));
  EXPECT_EQ(Row(out, 0, 1, 0, 4), (std::vector<uint8_t>{63, 63, 30, 30}));
  EXPECT_EQ(Row(out, 1, 0, 0, 4), (std::vector<uint8_t>{60, 60, 30, 60}));
  EXPECT_EQ(Row(out, 2, 1, 0, 4), (std::vector<uint8_t>{41, 41, 21, 21}));
  EXPECT_EQ(Row(out, 3, 0, 0, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(Row(out, 3, 1, 0, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// W computation with no coverage: W = (min(A x C, clamp) + 2048) >> 12 =
// (4194304 + 2048) >> 12 = 1024, encoded 4. Output mode 0 keeps only W.
TEST_F(ModelTest, WPrintComputedWOnly) {
  const LutClass* lut[2] = {class0_, class1_};
  ref3d::WPrint wp;
  wp.flags = 1;
  wp.wPos = 3;
  wp.base = 0x100000;
  wp.floor = 0;
  wp.gain = 4;
  wp.upperClamp = 0x400000;
  wp.lowerClamp = 0;
  ref3d::Input in;
  in.line[0] = {{40, 40, 40}, {40, 40, 40}, {40, 40, 40}, {66, 40, 40}};
  in.line[1] = in.line[0];
  for (int mode : {0, 2}) {
    wp.outputMode = mode;
    Output out;
    out.Init(4, 8, false, false, 0xEE);
    Call call;
    call.kind = Kind::WpNormal;
    call.inks = 4;
    call.mode = 1;
    call.end = 4;
    call.wprint = &wp;
    ref3d::Convert(lut, call, in, out);
    EXPECT_EQ(Row(out, 3, 0, 0, 5), (std::vector<uint8_t>{4, 4, 4, 4, 0xEE}));
    EXPECT_EQ(Row(out, 3, 1, 0, 4), (std::vector<uint8_t>{4, 4, 4, 4}));
    if (mode == 0) {
      EXPECT_EQ(Row(out, 1, 0, 0, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(Row(out, 1, 0, 0, 4), (std::vector<uint8_t>{60, 60, 60, 60}));
    }
  }
}

// Pattern dither over a uniform area (level 41, gp = 64 v: fraction 64).
// The plain ink 0 is 30, 30, 30, 30, 31, 31, 31, 31; the first recompute
// (offset 96) gives (30 + 33) >> 1 = 31 for ink 0 and (21 + 23) >> 1 = 22
// for ink 2, repeated over the run.
TEST(ModelPatternDither, UniformRunRepeatsFirstRecompute) {
  std::unique_ptr<LutClass> c0 = HandLut(0, 64);
  std::unique_ptr<LutClass> c1 = HandLut(1, 64);
  const LutClass* lut[2] = {c0.get(), c1.get()};
  ref3d::Input in;
  in.line[0].assign(8, Rgb{41, 41, 41});
  in.line[1] = in.line[0];
  struct Case {
    uint32_t upper0, upper2;
    std::vector<uint8_t> ink0, ink2;
  };
  const Case cases[] = {
      {0, 0, {30, 30, 30, 30, 31, 31, 31, 31}, {21, 21, 21, 21, 21, 21, 21, 21}},
      {255, 0, {31, 31, 31, 31, 31, 31, 31, 31}, {21, 21, 21, 21, 21, 21, 21, 21}},
      {29, 21, {30, 30, 30, 30, 31, 31, 31, 31}, {22, 22, 22, 22, 22, 22, 22, 22}},
      {30, 20, {31, 31, 31, 31, 31, 31, 31, 31}, {21, 21, 21, 21, 21, 21, 21, 21}},
      {0, 0xFFFFFFFFu, {30, 30, 30, 30, 31, 31, 31, 31}, {22, 22, 22, 22, 22, 22, 22, 22}},
  };
  for (const Case& c : cases) {
    c0->pdUpper[0] = c.upper0;
    c0->pdUpper[2] = c.upper2;
    Output out;
    out.Init(4, 16, false, false, 0xEE);
    Call call;
    call.kind = Kind::PdNormal;
    call.inks = 4;
    call.mode = 1;
    call.end = 8;
    ref3d::Convert(lut, call, in, out);
    for (int line = 0; line < 2; ++line) {
      EXPECT_EQ(Row(out, 0, line, 0, 8), c.ink0) << c.upper0 << "/" << c.upper2;
      EXPECT_EQ(Row(out, 2, line, 0, 8), c.ink2) << c.upper0 << "/" << c.upper2;
    }
  }
}

}  // namespace

namespace {

// The offset halves before each recompute: 96 at the first block (cells 10
// and 11 for level 41: ink 0 = 31), 48 after a detail block broke the run
// (cells 10 and 10: ink 0 = 30, where the plain value would be 32).
TEST(ModelPatternDither, OffsetHalvesPerRecompute) {
  std::unique_ptr<LutClass> c0 = HandLut(0, 64);
  std::unique_ptr<LutClass> c1 = HandLut(1, 64);
  c0->pdUpper[0] = 255;
  const LutClass* lut[2] = {c0.get(), c1.get()};
  ref3d::Input in;
  in.line[0].assign(6, Rgb{41, 41, 41});
  in.line[1] = in.line[0];
  in.line[0][3] = Rgb{200, 41, 41};
  Output out;
  out.Init(4, 8, false, false, 0xEE);
  Call call;
  call.kind = Kind::PdNormal;
  call.inks = 4;
  call.mode = 1;
  call.end = 6;
  ref3d::Convert(lut, call, in, out);
  EXPECT_EQ(Row(out, 0, 0, 0, 6), (std::vector<uint8_t>{31, 31, 30, 70, 30, 30}));
  EXPECT_EQ(Row(out, 0, 1, 0, 6), (std::vector<uint8_t>{31, 31, 30, 30, 30, 30}));
  call.kind = Kind::Normal;
  ref3d::Convert(lut, call, in, out);
  EXPECT_EQ(out.ink[0][0][4], 32);
}

}  // namespace

namespace {

// Level 41 on the gp = 64 v grid has fraction 64: cell B of a flat lookup is
// one grid step up only when the halved threshold reaches 64. Seed 0 gives the
// halved thresholds 0, 64, 127, 63 and t1 0, 0, 1, 0.
class ModelFractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c0_ = HandLut(0, 64);
    c1_ = HandLut(1, 64);
    lut_[0] = c0_.get();
    lut_[1] = c1_.get();
  }
  std::unique_ptr<LutClass> c0_, c1_;
  const LutClass* lut_[2] = {nullptr, nullptr};
};

// Mode 4 over two pixels: blocks 0 and 2 draw thresholds, 1 and 3 complement
// them; pixel 0 feeds blocks 0 and 1, pixel 1 blocks 2 and 3.
TEST_F(ModelFractionTest, ModeFourThresholdsAndRunningMean) {
  ref3d::Input in;
  in.line[0].assign(2, Rgb{41, 41, 41});
  in.line[1] = in.line[0];
  Output out;
  out.Init(4, 16, false, false, 0xEE);
  Call call;
  call.kind = Kind::Normal;
  call.inks = 4;
  call.mode = 4;
  call.end = 2;
  const ref3d::Advance adv = ref3d::Convert(lut_, call, in, out);
  EXPECT_EQ(out.areaEnd, 8);
  EXPECT_EQ(adv.channel[0], 2);
  EXPECT_EQ(Row(out, 0, 1, 0, 9), (std::vector<uint8_t>{30, 30, 30, 30, 31, 31, 31, 31, 0xEE}));
}

// Halving with pattern dither: columns alternate the threshold per column;
// plain ink 0 is 30, 31, 32, 30. The means of consecutive flat columns are
// equal, so the first recompute (offset 96) carries over until a column
// without a subject ink; the next recompute uses offset 48.
TEST_F(ModelFractionTest, ReduceWithPatternDither) {
  ref3d::Input in;
  in.line[0].assign(8, Rgb{41, 41, 41});
  in.line[1] = in.line[0];
  struct Case {
    Kind kind;
    uint32_t upper0;
    std::vector<uint8_t> ink0;
  };
  const Case rows[] = {
      {Kind::ReduceH, 255, {30, 31, 32, 30}},
      {Kind::PdReduceH, 255, {31, 31, 31, 31}},
      {Kind::PdReduceH, 31, {31, 31, 32, 30}},
  };
  for (const Case& row : rows) {
    c0_->pdUpper[0] = row.upper0;
    Output out;
    out.Init(4, 8, false, false, 0xEE);
    Call call;
    call.kind = row.kind;
    call.inks = 4;
    call.mode = 0x20001;
    call.end = 8;
    ref3d::Convert(lut_, call, in, out);
    for (int line = 0; line < 2; ++line) {
      EXPECT_EQ(Row(out, 0, line, 0, 4), row.ink0)
          << static_cast<int>(row.kind) << " " << row.upper0;
    }
  }
}

}  // namespace
