// Missing-nozzle complement on a small hand-made head: two heads of four
// nozzles for one ink (colour code 01), nozzle pitch 2, the head moving 3
// rasters per pass over four passes, and a host that reports two lost
// nozzles through the MW-param callback and takes the neighbour list through
// the MW-info callback.
#include <gtest/gtest.h>

#include <vector>

#include "microweave/zoth_lnccomplement.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_test_host.h"

namespace {

// The logic engine's answers for the small head. Pass k (from the current
// one) stands at vertical position k x feed and carries the tag 10 + k;
// virtual nozzle v of the ink prints raster vPos + v x pitch; head h starts
// at virtual nozzle 4h.
struct FakeEngine {
  int pitch = 2;
  int feed = 3;
  int passes = 4;
  std::int32_t endPosition = 14;  // 0 + 7 x 2: the current pass's last nozzle
  struct Head {
    std::vector<std::uint8_t> marks;
    std::vector<std::int16_t> ht;
  };
  std::vector<Head> heads{{{1, 2, 1, 1}, {0, 1, 0, 1}}, {{1, 1, 1, 1}, {0, 0, 2, 0}}};
  int current = 0;
  // Mask gradation of a nozzle with mark 2 or 3 in pass k: grade[k].
  std::vector<std::uint8_t> grade{10, 50, 200, 5};
  std::vector<std::int16_t> maskId = std::vector<std::int16_t>(4, 0);
  std::vector<std::int32_t> passIndex = std::vector<std::int32_t>(4, 0);
  std::int16_t crpmEntry = 0;
  PMM_CRPMTable crpm{1, 1, 0, &crpmEntry, nullptr};
  PMM_POLMaskSet set{};
  PMM_POLMaskInfo info{};
  RSC_POLMaskKind kinds[1] = {};
  CCMN_ENGINE view{};

  static FakeEngine* Of(void* c) { return static_cast<FakeEngine*>(c); }

