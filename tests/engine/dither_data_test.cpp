// Threshold records, block-coded records and offsets built from the dither
// resource manager, and the dither data manager of an intent.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2DthOff.h"
#include "tests/engine/dither_fixture.h"

using namespace hvn_test;

namespace {

// Matrix whose threshold is 100 y + x, so that every stored value names its
// cell: value - 8192 = 100 y + x.
std::vector<int> Numbered(int width, int height) {
  std::vector<int> m;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) m.push_back(100 * y + x);
  }
  return m;
}

std::vector<std::uint32_t> Elements(const HVNESCP2DthSingleInfo* d, std::int64_t count) {
  std::vector<std::uint32_t> v;
  for (std::int64_t t = 0; t < count; ++t) v.push_back(HVNDthElement(d->data, t) - 8192);
  return v;
}

class DthDataTest : public DitherFixture<> {
 protected:
  void SetUp() override {
    DitherFixture<>::SetUp();
    clr = FourColours();
    ASSERT_NE(clr, nullptr);
    host.resources[400] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
  }
  HVNDthResMgr* Matrix(int id, qr_tools::ResBytes bytes) {
    host.resources[id] = std::move(bytes);
    return HVNCreateDthResMgr(id, 400, clr, Strncmp, res, mgr);
  }
  HVNClrMgr* clr = nullptr;
};

TEST_F(DthDataTest, RowsContinueIntoTheShiftedRow) {
  // W = 5, H = 3, 4 update pixels: stride (5 + 4) with bit 0 cleared = 8.
  // Stored row y: the 5 thresholds of row y, then 3 from the start of row y
  // (no vertical shift). 3 x 8 = 24 values in (24 + 1) / 2 = 12 words.
  HVNDthResMgr* r = Matrix(200, qr_tools::ThresholdMatrixResource(5, 3, Numbered(5, 3)));
  ASSERT_NE(r, nullptr);
  HVNESCP2DthSingleInfo* d = CreateDthData(r, 1, 8192, 2, 4, 0, 0, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->stride, 8);
  EXPECT_EQ(HVNGetMemSize(mgr, d->data), 12u * 4);
  EXPECT_EQ(Elements(d, 24), (std::vector<std::uint32_t>{0,   1,   2,   3,   4,   0,   1,   2,
                                                         100, 101, 102, 103, 104, 100, 101, 102,
                                                         200, 201, 202, 203, 204, 200, 201, 202}));
  // One update pixel: the stride is the width; 4 bytes: one value per word.
  HVNESCP2DthSingleInfo* w = CreateDthData(r, 1, 8192, 4, 1, 0, 0, mgr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->stride, 5);
  EXPECT_EQ(HVNGetMemSize(mgr, w->data), 15u * 4);
  EXPECT_EQ(w->data[7], 8192u + 102);
}

TEST_F(DthDataTest, VerticalShiftPicksTheContinuationRow) {
  // Shift 2, H = 4: row 3 continues with row (3 + 2) - 4 = 1, row 0 with 2.
  HVNDthResMgr* r = Matrix(200, qr_tools::ThresholdMatrixResource(6, 4, Numbered(6, 4), 16, 2, 0));
  ASSERT_NE(r, nullptr);
  HVNESCP2DthSingleInfo* d = CreateDthData(r, 1, 8192, 2, 4, 0, 0, mgr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->stride, 10);
  EXPECT_EQ(d->yShift, 2);
  const std::vector<std::uint32_t> v = Elements(d, 40);
  EXPECT_EQ(std::vector<std::uint32_t>(v.begin() + 6, v.begin() + 10),
            (std::vector<std::uint32_t>{200, 201, 202, 203}));
  EXPECT_EQ(std::vector<std::uint32_t>(v.begin() + 36, v.begin() + 40),
            (std::vector<std::uint32_t>{100, 101, 102, 103}));
}

TEST_F(DthDataTest, RowPairOrder) {
  // Storage order 2, 4 x 2: one word per x with (x, 0) low and (x, 1) high;
  // with 4 bytes the two values follow each other.
  HVNDthResMgr* r = Matrix(200, qr_tools::ThresholdMatrixResource(4, 2, Numbered(4, 2)));
  ASSERT_NE(r, nullptr);
  HVNESCP2DthSingleInfo* d = CreateDthData(r, 2, 8192, 2, 4, 0, 0, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->stride, 4);
  EXPECT_EQ(HVNGetMemSize(mgr, d->data), 4u * 4);
  EXPECT_EQ(d->data[3], (8192u + 3) | ((8192u + 103) << 16));
  HVNESCP2DthSingleInfo* w = CreateDthData(r, 2, 0, 4, 4, 0, 0, mgr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->data[2], 1u);
  EXPECT_EQ(w->data[3], 101u);
}

