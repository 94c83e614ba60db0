// Whole LUT records from resources of the LUT writer: the colour and
// monochrome paths, ink modes, every detail code of the builder, the user
// and additional LUTs, and a record driving the landed 3D kernel.

#include <cctype>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "color3d_fixture.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8ESCP2LutUser.h"
#include "engine/HVN8LutDbg.h"
#include "engine/HVN8LutUserParse.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;
using qrtools::LutResource;

struct BuildOptions {
  int inkSet = 1;
  int inkMode = 0;
  int dim = 3;
  int grid = 64;
  int docType = 0;
  _HVN_OPTION_INFO options = DefaultOptions();
};

template <class Base = ::testing::Test>
class RecordFixture : public LutFixture<Base> {
 protected:
  HVNESCP2LutColorData* Build(const LutResource& res, const BuildOptions& s = {}) {
    const HVNLutResParser* p = this->Parse(res);
    if (p == nullptr) return nullptr;
    return HVNCreateESCP2LutColorData(p, s.dim, s.grid, s.inkSet, s.docType, &s.options,
                                      s.options.duty, DFMODE_ID, s.inkMode, this->Clr(s.inkSet),
                                      this->mgr);
  }
  // Ink t of target cell (r, g, b) on the 64-point grid.
  static int Ink(const HVNESCP2LutColorData* rec, int inks, int r, int g, int b, int t) {
    return static_cast<int>(CellInk(rec->cells, inks, (static_cast<std::size_t>(r) * 64 + g) * 64 + b, t));
  }
};
using LutRecord = RecordFixture<>;

// Ink set 35: LUT codes {1, 2, 3, 0, 16, 10}; the clear ink (code 10) is
// position 5 and holds 40 in every cell of this resource.
LutResource ClearInkResource() {
  qrtools::ClutTable t = qrtools::lutRgbClut(5, {1, 2, 3, 0, 16, 10});
  for (std::size_t c = 5; c < t.cells.size(); c += 6) t.cells[c] = 40;
  LutResource res;
  res.add(qrtools::clutChunk(t)).add(qrtools::dbgChunk("cdbg", 100, 100)).add(qrtools::gamaChunk(180));
  return res;
}

TEST_F(LutRecord, InkModesReadTheClearInk) {
  struct Case {
    int mode;
    int clear;       // clear ink in the cells
    int clearWhite;  // clear ink of the white cell (63, 63, 63)
    int black;       // K of the black cell
  } cases[] = {
      {0, 40, 40, 255}, {1, 0, 0, 255}, {2, 0, 0, 255}, {3, 40, 0, 255},
      {4, 40, 40, 0},   {5, 40, 0, 0},  {9, 40, 40, 255},
  };
  for (const Case& c : cases) {
    BuildOptions s;
    s.inkSet = 35;
    s.inkMode = c.mode;
    const HVNESCP2LutColorData* rec = Build(ClearInkResource(), s);
    ASSERT_NE(rec, nullptr) << c.mode;
    EXPECT_EQ(Ink(rec, 6, 10, 20, 30, 5), c.clear) << c.mode;
    EXPECT_EQ(Ink(rec, 6, 63, 63, 63, 5), c.clearWhite) << c.mode;
    EXPECT_EQ(Ink(rec, 6, 0, 0, 0, 3), c.black) << c.mode;
  }
  // Without a clear ink, modes 0 to 3 give one table and 4, 5 an empty one.
  for (int mode = 0; mode <= 5; ++mode) {
    BuildOptions s;
    s.inkMode = mode;
    const HVNESCP2LutColorData* rec = Build(qrtools::lutPresetRgb(5), s);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(Ink(rec, 4, 0, 0, 0, 3), mode < 4 ? 255 : 0) << mode;
    EXPECT_EQ(Ink(rec, 4, 63, 0, 0, 1), mode < 4 ? 255 : 0) << mode;
  }
}

