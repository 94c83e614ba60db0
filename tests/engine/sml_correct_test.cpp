// SML correction and the SML data manager: the weight-curve helpers on small
// hand-worked tables, the job correction from calibration curves and from
// correction ids, duty factors, the per-line BRS path and the rates read
// back, all in the correction's unsigned 32-bit arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "engine/HVN8ESCP2SmlMgr.h"
#include "tests/engine/sml_fixture.h"

using namespace hvn_test;
using qrtools::Bytes;
using U32 = std::vector<std::uint32_t>;
using Rates = std::vector<std::int32_t>;

namespace {

TEST(SmlCurveTest, InkWeightIsTheWeightedRateSum) {
  Rates rates = {100, 200};
  const HVNESCP2SmlDataEveryColor rec{1, 2, {2, 5, 0, 0, 0, 0}, rates.data()};
  std::uint32_t table[1] = {};
  const std::int32_t unit[6] = {65536, 65536, 65536, 65536, 65536, 65536};
  hvn_sml::MakeInkWeightTable(table, rec, unit);
  EXPECT_EQ(table[0], 1200u);  // (256 x (2 x 100 + 5 x 200) + 128) >> 8
  const std::int32_t half[6] = {0x8000, 0x8000, 0, 0, 0, 0};
  hvn_sml::MakeInkWeightTable(table, rec, half);
  EXPECT_EQ(table[0], 600u);   // (128 x 1200 + 128) >> 8
}

TEST(SmlCurveTest, PositionShiftSpansSixteenBits) {
  EXPECT_EQ(hvn_sml::PositionShift(256), 8);
  EXPECT_EQ(hvn_sml::PositionShift(512), 7);
  EXPECT_EQ(hvn_sml::PositionShift(4), 14);
  EXPECT_EQ(hvn_sml::PositionShift(1), 16);
}

TEST(SmlCurveTest, SmlIndexSearchesFromTheHint) {
  const U32 t = {0, 10, 20, 30};  // s = 14
  struct Case {
    std::uint32_t v;
    std::int32_t hint;
    std::uint32_t want;
  };
  const Case cases[] = {
      {15, 0, 24576},    // 2 << 14 - (5 << 14) / 10 = 1.5 x 2^14
      {40, 0, 3u << 14}, // upward search ends at the last entry, no extrapolation
      {0, 2, 0},         // downward from 2: no entry below 0
      {10, 2, 1u << 14}, // downward: t[0] < 10 <= t[1]
      {25, 1, 40960},    // upward from 1: 3 << 14 - (5 << 14) / 10
      {40, 3, 3u << 14}, // extrapolation, but a four-entry table has no slope
      {-1u, -1, 3u << 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hvn_sml::GetSmlIndex(t.data(), 4, c.v, c.hint), c.want) << c.v << " " << c.hint;
  }
}

TEST(SmlCurveTest, SlopeAndExtrapolationPastTheTable) {
  // A line of slope 3 per entry over 16 entries: slope 8 x 3 = 24.
  U32 line(16);
  for (int i = 0; i < 16; ++i) line[i] = 3u * i;
  EXPECT_EQ(hvn_sml::GetSlope(line.data(), 16), 24u);
  // A final run of equal values is stepped over: the slope is measured
  // where the line ends.
  U32 flat = line;
  flat.insert(flat.end(), 4, 45u);
  EXPECT_EQ(hvn_sml::GetSlope(flat.data(), 20), 24u);
  // All equal: the walk stops at entry 8 and finds no rise.
  const U32 level(12, 7u);
  EXPECT_EQ(hvn_sml::GetSlope(level.data(), 12), 0u);
  EXPECT_EQ(hvn_sml::GetSlope(line.data(), 8), 0u);  // too short to measure
  // s = 12 for 16 entries. Position 17.5 lies 2.5 entries past the last:
  // (2 x 24 >> 3) + ((2048 x 24) >> 15) + 45 = 6 + 1 + 45.
  EXPECT_EQ(hvn_sml::Interpolation(line.data(), 16, (17 << 12) + 2048), 52u);
  // Inverse: value 51 from hint 15 extrapolates: d = 48, q = 2, r = 0.
  EXPECT_EQ(hvn_sml::GetSmlIndex(line.data(), 16, 51, 15), 17u << 12);
  EXPECT_EQ(hvn_sml::GetSmlIndex(level.data(), 12, 9, 11), 11u << 12);  // slope 0
}

TEST(SmlCurveTest, InterpolationInsideAndBelowTheTable) {
  const U32 t = {0, 10, 20, 30};
  EXPECT_EQ(hvn_sml::Interpolation(t.data(), 4, -1), 0u);
  // 10 + ((8192 x 10 + 8192) >> 14) = 15
  EXPECT_EQ(hvn_sml::Interpolation(t.data(), 4, (1 << 14) + 8192), 15u);
  EXPECT_EQ(hvn_sml::Interpolation(t.data(), 4, 3 << 14), 30u);
}

// A manager over the SML preset of C M Y K, three kinds each.
class SmlMgrTest : public SmlFixture {
 protected:
  void SetUp() override {
    SmlFixture::SetUp();
    clr = HVNCreateClrMgr(1, 2, 0, mgr);
    ASSERT_NE(clr, nullptr);
    smlRes = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 3));
    sml = Sml(smlRes);
    ASSERT_NE(sml, nullptr);
    halftone.inkSet = 1;
    halftone.dotMode = 2;
    callbacks.strncmp = StrNCmp;
  }
  HVNESCP2SmlDataMgr* Make(const HVNSmlMgrBlobs& blobs = {}, const HVNCfgResParser* cfg = nullptr,
                           const HVNRateResParser* rate = nullptr) {
    const HVNSmlMgrSources src{sml, cfg, rate, "MW1", "CMYK"};
    code = -1;
    return HVNCreateESCP2SmlDataMgr(src, 0, 0, &halftone, blobs, &callbacks, clr, mgr, &code);
  }
  HVNClrMgr* clr = nullptr;
  Bytes smlRes;
  HVNSmlResParser* sml = nullptr;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
  std::int32_t code = -1;
};

