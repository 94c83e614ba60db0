// Layered halftone through whole jobs: the ring keeps one plane group per
// halftone index, and a nozzle prints the group of its layer's halftone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::ZothPreset;
using zoth_test::JobOptions;
using zoth_test::PageImage;

class ZothLayeredTest : public zoth_test::JobFixture {};

// A page whose every line carries at least one dot, so that every raster of
// every plane shows which nozzle printed it.
PageImage DensePage(int planes, int rasters, int bytesPerLine, int bits, std::uint32_t seed) {
  PageImage page = zoth_test::MakePage(planes, rasters, bytesPerLine, bits, seed);
  for (int y = 0; y < rasters; ++y) {
    for (int p = 0; p < planes; ++p) {
      std::uint8_t* line = page.line(y) + p * bytesPerLine;
      line[(y + 3 * p) % bytesPerLine] |= static_cast<std::uint8_t>(0x40 >> (2 * (p % 4)));
    }
  }
  return page;
}

// The layered preset: 16 nozzles at pitch 2 (two-pass interleave), nozzles
// 0..7 print halftone group 0, nozzles 8..15 group 1. Each raster is printed
// by one nozzle of one pass; the decoder tells which. Every printed raster
// must carry exactly the dots of its nozzle's group: group 0 is page plane p,
// group 1 page plane 4 + p.
void ExpectLayerGroups(const qrtools::ZothModelDesc& model, const PageImage& page, const JobOptions& o,
                       const zoth_test::JobRun& run) {
  qrtools::EscpDecodeOptions options;
  options.recordNozzles = true;
  qrtools::EscpDecodeResult decoded;
  zoth_test::DecodeRun(model, o, run, options, &decoded);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_EQ(decoded.pages.size(), 1u);
  const qrtools::EscpPage& got = decoded.pages[0];
  EXPECT_EQ(got.repeated, 0);
  EXPECT_EQ(got.outside, 0);
  const qrtools::ZothModeDesc& mode = model.modes[0];
  const qrtools::ZothSourceDesc& source = mode.sources[o.paperSource == 1 ? 0 : 1];
  const int top = source.ignoreTop;
  const int end = page.rasters - source.ignoreBottom;
  const int P = page.planes / 2;
  const int dots = page.bytesPerLine * 8 / page.bits;
  long long expected = 0;
  int rastersOfLayer[2] = {0, 0};
  for (int p = 0; p < P; ++p) {
    const qrtools::EscpPlane* plane = nullptr;
    for (const qrtools::EscpPlane& c : got.planes) {
      if (c.code == mode.colorCodes[p]) plane = &c;
    }
    ASSERT_NE(plane, nullptr) << "plane " << p;
    int failures = 0;
    for (int y = top; y < end && failures < 5; ++y) {
      const int gy = y - top;
      // The nozzle of the raster: every dot of it comes from the same one.
      int nozzle = -1;
      for (int x = 0; x < dots; ++x) {
        const int n = plane->nozzleAt(x + o.leftOffset, gy);
        if (n < 0) continue;
        if (nozzle >= 0 && n != nozzle) {
          ADD_FAILURE() << "plane " << p << " raster " << y << ": nozzles " << nozzle << " and " << n;
          ++failures;
        }
        nozzle = n;
      }
      if (nozzle < 0) {
        ADD_FAILURE() << "plane " << p << " raster " << y << " not printed";
        ++failures;
        continue;
      }
      const int layer = nozzle >= 8 ? 1 : 0;
      ++rastersOfLayer[layer];
      const int source = layer * P + p;
      for (int x = 0; x < dots; ++x) {
        const int want = page.dot(source, y, x);
        expected += want != 0;
        const int have = plane->at(x + o.leftOffset, gy);
        const int times = plane->timesAt(x + o.leftOffset, gy);
        if ((have != want || times != (want != 0 ? 1 : 0)) && ++failures <= 5) {
          ADD_FAILURE() << "plane " << p << " raster " << y << " dot " << x << " (nozzle " << nozzle
                        << "): want " << want << ", printed " << have << " x" << times;
        }
      }
    }
  }
  // Nothing printed beyond the page's dots (and both layers were used).
  EXPECT_EQ(got.dots, expected);
  EXPECT_GT(rastersOfLayer[0], 0);
  EXPECT_GT(rastersOfLayer[1], 0);
}

