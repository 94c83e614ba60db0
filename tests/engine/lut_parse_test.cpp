// LUT resource parser: the accessors on clean resources written by the LUT
// writer, and every refusal on damaged ones (each parsed from a buffer of
// exactly its size).

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "engine/HVN8LutUserParse.h"
#include "lut_fixture.h"

namespace {

using namespace lut_test;
using qrtools::Bytes;
using qrtools::LutResource;

// Tests on this fixture use its Parse, Error and mgr, and read the parser only through the HVNGet
// accessors, each returning a value or -1.
class LutParse : public LutFixture<> {};

// A resource with every chunk: 3D colour table (5 points, CMYK), mono rows,
// gray rows, pairs, gamma, monochrome photo with duties and tone control.
LutResource FullResource() {
  // The 5-point RGB preset comes first, and the other chunks are appended after it, so the colour
  // chunks keep their place in the directory.
  LutResource res = qrtools::lutPresetRgb(5);
  res.add(qrtools::encdChunk());
  // The mono and photo presets serve only as sources of chunks; each find(tag) is dereferenced, so
  // every tag named here must exist in its preset.
  qrtools::LutResource mono = qrtools::lutPresetMono(9);
  res.add(*mono.find("mlut")).add(*mono.find("mdbg"));
  res.add(qrtools::egryChunk(qrtools::lutGrayPreset(16, {1, 2, 3, 0})));
  LutResource photo = qrtools::lutPresetMonoPhoto({1, 2, 3, 0});
  // Only these three chunks are copied from the photo preset, in this order, so no other chunk of
  // that preset reaches the resource.
  for (const char* tag : {"mnph", "inkd", "ctcn"}) res.add(*photo.find(tag));
  return res;
}

TEST_F(LutParse, CleanResourceAnswersEveryAccessor) {
  // A non-null parser together with Error() 0 means the full resource passed every check.
  const HVNLutResParser* p = Parse(FullResource());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(HVNGetLutColorDimension(p), 3);
  EXPECT_EQ(HVNGetLutColorUnitSize(p), 4);
  EXPECT_EQ(HVNGetLutColorOutputType(p), 0);
  EXPECT_EQ(HVNGetLutColorGridNum(p), 5);
  // Four inks come from the preset's codes {1, 2, 3, 0}, so index 3 reads code 0 and index 4 falls
  // past the list and gives -1.
  EXPECT_EQ(HVNGetLutColorInkNum(p), 4);
  EXPECT_EQ(HVNGetLutColorInkCode(p, 0), 1);
  EXPECT_EQ(HVNGetLutColorInkCode(p, 3), 0);
  EXPECT_EQ(HVNGetLutColorInkCode(p, 4), -1);
  // The 5 grid points lie at 0, 64, 128, 192 and 255; index 5 is past the last point (4) and gives
  // -1.
  EXPECT_EQ(HVNGetLutColorGridPos(p, 1), 64);
  EXPECT_EQ(HVNGetLutColorGridPos(p, 4), 255);
  EXPECT_EQ(HVNGetLutColorGridPos(p, 5), -1);
  EXPECT_EQ(HVNGetLutColorDblGamma0(p), 100);
  EXPECT_EQ(HVNGetLutColorDblGamma255(p), 100);
  EXPECT_EQ(HVNGetLutGamma(p), 180);
  // Cell (4, 1, 0) is R 255, G 64, B 0: c 0, m 191, y 255, K 0.
  BYTE cell[4];
  ASSERT_EQ(HVNGetLutColor3dLut(p, 4, 1, 0, HVN_LUT_SELECT_ALL, 0, cell), 0);
  EXPECT_EQ(std::vector<int>(cell, cell + 4), (std::vector<int>{0, 191, 255, 0}));
  // Grid index 5 is outside 0..4 on each axis, so the lookup fails before any byte is written.
  EXPECT_EQ(HVNGetLutColor3dLut(p, 5, 0, 0, 0, 0, cell), -1);
  EXPECT_EQ(HVNGetLutColor4dLut(p, 0, 0, 0, 0, 0, 0, cell), -1);  // wrong dimension

  EXPECT_EQ(HVNGetLutMonoDimension(p), 1);
  EXPECT_EQ(HVNGetLutMonoGridNum(p), 9);
  EXPECT_EQ(HVNGetLutMonoInkNum(p), 1);
  EXPECT_EQ(HVNGetLutMonoInkCode(p, 0), 0);
  EXPECT_EQ(HVNGetLutMonoInkCode(p, 1), -1);
  EXPECT_EQ(HVNGetLutMonoGridPos(p, 8), 255);
  EXPECT_EQ(HVNGetLutMonoDblGamma0(p), 100);
  BYTE row[1];
  // Row 1 sits at level 32 (1 x 256 / 8) on the 9-point grid and holds 255 minus that level.
  ASSERT_EQ(HVNGetLutMonoLut(p, 1, row), 0);
  EXPECT_EQ(row[0], 255 - 32);
  // Index 9 is past the last mono row (8).
  EXPECT_EQ(HVNGetLutMonoLut(p, 9, row), -1);

  EXPECT_EQ(HVNGetLut16GrayDimension(p), 1);
  EXPECT_EQ(HVNGetLut16GrayGridNum(p), 16);
  EXPECT_EQ(HVNGetLut16GrayGamma(p), 180);
  EXPECT_EQ(HVNGetLut16GrayMaxValue(p), 255);
  // The gray rows carry one value per ink of {1, 2, 3, 0}, hence 4.
  EXPECT_EQ(HVNGetLut16GrayInkNum(p), 4);
  LONG gray[4];
  // Gray point 1 lies at 17 (16 x 256 / 15): K = 238.
  ASSERT_EQ(HVNGetLut16GrayLut(p, 1, HVN_LUT_SELECT_ALL, 0, gray), 0);
  EXPECT_EQ(std::vector<LONG>(gray, gray + 4), (std::vector<LONG>{0, 0, 0, 238}));

  EXPECT_EQ(HVNGetLutMNPHDimension(p), 1);
  EXPECT_EQ(HVNGetLutMNPHGridNum(p), 256);
  EXPECT_EQ(HVNGetLutMNPHGamma(p), 220);
  EXPECT_EQ(HVNGetLutMNPHMaxValue(p), 0xFF00);
  EXPECT_EQ(HVNGetLutMNPHTotalInkDuty(p), 400);
  EXPECT_EQ(HVNGetLutMNPHCtcnNum(p), 4);
  EXPECT_EQ(HVNGetLutMNPHCtcnIncAndDecRate(p), 1);
  EXPECT_EQ(HVNGetLutMNPHInkNum(p), 4);
  DWORD photo[4];
  ASSERT_EQ(HVNGetLutMNPHLut(p, 0, photo), 0);
  // Row 0 gives one DWORD per ink; the fourth equals the maximum read above (0xFF00), and the
  // others are 0xFF0, a sixteenth of it.
  EXPECT_EQ(std::vector<DWORD>(photo, photo + 4), (std::vector<DWORD>{4080, 4080, 4080, 65280}));
}

TEST_F(LutParse, ResourceWithoutChunksAnswersAbsent) {
  // An empty resource still parses; with no chunk present, each accessor below reports absence.
  const HVNLutResParser* p = Parse(LutResource{});
  ASSERT_NE(p, nullptr);
  for (auto get : {HVNGetLutColorDimension, HVNGetLutColorGridNum, HVNGetLutColorInkNum,
                   HVNGetLutColorDblGamma0, HVNGetLutGamma, HVNGetLutMonoDimension,
                   HVNGetLutMonoInkNum, HVNGetLutMonoDblGamma255, HVNGetLut16GrayDimension,
                   HVNGetLut16GrayGamma, HVNGetLut16GrayInkNum, HVNGetLutMNPHTotalInkDuty,
                   HVNGetLutMNPHCtcnNum, HVNGetLutMNPHInkNum}) {
    // Each of these accessors gives -1 when its chunk is absent.
    EXPECT_EQ(get(p), -1);
  }
  // These three MNPH accessors report absence as 0, not -1, so callers cannot test them against
  // -1.
  EXPECT_EQ(HVNGetLutMNPHDimension(p), 0);
  EXPECT_EQ(HVNGetLutMNPHGridNum(p), 0);
  EXPECT_EQ(HVNGetLutMNPHCtcnIncAndDecRate(p), 0);
  EXPECT_EQ(HVNGetLutColorGridPos(p, 0), -1);
  // A null parser is answered with -1 rather than read.
  EXPECT_EQ(HVNGetLutColorDimension(nullptr), -1);
  // Deleting null returns its own error code; deleting a real parser returns 0, and p is not used
  // after that.
  EXPECT_EQ(HVNDeleteLutResParser(nullptr, mgr), HVN_ERR_LUTPARSE_DELETE_NULL);
  EXPECT_EQ(HVNDeleteLutResParser(const_cast<HVNLutResParser*>(p), mgr), 0);
}

// Damaged resources: each is refused with its code (0: silently) and read
// only inside its own bytes.
struct Damage {
  const char* name;
  // A factory rather than stored bytes, so each test instance builds its damaged buffer afresh.
  std::function<Bytes()> make;
  // Parse must still return null when this is 0; only the recorded error differs.
  std::int32_t code;
};

LutResource Rgb5() { return qrtools::lutPresetRgb(5); }

// Only the colour table is rebuilt from the edited ClutTable; the preset's other chunks stay as
// they are, so each case damages the table alone.
Bytes WithClut(const std::function<void(qrtools::ClutTable&)>& edit) {
  qrtools::ClutTable t = qrtools::lutRgbClut(5, {1, 2, 3, 0});
  edit(t);
  LutResource res = Rgb5();
  *res.find("clut") = qrtools::clutChunk(t);
  return res.build();
}

// The resource is taken by value, so the caller's copy is untouched; add returns the resource,
// which lets build chain onto it.
Bytes WithChunk(LutResource res, const qrtools::LutChunk& chunk) { return res.add(chunk).build(); }

Bytes PhotoWith(const std::function<void(LutResource&)>& edit) {
  LutResource res = qrtools::lutPresetMonoPhoto({1, 2, 3, 0});
  edit(res);
  return res.build();
}

// The colour table alone, its last n cell bytes cut off.
Bytes ClutTruncatedBy(std::size_t n) {
  LutResource res = Rgb5();
  // Keeping only the first chunk relies on the colour table being first in the preset; truncated
  // then removes the last n bytes, which are cell bytes of that chunk.
  res.chunks.resize(1);
  const Bytes only = res.build();
  return qrtools::truncated(only, only.size() - n);
}

const Damage kDamages[] = {
    {"signature", [] { LutResource r = Rgb5(); r.signature = "RQ"; return r.build(); }, 4451},
    {"shorter than the header", [] { return qrtools::truncated(Rgb5().build(), 20); }, 4451},
    {"directory count past the end",
     [] { LutResource r = Rgb5(); r.directoryCount = 0x20000000; return r.build(); }, 4451},
    {"directory one entry too long",
     [] { LutResource r; r.directoryCount = 1; return r.build(); }, 4451},
    {"version", [] { LutResource r = Rgb5(); r.version = "5000"; return r.build(); }, 4452},
    {"gray gamma differs from gama",
     [] { return WithChunk(Rgb5(), qrtools::egryChunk(qrtools::lutGrayPreset(16, {1, 2, 3, 0}, 200))); },
     4453},
    {"gama cut short", [] { LutResource r; r.add(qrtools::gamaChunk(180)); return qrtools::truncated(r.build(), r.build().size() - 1); }, 4453},
    {"cdbg offset past the end",
     [] { LutResource r = Rgb5(); r.find("cdbg")->offset = 0x7FFFFFFF; return r.build(); }, 4453},
    {"clut dimension 5", [] { return WithClut([](qrtools::ClutTable& t) { t.dim = 5; }); }, 4454},
    {"clut offset past the end",
     [] { LutResource r = Rgb5(); r.find("clut")->offset = 0xFFFFFFF0u; return r.build(); }, 4454},
    {"clut cells cut short", [] { return ClutTruncatedBy(1); }, 4454},
    {"clut grid count past the data",
     [] { return WithClut([](qrtools::ClutTable& t) { t.grid = 200; t.gridPos = qrtools::lutGridPositions(200); }); },
     4454},
    {"clut grid counts differ",
     [] { return WithClut([](qrtools::ClutTable& t) { t.axisGrid = {5, 5, 4}; }); }, 4455},
    {"clut axis lists differ",
     [] { return WithClut([](qrtools::ClutTable& t) { t.axisPos = {t.gridPos, t.gridPos, {0, 60, 128, 192, 255}}; }); },
     4456},
    {"clut list decreases",
     [] { return WithClut([](qrtools::ClutTable& t) { t.gridPos = {0, 128, 64, 192, 255}; }); }, 4457},
    {"clut list starts at 1",
     [] { return WithClut([](qrtools::ClutTable& t) { t.gridPos = {1, 64, 128, 192, 255}; }); }, 4457},
    {"clut one grid point",
     [] { return WithClut([](qrtools::ClutTable& t) { t.grid = 1; t.gridPos = {0}; t.cells.resize(4); }); }, 4457},
    {"mlut list ends below 255",
     [] {
       // The grid list ends at 254, so its last point falls short of 255.
       qrtools::MlutTable t{1, 1, 0, 3, {0, 128, 254}, {255, 127, 1}};
       return WithChunk(Rgb5(), qrtools::mlutChunk(t));
     },
     4458},
    {"mlut rows cut short",
     [] {
       // Against the previous case only the second field changes (1 to 4); three rows then give
       // fewer row bytes than the chunk needs.
       qrtools::MlutTable t{1, 4, 0, 3, {0, 128, 255}, {255, 127, 1}};
       // In an empty resource the chunk is the only one, so nothing else can mask the shortfall.
       return WithChunk(LutResource{}, qrtools::mlutChunk(t));
     },
     4458},
    {"egry maximum index 4",
     [] {
       qrtools::EgryTable t = qrtools::lutGrayPreset(16, {1, 2, 3, 0});
       // A maximum index of 4 is refused, with the same code as the other gray-row damage.
       t.maxIndex = 4;
       return WithChunk(Rgb5(), qrtools::egryChunk(t));
     },
     4459},
    {"egry rows cut short",
     [] {
       qrtools::EgryTable t = qrtools::lutGrayPreset(16, {1, 2, 3, 0});
       // Dropping one value leaves the rows one short of grid points times inks (16 x 4 = 64).
       t.rows.pop_back();
       return WithChunk(LutResource{}, qrtools::egryChunk(t));
     },
     4459},
    {"egry list invalid",
     [] {
       qrtools::EgryTable t = qrtools::lutGrayPreset(16, {1, 2, 3, 0});
       // The last gray point becomes 250 instead of 255, and the list is refused with a code of
       // its own.
       t.gridPos[15] = 250;
       return WithChunk(Rgb5(), qrtools::egryChunk(t));
     },
     4460},
    {"mnph dimension 2",
     [] { return PhotoWith([](LutResource& r) { r.find("mnph")->body[0] = 2; }); }, 4459},
    {"mnph unit size 13", [] { return PhotoWith([](LutResource& r) { r.find("mnph")->body[1] = 13; }); }, 0},
    {"mnph gamma 0",
     [] { return PhotoWith([](LutResource& r) { r.find("mnph")->body[5] = 0; r.find("mnph")->body[6] = 0; }); }, 0},
    {"mnph rows cut short",
     [] {
       LutResource r = qrtools::lutPresetMonoPhoto({1, 2, 3, 0});
       // The rotation relies on mnph being the preset's first chunk; build is called twice and
       // must give the same size both times for the cut to remove exactly one byte.
       std::rotate(r.chunks.begin(), r.chunks.begin() + 1, r.chunks.end());  // mnph last
       return qrtools::truncated(r.build(), r.build().size() - 1);
     },
     0},
    {"inkd without code 20",
     [] { return PhotoWith([](LutResource& r) { *r.find("inkd") = qrtools::inkdChunk({{0}, {400}}); }); }, 0},
    {"inkd count past the end",
     [] { return PhotoWith([](LutResource& r) { r.find("inkd")->body[1] = 200; }); }, 0},
    {"ctcn range maximum 70",
     [] {
       return PhotoWith([](LutResource& r) {
         qrtools::CtcnTable t;
         // A default CtcnTable passes as shown by the photo preset; only this one range maximum
         // changes.
         t.ranges[1][0] = 70;
         *r.find("ctcn") = qrtools::ctcnChunk(t);
       });
     },
     0},
    {"ctcn values per entry 3",
     [] { return PhotoWith([](LutResource& r) { r.find("ctcn")->body[2] = 3; }); }, 0},
    {"ctcn type 6",
     [] { return PhotoWith([](LutResource& r) { r.find("ctcn")->body[4] = 6; }); }, 0},
    {"ctcn tone value 76",
     [] {
       return PhotoWith([](LutResource& r) {
         qrtools::CtcnTable t;
         // The type 2 entry carries 76 as its third tone value; everything else stays at its
         // default.
         t.entries.push_back({2, {0, 0, 76, 0}, {}});
         *r.find("ctcn") = qrtools::ctcnChunk(t);
       });
     },
     0},
    {"ctcn rate third value with rate mode 2",
     [] {
       return PhotoWith([](LutResource& r) {
         qrtools::CtcnTable t;
         t.rateMode = 2;
         // The third rate value is 1 while rate mode is 2; the valid tables in
         // ToneControlTablesFollowTheLightInks keep that value at 0.
         t.entries.push_back({9, {}, {0, 0, 1, 0, 0, 0}});
         *r.find("ctcn") = qrtools::ctcnChunk(t);
       });
     },
     0},
    {"ctcn count past the end",
     [] { return PhotoWith([](LutResource& r) { r.find("ctcn")->body[0] = 250; }); }, 0},
};

// Swapping the fixture's base for TestWithParam gives the LutParse helpers together with GetParam.
class LutParseDamaged : public LutFixture<::testing::TestWithParam<Damage>> {};

TEST_P(LutParseDamaged, IsRefusedWithItsCode) {
  const Damage& d = GetParam();
  // The name is streamed with each expectation so a failing instance shows which damage it
  // carries.
  EXPECT_EQ(Parse(d.make()), nullptr) << d.name;
  EXPECT_EQ(Error(), d.code) << d.name;
}

// CaseName turns each parameter's TestParamInfo into the instance name.
INSTANTIATE_TEST_SUITE_P(Resources, LutParseDamaged, ::testing::ValuesIn(kDamages),
                         CaseName<::testing::TestParamInfo<Damage>>);

TEST_F(LutParse, EdgeCasesThatPass) {
  // The directory names "clut" but the chunk starts with another tag.
  LutResource mislabelled = Rgb5();
  // Only the chunk's own tag changes, so the directory still names clut at that entry.
  mislabelled.find("clut")->chunkTag = "mlut";
  const HVNLutResParser* p = Parse(mislabelled);
  ASSERT_NE(p, nullptr);
  // The chunk is silently dropped, not refused: neither the colour nor the mono accessors find a
  // table.
  EXPECT_EQ(HVNGetLutColorDimension(p), -1);
  EXPECT_EQ(HVNGetLutMonoDimension(p), -1);

  // Equal neighbouring grid positions are accepted.
  p = Parse(WithClut([](qrtools::ClutTable& t) { t.gridPos = {0, 64, 64, 128, 255}; }));
  ASSERT_NE(p, nullptr);
  // Repeated positions stay as given; index 2 reads the second 64.
  EXPECT_EQ(HVNGetLutColorGridPos(p, 2), 64);

  // Gray gamma equal to "gama", or without "gama".
  EXPECT_NE(Parse(WithChunk(qrtools::lutPresetRgb(5, {1, 2, 3, 0}, 220),
                            qrtools::egryChunk(qrtools::lutGrayPreset(16, {1, 2, 3, 0}, 220)))),
            nullptr);
  LutResource noGama = Rgb5();
  // Popping the last chunk removes gama, so the gray gamma of 90 has nothing to be compared with.
  noGama.chunks.pop_back();
  EXPECT_NE(Parse(WithChunk(noGama, qrtools::egryChunk(qrtools::lutGrayPreset(16, {1, 2, 3, 0}, 90)))),
            nullptr);
  // "inkd" and "ctcn" are not read without "mnph".
  LutResource noPhoto = Rgb5();
  // This inkd chunk alone would fail the inkd-without-code-20 check, yet the parse succeeds
  // because inkd is not read without mnph.
  noPhoto.add(qrtools::inkdChunk({{0}, {1}}));
  EXPECT_NE(Parse(noPhoto), nullptr);
  // A later entry for a tag replaces an earlier one.
  LutResource twice = Rgb5();
  twice.add(qrtools::gamaChunk(250));
  p = Parse(twice);
  ASSERT_NE(p, nullptr);
  // The second gama (250) overrides the preset's 180 without recording any error.
  EXPECT_EQ(HVNGetLutGamma(p), 250);
  EXPECT_EQ(Error(), 0);
}

TEST_F(LutParse, CellSelection) {
  // One 6-ink cell {10, 20, 30, 40, 50, 60} on a 2-point grid.
  qrtools::ClutTable t;
  // Two points per axis give 2 x 2 x 2 = 8 cells; each gets the same six values, so the result
  // does not depend on which cell is read.
  t.grid = 2;
  t.inkCodes = {1, 4, 2, 5, 3, 0};
  t.gridPos = {0, 255};
  for (int c = 0; c < 8; ++c) t.cells.insert(t.cells.end(), {10, 20, 30, 40, 50, 60});
  LutResource res;
  res.add(qrtools::clutChunk(t));
  const HVNLutResParser* p = Parse(res);
  ASSERT_NE(p, nullptr);
  BYTE out[6];
  // SELECT_ONLY with position 3 keeps that ink (40) and zeroes every other one.
  ASSERT_EQ(HVNGetLutColor3dLut(p, 1, 0, 1, HVN_LUT_SELECT_ONLY, 3, out), 0);
  EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0, 0, 0, 40, 0, 0}));
  // SELECT_ALL_BUT zeroes position 3 and keeps the rest.
  ASSERT_EQ(HVNGetLutColor3dLut(p, 1, 0, 1, HVN_LUT_SELECT_ALL_BUT, 3, out), 0);
  EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{10, 20, 30, 0, 50, 60}));
  // Selection value 3 with position 0 is answered with -1 here.
  EXPECT_EQ(HVNGetLutColor3dLut(p, 1, 0, 1, 3, 0, out), -1);
  // A position outside the inks would write outside the cell.
  EXPECT_EQ(HVNGetLutColor3dLut(p, 1, 0, 1, HVN_LUT_SELECT_ONLY, -1, out), -1);
  EXPECT_EQ(HVNGetLutColor3dLut(p, 1, 0, 1, HVN_LUT_SELECT_ALL_BUT, 6, out), -1);
  // Codes before the first 255 count as inks.
  t.inkCodes = {1, 2, 255, 5, 3, 0};
  // Replacing the single chunk and parsing again rebuilds the table with the new codes; the count
  // stops at the 255 in position 2.
  res.chunks[0] = qrtools::clutChunk(t);
  p = Parse(res);
  EXPECT_EQ(HVNGetLutColorInkNum(p), 2);
}

