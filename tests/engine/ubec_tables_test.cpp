// Block-coded decoder tables: one colour's tables, and every colour's from the
// job's dither, dot-size and LUT records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "engine/HVN8ESCP2UBEC.h"
#include "engine/HVN8LutParse.h"
#include "tests/engine/dither_fixture.h"
#include "tools/lib/engine_host.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/sml_resources.h"

using namespace hvn_test;

namespace {

// Double-gamma pair with linear amount 256 v for ink value v: the mean of two
// level codes a and b then encodes to ceil((a + b) / 2).
struct LinearGamma {
  LinearGamma() {
    for (DWORD v = 0; v < 256; ++v) decode[v] = 256 * v;
    for (DWORD i = 0; i < 257; ++i) encode[i] = 32 * i;
  }
  DWORD decode[256];
  DWORD encode[257];
};

// One-kind or three-kind record of 256 gradations from a rate function.
struct Sml {
  Sml(int kinds, int (*rate)(int g, int kind)) {
    for (int g = 0; g < 256; ++g) {
      for (int k = 0; k < kinds; ++k) rates.push_back(rate(g, k));
    }
    rec = HVNESCP2SmlDataEveryColor{256, kinds, {1, 2, 3}, rates.data()};
  }
  std::vector<std::int32_t> rates;
  HVNESCP2SmlDataEveryColor rec;
};

// A block-coded record of one 4 x 2 block with the given rank-ordered
// thresholds and cell ranks.
struct OneBlock {
  OneBlock(std::vector<std::int32_t> t, std::vector<std::int32_t> r)
      : thresh(std::move(t)), order(std::move(r)) {
    info = HVNESCP2UBECSingleInfo{4, 2, 1, 1, 0, 0, thresh.data(), order.data()};
  }
  std::vector<std::int32_t> thresh;
  std::vector<std::int32_t> order;
  HVNESCP2UBECSingleInfo info;
};

class UbecTablesTest : public EngineMemFixture<> {
 protected:
  void TearDown() override {
    HVNSetErrorInfo(0);
    EngineMemFixture<>::TearDown();
  }
  LinearGamma gamma;
};

TEST_F(UbecTablesTest, PostDecodePatterns) {
  std::vector<std::uint32_t> post(256, 0xDEAD);
  std::vector<std::int32_t> cube(9 * 9 * 9, -1);
  EXPECT_EQ(CreatePostDecodeTable(post.data(), 256, cube.data(), 8), 165);
  // Patterns before j = 1: sum over k of (9 - k) = 45; then (1, 0, s) for
  // s = 0..7 are 8 more, so (1, 1, 0) is 53 and (1, 1, 1) is 54: ranks 0, 1,
  // 2 large, medium, small = 3 | 2 << 2 | 1 << 4 = 27.
  EXPECT_EQ(cube[(1 * 9 + 1) * 9 + 1], 54);
  EXPECT_EQ(post[54], 27u);
  EXPECT_EQ(post[0], 0u);
  EXPECT_EQ(cube[8], 8);  // (0, 0, 8): eight small dots
  EXPECT_EQ(post[8], 0x5555u);
  EXPECT_EQ(post[164], 0xFFFFu);  // (8, 0, 0), the last pattern
  EXPECT_EQ(post[165], 0u);
  EXPECT_EQ(post[255], 0u);
  std::vector<std::uint32_t> big(1024, 1);
  std::vector<std::int32_t> cube16(17 * 17 * 17, -1);
  EXPECT_EQ(CreatePostDecodeTable(big.data(), 1024, cube16.data(), 16), 969);
  EXPECT_EQ(big[968], 0xFFFFFFFFu);
  EXPECT_EQ(big[969], 0u);
}

TEST_F(UbecTablesTest, OrderEntryPacksRanks) {
  // Ranks 7 0 1 2 3 4 5 6 in 3 bits each: 7 | 0 << 3 | 1 << 6 | ... | 6 << 21
  // = 0xD63447, stored low byte first.
  const std::int32_t ranks[8] = {7, 0, 1, 2, 3, 4, 5, 6};
  std::uint8_t order[8];
  CreateOrderTable(order, ranks, 1, 8);
  EXPECT_EQ(std::vector<std::uint8_t>(order, order + 8),
            (std::vector<std::uint8_t>{0x47, 0x34, 0xD6, 0, 0, 0, 0, 0}));
  // 16 cells: ranks 15, 14, ... 0 in 4 bits: 0x0123456789ABCDEF.
  std::int32_t r16[16];
  for (int e = 0; e < 16; ++e) r16[e] = 15 - e;
  std::uint8_t o16[8];
  CreateOrderTable(o16, r16, 1, 16);
  EXPECT_EQ(std::vector<std::uint8_t>(o16, o16 + 8),
            (std::vector<std::uint8_t>{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
}

TEST_F(UbecTablesTest, OneKindSteps) {
  // T[0] = 100, T[1] = 300, the rest out of reach. The rate passes T[0] at
  // level 10 and T[1] at level 12: steps (9, s = 1) and (11, s = 2); pattern
  // (0, 0, s) is number s. The terminator repeats the last pattern.
  OneBlock b({100, 300, 4090, 4090, 4090, 4090, 4090, 4090}, {0, 1, 2, 3, 4, 5, 6, 7});
  Sml sml(1, [](int g, int) { return g < 10 ? 50 : g < 12 ? 200 : 400; });
  HVNESCP2UBECData* d =
      HVNCreateESCP2UBECColorData(&b.info, &sml.rec, gamma.encode, gamma.decode, 1, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->codeCount, 32);
  EXPECT_EQ(d->postDecodeNum, 256);
  EXPECT_EQ(std::vector<std::uint8_t>(d->encode, d->encode + 5),
            (std::vector<std::uint8_t>{9, 11, 0xFF, 0, 0}));
  EXPECT_EQ(std::vector<std::uint16_t>(d->preDecode, d->preDecode + 4),
            (std::vector<std::uint16_t>{1, 2, 2, 0}));
  EXPECT_EQ(d->order[0], 0x88);  // ranks 0 1 2 .. in 3 bits: 0 | 1 << 3 | 2 << 6 = 0x88
  EXPECT_EQ(HVNDeleteESCP2UBECColorData(d, mgr), 0);
}

TEST_F(UbecTablesTest, ThreeKindSteps) {
  // Thresholds 0, 500, ... 3500. Level 1: rates 600 / 0 / 0 pass T[0], T[1]:
  // (0, 0, 2) = pattern 2. Level 2: 600 / 600 / 0: (0, 2, 0) = pattern 9 +
  // 8 = 17 (k = 1 starts at 9, k = 2 at 9 + 8), key 64 > 2. Level 3: 1100 /
  // 600 / 600: (2, 0, 1), key 2049; patterns before j = 2: 45 + 36 = 81,
  // then (2, 0, 1) = 82. Level 4 repeats level 3's counts: no step.
  OneBlock b({0, 500, 1000, 1500, 2000, 2500, 3000, 3500}, {0, 1, 2, 3, 4, 5, 6, 7});
  Sml sml(3, [](int g, int k) {
    static const int r[5][3] = {
        {0, 0, 0}, {600, 0, 0}, {600, 600, 0}, {1100, 600, 600}, {1100, 600, 600}};
    return r[g < 4 ? g : 4][k];
  });
  HVNESCP2UBECData* d =
      HVNCreateESCP2UBECColorData(&b.info, &sml.rec, gamma.encode, gamma.decode, 1, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(d->encode, d->encode + 4),
            (std::vector<std::uint8_t>{0, 1, 2, 0xFF}));
  EXPECT_EQ(std::vector<std::uint16_t>(d->preDecode, d->preDecode + 4),
            (std::vector<std::uint16_t>{2, 17, 82, 82}));
}

TEST_F(UbecTablesTest, ThinOutMergesPairs) {
  // E = 4, L = 5: m = 8 - 5 - 2 = 1 step kept, then (20, 30) -> 25 and
  // (41, 50) -> ceil(91 / 2) = 46, each with its first pattern; then FF.
  const std::uint8_t codes[6] = {10, 20, 30, 41, 50, 0xFF};
  const std::uint16_t patterns[6] = {1, 2, 3, 4, 5, 9};
  std::uint8_t out[4];
  std::uint16_t pat[4];
  ThinOutPreDecodeAndEncodeTable(gamma.encode, gamma.decode, codes, patterns, out, pat, 4, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{10, 25, 46, 0xFF}));
  EXPECT_EQ(std::vector<std::uint16_t>(pat, pat + 4), (std::vector<std::uint16_t>{1, 2, 4, 9}));
}

TEST_F(UbecTablesTest, ThinOutOfLongListsNeverGoesNegative) {
  // 255 steps into 32 codes: 2 x 32 - 255 - 2 < 0, so the list is halved
  // until one pass fits. The result still rises and ends with FF.
  std::uint8_t codes[256];
  std::uint16_t patterns[256];
  for (int i = 0; i < 255; ++i) {
    codes[i] = static_cast<std::uint8_t>(i);
    patterns[i] = static_cast<std::uint16_t>(i + 1);
  }
  codes[255] = 0xFF;
  patterns[255] = 255;
  std::uint8_t out[32];
  std::uint16_t pat[32];
  ThinOutPreDecodeAndEncodeTable(gamma.encode, gamma.decode, codes, patterns, out, pat, 32, 255);
  EXPECT_EQ(out[31], 0xFF);
  EXPECT_EQ(pat[31], 255);
  for (int i = 1; i < 31; ++i) EXPECT_LT(out[i - 1], out[i]) << i;
  for (int i = 1; i < 31; ++i) EXPECT_LT(pat[i - 1], pat[i]) << i;
}

TEST_F(UbecTablesTest, FromBlockCodedResource) {
  // Every level a new step for a 16-cell block: 255 steps thinned into 64.
  DitherHost host;
  HVNResMgr* res = HVNCreateResMgr(DitherHost::Get, DitherHost::Free, &host, std::memcpy, mgr);
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 9, mgr);
  ASSERT_NE(res, nullptr);
  ASSERT_NE(clr, nullptr);
  host.resources[300] = qr_tools::BlockMatrixResource(16, 16, qr_tools::Bayer16(), 4, 4);
  host.resources[400] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
  HVNDthResMgr* r = HVNCreateDthResMgr(300, 400, clr, Strncmp, res, mgr);
  ASSERT_NE(r, nullptr);
  HVNESCP2UBECSingleInfo* u = CreateUBECDthData(r, 2, 1, 0, 0, mgr);
  ASSERT_NE(u, nullptr);
  Sml sml(1, [](int g, int) { return 16 * g; });
  HVNESCP2UBECData* d =
      HVNCreateESCP2UBECColorData(u, &sml.rec, gamma.encode, gamma.decode, 1, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->codeCount, 64);
  EXPECT_EQ(d->postDecodeNum, 1024);
  EXPECT_EQ(d->blocksPerRow, 4);
  // Block 0 holds the 16 thresholds of Bayer16's top-left 4 x 4 corner:
  // 16 x {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
  // rate 16 g passes the r-th smallest (256 r) at g = 16 r + 1: 16 steps,
  // codes 0, 16, 32, ... 240, patterns s = 1 .. 16, then FF.
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(d->encode[r], 16 * r) << r;
    EXPECT_EQ(d->preDecode[r], r + 1) << r;
  }
  EXPECT_EQ(d->encode[16], 0xFF);
  EXPECT_EQ(HVNDeleteESCP2UBECColorData(d, mgr), 0);
  HVNDeleteDthResMgr(r, mgr);
  HVNDeleteResMgr(res);
}

// One dot kind at rate `step` x g for gradation g of 256.
qrtools::SmlColorDesc OneKind(int code, int step) {
  qrtools::SmlColorDesc c;
  c.code = code;
  c.storedWeights = {100};
  c.rates.assign(1, std::vector<int>(256));
  for (int g = 0; g < 256; ++g) c.rates[0][g] = step * g;
  return c;
}

// Block-coded tables of an intent as the engine builds them: the dither data
// manager over a Bayer8 block-coded matrix (4 x 2 blocks) for every colour,
// the SML data manager over the writer's SML resource, the double-gamma pair
// of a LUT slice over the writer's LUT resource (pair 100 / 100: linear).
//
// Block 0 is the matrix's top-left 4 x 2 corner, Bayer indexes
// {0, 32, 8, 40, 48, 16, 56, 24} x 64: thresholds in rank order
// T[r] = 512 r for r = 0..7.
class UbecMgrTest : public DitherFixture<> {
 protected:
  void SetUp() override {
    DitherFixture<>::SetUp();
    host.resources[300] = qr_tools::BlockMatrixResource(8, 8, qr_tools::Bayer8(), 4, 2);
    host.resources[100] =
        qr_tools::DitherSwitchResource({{300, 300, 300, 300}, {300, 300, 300, 300}});
    host.resources[400] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
    lutBytes = qrtools::lutPresetRgb(5).build();
    HVNLutResParser* p =
        HVNCreateLutResParser(lutBytes.data(), lutBytes.size(), qrtools::engine_host::Strncmp,
                              qrtools::engine_host::Atoi, qrtools::engine_host::Memcmp, mgr);
    ASSERT_NE(p, nullptr);
    _HVN_HALFTONE_INFO h{};
    h.inkSet = 1;
    lut = HVNCreateESCP2LutSlcOnlyDbg(p, 1, &h, mgr);
    ASSERT_NE(lut, nullptr);
  }
  // The colour manager of ink set / dot mode and the SML data manager of
  // `desc` for it, with the calibration blob `calib` when not empty.
  HVNESCP2SmlDataMgr* Sml(const qrtools::SmlResourceDesc& desc, int inkSet = 1, int dotMode = 1,
                          const qrtools::Bytes& calib = {}) {
    clr = HVNCreateClrMgr(inkSet, dotMode, 9, mgr);
    EXPECT_NE(clr, nullptr);
    smlBytes.push_back(qrtools::BuildSmlResource(desc));
    HVNSmlResParser* p = HVNCreateSmlResParser(
        smlBytes.back().data(), SizeOf(smlBytes.back()), qrtools::engine_host::Memcmp, mgr);
    EXPECT_NE(p, nullptr);
    halftone.inkSet = inkSet;
    halftone.dotMode = dotMode;
    callbacks.strncmp = qrtools::engine_host::Strncmp;
    calibBytes = calib;
    const HVNSmlMgrSources src{p, nullptr, nullptr, "MW1", "CMYK"};
    const HVNSmlMgrBlobs blobs{calibBytes.empty() ? nullptr : calibBytes.data(),
                               SizeOf(calibBytes), nullptr, 0};
    std::int32_t code = -1;
    HVNESCP2SmlDataMgr* m =
        HVNCreateESCP2SmlDataMgr(src, 0, 0, &halftone, blobs, &callbacks, clr, mgr, &code);
    EXPECT_EQ(code, m == nullptr ? 6601 : 0);
    return m;
  }
  // Block-coded records of every colour from a manager of one or two areas.
  HVNESCP2DthDataMgr* Dither(int switchNo) {
    HVNDthResMgr* r = HVNCreateDthResMgr(switchNo, 400, clr, Strncmp, res, mgr);
    return r == nullptr ? nullptr : HVNCreateESCP2DthDataMgr(r, 1, 8192, 2, 4, 1, 2, clr, mgr);
  }
  static std::vector<std::uint8_t> Codes(const HVNESCP2UBECData* d, int n) {
    return {d->encode, d->encode + n};
  }
  static std::vector<std::uint16_t> Patterns(const HVNESCP2UBECData* d, int n) {
    return {d->preDecode, d->preDecode + n};
  }
  static std::uint32_t SizeOf(const qrtools::Bytes& b) {
    return static_cast<std::uint32_t>(b.size());
  }

