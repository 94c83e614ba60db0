// The engine's entry points: argument checks and their order, job states,
// value ids, the platform table copy, the default callbacks, and failures
// of allocation and output at every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "microweave/zoth_api.h"
#include "microweave/zoth_callback.h"
#include "microweave/zoth_core.h"
#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::ZothPreset;

class ZothApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    host_.resources.resources[256] = qrtools::WriteZothModel(qrtools::MakeZothPreset(ZothPreset::kSinglePass));
  }
  void TearDown() override {
    if (instance_ != nullptr) ZOTH_EndJob(instance_);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "blocks left allocated";
    EXPECT_EQ(host_.resources.outstanding, 0);
  }

  int Start() {
    return ZOTH_StartJob(&instance_, &id_, &data_, &option_, &value_, &host_.common);
  }
  int StartPage() {
    signed char colors[32] = {1, 2, 3, 4};
    return ZOTH_StartPage(instance_, 0, colors);
  }
  ICM_INSTANCE* Core() const { return reinterpret_cast<ICM_INSTANCE*>(instance_); }
  int Draw(std::int32_t first, std::int16_t count = 1) {
    unsigned char* lines[2] = {line_.data(), line_.data()};
    ZOTHS_RASTERDATA r{lines, 4, count, first};
    return ZOTH_DrawData(instance_, &r);
  }

  qrtools::ZothHost host_;
  ZOTH_INSTANCE_DEF* instance_ = nullptr;
  ZOTHS_IDENTIFIER id_{0x21, 1, 1, 4, 0x21};
  ZOTHS_PRINTDATA_INFO data_{4, 400, 4};
  ZOTHS_OPTION option_{0, nullptr, ZOTH_OPTION_VALUE_QUERY};
  ZOTHS_VALUE value_{};
  std::vector<unsigned char> line_ = std::vector<unsigned char>(16, 0x5A);
};

TEST_F(ZothApiTest, NullRecordsAreRefusedBeforeAnythingElse) {
  ZOTHS_IDENTIFIER bad_version{0x21, 1, 9, 9, 0};  // would give 807
  EXPECT_EQ(ZOTH_StartJob(nullptr, &bad_version, &data_, &option_, &value_, &host_.common), 801);
  EXPECT_EQ(ZOTH_StartJob(&instance_, nullptr, &data_, &option_, &value_, &host_.common), 801);
  EXPECT_EQ(ZOTH_StartJob(&instance_, &id_, nullptr, &option_, &value_, &host_.common), 801);
  EXPECT_EQ(ZOTH_StartJob(&instance_, &bad_version, &data_, nullptr, &value_, &host_.common), 801);
  EXPECT_EQ(ZOTH_StartJob(&instance_, &bad_version, &data_, &option_, nullptr, &host_.common), 801);
  EXPECT_EQ(ZOTH_StartJob(&instance_, &bad_version, &data_, &option_, &value_, nullptr), 801);
  EXPECT_EQ(instance_, nullptr);
  EXPECT_EQ(qrtools::ZothAllocState().calls, 0);
}

TEST_F(ZothApiTest, IdentifierVersions) {
  struct Case {
    std::uint16_t major, minor;
    std::uint32_t first, second;
    int want;
  };
  // 1.3 and 0.x take the low byte of the first id (0x1221 -> 0x21); 1.4 to
  // 1.6 the second id whole; 1.7 and 2.0 are refused. A mode that is not in
  // the resource (0x34, or 0x1221 taken whole) fails in the reader (165).
  const Case cases[] = {{1, 3, 0x1221, 0x99, 0},   {0, 0, 0x1221, 0x99, 0},   {1, 3, 0x1234, 0x21, 165},
                        {1, 4, 0x99, 0x21, 0},     {1, 6, 0x99, 0x21, 0},     {1, 4, 0x21, 0x1221, 165},
                        {1, 7, 0x21, 0x21, 807},   {2, 0, 0x21, 0x21, 807}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    id_ = {c.first, 1, c.major, c.minor, c.second};
    EXPECT_EQ(Start(), c.want);
    if (instance_ != nullptr) ZOTH_EndJob(instance_);
    instance_ = nullptr;
  }
}