TEST_F(SmlMgrTest, UncorrectedJobGivesBackTheResourceRates) {
  HVNESCP2SmlDataMgr* m = Make();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(m->mnph, nullptr);
  // U[g] = 10 r0 + 20 r1 + 30 r2 with rk = (16 g + k) / 3.
  const HVNESCP2SmlCorrectData* c = m->crct;
  EXPECT_EQ(c->table[0][0][3], 960u);   // g = 3: rates 16, 16, 16
  EXPECT_EQ(c->table[0][0][255], 81600u);  // 60 x 1360
  EXPECT_EQ(c->source[0], 2);
  EXPECT_EQ(c->target[0], 2);
  EXPECT_EQ(c->source[4], 0);
  ASSERT_EQ(HVNPrepareEveryLineCorrection(m), 0);
  Rates out(256 * 3);
  ASSERT_EQ(HVNGetSDMSmlTable(m, out.data(), 2), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), m->sml->color[1].rate));
  std::int32_t index[256];
  ASSERT_EQ(HVNGetSDMSmlIndexTable(m, index, 2), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(index[i], i << 8) << i;
  EXPECT_EQ(HVNGetSDMSmlTable(m, out.data(), 9), 1);  // not an output colour
  EXPECT_EQ(HVNDeleteESCP2SmlDataMgr(m, mgr), 0);
  EXPECT_EQ(HVNDeleteESCP2SmlDataMgr(nullptr, mgr), 6611);
}

