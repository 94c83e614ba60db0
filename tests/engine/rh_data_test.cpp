// The RH data set: its block makers on small hand-made records, and the set
// built through the engine interface (output kind 4) from the synthetic
// resource set, with the expected bytes and fields worked out by hand.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HVN8RHData.h"
#include "tests/engine/engine_job_fixture.h"
#include "tests/engine/sml_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le16At(const BYTE* p, std::size_t i) { return p[2 * i] | (p[2 * i + 1] << 8); }

// Writes a block through a maker's two passes.
template <class Maker>
Bytes Make(Maker make) {
  const DWORD n = make(nullptr);
  Bytes out(n, 0xCC);
  if (n != 0) {
    EXPECT_EQ(make(out.data()), n);
  }
  return out;
}

class RHBlockTest : public hvn_test::EngineMemFixture<> {};

// A 64^3 record of `inks` LUT inks: cell c holds ink t = (c + 40 t) mod 256
// in the lane-packed form (word t / 4, shift 0, 16, 8, 24).
std::vector<DWORD> PackedCells(int inks) {
  const int words = (inks + 3) / 4;
  std::vector<DWORD> cells(static_cast<std::size_t>(64 * 64 * 64 * words), 0);
  static constexpr int kShift[4] = {0, 16, 8, 24};
  for (int c = 0; c < 64 * 64 * 64; ++c) {
    for (int t = 0; t < inks; ++t) {
      cells[static_cast<std::size_t>(c * words + t / 4)] |=
          static_cast<DWORD>((c + 40 * t) & 255) << kShift[t & 3];
    }
  }
  return cells;
}

TEST_F(RHBlockTest, LutCellsTakeEachOutputColoursLutInk) {
  std::vector<DWORD> cells = PackedCells(4);
  HVNESCP2LutColorData rec{};
  rec.cells = cells.data();
  // Output colour j takes LUT ink pos[j]: here 2, 0, 3, 1.
  const std::int32_t pos[8] = {2, 0, 3, 1, 4, 5, 6, 7};
  const Bytes got = Make([&](BYTE* d) { return HVNGetRHLut(d, &rec, pos, 4, 4); });
  ASSERT_EQ(got.size(), 64u * 64 * 64 * 4);
  // Cell 1000: inks 1000, 1040, 1080, 1120 mod 256 = 232, 16, 56, 96; in
  // the order 2, 0, 3, 1: 56, 232, 96, 16.
  EXPECT_EQ(Bytes(got.begin() + 4000, got.begin() + 4004), (Bytes{56, 232, 96, 16}));
  // No 3D table: 7801.
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetRHLut(nullptr, nullptr, pos, 4, 4), 0u);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), HVN_ERR_RH_NO_3D);
  HVNSetErrorInfo(0);
}

