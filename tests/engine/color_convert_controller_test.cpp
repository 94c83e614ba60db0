// Conversion controller: kernel selection from the tables, band checks,
// the W-print block, the monochrome-photo and ink-direct converters, and
// the vertical expansion of two-intent groups, worked out by hand.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/HVN8ColorConvert.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ErrorCode.h"
#include "tests/engine/HostAlloc.h"
#include "tests/engine/color3d_fixture.h"
#include "tests/engine/engine_job_fixture.h"
#include "tests/engine/hwy_targets.h"

namespace {

using Fixture = hvn_test::EngineMemFixture<>;

class ColorCvtSelection : public Fixture {
 protected:
  HVNColorCvtParam Param() {
    HVNColorCvtParam p{};
    HVNSetHVNColorCvtWPrintParamDefaultValue(&p.wprint);
    p.reductionMethod = -1;
    return p;
  }
  HVNColorCvtLutObj* Make3D(int inkSet, int mode, HVNColorCvtParam p) {
    param = p;
    const _HVN_IMAGE_INFO image{3, 1, 3, 0, 64};
    return HVNCreateColorCvt3D(&image, &param, mode, HVNCreateClrMgr(inkSet, 1, 0, mgr), mgr);
  }
  HVNColorCvtParam param{};
};

TEST_F(ColorCvtSelection, RoleOfEachKernelByMode) {
  // Mode 1: the two-line kernel in both roles.
  HVNColorCvtLutObj* o = Make3D(1, 1, Param());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, &HVNColorConvert3D4CNormal);
  EXPECT_EQ(o->expand, &HVNColorConvert3D4CNormal);
  EXPECT_EQ(o->userNormal, &HVNColorConvert3D4CUserNormal);
  EXPECT_EQ(o->wpNormal, nullptr);
  // Even modes: the vertical-expansion kernel for identical lines.
  o = Make3D(1, 2, Param());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, &HVNColorConvert3D4CNormal);
  EXPECT_EQ(o->expand, &HVNColorConvert3D4CExpandH2NxV2);
  // 2:1 reduction: the reducing kernel, and the dummy for the user table.
  o = Make3D(1, 0x20001, Param());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, &HVNColorConvert3D4CReduceH);
  EXPECT_EQ(o->expand, &HVNColorConvert3D4CReduceH);
  EXPECT_EQ(o->userNormal, &HVNColorConvertDummy);
  // Pattern dither on (an upper value in 1..255) takes the Pd kernels.
  HVNColorCvtParam pd = Param();
  pd.pdUpper[1][2] = 40;
  o = Make3D(7, 1, pd);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, &HVNColorConvert3D7CPdNormal);
  EXPECT_EQ(o->userNormal, &HVNColorConvert3D7CUserPdNormal);
}

TEST_F(ColorCvtSelection, CountsWithoutARowAreRefused) {
  // Ink set 2 has three colours: no table row.
  EXPECT_EQ(Make3D(2, 1, Param()), nullptr);
  // One ink with pattern dither: the pattern-dither row of one ink is null.
  HVNColorCvtParam pd = Param();
  pd.pdUpper[0][0] = 1;
  EXPECT_EQ(Make3D(0, 1, pd), nullptr);
  EXPECT_NE(Make3D(0, 1, Param()), nullptr);
}

TEST_F(ColorCvtSelection, KernelFollowsTheLutColourCount) {
  // Ink set 26: five output colours, four LUT colours. The LUT cells hold
  // four inks (one word), so the four-ink kernels are chosen.
  HVNColorCvtLutObj* o = Make3D(26, 1, Param());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, &HVNColorConvert3D4CNormal);
}

TEST_F(ColorCvtSelection, WPrintNeedsTheWInkAndZeroesItsOwnCoefficient) {
  HVNColorCvtParam wp = Param();
  wp.wprint.outputMode = 2;
  EXPECT_EQ(Make3D(1, 1, wp), nullptr);  // ink set 1 has no colour code 16
  // Ink set 20 has code 16 at LUT position 8.
  HVNColorCvtLutObj* o = Make3D(20, 2, wp);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->normal, nullptr);
  EXPECT_EQ(o->wpNormal, &HVNColorConvert3D9CWpNormal);
  EXPECT_EQ(o->wpExpand, &HVNColorConvert3D9CWpExpandH2NxV2);
  EXPECT_EQ(param.wprint.wPos, 8);
  EXPECT_EQ(param.wprint.coef[8], 0u);
  EXPECT_EQ(param.wprint.limit[8], 0u);
  EXPECT_EQ(o->wprint.wPos, 8);
}