TEST_F(SmlMgrTest, DutyFactorsScaleTheJobWeights) {
  HVNESCP2SmlDataMgr* m = Make();
  ASSERT_NE(m, nullptr);
  const std::int32_t duty[12] = {1024, 2048, 1024, 1024, 1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(HVNExecMultyDutyFactor(m, duty), 0);
  EXPECT_EQ(m->crct->table[0][1][3], 960u);   // (4 x 960 + 0 + 2) >> 2
  EXPECT_EQ(m->crct->table[1][1][3], 1920u);  // (8 x 960 + 2) >> 2
  // Magenta's gradation 3 now weighs what gradation 6 weighed: its rates.
  ASSERT_EQ(HVNPrepareEveryLineCorrection(m), 0);
  Rates out(256 * 3);
  ASSERT_EQ(HVNGetSDMSmlTable(m, out.data(), 2), 0);
  EXPECT_EQ(Rates(out.begin() + 9, out.begin() + 12), (Rates{32, 32, 32}));
  EXPECT_EQ(HVNExecMultyDutyFactor(m, nullptr), 1);
  EXPECT_EQ(HVN8CheckESCP2SmlMDFParam(nullptr, clr), 0);
  std::int32_t limit[12] = {4096, 4096, 4096, 4096, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(HVN8CheckESCP2SmlMDFParam(limit, clr), 0);
  limit[3] = 4097;
  EXPECT_EQ(HVN8CheckESCP2SmlMDFParam(limit, clr), 1);
  limit[3] = -1;  // taken unsigned
  EXPECT_EQ(HVN8CheckESCP2SmlMDFParam(limit, clr), 1);
}

TEST_F(SmlMgrTest, BrsOncePerLine) {
  HVNESCP2SmlDataMgr* m = Make();
  ASSERT_NE(m, nullptr);
  U32 identity(256);
  for (int k = 0; k < 256; ++k) identity[k] = static_cast<std::uint32_t>(k) << 8;
  EXPECT_EQ(HVNExecBrs(m, identity.data(), 1), 1);  // not prepared: source J, target J
  ASSERT_EQ(HVNPrepareEveryLineCorrection(m), 0);
  ASSERT_EQ(HVNExecBrs(m, identity.data(), 1), 0);
  EXPECT_EQ(m->crct->source[0], 3);
  for (int g = 0; g < 256; ++g) ASSERT_EQ(m->crct->table[0][2][g], m->crct->table[0][0][g]);
  EXPECT_EQ(HVNExecBrs(m, identity.data(), 1), 1);  // a second time on the line
  // A curve that halves every position: L[6] = U[3].
  U32 half(256);
  for (int k = 0; k < 256; ++k) half[k] = static_cast<std::uint32_t>(k) << 7;
  ASSERT_EQ(HVNPrepareEveryLineCorrection(m), 0);
  ASSERT_EQ(HVNExecBrs(m, half.data(), 1), 0);
  EXPECT_EQ(m->crct->table[0][2][6], 960u);
  EXPECT_EQ(m->crct->table[0][1][6], 1920u);  // J untouched
}

TEST_F(SmlMgrTest, CalibrationCurvesCorrectTheJob) {
  // Cyan's curve halves the position (stored 8 k, so k << 7 once scaled);
  // magenta has the identity; yellow and black have no curve.
  qrtools::CalibCurve halfCurve = qrtools::IdentityCalibCurve(1);
  for (int k = 0; k < 256; ++k) halfCurve.values[k] = 8 * k;
  const Bytes calib = qrtools::BuildCalibBlob({halfCurve, qrtools::IdentityCalibCurve(2)});
  HVNESCP2SmlDataMgr* m = Make({calib.data(), SizeOf(calib), nullptr, 0});
  ASSERT_NE(m, nullptr);
  const HVNESCP2SmlCorrectData* c = m->crct;
  EXPECT_EQ(c->table[0][1][6], 960u);          // U at position 3
  // Halfway between U[3] = 960 and U[4] = 210 + 420 + 660 = 1290:
  // 960 + ((128 x 330 + 128) >> 8).
  EXPECT_EQ(c->table[0][1][7], 1125u);
  EXPECT_EQ(c->table[1][1][200], c->table[1][0][200]);
  EXPECT_EQ(c->table[3][1][200], c->table[3][0][200]);

  Bytes bad = calib;
  bad[8] = 0;  // version
  HVNSetErrorInfo(0);
  EXPECT_EQ(Make({bad.data(), SizeOf(bad), nullptr, 0}), nullptr);
  EXPECT_EQ(code, 6601);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5251);
}

class SmlIdCorrectionTest : public SmlMgrTest {
 protected:
  void SetUp() override {
    SmlMgrTest::SetUp();
    cfgRes = qrtools::BuildCfgResource(qrtools::CfgPreset());  // row r -> id position r
    cfg = Cfg(cfgRes);
    ASSERT_NE(cfg, nullptr);
  }
  // Every kind of every colour gets the flat line y: factor 32768 + 256 y.
  void Flat(int y) {
    qrtools::RateResourceDesc desc = qrtools::RatePreset({1, 2, 3, 0}, 3);
    for (auto& rec : desc.records) {
      for (auto& p : rec.points) p = qrtools::RateTwoPoint{0, y, 255, y};
    }
    rateRes = qrtools::BuildRateResource(desc);
    rate = Rate(rateRes);
    ASSERT_NE(rate, nullptr);
  }
  HVNESCP2SmlDataMgr* WithIds(const std::vector<int>& ids, bool wide = false) {
    idBlob = qrtools::BuildPrinterIdBlob(ids, wide);
    return Make({nullptr, 0, idBlob.data(), SizeOf(idBlob)}, cfg, rate);
  }
  Bytes cfgRes, rateRes, idBlob;
  HVNCfgResParser* cfg = nullptr;
  HVNRateResParser* rate = nullptr;
};

TEST_F(SmlIdCorrectionTest, FactorsAreClampedToHalfAndOneAndAHalf) {
  const std::vector<int> ids(12, 3);
  // y = -50: 32768 - 12800 = 19968, raised to 0x8000: J = (128 x 81600 + 128) >> 8.
  Flat(-50);
  HVNESCP2SmlDataMgr* low = WithIds(ids);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->crct->table[2][1][255], 40800u);
  // y = 340: 119808, lowered to 0x17F00 = 98048: (383 x 81600 + 128) >> 8.
  Flat(340);
  HVNESCP2SmlDataMgr* high = WithIds(ids);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->crct->table[2][1][255], (383u * 81600u + 128u) >> 8);
}

