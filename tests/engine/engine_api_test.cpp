// The engine interface: defaults, duty-factor words, value setting with its
// check order and partial stores, dot-count rounding, buffer sizes, the
// convert-only plane layout and text enhancement, worked out by hand.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/HVN8Halftone.h"
#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

class EngineApi : public EngineJob {
 protected:
  // A created (not started) instance of the colour set.
  void Create(const _HVN_HALFTONE_INFO& ht, const _HVN_OPTION_INFO* opt = nullptr,
              int width = 64) {
    AddColorSet(host, StandardIndex());
    const _HVN_IMAGE_INFO image = RgbImage(width);
    ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, opt, &cb, 1), 0);
  }
};

TEST(EngineDefaults, OptionRecordDefaultsWordByWord) {
  _HVN_OPTION_INFO o;
  std::memset(&o, 0x5A, sizeof o);
  ASSERT_EQ(HVN_GetDefaultValue(&o), 0);
  EXPECT_EQ(o.gamma, -1);
  for (std::int32_t v : {o.brightness, o.contrast, o.saturation, o.red, o.green, o.blue,
                         o.circle_x, o.circle_y, o.mono_brightness, o.mono_contrast,
                         o.shadow_tonality, o.highlight_tonality, o.max_od, o.highlight_point}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(o.mono_gamma, 220);
  for (std::int32_t d : o.duty) EXPECT_EQ(d, 1024);
  EXPECT_EQ(o.printerId, nullptr);
  EXPECT_EQ(o.calibTable, nullptr);
  EXPECT_EQ(o.userColor, nullptr);
  EXPECT_EQ(o.inkMode, 0);
  EXPECT_EQ(o.docType2, -1);
  EXPECT_EQ(o.inkMode2, -1);
  EXPECT_EQ(HVN_GetDefaultValue(nullptr), 101);
  EXPECT_EQ(HVN_GetColorConvertData(), 2305);
}

TEST(EngineDefaults, DutyFactorWords) {
  _HVN_OPTION_INFO o;
  HVN_GetDefaultValue(&o);
  ASSERT_EQ(HVN_SetDutyFactorValue(&o, 2048), 0);
  // "DUTY", "_FAC", "TOR_", "MODE" read as little-endian words.
  const std::int32_t expected[12] = {0x59545544, 0x4341465F, 0x5F524F54, 0x45444F4D, 2048,
                                     -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(o.duty[i], expected[i]) << i;
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVN_SetDutyFactorValue(&o, 127), 2203);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 2203);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVN_SetDutyFactorValue(&o, 8193), 2203);
  EXPECT_EQ(HVN_SetDutyFactorValue(&o, 8192), 0);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVN_SetDutyFactorValue(nullptr, 1024), 2201);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 2201);
  HVNSetErrorInfo(0);
}

TEST(EngineDefaults, ConvertedWidth) {
  // ceil(1001 x 1 / 2) = 501; 4 x 1001 = 4004.
  EXPECT_EQ(HVNGetConvertedWidth(1001, 0x20001), 501);
  EXPECT_EQ(HVNGetConvertedWidth(1000, 0x20001), 500);
  EXPECT_EQ(HVNGetConvertedWidth(1001, 4), 4004);
}

