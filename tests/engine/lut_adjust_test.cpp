// Colour adjustment and duty scaling of the grid table, with values worked
// out by hand from the integer formulas.

#include <cmath>
#include <vector>

#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8LutGrid.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;
using namespace hvn_adjust;

class LutAdjust : public LutFixture<> {
 protected:
  // 5-point grid (0, 64, 128, 192, 255) of 3 inks holding the red, green
  // and blue levels of each grid point: the table is linear, so a lookup
  // anywhere gives back the lookup point.
  HVNLutGridData LevelGrid(int dim = 3) {
    HVNLutGridData g{};
    static const LONG pos[5] = {0, 64, 128, 192, 255};
    g.gridNum = 5;
    for (int k = 0; k < HVN_LUT_GRID_MAX; ++k) g.gridPos[k] = k < 5 ? pos[k] : -1;
    g.inkNum = 3;
    g.dimension = dim;
    g.gamma = 180;
    g.clearInkPos = -1;
    g.dutyFactor = 1024;
    const int cells = dim == 3 ? 125 : 625;
    g.cells = static_cast<BYTE*>(HVNAllocMem(mgr, cells * 3));
    for (int c = 0; c < cells; ++c) {
      int idx[4];
      for (int a = dim - 1, rest = c; a >= 0; --a, rest /= 5) idx[a] = rest % 5;
      for (int t = 0; t < 3; ++t) g.cells[c * 3 + t] = static_cast<BYTE>(pos[idx[t]]);
    }
    return g;
  }
  static std::vector<int> Cell(const HVNLutGridData& g, int r, int gr, int b) {
    const BYTE* c = g.cells + ((r * 5 + gr) * 5 + b) * 3;
    return {c[0], c[1], c[2]};
  }
};

TEST_F(LutAdjust, LogTableAndLogInteger) {
  // Entry k is 5000 ln p_k rounded, for the 97 primes below 512.
  int k = 0;
  for (int p = 2; p < 512; ++p) {
    bool prime = true;
    for (int d = 2; d * d <= p; ++d) prime = prime && p % d != 0;
    if (!prime) continue;
    EXPECT_EQ(LogTable[k], static_cast<LONG>(std::lround(5000 * std::log(p)))) << p;
    ++k;
  }
  EXPECT_EQ(k, 97);
  EXPECT_EQ(LogTable[0], 3466);
  EXPECT_EQ(LogTable[4], 11989);
  EXPECT_EQ(LogTable[9], 16836);  // 29
  EXPECT_EQ(LogTable[96], 31162);
  EXPECT_EQ(LogInteger(1), 0);
  EXPECT_EQ(LogInteger(12), 2 * 3466 + 5493);
  EXPECT_EQ(LogInteger(29), 16836);
  EXPECT_EQ(LogInteger(511), 9730 + 21452);  // 7 x 73
  EXPECT_EQ(LogInteger(509), 31162);
}

TEST_F(LutAdjust, BrightnessAndContrastCurves) {
  LONG c[256];
  // Brightness +50: b = 200, f = 64, g = 65536 x 200 / (3 x 192^2) = 118.
  // i = 100: 256 + 118 x (-156)^3 / 6553600 = 256 - 68 = 188; i = 20: 2 x 20.
  for (LONG i = 0; i < 256; ++i) c[i] = i;
  AdjustBrightness(c, 50);
  EXPECT_EQ(c[100], 188);
  EXPECT_EQ(c[20], 40);
  EXPECT_EQ(c[255], 255);
  // Brightness -50: b = 200, c = 192, d = 118. i = 100: 118 x 100^3 /
  // 6553600 = 18; i = 200: (200 x 200 - 25600) / 100 = 144.
  for (LONG i = 0; i < 256; ++i) c[i] = i;
  AdjustBrightness(c, -50);
  EXPECT_EQ(c[100], 18);
  EXPECT_EQ(c[200], 144);
  // Contrast -50: (50 v + 6400) / 100. v = 0 -> 64, 255 -> 191.
  for (LONG i = 0; i < 256; ++i) c[i] = i;
  AdjustContrast(c, -50);
  EXPECT_EQ(c[0], 64);
  EXPECT_EQ(c[255], 191);
  // Brightness +50 then contrast +50 (b = 200, c = 96, f = 160, g1 = g2 =
  // 474): entry 90 holds 174 after the brightness (256 + 118 x (-166)^3 /
  // 6553600 = 256 - 82), and 474 x 174^3 = 2497043376 passes 32 bits:
  // 2497043376 / 6553600 = 381, clamped to 255. Entry 100 (188) is on the
  // straight part: (200 x 188 - 12800) / 100 = 248.
  for (LONG i = 0; i < 256; ++i) c[i] = i;
  AdjustBrightness(c, 50);
  EXPECT_EQ(c[90], 174);
  AdjustContrast(c, 50);
  EXPECT_EQ(c[90], 255);
  EXPECT_EQ(c[100], 248);
}