TEST_F(LutParse, ToneControlTablesFollowTheLightInks) {
  // Type k has tone values {k, 10 + k, 20 + k, 30 + k} and rates
  // {k, 2k, 0, 4k, 5k, 6k}; an entry of type 7 in between is skipped.
  qrtools::CtcnTable ct;
  // The type 7 entry sits second, so skipping it is tested with valid entries on both sides.
  for (int type : {1, 7, 2, 3, 4, 5}) {
    qrtools::CtcnEntry e;
    e.type = type;
    for (int i = 0; i < 4; ++i) e.tone[i] = static_cast<std::int16_t>(10 * i + type);
    e.rate = {static_cast<std::int16_t>(type), static_cast<std::int16_t>(2 * type), 0,
              static_cast<std::int16_t>(4 * type), static_cast<std::int16_t>(5 * type),
              static_cast<std::int16_t>(6 * type)};
    ct.entries.push_back(e);
  }
  for (const auto& codes : {std::vector<std::uint8_t>{1, 2, 3, 0}, std::vector<std::uint8_t>{1, 4, 2, 5, 3, 0}}) {
    LutResource res = qrtools::lutPresetMonoPhoto(codes);
    *res.find("ctcn") = qrtools::ctcnChunk(ct);
    const HVNLutResParser* p = Parse(res);
    ASSERT_NE(p, nullptr);
    LONG tone[3][6], rate[3][6];
    LONG* t[3] = {tone[0], tone[1], tone[2]};
    LONG* r[3] = {rate[0], rate[1], rate[2]};
    ASSERT_EQ(HVNGetLutMNPHColorControlParam(p, t, r), 0);
    // The 4-ink set reads types 1, 2, 3 and the 6-ink set types 4, 5, 3; in each, row 2 always
    // takes type 3.
    const int first = codes.size() == 4 ? 1 : 4;
    for (int a = 0; a < 3; ++a) {
      const int k = a == 2 ? 3 : first + a;
      // Tone: 3rd, 1st, 4th, 2nd, minimum, maximum; rate: 5th, 3rd, 6th, 4th, 2nd, 1st.
      EXPECT_EQ(std::vector<LONG>(tone[a], tone[a] + 6),
                (std::vector<LONG>{20 + k, k, 30 + k, 10 + k, -75, 75}));
      // For k = 4, tone is {24, 4, 34, 14, -75, 75} and rate is {20, 0, 24, 16, 8, 4}.
      EXPECT_EQ(std::vector<LONG>(rate[a], rate[a] + 6),
                (std::vector<LONG>{5 * k, 0, 6 * k, 4 * k, 2 * k, k}));
    }
    // A null rate array makes the call fail with -1.
    EXPECT_EQ(HVNGetLutMNPHColorControlParam(p, t, nullptr), -1);
  }
  // One light ink alone selects no types.
  const HVNLutResParser* p = Parse(qrtools::lutPresetMonoPhoto({1, 4, 2, 3, 0}));
  LONG a[3][6];
  LONG* t[3] = {a[0], a[1], a[2]};
  // The same array is passed for tone and rate; the call is refused before anything depends on
  // that.
  EXPECT_EQ(HVNGetLutMNPHColorControlParam(p, t, t), -1);
}

