// Whole jobs through the engine's entry points: every input dot printed once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothPreset;
using zoth_test::JobOptions;

class ZothJobTest : public zoth_test::JobFixture {};

TEST_F(ZothJobTest, RollPaperPrintsEveryDotOnce) {
  // The core's roll page length: the page end stops padding after the data
  // and still prints every pass that carries a dot.
  for (ZothPreset preset : {ZothPreset::kSinglePass, ZothPreset::kInterleave2, ZothPreset::kOverlap2}) {
    SCOPED_TRACE(qrtools::ZothPresetName(preset));
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(preset);
    const zoth_test::PageImage page = zoth_test::MakePage(4, 200, 6, 2, 17);
    JobOptions o;
    o.paperSource = 3;
    o.pageLength = 21543311;
    o.leftOffset = 3;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

TEST_F(ZothJobTest, SinglePassPrintsEveryDotOnce) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kSinglePass);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 140, 5, 2, 7);
  JobOptions o;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
}

// A platform table that leaves slots 14 to 17 empty: the model resource
// comes through the plain getter, bounded by its header's length, and the
// job prints the same bytes as through the getter that tells the length.
TEST_F(ZothJobTest, TableWithoutTheSizedGetterPrintsTheSameBytes) {
  std::vector<std::pair<std::string, qrtools::ZothModelDesc>> models;
  for (ZothPreset preset : qrtools::kAllZothPresets) {
    if (preset != ZothPreset::kFeatures) models.emplace_back(qrtools::ZothPresetName(preset), MakeZothPreset(preset));
  }
  models.emplace_back("split_features", zoth_test::SplitFeaturesModel());
  for (const auto& [name, model] : models) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(name + (compressed ? " compressed" : " plain"));
      const zoth_test::PageImage page = zoth_test::MakePage(model.modes[0].colorCount, 120, 5, 2, 23);
      JobOptions o;
      o.compressed = compressed;
      o.leftOffset = 3;
      qrtools::ZothHost extended;
      const zoth_test::JobRun a = zoth_test::RunJob(model, page, o, extended);
      qrtools::ZothHost plain;
      plain.common.lpGetResourceSized = nullptr;
      const zoth_test::JobRun b = zoth_test::RunJob(model, page, o, plain);
      EXPECT_EQ(a.startJob, 0);
      EXPECT_EQ(b.startJob, 0);
      EXPECT_EQ(b.endPage, 0);
      EXPECT_FALSE(a.stream.empty());
      EXPECT_TRUE(a.stream == b.stream);
      EXPECT_EQ(plain.resources.gets, extended.resources.gets);
      EXPECT_EQ(plain.resources.outstanding, 0);
    }
  }
}