TEST_F(ColorCvtSelection, ControllerKindsAndImageChecks) {
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  HVNColorCvtParam p = Param();
  const _HVN_HALFTONE_INFO text{1, 0, 0, 0, 3, 720, 720, 1, 0, 1, 0};
  const _HVN_HALFTONE_INFO photo{1, 0, 7, 0, 3, 720, 720, 1, 0, 1, 0};
  struct Case {
    _HVN_IMAGE_INFO image;
    const _HVN_HALFTONE_INFO* ht;
    std::int32_t kind;    // 0: refused
    std::int32_t detail;  // recorded on refusal
  } cases[] = {
      {{3, 1, 3, 0, 8}, &text, HVN_CC_KIND_3D, 0},
      {{3, 2, 3, 0, 8}, &photo, HVN_CC_KIND_MNPH, 0},
      {{104, 1, 1, 0, 8}, &text, HVN_CC_KIND_DIRECT, 0},
      {{4, 1, 4, 0, 8}, &photo, 0, HVN_ERR_CC_INPUT_KIND},
      {{102, 1, 1, 0, 8}, &text, 0, HVN_ERR_CC_INPUT_KIND},
      {{105, 1, 1, 0, 8}, &text, 0, HVN_ERR_CC_DIRECT_INKS},
      {{3, 3, 3, 0, 8}, &text, 0, HVN_ERR_CC_IMAGE},
      {{3, 1, -1, 0, 8}, &text, 0, HVN_ERR_CC_IMAGE},
  };
  for (const Case& c : cases) {
    HVNSetErrorInfo(0);
    HVNColorCvtController* ctrl = HVNCreateColorCvtController(&c.image, c.ht, &p, clr, mgr);
    EXPECT_EQ(HVNGeColorCvtMode(ctrl), c.kind == 0 ? -1 : c.kind) << c.image.inputKind;
    EXPECT_EQ(HVNGetErrorInfo(nullptr), c.detail) << c.image.inputKind;
  }
  HVNSetErrorInfo(0);
  // 6-ink monochrome-photo direct input exists for ink set 3 (six colours),
  // never for four.
  const _HVN_IMAGE_INFO six{106, 1, 1, 0, 8};
  EXPECT_NE(HVNCreateColorCvtDirectMNPH(&six, 1, HVNCreateClrMgr(3, 1, 0, mgr), mgr), nullptr);
  EXPECT_EQ(HVNCreateColorCvtDirectMNPH(&six, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateColorCvtDirectMNPH(&six, 1, HVNCreateClrMgr(24, 1, 0, mgr), mgr), nullptr);
  EXPECT_EQ(HVNCreateColorCvtDirectMNPH(&six, 1, HVNCreateClrMgr(20, 1, 0, mgr), mgr), nullptr);
  EXPECT_EQ(HVNCreateColorCvtDirect(&six, 0x20001, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateColorCvtMNPH(&six, 0x20001, clr, mgr), nullptr);
  // LUT types and grids.
  const _HVN_IMAGE_INFO rgb{3, 1, 3, 0, 8};
  HVNColorCvtController* c3 = HVNCreateColorCvtController(&rgb, &text, &p, clr, mgr);
  EXPECT_EQ(HVNGetColorCvtLutType(c3), 3);
  EXPECT_EQ(HVNGetColorCvtLutGridNum(c3), 64);
  EXPECT_EQ(HVNGetInkQuantityElementSize(c3), 1);
  const _HVN_IMAGE_INFO rgb16{3, 2, 3, 0, 8};
  HVNColorCvtController* cm = HVNCreateColorCvtController(&rgb16, &photo, &p, clr, mgr);
  EXPECT_EQ(HVNGetColorCvtLutType(cm), 17);
  EXPECT_EQ(HVNGetColorCvtLutGridNum(cm), 256);
}

TEST_F(ColorCvtSelection, BandChecks) {
  HVNColorCvtLutObj* o = Make3D(1, 0x20001, Param());
  ASSERT_NE(o, nullptr);
  HVNIntermediateData* inter = HVNCreateIntermediateData(4, 32, 1, 0, nullptr, -1, mgr);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  std::vector<std::uint8_t> px(3 * 64, 0);
  const BYTE* in[3] = {px.data(), px.data() + 1, px.data() + 2};
  // Start + count one past the width (64); in 2:1 reduction an odd start or
  // count; a null channel pointer; three lines.
  EXPECT_EQ(HVNColorConvert3D(o, inter, rand, in, nullptr, 61, 4, 1, 0), 1);
  EXPECT_EQ(HVNColorConvert3D(o, inter, rand, in, nullptr, 4, 3, 1, 0), 1);
  EXPECT_EQ(HVNColorConvert3D(o, inter, rand, in, nullptr, 3, 4, 1, 0), 1);
  const BYTE* hole[3] = {px.data(), nullptr, px.data() + 2};
  EXPECT_EQ(HVNColorConvert3D(o, inter, rand, hole, nullptr, 4, 4, 1, 0), 1);
  EXPECT_EQ(HVNColorConvert3D(o, inter, rand, in, nullptr, 4, 4, 3, 0), 1);
  EXPECT_EQ(HVNColorConvert3D(nullptr, inter, rand, in, nullptr, 4, 4, 1, 0), 1);
}

TEST(WPrint, CheckTableByFlagsAndMode) {
  struct Case {
    DWORD flags;
    LONG mode;
    INT valid;
    DWORD flagsAfter;
  } cases[] = {
      {0, -1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}, {0, 2, 0, 0},
      {1, 0, 1, 1},  {1, 1, 1, 0}, {1, 2, 1, 1}, {1, -1, 0, 1},
      {2, 1, 1, 2},  {2, 0, 0, 2}, {3, 1, 1, 2}, {3, 2, 1, 3},
      {3, -1, 0, 3}, {4, 1, 0, 4},
  };
  for (const Case& c : cases) {
    HVNColorCvtWPrintParam b{};
    HVNSetHVNColorCvtWPrintParamDefaultValue(&b);
    b.flags = c.flags;
    b.outputMode = c.mode;
    EXPECT_EQ(HVNCheckColorCvtWPrintParam(&b), c.valid) << c.flags << " " << c.mode;
    EXPECT_EQ(b.flags, c.flagsAfter) << c.flags << " " << c.mode;
  }
}

TEST(WPrint, SettersStoreTheShiftedAndClampedWords) {
  HVNColorCvtWPrintParam b{};
  HVNSetHVNColorCvtWPrintParamDefaultValue(&b);
  EXPECT_EQ(b.outputMode, -1);
  EXPECT_EQ(b.coef[0], 0xFFFFFFFFu);
  EXPECT_EQ(b.upperClamp, 0u);
  const std::int32_t three = 3;
  EXPECT_EQ(HVNSetColorCvtWPrintOutputInfo(&b, &three), 0);
  const std::int32_t minus = -1;
  EXPECT_EQ(HVNSetColorCvtWPrintOutputInfo(&b, &minus), 0);  // unsigned test
  const std::int32_t two = 2;
  EXPECT_EQ(HVNSetColorCvtWPrintOutputInfo(&b, &two), 1);
  EXPECT_EQ(b.outputMode, 2);
  std::int32_t w[27] = {};
  for (int i = 0; i < 12; ++i) w[i] = 0x1000 * (i % 9);
  for (int i = 0; i < 12; ++i) w[12 + i] = 0x100 * i;
  w[24] = 0xFF000;  // A
  w[25] = 0x10;     // B
  w[26] = 16;       // C
  ASSERT_EQ(HVNSetColorCvtWPrintWInfo(&b, w), 1);
  EXPECT_EQ(b.coef[8], 0x8000u);
  EXPECT_EQ(b.limit[3], 0x300u << 8);
  EXPECT_EQ(b.base, 0xFF000u << 8);
  EXPECT_EQ(b.floor, 0x1000u);
  EXPECT_EQ(b.gain, 16u);
  // (0xFF000 << 8) x 16 = 0xFF000000, above the clamp 0xFF00000; 0x1000 x 16.
  EXPECT_EQ(b.upperClamp, 0xFF00000u);
  EXPECT_EQ(b.lowerClamp, 0x10000u);
  EXPECT_EQ(b.flags, 1u);
  w[25] = 0xFF001;  // B above A
  EXPECT_EQ(HVNSetColorCvtWPrintWInfo(&b, w), 0);
}

class WPrintCurves : public Fixture {};

TEST_F(WPrintCurves, ReductionRefusesAMissingCurveAndReadsLittleEndian) {
  // Two curves: curve k holds entry i = 256 k + i.
  std::vector<BYTE> res = {2, 0x00, 0x01, 2, 12};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 256; ++i) {
      const int v = 256 * k + i;
      res.push_back(static_cast<BYTE>(v));
      res.push_back(static_cast<BYTE>(v >> 8));
    }
  }
  HVNColorCvtWPrintParam b{};
  HVNSetHVNColorCvtWPrintParamDefaultValue(&b);
  HVNWPrintReductionInfo r{3, {10, 20, 30}, 0, {40, 60, 50}, 0, 1, 2, res.data(),
                           static_cast<std::uint32_t>(res.size())};
  EXPECT_EQ(HVNSetColorCvtWPrintReductionInfo(&b, &r, mgr), 0);  // curve 2 missing
  EXPECT_EQ(b.flags, 0u);
  EXPECT_EQ(b.curveInk, nullptr);
  EXPECT_EQ(b.reduceLevel2[1], 60);  // thresholds are written as they pass
  r.curveW = 0;
  ASSERT_EQ(HVNSetColorCvtWPrintReductionInfo(&b, &r, mgr), 1);
  EXPECT_EQ(b.flags, 2u);
  EXPECT_EQ(b.reduceThreshold, 60);
  EXPECT_EQ(b.reduceLevel1[3], 0);
  EXPECT_EQ(b.curveInk[0], 256u);
  EXPECT_EQ(b.curveInk[255], 511u);
  EXPECT_EQ(b.curveW[7], 7u);
  // A resource cut inside the second curve.
  EXPECT_EQ(GetReductionCurve(res.data(), static_cast<std::uint32_t>(res.size()) - 1, 2, 256, 2,
                              1, mgr),
            nullptr);
  r.level1[2] = 256;
  EXPECT_EQ(HVNSetColorCvtWPrintReductionInfo(&b, &r, mgr), 0);
}

