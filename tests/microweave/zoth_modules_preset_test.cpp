// The ring buffer, the command writer and the pass masks built from the
// blocks the model resource reader makes of every writer preset.
#include <gtest/gtest.h>

#include "microweave/zoth_buffering.h"
#include "microweave/zoth_escpcommand.h"
#include "microweave/zoth_mask.h"
#include "tests/microweave/zoth_resource_fixture.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothPreset;

class PresetModulesTest : public zoth_test::ResourceFixture {};

bool UseAll(void*, int) { return true; }
int NoTransition(void*) { return 0; }

TEST_F(PresetModulesTest, EveryPresetBuildsTheThreeModules) {
  for (ZothPreset preset : qrtools::kAllZothPresets) {
    SCOPED_TRACE(qrtools::ZothPresetName(preset));
    const qrtools::ZothModelDesc model = MakeZothPreset(preset);
    ASSERT_EQ(BuildModel(model), 0);
    RSC_ICMData* icm = nullptr;
    RSC_GetICMResourceData(reader_, &icm);
    const int planes = icm->colorCount;

    RBM_RasterBuffer* ring = nullptr;
    std::int32_t slot = 0;
    ASSERT_EQ(RBM_Constructor(&ring, 8, static_cast<std::int16_t>(planes), 1,
                              static_cast<std::int32_t>(icm->ringRasters), reader_, &slot,
                              &host_.callbacks),
              0);
    // 2 bits, R = dot count / repeat divisor (O, or 1 below O = 2 for the
    // work-mask preset): A = 4 R, S = (8 + R - 2 + 4 R) / R + 2.
    const int R = RBM_GetRepeatNum(ring);
    EXPECT_EQ(R, model.modes[0].dotCount / model.modes[0].repeatDivisor);
    EXPECT_EQ(slot, (8 + R - 2 + 4 * R) / R + 2);
    std::int32_t remainder = -1;
    ASSERT_EQ(RBM_StartPage(ring, 3, 0, 0, 0, 0, &remainder), 0);
    EXPECT_EQ(remainder, 3);  // 3 dots inside the first byte

    QRC_Writer* writer = nullptr;
    ASSERT_EQ(QRC_Constructor(&writer, &host_.callbacks, reader_, slot, 4), 0);
    EXPECT_EQ(writer->encoder, &QRC_RunLengthEncoding_Plus);  // threshold 1

    PMM_MaskJob job{};
    job.icm = icm;
    job.planes = static_cast<std::int16_t>(planes);
    job.heads = static_cast<std::int16_t>(icm->useHead.count);
    PMM_Schedule schedule{};
    schedule.usesPOLIndex = UseAll;
    schedule.ftransPassCount = NoTransition;
    ASSERT_EQ(PMM_Alloc_POLMaskWork(&job.pol, icm->polKindCount, icm->polKinds, icm->overlapCount,
                                    &host_.callbacks),
              0);
    ASSERT_EQ(PMM_Alloc_POLMaskPattern(&job, &schedule, &host_.callbacks), 0);
    for (int i = 0; i < job.pol.setCount; ++i) {
      if (job.pol.sets[i].kindIndex >= 0 && job.pol.sets[i].pattern != nullptr) {
        EXPECT_GT(job.pol.sets[i].rowCount, 0);
      }
    }
    PMM_Free_POLMask(&job, &host_.callbacks);
    QRC_Destructor(writer);
    RBM_Destructor(ring);
  }
}

TEST_F(PresetModulesTest, PageInitialisingBytesOfThePreset) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kSinglePass)), 0);
  QRC_Writer* writer = nullptr;
  ASSERT_EQ(QRC_Constructor(&writer, &host_.callbacks, reader_, 16, 2), 0);
  QRC_StartPage(writer, 0);
  ASSERT_EQ(QRC_SendInitializeCommand(writer, 0, 0), 0);
  // Base 1440 = A0 05; both divisors 720 (the preset's 720-dpi nozzles and
  // dots): 1440 / 720 = 2 for v and h; method 0x11 as four bytes; payload
  // 00 03 10 (length + 1 = 4); dot size 10.
  const std::vector<std::uint8_t> want = {
      0x1B, 0x28, 0x44, 0x04, 0x00, 0xA0, 0x05, 0x02, 0x02,
      0x1B, 0x28, 0x6D, 0x04, 0x00, 0x11, 0x00, 0x00, 0x00,
      0x1B, 0x28, 0x66, 0x04, 0x00, 0x01, 0x00, 0x03, 0x10,
      0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10};
  EXPECT_EQ(host_.send.bytes, want);
  QRC_Destructor(writer);
}

}  // namespace
