// Simple transform path: the transform resource, the alignment figures, the
// band output byte for byte, the run-length decision, the state and value
// codes, and a whole job through the engine's entry points decoded back.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "microweave/zoth_api.h"
#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_transform.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"
#include "tools/lib/zoth_transform_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    desc_.inks = {{5, 0x02}, {6, 0x01}};
  }
  void TearDown() override {
    if (in_ != nullptr) STM_EndJob(in_);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
  int Build(std::int32_t bytesPerLine, std::int16_t planes, std::uint32_t flags = 0) {
    host_.resources.resources[STR_RESOURCE_ID] = qrtools::WriteTransformResource(desc_);
    sizes_ = {bytesPerLine, 100, planes};
    option_ = {0, shifts_, flags};
    return STM_Constructor(&in_, &ids_, &sizes_, &option_, &value_, &host_.callbacks);
  }
  void Set(int id, std::uint32_t v) { ASSERT_EQ(STM_SetValue(in_, id, &v), 0); }
  int Draw(std::int32_t first, const Bytes& planes, std::int16_t count = 1) {
    lines_[0] = lines_[1] = const_cast<std::uint8_t*>(planes.data());
    ICM_RasterRecord r{lines_, static_cast<std::uint32_t>(sizes_.bytes_per_line), first, count, 0};
    return STM_DrawRasterData(in_, &r);
  }
  Bytes Sent() {
    Bytes b = host_.send.bytes;
    host_.send.bytes.clear();
    return b;
  }

  qrtools::ZothHost host_;
  qrtools::TransformResourceDesc desc_;
  RSC_IDENTIFIER ids_{3, 0};
  ZOTHS_PRINTDATA_INFO sizes_{};
  signed char shifts_[32] = {};
  ZOTHS_OPTION option_{};
  ZOTHS_VALUE value_{7, 7};
  STM_INSTANCE* in_ = nullptr;
  unsigned char* lines_[2] = {};
  signed char colors_[32] = {5, 6};
};

TEST_F(TransformTest, ResourceFieldsAndInkCodes) {
  desc_.lineNum = 9;
  desc_.rle = -2;
  ASSERT_EQ(Build(4, 2), 0);
  EXPECT_EQ(value_.value1, 0);
  EXPECT_EQ(value_.value2, 0);
  EXPECT_EQ(STR_GetLineNum(in_->transformRsc), 9u);
  EXPECT_EQ(STR_GetRle(in_->transformRsc), -2);
  const STR_INK_INFO* ink = STR_GetHVNInkInfo(in_->transformRsc);
  ASSERT_EQ(ink->inkCount, 2);
  EXPECT_EQ(ink->escpCodes[1], 0x01);
  EXPECT_EQ(STR_CheckHVNInkCodeExist(in_->transformRsc, 6), 0);
  EXPECT_EQ(STR_CheckHVNInkCodeExist(in_->transformRsc, 7), STR_ERR_NO_INK);
  EXPECT_EQ(in_->escForm, 1);
  // The resource was asked through the second context and handed back.
  EXPECT_EQ(host_.resources.gets, std::vector<int>{STR_RESOURCE_ID});
}

