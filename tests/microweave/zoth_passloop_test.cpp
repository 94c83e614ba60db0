// Feed and position arithmetic of the pass loop: the arc-corrected feed and
// the horizontal position of a cell.
#include <gtest/gtest.h>

#include "microweave/zoth_core.h"

namespace {

struct Parts {
  ICM_INSTANCE in{};
  RSC_ICMData icm{};
  QRC_Writer writer{};
  RBM_RasterBuffer ring{};
  Parts() {
    in.icm = &icm;
    in.writer = &writer;
    in.ring = &ring;
  }
};

TEST(ZothPassLoop, ArcCorrectedFeeds) {
  Parts p;
  std::int16_t corrections[3] = {1, -1, 0};
  RSC_ARCTable arc{2, 3, corrections};
  ICM_Arc block{0, 0};
  p.icm.arc = &arc;
  p.icm.verticalResolution = 4;
  p.in.arcBlock = &block;
  // First feed of the page over 3 rasters, factor 2, denominator 4: rounded
  // up, (4 + 6 - 1) / 4 = 2, plus correction entry 0 (1).
  ICM_Calc_ARC_vpos(&p.in, 3);
  EXPECT_EQ(p.writer.feedOverride, 3);
  EXPECT_EQ(block.count, 1);
  EXPECT_EQ(block.last, 3);
  // Then truncated: 5 rasters x 2 / 4 = 2, plus entry 1 (-1), added to the
  // pending override.
  ICM_Calc_ARC_vpos(&p.in, 8);
  EXPECT_EQ(p.writer.feedOverride, 3 + 1);
  // Entries are used in turn: the fourth feed takes entry 0 again.
  ICM_Calc_ARC_vpos(&p.in, 8);
  ICM_Calc_ARC_vpos(&p.in, 9);  // 1 x 2 / 4 = 0, entry 0: +1
  EXPECT_EQ(p.writer.feedOverride, 4 + 0 + 1);
}

TEST(ZothPassLoop, HorizontalPosition) {
  Parts p;
  p.ring.mask.leftOffset = 16;
  p.icm.bitsPerPixel = 2;
  p.icm.dotCount = 720;
  p.icm.overlapCount = 2;
  // Without the table: left offset + aligned start in dots + copy:
  // 16 + 4 bytes x 8 / 2 + 1 = 33.
  EXPECT_EQ(ICM_Calc_hpos(&p.in, 1, 4), 33);
  EXPECT_EQ(ICM_Calc_hpos(&p.in, 0, 0), 16);
  // With the table (dot count 1440): (16 + 16) x 1440 / 720 = 64, plus the
  // offset of step 1, copy 1: entry 1 + 1 x 2 = 3 (7).
  std::int16_t positions[2] = {2, 2};
  std::int16_t offsets[4] = {0, 5, 6, 7};
  RSC_HorizontalPositions hp{1440, 2, positions, offsets};
  ICM_HposStep step{1, 0};
  p.icm.horizontalPositions = &hp;
  p.in.hposBlock = &step;
  p.in.flags.hposTable = 1;
  EXPECT_EQ(ICM_Calc_hpos(&p.in, 1, 4), 64 + 7);
}

}  // namespace
