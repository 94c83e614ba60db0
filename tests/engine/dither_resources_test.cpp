// Dither matrix, switch and offset resources and the dither resource manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/HVN8DthOffParse.h"
#include "engine/HVN8DthParse.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8DthSwcParse.h"
#include "tests/engine/dither_fixture.h"

using namespace hvn_test;
using qr_tools::ResBytes;

namespace {

class DitherParseTest : public EngineMemFixture<> {
 protected:
  void SetUp() override {
    EngineMemFixture<>::SetUp();
    HVNSetErrorInfo(0);
  }
  void TearDown() override {
    HVNSetErrorInfo(0);
    EngineMemFixture<>::TearDown();
  }
  HVNDthResParser* Matrix(const ExactBytes& b) {
    return HVNCreateDthResParser(b.data.get(), b.size, Strncmp, mgr);
  }
};

TEST_F(DitherParseTest, TwelveBitCellsShareThreeBytes) {
  // A 4 x 1 12-bit matrix whose first three stored bytes are 21 43 65:
  // cell 0 = low 12 bits of LE16 at byte 0 = 0x4321 & 0xFFF = 0x321;
  // cell 1 = (LE16 at byte 3 / 2 = 1, 0x6543) >> 4 & 0xFFF = 0x654.
  ResBytes b = qr_tools::ThresholdMatrixResource(4, 1, {0, 0, 0, 0}, 12);
  b[28] = 0x21;
  b[29] = 0x43;
  b[30] = 0x65;
  ExactBytes e(b);
  HVNDthResParser* p = Matrix(e);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetDthThresh(p, 0, 0), 0x321);
  EXPECT_EQ(HVNGetDthThresh(p, 1, 0), 0x654);
  // The writer packs the same way: 0x321, 0x654 give 21 43 65.
  const ResBytes w = qr_tools::ThresholdMatrixResource(4, 1, {0x321, 0x654, 0xABC, 0x00F}, 12);
  EXPECT_EQ(ResBytes(w.begin() + 28, w.begin() + 34),
            (ResBytes{0x21, 0x43, 0x65, 0xBC, 0xFA, 0x00}));
  EXPECT_EQ(HVNDeleteDthResParser(p, mgr), 0);
}

TEST_F(DitherParseTest, BayerMatrixInBothThresholdSizes) {
  // Bayer cells worked by hand from the 2 x 2 seed [[0, 2], [3, 1]], each
  // level quadrupling and adding the seed of its quadrant; scaled by 16:
  // (1, 0) = 4 x 4 x 4 x 2 = 128 -> 2048; (8, 0) = 2 -> 32; (0, 8) = 3 -> 48;
  // (8, 8) = 1 -> 16; (15, 15) = 4 x (4 x (4 x 1 + 1) + 1) + 1 = 85 -> 1360.
  for (int bits : {16, 12}) {
    ExactBytes e(qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), bits));
    HVNDthResParser* p = Matrix(e);
    ASSERT_NE(p, nullptr) << bits;
    EXPECT_EQ(HVNGetDthResType(p), kHVNDthFormMatrix);
    EXPECT_EQ(HVNGetDthSizeH(p), 16);
    EXPECT_EQ(HVNGetDthSizeV(p), 16);
    EXPECT_EQ(HVNGetDthThresh(p, 0, 0), 0);
    EXPECT_EQ(HVNGetDthThresh(p, 1, 0), 2048);
    EXPECT_EQ(HVNGetDthThresh(p, 8, 0), 32);
    EXPECT_EQ(HVNGetDthThresh(p, 0, 8), 48);
    EXPECT_EQ(HVNGetDthThresh(p, 8, 8), 16);
    EXPECT_EQ(HVNGetDthThresh(p, 15, 15), 1360);
    // Outside the matrix, and the block-coded queries, answer -1.
    EXPECT_EQ(HVNGetDthThresh(p, 16, 0), -1);
    EXPECT_EQ(HVNGetDthThresh(p, 0, -1), -1);
    EXPECT_EQ(HVNGetDthUBECBlockNum(p), -1);
    EXPECT_EQ(HVNGetDthUBECThresh(p, 0, 0), -1);
  }
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(DitherParseTest, ShiftDirectionNamesTheShift) {
  ExactBytes h(qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), 16, 8, 1));
  ExactBytes v(qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), 16, 8, 0));
  HVNDthResParser* ph = Matrix(h);
  HVNDthResParser* pv = Matrix(v);
  ASSERT_NE(ph, nullptr);
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(HVNGetDthShiftH(ph), 8);
  EXPECT_EQ(HVNGetDthShiftV(ph), 0);
  EXPECT_EQ(HVNGetDthShiftH(pv), 0);
  EXPECT_EQ(HVNGetDthShiftV(pv), 8);
}

