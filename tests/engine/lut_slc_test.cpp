// LUT slices: building per LUT type, getters, delete codes, the
// pattern-dither upper values and the additional LUT.

#include <vector>

#include "engine/HVN8ESCP2LutSlc.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;

// Fixture whose halftone_ and options_ persist across Slice calls within a test, so changing
// options_ (mono gamma, duty factor) carries into every later slice that test builds.
class LutSlc : public LutFixture<> {
 protected:
  // Sets the ink set and document type on the shared halftone info before each build, then passes
  // the parsed resource, type, grid count, a fixed 3, the options and DFMODE_ID; returns null when
  // the build fails.
  HVNESCP2LutSlc* Slice(const qrtools::LutResource& res, LONG type, LONG grid, int inkSet = 1,
                        int docType = 0) {
    halftone_.inkSet = inkSet;
    halftone_.docType = docType;
    return HVNCreateESCP2LutSlc(Parse(res), type, grid, 3, &halftone_, &options_, DFMODE_ID, 0,
                                Clr(inkSet), mgr);
  }
  _HVN_HALFTONE_INFO halftone_{};
  _HVN_OPTION_INFO options_ = DefaultOptions();
};

TEST_F(LutSlc, TypesAndGetters) {
  HVNESCP2LutSlc* s3 = Slice(qrtools::lutPresetRgb(5), HVN_LUT_TYPE_3D, 64);
  ASSERT_NE(s3, nullptr);
  EXPECT_NE(HVNGetESCP2Lut3DColor(s3), nullptr);
  EXPECT_EQ(HVNGetESCP2Lut4DColor(s3), nullptr);
  EXPECT_EQ(HVNGetESCP2LutMNPH(s3), nullptr);
  // On a 3D slice the decode, encode and grid-position getters return the colour record's own
  // table pointers, as the equality with s3->color fields shows.
  EXPECT_EQ(HVNGetESCP2LutDbgDecTable(s3), s3->color->decode);
  EXPECT_EQ(HVNGetESCP2LutDbgEncTable(s3), s3->color->encode);
  EXPECT_EQ(HVNGetESCP2LutGridPosTable(s3), s3->color->srcGridIndex);

  HVNESCP2LutSlc* s4 = Slice(qrtools::lutPresetFourChannel(5), HVN_LUT_TYPE_4D, 32);
  ASSERT_NE(s4, nullptr);
  EXPECT_NE(HVNGetESCP2Lut4DColor(s4), nullptr);
  EXPECT_EQ(HVNGetESCP2Lut3DColor(s4), nullptr);
  EXPECT_NE(HVNGetESCP2LutDbgDecTable(s4), nullptr);

  options_.mono_gamma = 220;
  HVNESCP2LutSlc* s17 = Slice(qrtools::lutPresetMonoPhoto({1, 2, 3, 0}), HVN_LUT_TYPE_MNPH, 256, 1, 7);
  ASSERT_NE(s17, nullptr);
  EXPECT_NE(HVNGetESCP2LutMNPH(s17), nullptr);
  EXPECT_EQ(HVNGetESCP2LutMNPH(s17)->gridNum, 256);
  EXPECT_EQ(HVNGetESCP2Lut3DColor(s17), nullptr);
  EXPECT_EQ(HVNGetESCP2Lut4DColor(s17), nullptr);
  EXPECT_EQ(HVNGetESCP2LutDbgDecTable(s17), nullptr);
  EXPECT_EQ(HVNGetESCP2LutDbgEncTable(s17), nullptr);
  EXPECT_EQ(HVNGetESCP2LutGridPosTable(s17), nullptr);
  // On a monochrome-photo slice, setting an upper value returns 0 even at position 9, the same
  // result as a null slice gives.
  EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(s17, 9, 0), 0);
  EXPECT_EQ(HVNGetESCP2Lut3DColor(nullptr), nullptr);
  EXPECT_EQ(HVNGetESCP2LutDbgDecTable(nullptr), nullptr);

  // Type 0 (the ink-direct converters) and other types build nothing.
  EXPECT_EQ(Slice(qrtools::lutPresetRgb(5), 0, 0), nullptr);
  EXPECT_EQ(Slice(qrtools::lutPresetRgb(5), 5, 64), nullptr);
  // A failed build fails the slice.
  EXPECT_EQ(Slice(qrtools::lutPresetRgb(5), HVN_LUT_TYPE_4D, 32), nullptr);
  EXPECT_EQ(Error(), HVN_ERR_LUTCOLOR_EXPECTED_DIM);

  EXPECT_EQ(HVNDeleteESCP2LutSlc(nullptr, mgr), HVN_ERR_LUTSLC_DELETE_NULL);
  // A copy of s3 with an unknown type is enough to reach the type check. The copy shares s3's
  // pointers and is rejected before deletion, so s3 itself is still deleted afterwards.
  HVNESCP2LutSlc odd = *s3;
  odd.type = 5;
  EXPECT_EQ(HVNDeleteESCP2LutSlc(&odd, mgr), HVN_ERR_LUTSLC_DELETE_TYPE);
  EXPECT_EQ(HVNDeleteESCP2LutSlc(s3, mgr), 0);
  EXPECT_EQ(HVNDeleteESCP2LutSlc(s4, mgr), 0);
  EXPECT_EQ(HVNDeleteESCP2LutSlc(s17, mgr), 0);
}