TEST_F(TransformTest, DamagedResourcesAndJobsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(TransformTest*, Bytes*)> change;
    int code;
  };
  const Case cases[] = {
      {"version 2", [](TransformTest*, Bytes* b) { (*b)[0] = 2; }, STR_ERR_VERSION},
      {"truncated table", [](TransformTest*, Bytes* b) { b->pop_back(); }, STR_ERR_MISSING},
      {"header only", [](TransformTest*, Bytes* b) { b->resize(6); }, STR_ERR_MISSING},
      {"no lines per band", [](TransformTest*, Bytes* b) { (*b)[5] = 0; }, STR_ERR_MISSING},
  };
  for (const Case& c : cases) {
    Bytes bytes = qrtools::WriteTransformResource(desc_);
    c.change(this, &bytes);
    host_.resources.resources[STR_RESOURCE_ID] = bytes;
    sizes_ = {4, 100, 2};
    option_ = {0, shifts_, 0};
    EXPECT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &option_, &value_, &host_.callbacks), c.code) << c.what;
    EXPECT_EQ(host_.resources.outstanding, 0) << c.what;
  }
  host_.resources.resources.clear();
  sizes_ = {4, 100, 2};
  EXPECT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &option_, &value_, &host_.callbacks), STR_ERR_MISSING);
  // Job records.
  host_.resources.resources[STR_RESOURCE_ID] = qrtools::WriteTransformResource(desc_);
  ZOTHS_OPTION noShift{0, nullptr, 0};
  EXPECT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &noShift, &value_, &host_.callbacks), STM_ERR_NULL_JOB);
  struct JobCase {
    ZOTHS_PRINTDATA_INFO sizes;
    std::int16_t value;
    std::uint32_t paper;
    int shiftPlane;
  };
  const JobCase jobs[] = {{{0, 100, 2}, 0, 0, -1},  {{4, 0, 2}, 0, 0, -1},  {{4, 100, 33}, 0, 0, -1},
                          {{4, 100, 2}, 1, 0, -1},  {{4, 100, 2}, 0, 1, -1}, {{4, 100, 2}, 0, 0, 1}};
  for (const JobCase& j : jobs) {
    signed char shifts[32] = {};
    if (j.shiftPlane >= 0) shifts[j.shiftPlane] = 1;
    ZOTHS_OPTION o{j.value, shifts, 0};
    RSC_IDENTIFIER ids{3, j.paper};
    EXPECT_EQ(STM_Constructor(&in_, &ids, &j.sizes, &o, &value_, &host_.callbacks), STM_ERR_JOB);
  }
  // A shift on a plane the job does not have is not looked at.
  signed char shifts[32] = {};
  shifts[2] = 4;
  ZOTHS_OPTION o{0, shifts, 0};
  ASSERT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &o, &value_, &host_.callbacks), 0);
}

TEST_F(TransformTest, EveryAllocationFailureIsReportedAndCleansUp) {
  host_.resources.resources[STR_RESOURCE_ID] = qrtools::WriteTransformResource(desc_);
  sizes_ = {4, 100, 2};
  option_ = {0, shifts_, 0};
  // instance, resource record, data, two code lists, writer, its ESC block,
  // colours, edge pointers (2), edges (4), line mask.
  const int expected[] = {STM_ERR_MEMORY, STR_ERR_MEMORY, STR_ERR_MEMORY, STR_ERR_MEMORY, STR_ERR_MEMORY,
                          QRC_ERR_MEMORY, QRC_ERR_MEMORY, STM_ERR_COLOR_MEMORY, STM_ERR_EDGE_MEMORY,
                          STM_ERR_EDGE_MEMORY, STM_ERR_EDGE_MEMORY, STM_ERR_EDGE_MEMORY,
                          STM_ERR_EDGE_MEMORY, STM_ERR_EDGE_MEMORY, STM_ERR_MASK_MEMORY};
  for (int k = 1; k <= static_cast<int>(std::size(expected)); ++k) {
    qrtools::ResetZothAlloc(k);
    EXPECT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &option_, &value_, &host_.callbacks), expected[k - 1])
        << "allocation " << k;
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "allocation " << k;
  }
  qrtools::ResetZothAlloc();
  ASSERT_EQ(STM_Constructor(&in_, &ids_, &sizes_, &option_, &value_, &host_.callbacks), 0);
}

TEST_F(TransformTest, LeftOffsetSplitsIntoUnitsBytesAndBits) {
  // Bit length 2: unitBytes = 2 x 2 = 4; unitDots = 4 x 8 / 2 = 16;
  // leftBase = 16 x (13 / 16) = 0; remainder 13 dots at 4 dots per byte:
  // leftBytes = 13 / 4 = 3, leftBits = 2 x (13 mod 4) = 2.
  ASSERT_EQ(Build(4, 1), 0);
  Set(2, 2);
  ASSERT_EQ(STM_StartPage(in_, 13, colors_), 0);
  EXPECT_EQ(in_->unitBytes, 4);
  EXPECT_EQ(in_->unitDots, 16);
  EXPECT_EQ(in_->leftBase, 0);
  EXPECT_EQ(in_->leftBytes, 3);
  EXPECT_EQ(in_->leftBits, 2);
  EXPECT_EQ(in_->stride, 4 + 4 + 1);
  ASSERT_EQ(STM_EndPage(in_), 0);
  // Next page at 37 dots: leftBase 32, remainder 5: 1 byte and 2 bits.
  ASSERT_EQ(STM_StartPage(in_, 37, colors_), 0);
  EXPECT_EQ(in_->leftBase, 32);
  EXPECT_EQ(in_->leftBytes, 1);
  EXPECT_EQ(in_->leftBits, 2);
  ASSERT_EQ(STM_EndPage(in_), 0);
}

