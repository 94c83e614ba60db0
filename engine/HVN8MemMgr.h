// Per-instance memory manager of the colour and halftone engine. Every block
// the engine takes comes from here, zero-filled, and goes when the manager is
// deleted.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"

// Header in front of every block handed out. Sized to keep the caller's
// bytes 16-byte aligned whatever the pointer width.
struct alignas(16) HVNMemBlock {
  HVNMemBlock* next;      // next block in allocation order, null at the tail
  void* data;             // the caller's bytes, right after this header
  std::uint32_t size;     // requested size in bytes
  std::uint32_t reserved; // always 0
};

struct HVNMemMgr {
  HVNMemBlock* first;     // head of the block list, null when empty
  HVNCallocFunc alloc;    // host calloc-style allocator (count, size)
  HVNFreeFunc release;    // host release
};

// Result codes of the memory manager.
inline constexpr std::int32_t HVN_ERR_MEMMGR_NULL = 3101;
inline constexpr std::int32_t HVN_ERR_MEMMGR_NOT_OWNED = 3102;

HVNMemMgr* HVNCreateMemMgr(HVNCallocFunc alloc, HVNFreeFunc release);
// Zeroed block of `size` bytes, or null. Nothing is reported to the error store.
void* HVNAllocMem(HVNMemMgr* mgr, std::uint32_t size);
// 0 for a null pointer or after releasing; 3101 null manager; 3102 not held.
std::int32_t HVNFreeMem(HVNMemMgr* mgr, void* data);
// 3101 for null; otherwise releases every block and the manager, 0.
std::int32_t HVNDeleteMemMgr(HVNMemMgr* mgr);
// Requested size of a held block; 0 for null or a block not held.
std::uint32_t HVNGetMemSize(const HVNMemMgr* mgr, const void* data);
// Nominal footprint: 12 for the manager plus size + 16 per block; 0 for null.
std::uint64_t HVNGetAllMemSize(const HVNMemMgr* mgr);
