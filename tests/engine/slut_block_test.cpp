// The printer-side halftone table block: each record writer and the whole
// block on a small synthetic data set (C M Y K, one one-kind SML resource,
// one 16 x 16 matrix shared by every colour), the expected bytes written out
// field by field from the record layouts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP3.h"
#include "engine/HVN8IndexSearch.h"
#include "engine/HVN8ResReadCtrl.h"
#include "tests/engine/sml_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Le32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Le16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Zeros(Bytes& b, int n) { b.insert(b.end(), static_cast<std::size_t>(n), 0); }
void Head(Bytes& b, std::uint32_t id, std::uint32_t size) {
  Le32(b, id);
  Le32(b, size);
}

// Runs a record writer twice, counting then writing, and answers the bytes;
// the two passes must agree.
template <class Writer>
Bytes TwoPass(Writer write) {
  BYTE* none = nullptr;
  const DWORD counted = write(&none);
  EXPECT_EQ(none, nullptr);
  Bytes out(counted, 0xCC);
  BYTE* at = out.data();
  const DWORD written = write(&at);
  EXPECT_EQ(written, counted);
  EXPECT_EQ(at, out.data() + counted);
  return out;
}

// Thresholds of the test matrix: T(x, y) = 16 y + x.
constexpr int kSide = 16;

