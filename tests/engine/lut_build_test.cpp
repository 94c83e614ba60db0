// LUT record building: double-gamma tables, grid tables, the rebuild onto
// the kernels' grid, and whole records from resources of the LUT writer.

#include <algorithm>
#include <vector>

#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8ESCP2LutRebuild.h"
#include "engine/HVN8ESCP2LutRebuildCmn.h"
#include "engine/HVN8LutDbg.h"
#include "engine/HVN8LutGrid.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;
using qrtools::LutResource;

class LutBuild : public LutFixture<> {
 protected:
  // A grid table over the given positions whose ink t of cell (i0, i1, i2[,
  // i3]) is ink(t, index digits).
  template <class Ink>
  HVNLutGridData Grid(const std::vector<LONG>& pos, int dim, int inks, Ink ink) {
    HVNLutGridData g{};
    const int n = static_cast<int>(pos.size());
    g.gridNum = n;
    for (int k = 0; k < HVN_LUT_GRID_MAX; ++k) g.gridPos[k] = k < n ? pos[k] : -1;
    g.inkNum = inks;
    g.dimension = dim;
    g.gamma = 100;
    g.clearInkPos = -1;
    g.dutyFactor = 1024;
    int cells = 1;
    for (int a = 0; a < dim; ++a) cells *= n;
    g.cells = static_cast<BYTE*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(cells * inks)));
    for (int c = 0; c < cells; ++c) {
      int idx[4] = {0, 0, 0, 0};
      for (int a = dim - 1, rest = c; a >= 0; --a, rest /= n) idx[a] = rest % n;
      for (int t = 0; t < inks; ++t) g.cells[c * inks + t] = static_cast<BYTE>(ink(t, idx));
    }
    return g;
  }
  // Linear (100/100) double-gamma pair.
  void Linear(DWORD* dec, DWORD* enc) {
    ASSERT_EQ(HVNGetDbgDecTable(dec, 100, 100), 0);
    ASSERT_EQ(HVNGetDbgEncTable(enc, 100, 100), 0);
  }
  static DWORD Ink(const DWORD* cells, int inks, std::size_t cell, int t) { return CellInk(cells, inks, cell, t); }
};

TEST_F(LutBuild, LinearDoubleGamma) {
  // g0 = g255 = 100: D(v) = 8160 for all v, decode = v x 2088960 / 8160 =
  // 256 v; E(j) = 8 j, so encode[k] is the first j with 8 j >= 256 k: 32 k,
  // and 8160 at 256.
  DWORD dec[256], enc[257];
  Linear(dec, enc);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(dec[v], 256u * v);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(enc[k], 32u * k);
  EXPECT_EQ(enc[256], 8160u);
  // Back and forth: 256 v encodes as v, 256 v + 128 rounds up.
  EXPECT_EQ(HVNEncodeDoubleGamma(enc, 256 * 77), 77u);
  EXPECT_EQ(HVNEncodeDoubleGamma(enc, 256 * 77 + 127), 77u);
  EXPECT_EQ(HVNEncodeDoubleGamma(enc, 256 * 77 + 128), 78u);
  EXPECT_EQ(HVNGetDbgDecTable(nullptr, 100, 100), 1);
  EXPECT_EQ(HVNGetDbgEncTable(nullptr, 100, 100), 1);
}