// ---- W-print per-job cell tables ---------------------------------------------

// A W-print job on ink set 20 (nine LUT inks, W at LUT position 8) whose LUT
// records the controller is handed through the data set: the per-job tables
// it builds must change no output byte, whatever the walk (repeat modes 1
// and 2, batches and tails) and whichever class a pixel takes.
class WPrintJobTables : public Fixture {
 protected:
  static constexpr int kWidth = 301;  // a whole batch of blocks plus an odd tail
  static constexpr int kInks = 9;

  HVNColorCvtParam WParam(bool reduction, int threshold) {
    HVNColorCvtParam p{};
    HVNSetHVNColorCvtWPrintParamDefaultValue(&p.wprint);
    p.reductionMethod = -1;
    p.wprint.outputMode = 2;
    std::int32_t w[27] = {};
    for (int i = 0; i < 12; ++i) w[i] = 0x600 + 0x180 * i;  // coefficients about 0.4..1.0
    for (int i = 0; i < 12; ++i) w[12 + i] = 0x40000 + 0x4000 * i;
    w[24] = 0xC0000;  // upper W level
    w[25] = 0x10000;  // lower W level
    w[26] = 1;
    EXPECT_EQ(HVNSetColorCvtWPrintWInfo(&p.wprint, w), 1);
    if (reduction) {
      // One curve for the inks (factor 0.5 + i / 512) and one for W (1.0).
      curves = {2, 0x00, 0x01, 2, 12};
      for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 256; ++i) {
          const int v = k == 0 ? 2048 + 8 * i : 4096;
          curves.push_back(static_cast<BYTE>(v));
          curves.push_back(static_cast<BYTE>(v >> 8));
        }
      }
      HVNWPrintReductionInfo r{3, {10, 20, 30}, 0, {threshold / 2, threshold, threshold / 3},
                               0, 0, 1, curves.data(),
                               static_cast<std::uint32_t>(curves.size())};
      EXPECT_EQ(HVNSetColorCvtWPrintReductionInfo(&p.wprint, &r, mgr), 1);
    }
    EXPECT_EQ(HVNCheckColorCvtWPrintParam(&p.wprint), 1);
    return p;
  }

  HVNColorCvtController* Make(HVNColorCvtParam& p, int convType) {
    const _HVN_IMAGE_INFO image{3, 1, 3, 1, kWidth};
    const _HVN_HALFTONE_INFO ht{20, 0, 0, 0, 3, 720, 720, 1, 0, convType, 0};
    return HVNCreateColorCvtController(&image, &ht, &p, HVNCreateClrMgr(20, 1, 0, mgr), mgr);
  }

  // The ink planes of bands of a photo-like image (smooth ramps, flat
  // areas, noisy patches, a dark patch, intent class 1 in a stripe) at four
  // line numbers.
  std::vector<BYTE> Convert(HVNColorCvtController* ctrl, int convType) {
    const int width = convType * kWidth;
    HVNIntermediateData* inter = HVNCreateIntermediateData(kInks, width, 1, 1, nullptr, -1, mgr);
    HVNRandNum* rand = HVNCreateRandNum(mgr);
    std::vector<BYTE> all;
    DWORD noise = 12345;
    for (int pair = 0; pair < 4; ++pair) {
      std::vector<BYTE> rgb[2], intent[2];
      for (int l = 0; l < 2; ++l) {
        for (int x = 0; x < kWidth; ++x) {
          noise = noise * 1103515245u + 12345u;
          const int n = x > 200 && x < 260 ? static_cast<int>((noise >> 16) % 90) : 0;
          const int y = 2 * pair + l;
          // A dark patch at the end reaches the reduction levels.
          const int dark = x >= 265 ? 3 : 1;
          rgb[l].push_back(static_cast<BYTE>((x < 60 ? 200 : (x * 3 + y) & 0xFF) / dark));
          rgb[l].push_back(static_cast<BYTE>(std::min(255, 40 + x / 2 + n) / dark));
          rgb[l].push_back(static_cast<BYTE>(((255 - x / 3 + 5 * y + n) & 0xFF) / dark));
          intent[l].push_back(x >= 100 && x < 170 ? 1 : 0);
        }
      }
      const BYTE* in[6] = {rgb[0].data(), rgb[0].data() + 1, rgb[0].data() + 2,
                           rgb[1].data(), rgb[1].data() + 1, rgb[1].data() + 2};
      const BYTE* it[2] = {intent[0].data(), intent[1].data()};
      // Repeat mode 2 takes the vertical-expansion kernel when both lines
      // are one.
      const int lines = convType == 2 && pair == 3 ? 1 : 2;
      EXPECT_EQ(HVNColorConvert(ctrl, inter, rand, in, it, kWidth, 0, lines, 2 * pair + 40), 0);
      all.insert(all.end(), inter->inkPlanes,
                 inter->inkPlanes + static_cast<std::size_t>(2 * kInks) * inter->lineWidth);
    }
    return all;
  }

  std::vector<BYTE> curves;
};