TEST_F(TransformTest, ShiftedLineGoesOutAsOneRawBlock) {
  // One plane of one byte E7 (dots 3 2 1 3 at 2 bits), left offset 13,
  // one line per band, no run-length coding, 9-byte form.
  desc_.lineNum = 1;
  desc_.rle = 0;
  ASSERT_EQ(Build(1, 1), 0);
  Set(2, 2);
  const std::uint8_t form = 0;
  ASSERT_EQ(STM_SetValue(in_, 100, &form), 0);
  ASSERT_EQ(STM_StartPage(in_, 13, colors_), 0);
  ASSERT_EQ(Draw(0, {0xE7}), 0);
  // Band line (stride 1 + 4 + 1 = 6) from leftEdge 3: E7 >> 2 = 39, carry
  // E7 << 6 = C0: 00 00 00 39 C0 00; right margin 1; x = (3 / 4) x 4 = 0,
  // so ESC ( $ 0 sends nothing and the feed to raster 0 is none; w = 6 - 0
  // - 1 = 5. ESC i: colour 02, k 0, bits 2, n 5, m 1; the 5 bytes; CR.
  const Bytes expected = {0x1B, 0x69, 0x02, 0x00, 0x02, 0x05, 0x00, 0x01, 0x00,
                          0x00, 0x00, 0x00, 0x39, 0xC0, 0x0D};
  EXPECT_EQ(Sent(), expected);
  ASSERT_EQ(STM_EndPage(in_), 0);
  EXPECT_TRUE(Sent().empty());  // the page ended on a band boundary
}

TEST_F(TransformTest, RunLengthDecisionPerPlaneAndBand) {
  // Threshold 3, one line per band, bit length 1, left offset 0: unitBytes
  // 1, stride 8 + 1 + 1 = 10, every line ends in two zero bytes (right 2),
  // x = 0, w = 8.
  desc_.lineNum = 1;
  desc_.rle = 3;
  ASSERT_EQ(Build(8, 1), 0);
  Set(2, 1);
  ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
  // Eight FF: one run of 8 = F9 FF (2 bytes <= 8 raw): coded, 14-byte form
  // with k 5, n 8, m 1, count byte 0, size 2.
  ASSERT_EQ(Draw(0, Bytes(8, 0xFF)), 0);
  const Bytes coded = {0x1B, 0x69, 0x02, 0x05, 0x01, 0x08, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                       0xF9, 0xFF, 0x0D};
  EXPECT_EQ(Sent(), coded);
  // 01..08: one literal block of 8 = 9 bytes > 8: raw, k 4, size 8; the
  // band starts with the feed of one raster.
  ASSERT_EQ(Draw(1, {1, 2, 3, 4, 5, 6, 7, 8}), 0);
  const Bytes raw = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,  // ESC ( v 1
                     0x1B, 0x69, 0x02, 0x04, 0x01, 0x08, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
                     1, 2, 3, 4, 5, 6, 7, 8, 0x0D};
  EXPECT_EQ(Sent(), raw);
  ASSERT_EQ(STM_EndPage(in_), 0);
}

TEST_F(TransformTest, PartialBandAndGapsAndAbsentPlanes) {
  // Two lines per band, two planes, bit length 1: stride 2 + 1 + 1 = 4.
  desc_.lineNum = 2;
  desc_.rle = 0;
  ASSERT_EQ(Build(2, 2), 0);
  Set(2, 1);
  ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
  // Raster 0: plane 0 = 00 81, plane 1 blank. Raster 1 jumps to 4: the
  // band of rasters 0-1 goes out (plane 0 only), the band 2-3 stays blank
  // and sends nothing.
  ASSERT_EQ(Draw(0, {0x00, 0x81, 0x00, 0x00}), 0);
  ASSERT_EQ(Draw(4, {0x00, 0x00, 0x40, 0x00}), 0);
  // Band 0: plane 0 line 0 from leftEdge 1 (right margin 2), line 1 absent:
  // x = 1 -> ESC ( $ 8; w = 4 - 1 - 2 = 1; ESC i 02 04 01 n 1 m 2, count 0,
  // size 2; 81, then the null raster's 00; CR.
  const Bytes band0 = {0x1B, 0x28, 0x24, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00,
                       0x1B, 0x69, 0x02, 0x04, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                       0x81, 0x00, 0x0D};
  EXPECT_EQ(Sent(), band0);
  // Page end: the partial band of raster 4 (a = 1) for plane 1 (colour 01):
  // feed 4 rasters from 0, x = 0 (no ESC ( $); the band line 40 00 00 00
  // has right margin 3, so w = 4 - 0 - 3 = 1.
  ASSERT_EQ(STM_EndPage(in_), 0);
  const Bytes band2 = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00,
                       0x1B, 0x69, 0x01, 0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                       0x40, 0x0D};
  EXPECT_EQ(Sent(), band2);
}