TEST_F(LutBuild, DoubleGammaPairsTheKernelsCannotUse) {
  struct Case {
    LONG g0, g255, code;
  } cases[] = {
      {100, 100, 0},   {180, 100, 0},   {250, 180, 0},
      {-1, 100, 6367}, {100, -1, 6368}, {0, 0, 6368},    // g255 of 0 divides by 0
      {100, 99, 6368},                                   // decode[255] = 65942
      {100, 180, 6367},                                  // g0 below g255
  };
  for (const Case& c : cases) EXPECT_EQ(HVNCheckDbgPair(c.g0, c.g255), c.code) << c.g0 << "/" << c.g255;
  // Every pair that passes, large differences whose quadratic term wraps
  // included, decodes within 16 bits.
  DWORD dec[256];
  for (LONG g255 : {100, 150, 300}) {
    for (LONG g0 : {100, 1000, 6500, 20000, 32767}) {
      if (g0 < g255 || HVNCheckDbgPair(g0, g255) != 0) continue;
      ASSERT_EQ(HVNGetDbgDecTable(dec, g0, g255), 0);
      EXPECT_LE(*std::max_element(dec, dec + 256), 65535u) << g0 << "/" << g255;
    }
  }
  // A moderate pair gives a table that never decreases.
  ASSERT_EQ(HVNGetDbgDecTable(dec, 250, 180), 0);
  EXPECT_TRUE(std::is_sorted(dec, dec + 256));
  EXPECT_LE(dec[255], 65535u);
}

TEST_F(LutBuild, PreTableAndFixedGrids) {
  LONG pre[256];
  ASSERT_EQ(HVNGetPreTable(pre, 64, 3), 0);
  // Level 3 lies between points 0 (0) and 1 (5): 256 - 256 x 2 / 5 = 154.
  EXPECT_EQ(pre[0], 0);
  EXPECT_EQ(pre[3], 154);
  EXPECT_EQ(pre[5], 256);
  EXPECT_EQ(pre[255], 16128);
  ASSERT_EQ(HVNGetPreTable(pre, 32, 4), 0);
  EXPECT_EQ(pre[3], 256 - 256 * 1 / 4);  // points 0 (0) and 1 (4)
  EXPECT_EQ(pre[255], 7936);
  ASSERT_EQ(HVNGetPreTable(pre, 32, 3), 0);
  EXPECT_EQ(pre[252], 30 * 256);
  EXPECT_EQ(HVNGetPreTable(pre, 64, 4), 1);
  EXPECT_EQ(HVNGetPreTable(pre, 256, 1), 1);
  EXPECT_EQ(HVNGetPreTable(nullptr, 64, 3), 1);
  LONG pos[256];
  ASSERT_EQ(HVNGetRebuildGridPos(pos, 256, 1), 0);
  EXPECT_EQ(pos[200], 200);
  EXPECT_EQ(HVNGetRebuildGridPos(pos, 33, 3), 1);
  EXPECT_EQ(HVNSortIndexLutResToRebuildLut(5), 6);
  EXPECT_EQ(HVNGetLutUnitSizeU32(5), 2);
}

TEST_F(LutBuild, SourceGridIndex) {
  LONG idx[256];
  // Positions 0, 64, 64, 255: the interval of width 0 is skipped. Level 32:
  // (32 x 128 + 32) / 64 = 64; level 64 starts interval 2 at 256; level 100:
  // ((36 x 128 + 95) / 191) + 256 = 24 + 256; level 255: 3 x 128.
  const LONG pos[4] = {0, 64, 64, 255};
  ASSERT_EQ(HVNGetSrcLutGridPosIndex(idx, 4, pos), 0);
  EXPECT_EQ(idx[32], 64);
  EXPECT_EQ(idx[64], 256);
  EXPECT_EQ(idx[100], 280);
  // The fraction is rounded to the nearest 1/128 of the interval, not
  // truncated: level 65 is 128 / 191 = 0.67 of a step in: (128 + 95) / 191 =
  // 1 (truncated: 0); level 68 is 512 / 191 = 2.68 steps: (512 + 95) / 191 =
  // 3 (truncated: 2).
  EXPECT_EQ(idx[65], 257) << "grid fraction truncated instead of rounded";
  EXPECT_EQ(idx[68], 259) << "grid fraction truncated instead of rounded";
  EXPECT_EQ(idx[255], 384);
  EXPECT_EQ(HVNGetSrcLutGridPosIndex(nullptr, 4, pos), 1);
}

