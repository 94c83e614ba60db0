// Logic engine: the candidate search and footer extension, the lower-end
// record, and the positioning answers, worked out by hand.
#include <gtest/gtest.h>

#include "microweave/zoth_schedule.h"
#include "tests/microweave/mle_support.h"

namespace {

using namespace mle_test;

// ---------------------------------------------------------------------------
// Candidate search.
// ---------------------------------------------------------------------------

// One candidate layer K at 0, 10, 20, ... (feed 10, pitch 1) with two
// candidate passes: record 0 {0, 10} of copy 2 at 0, record 1 {0, 10} of
// copy 1 at 10.
struct Candidates : ::testing::Test {
  MLE_LAYER k{};
  std::int16_t feeds[1] = {10};
  MW_NozzleRange ranges[1] = {{0, 10}};
  FOOTER_PASS table[2] = {{0, 10, 2, 0}, {0, 10, 1, 0}};
  MLE_SCHEDULE s{};
  MLE_LAYER* layers[1] = {&k};
  void SetUp() override {
    k.passCount = 1;
    k.feeds = feeds;
    k.nozzleRanges = ranges;
    k.cycleLength = 10;
    k.endRaster = 100;
    s.unit.nozzlePitch = 1;
    s.nozzleCount = 10;
    s.candidateTable = table;
    s.candidatePasses = 2;
  }
};

TEST_F(Candidates, KeyZeroTakesAnyCopyAndLeavesTheRest) {
  std::int32_t pass = -1;
  // Raster 0 starts record 0; the end raster 6 lies inside it: rasters 0..5
  // are taken, 6..9 stay available.
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 0, 6, 0, 0, &pass), 0);
  EXPECT_EQ(pass, 0);
  EXPECT_EQ(table[0].first, 6);
  // Raster 6 with end 20: record 0 is used up (its end 10 < 20), the search
  // goes on at raster 10 with record 0's copy (2); record 1 is copy 1.
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 6, 20, 2, 0, &pass), 0);
  EXPECT_EQ(table[0].first, 10);
  EXPECT_EQ(table[1].first, 0);
  // A key that matches no record: -1.
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 10, 13, 2, 0, &pass), -1);
  // Copy 1 at raster 10 (candidate pass 1), end 13: first becomes 3.
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 10, 13, 1, 0, &pass), 1);
  EXPECT_EQ(pass, 1);
  EXPECT_EQ(table[1].first, 3);
}

TEST_F(Candidates, ChainOfContinuationsEnds) {
  // Both records of copy 1, each continuing the other: one search from
  // raster 0 to far below uses both up and stops.
  table[0].code1 = 1;
  std::int32_t pass = -1;
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 0, 1000, 1, 0, &pass), 0);
  EXPECT_EQ(table[0].first, table[0].end);
  EXPECT_EQ(table[1].first, table[1].end);
}

TEST_F(Candidates, OffsetMovesThePositions) {
  std::int32_t pass = -1;
  // Offset -3: record 1 stands at 7.
  EXPECT_EQ(SearchNozzle(&s, layers, 1, 0, 7, 9, 1, -3, &pass), 1);
  EXPECT_EQ(table[1].first, 2);
}

TEST(MleUpdateNozzle, LowersTheFirstMatchingRecord) {
  // Footer layer at 50, 53, 56 (feed 3); records of copies 1, 1, 2 with
  // second codes 0, 1, 1.
  MLE_LAYER f{};
  std::int16_t feeds[1] = {3};
  f.passCount = 1;
  f.feeds = feeds;
  f.cycleLength = 3;
  f.startRaster = 50;
  FOOTER_PASS recs[3] = {{5, 10, 1, 0}, {7, 10, 1, 1}, {4, 10, 2, 1}};
  MLE_SCHEDULE s{};
  s.footerTable = recs;
  s.footerPasses = 3;
  // Raster 55, copy 1, second code 0: record 0 has the same second code,
  // record 1 (at 53, congruent at pitch 1) is lowered to 55 - 53 = 2.
  UpdateNozzle(&s, 1, &f, 55, 1, 0);
  EXPECT_EQ(recs[0].first, 5);
  EXPECT_EQ(recs[1].first, 2);
  // A raster below the record's first nozzle leaves it.
  UpdateNozzle(&s, 1, &f, 60, 2, 0);
  EXPECT_EQ(recs[2].first, 4);
  // Pitch 2: raster 57 is not on the phase of 50 (record 0 would be, but it
  // has second code 0) nor 56; 54 - 50 = 4 is: (54 - 50) / 2 = 2.
  recs[0] = {5, 10, 1, 1};
  UpdateNozzle(&s, 2, &f, 54, 1, 0);
  EXPECT_EQ(recs[0].first, 2);
}

