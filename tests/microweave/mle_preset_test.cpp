// The logic engine over the model resources the project's writer produces:
// each preset read by the resource reader, planned, walked by the coverage
// checker; and the presets with one field changed, which the planner either
// refuses with a code or plans correctly (never a division by zero or an
// endless walk).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "microweave/zoth_resource.h"
#include "microweave/zoth_schedule.h"
#include "tests/microweave/mle_support.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using namespace mle_test;
using qrtools::ZothModelDesc;
using qrtools::ZothPreset;

// A reader and an engine over a written model (print mode 0x21; paper
// source 1, sheet, unless told otherwise).
struct Job {
  qrtools::ZothHost host;
  RSC_IDENTIFIER id{0x21, 1};
  RSC_Reader* reader = nullptr;
  MLE_INSTANCE* engine = nullptr;
  int rc = 0;
  explicit Job(const ZothModelDesc& model, std::int16_t adjust = 0, std::uint32_t source = 1) {
    qrtools::ResetZothAlloc();
    id.paperSource = source;
    host.resources.resources[256] = qrtools::WriteZothModel(model);
    rc = RSC_Constructor(&reader, &id, &host.callbacks);
    if (rc == 0) rc = MLE_Constructor(&engine, adjust, &host.callbacks, reader);
  }
  ~Job() {
    if (engine != nullptr) {
      MLE_EndPage(engine);
      MLE_Destructor(engine);
    }
    RSC_Destructor(reader);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "blocks left allocated";
  }
  // The page colours: the page codes of the UND table when the mode has one
  // (each page colour is looked up there), else the mode's colour codes of
  // the first head.
  std::vector<std::uint8_t> Colors() const {
    const MLE_RESOURCE* r = engine->resource;
    if ((r->functionFlags & RSC_FN_UND) != 0 && r->und != nullptr) {
      return std::vector<std::uint8_t>(r->und->pageCodes, r->und->pageCodes + r->und->count);
    }
    return std::vector<std::uint8_t>(r->colorCodes, r->colorCodes + r->colorCount);
  }
};

struct PresetCase {
  ZothPreset preset;
  std::int32_t length;
  int rc;
  std::vector<int> counts;  // six phase counts
  int copies;
};

// Colours 1 and 3 of every preset sit one nozzle higher (offsets {0, 1, 0,
// 1}): slot offsets {0, -1, 0, -1}, top margin -1, low colour 1.
std::vector<PresetCase> PresetCases() {
  return {
      // Feed 32 over [0, 99]: passes 0, 32, 64, 96; pass 4 (low colour's
      // first raster 127) is trimmed.
      {ZothPreset::kSinglePass, 100, 0, {0, 0, 4, 0, 0, 0}, 1},
      {ZothPreset::kSinglePass, 32, 0, {0, 0, 2, 0, 0, 0}, 1},
      // Top [1, 1]: one pass. Normal feeds 3, 5 over [0, 99]: 8k and 8k + 3
      // for k = 0..12 (26); from the top margin -1 also 26; pass 26 (low
      // first raster 103) is trimmed.
      {ZothPreset::kInterleave2, 100, 0, {1, 0, 26, 0, 0, 0}, 1},
      // x = 9, v = 1: normal [0, 8]: 0, 3, 8 (3); pass 3 (low first 10) trimmed.
      {ZothPreset::kInterleave2, 9, 0, {1, 0, 3, 0, 0, 0}, 1},
      // Feeds 0, 16 over [0, 99]: positions 0, 0, 16, 16, ..., 96, 96 (14).
      {ZothPreset::kOverlap2, 100, 0, {0, 0, 14, 0, 0, 0}, 2},
      {ZothPreset::kBitFlagMask, 100, 0, {0, 0, 14, 0, 0, 0}, 2},
      // x = 100 - (0 - 0 + 32) = 68, v = a = 68 mod 32 = 4, b = 0: b' = c' =
      // 96. Normal [0, 64]: 0, 32, 64 (3). Candidates over [0, 99] from the
      // top margin: -1, 31, 63, 95, less the 3 normal passes: 1 (the
      // normal cycle's pass at 96, seen at 95). Footer [64, 99] feed 8,
      // walked from 63: pass 0 (nozzles 24.. at 87) starts no candidate and
      // stays empty; pass 1 (nozzle 24 at 95) takes the candidate; pass 2's
      // first raster 24 + 79 = 103 is past the page: 2 footer passes.
      {ZothPreset::kFooter, 100, 0, {0, 0, 3, 0, 0, 2}, 1},
      // x = 1000 - (0 - 31 - 33 + 64) = 1000, d = 1000 mod 64 = 40 (table C
      // entry 0, e = 0, f = 32): e' = 960. Normal [-33, 927]: -33, then 64k
      // and 64k + 31 for k = 0..14 (31). Switch from 960 + 32 - 64 = 928
      // to 999, feeds 15 and 17; trimmed to the passes whose low colour's
      // first raster (position - 1 + 16 x 2) stays below 1000: 928, 943,
      // 960 (3).
      {ZothPreset::kSwitch, 1000, 0, {0, 0, 31, 3, 0, 0}, 1},
      // One normal pass per 60 rasters over [0, 99]: 0, 60.
      {ZothPreset::kTwoHeads, 100, 0, {0, 0, 2, 0, 0, 0}, 1},
  };
}

class MlePreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(MlePreset, PlansAndCoversThePage) {
  const PresetCase& c = GetParam();
  Job job(qrtools::MakeZothPreset(c.preset, 1, 4));
  ASSERT_EQ(job.rc, 0);
  const auto colors = job.Colors();
  const CoverageResult r = Walk(job.engine, c.length, colors);
  ASSERT_EQ(r.rc, c.rc);
  if (c.rc != 0) return;
  const MLE_SCHEDULE& s = job.engine->schedule;
  const int counts[] = {s.topPasses, s.topSwitchPasses, s.normalPasses,
                        s.switchPasses, s.transitionPasses, s.footerPasses};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(counts[i], c.counts[static_cast<std::size_t>(i)]) << "phase " << i;
  const auto faults = Check(r, static_cast<int>(colors.size()), c.copies, 0, c.length);
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

INSTANTIATE_TEST_SUITE_P(Presets, MlePreset,
                         ::testing::ValuesIn(PresetCases()),
                         [](const auto& info) {
                           return std::string(qrtools::ZothPresetName(info.param.preset)) + "_" +
                                  std::to_string(info.param.length);
                         });

// The footer preset's records at page length 100 (see the footer row above):
// footer pass 0 (nozzles 24..31 at rasters 87..94 from the top margin) meets
// no candidate's first raster and prints nothing, the null pass the unit
// lists; pass 1 takes nozzles 24..31 of the candidate at 95, with its codes
// 1 and 1 (group and side code of the normal cycle).
TEST(MlePresetFooter, FirstFooterPassIsTheNullPass) {
  Job job(qrtools::MakeZothPreset(ZothPreset::kFooter));
  ASSERT_EQ(job.rc, 0);
  const auto colors = job.Colors();
  std::int32_t top = 0, v = 0;
  ASSERT_EQ(MLE_StartPage(job.engine, 100, static_cast<int>(colors.size()), colors.data(), 0, &top), 0);
  ASSERT_EQ(MLE_CreateSchedulingTable(job.engine, 0, &v), 0);
  const MLE_SCHEDULE& s = job.engine->schedule;
  ASSERT_EQ(s.footerPasses, 2);
  ASSERT_NE(s.footerTable, nullptr);
  EXPECT_EQ(s.footerTable[0].first, s.footerTable[0].end);
  EXPECT_EQ(s.footerTable[1].first, 24);
  EXPECT_EQ(s.footerTable[1].end, 32);
  EXPECT_EQ(s.footerTable[1].code1, 1);
  EXPECT_EQ(s.footerTable[1].code2, 1);
}

// ---------------------------------------------------------------------------
// Coverage of every preset: in every version it can be written in and for
// both paper sources, pages shorter than a cycle, ending in the middle of a
// cycle (or of the footer) and long ones, with and without a blank top, each
// raster printed exactly once per colour and copy.
// ---------------------------------------------------------------------------

struct CoverageRow {
  ZothPreset preset;
  int copies;              // first codes 1..copies each print the page once
  std::int32_t shortest;   // the shortest page the unit plans; one raster less is refused (246)
  std::vector<std::int32_t> lengths;
  // What the longest page shows, so that the check is not passed vacuously:
  // the phases that have passes (0 top, 1 top switch, 2 normal, 3 switch,
  // 4 transition, 5 footer) and whether two heads share nozzles.
  std::vector<int> phases;
  bool headShared;
};

const std::vector<CoverageRow>& CoverageRows() {
  static const std::vector<CoverageRow> rows = {
      // Cycle 32.
      {ZothPreset::kSinglePass, 1, 1, {1, 17, 32, 33, 1000}, {2}, false},
      // Cycle 8 (feeds 3 and 5), a pass spans 7 rasters; the top pass prints
      // raster 1.
      {ZothPreset::kInterleave2, 1, 1, {1, 2, 5, 9, 13, 1000}, {0, 2}, false},
      // Cycle 16 (feeds 0 and 16): first codes 1 and 2 each print every raster.
      {ZothPreset::kOverlap2, 2, 1, {1, 9, 16, 17, 1000}, {2}, false},
      // Cycle 60; nozzles 28..31 shared by the heads.
      {ZothPreset::kTwoHeads, 1, 1, {1, 17, 60, 61, 1000}, {2}, true},
      // Cycle 32, the footer starts 32 rasters above the page end: one normal
      // pass at least. Pages ending in each footer pass.
      {ZothPreset::kFooter, 1, 32, {32, 45, 63, 64, 90, 100, 1000, 1001}, {2, 5}, false},
      // Cycle 64; the switch starts half a cycle after the last normal pass's
      // cycle position, so pages ending at every point of the cycle.
      {ZothPreset::kSwitch, 1, 1, {1, 17, 40, 63, 64, 100, 200, 1000, 1001, 1023}, {2, 3}, false},
      {ZothPreset::kBitFlagMask, 2, 1, {1, 9, 16, 17, 1000}, {2}, false},
      // Cycle 60 over split sub-lines; nozzles 28..31 shared by the heads.
      {ZothPreset::kFeatures, 1, 1, {1, 17, 60, 61, 1000}, {2}, true},
  };
  return rows;
}

struct WrittenVersion {
  int major;
  int minor;
};
constexpr WrittenVersion kWrittenVersions[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}};