TEST_F(SmlIdCorrectionTest, IdsThatChangeNothing) {
  Flat(-50);
  HVNESCP2SmlDataMgr* zero = WithIds(std::vector<int>(12, 0));  // all zero: no correction
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->crct->table[2][1][255], 81600u);
  // A calibration blob wins over the ids.
  idBlob = qrtools::BuildPrinterIdBlob(std::vector<int>(12, 3));
  const Bytes calib = qrtools::BuildCalibBlob({qrtools::IdentityCalibCurve(9)});
  HVNESCP2SmlDataMgr* calibrated =
      Make({calib.data(), SizeOf(calib), idBlob.data(), SizeOf(idBlob)}, cfg, rate);
  ASSERT_NE(calibrated, nullptr);
  EXPECT_EQ(calibrated->crct->table[2][1][255], 81600u);
}

TEST_F(SmlIdCorrectionTest, IdFaultsRefuseTheJob) {
  Flat(0);
  HVNSetErrorInfo(0);
  EXPECT_EQ(WithIds({1, 2, 3}), nullptr);  // rows reach position 11 of 3 ids
  EXPECT_EQ(code, 6601);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6851);
  HVNSetErrorInfo(0);
  // More than 254 ids fit only the wide form; one-byte positions cannot name them.
  EXPECT_EQ(WithIds(std::vector<int>(255, 1), true), nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6857);
  HVNSetErrorInfo(0);
  EXPECT_EQ(WithIds({}), nullptr);  // count 1
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5351);
}

