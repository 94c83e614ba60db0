// Whole jobs of the presets with two heads, a footer phase and a switch
// weave: every input dot printed once, by the heads and nozzles the weave
// gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::ZothPreset;
using zoth_test::JobOptions;

class ZothPresetJobTest : public zoth_test::JobFixture {};

qrtools::EscpPage DecodeWithNozzles(const qrtools::ZothModelDesc& model, const JobOptions& o,
                                    const zoth_test::JobRun& run) {
  qrtools::EscpDecodeOptions options;
  options.recordNozzles = true;
  qrtools::EscpDecodeResult decoded;
  zoth_test::DecodeRun(model, o, run, options, &decoded);
  return decoded.pages.empty() ? qrtools::EscpPage{} : decoded.pages[0];
}

TEST_F(ZothPresetJobTest, BothHeadsPrintEveryDotOnce) {
  // Two heads of 32 nozzles overlapping by 4, and the split-line features
  // head (16 + 16 nozzles per line, split in two, overlap 2 x 2): each pass
  // of 60 virtual nozzles prints 60 rasters, head 0 the upper 28 alone and
  // head 1 the lower 28 alone, so both heads carry dots on every page.
  struct Case {
    const char* name;
    qrtools::ZothModelDesc model;
  };
  const Case cases[] = {{"two_heads", qrtools::MakeZothPreset(ZothPreset::kTwoHeads)},
                        {"features_grouping", zoth_test::SplitFeaturesModel()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t source : {1u, 3u}) {
      qrtools::ResetZothAlloc();
      qrtools::ZothHost host;
      const zoth_test::PageImage page = zoth_test::MakePage(c.model.modes[0].colorCount, 260, 5, 2, 31);
      JobOptions o;
      o.paperSource = source;
      if (source == 3) o.pageLength = 21543311;
      const zoth_test::JobRun run = zoth_test::RunJob(c.model, page, o, host);
      zoth_test::ExpectEveryDotOnce(c.model, page, o, run);
      const qrtools::EscpPage got = DecodeWithNozzles(c.model, o, run);
      ASSERT_EQ(got.headDots.size(), 2u);
      EXPECT_GT(got.headDots[0], 0);
      EXPECT_GT(got.headDots[1], 0);
      EXPECT_EQ(got.headDots[0] + got.headDots[1], got.dots);
      EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    }
  }
}

TEST_F(ZothPresetJobTest, GroupingTableKeyedByPageColoursFailsThePage) {
  // Deliberately faulty grouping table: it keys page colours 1 and 2, while
  // the engine looks up the ESC/P codes they map to (00 and 01): no entry
  // matches plane 0's code (18) at page start, nothing printed.
  qrtools::ZothModelDesc faulty = zoth_test::SplitFeaturesModel();
  faulty.modes[0].und->pageCodes = {1, 2};
  const zoth_test::JobRun run = zoth_test::RunJob(faulty, zoth_test::MakePage(2, 40, 4, 2, 3), JobOptions{}, host_);
  EXPECT_EQ(run.startJob, 0);
  EXPECT_EQ(run.startPage, 18);
}

TEST_F(ZothPresetJobTest, FooterPassesPrintThePageEnd) {
  // Sheet page of 300 rasters less the ignore counts 10 and 20: 270. The
  // normal cycle (feed 32) aligns the end to 288 and stops 32 above it, so
  // its last band is 224..255; rasters 256..269 are left to the footer
  // passes (feed 8), which print with nozzles 24..31 only.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kFooter);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 300, 5, 2, 23);
  JobOptions o;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
  const qrtools::EscpPage got = DecodeWithNozzles(model, o, run);
  int footerDots = 0;
  for (const qrtools::EscpPlane& plane : got.planes) {
    for (int y = 256; y < plane.height; ++y) {
      for (int x = 0; x < plane.width; ++x) {
        const int nozzle = plane.nozzleAt(x, y);
        if (nozzle < 0) continue;
        ++footerDots;
        EXPECT_GE(nozzle, 24) << "raster " << y << " dot " << x;
      }
    }
  }
  EXPECT_GT(footerDots, 0);
}

TEST_F(ZothPresetJobTest, FooterWithoutCandidateLayerFailsThePage) {
  // Deliberately faulty copy of the footer preset: without its footer-
  // candidate layer (kind 5) the footer passes have nothing to take over,
  // and planning the page answers 244; nothing is printed.
  qrtools::ZothModelDesc faulty = qrtools::MakeZothPreset(ZothPreset::kFooter);
  std::vector<qrtools::ZothLayerDesc>& layers = faulty.units[0].layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [](const qrtools::ZothLayerDesc& l) { return l.code % 20 == 5; }),
               layers.end());
  ASSERT_EQ(layers.size(), 2u);
  const zoth_test::JobRun run = zoth_test::RunJob(faulty, zoth_test::MakePage(4, 100, 4, 2, 3), JobOptions{}, host_);
  EXPECT_EQ(run.startJob, 0);
  EXPECT_EQ(run.startPage, 244);
}

TEST_F(ZothPresetJobTest, SwitchWeaveInterleavesEveryRaster) {
  // The pitch-2 interleave alternates even and odd rasters and hands over to
  // the narrower switch weave near the end: every raster printed once, on
  // page lengths that end at different points of the 64-raster cycle.
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kSwitch);
  for (int rasters : {300, 190, 131}) {
    SCOPED_TRACE(rasters);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const zoth_test::PageImage page = zoth_test::MakePage(4, rasters, 5, 2, 41);
    JobOptions o;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

}  // namespace
