// Colour/mono switching (function flag 10) through whole jobs, and its
// switches driven by recording switch rasters directly (the ring's searches
// find none in this engine, so a job by itself never switches).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::ZothPreset;
using zoth_test::JobOptions;
using zoth_test::PageImage;

class ZothColorMonoTest : public zoth_test::JobFixture {};

// Starts a job and page of the model's sheet mode with four planes of
// 4 bytes and 300 rasters; null when either fails.
ICM_INSTANCE* StartColorMonoPage(const qrtools::ZothModelDesc& model, qrtools::ZothHost& host) {
  host.resources.resources[256] = qrtools::WriteZothModel(model);
  ZOTHS_IDENTIFIER id{0x21, 1, 1, 4, 0x21};
  ZOTHS_PRINTDATA_INFO data{4, 300, 4};
  ZOTHS_OPTION option{0, nullptr, ZOTH_OPTION_VALUE_QUERY};
  ZOTHS_VALUE value{};
  ZOTH_INSTANCE_DEF* instance = nullptr;
  EXPECT_EQ(ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common), 0);
  if (instance == nullptr) return nullptr;
  signed char colors[32] = {1, 2, 3, 4};
  const int rc = ZOTH_StartPage(instance, 0, colors);
  EXPECT_EQ(rc, 0);
  if (rc != 0) {
    ZOTH_EndJob(instance);
    return nullptr;
  }
  return reinterpret_cast<ICM_INSTANCE*>(instance);
}

ZOTH_INSTANCE_DEF* Handle(ICM_INSTANCE* in) { return reinterpret_cast<ZOTH_INSTANCE_DEF*>(in); }

// Offsets of a byte sequence in the stream.
std::vector<std::size_t> Find(const std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& what) {
  std::vector<std::size_t> at;
  for (auto it = s.begin(); (it = std::search(it, s.end(), what.begin(), what.end())) != s.end(); ++it) {
    at.push_back(static_cast<std::size_t>(it - s.begin()));
  }
  return at;
}

// ESC ( K 02 00 00 v: 1 mono, 2 colour.
const std::vector<std::uint8_t> kToMono = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x01};
const std::vector<std::uint8_t> kToColour = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02};

TEST_F(ZothColorMonoTest, PageWithoutSwitchPrintsEveryDotOnceInColour) {
  // The colour/mono preset (black one raster above the other lines, mono
  // offset 1) keeps its buffering end over the record's period; with
  // periods 1 and 2, on sheet and roll paper, every dot prints once and no
  // ink-set selection is sent.
  struct Case {
    int period;
    std::uint32_t source;
    int rasters;
  };
  for (const Case c : {Case{2, 1, 260}, Case{1, 1, 260}, Case{2, 3, 260}, Case{2, 3, 230}}) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " source " << c.source << " rasters " << c.rasters);
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kColorMono);
    model.modes[0].switching->figures[0] = c.period;
    const PageImage page = zoth_test::MakePage(4, c.rasters, 5, 2, 23);
    JobOptions o;
    o.paperSource = c.source;
    if (c.source == 3) o.pageLength = 21543311;
    const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
    zoth_test::ExpectEveryDotOnce(model, page, o, run);
    EXPECT_TRUE(Find(run.stream, {0x1B, 0x28, 0x4B}).empty());
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
}