TEST_F(EngineApi, SetValueChecksInOrderAndStoresPartially) {
  Create(Halftone(1, kDither, 2));
  const std::int32_t one = 1;
  EXPECT_EQ(HVN_SetValue(nullptr, 16, &one), 20101);
  EXPECT_EQ(HVN_SetValue(instance, 16, nullptr), 20102);
  EXPECT_EQ(HVN_SetValue(instance, 999, &one), 20106);
  const std::int32_t two = 2;
  EXPECT_EQ(HVN_SetValue(instance, 16, &two), 20123);
  EXPECT_EQ(HVN_SetValue(instance, 16, &one), 20124);  // conversion type 1
  EXPECT_EQ(HVN_SetValue(instance, 17, &two), 20121);
  const std::int32_t three = 3;
  EXPECT_EQ(HVN_SetValue(instance, 17, &three), 20122);  // not the text-edge condition
  // Under-white is stored before the input kind is tested.
  EXPECT_EQ(HVN_SetValue(instance, 258, &one), 20115);
  EXPECT_EQ(Inst()->param.underWhite, 1);
  EXPECT_EQ(HVN_SetValue(instance, 258, &two), 20114);
  // Ink set 1 puts codes 1 and 2 at output positions 0 and 1: those take
  // 0..255, the others must be 0. Words are stored as they pass.
  std::int32_t upper[12] = {10, 300};
  EXPECT_EQ(HVN_SetValue(instance, 256, upper), 20112);
  EXPECT_EQ(Inst()->param.pdUpper[0][0], 10);
  EXPECT_EQ(Inst()->param.pdUpper[0][1], 0);
  std::int32_t upper2[12] = {10, 20, 5};
  EXPECT_EQ(HVN_SetValue(instance, 257, upper2), 20118);
  EXPECT_EQ(Inst()->param.pdUpper[1][0], 10);
  EXPECT_EQ(Inst()->param.pdUpper[1][1], 20);
  EXPECT_EQ(Inst()->param.pdUpper[1][2], 0);
  EXPECT_EQ(Inst()->state & HVN_STATE_VALUE_SET, 0u);
  std::int32_t zero[12] = {};
  EXPECT_EQ(HVN_SetValue(instance, 256, zero), 0);
  EXPECT_NE(Inst()->state & HVN_STATE_VALUE_SET, 0u);
  // Additional LUTs need RH output, which this instance does not ask for.
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  const HVNAdditionalLutValue add{4, bytes};
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVN_SetValue(instance, 1280, &add), 20119);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 20401);
  HVNSetErrorInfo(0);
  // The under-white flag left set above makes nothing of an RGB job's start;
  // clear it so that the job can start.
  EXPECT_EQ(HVN_SetValue(instance, 258, zero), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  EXPECT_EQ(HVN_SetValue(instance, 256, zero), 20105);
  EXPECT_EQ(HVN_SetValue(instance, 256, nullptr), 20102);
  EXPECT_EQ(HVN_StartJob(instance), 20204);
}

TEST_F(EngineApi, DutyBlockRefusedWhileInDutyFactorForm) {
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  HVN_SetDutyFactorValue(&opt, 1024);
  Create(Halftone(1, kDither, 2), &opt);
  const std::int32_t duty[12] = {1000, 1000, 1000, 1000};
  EXPECT_EQ(HVN_SetValue(instance, 768, duty), 20107);
  EXPECT_EQ(HVN_SetValue(instance, 769, duty), 20108);
}

TEST_F(EngineApi, OneStepInstanceRefusesValuesAndSecondStart) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  const std::int32_t one = 1;
  EXPECT_EQ(HVN_SetValue(instance, 16, &one), 20103);
  EXPECT_EQ(HVN_StartJob(instance), 20202);
  // Every resource the start read was released with the read controller.
  EXPECT_EQ(host.gets, host.frees);
}

TEST_F(EngineApi, DotCountRoundsToDigitsAndReportsOverflow) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  HVNCountDotObj* counter = Inst()->ht->binarize->everyColor->countDot;
  auto load = [&] {
    counter->count[0][0] = 1500;
    counter->count[0][1] = 1499;
    counter->count[0][2] = 4294967295ull * 1000 + 500;  // rounds to 2^32 with 3 digits
  };
  unsigned int counts[36] = {};
  load();
  EXPECT_EQ(HVN_GetDotCount(instance, counts, 10), 1203);
  // (1500 + 500) / 1000 = 2, (1499 + 500) / 1000 = 1.
  ASSERT_EQ(HVN_GetDotCount(instance, counts, 3), 1204);
  EXPECT_EQ(counts[0], 2u);
  EXPECT_EQ(counts[1], 1u);
  EXPECT_EQ(counts[2], 0xFFFFFFFFu);
  EXPECT_EQ(counts[3], 0u);
  // The counters were handed out and cleared.
  ASSERT_EQ(HVN_GetDotCount(instance, counts, 0), 0);
  EXPECT_EQ(counts[0], 0u);
  load();
  counter->count[0][2] = 0;
  ASSERT_EQ(HVN_GetDotCount(instance, counts, 0), 0);
  EXPECT_EQ(counts[0], 1500u);
  EXPECT_EQ(counts[1], 1499u);
  EXPECT_EQ(HVN_GetDotCount(nullptr, counts, 0), 1201);
}

