// Test host of the microweave engine: the platform services the engine
// expects of its client, instrumented for tests and fuzzing.
//   - allocate: zero-filled blocks, null for size 0, a count of live blocks,
//     and a failure at the k-th call (k = 1 for the first);
//   - leading/trailing zero-byte search;
//   - send: captures the bytes and the flush flag of every call and can fail
//     at the k-th call;
//   - resources: id -> bytes, handed out as a fresh copy (expanded first when
//     the stored bytes are a compressed resource, as the print-job core does),
//     with every get and free recorded.
// The allocate and free slots take no context, so their counters are kept
// per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "microweave/zoth_common.h"

namespace qrtools {

struct ZothAllocCounters {
  int live = 0;    // blocks allocated and not yet freed
  int calls = 0;   // allocate calls so far (failed ones included)
  int failAt = 0;  // the call that answers null (1-based); 0 never
  int failed = 0;  // calls that answered null because of failAt
};

// This thread's counters; ResetZothAlloc clears them and sets the failing call.
ZothAllocCounters& ZothAllocState();
void ResetZothAlloc(int failAt = 0);
// Keeps the counts and makes the k-th call from now fail (0: none fails).
void FailZothAllocAfter(int k);

void* ZothHostAlloc(int size);
int ZothHostFree(void* block);
void* ZothHostCopy(void* dst, void* src, int n);
void* ZothHostMove(void* dst, void* src, unsigned int n);
void* ZothHostSet(void* block, int value, unsigned int n);
void* ZothHostRealloc(void* block, unsigned int size);
// Zero bytes at the start (end) of the n bytes at p; n when all are zero.
int ZothHostMemSearch(void* p, int n);
int ZothHostMemRSearch(void* p, int n);

// The send slot's context.
struct ZothSendCapture {
  struct Call {
    std::size_t length = 0;
    int flush = 0;
  };
  std::vector<std::uint8_t> bytes;  // everything accepted, in order
  std::vector<Call> calls;          // every call, the failed one included
  int failAt = 0;                   // the call that fails (1-based); 0 never
};
int ZothHostSend(void* context, char* bytes, unsigned int length, int flush);

// The resource slots' context.
struct ZothResourceProvider {
  std::map<int, std::vector<std::uint8_t>> resources;  // stored bytes by id
  bool expandCompressed = true;  // expand method-1 resources before handing out
  // Largest expanded size handed out (the print-job core bounds it the same
  // way); a larger one is missing.
  unsigned int maxExpanded = 64u * 1024u * 1024u;
  std::vector<int> gets;         // ids asked for
  std::vector<void*> handedOut;  // blocks handed out
  std::vector<void*> frees;      // blocks handed back
  int outstanding = 0;           // handed out and not yet handed back
};
void* ZothHostGetResource(void* context, int id);
void* ZothHostGetResourceSized(void* context, int id, unsigned int* length);
void ZothHostFreeResource(void* context, void* block);

// A host: its send capture, resource provider and the engine's callback
// record (and the platform table a caller would hand to the engine) wired
// to them.
struct ZothHost {
  ZothSendCapture send;
  ZothResourceProvider resources;
  ZOTH_CALLBACKS callbacks{};
  QRF_COMMON common{};

  ZothHost();
  ZothHost(const ZothHost&) = delete;
  ZothHost& operator=(const ZothHost&) = delete;
};

}  // namespace qrtools
