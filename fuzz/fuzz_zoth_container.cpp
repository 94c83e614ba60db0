// Fuzz target of the microweave engine's resource container. The first input
// byte picks how the rest is used:
//   0: the rest is a resource: its size is asked, then it is expanded into a
//      buffer of that size (and into one a byte short);
//   1: the rest follows AB B0 A0 as expanded data, compressed into the
//      container, which must expand back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "microweave/zoth_decompress.h"
#include "tools/lib/resource_compressor.h"

namespace {

void* Alloc(int size) { return size > 0 ? std::calloc(1, static_cast<std::size_t>(size)) : nullptr; }
int Free(void* p) {
  std::free(p);
  return 1;
}
void* Copy(void* d, void* s, int n) { return std::memcpy(d, s, static_cast<std::size_t>(n)); }
void* Set(void* p, int c, unsigned n) { return std::memset(p, c, n); }

constexpr unsigned kMaxFuzzSize = 1u << 15;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  QRF_COMMON common{};
  common.lpAlloc = Alloc;
  common.lpFree = Free;
  common.lpCopy = Copy;
  common.lpSet = Set;

  std::vector<std::uint8_t> resource;
  std::vector<std::uint8_t> expected;
  if (data[0] % 2 == 0) {
    resource.assign(data + 1, data + size);
  } else {
    expected = {0xAB, 0xB0, 0xA0};
    expected.insert(expected.end(), data + 1, data + size);
    resource = qrtools::MakeZothContainer(expected, {1, 2, 3, 4});
  }

  unsigned total = 0;
  const int sizeRc =
      ZOTH_GetResourceDataSize(resource.data(), static_cast<unsigned>(resource.size()), &total);
  if (sizeRc != 0) {
    if (!expected.empty()) std::abort();
    return 0;
  }
  if (total > kMaxFuzzSize) return 0;
  for (unsigned capacity : {total, total - 1}) {
    std::vector<std::uint8_t> out(capacity + 1, 0xEE);
    const int rc = ZOTH_DecompressResource(resource.data(), static_cast<unsigned>(resource.size()),
                                           out.data(), capacity, nullptr, &common);
    if (out[capacity] != 0xEE) std::abort();  // written past the capacity
    if (capacity == total) {
      if (!expected.empty() &&
          (rc != 0 || std::memcmp(out.data() + 9, expected.data(), expected.size()) != 0)) {
        std::abort();
      }
      if (rc == 0 && out[4] != 0) std::abort();
    } else if (rc != 504 && rc != 503) {
      std::abort();  // one byte short never fits
    }
  }
  return 0;
}
