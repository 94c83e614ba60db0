// Run-time dither switching (areas by raster line, the switching-position
// checks) and the run-time SML records (rate scaling, cumulation, split,
// cache) over managers built from the writers' resources.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8RuntimeDither.h"
#include "engine/HVN8RuntimeSml.h"
#include "tests/engine/binarize_fixture.h"

using namespace hvn_test;

namespace {

class RuntimeDitherTest : public BinarizeFixture {
 protected:
  void SetUp() override {
    BinarizeFixture::SetUp();
    ASSERT_TRUE(Colours(1, 2));
    obj = HVNCreateRuntimeDither(mgr);
    ASSERT_NE(obj, nullptr);
    // Matrices 200..203 differ in their first threshold, so that each area
    // names its record.
    for (int m = 0; m < 4; ++m) {
      std::vector<int> t = qr_tools::Bayer16();
      t[0] = m;
      host.resources[200 + m] = qr_tools::ThresholdMatrixResource(16, 16, t);
    }
  }
  // A manager of `areas` areas, area a dithering every colour with matrix 200 + a.
  void Areas(int areas) {
    std::vector<std::vector<int>> list;
    for (int a = 0; a < areas; ++a) list.push_back({200 + a, 200 + a, 200 + a, 200 + a});
    dth = Dither(list);
    ASSERT_NE(dth, nullptr);
    ASSERT_EQ(HVNGetESCP2DthAreaNum(dth), areas);
    ASSERT_EQ(HVNSetDthMgr(obj, dth), 0);
  }
  // Matrix number of the record the line gets for output colour 0.
  int MatrixOf(int line) {
    const HVNESCP2DthSingleInfo* d = HVNGetDthDataSingleInfo(obj, line, 0);
    return d == nullptr ? -1 : static_cast<int>(HVNDthElement(d->data, 0) - 8192);
  }
  std::int32_t Create(std::vector<std::int32_t> record) {
    return HVNCreatDthSwitchInfo(obj, record.data(), mgr);
  }
  std::int32_t Reset(std::vector<std::int32_t> record) {
    return HVNResetDthSwitchInfo(obj, record.data());
  }
  std::vector<std::int32_t> Positions() const {
    const HVNDthSwitchInfo* s = obj->switchInfo;
    return std::vector<std::int32_t>(s->pos, s->pos + s->count);
  }

  HVNRuntimeDitherObj* obj = nullptr;
  HVNESCP2DthDataMgr* dth = nullptr;
};

TEST_F(RuntimeDitherTest, AreaOfALine) {
  Areas(4);
  // Without positions every line lies in area 0.
  EXPECT_EQ(MatrixOf(0), 0);
  EXPECT_EQ(MatrixOf(500), 0);
  // Positions 10, 10, 20: lines 0-9 area 0; line 10 is past both equal
  // positions, so 10-19 area 2; 20 on area 3.
  ASSERT_NE(Create({3, 10, 10, 20}), 0);
  const int lines[] = {0, 9, 10, 19, 20, 1000};
  const int areas[] = {0, 0, 2, 2, 3, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(HVNGetRuntimeDitherArea(obj, lines[i]), areas[i]) << lines[i];
    EXPECT_EQ(MatrixOf(lines[i]), areas[i]) << lines[i];
  }
  // The offset entry comes from the same area (all areas share the rules).
  EXPECT_NE(HVNGetDthOffDataSingleInfo(obj, 15, 3), nullptr);
  EXPECT_EQ(HVNGetDthOffDataSingleInfo(obj, 15, 12), nullptr);
  // Count 0: area 0 throughout.
  ASSERT_NE(Create({0, 0}), 0);
  EXPECT_EQ(MatrixOf(30), 0);
  EXPECT_EQ(HVNGetDthDataSingleInfo(nullptr, 0, 0), nullptr);
  EXPECT_EQ(HVNGetDthOffDataSingleInfo(nullptr, 0, 0), nullptr);
}

TEST_F(RuntimeDitherTest, CountChecks) {
  Areas(3);
  // Three areas take two positions, not three.
  EXPECT_NE(Create({2, 5, 8}), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  struct Case {
    std::vector<std::int32_t> record;
    std::int32_t code;
  };
  const Case refused[] = {
      {{3, 1, 2, 3}, 8301},
      {{-1, 0}, 8301},                                        // negative count
      {{std::numeric_limits<std::int32_t>::max(), 0}, 8301},  // beyond any block
      {{1, -4}, 8302},                                        // negative first position
      {{0, -1}, 8302},                                        // tested even for count 0
      {{2, 7, 6}, 8302},                                      // decreasing
  };
  for (const Case& c : refused) {
    HVNSetErrorInfo(0);
    EXPECT_EQ(Create(c.record), 0) << c.record[0];
    EXPECT_EQ(HVNGetErrorInfo(nullptr), c.code) << c.record[0];
    // The list of the last page start stays current.
    EXPECT_EQ(Positions(), (std::vector<std::int32_t>{5, 8}));
  }
  HVNSetErrorInfo(0);
  EXPECT_NE(HVNCreatDthSwitchInfo(obj, nullptr, mgr), 0);  // no record: nothing changes
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{5, 8}));
  EXPECT_EQ(HVNCreatDthSwitchInfo(nullptr, nullptr, mgr), 0);
}