// ---------------------------------------------------------------------------
// Planned pages and positioning.
// ---------------------------------------------------------------------------

ModelDesc Plain(int nozzles = 16) {
  ModelDesc m;
  m.headNozzles = {nozzles};
  UnitDesc u;
  u.layers = {Lay(1, 0, 0, {static_cast<int>(nozzles)}, {{0, nozzles}})};
  m.units = {u};
  return m;
}

ModelDesc Interleave() {
  ModelDesc m;
  m.headNozzles = {7};
  m.cyclePasses = 2;
  UnitDesc u;
  u.pitch = 2;
  u.layers = {Lay(0, 0, 1, {1, 6}, {{0, 7}, {0, 7}}), Lay(1, 7, 0, {7}, {{0, 7}})};
  m.units = {u};
  return m;
}

TEST(MleLowerEnd, RecordFromThePolLayer) {
  // POL layer feeds {1}, range {0, 4}, pitch 2, cycle 2 passes, one kind-3
  // layer: g = 2, s = 1 + 1 = 2, r = 4, v = (4 x 2 - 2) / 2 = 3 >= 1: mark 2,
  // split 3, rest 1.
  ModelDesc m = Interleave();
  m.lowerEnd = true;
  m.lowerEndValue = 4;
  m.units[0].layers.push_back(Lay(3, 7, 0, {1}, {{0, 4}}));
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  const MLE_LOWER_END* le = p.e()->schedule.lowerEnd;
  ASSERT_NE(le, nullptr);
  EXPECT_EQ(le->mark, 2);
  EXPECT_EQ(le->split, 3);
  EXPECT_EQ(le->rest, 1);
  EXPECT_EQ(le->value, 4);
  MLE_NOZZLE_INFO* info = nullptr;
  MLE_GetNozzleInfo(p.e(), 0, 0, &info);
  EXPECT_EQ(info->lowerEndPresent, 1);
  EXPECT_EQ(info->lowerEndMark, 2);
  EXPECT_EQ(info->lowerEndRest, 1);
}

TEST(MleLowerEnd, ValueOneFlagsNoFooterPass) {
  ModelDesc m;
  m.headNozzles = {10};
  m.lowerEnd = true;
  m.lowerEndValue = 1;
  UnitDesc u;
  u.layers = {Lay(1, 0, -20, {10}, {{0, 10}}), Lay(3, 0, -20, {10}, {{0, 2}}),
              Lay(5, 0, 0, {10}, {{0, 10}}), Lay(2, -15, -1, {3}, {{0, 10}})};
  m.units = {u};
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  const MLE_SCHEDULE& s = p.e()->schedule;
  ASSERT_NE(s.lowerEnd, nullptr);
  ASSERT_NE(s.lowerEnd->flags, nullptr);
  for (int i = 0; i < s.footerPasses; ++i) EXPECT_EQ(s.lowerEnd->flags[i], 0) << i;
}