TEST_F(DitherParseTest, BlockCodedEntriesAndQueries) {
  // 8 x 8 Bayer matrix scaled by 64 in 4 x 2 blocks. Block 0 covers rows 0-1,
  // columns 0-3: Bayer8 row 0 = 0 32 8 40, row 1 = 48 16 56 24 (x 64).
  // Rank order: 0(cell 0) 8(2) 16(5) 24(7) 32(1) 40(3) 48(4) 56(6), so the
  // entries hold thresholds 0, 512, 1024, ... 3584 and cell e's rank is
  // 0 4 1 5 6 2 7 3.
  ExactBytes e(qr_tools::BlockMatrixResource(8, 8, qr_tools::Bayer8(), 4, 2, 0, 4, 6));
  HVNDthResParser* p = Matrix(e);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetDthResType(p), kHVNDthFormBlock);
  EXPECT_EQ(HVNGetDthUBECBlockNum(p), 8);
  EXPECT_EQ(HVNGetDthUBECBlockNumH(p), 2);
  EXPECT_EQ(HVNGetDthUBECBlockNumV(p), 4);
  EXPECT_EQ(HVNGetDthUBECBlockSize(p), 8);
  EXPECT_EQ(HVNGetDthUBECBlockSizeH(p), 4);
  EXPECT_EQ(HVNGetDthUBECBlockSizeV(p), 2);
  EXPECT_EQ(HVNGetDthShiftV(p), 4);
  const int thresh[8] = {0, 512, 1024, 1536, 2048, 2560, 3072, 3584};
  const int rank[8] = {0, 4, 1, 5, 6, 2, 7, 3};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(HVNGetDthUBECThresh(p, 0, i), thresh[i]) << i;
    EXPECT_EQ(HVNGetDthUBECOrder(p, 0, i), rank[i]) << i;
  }
  EXPECT_EQ(HVNGetDthUBECThresh(p, 8, 0), -1);
  EXPECT_EQ(HVNGetDthUBECThresh(p, 0, 8), -1);
  EXPECT_EQ(HVNGetDthUBECOrder(p, -1, 0), -1);
  EXPECT_EQ(HVNGetDthThresh(p, 0, 0), -1);
}

TEST_F(DitherParseTest, NullArgumentsAndDeletes) {
  EXPECT_EQ(HVNDeleteDthResParser(nullptr, mgr), 4901);
  EXPECT_EQ(HVNDeleteDthSwcResParser(nullptr, mgr), 5101);
  EXPECT_EQ(HVNDeleteDthOffResParser(nullptr, mgr), 5001);
  EXPECT_EQ(HVNDeleteDthResMgr(nullptr, mgr), 4801);
  EXPECT_EQ(HVNGetDthSizeH(nullptr), -1);
  EXPECT_EQ(HVNGetDthResNo(nullptr, 0, 0), -1);
  EXPECT_EQ(HVNGetDthSwcResAreaNum(nullptr), -1);
  EXPECT_EQ(HVNGetDthOffsetH(nullptr, 0, 0, 64), -1);
  EXPECT_EQ(HVNGetDthResAreaNum(nullptr), -1);
  EXPECT_EQ(HVNGetDthResMgrThresh(nullptr, 0, 0, 0, 0), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(DitherParseTest, SwitchListsByAreaAndPosition) {
  ExactBytes one(qr_tools::DitherSwitchResource({{7, 8, 9, 10}}));
  ExactBytes two(qr_tools::DitherSwitchResource({{1, 2, 3, 4}, {5, 6, 7, 65535}}));
  HVNDthSwcResParser* p1 = HVNCreateDthSwcResParser(one.data.get(), one.size, Strncmp, mgr);
  HVNDthSwcResParser* p2 = HVNCreateDthSwcResParser(two.data.get(), two.size, Strncmp, mgr);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(HVNGetDthSwcResAreaNum(p1), 1);
  EXPECT_EQ(HVNGetDthResNo(p1, 0, 3), 10);
  EXPECT_EQ(HVNGetDthSwcResAreaNum(p2), 2);
  EXPECT_EQ(HVNGetDthResNo(p2, 1, 0), 5);
  EXPECT_EQ(HVNGetDthResNo(p2, 1, 3), 65535);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNGetDthResNo(p2, 0, 4), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5153);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetDthResNo(p2, 2, 0), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5154);
  EXPECT_EQ(HVNDeleteDthSwcResParser(p1, mgr), 0);
  EXPECT_EQ(HVNDeleteDthSwcResParser(p2, mgr), 0);
}

