// The nozzle-line feature modules, the layered halftone, the shift settings
// and the complement data loaders on their own, with values worked out by
// hand.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "microweave/zoth_complement_data.h"
#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_sls.h"
#include "microweave/zoth_ydirectionshift.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class FeatureTest : public ::testing::Test {
 protected:
  void SetUp() override { qrtools::ResetZothAlloc(); }
  void TearDown() override {
    LHT_Free(&lht_, cb());
    SSS_Free(&sss_, cb());
    YDS_Free(&yds_, cb());
    NLM_Free(&nlm_, cb());
    RLS_Free(&rls_, cb());
    EXPECT_EQ(nlm_, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  const ZOTH_CALLBACKS* cb() { return &host_.callbacks; }

  qrtools::ZothHost host_;
  LHT_Data* lht_ = nullptr;
  SSS_Data* sss_ = nullptr;
  YDS_Data* yds_ = nullptr;
  NLM_Data* nlm_ = nullptr;
  RLS_Data* rls_ = nullptr;
};

// ---------------------------------------------------------------------------
// Nozzle-line colour order, the same rule in all three modules.
// ---------------------------------------------------------------------------

struct OrderModules {
  std::function<int(const std::uint8_t*, int)> plain;
  std::function<int(int, int, const std::uint8_t*)> split;
  const std::uint8_t* lines;
  int fewCodes, splitNoColor, splitFew;
};

class ColourOrderTest : public FeatureTest {
 protected:
  // Prepares the three modules with N lines and runs `check` on each.
  void ForEachModule(int lines, const std::function<void(const OrderModules&)>& check) {
    ASSERT_EQ(NLM_Allocate(&nlm_, cb()), 0);
    ASSERT_EQ(RLS_Allocate(&rls_, cb()), 0);
    ASSERT_EQ(YDS_Allocate(&yds_, cb()), 0);
    ASSERT_EQ(NLM_PrepareBeforeLoadingResource(4, lines, 0, nlm_), 0);
    ASSERT_EQ(RLS_PrepareBeforeLoadingModelResource(lines, 0, rls_), 0);
    ASSERT_EQ(YDS_PrepareBeforeLoadingResource(lines, 0, 0, yds_), 0);
    check({[this](const std::uint8_t* c, int t) {
             return NLM_SetEscpColorCodeInOrderOfNozzleLine(c, t, nlm_);
           },
           [this](int c, int m, const std::uint8_t* s) {
             return NLM_SetEscpColorCodeInOrderOfNozzleLineForSplit(c, m, s, nlm_);
           },
           nlm_->lineCodes, 985, 986, 987});
    check({[this](const std::uint8_t* c, int t) {
             return RLS_SetEscpColorCodeInOrderOfNozzleLine(c, t, rls_);
           },
           [this](int c, int m, const std::uint8_t* s) {
             return RLS_SetEscpColorCodeInOrderOfNozzleLineForSplit(c, m, s, rls_);
           },
           rls_->lineCodes, 996, 997, 998});
    check({[this](const std::uint8_t* c, int t) {
             return YDS_SetEscpColorCodeInOrderOfNozzleLine(c, t, yds_);
           },
           [this](int c, int m, const std::uint8_t* s) {
             return YDS_SetEscpColorCodeInOrderOfNozzleLineForSplit(c, m, s, yds_);
           },
           yds_->lineCodes, 1001, 1002, 1003});
  }
};

TEST_F(ColourOrderTest, LineIGetsCodeTMinus1MinusI) {
  // T = 6 codes, N = 4 lines: line 0 takes code 5 (0x15), line 3 code 2.
  const std::uint8_t codes[6] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
  ForEachModule(4, [&](const OrderModules& m) {
    ASSERT_EQ(m.plain(codes, 6), 0);
    EXPECT_EQ(Bytes(m.lines, m.lines + 4), Bytes({0x15, 0x14, 0x13, 0x12}));
    // T = N: fully reversed.
    ASSERT_EQ(m.plain(codes, 4), 0);
    EXPECT_EQ(Bytes(m.lines, m.lines + 4), Bytes({0x13, 0x12, 0x11, 0x10}));
    EXPECT_EQ(m.plain(codes, 3), m.fewCodes);
  });
}

TEST_F(ColourOrderTest, SplitGroupsTakeColoursFromTheLast) {
  // C = 2, m = 2, first head's sub-line codes {a0 a1 | b0 b1}: lines take
  // colour 1 first: b0 b1 a0, and only N = 3 are stored.
  const std::uint8_t split[8] = {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1};
  ForEachModule(3, [&](const OrderModules& m) {
    ASSERT_EQ(m.split(2, 2, split), 0);
    EXPECT_EQ(Bytes(m.lines, m.lines + 3), Bytes({0xB0, 0xB1, 0xA0}));
    EXPECT_EQ(m.split(0, 2, split), m.splitNoColor);
    EXPECT_EQ(m.split(1, 2, split), m.splitFew);  // 1 x 2 sub-lines < 3 lines
  });
  // The y-direction shift works at the sub-line resolution.
  yds_->resolution = 5;
  ASSERT_EQ(YDS_SetEscpColorCodeInOrderOfNozzleLineForSplit(2, 2, split, yds_), 0);
  EXPECT_EQ(yds_->workResolution, 10);
}

TEST_F(ColourOrderTest, NothingToOrderWithoutLines) {
  ForEachModule(0, [&](const OrderModules& m) {
    EXPECT_EQ(m.plain(nullptr, 0), 0);
    EXPECT_EQ(m.split(0, 0, nullptr), 0);
  });
}

// ---------------------------------------------------------------------------
// Nozzle-limited mode.
// ---------------------------------------------------------------------------

class NlmTest : public FeatureTest {
 protected:
  // Four heads; lines 0 and 1 of head kind 1 (codes 0x00 0x01), lines 2 and
  // 3 of kind 2 (codes 0x02 0x04).
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_EQ(NLM_Allocate(&nlm_, cb()), 0);
    ASSERT_EQ(NLM_PrepareBeforeLoadingResource(4, 4, 1, nlm_), 0);
    const std::uint8_t kinds[8] = {1, 0, 1, 0, 2, 0, 2, 0};
    ZOTH_CURSOR at(kinds, sizeof kinds);
    ASSERT_EQ(NLM_LoadHeadKindOfNozzleLine(&at, nlm_), 0);
    EXPECT_EQ(at.pos, 8u);
    const std::uint8_t codes[4] = {0x04, 0x02, 0x01, 0x00};  // reversed into lines
    ASSERT_EQ(NLM_SetEscpColorCodeInOrderOfNozzleLine(codes, 4, nlm_), 0);
  }
};

