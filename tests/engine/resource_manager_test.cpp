// Resource manager: fetch by number, expansion, the engine's copy and cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/HVN8ResMgr.h"
#include "tests/engine/dither_fixture.h"
#include "tools/lib/resource_compressor.h"

using namespace hvn_test;

namespace {

class ResMgrTest : public DitherFixture<> {};

TEST_F(ResMgrTest, CopiesOnceAndCachesById) {
  host.resources[7] = {1, 2, 3, 4, 5};
  std::uint8_t* a = HVNGetResource(res, 7, kHVNResDthSwitch);
  ASSERT_NE(a, nullptr);
  // n bytes followed by 24 zero bytes; the host's bytes are released.
  EXPECT_EQ(HVNGetMemSize(mgr, a), 5u + 24);
  EXPECT_EQ(HVNGetResourceDataSize(res, a), 5u);
  EXPECT_EQ(std::memcmp(a, host.resources[7].data(), 5), 0);
  for (int i = 5; i < 29; ++i) EXPECT_EQ(a[i], 0) << i;
  EXPECT_EQ(host.live, 0);
  // Same id, another kind: the cached copy, without asking the host again.
  EXPECT_EQ(HVNGetResource(res, 7, kHVNResDthMatrix), a);
  EXPECT_EQ(host.fetches, 1);
  EXPECT_EQ(HVNGetResource(res, 8, kHVNResDthMatrix), nullptr);
  EXPECT_EQ(HVNGetResource(nullptr, 7, 0), nullptr);
  EXPECT_EQ(HVNGetResourceDataSize(res, nullptr), 0u);
  std::uint8_t foreign = 0;
  EXPECT_EQ(HVNGetResourceDataSize(res, &foreign), 0u);
}

TEST_F(ResMgrTest, ExpandsCompressedResources) {
  const qr_tools::ResBytes plain = qr_tools::DitherOffsetResource(qr_tools::OffsetRules8());
  const auto packed = qrtools::MakeEngineContainer(plain);
  host.resources[9] = packed;
  std::uint8_t* a = HVNGetResource(res, 9, kHVNResDthOffset);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HVNGetResourceDataSize(res, a), plain.size());
  EXPECT_EQ(std::memcmp(a, plain.data(), plain.size()), 0);
  EXPECT_EQ(host.live, 0);
  // A container that does not decode is refused and its host bytes released.
  qr_tools::ResBytes broken = packed;
  broken.resize(broken.size() - 3);
  host.resources[10] = broken;
  EXPECT_EQ(HVNGetResource(res, 10, kHVNResDthOffset), nullptr);
  EXPECT_EQ(host.live, 0);
}

TEST_F(ResMgrTest, CreateAndDelete) {
  EXPECT_EQ(HVNCreateResMgr(nullptr, DitherHost::Free, &host, std::memcpy, mgr), nullptr);
  EXPECT_EQ(HVNCreateResMgr(DitherHost::Get, nullptr, &host, std::memcpy, mgr), nullptr);
  EXPECT_EQ(HVNCreateResMgr(DitherHost::Get, DitherHost::Free, &host, nullptr, mgr), nullptr);
  EXPECT_EQ(HVNCreateResMgr(DitherHost::Get, DitherHost::Free, &host, std::memcpy, nullptr),
            nullptr);
  EXPECT_EQ(HVNDeleteResMgr(nullptr), 3203);
  host.resources[1] = {9, 9};
  const std::uint64_t empty = HVNGetAllMemSize(mgr);
  ASSERT_NE(HVNGetResource(res, 1, 0), nullptr);
  EXPECT_GT(HVNGetAllMemSize(mgr), empty);
  // Everything it holds goes with it.
  EXPECT_EQ(HVNDeleteResMgr(res), 0);
  res = nullptr;
  EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);
}

}  // namespace