TEST_F(DitherParseTest, OffsetRules) {
  // Rule 0: 3 / 2 / 1 on a width of 64 gives 1 + 192 / 2 = 97; vertically
  // 0 x 64 / 5 + 7 = 7. Rule 1: divisor 0 horizontally records 5054.
  ExactBytes e(qr_tools::DitherOffsetResource({{3, 2, 1, 0, 5, 7}, {1, 0, 0, 1, 4, 0}}));
  HVNDthOffResParser* p = HVNCreateDthOffResParser(e.data.get(), e.size, Strncmp, mgr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetDthOffsetH(p, 0, 0, 64), 97);
  EXPECT_EQ(HVNGetDthOffsetV(p, 5, 0, 64), 7);  // every area reads the one table
  EXPECT_EQ(HVNGetDthOffsetV(p, 0, 1, 256), 64);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNGetDthOffsetH(p, 0, 1, 64), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5054);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetDthOffsetH(p, 0, 2, 64), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5053);
  EXPECT_EQ(HVNGetDthOffsetH(p, 6, 0, 64), -1);
  EXPECT_EQ(HVNDeleteDthOffResParser(p, mgr), 0);
}

// Every damaged variant is refused with its code, reading nothing outside
// its bytes, and leaves nothing allocated.
struct DamagedKind {
  const char* name;
  std::vector<qr_tools::DamagedResource> (*variants)();
  bool (*parse)(const ExactBytes&, HVNMemMgr*);
};

const DamagedKind kDamagedKinds[] = {
    {"Matrix", qr_tools::DamagedMatrixResources,
     [](const ExactBytes& e, HVNMemMgr* m) {
       return HVNCreateDthResParser(e.data.get(), e.size, Strncmp, m) != nullptr;
     }},
    {"Switch", qr_tools::DamagedSwitchResources,
     [](const ExactBytes& e, HVNMemMgr* m) {
       return HVNCreateDthSwcResParser(e.data.get(), e.size, Strncmp, m) != nullptr;
     }},
    {"Offset", qr_tools::DamagedOffsetResources,
     [](const ExactBytes& e, HVNMemMgr* m) {
       return HVNCreateDthOffResParser(e.data.get(), e.size, Strncmp, m) != nullptr;
     }},
};

class DamagedDitherResourceTest : public EngineMemFixture<::testing::TestWithParam<DamagedKind>> {};