TEST_F(LutAdjust, GammaThroughTheIntegerLogarithm) {
  // d = 200, e = 100: r = 4096, K = 4096 x 27706 - 63855256 = 49628520;
  // i = 128: T = 4096 x LogInteger(128) = 4096 x 24262; the first odd J with
  // 2048 LogInteger(J) > T - K is 129 (LogInteger 24299; 127 gives 24221),
  // so Gamma(128) = 64 = 255 x (128 / 255)^2 rounded, and D = -64.
  LONG r[256], g[256], b[256];
  for (LONG i = 0; i < 256; ++i) r[i] = g[i] = b[i] = i;
  AdjustStrengthAndGamma(r, g, b, 10, 0, -20, 200, 100);
  EXPECT_EQ(r[128], 74);
  EXPECT_EQ(g[128], 64);
  EXPECT_EQ(b[128], 44);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[255], 255);
  for (LONG i = 1; i < 255; ++i) {
    EXPECT_NEAR(g[i], 255.0 * std::pow(i / 255.0, 2.0), 1.0) << i;
  }
  // Equal gammas: only the strengths move the curves.
  for (LONG i = 0; i < 256; ++i) r[i] = g[i] = b[i] = i;
  AdjustStrengthAndGamma(r, g, b, 10, 0, -20, 180, 180);
  EXPECT_EQ(r[100], 110);
  EXPECT_EQ(g[100], 100);
  EXPECT_EQ(b[10], 0);
}

TEST_F(LutAdjust, DefaultSettingsLeaveTheTableUnchanged) {
  HVNLutGridData g = LevelGrid();
  const std::vector<BYTE> before(g.cells, g.cells + 125 * 3);
  const _HVN_OPTION_INFO o = DefaultOptions();
  ASSERT_EQ(HVNAdjustColor(&g, nullptr, &o, 0, mgr), 0);
  EXPECT_EQ(std::vector<BYTE>(g.cells, g.cells + 125 * 3), before);
  // Gamma equal to the table's gamma with no other setting: unchanged too.
  _HVN_OPTION_INFO same = o;
  same.gamma = 180;
  ASSERT_EQ(HVNAdjustColor(&g, nullptr, &same, 0, mgr), 0);
  EXPECT_EQ(std::vector<BYTE>(g.cells, g.cells + 125 * 3), before);
}