// Test names and failure messages name the preset.
void PrintTo(const CoverageRow& row, std::ostream* os) { *os << qrtools::ZothPresetName(row.preset); }

class PresetCoverage : public ::testing::TestWithParam<CoverageRow> {};

TEST_P(PresetCoverage, EveryRasterOncePerColourAndCopy) {
  const CoverageRow& row = GetParam();
  int versions = 0;
  for (const WrittenVersion v : kWrittenVersions) {
    const ZothModelDesc model = qrtools::MakeZothPreset(row.preset, v.major, v.minor);
    if (!qrtools::ZothModelFitsVersion(model, v.major, v.minor)) continue;
    ++versions;
    for (std::uint32_t source : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "version " << v.major << "." << v.minor << " source " << source);
      Job job(model, 0, source);
      ASSERT_EQ(job.rc, 0);
      const auto colors = job.Colors();
      if (row.shortest > 1) {
        EXPECT_EQ(Walk(job.engine, row.shortest - 1, colors).rc, MLE_ERR_TOO_SHORT);
        MLE_EndPage(job.engine);
      }
      for (std::int32_t length : row.lengths) {
        for (int blank : {0, 5}) {
          if (blank >= length) continue;
          const CoverageResult r = Walk(job.engine, length, colors, blank);
          const auto faults = Check(r, static_cast<int>(colors.size()), row.copies, blank, length);
          EXPECT_TRUE(faults.empty()) << "length " << length << " blank top " << blank << "\n" << Join(faults);
          if (length == row.lengths.back() && blank == 0) {
            const MLE_SCHEDULE& s = job.engine->schedule;
            const int counts[] = {s.topPasses,    s.topSwitchPasses,  s.normalPasses,
                                  s.switchPasses, s.transitionPasses, s.footerPasses};
            for (int phase = 0; phase < 6; ++phase) {
              const bool expected =
                  std::find(row.phases.begin(), row.phases.end(), phase) != row.phases.end();
              EXPECT_EQ(counts[phase] > 0, expected) << "phase " << phase;
            }
            EXPECT_EQ(r.shared > 0, row.headShared);
          }
          MLE_EndPage(job.engine);
        }
      }
    }
  }
  EXPECT_GE(versions, 1);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetCoverage, ::testing::ValuesIn(CoverageRows()),
                         [](const auto& info) { return std::string(qrtools::ZothPresetName(info.param.preset)); });

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Presets with one field changed.
// ---------------------------------------------------------------------------