TEST(MlePosition, HeadPosAfterPassBeyondTheLastLeavesTheTable) {
  Planned p(Plain(), 100);  // passes at 0, 16, ..., 96
  ASSERT_EQ(p.rc, 0);
  std::uint8_t valid = 9;
  std::int32_t v = 0, head = 0, shifted = 0;
  std::int16_t code = 0;
  ASSERT_EQ(MLE_GetHeadPosAfterPass(p.e(), 2, &valid, &v, &head, &shifted, &code), 0);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(head, 32);
  EXPECT_EQ(shifted, 32);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(MLE_GetHeadPosAfterPass(p.e(), 7, &valid, &v, &head, &shifted, &code), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(p.e()->headTable.headPosition, 32);
}

TEST(MlePosition, HalftoneMaskSwitching) {
  ModelDesc m = Plain();
  m.htMaskSwitch = 40;
  m.brsMethod = -1;
  Planned p(m, 100);
  std::int32_t a = 0, b = 0;
  ASSERT_EQ(MLE_GetHTMaskSwitchingPosition(p.e(), &a, &b), 0);
  EXPECT_EQ(a, 40);
  EXPECT_EQ(b, 2147483647);
  // With a BRS method the first pass after the normal phase is measured:
  // there is none without a footer.
  ModelDesc m2 = Plain();
  m2.brsMethod = 0;
  Planned p2(m2, 100);
  EXPECT_EQ(MLE_GetHTMaskSwitchingPosition(p2.e(), &a, &b), MLE_ERR_HT_SWITCH_TABLE);
  ModelDesc m3 = Plain();
  m3.htMaskSwitch = -1;
  Planned p3(m3, 100);
  EXPECT_EQ(MLE_GetHTMaskSwitchingPosition(p3.e(), &a, &b), MLE_ERR_HT_SWITCH);
}

TEST(MlePosition, HeadHeightAndNozzleEnd) {
  ModelDesc m = Interleave();
  m.colorCodes = {1, 2};
  m.colorOffsets = {0, 3};
  Planned p(m, 100, {1, 2});
  ASSERT_EQ(p.rc, 0);
  // g = {0, -3}: 0 - (-3) = 3; + 2 x (7 - 1) + 1 = 16.
  EXPECT_EQ(MLE_GetHeadheight(p.e()), 16);
  // First (top) pass at 0 prints nozzles 0..6 of colour 0: the raster after
  // the last is 0 + 0 + 2 x (7 - 1) = 12; colour 1 sits 3 higher: 9.
  EXPECT_EQ(MLE_GetNozzleEndPosition(p.e(), 0), 12);
  EXPECT_EQ(MLE_GetNozzleEndPosition(p.e(), 1), 9);
  EXPECT_EQ(MLE_GetNozzleEndPosition(p.e(), 5), -1);
}

TEST(MlePosition, AutomaticBottomRange) {
  ModelDesc m = Plain();
  m.bottomLength = 10;  // model units at 360: 20 rasters at 720
  m.modelResolution = 360;
  m.modeResolution = 720;
  m.bottomFixed = 50;
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  std::int32_t top = 0, length = 0;
  // c = 20 + 100 = 120, bottom 170; c' = 120 - 15 = 105; passes of the
  // normal layer up to 105: the 8th (at 112) is beyond the 7 planned.
  EXPECT_EQ(MLE_GetAutoBottomRange(p.e(), &top, &length), MLE_ERR_BOTTOM_BEYOND);
  EXPECT_EQ(p.e()->bottomRaster, 170);
  // Mode flag 2: the layer's start and first nozzle: top 0, length 170.
  ModelDesc m2 = m;
  m2.modeFlags = 0x2;
  Planned p2(m2, 100);
  ASSERT_EQ(MLE_GetAutoBottomRange(p2.e(), &top, &length), 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(length, 170);
}

TEST(MlePosition, MirTableOfTopAndNormal) {
  Planned p(Interleave(), 100);
  ASSERT_EQ(p.rc, 0);
  const MLE_MIR* mir = nullptr;
  ASSERT_EQ(MLE_GetMIR(p.e(), &mir), 0);
  ASSERT_EQ(mir->count, 2);
  // Top: two passes, capacity 2; the feed that brought the head to the
  // first pass is the cycle's last (6), then 1.
  EXPECT_EQ(mir->entries[0].phase, 1);
  EXPECT_EQ(mir->entries[0].passCount, 2);
  EXPECT_EQ(mir->entries[0].feeds[0], 6);
  EXPECT_EQ(mir->entries[0].feeds[1], 1);
  EXPECT_EQ(mir->entries[1].phase, 3);
  EXPECT_EQ(mir->entries[1].passCount, 14);
  EXPECT_EQ(mir->entries[1].feeds[0], 7);
  EXPECT_EQ(mir->anchorPhase, 0);
}

TEST(MlePosition, BrsAnswers) {
  ModelDesc m = Plain();
  m.units[0].flags = MLE_UF_FOOTER_POSITIONING;
  m.units[0].brsFlags = 0x8000;
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  EXPECT_TRUE(MLE_BRS(p.e()));
  EXPECT_FALSE(MLE_BRSUpper(p.e()));
  EXPECT_FALSE(MLE_BRSLower(p.e()));
  EXPECT_FALSE(MLE_BRSAutoLower(p.e()));
  EXPECT_TRUE(MLE_BRSPositioning(p.e()));
  std::int32_t gap = 0;
  // The pass after the normal phase does not exist.
  EXPECT_EQ(MLE_BRSPositioningGap(p.e(), &gap), MLE_ERR_GAP_TABLE);
  std::int32_t raster = -1;
  // No footer phase: 0.
  EXPECT_EQ(MLE_BRSCorrectLowerPosition(p.e(), &raster), 0);
  EXPECT_EQ(raster, 0);
}

// The head position of the first pass after the top and normal phases,
// when there is a footer phase. Footer unit (pitch 1, 10 nozzles, page of
// 100): normal layer [0, 100 - 20 = 80] by 10, footer layer [85, 99] by 3.
ModelDesc FooterModel(bool top) {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.layers = {Lay(1, top ? 10 : 0, -20, {10}, {{0, 10}}), Lay(5, 0, 0, {10}, {{0, 10}}),
              Lay(2, -15, -1, {3}, {{0, 10}})};
  if (top) u.layers.insert(u.layers.begin(), Lay(0, 0, 9, {10}, {{0, 10}}));
  m.units = {u};
  return m;
}

TEST(MlePosition, FooterTopPosition) {
  struct Case {
    const char* name;
    ModelDesc model;
    int top, normal, footer;
    std::int32_t flag, position;
  };
  const Case cases[] = {
      // No footer phase: flag 0, the position left as it was.
      {"no footer", Plain(), 0, 7, 0, 0, -7},
      // Normal passes 0, 10, ..., 80 (9); pass 9 is the first footer pass,
      // at 85.
      {"footer", FooterModel(false), 0, 9, 3, 1, 85},
      // A top pass at 0 (rasters 0..9), normal passes 10, ..., 80 (8): pass
      // 1 + 8 = 9 is again the footer pass at 85 (pass 8 would be the last
      // normal pass, at 80).
      {"top and footer", FooterModel(true), 1, 8, 3, 1, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Planned p(c.model, 100);
    ASSERT_EQ(p.rc, 0);
    const MLE_SCHEDULE& s = p.e()->schedule;
    EXPECT_EQ(s.topPasses, c.top);
    EXPECT_EQ(s.normalPasses, c.normal);
    EXPECT_EQ(s.footerPasses, c.footer);
    std::int32_t position = -7;
    std::int32_t flag = -1;
    ASSERT_EQ(MLE_GetFooterTopPosition(p.e(), &position, &flag), 0);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(position, c.position);
  }
}

TEST(MlePosition, NullPassesOfTheTransitionPhase) {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.tableB = {{10, 0, 0, 0}};
  u.layers = {Lay(1, 0, -31, {10}, {{0, 10}}), Lay(10, -30, -12, {7}, {{0, 10}}),
              Lay(5, 0, 0, {10}, {{0, 10}}), Lay(2, -10, -1, {3}, {{0, 10}})};
  u.nullPasses = {{MW_NULL_PASS_TRANSITION, 0}};
  m.units = {u};
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  const MLE_SCHEDULE& s = p.e()->schedule;
  const std::int32_t first = s.topPasses + s.topSwitchPasses + s.normalPasses + s.switchPasses;
  EXPECT_FALSE(MLE_IsInsertNullPass(p.e(), first - 1));
  EXPECT_TRUE(MLE_IsInsertNullPass(p.e(), first));
  EXPECT_FALSE(MLE_IsInsertNullPass(p.e(), first + 1));
  EXPECT_EQ(MLE_GetInsertNullPassNum(p.e(), 0, first + 5), 1);
  const MLE_MIR* mir = nullptr;
  ASSERT_EQ(MLE_GetMIR(p.e(), &mir), 0);
  // Normal, transition, footer entries; the transition capacity is its
  // passes plus the null pass, whose feed is 0.
  ASSERT_EQ(mir->count, 3);
  EXPECT_EQ(mir->entries[1].phase, 5);
  EXPECT_EQ(mir->entries[1].capacity, s.transitionPasses + 1);
  EXPECT_EQ(mir->entries[1].feeds[0], 0);
  EXPECT_EQ(mir->entries[1].feeds[1], 7);
  // One transition pass or more: the POL index helpers need unit flag 0x10.
  EXPECT_EQ(MLE_GetFtransCalcPassNum(p.e()), 0);
  EXPECT_EQ(MLE_GetFtransCalcPOLIndex(p.e()), -1);
}

TEST(MlePosition, FtransPolIndexes) {
  ModelDesc m;
  m.headNozzles = {10};
  UnitDesc u;
  u.flags = MLE_UF_TRANSITION_POL;
  u.tableB = {{10, 0, 0, 0}};
  u.layers = {Lay(1, 0, -31, {10}, {{0, 10}}), Lay(10, -30, -12, {7}, {{0, 10}}),
              Lay(12, -30, -12, {7}, {{0, 3}}, {1}, {0}, {4}), Lay(5, 0, 0, {10}, {{0, 10}}),
              Lay(2, -10, -1, {3}, {{0, 10}})};
  m.units = {u};
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  const MLE_SCHEDULE& s = p.e()->schedule;
  ASSERT_GT(s.transitionPasses, 1);
  EXPECT_EQ(MLE_GetFtransCalcPassNum(p.e()), s.transitionPasses);
  const int first = MLE_GetFtransCalcPOLIndex(p.e());
  MLE_SetFtransCalcPOLIndex(p.e(), 9);
  EXPECT_EQ(MLE_GetFtransCalcPOLIndex(p.e()), first);
  EXPECT_EQ(s.transitionTable[1].polIndex, 9);
  EXPECT_EQ(s.transitionTable[2].polIndex, 10);
  EXPECT_TRUE(MLE_FindPOLIndex(p.e(), 4));
  EXPECT_FALSE(MLE_FindPOLIndex(p.e(), 5));
}

TEST(MleMemory, EstimateCoversTheUnits) {
  Planned p(Interleave(), 100);
  ASSERT_EQ(p.rc, 0);
  std::int64_t size = 0;
  ASSERT_EQ(MLE_SumAllocateMemorySize(p.e(), &size), 0);
  EXPECT_GT(size, static_cast<std::int64_t>(sizeof(MLE_INSTANCE)));
  // The live plan is untouched.
  EXPECT_EQ(p.e()->schedule.normalPasses, 14);
}

}  // namespace

namespace {

using namespace mle_test;

// Transition records with first codes laid out from the normal layer (unit
// flags 0x8000 / 0x4000), cycle of 4 passes: block size 1, two blocks;
// normal passes 0..60 (7), transition passes at 70, 77, 84, candidates (the
// normal cycle continued, copies alternating 2, 1, 2) at 70, 80, 90.
TEST(MleTransitionTable, CodesLaidOutFromTheNormalCycle) {
  for (std::uint16_t rows : {MLE_UF_ROWS_HALVES, MLE_UF_ROWS_ALTERNATE}) {
    ModelDesc m;
    m.headNozzles = {10};
    m.cyclePasses = 4;
    UnitDesc u;
    u.flags = rows;
    u.tableB = {{10, 0, 0, 0}};
    u.layers = {Lay(1, 0, -31, {10}, {{0, 10}}, {1, 2}), Lay(10, -30, -12, {7}, {{0, 10}}),
                Lay(5, 0, 0, {10}, {{0, 10}}, {1, 2}), Lay(2, -10, -1, {3}, {{0, 10}})};
    m.units = {u};
    Planned p(m, 100);
    ASSERT_EQ(p.rc, 0);
    const MLE_SCHEDULE& s = p.e()->schedule;
    ASSERT_EQ(s.normalPasses, 7);
    ASSERT_EQ(s.transitionPasses, 3);
    // Block t takes the normal group at 4 + 7 - 2 + t: 9 -> copy 2, 10 ->
    // copy 1. Halves: records 0, 1 get them (2, 3 would be row 1's);
    // alternating: records 0 and 2 (1 and 3 row 1's). Record 0 (key 2)
    // takes candidate 70 whole; the next record (at 77) takes candidate 80
    // from nozzle 3 up to 87; the last (at 84) the rest of candidate 80
    // (87..89) from nozzle 3, and stops before candidate 90 (copy 2).
    const FTRANS_PASS* t = s.transitionTable;
    EXPECT_EQ(t[0].code1, 2);
    EXPECT_EQ(t[0].first, 0);
    EXPECT_EQ(t[1].code1, 1);
    EXPECT_EQ(t[1].first, 3);
    EXPECT_EQ(t[2].code1, 1);
    EXPECT_EQ(t[2].first, 3);
    EXPECT_EQ(t[2].position, 84);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i].plainEnd, 10) << i;  // no companion: no tail
  }
}

}  // namespace