// A job of the colour/mono preset driven raster by raster, with a switch to
// mono recorded at working raster 128 and one back to colour at 224.
//
// Passes (pitch 1, 32 nozzles, feed 32) stand at 0, 32, 64, ...; cyan is the
// upper line, black one raster above it. The period is 2, so switches are
// decided after every second pass, and the buffering end (pass position +
// ring 66 - mono offset 1 in colour, + 66 in mono) is kept for two passes.
//   - Colour plan, bottom limit 128: the pass at 128 still prints black's
//     raster 127; after the pass at 160 (empty, no feed) the next position
//     192 less the offset is past 128: the page is planned again with the
//     mono unit from 128, ESC ( K 1 is sent and the writer's head position
//     moves back 1, so black's line lands where cyan's would.
//   - Mono plan (black only, through cyan's nozzle windows), bottom limit
//     224; once a pass position reaches 224 at an even pass count the colour
//     unit takes over from 224 (nothing above it), ESC ( K 2, head forward 1.
// Colour planes print nothing from 128 to 223; black prints every raster
// once.
TEST_F(ZothColorMonoTest, RecordedSwitchesPrintMonoThenColourAgain) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kColorMono);
  const int top = model.modes[0].sources[0].ignoreTop;  // page raster = working raster + top
  PageImage page = zoth_test::MakePage(4, 300, 4, 2, 9);
  ICM_INSTANCE* in = StartColorMonoPage(model, host_);
  ASSERT_NE(in, nullptr);
  ZOTH_INSTANCE_DEF* instance = Handle(in);
  ICM_Switching& sw = *in->switchBlock;
  zoth_test::JobRun run;
  run.startJob = run.startPage = 0;
  run.headStart = in->writer->currentVPos;
  // Page start: colour printing, nothing recorded, black is the mono slot.
  EXPECT_EQ(sw.state, 1);
  EXPECT_EQ(sw.position[0], INT_MAX);
  EXPECT_EQ(sw.position[1], INT_MAX);
  EXPECT_EQ(sw.selectedSlot, 0);
  EXPECT_EQ(in->bufferingEnd, 0 + 66 - 1);
  for (int y = 0; y < 300; ++y) {
    const int w = y - top;
    if (w == 100) {
      ICM_RecordColorMonoSwitch(in, 128);
      EXPECT_EQ(sw.state, 2);
      EXPECT_EQ(sw.position[0], 128);
      EXPECT_EQ(sw.nextSlot, 1);
      EXPECT_EQ(in->mle->schedule.notPrintBottom, 128);
      ICM_RecordColorMonoSwitch(in, 150);  // only one switch is pending at a time
      EXPECT_EQ(sw.position[1], INT_MAX);
    }
    const int state = sw.state;
    unsigned char* lines[1] = {page.line(y)};
    ZOTHS_RASTERDATA r{lines, 4, 1, y};
    ASSERT_EQ(ZOTH_DrawData(instance, &r), 0) << y;
    if (state == 2 && sw.state == 3) {
      // The switch to mono: once 193 rasters are stored, after the pair of
      // passes 128 and 160, counted 6. The writer last fed to 128.
      EXPECT_EQ(w, 192);
      EXPECT_EQ(sw.passCount, 6);
      EXPECT_EQ(sw.position[0], INT_MAX);
      EXPECT_EQ(in->passPosition, 128);
      EXPECT_EQ(in->writer->currentVPos, 128 - 1);
      EXPECT_EQ(in->bufferingEnd, 128 + 66);
      EXPECT_EQ(Find(host_.send.bytes, kToMono).size(), 1u);
      ICM_RecordColorMonoSwitch(in, 224);
      EXPECT_EQ(sw.state, 4);
      EXPECT_EQ(sw.position[1], 224);
      EXPECT_EQ(sw.nextSlot, 0);
    }
    if (state == 4 && sw.state == 1) {
      EXPECT_EQ(in->passPosition, 224);
      EXPECT_EQ(in->mle->schedule.notPrintTop, 224);
      EXPECT_EQ(sw.position[1], INT_MAX);
    }
  }
  EXPECT_EQ(sw.state, 1);
  run.endPage = ZOTH_EndPage(instance);
  ZOTH_EndJob(instance);
  run.stream = host_.send.bytes;
  const std::vector<std::size_t> mono = Find(run.stream, kToMono);
  const std::vector<std::size_t> colour = Find(run.stream, kToColour);
  ASSERT_EQ(mono.size(), 1u);
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_LT(mono[0], colour[0]);
  // The feed after each selection, ESC ( v with a 32-bit raster count (the
  // writer keeps the position it last fed to; a feed is target - position):
  // into mono the writer last fed to 128 and moved back to 127, the mono
  // plan's first pass stands at 128: 1 (the head is one raster further than
  // the plan from here on). Back into colour the last mono pass that printed
  // was fed to 192 (the pass at 224 prints nothing below the limit and sends
  // no feed), the writer moved forward to 193, and the colour plan's first
  // pass stands at 224: 31, which brings the head back onto the plan.
  const std::vector<std::uint8_t> feedOne = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00};
  const std::vector<std::uint8_t> feed31 = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x1F, 0x00, 0x00, 0x00};
  ASSERT_GE(run.stream.size(), colour[0] + 16);
  EXPECT_TRUE(std::equal(feedOne.begin(), feedOne.end(), run.stream.begin() + mono[0] + 7));
  EXPECT_TRUE(std::equal(feed31.begin(), feed31.end(), run.stream.begin() + colour[0] + 7));
  // What the page should show: colour planes blank from 128 to 223.
  PageImage expected = page;
  for (int y = 128 + top; y < 224 + top; ++y) {
    for (int p = 1; p < 4; ++p) {
      std::fill_n(expected.line(y) + p * 4, 4, std::uint8_t{0});
    }
  }
  zoth_test::ExpectEveryDotOnce(model, expected, JobOptions{}, run);
}