TEST_F(NlmTest, ChipsZeroAndOneOfFourHeadsShiftByTwo) {
  EXPECT_EQ(nlm_->hasKind2, 1);
  EXPECT_EQ(NLM_IsValid(nlm_), 0);  // no chips yet
  const std::int16_t chips[2] = {0, 1};
  ASSERT_EQ(NLM_SetChipUsed(1, 2, chips, nlm_), 0);
  // s = 4 - 1 - 1 = 2 for both kind-1 lines; the kind-2 lines keep 0.
  EXPECT_EQ(NLM_GetHeadVerticalShiftAmount(0x00, nlm_), 2);
  EXPECT_EQ(NLM_GetHeadVerticalShiftAmount(0x01, nlm_), 2);
  EXPECT_EQ(NLM_GetHeadVerticalShiftAmount(0x02, nlm_), 0);
  EXPECT_EQ(NLM_IsValid(nlm_), 1);
  std::int16_t first = -1;
  std::int16_t last = -1;
  EXPECT_EQ(NLM_GetUseHeadRange(0x01, &first, &last, nlm_), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  // Kind-2 lines have no chips yet: refused, outputs untouched.
  first = last = -1;
  EXPECT_EQ(NLM_GetUseHeadRange(0x04, &first, &last, nlm_), NLM_ERR_NO_CHIPS);
  EXPECT_EQ(first, -1);
  // Kind 2 chip {3}: s = 0; with kind-2 lines the base is the last of them
  // (line 3), so the head-top shift of a kind-1 line is 0 - 2.
  const std::int16_t chip3[1] = {3};
  ASSERT_EQ(NLM_SetChipUsed(2, 1, chip3, nlm_), 0);
  EXPECT_EQ(nlm_->baseLine, 3);
  EXPECT_EQ(NLM_GetBaseHeadVerticalShiftAmount(nlm_), 0);
  EXPECT_EQ(NLM_GetHeadTopShiftAmount(0x00, nlm_), -2);
  EXPECT_EQ(NLM_GetUseHeadRange(0x04, &first, &last, nlm_), 3);
  // A code on no line answers line 0's values.
  EXPECT_EQ(NLM_GetHeadVerticalShiftAmount(0x40, nlm_), 2);
  // An empty list for a kind answers the code again.
  ASSERT_EQ(NLM_SetChipUsed(1, 0, nullptr, nlm_), 0);
  EXPECT_EQ(NLM_GetUseHeadRange(0x00, &first, &last, nlm_), NLM_ERR_NO_CHIPS);
  EXPECT_EQ(NLM_GetHeadVerticalShiftAmount(0x00, nlm_), 0);
}

TEST_F(NlmTest, ChipsOutsideTheHeadsAreRefused) {
  const std::int16_t chip4[1] = {4};
  EXPECT_EQ(NLM_SetChipUsed(1, 1, chip4, nlm_), NLM_ERR_BAD_CHIPS);
  EXPECT_EQ(NLM_SetChipUsed(3, 0, nullptr, nlm_), NLM_ERR_BAD_CHIPS);
  EXPECT_EQ(NLM_SetChipUsed(1, -1, nullptr, nlm_), NLM_ERR_BAD_CHIPS);
  EXPECT_EQ(nlm_->chipsSet, 0);
}

TEST_F(FeatureTest, NlmWithoutHeadKindsStaysInvalid) {
  ASSERT_EQ(NLM_Allocate(&nlm_, cb()), 0);
  ASSERT_EQ(NLM_PrepareBeforeLoadingResource(2, 2, 0, nlm_), 0);
  const std::uint8_t none[1] = {0};
  ZOTH_CURSOR at(none, 0);
  EXPECT_EQ(NLM_LoadHeadKindOfNozzleLine(&at, nlm_), 0);  // nothing read
  const std::int16_t chips[1] = {1};
  ASSERT_EQ(NLM_SetChipUsed(1, 1, chips, nlm_), 0);
  EXPECT_EQ(NLM_IsValid(nlm_), 0);
}

TEST_F(FeatureTest, NlmAllocationCodes) {
  ASSERT_EQ(NLM_Allocate(&nlm_, cb()), 0);
  qrtools::FailZothAllocAfter(1);
  EXPECT_EQ(NLM_PrepareBeforeLoadingResource(2, 2, 1, nlm_), NLM_ERR_KIND_MEMORY);
  NLM_Free(&nlm_, cb());
  qrtools::FailZothAllocAfter(3);
  ASSERT_EQ(NLM_Allocate(&nlm_, cb()), 0);
  EXPECT_EQ(NLM_PrepareBeforeLoadingResource(2, 2, 1, nlm_), NLM_ERR_CODE_MEMORY);
  qrtools::FailZothAllocAfter(1);
  const std::int16_t chips[1] = {1};
  EXPECT_EQ(NLM_SetChipUsed(1, 1, chips, nlm_), NLM_ERR_SHIFT_MEMORY);
  qrtools::FailZothAllocAfter(2);
  EXPECT_EQ(NLM_SetChipUsed(1, 1, chips, nlm_), NLM_ERR_CHIP_MEMORY);
  NLM_Free(&nlm_, cb());
  qrtools::FailZothAllocAfter(1);
  EXPECT_EQ(NLM_Allocate(&nlm_, cb()), NLM_ERR_RECORD_MEMORY);
  EXPECT_EQ(nlm_, nullptr);
}

// ---------------------------------------------------------------------------
// Reactive-liquid switch.
// ---------------------------------------------------------------------------

TEST_F(FeatureTest, RlsDisablesNozzlesOutsideTheTimingsArea) {
  ASSERT_EQ(RLS_Allocate(&rls_, cb()), 0);
  ASSERT_EQ(RLS_PrepareBeforeLoadingModelResource(3, 1, rls_), 0);
  const std::int16_t kinds[3] = {1, 2, 2};
  ASSERT_EQ(RLS_CopyHeadKindOfNozzleLine(kinds, 3, 1, rls_), 0);
  EXPECT_EQ(rls_->kind2Count, 2);
  EXPECT_EQ(rls_->kind2Lines[1], 2);
  const std::uint8_t codes[3] = {0x02, 0x01, 0x00};  // lines 0x00 0x01 0x02
  ASSERT_EQ(RLS_SetEscpColorCodeInOrderOfNozzleLine(codes, 3, rls_), 0);
  RLS_SetArrayOfNozzleAreaOfDischargeTimingExistence(1, rls_);
  // T = 2: timing 1 enables nozzles 0 1 2, timing 2 nozzle 5; a trailing
  // byte stays unread.
  const Bytes data = {2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 1, 0, 5, 0, 0xEE};
  ZOTH_CURSOR at(data.data(), data.size());
  ASSERT_EQ(RLS_LoadNozzleAreaOfEachDischargeTiming(&at, rls_), 0);
  EXPECT_EQ(at.pos, 14u);
  EXPECT_EQ(RLS_IsValid(rls_), 0);
  RLS_SetDischargeTiming(1, rls_);
  EXPECT_EQ(RLS_IsValid(rls_), 1);
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x01, 1, rls_), 0);  // listed
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x01, 3, rls_), 1);  // not listed
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x00, 3, rls_), 0);  // kind-1 line
  RLS_SetDischargeTiming(2, rls_);
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x02, 5, rls_), 0);
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x02, 0, rls_), 1);
  RLS_SetDischargeTiming(3, rls_);
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x02, 0, rls_), 0);  // other timings: 0
}