TEST_F(RHBlockTest, SixColoursMakeEightByteCells) {
  std::vector<DWORD> cells = PackedCells(8);
  HVNESCP2LutColorData rec{};
  rec.cells = cells.data();
  // Six output colours in LUT order; bytes 6 and 7 are the cell's inks 6
  // and 7 (positions past n repeat their index).
  const std::int32_t pos[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const Bytes got = Make([&](BYTE* d) { return HVNGetRHLut(d, &rec, pos, 8, 6); });
  ASSERT_EQ(got.size(), 64u * 64 * 64 * 8);
  // Cell 3: inks 3 + 40 t = 3, 43, 83, 123, 163, 203, 243, 283 mod 256 = 27.
  EXPECT_EQ(Bytes(got.begin() + 24, got.begin() + 32), (Bytes{3, 43, 83, 123, 163, 203, 243, 27}));
  // Eight bytes cannot come out of cells of four inks.
  EXPECT_EQ(HVNGetRHLut(nullptr, &rec, pos, 8, 4), 0u);
}

TEST_F(RHBlockTest, PreLutAndGrayReorderPaddedSourceCells) {
  // Source: 17^3 cells of four bytes, byte t of cell c = (c + t) mod 256.
  const std::uint32_t cells = 17 * 17 * 17;
  auto* src = static_cast<BYTE*>(HVNAllocMem(mgr, cells * 4));
  ASSERT_NE(src, nullptr);
  for (std::uint32_t c = 0; c < cells; ++c) {
    for (std::uint32_t t = 0; t < 4; ++t) src[4 * c + t] = static_cast<BYTE>(c + t);
  }
  HVNESCP2LutColorData rec{};
  rec.srcCells = src;
  const std::int32_t pos[8] = {3, 2, 1, 0, 4, 5, 6, 7};
  const Bytes pre = Make([&](BYTE* d) { return HVNGetRHPreLut(d, &rec, pos, 4, 4, mgr); });
  ASSERT_EQ(pre.size(), 17u * 17 * 17 * 4);
  // Cell 4912 (the last): bytes 4912 + 3, + 2, + 1, + 0 mod 256 = 51, 50, 49, 48.
  EXPECT_EQ(Bytes(pre.end() - 4, pre.end()), (Bytes{51, 50, 49, 48}));
  // Gray: 64 rows; no gray buffer makes no block.
  EXPECT_EQ(HVNGetRHGrayData(nullptr, &rec, pos, 4, 4, mgr), 0u);
  rec.gray16 = src;
  const Bytes gray = Make([&](BYTE* d) { return HVNGetRHGrayData(d, &rec, pos, 4, 4, mgr); });
  ASSERT_EQ(gray.size(), 64u * 4);
  EXPECT_EQ(Bytes(gray.begin() + 4 * 63, gray.end()), (Bytes{66, 65, 64, 63}));
  // A source of another grid (here 9^3 cells) does not fill 17^3 cells.
  auto* small = static_cast<BYTE*>(HVNAllocMem(mgr, 9 * 9 * 9 * 4));
  rec.srcCells = small;
  EXPECT_EQ(HVNGetRHPreLut(nullptr, &rec, pos, 4, 4, mgr), 0u);
}

TEST_F(RHBlockTest, GridEncodeDecodeAndPrePositionTables) {
  auto rec = std::make_unique<HVNESCP2LutColorData>();
  for (int i = 0; i < 256; ++i) {
    rec->srcGridIndex[i] = 3 * i + 100;
    rec->decode[i] = 0x10000u * 7 + static_cast<DWORD>(i);  // only the low 16 bits go out
    rec->gridPos[i] = 0x20000 + 63 * i;
  }
  for (int i = 0; i < 257; ++i) rec->encode[i] = 0x30000u + 32u * i;
  const Bytes grid = Make([&](BYTE* d) { return HVNGetRHLutGridPosTable(d, rec.get()); });
  ASSERT_EQ(grid.size(), 128u);
  // Level 0: a = 100 -> 0 x 256 + 100. Level 255: a = 865 -> 6 x 256 + 97.
  EXPECT_EQ(Le16At(grid.data(), 0), 100u);
  EXPECT_EQ(Le16At(grid.data(), 63), 1633u);
  const Bytes enc = Make([&](BYTE* d) { return HVNGetRHLutEncTable(d, rec.get()); });
  ASSERT_EQ(enc.size(), 514u);
  EXPECT_EQ(Le16At(enc.data(), 256), 8192u);
  const Bytes dec = Make([&](BYTE* d) { return HVNGetRHLutDecTable(d, rec.get()); });
  ASSERT_EQ(dec.size(), 512u);
  EXPECT_EQ(Le16At(dec.data(), 200), 200u);
  const Bytes pre = Make([&](BYTE* d) { return HVNGetRHPrePos(d, rec.get()); });
  ASSERT_EQ(pre.size(), 512u);
  EXPECT_EQ(Le16At(pre.data(), 255), (63u * 255) & 0xFFFFu);
  EXPECT_EQ(HVNGetRHLutAdditionalLut(nullptr, rec.get()), 0u);
  BYTE extra[3] = {9, 8, 7};
  HVNESCP2LutAdditional add{3, extra};
  rec->additional = &add;
  EXPECT_EQ(Make([&](BYTE* d) { return HVNGetRHLutAdditionalLut(d, rec.get()); }),
            (Bytes{9, 8, 7}));
}

TEST_F(RHBlockTest, MonochromeRampAndMatrixRows) {
  HVNESCP2LutMNPHData table{};
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetRHLutMNPH(nullptr, 0, &table), 0u);  // ink set 0
  EXPECT_EQ(HVNGetErrorInfo(nullptr), HVN_ERR_RH_NO_MNPH);
  HVNSetErrorInfo(0);
  const Bytes ramp = Make([&](BYTE* d) { return HVNGetRHLutMNPH(d, 1, &table); });
  ASSERT_EQ(ramp.size(), 256u);
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[200], 200);
  // Storage order 1 without update pixels: element t is T(t mod 16, t / 16)
  // = t, packed two per word, low half first.
  std::vector<std::uint32_t> words;
  for (std::uint32_t t = 0; t < 256; t += 2) words.push_back(t | ((t + 1) << 16));
  const HVNESCP2DthSingleInfo m{16, 16, 0, 0, words.data(), 16};
  const Bytes mask = Make([&](BYTE* d) { return HVNGetDitherMaskData(d, &m); });
  ASSERT_EQ(mask.size(), 512u);
  for (std::size_t t = 0; t < 256; ++t) EXPECT_EQ(Le16At(mask.data(), t), t) << t;
  const HVNESCP2DthSingleInfo padded{16, 16, 0, 0, words.data(), 18};
  EXPECT_EQ(HVNGetDitherMaskData(nullptr, &padded), 0u);
}

