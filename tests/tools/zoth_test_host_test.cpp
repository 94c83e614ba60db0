// The microweave test host: what the engine may assume of its client, and
// the instruments the tests rely on.
#include <gtest/gtest.h>

#include <vector>

#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

// ResetZothAlloc(3) makes the third allocation call fail, and the size-0 call counts, so alloc(16)
// is call two and the first alloc(8) is call three; the null from size 0 is not live, leaving live
// at 2 (a and b).
TEST(ZothTestHost, AllocatorZeroFillsCountsAndFailsTheKthCall) {
  qrtools::ResetZothAlloc(3);
  qrtools::ZothHost host;
  EXPECT_EQ(host.callbacks.alloc(0), nullptr);  // size 0: null, still a call
  auto* a = static_cast<unsigned char*>(host.callbacks.alloc(16));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], 0);
  EXPECT_EQ(host.callbacks.alloc(8), nullptr);  // the third call
  void* b = host.callbacks.alloc(8);            // only the third fails
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(qrtools::ZothAllocState().live, 2);
  EXPECT_EQ(qrtools::ZothAllocState().failed, 1);
  // After FailZothAllocAfter(1) the very next call, alloc(4), returns null.
  qrtools::FailZothAllocAfter(1);
  EXPECT_EQ(host.callbacks.alloc(4), nullptr);
  // free answers 1 for a block the allocator handed out; freeing both brings live back to 0.
  EXPECT_EQ(host.callbacks.free(a), 1);
  host.callbacks.free(b);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
}

// The test line has two zero bytes leading and two trailing, and both searches return 2; on an
// all-zero buffer both return the full length, 5.
TEST(ZothTestHost, ZeroByteSearches) {
  qrtools::ZothHost host;
  unsigned char line[7] = {0, 0, 5, 0, 7, 0, 0};
  EXPECT_EQ(host.callbacks.memSearch(line, 7), 2);
  EXPECT_EQ(host.callbacks.memRSearch(line, 7), 2);
  unsigned char blank[5] = {};
  EXPECT_EQ(host.callbacks.memSearch(blank, 5), 5);
  EXPECT_EQ(host.callbacks.memRSearch(blank, 5), 5);
}

// With failAt = 2 the second send returns 0 and its bytes are left out of bytes, yet the call is
// still recorded in calls with its length and flush flag.
TEST(ZothTestHost, SendCapturesBytesAndFlushFlags) {
  qrtools::ZothHost host;
  host.send.failAt = 2;
  char cr[1] = {'\r'};
  char esc[2] = {0x1B, '@'};
  EXPECT_EQ(host.callbacks.send(host.callbacks.sendContext, esc, 2, 0), 1);
  EXPECT_EQ(host.callbacks.send(host.callbacks.sendContext, esc, 2, 0), 0);  // the second fails
  EXPECT_EQ(host.callbacks.send(host.callbacks.sendContext, cr, 1, 1), 1);
  EXPECT_EQ(host.send.bytes, std::vector<std::uint8_t>({0x1B, '@', '\r'}));
  ASSERT_EQ(host.send.calls.size(), 3u);
  EXPECT_EQ(host.send.calls[2].flush, 1);
  EXPECT_EQ(host.send.calls[1].length, 2u);
}

// The resource is stored compressed under id 256; getResourceSized hands it out expanded, byte for
// byte the plain writer output, with that length.
TEST(ZothTestHost, ResourcesHandedOutExpandedAndFreesRecorded) {
  qrtools::ZothHost host;
  const qrtools::ZothModelDesc model = qrtools::MakeZothPreset(qrtools::ZothPreset::kSinglePass);
  const qrtools::ZothBytes plain = qrtools::WriteZothModel(model);
  host.resources.resources[256] = qrtools::WriteZothModelCompressed(model);
  unsigned int length = 0;
  void* block = host.callbacks.getResourceSized(host.callbacks.resourceContext, 256, &length);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(length, plain.size());
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(block),
                                      static_cast<std::uint8_t*>(block) + length),
            plain);
  // An unknown id gives null but is still recorded in gets; outstanding counts only blocks handed
  // out, and freeResource records the pointer and drops it back to 0.
  EXPECT_EQ(host.callbacks.getResource(host.callbacks.resourceContext, 768), nullptr);
  EXPECT_EQ(host.resources.gets, std::vector<int>({256, 768}));
  EXPECT_EQ(host.resources.outstanding, 1);
  host.callbacks.freeResource(host.callbacks.resourceContext, block);
  EXPECT_EQ(host.resources.frees, std::vector<void*>({block}));
  EXPECT_EQ(host.resources.outstanding, 0);
}

}  // namespace
