// Platform callbacks for programs that drive the colour engine directly
// (benchmarks, fuzz targets, tests): the C library's allocation, comparison
// and conversion functions in the engine's callback signatures.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qrtools::engine_host {

inline void* Calloc(unsigned int count, unsigned int size) { return std::calloc(count, size); }
inline void Free(void* block) { std::free(block); }
inline int Strncmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }
inline int Atoi(const char* s) { return std::atoi(s); }
inline int Memcmp(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }

}  // namespace qrtools::engine_host
