// Logic engine: head geometry, colour map and planned schedules worked out
// by hand from small units.
#include <gtest/gtest.h>

#include "microweave/zoth_schedule.h"
#include "tests/microweave/mle_support.h"

namespace {

using namespace mle_test;

UnitDesc PlainUnit() {
  UnitDesc u;
  u.layers = {Lay(1, 0, 0, {16}, {{0, 16}})};
  return u;
}

// ---------------------------------------------------------------------------
// Head geometry.
// ---------------------------------------------------------------------------

TEST(MleGeometry, ThreeHeadsWithOverlaps) {
  ModelDesc m;
  m.headNozzles = {180, 180, 180};
  m.headOverlap = {8, 8};
  UnitDesc u;
  u.layers = {Lay(1, 0, 0, {524}, {{0, 524}})};
  m.units = {u};
  Model model(m);
  Engine engine(model);
  ASSERT_EQ(engine.rc, 0);
  const MLE_HEAD_TABLE& h = engine.e->headTable;
  // headStart[h+1] = headStart[h] + 180 - 8.
  EXPECT_EQ(h.headStart[0], 0);
  EXPECT_EQ(h.headStart[1], 172);
  EXPECT_EQ(h.headStart[2], 344);
  // Shared nozzles: {headStart[h+1], headStart[h] + 180}.
  EXPECT_EQ(h.overlapRange[0].first, 172);
  EXPECT_EQ(h.overlapRange[0].end, 180);
  EXPECT_EQ(h.overlapRange[1].first, 344);
  EXPECT_EQ(h.overlapRange[1].end, 352);
  EXPECT_EQ(MLE_GetVirtualNozzleNum(engine.e), 524);  // 344 + 180
  EXPECT_EQ(MLE_GetHeadNum(engine.e), 3);
  EXPECT_EQ(MLE_GetNozzleNum(engine.e, 1, 2), 90);
  EXPECT_EQ(MLE_GetNozzleNum(engine.e, 3, 1), 0);
  EXPECT_EQ(MLE_GetNozzleMax(engine.e), 180);
}

TEST(MleGeometry, OneHeadHasNoOverlapArrays) {
  ModelDesc m;
  m.units = {PlainUnit()};
  Model model(m);
  Engine engine(model);
  ASSERT_EQ(engine.rc, 0);
  EXPECT_EQ(engine.e->headTable.overlapRange, nullptr);
  EXPECT_EQ(engine.e->headTable.overlapMask, nullptr);
  EXPECT_EQ(MLE_GetVirtualNozzleNum(engine.e), 16);
  EXPECT_EQ(MLE_GetHeadOffsetSize(engine.e, 0), 0);
}

TEST(MleGeometry, EveryAllocationFailureLeavesNothing) {
  ModelDesc m;
  m.headNozzles = {10, 10};
  m.headOverlap = {2};
  m.units = {PlainUnit()};
  Model model(m);
  // Allocations in order: record, ink info, head entries, head starts,
  // overlap ranges, mask pointers, one mask.
  const int expected[] = {MLE_ERR_MEMORY, MLE_ERR_MEMORY, MLE_ERR_HEAD_ARRAY, MLE_ERR_GEOMETRY,
                          MLE_ERR_GEOMETRY, MLE_ERR_GEOMETRY, MLE_ERR_GEOMETRY};
  for (int i = 0; i < 7; ++i) {
    Host::count = 0;
    Host::failAt = i;
    const int live = Host::live;
    {
      Engine engine(model);
      EXPECT_EQ(engine.rc, expected[i]) << "allocation " << i;
      EXPECT_EQ(engine.e, nullptr);
    }
    EXPECT_EQ(Host::live, live) << "allocation " << i;
  }
  Host::failAt = -1;
}

// ---------------------------------------------------------------------------
// Colour map.
// ---------------------------------------------------------------------------

struct GapCase {
  int adjust;
  std::vector<int> weights;
  int resolution;
  std::vector<int> offsets;  // expected slot offsets of colours 1 and 2
};

class MleGap : public ::testing::TestWithParam<GapCase> {};

// t = adjust x (maxWeight - w) x 10 / maxWeight, scaled by resolution / 25400,
// then +-5 and divided by 10 (truncating): half away from zero.
TEST_P(MleGap, TenthsRoundHalfAwayFromZero) {
  const GapCase& c = GetParam();
  ModelDesc m;
  m.colorCodes = {1, 2};
  m.colorOffsets = {0, 0};
  m.lineWeights = c.weights;
  m.gapCorrection = true;
  m.modeResolution = c.resolution;
  m.units = {PlainUnit()};
  Model model(m);
  Engine engine(model, static_cast<std::int16_t>(c.adjust));
  ASSERT_EQ(engine.rc, 0);
  const std::uint8_t codes[] = {1, 2};
  std::int32_t top = 0;
  ASSERT_EQ(MLE_StartPage(engine.e, 100, 2, codes, 0, &top), 0);
  EXPECT_EQ(MLE_GetOffsetNozzle(engine.e, 0), c.offsets[0]);
  EXPECT_EQ(MLE_GetOffsetNozzle(engine.e, 1), c.offsets[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MleGap,
    ::testing::Values(
        // colour 2: (-1 x 1 x 10) / 2 = -5 -> -10 / 10 = -1; colour 1: -5 / 10 = 0.
        GapCase{-1, {2, 1}, 25400, {0, -1}},
        // colour 2: (-2 x 1 x 10) / 5 = -4 -> -9 / 10 = 0.
        GapCase{-2, {5, 4}, 25400, {0, 0}},
        // colour 2: (1 x 1 x 10) / 2 = 5 -> 10 / 10 = 1; normalised: {-1, 0}.
        GapCase{1, {2, 1}, 25400, {-1, 0}},
        // colour 2: 50 x 12700 / 25400 = 25 -> 30 / 10 = 3; normalised: {-3, 0}.
        GapCase{10, {2, 1}, 12700, {-3, 0}},
        // All weights 0: no correction (nothing to divide by).
        GapCase{5, {0, 0}, 25400, {0, 0}}));

TEST(MleColourMap, OffsetsRanksAndHeadTop) {
  ModelDesc m;
  m.colorCodes = {1, 2, 3, 4};
  m.colorOffsets = {5, 2, 5, 9};
  m.headTopBase = 100;
  m.headTopMode = 7;
  m.units = {PlainUnit()};
  Model model(m);
  Engine engine(model);
  ASSERT_EQ(engine.rc, 0);
  const std::uint8_t codes[] = {1, 2, 3, 4};
  std::int32_t top = 0;
  ASSERT_EQ(MLE_StartPage(engine.e, 100, 4, codes, 0, &top), 0);
  // off = -raw: {-5, -2, -5, -9}; the largest (-2, slot 1) becomes 0.
  EXPECT_EQ(MLE_GetOffsetNozzle(engine.e, 0), -3);
  EXPECT_EQ(MLE_GetOffsetNozzle(engine.e, 1), 0);
  EXPECT_EQ(MLE_GetOffsetNozzle(engine.e, 3), -7);
  EXPECT_EQ(MLE_GetOffsetNozzleMax(engine.e), -7);
  EXPECT_EQ(MLE_GetUpperColumnIndex(engine.e), 1);
  // Dense ranks of {5, 2, 5, 9}.
  EXPECT_EQ(MLE_GetIndexNozzle(engine.e, 0), 1);
  EXPECT_EQ(MLE_GetIndexNozzle(engine.e, 1), 0);
  EXPECT_EQ(MLE_GetIndexNozzle(engine.e, 2), 1);
  EXPECT_EQ(MLE_GetIndexNozzle(engine.e, 3), 2);
  // Mode 7 without UND: 100 + (minRaw -9 - slotOffset of min slot -7).
  EXPECT_EQ(top, 98);
  EXPECT_EQ(engine.e->highColor, 1);
  EXPECT_EQ(engine.e->lowColor, 3);
}

TEST(MleColourMap, UndSlotsShareHeadCodes) {
  ModelDesc m;
  m.colorCodes = {1, 2};
  m.colorOffsets = {0, 4};
  m.undHeadCodes = {1, 1, 2};
  m.undPageCodes = {10, 11, 12};
  m.undFirstRows = {0, 3, 0};
  m.headTopBase = 50;
  m.headTopMode = 7;
  UnitDesc u = PlainUnit();
  u.pitch = 2;
  m.units = {u};
  Model model(m);
  Engine engine(model);
  ASSERT_EQ(engine.rc, 0);
  const std::uint8_t codes[] = {11, 12, 10};
  std::int32_t top = 0;
  ASSERT_EQ(MLE_StartPage(engine.e, 100, 3, codes, 0, &top), 0);
  EXPECT_EQ(engine.e->slotCount, 2);
  EXPECT_EQ(engine.e->colorSlot[0], 0);  // head code 1
  EXPECT_EQ(engine.e->colorSlot[1], 1);  // head code 2
  EXPECT_EQ(engine.e->colorSlot[2], 0);
  EXPECT_EQ(engine.e->colorRowShift[0], 3);
  // Values 2 x row + offset: {6, -4, 0}: high colour 0, low colour 1.
  EXPECT_EQ(engine.e->highColor, 0);
  EXPECT_EQ(engine.e->lowColor, 1);
  // c = max(0, 2x0 - 0, 2x3 - 0, 2x0 - 4) = 6; 50 + (6 - 2 x 3 - 0) = 50.
  EXPECT_EQ(top, 50);
  // A page colour missing from the UND table, and a code missing from the
  // colour list, are refused.
  const std::uint8_t missing[] = {13};
  EXPECT_EQ(MLE_StartPage(engine.e, 100, 1, missing, 0, &top), MLE_ERR_NO_COLOR);
}

TEST(MleColourMap, UnknownColourIsRefused) {
  ModelDesc m;
  m.units = {PlainUnit()};
  Model model(m);
  Engine engine(model);
  const std::uint8_t codes[] = {7};
  std::int32_t top = 0;
  EXPECT_EQ(MLE_StartPage(engine.e, 100, 1, codes, 0, &top), MLE_ERR_NO_COLOR);
}

// ---------------------------------------------------------------------------
// Schedules.
// ---------------------------------------------------------------------------

struct PlanCase {
  const char* name;
  UnitDesc unit;
  std::int32_t length;
  int rc;
  // Phase counts: top, top switch, normal, switch, transition, footer.
  std::vector<int> counts;
  std::int32_t alignedEnd;
  std::int32_t alignPhase;
  // (code, resolved start, resolved end) of some layers.
  std::vector<std::tuple<int, int, int>> ranges;
};

UnitDesc Interleave() {
  UnitDesc u;
  u.pitch = 2;
  u.layers = {Lay(0, 0, 1, {1, 6}, {{0, 7}, {0, 7}}), Lay(1, 7, 0, {7}, {{0, 7}})};
  return u;
}

UnitDesc FooterUnit(std::vector<TableRow4> tableA = {{1, 1, 0, 0}}, std::uint16_t flags = 0,
                    int feedBias = 0) {
  UnitDesc u;
  u.flags = flags;
  u.feedBias = feedBias;
  u.tableA = std::move(tableA);
  u.layers = {Lay(1, 0, -20, {10}, {{0, 10}}), Lay(5, 0, 0, {10}, {{0, 10}}),
              Lay(2, -15, -1, {3}, {{0, 10}})};
  return u;
}

UnitDesc SwitchUnit() {
  UnitDesc u;
  u.tableA = {{4, 0, 0, 0}, {4, 0, 1, 1}};
  u.tableC = {{5, 2, 1}, {5, 3, 0}};
  u.layers = {Lay(1, 0, -10, {10}, {{0, 10}}), Lay(6, -30, -1, {10}, {{0, 10}}, {1}, {1})};
  return u;
}

UnitDesc TransitionUnit() {
  UnitDesc u;
  u.tableA = {{1, 1, 0, 0}};
  u.tableB = {{6, 1, 0, 1}, {6, 0, 3, 0}};
  u.layers = {Lay(1, 0, -10, {10}, {{0, 10}}), Lay(10, -25, -12, {4, 6}, {{0, 10}, {0, 10}}),
              Lay(2, -8, -1, {3}, {{0, 10}}), Lay(5, 0, 0, {10}, {{0, 10}})};
  return u;
}

// Variant 2 with a transition layer: bias 10 = the normal feed (no feed
// change), transition span 4.
UnitDesc TransitionAdjustedUnit() {
  UnitDesc u;
  u.flags = MLE_UF_FEED_ADJUSTED;
  u.feedBias = 10;
  u.transitionSpan = 4;
  u.tableB = {{10, 0, 0, 0}};
  u.layers = {Lay(1, 0, -31, {10}, {{0, 10}}), Lay(10, -30, -12, {7}, {{0, 10}}),
              Lay(5, 0, 0, {10}, {{0, 10}}), Lay(2, -10, -1, {3}, {{0, 10}})};
  return u;
}

// Variant c with fixed transition, transition and footer positioning
// (unit flags 0x23).
UnitDesc TransitionPositionedUnit() {
  UnitDesc u = TransitionAdjustedUnit();
  u.flags = MLE_UF_FIXED_TRANSITION | MLE_UF_TRANSITION_POSITIONING | MLE_UF_FOOTER_POSITIONING;
  u.feedBias = 0;
  u.transitionSpan = 0;
  return u;
}

std::vector<PlanCase> PlanCases() {
  UnitDesc noA = FooterUnit({});
  UnitDesc zeroA = FooterUnit({{0, 0, 0, 0}});
  return {
      // Normal [0, 99], feed 16: passes 0..96 (7); pass 7 at 112 is trimmed.
      {"plain", PlainUnit(), 100, 0, {0, 0, 7, 0, 0, 0}, 100, 0, {{1, 0, 99}}},
      // Roll paper (21,543,311 rasters), planned without walking the page:
      // ceil(21543311 / 16) = 1346457 passes, the last at 21543296.
      {"plain roll", PlainUnit(), 21543311, 0, {0, 0, 1346457, 0, 0, 0}, 21543311, 0,
       {{1, 0, 21543310}}},
      // One raster: one pass.
      {"plain one raster", PlainUnit(), 1, 0, {0, 0, 1, 0, 0, 0}, 1, 0, {{1, 0, 0}}},
      // Top [0, 1]: 2 passes; normal [7, 99]: 7, 14, ..., 98 (14).
      {"interleave", Interleave(), 100, 0, {2, 0, 14, 0, 0, 0}, 100, 0, {{0, 0, 1}, {1, 7, 99}}},
      // x = L - 7 < 0.
      {"interleave too short", Interleave(), 6, MLE_ERR_TOO_SHORT, {}, 0, 0, {}},
      // Normal [7, 6]: ends before it starts.
      {"interleave empty normal", Interleave(), 7, MLE_ERR_TOO_SHORT, {}, 0, 0, {}},
      // a = 0, b = 0, off = 0: normal end -20 + L, footer -15 + L .. -1 + L;
      // normal 0..80 (9); footer passes 85, 88, 91 print rasters 90..99 (3).
      {"footer", FooterUnit(), 100, 0, {0, 0, 9, 0, 0, 3}, 100, 0, {{1, 0, 80}, {2, 85, 99}, {5, 0, 99}}},
      // Table A {4, 0, 0, 0}, {4, 0, 2, 1}: x = 85, v = 5 -> entry 1, acc 4,
      // off 2; b' = 4 + 100 - 5 = 99, c' = 101: normal end 79, footer
      // 86..100; aligned end 95.
      {"footer table A", FooterUnit({{4, 0, 0, 0}, {4, 0, 2, 1}}), 100, 0, {0, 0, 8, 0, 0, 3}, 95, 0,
       {{1, 0, 79}, {2, 86, 100}}},
      // Roll paper: normal 0..21543290 (2154330 passes); footer from
      // 21543296 every 3; candidates at 21543300 and 21543310; the passes at
      // 21543296, 21543299 and 21543302 take rasters 21543300..21543310.
      {"footer roll", FooterUnit(), 21543311, 0, {0, 0, 2154330, 0, 0, 3}, 21543311, 0,
       {{1, 0, 21543291}, {2, 21543296, 21543310}}},
      {"footer without table A", noA, 100, MLE_ERR_ALIGN_TABLE, {}, 0, 0, {}},
      {"footer with zero table A", zeroA, 100, MLE_ERR_ALIGN_TABLE, {}, 0, 0, {}},
      // Variant b: x = 100 - (0 - 10 + 30) = 80, d = 0 -> C entry 0, f = 2,
      // c = 1; v = 30 mod 8 = 6; skip 2 + 3 = 5; s = 0; lookup 1 -> entry 0,
      // acc 0, off 0; a = 1: b' = 99, e' = 100. Normal end -10 + e' = 90;
      // switch start -30 + e' + f = 72, end -1 + b' = 98.
      {"switch", SwitchUnit(), 100, 0, {0, 0, 10, 3, 0, 0}, 99, 0, {{1, 0, 90}, {6, 72, 98}}},
      // Variant c: x = 100 - (0 - 10 + 25) = 85, d = 85 mod 12 = 1 -> B
      // entry 0, e 0, f = 0 + 1 = 1, p = 1; v = (1 + 17) mod 1 = 0; c = 2.
      // b' = 100, c' = 100, e' = 99: normal end 89, transition 75..88,
      // footer 92..99.
      {"transition", TransitionUnit(), 100, 0, {0, 0, 9, 0, 3, -1}, 100, 1,
       {{1, 0, 89}, {10, 75, 88}, {2, 92, 99}}},
      // x = 100 - 30 = 70, d = 0, e = f = c = 0; span = 3 x 7 = 21: the
      // transition's end is its start + 21; v = (0 + 30) - 10 - 21 = -1 ->
      // entry 0, acc 0, off = -1; b' = 0 + 100 + 1 = 101, c' = 100,
      // e' = f' = 100. Normal end 69 (0..60: 7), transition 70..91 (70, 77,
      // 84, 91: 4), footer 90..99; aligned end 100 - (-1) = 101.
      {"transition adjusted", TransitionAdjustedUnit(), 100, 0, {0, 0, 7, 0, 4, -1}, 101, 0,
       {{1, 0, 69}, {10, 70, 91}, {2, 90, 99}}},
      // x = 100 - (0 - 10 + 30) = 80, d = 0 -> B entry 0, e = f = 0, p = 0.
      // Positions from -30 + 7 = -23 by 7 while below the end -12: -23, -16
      // (b' sum 7 + 7 = 14, second counter 3), -9 ends it; v = 0, c = 1,
      // a = d - e - f = 0, b = 14, the transition's end = its start. Fixed
      // rule: b' = 114, c' = 114, e' = f' = 100: normal end 69, transition
      // 70..70, footer 104..113 (whose passes find no candidate: one pass).
      {"transition positioned", TransitionPositionedUnit(), 100, 0, {0, 0, 7, 0, 1, 1}, 100, 0,
       {{1, 0, 69}, {10, 70, 70}, {2, 104, 113}}},
  };
}

class MlePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MlePlan, PhasesAndRanges) {
  const PlanCase& c = GetParam();
  ModelDesc m;
  m.headNozzles = {c.unit.layers[0].ranges[0].second};
  m.units = {c.unit};
  Planned p(m, c.length);
  ASSERT_EQ(p.rc, c.rc);
  if (c.rc != 0) return;
  const MLE_SCHEDULE& s = p.e()->schedule;
  const int counts[] = {s.topPasses, s.topSwitchPasses, s.normalPasses,
                        s.switchPasses, s.transitionPasses, s.footerPasses};
  for (int i = 0; i < 6; ++i) {
    const int want = c.counts[static_cast<std::size_t>(i)];
    if (want >= 0) {
      EXPECT_EQ(counts[i], want) << "phase " << i;
    }
  }
  EXPECT_EQ(s.alignedEnd, c.alignedEnd);
  EXPECT_EQ(s.alignPhase, c.alignPhase);
  for (auto [code, start, end] : c.ranges) {
    bool found = false;
    for (int i = 0; i < s.unit.layerCount; ++i) {
      if (s.layerCopy[i].code != code) continue;
      found = true;
      EXPECT_EQ(s.layerCopy[i].startRaster, start) << "code " << code;
      EXPECT_EQ(s.layerCopy[i].endRaster, end) << "code " << code;
    }
    EXPECT_TRUE(found) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Units, MlePlan, ::testing::ValuesIn(PlanCases()), [](const auto& info) {
  std::string s = info.param.name;
  for (char& ch : s) {
    if (ch == ' ') ch = '_';
  }
  return s;
});

TEST(MlePlan, FeedAdjustedFooterWorksOnAPrivateCopy) {
  ModelDesc m;
  m.headNozzles = {10};
  m.units = {FooterUnit({{1, 1, 0, 0}}, MLE_UF_FEED_ADJUSTED, 7)};
  Planned p(m, 100);
  ASSERT_EQ(p.rc, 0);
  // Normal feed 10 less bias 7 = 3 is added to the footer feed 3: 6.
  const MLE_SCHEDULE& s = p.e()->schedule;
  EXPECT_EQ(s.footer->feeds[0], 6);
  EXPECT_EQ(s.footer->cycleLength, 6);
  EXPECT_EQ(p.model.Unit(0).layers[2].feeds[0], 3);
}

ModelDesc PlainModel() {
  ModelDesc m;
  m.units = {PlainUnit()};
  return m;
}

TEST(MlePlan, MissingUnitTypesAreRefused) {
  Planned p(PlainModel(), 100, {1}, false);
  ASSERT_EQ(p.rc, 0);
  std::int32_t v = 0;
  EXPECT_EQ(MLE_CreateSchedulingTable(p.e(), 1, &v), MLE_ERR_NO_UNIT);
  EXPECT_EQ(MLE_CreateSchedulingTable(p.e(), 4, &v), MLE_ERR_NO_UNIT);
  EXPECT_EQ(MLE_CreateSchedulingTable(p.e(), -1, &v), MLE_ERR_NO_UNIT);
}

TEST(MleNext, EndFlagAfterTheLastPass) {
  Planned p(PlainModel(), 32);
  ASSERT_EQ(p.rc, 0);
  MLE_INSTANCE* e = p.e();
  std::int32_t v = -1;
  EXPECT_EQ(MLE_GetVPos(e), 0);
  std::uint8_t end = 9;
  ASSERT_EQ(MLE_Next(e, &v, &end), 0);  // to pass 1 (head at 16)
  EXPECT_EQ(end, 0);
  EXPECT_EQ(v, 16);
  EXPECT_TRUE(MLE_IsLastPass(e));
  ASSERT_EQ(MLE_Next(e, &v, &end), 0);  // past the last pass
  EXPECT_EQ(end, 1);
  EXPECT_EQ(e->passIndex, 2);
  EXPECT_EQ(e->headTable.headPosition, 16);  // the last table stays
  ASSERT_EQ(MLE_Next(e, &v, &end), 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(e->passIndex, 2);
}

TEST(MleNext, NotPrintBottomHoldsUntilTheNextPlanning) {
  Planned p(PlainModel(), 100);
  ASSERT_EQ(p.rc, 0);
  MLE_INSTANCE* e = p.e();
  MLE_SetNotPrintRaster(e, 3, 10);
  MLE_NOZZLE_INFO* info = nullptr;
  MLE_GetNozzleInfo(e, 0, 0, &info);
  // Nozzles 3..9 of the first pass (head at 0, pitch 1).
  EXPECT_EQ(info->firstNozzle, 3);
  EXPECT_EQ(info->endNozzle, 10);
  EXPECT_EQ(info->marks, e->headTable.markOf + 3);
  ASSERT_EQ(MLE_ReCreateSchedulingTable(e, 50), 0);
  EXPECT_EQ(e->schedule.notPrintBottom, 50);
  EXPECT_EQ(e->schedule.notPrintTop, 3);
}

}  // namespace

namespace {

using namespace mle_test;

TEST(MleReplan, ModeChangeStepsBack) {
  Planned p(PlainModel(), 100);  // passes at 0, 16, ..., 96
  ASSERT_EQ(p.rc, 0);
  MLE_INSTANCE* e = p.e();
  std::int32_t v = 0, prev = -1;
  std::uint8_t end = 0;
  ASSERT_EQ(MLE_Next(e, &v, &end), 0);
  ASSERT_EQ(MLE_Next(e, &v, &end), 0);
  ASSERT_EQ(e->passIndex, 2);
  EXPECT_EQ(MLE_ChangeSpecification(e, &prev, &v, 200, 5), MLE_ERR_MODE_CHANGE_INDEX);
  // Back one pass on a page of 200: pass 1 (head at 16), the previous at 0.
  ASSERT_EQ(MLE_ChangeSpecification(e, &prev, &v, 200, 1), 0);
  EXPECT_EQ(e->passIndex, 1);
  EXPECT_EQ(prev, 0);
  EXPECT_EQ(v, 16);
  EXPECT_EQ(e->schedule.normalPasses, 13);  // 0..192
}

TEST(MleReplan, MicroWeaveLogicChange) {
  Planned p(PlainModel(), 100);
  ASSERT_EQ(p.rc, 0);
  MLE_INSTANCE* e = p.e();
  std::int32_t v = 0;
  // Type 0 with a raster shift of 4: every non-negative start moves by 4.
  ASSERT_EQ(MLE_ChangeMicroWeaveLogic(e, 0, 4, &v), 0);
  EXPECT_EQ(e->passIndex, 0);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(e->schedule.normal->startRaster, 4);
  // Type -1: a new page length of 50: passes 0, 16, 32, 48.
  ASSERT_EQ(MLE_ChangeMicroWeaveLogic(e, -1, 50, &v), 0);
  EXPECT_EQ(e->schedule.pageLength, 50);
  EXPECT_EQ(e->schedule.normalPasses, 4);
  EXPECT_EQ(MLE_ChangeMicroWeaveLogic(e, 4, 0, &v), MLE_ERR_NO_UNIT);
  EXPECT_EQ(MLE_ChangeMicroWeaveLogic(e, 3, 0, &v), MLE_ERR_NO_UNIT);
}

}  // namespace
