// Heap helpers of the driver interface: every record of the interface layer,
// the option handler and the raster pipeline is allocated through the host's
// allocator and zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>

using QrcgMemAlloc = void* (*)(std::uint32_t size);
using QrcgMemFree = void (*)(void* ptr);

// Keeps the host's allocate and free callbacks (null clears them).
void qrcg_heap_set_extern_functions(QrcgMemAlloc memAlloc, QrcgMemFree memFree);

// A zero-filled block of `size` bytes from the host, or null when the host
// refuses, no allocator is set, or the size does not fit the host's 32-bit
// size argument. A size of 0 asks the host for 1 byte.
void* qrcg_malloc(std::size_t size);

// Returns a block to the host; null is ignored.
void qrcg_free(void* ptr);
