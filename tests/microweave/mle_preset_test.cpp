// The logic engine over the model resources the project's writer produces:
// each preset read by the resource reader, planned, walked by the coverage
// checker; and the presets with one field changed, which the planner either
// refuses with a code or plans correctly (never a division by zero or an
// endless walk).
#include <gtest/gtest.h>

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

// A reader and an engine over a written model (print mode 0x21, sheet).
struct Job {
  qrtools::ZothHost host;
  RSC_IDENTIFIER id{0x21, 1};
  RSC_Reader* reader = nullptr;
  MLE_INSTANCE* engine = nullptr;
  int rc = 0;
  explicit Job(const ZothModelDesc& model, std::int16_t adjust = 0) {
    qrtools::ResetZothAlloc();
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
  // The page colours: the mode's colour codes of the first head.
  std::vector<std::uint8_t> Colors() const {
    const MLE_RESOURCE* r = engine->resource;
    return std::vector<std::uint8_t>(r->colorCodes, r->colorCodes + r->colorCount);
  }
};

struct PresetCase {
  ZothPreset preset;
  std::int32_t length;
  int rc;
  std::vector<int> counts;  // six phase counts
  int copies;               // 0: the preset is not a complete weave, plan only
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
      // A footer phase without footer candidates (no kind-5 layer).
      {ZothPreset::kFooter, 100, MLE_ERR_NO_CANDIDATES, {}, 0},
      // Variant b: x = 1000 - (0 - 48 + 64) = 984, d = 24, v = 24, a = 24:
      // e' = 976; normal [0, 912]: 64k and 64k + 16 for k = 0..14 (30);
      // switch [912, 999] feed 8; trimmed to the passes whose low first
      // raster 912 + 8k - 1 + 32 stays below 1000: k = 0..7 (8).
      {ZothPreset::kSwitch, 1000, 0, {0, 0, 30, 8, 0, 0}, 0},
      // One normal pass per 60 rasters over [0, 99]: 0, 60.
      {ZothPreset::kTwoHeads, 100, 0, {0, 0, 2, 0, 0, 0}, 0},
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
  if (c.copies == 0) return;
  const auto faults = Check(r, static_cast<int>(colors.size()), c.copies, 0, c.length);
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

INSTANTIATE_TEST_SUITE_P(Presets, MlePreset,
                         ::testing::ValuesIn(PresetCases()),
                         [](const auto& info) {
                           return std::string(qrtools::ZothPresetName(info.param.preset)) + "_" +
                                  std::to_string(info.param.length);
                         });

}  // namespace