TEST_F(DthDataTest, RefusedLayouts) {
  HVNDthResMgr* r = Matrix(200, qr_tools::ThresholdMatrixResource(5, 3, Numbered(5, 3)));
  ASSERT_NE(r, nullptr);
  const std::uint64_t before = HVNGetAllMemSize(mgr);
  EXPECT_EQ(CreateDthData(r, 3, 8192, 2, 4, 0, 0, mgr), nullptr);
  EXPECT_EQ(CreateDthData(r, 1, 8192, 3, 4, 0, 0, mgr), nullptr);
  EXPECT_EQ(CreateDthData(r, 1, 8192, 2, 4, 0, 4, mgr), nullptr);  // no fifth colour
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(CreateDthData(r, 2, 8192, 2, 4, 0, 0, mgr), nullptr);  // W = 5 is odd
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6951);
  // An update wider than the matrix cannot continue from one row.
  EXPECT_EQ(CreateDthData(r, 1, 8192, 2, 8, 0, 0, mgr), nullptr);
  EXPECT_EQ(HVNGetAllMemSize(mgr), before);
}

TEST_F(DthDataTest, BlockCodedRecords) {
  // From the block-coded Bayer8 resource (type 1: its own 4 x 2 blocks) and
  // from the Bayer16 matrix in 2 x 4 blocks (type 4).
  host.resources[300] = qr_tools::BlockMatrixResource(8, 8, qr_tools::Bayer8(), 4, 2);
  host.resources[100] = qr_tools::DitherSwitchResource({{300, 210, 210, 210}});
  host.resources[210] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
  HVNDthResMgr* r = HVNCreateDthResMgr(100, 400, clr, Strncmp, res, mgr);
  ASSERT_NE(r, nullptr);
  HVNESCP2UBECSingleInfo* u = CreateUBECDthData(r, 2, 1, 0, 3, mgr);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->blockWidth, 4);
  EXPECT_EQ(u->blockHeight, 2);
  EXPECT_EQ(u->blocksPerRow, 2);
  EXPECT_EQ(u->blocksPerColumn, 4);
  // Block 0 (see the parser test): thresholds 0, 512, ... in rank order,
  // ranks 0 4 1 5 6 2 7 3 in cell order.
  EXPECT_EQ(u->thresh[1], 512);
  EXPECT_EQ(u->order[1], 4);
  EXPECT_EQ(u->order[7], 3);
  // A matrix-form resource has no blocks of its own.
  EXPECT_EQ(CreateUBECDthData(r, 2, 1, 0, 0, mgr), nullptr);
  HVNESCP2UBECSingleInfo* v = CreateUBECDthData(r, 2, 4, 0, 0, mgr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->blockWidth, 2);
  EXPECT_EQ(v->blockHeight, 4);
  EXPECT_EQ(v->blocksPerRow, 8);
  EXPECT_EQ(v->blocksPerColumn, 4);
  // Block 0: cells (0..1, 0..3) of Bayer16 / 16: 0 128 / 192 64 / 48 176 / 240 112.
  // Ascending 0 48 64 112 128 176 192 240; cell 1 (128) has rank 4.
  EXPECT_EQ(v->thresh[1], 48 * 16);
  EXPECT_EQ(v->order[1], 4);
  EXPECT_EQ(CreateUBECDthData(r, 4, 2, 0, 0, mgr), nullptr);  // only 2 bytes
  EXPECT_EQ(CreateUBECDthData(r, 2, 5, 0, 0, mgr), nullptr);  // no such block type
}

class DthDataMgrTest : public DthDataTest {
 protected:
  HVNESCP2DthDataMgr* Build(int switchNo, int dataType = 1) {
    HVNDthResMgr* r = HVNCreateDthResMgr(switchNo, 400, clr, Strncmp, res, mgr);
    if (r == nullptr) return nullptr;
    return HVNCreateESCP2DthDataMgr(r, 1, 8192, 2, 4, 1, dataType, clr, mgr);
  }
};