TEST_F(EngineApi, BufferSizesAndNotStartedCodes) {
  Create(Halftone(1, kDither, 1), nullptr, 1001);
  int sizes[12] = {};
  int ink = 0;
  EXPECT_EQ(HVN_GetOutputBufferSize(instance, sizes), 1004);
  EXPECT_EQ(HVN_GetInkBufferSize(instance, &ink), 1103);
  const int switching[2] = {};
  EXPECT_EQ(HVN_StartPage(instance, switching), 603);
  EXPECT_EQ(HVN_GetOutputColorOrder(instance, nullptr), 0);
  unsigned char* slut = nullptr;
  EXPECT_EQ(HVN_GetSlut(instance, &slut, &ink), 1403);
  ASSERT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
  // 1001 pixels raised to 1008 at 1 bit: 126 bytes per dot line; the ink
  // line is the intermediate width (1001 + 8) & ~7 = 1008.
  ASSERT_EQ(HVN_GetOutputBufferSize(instance, sizes), 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(sizes[c], 126);
  ASSERT_EQ(HVN_GetInkBufferSize(instance, &ink), 0);
  EXPECT_EQ(ink, 1008);
  EXPECT_EQ(HVN_GetSlut(instance, &slut, &ink), 1402);
  EXPECT_EQ(HVN_GetRHData(instance, &slut, &ink), 1702);
  EXPECT_EQ(HVN_SetABRFunc(instance, 1), 1602);
  EXPECT_EQ(HVN_EndJob(instance), 0);
  EXPECT_EQ(HVN_EndJob(nullptr), 20301);
  EXPECT_EQ(HVN_EndPage(nullptr), 901);
}

TEST_F(EngineApi, DoubleGammaOfMatchingIndexLutAndSml) {
  Create(Halftone(1, kDither, 2));
  int lut0 = 0, lut255 = 0, c0[12] = {}, c255[12] = {};
  EXPECT_EQ(HVN_GetDoubleGamma(instance, &lut0, &lut255, c0, c255), 1508);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  // Index 100/100, LUT "cdbg" 100/100, SML 100/100 for every colour.
  EXPECT_EQ(HVN_GetDoubleGamma(instance, &lut0, &lut255, c0, c255), 0);
  EXPECT_EQ(lut0, 100);
  EXPECT_EQ(c255[3], 100);
  EXPECT_EQ(HVN_GetDoubleGamma(instance, nullptr, &lut255, c0, c255), 1502);
}

TEST_F(EngineApi, DoubleGammaOfIndexDisagreeingWithLut) {
  qrtools::PrintModeIndexBuilder index;
  qrtools::PrintModeRow row;
  row.sml2Id = "-1";
  row.halftone = "Dither";
  row.colorDbG0 = "120";  // the LUT says 100
  row.colorDbG255 = "100";
  index.Row(row);
  AddColorSet(host, index);
  const _HVN_IMAGE_INFO image = RgbImage(64);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  int lut0 = 0, lut255 = 0, c0[12] = {}, c255[12] = {};
  EXPECT_EQ(HVN_GetDoubleGamma(instance, &lut0, &lut255, c0, c255), 1504);
  EXPECT_EQ(lut0, -1);
  EXPECT_EQ(lut255, 100);
}

// Ink set 11 in the split dot mode 0x22: halftone colours 1 2 3 0 0x101
// 0x102 over output colours 1 2 3 0 and LUT colours 1 2 3 0; cyan and
// magenta have five dot kinds, the upper variants 0x101 and 0x102 take
// their base colour's output and LUT positions. Index row OUT_BIT 34.
void AddSplitSet(ResourceHost& host, const char* halftone) {
  qrtools::PrintModeIndexBuilder index;
  qrtools::PrintModeRow row;
  row.sml2Id = "-1";
  row.halftone = halftone;
  row.dotMode = "34";
  index.Row(row);
  AddColorSet(host, index);
  qrtools::SmlResourceDesc sml = qrtools::SmlPreset({1, 2}, 5);
  for (auto& c : qrtools::SmlPreset({3, 0}, 3).colors) sml.colors.push_back(c);
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(sml);
}

// Late job-start refusals. A 2:1 horizontal reduction cannot serve a user
// table, a W-print output, the under-white flag, a table that is neither 3D
// nor 4D, or ink-direct input: each alone refuses the start with 20218, and
// the same job without the reduction starts.
struct StartCase {
  const char* name;
  _HVN_IMAGE_INFO image;
  int docType;
  int halftoneType;
  int inkSet;
  int dotMode;
  std::function<void(ResourceHost&, _HVN_OPTION_INFO&)> prepare;
  std::vector<std::pair<int, std::vector<std::int32_t>>> values;  // HVN_SetValue calls
  int reduced;  // code with conversion type 0x20001
  int plain;    // code with conversion type 1
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartJobCodes : public EngineJob, public ::testing::WithParamInterface<StartCase> {
 protected:
  int Start(int conv) {
    const StartCase& c = GetParam();
    host = ResourceHost{};
    cb = Callbacks(&host);
    AddColorSet(host, StandardIndex());
    _HVN_OPTION_INFO opt;
    HVN_GetDefaultValue(&opt);
    if (c.prepare) c.prepare(host, opt);
    const _HVN_HALFTONE_INFO ht = Halftone(c.inkSet, c.halftoneType, c.dotMode, conv, c.docType);
    EXPECT_EQ(HVN_CreateInstanceEx(&instance, &c.image, &ht, &opt, &cb, 1), 0);
    for (const auto& [id, words] : c.values) EXPECT_EQ(HVN_SetValue(instance, id, words.data()), 0);
    const int rc = HVN_StartJob(instance);
    EXPECT_EQ(HVN_DeleteInstance(instance), 0);
    instance = nullptr;
    EXPECT_EQ(host.gets, host.frees);
    return rc;
  }
};

TEST_P(StartJobCodes, EachConditionRefusesTheStart) {
  EXPECT_EQ(Start(0x20001), GetParam().reduced) << HVNGetErrorInfo(nullptr);
  EXPECT_EQ(Start(1), GetParam().plain) << HVNGetErrorInfo(nullptr);
}

// A four-ink user table: entry count 1, one entry.
const std::uint8_t kUserTable[8] = {4, 0, 1, 0, 10, 20, 30, 40};

INSTANTIATE_TEST_SUITE_P(
    Table, StartJobCodes,
    ::testing::Values(
        StartCase{"PlainReduction", RgbImage(32), 0, kDither, 1, 2, {}, {}, 0, 0},
        StartCase{"UserTable", RgbImage(32), 0, kDither, 1, 2,
                  [](ResourceHost&, _HVN_OPTION_INFO& o) { o.userColor = kUserTable; }, {}, 20218,
                  0},
        // Output mode 1 with no W ink record is a valid block; ink set 20
        // has the W ink (code 16).
        StartCase{"WPrintOutput", RgbImage(32), 0, kDither, 20, 2,
                  [](ResourceHost& h, _HVN_OPTION_INFO&) {
                    h.resources[kLutId] =
                        qrtools::lutPresetRgb(17, {1, 4, 2, 5, 3, 0, 14, 15, 16}).build();
                    h.resources[kColorSmlId] = qrtools::BuildSmlResource(
                        qrtools::SmlPreset({1, 2, 3, 0, 4, 5, 14, 15, 16}, 3));
                    h.resources[kSwitchId] = qr_tools::DitherSwitchResource(
                        {std::vector<int>(9, kMatrixId)});
                    std::vector<qr_tools::OffsetRule> rules = qr_tools::OffsetRules8();
                    rules.push_back(rules.back());
                    h.resources[kOffsetId] = qr_tools::DitherOffsetResource(rules);
                  },
                  {{1024, {1}}}, 20218, 0},
        StartCase{"UnderWhite", _HVN_IMAGE_INFO{4, 1, 4, 0, 32}, 0, kDither, 1, 2,
                  [](ResourceHost& h, _HVN_OPTION_INFO&) {
                    h.resources[kLutId] = qrtools::lutPresetFourChannel(9).build();
                  },
                  {{258, {1}}}, 20218, 0},
        // The monochrome-photo and ink-direct converters have no reducing
        // kernel: the controller is refused before the start gets there.
        StartCase{"MonochromePhotoTable", RgbImage(32), kMonoPhoto, kDither, 1, 2, {}, {}, 20206, 0},
        StartCase{"InkDirectInput", _HVN_IMAGE_INFO{104, 1, 1, 0, 32}, 0, kDither, 1, 2, {}, {},
                  20206, 0},
        // Output mode 0 without a W ink record fails the block check first.
        StartCase{"WPrintBlockInvalid", RgbImage(32), 0, kDither, 1, 2, {}, {{1024, {0}}}, 20217,
                  20217}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored pairs are compared in order: a LUT value of -1, a colour
// value of -1, colours that disagree, then a LUT pair that differs from the
// colours'. The SML data refuses colours that disagree before they reach
// an instance, so those pairs are written into a started instance here.
struct GammaCase {
  const char* name;
  std::pair<int, int> lut;
  std::vector<std::pair<int, int>> colours;  // C M Y K
  int code;
};

void PrintTo(const GammaCase& c, std::ostream* os) { *os << c.name; }

class DoubleGammaCodes : public EngineJob, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(DoubleGammaCodes, ComparedInOrder) {
  const GammaCase& c = GetParam();
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(32);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  Inst()->lutDbl0 = c.lut.first;
  Inst()->lutDbl255 = c.lut.second;
  for (int i = 0; i < 4; ++i) {
    Inst()->smlDbl[i][0] = c.colours[i].first;
    Inst()->smlDbl[i][1] = c.colours[i].second;
  }
  int lut0 = 0, lut255 = 0, c0[12], c255[12];
  std::fill(c0, c0 + 12, 7);
  std::fill(c255, c255 + 12, 7);
  EXPECT_EQ(HVN_GetDoubleGamma(instance, &lut0, &lut255, c0, c255), c.code);
  // Every value is written whatever the answer; the places past the four
  // colours are left alone.
  EXPECT_EQ(lut0, c.lut.first);
  EXPECT_EQ(lut255, c.lut.second);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c0[i], c.colours[i].first) << i;
    EXPECT_EQ(c255[i], c.colours[i].second) << i;
  }
  EXPECT_EQ(c0[4], 7);
  EXPECT_EQ(c255[4], 7);
}

using Pairs = std::vector<std::pair<int, int>>;
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleGammaCodes,
    ::testing::Values(
        GammaCase{"AllAgree", {100, 100}, Pairs(4, {100, 100}), 0},
        GammaCase{"LutDiffersAt0", {120, 100}, Pairs(4, {100, 100}), 1507},
        GammaCase{"LutDiffersAt255", {100, 100}, Pairs(4, {100, 90}), 1507},
        GammaCase{"ColoursDisagree", {100, 100}, {{100, 100}, {100, 100}, {110, 100}, {100, 100}},
                  1506},
        GammaCase{"ColoursDisagreeAndDifferFromLut", {100, 100},
                  {{120, 100}, {120, 100}, {120, 100}, {120, 110}}, 1506},
        GammaCase{"ColourValueMissing", {120, 100},
                  {{100, 100}, {100, -1}, {110, 100}, {100, 100}}, 1505},
        GammaCase{"LutValueMissing", {100, -1}, {{100, 100}, {-1, 100}, {110, 100}, {1, 1}},
                  1504}),
    [](const auto& info) { return std::string(info.param.name); });

// Through the resources: every colour's SML says 120 at 0 while the index
// and the LUT say 100.
TEST_F(EngineApi, DoubleGammaOfSmlDisagreeingWithLut) {
  AddColorSet(host, StandardIndex());
  qrtools::SmlResourceDesc sml = qrtools::SmlPreset({1, 2, 3, 0}, 3);
  for (auto& colour : sml.colors) colour.dbGamma0 = 120;
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(sml);
  const _HVN_IMAGE_INFO image = RgbImage(32);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  int lut0 = 0, lut255 = 0, c0[12] = {}, c255[12] = {};
  EXPECT_EQ(HVN_GetDoubleGamma(instance, &lut0, &lut255, c0, c255), 1507);
  EXPECT_EQ(lut0, 100);
  EXPECT_EQ(c0[0], 120);
  EXPECT_EQ(c0[3], 120);
  EXPECT_EQ(c255[3], 100);
  EXPECT_EQ(HVN_GetDoubleGamma(nullptr, &lut0, &lut255, c0, c255), 1501);
}

// The raw counts, three per real output colour, handed out and cleared.
TEST_F(EngineApi, DotCount64HandsOutTheRawCounts) {
  std::uint64_t counts[36];
  EXPECT_EQ(HVN_GetDotCount64(nullptr, counts), 1301);
  Create(Halftone(1, kDither, 2));
  EXPECT_EQ(HVN_GetDotCount64(instance, nullptr), 1301);
  EXPECT_EQ(HVN_GetDotCount64(instance, counts), 1302);  // no binarizer before the start
  ASSERT_EQ(HVN_StartJob(instance), 0);
  HVNCountDotObj* counter = Inst()->ht->binarize->everyColor->countDot;
  counter->count[0][0] = 1500;
  counter->count[1][2] = 4294967296ull * 3 + 7;  // past 32 bits, not rounded
  counter->count[3][1] = 9;
  std::fill(counts, counts + 36, 5u);
  ASSERT_EQ(HVN_GetDotCount64(instance, counts), 0);
  const std::vector<std::uint64_t> got(counts, counts + 12);
  EXPECT_EQ(got, (std::vector<std::uint64_t>{1500, 0, 0, 0, 0, 4294967296ull * 3 + 7, 0, 0, 0,
                                             0, 9, 0}));
  EXPECT_EQ(counts[12], 5u);  // four colours: twelve counts
  ASSERT_EQ(HVN_GetDotCount64(instance, counts), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(counts[i], 0u) << i;
}

TEST_F(EngineApi, ConvertColorPlaneLayout) {
  AddColorSet(host, StandardIndex());
  const int width = 16;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kHybridED, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  const RgbLine white = Fill(width, 255, 255, 255);
  const RgbLine black = Fill(width, 0, 0, 0);
  const void* in[6] = {white.data(), white.data() + 1, white.data() + 2,
                       black.data(), black.data() + 1, black.data() + 2};
  std::vector<std::vector<std::uint8_t>> planes(8, std::vector<std::uint8_t>(32, 0x77));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = planes[i].data();
  int start = -1, length = -1;
  ASSERT_EQ(HVN_ConvertColor(instance, out, &start, &length, in, nullptr, 2, 10, 2, 0), 0);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(length, 10);
  // Entry l x 4 + j is ink j of line l. White is no ink; black (separation
  // K = 255, C = M = Y = 0 through a linear double gamma) only black ink.
  // Bytes outside the written range are untouched.
  for (int l = 0; l < 2; ++l) {
    for (int j = 0; j < 4; ++j) {
      const auto& p = planes[l * 4 + j];
      EXPECT_EQ(p[1], 0x77);
      EXPECT_EQ(p[12], 0x77);
      for (int x = 2; x < 12; ++x) {
        EXPECT_EQ(p[x], (l == 1 && j == 3) ? 255 : 0) << l << j << x;
      }
    }
  }
  EXPECT_EQ(HVN_ConvertColor(instance, out, &start, &length, in, nullptr, 0, 4, 2, -1), 802);
  EXPECT_EQ(HVN_ConvertColor(instance, out, &start, &length, in, nullptr, 8, 9, 2, 0), 802);
}

TEST_F(EngineApi, TextEnhancementLeavesOneBlackDotAtABlackWhiteEdge) {
  AddColorSet(host, StandardIndex());
  const int width = 16;  // 8 output pixels after the 2:1 reduction
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2, 0x20001);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 1), 0);
  const std::int32_t three = 3;
  ASSERT_EQ(HVN_SetValue(instance, 17, &three), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  const int switching[2] = {};
  ASSERT_EQ(HVN_StartPage(instance, switching), 0);
  // Line 0: pair 0 black-white, pair 1 white-black, pairs 2 and 3 black
  // (no edge), the rest mid gray. Line 1 all mid gray.
  RgbLine l0 = Fill(width, 128, 128, 128);
  auto set = [&l0](int x, std::uint8_t v) { l0[3 * x] = l0[3 * x + 1] = l0[3 * x + 2] = v; };
  set(0, 0);
  set(1, 255);
  set(2, 255);
  set(3, 0);
  for (int x = 4; x < 8; ++x) set(x, 0);
  const RgbLine l1 = Fill(width, 128, 128, 128);
  const void* in[6] = {l0.data(), l0.data() + 1, l0.data() + 2,
                       l1.data(), l1.data() + 1, l1.data() + 2};
  std::vector<std::vector<std::uint8_t>> dots(8, std::vector<std::uint8_t>(2, 0));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = dots[i].data();
  int placed = 0;
  ASSERT_EQ(HVN_Halftone(instance, out, &placed, in, nullptr, 0, width, 2, 0), 0);
  // Output pixels 0 and 1 (bits 7-6 and 5-4 of byte 0): black 2, others 0.
  for (int c = 0; c < 4; ++c) {
    const int top = dots[c][0] >> 4;
    EXPECT_EQ(top, c == 3 ? 0xA : 0) << c;  // 10 10
  }
}

}  // namespace