  FakeEngine() {
    set.rowCount = 4;
    set.grade[0] = set.grade[1] = grade.data();
    info.setCount = 1;
    info.sets = &set;
    info.crpm = &crpm;
    view.context = this;
    view.offsetNozzle = [](void*, int) { return 0; };
    view.nozzlePitch = [](void* c) { return Of(c)->pitch; };
    view.virtualNozzleNum = [](void*) { return 8; };
    view.headNum = [](void*) { return 2; };
    view.nozzleNum = [](void*, int, int divisor) { return 4 / divisor; };
    view.headOffset = [](void*, int, int head) { return 4 * head; };
    view.headOffsetSize = [](void*, int) { return 0; };
    view.endHeadNo = [](void*, int) { return 1; };
    view.nozzleEndPosition = [](void* c, int) { return Of(c)->endPosition; };
    view.headPosAfterPass = [](void* c, std::int32_t k, std::uint8_t* valid, std::int32_t* vPos,
                               std::int32_t* shifted, std::int16_t* tag) {
      FakeEngine* e = Of(c);
      *valid = k < e->passes ? 1 : 0;
      if (*valid == 0) return 0;
      e->current = k;
      *vPos = *shifted = k * e->feed;
      *tag = static_cast<std::int16_t>(10 + k);
      return 0;
    };
    view.headInfo = [](void* c, int, int head, CCMN_HEAD_INFO* out) {
      FakeEngine* e = Of(c);
      out->start = static_cast<std::int16_t>(4 * head);
      out->nozzleCount = 4;
      out->usedFirst = 0;
      out->usedEnd = 4;
      out->prevOverlapFrom = out->prevOverlapTo = out->nextOverlapFrom = out->nextOverlapTo = 0;
      out->marks = e->heads[head].marks.data();
      out->htIndex = e->heads[head].ht.data();
      return 0;
    };
    view.schedule.context = this;
    view.schedule.nozzleWindow = [](void* c, int head, int, PMM_NozzleWindow* out) {
      FakeEngine* e = Of(c);
      *out = PMM_NozzleWindow{};
      out->firstNozzle = 0;
      out->endNozzle = 4;
      out->marks = e->heads[head].marks.data();
      for (auto& p : e->passIndex) p = e->current;
      out->maskId = e->maskId.data();
      out->passIndex = e->passIndex.data();
      return 0;
    };
  }
};

// The host's side of the callbacks.
CCMN_LOSS_REPORT g_report{};
const CCMN_LOSS_REPORT* g_reportPointer = &g_report;
int g_paramAnswer = 1;
std::vector<NHC_COMPLEMENT> g_neighbours;
int g_infoKind = -1;

int HostParam(int request, int argument, void* out) {
  EXPECT_EQ(request, 0);
  EXPECT_EQ(argument, 0);
  *static_cast<const CCMN_LOSS_REPORT**>(out) = g_reportPointer;
  return g_paramAnswer;
}

int HostInfo(int kind, void* data) {
  g_infoKind = kind;
  const auto* list = static_cast<const NHC_LIST*>(data);
  g_neighbours.assign(list->entries, list->entries + list->count);
  return 1;
}

class LossComplementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    host_.callbacks.mwParam = HostParam;
    host_.callbacks.mwInfo = HostInfo;
    g_reportPointer = &g_report;
    g_paramAnswer = 1;
    g_neighbours.clear();
    g_infoKind = -1;
    ASSERT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), 0);
  }
  void TearDown() override {
    LNC_ExitWorkArea(lnc_);
    LNC_Free(&lnc_, &host_.callbacks);
    EXPECT_EQ(lnc_, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  // The methods in `bits`, eight lost nozzles for the one ink.
  void Start(int bits, int max = 8) {
    LNC_SetOnOff(bits, lnc_);
    ASSERT_EQ(LNC_SetLossNozzleMax(max, lnc_), 0);
    ASSERT_EQ(LNC_InitWorkArea(lnc_, 1, 2, 1, &layout_, 0, nullptr, &engine_.info, engine_.kinds), 0);
  }
  // Reports head 0 nozzle 1 and head 1 nozzle 2 lost.
  void ReportTwo() {
    report_ = {{0, 0x01, 1, 1}, {1, 0x01, 2, 1}};
    Report();
    ASSERT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  }
  void Report() { g_report = {static_cast<std::uint16_t>(report_.size()), report_.data()}; }
  CCMN_WORK* Common() { return lnc_->common; }

  qrtools::ZothHost host_;
  LNC_WORK* lnc_ = nullptr;
  FakeEngine engine_;
  std::int16_t rows_[1] = {0};
  std::uint8_t codes_[2] = {0x01, 0x01};  // head 0, head 1
  CCMN_INK_LAYOUT layout_{rows_, codes_, 1, 2, 1, 1};
  std::vector<CCMN_LOSS_REPORT_ENTRY> report_;
};

TEST_F(LossComplementTest, SwitchesFollowTheMethodBits) {
  LNC_SetOnOff(1, lnc_);  // bit 1 is no method
  EXPECT_EQ(LNC_GetOnOff(1, lnc_), 0);
  LNC_SetOnOff(8, lnc_);
  EXPECT_EQ(LNC_GetOnOff(1, lnc_), 1);
  EXPECT_EQ(LNC_GetOnOff(8, lnc_), 1);
  EXPECT_EQ(LNC_GetOnOff(2, lnc_), 0);
  EXPECT_EQ(CCMN_GetOnOff(Common()), 1);
  LNC_SetOnOff(6, lnc_);
  EXPECT_EQ(LNC_GetOnOff(2, lnc_), 1);
  EXPECT_EQ(LNC_GetOnOff(4, lnc_), 1);
  EXPECT_EQ(LNC_GetOnOff(8, lnc_), 0);
  EXPECT_EQ(LNC_GetOnOff(16, lnc_), 0);
  EXPECT_EQ(LNC_SetLossNozzleMax(0x8000, lnc_), CCMN_ERR_NEGATIVE_MAX);
  EXPECT_EQ(LNC_SetLossNozzleMax(-1, lnc_), CCMN_ERR_NEGATIVE_MAX);
  // Maximum 0 leaves nothing per ink.
  EXPECT_EQ(LNC_InitWorkArea(lnc_, 1, 2, 1, &layout_, 0, nullptr, &engine_.info, engine_.kinds),
            CCMN_ERR_NO_PER_INK);
}

TEST_F(LossComplementTest, AllocationFailuresGiveEachModulesCode) {
  LNC_Free(&lnc_, &host_.callbacks);
  const int expected[] = {LNC_ERR_RECORD, CCMN_ERR_RECORD, CMS_ERR_RECORD, NHC_ERR_RECORD, PMC_ERR_RECORD};
  for (int k = 1; k <= 5; ++k) {
    qrtools::ResetZothAlloc(k);
    EXPECT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), expected[k - 1]) << k;
    LNC_Free(&lnc_, &host_.callbacks);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << k;
  }
  EXPECT_EQ(LNC_Allocate(&lnc_, nullptr), LNC_ERR_RECORD);
  // The common work area: one ink, one lost nozzle. Allocations 1-3 search
  // area and base raster, 4 loss counts, 5 complement counts, 6/7 the list
  // pointers, 8 the lost nozzles, 9 the complement rasters, 10-14 their
  // four patterns and stack numbers, 15 head positions, 16/17 head info.
  const int area[] = {944, 944, 944, 932, 933, 932, 933, 932, 933, 933, 933, 933, 933, 933, 934, 935, 935};
  for (int k = 1; k <= 17; ++k) {
    qrtools::ResetZothAlloc();
    ASSERT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), 0);
    LNC_SetOnOff(4, lnc_);
    ASSERT_EQ(LNC_SetLossNozzleMax(1, lnc_), 0);
    qrtools::FailZothAllocAfter(k);
    EXPECT_EQ(LNC_InitWorkArea(lnc_, 1, 2, 1, &layout_, 0, nullptr, nullptr, nullptr), area[k - 1]) << k;
    LNC_ExitWorkArea(lnc_);
    LNC_Free(&lnc_, &host_.callbacks);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << k;
  }
  qrtools::ResetZothAlloc();
  ASSERT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), 0);
}

