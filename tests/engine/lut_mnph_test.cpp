// Monochrome-photo table: building from the resource and the tone
// adjustment, with values worked out by hand in double precision.

#include <cmath>
#include <functional>
#include <vector>

#include "engine/HVN8ColorAdjustMNPH.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;

// Settings that change nothing against a table of gamma 220.
HVNMnphSettings Neutral() {
  HVNMnphSettings s{};
  s.mono_gamma = 220;
  return s;
}

class LutMnph : public LutFixture<> {
 protected:
  // 256 rows of the given inks (colour codes), value(row, ink); gamma 220,
  // a limit far above every row, rate unit 1, and tone-control pairs
  // {-75, -50, -25, 25, 50, 75} / {-30, -20, -10, 10, 20, 30}.
  HVNESCP2LutMNPHTable Table(const std::vector<int>& codes,
                             const std::function<DWORD(int, int)>& value, int rows = 256) {
    HVNESCP2LutMNPHTable t{};
    const int n = static_cast<int>(codes.size());
    t.values = static_cast<DWORD*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(rows * n * 4)));
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < n; ++k) t.values[r * n + k] = value(r, k);
    }
    t.gridNum = rows;
    t.inkNum = n;
    t.dimension = 1;
    t.gamma = 220;
    t.totalInkDuty = 2550;
    t.maxValue = 0xFF00;
    t.ctcnNum = 4;
    t.rateUnit = 1;
    for (int a = 0; a < 3; ++a) {
      const LONG pos[6] = {-75, -50, -25, 25, 50, 75};
      const LONG rate[6] = {-30, -20, -10, 10, 20, 30};
      for (int i = 0; i < 6; ++i) t.tone[a][i] = pos[i], t.rate[a][i] = rate[i];
    }
    static const int kCodes[5] = {1, 4, 2, 5, 3};
    for (int k = 0; k < 5; ++k) {
      t.colorPos[k] = -1;
      for (int i = 0; i < n; ++i) {
        if (codes[i] == kCodes[k]) t.colorPos[k] = i;
      }
    }
    return t;
  }
  static DWORD At(const HVNESCP2LutMNPHTable& t, int row, int ink) { return t.values[row * t.inkNum + ink]; }
};

const std::vector<int> kKcmy{0, 1, 2, 3};

TEST_F(LutMnph, HighlightPointAloneSamplesRow255At245) {
  // Row 255 is taken at 255 x 0.9608 = 245.004, between rows 245 (1000) and
  // 246 (2100): trunc(1100 x 0.004 + 1000) = 1004. Row 0 stays at row 0.
  auto t = Table(kKcmy, [](int r, int k) -> DWORD {
    if (k != 0) return 0;
    return r == 245 ? 1000 : (r == 246 ? 2100 : 7 * r);
  });
  HVNMnphSettings s = Neutral();
  s.highlight_point = 1;
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  EXPECT_EQ(At(t, 255, 0), 1004u);
  EXPECT_EQ(At(t, 0, 0), 0u);
}

TEST_F(LutMnph, MaxOdMovesLevelZero) {
  // max_od -50 maps level 0 to 0.7232: row 0 is taken at 255 x 0.7232 =
  // 184.416 between rows 184 (18400) and 185 (18500): 18441.
  auto t = Table(kKcmy, [](int r, int k) -> DWORD { return k == 0 ? 100u * r : 0u; });
  HVNMnphSettings s = Neutral();
  s.max_od = -50;
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  EXPECT_EQ(At(t, 0, 0), 18441u);
  EXPECT_EQ(At(t, 255, 0), 25500u);  // level 1 stays 1
}

TEST_F(LutMnph, GammaAgainstTheTableGamma) {
  // mono_gamma 220 on a table of gamma 180: level c becomes c^(220 / 180).
  auto t = Table(kKcmy, [](int r, int k) -> DWORD { return k == 0 ? 100u * r : 0u; });
  t.gamma = 180;
  HVNMnphSettings s = Neutral();
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  for (int r : {1, 64, 128, 200}) {
    const double m = 255 * std::pow(r / 255.0, 220.0 / 180.0);
    EXPECT_NEAR(At(t, r, 0), 100 * m, 1.0) << r;
  }
  // Equal gammas: nothing is resampled.
  auto u = Table(kKcmy, [](int r, int k) -> DWORD { return k == 0 ? 100u * r + 3 : 0u; });
  ASSERT_EQ(HVNAdjustColorMNPH(&u, &s, mgr), 0);
  EXPECT_EQ(At(u, 77, 0), 7703u);
}