TEST_F(TransformTest, StateAndRecordCodes) {
  ASSERT_EQ(Build(2, 2), 0);
  EXPECT_EQ(STM_EndPage(in_), STM_ERR_STATE_END);  // state 1 -> 4
  EXPECT_EQ(in_->state, 4);
  STM_EndJob(in_);
  in_ = nullptr;

  ASSERT_EQ(Build(2, 2), 0);
  EXPECT_EQ(STM_StartPage(in_, 0, colors_), STM_ERR_PAGE_ARGS);  // no bit length
  STM_EndJob(in_);
  in_ = nullptr;

  ASSERT_EQ(Build(2, 2), 0);
  std::uint32_t bad = 3;
  EXPECT_EQ(STM_SetValue(in_, 2, &bad), STM_ERR_BIT_LENGTH);
  const std::uint8_t form = 2;
  EXPECT_EQ(STM_SetValue(in_, 100, &form), STM_ERR_ESC_FORM);
  std::uint32_t zero = 0;
  EXPECT_EQ(STM_SetValue(in_, 0, &zero), ICM_ERR_RASTER_UNIT);
  Set(2, 1);
  EXPECT_EQ(STM_StartPage(in_, -1, colors_), STM_ERR_PAGE_ARGS);
  STM_EndJob(in_);
  in_ = nullptr;

  ASSERT_EQ(Build(2, 2), 0);
  Set(2, 1);
  signed char unknown[32] = {5, 9};
  EXPECT_EQ(STM_StartPage(in_, 0, unknown), STM_ERR_INK);
  STM_EndJob(in_);
  in_ = nullptr;

  desc_.inks = {{5, 2}};
  ASSERT_EQ(Build(2, 2), 0);  // two planes, one ink
  Set(2, 1);
  EXPECT_EQ(STM_StartPage(in_, 0, colors_), STM_ERR_INK);
  STM_EndJob(in_);
  in_ = nullptr;
  desc_.inks = {{5, 0x02}, {6, 0x01}};

  ASSERT_EQ(Build(2, 2), 0);
  Set(2, 1);
  EXPECT_EQ(Draw(0, {1, 0, 0, 0}), STM_ERR_STATE_DRAW);  // no page
  EXPECT_EQ(in_->state, 3);
  EXPECT_EQ(STM_StartPage(in_, 0, colors_), STM_ERR_STATE_START);
  STM_EndJob(in_);
  in_ = nullptr;

  // Raster records: each refusal leaves the page in state 3, which the page
  // end turns into 4 without error.
  struct RecordCase {
    const char* what;
    std::int32_t first;
    std::int16_t count;
    std::uint32_t bytes;
    bool nullPlanes;
    int code;
  };
  const RecordCase records[] = {
      {"count 3", 2, 3, 2, false, STM_ERR_RASTER},
      {"negative first", -1, 1, 2, false, STM_ERR_RASTER},
      {"before the current raster", 1, 1, 2, false, STM_ERR_RASTER},
      {"narrower than the job", 2, 1, 1, false, STM_ERR_RASTER},
      {"past the page", 99, 2, 2, false, STM_ERR_RASTER},
      {"null planes", 2, 1, 2, true, STM_ERR_RASTER},
  };
  for (const RecordCase& c : records) {
    ASSERT_EQ(Build(2, 2), 0);
    Set(2, 1);
    ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
    ASSERT_EQ(Draw(0, {1, 0, 0, 0}, 2), 0);  // rasters 0 and 1
    Bytes line = {1, 0, 0, 0};
    lines_[0] = lines_[1] = line.data();
    ICM_RasterRecord r{c.nullPlanes ? nullptr : lines_, c.bytes, c.first, c.count, 0};
    EXPECT_EQ(STM_DrawRasterData(in_, &r), c.code) << c.what;
    EXPECT_EQ(in_->state, 3) << c.what;
    EXPECT_EQ(STM_EndPage(in_), 0) << c.what;
    EXPECT_EQ(in_->state, 4) << c.what;
    STM_EndJob(in_);
    in_ = nullptr;
  }
  ASSERT_EQ(Build(2, 2), 0);
  Set(2, 1);
  ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
  EXPECT_EQ(STM_DrawRasterData(in_, nullptr), STM_ERR_NULL_RASTER);
  // Abort in state 3 releases nothing; the job end does.
  STM_AbortJob(in_);
  EXPECT_NE(qrtools::ZothAllocState().live, 0);
}