TEST_F(WPrintJobTables, TablesChangeNoOutputByte) {
  cc3d_test::TestLut class0(kInks);
  cc3d_test::TestLut class1(kInks, [](int k, int r, int g, int b) {
    return static_cast<DWORD>((7 * r + 3 * g + b + 11 * k) & 0xFF);
  });
  HVNESCP2LutSlc slc0{class0.rec.get(), nullptr, 3};
  HVNESCP2LutSlc slc1{class1.rec.get(), nullptr, 3};
  struct Case {
    const char* name;
    bool reduction;
    int threshold;
    int convType;
  } cases[] = {
      {"W ink, mode 1", false, 0, 1},
      {"W ink, mode 2", false, 0, 2},
      {"reduction up to 120, mode 1", true, 120, 1},
      {"reduction up to 120, mode 2", true, 120, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HVNColorCvtParam p = WParam(c.reduction, c.threshold);
    HVNColorCvtController* ctrl = Make(p, c.convType);
    ASSERT_NE(ctrl, nullptr);
    HVNESCP2Data set{};
    set.lut[0] = &slc0;
    set.lut[1] = &slc1;
    ASSERT_EQ(HVNSetColorCvtData(ctrl, &set), 0);
    HVNColorCvtWPrintParam& wp = ctrl->lut->wprint;
    // One table per class, of the classes' full cell arrays, in the job's
    // memory.
    ASSERT_NE(wp.preparedCells[0], nullptr);
    ASSERT_NE(wp.preparedCells[1], nullptr);
    EXPECT_NE(wp.preparedCells[0], wp.preparedCells[1]);
    EXPECT_EQ(HVNGetMemSize(mgr, wp.preparedCells[0]), 64u * 64 * 64 * 3 * 4);
    // Setting the data again replaces the tables instead of adding two.
    const std::uint64_t held = HVNGetAllMemSize(mgr);
    ASSERT_EQ(HVNSetColorCvtData(ctrl, &set), 0);
    EXPECT_EQ(HVNGetAllMemSize(mgr), held);

    qr_test::ForEachTarget([&] {
      const std::vector<BYTE> fast = Convert(ctrl, c.convType);
      const DWORD* saved[2] = {wp.preparedCells[0], wp.preparedCells[1]};
      wp.preparedCells[0] = wp.preparedCells[1] = nullptr;
      const std::vector<BYTE> slow = Convert(ctrl, c.convType);
      wp.preparedCells[0] = saved[0];
      wp.preparedCells[1] = saved[1];
      EXPECT_EQ(fast, slow);
      // The comparison is not empty: the kernels do read the tables.
      std::fill(ctrl->lut->wpCells[0], ctrl->lut->wpCells[0] + 64 * 64 * 64 * 3, 0u);
      EXPECT_NE(Convert(ctrl, c.convType), fast);
      ASSERT_EQ(HVNPrepareColorCvtWPrintCells(ctrl->lut), 0);
      EXPECT_EQ(Convert(ctrl, c.convType), fast);
    });
  }
}

TEST_F(WPrintJobTables, BuiltOnlyWhereTheKernelsReadThem) {
  cc3d_test::TestLut lut(kInks);
  HVNESCP2LutSlc slc{lut.rec.get(), nullptr, 3};
  HVNESCP2Data set{};
  set.lut[0] = &slc;  // no class-1 record: class 0 serves both
  // The tables a job of these parameters gets.
  const auto tables = [&](HVNColorCvtParam p) {
    HVNColorCvtController* ctrl = Make(p, 1);
    EXPECT_NE(ctrl, nullptr);
    EXPECT_EQ(HVNSetColorCvtData(ctrl, &set), 0);
    return ctrl->lut->wprint;
  };
  // W computed: one table shared by both classes.
  const HVNColorCvtWPrintParam w = tables(WParam(false, 0));
  EXPECT_NE(w.preparedCells[0], nullptr);
  EXPECT_EQ(w.preparedCells[1], w.preparedCells[0]);
  // Every level 0..255 within the reduction threshold: no cell is read
  // untouched, so there is no table.
  EXPECT_EQ(tables(WParam(true, 255)).preparedCells[0], nullptr);
  // Output mode 1 without W computation (flags 0): the kernels copy cells.
  HVNColorCvtParam off{};
  HVNSetHVNColorCvtWPrintParamDefaultValue(&off.wprint);
  off.reductionMethod = -1;
  off.wprint.outputMode = 1;
  EXPECT_EQ(tables(off).preparedCells[0], nullptr);
  // Not a W-print job: nothing.
  HVNColorCvtParam plain{};
  HVNSetHVNColorCvtWPrintParamDefaultValue(&plain.wprint);
  plain.reductionMethod = -1;
  const _HVN_IMAGE_INFO image{3, 1, 3, 0, 16};
  const _HVN_HALFTONE_INFO ht{1, 0, 0, 0, 3, 720, 720, 1, 0, 1, 0};
  HVNColorCvtController* ctrl =
      HVNCreateColorCvtController(&image, &ht, &plain, HVNCreateClrMgr(1, 1, 0, mgr), mgr);
  ASSERT_NE(ctrl, nullptr);
  cc3d_test::TestLut four(4);
  HVNESCP2LutSlc slc4{four.rec.get(), nullptr, 3};
  set.lut[0] = &slc4;
  ASSERT_EQ(HVNSetColorCvtData(ctrl, &set), 0);
  EXPECT_EQ(ctrl->lut->wprint.preparedCells[0], nullptr);
  EXPECT_EQ(HVNPrepareColorCvtWPrintCells(nullptr), 1);
}

// ---- Monochrome-photo and ink-direct converters --------------------------

class GrayAndDirect : public Fixture {
 protected:
  HVNIntermediateData* Inter(int inks, int width, int element = 1) {
    return HVNCreateIntermediateData(inks, width, element, 0, nullptr, -1, mgr);
  }
};

TEST_F(GrayAndDirect, GrayLevelsOfPrimaries) {
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  const _HVN_IMAGE_INFO image{3, 1, 3, 0, 4};
  HVNColorCvtMNPHObj* o = HVNCreateColorCvtMNPH(&image, 1, clr, mgr);
  ASSERT_NE(o, nullptr);
  HVNIntermediateData* inter = Inter(4, 4);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  // (30 R + 59 G + 11 B) / 100: white 255, red 76, green 150, blue 28.
  const BYTE px[12] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const BYTE* in[3] = {px, px + 1, px + 2};
  ASSERT_EQ(HVNColorConvertMNPH(o, inter, rand, in, nullptr, 4, 0, 1, 0), 0);
  const BYTE* g = HVNGetInkQuantityBuf(inter, 0, 0);
  EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{255, 76, 150, 28}));
}