TEST_F(RHBlockTest, SmlTablesAndTheirLevels) {
  struct Case {
    std::int32_t dots;
    std::vector<std::int32_t> rates;  // two gradations
    std::vector<std::uint32_t> rows;  // 2 x 3 values written
    std::int32_t level;
  };
  // Three kinds: D = sum (r0 - r1), E = sum (r1 - r2), S = sum r2.
  const Case cases[] = {
      {3, {30, 20, 10, 40, 40, 5}, {30, 20, 10, 40, 40, 5}, 1},  // D = 10
      {3, {20, 20, 10, 0, 0, 0}, {20, 20, 10, 0, 0, 0}, 2},      // D = 0, E = 10
      {3, {5, 5, 5, 1, 1, 1}, {5, 5, 5, 1, 1, 1}, 3},            // only the smallest
      {3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},
      {1, {7, 9}, {7, 7, 7, 9, 9, 9}, 0},
      {2, {4, 3, 2, 1}, {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> rates = c.rates;
    HVNESCP2SmlDataEveryColor rec{2, c.dots, {10, 20, 30}, rates.data()};
    std::int32_t level = -1;
    const Bytes got = Make([&](BYTE* d) { return HVNGetRHSml(d, &rec, &level); });
    ASSERT_EQ(got.size(), 12u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(Le16At(got.data(), k), c.rows[k]) << c.dots;
    EXPECT_EQ(level, c.level) << c.dots;
  }
}

TEST_F(RHBlockTest, UbecTablesWordsSplitInHalves) {
  // Two blocks of 4 x 2 cells: 32 codes each, 256 patterns.
  std::vector<std::uint8_t> enc(64), order(16);
  std::vector<std::uint16_t> pre(64);
  std::vector<std::uint32_t> post(256);
  for (int i = 0; i < 64; ++i) {
    enc[i] = static_cast<std::uint8_t>(i);
    pre[i] = static_cast<std::uint16_t>(0x100 + i);
  }
  for (int i = 0; i < 16; ++i) order[i] = static_cast<std::uint8_t>(200 + i);
  for (int i = 0; i < 256; ++i) post[i] = 0x00010002u * i;
  HVNESCP2UBECData t{enc.data(), pre.data(), post.data(), order.data(), 4, 2, 2, 1, 0, 0, 256, 32};
  EXPECT_EQ(Make([&](BYTE* d) { return HVNGetUBECEncTableData(d, &t); }), Bytes(enc));
  const Bytes p = Make([&](BYTE* d) { return HVNGetUBECPreDecTableData(d, &t); });
  ASSERT_EQ(p.size(), 128u);
  EXPECT_EQ(Le16At(p.data(), 63), 0x13Fu);
  const Bytes q = Make([&](BYTE* d) { return HVNGetUBECPostDecTableData(d, &t); });
  ASSERT_EQ(q.size(), 1024u);
  // Entry 3 = 0x00030006: LE16 6, then LE16 3.
  EXPECT_EQ(Bytes(q.begin() + 12, q.begin() + 16), (Bytes{6, 0, 3, 0}));
  EXPECT_EQ(Make([&](BYTE* d) { return HVNGetUBECOrderTableData(d, &t); }), Bytes(order));
  t.codeCount = 64;  // encode step 3: not this set's layout
  EXPECT_EQ(HVNGetUBECEncTableData(nullptr, &t), 0u);
}

TEST_F(RHBlockTest, GettersRefuseMissingParts) {
  HVNRHCommonData common{};
  HVNRHInfoData info{};
  HVNRHData rh{&common, &info, 368};
  HVNRHLutData* lut = nullptr;
  DWORD size = 99;
  EXPECT_EQ(HVNGetRHLutData(&rh, &lut, &size, 3, mgr), HVN_ERR_RH_LUT_KIND);
  EXPECT_EQ(lut, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(HVNGetRHLutData(&rh, &lut, &size, 0, mgr), HVN_ERR_RH_LUT_NO_PRE_LUT);
  EXPECT_EQ(HVNGetRHLutData(&rh, &lut, &size, 1, mgr), HVN_ERR_RH_LUT_NO_LUT);
  EXPECT_EQ(HVNGetRHLutData(&rh, &lut, &size, 2, mgr), HVN_ERR_RH_LUT_NO_MNPH);
  EXPECT_EQ(HVNGetRHLutData(&rh, nullptr, &size, 0, mgr), HVN_ERR_RH_LUT_ARG);
  HVNRHData empty{nullptr, nullptr, 0};
  EXPECT_EQ(HVNGetRHLutData(&empty, &lut, &size, 0, mgr), HVN_ERR_RH_LUT_NO_COMMON);
  HVNRHDitherData* dth = nullptr;
  EXPECT_EQ(HVNGetRHDitherData(&rh, &dth, &size, 1, mgr), HVN_ERR_RH_DTH_FLAG);
  EXPECT_EQ(HVNGetRHDitherData(&rh, &dth, &size, 0, mgr), HVN_ERR_RH_DTH_NONE);
  EXPECT_EQ(HVNGetRHDitherData(&empty, &dth, &size, 0, mgr), HVN_ERR_RH_DTH_NO_COMMON);
  HVNRHUBECData* ubec = nullptr;
  EXPECT_EQ(HVNGetRHUBECData(&rh, &ubec, &size, 2, mgr), HVN_ERR_RH_UBEC_FLAG);
  EXPECT_EQ(HVNGetRHUBECData(&rh, &ubec, &size, 0, mgr), HVN_ERR_RH_UBEC_NONE);
  EXPECT_EQ(HVNGetRHUBECData(&empty, &ubec, &size, 0, mgr), HVN_ERR_RH_UBEC_NO_COMMON);
  EXPECT_EQ(HVNGetRHUBECData(nullptr, &ubec, &size, 0, mgr), HVN_ERR_RH_UBEC_ARG);
  HVNRHCommonData* c = nullptr;
  EXPECT_EQ(HVNGetRHData(nullptr, &c, &size), HVN_ERR_RH_ARG_OR_COLORS);
  ASSERT_EQ(HVNGetRHData(&rh, &c, &size), 0);
  EXPECT_EQ(c, &common);
  EXPECT_EQ(size, 368u);
  HVNRHCommonRecord* rec = nullptr;
  EXPECT_EQ(HVNGetRHCommonData(&rh, nullptr, &size, 0, mgr), HVN_ERR_RH_COMMON_ARG);
  common.colorNum = 4;
  common.dthOffsetH[3] = 12;
  ASSERT_EQ(HVNGetRHCommonData(&rh, &rec, &size, 0, mgr), 0);
  EXPECT_EQ(size, 26u);
  EXPECT_EQ(rec->colorNum, 4);
  EXPECT_EQ(rec->dthOffsetH[3], 12);
  EXPECT_EQ(HVNSetABR(&rh, 5), 0);
}

// ---- The set through the engine interface --------------------------------

using namespace hvn_job;

// Offset rules without a vertical part: rule r moves r x width / 4 to the
// right.
std::vector<qr_tools::OffsetRule> HorizontalRules() {
  std::vector<qr_tools::OffsetRule> rules;
  for (int r = 0; r < 8; ++r) rules.push_back({r, 4, 0, 0, 1, 0});
  return rules;
}

class RHEngine : public EngineJob {
 protected:
  void Start(int outputKinds = 4) {
    AddColorSet(host, StandardIndex());
    host.resources[kOffsetId] = qr_tools::DitherOffsetResource(HorizontalRules());
    const _HVN_IMAGE_INFO image = RgbImage(64);
    const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
    ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, outputKinds), 0);
    startCode = HVN_StartJob(instance);
  }
  int startCode = -1;
};

TEST_F(RHEngine, ColourSetFieldsAndBlocks) {
  Start();
  ASSERT_EQ(startCode, 0) << HVNGetErrorInfo(nullptr);
  unsigned char* data = nullptr;
  int size = 0;
  ASSERT_EQ(HVN_GetRHData(instance, &data, &size), 0);
  const auto* c = reinterpret_cast<const HVNRHCommonData*>(data);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->colorNum, 4);
  EXPECT_EQ(c->intentNum, 1);
  EXPECT_EQ(c->gridNum, 64);
  // Halftone colours C M Y K at dither-offset rules 1, 2, 3, 0 of a 16-wide
  // matrix: 4, 8, 12, 0.
  EXPECT_EQ(c->dthOffsetH[0], 4);
  EXPECT_EQ(c->dthOffsetH[1], 8);
  EXPECT_EQ(c->dthOffsetH[2], 12);
  EXPECT_EQ(c->dthOffsetH[3], 0);
  // One intent: the intent-1 slots are empty.
  for (int kind = 0; kind < HVN_RH_TABLE_KINDS; ++kind) EXPECT_EQ(c->table[kind][1], nullptr);
  EXPECT_EQ(c->table[HVN_RH_MNPH_LUT][0], nullptr);
  ASSERT_NE(c->table[HVN_RH_LUT][0], nullptr);
  // White (the last cell) takes no ink.
  const BYTE* lut = c->table[HVN_RH_LUT][0];
  EXPECT_EQ(Bytes(lut + (64 * 64 * 64 - 1) * 4, lut + 64 * 64 * 64 * 4), Bytes(4, 0));
  // One 16 x 16 matrix shared by all colours, stored row by row.
  EXPECT_EQ(c->dthNum, 1);
  EXPECT_EQ(c->dthWidth[0], 16);
  EXPECT_EQ(c->dthHeight[0], 16);
  EXPECT_EQ(c->dthShift[0], 0);
  const std::vector<int> bayer = qr_tools::Bayer16();
  for (std::size_t t = 0; t < 256; ++t) {
    ASSERT_EQ(Le16At(c->dthMask[0], t), static_cast<std::uint32_t>(bayer[t])) << t;
  }
  // Identical SML records share table 0 for the first and second SML.
  EXPECT_EQ(c->smlNum, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c->smlNo[0][i], 0);
    EXPECT_EQ(c->smlNo[1][i], 0);
    EXPECT_EQ(c->smlLevel[i], 0);  // ordered dither: no level
  }
  // The preset's kind k rate at gradation g is (16 g + k) / 3; made
  // cumulative from the largest kind down: r0 = 16 g, r1 = (16 g + 1) / 3 +
  // (16 g + 2) / 3, r2 = (16 g + 2) / 3. At g = 100: 1600, 1067, 534.
  const BYTE* sml = c->sml[0];
  EXPECT_EQ(Le16At(sml, 300), 1600u);
  EXPECT_EQ(Le16At(sml, 301), 1067u);
  EXPECT_EQ(Le16At(sml, 302), 534u);
  // Without calibration the index table is the identity: (256 i + 8) >> 4.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Le16At(c->calib[j], 255), 4080u);
  // Total: 368 + LUT 64^3 x 4 + pre-LUT 17^3 x 4 + grid 128 + encode 514 +
  // decode 512 + pre-position 512 + matrix 512 + SML 256 x 6 + 4 x 512.
  std::uint32_t want = 368 + 1048576 + 19652 + 128 + 514 + 512 + 512 + 512 + 1536 + 2048;
  if (c->table[HVN_RH_GRAY][0] != nullptr) want += 256;
  EXPECT_EQ(static_cast<std::uint32_t>(size), want);

  // The getters through the interface.
  ASSERT_EQ(HVN_GetRHLutData(instance, 0, &data, &size), 0);
  const auto* l = reinterpret_cast<const HVNRHLutData*>(data);
  EXPECT_EQ(l->intentNum, 1);
  EXPECT_EQ(l->table[0][0], c->table[HVN_RH_PRE_LUT][0]);
  for (const auto& pair : l->table) EXPECT_EQ(pair[1], nullptr);
  EXPECT_EQ(HVN_GetRHLutData(instance, 2, &data, &size), 1902);
  EXPECT_EQ(HVN_GetRHLutData(instance, 3, &data, &size), 1902);
  ASSERT_EQ(HVN_GetRHDitherData(instance, 0, &data, &size), 0);
  // 104 + matrix 512 + SML 1536.
  EXPECT_EQ(size, 104 + 512 + 1536);
  ASSERT_EQ(HVN_GetRHCommonData(instance, 0, &data, &size), 0);
  EXPECT_EQ(size, 26);
  EXPECT_EQ(HVN_SetABRFunc(instance, 1), 0);
  EXPECT_EQ(HVN_GetRHData(instance, nullptr, &size), 1701);
}