TEST_F(ZothApiTest, OptionFlagsAndRequiredCallbacks) {
  option_.flags = ZOTH_OPTION_RESERVED;
  EXPECT_EQ(Start(), 801);
  option_.flags = ZOTH_OPTION_TRANSFORM;  // the transform path needs the pixel shifts
  EXPECT_EQ(Start(), 602);
  option_.flags = ZOTH_OPTION_VALUE_QUERY;
  // Slots 0-8, 10 and 12 are required (1 and 4 too, although never called).
  void** slots = reinterpret_cast<void**>(&host_.common);
  for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12}) {
    SCOPED_TRACE(slot);
    void* saved = slots[slot];
    slots[slot] = nullptr;
    EXPECT_EQ(Start(), 801);
    slots[slot] = saved;
  }
  EXPECT_EQ(instance_, nullptr);
  // The debug log and both contexts may be null (the send context is the
  // host's capture: null sends fail, so only the others are cleared here).
  host_.common.lpDebugLog = nullptr;
  host_.common.lpSecondContext = nullptr;
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(*reinterpret_cast<std::uint8_t*>(instance_), 0);  // the core path
}

TEST_F(ZothApiTest, JobDescriptionChecks) {
  struct Case {
    const char* what;
    ZOTHS_PRINTDATA_INFO data;
    std::uint32_t source;
    std::int16_t value;
    int want;
  };
  const Case cases[] = {{"source 5", {4, 400, 4}, 5, 0, 9},     {"length 0", {4, 0, 4}, 1, 0, 9},
                        {"planes 0", {4, 400, 0}, 1, 0, 9},     {"planes 33", {4, 400, 33}, 1, 0, 9},
                        {"value 128", {4, 400, 4}, 1, 128, 9},  {"value -129", {4, 400, 4}, 1, -129, 9},
                        {"bytes 0", {0, 400, 4}, 1, 0, 9},      {"value -128", {4, 400, 4}, 1, -128, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_ = c.data;
    id_.paper_source = c.source;
    option_.value = c.value;
    EXPECT_EQ(Start(), c.want);
    if (instance_ != nullptr) ZOTH_EndJob(instance_);
    instance_ = nullptr;
  }
  data_ = {4, 400, 4};
  id_.paper_source = 1;
  option_.value = 0;
  signed char shifts[32] = {0, 16, -16, 17};  // only the first planes entries are read
  option_.pixel_shift = shifts;
  EXPECT_EQ(Start(), 10);
  data_.planes = 3;
  ASSERT_EQ(Start(), 0);
}

TEST_F(ZothApiTest, MarginPairFromTheHeadFigures) {
  ASSERT_EQ(Start(), 0);
  // Vertical denominator 720 (the mode's resolution), model resolution 360:
  // 720 x 120 / 360 = 240 and 720 x 24 / 360 = 48.
  EXPECT_EQ(value_.value1, 240);
  EXPECT_EQ(value_.value2, 48);
}

TEST_F(ZothApiTest, NullInstance) {
  EXPECT_EQ(ZOTH_StartPage(nullptr, 0, nullptr), 1);
  EXPECT_EQ(ZOTH_EndPage(nullptr), 2);
  EXPECT_EQ(ZOTH_DrawData(nullptr, nullptr), 3);
  int v = 0;
  EXPECT_EQ(ZOTH_GetValue(nullptr, 6, &v), 22);
  EXPECT_EQ(ZOTH_SetValue(nullptr, 1, &v), 20);
  ZOTH_EndJob(nullptr);
  ZOTH_AbortJob(nullptr);
}

TEST_F(ZothApiTest, StatesOfTheCalls) {
  ASSERT_EQ(Start(), 0);
  std::int32_t v = 0;
  // State 1.
  EXPECT_EQ(Draw(0), 54);
  EXPECT_EQ(ZOTH_EndPage(instance_), 53);
  EXPECT_EQ(ZOTH_GetValue(instance_, 6, &v), 55);
  EXPECT_EQ(ZOTH_GetValue(instance_, 7, &v), 55);
  EXPECT_EQ(ZOTH_GetValue(instance_, 5, &v), 22);
  EXPECT_EQ(ZOTH_GetValue(instance_, 6, nullptr), 22);
  EXPECT_EQ(ZOTH_SetValue(instance_, 1, &v), 59);
  EXPECT_EQ(ZOTH_SetValue(instance_, 2, &v), 20);
  EXPECT_EQ(ZOTH_SetValue(instance_, 0, nullptr), 20);
  EXPECT_EQ(ZOTH_SetValue(instance_, 0, &v), 81);  // raster unit 0
  ZOTHS_USE_HEAD* use = nullptr;
  ASSERT_EQ(ZOTH_GetValue(instance_, 8, &use), 0);
  EXPECT_EQ(use->count, 1);
  // State 2.
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(StartPage(), 52);
  ASSERT_EQ(ZOTH_GetValue(instance_, 6, &v), 0);
  EXPECT_EQ(v, 300);  // the sheet source's minimum length
  std::int32_t shorter = 299;
  EXPECT_EQ(ZOTH_SetValue(instance_, 1, &shorter), 82);
  std::int32_t length = 350;
  EXPECT_EQ(ZOTH_SetValue(instance_, 1, &length), 0);
  EXPECT_EQ(Core()->workingLength, 350 - 10 - 20);
  ZOTHS_SWITCHING_POSITION sw{};
  EXPECT_NE(ZOTH_GetValue(instance_, 7, &sw), 55);  // the logic engine answers in state 2
  // Rasters 10..: the first pass is emitted once 33 are stored.
  for (int y = 10; y < 10 + 33; ++y) ASSERT_EQ(Draw(y), 0);
  ASSERT_GT(Core()->passesEmitted, 0);
  const std::int32_t position = Core()->passPosition;
  EXPECT_EQ(ZOTH_SetValue(instance_, 1, &length), 59);
  EXPECT_EQ(Core()->passPosition, position);
  // A raster below the last one taken: 14, state 3; the page end cleans up
  // (0, state 4); only the job end is useful then.
  EXPECT_EQ(Draw(20), 14);
  EXPECT_EQ(Core()->state, 3);
  EXPECT_EQ(Draw(60), 54);
  EXPECT_EQ(ZOTH_EndPage(instance_), 0);
  EXPECT_EQ(Core()->state, 4);
  EXPECT_EQ(StartPage(), 52);
  EXPECT_EQ(ZOTH_EndPage(instance_), 53);
  ZOTH_EndJob(instance_);  // releases in state 4
  instance_ = nullptr;
}

TEST_F(ZothApiTest, HandlersNoValueIdReaches) {
  ASSERT_EQ(Start(), 0);
  ICM_INSTANCE* core = Core();
  std::int32_t pair[2] = {};
  ASSERT_EQ(ICM_GetValue_IGNORERASTER(core, pair), 0);
  EXPECT_EQ(pair[0], 10);
  EXPECT_EQ(pair[1], 20);
  std::int16_t margins[2] = {};
  ASSERT_EQ(ICM_GetValue_OFFAREA(core, margins), 0);
  EXPECT_EQ(margins[0], 240);
  EXPECT_EQ(ICM_GetValue_LOSS_NOZZLE_COMPLEMENT(core), 0);
  EXPECT_TRUE(ICM_IsStatusBeforeStartPage(core));
  // The pass masks do not count their sets (-1): 66, and the set query
  // cannot match any count byte: 22.
  std::uint8_t count = 0;
  EXPECT_EQ(ICM_GetValue_POLMASKNUM(core, &count), 66);
  ICM_POLMaskSetItem items[2] = {};
  ICM_POLMaskSetRecord record{2, 0, 0, items};
  EXPECT_EQ(ICM_GetValue_POLMASKSET(core, &record), 22);
  record.items = nullptr;
  EXPECT_EQ(ICM_GetValue_POLMASKSET(core, &record), 22);
  // Changing the print mode within a page is never switched on.
  EXPECT_EQ(ICM_ChangeSpecification(core, 1, 100), 58);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(ICM_ChangeSpecification(core, 1, 100), 65);
  std::int32_t curing[4] = {};
  EXPECT_NE(ICM_GetValue_CURING(core, curing), 63);  // no pass emitted yet
  EXPECT_FALSE(ICM_IsStatusBeforeStartPage(core));
}

// The job builds the missing-nozzle complement front with every method off
// and no loss limit; the limit may be set only between pages (state 1).
TEST_F(ZothApiTest, ComplementFrontAndItsLimit) {
  ASSERT_EQ(Start(), 0);
  ICM_INSTANCE* core = Core();
  ASSERT_NE(core->complement, nullptr);
  ASSERT_NE(core->complement->common, nullptr);
  for (const int kind : {LNC_METHOD_FRONT, LNC_METHOD_PMC, LNC_METHOD_NHC, LNC_METHOD_CMS}) {
    EXPECT_EQ(LNC_GetOnOff(kind, core->complement), 0) << kind;
  }
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 0);
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 12), 0);
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 12);
  // The limit is a signed 16-bit count: 0x7FFF is the largest.
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 0x8000), 942);
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 0xFFFF), 942);
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 12);
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 0x7FFF), 0);
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 0x7FFF);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 3), 55);
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 0x7FFF);
  ASSERT_EQ(ZOTH_EndPage(instance_), 0);
  EXPECT_EQ(ICM_SetValue_PMC_PARAM(core, 3), 0);  // between pages again
  EXPECT_EQ(CCMN_GetLossNozzleMax(core->complement->common), 3);
  // Nothing of the complement runs in a job: the engine's MW-info and
  // MW-param slots stay empty whatever the host's platform table holds.
  EXPECT_EQ(core->callbacks.mwInfo, nullptr);
  EXPECT_EQ(core->callbacks.mwParam, nullptr);
}