TEST_F(DthDataMgrTest, SharedMatricesShareRecords) {
  host.resources[200] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
  host.resources[201] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), 12, 4, 1);
  // Positions 0..3 (output (p + 3) mod 4); area 0: 200 201 200 201, area 1: 201 201 200 200.
  host.resources[100] =
      qr_tools::DitherSwitchResource({{200, 201, 200, 201}, {201, 201, 200, 200}});
  HVNESCP2DthDataMgr* m = Build(100);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetESCP2DthAreaNum(m), 2);
  EXPECT_EQ(HVNGetESCP2DthDataNum(m), 2);  // two matrices, each built once
  HVNESCP2DthSingleInfo* a0 = HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 3);  // position 0: 200
  HVNESCP2DthSingleInfo* b0 = HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 0);  // position 1: 201
  ASSERT_NE(a0, nullptr);
  ASSERT_NE(b0, nullptr);
  EXPECT_NE(a0, b0);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 1), a0);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 1, 3), b0);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 1, 2), a0);
  EXPECT_EQ(b0->xShift, 4);
  HVNESCP2DthSingleInfo* list[4] = {};
  EXPECT_EQ(HVNGetESCP2DthSingleInfoDataList(m, list, 4), 2);
  EXPECT_EQ(list[0], b0);  // area 0, output 0 comes first
  EXPECT_EQ(list[1], a0);
  EXPECT_EQ(HVNGetESCP2DthSingleInfoDataList(m, list, 1), -1);
  EXPECT_EQ(HVNSherchESCP2DthSingleInfoData(m, list, 2, 1, 2), 1);
  // Not in a list of one: the answer is the list length 1, still below the
  // data count 2.
  EXPECT_EQ(HVNSherchESCP2DthSingleInfoData(m, list, 1, 1, 2), 1);
  // Area rule: a two-area manager has no area 2; negative areas answer null.
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 2, 0), nullptr);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, -1, 0), nullptr);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 12), nullptr);
  EXPECT_NE(HVNGetESCP2DthDataMgrDthOffSingleInfo(m, 1, 11), nullptr);  // zero entry
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthOffSingleInfo(m, 1, 12), nullptr);
  // Released once each.
  const std::uint64_t withMgr = HVNGetAllMemSize(mgr);
  const std::uint64_t records = 2 * (sizeof(HVNESCP2DthSingleInfo) + 16 + 16 * 20 / 2 * 4 + 16) +
                                2 * (sizeof(HVNESCP2DthData) + 16) +
                                2 * (sizeof(HVNESCP2DthOffData) + 16) + sizeof(HVNESCP2DthDataMgr) +
                                16;
  EXPECT_EQ(HVNDeleteESCP2DthDataMgr(m, mgr), 0);
  EXPECT_EQ(HVNGetAllMemSize(mgr), withMgr - records);
}

TEST_F(DthDataMgrTest, OneAreaAnswersEveryArea) {
  host.resources[200] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
  HVNESCP2DthDataMgr* m = Build(200);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetESCP2DthAreaNum(m), 1);
  EXPECT_EQ(HVNGetESCP2DthDataNum(m), 1);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, 3, 2),
            HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 2));
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthInfo(m, 5), HVNGetESCP2DthDataMgrDthInfo(m, 0));
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthOffInfo(m, 5), HVNGetESCP2DthDataMgrDthOffInfo(m, 0));
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(m, -1, 2), nullptr);
  // Offsets of the 4-colour rules: position p = (i + 1) mod 4 of output i
  // starts p x 16 / 4 to the right and p + p x 16 / 8 down.
  for (int i = 0; i < 4; ++i) {
    const int p = (i + 1) % 4;
    const HVNDthOffEntry* e = HVNGetESCP2DthDataMgrDthOffSingleInfo(m, 0, i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hOffset, p * 16 / 4) << i;
    EXPECT_EQ(e->vOffset, p + p * 16 / 8) << i;
  }
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthOffSingleInfo(m, 0, 4)->hOffset, 0);
}