// Head-height override (option bit 1). The two-pass interleave's head: 4
// nozzles at pitch 2, colour offsets 0 1 0 1 (spread 1): 1 + 2 x 3 + 1 = 8
// rasters. Its mode's ring is raised to 20 + source here, and function flag
// 1 (the automatic bottom range) set. With the option the ring is the head
// height and the bottom range stays off on every page; without flag 1 the
// option changes nothing. Every dot still prints once with either ring.
TEST_F(ZothJobTest, HeadHeightOverrideTakesTheRingFromTheLogicEngine) {
  qrtools::ZothModelDesc model = MakeZothPreset(ZothPreset::kInterleave2);
  for (std::size_t i = 0; i < model.modes[0].sources.size(); ++i) {
    model.modes[0].sources[i].ringRasters = 20 + static_cast<std::uint32_t>(i);
  }
  qrtools::ZothModelDesc bottom = model;
  bottom.modes[0].extraFlags |= 0x2;
  struct Case {
    const char* name;
    const qrtools::ZothModelDesc* model;
    std::uint32_t option;
    std::uint32_t ring;
    bool bottomRange;
  };
  const Case cases[] = {{"flag 1, override", &bottom, ZOTH_OPTION_HEAD_HEIGHT, 8, false},
                        {"flag 1", &bottom, 0, 20, true},
                        {"override without flag 1", &model, ZOTH_OPTION_HEAD_HEIGHT, 20, false},
                        {"neither", &model, 0, 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    host.resources.resources[256] = qrtools::WriteZothModel(*c.model);
    ZOTHS_IDENTIFIER id{0x21, 1, 1, 4, 0x21};
    ZOTHS_PRINTDATA_INFO data{5, 150, 4};
    ZOTHS_OPTION option{0, nullptr, ZOTH_OPTION_VALUE_QUERY | c.option};
    ZOTHS_VALUE value{};
    ZOTH_INSTANCE_DEF* instance = nullptr;
    ASSERT_EQ(ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common), 0);
    const auto* core = reinterpret_cast<ICM_INSTANCE*>(instance);
    EXPECT_EQ(core->icm->ringRasters, c.ring);
    EXPECT_EQ(core->bottomBlock != nullptr, c.bottomRange);
    // The page start re-derives the flags and keeps the range off (the
    // range itself needs a bottom unit this preset does not have: 240).
    signed char colors[32] = {1, 2, 3, 4};
    EXPECT_EQ(ZOTH_StartPage(instance, 0, colors), c.bottomRange ? 240 : 0);
    EXPECT_EQ(core->flags.autoBottom != 0, c.bottomRange);
    ZOTH_AbortJob(instance);  // releases the job
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  // Whole jobs on the head-height ring: sheet and roll paper, with a gap
  // adjustment that spreads the colour offsets (the head height counts it).
  for (std::uint32_t source : {1u, 3u}) {
    for (std::int16_t adjust : {0, 127}) {
      SCOPED_TRACE(testing::Message() << "source " << source << " adjust " << adjust);
      qrtools::ResetZothAlloc();
      qrtools::ZothHost host;
      const zoth_test::PageImage page = zoth_test::MakePage(4, 150, 5, 2, 31);
      JobOptions o;
      o.paperSource = source;
      o.optionFlags |= ZOTH_OPTION_HEAD_HEIGHT;
      if (source == 3) o.pageLength = 21543311;  // the core's roll page length
      o.leftOffset = 3;
      o.adjust = adjust;
      const zoth_test::JobRun run = zoth_test::RunJob(bottom, page, o, host);
      zoth_test::ExpectEveryDotOnce(bottom, page, o, run);
      EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    }
  }
}

TEST_F(ZothJobTest, FeatureModesRefuseJobsTheyCannotPrint) {
  // Layered halftone with indexes up to 10 keeps eleven groups of planes: a
  // two-plane job is none of them (19). A switching record whose period is
  // below 1 or whose mono offset is negative cannot be followed (84). Both
  // at job start, nothing sent.
  const zoth_test::PageImage page = zoth_test::MakePage(2, 40, 4, 2, 3);
  const qrtools::ZothModelDesc all = qrtools::MakeZothPreset(ZothPreset::kFeatures);
  qrtools::ZothModelDesc layered = zoth_test::SplitFeaturesModel();
  layered.modes[0].layered = all.modes[0].layered;
  qrtools::ZothModelDesc noPeriod = zoth_test::SplitFeaturesModel();
  noPeriod.modes[0].switching = qrtools::ZothSwitchingDesc{{0, 1, 0}, 0, {}};
  qrtools::ZothModelDesc backwards = zoth_test::SplitFeaturesModel();
  backwards.modes[0].switching = qrtools::ZothSwitchingDesc{{2, -1, 0}, 0, {}};
  struct Case {
    const qrtools::ZothModelDesc* model;
    int code;
  };
  for (const Case c : {Case{&all, 19}, Case{&layered, 19}, Case{&noPeriod, 84}, Case{&backwards, 84}}) {
    qrtools::ZothHost host;
    const zoth_test::JobRun run = zoth_test::RunJob(*c.model, page, JobOptions{}, host);
    EXPECT_EQ(run.startJob, c.code);
    EXPECT_TRUE(run.stream.empty());
  }
}

TEST_F(ZothJobTest, SplitLineOfAnUnknownCodeFailsThePage) {
  // Page colour 1 maps to ESC/P code 7E, which is none of the mode's colour
  // codes: no split line carries it (16). Without the grouping table, which
  // would refuse the code first (18).
  qrtools::ZothModelDesc model = zoth_test::SplitFeaturesModel();
  model.modes[0].und.reset();
  model.planeColors[0][1] = 0x7E;
  const zoth_test::JobRun run = zoth_test::RunJob(model, zoth_test::MakePage(2, 40, 4, 2, 3), JobOptions{}, host_);
  EXPECT_EQ(run.startJob, 0);
  EXPECT_EQ(run.startPage, 16);
}

TEST_F(ZothJobTest, SplitNozzleLinesPrintEveryDotOnce) {
  // Both ESC i forms, 1 and 2 bits, run-length and raw, a left offset.
  struct Case {
    std::uint8_t escFlags;
    int bits;
    int threshold;
    int leftOffset;
    std::uint8_t kind;  // split table kind: 2 counts mask rows per whole line
  };
  for (const Case c : {Case{0x4, 2, 3, 0, 1}, Case{0x4, 1, 0, 3, 1}, Case{0x0, 2, 3, 13, 1},
                       Case{0x0, 2, -3, 0, 1}, Case{0x0, 1, 0, 5, 1}, Case{0x4, 2, 3, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << "esc " << int(c.escFlags) << " bits " << c.bits << " T "
                                    << c.threshold << " left " << c.leftOffset << " kind " << int(c.kind));
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    qrtools::ZothModelDesc model = zoth_test::SplitFeaturesModel();
    qrtools::ZothModeDesc& mode = model.modes[0];
    mode.escFlags = c.escFlags;
    mode.bitsPerPixel = static_cast<std::int16_t>(c.bits);
    mode.runLength = static_cast<std::int8_t>(c.threshold);
    // A remapped colour is sent as 2-bit dots (bits byte 3): 1-bit data
    // goes without the remap.
    if (c.bits == 1) mode.remap.reset();
    // The 9-byte ESC i names no head: there the second head's sub-lines
    // carry codes of their own.
    if (c.escFlags == 0) mode.split->codes = {0x00, 0x10, 0x01, 0x11, 0x02, 0x12, 0x03, 0x13};
    mode.split->flag = c.kind;
    const zoth_test::PageImage page = zoth_test::MakePage(2, 180, 5, c.bits, 29);
    JobOptions o;
    o.leftOffset = c.leftOffset;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

// Gap adjustment at its extremes on the two-pass interleave, whose sheet
// ring holds exactly the unadjusted head (offsets 0 1 0 1: spread 1, plus
// 3 x 2 + 1 = 8 rasters). Line weights 1 100 1 100 (largest 100) at the
// mode's 720 rasters per inch, truncating divisions:
//   adjust 127, weight 1: 127 x 99 x 10 / 100 = 1257; 1257 x 720 / 25400
//     = 35; 35 + 5 = 40; 40 / 10 = 4 rasters. Weight 100: (0 + 5) / 10 = 0.
//     Offsets -r + t = 4 -1 4 -1, less the largest: 0 -5 0 -5 (spread 5).
//   adjust -128, weight 1: -126720 / 100 = -1267; x 720 / 25400 = -35;
//     -35 - 5 = -40; -4 rasters. Weight 100: -5 / 10 = 0. Offsets
//     -4 -1 -4 -1, less -1: -3 0 -3 0 (spread 3).
// A pass then spans 5 + 7 = 12 (resp. 10) rasters, more than the model's
// ring; every dot must still print once at the adjusted offsets.
TEST_F(ZothJobTest, GapAdjustmentBeyondTheModelRingPrintsEveryDotOnce) {
  qrtools::ZothModelDesc model = MakeZothPreset(ZothPreset::kInterleave2);
  model.modes[0].extraFlags |= 0x1000;  // gap correction
  model.lineWeights = {1, 100, 1, 100};
  struct Case {
    std::int16_t adjust;
    std::vector<int> offsets;
  };
  for (const Case& c : {Case{127, {0, -5, 0, -5}}, Case{-128, {-3, 0, -3, 0}}}) {
    SCOPED_TRACE(c.adjust);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const zoth_test::PageImage page = zoth_test::MakePage(4, 120, 6, 2, 5);
    JobOptions o;
    o.adjust = c.adjust;
    o.rasterOffsets = c.offsets;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    EXPECT_EQ(run.draw, 0);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

}  // namespace

namespace {

// One job of the table: a preset and how its mode and job are varied.
struct JobCase {
  const char* name;
  ZothPreset preset;
  int bits = 2;
  int threshold = 1;    // run-length minimum run of the ESC block
  bool longForm = false;  // the 14-byte ESC i form
  int leftOffset = 0;
  int ignore = -1;      // top and bottom ignore counts (-1: the preset's)
  bool compressed = false;
  bool pairs = false;
  bool gaps = true;
  int bytesPerLine = 5;
  int repeatDivisor = 0;  // 0: the preset's (720 / divisor = R)
  bool fourPasses = false;  // the single-pass head printing every raster in 4 passes (R = O = 4)
};

// Every raster printed by four passes at the same position, each pass
// taking every fourth dot column (its copy of the ring): R = O = 4.
void MakeFourPasses(qrtools::ZothModelDesc& model) {
  qrtools::ZothModeDesc& mode = model.modes[0];
  mode.overlap = 4;
  mode.cyclePasses = 4;
  mode.repeatDivisor = 180;
  mode.horizontalDivisor = 180;  // ESC ( D: a pass's dots four columns apart
  qrtools::ZothLayerDesc& layer = model.units[0].layers[0];
  layer.feeds = {0, 0, 0, 32};
  layer.ranges = {{0, 32}, {0, 32}, {0, 32}, {0, 32}};
  layer.groups = {1, 2, 3, 4};
}

class ZothJobTable : public ZothJobTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(ZothJobTable, EveryDotPrintedOnce) {
  const JobCase& c = GetParam();
  qrtools::ZothModelDesc model = qrtools::MakeZothPreset(c.preset);
  if (c.fourPasses) MakeFourPasses(model);
  qrtools::ZothModeDesc& mode = model.modes[0];
  if (c.repeatDivisor != 0) {
    mode.repeatDivisor = static_cast<std::int16_t>(c.repeatDivisor);
    mode.horizontalDivisor = mode.repeatDivisor;  // ESC ( D follows the pass's dot spacing
  }
  mode.bitsPerPixel = static_cast<std::int16_t>(c.bits);
  mode.runLength = static_cast<std::int8_t>(c.threshold);
  if (c.longForm) mode.escFlags |= 0x4;
  if (c.ignore >= 0) {
    for (qrtools::ZothSourceDesc& s : mode.sources) s.ignoreTop = s.ignoreBottom = c.ignore;
  }
  const zoth_test::PageImage page = zoth_test::MakePage(mode.colorCount, 150, c.bytesPerLine, c.bits, 11);
  JobOptions o;
  o.leftOffset = c.leftOffset;
  o.compressed = c.compressed;
  o.pairs = c.pairs;
  o.gaps = c.gaps;
  o.skipLength = true;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
}

// The presets whose plans cover every raster (repeat R, overlap O): single
// pass (1, 1), two-pass interleave (1, 1) at pitch 2, two-pass overlap
// naming rotating-word masks (2, 2), four passes (4, 4), and two passes
// naming a bit-flag mask, the last two also at full resolution (1, 2: both
// passes of a pair on every column, their copies dividing the dots; these
// pairs print plainly, mark 1), and the
// pass pairs whose shared rasters go through complementary POL masks: the
// bit-flag pattern at (2, 2) and (1, 2), the work byte by mark at (1, 2)
// and by pass parity at (2, 2); each with 1 and 2
// bits, thresholds 0, +3 and -3 and both ESC i forms, while the left
// offset (0, 3, 13), the ignore counts (preset, 0, 3), the resource form,
// pairs of rasters, gaps and the line width (odd and even) rotate.
std::vector<JobCase> MakeJobs() {
  struct Preset {
    const char* name;
    ZothPreset preset;
    int repeatDivisor;
    bool fourPasses;
  };
  const Preset presets[] = {{"single", ZothPreset::kSinglePass, 0, false},
                            {"interleave", ZothPreset::kInterleave2, 0, false},
                            {"overlap", ZothPreset::kOverlap2, 0, false},
                            {"four_pass", ZothPreset::kSinglePass, 0, true},
                            {"bit_flag", ZothPreset::kBitFlagMask, 0, false},
                            {"overlap_r1", ZothPreset::kOverlap2, 720, false},
                            {"bit_flag_r1", ZothPreset::kBitFlagMask, 720, false},
                            {"pol_overlap", ZothPreset::kPolOverlap, 0, false},
                            {"pol_overlap_r1", ZothPreset::kPolOverlap, 720, false},
                            {"work_mask_r1", ZothPreset::kWorkMask, 0, false},
                            {"work_mask_parity", ZothPreset::kWorkMaskParity, 0, false}};
  static std::vector<std::string> names;
  std::vector<JobCase> jobs;
  int k = 0;
  for (const Preset& p : presets) {
    for (int bits : {1, 2}) {
      for (int threshold : {0, 3, -3}) {
        for (bool longForm : {false, true}) {
          JobCase c;
          c.preset = p.preset;
          c.repeatDivisor = p.repeatDivisor;
          c.fourPasses = p.fourPasses;
          c.bits = bits;
          c.threshold = threshold;
          c.longForm = longForm;
          c.leftOffset = (k % 3 == 0) ? 0 : (k % 3 == 1 ? 3 : 13);
          c.ignore = (k % 4 == 0) ? -1 : (k % 4 == 1 ? 0 : 3);
          c.compressed = k % 5 == 2;
          c.pairs = k % 3 == 2;
          c.gaps = k % 2 == 0;
          c.bytesPerLine = k % 2 == 0 ? 5 : 6;
          char name[64];
          std::snprintf(name, sizeof name, "%s_%dbit_t%s%d_%s", p.name, bits, threshold < 0 ? "m" : "",
                        threshold < 0 ? -threshold : threshold, longForm ? "long" : "short");
          names.emplace_back(name);
          jobs.push_back(c);
          ++k;
        }
      }
    }
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].name = names[i].c_str();
  return jobs;
}

INSTANTIATE_TEST_SUITE_P(Jobs, ZothJobTable, ::testing::ValuesIn(MakeJobs()),
                         [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

}  // namespace
