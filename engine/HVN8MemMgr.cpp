/*
 * Keeps each block allocated through the host's allocate and release callbacks on a linked list,
 * with a header before each returned pointer, so blocks can be freed singly, sized, or all
 * released when the manager is deleted.
 */
#include "engine/HVN8MemMgr.h"

#include <limits>

namespace {

// Figures the footprint is reported in, independent of the real header size.
constexpr std::uint64_t kNominalManagerSize = 12;
constexpr std::uint64_t kNominalHeaderSize = 16;

}  // namespace

HVNMemMgr* HVNCreateMemMgr(HVNCallocFunc alloc, HVNFreeFunc release) {
  if (alloc == nullptr || release == nullptr) return nullptr;
  auto* mgr = static_cast<HVNMemMgr*>(alloc(1, sizeof(HVNMemMgr)));
  if (mgr == nullptr) return nullptr;
  mgr->first = nullptr;
  mgr->alloc = alloc;
  mgr->release = release;
  return mgr;
}

void* HVNAllocMem(HVNMemMgr* mgr, std::uint32_t size) {
  if (mgr == nullptr) return nullptr;
  constexpr std::uint32_t header = sizeof(HVNMemBlock);
  // Rejects sizes that would wrap past the 32-bit limit once the header is added.
  if (size > std::numeric_limits<unsigned int>::max() - header) return nullptr;
  auto* block = static_cast<HVNMemBlock*>(mgr->alloc(size + header, 1));
  if (block == nullptr) return nullptr;
  block->next = nullptr;
  // Callers get the address right after the header; freeing and size lookups match on it.
  block->data = reinterpret_cast<unsigned char*>(block) + header;
  block->size = size;
  block->reserved = 0;
  // Appending at the tail walks the whole list, so each allocation costs time linear in the number
  // of live blocks.
  HVNMemBlock** link = &mgr->first;
  while (*link != nullptr) link = &(*link)->next;
  *link = block;
  return block->data;
}

std::int32_t HVNFreeMem(HVNMemMgr* mgr, void* data) {
  if (data == nullptr) return 0;
  if (mgr == nullptr) return HVN_ERR_MEMMGR_NULL;
  for (HVNMemBlock** link = &mgr->first; *link != nullptr; link = &(*link)->next) {
    HVNMemBlock* block = *link;
    if (block->data == data) {
      *link = block->next;
      mgr->release(block);
      return 0;
    }
  }
  return HVN_ERR_MEMMGR_NOT_OWNED;
}

std::int32_t HVNDeleteMemMgr(HVNMemMgr* mgr) {
  if (mgr == nullptr) return HVN_ERR_MEMMGR_NULL;
  HVNMemBlock* block = mgr->first;
  while (block != nullptr) {
    HVNMemBlock* next = block->next;
    mgr->release(block);
    block = next;
  }
  // Copied out first because mgr itself is the memory being released.
  HVNFreeFunc release = mgr->release;
  release(mgr);
  return 0;
}

std::uint32_t HVNGetMemSize(const HVNMemMgr* mgr, const void* data) {
  if (mgr == nullptr || data == nullptr) return 0;
  for (const HVNMemBlock* block = mgr->first; block != nullptr; block = block->next) {
    if (block->data == data) return block->size;
  }
  return 0;
}

std::uint64_t HVNGetAllMemSize(const HVNMemMgr* mgr) {
  if (mgr == nullptr) return 0;
  std::uint64_t total = kNominalManagerSize;
  for (const HVNMemBlock* block = mgr->first; block != nullptr; block = block->next) {
    // Two blocks of 100 bytes report 12 + 116 + 116 = 244.
    total += block->size + kNominalHeaderSize;
  }
  return total;
}
