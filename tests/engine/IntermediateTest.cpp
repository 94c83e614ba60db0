#include <gtest/gtest.h>

#include <cstdint>

#include "engine/HVN8Intermediate.h"
#include "tests/engine/HostAlloc.h"

using namespace hvn_test;

namespace {

// The fixture supplies the manager mgr. While no block is allocated, HVNGetAllMemSize(mgr) reports
// 12, as for a fresh manager.
class IntermediateTest : public EngineMemFixture<> {};

TEST_F(IntermediateTest, CreateRefusals) {
  struct Case {
    // Each case breaks one rule: ink count outside 1..12, a width that is not positive, an element
    // size other than 1 or 2, an intent count other than 0 or 1, or a total plane size too large
    // for 32 bits.
    int n, w, elem, intent;
  } cases[] = {{0, 8, 1, 0}, {13, 8, 1, 0}, {-1, 8, 1, 0}, {1, 0, 1, 0}, {1, -5, 1, 0},
               {1, 8, 0, 0}, {1, 8, 3, 0},  {1, 8, 1, 2},  {1, 8, 1, -1},
               {12, 0x7FFFFFF8, 2, 1}};  // plane block beyond 32-bit sizes
  for (const Case& c : cases) {
    EXPECT_EQ(HVNCreateIntermediateData(c.n, c.w, c.elem, c.intent, nullptr, -1, mgr), nullptr)
        << c.n << " " << c.w << " " << c.elem << " " << c.intent;
  }
  // A null manager is refused even when every other argument is valid.
  EXPECT_EQ(HVNCreateIntermediateData(1, 8, 1, 0, nullptr, -1, nullptr), nullptr);
  // The total is still 12, so no refused creation leaves a block behind.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);
}

TEST_F(IntermediateTest, LayoutOfPlanesAndDefaults) {
  const std::int32_t off[3] = {0, 1, 0};
  // Three inks, width 8, 8-bit elements and one intent plane; the offset array gives each ink's
  // direct-ink-off flag, and 2 is stored as the clear position.
  HVNIntermediateData* d = HVNCreateIntermediateData(3, 8, 1, 1, off, 2, mgr);
  ASSERT_NE(d, nullptr);
  // The line width is the next multiple of 8 strictly above the width, so 8 gives 16 while 7 gives
  // 8.
  EXPECT_EQ(HVNGet1Color1LinePixelSize(d), 16);  // width 8 -> 16
  EXPECT_EQ(HVNGetInkNum(d), 3);
  EXPECT_EQ(HVNGetInkElementSize(d), 1);
  EXPECT_EQ(HVNGetIntermClearPos(d), 2);
  EXPECT_EQ(HVNGetReductionMethod(d), 0);
  // Flags are read from the offset array by ink index, and ink 1 holds its only nonzero entry;
  // indices outside 0..2 read as 0.
  EXPECT_EQ(HVNGetInkDirectInkOffFlag(d, 1), 1);
  EXPECT_EQ(HVNGetInkDirectInkOffFlag(d, 0), 0);
  EXPECT_EQ(HVNGetInkDirectInkOffFlag(d, 3), 0);
  EXPECT_EQ(HVNGetInkDirectInkOffFlag(d, -1), 0);
  // (3 + 1) x 2 x 16 bytes of planes.
  EXPECT_EQ(HVNGetMemSize(mgr, d->inkPlanes), 128u);

  std::uint8_t* base = HVNGetInkQuantityBuf(d, 0, 0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 0, 1), base + 16);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 2, 0), base + 64);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 2, 1), base + 80);
  // Intent lines follow all ink lines: (2 x 3 + l) x 16 gives 96 and 112.
  EXPECT_EQ(HVNGetIntentBuf(d, 0), base + 96);
  EXPECT_EQ(HVNGetIntentBuf(d, 1), base + 112);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(base[i], 0);

  // An ink index past the count, a negative index, and a line other than 0 or 1 all give null.
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 3, 0), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, -1, 0), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 0, 2), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf16(d, 0, 0), nullptr);  // element size 1
  EXPECT_EQ(HVNGetIntentBuf(d, 2), nullptr);

  std::int32_t start = -1, length = -1;
  // A fresh object succeeds and reports an empty written area.
  EXPECT_EQ(HVNGetWrittenArea(d, &start, &length), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 0);
}

TEST_F(IntermediateTest, WidthRoundsToNextMultipleOfEightAbove) {
  HVNIntermediateData* d7 = HVNCreateIntermediateData(1, 7, 1, 0, nullptr, -1, mgr);
  HVNIntermediateData* d1 = HVNCreateIntermediateData(1, 1, 2, 0, nullptr, -1, mgr);
  ASSERT_NE(d7, nullptr);
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(HVNGet1Color1LinePixelSize(d7), 8);
  EXPECT_EQ(HVNGet1Color1LinePixelSize(d1), 8);
  EXPECT_EQ(HVNGetIntentBuf(d7, 0), nullptr);  // no intent planes
  // 16-bit planes: element size 2, rows of W 16-bit values.
  EXPECT_EQ(HVNGetInkQuantityBuf(d1, 0, 0), nullptr);
  // With element size 2, only the 16-bit accessor hands out rows and the 8-bit one returns null.
  std::uint16_t* p0 = HVNGetInkQuantityBuf16(d1, 0, 0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf16(d1, 0, 1), p0 + 8);
  // 1 ink x 2 lines x 8 values x 2 bytes = 32, with no intent plane.
  EXPECT_EQ(HVNGetMemSize(mgr, d1->inkPlanes), 32u);
}