// The first allocations of a job, in the order the job start makes them:
// the instance (31), then the complement front (930) and its common state
// (931), type selector (945), neighbour complement (960) and pass-mask
// complement (950). Each failure leaves no instance and no block behind.
TEST_F(ZothApiTest, JobStartAllocationOrder) {
  const int codes[] = {31, 930, 931, 945, 960, 950};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    qrtools::ResetZothAlloc(k);
    instance_ = nullptr;
    EXPECT_EQ(Start(), codes[k - 1]);
    EXPECT_EQ(instance_, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
  qrtools::ResetZothAlloc();
}

TEST_F(ZothApiTest, BadRasterRecords) {
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(Draw(10, 3), 14);
  EXPECT_EQ(Core()->state, 3);
  EXPECT_EQ(ZOTH_EndPage(instance_), 0);
  ZOTH_EndJob(instance_);
  instance_ = nullptr;
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(ZOTH_DrawData(instance_, nullptr), 14);
}

TEST_F(ZothApiTest, PageArgumentsAndColourCodes) {
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(ZOTH_StartPage(instance_, -1, nullptr), 11);
  EXPECT_EQ(Core()->state, 4);
  ZOTH_EndJob(instance_);
  instance_ = nullptr;
  ASSERT_EQ(Start(), 0);
  signed char unknown[32] = {1, 2, 3, 9};  // 9 is not in the plane colour table
  EXPECT_EQ(ZOTH_StartPage(instance_, 0, unknown), 17);
  EXPECT_EQ(Core()->state, 4);
}

TEST_F(ZothApiTest, TwoPlanesOfOneCodeShareTheInk) {
  ASSERT_EQ(Start(), 0);
  signed char colors[32] = {2, 2, 3, 4};
  ASSERT_EQ(ZOTH_StartPage(instance_, 0, colors), 0);
  EXPECT_EQ(Core()->inkOrder[0], 0x01);
  EXPECT_EQ(Core()->inkOrder[1], 0x01);
}

TEST_F(ZothApiTest, EndAndAbortReleaseInEveryState) {
  // During a page (state 2) the job end and the abort both release.
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  ASSERT_EQ(Draw(12), 0);
  ZOTH_EndJob(instance_);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  ZOTH_AbortJob(instance_);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  // After an error in the page (state 3).
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(Draw(10, 0), 14);
  ZOTH_AbortJob(instance_);
  instance_ = nullptr;
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
}

TEST_F(ZothApiTest, GapsAreFilledWithBlankRasters) {
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  // Top ignore 10: rasters 0..9 are dropped, raster 10 is stored first.
  for (int y = 0; y < 5; ++y) ASSERT_EQ(Draw(y), 0);
  EXPECT_EQ(Core()->rastersStored, 0);
  ASSERT_EQ(Draw(10), 0);
  EXPECT_EQ(Core()->rastersStored, 1);
  // Raster 20 after 10: blank rasters 11..19 first.
  ASSERT_EQ(Draw(20), 0);
  EXPECT_EQ(Core()->rastersStored, 11);
  EXPECT_EQ(Core()->nextRaster, 21);
}

TEST_F(ZothApiTest, RollPaperGrowsThePage) {
  id_.paper_source = 3;
  data_.page_length = 1000 + 11 + 21;  // printable length 1000 (roll source ignores 11 and 21)
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(Core()->workingLength, 1000);
  ASSERT_EQ(Draw(1500), 0);
  EXPECT_EQ(Core()->workingLength, 2000);
  ASSERT_EQ(ZOTH_EndPage(instance_), 0);
}

TEST_F(ZothApiTest, RollPaperOfTheCoreStopsPaddingAfterTheData) {
  id_.paper_source = 3;
  data_.page_length = 21543311;
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(StartPage(), 0);
  for (int y = 11; y < 60; ++y) ASSERT_EQ(Draw(y), 0);
  ASSERT_EQ(ZOTH_EndPage(instance_), 0);
  // Not millions of blank rasters: the padding ends once the ring has
  // passed the last raster with data (ring 64 + 1 on the roll source).
  EXPECT_LT(Core()->rastersStored, 60 + 2 * 65);
  EXPECT_EQ(Core()->state, 1);
}

TEST_F(ZothApiTest, SendFailureWithLowByteZero) {
  ASSERT_EQ(Start(), 0);
  host_.common.lpSendData = [](void*, char*, unsigned int, int) { return 256; };
  Core()->callbacks.send = host_.common.lpSendData;
  EXPECT_EQ(StartPage(), 331);  // ESC ( D
  EXPECT_EQ(Core()->state, 4);
}

// ---------------------------------------------------------------------------
// Value ids 0, 1, 9, 508 and 509, read as a host lays out their records.
// ---------------------------------------------------------------------------

class ZothValueTest : public ZothApiTest {
 protected:
  int StartModel(const qrtools::ZothModelDesc& model, std::uint32_t source = 1, std::int32_t length = 400) {
    if (instance_ != nullptr) ZOTH_EndJob(instance_);
    instance_ = nullptr;
    host_.resources.resources[256] = qrtools::WriteZothModel(model);
    id_.paper_source = source;
    data_.page_length = length;
    return Start();
  }
  // Puts the job into state 4 (a page start refused for its left offset).
  void FailPage() {
    signed char colors[32] = {1, 2, 3, 4};
    ASSERT_EQ(ZOTH_StartPage(instance_, -1, colors), 11);
    ASSERT_EQ(Core()->state, 4);
  }
};

// The mode's first unit with banding support (unit flag 0x8000).
qrtools::ZothModelDesc Banding(ZothPreset preset) {
  qrtools::ZothModelDesc m = qrtools::MakeZothPreset(preset);
  m.units[0].brsFlags = 0x8000;
  return m;
}

// Id 0: {32-bit word not written, 32-bit top value, 32-bit word not
// written, upper, lower, auto-lower}. Upper: the unit has a top layer (code
// 0); lower: a footer layer (code 2); auto-lower: the mode has an
// automatic-bottom unit (slot 3), which also turns a lower of 0 into 1. The
// top value is the top ignore count on paper source 2 only.
TEST_F(ZothValueTest, BandJobRecord) {
  qrtools::ZothModelDesc withSource2 = Banding(ZothPreset::kInterleave2);
  qrtools::ZothModeDesc& mode = withSource2.modes[0];
  mode.sourceMask = 0xE;  // sources 1, 2 and 3
  qrtools::ZothSourceDesc second = mode.sources[0];
  second.ignoreTop = 17;
  mode.sources.insert(mode.sources.begin() + 1, second);
  qrtools::ZothModelDesc excluded = Banding(ZothPreset::kFooter);
  excluded.modes[0].extraFlags |= 0x1;  // function flag 0
  struct Case {
    const char* name;
    qrtools::ZothModelDesc model;
    std::uint32_t source;
    int code;
    std::int32_t top;
    std::uint8_t upper, lower, autoLower;
  };
  const Case cases[] = {
      {"footer layer", Banding(ZothPreset::kFooter), 1, 0, 0, 0, 1, 0},
      {"top layer, source 2", withSource2, 2, 0, 17, 1, 0, 0},
      {"top layer, source 3", withSource2, 3, 0, 0, 1, 0, 0},
      {"automatic bottom unit", Banding(ZothPreset::kSwitch), 1, 0, 0, 0, 1, 1},
      {"banding support off", qrtools::MakeZothPreset(ZothPreset::kFooter), 1, 61, 0, 0, 0, 0},
      {"function flag 0", excluded, 1, 62, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(StartModel(c.model, c.source), 0);
    std::uint8_t record[16];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(ZOTH_GetValue(instance_, 0, record), c.code);
    if (c.code != 0) continue;
    std::int32_t top = 0;
    std::memcpy(&top, record + 4, 4);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(record[12], c.upper);
    EXPECT_EQ(record[13], c.lower);
    EXPECT_EQ(record[14], c.autoLower);
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11, 15}) EXPECT_EQ(record[i], 0xEE) << "byte " << i;
    // The same in a page; not after a failed page start.
    ASSERT_EQ(StartPage(), 0);
    EXPECT_EQ(ZOTH_GetValue(instance_, 0, record), 0);
  }
  ASSERT_EQ(StartModel(Banding(ZothPreset::kFooter)), 0);
  FailPage();
  std::uint8_t record[16] = {};
  EXPECT_EQ(ZOTH_GetValue(instance_, 0, record), 55);
}