TEST_F(FeatureTest, RlsWithoutAreasDisablesEveryKind2Nozzle) {
  ASSERT_EQ(RLS_Allocate(&rls_, cb()), 0);
  ASSERT_EQ(RLS_PrepareBeforeLoadingModelResource(1, 1, rls_), 0);
  const std::int16_t kinds[1] = {2};
  ASSERT_EQ(RLS_CopyHeadKindOfNozzleLine(kinds, 1, 1, rls_), 0);
  RLS_SetDischargeTiming(1, rls_);
  EXPECT_EQ(RLS_JudgedDisableNozzleArea(0x00, 0, rls_), 1);
}

TEST_F(FeatureTest, RlsAreaListPastTheDataIsTruncated) {
  ASSERT_EQ(RLS_Allocate(&rls_, cb()), 0);
  RLS_SetArrayOfNozzleAreaOfDischargeTimingExistence(1, rls_);
  const Bytes data = {1, 0, 3, 0, 0, 0};
  ZOTH_CURSOR at(data.data(), data.size());
  EXPECT_EQ(RLS_LoadNozzleAreaOfEachDischargeTiming(&at, rls_), ZOTH_ERR_TRUNCATED);
}

// ---------------------------------------------------------------------------
// Y-direction shift.
// ---------------------------------------------------------------------------