TEST_F(LutRecord, RecordParts) {
  const HVNESCP2LutColorData* rec = Build(qrtools::lutPresetRgb(5));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->decode[10], 2560u);
  EXPECT_EQ(rec->encode[256], 8160u);
  EXPECT_EQ(rec->gridPos[3], 154);
  // Level 100 on the 5-point grid: (36 x 128 + 32) / 64 + 128 = 200.
  EXPECT_EQ(rec->srcGridIndex[100], 200);
  // Source cell 1 is (0, 0, 64): c 255, m 255, y 191, K 191 -> {64, 64, 0, 191}.
  EXPECT_EQ(std::vector<int>(rec->srcCells + 4, rec->srcCells + 8), (std::vector<int>{64, 64, 0, 191}));
  EXPECT_EQ(rec->gray16, nullptr);
  EXPECT_EQ(rec->additional, nullptr);
  EXPECT_EQ(HVNDeleteESCP2LutColorData(nullptr, mgr), HVN_ERR_LUTCOLOR_DELETE_NULL);
  EXPECT_EQ(HVNDeleteESCP2LutColorData(const_cast<HVNESCP2LutColorData*>(rec), mgr), 0);

  // With 16-gray rows: the block holds one padded cell per target point.
  LutResource gray = qrtools::lutPresetRgb(5);
  gray.add(qrtools::egryChunk(qrtools::lutGrayPreset(64, {1, 2, 3, 0})));
  rec = Build(gray);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->gray16, nullptr);
  // Target point 10 is level 45, between gray points 11 (44, K 211) and 12
  // (48, K 207): (3 x 256 x 211 + 1 x 256 x 207) x 128 / 4 >> 7 = 53760,
  // K 210.
  EXPECT_EQ(rec->gray16[10 * 4 + 3], 210);
  EXPECT_EQ(Ink(rec, 4, 10, 10, 10, 3), rec->gray16[10 * 4 + 3]);
  // Document type 4 or a channel strength leave the gray rows out.
  BuildOptions s;
  s.docType = 4;
  EXPECT_EQ(Build(gray, s)->gray16, nullptr);
  s = {};
  s.options.red = 5;
  EXPECT_EQ(Build(gray, s)->gray16, nullptr);
}

TEST_F(LutRecord, MonochromeTableOnTheDiagonal) {
  BuildOptions s;
  s.inkSet = 0;
  const HVNESCP2LutColorData* rec = Build(qrtools::lutPresetMono(17), s);
  ASSERT_NE(rec, nullptr);
  // Source cells (one ink padded to 4 bytes): every cell off the diagonal is
  // 0, diagonal cell j holds row j, 255 - 16 j (0 for the last, level 255).
  int offDiagonal = 0;
  for (int c = 0; c < 17 * 17 * 17; ++c) {
    const int j = c / (17 * 17);
    if (c == (j * 17 + j) * 17 + j) {
      EXPECT_EQ(rec->srcCells[c * 4], j == 16 ? 0 : 255 - 16 * j);
    } else {
      offDiagonal += rec->srcCells[c * 4] != 0;
    }
  }
  EXPECT_EQ(offDiagonal, 0);
  // On the 64-point diagonal the ink is 255 - level: point 10 is level 45,
  // (13 x 128 + 8) / 16 = 104 of the 16-wide interval from 32 -> 255 - 45.
  EXPECT_EQ(Ink(rec, 1, 10, 10, 10, 0), 210);
  EXPECT_EQ(Ink(rec, 1, 0, 0, 0, 0), 255);
  EXPECT_EQ(Ink(rec, 1, 0, 63, 0, 0), 0);
}

// Every refusal of the builder, with its detail code (0: none recorded).
struct Refusal {
  const char* name;
  std::function<LutResource()> resource;
  std::function<void(BuildOptions&)> adjust;
  std::int32_t code;
};

