// Fuzz target of the dot-size resources. The first input byte picks what
// the rest is:
//   0: an SML resource: parsed, queried over its colours, kinds and
//      gradations, then built into SML data and its uncorrected weights;
//   1: a rate resource: every factor and two-point query;
//   2: a correct-mode resource: searched and read for every colour and kind;
//   3: a printer-ID blob; 4: a calibration blob.
// Every input is copied into a block of exactly its size, so any read past
// the data trips the sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/HVN8CalibTableParse.h"
#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8CrctIdWDCParse.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlCrct.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8RateParse.h"
#include "engine/HVN8SmlParse.h"

namespace {

void* HostCalloc(unsigned int n, unsigned int size) { return std::calloc(n, size); }
void HostFree(void* p) { std::free(p); }
int MemCmp(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }
int StrNCmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }

volatile std::int64_t g_sink;

void Sml(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mgr) {
  HVNSmlResParser* p = HVNCreateSmlResParser(d, n, MemCmp, mgr);
  if (p == nullptr) return;
  std::int64_t sum = 0;
  for (std::int32_t s = 0; s < p->colorNum; ++s) {
    const std::int32_t code = p->colorCode[s];
    const std::int32_t grads = HVNGetSmlGradNum(p, code);
    sum += HVNGetSmlMaxValue(p, code) + HVNGetSmlDoubleGamma0(p, code) +
           HVNGetSmlDoubleGamma255(p, code);
    for (std::int32_t k = -1; k <= 6; ++k) {
      sum += HVNGetSmlDotWeight(p, code, k);
      for (std::int32_t g = -1; g <= grads && g < 600; ++g) sum += HVNGetSmlGenerateRate(p, code, k, g);
    }
  }
  g_sink = sum;
  // SML data for four colours of three kinds, and its weight tables.
  HVNClrMgr* clr = HVNCreateClrMgr(1, 2, 0, mgr);
  HVNESCP2SmlData* data = HVNCreateESCP2SmlData(p, 0, clr, mgr);
  if (data == nullptr || data->color[0].gradationNum > 4096) return;
  HVNESCP2SmlCorrectData* crct =
      HVNCreateESCP2SmlCorrectData(data, nullptr, 0, HVNSmlCrctIdSource{}, clr, mgr);
  if (crct == nullptr) return;
  HVNPrepareFinalWeightTable(crct);
  std::int32_t* out = static_cast<std::int32_t*>(
      HVNAllocMem(mgr, static_cast<std::uint32_t>(data->color[0].gradationNum) * 6 * 4));
  std::int32_t index[256];
  if (out != nullptr) {
    HVNGetSmlTable(out, crct, 1);
    HVNGetSmlIndexTable(index, crct, 1);
  }
}

void Rate(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mgr) {
  HVNRateResParser* p = HVNCreateRateResParser(d, n, MemCmp, mgr);
  if (p == nullptr) return;
  std::int64_t sum = 0;
  std::int32_t pts[4];
  for (std::int32_t code = -1; code <= 20; ++code) {
    for (std::int32_t k = -1; k <= p->pointNum; ++k) {
      sum += HVNGetRateData2Point(p, pts, code, k);
      for (std::int32_t x : {0, 1, 127, 255, 256}) sum += HVNGetCorrectValue(p, code, k, x);
    }
  }
  g_sink = sum;
}

void Cfg(const std::uint8_t* d, std::uint32_t n, HVNMemMgr* mgr) {
  HVNCfgResParser* p = HVNCreateCfgResParser(d, n, MemCmp, mgr);
  if (p == nullptr) return;
  HVNClrMgr* clr = HVNCreateClrMgr(11, 0x22, 0, mgr);  // five and three kinds
  std::int64_t sum = 0;
  const char* names[] = {"", "MW1", "MW10", "CMYK", "A"};
  for (std::int32_t ink = 0; ink < 4; ++ink) {
    for (const char* micro : names) {
      for (const char* inks : names) {
        const std::uint8_t* block = HVNSearchCorrectMode(p, ink, 0x22, micro, inks, StrNCmp);
        if (block == nullptr) continue;
        for (std::int32_t code = 0; code < 4; ++code) {
          for (std::int32_t k = -1; k < 6; ++k) {
            const HVNCrctOffset o = HVNGetCorrectOffset(block, code, k, HVNGetIdPosSize(p), clr);
            sum += o.count;
          }
        }
      }
    }
  }
  g_sink = sum;
}

void PrinterId(const std::uint8_t* d, std::uint32_t n) {
  const HVNCrctIdParser list = HVNCreateCrctIdParser(d, n);
  std::int64_t sum = HVNIsCrctIdAllZero(&list);
  for (std::int32_t i = -1; i <= list.count && i < 70000; ++i) sum += HVNGetCrctId(&list, i);
  g_sink = sum;
}

void Calib(const std::uint8_t* d, std::uint32_t n) {
  const HVNClbTblParser p = HVNCreateClbTblParser(d, n);
  std::int64_t sum = 0;
  for (std::int32_t id = -1; id < 24; ++id) {
    const std::uint8_t* curve = HVNSearchCalibTable(&p, id);
    for (std::int32_t k = 0; k <= 256 && curve != nullptr; ++k) sum += HVNGetCalibData(curve, k);
  }
  g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto n = static_cast<std::uint32_t>(size - 1);
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n == 0 ? 1 : n]);
  std::memcpy(exact.get(), data + 1, n);
  HVNSetErrorInfo(0);
  HVNMemMgr* mgr = HVNCreateMemMgr(HostCalloc, HostFree);
  if (mgr == nullptr) std::abort();
  switch (data[0] % 5) {
    case 0: Sml(exact.get(), n, mgr); break;
    case 1: Rate(exact.get(), n, mgr); break;
    case 2: Cfg(exact.get(), n, mgr); break;
    case 3: PrinterId(exact.get(), n); break;
    default: Calib(exact.get(), n); break;
  }
  HVNDeleteMemMgr(mgr);
  return 0;
}