namespace {

using namespace hvn_job;

class EngineInkSets : public EngineJob {
 protected:
  // Starts an RGB job with pattern-dither upper values 200 and 100 at
  // output positions 0 and 1 (codes 1 and 2); the first intent's LUT.
  const HVNESCP2LutColorData* StartWithUpperValues(const _HVN_HALFTONE_INFO& ht) {
    const _HVN_IMAGE_INFO image = RgbImage(32);
    EXPECT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 1), 0);
    const std::int32_t upper[12] = {200, 100};
    EXPECT_EQ(HVN_SetValue(instance, 256, upper), 0);
    EXPECT_EQ(HVN_StartJob(instance), 0) << HVNGetErrorInfo(nullptr);
    return instance == nullptr ? nullptr : HVNGetLut3DData(Inst()->escp2, 0);
  }
};

// Ink set 26: outputs 1 2 3 0 18, LUT colours 1 2 3 0. Colour 18 has no LUT
// position: the pattern-dither step skips it instead of writing in front of
// the record's values, and the conversion runs the four-ink kernels on the
// LUT's one-word cells.
TEST_F(EngineInkSets, OutputColourWithoutLutPosition) {
  AddColorSet(host, StandardIndex());
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0, 18}, 3));
  const HVNESCP2LutColorData* lut = StartWithUpperValues(Halftone(26, kDither, 2));
  ASSERT_NE(lut, nullptr);
  EXPECT_GT(lut->pdUpper[0], 0u);
  EXPECT_GT(lut->pdUpper[1], 0u);
  for (int i = 2; i < 12; ++i) EXPECT_EQ(lut->pdUpper[i], 0u) << i;
  EXPECT_EQ(Inst()->ht->convert->lut->normal, &HVNColorConvert3D4CPdNormal);
}

