// Stand-alone default callbacks of the microweave engine.
#include "microweave/zoth_callback.h"

#include <cstdlib>
#include <cstring>

namespace zoth_callback {

// A size of zero or below answers null without allocating; calloc supplies the zero-filled block
// the engine relies on.
void* QRF_malloc(int size) {
  if (size <= 0) return nullptr;
  return std::calloc(static_cast<std::size_t>(size), 1);
}

void* QRF_realloc(void* block, unsigned int size) { return std::realloc(block, size); }

int QRF_free(void* block) {
  std::free(block);
  return 1;
}

void* QRF_memcpy(void* dst, void* src, int n) {
  if (n > 0) std::memcpy(dst, src, static_cast<std::size_t>(n));
  return dst;
}

void* QRF_memmove(void* dst, void* src, unsigned int n) {
  std::memmove(dst, src, n);
  return dst;
}

void* QRF_memset(void* block, int value, unsigned int n) {
  std::memset(block, value & 0xFF, n);
  return block;
}

int QRF_memsearch(void* p, int n) {
  const auto* b = static_cast<const unsigned char*>(p);
  int i = 0;
  // Single bytes are checked until b + i reaches a 4-byte boundary; a non-zero byte found there is
  // returned as the count at once.
  while (i < n && (reinterpret_cast<std::uintptr_t>(b + i) & 3u) != 0) {
    if (b[i] != 0) return i;
    ++i;
  }
  // A non-zero word only stops the word loop; the byte loop below finds its first non-zero byte.
  // Example: bytes 0..5 zero, byte 6 set, aligned start: word 0 is zero, word 4 is not, so bytes 4
  // and 5 are counted and 6 is answered.
  while (n - i >= 4) {
    std::uint32_t w = 0;
    std::memcpy(&w, b + i, 4);
    if (w != 0) break;
    i += 4;
  }
  while (i < n && b[i] == 0) ++i;
  return i;
}

int QRF_memrsearch(void* p, int n) {
  const auto* b = static_cast<const unsigned char*>(p);
  int e = n;  // bytes [e, n) are known zero
  // Works from the end, checking b[e - 1] until b + e is aligned, so the words below are read from
  // aligned addresses.
  while (e > 0 && (reinterpret_cast<std::uintptr_t>(b + e) & 3u) != 0) {
    if (b[e - 1] != 0) return n - e;
    --e;
  }
  while (e >= 4) {
    std::uint32_t w = 0;
    std::memcpy(&w, b + e - 4, 4);
    if (w != 0) break;
    e -= 4;
  }
  while (e > 0 && b[e - 1] == 0) --e;
  return n - e;
}

int QRF_SendData(void*, char*, unsigned int, int) { return 1; }

void* QRF_GetResource(void* context, int) { return context; }

void QRF_FreeResource(void*, void*) {}

int QRF_SendMWInfo(std::uint32_t value) { return value <= 1 ? 1 : 0; }

int QRF_GetMWParam() { return 0; }

}  // namespace zoth_callback