  qrtools::Bytes lutBytes;
  std::vector<qrtools::Bytes> smlBytes;
  qrtools::Bytes calibBytes;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
  HVNESCP2LutSlc* lut = nullptr;
  HVNClrMgr* clr = nullptr;
};

TEST_F(UbecMgrTest, ColoursShareEqualTables) {
  // Ink set 1 in halftone (= output) order C M Y K; C, M and K rise 16 per
  // gradation, Y 8: C, M, K have equal records and one matrix.
  qrtools::SmlResourceDesc desc;
  desc.colors = {OneKind(1, 16), OneKind(2, 16), OneKind(3, 8), OneKind(0, 16)};
  HVNESCP2SmlDataMgr* sml = Sml(desc);
  ASSERT_NE(sml, nullptr);
  HVNESCP2DthDataMgr* dth = Dither(300);
  ASSERT_NE(dth, nullptr);
  const std::uint64_t before = HVNGetAllMemSize(mgr);
  HVNESCP2UBECDataMgr* m = HVNCreateESCP2UBECDataMgr(lut, sml, dth, 1, 0, 1, clr, mgr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetESCP2UBECAreaNum(m), 1);
  EXPECT_EQ(m->dataNum, 2);
  HVNESCP2UBECData* t0 = HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 5, 0);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 0, 1), t0);
  EXPECT_EQ(HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 0, 3), t0);
  EXPECT_NE(HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 0, 2), t0);
  EXPECT_EQ(HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 0, 4), nullptr);
  EXPECT_EQ(HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, -1, 0), nullptr);
  EXPECT_EQ(m->area[1], nullptr);
  // Y: rate 8 g passes T[r] = 512 r first at g = 64 r + 1: codes 64 r for
  // r = 0..3 (g stops at 255), patterns s = r + 1, then FF.
  const HVNESCP2UBECData* y = HVNGetESCP2UBECDataMgrDblDecSingleInfo(m, 0, 2);
  EXPECT_EQ(Codes(y, 6), (std::vector<std::uint8_t>{0, 64, 128, 192, 0xFF, 0}));
  EXPECT_EQ(Patterns(y, 5), (std::vector<std::uint16_t>{1, 2, 3, 4, 4}));
  const std::uint64_t with = HVNGetAllMemSize(mgr);
  EXPECT_EQ(HVNDeleteESCP2UBECDataMgr(m, mgr), 0);
  // Two table sets of 8 blocks (32 codes), 256 patterns: each four tables and
  // the record; then the array and the manager. That is all the build left
  // allocated: the record copies made for it are gone already.
  const std::uint64_t set = (sizeof(HVNESCP2UBECData) + 16) + (8 * 32 + 16) + (8 * 64 + 16) +
                            (256 * 4 + 16) + (8 * 8 + 16);
  const std::uint64_t built =
      2 * set + (12 * sizeof(void*) + 16) + (sizeof(HVNESCP2UBECDataMgr) + 16);
  EXPECT_EQ(with - before, built);
  EXPECT_EQ(with - HVNGetAllMemSize(mgr), built);
  // One area on its own: the counter adds the sets built to what it held.
  std::int32_t counter = 5;
  HVNESCP2UBECData** area = HVNCreateESCP2UBECData(lut, sml, dth, 1, 1, 0, 1, &counter, clr, mgr);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(HVNGetESCP2UBECDataDblDecSingleInfo(area, 3), area[0]);
  EXPECT_EQ(HVNGetESCP2UBECDataDblDecSingleInfo(area, 4), nullptr);
  EXPECT_EQ(HVNGetESCP2UBECDataDblDecSingleInfo(area, 12), nullptr);
}