TEST_F(LossComplementTest, LossReportIsValidatedAndMerged) {
  Start(4, 2);  // two per ink
  ReportTwo();
  CCMN_WORK* c = Common();
  ASSERT_EQ(CCMN_GetLossNozzleNum(c, 0), 2);
  // Virtual offsets: pitch x (nozzle + head offset 4h): 2 x 1 = 2 and
  // 2 x (2 + 4) = 12.
  EXPECT_EQ(CCMN_GetLossNozzleOffset(c, 0, 0), 2);
  EXPECT_EQ(CCMN_GetLossNozzleOffset(c, 0, 1), 12);
  EXPECT_EQ(CCMN_GetLossNozzleHead(c, 0, 1), 1);
  EXPECT_EQ(CCMN_GetNozzleState(c, 0, 1, 2, 0x01), 1);
  EXPECT_EQ(CCMN_GetNozzleState(c, 0, 1, 3, 0x01), 0);
  // Listed again: nothing; a third beyond two per ink: dropped silently.
  report_ = {{1, 0x01, 2, 1}, {0, 0x01, 3, 1}};
  Report();
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  EXPECT_EQ(CCMN_GetLossNozzleNum(c, 0), 2);
  // State 0 removes the first and moves the second down.
  report_ = {{0, 0x01, 1, 0}};
  Report();
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  ASSERT_EQ(CCMN_GetLossNozzleNum(c, 0), 1);
  EXPECT_EQ(CCMN_GetLossNozzleOffset(c, 0, 0), 12);
  // The start raster is the ink's base raster when listed.
  CCMN_SetBaseRaster(c, 0, 9);
  report_ = {{0, 0x01, 0, 1}};
  Report();
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  EXPECT_EQ(CCMN_GetComplateStartRaster(c, 0, 1), 9);
  // Damaged reports: entries before the bad one stay applied.
  struct Case {
    CCMN_LOSS_REPORT_ENTRY entry;
    int code;
  };
  const Case cases[] = {{{2, 0x01, 0, 1}, CCMN_ERR_REPORT_HEAD},   {{-1, 0x01, 0, 1}, CCMN_ERR_REPORT_HEAD},
                        {{0, 0x01, 4, 1}, CCMN_ERR_REPORT_NOZZLE}, {{0, 0x01, -1, 1}, CCMN_ERR_REPORT_NOZZLE},
                        {{0, 0x07, 0, 1}, CCMN_ERR_REPORT_COLOR}};
  for (const Case& k : cases) {
    report_ = {{1, 0x01, 2, 0}, k.entry};
    Report();
    EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), k.code);
    EXPECT_EQ(CCMN_GetNozzleState(c, 0, 1, 2, 0x01), 0);
    report_ = {{1, 0x01, 2, 1}};
    Report();
    ASSERT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  }
  g_report = {1, nullptr};
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), CCMN_ERR_EMPTY);
  g_reportPointer = nullptr;
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  g_paramAnswer = 0;
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), CCMN_ERR_MW_PARAM);
}

