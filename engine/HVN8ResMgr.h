// Resource manager of the colour and halftone engine: fetches a resource by
// number through the host callback, expands it when it is compressed, keeps
// the engine's own copy in the instance's memory and caches it by number.
//
// Every copy is a block of the instance's memory manager holding the
// resource's n bytes followed by 24 zero bytes. The cache node keeps the
// copy's byte count n beside it (HVNGetResourceDataSize hands it out), and
// parsers check every offset and count they read against it.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8slh2r.h"

inline constexpr std::int32_t HVN_ERR_RESMGR_NULL = 3203;

// Resource kinds passed to the host with each request.
enum HVNResKind : std::int32_t {
  kHVNResIndex = 0,
  kHVNResLut = 1,
  kHVNResSml = 2,
  kHVNResRate = 3,
  kHVNResCorrectMode = 4,
  kHVNResDthSwitch = 5,
  kHVNResDthMatrix = 6,
  kHVNResDthOffset = 7,
};

// One cached resource; new nodes go to the head of the list.
struct HVNResCacheNode {
  HVNResCacheNode* next;
  std::int32_t id;
  std::uint8_t* copy;  // the engine's copy (n + 24 bytes of the memory manager)
  std::uint32_t size;  // n, the resource's own byte count
};

struct HVNResMgr {
  HVNResCacheNode* cache;          // head of the cache list
  HVNDeCompContext* work;          // decoder work area
  HVNGetResourceFunc getResource;  // host: bytes and size of a resource by id and kind
  HVNFreeResourceFunc freeResource;
  void* user;  // host's user data, passed to both callbacks
  HVNMemcpyFunc memcpy;
  HVNMemMgr* mem;
};

// Null when a callback or the memory manager is missing or an allocation fails.
HVNResMgr* HVNCreateResMgr(HVNGetResourceFunc get, HVNFreeResourceFunc release, void* user,
                           HVNMemcpyFunc copy, HVNMemMgr* mem);
// The engine's copy of resource `id`, or null. The cache is keyed by the id
// alone: a second request for the same id answers the cached copy whatever
// kind it names, without asking the host again.
std::uint8_t* HVNGetResource(HVNResMgr* mgr, std::int32_t id, std::int32_t kind);
// Byte count of a copy handed out by HVNGetResource (without the zero
// tail); 0 for null or a copy the cache does not hold.
std::uint32_t HVNGetResourceDataSize(const HVNResMgr* mgr, const std::uint8_t* copy);
// 3203 for null; else releases the work area, every cached copy and node and
// the manager, answering the first failing release's code or 0.
std::int32_t HVNDeleteResMgr(HVNResMgr* mgr);