class SlutBlockTest : public hvn_test::SmlFixture {
 protected:
  void SetUp() override {
    SmlFixture::SetUp();
    clr = HVNCreateClrMgr(1, 1, 0, mgr);
    ASSERT_NE(clr, nullptr);
    ASSERT_EQ(HVNGetOutputColorNum(clr), 4);
    ASSERT_EQ(HVNGetLutColorNum(clr), 4);
    // One dot kind of weight 10 per colour, rate 16 g at gradation g.
    smlRes = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 1));
    smlParser = Sml(smlRes);
    ASSERT_NE(smlParser, nullptr);
    halftone.inkSet = 1;
    halftone.dotMode = 1;
    callbacks.strncmp = hvn_test::StrNCmp;
    const HVNSmlMgrSources src{smlParser, nullptr, nullptr, "MW1", "CMYK"};
    std::int32_t code = -1;
    sml = HVNCreateESCP2SmlDataMgr(src, 0, 1, &halftone, {}, &callbacks, clr, mgr, &code);
    ASSERT_NE(sml, nullptr);
    ASSERT_EQ(code, 0);

    // The matrix in row-pair order: for rows y, y + 1 and each x, T(x, y)
    // in the low half and T(x, y + 1) in the high half of one word.
    for (int y = 0; y < kSide; y += 2) {
      for (int x = 0; x < kSide; ++x) {
        words.push_back(static_cast<std::uint32_t>(kSide * y + x) |
                        (static_cast<std::uint32_t>(kSide * (y + 1) + x) << 16));
      }
    }
    matrix = HVNESCP2DthSingleInfo{kSide, kSide, 0, 4, words.data(), kSide};
    for (int i = 0; i < 4; ++i) {
      area.dth[i] = &matrix;
      offsets.entry[i] = HVNDthOffEntry{3 * i, 5 * i};
    }
    dth.areaNum = 1;
    dth.dataNum = 1;
    dth.data[0] = &area;
    dth.off[0] = &offsets;

    reader.intentNum = 1;
  }
  void TearDown() override {
    if (sml != nullptr) {
      EXPECT_EQ(HVNDeleteESCP2SmlDataMgr(sml, mgr), 0);
    }
    if (clr != nullptr) {
      EXPECT_EQ(HVNDeleteClrMgr(clr, mgr), 0);
    }
    if (smlParser != nullptr) {
      EXPECT_EQ(HVNDeleteSmlResParser(smlParser, mgr), 0);
    }
    SmlFixture::TearDown();
  }

  // A 3D record of grid^3 cells for the four LUT inks: cell c holds ink t =
  // (c + 50 t) mod 256, packed at lane shifts 0, 16, 8, 24.
  void MakeLut(int grid) {
    const int cells = grid * grid * grid;
    lutCells.assign(static_cast<std::size_t>(cells), 0);
    for (int c = 0; c < cells; ++c) {
      lutCells[c] = Ink(c, 0) | (Ink(c, 1) << 16) | (Ink(c, 2) << 8) | (Ink(c, 3) << 24);
    }
    lutRec = std::make_unique<HVNESCP2LutColorData>();
    lutRec->cells = lutCells.data();
    slice = HVNESCP2LutSlc{lutRec.get(), nullptr, HVN_LUT_TYPE_3D};
  }
  static std::uint32_t Ink(int c, int t) { return static_cast<std::uint32_t>((c + 50 * t) & 255); }

  // The grid record of the 32-point 3D grid: 01 00 00 00 | LE16 32 | the
  // grid's 32 input levels | 2 bytes of padding: body 40.
  static void ExpectedGrid32(Bytes& b) {
    Head(b, 0x20001, 40);
    Le32(b, 1);
    Le16(b, 32);
    b.insert(b.end(), {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                       98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                       197, 206, 215, 224, 233, 239, 244, 248, 252, 255});
    Zeros(b, 2);
  }
  // Working set of intent 0: the 32-point LUT, the SML and dither managers.
  HVNSlutWorkSet WorkSet() {
    MakeLut(32);
    HVNSlutWorkSet set{};
    set.lut[0] = &slice;
    set.sml[0] = sml;
    set.dth[0] = &dth;
    return set;
  }

  // The expected SML record of output colour i (code `code`): one kind,
  // 256 gradations, no correction, identity index table.
  //   body: 02 00 00 00 | d=1 | 2 | 0 | 0 | LE16 4080 | LE16 256
  //         | LE32 rate offset 28 + 2 = 30 | LE32 0 | LE32 0 | LE32 0
  //         | LE16 weight 10 x 10 = 100 | 256 x LE16 16 g
  //   28 + 2 + 512 = 542 bytes, 2 bytes of padding: 544.
  static void ExpectedSml(Bytes& b, std::uint32_t id) {
    Head(b, id, 544);
    Le32(b, 2);
    b.insert(b.end(), {1, 2, 0, 0});
    Le16(b, 4080);
    Le16(b, 256);
    Le32(b, 30);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0);
    Le16(b, 100);
    for (int g = 0; g < 256; ++g) Le16(b, 16u * g);
    Zeros(b, 2);
  }

  HVNClrMgr* clr = nullptr;
  qrtools::Bytes smlRes;
  HVNSmlResParser* smlParser = nullptr;
  HVNESCP2SmlDataMgr* sml = nullptr;
  _HVN_HALFTONE_INFO halftone{};
  _HVN_CALLBACK_FUNC callbacks{};
  std::vector<std::uint32_t> words;
  HVNESCP2DthSingleInfo matrix{};
  HVNESCP2DthData area{};
  HVNESCP2DthOffData offsets{};
  HVNESCP2DthDataMgr dth{};
  HVNResReadController reader{};
  std::vector<DWORD> lutCells;
  std::unique_ptr<HVNESCP2LutColorData> lutRec;
  HVNESCP2LutSlc slice{};
};

TEST(SlutBytes, WritersCountWithoutCursorAndPadToFour) {
  BYTE buf[8] = {};
  BYTE* at = buf;
  EXPECT_EQ(HVNWriteLe4Byte(nullptr, 7), 4u);
  EXPECT_EQ(HVNWriteLe4Byte(&at, 0x11223344), 4u);
  EXPECT_EQ(HVNWriteLe2Byte(&at, 0xA1B2), 2u);
  EXPECT_EQ(HVNWrite1Byte(&at, 0x1FF), 1u);
  EXPECT_EQ(HVNWrite0(&at, 1), 1u);
  const BYTE want[8] = {0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0xFF, 0x00};
  EXPECT_EQ(std::memcmp(buf, want, 8), 0);
  EXPECT_EQ(at, buf + 8);
  EXPECT_EQ(HVNWriteSlutHeader(nullptr, 1, 2), 8u);
  // (-n) & 3 and n & 1.
  const DWORD pad4[5] = {0, 3, 2, 1, 0};
  for (DWORD n = 0; n < 5; ++n) EXPECT_EQ(HVNGetBurySizeAlign4(n), pad4[n]) << n;
  EXPECT_EQ(HVNGetBurySizeAlign2(7), 1u);
  EXPECT_EQ(HVNGetBurySizeAlign2(8), 0u);
}