TEST_F(RuntimeDitherTest, OneAreaTakesAnyCountButNotAnOverflowingOne) {
  Areas(1);
  EXPECT_NE(Create({5, 1, 2, 3, 4, 5}), 0);
  EXPECT_EQ(MatrixOf(4), 0);  // area 4 of a one-area manager is area 0
  HVNSetErrorInfo(0);
  EXPECT_EQ(Create({std::numeric_limits<std::int32_t>::max() / 4 + 1, 0}), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 8301);
}

TEST_F(RuntimeDitherTest, PageStartReusesTheBlockThatFits) {
  Areas(4);
  ASSERT_NE(Create({3, 1, 2, 3}), 0);
  const HVNDthSwitchInfo* first = obj->switchInfo;
  const std::uint64_t used = HVNGetAllMemSize(mgr);
  for (int page = 0; page < 5; ++page) {
    ASSERT_NE(Create({2, page, page + 1}), 0);
  }
  EXPECT_EQ(obj->switchInfo, first);
  EXPECT_EQ(HVNGetAllMemSize(mgr), used);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{4, 5}));
}

TEST_F(RuntimeDitherTest, Reset) {
  Areas(4);
  // Before any page start: no record succeeds, a record fails without a code.
  EXPECT_NE(HVNResetDthSwitchInfo(obj, nullptr), 0);
  EXPECT_EQ(Reset({1, 4}), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);

  ASSERT_NE(Create({2, 10, 20}), 0);
  EXPECT_EQ(HVNResetDthSwitchInfo(obj, nullptr), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_NE(Reset({2, 3, 30}), 0);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{3, 30}));
  EXPECT_EQ(MatrixOf(3), 1);
  struct Case {
    std::vector<std::int32_t> record;
    std::int32_t code;
  };
  const Case refused[] = {
      {{1, 4}, 8303},
      {{2, 5, 3}, 8302},  // checked whole before anything is stored
      {{2, -1, 3}, 8302},
  };
  for (const Case& c : refused) {
    HVNSetErrorInfo(0);
    EXPECT_EQ(Reset(c.record), 0);
    EXPECT_EQ(HVNGetErrorInfo(nullptr), c.code);
    EXPECT_EQ(Positions(), (std::vector<std::int32_t>{3, 30}));
  }
  EXPECT_EQ(HVNResetDthSwitchInfo(nullptr, nullptr), 0);
}