TEST_F(RHEngine, MatrixWidth64LeavesTheSetWithoutMatrices) {
  std::vector<int> t(64 * 16);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int>(i) * 4;
  AddColorSet(host, StandardIndex());
  host.resources[kMatrixId] = qr_tools::ThresholdMatrixResource(64, 16, t);
  host.resources[kOffsetId] = qr_tools::DitherOffsetResource(HorizontalRules());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 4), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), HVN_ERR_RH_DTH_WIDTH);
  HVNRHDitherData* rec = nullptr;
  DWORD size = 0;
  EXPECT_EQ(HVNGetRHDitherData(Inst()->rh, &rec, &size, 0, Inst()->mem), HVN_ERR_RH_DTH_NONE);
  unsigned char* data = nullptr;
  int n = 0;
  EXPECT_EQ(HVN_GetRHDitherData(instance, 0, &data, &n), 2002);
  EXPECT_EQ(Inst()->rh->common->dthNum, 0);
}

TEST_F(RHEngine, GettersBeforeStartAndWithoutTheSet) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 1), 0);
  unsigned char* data = nullptr;
  int size = 0;
  EXPECT_EQ(HVN_GetRHUBECData(instance, 0, &data, &size), 2103);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  EXPECT_EQ(HVN_GetRHUBECData(instance, 0, &data, &size), 2102);
  EXPECT_EQ(HVN_GetRHData(instance, &data, &size), 1702);
  EXPECT_EQ(HVN_SetABRFunc(instance, 0), 1602);
}

}  // namespace