LutResource RgbWith(const std::function<void(LutResource&)>& edit) {
  LutResource r = qrtools::lutPresetRgb(5);
  edit(r);
  return r;
}
LutResource MonoWith(const std::function<void(qrtools::MlutTable&)>& edit) {
  qrtools::MlutTable t{1, 1, 0, 5, qrtools::lutGridPositions(5), {255, 191, 127, 63, 0}};
  edit(t);
  LutResource r;
  r.add(qrtools::mlutChunk(t)).add(qrtools::dbgChunk("mdbg", 100, 100)).add(qrtools::gamaChunk(180));
  return r;
}
LutResource GrayWith(const std::function<void(qrtools::EgryTable&)>& edit) {
  qrtools::EgryTable t = qrtools::lutGrayPreset(16, {1, 2, 3, 0});
  edit(t);
  return RgbWith([&](LutResource& r) { r.add(qrtools::egryChunk(t)); });
}
void Mono(BuildOptions& s) { s.inkSet = 0; }
void Plain(BuildOptions&) {}

const Refusal kRefusals[] = {
    {"ink count", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { s.inkSet = 3; }, 6351},
    {"ink code", [] { return qrtools::lutPresetRgb(5, {2, 1, 3, 0}); }, Plain, 6352},
    {"grid 33", [] { return qrtools::lutPresetRgb(33); }, Plain, 6354},
    {"gamma 40", [] { return qrtools::lutPresetRgb(5, {1, 2, 3, 0}, 40); }, Plain, 6355},
    {"gamma absent", [] { return RgbWith([](LutResource& r) { r.chunks.pop_back(); }); }, Plain, 0},
    {"mono unit size 0", [] { return MonoWith([](qrtools::MlutTable& t) { t.unitSize = 0; }); }, Mono, 6356},
    {"mono dimension 2", [] { return MonoWith([](qrtools::MlutTable& t) { t.dim = 2; }); }, Mono, 6358},
    {"mono grid 33",
     [] {
       return MonoWith([](qrtools::MlutTable& t) {
         t.grid = 33;
         t.gridPos = qrtools::lutGridPositions(33);
         t.rows.assign(33, 9);
       });
     },
     Mono, 6359},
    {"mono gamma 301", [] { LutResource r = qrtools::lutPresetMono(5, 301); return r; }, Mono, 6355},
    {"gray ink count", [] { return GrayWith([](qrtools::EgryTable& t) { t.inkCodes = {1, 2, 3}; t.rows.resize(48); }); }, Plain, 6360},
    {"gray ink code", [] { return GrayWith([](qrtools::EgryTable& t) { t.inkCodes = {1, 3, 2, 0}; }); }, Plain, 6361},
    {"gray dimension", [] { return GrayWith([](qrtools::EgryTable& t) { t.dim = 2; }); }, Plain, 6362},
    {"gray grid 65",
     [] {
       return GrayWith([](qrtools::EgryTable& t) {
         t = qrtools::lutGrayPreset(65, {1, 2, 3, 0});
       });
     },
     Plain, 6363},
    {"gray maximum 0xFF0", [] { return GrayWith([](qrtools::EgryTable& t) { t.maxIndex = 0; }); }, Plain, 6364},
    {"gray value 300", [] { return GrayWith([](qrtools::EgryTable& t) { t.rows[5] = 300; }); }, Plain, 4459},
    {"gray value -1", [] { return GrayWith([](qrtools::EgryTable& t) { t.rows[6] = -1; }); }, Plain, 4459},
    {"expected dimension 4", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { s.dim = 4; s.grid = 32; }, 6366},
    {"pair absent", [] { return RgbWith([](LutResource& r) { r.chunks.erase(r.chunks.begin() + 1); }); }, Plain, 6367},
    {"pair at 255 zero", [] { return RgbWith([](LutResource& r) { *r.find("cdbg") = qrtools::dbgChunk("cdbg", 100, 0); }); }, Plain, 6368},
    {"pair at 255 below 100", [] { return RgbWith([](LutResource& r) { *r.find("cdbg") = qrtools::dbgChunk("cdbg", 100, 99); }); }, Plain, 6368},
    {"pair at 0 below 255", [] { return RgbWith([](LutResource& r) { *r.find("cdbg") = qrtools::dbgChunk("cdbg", 100, 180); }); }, Plain, 6367},
    {"mono table absent", [] { return qrtools::lutPresetRgb(5); }, Mono, 6356},
    {"brightness 51", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { s.options.brightness = 51; }, 9031},
    {"gamma setting 40", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { s.options.gamma = 40; }, 9032},
    {"mono saturation", [] { return qrtools::lutPresetMono(5); }, [](BuildOptions& s) { s.inkSet = 0; s.options.saturation = 10; }, 9033},
    {"duty factor 127", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { SetDutyFactor(&s.options, 127); }, 0},
    {"target grid 48", [] { return qrtools::lutPresetRgb(5); }, [](BuildOptions& s) { s.grid = 48; }, 0},
};