// The search with the neighbour complement only. Lost nozzle e0 (offset 2)
// meets raster 2 + 3k in pass k: 2, 5, 8, 11 (all within the search area
// 0..14), virtual nozzle 1 of head 0 (layer index 1). Lost nozzle e1
// (offset 12) meets 12 in pass 0 (15 and later lie past 14), virtual nozzle
// 6 = head 1 nozzle 2 (layer index 2). Found pass by pass: e0/2, e1/12,
// e0/5, e0/8, e0/11; each listed with its pass tag 10 + k less 1 and the
// lost nozzle's last layer index.
TEST_F(LossComplementTest, SearchListsEveryComplementRasterForTheNeighbours) {
  Start(4);
  ReportTwo();
  LNC_RESOURCE_AREA area{};
  ASSERT_EQ(LNC_Proc(lnc_, &area, &engine_.view), 0);
  EXPECT_EQ(g_infoKind, 2);
  CCMN_LOSS_NOZZLE* e0 = &Common()->lossNozzles[0][0];
  CCMN_LOSS_NOZZLE* e1 = &Common()->lossNozzles[0][1];
  struct Want {
    CCMN_LOSS_NOZZLE* nozzle;
    std::int32_t raster;
    int stack;
    int tag;
  };
  const Want want[] = {{e0, 2, 1, 9}, {e1, 12, 2, 9}, {e0, 5, 1, 10}, {e0, 8, 1, 11}, {e0, 11, 1, 12}};
  ASSERT_EQ(g_neighbours.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(g_neighbours[i].lossNozzle, want[i].nozzle) << i;
    EXPECT_EQ(g_neighbours[i].raster, want[i].raster) << i;
    EXPECT_EQ(g_neighbours[i].stackNo, want[i].stack) << i;
    EXPECT_EQ(g_neighbours[i].passTag, want[i].tag) << i;
  }
  EXPECT_EQ(CCMN_GetVirtualHeadPos(Common(), 3), 9);
  // After the pass: the base raster moves past the pass's last nozzle.
  ASSERT_EQ(LNC_Next(lnc_, &engine_.view), 0);
  EXPECT_EQ(CCMN_GetBaseRaster(Common(), 0), 15);
  engine_.endPosition = 3;  // below the base raster: kept
  ASSERT_EQ(LNC_Next(lnc_, &engine_.view), 0);
  EXPECT_EQ(CCMN_GetBaseRaster(Common(), 0), 15);
  CCMN_SetBaseRaster(Common(), 0, 0);
  engine_.endPosition = 0;  // end position 0 resets to 0
  ASSERT_EQ(LNC_Next(lnc_, &engine_.view), 0);
  EXPECT_EQ(CCMN_GetBaseRaster(Common(), 0), 0);
}

// With the selector on: head 0's nozzle 1 has mark 2, so its type follows
// the gradation of the pass (10, 50, 200, 5) against thresholds 20, 100,
// 180 with types 1, 0, 2: 10 is below the first threshold (last type, 2);
// 20 <= 50 < 100 gives type 1; 200 lies above the last threshold (2); 5 (2).
// Head 1's nozzle 2 has mark 1: type 2. The neighbours get the type-2
// rasters: 2, 12, 8, 11.
TEST_F(LossComplementTest, SelectorTypesChooseTheNeighbourRasters) {
  Start(4 | 8);
  ReportTwo();
  std::uint8_t thresholds[3] = {20, 100, 180};
  std::uint8_t types[3] = {1, 0, 2};
  CMS_UNIT_DATA cms{3, thresholds, types};
  LNC_RESOURCE_AREA area{&cms, nullptr};
  ASSERT_EQ(LNC_Proc(lnc_, &area, &engine_.view), 0);
  const int wantTypes[] = {2, 2, 1, 2, 2};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(CCMN_GetCMSComplateType(Common(), 0, j), wantTypes[j]) << j;
  std::vector<std::int32_t> rasters;
  for (const auto& n : g_neighbours) rasters.push_back(n.raster);
  EXPECT_EQ(rasters, (std::vector<std::int32_t>{2, 12, 8, 11}));
}

TEST_F(LossComplementTest, SelectorTableByMarkAndGradation) {
  Start(8);
  ReportTwo();
  ASSERT_EQ(CCMN_SetComplateRasterInfo(0, 0, 2, 10, 0, Common()), 0);
  std::uint8_t thresholds[3] = {20, 100, 180};
  std::uint8_t types[3] = {1, 7, 2};
  struct Case {
    std::uint8_t mark;
    std::uint8_t grade;
    std::uint8_t count;
    int type;
  };
  const Case cases[] = {
      {2, 19, 3, 2},    {2, 20, 3, 1},   {2, 99, 3, 1},  {2, 100, 3, 7}, {2, 179, 3, 7},
      {2, 180, 3, 2},   {3, 255, 3, 2},  {0x82, 50, 3, 1}, {2, 50, 0, 0}, {1, 50, 3, 2},
      {0x81, 50, 3, 2}, {0, 50, 3, 0},   {5, 50, 3, 0},
  };
  for (const Case& k : cases) {
    engine_.heads[0].marks[1] = k.mark;
    engine_.grade[0] = k.grade;
    engine_.current = 0;
    CMS_UNIT_DATA data{k.count, thresholds, types};
    ASSERT_EQ(CMS_Proc(lnc_->cms, &data, Common(), &engine_.view, 0, 0, 0, 1), 0);
    EXPECT_EQ(CCMN_GetCMSComplateType(Common(), 0, 0), k.type) << int(k.mark) << " " << int(k.grade);
  }
  // A nozzle outside the head's mask range.
  EXPECT_EQ(CMS_Proc(lnc_->cms, nullptr, Common(), &engine_.view, 0, 0, 0, 4), PMM_ERR_NOZZLE_RANGE);
}

