// Whole jobs through the engine's entry points: every input dot printed once.
#include <gtest/gtest.h>

#include "tests/microweave/zoth_job_support.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothPreset;
using zoth_test::JobOptions;

class ZothJobTest : public ::testing::Test {
 protected:
  void SetUp() override { qrtools::ResetZothAlloc(); }
  void TearDown() override {
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "blocks left allocated";
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
  qrtools::ZothHost host_;
};

TEST_F(ZothJobTest, SinglePassPrintsEveryDotOnce) {
  const qrtools::ZothModelDesc model = zoth_test::JobModel(ZothPreset::kSinglePass);
  const zoth_test::PageImage page = zoth_test::MakePage(4, 140, 5, 2, 7);
  JobOptions o;
  const zoth_test::JobRun run = zoth_test::RunJob(model, page, o, host_);
  zoth_test::ExpectEveryDotOnce(model, page, o, run);
}

}  // namespace
