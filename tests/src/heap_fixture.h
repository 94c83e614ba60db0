// Host allocator for the tests: malloc and free behind the interface's
// callback types, with a switch that refuses allocations.
#pragma once

#include "src/qrcgheap.h"

#include <cstdint>
#include <cstdlib>

namespace qrtest {

inline int& refuseAfter()
{
    static int n = -1;  // allocations still granted; -1: all
    return n;
}

inline void* hostAlloc(std::uint32_t size)
{
    int& n = refuseAfter();
    if (n == 0)
        return nullptr;
    if (n > 0)
        --n;
    return std::malloc(size);
}

inline void hostFree(void* p)
{
    std::free(p);
}

// Binds the heap helpers to the test allocator for the fixture's life.
struct ScopedHeap {
    ScopedHeap()
    {
        refuseAfter() = -1;
        qrcg_heap_set_extern_functions(hostAlloc, hostFree);
    }
    ~ScopedHeap()
    {
        refuseAfter() = -1;
        qrcg_heap_set_extern_functions(nullptr, nullptr);
    }
};

}  // namespace qrtest