namespace {

// C and M share their SML record, Y and K each have their own: first
// numbers 0, 0, 1, 2 in table order; every second record (the first again,
// there is no second SML) equals a first record and takes its number.
TEST_F(RHEngine, EqualSmlRecordsShareATableNumber) {
  AddColorSet(host, StandardIndex());
  qrtools::SmlResourceDesc desc = qrtools::SmlPreset({1, 2, 3, 0}, 3);
  std::swap(desc.colors[2].rates[0], desc.colors[2].rates[2]);
  for (int& r : desc.colors[3].rates[0]) r /= 2;
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(desc);
  host.resources[kOffsetId] = qr_tools::DitherOffsetResource(HorizontalRules());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 4), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
  const HVNRHCommonData* c = Inst()->rh->common;
  EXPECT_EQ(c->smlNum, 3);
  const BYTE want[4] = {0, 0, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c->smlNo[0][i], want[i]) << i;
    EXPECT_EQ(c->smlNo[1][i], want[i]) << i;
  }
  // Table 1 is Y's: kinds 0 and 2 swapped, so at g = 100 the kinds are
  // 534, 533, 533 and cumulatively 1600, 1066, 533.
  EXPECT_EQ(Le16At(c->sml[1], 300), 1600u);
  EXPECT_EQ(Le16At(c->sml[1], 301), 1066u);
  EXPECT_EQ(Le16At(c->sml[1], 302), 533u);
  EXPECT_EQ(c->sml[3], nullptr);
}

}  // namespace

namespace {

// Error diffusion: each colour's level byte becomes the smaller level of
// its two SML tables. The shared table's rows are cumulative with r0 > r1
// at some gradation (D != 0): level 1.
TEST_F(RHEngine, ErrorDiffusionLevelsFromTheSmlTables) {
  AddColorSet(host, StandardIndex());
  host.resources[kOffsetId] = qr_tools::DitherOffsetResource(HorizontalRules());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kED, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 4), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
  unsigned char* data = nullptr;
  int size = 0;
  ASSERT_EQ(HVN_GetRHCommonData(instance, 0, &data, &size), 0);
  const auto* rec = reinterpret_cast<const HVNRHCommonRecord*>(data);
  EXPECT_EQ(rec->colorNum, 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(rec->smlLevel[j], 1) << j;
  for (int j = 4; j < 8; ++j) EXPECT_EQ(rec->smlLevel[j], 0) << j;
}

}  // namespace
