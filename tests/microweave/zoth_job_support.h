// Whole jobs through the microweave engine's entry points, driven the way
// the print-job core drives them, and the check that the printer stream puts
// every input dot on the page exactly once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "microweave/zoth_core.h"
#include "microweave/zoth_types.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace zoth_test {

// A page of input planes: planes x rasters lines of bytesPerLine bytes, the
// planes of one raster side by side (the layout the engine reads: plane p at
// p x bytesPerLine after the raster's pointer).
struct PageImage {
  int planes = 0;
  int rasters = 0;
  int bytesPerLine = 0;
  int bits = 2;
  std::vector<std::uint8_t> bytes;
  std::uint8_t* line(int raster) {
    return bytes.data() + static_cast<std::size_t>(raster) * planes * bytesPerLine;
  }
  // Value of dot x of plane p on raster y.
  int dot(int p, int y, int x) const {
    const int perByte = 8 / bits;
    const std::uint8_t b =
        bytes[(static_cast<std::size_t>(y) * planes + p) * bytesPerLine + x / perByte];
    const int shift = 8 - bits * (x % perByte + 1);
    return (b >> shift) & ((1 << bits) - 1);
  }
};

// A page with a pseudo-random dot pattern: some rasters blank, some planes
// blank on a raster, runs of equal bytes and single dots near both edges.
PageImage MakePage(int planes, int rasters, int bytesPerLine, int bits, std::uint32_t seed);

struct JobOptions {
  std::uint32_t paperSource = 1;
  std::int32_t pageLength = 0;  // 0: the page image's rasters
  std::int32_t leftOffset = 0;
  // Left offsets of further pages that print the same image (the decoded
  // stream then holds one page more for each).
  std::vector<std::int32_t> laterPages;
  bool gaps = true;     // rasters that are all blank are not sent (the engine fills the gap)
  bool pairs = false;   // equal consecutive rasters are sent as one call of count 2
  bool skipLength = false;  // SetValue 1 with the page length
  bool compressed = false;  // the resource in its compressed container
  // Halftone groups of a layered-halftone mode: the page's planes are
  // groups x P, group after group, and plane g x P + p carries colour p + 1.
  int groups = 1;
  std::int16_t adjust = 0;  // the option's job value (gap adjustment, -128..127)
  std::uint32_t optionFlags = ZOTH_OPTION_VALUE_QUERY;
  // The decoder's raster offset of each colour of the model's list (empty:
  // the model's offsets), for a gap adjustment that moves them.
  std::vector<int> rasterOffsets;
};

struct JobRun {
  int startJob = -1;
  int startPage = -1;  // first failing page start result (of any page)
  int draw = 0;     // first failing DrawData result
  int endPage = -1;
  std::int32_t headStart = 0;  // the writer's vertical position at page start
  std::vector<std::uint8_t> stream;
  // Stream size after each page end (the print-job core sends the form
  // feed between pages; DecodeRun puts one there).
  std::vector<std::size_t> pageEnds;
};

// Job tests start from a clean allocation count and end with every block
// and every resource handed back.
class JobFixture : public ::testing::Test {
 protected:
  void SetUp() override { qrtools::ResetZothAlloc(); }
  void TearDown() override {
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "blocks left allocated";
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
  qrtools::ZothHost host_;
};

// The features preset as a job that prints raster for raster: split nozzle
// lines on two heads, nozzle-line grouping and colour/mono switching on; no
// layered halftone (eleven halftone groups, which a job would have to send
// as 22 planes), no arc-corrected feeds and no per-pass horizontal offsets
// (both move the dots on the paper on purpose).
qrtools::ZothModelDesc SplitFeaturesModel();

// Runs one job of one page (and the options' later pages) through
// ZOTH_StartJob .. ZOTH_EndJob.
JobRun RunJob(const qrtools::ZothModelDesc& model, const PageImage& page, const JobOptions& options,
              qrtools::ZothHost& host);

// Checks that every call of the run succeeded and decodes its stream with
// the model's geometry (at most one page, plus the later pages; no unknown
// byte).
void DecodeRun(const qrtools::ZothModelDesc& model, const JobOptions& options, const JobRun& run,
               const qrtools::EscpDecodeOptions& decodeOptions, qrtools::EscpDecodeResult* out);

// Decodes the stream and checks every dot of the page's printable window
// against it: printed once with its value, nothing else printed. Page plane
// p is looked for under ESC/P code planeCodes[p] (empty: the mode's colour
// code p).
void ExpectEveryDotOnce(const qrtools::ZothModelDesc& model, const PageImage& page,
                        const JobOptions& options, const JobRun& run,
                        const std::vector<int>& planeCodes = {});

}  // namespace zoth_test