class YdsTest : public FeatureTest {
 protected:
  // Two lines (codes 0x00, 0x01 after reversal), head columns 0 and 1,
  // resolution between nozzles 3.
  void SetUp() override {
    FeatureTest::SetUp();
    ASSERT_EQ(YDS_Allocate(&yds_, cb()), 0);
    ASSERT_EQ(YDS_PrepareBeforeLoadingResource(2, 1, 1, yds_), 0);
    const Bytes data = {3, 0, 0, 0, 1, 0};
    ZOTH_CURSOR at(data.data(), data.size());
    ASSERT_EQ(YDS_LoadResolutionBetweenNozzles(&at, yds_), 0);
    ASSERT_EQ(YDS_LoadHeadColumnOfNozzleLine(&at, yds_), 0);
    const std::uint8_t codes[2] = {0x01, 0x00};
    ASSERT_EQ(YDS_SetEscpColorCodeInOrderOfNozzleLine(codes, 2, yds_), 0);
  }
};

TEST_F(YdsTest, ShiftsFromTheColumnsTables) {
  // Column 0: amounts {10, -10}, divisors {4, 4}; column 1: {7, 1} / {2, 3}.
  // Line 0: 10 x 3 / 4 = 7 (7.5 truncated), -10 x 3 / 4 = -7 (toward zero).
  // Line 1: 7 x 3 / 2 = 10, 1 x 3 / 3 = 1.
  const std::int16_t a0[2] = {10, -10}, a1[2] = {7, 1};
  const std::int16_t d0[2] = {4, 4}, d1[2] = {2, 3};
  const std::int16_t* amounts[2] = {a0, a1};
  const std::int16_t* divisors[2] = {d0, d1};
  EXPECT_EQ(YDS_IsValid(yds_), 0);
  ASSERT_EQ(YDS_SetCorrectionArray(2, 2, amounts, divisors, yds_), 0);
  EXPECT_EQ(YDS_IsValid(yds_), 1);
  EXPECT_EQ(YDS_GetShiftAmount(0x00, 0, yds_), 7);
  EXPECT_EQ(YDS_GetShiftAmount(0x00, 1, yds_), 0xFFF9);  // -7 as unsigned 16 bits
  EXPECT_EQ(YDS_GetShiftAmount(0x01, 0, yds_), 10);
  EXPECT_EQ(YDS_GetShiftAmount(0x01, 1, yds_), 1);
  EXPECT_EQ(YDS_GetShiftAmount(0x01, 2, yds_), 0);   // position 4 of 4
  EXPECT_EQ(YDS_GetShiftAmount(0x00, -1, yds_), 0);  // negative position
  EXPECT_EQ(YDS_GetShiftAmount(0x33, 0, yds_), 7);   // no such line: line 0
  // Same counts again: the tables are kept and refilled.
  std::int16_t** kept = yds_->amounts;
  const std::int16_t a2[2] = {20, 20};
  const std::int16_t* amounts2[2] = {a2, a1};
  ASSERT_EQ(YDS_SetCorrectionArray(2, 2, amounts2, divisors, yds_), 0);
  EXPECT_EQ(yds_->amounts, kept);
  EXPECT_EQ(YDS_GetShiftAmount(0x00, 0, yds_), 15);
  // Fewer entries: the tables are rebuilt.
  ASSERT_EQ(YDS_SetCorrectionArray(2, 1, amounts, divisors, yds_), 0);
  EXPECT_EQ(YDS_GetShiftAmount(0x01, 0, yds_), 10);
  EXPECT_EQ(YDS_GetShiftAmount(0x01, 1, yds_), 0);
}

