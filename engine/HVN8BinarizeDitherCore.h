// Ordered-dither kernels: one row of 8- or 16-bit ink quantities becomes one
// row of 1- or 2-bit dots by comparing each pixel's dot-size rates with a
// tiled threshold matrix.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8ESCP2Dth.h"

// Per-call dot counts: entry 0 pixels without a dot, entries 1-3 dots of that
// level (1-bit output: entry 1), entries 4-6 reserved for further dot kinds.
struct HVNBnrzCountArray {
  DWORD count[7];
};

// A rate table as the kernels read it: `rates` holds `rows` complete rows of
// the kernel's row width (three cumulative rates for 2-bit output, one rate
// for 1-bit output). Input values past the last row read the last row.
struct HVNRateTable {
  const std::int32_t* rates;
  std::int32_t rows;
};

// Common signature of the ordered-dither kernels. `inkRow` points at 8-bit or
// 16-bit values according to the kernel; `intentRow` is not read; `rateTables`
// points at the pair {intent 0, intent 1}, of which only the first is read.
// A span of `length` 0 or less writes and counts nothing.
using HVNDitherKernel = void (*)(BYTE* outRow, HVNBnrzCountArray* counts, const void* inkRow,
                                 const BYTE* intentRow, const HVNRateTable* rateTables,
                                 const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                 std::int32_t start, std::int32_t length, std::int32_t nozzle);

void HVNBinarizeDitherIn8BitOut2Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                    const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                    const HVNDthOffEntry*, std::int32_t, std::int32_t, std::int32_t);
void HVNBinarizeDitherIn8BitOut1Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                    const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                    const HVNDthOffEntry*, std::int32_t, std::int32_t, std::int32_t);
void HVNBinarizeMNPHDitherIn8BitOut2Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                        const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                        const HVNDthOffEntry*, std::int32_t, std::int32_t,
                                        std::int32_t);
void HVNBinarizeMNPHDitherIn8BitOut1Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                        const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                        const HVNDthOffEntry*, std::int32_t, std::int32_t,
                                        std::int32_t);
void HVNBinarizeDitherIn16BitOut2Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                     const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                     const HVNDthOffEntry*, std::int32_t, std::int32_t,
                                     std::int32_t);
void HVNBinarizeDitherIn16BitOut1Bit(BYTE*, HVNBnrzCountArray*, const void*, const BYTE*,
                                     const HVNRateTable*, const HVNESCP2DthSingleInfo*,
                                     const HVNDthOffEntry*, std::int32_t, std::int32_t,
                                     std::int32_t);

namespace hvn_bnrz {
// The scalar form of one of the kernels above (same dots and counts, no
// vector instructions), kept as the reference the vector form is measured and
// checked against; nullptr for any other function.
HVNDitherKernel ScalarDitherKernel(HVNDitherKernel kernel);
}  // namespace hvn_bnrz