TEST(SlutBytes, IdTablesByColourCode) {
  // Code 0 shares code 12's row; code 6 has none.
  EXPECT_EQ(HVNGetSlutSmlId(0), 0x10004);
  EXPECT_EQ(HVNGetSlutSmlId(12), 0x10004);
  EXPECT_EQ(HVNGetSlutSmlId(21), 0x1000D);
  EXPECT_EQ(HVNGetSlutDthIndexId(9, 2), 0x401B2);
  EXPECT_EQ(HVNGetSlutDthOffId(15), 0x5000A);
  EXPECT_EQ(HVNGetSlutSmlId(6), -1);
  EXPECT_EQ(HVNGetSlutSmlId(-1), -1);
  EXPECT_EQ(HVNGetSlutDthIndexId(1, 3), -1);
}

TEST_F(SlutBlockTest, LutRecordOfFivePointGridByHand) {
  MakeLut(5);
  const Bytes got = TwoPass([&](BYTE** c) {
    return HVNGetSlutLut(c, &slice, 5, 4, 4, 1, HVN_LUT_TYPE_3D, 0);
  });
  // Body: 01 00 00 00 | inks 4 | ink set 1 | LE16 5 | 8 zeros | 125 cells of
  // 4 bytes in ink order: 16 + 500 = 516, already a multiple of 4.
  Bytes want;
  Head(want, 0x10, 516);
  Le32(want, 1);
  want.insert(want.end(), {4, 1, 5, 0});
  Zeros(want, 8);
  for (int c = 0; c < 125; ++c) {
    for (int t = 0; t < 4; ++t) want.push_back(static_cast<std::uint8_t>(Ink(c, t)));
  }
  EXPECT_EQ(got, want);
  // Cell 124: inks 124, 174, 224, 274 mod 256 = 18.
  EXPECT_EQ(got[8 + 16 + 4 * 124 + 3], 18);
  // Intent 1 takes id 0x11; other intents and a missing table fail.
  const Bytes second = TwoPass([&](BYTE** c) {
    return HVNGetSlutLut(c, &slice, 5, 4, 4, 1, HVN_LUT_TYPE_3D, 1);
  });
  EXPECT_EQ(second[0], 0x11);
  BYTE* none = nullptr;
  EXPECT_EQ(HVNGetSlutLut(&none, &slice, 5, 4, 4, 1, HVN_LUT_TYPE_3D, 2), 0u);
  EXPECT_EQ(HVNGetSlutLut(&none, &slice, 5, 4, 4, 1, HVN_LUT_TYPE_MNPH, 0), 0u);
  EXPECT_EQ(HVNGetSlutLut(&none, &slice, 5, 4, 4, 1, 5, 0), 0u);
  // Six inks cannot come out of cells of four.
  EXPECT_EQ(HVNGetSlutLut(&none, &slice, 5, 6, 4, 1, HVN_LUT_TYPE_3D, 0), 0u);
}

TEST_F(SlutBlockTest, ThreeInkRecordPadsItsCells) {
  MakeLut(5);
  // 16 + 125 x 3 = 391 bytes, one byte of padding.
  const Bytes got = TwoPass([&](BYTE** c) {
    return HVNGetSlutLut(c, &slice, 5, 3, 4, 1, HVN_LUT_TYPE_3D, 0);
  });
  ASSERT_EQ(got.size(), 8u + 392u);
  EXPECT_EQ(got[4], 0x88);
  EXPECT_EQ(got[5], 0x01);
  EXPECT_EQ(got[8 + 4], 3);
  EXPECT_EQ(got[8 + 16 + 3 * 7 + 2], Ink(7, 2));
  EXPECT_EQ(got.back(), 0);
}