TEST_F(RuntimeDitherTest, ResetChecksTheCountAgainstTheAreas) {
  // Three positions made current on a one-area manager, then reset while a
  // two-area manager is bound: 8301, the positions stay.
  Areas(1);
  ASSERT_NE(Create({3, 1, 2, 3}), 0);
  Areas(2);
  EXPECT_EQ(Reset({3, 4, 5, 6}), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 8301);
  EXPECT_EQ(Positions(), (std::vector<std::int32_t>{1, 2, 3}));
}

// ---- Run-time SML -------------------------------------------------------

// One colour's rates of a 1-kind SML: 16 g, except g = 1 -> 1 and g = 7 ->
// 100 (still rising), so that the scaled values of 1 and 100 can be read.
qrtools::SmlResourceDesc OneKind() {
  qrtools::SmlResourceDesc d = qrtools::SmlPreset({1, 2, 3, 0}, 1);
  for (auto& c : d.colors) {
    for (int g = 0; g < 256; ++g) c.rates[0][g] = 16 * g;
    c.rates[0][1] = 1;
    c.rates[0][7] = 100;
  }
  return d;
}

class RuntimeSmlTest : public BinarizeFixture {
 protected:
  HVNRuntimeSmlObj* Bound(HVNESCP2SmlDataMgr* m, int mode = 1) {
    HVNRuntimeSmlObj* o = HVNCreateRuntimeSml(nullptr, mgr);
    if (o == nullptr) return nullptr;
    for (int b = 0; b < 2; ++b) {
      for (int s = 0; s < 2; ++s) {
        if (HVNSetSmlData(o, m, b, s, mode, clr, mgr) != 0) return nullptr;
      }
    }
    return o;
  }
  const HVNESCP2SmlDataEveryColor* Line(HVNRuntimeSmlObj* o, int code, int rate, int intent = 0) {
    if (HVNPrepareEveryLineSml(o, intent, 0) != 0) return nullptr;
    return HVNGetRnrzSmlTable(o, code, intent, 0, rate, 1, nullptr, clr);
  }
  static std::vector<int> Row(const HVNESCP2SmlDataEveryColor* r, int g, int width) {
    return std::vector<int>(r->rate + g * width, r->rate + (g + 1) * width);
  }
};

TEST_F(RuntimeSmlTest, RateScaling) {
  ASSERT_TRUE(Colours(1, 1));
  HVNESCP2SmlDataMgr* m = Sml(OneKind());
  ASSERT_NE(m, nullptr);
  HVNRuntimeSmlObj* o = Bound(m);
  ASSERT_NE(o, nullptr);
  struct Case {
    int rate;
    int g1, g7, g255;
  };
  // rate x c / 255 rounded down: 254 turns 1 into 0, 100 into 25400 / 255 =
  // 99.6 -> 99, 4080 into 4064; 0 clears; 255 leaves the rates alone.
  const Case cases[] = {{255, 1, 100, 4080}, {254, 0, 99, 4064}, {0, 0, 0, 0}, {128, 0, 50, 2048}};
  for (const Case& c : cases) {
    const HVNESCP2SmlDataEveryColor* r = Line(o, 2, c.rate);
    ASSERT_NE(r, nullptr) << c.rate;
    EXPECT_EQ(r->dotNum, 1);
    EXPECT_EQ(r->rate[1], c.g1) << c.rate;
    EXPECT_EQ(r->rate[7], c.g7) << c.rate;
    EXPECT_EQ(r->rate[255], c.g255) << c.rate;
  }
}