TEST_P(DamagedDitherResourceTest, EveryVariantRefusedWithItsCode) {
  const std::uint64_t baseline = HVNGetAllMemSize(mgr);
  for (const auto& d : GetParam().variants()) {
    HVNSetErrorInfo(0);
    ExactBytes e(d.bytes);
    EXPECT_FALSE(GetParam().parse(e, mgr)) << d.name;
    EXPECT_EQ(HVNGetErrorInfo(nullptr), d.code) << d.name;
    EXPECT_EQ(HVNGetAllMemSize(mgr), baseline) << d.name;
  }
  HVNSetErrorInfo(0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedDitherResourceTest, ::testing::ValuesIn(kDamagedKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The dither resource manager.
// ---------------------------------------------------------------------------

class DthResMgrTest : public DitherFixture<> {
 protected:
  void SetUp() override {
    DitherFixture<>::SetUp();
    clr = FourColours();
    ASSERT_NE(clr, nullptr);
    host.resources[200] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
    host.resources[201] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16(), 12, 4, 1);
    host.resources[300] = qr_tools::BlockMatrixResource(8, 8, qr_tools::Bayer8(), 4, 2);
    host.resources[400] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
  }
  HVNDthResMgr* Create(int switchNo, int offsetNo = 400) {
    return HVNCreateDthResMgr(switchNo, offsetNo, clr, Strncmp, res, mgr);
  }
  HVNClrMgr* clr = nullptr;
};

TEST_F(DthResMgrTest, SwitchAreasShareParsersByNumber) {
  // Positions 0..3; area 0: 200 200 201 300, area 1: 201 200 300 300.
  host.resources[100] =
      qr_tools::DitherSwitchResource({{200, 200, 201, 300}, {201, 200, 300, 300}});
  const std::uint64_t before = HVNGetAllMemSize(mgr);
  HVNDthResMgr* m = Create(100);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNGetDthResAreaNum(m), 2);
  // Output index i has dither-offset position (i + 1) mod 4 in ink set 1.
  EXPECT_EQ(m->parser[0][0], m->parser[0][1]);
  EXPECT_EQ(m->parser[1][0], m->parser[0][2]);
  EXPECT_EQ(m->parser[1][2], m->parser[0][3]);
  EXPECT_EQ(HVNIsSameDth(m, 0, 3, 0, 0), 1);  // positions 0 and 1: both 200
  EXPECT_EQ(HVNIsSameDth(m, 0, 1, 1, 3), 1);  // positions 2 / area 1 position 0: 201
  EXPECT_EQ(HVNIsSameDth(m, 0, 0, 0, 1), 0);
  EXPECT_EQ(HVNGetDthResMgrShiftH(m, 0, 1), 4);  // output 1 = position 2 = matrix 201
  EXPECT_EQ(HVNGetDthResMgrSizeH(m, 1, 1), 8);   // area 1 position 2 = block matrix 300
  EXPECT_EQ(HVNGetDthResMgrUBECBlockNum(m, 1, 1), 8);
  EXPECT_EQ(HVNGetDthResMgrUBECBlockNum(m, 0, 0), -1);
  EXPECT_EQ(HVNGetDthResMgrSizeH(m, 0, 4), -1);  // no fifth output colour
  EXPECT_EQ(HVNGetDthResMgrSizeH(m, 2, 0), -1);  // empty area
  // Three distinct parsers, each deleted once: the memory goes back to
  // where it was before the build, less the cached resources.
  EXPECT_EQ(HVNDeleteDthResMgr(m, mgr), 0);
  std::uint64_t cached = 0;
  for (int id : {100, 200, 201, 300, 400}) {
    cached += HVNGetResourceDataSize(res, HVNGetResource(res, id, 6)) + 24 + 16;
    cached += sizeof(HVNResCacheNode) + 16;
  }
  EXPECT_EQ(HVNGetAllMemSize(mgr), before + cached);
  EXPECT_EQ(host.fetches, 5);  // each number fetched once
}

TEST_F(DthResMgrTest, MatrixNumberInPlaceOfSwitch) {
  // "ubec_dither" naming a matrix: one area, every colour uses it, and the
  // switch parser's refusal is not left in the store.
  HVNDthResMgr* m = Create(200);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetDthResAreaNum(m), 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(HVNIsSameDth(m, 0, 0, 0, i), 1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(host.fetches, 2);  // 200 once for both kinds, 400
}

TEST_F(DthResMgrTest, EarlierErrorStaysRecorded) {
  // A failure recorded before the build is shared by every engine instance
  // and must survive the switch parser's clearing.
  HVNSetErrorInfo(6351);
  HVNDthResMgr* m = Create(200);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6351);
}

TEST_F(DthResMgrTest, FailuresGiveNull) {
  host.resources[101] = qr_tools::DitherSwitchResource({{200, 999, 200, 200}});
  host.resources[102] = qr_tools::DitherSwitchResource({{200, 200}});
  host.resources[500] = qr_tools::DamagedMatrixResources()[0].bytes;
  const std::uint64_t before = HVNGetAllMemSize(mgr);
  EXPECT_EQ(Create(101), nullptr);  // matrix 999 missing
  EXPECT_EQ(Create(102), nullptr);  // two colours listed, four output colours
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5153);
  HVNSetErrorInfo(0);
  EXPECT_EQ(Create(200, 401), nullptr);  // offset resource missing
  EXPECT_EQ(Create(999), nullptr);       // switch resource missing
  EXPECT_EQ(Create(500), nullptr);       // neither switch nor matrix
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 4951);
  EXPECT_EQ(HVNCreateDthResMgr(200, 400, nullptr, Strncmp, res, mgr), nullptr);
  // Only cached resources remain.
  std::uint64_t cached = 0;
  for (int id : {101, 102, 200, 400, 500}) {
    cached += HVNGetResourceDataSize(res, HVNGetResource(res, id, 6)) + 24 + 16;
    cached += sizeof(HVNResCacheNode) + 16;
  }
  EXPECT_EQ(HVNGetAllMemSize(mgr), before + cached);
}