TEST_F(SlutBlockTest, GridRecordNeedsARebuildGrid) {
  MakeLut(32);
  const Bytes got = TwoPass([&](BYTE** c) { return HVNGetSlutGrid(c, &slice, 32, 3); });
  Bytes want;
  ExpectedGrid32(want);
  EXPECT_EQ(got, want);
  BYTE* none = nullptr;
  EXPECT_EQ(HVNGetSlutGrid(&none, &slice, 5, 3), 0u);     // no 5-point rebuild grid
  EXPECT_EQ(HVNGetSlutGrid(&none, &slice, 256, 17), 0u);  // no monochrome-photo table
}

TEST_F(SlutBlockTest, MatrixRecordShiftField) {
  const auto matrixRecord = [&](int xs, int ys) {
    matrix.xShift = xs;
    matrix.yShift = ys;
    const Bytes got = TwoPass([&](BYTE** c) { return HVNGetSlutDither(c, &dth, clr); });
    // After the 16-byte list record.
    return Bytes(got.begin() + 16, got.begin() + 16 + 8 + 528);
  };
  // Vertical shift 4: 01 00 00 00 | 10 00 | 10 00 | 01 | 01 04 00 | 4 zeros
  // | 256 thresholds = 16 + 512 = 528.
  Bytes v = matrixRecord(0, 4);
  EXPECT_EQ(Bytes(v.begin(), v.begin() + 24),
            (Bytes{0x10, 0, 4, 0, 0x10, 2, 0, 0, 1, 0, 0, 0, 16, 0, 16, 0, 1, 1, 4, 0, 0, 0, 0, 0}));
  // Horizontal shift 6, vertical 0: kind 2 and LE16 6.
  Bytes h = matrixRecord(6, 0);
  EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 20), (Bytes{1, 2, 6, 0}));
  // Both shifts: no field, 13 + 512 = 525 bytes and three of padding.
  Bytes both = matrixRecord(6, 4);
  EXPECT_EQ(Bytes(both.begin() + 4, both.begin() + 8), (Bytes{0x10, 2, 0, 0}));
  EXPECT_EQ(Bytes(both.begin() + 16, both.begin() + 21), (Bytes{1, 0, 0, 0, 0}));
  // First thresholds T(0,0), T(0,1) = 0, 16; last of the 525: T(15,15) = 255.
  EXPECT_EQ(Bytes(both.begin() + 21, both.begin() + 25), (Bytes{0, 0, 16, 0}));
  EXPECT_EQ(Bytes(both.begin() + 8 + 523, both.end()), (Bytes{255, 0, 0, 0, 0}));
}

TEST_F(SlutBlockTest, WholeBlockByHand) {
  HVNSlutWorkSet set = WorkSet();
  const DWORD counted = CreateSlutResource(nullptr, &set, &reader, 32, clr, 1, 1,
                                           HVN_LUT_TYPE_3D, hvn_test::StrNCmp);
  Bytes got(counted, 0xCC);
  ASSERT_EQ(CreateSlutResource(got.data(), &set, &reader, 32, clr, 1, 1, HVN_LUT_TYPE_3D,
                               hvn_test::StrNCmp),
            counted);

  Bytes want;
  // LUT record 0x10: 16 + 32768 x 4 = 131088.
  Head(want, 0x10, 131088);
  Le32(want, 1);
  want.insert(want.end(), {4, 1, 32, 0});
  Zeros(want, 8);
  for (int c = 0; c < 32 * 32 * 32; ++c) {
    for (int t = 0; t < 4; ++t) want.push_back(static_cast<std::uint8_t>(Ink(c, t)));
  }
  ExpectedGrid32(want);
  // SML records in output order C M Y K: codes 1, 2, 3, 0 (K takes code
  // 12's id).
  for (std::uint32_t id : {0x10001u, 0x10002u, 0x10003u, 0x10004u}) ExpectedSml(want, id);
  // Dither list: one matrix.
  Head(want, 0x40000, 8);
  want.insert(want.end(), {1, 0, 0, 0, 1, 0, 0, 0});
  // Matrix 0: vertical shift 4, then T(x, y), T(x, y + 1) per row pair.
  Head(want, 0x40010, 528);
  Le32(want, 1);
  Le16(want, 16);
  Le16(want, 16);
  want.insert(want.end(), {1, 1, 4, 0});
  Zeros(want, 4);
  for (int y = 0; y < 16; y += 2) {
    for (int x = 0; x < 16; ++x) {
      Le16(want, 16u * y + x);
      Le16(want, 16u * (y + 1) + x);
    }
  }
  // Index records: every colour uses matrix 0 in areas 0, 1, 2 (one area:
  // 1 and 2 repeat it).
  for (std::uint32_t base : {0x40110u, 0x40120u, 0x40130u, 0x40140u}) {
    for (std::uint32_t a = 0; a < 3; ++a) {
      Head(want, base + a, 8);
      want.insert(want.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    }
  }
  // Offset records: colour i at (3 i, 5 i).
  const std::uint32_t offIds[4] = {0x50001, 0x50002, 0x50003, 0x50004};
  for (std::uint32_t i = 0; i < 4; ++i) {
    Head(want, offIds[i], 8);
    Le32(want, 1);
    Le16(want, 3 * i);
    Le16(want, 5 * i);
  }
  Head(want, 0, 0);
  // 131096 + 48 + 4 x 552 + 16 + 536 + 12 x 16 + 4 x 16 + 8 = 134168.
  EXPECT_EQ(want.size(), 134168u);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got, want);
  EXPECT_EQ(Bytes(got.end() - 8, got.end()), Bytes(8, 0));
}

