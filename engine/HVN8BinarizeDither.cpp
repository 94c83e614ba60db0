/*
 * Ordered-dither object: creation picks, from one of two kernel tables, the 8-bit or 16-bit kernel
 * for the conversion mode, element size and dot mode, and each per-line call then passes through
 * RunDither, which checks every input before the kernel runs. Conversion modes 4 and 6 use the
 * monochrome-photo table, whose 8-bit kernels do not skip groups of four zero inputs; the 16-bit
 * kernels are the same in both tables. A call through the entry point for the other element size
 * finds a null kernel and answers 1.
 */
#include "engine/HVN8BinarizeDither.h"

#include <algorithm>

#include "engine/HVN8BinarizeTile.h"

// Dot mode 0x22 shares the 2-bit kernels of dot mode 2.
const HVNDitherFuncRow DitherFuncTable[] = {
    {1, HVNBinarizeDitherIn8BitOut1Bit, HVNBinarizeDitherIn16BitOut1Bit},
    {2, HVNBinarizeDitherIn8BitOut2Bit, HVNBinarizeDitherIn16BitOut2Bit},
    {0x22, HVNBinarizeDitherIn8BitOut2Bit, HVNBinarizeDitherIn16BitOut2Bit},
    {-1, nullptr, nullptr},
};

const HVNDitherFuncRow MNPHDitherFuncTable[] = {
    {1, HVNBinarizeMNPHDitherIn8BitOut1Bit, HVNBinarizeDitherIn16BitOut1Bit},
    {2, HVNBinarizeMNPHDitherIn8BitOut2Bit, HVNBinarizeDitherIn16BitOut2Bit},
    {0x22, HVNBinarizeMNPHDitherIn8BitOut2Bit, HVNBinarizeDitherIn16BitOut2Bit},
    {-1, nullptr, nullptr},
};

HVNBinarizeDitherObj* HVNCreateBinarizeDither(std::int32_t conversionMode,
                                              std::int32_t elementSize, std::int32_t dotMode,
                                              HVNMemMgr* mgr) {
  auto* obj = static_cast<HVNBinarizeDitherObj*>(HVNAllocMem(mgr, sizeof(HVNBinarizeDitherObj)));
  if (obj == nullptr) return nullptr;
  const HVNDitherFuncRow* table =
      (conversionMode == 4 || conversionMode == 6) ? MNPHDitherFuncTable : DitherFuncTable;
  // Only the kernel for the element size is set and the other is null. For example, dot mode 2
  // with element size 2 gives kernel8 null and kernel16 HVNBinarizeDitherIn16BitOut2Bit.
  for (const HVNDitherFuncRow* row = table; row->dotMode != -1; ++row) {
    if (row->dotMode != dotMode) continue;
    obj->kernel8 = elementSize == 1 ? row->kernel8 : nullptr;
    obj->kernel16 = elementSize == 2 ? row->kernel16 : nullptr;
  }
  // An unknown dot mode, or an element size other than 1 or 2, leaves both kernels null, so there
  // is no object.
  if (obj->kernel8 == nullptr && obj->kernel16 == nullptr) return nullptr;
  obj->conversionMode = conversionMode;
  obj->elementSize = elementSize;
  // Both 0x22 and 2 give 2 bits, and 1 gives 1 bit.
  obj->bitsPerPixel = dotMode & 0xF;
  return obj;
}

