// Fuzz target of the engine's job start. A clean resource set (index, CMYK
// LUT, SML, dither switch, matrix and offset) is made by the project's
// writers; the first input byte picks the resource the rest of the input
// replaces (0 index, 1 LUT, 2 SML, 4 dither switch, 5 dither offset, 10
// dither matrix, 991 correct-mode configuration) and, in its high bits, the
// halftone type and dot mode. Each resource is handed over in a block of
// exactly its size, so a read past it trips the sanitizer. When the job
// starts, a page with one group of two lines is halftoned.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include "engine/HVN8Api.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/sml_resources.h"

namespace {

using Resources = std::map<int, std::vector<std::uint8_t>>;

// The host allocator. Every job start allocates the same large tables (the
// LUT rebuilt on the engine's 64-point grid, its printer-side and RH
// copies); taken fresh from the sanitizer's allocator, each one is mapped
// and faulted in page by page at every input. Freed large blocks are kept
// instead, poisoned so that a use after free still trips the sanitizer, and
// handed out again, zeroed, to an allocation of exactly their size (the
// redzone behind a block stays where it was). A block freed during an
// input is handed out only from the next input on, so a stale pointer
// within one job start still meets poisoned memory.
constexpr std::size_t kPooledBytes = std::size_t{1} << 16;
constexpr std::size_t kPoolBlocks = 16;
struct PooledBlock {
  void* p;
  std::size_t bytes;
  std::uint64_t input;  // the input during which it was freed
};
// Never destroyed: the leak check at exit finds the pooled blocks through it.
std::vector<PooledBlock>& Pool() {
  static auto* pool = new std::vector<PooledBlock>;
  return *pool;
}
std::uint64_t currentInput = 0;

void* HostCalloc(unsigned int n, unsigned int size) {
  const std::size_t bytes = std::size_t{n} * size;
  if (bytes >= kPooledBytes) {
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
      if (it->bytes != bytes || it->input == currentInput) continue;
      void* p = it->p;
      pool.erase(it);
      ASAN_UNPOISON_MEMORY_REGION(p, bytes);
      return std::memset(p, 0, bytes);
    }
  }
  return std::calloc(n, size);
}
void HostFree(void* p) {
  if (p != nullptr) {
    const std::size_t bytes = __sanitizer_get_allocated_size(p);
    auto& pool = Pool();
    if (bytes >= kPooledBytes && pool.size() < kPoolBlocks) {
      ASAN_POISON_MEMORY_REGION(p, bytes);
      pool.push_back({p, bytes, currentInput});
      return;
    }
  }
  std::free(p);
}

void* GetResource(void* user, unsigned int* size, int id, int) {
  const auto& res = *static_cast<const Resources*>(user);
  auto it = res.find(id);
  if (it == res.end()) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(it->second.empty() ? 1 : it->second.size()));
  if (!it->second.empty()) std::memcpy(bytes, it->second.data(), it->second.size());
  *size = static_cast<unsigned int>(it->second.size());
  return bytes;
}
void FreeResource(void*, void* p) { std::free(p); }

const Resources& CleanSet() {
  static const Resources set = [] {
    Resources r;
    qrtools::PrintModeIndexBuilder index;
    for (const char* ht : {"Dither", "ED", "HybridED"}) {
      for (const char* bits : {"1", "2"}) {
        qrtools::PrintModeRow row;
        row.sml2Id = "-1";
        row.halftone = ht;
        row.dotMode = bits;
        row.colorSmlId = bits[0] == '1' ? "3" : "2";
        index.Row(row);
      }
    }
    const std::string text = index.Build();
    r[0] = {text.begin(), text.end()};
    r[1] = qrtools::lutPresetRgb(9).build();
    r[2] = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 3));
    r[3] = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, 1));
    r[4] = qr_tools::DitherSwitchResource({{10, 10, 10, 10}});
    r[10] = qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16());
    r[5] = qr_tools::DitherOffsetResource(qr_tools::OffsetRules4());
    return r;
  }();
  return set;
}

constexpr int kSlots[] = {0, 1, 2, 4, 5, 10, 991, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ++currentInput;
  Resources res = CleanSet();
  const int slot = kSlots[data[0] & 7];
  res[slot] = std::vector<std::uint8_t>(data + 1, data + size);
  const int types[4] = {3, 5, 6, 3};
  const int type = types[(data[0] >> 3) & 3];
  const int bits = (data[0] & 0x20) ? 1 : 2;
  _HVN_CALLBACK_FUNC cb{HostCalloc,  HostFree,    GetResource, FreeResource, &res,
                        std::memcpy, std::memset, std::memcmp, std::strcpy,  std::strcmp,
                        std::strncmp, std::strlen, std::atoi};
  const int width = 24;
  const _HVN_IMAGE_INFO image{3, 1, 3, 0, width};
  const _HVN_HALFTONE_INFO ht{1, 0, 0, 0, type, 720, 720, bits, 0, 1, 0};
  // Bits 6-7 add the printer-side tables (2) and the RH data set (4).
  const int kinds = 1 | ((data[0] >> 6) << 1);
  void* inst = nullptr;
  if (HVN_CreateInstance(&inst, &image, &ht, nullptr, &cb, kinds) == 0) {
    unsigned char* block = nullptr;
    int blockSize = 0;
    HVN_GetSlut(inst, &block, &blockSize);
    HVN_GetRHData(inst, &block, &blockSize);
    for (int kind = 0; kind < 3; ++kind) HVN_GetRHLutData(inst, kind, &block, &blockSize);
    HVN_GetRHDitherData(inst, 0, &block, &blockSize);
    HVN_GetRHUBECData(inst, 0, &block, &blockSize);
    const int sw[2] = {0, 0};
    if (HVN_StartPage(inst, sw) == 0) {
      std::uint8_t px[2][3 * width];
      for (int i = 0; i < 3 * width; ++i) {
        px[0][i] = static_cast<std::uint8_t>(i * 11);
        px[1][i] = static_cast<std::uint8_t>(255 - i * 7);
      }
      const void* in[6] = {px[0], px[0] + 1, px[0] + 2, px[1], px[1] + 1, px[1] + 2};
      std::uint8_t dots[8][16] = {};
      unsigned char* out[8];
      for (int i = 0; i < 8; ++i) out[i] = dots[i];
      int placed = 0;
      HVN_Halftone(inst, out, &placed, in, nullptr, 0, width, 2, 0);
      unsigned counts[36];
      HVN_GetDotCount(inst, counts, 0);
    }
  }
  HVN_DeleteInstance(inst);
  return 0;
}
