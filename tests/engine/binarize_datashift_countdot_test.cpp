// Data-shift default answers and the dot counter.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/HVN8CountDot.h"
#include "engine/HVN8DataShift.h"
#include "engine/HVN8ErrorCode.h"
#include "tests/engine/HostAlloc.h"

namespace {

// Each test gets a fresh memory manager built on the host allocators and starts with the error
// info cleared. TearDown deletes the manager and clears the error again, so a code recorded in one
// test cannot show up in the next.
class DataShiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvn_test::ResetHost();
    mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
    ASSERT_NE(mgr, nullptr);
    HVNSetErrorInfo(0);
  }
  void TearDown() override {
    HVNDeleteMemMgr(mgr);
    HVNSetErrorInfo(0);
  }
  HVNMemMgr* mgr = nullptr;
};

TEST_F(DataShiftTest, DefaultAnswers) {
  HVNDataShiftObj* d = HVNCreateDataShift(nullptr, nullptr, mgr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(HVNIsDataShiftCorrection(d), 0);
  // With no table given, both a low and a high line for two colours report one head. Slot 0 holds
  // the line itself at rate 255, and slot 1 is empty (nozzle -1, rate 0).
  for (int line : {0, 100000}) {
    for (int colour : {0, 11}) {
      EXPECT_EQ(HVNDataShiftGetCorrection(d, line), 0);
      EXPECT_EQ(HVNGetUseHeadNum(d, line, colour), 1);
      EXPECT_EQ(HVNGetUseNozzleNumber(d, line, colour, 0), line);
      EXPECT_EQ(HVNGetUseSmlRate(d, line, colour, 0), 255);
      EXPECT_EQ(HVNGetUseNozzleNumber(d, line, colour, 1), -1);
      EXPECT_EQ(HVNGetUseSmlRate(d, line, colour, 1), 0);
    }
  }
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(DataShiftTest, LineOutOfRange) {
  HVNDataShiftObj* d = HVNCreateDataShift(nullptr, nullptr, mgr);
  ASSERT_NE(d, nullptr);
  // A negative line makes GetCorrection return 1 without recording anything. The per-head getters
  // return their empty answers and record 10105, so the error is reset between them to check each
  // one on its own.
  EXPECT_EQ(HVNDataShiftGetCorrection(d, -1), 1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);  // the guard records nothing
  EXPECT_EQ(HVNGetUseHeadNum(d, -1, 0), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 10105);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetUseNozzleNumber(d, -1, 0, 0), -1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 10105);
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetUseSmlRate(d, -5, 0, 0), 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 10105);
}

TEST_F(DataShiftTest, Requests) {
  HVNDataShiftObj* d = HVNCreateDataShift(nullptr, nullptr, mgr);
  ASSERT_NE(d, nullptr);
  // {1, 0} is accepted (returns 0) and leaves no correction. {1, 1} is refused (returns 1), the
  // object still answers one head, and creating with it yields nullptr.
  const std::int32_t keep[2] = {1, 0};
  const std::int32_t refuse[2] = {1, 1};
  EXPECT_EQ(HVNSetDataShiftDataShift(d, keep, nullptr), 0);
  EXPECT_EQ(HVNIsDataShiftCorrection(d), 0);
  EXPECT_EQ(HVNSetDataShiftDataShift(d, refuse, nullptr), 1);
  EXPECT_EQ(HVNGetUseHeadNum(d, 3, 0), 1);
  EXPECT_EQ(HVNSetDataShiftDataShift(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(HVNCreateDataShift(refuse, nullptr, mgr), nullptr);
  // A changed default entry reads as a correction; an unused head 0 gives no heads.
  d->defaultEntry[0] = 0xFF;
  d->defaultEntry[1] = 0xFF;
  EXPECT_EQ(HVNIsDataShiftCorrection(d), 1);
  EXPECT_EQ(HVNGetUseHeadNum(d, 0, 0), 0);
  d->defaultEntry[0] = 7;
  d->defaultEntry[1] = 0;
  d->defaultEntry[2] = 9;
  d->defaultEntry[3] = 0;
  EXPECT_EQ(HVNGetUseHeadNum(d, 0, 0), 2);
  EXPECT_EQ(HVNGetUseSmlRate(d, 4, 0, 1), 0);
  // Missing object.
  EXPECT_EQ(HVNDataShiftGetCorrection(nullptr, 0), 1);
  EXPECT_EQ(HVNGetUseHeadNum(nullptr, 0, 0), 0);
  EXPECT_EQ(HVNGetUseNozzleNumber(nullptr, 0, 0, 0), -1);
  // A null object gives -1 here, kept apart from the 0 and 1 answers.
  EXPECT_EQ(HVNIsDataShiftCorrection(nullptr), -1);
}

TEST_F(DataShiftTest, DotCounterCarriesAndChecksIndex) {
  HVNCountDotObj* c = HVNCreateCountDot(mgr);
  ASSERT_NE(c, nullptr);
  // Adding 4294967295 twice gives 8589934590, which is high word 1 and low word 4294967294. Slot 5
  // gets 5 + 5 = 10.
  const DWORD big[6] = {4294967295u, 1, 2, 3, 4, 5};
  ASSERT_EQ(HVNAddDotCounter(c, big, 4), 0);
  ASSERT_EQ(HVNAddDotCounter(c, big, 4), 0);
  std::uint64_t out[6];
  ASSERT_EQ(HVNGetDotCounter(c, out, 4), 0);
  EXPECT_EQ(out[0] >> 32, 1u);
  EXPECT_EQ(out[0] & 0xFFFFFFFFu, 4294967294u);
  EXPECT_EQ(out[5], 10u);
  // Indexes 12 and -1 and a null array are refused with 1.
  EXPECT_EQ(HVNAddDotCounter(c, big, 12), 1);
  EXPECT_EQ(HVNAddDotCounter(c, big, -1), 1);
  EXPECT_EQ(HVNAddDotCounter(c, nullptr, 0), 1);
  EXPECT_EQ(HVNGetDotCounter(c, out, 12), 1);
  EXPECT_EQ(HVNGetDotCounter(c, nullptr, 0), 1);
  // Index 11 is accepted but was never added to, so it reads all zeros.
  ASSERT_EQ(HVNGetDotCounter(c, out, 11), 0);
  for (std::uint64_t v : out) EXPECT_EQ(v, 0u);
  // Clearing resets index 4 as well, so its earlier sums read back as zero.
  EXPECT_EQ(HVNClearDotCounter(c), 0);
  ASSERT_EQ(HVNGetDotCounter(c, out, 4), 0);
  for (std::uint64_t v : out) EXPECT_EQ(v, 0u);
  EXPECT_EQ(HVNClearDotCounter(nullptr), 1);
}

}  // namespace