// The LUT cell of each halftone colour takes the value set at the colour's
// halftone position: the upper variants at halftone positions 4 and 5 come
// after their base colours and write the 0 that positions 4 and 5 must hold
// over the base colours' 200 and 100. Read by output position instead, they
// would write the base colours' values again.
TEST_F(EngineInkSets, PatternDitherUpperByHalftonePosition) {
  AddSplitSet(host, "Dither");
  const HVNESCP2LutColorData* lut = StartWithUpperValues(Halftone(11, kDither, 0x22));
  ASSERT_NE(lut, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lut->pdUpper[i], 0u) << i;
}

TEST_F(EngineInkSets, RoughColourOrderNeedsNoInstance) {
  signed char order[12] = {};
  EXPECT_EQ(A_QrhtHVN_GetOutputColorOrderRough(9, order, &cb), 8);
  EXPECT_EQ((std::vector<int>(order, order + 8)), (std::vector<int>{1, 2, 3, 0, 4, 5, 7, 11}));
  EXPECT_EQ(A_QrhtHVN_GetOutputColorOrderRough(99, order, &cb), 0);
  EXPECT_EQ(A_QrhtHVN_GetOutputColorOrderRough(1, nullptr, &cb), 0);
}

TEST_F(EngineInkSets, PageAndHookCodes) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(32);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, nullptr, &cb, 1), 0);
  const _HVN_BRS_FUNC brs{nullptr, nullptr};
  const int switching[3] = {2, 5, 3};
  EXPECT_EQ(HVN_SetBRSFunc(nullptr, &brs), 301);
  EXPECT_EQ(HVN_SetBRSFunc(instance, &brs), 303);
  EXPECT_EQ(HVN_SetDataShiftFunc(instance, switching), 403);
  // Before the start there is no halftone controller: the group and reset
  // calls answer their second code, the page end 0.
  EXPECT_EQ(HVN_ResetSwitchingPos(instance, switching), 502);
  EXPECT_EQ(HVN_ResetSwitchingPos(nullptr, switching), 501);
  unsigned char* out[8] = {};
  const void* in[6] = {};
  int placed = 0;
  EXPECT_EQ(HVN_Halftone(instance, out, &placed, in, nullptr, 0, 4, 2, 0), 702);
  EXPECT_EQ(HVN_Halftone(nullptr, out, &placed, in, nullptr, 0, 4, 2, 0), 701);
  EXPECT_EQ(HVN_EndPage(instance), 0);
  ASSERT_EQ(HVN_StartJob(instance), 0);
  EXPECT_EQ(HVN_SetBRSFunc(instance, &brs), 0);
  // Switching positions must not decrease (8302).
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVN_StartPage(instance, switching), 602);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 8302);
  HVNSetErrorInfo(0);
  const int none[2] = {0, 0};
  EXPECT_EQ(HVN_StartPage(instance, none), 0);
  EXPECT_EQ(HVN_ResetSwitchingPos(instance, none), 0);
  // A negative line number is refused before any conversion.
  EXPECT_EQ(HVN_Halftone(instance, out, &placed, in, nullptr, 0, 4, 2, -2), 702);
}

}  // namespace