// Id 1 in a page: three 32-bit words; word 0 the lower switching position,
// word 2 the positioning gap, word 1 not written. The footer preset (32
// nozzles at pitch 1, source 1 ignoring 10 + 20 rasters) on a page of 350:
// 320 printed rasters; the normal layer [0, 320 - 32 = 288] by 32 (passes
// 0 .. 288, ten) and the footer layer from 288, its first pass at 288.
// Colours 1 and 3 (offset 1) stand one raster above the others, so the
// lowest colour line of a pass at 288 starts at 287.
//   Calculation method (source value 1), footer positioning (unit flag 1):
//     lower = pass 10 (the first footer pass) 287 - 1 = 286; gap = the
//     normal feed 32 + the last normal position 288 - the first footer
//     position 288 = 32.
//   Without footer positioning: lower = pass 9 (the last normal pass) 287;
//     gap 0.
//   Raster unit u: u x ((p + u / 2) / u): 286 by 3 -> 285, by 4 -> 288;
//     287 by 5 -> 285. Unit 0: an odd position is made even: 288.
//   Method -1: the halftone-mask switching's second position, INT_MAX, stays
//     INT_MAX with every unit; gap 0.
//   Method 0: the switching position from the first footer pass, a null
//     pass that no head prints: the logic engine's 284.
TEST_F(ZothValueTest, BandPageRecord) {
  struct Case {
    std::uint16_t unitFlags;
    std::int32_t method;
    std::uint32_t rasterUnit;
    int code;
    std::int32_t lower, gap;
  };
  const Case cases[] = {{1, 1, 0, 0, 286, 32},         {1, 1, 3, 0, 285, 32},
                        {1, 1, 4, 0, 288, 32},         {0, 1, 0, 0, 288, 0},
                        {0, 1, 5, 0, 285, 0},          {1, -1, 0, 0, 2147483647, 0},
                        {1, -1, 4, 0, 2147483647, 0},  {1, 0, 0, 284, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.unitFlags << " method " << c.method << " unit "
                                    << c.rasterUnit);
    qrtools::ZothModelDesc m = Banding(ZothPreset::kFooter);
    m.units[0].flags = c.unitFlags;
    m.modes[0].sources[0].brsMethod = c.method;
    ASSERT_EQ(StartModel(m, 1, 350), 0);
    std::int32_t words[3] = {-5, -5, -5};
    EXPECT_EQ(ZOTH_GetValue(instance_, 1, words), 55);  // before the page
    if (c.rasterUnit != 0) {
      std::uint32_t unit = c.rasterUnit;
      ASSERT_EQ(ZOTH_SetValue(instance_, 0, &unit), 0);
    }
    ASSERT_EQ(StartPage(), 0);
    ASSERT_EQ(ZOTH_GetValue(instance_, 1, words), c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(words[0], c.lower);
    EXPECT_EQ(words[1], -5);
    EXPECT_EQ(words[2], c.gap);
  }
  std::int32_t words[3] = {};
  ASSERT_EQ(StartModel(qrtools::MakeZothPreset(ZothPreset::kFooter), 1, 350), 0);
  ASSERT_EQ(StartPage(), 0);
  EXPECT_EQ(ZOTH_GetValue(instance_, 1, words), 61);
}

// Id 9: the mode's pre-buffering raster of the paper source (the presets
// write -1 for source 1 and 64 for source 3), in states 1 and 2.
TEST_F(ZothValueTest, PreBufferingRaster) {
  for (const auto& [source, want] : {std::pair<std::uint32_t, std::int32_t>{1, -1}, {3, 64}}) {
    SCOPED_TRACE(source);
    ASSERT_EQ(StartModel(qrtools::MakeZothPreset(ZothPreset::kSinglePass), source), 0);
    std::int32_t v = 0;
    ASSERT_EQ(ZOTH_GetValue(instance_, 9, &v), 0);
    EXPECT_EQ(v, want);
    ASSERT_EQ(StartPage(), 0);
    v = 0;
    ASSERT_EQ(ZOTH_GetValue(instance_, 9, &v), 0);
    EXPECT_EQ(v, want);
  }
  ASSERT_EQ(StartModel(qrtools::MakeZothPreset(ZothPreset::kSinglePass)), 0);
  FailPage();
  std::int32_t v = 0;
  EXPECT_EQ(ZOTH_GetValue(instance_, 9, &v), 55);
}

// Ids 508 and 509, in any state: the shift settings of the mode (resolution
// 720, shifts 5 -2 7) or, without them, enable 0 and no shifts.
//   508: {enable byte, then at the next 32-bit boundary the 16-bit count}.
//   509: {16-bit word not written, 16-bit resolution, 16-bit count, pointer
//        to the caller's array}; shifts 0 .. count - 1 are filled.
TEST_F(ZothValueTest, ShiftSettings) {
  struct ShiftList {
    std::int16_t unused;
    std::int16_t resolution;
    std::int16_t count;
    std::int16_t* shifts;
  };
  qrtools::ZothModelDesc shifted = qrtools::MakeZothPreset(ZothPreset::kSinglePass);
  shifted.modes[0].shifts = qrtools::ZothShiftDesc{720, 3, {5, -2, 7}};
  struct Case {
    const char* name;
    qrtools::ZothModelDesc model;
    std::uint8_t enable;
    std::int16_t resolution;
    std::vector<std::int16_t> shifts;
  };
  const Case cases[] = {{"shift settings", shifted, 1, 720, {5, -2, 7}},
                        {"none", qrtools::MakeZothPreset(ZothPreset::kSinglePass), 0, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(StartModel(c.model), 0);
    for (int state : {1, 2, 4}) {
      SCOPED_TRACE(state);
      if (state == 2) {
        ASSERT_EQ(StartPage(), 0);
      }
      if (state == 4) {
        ASSERT_EQ(StartModel(c.model), 0);
        FailPage();
      }
      std::uint8_t record[8];
      std::memset(record, 0xEE, sizeof record);
      ASSERT_EQ(ZOTH_GetValue(instance_, 508, record), 0);
      EXPECT_EQ(record[0], c.enable);
      EXPECT_EQ(record[4] | record[5] << 8, static_cast<int>(c.shifts.size()));
      for (int i : {1, 2, 3, 6, 7}) EXPECT_EQ(record[i], 0xEE) << "byte " << i;

      std::vector<std::int16_t> shifts(4, 99);
      ShiftList list{0x7777, -1, -1, shifts.data()};
      ASSERT_EQ(ZOTH_GetValue(instance_, 509, &list), 0);
      EXPECT_EQ(list.unused, 0x7777);
      EXPECT_EQ(list.resolution, c.resolution);
      EXPECT_EQ(list.count, static_cast<std::int16_t>(c.shifts.size()));
      std::vector<std::int16_t> want = c.shifts;
      want.resize(4, 99);
      EXPECT_EQ(shifts, want);
    }
  }
  // A list without an array for the shifts it would have to fill.
  ASSERT_EQ(StartModel(shifted), 0);
  ShiftList list{0, 0, 0, nullptr};
  EXPECT_EQ(ZOTH_GetValue(instance_, 509, &list), 22);
}

// A page no longer than its two ignore counts has no raster to print: the
// page start refuses it with 9, a page length set in the page with 82. On
// roll paper the page grows in steps of that printable length, which must
// be at least 1 (single pass: source 1 ignores 10 + 20 rasters, source 3
// 11 + 21).
TEST_F(ZothValueTest, PageNoLongerThanItsIgnoreCounts) {
  struct Case {
    std::uint32_t source;
    std::int32_t length;
  };
  // The weave starts its passes 32 rasters above the page (range base 32):
  // its plan does not need a printable raster, the page does.
  qrtools::ZothModelDesc above = qrtools::MakeZothPreset(ZothPreset::kSinglePass);
  above.units[0].rangeBase = 32;
  for (const Case c : {Case{1, 30}, Case{1, 1}, Case{3, 32}, Case{3, 20}}) {
    SCOPED_TRACE(testing::Message() << "source " << c.source << " length " << c.length);
    ASSERT_EQ(StartModel(above, c.source, c.length), 0);
    EXPECT_EQ(StartPage(), 9);
    EXPECT_EQ(Core()->state, 4);
    EXPECT_EQ(Draw(c.length), 54);
  }
  // A negative ignore count that takes the printable length past 2^31 - 1
  // rasters: 2^31 - 1 + 30 - 20.
  qrtools::ZothModelDesc negative = qrtools::MakeZothPreset(ZothPreset::kSinglePass);
  negative.modes[0].sources[0].ignoreTop = -30;
  ASSERT_EQ(StartModel(negative, 1, 2147483647), 0);
  EXPECT_EQ(StartPage(), 9);
  // Ignore counts of 200 + 200 on roll paper (minimum length 301): a page of
  // 500 starts; 400 is above the minimum but leaves nothing to print.
  qrtools::ZothModelDesc m = above;
  m.modes[0].sources[1].ignoreTop = 200;
  m.modes[0].sources[1].ignoreBottom = 200;
  ASSERT_EQ(StartModel(m, 3, 500), 0);
  ASSERT_EQ(StartPage(), 0);
  std::int32_t length = 400;
  EXPECT_EQ(ZOTH_SetValue(instance_, 1, &length), 82);
  EXPECT_EQ(Core()->workingLength, 100);
  // The page goes on with its 100 rasters, growing in steps of 100 on roll
  // paper: raster 419 needs 420, the smallest multiple of 100 holding it is
  // 500.
  for (int y = 200; y < 420; ++y) ASSERT_EQ(Draw(y), 0) << y;
  EXPECT_EQ(Core()->workingLength, 500);
  EXPECT_EQ(ZOTH_EndPage(instance_), 0);
}

TEST(ZothCallbacks, CopiedIntoTheEngineOrder) {
  QRF_COMMON common{};
  void** slots = reinterpret_cast<void**>(&common);
  for (int i = 0; i < 19; ++i) slots[i] = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + i));
  ZOTH_CALLBACKS cb{};
  ZothCopyCallbacks(&common, &cb);
  void** out = reinterpret_cast<void**>(&cb);
  // Engine order: allocate 0, free 2, copy 3, set 5, searches 6 and 7,
  // reallocate 1, move 4, get 10, free resource 12, contexts 11 and 18,
  // send 8 and its context 9, MW-info and MW-param null, debug log 13;
  // then the sized getter, slot 14.
  const int from[18] = {0, 2, 3, 5, 6, 7, 1, 4, 10, 12, 11, 18, 8, 9, -1, -1, 13, 14};
  for (int i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i], from[i] < 0 ? nullptr : slots[from[i]]);
  }
}