TEST_F(UbecMgrTest, CalibratedRatesComeFromTheCorrection) {
  // One kind, rate 16 g for every colour (weight 10): uncorrected weight
  // U[g] = 10 x 16 g = 160 g. Cyan's calibration curve holds 16 (k + 1) (255
  // at k = 255), a position of (k + 1) << 8: J[k] = U[k + 1] (U[255] at the
  // top), so the corrected rate at g is the rate at g + 1, 16 (g + 1) up to
  // g = 254.
  std::vector<int> shifted(256);
  for (int k = 0; k < 256; ++k) shifted[k] = 16 * std::min(k + 1, 255);
  HVNESCP2SmlDataMgr* sml = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 1), 1, 1,
                                qrtools::BuildCalibBlob({{1, shifted}}));
  ASSERT_NE(sml, nullptr);
  HVNESCP2DthDataMgr* dth = Dither(300);
  ASSERT_NE(dth, nullptr);
  // Uncorrected: 16 g passes T[r] = 512 r first at g = 32 r + 1: codes 32 r,
  // patterns s = r + 1 for r = 0..7, then FF.
  const std::vector<std::uint8_t> plain{0, 32, 64, 96, 128, 160, 192, 224, 0xFF, 0};
  // Corrected: 16 (g + 1) > 512 r first at g = 32 r (g = 1 for r = 0): codes
  // 0, 31, 63, ... 223.
  const std::vector<std::uint8_t> calibrated{0, 31, 63, 95, 127, 159, 191, 223, 0xFF, 0};
  const std::vector<std::uint16_t> patterns{1, 2, 3, 4, 5, 6, 7, 8, 8};
  std::int32_t counter = 0;
  HVNESCP2UBECData** off = HVNCreateESCP2UBECData(lut, sml, dth, 0, 1, 0, 1, &counter, clr, mgr);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(counter, 1);  // every colour alike without the correction
  EXPECT_EQ(Codes(off[0], 10), plain);
  EXPECT_EQ(Patterns(off[0], 9), patterns);
  counter = 0;
  HVNESCP2UBECData** on = HVNCreateESCP2UBECData(lut, sml, dth, 0, 1, 1, 1, &counter, clr, mgr);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(counter, 2);  // cyan apart; M, Y, K keep their rates (J = U)
  EXPECT_EQ(Codes(on[0], 10), calibrated);
  EXPECT_EQ(Patterns(on[0], 9), patterns);
  EXPECT_NE(on[1], on[0]);
  EXPECT_EQ(on[2], on[1]);
  EXPECT_EQ(on[3], on[1]);
  EXPECT_EQ(Codes(on[1], 10), plain);
}