TEST_F(LutParse, UserLut) {
  // 3 entries of 4 inks.
  const Bytes good{4, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  HVNUserLutParser u = HVNCreateUserLutParser(Keep(good), good.size());
  EXPECT_EQ(u.inkNum, 4);
  EXPECT_EQ(u.entryNum, 3);
  DWORD out[12];
  // The return value is the number of inks written.
  EXPECT_EQ(HVNGetUserLutData(&u, 2, out), 4);
  EXPECT_EQ(std::vector<DWORD>(out, out + 4), (std::vector<DWORD>{9, 10, 11, 12}));
  // Entry 3 is past the 3 entries, and a null parser also gives 0.
  EXPECT_EQ(HVNGetUserLutData(&u, 3, out), 0);
  EXPECT_EQ(HVNGetUserLutData(nullptr, 0, out), 0);
  EXPECT_EQ(Error(), 0);

  const Bytes inks13{13, 0, 1, 0, 1};
  u = HVNCreateUserLutParser(Keep(inks13), inks13.size());
  // 13 inks are refused by leaving data null, without recording any error.
  EXPECT_EQ(u.data, nullptr);
  EXPECT_EQ(Error(), 0);
  // These cases cover a zero entry count, fewer entry bytes than entries x inks (4 x 4 = 16
  // wanted, 4 given) and a buffer holding only the ink count.
  for (const Bytes& bad : {Bytes{4, 0, 0, 0}, Bytes{1, 0, 1, 1, 0}, Bytes{4, 0, 4, 0, 1, 2, 3, 4}, Bytes{4, 0}}) {
    // The error is reset before each case, so the check sees only this call's code.
    HVNSetErrorInfo(0);
    u = HVNCreateUserLutParser(Keep(bad), bad.size());
    EXPECT_EQ(u.inkNum, 0);
    EXPECT_EQ(u.data, nullptr);
    EXPECT_EQ(Error(), HVN_ERR_USERLUT_ENTRY_NUM);
  }
}

}  // namespace