TEST_F(TransformTest, AbortAndJobEndReleaseInEveryState) {
  // Abort in state 1 and inside a page destroys the instance.
  for (int inPage = 0; inPage < 2; ++inPage) {
    ASSERT_EQ(Build(2, 2), 0);
    Set(2, 1);
    if (inPage != 0) {
      ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
    }
    STM_AbortJob(in_);
    in_ = nullptr;
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << inPage;
  }
  // The job end inside a page (rasters pending) ends the page first and
  // releases everything without sending the pending band.
  ASSERT_EQ(Build(2, 2), 0);
  Set(2, 1);
  ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
  ASSERT_EQ(Draw(0, {1, 0, 0, 0}), 0);
  STM_EndJob(in_);
  in_ = nullptr;
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  EXPECT_TRUE(host_.send.bytes.empty());
}

TEST_F(TransformTest, ValueQueriesWithoutTheModelResource) {
  ASSERT_EQ(Build(2, 2), 0);
  std::int32_t v[3] = {};
  STM_BRS_JOB job{};
  ZOTHS_USE_HEAD* use = nullptr;
  EXPECT_EQ(STM_GetValue(in_, 0, &job), STM_ERR_NEEDS_QUERY);
  EXPECT_EQ(STM_GetValue(in_, 8, &use), STM_ERR_NO_USE_HEAD);
  EXPECT_EQ(STM_GetValue(in_, 6, v), ICM_ERR_STATE_GET);  // not in a page
  EXPECT_EQ(STM_GetValue(in_, 42, v), ICM_ERR_GET);
  Set(2, 1);
  ASSERT_EQ(STM_StartPage(in_, 0, colors_), 0);
  EXPECT_EQ(STM_GetValue(in_, 1, v), STM_ERR_NEEDS_QUERY);
  EXPECT_EQ(STM_GetValue(in_, 6, v), STM_ERR_NEEDS_QUERY);
  ZOTHS_SWITCHING_POSITION sw{};
  EXPECT_EQ(STM_GetValue(in_, 7, &sw), STM_ERR_NEEDS_QUERY);
  Set(1, 50);  // page length, before any band
  EXPECT_EQ(in_->pageLength, 50);
  ASSERT_EQ(STM_EndPage(in_), 0);
}

TEST_F(TransformTest, LayerInkCodes) {
  // Resource codes 05, 45, 85 and C5 (ink 5 in layers 0, 2, 1, 3).
  desc_.inks = {{5, 2}, {6, 1}, {0x45, 2}, {0x85, 2}, {0xC5, 2}};
  ASSERT_EQ(Build(2, 2), 0);
  const std::uint8_t input[2] = {5, 6};
  std::uint8_t output[8] = {};
  STM_LAYERS_INKCODE r{4, 1, input, 4, output};
  ASSERT_EQ(STM_GetValue(in_, 100, &r), 0);
  // Layer bits 00, 80, 40, C0 OR'ed onto the input code.
  EXPECT_EQ(Bytes(output, output + 4), (Bytes{0x05, 0x85, 0x45, 0xC5}));
  struct Case {
    STM_LAYERS_INKCODE r;
    int code;
  };
  const std::uint8_t high[1] = {0x25};
  const Case cases[] = {
      {{0, 1, input, 0, output}, STM_ERR_LAYERS},
      {{5, 1, input, 5, output}, STM_ERR_LAYERS},
      {{2, 0, input, 0, output}, STM_ERR_LAYER_COUNTS},
      {{2, 2, input, 3, output}, STM_ERR_LAYER_COUNTS},
      {{2, 1, nullptr, 2, output}, STM_ERR_LAYER_POINTERS},
      {{2, 1, input, 2, nullptr}, STM_ERR_LAYER_POINTERS},
      {{1, 1, high, 1, output}, STM_ERR_LAYER_CODE},
      {{2, 2, input, 4, output}, STR_ERR_NO_INK},  // 0x86 is not a resource code
  };
  for (const Case& c : cases) {
    STM_LAYERS_INKCODE q = c.r;
    EXPECT_EQ(STM_GetValue(in_, 100, &q), c.code);
  }
}