TEST(ZothCallbacks, Defaults) {
  using namespace zoth_callback;
  alignas(8) unsigned char buf[24] = {};
  // Every start alignment: leading and trailing zero counts.
  for (int start = 0; start < 4; ++start) {
    for (int n = 0; n <= 17; ++n) {
      for (int at = -1; at < n; ++at) {
        std::memset(buf, 0, sizeof buf);
        if (at >= 0) buf[start + at] = 7;
        const int lead = at < 0 ? n : at;
        const int trail = at < 0 ? n : n - 1 - at;
        ASSERT_EQ(QRF_memsearch(buf + start, n), lead) << start << " " << n << " " << at;
        ASSERT_EQ(QRF_memrsearch(buf + start, n), trail) << start << " " << n << " " << at;
      }
    }
  }
  auto* p = static_cast<unsigned char*>(QRF_malloc(32));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(QRF_memset(p, 0x1AB, 4), p);
  EXPECT_EQ(p[3], 0xAB);
  EXPECT_EQ(QRF_free(p), 1);
  EXPECT_EQ(QRF_malloc(0), nullptr);
  EXPECT_EQ(QRF_SendMWInfo(0), 1);
  EXPECT_EQ(QRF_SendMWInfo(1), 1);
  EXPECT_EQ(QRF_SendMWInfo(2), 0);
  EXPECT_EQ(QRF_GetMWParam(), 0);
  int context = 0;
  EXPECT_EQ(QRF_GetResource(&context, 256), &context);
  EXPECT_EQ(QRF_SendData(nullptr, nullptr, 0, 1), 1);
}