TEST_F(GrayAndDirect, SixteenBitSamplesUseTheHighByteAndModeFourRepeats) {
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  const _HVN_IMAGE_INFO image{3, 2, 3, 0, 2};
  HVNColorCvtMNPHObj* o = HVNCreateColorCvtMNPH(&image, 4, clr, mgr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->expand, &HVNMNPHConvertExpandH2NxV2);
  HVNIntermediateData* inter = Inter(4, 8);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  // Line 0: 0x12FF gray, then white; line 1: red then black. 0x12 x (30 +
  // 59 + 11) / 100 = 18.
  const std::uint16_t l0[6] = {0x12FF, 0x12FF, 0x12FF, 0xFF00, 0xFF00, 0xFF00};
  const std::uint16_t l1[6] = {0xFFFF, 0x00FF, 0x0000, 0x0011, 0x0000, 0x00FF};
  const BYTE* in[6] = {reinterpret_cast<const BYTE*>(l0), reinterpret_cast<const BYTE*>(l0 + 1),
                       reinterpret_cast<const BYTE*>(l0 + 2), reinterpret_cast<const BYTE*>(l1),
                       reinterpret_cast<const BYTE*>(l1 + 1), reinterpret_cast<const BYTE*>(l1 + 2)};
  ASSERT_EQ(HVNColorConvertMNPH(o, inter, rand, in, nullptr, 2, 0, 2, 0), 0);
  const BYTE* a = HVNGetInkQuantityBuf(inter, 0, 0);
  const BYTE* b = HVNGetInkQuantityBuf(inter, 0, 1);
  EXPECT_EQ(std::vector<int>(a, a + 8), (std::vector<int>{18, 18, 18, 18, 255, 255, 255, 255}));
  EXPECT_EQ(std::vector<int>(b, b + 8), (std::vector<int>{76, 76, 76, 76, 0, 0, 0, 0}));
  std::int32_t start = -1, length = -1;
  HVNGetWrittenArea(inter, &start, &length);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 8);
}

