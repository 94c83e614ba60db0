/*
 * Routes every allocation through the host callbacks stored by qrcg_heap_set_extern_functions;
 * until that call sets an allocator, qrcg_malloc returns null.
 */
#include "src/qrcgheap.h"

#include <cstring>

namespace {

QrcgMemAlloc g_memAlloc = nullptr;
QrcgMemFree g_memFree = nullptr;

}  // namespace

void qrcg_heap_set_extern_functions(QrcgMemAlloc memAlloc, QrcgMemFree memFree)
{
    g_memAlloc = memAlloc;
    g_memFree = memFree;
}

void* qrcg_malloc(std::size_t size)
{
    if (g_memAlloc == nullptr || size > 0xFFFFFFFFu)
        return nullptr;
    // A zero size becomes 1 so the host is always asked for at least a byte, and the memset clears
    // the same n bytes.
    const std::size_t n = size == 0 ? 1 : size;
    void* p = g_memAlloc(static_cast<std::uint32_t>(n));
    if (p != nullptr)
        std::memset(p, 0, n);
    return p;
}

void qrcg_free(void* ptr)
{
    if (ptr != nullptr && g_memFree != nullptr)
        g_memFree(ptr);
}