TEST_F(YdsTest, ZeroDivisorOrMissingColumnIsRefused) {
  const std::int16_t a[2] = {1, 1}, d[2] = {1, 0};
  const std::int16_t* amounts[2] = {a, a};
  const std::int16_t* divisors[2] = {d, d};
  EXPECT_EQ(YDS_SetCorrectionArray(2, 2, amounts, divisors, yds_), YDS_ERR_BAD_TABLE);
  // Line 1 reads column 1: one table is not enough.
  EXPECT_EQ(YDS_SetCorrectionArray(1, 1, amounts, divisors, yds_), YDS_ERR_BAD_TABLE);
  EXPECT_EQ(yds_->correctionSet, 0);
}

TEST_F(FeatureTest, YdsNeedsBothResourceFlags) {
  ASSERT_EQ(YDS_Allocate(&yds_, cb()), 0);
  ASSERT_EQ(YDS_PrepareBeforeLoadingResource(2, 1, 0, yds_), 0);
  EXPECT_EQ(yds_->valid, 0);
}

// ---------------------------------------------------------------------------
// Layered halftone and shift settings.
// ---------------------------------------------------------------------------

class LhtTest : public FeatureTest {
 protected:
  // One virtual nozzle array, L = 3, thresholds {t0 t1 t2}, indexes {7 8 9}.
  void Load(std::int16_t t0, std::int16_t t1, std::int16_t t2, int minor = 3) {
    ASSERT_EQ(LHT_Allocate(&lht_, cb()), 0);
    LHT_SetOnOff(1, lht_);
    LHT_SetVirtualNozzleArrayNum(1, lht_);
    const Bytes data = {3,
                        0,
                        static_cast<std::uint8_t>(t0),
                        static_cast<std::uint8_t>(t0 >> 8),
                        static_cast<std::uint8_t>(t1),
                        static_cast<std::uint8_t>(t1 >> 8),
                        static_cast<std::uint8_t>(t2),
                        static_cast<std::uint8_t>(t2 >> 8),
                        7,
                        0,
                        8,
                        0,
                        9,
                        0,
                        1};
    ZOTH_CURSOR at(data.data(), data.size());
    ASSERT_EQ(LHT_LoadFromResource(&at, 1, minor, lht_), 0);
    EXPECT_EQ(at.pos, minor > 2 ? 15u : 14u);  // the flag byte from the 1.3 form on
  }
};