TEST_F(GrayAndDirect, OddWidthAtModeOneRepeatsTheLastPixel) {
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  const _HVN_IMAGE_INFO image{3, 1, 1, 0, 3};
  HVNColorCvtMNPHObj* o = HVNCreateColorCvtMNPH(&image, 1, clr, mgr);
  HVNIntermediateData* inter = Inter(4, 3);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  // Planar channels (pixel step 1): gray levels 10, 20, 30 on both lines.
  const BYTE v[3] = {10, 20, 30};
  const BYTE* in[6] = {v, v, v, v, v, v};
  ASSERT_EQ(HVNColorConvertMNPH(o, inter, rand, in, nullptr, 3, 0, 2, 0), 0);
  const BYTE* a = HVNGetInkQuantityBuf(inter, 0, 0);
  // Pairs (10, 20) then (30, 30): the second byte lands in the spare room.
  EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{10, 20, 30, 30}));
}

TEST_F(GrayAndDirect, DirectCopyRepeatsAndBlanksInksSwitchedOff) {
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 0, mgr);
  const _HVN_IMAGE_INFO image{104, 1, 1, 0, 3};
  HVNColorCvtDirectObj* o = HVNCreateColorCvtDirect(&image, 2, clr, mgr);
  ASSERT_NE(o, nullptr);
  const std::int32_t off[4] = {0, 1, 0, 0};
  HVNIntermediateData* inter = HVNCreateIntermediateData(4, 6, 1, 0, off, -1, mgr);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  const BYTE c[3] = {1, 2, 3}, m[3] = {4, 5, 6}, y[3] = {7, 8, 9};
  // Line 1 has no black input: that ink line is left alone (not handed out).
  const BYTE* in[8] = {c, m, y, c, c, m, y, nullptr};
  ASSERT_EQ(HVNColorConvertDirect(o, inter, rand, in, nullptr, 3, 0, 2, 0), 0);
  const BYTE* cy = HVNGetInkQuantityBuf(inter, 0, 0);
  const BYTE* mg = HVNGetInkQuantityBuf(inter, 1, 0);
  EXPECT_EQ(std::vector<int>(cy, cy + 6), (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(std::vector<int>(mg, mg + 6), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(HVNGetInkQuantityBuf(inter, 3, 1), nullptr);
  const BYTE* k0 = HVNGetInkQuantityBuf(inter, 3, 0);
  EXPECT_EQ(std::vector<int>(k0, k0 + 6), (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(HVNGetColorCvtDirectElementSize(o), 1);
  EXPECT_EQ(HVNColorConvertDirect(o, inter, rand, in, nullptr, 3, 1, 2, 0), 1);
}

}  // namespace

// Vertical expansion of a two-line group through the engine interface: the
// second line is the first only when both its input and its intent
// pointers are the first line's. A two-intent job whose second intent
// (intent byte 1, document type "Graphics") has a LUT of cyan 100
// everywhere, while the first maps black to black ink 255.

namespace {

using namespace hvn_job;

struct ExpansionCase {
  const char* name;
  bool sameInput;             // line 1 passes line 0's channel pointers
  bool sameIntentPointer;     // line 1 passes line 0's intent pointer
  std::uint8_t intent1;       // intent byte of line 1 (line 0: 0)
  bool expanded;              // the intermediate data marks line 1 as line 0
  std::array<int, 4> line1;   // C M Y K of line 1
};

void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << c.name; }

class VerticalExpansion : public EngineJob, public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(VerticalExpansion, LinesAreSharedOnlyWithTheirIntents) {
  const ExpansionCase& c = GetParam();
  qrtools::PrintModeIndexBuilder index;
  qrtools::PrintModeRow first;
  first.sml2Id = "-1";
  first.halftone = "Dither";
  qrtools::PrintModeRow second = first;
  second.docType = "Graphics";
  second.lutId = "21";
  index.Row(first).Row(second);
  AddColorSet(host, index);
  qrtools::ClutTable cyan = qrtools::lutRgbClut(5, {1, 2, 3, 0});
  for (std::size_t i = 0; i < cyan.cells.size(); ++i) cyan.cells[i] = i % 4 == 0 ? 100 : 0;
  qrtools::LutResource lut;
  lut.add(qrtools::clutChunk(cyan)).add(qrtools::dbgChunk("cdbg", 100, 100)).add(qrtools::gamaChunk(180));
  host.resources[21] = lut.build();
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  opt.docType2 = 1;
  const int width = 8;
  const _HVN_IMAGE_INFO image{3, 1, 3, 1, width};
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, &opt, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  const RgbLine black = Fill(width, 0, 0, 0);
  const RgbLine black2 = black;
  const RgbLine& l1 = c.sameInput ? black : black2;
  const void* in[6] = {black.data(), black.data() + 1, black.data() + 2,
                       l1.data(),    l1.data() + 1,    l1.data() + 2};
  const std::vector<std::uint8_t> intent0(width, 0);
  const std::vector<std::uint8_t> intent1(width, c.intent1);
  const unsigned char* intents[2] = {intent0.data(),
                                     c.sameIntentPointer ? intent0.data() : intent1.data()};
  std::vector<std::vector<std::uint8_t>> planes(8, std::vector<std::uint8_t>(16, 0x77));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = planes[i].data();
  int start = -1, length = -1;
  ASSERT_EQ(HVN_ConvertColor(instance, out, &start, &length, in, intents, 0, width, 2, 0), 0);
  EXPECT_EQ(Inst()->ht->inter->vExpansion, c.expanded ? 1 : 0);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(planes[j][3], j == 3 ? 255 : 0) << j;  // line 0: the first intent's black
    EXPECT_EQ(planes[4 + j][3], c.line1[j]) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerticalExpansion,
    ::testing::Values(
        ExpansionCase{"SameInputAndIntent", true, true, 0, true, {0, 0, 0, 255}},
        ExpansionCase{"SameInputOtherIntent", true, false, 1, false, {100, 0, 0, 0}},
        // Other intent pointers are never taken as the same line, even with
        // equal bytes.
        ExpansionCase{"SameInputEqualIntentBytes", true, false, 0, false, {0, 0, 0, 255}},
        ExpansionCase{"OtherInputSameIntent", false, true, 0, false, {0, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// The monochrome-photo converter makes the same decision: one table for
// both intents, so only the intermediate data's mark shows it.
TEST_F(EngineJob, MonochromePhotoExpansionTakesTheIntentPointers) {
  AddColorSet(host, StandardIndex());
  const int width = 8;
  const _HVN_IMAGE_INFO image{3, 1, 3, 1, width};
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2, 1, kMonoPhoto);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  const RgbLine gray = Fill(width, 90, 60, 30);
  const void* in[6] = {gray.data(), gray.data() + 1, gray.data() + 2,
                       gray.data(), gray.data() + 1, gray.data() + 2};
  const std::vector<std::uint8_t> intent0(width, 0), intent1(width, 0);
  std::vector<std::vector<std::uint8_t>> planes(8, std::vector<std::uint8_t>(32));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = planes[i].data();
  int start = -1, length = -1;
  struct Case {
    const unsigned char* second;
    int expanded;
  } cases[] = {{intent0.data(), 1}, {intent1.data(), 0}};
  for (const Case& c : cases) {
    const unsigned char* intents[2] = {intent0.data(), c.second};
    ASSERT_EQ(HVN_ConvertColor(instance, out, &start, &length, in, intents, 0, width, 2, 0), 0);
    EXPECT_EQ(Inst()->ht->inter->vExpansion, c.expanded);
  }
}

}  // namespace
