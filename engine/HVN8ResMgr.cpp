/*
 * Fetches engine resources by id through host callbacks, expands them with the decoder, and keeps
 * each result in a singly linked cache list whose nodes also hold the byte count. Creation builds
 * the decoder work area before any fetch can use it. A fetch first searches the cache. On a miss
 * it asks the host, decodes or copies the bytes into engine memory, gives the host's bytes back,
 * and pushes a node at the head. Deletion releases the work area, every cached copy and node, and
 * then the manager.
 */
#include "engine/HVN8ResMgr.h"

#include "engine/HVN8decomp.h"

HVNResMgr* HVNCreateResMgr(HVNGetResourceFunc get, HVNFreeResourceFunc release, void* user,
                           HVNMemcpyFunc copy, HVNMemMgr* mem) {
  if (get == nullptr || release == nullptr || copy == nullptr || mem == nullptr) return nullptr;
  auto* mgr = static_cast<HVNResMgr*>(HVNAllocMem(mem, sizeof(HVNResMgr)));
  if (mgr == nullptr) return nullptr;
  if (HVNDeCompNew(&mgr->work, mem) != 0) {
    HVNFreeMem(mem, mgr);
    return nullptr;
  }
  mgr->cache = nullptr;
  mgr->getResource = get;
  mgr->freeResource = release;
  mgr->user = user;
  mgr->memcpy = copy;
  mgr->mem = mem;
  return mgr;
}

// The kind reaches the host only on a cache miss; a hit matches the id alone and returns the
// stored copy.
std::uint8_t* HVNGetResource(HVNResMgr* mgr, std::int32_t id, std::int32_t kind) {
  if (mgr == nullptr) return nullptr;
  for (HVNResCacheNode* n = mgr->cache; n != nullptr; n = n->next) {
    if (n->id == id && n->copy != nullptr) return n->copy;
  }
  unsigned int size = 0;
  auto* host = static_cast<BYTE*>(mgr->getResource(mgr->user, &size, id, kind));
  if (host == nullptr) return nullptr;
  BYTE* result = nullptr;
  DWORD resultSize = 0;
  if (HVNDeComp(mgr->work, host, size, &result, &resultSize, mgr->mem) != 0) {
    mgr->freeResource(mgr->user, host);
    return nullptr;
  }
  // The decoder handing back the host's own pointer means the bytes were not compressed. Those
  // bytes go back to the host below, so a copy is made here.
  if (result == host) {
    resultSize = size;
    // Not compressed: copy it, with the zero tail every engine copy has.
    if (std::uint64_t{size} + kHVNDeCompTailBytes > UINT32_MAX) {
      mgr->freeResource(mgr->user, host);
      return nullptr;
    }
    result = static_cast<BYTE*>(HVNAllocMem(mgr->mem, size + kHVNDeCompTailBytes));
    if (result == nullptr) {
      mgr->freeResource(mgr->user, host);
      return nullptr;
    }
    // A zero-byte resource skips the host memcpy and keeps only the tail block.
    if (size != 0) mgr->memcpy(result, host, size);
  }
  // The host's bytes are released as soon as the engine holds its own result, whether decoded or
  // copied.
  mgr->freeResource(mgr->user, host);
  auto* node = static_cast<HVNResCacheNode*>(HVNAllocMem(mgr->mem, sizeof(HVNResCacheNode)));
  if (node == nullptr) return nullptr;
  node->id = id;
  node->copy = result;
  node->size = resultSize;
  node->next = mgr->cache;
  mgr->cache = node;
  return result;
}

// Matches by pointer identity, so a pointer into the middle of a copy answers 0.
std::uint32_t HVNGetResourceDataSize(const HVNResMgr* mgr, const std::uint8_t* copy) {
  if (mgr == nullptr || copy == nullptr) return 0;
  for (const HVNResCacheNode* n = mgr->cache; n != nullptr; n = n->next) {
    if (n->copy == copy) return n->size;
  }
  return 0;
}

std::int32_t HVNDeleteResMgr(HVNResMgr* mgr) {
  if (mgr == nullptr) return HVN_ERR_RESMGR_NULL;
  // The work area's code seeds `first`, so a decoder release failure outranks any later failure.
  std::int32_t first = HVNDeCompDelete(mgr->work, mgr->mem);
  auto keep = [&first](std::int32_t rc) {
    if (first == 0) first = rc;
  };
  for (HVNResCacheNode* n = mgr->cache; n != nullptr;) {
    // The successor is read before the node is freed.
    HVNResCacheNode* next = n->next;
    keep(HVNFreeMem(mgr->mem, n->copy));
    keep(HVNFreeMem(mgr->mem, n));
    n = next;
  }
  // The memory manager is saved because `mgr` cannot be read once it is freed.
  HVNMemMgr* mem = mgr->mem;
  keep(HVNFreeMem(mem, mgr));
  return first;
}
