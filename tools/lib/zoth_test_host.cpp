// Test host of the microweave engine (see zoth_test_host.h).
#include "tools/lib/zoth_test_host.h"

#include <cstdlib>
#include <cstring>

#include "microweave/zoth_decompress.h"

namespace qrtools {

// The counters are thread_local, so tests on separate threads count and fail their own
// allocations; every hook below reads and updates this one instance.
ZothAllocCounters& ZothAllocState() {
  static thread_local ZothAllocCounters state;
  return state;
}

// Clears calls, failures and the live count before setting the fail point. A failAt of 0 turns
// injection off; otherwise the failAt-th call to ZothHostAlloc after the reset returns null.
void ResetZothAlloc(int failAt) {
  ZothAllocState() = ZothAllocCounters{};
  ZothAllocState().failAt = failAt;
}

// Sets the fail point relative to the calls already made: with 5 calls so far and k = 2, the 7th
// call fails. A k of 0 turns injection off.
void FailZothAllocAfter(int k) {
  ZothAllocCounters& s = ZothAllocState();
  s.failAt = k == 0 ? 0 : s.calls + k;
}

// The injected failure is checked before the size, so a failing call still counts and raises
// failed even for a size of 0. The live count rises only for blocks actually handed out, which
// calloc zeroes.
void* ZothHostAlloc(int size) {
  ZothAllocCounters& s = ZothAllocState();
  ++s.calls;
  if (s.failAt != 0 && s.calls == s.failAt) {
    ++s.failed;
    return nullptr;
  }
  if (size <= 0) return nullptr;
  void* p = std::calloc(1, static_cast<std::size_t>(size));
  if (p != nullptr) ++s.live;
  return p;
}

// Always reports success. The live count drops only for non-null blocks, matching how
// ZothHostAlloc raises it, so a balanced run ends with live at 0.
int ZothHostFree(void* block) {
  if (block != nullptr) --ZothAllocState().live;
  std::free(block);
  return 1;
}

// A count of 0 or below copies nothing and returns dst.
void* ZothHostCopy(void* dst, void* src, int n) {
  return n > 0 ? std::memcpy(dst, src, static_cast<std::size_t>(n)) : dst;
}

void* ZothHostMove(void* dst, void* src, unsigned int n) { return std::memmove(dst, src, n); }

void* ZothHostSet(void* block, int value, unsigned int n) { return std::memset(block, value, n); }

void* ZothHostRealloc(void* block, unsigned int size) {
  // The engine never reallocates; a size of 0 keeps the block, as the
  // platform's own reallocation does.
  if (size == 0) return nullptr;
  return std::realloc(block, size);
}

// Returns the number of leading zero bytes, which is n when the whole block is zero.
int ZothHostMemSearch(void* p, int n) {
  const auto* bytes = static_cast<const std::uint8_t*>(p);
  int i = 0;
  while (i < n && bytes[i] == 0) ++i;
  return i;
}

// The same count as ZothHostMemSearch, taken backwards from the last byte.
int ZothHostMemRSearch(void* p, int n) {
  const auto* bytes = static_cast<const std::uint8_t*>(p);
  int i = 0;
  while (i < n && bytes[n - 1 - i] == 0) ++i;
  return i;
}

// The call is recorded before the failure check, so a failing send still shows in calls but its
// bytes are not captured; failAt counts sends by position from 1.
int ZothHostSend(void* context, char* bytes, unsigned int length, int flush) {
  auto* send = static_cast<ZothSendCapture*>(context);
  send->calls.push_back({length, flush});
  if (send->failAt != 0 && static_cast<int>(send->calls.size()) == send->failAt) return 0;
  send->bytes.insert(send->bytes.end(), bytes, bytes + length);
  return 1;
}

void* ZothHostGetResourceSized(void* context, int id, unsigned int* length) {
  auto* provider = static_cast<ZothResourceProvider*>(context);
  if (provider == nullptr) return nullptr;
  // Every request is logged, including one for an id the provider lacks.
  provider->gets.push_back(id);
  const auto it = provider->resources.find(id);
  if (it == provider->resources.end()) return nullptr;
  std::vector<std::uint8_t> data = it->second;
  unsigned int expanded = 0;
  // A compressed resource is recognised by ZOTH_GetResourceDataSize returning 0, and its expanded
  // size is capped by maxExpanded before any buffer is sized.
  if (provider->expandCompressed &&
      ZOTH_GetResourceDataSize(data.data(), static_cast<unsigned int>(data.size()), &expanded) ==
          0) {
    if (expanded > provider->maxExpanded) return nullptr;
    std::vector<std::uint8_t> out(expanded);
    // The decompressor gets plain allocators instead of the counting hooks, so expansion neither
    // uses up injected failures nor moves the live count.
    QRF_COMMON common{};
    common.lpAlloc = [](int size) -> void* {
      return size > 0 ? std::calloc(1, static_cast<std::size_t>(size)) : nullptr;
    };
    common.lpFree = [](void* p) {
      std::free(p);
      return 1;
    };
    common.lpCopy = ZothHostCopy;
    common.lpSet = ZothHostSet;
    if (ZOTH_DecompressResource(data.data(), static_cast<unsigned int>(data.size()), out.data(),
                                expanded, nullptr, &common) != 0) {
      return nullptr;  // a resource that does not expand is missing
    }
    data = std::move(out);
  }
  // A fresh block of exactly the resource's size, so that a read past its
  // end is caught by the sanitizers.
  void* block = std::malloc(data.empty() ? 1 : data.size());
  if (block == nullptr) return nullptr;
  if (!data.empty()) std::memcpy(block, data.data(), data.size());
  // handedOut and outstanding let a test check that each block given to the engine comes back
  // through ZothHostFreeResource.
  provider->handedOut.push_back(block);
  ++provider->outstanding;
  if (length != nullptr) *length = static_cast<unsigned int>(data.size());
  return block;
}

void* ZothHostGetResource(void* context, int id) {
  return ZothHostGetResourceSized(context, id, nullptr);
}

void ZothHostFreeResource(void* context, void* block) {
  auto* provider = static_cast<ZothResourceProvider*>(context);
  // With no provider, the block is neither recorded nor freed.
  if (provider == nullptr) return;
  provider->frees.push_back(block);
  --provider->outstanding;
  std::free(block);
}

// Wires the same hooks into both callback tables. Both resource contexts point at one provider and
// both send contexts at one capture, so calls through either table land in the same records.
ZothHost::ZothHost() {
  callbacks.alloc = ZothHostAlloc;
  callbacks.free = ZothHostFree;
  callbacks.copy = ZothHostCopy;
  callbacks.set = ZothHostSet;
  callbacks.memSearch = ZothHostMemSearch;
  callbacks.memRSearch = ZothHostMemRSearch;
  callbacks.realloc = ZothHostRealloc;
  callbacks.move = ZothHostMove;
  callbacks.getResource = ZothHostGetResource;
  callbacks.freeResource = ZothHostFreeResource;
  callbacks.resourceContext = &resources;
  callbacks.secondContext = &resources;
  callbacks.send = ZothHostSend;
  callbacks.sendContext = &send;
  callbacks.getResourceSized = ZothHostGetResourceSized;

  common.lpAlloc = ZothHostAlloc;
  common.lpRealloc = ZothHostRealloc;
  common.lpFree = ZothHostFree;
  common.lpCopy = ZothHostCopy;
  common.lpMove = ZothHostMove;
  common.lpSet = ZothHostSet;
  common.lpMemSearch = ZothHostMemSearch;
  common.lpMemRSearch = ZothHostMemRSearch;
  common.lpSendData = ZothHostSend;
  common.lpSendContext = &send;
  common.lpGetResource = ZothHostGetResource;
  common.lpResourceContext = &resources;
  common.lpFreeResource = ZothHostFreeResource;
  common.lpGetResourceSized = ZothHostGetResourceSized;
  common.lpSecondContext = &resources;
}

}  // namespace qrtools