namespace hvn_bnrz {

namespace {

// The rate table of an SML record as a kernel of `rowWidth` rates per row
// reads it; rows 0 when the record has no usable rates.
HVNRateTable RateTableOf(const HVNESCP2SmlDataEveryColor* rec, std::int32_t rowWidth) {
  if (rec == nullptr || rec->rate == nullptr || rec->gradationNum <= 0 || rec->dotNum <= 0 ||
      rowWidth <= 0) {
    return {nullptr, 0};
  }
  // The 64-bit product cannot overflow. An incomplete last row is dropped by the division: 256
  // gradations times 3 dots is 768 values, which gives 256 rows of width 3 or 768 rows of width 1.
  const std::int64_t values = std::int64_t{rec->gradationNum} * rec->dotNum;
  const std::int64_t rows = std::min<std::int64_t>(values / rowWidth, INT32_MAX);
  return {rec->rate, static_cast<std::int32_t>(rows)};
}

}  // namespace

bool KernelInputsUsable(const HVNBnrzCountArray* counts, const HVNESCP2DthSingleInfo* dth,
                        const HVNDthOffEntry* offset, HVNESCP2SmlDataEveryColor* const* smlPair,
                        std::int32_t start, std::int32_t nozzle, std::int32_t bitsPerPixel,
                        HVNRateTable (&tables)[2]) {
  if (counts == nullptr || dth == nullptr || offset == nullptr) return false;
  if (smlPair == nullptr || smlPair[0] == nullptr || smlPair[1] == nullptr) return false;
  if (!DthUsable(*dth, *offset) || start < 0 || nozzle < 0) return false;
  // A 2-bit kernel reads three cumulative rates per row, and a 1-bit kernel reads one.
  const std::int32_t width = bitsPerPixel == 2 ? 3 : 1;
  tables[0] = RateTableOf(smlPair[0], width);
  tables[1] = RateTableOf(smlPair[1], width);
  // Only the intent 0 table must have rows, because the kernels never read the second.
  return tables[0].rows > 0;
}

}  // namespace hvn_bnrz

namespace {

std::int32_t RunDither(HVNBinarizeDitherObj* obj, HVNDitherKernel kernel, BYTE* outRow,
                       HVNBnrzCountArray* counts, const void* inkRow, const BYTE* intentRow,
                       std::int32_t start, std::int32_t length, const HVNESCP2DthSingleInfo* dth,
                       const HVNDthOffEntry* offset, HVNESCP2SmlDataEveryColor* const* smlPair,
                       std::int32_t nozzle) {
  if (obj == nullptr) return 1;
  // With no output or ink row nothing is written and the call counts as success, whereas a missing
  // object counts as failure.
  if (outRow == nullptr || inkRow == nullptr) return 0;
  HVNRateTable tables[2];
  if (kernel == nullptr || !hvn_bnrz::KernelInputsUsable(counts, dth, offset, smlPair, start,
                                                          nozzle, obj->bitsPerPixel, tables)) {
    return 1;
  }
  // The kernel tests nothing itself; `tables` already holds the rates it reads, derived from
  // `smlPair`.
  kernel(outRow, counts, inkRow, intentRow, tables, dth, offset, start, length, nozzle);
  return 0;
}

}  // namespace

std::int32_t HVNBinarizeDither(HVNBinarizeDitherObj* obj, BYTE* outRow, HVNBnrzCountArray* counts,
                               const BYTE* inkRow, const BYTE* intentRow, std::int32_t start,
                               std::int32_t length, const HVNESCP2DthSingleInfo* dth,
                               const HVNDthOffEntry* offset,
                               HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle) {
  // If the object was made for element size 2, kernel8 is null and the call answers 1.
  return RunDither(obj, obj ? obj->kernel8 : nullptr, outRow, counts, inkRow, intentRow, start,
                   length, dth, offset, smlPair, nozzle);
}

std::int32_t HVNBinarizeDither16bit(HVNBinarizeDitherObj* obj, BYTE* outRow,
                                    HVNBnrzCountArray* counts, const WORD* inkRow,
                                    const BYTE* intentRow, std::int32_t start, std::int32_t length,
                                    const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                    HVNESCP2SmlDataEveryColor* const* smlPair,
                                    std::int32_t nozzle) {
  return RunDither(obj, obj ? obj->kernel16 : nullptr, outRow, counts, inkRow, intentRow, start,
                   length, dth, offset, smlPair, nozzle);
}

// Every object answers the same constant; only a missing one answers 0.
std::int32_t HVNGetBnrzDitherDthThreshAddition(const HVNBinarizeDitherObj* obj) {
  return obj == nullptr ? 0 : HVN_BNRZ_DTH_THRESH_ADDITION;
}

std::int32_t HVNGetBnrzDitheMode(const HVNBinarizeDitherObj* obj) {
  return obj == nullptr ? -1 : obj->conversionMode;
}