TEST_F(RuntimeSmlTest, ThreeKindsAreCumulatedAndTheCacheHolds) {
  ASSERT_TRUE(Colours(1, 2));
  HVNESCP2SmlDataMgr* m = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3));
  ASSERT_NE(m, nullptr);
  HVNRuntimeSmlObj* o = Bound(m);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->cache[0][0].selector, -1);
  EXPECT_EQ(o->cache[0][0].rate, -1);
  // Kind k at g: (16 g + k) / 3. g = 3: 16 16 16 -> cumulative 48 32 16.
  // g = 255: 1360 1360 1360 -> 4080 2720 1360.
  const HVNESCP2SmlDataEveryColor* r = Line(o, 3, 255);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->dotNum, 3);
  EXPECT_EQ(Row(r, 3, 3), (std::vector<int>{48, 32, 16}));
  EXPECT_EQ(Row(r, 255, 3), (std::vector<int>{4080, 2720, 1360}));
  EXPECT_EQ(o->cache[0][2].rate, 255);  // code 3 is halftone colour 2
  // The next line with the same selector and rate gets the record back
  // without asking the manager (taken away here).
  o->mgr[0][0] = nullptr;
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 3, 0, 0, 255, 1, nullptr, clr), r);
  EXPECT_EQ(Row(r, 3, 3), (std::vector<int>{48, 32, 16}));
  // Another rate needs the manager: none, and the cache stays.
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 3, 0, 0, 200, 1, nullptr, clr), nullptr);
  EXPECT_EQ(o->cache[0][2].rate, 255);
  o->mgr[0][0] = m;
  // Binding the data again gives fresh copies: the next line rebuilds them
  // rather than handing out uncumulated rows.
  ASSERT_EQ(HVNSetSmlData(o, m, 0, 0, 1, clr, mgr), 0);
  r = Line(o, 3, 255);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Row(r, 3, 3), (std::vector<int>{48, 32, 16}));
  // Intent 1 has records of its own.
  const HVNESCP2SmlDataEveryColor* r1 = Line(o, 3, 255, 1);
  ASSERT_NE(r1, nullptr);
  EXPECT_NE(r1, r);
  EXPECT_EQ(Row(r1, 3, 3), (std::vector<int>{48, 32, 16}));
}

TEST_F(RuntimeSmlTest, FiveKindsAreCumulatedAndSplit) {
  // Ink set 11, dot mode 0x22: cyan and magenta have five kinds and print as
  // two halftone colours each (codes 1 and 0x101, 2 and 0x102).
  ASSERT_TRUE(Colours(11, 0x22));
  qrtools::SmlResourceDesc d = qrtools::SmlPreset({1, 2}, 5);
  for (auto& c : qrtools::SmlPreset({3, 0}, 3).colors) d.colors.push_back(c);
  HVNESCP2SmlDataMgr* m = Sml(d);
  ASSERT_NE(m, nullptr);
  HVNRuntimeSmlObj* o = Bound(m);
  ASSERT_NE(o, nullptr);
  // Kind k at g = 5: (80 + k) / 5 = 16 for k = 0..4; cumulative from kind 4
  // down: 80 64 48 32 16. The upper half keeps kinds 0-2, the base colour
  // kinds 3 and 4 padded with 0.
  const HVNESCP2SmlDataEveryColor* upper = Line(o, 0x101, 255);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->dotNum, 3);
  EXPECT_EQ(Row(upper, 5, 3), (std::vector<int>{80, 64, 48}));
  const HVNESCP2SmlDataEveryColor* base = Line(o, 1, 255);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base, upper);
  EXPECT_EQ(base->dotNum, 3);
  EXPECT_EQ(Row(base, 5, 3), (std::vector<int>{32, 16, 0}));
  // The three-kind yellow is cumulated, not split.
  const HVNESCP2SmlDataEveryColor* y = Line(o, 3, 255);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(Row(y, 3, 3), (std::vector<int>{48, 32, 16}));
  // A rebuild after the split starts again from the five kinds.
  const HVNESCP2SmlDataEveryColor* again = Line(o, 0x101, 254);
  ASSERT_NE(again, nullptr);
  // 16 x 254 / 255 = 15 per kind: 75 60 45.
  EXPECT_EQ(Row(again, 5, 3), (std::vector<int>{75, 60, 45}));
}