// A colour/mono job with a switch to mono recorded at working raster 40;
// the first failing DrawData result (0 none) and the send calls made.
int RunSwitchJob(const qrtools::ZothModelDesc& model, int failAt, qrtools::ZothHost& host) {
  host.send.failAt = failAt;
  PageImage page = zoth_test::MakePage(4, 300, 4, 2, 9);
  ICM_INSTANCE* in = StartColorMonoPage(model, host);
  if (in == nullptr) return -1;
  ZOTH_INSTANCE_DEF* instance = Handle(in);
  ICM_RecordColorMonoSwitch(in, 40);
  int rc = 0;
  for (int y = 0; y < 300 && rc == 0; ++y) {
    unsigned char* lines[1] = {page.line(y)};
    ZOTHS_RASTERDATA r{lines, 4, 1, y};
    rc = ZOTH_DrawData(instance, &r);
  }
  if (rc != 0) {
    EXPECT_EQ(in->state, 3);
    EXPECT_EQ(ZOTH_EndPage(instance), 0);
  } else {
    EXPECT_EQ(in->switchBlock->state, 3);
    EXPECT_EQ(ZOTH_EndPage(instance), 0);
  }
  ZOTH_EndJob(instance);
  return rc;
}

TEST_F(ZothColorMonoTest, SwitchFailuresEndTheRun) {
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(ZothPreset::kColorMono);
  // The send call that carries ESC ( K 1.
  ASSERT_EQ(RunSwitchJob(model, 0, host_), 0);
  const std::vector<std::size_t> at = Find(host_.send.bytes, kToMono);
  ASSERT_EQ(at.size(), 1u);
  std::size_t offset = 0;
  int call = 0;
  while (offset < at[0]) offset += host_.send.calls[static_cast<std::size_t>(call++)].length;
  ASSERT_EQ(host_.send.calls[static_cast<std::size_t>(call)].length, 7u);
  {
    // Its send fails: the writer's code 343, the page can only be ended.
    qrtools::ZothHost host;
    EXPECT_EQ(RunSwitchJob(model, call + 1, host), 343);
  }
  {
    // Without a unit in slot 1 the switch to mono cannot be planned (242).
    qrtools::ZothModelDesc noUnit = model;
    noUnit.modes[0].slotMask = 0x1;
    qrtools::ZothHost host;
    EXPECT_EQ(RunSwitchJob(noUnit, 0, host), 242);
  }
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
}

TEST_F(ZothColorMonoTest, AllocationFailureAtEveryCall) {
  // Each allocation of a colour/mono job and of a layered-halftone job fails
  // in turn: the call that meets it returns a code, nothing is left
  // allocated. The colour/mono job's switching block answers 44.
  for (const ZothPreset preset : {ZothPreset::kColorMono, ZothPreset::kLayered}) {
    SCOPED_TRACE(qrtools::ZothPresetName(preset));
    const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(preset);
    const bool layered = preset == ZothPreset::kLayered;
    const PageImage page = zoth_test::MakePage(layered ? 8 : 4, 120, 4, 2, 13);
    JobOptions o;
    o.groups = layered ? 2 : 1;
    std::vector<int> codes;
    for (int k = 1;; ++k) {
      qrtools::ZothHost host;
      qrtools::ResetZothAlloc(k);
      const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host);
      EXPECT_EQ(qrtools::ZothAllocState().live, 0) << k;
      EXPECT_EQ(host.resources.outstanding, 0) << k;
      if (qrtools::ZothAllocState().failed == 0) break;
      const int code = run.startJob != 0 ? run.startJob : run.startPage != 0 ? run.startPage : run.draw;
      EXPECT_GT(code, 0) << k;
      codes.push_back(code);
      ASSERT_LT(k, 1000);
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 44), layered ? 0 : 1);
  }
  qrtools::ResetZothAlloc();
}

}  // namespace