TEST_F(LutBuild, TetrahedronOfACube) {
  // Fractions x 10, y 50, z 30: order y, z, x; weights 128 - 50, 50 - 30,
  // 30 - 10, 10 at the base, +y, +y+z and the far corner.
  HVNTetraCorners w;
  GetInterpolateVolAndGridOff(&w, 10, 50, 30, 1000, 100, 10);
  EXPECT_EQ(std::vector<DWORD>(w.weight, w.weight + 4), (std::vector<DWORD>{78, 20, 20, 10}));
  EXPECT_EQ(std::vector<DWORD>(w.offset, w.offset + 4), (std::vector<DWORD>{0, 100, 110, 1110}));
  // Ties keep x before y before z: x = z = 40 above y = 20.
  GetInterpolateVolAndGridOff(&w, 40, 20, 40, 1000, 100, 10);
  EXPECT_EQ(std::vector<DWORD>(w.weight, w.weight + 4), (std::vector<DWORD>{88, 0, 20, 20}));
  EXPECT_EQ(std::vector<DWORD>(w.offset, w.offset + 4), (std::vector<DWORD>{0, 1000, 1010, 1110}));
}

TEST_F(LutBuild, RebuildOnTheTargetGridReproducesTheCells) {
  DWORD dec[256], enc[257];
  Linear(dec, enc);
  // 3D at 32 points over the target positions themselves: every index value
  // is a multiple of 128 and one weight is full.
  std::vector<LONG> pos3(Rebuild3DGridPos32, Rebuild3DGridPos32 + 32);
  // Every ink count the 3D table may hold (one, a partial and full words,
  // the most) keeps each ink in its own place.
  auto ink = [](int t, const int* i) { return (i[0] * 7 + i[1] * 13 + i[2] * 29 + t * 41) & 255; };
  LONG idx[256];
  const DWORD* cells = nullptr;
  int bad = 0;
  for (int inks : {1, 5, 8, 12}) {
    HVNLutGridData g3 = Grid(pos3, 3, inks, ink);
    ASSERT_EQ(HVNGetSrcLutGridPosIndex(idx, g3.gridNum, g3.gridPos), 0);
    cells = HVNRebuildLut(&g3, nullptr, dec, enc, idx, 32, mgr, nullptr);
    ASSERT_NE(cells, nullptr) << inks;
    bad = 0;
    for (int c = 0; c < 32 * 32 * 32; ++c) {
      const int i[3] = {c >> 10, (c >> 5) & 31, c & 31};
      for (int t = 0; t < inks; ++t) bad += Ink(cells, inks, c, t) != static_cast<DWORD>(ink(t, i));
    }
    EXPECT_EQ(bad, 0) << inks;
  }

  // 4D at 32 points over its own positions.
  std::vector<LONG> pos4(Rebuild4DGridPos32, Rebuild4DGridPos32 + 32);
  auto ink4 = [](int t, const int* i) { return (i[0] * 3 + i[1] * 5 + i[2] * 11 + i[3] * 17 + t) & 255; };
  HVNLutGridData g4 = Grid(pos4, 4, 4, ink4);
  ASSERT_EQ(HVNGetSrcLutGridPosIndex(idx, g4.gridNum, g4.gridPos), 0);
  cells = HVNRebuildLut(&g4, nullptr, dec, enc, idx, 32, mgr, nullptr);
  ASSERT_NE(cells, nullptr);
  bad = 0;
  for (int c = 0; c < 32 * 32 * 32 * 32; c += 7) {
    const int i[4] = {c >> 15, (c >> 10) & 31, (c >> 5) & 31, c & 31};
    for (int t = 0; t < 4; ++t) bad += Ink(cells, 4, c, t) != static_cast<DWORD>(ink4(t, i));
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(HVNRebuildLut(&g4, nullptr, dec, enc, idx, 64, mgr, nullptr), nullptr);
  EXPECT_EQ(HVNRebuildLut(nullptr, nullptr, dec, enc, idx, 32, mgr, nullptr), nullptr);
}

TEST_F(LutBuild, TopLevelLandsOnTheLastPoint) {
  DWORD dec[256], enc[257];
  Linear(dec, enc);
  // 5 points; the last cell alone holds 200 for ink 0. Target point 63 is
  // level 255: index 4 x 128, i.e. interval 3 with fraction 128, so the cell
  // (63, 63, 63) is exactly the last resource cell and (63, 63, 62) (level
  // 253) is not.
  HVNLutGridData g = Grid({0, 64, 128, 192, 255}, 3, 4,
                          [](int t, const int* i) { return t == 0 && i[0] == 4 && i[1] == 4 && i[2] == 4 ? 200 : 0; });
  LONG idx[256];
  HVNGetSrcLutGridPosIndex(idx, g.gridNum, g.gridPos);
  const DWORD* cells = HVNRebuildLut(&g, nullptr, dec, enc, idx, 64, mgr, nullptr);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(Ink(cells, 4, 64 * 64 * 64 - 1, 0), 200u);
  EXPECT_LT(Ink(cells, 4, 64 * 64 * 64 - 2, 0), 200u);
}

TEST_F(LutBuild, DutyFactorAboveOneBoostsTheFourChannelTable) {
  DWORD dec[256], enc[257];
  Linear(dec, enc);
  // Ink t is half of channel t's level (6 inks: inks 4 and 5 are half of
  // channel 0), so at level 255 it is 127.
  auto half = [](int t, const int* i) { static const int p[5] = {0, 64, 128, 192, 255}; return p[i[t < 4 ? t : 0]] / 2; };
  LONG idx[256];
  for (int inks : {4, 6}) {
    HVNLutGridData g = Grid({0, 64, 128, 192, 255}, 4, inks, half);
    HVNGetSrcLutGridPosIndex(idx, g.gridNum, g.gridPos);
    g.dutyFactor = 1536;
    const DWORD* cells = HVNRebuildLut(&g, nullptr, dec, enc, idx, 32, mgr, nullptr);
    ASSERT_NE(cells, nullptr);
    // Target point 22 (level 173) scales to (173 x 1536 + 512) >> 10 = 260.
    // Cell (22, 0, 0, 0): excess 5, isqrt(25) = 5, factor 260 / 255: ink 0
    // 127 -> 127 x 260 / 255 = 129.
    const std::size_t c1 = std::size_t{22} << 15;
    EXPECT_EQ(Ink(cells, inks, c1, 0), 129u) << inks;
    // Cell (22, 22, 0, 0): excess 5 and 5, isqrt(50) = 7: 127 x 262 / 255 = 130
    // for inks 0 and 1 of a 4-ink table; a 6-ink table boosts only inks 0,
    // 2, 4, 5, so its ink 1 stays 127.
    const std::size_t c2 = (std::size_t{22} << 15) | (std::size_t{22} << 10);
    EXPECT_EQ(Ink(cells, inks, c2, 0), 130u);
    EXPECT_EQ(Ink(cells, inks, c2, 1), inks == 4 ? 130u : 127u);
    if (inks == 6) {
      EXPECT_EQ(Ink(cells, inks, c2, 4), 130u);
    }
    // Point 21 (level 164) scales to 246: no boost, 246 / 2 interpolated.
    EXPECT_EQ(Ink(cells, inks, std::size_t{21} << 15, 0), 123u);
  }
  // Factor 1024 leaves level 255 at 127.
  HVNLutGridData g = Grid({0, 64, 128, 192, 255}, 4, 4, half);
  HVNGetSrcLutGridPosIndex(idx, g.gridNum, g.gridPos);
  const DWORD* cells = HVNRebuildLut(&g, nullptr, dec, enc, idx, 32, mgr, nullptr);
  EXPECT_EQ(Ink(cells, 4, std::size_t{31} << 15, 0), 127u);
}

TEST_F(LutBuild, GrayRowsOnTheTargetPositionsReplaceTheDiagonal) {
  DWORD dec[256], enc[257];
  Linear(dec, enc);
  HVNLutGridData g = Grid({0, 64, 128, 192, 255}, 3, 4, [](int, const int*) { return 9; });
  LONG idx[256];
  HVNGetSrcLutGridPosIndex(idx, g.gridNum, g.gridPos);
  std::vector<LONG> rows(64 * 4);
  for (int k = 0; k < 64; ++k) {
    for (int t = 0; t < 4; ++t) rows[k * 4 + t] = (k * 3 + t * 50) & 255;
  }
  HVNLut16GrayData gray{};
  gray.values = rows.data();
  gray.gridNum = 64;
  for (int k = 0; k < 64; ++k) gray.gridPos[k] = Rebuild3DGridPos64[k];
  gray.inkNum = 4;
  gray.clearInkPos = -1;
  std::vector<BYTE> out(64 * 4);
  const DWORD* cells = HVNRebuildLut(&g, &gray, dec, enc, idx, 64, mgr, out.data());
  ASSERT_NE(cells, nullptr);
  for (int k = 0; k < 64; ++k) {
    const std::size_t diag = (static_cast<std::size_t>(k) * 64 + k) * 64 + k;
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(Ink(cells, 4, diag, t), static_cast<DWORD>(rows[k * 4 + t]));
      EXPECT_EQ(out[k * 4 + t], rows[k * 4 + t]);
    }
  }
  EXPECT_EQ(Ink(cells, 4, 1, 0), 9u);  // off the diagonal
}

