// The seeds of the kernel comparison come from the model's copy of the
// engine's position hash; this checks the copy against the engine's.
#include <gtest/gtest.h>

#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"
#include "engine/HostAlloc.h"
#include "engine/ref3d/ref3d_model.h"

namespace {

TEST(Ref3dSeeds, ModelHashMatchesEngineHash) {
  hvn_test::ResetHost();
  HVNMemMgr* mgr = HVNCreateMemMgr(hvn_test::HostCalloc, hvn_test::HostFree);
  ASSERT_NE(mgr, nullptr);
  HVNRandNum* state = HVNCreateRandNum(mgr);
  ASSERT_NE(state, nullptr);
  for (uint32_t a : {0u, 1u, 2u, 3u, 8u, 9u, 26u, 27u, 1000u, 65535u, 0x7FFFFFFFu, 0xFFFFFFFEu,
                     0xFFFFFFFFu}) {
    EXPECT_EQ(HVNGetRandNum(state, a), ref3d::PositionHash(a)) << a;
  }
  for (uint32_t a = 0; a < 5000; a += 7) {
    ASSERT_EQ(HVNGetRandNum(state, a), ref3d::PositionHash(a)) << a;
  }
  EXPECT_EQ(HVNDeleteMemMgr(mgr), 0);
}

}  // namespace