TEST_F(UbecMgrTest, FiveKindInksAreCumulatedThenSplit) {
  // Ink set 11, dot mode 0x22: C and M have five dot kinds and are printed
  // as base colours 1, 2 (halftone 0, 1) and upper variants 0x101, 0x102
  // (halftone 4, 5); Y and K have three. C and M: rates (kinds 0..4)
  // 100 600 0 0 600 for g = 1..99 and 100 600 0 0 1100 from g = 100.
  // Cumulated: 1300 1200 600 600 600, then 1800 1700 1100 1100 1100.
  //   upper variant, kinds 0-2: g = 1: j = count(600) = 2, j + k =
  //     count(1200) = 3, total count(1300) = 3: (2, 1, 0), number 45 + 36 +
  //     7 = 88; g = 100: count 1100 / 1700 / 1800 = 3 / 4 / 4: (3, 1, 0),
  //     number 45 + 36 + 28 + 6 = 115.
  //   base colour, kinds 3-4 and 0: 600 600 0 gives (0, 2, 0) = 9 + 8 = 17;
  //     1100 1100 0 gives (0, 3, 0) = 9 + 8 + 7 = 24.
  // Without the cumulation the upper variant would read 100 600 0 (s < k);
  // without the split the five-kind record is refused.
  qrtools::SmlResourceDesc desc = qrtools::SmlPreset({3, 0}, 3);
  for (int code : {1, 2}) {
    qrtools::SmlColorDesc c;
    c.code = code;
    c.storedWeights = {100, 200, 300, 400, 500};
    const int lo[5] = {100, 600, 0, 0, 600};
    const int hi[5] = {100, 600, 0, 0, 1100};
    c.rates.assign(5, std::vector<int>(256, 0));
    for (int k = 0; k < 5; ++k) {
      for (int g = 1; g < 256; ++g) c.rates[k][g] = g < 100 ? lo[k] : hi[k];
    }
    desc.colors.push_back(c);
  }
  HVNESCP2SmlDataMgr* sml = Sml(desc, 11, 0x22);
  ASSERT_NE(sml, nullptr);
  ASSERT_EQ(HVNGetHalftoneColorNum(clr), 6);
  HVNESCP2DthDataMgr* dth = Dither(300);
  ASSERT_NE(dth, nullptr);
  HVNESCP2UBECDataMgr* m = HVNCreateESCP2UBECDataMgr(lut, sml, dth, 1, 0, 1, clr, mgr);
  ASSERT_NE(m, nullptr);
  HVNESCP2UBECData* const* t = HVNGetESCP2UBECDataMgrUBECInfo(m, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Codes(t[0], 4), (std::vector<std::uint8_t>{0, 99, 0xFF, 0}));
  EXPECT_EQ(Patterns(t[0], 3), (std::vector<std::uint16_t>{17, 24, 24}));
  EXPECT_EQ(Codes(t[4], 4), (std::vector<std::uint8_t>{0, 99, 0xFF, 0}));
  EXPECT_EQ(Patterns(t[4], 3), (std::vector<std::uint16_t>{88, 115, 115}));
  // C and M alike, Y and K alike: three sets.
  EXPECT_EQ(t[1], t[0]);
  EXPECT_EQ(t[5], t[4]);
  EXPECT_EQ(t[3], t[2]);
  EXPECT_EQ(m->dataNum, 3);
}