namespace {

using namespace hvn_job;

class EscP2DataSet : public EngineJob {};

TEST_F(EscP2DataSet, PiecesOfADefaultJob) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO image = RgbImage(32);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  const HVNESCP2Data* set = Inst()->escp2;
  ASSERT_NE(set, nullptr);
  // Default duty 1024 for every colour: per-colour mode.
  EXPECT_EQ(HVNGetESCP2DutyMode(&Inst()->param, Inst()->clr), HVN_DUTY_MODE_PER_COLOR);
  EXPECT_NE(HVNGetLut3DData(set, 0), nullptr);
  EXPECT_EQ(HVNGetLut4DData(set, 0), nullptr);
  EXPECT_EQ(HVNGetLutMNPHData(set, 0), nullptr);
  EXPECT_EQ(HVNGetLut3DData(set, 1), nullptr);  // one intent
  EXPECT_NE(HVNGetSmlDataMgr(set, 0, 0), nullptr);
  EXPECT_EQ(HVNGetSmlDataMgr(set, 0, 1), nullptr);  // no bSMB-ID
  EXPECT_EQ(HVNGetSmlDataMgr(set, 0, 2), nullptr);
  EXPECT_EQ(HVNCheckCoordinationSml(set, 0), 0);
  EXPECT_EQ(HVNCheckCoordinationSml(set, 2), 1);
  EXPECT_NE(HVNGetDthDataMgr(set, 0), nullptr);
  EXPECT_EQ(HVNGetUBECDataMgr(set, 0), nullptr);
  EXPECT_EQ(HVNGetLutUserData(set), nullptr);
}

TEST_F(EscP2DataSet, DutyFactorOutOfRangeFailsTheBuild) {
  AddColorSet(host, StandardIndex());
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  ASSERT_EQ(HVN_SetDutyFactorValue(&opt, 1024), 0);
  opt.duty[4] = 100;  // below 128, written directly
  const _HVN_IMAGE_INFO image = RgbImage(32);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(HVN_CreateInstanceEx(&instance, &image, &ht, &opt, &cb, 1), 0);
  EXPECT_EQ(HVN_StartJob(instance), 20207);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6152);
}

}  // namespace