TEST_F(LutBuild, PointQueriesReadTheFinishedTable) {
  LutResource res = qrtools::lutPresetRgb(9);
  const HVNLutResParser* p = Parse(res);
  const _HVN_OPTION_INFO o = DefaultOptions();
  HVNESCP2LutColorData* rec = HVNCreateESCP2LutColorData(p, 3, 64, 1, 0, &o, o.duty, DFMODE_ID, 0, Clr(1), mgr);
  ASSERT_NE(rec, nullptr);
  LONG idx[256];
  const std::vector<LONG> pos(Rebuild3DGridPos64, Rebuild3DGridPos64 + 64);
  ASSERT_EQ(HVNGetSrcLutGridPosIndex(idx, 64, pos.data()), 0);
  // Level 96 (a point of both grids): c 159, m 255, y 255 for (96, 0, 0):
  // K 159, C 0, M 96, Y 96.
  BYTE out[4];
  HVN8ESCP2LutInterpolate3D(out, 96, 0, 0, rec->decode, rec->encode, rec->cells, 64, 4, idx);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 96, 96, 159}));
  HVN8ESCP2LutInterpolate3D(out, 255, 255, 255, rec->decode, rec->encode, rec->cells, 64, 4, idx);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 0, 0, 0}));

  const HVNLutResParser* p4 = Parse(qrtools::lutPresetFourChannel(5));
  HVNESCP2LutColorData* rec4 = HVNCreateESCP2LutColorData(p4, 4, 32, 1, 0, &o, o.duty, DFMODE_ID, 0, Clr(1), mgr);
  ASSERT_NE(rec4, nullptr);
  const std::vector<LONG> pos4(Rebuild4DGridPos32, Rebuild4DGridPos32 + 32);
  ASSERT_EQ(HVNGetSrcLutGridPosIndex(idx, 32, pos4.data()), 0);
  // Each ink is its channel's level; levels on the 4D grid come back as they are.
  HVN8ESCP2LutInterpolate4D(out, 0, 70, 155, 255, rec4->decode, rec4->encode, rec4->cells, 32, 4, idx);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 70, 155, 255}));
  EXPECT_EQ(rec4->gridPos[255], 7936);
}

}  // namespace