class LutRecordRefused : public RecordFixture<::testing::TestWithParam<Refusal>> {};

TEST_P(LutRecordRefused, WithItsCode) {
  const Refusal& r = GetParam();
  BuildOptions s;
  r.adjust(s);
  EXPECT_EQ(Build(r.resource(), s), nullptr) << r.name;
  EXPECT_EQ(Error(), r.code) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Builder, LutRecordRefused, ::testing::ValuesIn(kRefusals),
                         CaseName<::testing::TestParamInfo<Refusal>>);

TEST_F(LutRecord, OnlyDoubleGammaTables) {
  const HVNLutResParser* p = Parse(qrtools::lutPresetRgb(5));
  const HVNESCP2LutColorData* rec = HVNCreateESCP2LutColorDataOnlyDbg(p, 1, mgr);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->cells, nullptr);
  EXPECT_EQ(rec->decode[255], 65280u);
  EXPECT_EQ(rec->encode[100], 3200u);
  EXPECT_EQ(HVNCreateESCP2LutColorDataOnlyDbg(p, 0, mgr), nullptr);  // no mono pair
  EXPECT_EQ(Error(), HVN_ERR_LUT_DBG0);
}

TEST_F(LutRecord, UserTable) {
  // 3 entries for ink set 35 (6 inks, clear ink at position 5).
  const qrtools::Bytes user{6, 0, 3, 0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
  const BYTE* bytes = Keep(user);
  const DWORD* cells = HVNCreateESCP2LutUserData(bytes, user.size(), 0, Clr(35), mgr);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(CellInk(cells, 6, 2, 0), 21u);
  EXPECT_EQ(CellInk(cells, 6, 2, 5), 26u);
  for (int k = 3; k < 256; ++k) EXPECT_EQ(CellInk(cells, 6, k, 0) | CellInk(cells, 6, k, 5), 0u);
  // The user table reads the clear ink its own way: only mode 2 drops it
  // (modes 1 and 3 keep it, unlike the colour table), modes 4 and 5 keep
  // nothing else. Entry 1 holds 11..16: ink 0, ink 4 and the clear ink.
  struct Mode {
    int mode;
    DWORD first, fifth, clear;
  } modes[] = {{0, 11, 15, 16}, {1, 11, 15, 16}, {2, 11, 15, 0}, {3, 11, 15, 16},
               {4, 0, 0, 16},   {5, 0, 0, 16},   {9, 11, 15, 16}};
  for (const Mode& m : modes) {
    cells = HVNCreateESCP2LutUserData(bytes, user.size(), m.mode, Clr(35), mgr);
    ASSERT_NE(cells, nullptr) << m.mode;
    EXPECT_EQ(CellInk(cells, 6, 1, 0), m.first) << m.mode;
    EXPECT_EQ(CellInk(cells, 6, 1, 4), m.fifth) << m.mode;
    EXPECT_EQ(CellInk(cells, 6, 1, 5), m.clear) << m.mode;
  }
  // Without a clear ink (ink set 1) every mode keeps all inks.
  const qrtools::Bytes plain{4, 0, 1, 0, 1, 2, 3, 4};
  for (int mode : {2, 4, 5}) {
    cells = HVNCreateESCP2LutUserData(Keep(plain), plain.size(), mode, Clr(1), mgr);
    ASSERT_NE(cells, nullptr) << mode;
    EXPECT_EQ(CellInk(cells, 4, 0, 0), 1u) << mode;
    EXPECT_EQ(CellInk(cells, 4, 0, 3), 4u) << mode;
  }
  EXPECT_EQ(Error(), 0);
  // Entry 0 must hold the LUT colour count.
  EXPECT_EQ(HVNCreateESCP2LutUserData(bytes, user.size(), 0, Clr(1), mgr), nullptr);
  EXPECT_EQ(Error(), HVN_ERR_LUTUSER_INK_NUM);
}

TEST_F(LutRecord, AdditionalLutCopy) {
  std::vector<BYTE> bytes{10, 100, 200, 0, 1, 2, 3, 4};
  const HVNESCP2LutAdditional table{8, bytes.data()};
  _HVN_OPTION_INFO o = DefaultOptions();
  SetDutyFactor(&o, 2048);
  // Ink set 1 has 4 LUT colours: 2 bytes per ink.
  HVNESCP2LutAdditional* copy = HVN8SetESCP2LutColorCopyAdditionalLUT(&table, 2, o.duty, DFMODE_ID, Clr(1), mgr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->length, 8u);
  // (2048 v + 512) >> 10 = 2 v, capped at 255.
  EXPECT_EQ(std::vector<int>(copy->data, copy->data + 8), (std::vector<int>{20, 200, 255, 0, 2, 4, 6, 8}));
  EXPECT_EQ(bytes[1], 100);
  EXPECT_EQ(HVN8SetESCP2LutColorCopyAdditionalLUT(&table, 3, o.duty, DFMODE_ID, Clr(1), mgr), nullptr);
  EXPECT_EQ(Error(), HVN_ERR_LUTADD_LENGTH);
  SetDutyFactor(&o, 9000);
  EXPECT_EQ(HVN8SetESCP2LutColorCopyAdditionalLUT(&table, 2, o.duty, DFMODE_ID, Clr(1), mgr), nullptr);
}

// End to end: a 9-point CMYK resource through the record into the landed
// 4-ink kernel. On the cube's corners and on levels that lie on both grids
// (0, 32, 96, 160, 255 are points of the resource grid and of the 64-point
// grid) every value is the resource's own: c = 255 - R, m = 255 - G,
// y = 255 - B, K = min(c, m, y), inks {c - K, m - K, y - K, K}.
TEST_F(LutRecord, DrivesThe3DKernel) {
  const HVNESCP2LutColorData* rec = Build(qrtools::lutPresetRgb(9));
  ASSERT_NE(rec, nullptr);
  struct Px {
    cc3d_test::Rgb rgb;
    int ink[4];
  } px[] = {
      {{255, 0, 0}, {0, 255, 255, 0}},     {{0, 255, 0}, {255, 0, 255, 0}},
      {{0, 0, 255}, {255, 255, 0, 0}},     {{0, 255, 255}, {255, 0, 0, 0}},
      {{255, 0, 255}, {0, 255, 0, 0}},     {{255, 255, 0}, {0, 0, 255, 0}},
      {{255, 255, 255}, {0, 0, 0, 0}},     {{0, 0, 0}, {0, 0, 0, 255}},
      {{32, 32, 32}, {0, 0, 0, 223}},      {{96, 96, 96}, {0, 0, 0, 159}},
      {{160, 160, 160}, {0, 0, 0, 95}},    {{96, 32, 160}, {64, 128, 0, 95}},
      {{255, 160, 32}, {0, 95, 223, 0}},
  };
  const int n = static_cast<int>(std::size(px));
  cc3d_test::LinePair img;
  for (int l = 0; l < 2; ++l) {
    for (const Px& p : px) img.px[l].push_back(p.rgb);
    img.intent[l].assign(static_cast<std::size_t>(n), 0);
  }
  cc3d_test::KernelArgs call;
  call.kernel = HVNColorConvert3D4CNormal;
  call.inks = 4;
  call.lut0 = rec;
  call.endX = n;
  const cc3d_test::CallResult r = cc3d_test::RunKernel(call, img);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.Ink(0, k, i), px[i].ink[k]) << "pixel " << i << " ink " << k;
      EXPECT_EQ(r.Ink(1, k, i), px[i].ink[k]) << "pixel " << i << " ink " << k;
    }
  }
}

}  // namespace
