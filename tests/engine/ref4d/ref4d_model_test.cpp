// Hand-worked checks of the 4D kernel reference model. Every expected byte
// below was worked out on paper from the kernel rules. The random states of
// seed 0 are x0 = 0, x1 = 0x0000F233, x2 = 0xFF427C0A, x3 = 0x4494C835,
// x4 = 0x4184F5A4, x5 = 0x2D96FA87, x6 = 0x27276B4E; from them:
//   fresh threshold (x >> 24) & 0xFE   0, 0, 254, 68, 64, 44, 38
//   mean bias       (x >> 23) & 3      0, 0, 2, 1, 3, 3, 2
//   four-cell bias  (x >> 21) & 3      0, 0, 2, 0, 0, 0, 1
//   detail bit      (x >> 22) & 1      0, 0, 1, 0, 0, 0, 0
//   run bit         (x >> 20) & 1      0, 0, 0, 1, 0, 1, 0
// so blocks at output positions 0, 2, 4, 6, 8, 10, 12 take the thresholds
// 0, 128, 254, 126, 64, 192, 38.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/ref4d/ref4d_model.h"

namespace {

using ref4d::Call;
using ref4d::Kind;
using ref4d::LutClass;
using ref4d::Output;
using ref4d::Px4;

// Cells that name their own grid point: ink 0 = 8 g0, ink 1 = 8 g1,
// ink 2 = 8 g2, ink 3 = 8 g3, ink k >= 4 = g0 + g1 + g2 + g3 + k. Class 1
// differs in ink 0: 255 - 8 g0.
std::unique_ptr<LutClass> HandLut(int cls) {
  auto lut = std::make_unique<LutClass>();
  lut->cells.resize(ref4d::kCellCount);
  for (int g0 = 0; g0 < 32; ++g0) {
    for (int g1 = 0; g1 < 32; ++g1) {
      for (int g2 = 0; g2 < 32; ++g2) {
        for (int g3 = 0; g3 < 32; ++g3) {
          ref4d::Cell& c = lut->cells[static_cast<size_t>(ref4d::CellIndex(g0, g1, g2, g3))];
          c[0] = static_cast<uint8_t>(cls == 0 ? 8 * g0 : 255 - 8 * g0);
          c[1] = static_cast<uint8_t>(8 * g1);
          c[2] = static_cast<uint8_t>(8 * g2);
          c[3] = static_cast<uint8_t>(8 * g3);
          for (int k = 4; k < ref4d::kMaxInks; ++k) {
            c[k] = static_cast<uint8_t>(g0 + g1 + g2 + g3 + k);
          }
        }
      }
    }
  }
  for (int v = 0; v < 256; ++v) lut->decode[v] = 256u * static_cast<uint32_t>(v);
  for (int k = 0; k < 256; ++k) lut->encode[k] = 32u * static_cast<uint32_t>(k);
  lut->encode[256] = 8160;
  return lut;
}

// Grid positions of class 0 (the only ones read).
enum class Grid {
  Linear32,  // P[v] = 32 v, capped at 31 x 256: level v sits at grid v / 8
  Linear4,   // P[v] = 4 v: fine fractions near grid 0 and 1
  Stepped,   // P[v] = 256 x (v / 8): every offset gives grid v / 8
};

std::vector<uint8_t> Row(const Output& out, int ink, int line, int from, int count) {
  return std::vector<uint8_t>(out.ink[ink][line].begin() + from,
                              out.ink[ink][line].begin() + from + count);
}

Px4 P(int c0, int c1 = 0, int c2 = 0, int c3 = 0) {
  Px4 p;
  p.c[0] = static_cast<uint8_t>(c0);
  p.c[1] = static_cast<uint8_t>(c1);
  p.c[2] = static_cast<uint8_t>(c2);
  p.c[3] = static_cast<uint8_t>(c3);
  return p;
}

std::vector<Px4> Level0(std::initializer_list<int> levels) {
  std::vector<Px4> out;
  for (int v : levels) out.push_back(P(v));
  return out;
}

class Ref4dModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    class0_ = HandLut(0).release();
    class1_ = HandLut(1).release();
  }
  static void TearDownTestSuite() {
    delete class0_;
    delete class1_;
    class0_ = class1_ = nullptr;
  }
  void SetUp() override {
    SetGrid(Grid::Linear32);
    for (LutClass* c : {class0_, class1_}) c->pdUpper.fill(0);
  }
  static void SetGrid(Grid g) {
    for (int v = 0; v < 256; ++v) {
      int p = 0;
      if (g == Grid::Linear32) p = std::min(32 * v, 31 * 256);
      if (g == Grid::Linear4) p = 4 * v;
      if (g == Grid::Stepped) p = 256 * (v / 8);
      class0_->gridPos[v] = p;
    }
  }
  static ref4d::Advance Run(const Call& call, const ref4d::Input& in, Output& out) {
    const LutClass* lut[2] = {class0_, class1_};
    return ref4d::Convert(lut, call, in, out);
  }
  static Call MakeCall(Kind kind, int n, int mode, int start, int end) {
    Call c;
    c.kind = kind;
    c.inks = n;
    c.seed = 0;
    c.mode = mode;
    c.start = start;
    c.end = end;
    return c;
  }
  static LutClass* class0_;
  static LutClass* class1_;
};

