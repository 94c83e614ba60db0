// Fuzz target of the dither resources. The first input byte picks how the
// rest is used:
//   0: a dither matrix resource, every cell and block entry queried;
//   1: a dither switch resource, every area and position queried;
//   2: a dither offset resource, every rule applied;
//   3: resource 1 of a job whose dither switch number is 1 (so it is read as
//      a switch resource, or else as the matrix of every colour) with clean
//      offset rules: the dither resource manager, the dither data manager
//      and, when it has one area, the block-coded tables are built from it.
// The rest is handed over in a block of exactly its size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthOffParse.h"
#include "engine/HVN8DthParse.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8DthSwcParse.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2UBEC.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8ResMgr.h"

namespace {

void* HostCalloc(unsigned int n, unsigned int size) { return std::calloc(n, size); }
void HostFree(void* p) { std::free(p); }
int Strncmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }

// Clean offset rules for four colours (see the resource layout in
// engine/HVN8DthOffParse.h).
const std::uint8_t kOffsets[20 + 24] = {0, 0, 0, 0, 0xE7, 0xCB, 0x0D, 0xFF, 1, 0, 0, 0, 20, 0, 0,
                                        0, 4, 0, 0, 0,    0,    4,    0,    0, 8, 0, 1, 4,  0, 1,
                                        8, 1, 2, 4, 0,    2,    8,    2,    3, 4, 0, 3, 8,  3};

struct Host {
  const std::uint8_t* data;
  std::size_t size;
};

void* Get(void* user, unsigned int* size, int id, int /*kind*/) {
  const auto* host = static_cast<const Host*>(user);
  const std::uint8_t* src = id == 1 ? host->data : id == 2 ? kOffsets : nullptr;
  const std::size_t n = id == 1 ? host->size : sizeof kOffsets;
  if (src == nullptr) return nullptr;
  void* copy = std::malloc(n + 1);
  if (n != 0) std::memcpy(copy, src, n);
  *size = static_cast<unsigned int>(n);
  return copy;
}
void Release(void*, void* p) { std::free(p); }

volatile std::int64_t sink;

void Matrix(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mem) {
  HVNDthResParser* p = HVNCreateDthResParser(d, n, Strncmp, mem);
  if (p == nullptr) return;
  std::int64_t sum = HVNGetDthShiftH(p) + HVNGetDthShiftV(p);
  const std::int32_t w = HVNGetDthSizeH(p);
  const std::int32_t h = HVNGetDthSizeV(p);
  for (std::int32_t y = -1; y <= h && y < 512; ++y) {
    for (std::int32_t x = -1; x <= w && x < 512; ++x) sum += HVNGetDthThresh(p, x, y);
  }
  const std::int32_t blocks = HVNGetDthUBECBlockNum(p);
  const std::int32_t cells = HVNGetDthUBECBlockSize(p);
  for (std::int32_t k = -1; k <= blocks && k < 4096; ++k) {
    for (std::int32_t e = -1; e <= cells; ++e) {
      sum += HVNGetDthUBECThresh(p, k, e) + HVNGetDthUBECOrder(p, k, e);
    }
  }
  sink = sum;
  HVNDeleteDthResParser(p, mem);
}

void Switch(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mem) {
  HVNDthSwcResParser* p = HVNCreateDthSwcResParser(d, n, Strncmp, mem);
  if (p == nullptr) return;
  std::int64_t sum = 0;
  for (std::int32_t a = -1; a <= HVNGetDthSwcResAreaNum(p); ++a) {
    for (std::int32_t c = -1; c <= 12; ++c) sum += HVNGetDthResNo(p, a, c);
  }
  sink = sum;
  HVNDeleteDthSwcResParser(p, mem);
}

void Offset(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mem) {
  HVNDthOffResParser* p = HVNCreateDthOffResParser(d, n, Strncmp, mem);
  if (p == nullptr) return;
  std::int64_t sum = 0;
  for (std::int32_t r = -1; r <= p->ruleNum && r < 4096; ++r) {
    sum += HVNGetDthOffsetH(p, r & 7, r, 65535) + HVNGetDthOffsetV(p, 0, r, 64);
  }
  sink = sum;
  HVNDeleteDthOffResParser(p, mem);
}

void Job(const std::uint8_t* d, std::size_t n, HVNMemMgr* mem) {
  Host host{d, n};
  HVNResMgr* res = HVNCreateResMgr(Get, Release, &host, std::memcpy, mem);
  HVNClrMgr* clr = HVNCreateClrMgr(1, 1, 9, mem);
  if (res == nullptr || clr == nullptr) std::abort();
  HVNDthResMgr* r = HVNCreateDthResMgr(1, 2, clr, Strncmp, res, mem);
  if (r != nullptr) {
    HVNESCP2DthDataMgr* m = HVNCreateESCP2DthDataMgr(r, 1, 8192, 2, 4, 1, 3, clr, mem);
    if (m == nullptr) std::abort();
    // Block-coded tables over a linear double-gamma pair and dot-size records
    // of one kind whose rates rise 16 per gradation (cumulated and split by
    // the builder; one kind stays as it is).
    static HVNESCP2LutColorData gamma;
    static std::int32_t rates[4][256];
    static HVNESCP2SmlData sml;
    for (int i = 0; i < 257; ++i) gamma.encode[i] = 32u * static_cast<DWORD>(i);
    for (int v = 0; v < 256; ++v) gamma.decode[v] = 256u * static_cast<DWORD>(v);
    for (int c = 0; c < 4; ++c) {
      for (int g = 0; g < 256; ++g) rates[c][g] = 16 * g;
      sml.color[c] = HVNESCP2SmlDataEveryColor{256, 1, {10}, rates[c]};
      sml.capacity[c] = 256;
    }
    HVNESCP2LutSlc slice{&gamma, nullptr, HVN_LUT_TYPE_3D};
    HVNESCP2SmlDataMgr smlMgr{&sml, nullptr, nullptr};
    if (HVNESCP2UBECDataMgr* u =
            HVNCreateESCP2UBECDataMgr(&slice, &smlMgr, m, 1, 0, 1, clr, mem)) {
      HVNDeleteESCP2UBECDataMgr(u, mem);
    }
    HVNDeleteESCP2DthDataMgr(m, mem);
    HVNDeleteDthResMgr(r, mem);
  }
  HVNDeleteClrMgr(clr, mem);
  HVNDeleteResMgr(res);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int mode = data[0] % 4;
  const std::size_t n = size - 1;
  std::unique_ptr<std::uint8_t[]> rest(new std::uint8_t[n == 0 ? 1 : n]);
  if (n != 0) std::memcpy(rest.get(), data + 1, n);
  HVNMemMgr* mem = HVNCreateMemMgr(HostCalloc, HostFree);
  if (mem == nullptr) return 0;
  const auto count = static_cast<std::uint32_t>(n);
  switch (mode) {
    case 0:
      Matrix(rest.get(), count, mem);
      break;
    case 1:
      Switch(rest.get(), count, mem);
      break;
    case 2:
      Offset(rest.get(), count, mem);
      break;
    default:
      Job(rest.get(), n, mem);
      break;
  }
  // Everything built was released again.
  if (HVNGetAllMemSize(mem) != 12) std::abort();
  HVNDeleteMemMgr(mem);
  HVNSetErrorInfo(0);
  return 0;
}