TEST_F(LutMnph, InkLimitTrimsTheColourInks) {
  // Limit trunc(255 / 255 x 1000) = 1000. Row 0 {K 400, C 300, M 300, Y 100}
  // sums 1100: E = 100, U = 300 / 7; f1 = f2 = 1 - U / 300 = 6/7,
  // f3 = 1 - (100 / 7) / 100 = 6/7. Row 0 -> {400, 257, 257, 85} (sum 999),
  // row 1 {100, 50, 50, 50} -> {100, 42, 42, 42}; the second pass finds no
  // row above the limit.
  auto t = Table(kKcmy, [](int r, int k) -> DWORD {
    static const DWORD row0[4] = {400, 300, 300, 100};
    static const DWORD row1[4] = {100, 50, 50, 50};
    return r == 0 ? row0[k] : (r == 1 ? row1[k] : 0u);
  });
  t.totalInkDuty = 255;
  t.maxValue = 1000;
  const HVNMnphSettings s = Neutral();
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  EXPECT_EQ(std::vector<DWORD>(t.values, t.values + 8), (std::vector<DWORD>{400, 257, 257, 85, 100, 42, 42, 42}));
  // A row above the limit through black alone drives the colour inks to 0.
  auto u = Table(kKcmy, [](int r, int k) -> DWORD { return r == 3 ? (k == 0 ? 2000u : 10u) : 5u; });
  u.totalInkDuty = 255;
  u.maxValue = 1000;
  ASSERT_EQ(HVNAdjustColorMNPH(&u, &s, mgr), 0);
  EXPECT_EQ(At(u, 3, 0), 2000u);
  EXPECT_EQ(At(u, 3, 1) + At(u, 3, 2) + At(u, 3, 3) + At(u, 100, 2), 0u);
}

TEST_F(LutMnph, ColourTone) {
  // Circle (0, 75): A = |75 - 150| / 2 - 75 = -37.5, B = -37.5, C = 75.
  // A between -50 (-20) and -25 (-10): rate -15, fA = 0.85; C at the top of
  // the last interval: 20 + 10 x 25 / 25 = 30, fC = 1.3. Codes 1 and 2 ->
  // trunc(1001 x 0.85) = 850, code 3 -> trunc(1001 x 1.3) = 1301.
  auto t = Table(kKcmy, [](int, int) -> DWORD { return 1001; });
  HVNMnphSettings s = Neutral();
  s.circle_y = 75;
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  EXPECT_EQ(std::vector<DWORD>(t.values + 40, t.values + 44), (std::vector<DWORD>{1001, 850, 850, 1301}));
  // Other rate units and a negative factor are refused.
  auto u = Table(kKcmy, [](int, int) -> DWORD { return 1001; });
  u.rateUnit = 3;
  EXPECT_EQ(HVNAdjustColorMNPH(&u, &s, mgr), 1);
  u.rateUnit = 1;
  u.rate[2][5] = -200;
  EXPECT_EQ(HVNAdjustColorMNPH(&u, &s, mgr), 1);
}

TEST_F(LutMnph, EqualTonePositionsDoNotDivideByZero) {
  // Circle (0, -75): C = |0| - 75 = -75, on the third pair's first two
  // positions, which coincide at -75: the rate of the lower point, -30,
  // fC = 0.7, code 3 -> trunc(1001 x 0.7) = 700.
  auto t = Table(kKcmy, [](int, int) -> DWORD { return 1001; });
  t.tone[2][1] = -75;
  HVNMnphSettings s = Neutral();
  s.circle_y = -75;
  ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
  EXPECT_EQ(At(t, 9, 3), 700u);
}