TEST_F(IntermediateTest, VerticalExpansionAliasesLineOne) {
  HVNIntermediateData* d = HVNCreateIntermediateData(2, 10, 1, 1, nullptr, -1, mgr);
  ASSERT_NE(d, nullptr);
  // Only 0 and 1 are accepted; any other value, or a null object, returns 1.
  EXPECT_EQ(HVNSetVExpansion(d, 2), 1);
  EXPECT_EQ(HVNSetVExpansion(d, -1), 1);
  EXPECT_EQ(HVNSetVExpansion(nullptr, 1), 1);
  EXPECT_EQ(HVNSetVExpansion(d, 1), 0);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 1, 1), HVNGetInkQuantityBuf(d, 1, 0));
  EXPECT_EQ(HVNGetIntentBuf(d, 1), HVNGetIntentBuf(d, 0));
  EXPECT_EQ(HVNSetVExpansion(d, 0), 0);
  EXPECT_NE(HVNGetInkQuantityBuf(d, 1, 1), HVNGetInkQuantityBuf(d, 1, 0));
  EXPECT_NE(HVNGetIntentBuf(d, 1), HVNGetIntentBuf(d, 0));
}

TEST_F(IntermediateTest, WritingAreaBounds) {
  HVNIntermediateData* d = HVNCreateIntermediateData(1, 8, 1, 0, nullptr, -1, mgr);
  ASSERT_NE(d, nullptr);
  // The arguments are start and exclusive end: 3 and 11 give length 8. The end may reach W (16)
  // but not pass it, the start must not be negative, and the end must not lie below the start.
  EXPECT_EQ(HVNSetWritingArea(d, 3, 11), 0);
  EXPECT_EQ(HVNSetWritingArea(d, 0, 17), 1);  // W + 1
  EXPECT_EQ(HVNSetWritingArea(d, -1, 4), 1);
  EXPECT_EQ(HVNSetWritingArea(d, 5, 4), 1);
  EXPECT_EQ(HVNSetWritingArea(nullptr, 0, 4), 1);
  std::int32_t start = 0, length = 0;
  EXPECT_EQ(HVNGetWrittenArea(d, &start, &length), 0);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(HVNSetWritingArea(d, 0, 16), 0);  // exactly W
  EXPECT_EQ(HVNGetWrittenArea(d, &start, &length), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 16);
  // Both output pointers are required.
  EXPECT_EQ(HVNGetWrittenArea(d, nullptr, &length), 1);
  EXPECT_EQ(HVNGetWrittenArea(nullptr, &start, &length), 1);
}

TEST_F(IntermediateTest, ValidInputFlags) {
  HVNIntermediateData* d = HVNCreateIntermediateData(2, 8, 1, 0, nullptr, -1, mgr);
  ASSERT_NE(d, nullptr);
  int x = 0;
  const void* oneLine[2] = {&x, nullptr};
  // Entries are indexed line x inkNum + ink. A null entry, or a line past the given count, makes
  // that ink and line read as null.
  EXPECT_EQ(HVNSetValidInput(d, oneLine, 1), 0);
  EXPECT_NE(HVNGetInkQuantityBuf(d, 0, 0), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 1, 0), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 0, 1), nullptr);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 1, 1), nullptr);

  // Under vertical expansion line 1 hands out line 0's plane.
  EXPECT_EQ(HVNSetVExpansion(d, 1), 0);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 0, 1), HVNGetInkQuantityBuf(d, 0, 0));
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 1, 1), nullptr);
  EXPECT_EQ(HVNSetVExpansion(d, 0), 0);

  const void* twoLines[4] = {nullptr, &x, &x, &x};
  EXPECT_EQ(HVNSetValidInput(d, twoLines, 2), 0);
  EXPECT_EQ(HVNGetInkQuantityBuf(d, 0, 0), nullptr);
  EXPECT_NE(HVNGetInkQuantityBuf(d, 1, 0), nullptr);
  EXPECT_NE(HVNGetInkQuantityBuf(d, 0, 1), nullptr);
  EXPECT_NE(HVNGetInkQuantityBuf(d, 1, 1), nullptr);

  // Line counts above 2 and a null table are refused.
  EXPECT_EQ(HVNSetValidInput(d, twoLines, 3), 1);
  EXPECT_EQ(HVNSetValidInput(d, nullptr, 1), 1);
  EXPECT_EQ(HVNSetValidInput(nullptr, twoLines, 1), 1);
}

TEST_F(IntermediateTest, ReductionMethodAcceptsOnlyZeroAndOne) {
  HVNIntermediateData* d = HVNCreateIntermediateData(1, 8, 1, 0, nullptr, -1, mgr);
  ASSERT_NE(d, nullptr);
  // A refused value keeps the previous method, so it stays 0 here and stays 1 after the value 2.
  EXPECT_EQ(HVNSetReductionMethod(d, -1), 1);
  EXPECT_EQ(HVNGetReductionMethod(d), 0);
  EXPECT_EQ(HVNSetReductionMethod(d, 1), 0);
  EXPECT_EQ(HVNSetReductionMethod(d, 2), 1);
  EXPECT_EQ(HVNGetReductionMethod(d), 1);
  EXPECT_EQ(HVNGetReductionMethod(nullptr), 0);
  // A null object gives defaults: -1 for the element size, and 0 or null for everything else.
  EXPECT_EQ(HVNGetInkElementSize(nullptr), -1);
  EXPECT_EQ(HVNGetIntermClearPos(nullptr), 0);
  EXPECT_EQ(HVNGet1Color1LinePixelSize(nullptr), 0);
  EXPECT_EQ(HVNGetInkNum(nullptr), 0);
  EXPECT_EQ(HVNGetInkQuantityBuf(nullptr, 0, 0), nullptr);
  EXPECT_EQ(HVNGetIntentBuf(nullptr, 0), nullptr);
}

}  // namespace