LutClass* Ref4dModel::class0_ = nullptr;
LutClass* Ref4dModel::class1_ = nullptr;

// Mode 1, two lines: a flat block whose compared pair (line 0 column 0,
// line 1 column 1) differs by exactly 25, then a detail block whose column 1
// differs from column 0 by 26.
TEST_F(Ref4dModel, NormalFlatAt25DetailAt26) {
  ref4d::Input in;
  in.line[0] = {P(40, 40, 40, 40), P(40, 40, 40, 40), P(40, 40, 40, 40), P(66, 40, 40, 40)};
  in.line[1] = {P(40, 40, 40, 40), P(65, 40, 40, 40), P(40, 40, 40, 40), P(40, 40, 40, 40)};
  Output out;
  out.Init(5, 8, false, true, 0xEE);
  const ref4d::Advance adv = Run(MakeCall(Kind::Normal, 5, 1, 0, 4), in, out);
  EXPECT_EQ(out.areaStart, 0);
  EXPECT_EQ(out.areaEnd, 4);
  EXPECT_EQ(adv.channel[0], 4);
  EXPECT_EQ(adv.channel[1], 4);
  EXPECT_EQ(adv.intent[1], 4);
  // Block 0, flat (x0: e 0, biases 0): means (46, 40, 40, 40); P[46] = 1472
  // gives g0 = 5, 6, 6, 6 at offsets 0, 64, 128, 192 and P[40] = 1280 gives 5:
  // ink 0 = (40 + 48 x 3) >> 2 = 46, ink 4 = (24 + 25 x 3) >> 2 = 24.
  // Block 1, detail (x1: e 128, h 64, r 0): level 40 -> g 5 at h and h + 128;
  // level 66 (P 2112) -> g 8 at h, 9 at h + 128: ink 0 (64 + 72) >> 1 = 68,
  // ink 4 (27 + 28) >> 1 = 27.
  EXPECT_EQ(Row(out, 0, 0, 0, 5), (std::vector<uint8_t>{46, 46, 40, 68, 0xEE}));
  EXPECT_EQ(Row(out, 0, 1, 0, 5), (std::vector<uint8_t>{46, 46, 40, 40, 0xEE}));
  EXPECT_EQ(Row(out, 4, 0, 0, 4), (std::vector<uint8_t>{24, 24, 24, 27}));
  EXPECT_EQ(Row(out, 4, 1, 0, 4), (std::vector<uint8_t>{24, 24, 24, 24}));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Row(out, k, 0, 0, 4), (std::vector<uint8_t>{40, 40, 40, 40})) << k;
    EXPECT_EQ(Row(out, k, 1, 0, 4), (std::vector<uint8_t>{40, 40, 40, 40})) << k;
  }
  EXPECT_EQ(out.intent[0][3], 0);
  EXPECT_EQ(out.intent[1][0], 0);
  EXPECT_EQ(out.intent[0][4], 0xEE);
}

