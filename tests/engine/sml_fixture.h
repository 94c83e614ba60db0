// Shared set-up of the dot-size tests: a memory manager over the counting
// host allocator, an empty error store, and helpers that parse the writers'
// resources with their sizes.
#pragma once

#include <cstring>

#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8RateParse.h"
#include "engine/HVN8SmlParse.h"
#include "tests/engine/HostAlloc.h"
#include "tools/lib/sml_resources.h"

namespace hvn_test {

inline int MemCmp(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }
inline int StrNCmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }

inline std::uint32_t SizeOf(const qrtools::Bytes& b) { return static_cast<std::uint32_t>(b.size()); }

class SmlFixture : public EngineMemFixture<> {
 protected:
  void SetUp() override {
    EngineMemFixture<>::SetUp();
    HVNSetErrorInfo(0);
  }
  void TearDown() override {
    HVNSetErrorInfo(0);
    EngineMemFixture<>::TearDown();
  }
  HVNSmlResParser* Sml(const qrtools::Bytes& b) {
    return HVNCreateSmlResParser(b.data(), SizeOf(b), MemCmp, mgr);
  }
  HVNRateResParser* Rate(const qrtools::Bytes& b) {
    return HVNCreateRateResParser(b.data(), SizeOf(b), MemCmp, mgr);
  }
  HVNCfgResParser* Cfg(const qrtools::Bytes& b) {
    return HVNCreateCfgResParser(b.data(), SizeOf(b), MemCmp, mgr);
  }
};

}  // namespace hvn_test