TEST_F(SmlMgrTest, BuildOutcomes) {
  const HVNSmlMgrSources none{nullptr, nullptr, nullptr, "MW1", "CMYK"};
  EXPECT_EQ(HVNCreateESCP2SmlDataMgr(none, 0, 0, &halftone, {}, &callbacks, clr, mgr, &code),
            nullptr);
  EXPECT_EQ(code, 0);  // the intent has no such SML
  const HVNSmlMgrSources src{sml, nullptr, nullptr, "MW1", "CMYK"};
  EXPECT_EQ(HVNCreateESCP2SmlDataMgr(src, -1, 0, &halftone, {}, &callbacks, clr, mgr, &code),
            nullptr);
  EXPECT_EQ(code, 6601);
  EXPECT_EQ(HVNCreateESCP2SmlDataMgr(src, 512, 0, &halftone, {}, &callbacks, clr, mgr, &code),
            nullptr);
  EXPECT_EQ(code, 6601);
  HVNSetErrorInfo(0);
  halftone.docType = 7;
  HVNESCP2SmlDataMgr* photo = Make();
  ASSERT_NE(photo, nullptr);
  ASSERT_NE(photo->mnph, nullptr);
  EXPECT_EQ(HVNGetSDMOrgMNPHSmlTable(photo), photo->mnph);
  EXPECT_EQ(photo->mnph->color[0].gradationNum, 65535);
  HVNESCP2SmlDataEveryColor rec{};
  ASSERT_EQ(HVNCopySDMSmlDataEveryColor(photo, &rec, 0, mgr), 0);
  ASSERT_EQ(HVNExpandMNPHDrtSml(photo, &rec, 0), 0);
  // Cyan gradation 1 -> 2 (rates 5 -> 10 for kind 0): step 128 is 5 + (5 x 128 + 128) / 256.
  EXPECT_EQ(photo->mnph->color[0].rate[(256 + 128) * 3], 8);
  HVNESCP2SmlDataEveryColor copy{};
  ASSERT_EQ(HVNCopySDMSmlMNPHDataEveryColor(photo, &copy, 0, mgr), 0);
  EXPECT_EQ(copy.gradationNum, 65535);
  EXPECT_EQ(HVNExpandESCP2SmlMgrMNPHDotRate(photo, clr, mgr), 1);  // 65535 rows: not 256 or 512
  EXPECT_EQ(HVNCheckSDMCoordinationSml(photo, photo), 0);
  EXPECT_EQ(HVNGetSDMOrgSmlTable(nullptr), nullptr);
}

TEST_F(SmlMgrTest, LutMergeThroughTheManager) {
  halftone.docType = 7;
  const HVNSmlMgrSources src{sml, nullptr, nullptr, "MW1", "CMYK"};
  HVNESCP2SmlDataMgr* m =
      HVNCreateESCP2SmlDataMgr(src, 0, 1, &halftone, {}, &callbacks, clr, mgr, &code);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mnph->color[1].gradationNum, 256);
  EXPECT_EQ(m->mnph->capacity[1], 512u * 3);
  // Two LUT colours; colour 1's entry at level i is gradation 255 - i, no fraction.
  std::vector<DWORD> values(512, 0);
  for (int i = 0; i < 256; ++i) values[i * 2 + 1] = static_cast<DWORD>(255 - i) << 8;
  const HVNESCP2LutMNPHData lut{values.data(), 256};
  HVNESCP2SmlDataEveryColor rec{};
  ASSERT_EQ(HVNCopySDMSmlDataEveryColor(m, &rec, 1, mgr), 0);
  ASSERT_EQ(HVNMergeLutInSml(m, &rec, &lut, 1, 2, 1), 0);
  const std::int32_t* out = m->mnph->color[1].rate;
  EXPECT_TRUE(std::equal(out, out + 3, rec.rate + 255 * 3));  // level 0 takes gradation 255
  EXPECT_TRUE(std::equal(out + 255 * 3, out + 256 * 3, rec.rate));
  EXPECT_EQ(HVNMergeLutInSml(m, &rec, nullptr, 1, 2, 1), 1);
  EXPECT_EQ(HVNMergeLutInSml(m, &rec, &lut, 1, 2, 2), 1);  // position outside two colours
}

