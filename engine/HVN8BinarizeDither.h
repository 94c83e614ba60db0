// Ordered-dither object: picks the kernel for the conversion mode, element
// size and dot mode, and checks a call's arguments before the kernel runs.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8MemMgr.h"

struct HVNBinarizeDitherObj {
  std::int32_t conversionMode;  // colour-conversion mode it was made for
  std::int32_t elementSize;     // 1 (8-bit ink quantities) or 2 (16-bit)
  HVNDitherKernel kernel8;      // set for element size 1
  HVNDitherKernel kernel16;     // set for element size 2
  std::int32_t bitsPerPixel;    // output bits of the chosen kernels (dot mode & 0xF)
};

// Kernel table row {dot mode, 8-bit kernel, 16-bit kernel}; a table ends with
// a row of dot mode -1.
struct HVNDitherFuncRow {
  std::int32_t dotMode;
  HVNDitherKernel kernel8;
  HVNDitherKernel kernel16;
};

extern const HVNDitherFuncRow DitherFuncTable[];
extern const HVNDitherFuncRow MNPHDitherFuncTable[];  // conversion modes 4 and 6

inline constexpr std::int32_t HVN_BNRZ_DTH_THRESH_ADDITION = 8192;

// Object, or none when no kernel fits (unknown dot mode, element size other
// than 1 or 2) or the allocation fails.
HVNBinarizeDitherObj* HVNCreateBinarizeDither(std::int32_t conversionMode,
                                              std::int32_t elementSize, std::int32_t dotMode,
                                              HVNMemMgr* mgr);

// Dithers pixels [start, start + length) of one line into `outRow`, adding
// the dots to `counts`. `smlPair` holds the intent 0 and intent 1 SML records;
// only the first one's rates are read. 0 on success (also when there is no
// output or ink row: nothing to do), 1 for a missing object, count array,
// threshold record, offset entry or SML record, and for arguments the kernel
// cannot walk safely (a threshold record it would leave, a negative start or
// dither row, a record without rates).
std::int32_t HVNBinarizeDither(HVNBinarizeDitherObj* obj, BYTE* outRow, HVNBnrzCountArray* counts,
                               const BYTE* inkRow, const BYTE* intentRow, std::int32_t start,
                               std::int32_t length, const HVNESCP2DthSingleInfo* dth,
                               const HVNDthOffEntry* offset,
                               HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle);
std::int32_t HVNBinarizeDither16bit(HVNBinarizeDitherObj* obj, BYTE* outRow,
                                    HVNBnrzCountArray* counts, const WORD* inkRow,
                                    const BYTE* intentRow, std::int32_t start, std::int32_t length,
                                    const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                    HVNESCP2SmlDataEveryColor* const* smlPair,
                                    std::int32_t nozzle);

// 8192 (0 for none): what the threshold builder adds to every threshold.
std::int32_t HVNGetBnrzDitherDthThreshAddition(const HVNBinarizeDitherObj* obj);
// Conversion mode the object was made for, -1 for none.
std::int32_t HVNGetBnrzDitheMode(const HVNBinarizeDitherObj* obj);

namespace hvn_bnrz {
// The checks every binarizer makes before its kernel runs, as the kernels
// test nothing: a count array, a threshold record and offset entry the kernel
// can walk, a start and dither row that are not negative, both SML records,
// and a first rate table with rows for `bitsPerPixel` output. Fills `tables`
// with the rate tables of the pair; false when a check fails.
bool KernelInputsUsable(const HVNBnrzCountArray* counts, const HVNESCP2DthSingleInfo* dth,
                        const HVNDthOffEntry* offset, HVNESCP2SmlDataEveryColor* const* smlPair,
                        std::int32_t start, std::int32_t nozzle, std::int32_t bitsPerPixel,
                        HVNRateTable (&tables)[2]);
}  // namespace hvn_bnrz
