// Error-diffusion kernels: one span of one raster line of one halftone colour
// and print head, 8-bit ink values to 1- or 2-bit dots, by error diffusion
// whose threshold the ordered-dither matrix of the colour steers.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8ESCP2Dth.h"

// A placed dot is worth 16320 (255 x 64): errors are in 1/64 of an ink level.
inline constexpr std::int32_t HVN_HYBRID_ED_DOT_VALUE = 16320;

// Common signature of the error-diffusion kernels. `errorRow` points at pixel
// 0 of an error row addressable from pixel -30 to line pixels + 29: on entry
// the error carried into each pixel of this line, on return the error
// carried into the next line. `rateTables` points at the pair {intent 0,
// intent 1} of which only the first is read (one rate per ink value for
// 1-bit output, three cumulative rates for 2-bit output); `curves` holds the
// 256 off-curve thresholds followed by the 256 on-curve thresholds. The
// intent row is not read. A span of `length` 0 or less writes nothing.
using HVNHybridEDKernel = void (*)(BYTE* outRow, HVNBnrzCountArray* counts, const BYTE* inkRow,
                                   const BYTE* intentRow, std::int32_t* errorRow,
                                   const HVNRateTable* rateTables,
                                   const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                   const std::int32_t* curves, std::int32_t start,
                                   std::int32_t length, std::int32_t nozzle);

#define HVN_HYBRID_ED_KERNEL_DECL(name)                                                          \
  void name(BYTE* outRow, HVNBnrzCountArray* counts, const BYTE* inkRow, const BYTE* intentRow, \
            std::int32_t* errorRow, const HVNRateTable* rateTables,                             \
            const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,                     \
            const std::int32_t* curves, std::int32_t start, std::int32_t length,                \
            std::int32_t nozzle);

// Hybrid footprints at pixel shape 1x1.
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut1Bit_1x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L)

// Error-diffusion-only footprints, per pixel shape.
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L)

// Hybrid entries of shapes 2x1, 4x1 and 1x2: the error-diffusion-only kernel
// of the same output bits, dot set and shape.
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut1Bit_2x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut1Bit_4x1)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut1Bit_1x2)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML)
HVN_HYBRID_ED_KERNEL_DECL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L)

#undef HVN_HYBRID_ED_KERNEL_DECL

namespace hvn_bnrz {

struct EdTableCache;

// The arguments of one kernel call (the intent row aside). `cache` holds the
// tables of the caller's own ink (an error-diffusion object keeps one);
// without one the tables come from a small cache kept per thread.
struct EdCall {
  BYTE* out;
  HVNBnrzCountArray* counts;
  const BYTE* ink;
  std::int32_t* errors;
  const HVNRateTable* tables;
  const HVNESCP2DthSingleInfo* dth;
  const HVNDthOffEntry* off;
  const std::int32_t* curves;
  std::int32_t start;
  std::int32_t length;
  std::int32_t nozzle;
  EdTableCache* cache = nullptr;
};

}  // namespace hvn_bnrz

// One call of a named kernel.
struct HVNHybridEDJob {
  HVNHybridEDKernel kernel;
  hvn_bnrz::EdCall call;
};

// Runs independent kernel calls (no two share a dot row or error row) with
// the same results as calling each kernel in turn. Groups of six to eight
// calls of the same output bits and footprint set over the same span run
// side by side in vector lanes where the processor has them; the others run
// one by one.
void HVNRunHybridEDJobs(const HVNHybridEDJob* jobs, int count);

namespace hvn_bnrz {
// The scalar form of one of the kernels above (same dots, counts and error
// row, no vector instructions), kept as the reference the vector form is
// measured and checked against; nullptr for any other function.
HVNHybridEDKernel ScalarHybridEDKernel(HVNHybridEDKernel kernel);
}  // namespace hvn_bnrz