// The pass-mask complement after the search, without the selector: every
// complement raster is printed by its lost nozzle in one pass only (the only
// pass with its tag), so each has one layer with one pass, all lost.
//   carry flag 0: level -1 takes table 0 of group 1 of mask set 0 (one
//   pass), here {7, 9}; pattern 1, u 0: value 9, x = 18; even rasters 2, 12
//   and 8 get 19, odd 5 and 11 get 18; no overlap: {v, x', carried 0}.
//   carry flag 1: every layer -1, no table: {v, 0, -1} (lost, partner not).
// Entries land in the slot of their pass: 0: v1 (raster 2) and v6 (raster
// 12); 1: v1 (5); 2: v1 (8); 3: v1 (11).
TEST_F(LossComplementTest, PassMaskEntriesFromTheSearch) {
  std::int16_t table0[2] = {7, 9};
  std::int16_t* group1[1] = {table0};
  PMC_MASK_SET sets[1] = {{2, 1, 1, group1, 0, 0, 0, nullptr}};
  std::int8_t kindTable[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  PMC_RESOURCE rsc{1, sets, 0, 3, 3, 1, nullptr, 0, 8, kindTable};
  LNC_RESOURCE_AREA area{nullptr, &rsc};
  for (int carry = 0; carry < 2; ++carry) {
    rsc.carryFlag = static_cast<std::uint8_t>(carry);
    Start(2);
    ReportTwo();
    ASSERT_EQ(LNC_Proc(lnc_, &area, &engine_.view), 0);
    PMC_WORK* p = lnc_->pmc;
    struct Want {
      int slot;
      std::int16_t v, first, second;
    };
    const std::vector<Want> want =
        carry == 0 ? std::vector<Want>{{0, 1, 19, 0}, {0, 6, 19, 0}, {1, 1, 18, 0}, {2, 1, 19, 0}, {3, 1, 18, 0}}
                   : std::vector<Want>{{0, 1, 0, -1}, {0, 6, 0, -1}, {1, 1, 0, -1}, {2, 1, 0, -1}, {3, 1, 0, -1}};
    int seen[4] = {};
    for (const Want& w : want) {
      const int i = seen[w.slot]++;
      ASSERT_LT(i, p->passCounts[w.slot][0]) << carry;
      const PMC_PASS_ENTRY& e = p->passEntries[w.slot][0][i];
      EXPECT_EQ(e.virtualNozzle, w.v) << carry;
      EXPECT_EQ(e.firstValue, w.first) << carry;
      EXPECT_EQ(e.secondValue, w.second) << carry;
    }
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p->passCounts[s][0], seen[s]) << carry;
    // The layer's pmc kind came from kindTable[0 + v].
    EXPECT_EQ(CCMN_GetComplatePMCKind(Common(), 0, 0, 1), 1);
    // The pass loop's view of slot 0 (the current pass).
    LNC_SetMaskIndex(lnc_, 5);
    std::uint8_t info[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::int32_t values[4] = {};
    ASSERT_EQ(LNC_UpdatePassMaskInfo(lnc_, &engine_.view, 0, 0, 4, 0x01, info, values), 0);
    EXPECT_EQ(info[1], carry == 0 ? 5 * 32 + 31 : 5 * 32 + 31);
    EXPECT_EQ(values[1], carry == 0 ? 19 : 0);
    EXPECT_EQ(info[0], 0xFF);
    EXPECT_EQ(LNC_UpdatePassMaskInfo(lnc_, &engine_.view, 0, 0, 1, 0x01, info, values), PMC_ERR_NOZZLE);
    // Head 0 nozzle 1 is virtual nozzle 1: skipped from overlap masking
    // only when a value is -1.
    EXPECT_EQ(LNC_IsSkipOlMaskProc(lnc_, &engine_.view, 0, 0, 1, 0x01), carry);
    EXPECT_EQ(LNC_IsSkipOlMaskProc(lnc_, &engine_.view, 0, 0, 0, 0x01), 0);
    ASSERT_EQ(LNC_Next(lnc_, &engine_.view), 0);
    EXPECT_EQ(p->slot, 1);
    EXPECT_EQ(p->passCounts[0][0], 0);
    LNC_ExitWorkArea(lnc_);
    LNC_Free(&lnc_, &host_.callbacks);
    ASSERT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), 0);
  }
}