TEST_F(LutSlc, PatternDitherUpperValues) {
  HVNESCP2LutSlc* s = Slice(qrtools::lutPresetRgb(5), HVN_LUT_TYPE_3D, 64);
  ASSERT_NE(s, nullptr);
  // Positions 0 to 11 each return 1 and store 100 + pos in pdUpper at that index, so twelve slots
  // are writable.
  for (LONG pos = 0; pos < 12; ++pos) {
    EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(s, 100 + pos, pos), 1);
  }
  EXPECT_EQ(s->color->pdUpper[0], 100u);
  EXPECT_EQ(s->color->pdUpper[11], 111u);
  // A halftone colour without a LUT position writes nothing.
  EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(s, 7, -1), 1);
  EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(s, 7, 12), 0);
  EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(s, 7, -2), 0);
  EXPECT_EQ(HVNSetESCP2LUTSlcPatternDitherUpperValue(nullptr, 7, 0), 0);
  std::vector<DWORD> all(s->color->pdUpper, s->color->pdUpper + 12);
  EXPECT_EQ(all, (std::vector<DWORD>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
}

TEST_F(LutSlc, DoubleGammaOnlySlice) {
  const HVNLutResParser* p = Parse(qrtools::lutPresetRgb(5));
  _HVN_HALFTONE_INFO h{};
  h.inkSet = 1;
  // Modes 1, 2 and 5 each build a 3D slice with decode and encode tables but null cells; modes 4
  // and 6 build nothing.
  for (LONG mode : {1, 2, 5}) {
    HVNESCP2LutSlc* s = HVNCreateESCP2LutSlcOnlyDbg(p, mode, &h, mgr);
    ASSERT_NE(s, nullptr) << mode;
    EXPECT_EQ(s->type, HVN_LUT_TYPE_3D);
    ASSERT_NE(HVNGetESCP2Lut3DColor(s), nullptr);
    EXPECT_EQ(HVNGetESCP2Lut3DColor(s)->cells, nullptr);
    // The second entry of the decode table is 256 for every accepted mode.
    EXPECT_EQ(HVNGetESCP2LutDbgDecTable(s)[1], 256u);
    EXPECT_EQ(HVNDeleteESCP2LutSlc(s, mgr), 0);
  }
  EXPECT_EQ(HVNCreateESCP2LutSlcOnlyDbg(p, 4, &h, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2LutSlcOnlyDbg(p, 6, &h, mgr), nullptr);
}

TEST_F(LutSlc, DutyCheckAndAdditionalLut) {
  // Default options give 1, a duty factor of 100 gives 2 and 2048 gives 0. The options keep the
  // 2048 setting for the copy below.
  EXPECT_EQ(HVNCheckESCP2LutSlcDutyFactorParam(options_.duty, DFMODE_ID), 1);
  SetDutyFactor(&options_, 100);
  EXPECT_EQ(HVNCheckESCP2LutSlcDutyFactorParam(options_.duty, DFMODE_ID), 2);
  SetDutyFactor(&options_, 2048);
  EXPECT_EQ(HVNCheckESCP2LutSlcDutyFactorParam(options_.duty, DFMODE_ID), 0);

  HVNESCP2LutSlc* s = Slice(qrtools::lutPresetRgb(5), HVN_LUT_TYPE_3D, 64);
  ASSERT_NE(s, nullptr);
  std::vector<BYTE> bytes{1, 2, 3, 4};
  // Four-byte table {1, 2, 3, 4}; with argument 1 and the current options the slice stores {2, 4,
  // 6, 8} in its own additional table, and the call returns 0.
  const HVNESCP2LutAdditional table{4, bytes.data()};
  EXPECT_EQ(HVN8SetESCP2LutSlcCopyAdditionalLUT(s, &table, 1, &options_, DFMODE_ID, Clr(1), mgr), 0);
  ASSERT_NE(s->color->additional, nullptr);
  EXPECT_EQ(std::vector<BYTE>(s->color->additional->data, s->color->additional->data + 4),
            (std::vector<BYTE>{2, 4, 6, 8}));
  // Argument 2 and a null slice both return 1, the failing result of this call.
  EXPECT_EQ(HVN8SetESCP2LutSlcCopyAdditionalLUT(s, &table, 2, &options_, DFMODE_ID, Clr(1), mgr), 1);
  EXPECT_EQ(HVN8SetESCP2LutSlcCopyAdditionalLUT(nullptr, &table, 1, &options_, DFMODE_ID, Clr(1), mgr), 1);
  // A monochrome-photo slice has no room for one.
  SetDutyFactor(&options_, 1024);
  HVNESCP2LutSlc* photo = Slice(qrtools::lutPresetMonoPhoto({1, 2, 3, 0}), HVN_LUT_TYPE_MNPH, 256, 1, 7);
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(HVN8SetESCP2LutSlcCopyAdditionalLUT(photo, &table, 1, &options_, DFMODE_ID, Clr(1), mgr), 1);
}

}  // namespace