TEST_F(DthDataMgrTest, WithoutResourcesOrWithBrokenAreas) {
  HVNESCP2DthDataMgr* empty = HVNCreateESCP2DthDataMgr(nullptr, 1, 8192, 2, 4, 1, 1, clr, mgr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HVNGetESCP2DthAreaNum(empty), 0);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthSingleInfo(empty, 0, 0), nullptr);
  // A layout the records refuse leaves every area null for the caller to see.
  host.resources[200] = qr_tools::ThresholdMatrixResource(5, 3, Numbered(5, 3));
  HVNDthResMgr* r = HVNCreateDthResMgr(200, 400, clr, Strncmp, res, mgr);
  ASSERT_NE(r, nullptr);
  HVNESCP2DthDataMgr* odd = HVNCreateESCP2DthDataMgr(r, 2, 8192, 2, 4, 1, 1, clr, mgr);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(HVNGetESCP2DthAreaNum(odd), 1);
  EXPECT_EQ(HVNGetESCP2DthDataMgrDthInfo(odd, 0), nullptr);
  EXPECT_NE(HVNGetESCP2DthDataMgrDthOffInfo(odd, 0), nullptr);
  EXPECT_EQ(HVNGetESCP2DthDataNum(odd), 0);
  // Area checks of the area builders: 0 <= area < area count.
  std::int32_t counter = 0;
  HVNESCP2DthData* none[6] = {};
  EXPECT_EQ(HVNCreateESCP2DthData(r, none, 1, 1, 8192, 2, 4, 1, 1, &counter, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2DthData(r, none, -1, 1, 8192, 2, 4, 1, 1, &counter, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2DthData(r, none, 0, 1, 8192, 2, 4, 1, 4, &counter, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateESCP2DthOffData(r, 1, clr, mgr), nullptr);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(HVNDeleteESCP2DthDataMgr(nullptr, mgr), 7311);
  EXPECT_EQ(HVNDeleteESCP2DthData(nullptr, mgr), 6901);
  EXPECT_EQ(HVNDeleteESCP2DthOffData(nullptr, mgr), 7001);
  EXPECT_EQ(HVNGetESCP2DthAreaNum(nullptr), -1);
  EXPECT_EQ(HVNGetESCP2DthDataNum(nullptr), -1);
}

TEST_F(DthDataMgrTest, BothRecordKinds) {
  host.resources[300] = qr_tools::BlockMatrixResource(8, 8, qr_tools::Bayer8(), 4, 2);
  HVNESCP2DthDataMgr* m = Build(300, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetESCP2DthDataNum(m), 2);  // one threshold and one block-coded record
  ASSERT_NE(HVNGetESCP2DthDataMgrUBECSingleInfo(m, 0, 2), nullptr);
  EXPECT_EQ(HVNGetESCP2DthDataMgrUBECSingleInfo(m, 0, 2),
            HVNGetESCP2DthDataMgrUBECSingleInfo(m, 0, 0));
  EXPECT_EQ(HVNDeleteESCP2DthDataMgr(m, mgr), 0);
}

// The records feed the landed ordered-dither kernel: an ink row dithered
// with the record built from the Bayer16 resource fires exactly where the
// rate exceeds the matrix threshold of its tiled cell.
TEST_F(DthDataMgrTest, RecordDrivesTheDitherKernel) {
  host.resources[200] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), 16, 3, 0);
  HVNESCP2DthDataMgr* m = Build(200);
  ASSERT_NE(m, nullptr);
  HVNESCP2DthSingleInfo* d = HVNGetESCP2DthDataMgrDthSingleInfo(m, 0, 0);
  ASSERT_NE(d, nullptr);
  const HVNDthOffEntry off{0, 0};
  // 1-bit output, rate 2000 for every ink value: dot where threshold < 2000.
  std::vector<std::int32_t> rates(256, 2000);
  const HVNRateTable pair[2] = {{rates.data(), 256}, {rates.data(), 256}};
  std::vector<std::uint8_t> ink(32, 128);
  std::vector<BYTE> out(4, 0);
  HVNBnrzCountArray counts{};
  const std::vector<int> bayer = qr_tools::Bayer16();
  const int row = 5;
  HVNBinarizeDitherIn8BitOut1Bit(out.data(), &counts, ink.data(), nullptr, pair, d, &off, 0, 32,
                                 row);
  for (int x = 0; x < 32; ++x) {
    // Right of the first tile the rows move down by the vertical shift 3.
    const int y = (row + (x / 16) * 3) % 16;
    const int dot = bayer[y * 16 + x % 16] < 2000 ? 1 : 0;
    EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, dot) << x;
  }
}

}  // namespace