struct Mutation {
  const char* name;
  ZothPreset preset;
  std::function<void(ZothModelDesc&)> change;
};

qrtools::ZothLayerDesc AddLayer(std::int16_t code, std::int32_t start, std::int32_t end,
                                std::vector<std::int16_t> feeds,
                                std::vector<std::array<std::int16_t, 2>> ranges) {
  qrtools::ZothLayerDesc l;
  l.code = code;
  l.start = start;
  l.end = end;
  l.feeds = std::move(feeds);
  l.ranges = std::move(ranges);
  l.groups = {1};
  l.sides = {1};
  return l;
}

std::vector<Mutation> Mutations() {
  std::vector<Mutation> m;
  const ZothPreset all[] = {ZothPreset::kSinglePass, ZothPreset::kInterleave2, ZothPreset::kOverlap2,
                            ZothPreset::kTwoHeads,   ZothPreset::kFooter,      ZothPreset::kSwitch};
  const std::uint16_t flags[] = {0x0001, 0x0002, 0x0004, 0x0010, 0x0020, 0x0021, 0x0022,
                                 0x0040, 0x0061, 0x0100, 0x4000, 0x8000};
  for (ZothPreset p : all) {
    for (std::uint16_t f : flags) {
      m.push_back({"unit flag", p, [f](ZothModelDesc& d) { d.units[0].flags |= f; }});
    }
    m.push_back({"pitch 0", p, [](ZothModelDesc& d) { d.units[0].pitch = 0; }});
    m.push_back({"pitch 7", p, [](ZothModelDesc& d) { d.units[0].pitch = 7; }});
    m.push_back({"range base", p, [](ZothModelDesc& d) { d.units[0].rangeBase = 30000; }});
    m.push_back({"no table A", p, [](ZothModelDesc& d) { d.units[0].tableA.clear(); }});
    m.push_back({"table A of zero", p, [](ZothModelDesc& d) { d.units[0].tableA = {{0, 0, 0, 0}}; }});
    m.push_back({"table A negative entry", p,
                 [](ZothModelDesc& d) { d.units[0].tableA = {{-5, 1, 3, 9}, {6, 0, -2, -1}}; }});
    m.push_back({"table C zero adjust", p, [](ZothModelDesc& d) { d.units[0].tableC = {{0, 0, 0}, {3, -4, 7}}; }});
    m.push_back({"cycle passes 0", p, [](ZothModelDesc& d) { d.modes[0].cyclePasses = 0; }});
    m.push_back({"periodic without cycle", p, [](ZothModelDesc& d) {
                   d.modes[0].cyclePasses = 0;
                   d.units[0].flags |= 0x0100;
                 }});
    m.push_back({"negative feed", p, [](ZothModelDesc& d) {
                   auto& l = d.units[0].layers.back();
                   l.feeds.insert(l.feeds.begin(), static_cast<std::int16_t>(-3));
                   l.feeds.back() = static_cast<std::int16_t>(l.feeds.back() + 4);
                   l.ranges.insert(l.ranges.begin(), l.ranges.front());
                 }});
    m.push_back({"end before start", p, [](ZothModelDesc& d) { d.units[0].layers[0].start = 5000; }});
    m.push_back({"huge start", p, [](ZothModelDesc& d) { d.units[0].layers[0].start = 2000000000; }});
    m.push_back({"very negative start", p, [](ZothModelDesc& d) { d.units[0].layers[0].start = -2000000000; }});
    m.push_back({"second row", p, [](ZothModelDesc& d) { d.units[0].layers[0].code = 21; }});
    m.push_back({"footer candidates", p, [](ZothModelDesc& d) {
                   auto n = d.units[0].layers[0];
                   n.code = 5;
                   n.end = 0;
                   d.units[0].layers.push_back(n);
                 }});
    m.push_back({"transition without table B", p, [](ZothModelDesc& d) {
                   d.units[0].layers.push_back(AddLayer(10, -40, -20, {4}, {{0, 1}}));
                   d.units[0].layers.push_back(AddLayer(2, -10, 0, {4}, {{0, 1}}));
                 }});
    m.push_back({"transition", p, [](ZothModelDesc& d) {
                   d.units[0].tableB = {{5, 1, 0, 1}, {7, 0, 2, 0}};
                   d.units[0].layers.push_back(AddLayer(10, -40, -20, {4, 2}, {{0, 1}, {0, 1}}));
                   d.units[0].layers.push_back(AddLayer(12, -40, -20, {4, 2}, {{0, 1}, {0, 1}}));
                   d.units[0].layers.push_back(AddLayer(2, -10, 0, {4}, {{0, 1}}));
                   auto n = d.units[0].layers[0];
                   n.code = 5;
                   n.end = 0;
                   d.units[0].layers.push_back(n);
                 }});
    m.push_back({"feed bias", p, [](ZothModelDesc& d) {
                   d.units[0].flags |= 0x0061;
                   d.units[0].feedBias = 30000;
                   d.units[0].transitionSpan = 3;
                 }});
    m.push_back({"lower end", p, [](ZothModelDesc& d) { d.modes[0].lowerEnd = 1; }});
    m.push_back({"null passes", p, [](ZothModelDesc& d) { d.units[0].nullPasses = {{10, 0}, {2, 3}}; }});
  }
  return m;
}