// Allocation failure at every call of a job, and send failure at every
// call: the failing call answers its code, the job ends cleanly, nothing
// stays allocated.
class ZothFailures : public ::testing::Test {
 protected:
  void SetUp() override { qrtools::ResetZothAlloc(); }
};

TEST_F(ZothFailures, AllocationFailsAtEveryCall) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kOverlap2);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 80, 6, 2, 3);
  zoth_test::JobOptions o;
  o.pageLength = 340;
  int total = 0;
  {
    qrtools::ZothHost host;
    qrtools::ResetZothAlloc();
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    ASSERT_EQ(run.startJob, 0);
    ASSERT_EQ(run.endPage, 0);
    total = qrtools::ZothAllocState().calls;
  }
  ASSERT_GT(total, 5);
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    qrtools::ZothHost host;
    qrtools::ResetZothAlloc(k);
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    const int rc = run.startJob != 0 ? run.startJob : (run.startPage != 0 ? run.startPage : run.draw);
    EXPECT_NE(rc, 0);
    // An out-of-memory code of the module that allocated.
    EXPECT_TRUE((rc >= 26 && rc <= 51) || (rc >= 75 && rc <= 78) || (rc >= 101 && rc <= 190) ||
                (rc >= 201 && rc <= 206) || rc == 301 || rc == 302 || (rc >= 401 && rc <= 405) ||
                (rc >= 902 && rc <= 1003))
        << rc << " " << run.startJob << " " << run.startPage << " " << run.draw;
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    EXPECT_EQ(host.resources.outstanding, 0);
  }
}

TEST_F(ZothFailures, SendFailsAtEveryCall) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kInterleave2);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 60, 5, 2, 5);
  zoth_test::JobOptions o;
  o.pageLength = 340;
  std::size_t total = 0;
  {
    qrtools::ZothHost host;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    ASSERT_EQ(run.endPage, 0);
    total = host.send.calls.size();
  }
  ASSERT_GT(total, 10u);
  for (std::size_t k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    qrtools::ZothHost host;
    host.send.failAt = static_cast<int>(k);
    qrtools::ResetZothAlloc();
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    ASSERT_EQ(run.startJob, 0);
    const int rc = run.startPage != 0 ? run.startPage : (run.draw != 0 ? run.draw : run.endPage);
    EXPECT_GE(rc, 331);
    EXPECT_LE(rc, 346);
    if (run.draw != 0) {
      EXPECT_EQ(run.endPage, 0);  // the page end after a failed intake cleans up
    }
    EXPECT_EQ(host.send.calls.size(), k);  // nothing sent after the failure
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

}  // namespace