TEST_F(LhtTest, ThresholdsGiveLayers) {
  Load(0, 100, 200);
  EXPECT_EQ(LHT_GetStackedHTEachNozzleLineFlag(lht_), 1);
  ASSERT_EQ(LHT_CreateLayerArrayOfVirtualNozzleArray(300, lht_), 0);
  const std::int16_t* layer = LHT_GetLayerArrayOfVirtualNozzleArray(0, lht_);
  const std::int16_t* index = LHT_GetHalftoneIndexArrayOfVirtualNozzleArray(0, lht_);
  ASSERT_NE(layer, nullptr);
  for (int n : {0, 99}) EXPECT_EQ(layer[n], 0) << n;
  for (int n : {100, 199}) EXPECT_EQ(layer[n], 1) << n;
  for (int n : {200, 299}) EXPECT_EQ(layer[n], 2) << n;
  EXPECT_EQ(index[99], 7);
  EXPECT_EQ(index[100], 8);
  EXPECT_EQ(index[299], 9);
  EXPECT_EQ(LHT_GetLayerArrayOfVirtualNozzleArray(1, lht_), nullptr);
  EXPECT_EQ(LHT_GetLayerArrayOfVirtualNozzleArray(-1, lht_), nullptr);
  // The same V again keeps the arrays; switched off they refill with 0.
  LHT_SetOnOff(0, lht_);
  ASSERT_EQ(LHT_CreateLayerArrayOfVirtualNozzleArray(300, lht_), 0);
  EXPECT_EQ(LHT_GetLayerArrayOfVirtualNozzleArray(0, lht_), layer);
  EXPECT_EQ(layer[250], 0);
  EXPECT_EQ(index[250], 0);
}

TEST_F(LhtTest, NozzlesBelowTheFirstThresholdAreLayer0) {
  Load(50, 150, 250, 2);
  EXPECT_EQ(LHT_GetStackedHTEachNozzleLineFlag(lht_), 0);  // no flag before 1.3
  ASSERT_EQ(LHT_CreateLayerArrayOfVirtualNozzleArray(200, lht_), 0);
  const std::int16_t* layer = LHT_GetLayerArrayOfVirtualNozzleArray(0, lht_);
  const std::int16_t* index = LHT_GetHalftoneIndexArrayOfVirtualNozzleArray(0, lht_);
  EXPECT_EQ(layer[10], 0);
  EXPECT_EQ(index[10], 7);
  EXPECT_EQ(layer[149], 0);
  EXPECT_EQ(layer[150], 1);
  EXPECT_EQ(layer[199], 1);
}