// A matching correct-mode record adds the correction and two-point blocks.
// Colour C (code 1) sits at dither-offset position 1: with one kind per
// colour its row is 1, whose single position is 11. Body of C's record:
//   0..541    as without correction, offsets 16 and 20 now set
//   542       m = 1, s, the id 11 in s bytes
//   (odd end) one zero byte
//   then      01 00 and the rate record's points 0, 64, 255, 192 (LE16)
// s = 1: 542 + 3 = 545, padded to 546, points end at 546 + 10 = 556.
// s = 2: 542 + 4 = 546, no padding, points end at 556 too.
TEST_F(SlutBlockTest, CorrectionAndTwoPointBlocks) {
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    qrtools::CfgResourceDesc desc;
    desc.version = version;
    desc.micro = {{"MW1", 1}};
    desc.inkSets = {{"CMYK", 1}};
    qrtools::CfgBlockDesc block;
    block.rows = 4;
    block.perRow = 1;
    block.positions = {10, 11, 12, 13};
    desc.blocks.push_back(block);
    desc.records.push_back({1, 1, 1, 1, 0});
    const qrtools::Bytes cfgRes = qrtools::BuildCfgResource(desc);
    const qrtools::Bytes rateRes = qrtools::BuildRateResource(qrtools::RatePreset({1, 2, 3, 0}, 1));
    HVNCfgResParser* cfg = Cfg(cfgRes);
    HVNRateResParser* rate = Rate(rateRes);
    ASSERT_NE(cfg, nullptr);
    ASSERT_NE(rate, nullptr);
    HVNIndexInfo info{};
    std::strcpy(info.micro, "MW1");
    std::strcpy(info.inkSet, "CMYK");
    reader.cfg = cfg;
    reader.rate[0] = rate;
    reader.info[0] = &info;

    const Bytes got = TwoPass([&](BYTE** c) {
      return HVNGetSlutSmlFmt2(c, sml, &reader, clr, 1, 1, HVN_LUT_TYPE_3D, hvn_test::StrNCmp);
    });
    ASSERT_EQ(got.size(), 4u * (8 + 556));
    const BYTE* body = got.data() + 8;
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), (Bytes{1, 0, 1, 0, 0x2C, 2, 0, 0}));
    // Offsets: rates 30, correction 542, two-point 546, no index table.
    EXPECT_EQ(Bytes(body + 12, body + 28),
              (Bytes{30, 0, 0, 0, 0x1E, 2, 0, 0, 0x22, 2, 0, 0, 0, 0, 0, 0}));
    const Bytes crct = version == 2 ? Bytes{1, 1, 11, 0} : Bytes{1, 2, 11, 0};
    EXPECT_EQ(Bytes(body + 542, body + 546), crct);
    EXPECT_EQ(Bytes(body + 546, body + 556), (Bytes{1, 0, 0, 0, 64, 0, 255, 0, 192, 0}));
    // K (code 0) is at dither-offset position 0: id 10.
    const BYTE* k = got.data() + 3 * (8 + 556) + 8;
    EXPECT_EQ(k[544], 10);
    reader = HVNResReadController{};
    reader.intentNum = 1;
    EXPECT_EQ(HVNDeleteCfgResParser(cfg, mgr), 0);
    EXPECT_EQ(HVNDeleteRateResParser(rate, mgr), 0);
  }
}

