/*
 * Tests the memory manager built on host calloc- and free-style callbacks. It lists its blocks and
 * keeps a running byte total, and refusals are reported as error codes. The same file covers the
 * position-hashed random number object, the process-wide error code store and the byte-order
 * readers. The fixture's host allocator counts live blocks and can be told to fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"
#include "engine/HVN8Utility.h"
#include "tests/engine/HostAlloc.h"

using namespace hvn_test;

namespace {

// The fixture supplies mgr, created on the counting host allocator.
class MemMgrTest : public EngineMemFixture<> {};

TEST_F(MemMgrTest, CreateRefusesMissingCallbacks) {
  EXPECT_EQ(HVNCreateMemMgr(nullptr, HostFree), nullptr);
  EXPECT_EQ(HVNCreateMemMgr(HostCalloc, nullptr), nullptr);
}

TEST_F(MemMgrTest, BlocksAreZeroedListedAndSized) {
  // A manager with no blocks accounts for 12 bytes.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);
  auto* a = static_cast<unsigned char*>(HVNAllocMem(mgr, 100));
  // A zero-byte request still returns a distinct, listed block.
  void* b = HVNAllocMem(mgr, 0);
  auto* c = static_cast<unsigned char*>(HVNAllocMem(mgr, 7));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0);
  // Blocks come back zeroed and 16-byte aligned, and each one adds its size plus a 16-byte header
  // to the total.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(HVNGetMemSize(mgr, a), 100u);
  EXPECT_EQ(HVNGetMemSize(mgr, b), 0u);
  EXPECT_EQ(HVNGetMemSize(mgr, c), 7u);
  // 12 + (100 + 16) + (0 + 16) + (7 + 16)
  EXPECT_EQ(HVNGetAllMemSize(mgr), 167u);
  // Three blocks plus the manager itself are live on the host.
  EXPECT_EQ(HostState().live, 4);

  EXPECT_EQ(HVNFreeMem(mgr, b), 0);
  // 167 - (0 + 16) = 151.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 151u);
  // A freed block is no longer found, so its size reads 0.
  EXPECT_EQ(HVNGetMemSize(mgr, b), 0u);
  EXPECT_EQ(HVNFreeMem(mgr, a), 0);  // head of the list
  EXPECT_EQ(HVNGetMemSize(mgr, c), 7u);
  // 151 - (100 + 16) = 35, and c remains listed.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 35u);
  EXPECT_EQ(HostState().live, 2);
  // The remaining block goes with the manager (checked in TearDown).
}

TEST_F(MemMgrTest, FreeAndQueryRefusals) {
  int foreign = 0;
  void* a = HVNAllocMem(mgr, 8);
  // Freeing null succeeds, even without a manager.
  EXPECT_EQ(HVNFreeMem(nullptr, nullptr), 0);
  EXPECT_EQ(HVNFreeMem(mgr, nullptr), 0);
  // Freeing a real block needs its manager (3101), and a pointer this manager never handed out is
  // refused (3102).
  EXPECT_EQ(HVNFreeMem(nullptr, a), 3101);
  EXPECT_EQ(HVNFreeMem(mgr, &foreign), 3102);
  EXPECT_EQ(HVNGetMemSize(mgr, a), 8u);  // unchanged by the refusals
  EXPECT_EQ(HVNGetMemSize(nullptr, a), 0u);
  EXPECT_EQ(HVNGetMemSize(mgr, &foreign), 0u);
  EXPECT_EQ(HVNGetAllMemSize(nullptr), 0u);
  EXPECT_EQ(HVNDeleteMemMgr(nullptr), 3101);
  EXPECT_EQ(HVNAllocMem(nullptr, 8), nullptr);
}

TEST_F(MemMgrTest, FailedOrOversizedAllocationLeavesListUnchanged) {
  void* a = HVNAllocMem(mgr, 4);
  ASSERT_NE(a, nullptr);
  // Both requests are refused because the size plus the 16-byte header does not fit in 32 bits:
  // max - 15 + 16 is 2^32.
  EXPECT_EQ(HVNAllocMem(mgr, std::numeric_limits<std::uint32_t>::max()), nullptr);
  EXPECT_EQ(HVNAllocMem(mgr, std::numeric_limits<std::uint32_t>::max() - 15), nullptr);
  // Makes the next host allocation fail.
  HostState().failAfter = HostState().calls;
  EXPECT_EQ(HVNAllocMem(mgr, 4), nullptr);
  HostState().failAfter = -1;
  // Only a's 4 + 16 bytes sit above the base, so neither the oversized nor the failed request
  // changed the list.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 12u + 20u);
  EXPECT_NE(HVNAllocMem(mgr, 4), nullptr);
  // Once the failure is lifted, allocation works again and adds another 20.
  EXPECT_EQ(HVNGetAllMemSize(mgr), 12u + 40u);
}

TEST(EngineRand, HashDependsOnPositionOnly) {
  ResetHost();
  HVNMemMgr* mgr = HVNCreateMemMgr(HostCalloc, HostFree);
  HVNRandNum* r = HVNCreateRandNum(mgr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(HVNGetRandNum(r, 0), 0xE82F2E4Fu);
  // Position 1: q3 = 0, q9 = 0, k = 2; s1 = 0x306E5B2A, s2 = 0x748735BE,
  // s0 = 0x80576524, t = 0xD8417564: (0x60DCB654) ^ (0xD8417565) = 0xB89DC331.
  EXPECT_EQ(HVNGetRandNum(r, 1), 0xB89DC331u);
  // After a call, the object's four words hold that call's intermediate values, with s3 holding
  // the result.
  EXPECT_EQ(r->s0, 0x80576524u);
  EXPECT_EQ(r->s1, 0x306E5B2Au);
  EXPECT_EQ(r->s2, 0x748735BEu);
  EXPECT_EQ(r->s3, 0xB89DC331u);
  // Asking for position 0 again repeats the first value, so the stored words do not feed later
  // results.
  EXPECT_EQ(HVNGetRandNum(r, 0), 0xE82F2E4Fu);
  EXPECT_EQ(HVNGetRandNum(nullptr, 0), 0u);
  // Deleting a null object fails with 8101. Deleting the object and then the manager leaves
  // nothing live on the host.
  EXPECT_EQ(HVNDeleteRandNum(nullptr, mgr), 8101);
  EXPECT_EQ(HVNDeleteRandNum(r, mgr), 0);
  EXPECT_EQ(HVNDeleteMemMgr(mgr), 0);
  EXPECT_EQ(HostState().live, 0);
}

TEST(EngineErrorStore, FirstCodeWinsAndZeroClears) {
  // Clears any code left by earlier tests.
  HVNSetErrorInfo(0);
  // The second nonzero code is dropped and the first is kept.
  HVNSetErrorInfo(5);
  HVNSetErrorInfo(7);
  const char* text = nullptr;
  EXPECT_EQ(HVNGetErrorInfo(&text), 5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  HVNSetErrorInfo(0);
  // Zero clears the store, and the text pointer may be null.
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  HVNSetErrorInfo(7);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 7);
  HVNSetErrorInfo(0);
}

TEST(EngineErrorStore, ConcurrentWritersKeepExactlyOneOfTheirCodes) {
  HVNSetErrorInfo(0);
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread spins until go is set, so that all threads write at once.
    threads.emplace_back([t, &go] {
      while (!go.load()) {
      }
      // The first stored code wins, so after all threads finish the store holds one thread's code.
      for (int i = 0; i < 1000; ++i) HVNSetErrorInfo(100 + t);
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  const std::int32_t code = HVNGetErrorInfo(nullptr);
  EXPECT_GE(code, 100);
  EXPECT_LT(code, 100 + kThreads);
  // Clears the store so later tests start empty.
  HVNSetErrorInfo(0);
}

TEST(EngineUtility, ByteOrderReaders) {
  const unsigned char bytes[] = {0x00, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A};
  // The bytes 0xFF 0xFF read as signed 16 bits give -1.
  EXPECT_EQ(LeToInt16(bytes + 1), -1);
  EXPECT_EQ(LeToUint16(bytes + 1), 65535u);
  // Little-endian reads the first byte as the low byte, big-endian as the high byte.
  EXPECT_EQ(LeToUint16(bytes + 3), 0x3412u);
  EXPECT_EQ(BeToUint16(bytes + 3), 0x1234u);
  EXPECT_EQ(BeToInt16(bytes + 2), static_cast<std::int16_t>(0xFF12));
  EXPECT_EQ(LeToUint32(bytes + 3), 0x78563412u);  // unaligned
  EXPECT_EQ(BeToUint32(bytes + 3), 0x12345678u);
  EXPECT_EQ(LeToInt32(bytes + 4), static_cast<std::int32_t>(0x9A785634u));
  EXPECT_EQ(BeToInt32(bytes + 4), static_cast<std::int32_t>(0x3456789Au));
  // A set top bit makes the signed 32-bit result negative.
  EXPECT_EQ(BeToInt32(bytes + 1), static_cast<std::int32_t>(0xFFFF1234u));
}

}  // namespace