TEST_F(FeatureTest, LhtOffReadsNothing) {
  ASSERT_EQ(LHT_Allocate(&lht_, cb()), 0);
  const Bytes data = {3, 0};
  ZOTH_CURSOR at(data.data(), data.size());
  ASSERT_EQ(LHT_LoadFromResource(&at, 1, 4, lht_), 0);
  EXPECT_EQ(at.pos, 0u);
}

TEST_F(FeatureTest, LhtBuildFailureIsReported) {
  ASSERT_EQ(LHT_Allocate(&lht_, cb()), 0);
  LHT_SetVirtualNozzleArrayNum(2, lht_);
  qrtools::FailZothAllocAfter(3);
  EXPECT_EQ(LHT_CreateLayerArrayOfVirtualNozzleArray(10, lht_), LHT_ERR_LAYER_MEMORY);
  EXPECT_EQ(LHT_GetLayerArrayOfVirtualNozzleArray(0, lht_), nullptr);
  qrtools::FailZothAllocAfter(0);
  ASSERT_EQ(LHT_CreateLayerArrayOfVirtualNozzleArray(10, lht_), 0);
  EXPECT_NE(LHT_GetLayerArrayOfVirtualNozzleArray(1, lht_), nullptr);
}

TEST_F(FeatureTest, ShiftSettings) {
  ASSERT_EQ(SSS_Allocate(&sss_, cb()), 0);
  SSS_SetOnOff(1, sss_);
  const Bytes data = {0xD0, 0x02, 2, 0, 5, 0, 0xFB, 0xFF};
  ZOTH_CURSOR at(data.data(), data.size());
  ASSERT_EQ(SSS_LoadFromResource(&at, sss_), 0);
  EXPECT_EQ(SSS_GetShiftResolution(sss_), 720);
  EXPECT_EQ(SSS_GetShiftNum(sss_), 2);
  EXPECT_EQ(SSS_GetShift(0, sss_), 5);
  EXPECT_EQ(SSS_GetShift(1, sss_), 0xFFFB);
  EXPECT_EQ(SSS_GetShift(2, sss_), 0);
  EXPECT_EQ(SSS_GetShift(-1, sss_), 0);
}

TEST_F(FeatureTest, ShiftCountBelowOneReadsNoShifts) {
  ASSERT_EQ(SSS_Allocate(&sss_, cb()), 0);
  SSS_SetOnOff(1, sss_);
  const Bytes data = {1, 0, 0xFF, 0xFF, 9, 9};
  ZOTH_CURSOR at(data.data(), data.size());
  ASSERT_EQ(SSS_LoadFromResource(&at, sss_), 0);
  EXPECT_EQ(at.pos, 4u);
  EXPECT_EQ(SSS_GetShift(0, sss_), 0);
}

// ---------------------------------------------------------------------------
// Complement data.
// ---------------------------------------------------------------------------

class ComplementTest : public FeatureTest {
 protected:
  void TearDown() override {
    LNC_FreeResourceMemory(&area_, cb());
    FeatureTest::TearDown();
  }
  LNC_RESOURCE_AREA area_{};
};

TEST_F(ComplementTest, SelectorBlockSizes) {
  // Without the table bit: exactly 4 bytes.
  const Bytes plain = {0, 9, 9, 9, 0xEE};
  ZOTH_CURSOR at(plain.data(), plain.size());
  ASSERT_EQ(LNC_LoadUnitResource(LNC_KIND_CMS, &area_, &at, 1, cb()), 0);
  EXPECT_EQ(at.pos, 4u);
  // With it: 5 + 2 x count bytes.
  const Bytes table = {1, 0, 0, 0, 2, 10, 20, 3, 4, 0xEE};
  ZOTH_CURSOR at2(table.data(), table.size());
  ASSERT_EQ(LNC_LoadUnitResource(LNC_KIND_CMS, &area_, &at2, 0, cb()), 0);
  EXPECT_EQ(at2.pos, 9u);
  EXPECT_EQ(area_.cmsData->types[1], 4);
  // Count 0 with the bit: 946, cursor not advanced.
  const Bytes empty = {1, 0, 0, 0, 0};
  ZOTH_CURSOR at3(empty.data(), empty.size());
  EXPECT_EQ(LNC_LoadUnitResource(LNC_KIND_CMS, &area_, &at3, 1, cb()), CMS_ERR_MEMORY);
  EXPECT_EQ(at3.pos, 0u);
}