TEST_F(RuntimeSmlTest, OneKindIsNeitherCumulatedNorSplit) {
  ASSERT_TRUE(Colours(1, 1));
  HVNRuntimeSmlObj* o = Bound(Sml(OneKind()));
  ASSERT_NE(o, nullptr);
  const HVNESCP2SmlDataEveryColor* r = Line(o, 0, 255);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->dotNum, 1);
  EXPECT_EQ(Row(r, 2, 1), (std::vector<int>{32}));
}

TEST_F(RuntimeSmlTest, RefusalsAndHooks) {
  ASSERT_TRUE(Colours(1, 2));
  HVNESCP2SmlDataMgr* m = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3));
  ASSERT_NE(m, nullptr);
  int dummy = 0;
  const _HVN_BRS_FUNC withFunc{&dummy, nullptr};
  const _HVN_BRS_FUNC empty{nullptr, &dummy};
  EXPECT_EQ(HVNCreateRuntimeSml(&withFunc, mgr), nullptr);
  HVNRuntimeSmlObj* o = HVNCreateRuntimeSml(&empty, mgr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->brsContext, nullptr);
  EXPECT_EQ(HVNSetBrsRuntimeSml(o, &withFunc), 1);
  EXPECT_EQ(o->brsFunc, nullptr);
  EXPECT_EQ(HVNSetBrsRuntimeSml(o, nullptr), 0);
  EXPECT_EQ(HVNSetBrsRuntimeSml(nullptr, nullptr), 1);
  EXPECT_EQ(HVNBrsGetCorrection(o, 0, nullptr), 0);
  EXPECT_EQ(HVNBrsGetCorrection(nullptr, 0, nullptr), 1);
  EXPECT_EQ(HVNCorrectBrs(o, 1, 0, 0, 0), 0);
  EXPECT_EQ(HVNCorrectBrs(nullptr, 1, 0, 0, 0), 1);

  EXPECT_EQ(HVNSetSmlData(o, m, 0, 2, 1, clr, mgr), 1);
  EXPECT_EQ(HVNSetSmlData(nullptr, m, 0, 0, 1, clr, mgr), 1);
  EXPECT_EQ(HVNSetSmlData(o, m, 0, 0, 1, nullptr, mgr), 1);  // no halftone colours
  EXPECT_EQ(HVNSetSmlData(o, nullptr, 0, 0, 1, clr, mgr), 1);
  EXPECT_EQ(HVNPrepareEveryLineSml(o, 0, 0), 1);  // manager still missing
  ASSERT_EQ(HVNSetSmlData(o, m, 0, 0, 1, clr, mgr), 0);
  EXPECT_EQ(HVNPrepareEveryLineSml(o, 0, 0), 0);
  EXPECT_EQ(HVNPrepareEveryLineSml(o, 0, 2), 1);
  EXPECT_EQ(HVNPrepareEveryLineSml(nullptr, 0, 0), 1);
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 1, 0, 2, 255, 1, nullptr, clr), nullptr);
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 9, 0, 0, 255, 1, nullptr, clr), nullptr);  // not a colour
  EXPECT_EQ(HVNGetRnrzSmlTable(nullptr, 1, 0, 0, 255, 1, nullptr, clr), nullptr);
  // Monochrome photo without its SML data or LUT: none.
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 1, 0, 0, 255, 4, nullptr, clr), nullptr);

  // Uncorrected records: row of the output position.
  EXPECT_EQ(HVNGetRnrzOrgSmlTable(o, 2, 0, 0, clr), &m->sml->color[1]);
  EXPECT_EQ(HVNGetRnrzOrgSmlTable(o, 0x102, 0, 0, clr), &m->sml->color[1]);
  EXPECT_EQ(HVNGetRnrzOrgSmlTable(o, 9, 0, 0, clr), nullptr);
  EXPECT_EQ(HVNGetRnrzOrgSmlTable(o, 2, 1, 1, clr), nullptr);  // not bound
  EXPECT_EQ(HVNGetRnrzOrgSmlTable(nullptr, 2, 0, 0, clr), nullptr);
}