// A whole job through the engine's entry points with option flag bit 3: two
// planes at 2 bits, left offset 13, four lines per band, run-length
// threshold 3; the stream decodes back to the image, shifted by 13 dots.
// A platform table without the sized getter (slots 14 to 17 empty) prints
// the same bytes: the resource's ink count states its length.
TEST(TransformJob, EntryPointsPrintTheImageAtItsPlace) {
  std::vector<std::uint8_t> streams[2];
  for (int k = 0; k < 4; ++k) {
    std::uint8_t form = static_cast<std::uint8_t>(k % 2);
    const bool sized = k < 2;
    SCOPED_TRACE(testing::Message() << (form == 0 ? "9-byte ESC i" : "14-byte ESC i")
                                    << (sized ? "" : ", plain getter"));
    qrtools::ResetZothAlloc();
    qrtools::ZothHost host;
    if (!sized) host.common.lpGetResourceSized = nullptr;
    qrtools::TransformResourceDesc desc;
    desc.lineNum = 4;
    desc.rle = 3;
    desc.inks = {{5, 0x02}, {6, 0x01}};
    host.resources.resources[STR_RESOURCE_ID] = qrtools::WriteTransformResource(desc);
    constexpr int kBytes = 6;
    constexpr int kRasters = 19;
    ZOTHS_IDENTIFIER id{3, 0, 1, 4, 3};
    ZOTHS_PRINTDATA_INFO data{kBytes, 40, 2};
    signed char shifts[32] = {};
    ZOTHS_OPTION option{0, shifts, ZOTH_OPTION_TRANSFORM};
    ZOTHS_VALUE value{};
    ZOTH_INSTANCE_DEF* instance = nullptr;
    ASSERT_EQ(ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common), 0);
    std::uint32_t bits = 2;
    ASSERT_EQ(ZOTH_SetValue(instance, 2, &bits), 0);
    ASSERT_EQ(ZOTH_SetValue(instance, 100, &form), 0);
    signed char colors[32] = {6, 5};
    ASSERT_EQ(ZOTH_StartPage(instance, 13, colors), 0);
    // Image: raster r, plane p; rasters 5-8 blank (a whole band), 12 absent
    // (a jump), plane 1 blank on odd rasters; run-like and noisy lines.
    std::mt19937 rng(7);
    std::vector<Bytes> image(kRasters, Bytes(2 * kBytes, 0));
    for (int r = 0; r < kRasters; ++r) {
      if ((r >= 4 && r < 8) || r == 12) continue;
      for (int b = 0; b < 2 * kBytes; ++b) {
        if (b >= kBytes && (r & 1) != 0) continue;
        image[r][b] = r % 3 == 0 ? 0xAA : static_cast<std::uint8_t>(rng() & (b % 4 == 0 ? 0x00 : 0xFF));
      }
    }
    for (int r = 0; r < kRasters; ++r) {
      if (r == 12) continue;
      unsigned char* planes[1] = {image[r].data()};
      ZOTHS_RASTERDATA rd{planes, kBytes, 1, r};
      ASSERT_EQ(ZOTH_DrawData(instance, &rd), 0) << r;
    }
    ASSERT_EQ(ZOTH_EndPage(instance), 0);
    ZOTH_EndJob(instance);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);

    qrtools::EscpGeometry geometry;
    geometry.colours = {{0x01, 0, 0, 0}, {0x02, 1, 0, 0}};  // plane 0 = code 6, plane 1 = code 5
    geometry.nozzlePitch = 1;
    geometry.dotStep = 1;
    const qrtools::EscpDecodeResult result =
        qrtools::DecodeEscp(host.send.bytes.data(), host.send.bytes.size(), geometry);
    ASSERT_TRUE(result.ok()) << qrtools::SummarizeEscp(result);
    ASSERT_EQ(result.pages.size(), 1u);
    const qrtools::EscpPage& page = result.pages[0];
    EXPECT_EQ(page.repeated, 0);
    EXPECT_EQ(page.outside, 0);
    long long dots = 0;
    for (int p = 0; p < 2; ++p) {
      ASSERT_LT(p, static_cast<int>(page.planes.size()));
      for (int r = 0; r < kRasters; ++r) {
        for (int d = 0; d < kBytes * 4; ++d) {
          const int v = (image[r][p * kBytes + d / 4] >> (6 - 2 * (d % 4))) & 3;
          dots += v != 0;
          ASSERT_EQ(page.planes[p].at(13 + d, r), v) << "plane " << p << " raster " << r << " dot " << d;
        }
      }
    }
    EXPECT_EQ(page.dots, dots);
    if (sized) {
      streams[form] = host.send.bytes;
    } else {
      EXPECT_TRUE(host.send.bytes == streams[form]);
    }
    EXPECT_EQ(host.resources.outstanding, 0);
  }
}