TEST_F(UbecMgrTest, ManagerRefusals) {
  HVNESCP2SmlDataMgr* sml = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 1));
  ASSERT_NE(sml, nullptr);
  HVNESCP2DthDataMgr* two = Dither(100);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(HVNCreateESCP2UBECDataMgr(lut, sml, two, 1, 0, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 7551);
  HVNSetErrorInfo(0);
  HVNESCP2DthDataMgr* one = Dither(300);
  ASSERT_NE(one, nullptr);
  const std::uint64_t before = HVNGetAllMemSize(mgr);
  // No double-gamma pair: a null slice, a monochrome-photo slice.
  const HVNESCP2LutSlc photo{nullptr, nullptr, HVN_LUT_TYPE_MNPH};
  for (const HVNESCP2LutSlc* s : {static_cast<const HVNESCP2LutSlc*>(nullptr), &photo}) {
    HVNSetErrorInfo(0);
    EXPECT_EQ(HVNCreateESCP2UBECDataMgr(s, sml, one, 1, 0, 1, clr, mgr), nullptr);
    EXPECT_EQ(HVNGetErrorInfo(nullptr), 7651);
  }
  HVNSetErrorInfo(0);
  // Table type 2, no SML manager, encode step 4: null without a code.
  EXPECT_EQ(HVNCreateESCP2UBECDataMgr(lut, sml, one, 1, 0, 2, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2UBECDataMgr(lut, nullptr, one, 1, 0, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2UBECDataMgr(lut, sml, one, 4, 0, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  std::int32_t counter = 0;
  EXPECT_EQ(HVNCreateESCP2UBECData(lut, sml, one, 2, 1, 0, 1, &counter, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2UBECData(lut, sml, one, 0, 1, 0, 1, nullptr, clr, mgr), nullptr);
  EXPECT_EQ(counter, 0);
  // Nothing a failed build made stays allocated, copies included.
  EXPECT_EQ(HVNGetAllMemSize(mgr), before);
}

TEST_F(UbecTablesTest, Refusals) {
  OneBlock b({0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7});
  Sml one(1, [](int g, int) { return g; });
  Sml two(2, [](int g, int) { return g; });
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNCreateESCP2UBECColorData(&b.info, &one.rec, nullptr, gamma.decode, 1, mgr), nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 7651);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNCreateESCP2UBECColorData(&b.info, &two.rec, gamma.encode, gamma.decode, 1, mgr),
            nullptr);
  EXPECT_EQ(HVNCreateESCP2UBECColorData(&b.info, &one.rec, gamma.encode, gamma.decode, 4, mgr),
            nullptr);
  one.rec.gradationNum = 255;
  EXPECT_EQ(HVNCreateESCP2UBECColorData(&b.info, &one.rec, gamma.encode, gamma.decode, 1, mgr),
            nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNDeleteESCP2UBECColorData(nullptr, mgr), 7601);
  EXPECT_EQ(HVNDeleteESCP2UBECData(nullptr, mgr), 7601);
  EXPECT_EQ(HVNDeleteESCP2UBECDataMgr(nullptr, mgr), 7511);
  EXPECT_EQ(HVNGetESCP2UBECAreaNum(nullptr), -1);
  EXPECT_EQ(HVNGetESCP2UBECDataMgrUBECInfo(nullptr, 0), nullptr);
}

}  // namespace