// Monochrome photo through the LUT (conversion mode 4): the record's rows
// are re-indexed through the colour's LUT column, here level i -> gradation
// 255 - i, then cumulated.
TEST_F(RuntimeSmlTest, MonochromePhotoMerge) {
  ASSERT_TRUE(Colours(1, 2));
  halftone.docType = 7;
  HVNESCP2SmlDataMgr* m = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3), 1);
  ASSERT_NE(m, nullptr);
  HVNRuntimeSmlObj* o = Bound(m, 4);
  ASSERT_NE(o, nullptr);
  const int colours = HVNGetLutColorNum(clr);
  const int pos = HVNGetLutColorOrder(clr, 2);
  std::vector<DWORD> values(256 * colours, 0);
  for (int i = 0; i < 256; ++i) values[i * colours + pos] = static_cast<DWORD>(255 - i) << 8;
  const HVNESCP2LutMNPHData lut{values.data(), 256};
  ASSERT_EQ(HVNPrepareEveryLineSml(o, 0, 0), 0);
  const HVNESCP2SmlDataEveryColor* r = HVNGetRnrzSmlTable(o, 2, 0, 0, 255, 4, &lut, clr);
  ASSERT_NE(r, nullptr);
  // Row 0 <- gradation 255 (1360 each): 4080 2720 1360; row 252 <- 3: 48 32 16.
  EXPECT_EQ(Row(r, 0, 3), (std::vector<int>{4080, 2720, 1360}));
  EXPECT_EQ(Row(r, 252, 3), (std::vector<int>{48, 32, 16}));
  EXPECT_EQ(Row(r, 255, 3), (std::vector<int>{0, 0, 0}));
  // Without the LUT data the merge fails.
  EXPECT_EQ(HVNGetRnrzSmlTable(o, 2, 0, 0, 200, 4, nullptr, clr), nullptr);
}

// Ink-direct monochrome photo (conversion mode 6): the rates are expanded to
// 65,535 rows, 256 per gradation, then cumulated.
TEST_F(RuntimeSmlTest, MonochromePhotoExpansion) {
  ASSERT_TRUE(Colours(1, 2));
  halftone.docType = 7;
  HVNESCP2SmlDataMgr* m = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3));
  ASSERT_NE(m, nullptr);
  HVNRuntimeSmlObj* o = Bound(m, 6);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->record[0][1].gradationNum, 65535);
  EXPECT_EQ(o->alternative[0][1].gradationNum, 256);
  ASSERT_EQ(HVNPrepareEveryLineSml(o, 0, 0), 0);
  const HVNESCP2SmlDataEveryColor* r = HVNGetRnrzSmlTable(o, 2, 0, 0, 255, 6, nullptr, clr);
  ASSERT_NE(r, nullptr);
  // Row 256 x 3 = gradation 3 (16 16 16): 48 32 16. Row 256 x 3 + 128 lies
  // half way to gradation 4 (21 21 22): 16 + (5 x 128 + 128) / 256 = 19 and
  // 16 + (6 x 128 + 128) / 256 = 19: cumulative 57 38 19.
  EXPECT_EQ(Row(r, 256 * 3, 3), (std::vector<int>{48, 32, 16}));
  EXPECT_EQ(Row(r, 256 * 3 + 128, 3), (std::vector<int>{57, 38, 19}));
  // Scaling applies to the source before the expansion: 254 turns 16 into 15.
  r = HVNGetRnrzSmlTable(o, 2, 0, 0, 254, 6, nullptr, clr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Row(r, 256 * 3, 3), (std::vector<int>{45, 30, 15}));
}

}  // namespace