// Option flag bit 4 adds the model resource and the logic engine: the
// queries answer from them while the bands still go out unwoven.
TEST(TransformJob, ValueQueriesFromTheModelResource) {
  qrtools::ResetZothAlloc();
  {
    qrtools::ZothHost host;
    qrtools::TransformResourceDesc desc;
    desc.inks = {{5, 0x00}, {6, 0x01}};
    host.resources.resources[STR_RESOURCE_ID] = qrtools::WriteTransformResource(desc);
    host.resources.resources[256] = qrtools::WriteZothModel(qrtools::MakeZothPreset(qrtools::ZothPreset::kSinglePass));
    ZOTHS_IDENTIFIER id{0x21, 1, 1, 4, 0x21};
    ZOTHS_PRINTDATA_INFO data{4, 400, 2};
    signed char shifts[32] = {};
    ZOTHS_OPTION option{0, shifts, ZOTH_OPTION_TRANSFORM | ZOTH_OPTION_VALUE_QUERY};
    ZOTHS_VALUE value{};
    ZOTH_INSTANCE_DEF* instance = nullptr;
    ASSERT_EQ(ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common), 0);
    EXPECT_EQ(*reinterpret_cast<std::uint8_t*>(instance), 1);  // the transform path
    ZOTHS_USE_HEAD* use = nullptr;
    const int useRc = ZOTH_GetValue(instance, 8, &use);
    EXPECT_TRUE(useRc == 0 ? use != nullptr && use->count > 0 : useRc == STM_ERR_NO_USE_HEAD);
    std::int32_t minimum = 0;
    EXPECT_EQ(ZOTH_GetValue(instance, 6, &minimum), ICM_ERR_STATE_GET);  // outside a page
    std::uint32_t bits = 1;
    ASSERT_EQ(ZOTH_SetValue(instance, 2, &bits), 0);
    std::uint32_t unit = 4;
    ASSERT_EQ(ZOTH_SetValue(instance, 0, &unit), 0);
    signed char colors[32] = {5, 6};
    ASSERT_EQ(ZOTH_StartPage(instance, 0, colors), 0);
    ASSERT_EQ(ZOTH_GetValue(instance, 6, &minimum), 0);
    ZOTHS_SWITCHING_POSITION sw{};
    const int swRc = ZOTH_GetValue(instance, 7, &sw);
    if (swRc == 0) {
      ASSERT_EQ(sw.count, 2);
      EXPECT_EQ(sw.positions[0] % 4, 0);  // aligned to the raster unit
    }
    if (minimum > 1) {
      std::uint32_t shorter = static_cast<std::uint32_t>(minimum - 1);
      EXPECT_EQ(ZOTH_SetValue(instance, 1, &shorter), ICM_ERR_BELOW_MINIMUM);
    }
    std::uint8_t line[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
    unsigned char* planes[1] = {line};
    ZOTHS_RASTERDATA rd{planes, 4, 1, 0};
    ASSERT_EQ(ZOTH_DrawData(instance, &rd), 0);
    ASSERT_EQ(ZOTH_EndPage(instance), 0);
    ZOTH_EndJob(instance);
    EXPECT_EQ(host.resources.outstanding, 0);
    EXPECT_FALSE(host.send.bytes.empty());
  }
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
}

}  // namespace