// Two intents: a second LUT record (0x11) follows the first; everything
// else still comes from intent 0, so the rest of the block is unchanged.
TEST_F(SlutBlockTest, SecondIntentAddsOnlyItsLutRecord) {
  HVNSlutWorkSet set = WorkSet();
  set.lut[1] = &slice;
  const auto build = [&]() {
    Bytes out(CreateSlutResource(nullptr, &set, &reader, 32, clr, 1, 1, HVN_LUT_TYPE_3D,
                                 hvn_test::StrNCmp));
    EXPECT_EQ(CreateSlutResource(out.data(), &set, &reader, 32, clr, 1, 1, HVN_LUT_TYPE_3D,
                                 hvn_test::StrNCmp),
              out.size());
    return out;
  };
  const Bytes one = build();
  reader.intentNum = 2;
  const Bytes two = build();
  const std::size_t lut = 8 + 131088;
  ASSERT_EQ(two.size(), one.size() + lut);
  EXPECT_EQ(two[0], 0x10);
  EXPECT_EQ(two[lut], 0x11);
  EXPECT_TRUE(std::equal(two.begin() + lut + 1, two.begin() + 2 * lut, one.begin() + 1));
  EXPECT_TRUE(std::equal(two.begin() + 2 * lut, two.end(), one.begin() + lut));
  // The grid follows the table's own dimension: a 3D table under LUT type 4
  // still gives the 32-point 3D grid (8 + 40 bytes).
  BYTE* none = nullptr;
  EXPECT_EQ(HVNGetSlutGrid(&none, &slice, 32, 4), 48u);
}

TEST_F(SlutBlockTest, RefusedWorkingSets) {
  HVNSlutWorkSet set = WorkSet();
  const auto size = [&]() {
    return CreateSlutResource(nullptr, &set, &reader, 32, clr, 1, 1, HVN_LUT_TYPE_3D,
                              hvn_test::StrNCmp);
  };
  ASSERT_GT(size(), 0u);
  // Two intents without a second LUT: the second LUT record fails.
  reader.intentNum = 2;
  EXPECT_EQ(size(), 0u);
  reader.intentNum = 3;
  EXPECT_EQ(size(), 0u);
  reader.intentNum = 1;
  // Four areas are more than the block describes.
  dth.areaNum = 4;
  EXPECT_EQ(size(), 0u);
  dth.areaNum = 1;
  // The distinct matrices must be the manager's record count.
  dth.dataNum = 2;
  EXPECT_EQ(size(), 0u);
  dth.dataNum = 1;
  // Storage order 1 (a stride past the width) is not the block's layout.
  matrix.stride = 18;
  EXPECT_EQ(size(), 0u);
  matrix.stride = 16;
  // A colour without a matrix gets number 0xFF in its index records.
  area.dth[2] = nullptr;
  BYTE* none = nullptr;
  const DWORD n = HVNGetSlutDither(&none, &dth, clr);
  Bytes got(n);
  BYTE* at = got.data();
  ASSERT_EQ(HVNGetSlutDither(&at, &dth, clr), n);
  // List 16 + matrix 536, then colour 2's area-0 index record at 16 x 2 x 3.
  EXPECT_EQ(got[16 + 536 + 96 + 8 + 4], 0xFF);
  EXPECT_EQ(got[16 + 536 + 8 + 4], 0);
  // No cursor holder, no colours.
  EXPECT_EQ(HVNGetSlutDitherOffset(nullptr, &dth, clr), 0u);
  EXPECT_EQ(HVNGetSlut(nullptr, &at, nullptr), HVN_ERR_SLUT_ARG);
}

}  // namespace