TEST_F(ComplementTest, MaskSetWithoutFirstTablesHasNoSecondHeader) {
  // 1.4 form: flags 0 (no POL table), two mask sets: the first with
  // count1 = 0 (no second header), the second with one 1 x 1 table in each
  // half.
  const Bytes data = {0, 0, 0,    0,    2, 3, 0, 3, 0, 0,    1,    0,   1,
                      0, 1, 0x34, 0x12, 1, 0, 1, 0, 1, 0x78, 0x56, 0xEE};
  ZOTH_CURSOR at(data.data(), data.size());
  ASSERT_EQ(LNC_LoadModelResource(LNC_KIND_PMC, &area_, &at, 1, cb()), 0);
  EXPECT_EQ(at.pos, data.size() - 1);
  const PMC_RESOURCE* pmc = area_.pmcData;
  EXPECT_EQ(pmc->maskSets[0].count1, 0);
  EXPECT_EQ(pmc->maskSets[0].tables1, nullptr);
  EXPECT_EQ(pmc->maskSets[1].tables1[0][0], 0x1234);
  EXPECT_EQ(pmc->maskSets[1].tables2[0][0], 0x5678);
  EXPECT_EQ(pmc->polTable, nullptr);
}

TEST_F(ComplementTest, OlderFormHasNoFlagsAndNoRepeat) {
  // No flags word (behaves as flags 1), no mask sets, POL table of 2 columns
  // x width 1 x repeat 1; then the unit block: carry, one unread byte, two
  // kinds.
  const Bytes model = {0, 2, 1, 0, 0xAA, 0xBB};
  ZOTH_CURSOR at(model.data(), model.size());
  ASSERT_EQ(LNC_LoadModelResource(LNC_KIND_PMC, &area_, &at, 0, cb()), 0);
  EXPECT_EQ(at.pos, model.size());
  EXPECT_EQ(area_.pmcData->polRepeat, 1);
  EXPECT_EQ(area_.pmcData->polRows, 1);
  EXPECT_EQ(area_.pmcData->polTable[1], 0xBB);
  const Bytes unit = {1, 0x99, 2, 0, 5, 6};
  ZOTH_CURSOR u(unit.data(), unit.size());
  ASSERT_EQ(LNC_LoadUnitResource(LNC_KIND_PMC, &area_, &u, 0, cb()), 0);
  EXPECT_EQ(u.pos, unit.size());
  EXPECT_EQ(area_.pmcData->carryFlag, 1);
  EXPECT_EQ(area_.pmcData->kindTable[1], 6);
}

TEST_F(ComplementTest, UnitDataNeedsTheModelData) {
  const Bytes unit = {1, 0, 0};
  ZOTH_CURSOR u(unit.data(), unit.size());
  // 949: a code of its own, apart from the work-area allocation failure (952).
  EXPECT_EQ(LNC_LoadUnitResource(LNC_KIND_PMC, &area_, &u, 1, cb()), 949);
  // A kind the loaders do not own reads nothing.
  EXPECT_EQ(LNC_LoadUnitResource(4, &area_, &u, 1, cb()), 0);
  EXPECT_EQ(u.pos, 0u);
}

TEST_F(ComplementTest, TablesPastTheDataAreTruncated) {
  const Bytes data = {0, 0, 0, 0, 1, 2, 0, 2, 0, 1, 1, 0};
  ZOTH_CURSOR at(data.data(), data.size());
  EXPECT_EQ(LNC_LoadModelResource(LNC_KIND_PMC, &area_, &at, 1, cb()), ZOTH_ERR_TRUNCATED);
  EXPECT_EQ(at.pos, 0u);
}

}  // namespace