TEST_F(DthResMgrTest, ThresholdsOfBothFormsAndBlockView) {
  host.resources[100] = qr_tools::DitherSwitchResource({{300, 200, 200, 200}});
  HVNDthResMgr* m = Create(100);
  ASSERT_NE(m, nullptr);
  const std::vector<int> bayer8 = qr_tools::Bayer8();
  // Output 3 sits at position 0: the block-coded matrix gives back the
  // thresholds it was written from; x wraps at the width, y does not.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(HVNGetDthResMgrThresh(m, 0, 3, x, y), bayer8[y * 8 + x]);
  }
  EXPECT_EQ(HVNGetDthResMgrThresh(m, 0, 3, 9, 0), bayer8[1]);
  EXPECT_EQ(HVNGetDthResMgrThresh(m, 0, 3, 0, 8), -1);
  EXPECT_EQ(HVNGetDthResMgrThresh(m, 0, 0, 16, 0), -1);
  // Block view of the block-coded matrix: only its own shape.
  std::int32_t order = -1;
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 3, 0, 1, 4, 2, &order), 512);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 3, 0, 1, 4, 4, &order), -1);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 3, 0, 1, 4, 2, nullptr), -1);
  // Block view of the Bayer16 matrix in 2 x 2 blocks: block 0 holds
  // 0, 2048 / 3072, 1024 (Bayer16 (0..1, 0..1) = 0, 128, 192, 64 x 16).
  // Ascending: 0, 1024, 2048, 3072; entry 1 = 1024 and cell 1 (2048) has rank 2.
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 0, 1, 2, 2, &order), 1024);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 0, 4, 2, 2, &order), -1);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 0, 0, 17, 2, &order), -1);
}

TEST_F(DthResMgrTest, BlockViewOfHandMatrix) {
  // 2 x 2 block with thresholds 40, 10 / 30, 20 (a 4 x 2 matrix repeating
  // them): ascending 10 20 30 40. Entry 0: threshold 10, order code = rank
  // of cell 0 (40) = 3; entry 1: threshold 20, rank of cell 1 (10) = 0.
  host.resources[210] = qr_tools::ThresholdMatrixResource(4, 2, {40, 10, 40, 10, 30, 20, 30, 20});
  HVNDthResMgr* m = Create(210);
  ASSERT_NE(m, nullptr);
  std::int32_t order = -1;
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 0, 0, 2, 2, &order), 10);
  EXPECT_EQ(order, 3);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 0, 1, 2, 2, &order), 20);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 1, 3, 2, 2, &order), 40);  // second block
  EXPECT_EQ(order, 1);
  EXPECT_EQ(HVNGetDthResMgrUBECThresh(m, 0, 0, 2, 0, 2, 2, &order), -1);  // below the matrix
}

TEST_F(DthResMgrTest, OffsetsFollowDitherOffsetPosition) {
  // Output 1 sits at dither-offset position 2; with rule 1 / 4 / 0 and a
  // matrix width of 256 its horizontal offset is 256 / 4 = 64.
  host.resources[220] = qr_tools::ThresholdMatrixResource(256, 4, std::vector<int>(1024, 7));
  host.resources[410] = qr_tools::DitherOffsetResource(
      {{0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}, {1, 4, 0, 3, 2, 1}, {0, 1, 0, 0, 1, 0}});
  HVNDthResMgr* m = Create(220, 410);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HVNGetDthResMgrOffsetH(m, 0, 1), 64);
  EXPECT_EQ(HVNGetDthResMgrOffsetV(m, 0, 1), 1 + 4 * 3 / 2);
  EXPECT_EQ(HVNGetDthResMgrOffsetH(m, 0, 0), 0);
  EXPECT_EQ(HVNGetDthResMgrOffsetH(m, 0, 4), -1);
}

}  // namespace
