// Platform callbacks the core hands to the colour and halftone engine.
#include "core/hvn8_os_dep.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/resmgr.h"

namespace {

// Engine resources live in the resource file under this type, numbered
// from this offset on.
constexpr int kEngineResourceType = 2000;
constexpr unsigned int kEngineResourceOffset = 100;

}  // namespace

void* HvnFn_calloc(unsigned int n, unsigned int size)
{
    // A zero count or size answers null before anything is allocated.
    if (n == 0 || size == 0) {
        return nullptr;
    }
    std::size_t bytes = 0;
    // The product is taken in size_t with an overflow check. For example, 0x10000 x 0x10000 with a
    // 32-bit size_t gives null instead of a small block.
    if (__builtin_mul_overflow(static_cast<std::size_t>(n), static_cast<std::size_t>(size), &bytes)) {
        return nullptr;
    }
    return std::calloc(1, bytes);
}

void HvnFn_free(void* block)
{
    std::free(block);
}

void* HvnFn_GetResource(void*, unsigned int* size, int id, int)
{
    // For example, engine id 5 is looked up as resource 105 of type 2000.
    const auto name = static_cast<std::uint16_t>(static_cast<unsigned int>(id) + kEngineResourceOffset);
    return qrn_GetResource(name, kEngineResourceType, size);
}

void HvnFn_FreeResource(void*, void* block)
{
    qrn_FreeResource(block);
}

void* HvnFn_memcpy(void* dst, const void* src, std::size_t n)
{
    return std::memcpy(dst, src, n);
}

void* HvnFn_memset(void* dst, int value, std::size_t n)
{
    return std::memset(dst, value, n);
}

int HvnFn_memcmp(const void* a, const void* b, std::size_t n)
{
    return std::memcmp(a, b, n);
}

char* HvnFn_strcpy(char* dst, const char* src)
{
    return std::strcpy(dst, src);
}

int HvnFn_strcmp(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int HvnFn_strncmp(const char* a, const char* b, std::size_t n)
{
    return std::strncmp(a, b, n);
}

std::size_t HvnFn_strlen(const char* s)
{
    return std::strlen(s);
}

int HvnFn_atoi(const char* s)
{
    if (s == nullptr) {
        return 0;
    }
    // strtol skips leading white space and stops at the first non-digit, so "12ab" gives 12 and
    // text without digits gives 0.
    const long v = std::strtol(s, nullptr, 10);
    // long may be wider than int, so out-of-range values are held to the int limits here rather
    // than cut by the cast.
    if (v > INT32_MAX) {
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int>(v);
}