TEST_F(LutAdjust, SaturationAboutTheSmallestComponent) {
  HVNLutGridData g = LevelGrid();
  _HVN_OPTION_INFO o = DefaultOptions();
  o.saturation = 50;
  ASSERT_EQ(HVNAdjustColor(&g, nullptr, &o, 0, mgr), 0);
  // Cell (192, 128, 64): blue the strict minimum, k80 = 140: R = 64 + 140 x
  // 128 / 100 = 243, G = 64 + 140 x 64 / 100 = 153. Lookup in the red
  // interval 192..255 (w 63): fR = 51, fG = 63 x 25 / 64 = 24, fB = 63 (64
  // is the top of 0..64); fR >= fG, fR < fB: 12 C001 + 27 C101 + 24 C111,
  // giving {243, (12 + 27) x 128 + 24 x 192 = 9600 / 63 = 152, 64}.
  EXPECT_EQ(Cell(g, 3, 2, 1), (std::vector<int>{243, 152, 64}));
  // Cell (192, 64, 64): blue equals green, k = 150 about green: R = 64 +
  // 150 x 128 / 100 = 256 -> 255.
  EXPECT_EQ(Cell(g, 3, 1, 1), (std::vector<int>{255, 64, 64}));
  // Gray cells and the corners stay.
  EXPECT_EQ(Cell(g, 2, 2, 2), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(Cell(g, 0, 0, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Cell(g, 4, 4, 4), (std::vector<int>{255, 255, 255}));
}

TEST_F(LutAdjust, ZeroWidthIntervalIsAnExactHit) {
  // Grid points 0 and 1 both lie at level 0. Cell (1, 2, 2) looks up
  // (0, 128, 128): the red interval 0..0 has no width, so red is an exact hit
  // on point 0 (the fractions take 256 as their unit): green and blue are
  // full fractions of 0..128, weight 256 on C011 = cell (0, 2, 2).
  HVNLutGridData g = LevelGrid();
  static const LONG pos[5] = {0, 0, 128, 192, 255};
  for (int k = 0; k < 5; ++k) g.gridPos[k] = pos[k];
  for (int c = 0; c < 125; ++c) {
    const int idx[3] = {c / 25, (c / 5) % 5, c % 5};
    for (int t = 0; t < 3; ++t) g.cells[c * 3 + t] = static_cast<BYTE>(pos[idx[t]] + (idx[t] == 1));
  }
  const _HVN_OPTION_INFO o = DefaultOptions();
  ASSERT_EQ(HVNAdjustColor(&g, nullptr, &o, 0, mgr), 0);
  EXPECT_EQ(Cell(g, 1, 2, 2), (std::vector<int>{0, 128, 128}));
  EXPECT_EQ(Cell(g, 3, 3, 3), (std::vector<int>{192, 192, 192}));
}

TEST_F(LutAdjust, SettingChecks) {
  HVNLutGridData g = LevelGrid();
  struct Case {
    void (*set)(_HVN_OPTION_INFO&);
    LONG mono;
    std::int32_t code;
  } cases[] = {
      {[](_HVN_OPTION_INFO& o) { o.brightness = 51; }, 0, 9031},
      {[](_HVN_OPTION_INFO& o) { o.blue = -51; }, 0, 9031},
      {[](_HVN_OPTION_INFO& o) { o.gamma = 49; }, 0, 9032},
      {[](_HVN_OPTION_INFO& o) { o.gamma = 301; }, 0, 9032},
      {[](_HVN_OPTION_INFO& o) { o.saturation = 10; }, 1, 9033},
      {[](_HVN_OPTION_INFO& o) { o.green = 1; }, 1, 9033},
  };
  for (const Case& c : cases) {
    HVNSetErrorInfo(0);
    _HVN_OPTION_INFO o = DefaultOptions();
    c.set(o);
    EXPECT_EQ(HVNAdjustColor(&g, nullptr, &o, c.mono, mgr), 1);
    EXPECT_EQ(Error(), c.code);
  }
  // A monochrome table takes gamma, brightness and contrast.
  HVNSetErrorInfo(0);
  _HVN_OPTION_INFO o = DefaultOptions();
  o.brightness = 10;
  o.gamma = 220;
  EXPECT_EQ(HVNAdjustColor(&g, nullptr, &o, 1, mgr), 0);
  EXPECT_EQ(HVNAdjustColor(nullptr, nullptr, &o, 0, mgr), 1);
  EXPECT_EQ(Error(), 0);
  // A four-channel table is left alone.
  HVNLutGridData g4 = LevelGrid(4);
  BYTE* cells = g4.cells;
  o.saturation = 30;
  EXPECT_EQ(HVNAdjustColor(&g4, nullptr, &o, 0, mgr), 0);
  EXPECT_EQ(g4.cells, cells);
}

TEST_F(LutAdjust, GrayRowsFollowTheRedCurve) {
  HVNLutGridData g = LevelGrid();
  // Gray rows {level} at 0, 64, 128, 192, 255, brightness -50, no gamma
  // change: the curve is 118 x v^3 / 6553600 below 192, so 63 -> 4, 64 -> 4,
  // 65 -> 4, and the smoothing pass, which meets an already smoothed 3 at
  // 63, gives (3 + 4 + 4) / 3 = 3 at 64. Row 1 is taken at 3:
  // (3 x 64 + 61 x 0) / 64 = 3. The first and last rows stay at their own
  // positions.
  HVNLut16GrayData gray{};
  gray.gridNum = 5;
  gray.inkNum = 1;
  gray.gamma = 180;
  gray.clearInkPos = -1;
  gray.values = static_cast<LONG*>(HVNAllocMem(mgr, 5 * sizeof(LONG)));
  const LONG pos[5] = {0, 64, 128, 192, 255};
  for (int k = 0; k < 5; ++k) gray.gridPos[k] = pos[k], gray.values[k] = pos[k];
  for (int k = 5; k < HVN_LUT_GRAY_GRID_MAX; ++k) gray.gridPos[k] = -1;
  _HVN_OPTION_INFO o = DefaultOptions();
  o.brightness = -50;
  ASSERT_EQ(HVNAdjustColor(&g, &gray, &o, 0, mgr), 0);
  EXPECT_EQ(gray.values[0], 0);
  EXPECT_EQ(gray.values[1], 3);
  EXPECT_EQ(gray.values[4], 255);
}

TEST_F(LutAdjust, DutyFactor) {
  _HVN_OPTION_INFO o = DefaultOptions();
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, DFMODE_ID), 1);  // 1024 everywhere: no block
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, nullptr), 1);
  EXPECT_EQ(HVNCheckDutyFactorParam(nullptr, DFMODE_ID), 1);
  SetDutyFactor(&o, 8192);
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, DFMODE_ID), 0);
  o.duty[11] = 0;
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, DFMODE_ID), 1);
  SetDutyFactor(&o, 127);
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, DFMODE_ID), 2);
  SetDutyFactor(&o, 8193);
  EXPECT_EQ(HVNCheckDutyFactorParam(o.duty, DFMODE_ID), 2);

  // 8192 multiplies by 8 and clips: 64 -> 255, 0 stays; the gray values too.
  HVNLutGridData g = LevelGrid();
  LONG grayValues[2] = {20, 40};
  HVNLut16GrayData gray{};
  gray.values = grayValues;
  gray.gridNum = 2;
  gray.inkNum = 1;
  SetDutyFactor(&o, 8192);
  ASSERT_EQ(HVNAdjustDuty(&g, &gray, o.duty, DFMODE_ID), 0);
  EXPECT_EQ(Cell(g, 1, 0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(grayValues[0], 160);
  EXPECT_EQ(grayValues[1], 255);
  // 1536: (1536 x 64 + 512) >> 10 = 96.
  g = LevelGrid();
  SetDutyFactor(&o, 1536);
  ASSERT_EQ(HVNAdjustDuty(&g, nullptr, o.duty, DFMODE_ID), 0);
  EXPECT_EQ(Cell(g, 1, 2, 0), (std::vector<int>{96, 192, 0}));
  // Four channels keep their bytes and store the factor.
  HVNLutGridData g4 = LevelGrid(4);
  ASSERT_EQ(HVNAdjustDuty(&g4, nullptr, o.duty, DFMODE_ID), 0);
  EXPECT_EQ(g4.dutyFactor, 1536);
  EXPECT_EQ(g4.cells[3 * 125 + 0], 64);
  // Factor out of range fails; no block means 1024.
  SetDutyFactor(&o, 127);
  EXPECT_EQ(HVNAdjustDuty(&g4, nullptr, o.duty, DFMODE_ID), 1);
  EXPECT_EQ(g4.dutyFactor, 1024);
  const _HVN_OPTION_INFO d = DefaultOptions();
  g4.dutyFactor = 7;
  EXPECT_EQ(HVNAdjustDuty(&g4, nullptr, d.duty, DFMODE_ID), 0);
  EXPECT_EQ(g4.dutyFactor, 1024);
  EXPECT_EQ(HVNAdjustDuty(nullptr, nullptr, d.duty, DFMODE_ID), 1);

  // Additional LUT bytes: unchanged without a block, 1 out of range.
  BYTE bytes[3] = {10, 20, 200};
  HVNESCP2LutAdditional add{3, bytes};
  EXPECT_EQ(HVNAdjsutDutyAdditionalLUT(&add, d.duty, DFMODE_ID), 0);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(HVNAdjsutDutyAdditionalLUT(&add, o.duty, DFMODE_ID), 1);
  SetDutyFactor(&o, 512);
  EXPECT_EQ(HVNAdjsutDutyAdditionalLUT(&add, o.duty, DFMODE_ID), 0);
  EXPECT_EQ(bytes[0], 5);  // (512 x 10 + 512) >> 10
  EXPECT_EQ(bytes[2], 100);
  EXPECT_EQ(HVNAdjsutDutyAdditionalLUT(nullptr, o.duty, DFMODE_ID), 1);
}

}  // namespace