// Mode 1, start 1, end 4: blocks at 1 (fresh threshold, bit 1 clear) and 3
// (complement); the last is one-column and writes position 4 past the range.
TEST_F(Ref4dModel, OddRangeEndsWithOneColumnBlock) {
  ref4d::Input in;
  in.line[0] = Level0({0, 44, 44, 100});
  in.line[1] = Level0({0, 44, 44, 130});
  in.intent[0] = {0, 0x20, 0x21, 0x30};
  in.intent[1] = {0, 0x40, 0x41, 0x50};
  Output out;
  out.Init(5, 8, false, true, 0xEE);
  const ref4d::Advance adv = Run(MakeCall(Kind::Normal, 5, 1, 1, 4), in, out);
  EXPECT_EQ(out.areaStart, 1);
  EXPECT_EQ(out.areaEnd, 4);
  // Three pixels are consumed as four.
  EXPECT_EQ(adv.channel[0], 5);
  EXPECT_EQ(adv.intent[0], 5);
  // Block at 1 (x0, e 0): intents 0x20, 0x21 are classes 0 and 1 -> detail.
  // Level 44 (P 1408) at h 0 and 128: g 5 and 6. Class 0: (40 + 48) >> 1 = 44;
  // class 1: (215 + 207) >> 1 = 211. Ink 4: (9 + 10) >> 1 = 9.
  // Block at 3 (x1, e 128, h 64, r 0), one-column: 100 against 130 -> detail.
  // Level 100 (P 3200): g 12, 13 -> (96 + 104) >> 1 = 100, ink 4 16;
  // level 130 (P 4160): g 16, 17 -> 132, ink 4 20.
  EXPECT_EQ(Row(out, 0, 0, 0, 6), (std::vector<uint8_t>{0xEE, 44, 211, 100, 100, 0xEE}));
  EXPECT_EQ(Row(out, 0, 1, 0, 6), (std::vector<uint8_t>{0xEE, 44, 211, 132, 132, 0xEE}));
  EXPECT_EQ(Row(out, 4, 0, 0, 6), (std::vector<uint8_t>{0xEE, 9, 9, 16, 16, 0xEE}));
  EXPECT_EQ(Row(out, 4, 1, 0, 6), (std::vector<uint8_t>{0xEE, 9, 9, 20, 20, 0xEE}));
  // Intent bytes: columns of two-column blocks; the one-column block repeats
  // its column-0 byte.
  EXPECT_EQ(out.intent[0], (std::vector<uint8_t>{0xEE, 0x20, 0x21, 0x30, 0x30, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(out.intent[1], (std::vector<uint8_t>{0xEE, 0x40, 0x41, 0x50, 0x50, 0xEE, 0xEE, 0xEE}));
}

// Mode 4, start 1, end 3: four one-column blocks at 4, 6, 8, 10 with the
// thresholds 0, 128, 254, 126; pixel 1 feeds 4..7, pixel 2 feeds 8..11; the
// mean bias, four-cell bias and running-mean bit all show.
TEST_F(Ref4dModel, Mode4BlocksRunningMeanAndBiases) {
  ref4d::Input in;
  in.line[0] = Level0({200, 44, 48});
  in.line[1] = Level0({200, 44, 60});
  Output out;
  out.Init(5, 16, false, false, 0xEE);
  const ref4d::Advance adv = Run(MakeCall(Kind::Normal, 5, 4, 1, 3), in, out);
  EXPECT_EQ(out.areaStart, 4);
  EXPECT_EQ(out.areaEnd, 12);
  EXPECT_EQ(adv.channel[0], 3);
  EXPECT_EQ(adv.channel[1], 3);
  // Block 4 (x0): mean 44, q 0: g0 5, 5, 6, 6 -> 44; ink 4 (9+9+10+10) >> 2 = 9.
  // Block 6 (x1, q 32): P[44] + 32 + 64 j -> 5, 5, 6, 6 -> 44; run: (44 + 44) >> 1.
  // Block 8 (x2, q 63, t 2, b 2): mean (96 + 120 + 2) >> 2 = 54, P 1728:
  //   g0 6, 7, 7, 7 -> (48 + 168 + 2) >> 2 = 54, ink 4 (10 + 33 + 2) >> 2 = 11;
  //   48 is within 8 of 44: run (44 + 54 + 0) >> 1 = 49, ink 4 (9 + 11) >> 1 = 10.
  // Block 10 (x3, q 31, t 1, b 0, run bit 1): mean 54: g0 6, 7, 7, 7 -> 54,
  //   ink 4 10; run (49 + 54 + 1) >> 1 = 52, ink 4 (10 + 10 + 1) >> 1 = 10.
  for (int line = 0; line < 2; ++line) {
    EXPECT_EQ(Row(out, 0, line, 3, 10),
              (std::vector<uint8_t>{0xEE, 44, 44, 44, 44, 49, 49, 52, 52, 0xEE}));
    EXPECT_EQ(Row(out, 4, line, 4, 8), (std::vector<uint8_t>{9, 9, 9, 9, 10, 10, 10, 10}));
    EXPECT_EQ(Row(out, 2, line, 4, 8), (std::vector<uint8_t>(8, 0)));
  }
}

// Running-mean limits in mode 2 on one line (Stepped grid, so every lookup
// gives 8 x (level / 8) and only the run shows): 8 continues on channels 0,
// 1 and 3, 9 restarts; 20 continues on channel 2, 21 restarts; a class change
// restarts; intents 0x01 and 0x05 are one class. The Normal walk on a line
// pair of one line gives the same as the expanding walk, and every variant
// with its extra step switched off gives the plain result.
TEST_F(Ref4dModel, RunningMeanLimitsAcrossKinds) {
  SetGrid(Grid::Stepped);
  ref4d::Input in;
  in.line[0] = {P(40), P(48), P(57), P(57, 0, 20), P(57, 0, 41), P(57, 8, 41),
                P(57, 8, 41, 9), P(57, 8, 41, 9), P(49, 8, 41, 9)};
  in.intent[0] = {0, 0, 0, 0, 0, 0, 0, 1, 5};
  in.line[1] = in.line[0];
  in.intent[1] = in.intent[0];
  // Per pixel (x_p is the state of its one block; run bits 0,0,0,1,0,1,0,?,?):
  // p0 40 -> 40. p1 48: continues, (40 + 48) >> 1 = 44. p2 57: 9 from 48,
  // restarts: 56. p3 channel 2 by 20: continues, ink 0 (56 + 56 + 1) >> 1 = 56,
  // ink 2 (0 + 16 + 1) >> 1 = 8. p4 channel 2 by 21: restarts, ink 2 40.
  // p5 channel 1 by 8: continues, ink 1 (0 + 8 + 1) >> 1 = 4. p6 channel 3 by
  // 9: restarts, ink 1 8, ink 3 8. p7 class 1: restarts, ink 0 255 - 56 = 199.
  // p8 class 1 (0x05), channel 0 by 8: continues, (199 + 207 + bit) >> 1 = 203.
  const std::vector<int> ink0 = {40, 44, 56, 56, 56, 56, 56, 199, 203};
  const std::vector<int> ink1 = {0, 0, 0, 0, 0, 4, 8, 8, 8};
  const std::vector<int> ink2 = {0, 0, 0, 8, 40, 40, 40, 40, 40};
  const std::vector<int> ink3 = {0, 0, 0, 0, 0, 0, 8, 8, 8};
  for (Kind kind : {Kind::ExpandH2NxV2, Kind::UnderWhiteExpandH2NxV2, Kind::PdExpandH2NxV2,
                    Kind::UnderWhitePdExpandH2NxV2, Kind::Normal, Kind::UnderWhiteNormal,
                    Kind::PdNormal, Kind::UnderWhitePdNormal}) {
    Output out;
    out.Init(4, 24, true, true, 0xEE);
    Call call = MakeCall(kind, 4, 2, 0, 9);
    const ref4d::Advance adv = Run(call, in, out);
    EXPECT_EQ(adv.channel[0], 9) << ref4d::KindName(kind);
    EXPECT_EQ(adv.channel[1], ref4d::IsExpandKind(kind) ? 0 : 9) << ref4d::KindName(kind);
    for (int p = 0; p < 9; ++p) {
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(out.ink[0][0][2 * p + j], ink0[p]) << ref4d::KindName(kind) << " pixel " << p;
        EXPECT_EQ(out.ink[1][0][2 * p + j], ink1[p]) << ref4d::KindName(kind) << " pixel " << p;
        EXPECT_EQ(out.ink[2][0][2 * p + j], ink2[p]) << ref4d::KindName(kind) << " pixel " << p;
        EXPECT_EQ(out.ink[3][0][2 * p + j], ink3[p]) << ref4d::KindName(kind) << " pixel " << p;
      }
    }
    EXPECT_EQ(out.intent[0][15], 1) << ref4d::KindName(kind);
    EXPECT_EQ(out.intent[0][16], 5) << ref4d::KindName(kind);
    EXPECT_EQ(out.ink[0][0][18], 0xEE) << ref4d::KindName(kind);
  }
}

// Halving, start 2, end 8: output positions 1..3. Position 1 (odd) takes the
// complement of the seed's threshold; a detail block is merged plainly or in
// the linear domain; flat blocks are the same under both methods.
TEST_F(Ref4dModel, ReduceDetailMeansAndFlatBlocks) {
  // Every pixel is class 0, whose decode table becomes v^2 for this test.
  const std::array<uint32_t, 256> saved = class0_->decode;
  for (int v = 0; v < 256; ++v) class0_->decode[v] = static_cast<uint32_t>(v * v);
  ref4d::Input in;
  in.line[0] = Level0({0, 0, 0, 200, 44, 44, 44, 45});
  in.line[1] = Level0({0, 0, 0, 200, 44, 44, 46, 45});
  in.intent[0] = {0, 0, 0x08, 0x10, 0x20, 0x20, 0x40, 0x40};
  for (int method : {0, 1}) {
    Output out;
    out.Init(5, 8, false, true, 0xEE);
    Call call = MakeCall(Kind::ReduceH, 5, 0x20001, 2, 8);
    call.reductionMethod = method;
    const ref4d::Advance adv = Run(call, in, out);
    EXPECT_EQ(out.areaStart, 1);
    EXPECT_EQ(out.areaEnd, 4);
    EXPECT_EQ(adv.channel[0], 8);
    EXPECT_EQ(adv.intent[1], 8);
    // Position 1 (x0, e 128, h 64, r 0): pixels 0 and 200 differ by 200.
    //   Level 0 -> cell 0: ink 0 0, ink 4 4; level 200 (P 6400) -> g 25 at
    //   both offsets: ink 0 200, ink 4 29.
    //   Plain: (0 + 200) >> 1 = 100, (4 + 29) >> 1 = 16.
    //   Linear (decode v^2, encode 32 k): 40000 -> (40000 x 128 + 64) >> 8 =
    //   20000 = 78 x 256 + 32 -> (2496 + 4 + 16) >> 5 = 78; 16 + 841 = 857 ->
    //   428 = 256 + 172 -> (32 + 21 + 16) >> 5 = 2.
    // Position 2 (x1, e 0): four pixels of 44, mean 44: 5, 5, 6, 6 -> 44, ink 4 9.
    // Position 3 (x2, e 128, t 2, b 2): mean (44 + 45 + 46 + 45 + 2) >> 2 = 45,
    //   q 32, P 1440: g 5, 6, 6, 6 -> (40 + 144 + 2) >> 2 = 46, ink 4
    //   (9 + 30 + 2) >> 2 = 10.
    const uint8_t d0 = method == 0 ? 100 : 78;
    const uint8_t d4 = method == 0 ? 16 : 2;
    for (int line = 0; line < 2; ++line) {
      EXPECT_EQ(Row(out, 0, line, 0, 5), (std::vector<uint8_t>{0xEE, d0, 44, 46, 0xEE}));
      EXPECT_EQ(Row(out, 4, line, 0, 5), (std::vector<uint8_t>{0xEE, d4, 9, 10, 0xEE}));
      EXPECT_EQ(Row(out, 1, line, 1, 3), (std::vector<uint8_t>{0, 0, 0}));
    }
    // The intent byte of each line's first pixel of the pair.
    EXPECT_EQ(out.intent[0],
              (std::vector<uint8_t>{0xEE, 0x08, 0x20, 0x40, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(out.intent[1], (std::vector<uint8_t>{0xEE, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
  }
  class0_->decode = saved;
}

TEST_F(Ref4dModel, ReduceWithoutDenominatorWritesNothing) {
  ref4d::Input in;
  in.line[0] = Level0({1, 2, 3, 4});
  in.line[1] = in.line[0];
  for (Kind kind : {Kind::ReduceH, Kind::PdReduceH}) {
    Output out;
    out.Init(4, 8, false, true, 0xEE);
    const ref4d::Advance adv = Run(MakeCall(kind, 4, 1, 2, 4), in, out);
    EXPECT_FALSE(out.areaSet);
    EXPECT_EQ(adv.channel[0], 0);
    EXPECT_EQ(adv.intent[1], 0);
    EXPECT_EQ(out.ink[0][0], std::vector<uint8_t>(8, 0xEE));
  }
}

// A pixel with intent 0x05 takes user cell 255 (its channel-3 level) in the
// user-table kinds; the plain kind looks it up in LUT class 1.
TEST_F(Ref4dModel, UserTablePixel) {
  ref4d::UserTable user{};
  for (int v = 0; v < 256; ++v) {
    user[v][0] = static_cast<uint8_t>(v);
    user[v][1] = static_cast<uint8_t>(255 - v);
    user[v][2] = 7;
    user[v][3] = 9;
  }
  ref4d::Input in;
  in.line[0] = {P(10, 20, 30, 255), P(10, 20, 30, 255)};
  in.line[1] = in.line[0];
  in.intent[0] = {0x05, 0x00};
  in.intent[1] = {0x00, 0x00};
  // Class 0 cell of (10, 20, 30, 255) at h 0 and 128: P 320, 640, 960, 7936
  // -> g (1, 2, 3, 31) and (1, 3, 4, 31): inks 8, (16 + 24) >> 1 = 20,
  // (24 + 32) >> 1 = 28, 248. Class 1: ink 0 255 - 8 = 247.
  for (Kind kind : {Kind::UserNormal, Kind::UserPdNormal, Kind::UserUnderWhiteNormal,
                    Kind::UserUnderWhitePdNormal, Kind::Normal}) {
    Output out;
    out.Init(4, 8, false, true, 0xEE);
    Call call = MakeCall(kind, 4, 1, 0, 2);
    call.user = &user;
    Run(call, in, out);
    const bool u = ref4d::IsUserKind(kind);
    EXPECT_EQ(Row(out, 0, 0, 0, 2), (std::vector<uint8_t>{u ? uint8_t{255} : uint8_t{247}, 8}))
        << ref4d::KindName(kind);
    EXPECT_EQ(Row(out, 1, 0, 0, 2), (std::vector<uint8_t>{u ? uint8_t{0} : uint8_t{20}, 20}));
    EXPECT_EQ(Row(out, 2, 0, 0, 2), (std::vector<uint8_t>{u ? uint8_t{7} : uint8_t{28}, 28}));
    EXPECT_EQ(Row(out, 3, 0, 0, 2), (std::vector<uint8_t>{u ? uint8_t{9} : uint8_t{248}, 248}));
    EXPECT_EQ(Row(out, 0, 1, 0, 2), (std::vector<uint8_t>{8, 8}));
    EXPECT_EQ(Row(out, 1, 1, 0, 2), (std::vector<uint8_t>{20, 20}));
    EXPECT_EQ(out.intent[0][0], 0x05);
  }
}

// Under-white clearing of ink 4 (value 4 on a zero pixel in class 0): a detail
// block judged pixel by pixel, then flat blocks judged on their means and the
// intent byte of line 0 column 0.
TEST_F(Ref4dModel, UnderWhiteClearing) {
  ref4d::Input in;
  in.line[0] = Level0({0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0});
  in.line[1] = Level0({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  in.intent[0] = {0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
  in.intent[1] = {0x10, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  // Block 0: classes 0, 0, 0, 1 -> detail; all zero pixels: cleared where the
  //   byte has neither 0x04 nor 0x10 (line 0 column 0, line 1 column 1).
  // Blocks 2, 4, 6 (mean biases 0, 2, 1): the single 1 gives mean 0: cleared.
  // Block 8 (mean bias 3): mean (1 + 3) >> 2 = 1: kept; the run continues from
  //   block 6's uncleared 4: (4 + 4 + 0) >> 1 = 4.
  // Block 10: means 0 but line 0 column 0 carries 0x10: kept.
  // Block 12: means 0, 0x10 only on line 1 column 1: cleared.
  const std::vector<uint8_t> line0 = {0, 4, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0};
  const std::vector<uint8_t> line1 = {4, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0};
  for (Kind kind : {Kind::UnderWhiteNormal, Kind::UnderWhitePdNormal, Kind::Normal}) {
    for (int clearPos : {4, -1}) {
      Output out;
      out.Init(5, 16, false, true, 0xEE);
      Call call = MakeCall(kind, 5, 1, 0, 14);
      call.clearPos = clearPos;
      Run(call, in, out);
      const bool clears = clearPos == 4 && ref4d::IsUnderWhiteKind(kind);
      EXPECT_EQ(Row(out, 4, 0, 0, 14), clears ? line0 : std::vector<uint8_t>(14, 4))
          << ref4d::KindName(kind) << " " << clearPos;
      EXPECT_EQ(Row(out, 4, 1, 0, 14), clears ? line1 : std::vector<uint8_t>(14, 4))
          << ref4d::KindName(kind) << " " << clearPos;
      // Class 1 zero pixel: ink 0 is 255; nothing else changes.
      EXPECT_EQ(Row(out, 0, 1, 0, 2), (std::vector<uint8_t>{0, 255}));
      EXPECT_EQ(out.ink[4][0][14], 0xEE);
      EXPECT_EQ(out.intent[1][13], 0x10);
    }
  }
}

// Pattern dither on ink 0 (upper value 255) over a Linear4 grid, where the
// four-cell mean is 2 x (number of offsets that reach grid 1): level 61
// (P 244) reaches it at offsets of 12 and more. Blocks (mode 1, one line):
//   0 (x0, q 0): flat 6; first recomputation, o 16: 8.
//   2 (x1, q 32): flat 8, run (6 + 8) >> 1 = 7; equal block: held 8.
//   4 (x2): pixels 61 and 100 -> detail (h 127, r 1): 8 and 16.
//   6 (x3, q 31): flat 8, run restarts; recomputation with o 4: 6.
//   8 (x4, q 16): flat 8, run 8; equal: 6.
//   10 (x5, q 48, level 60, P 240): flat 8, run 8; means 60 against the
//      previous top-left 61: recomputation with o 1: 16 - 1 < 64 -> 6.
//   12 (x6, q 9, level 63, P 252): flat (32 + 1) >> 2 = 8, run 8; o 0:
//      offsets 0, 64, ... reach grid 1 from 64 on -> 6 (o 4 would give 8).
TEST_F(Ref4dModel, PatternDitherHeldValuesAndOffsets) {
  SetGrid(Grid::Linear4);
  ref4d::Input in;
  in.line[0] = Level0({61, 61, 61, 61, 61, 100, 61, 61, 61, 61, 60, 60, 63, 63});
  in.line[1] = in.line[0];
  const std::vector<uint8_t> pd = {8, 8, 8, 8, 8, 16, 6, 6, 6, 6, 6, 6, 6, 6};
  const std::vector<uint8_t> plain = {6, 6, 7, 7, 8, 16, 8, 8, 8, 8, 8, 8, 8, 8};
  for (Kind kind : {Kind::PdNormal, Kind::UserPdNormal, Kind::UnderWhitePdNormal,
                    Kind::UserUnderWhitePdNormal, Kind::Normal}) {
    for (uint32_t upper : {255u, 0u}) {
      class0_->pdUpper[0] = upper;
      ref4d::UserTable user{};
      Output out;
      out.Init(4, 16, true, false, 0xEE);
      Call call = MakeCall(kind, 4, 1, 0, 14);
      call.user = &user;
      Run(call, in, out);
      const bool applies = upper != 0 && ref4d::IsPdKind(kind);
      EXPECT_EQ(Row(out, 0, 0, 0, 14), applies ? pd : plain)
          << ref4d::KindName(kind) << " upper " << upper;
    }
  }
}

// Expanding walk, mode 8, Linear4 grid, upper value 255 for ink 0: every
// block is flat and the pattern-dither step compares the pixel with the
// previous block's pixel. Pixel 0 (level 61) fills positions 0..7 over the
// blocks x0..x3 (q 0, 32, 63, 31), pixel 1 (level 60, P 240) positions 8..15
// over x4..x7 (q 16, 48, 9, 41; four-cell biases 0, 0, 1, 2; run bits
// 0, 1, 0, 1).
//   Plain: 6; run (6 + 8) >> 1 = 7; (7 + 8) >> 1 = 7; (7 + 8 + 1) >> 1 = 8;
//   then 8 (8 + 8) >> 1 = 8; 8; (8 + 6) >> 1 = 7 with flat (24 + 1) >> 2 = 6;
//   (7 + 8 + 1) >> 1 = 8.
//   Pattern dither: pixel 0 recomputes at its first block with o 16 (all four
//   offsets reach grid 1: 8) and its other blocks are equal blocks; pixel 1
//   differs by one and recomputes with o 4 (offsets from 12 reach grid 1 only
//   for j >= 1: 6), held over its four blocks.
TEST_F(Ref4dModel, ExpandPatternDitherAcrossTheBlocksOfAPixel) {
  SetGrid(Grid::Linear4);
  ref4d::Input in;
  in.line[0] = Level0({61, 60});
  in.line[1] = in.line[0];
  const std::vector<uint8_t> plain = {6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 7, 7, 8, 8};
  const std::vector<uint8_t> pd = {8, 8, 8, 8, 8, 8, 8, 8, 6, 6, 6, 6, 6, 6, 6, 6};
  for (Kind kind : {Kind::PdExpandH2NxV2, Kind::UnderWhitePdExpandH2NxV2, Kind::ExpandH2NxV2}) {
    class0_->pdUpper[0] = 255;
    Output out;
    out.Init(4, 24, true, false, 0xEE);
    const ref4d::Advance adv = Run(MakeCall(kind, 4, 8, 0, 2), in, out);
    EXPECT_EQ(adv.channel[0], 2);
    EXPECT_EQ(adv.channel[1], 0);
    EXPECT_EQ(Row(out, 0, 0, 0, 17), [&] {
      std::vector<uint8_t> v = ref4d::IsPdKind(kind) ? pd : plain;
      v.push_back(0xEE);
      return v;
    }()) << ref4d::KindName(kind);
  }
}

// Halving walk with pattern dither (Linear4 grid, upper value 255 for ink 0):
// the equal-block test compares channel means with the previous flat block's
// means. Output 0 (x0, q 0): mean 61, flat 6, recomputation with o 16: 8.
// Output 1 (x1, q 32): pixels 60, 62 / 62, 60, mean 61: equal block, 8.
// Output 2 (x2, q 63, mean bias 2): 61, 61 / 61, 62, mean (245 + 2) >> 2 = 61:
// equal to output 1's means (its top-left pixel was 60): 8. Output 3 (x3,
// q 31, mean bias 1): mean (248 + 1) >> 2 = 62, P 248: recomputation with
// o 4: offsets from 8 reach grid 1 for j >= 1: 6. Without the step the flat
// values are 6, 8, (32 + 2) >> 2 = 8, 8.
TEST_F(Ref4dModel, ReducePatternDitherComparesMeans) {
  SetGrid(Grid::Linear4);
  ref4d::Input in;
  in.line[0] = Level0({61, 61, 60, 62, 61, 61, 62, 62});
  in.line[1] = Level0({61, 61, 62, 60, 61, 62, 62, 62});
  for (Kind kind : {Kind::PdReduceH, Kind::ReduceH}) {
    class0_->pdUpper[0] = 255;
    Output out;
    out.Init(4, 8, false, false, 0xEE);
    Run(MakeCall(kind, 4, 0x20001, 0, 8), in, out);
    const std::vector<uint8_t> want = kind == Kind::PdReduceH
                                          ? std::vector<uint8_t>{8, 8, 8, 6, 0xEE}
                                          : std::vector<uint8_t>{6, 8, 8, 8, 0xEE};
    EXPECT_EQ(Row(out, 0, 0, 0, 5), want) << ref4d::KindName(kind);
    EXPECT_EQ(Row(out, 0, 1, 0, 5), want) << ref4d::KindName(kind);
  }
}

}  // namespace
