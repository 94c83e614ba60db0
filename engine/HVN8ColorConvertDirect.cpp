#include "engine/HVN8ColorConvertDirect.h"

namespace {

constexpr INT kReductionModes = 0x10000;

#define HVN_DIRECT_ROW(N) {N, HVNColorConvertDirectExpand, nullptr},

// Returns null when the table has no row for the ink count or the chosen slot is empty. Every row
// built by HVN_DIRECT_ROW has a null reduce slot, so any mode above 0x10000 (for example 0x20001)
// yields null.
HVNColorCvtDirectObj* Create(const _HVN_IMAGE_INFO* image, INT mode, const HVNClrMgr* clr,
                             HVNMemMgr* mem, const HVNDirectFuncTableRow* table) {
  if (image == nullptr || clr == nullptr) return nullptr;
  const INT n = HVNGetOutputColorNum(clr);
  if (n == 0) return nullptr;
  HVNDirectKernel kernel = nullptr;
  // The table must end with a colorNum -1 row, and the first matching row wins.
  for (const HVNDirectFuncTableRow* row = table; row->colorNum != -1; ++row) {
    if (row->colorNum == n) {
      kernel = mode > kReductionModes ? row->reduce : row->kernel;
      break;
    }
  }
  if (kernel == nullptr) return nullptr;
  auto* obj = static_cast<HVNColorCvtDirectObj*>(HVNAllocMem(mem, sizeof(HVNColorCvtDirectObj)));
  if (obj == nullptr) return nullptr;
  obj->kernel = kernel;
  obj->inkNum = n;
  obj->pixelStep = image->pixelStep;
  obj->sampleType = image->sampleBytes;
  obj->intentStep = image->intentStep;
  obj->width = image->width;
  obj->mode = mode;
  return obj;
}

}  // namespace

const HVNDirectFuncTableRow DirectFuncTable[] = {
    HVN_DIRECT_ROW(1) HVN_DIRECT_ROW(4) HVN_DIRECT_ROW(5) HVN_DIRECT_ROW(6) HVN_DIRECT_ROW(7)
        HVN_DIRECT_ROW(8) HVN_DIRECT_ROW(9) HVN_DIRECT_ROW(10) HVN_DIRECT_ROW(12){-1, nullptr,
                                                                                  nullptr},
};

const HVNDirectFuncTableRow MNPHDirectFuncTable[] = {
    HVN_DIRECT_ROW(6) HVN_DIRECT_ROW(7) HVN_DIRECT_ROW(8) HVN_DIRECT_ROW(10)
        HVN_DIRECT_ROW(12){-1, nullptr, nullptr},
};

#undef HVN_DIRECT_ROW

HVNColorCvtDirectObj* HVNCreateColorCvtDirect(const _HVN_IMAGE_INFO* image, INT mode,
                                              const HVNClrMgr* clr, HVNMemMgr* mem) {
  return Create(image, mode, clr, mem, DirectFuncTable);
}

HVNColorCvtDirectObj* HVNCreateColorCvtDirectMNPH(const _HVN_IMAGE_INFO* image, INT mode,
                                                  const HVNClrMgr* clr, HVNMemMgr* mem) {
  return Create(image, mode, clr, mem, MNPHDirectFuncTable);
}

INT HVNColorConvertDirect(HVNColorCvtDirectObj* obj, HVNIntermediateData* inter,
                          HVNRandNum* rand, const BYTE* const* inputs,
                          const BYTE* const* intents, INT count, INT start, INT lines, INT) {
  if (obj == nullptr || inter == nullptr || rand == nullptr) return 1;
  // The sum is widened so that a large start plus count cannot wrap past the width check.
  if (static_cast<std::int64_t>(start) + count > obj->width) return 1;
  if ((lines != 1 && lines != 2) || inputs == nullptr) return 1;
  const INT n = obj->inkNum;
  // The ink count must not exceed HVN_MAX_INK_NUM, or this array overflows.
  const BYTE* ch[2 * HVN_MAX_INK_NUM];
  // With one line, the second N pointers repeat the first: for n = 4, k = 5 takes inputs[1].
  for (INT k = 0; k < 2 * n; ++k) ch[k] = inputs[lines == 2 ? k : k % n];
  const BYTE* it[2] = {nullptr, nullptr};
  if (obj->intentStep > 0 && intents != nullptr) {
    it[0] = intents[0];
    it[1] = intents[lines == 2 ? 1 : 0];
  }
  // Vertical expansion holds when both lines share every channel pointer and the intent pointer,
  // or there are no intents. A one-line call always qualifies.
  bool vexp = obj->intentStep <= 0 || it[0] == it[1];
  for (INT k = 0; k < n && vexp; ++k) vexp = ch[n + k] == ch[k];
  if (HVNSetVExpansion(inter, vexp ? 1 : 0) != 0) return 1;
  if (HVNSetValidInput(inter, reinterpret_cast<const void* const*>(ch), lines) != 0) return 1;
  // The kernel gets an end position, not a count.
  obj->kernel(n, vexp ? 1 : 0, inter, obj->pixelStep, obj->sampleType, obj->mode, ch, it,
              obj->intentStep, start, start + count);
  return 0;
}

INT HVNGetColorCvtDirectElementSize(const HVNColorCvtDirectObj* obj) {
  return obj == nullptr ? 0 : obj->sampleType;
}

INT HVNGetColorCvtDirectColorNum(const HVNColorCvtDirectObj* obj) {
  return obj == nullptr ? 0 : obj->inkNum;
}
