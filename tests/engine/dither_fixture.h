// Fixture of the dither resource tests: an engine memory manager and a
// resource manager over a host that serves resources from a table by number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ResMgr.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/dither_matrix.h"

namespace hvn_test {

// Resources of the host by number; every fetch hands out a fresh heap copy
// of exactly the resource's size, released through the free callback.
struct DitherHost {
  std::map<int, qr_tools::ResBytes> resources;
  int fetches = 0;
  int live = 0;

  static void* Get(void* user, unsigned int* size, int id, int /*kind*/) {
    auto* host = static_cast<DitherHost*>(user);
    auto it = host->resources.find(id);
    if (it == host->resources.end()) return nullptr;
    ++host->fetches;
    ++host->live;
    *size = static_cast<unsigned int>(it->second.size());
    void* copy = std::malloc(it->second.size() + 1);
    if (!it->second.empty()) std::memcpy(copy, it->second.data(), it->second.size());
    return copy;
  }
  static void Free(void* user, void* resource) {
    --static_cast<DitherHost*>(user)->live;
    std::free(resource);
  }
};

inline int Strncmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }

// A copy of resource bytes in a block of exactly their size, so that the
// sanitizer build catches any read past the end.
struct ExactBytes {
  explicit ExactBytes(const qr_tools::ResBytes& b)
      : size(static_cast<std::uint32_t>(b.size())),
        data(new std::uint8_t[b.size() + (b.empty() ? 1 : 0)]) {
    if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
  }
  std::uint32_t size;
  std::unique_ptr<std::uint8_t[]> data;
};

template <class Base = ::testing::Test>
class DitherFixture : public EngineMemFixture<Base> {
 protected:
  void SetUp() override {
    EngineMemFixture<Base>::SetUp();
    HVNSetErrorInfo(0);
    res = HVNCreateResMgr(DitherHost::Get, DitherHost::Free, &host, std::memcpy, this->mgr);
    ASSERT_NE(res, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(host.live, 0);
    HVNSetErrorInfo(0);
    EngineMemFixture<Base>::TearDown();
  }
  // Colour manager of ink set 1: four output colours 1, 2, 3, 0 at dither
  // offset positions 1, 2, 3, 0.
  HVNClrMgr* FourColours() { return HVNCreateClrMgr(1, 1, 9, this->mgr); }

  DitherHost host;
  HVNResMgr* res = nullptr;
};

}  // namespace hvn_test