TEST_F(ZothLayeredTest, EachLayerPrintsItsHalftoneGroup) {
  // Both ESC i forms, 1 and 2 bits, left offsets, rasters sent in pairs.
  struct Case {
    std::uint16_t escFlags;
    int bits;
    int threshold;
    int leftOffset;
    bool pairs;
  };
  for (const Case c : {Case{0x0, 2, 1, 0, false}, Case{0x4, 2, 3, 3, false}, Case{0x0, 1, -3, 13, true},
                       Case{0x4, 1, 0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "esc " << c.escFlags << " bits " << c.bits << " T " << c.threshold
                                    << " left " << c.leftOffset);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kLayered);
    model.modes[0].escFlags = c.escFlags;
    model.modes[0].bitsPerPixel = static_cast<std::int16_t>(c.bits);
    model.modes[0].runLength = static_cast<std::int8_t>(c.threshold);
    const PageImage page = DensePage(8, 150, 5, c.bits, 41);
    JobOptions o;
    o.groups = 2;
    o.leftOffset = c.leftOffset;
    o.pairs = c.pairs;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    ExpectLayerGroups(model, page, o, run);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

TEST_F(ZothLayeredTest, StackedHalftonePrintsEachGroupOnItsOwnLine) {
  // Page colour 1 (planes 0 and 2: its two halftones) prints on lines 00
  // (halftone 0) and 01 (halftone 1), page colour 2 (planes 1 and 3) on 02
  // and 04. Each decoded line equals its group's plane, every dot once.
  for (const std::uint32_t source : {1u, 3u}) {
    SCOPED_TRACE(source);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kStackedLayers);
    const PageImage page = zoth_test::MakePage(4, 140, 6, 2, 5);
    JobOptions o;
    o.groups = 2;
    o.paperSource = source;
    if (source == 3) o.pageLength = 21543311;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run, {0x00, 0x02, 0x01, 0x04});
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

TEST_F(ZothLayeredTest, JobsNotLaidOutByGroupAreRefused) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kLayered);
  {
    // Seven planes are not a whole number of the mode's two groups: 19 at
    // job start, nothing sent.
    qrtools::ZothHost host;
    const zoth_test::JobRun run = zoth_test::RunJob(model, zoth_test::MakePage(7, 40, 4, 2, 3), JobOptions{}, host);
    EXPECT_EQ(run.startJob, 19);
    EXPECT_TRUE(run.stream.empty());
  }
  {
    // Eight planes of eight colours: the second group does not repeat the
    // first group's codes, so these are not the halftones of four planes:
    // 19 at page start, the job in state 4; the page end cleans up.
    qrtools::ZothHost host;
    const zoth_test::JobRun run = zoth_test::RunJob(model, zoth_test::MakePage(8, 40, 4, 2, 3), JobOptions{}, host);
    EXPECT_EQ(run.startJob, 0);
    EXPECT_EQ(run.startPage, 19);
  }
  {
    // Halftone index 40 asks for 41 groups: more than 32 lines a raster.
    qrtools::ZothModelDesc big = model;
    big.modes[0].layered->indexes[2][1] = 40;
    qrtools::ZothHost host;
    JobOptions o;
    o.groups = 2;
    const zoth_test::JobRun run = zoth_test::RunJob(big, zoth_test::MakePage(8, 40, 4, 2, 3), o, host);
    EXPECT_EQ(run.startJob, 19);
  }
}

}  // namespace
