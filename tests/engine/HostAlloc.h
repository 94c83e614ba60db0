// Host allocation callbacks for engine tests: calloc-style with a counter of
// live blocks and an optional failure after a number of successful calls.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/HVN8MemMgr.h"

namespace hvn_test {

struct HostAllocState {
  int live = 0;
  int failAfter = -1;  // calls that succeed before every later call fails; -1 never
  int calls = 0;
};

inline HostAllocState& HostState() {
  static thread_local HostAllocState state;
  return state;
}

inline void* HostCalloc(unsigned int count, unsigned int size) {
  HostAllocState& s = HostState();
  if (count == 0 || size == 0) return nullptr;
  if (s.failAfter >= 0 && s.calls >= s.failAfter) return nullptr;
  ++s.calls;
  void* p = std::calloc(count, size);
  if (p != nullptr) ++s.live;
  return p;
}

inline void HostFree(void* p) {
  if (p == nullptr) return;
  --HostState().live;
  std::free(p);
}

inline void ResetHost() { HostState() = HostAllocState{}; }

// Fixture base: a memory manager over the counting host allocator, deleted
// after the test, which must leave no host block alive. A test that deletes
// the manager itself sets mgr to null.
template <class Base = ::testing::Test>
class EngineMemFixture : public Base {
 protected:
  void SetUp() override {
    ResetHost();
    mgr = HVNCreateMemMgr(HostCalloc, HostFree);
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    if (mgr != nullptr) {
      EXPECT_EQ(HVNDeleteMemMgr(mgr), 0);
    }
    EXPECT_EQ(HostState().live, 0);
  }
  HVNMemMgr* mgr = nullptr;
};

}  // namespace hvn_test