class SmlUpperValueTest : public SmlFixture {
 protected:
  // Black alone with one kind of weight 1 and rates 0, 100, 200, 300: the
  // weight curve U equals the rates (s = 14 for four gradations).
  void SetUp() override {
    SmlFixture::SetUp();
    clr = HVNCreateClrMgr(0, 1, 0, mgr);
    ASSERT_NE(clr, nullptr);
    qrtools::SmlResourceDesc desc;
    desc.gradations = 4;
    qrtools::SmlColorDesc c;
    c.code = 0;
    c.storedWeights = {10};
    c.rates = {{0, 100, 200, 300}};
    desc.colors.push_back(c);
    res = qrtools::BuildSmlResource(desc);
    const HVNSmlMgrSources src{Sml(res), nullptr, nullptr, "", ""};
    callbacks.strncmp = StrNCmp;
    m = HVNCreateESCP2SmlDataMgr(src, 0, 0, &halftone, {}, &callbacks, clr, mgr, nullptr);
    ASSERT_NE(m, nullptr);
  }
  // Sets the corrected weights; the corrected rates at gradations 1 and 2 are
  // then these weights (U is the identity of the rates, rounded halfway up).
  std::int32_t Upper(std::vector<std::uint32_t> j, std::int32_t upper) {
    std::copy(j.begin(), j.end(), m->crct->table[0][1]);
    return HVNCalibPatternDitherUpperValue(m, upper, 0, 0, clr, mgr);
  }
  HVNClrMgr* clr = nullptr;
  Bytes res;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
  HVNESCP2SmlDataMgr* m = nullptr;
};

TEST_F(SmlUpperValueTest, NearestCorrectedGradation) {
  // S = 100 (gradation 1). Totals 0, 90, 120: 120 - 100 > 100 - 90 -> 1.
  EXPECT_EQ(Upper({0, 90, 120, 300}, 1), 1);
  // Totals 0, 80, 110: up 10 is not greater than down 20 -> 2.
  EXPECT_EQ(Upper({0, 80, 110, 300}, 1), 2);
  // Totals 0, 80, 120: a tie goes up -> 2.
  EXPECT_EQ(Upper({0, 80, 120, 300}, 1), 2);
  EXPECT_EQ(Upper({0, 100, 200, 300}, 1), 1);  // exact
  // Gradation 0 already weighs 250 > 2 S: the answer would be -1, clamped.
  EXPECT_EQ(Upper({250, 260, 270, 300}, 1), 0);
  EXPECT_EQ(Upper({0, 10, 20, 30}, 3), 3);  // never reached: the last gradation
  EXPECT_EQ(Upper({0, 100, 200, 300}, 4), -1);
  EXPECT_EQ(HVNCalibPatternDitherUpperValue(nullptr, 1, 0, 0, clr, mgr), -1);
}


// Black alone with one kind of weight 1 and rates 4 g: the weight curve U
// is 4 g too, at 256 or 512 gradations.
class SmlLinearTest : public SmlFixture {
 protected:
  HVNESCP2SmlDataMgr* Make(int gradations, const Bytes& calib = {}) {
    clr = HVNCreateClrMgr(0, 1, 0, mgr);
    if (clr == nullptr) return nullptr;
    qrtools::SmlResourceDesc desc;
    desc.gradations = gradations;
    qrtools::SmlColorDesc c;
    c.code = 0;
    c.storedWeights = {10};
    std::vector<int> rates(gradations);
    for (int g = 0; g < gradations; ++g) rates[g] = 4 * g;
    c.rates = {rates};
    desc.colors.push_back(c);
    res.push_back(qrtools::BuildSmlResource(desc));
    const HVNSmlMgrSources src{Sml(res.back()), nullptr, nullptr, "", ""};
    callbacks.strncmp = StrNCmp;
    const HVNSmlMgrBlobs blobs{calib.empty() ? nullptr : calib.data(), SizeOf(calib), nullptr, 0};
    return HVNCreateESCP2SmlDataMgr(src, 0, 0, &halftone, blobs, &callbacks, clr, mgr, nullptr);
  }
  HVNClrMgr* clr = nullptr;
  std::vector<Bytes> res;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
};