TEST_F(LutMnph, Refusals) {
  auto ok = [&](const std::vector<int>& codes, const HVNMnphSettings& s, int rows = 256) {
    auto t = Table(codes, [](int, int) -> DWORD { return 10; }, rows);
    return HVNAdjustColorMNPH(&t, &s, mgr);
  };
  HVNMnphSettings s = Neutral();
  EXPECT_EQ(ok(kKcmy, s), 0);
  s.circle_x = 75;  // on the circle's edge: 5625
  EXPECT_EQ(ok(kKcmy, s), 0);
  s.circle_y = 1;  // 5626
  EXPECT_EQ(ok(kKcmy, s), 1);
  const std::function<void(HVNMnphSettings&)> bad[] = {
      [](HVNMnphSettings& b) { b.circle_x = -76; },      [](HVNMnphSettings& b) { b.mono_gamma = -1; },
      [](HVNMnphSettings& b) { b.mono_brightness = 26; }, [](HVNMnphSettings& b) { b.mono_contrast = -26; },
      [](HVNMnphSettings& b) { b.shadow_tonality = 26; }, [](HVNMnphSettings& b) { b.highlight_tonality = -26; },
      [](HVNMnphSettings& b) { b.max_od = 1; },           [](HVNMnphSettings& b) { b.max_od = -51; },
      [](HVNMnphSettings& b) { b.highlight_point = 2; },
  };
  for (const auto& set : bad) {
    HVNMnphSettings b = Neutral();
    set(b);
    EXPECT_EQ(ok(kKcmy, b), 1);
  }
  EXPECT_EQ(ok({0, 1, 2, 3, 4}, Neutral()), 1);  // code 4 without 5
  EXPECT_EQ(ok({0, 1, 2}, Neutral()), 1);        // no code 3
  EXPECT_EQ(ok({0, 1, 4, 2, 5, 3}, Neutral()), 0);
  EXPECT_EQ(ok(kKcmy, Neutral(), 255), 1);       // fewer than 256 rows
  EXPECT_EQ(HVNAdjustColorMNPH(nullptr, &s, mgr), 1);
}

TEST_F(LutMnph, CurveStepsKeepTheCurveInRange) {
  // Every curve setting at its extremes still resamples inside the table.
  for (int v : {-25, 25}) {
    HVNMnphSettings s = Neutral();
    s.mono_brightness = v;
    s.mono_contrast = -v;
    s.shadow_tonality = v;
    s.highlight_tonality = v;
    s.max_od = -25;
    auto t = Table(kKcmy, [](int r, int k) -> DWORD { return k == 0 ? 256u * r : 0u; });
    ASSERT_EQ(HVNAdjustColorMNPH(&t, &s, mgr), 0);
    for (int r = 0; r < 256; ++r) EXPECT_LE(At(t, r, 0), 65280u);
  }
}

TEST_F(LutMnph, SortKeepsPairsAndTheOrderOfEquals) {
  LONG pos[6] = {30, 10, 20, 10, 5, 40};
  LONG rate[6] = {1, 2, 3, 4, 5, 6};
  mnph_sort(pos, rate);
  EXPECT_EQ(std::vector<LONG>(pos, pos + 6), (std::vector<LONG>{5, 10, 10, 20, 30, 40}));
  EXPECT_EQ(std::vector<LONG>(rate, rate + 6), (std::vector<LONG>{5, 2, 4, 3, 1, 6}));
}

TEST_F(LutMnph, BuildFromTheResource) {
  // Preset rows: black 256 x (255 - level), C, M, Y 16 x (255 - level); the
  // limit trunc(400 / 255 x 65280) = 102400 is above every row (77520).
  const HVNLutResParser* p = Parse(qrtools::lutPresetMonoPhoto({1, 2, 3, 0}));
  ASSERT_NE(p, nullptr);
  const HVNMnphSettings s = Neutral();
  HVNESCP2LutMNPHData* rec = HVNCreateESCP2LutMNPHData(p, 1, 256, 7, &s, Clr(1), mgr);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->gridNum, 256);
  EXPECT_EQ(std::vector<DWORD>(rec->values, rec->values + 4), (std::vector<DWORD>{4080, 4080, 4080, 65280}));
  EXPECT_EQ(rec->values[255 * 4 + 3], 0u);
  EXPECT_EQ(HVNDeleteESCP2LutMNPHData(nullptr, mgr), HVN_ERR_LUTMNPH_DELETE_NULL);
  EXPECT_EQ(HVNDeleteESCP2LutMNPHData(rec, mgr), 0);

  EXPECT_EQ(HVNCreateESCP2LutMNPHData(p, 3, 256, 7, &s, Clr(1), mgr), nullptr);  // dimension
  EXPECT_EQ(HVNCreateESCP2LutMNPHData(p, 1, 256, 7, &s, Clr(3), mgr), nullptr);  // 6 inks
  qrtools::LutResource noTone = qrtools::lutPresetMonoPhoto({1, 2, 3, 0});
  noTone.chunks.pop_back();
  EXPECT_EQ(HVNCreateESCP2LutMNPHData(Parse(noTone), 1, 256, 7, &s, Clr(1), mgr), nullptr);
  HVNMnphSettings bad = s;
  bad.max_od = 5;
  EXPECT_EQ(HVNCreateESCP2LutMNPHData(p, 1, 256, 7, &bad, Clr(1), mgr), nullptr);
  EXPECT_EQ(Error(), 0);
}

}  // namespace
