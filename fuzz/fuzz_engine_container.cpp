// Fuzz target of the engine's resource container. The first input byte picks
// how the rest is used:
//   0: the rest is a resource, read as it is;
//   1: the rest is the decoded form of a planar LUT, compressed into a
//      planar-LUT container first (reaches the reorder with any content);
//   2: the rest is data, compressed into a data container, which must
//      decode back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/HVN8decomp.h"
#include "engine/HVN8MemMgr.h"
#include "tools/lib/resource_compressor.h"

namespace {

void* HostCalloc(unsigned int n, unsigned int size) { return std::calloc(n, size); }
void HostFree(void* p) { std::free(p); }

// Decoded lengths are kept small enough for the fuzzer to stay fast.
constexpr std::uint32_t kMaxFuzzCount = 1u << 15;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 3;
  std::vector<std::uint8_t> rest(data + 1, data + size);

  // One manager and work area for the whole run, as one resource manager
  // serves every resource of a job; every input must leave the manager as
  // it found it.
  static HVNMemMgr* mgr = HVNCreateMemMgr(HostCalloc, HostFree);
  static HVNDeCompContext* work = [] {
    HVNDeCompContext* w = nullptr;
    if (mgr == nullptr || HVNDeCompNew(&w, mgr) != 0) std::abort();
    return w;
  }();
  static const std::uint64_t baseline = HVNGetAllMemSize(mgr);

  std::vector<std::uint8_t> resource;
  if (mode == 0) {
    resource = rest;
    if (resource.size() >= 16) {
      std::uint32_t n;
      std::memcpy(&n, resource.data() + 12, 4);
      n %= kMaxFuzzCount;
      std::memcpy(resource.data() + 12, &n, 4);
    }
  } else {
    resource = qrtools::MakeEngineContainer(rest, mode == 1);
  }

  BYTE* result = nullptr;
  DWORD resultSize = 0;
  const std::int32_t rc = HVNDeComp(work, resource.data(), static_cast<DWORD>(resource.size()),
                                    &result, &resultSize, mgr);
  if (rc == 0) {
    if (result == nullptr) std::abort();
    if (result != resource.data()) {
      // Decoded: N bytes and a zero tail of 24.
      if (HVNGetMemSize(mgr, result) != resultSize + kHVNDeCompTailBytes) std::abort();
      for (DWORD i = 0; i < kHVNDeCompTailBytes; ++i) {
        if (result[resultSize + i] != 0) std::abort();
      }
    }
    if (mode != 0 && resultSize != rest.size()) std::abort();
    if (mode == 2 && (resultSize != 0 && std::memcmp(result, rest.data(), resultSize) != 0)) {
      std::abort();
    }
  } else if (mode == 2 || rc == 3201) {
    std::abort();  // a compressed data container must decode; memory is plentiful
  }
  if (rc == 0 && result != resource.data() && HVNFreeMem(mgr, result) != 0) std::abort();
  if (HVNGetAllMemSize(mgr) != baseline) std::abort();  // something stayed allocated
  return 0;
}