// Level arithmetic on hand-set loss patterns (pitch 1, feed 1, complement
// raster 4 so that pass q prints it with virtual nozzle 4 - q). Passes 0 and
// 1 print with layer 0 and are lost; passes 2 and 3 with layer 1, not lost.
// Layer 0: 2 passes, 2 lost, pattern 11b = 3. Layer 1: 2 passes, 0 lost,
// pattern 0.
//   carry 1: layer 0 level -1 (k = 1); layer 1 level k + 1 = 2. Tables of
//   mask set 1 (two passes): layer 0 group-1 table 0 = 10..17, layer 1
//   (kind 1) group-1 table 1 = 20..27. Pass q at index pattern x 2 + u:
//   q0: 3 x 2 + 0 = 6 -> 16, x 32, even raster 33; q1: 7 -> 17 -> 35;
//   q2: 0 -> 20 -> 41; q3: 1 -> 21 -> 43.
//   carry 0: layer 1 level 0 (no table, nothing lost): only q0 and q1.
//   Raster 5 (odd) gives 32 instead of 33.
TEST_F(LossComplementTest, MaskLevelsCarryOverLostLayers) {
  engine_.pitch = 1;
  engine_.feed = 1;
  std::int16_t t10[2] = {30, 31};
  std::int16_t t20[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  std::int16_t t21[8] = {20, 21, 22, 23, 24, 25, 26, 27};
  std::int16_t* g0[1] = {t10};
  std::int16_t* g1[2] = {t20, t21};
  PMC_MASK_SET sets[2] = {{2, 1, 1, g0, 0, 0, 0, nullptr}, {4, 2, 2, g1, 0, 0, 0, nullptr}};
  PMC_RESOURCE rsc{2, sets, 0, 0, 0, 1, nullptr, 1, 0, nullptr};
  struct Case {
    int carry;
    std::int32_t raster;
    std::vector<std::int16_t> firsts;  // by pass, -2 = no entry
  };
  const Case cases[] = {{1, 4, {33, 35, 41, 43}}, {0, 4, {33, 35, -2, -2}}, {1, 5, {32, 34, 40, 42}}};
  for (const Case& k : cases) {
    Start(2);
    CCMN_WORK* c = Common();
    ASSERT_EQ(CCMN_SetComplateRasterInfo(0, 0, k.raster, 10, 0, c), 0);
    CCMN_ResetLossPattern(c, 0, 0);
    CCMN_SetComplatePMCKind(c, 0, 0, 1, 1);
    for (int q = 0; q < 4; ++q) {
      CCMN_SetVirtualHeadPos(c, q, q);
      CCMN_UpdateLossPattern(c, 0, 0, q, 0, q < 2 ? 1 : 0, 0);
      CCMN_SetComplateStackNo(c, 0, 0, q, static_cast<std::uint8_t>(q < 2 ? 0 : 1));
    }
    rsc.carryFlag = static_cast<std::uint8_t>(k.carry);
    ASSERT_EQ(PMC_SetPMCInfo(&engine_.view, lnc_->pmc, &rsc, c, 0), 0);
    EXPECT_EQ(CCMN_GetComplateStackPassNum(c, 0, 0, 0), 2);
    EXPECT_EQ(CCMN_GetComplateStackPassNum(c, 0, 0, 1), 2);
    for (int q = 0; q < 4; ++q) {
      const PMC_WORK* p = lnc_->pmc;
      if (k.firsts[q] == -2) {
        EXPECT_EQ(p->passCounts[q][0], 0) << q;
        continue;
      }
      ASSERT_EQ(p->passCounts[q][0], 1) << q;
      EXPECT_EQ(p->passEntries[q][0][0].virtualNozzle, k.raster - q) << q;
      EXPECT_EQ(p->passEntries[q][0][0].firstValue, k.firsts[q]) << k.carry << " " << q;
      EXPECT_EQ(p->passEntries[q][0][0].secondValue, 0) << q;
    }
    // A pass count beyond the resource's mask sets, or a kind of neither
    // group, has no table.
    rsc.maskSetCount = 1;
    EXPECT_EQ(PMC_SetPMCInfo(&engine_.view, lnc_->pmc, &rsc, c, 0), PMC_ERR_TABLE);
    rsc.maskSetCount = 2;
    if (k.carry == 1) {
      CCMN_SetComplatePMCKind(c, 0, 0, 1, 3);
      EXPECT_EQ(PMC_SetPMCInfo(&engine_.view, lnc_->pmc, &rsc, c, 0), PMC_ERR_TABLE);
    }
    LNC_ExitWorkArea(lnc_);
    LNC_Free(&lnc_, &host_.callbacks);
    ASSERT_EQ(LNC_Allocate(&lnc_, &host_.callbacks), 0);
  }
}

TEST_F(LossComplementTest, PassSlotsIgnoreRepeatsAndOverflowAndWrap) {
  Start(2, 1);  // one per ink: 32 entries per slot
  PMC_WORK* p = lnc_->pmc;
  ASSERT_EQ(PMC_SetPassComplateInfo(p, Common(), 0, 0, 3, 1, 2), 0);
  ASSERT_EQ(PMC_SetPassComplateInfo(p, Common(), 0, 0, 3, 9, 9), 0);
  ASSERT_EQ(p->passCounts[0][0], 1);
  EXPECT_EQ(p->passEntries[0][0][0].firstValue, 1);
  for (int v = 10; v < 50; ++v) PMC_SetPassComplateInfo(p, Common(), 33, 0, static_cast<std::int16_t>(v), 0, 0);
  EXPECT_EQ(p->passCounts[1][0], 32);  // slot (0 + 33) mod 32, full at 32
  for (int i = 0; i < 32; ++i) PMC_Next(p, Common());
  EXPECT_EQ(p->slot, 0);
  EXPECT_EQ(p->passCounts[0][0], 0);
  PMC_ResetPassComplateInfo(p, Common());
  EXPECT_EQ(p->passCounts[1][0], 0);
  EXPECT_EQ(PMC_InitWorkArea(nullptr, Common()), PMC_ERR_NO_WORK);
  EXPECT_EQ(NHC_InitWorkArea(nullptr, Common()), NHC_ERR_NO_WORK);
}

TEST_F(LossComplementTest, GeometryConversionsAndBoundedAccessors) {
  Start(4);
  ReportTwo();
  CCMN_WORK* c = Common();
  CCMN_CollectHeadInfo(&engine_.view, c);
  std::uint8_t onGrid = 9;
  std::int16_t v = 0;
  ASSERT_EQ(CCMN_CalcVirtualNozzleNo(&engine_.view, 0, 7, 3, &onGrid, &v), 0);  // (7 - 3) / 2
  EXPECT_EQ(onGrid, 1);
  EXPECT_EQ(v, 2);
  ASSERT_EQ(CCMN_CalcVirtualNozzleNo(&engine_.view, 0, 6, 3, &onGrid, &v), 0);  // between nozzles
  EXPECT_EQ(onGrid, 0);
  EXPECT_EQ(CCMN_CalcVirtualNozzleNo(&engine_.view, 0, 1, 3, &onGrid, &v), CCMN_ERR_VIRTUAL_NOZZLE);
  EXPECT_EQ(CCMN_CalcVirtualNozzleNo(&engine_.view, 0, 19, 3, &onGrid, &v), CCMN_ERR_VIRTUAL_NOZZLE);
  // Virtual nozzle 6: head 1, nozzle 2, colour 01; past the last head the
  // first copy is cleared and the overlap flag kept.
  std::uint8_t overlap = 7;
  CCMN_REAL_NOZZLE first{};
  CCMN_REAL_NOZZLE second{};
  ASSERT_EQ(CCMN_ConvertRealNozzleInfo(c, &engine_.view, 0, 6, &overlap, &first, &second), 0);
  EXPECT_EQ(first.head, 1);
  EXPECT_EQ(first.nozzle, 2);
  EXPECT_EQ(first.colorCode, 0x01);
  EXPECT_EQ(overlap, 0);
  CCMN_HEAD_INFO a{};
  CCMN_HEAD_INFO b{};
  overlap = 7;
  CCMN_GetIncludeHeadInfo(c, 9, 0, &overlap, &a, &b);
  EXPECT_EQ(overlap, 7);
  EXPECT_EQ(a.nozzleCount, 0);
  // Overlap: head 0's next overlap 3..4 and head 1's previous one.
  c->headInfo[0][0].nextOverlapFrom = 3;
  c->headInfo[0][0].nextOverlapTo = 4;
  CCMN_GetIncludeHeadInfo(c, 3, 0, &overlap, &a, &b);
  EXPECT_EQ(overlap, 1);
  EXPECT_EQ(a.head, 0);
  EXPECT_EQ(b.head, 1);
  std::int16_t ink = 5;
  EXPECT_EQ(CCMN_ConvertInputInkIndex(c, 0x01, &ink), 0);
  EXPECT_EQ(ink, 0);
  EXPECT_EQ(CCMN_ConvertInputInkIndex(c, 0x02, &ink), CCMN_ERR_NO_INK);
  // Accessors out of range read 0 and write nothing.
  CCMN_SetBaseRaster(c, 1, 5);
  EXPECT_EQ(CCMN_GetBaseRaster(c, 1), 0);
  CCMN_SetVirtualHeadPos(c, 32, 5);
  EXPECT_EQ(CCMN_GetVirtualHeadPos(c, 32), 0);
  CCMN_SetComplateStackNo(c, 0, 8, 0, 3);
  EXPECT_EQ(CCMN_GetComplateStackNo(c, 0, 8, 0), 0);
  CCMN_SetComplatePMCKind(c, 0, 0, 32, 1);
  EXPECT_EQ(CCMN_GetComplatePMCKind(c, 0, 0, 32), 0);
  EXPECT_EQ(CCMN_GetLossNozzleHead(c, 0, -1), 0);
  CCMN_HEAD_INFO h{};
  CCMN_GetHeadInfo(c, 0, 2, &h);
  EXPECT_EQ(h.nozzleCount, 0);
  EXPECT_EQ(CCMN_GetLossNozzleNumTotal(c), 2);
  // The complement list is full at eight per ink: further entries answer 0.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(CCMN_SetComplateRasterInfo(0, 0, i, 10, 0, c), 0);
  EXPECT_EQ(CCMN_GetComplateRasterNum(c, 0), 8);
}

// Split nozzle lines (m = 2 sub-lines): sub-line codes by head, line and
// sub-line: head 0 {10 11 | 20 21}, head 1 {12 13 | 22 23}; ink 0 prints on
// line 1, ink 1 on line 0.
TEST_F(LossComplementTest, SplitLinesConvertThroughTheSubLineCodes) {
  std::uint8_t sub[8] = {0x10, 0x11, 0x20, 0x21, 0x12, 0x13, 0x22, 0x23};
  std::int16_t inkLine[2] = {1, 0};
  CCMN_SPLIT_TABLE split{2, sub, inkLine};
  std::int16_t rows[2] = {0, 1};
  CCMN_INK_LAYOUT layout{rows, codes_, 1, 2, 2, 1};
  LNC_SetOnOff(4, lnc_);
  ASSERT_EQ(LNC_SetLossNozzleMax(8, lnc_), 0);
  ASSERT_EQ(LNC_InitWorkArea(lnc_, 2, 2, 2, &layout, 1, &split, nullptr, nullptr), 0);
  CCMN_WORK* c = Common();
  std::int16_t ink = -1;
  // 21 at position 3: line (3 / 2) mod 2 = 1 -> ink 0; 12 at 4: line 0 -> ink 1.
  ASSERT_EQ(CCMN_ConvertInputInkIndex(c, 0x21, &ink), 0);
  EXPECT_EQ(ink, 0);
  ASSERT_EQ(CCMN_ConvertInputInkIndex(c, 0x12, &ink), 0);
  EXPECT_EQ(ink, 1);
  EXPECT_EQ(CCMN_ConvertInputInkIndex(c, 0x30, &ink), CCMN_ERR_NO_INK);
  EXPECT_EQ(CCMN_ConvertColorCode(c, 0), 0x20);  // sub-line codes[2 x line 1]
  // Head 1 nozzle 3 of code 13 (position 5, sub-line 1, ink 1): pitch 2 x
  // (2 x 3 + head offset 4 + 1) = 22.
  std::int16_t offset = 0;
  ASSERT_EQ(CCMN_ConvertVirtualNozzleOffset(c, &engine_.view, 1, 3, 0x13, &offset), 0);
  EXPECT_EQ(offset, 22);
  // Virtual nozzle 5 of ink 0: head 1 (start 4), 1 past its start: nozzle
  // 1 / 2 = 0, code sub[(1 mod 2) + (1 x 2 + 1) x 2] = sub[7] = 23.
  CCMN_CollectHeadInfo(&engine_.view, c);
  std::uint8_t overlap = 0;
  CCMN_REAL_NOZZLE first{};
  CCMN_REAL_NOZZLE second{};
  ASSERT_EQ(CCMN_ConvertRealNozzleInfo(c, &engine_.view, 0, 5, &overlap, &first, &second), 0);
  EXPECT_EQ(first.head, 1);
  EXPECT_EQ(first.nozzle, 0);
  EXPECT_EQ(first.colorCode, 0x23);
  // The report: nozzles are counted per sub-line (4 / 2 = 2 per head).
  report_ = {{1, 0x13, 1, 1}};
  Report();
  ASSERT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), 0);
  ASSERT_EQ(CCMN_GetLossNozzleNum(c, 1), 1);
  EXPECT_EQ(CCMN_GetLossNozzleOffset(c, 1, 0), 2 * (2 * 1 + 4 + 1));
  report_ = {{0, 0x13, 2, 1}};
  Report();
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), CCMN_ERR_REPORT_NOZZLE);
  report_ = {{0, 0x30, 0, 1}};
  Report();
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), CCMN_ERR_REPORT_COLOR);
  split.factor = 0;
  EXPECT_EQ(LNC_UpdateLossNozzleInfo(lnc_, &engine_.view), CCMN_ERR_EMPTY);
}

}  // namespace