class MleMutation : public ::testing::TestWithParam<Mutation> {};

// Codes a refusal may carry: the reader's and the planner's.
bool IsCode(int rc) { return rc == 0 || (rc >= 101 && rc <= 199) || (rc >= 201 && rc <= 290); }

TEST_P(MleMutation, RefusedWithACodeOrPlanned) {
  const Mutation& mu = GetParam();
  ZothModelDesc d = qrtools::MakeZothPreset(mu.preset, 1, 4);
  d.check = false;
  mu.change(d);
  Job job(d);
  ASSERT_TRUE(IsCode(job.rc)) << job.rc;
  if (job.rc != 0) return;
  const auto colors = job.Colors();
  for (std::int32_t length : {1, 7, 100, 1000, 21543311}) {
    std::int32_t top = 0;
    ASSERT_EQ(MLE_StartPage(job.engine, length, static_cast<int>(colors.size()), colors.data(), 0, &top), 0);
    std::int32_t v = 0;
    const int rc = MLE_CreateSchedulingTable(job.engine, 0, &v);
    EXPECT_TRUE(IsCode(rc)) << rc;
    if (rc == 0) {
      // Walk the first and the last passes (a roll page has many).
      const std::int32_t total = MLE_GetTotalPassCount(job.engine);
      for (std::int32_t from : {0, std::max(0, total - 64)}) {
        job.engine->passIndex = from;
        if (MLE_MakeHeadTable(job.engine) != 0) break;
        std::uint8_t end = 0;
        for (int k = 0; k < 64 && end == 0; ++k) {
          for (int c = 0; c < static_cast<int>(colors.size()); ++c) {
            for (int h = 0; h < MLE_GetHeadNum(job.engine); ++h) {
              MLE_NOZZLE_INFO* info = nullptr;
              MLE_GetNozzleInfo(job.engine, h, c, &info);
              for (int n = info->firstNozzle; n < info->endNozzle; ++n) {
                EXPECT_LE(info->marks[n - info->firstNozzle], 7);
              }
            }
          }
          if (MLE_Next(job.engine, &v, &end) != 0) break;
        }
      }
      const MLE_MIR* mir = nullptr;
      MLE_GetMIR(job.engine, &mir);
      std::int32_t a = 0, b = 0;
      MLE_GetAutoBottomRange(job.engine, &a, &b);
      MLE_BRSPositioningGap(job.engine, &a);
      MLE_BRSCorrectLowerPosition(job.engine, &a);
      MLE_GetHTMaskSwitchingPosition(job.engine, &a, &b);
    }
    MLE_EndPage(job.engine);
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, MleMutation, ::testing::ValuesIn(Mutations()),
                         [](const auto& info) {
                           std::string s = std::string(qrtools::ZothPresetName(info.param.preset)) + "_" +
                                           info.param.name + "_" + std::to_string(info.index);
                           for (char& ch : s) {
                             if (ch == ' ') ch = '_';
                           }
                           return s;
                         });

}  // namespace