// 512 gradations: gradation k takes the mean of curve entries k / 2 and
// (k + 1) / 2, and the last gradation repeats the one before. The curve
// stores 8 k, position k << 7 once scaled: gradation k of the 512, so even
// gradations 2 m land on U[m] = 4 m and odd ones half way between U[m] and
// U[m + 1], 4 m + ((64 x 4 + 64) >> 7) = 4 m + 2: J[k] = 2 k up to 510.
TEST_F(SmlLinearTest, CalibrationOfFiveHundredTwelveGradations) {
  qrtools::CalibCurve curve = qrtools::IdentityCalibCurve(0);
  for (int k = 0; k < 256; ++k) curve.values[k] = 8 * k;
  HVNESCP2SmlDataMgr* m = Make(512, qrtools::BuildCalibBlob({curve}));
  ASSERT_NE(m, nullptr);
  const std::uint32_t* j = m->crct->table[0][1];
  struct Case {
    int k;
    std::uint32_t want;
  } cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {301, 602}, {509, 1018}, {510, 1020}, {511, 1020}};
  for (const Case& c : cases) EXPECT_EQ(j[c.k], c.want) << c.k;
  EXPECT_EQ(m->crct->table[0][0][511], 2044u);  // U is left alone
  // The rates read back follow J: gradation i sits at position i / 2 of U,
  // (64 x 4 (m + 1) + 64 x 4 m + 64) >> 7 = 4 m + 2 for i = 2 m + 1.
  ASSERT_EQ(HVNPrepareEveryLineCorrection(m), 0);
  Rates out(512);
  ASSERT_EQ(HVNGetSDMSmlTable(m, out.data(), 0), 0);
  for (const Case& c : cases) EXPECT_EQ(out[c.k], static_cast<int>(c.want)) << c.k;
  // The index table takes every second gradation: J[2 i] = 4 i = U[i],
  // position i << 7.
  std::int32_t index[256];
  ASSERT_EQ(HVNGetSDMSmlIndexTable(m, index, 0), 0);
  for (int i : {0, 1, 100, 200, 255}) EXPECT_EQ(index[i], i << 7) << i;
}

// The index table stops at position 255 << 8: with the weights doubled by a
// duty factor of 2048 (J = (8 x 4 g + 2) >> 2 = 8 g), input i finds U at
// 2 i up to i = 127 (254 << 8, kept); i = 128 passes U[255] = 1020 and the
// upward search ends at 255 << 8; from i = 129 on the search extrapolates
// with the slope ((1020 - 988) + 6 (1020 - 1004) + 32 (1020 - 1012)) / 12 =
// 32, e.g. 1032: (255 + 96 / 32) << 8 = 258 << 8, which the table caps.
TEST_F(SmlLinearTest, IndexTableCapsPastTheLastGradation) {
  HVNESCP2SmlDataMgr* m = Make(256);
  ASSERT_NE(m, nullptr);
  const std::int32_t duty[12] = {2048};
  ASSERT_EQ(HVNExecMultyDutyFactor(m, duty), 0);
  ASSERT_EQ(m->crct->table[0][1][129], 1032u);
  std::int32_t index[256];
  ASSERT_EQ(HVNGetSDMSmlIndexTable(m, index, 0), 0);
  struct Case {
    int i;
    std::int32_t want;
  } cases[] = {{0, 0}, {1, 512}, {64, 128 << 8}, {127, 254 << 8}, {128, 255 << 8},
               {129, 255 << 8}, {200, 255 << 8}, {255, 255 << 8}};
  for (const Case& c : cases) EXPECT_EQ(index[c.i], c.want) << c.i;
  // Just past the last gradation: J[254] = U[255] gives 255 << 8 and hint
  // 255; J[255] = 1022 extrapolates to (255 << 8) + (16 << 8) / 32 = 65408,
  // still gradation 255, and is capped all the same.
  std::uint32_t* j = m->crct->table[0][1];
  for (int g = 0; g < 254; ++g) j[g] = 4u * g;
  j[254] = 1020;
  j[255] = 1022;
  ASSERT_EQ(HVNGetSDMSmlIndexTable(m, index, 0), 0);
  EXPECT_EQ(index[253], 253 << 8);
  EXPECT_EQ(index[254], 255 << 8);
  EXPECT_EQ(index[255], 255 << 8);
}

}  // namespace
