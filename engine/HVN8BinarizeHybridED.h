// Hybrid error-diffusion object: one per halftone colour binarized by error
// diffusion. It chooses the colour's kernel from the output bits, halftone
// type, dot set and pixel shape, builds the two threshold curves the kernels
// read, and keeps the pair of error rows that carry the error from one raster
// line to the next (one row per print head in use).
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

// Pixels of margin kept on each side of a line in an error row: twice the
// widest reach of any footprint.
inline constexpr std::int32_t HVN_HYBRID_ED_MARGIN = 30;

struct HVNHybridEDErrorBuffObj {
  std::int32_t* row[2];     // rows 0 and 1, `length` entries each; entry i is pixel i - 30
  std::int32_t length;      // pixels of one colour line + 60
  std::int32_t currentRow;  // 0 or 1: the row of the first head
  std::int32_t headCount;   // heads the rows are arranged for
  std::int32_t colorCode;   // halftone colour code, part of the initial pattern's seed
};

struct HVNBinarizeHybridEDObj {
  HVNHybridEDErrorBuffObj* errorBuff;
  std::int32_t curves[512];  // off-curve (selector 0) then on-curve (selector 1)
  HVNHybridEDKernel kernel;
  hvn_bnrz::EdTableCache* tables;  // what the kernel derives from the rates, kept per colour
  std::int32_t vPosition;     // raster line last recorded, -1 after creation
  std::int32_t bitsPerPixel;  // output bits of the kernel: 1 or 2
};

// Kernel table row {dot-set code, pixel-shape code, kernel}; a table ends with
// a row of shape code 0 and no kernel.
struct HVNHybridEDFuncRow {
  std::int32_t dotSet;
  std::int32_t shape;
  HVNHybridEDKernel kernel;
};

extern const HVNHybridEDFuncRow HybridEDFuncTableOut1bit[];
extern const HVNHybridEDFuncRow HybridEDAllEDOnlyFuncTableOut1bit[];
extern const HVNHybridEDFuncRow HybridEDFuncTableOut2bit[];
extern const HVNHybridEDFuncRow HybridEDAllEDOnlyFuncTableOut2bit[];

// Threshold curve break points: input level and value in 8-bit level units.
struct HVNHybridEDBreakPoint {
  std::int32_t level;
  std::int32_t value;
};
inline constexpr int HVN_HYBRID_ED_BREAK_POINTS = 12;
extern const HVNHybridEDBreakPoint HybridEDThreshOff[HVN_HYBRID_ED_BREAK_POINTS];
extern const HVNHybridEDBreakPoint HybridEDThreshOn[HVN_HYBRID_ED_BREAK_POINTS];

// Fills `curve` (256 entries): the break points interpolated linearly at every
// level, rounded half away from zero and times 64.
void HVNBuildHybridEDThreshCurve(const HVNHybridEDBreakPoint* points, int count,
                                 std::int32_t* curve);

// Pixel shape code from the first and second resolution: 1 1x1, 2 2x1, 3 4x1,
// 4 1x2, 0 none.
std::int32_t HVNGetHybridEDPixelShape(std::int32_t firstRes, std::int32_t secondRes);

// Object, or none. `sml` holds the four uncorrected SML records in the order
// intent 0 selector 0, intent 0 selector 1, intent 1 selector 0, intent 1
// selector 1. The ink set and element size are not used.
HVNBinarizeHybridEDObj* HVNCreateBinarizeHybridED(
    std::int32_t inkSet, std::int32_t firstRes, std::int32_t secondRes,
    std::int32_t conversionMode, std::int32_t elementSize, std::int32_t dotMode,
    std::int32_t halftoneType, std::int32_t colorCode, HVNESCP2SmlDataEveryColor* const* sml,
    const HVNIntermediateData* intermediate, HVNRandNum* rand, HVNMemMgr* mgr);

// Binarizes pixels [start, start + length) of one line of one head with the
// object's kernel. 0 on success (also when there is no output, ink or error
// row: nothing to do), 1 for a missing object, count array, threshold record,
// offset entry or SML record, and for arguments the kernel cannot walk
// safely (a threshold record it would leave, a span outside the line, a
// negative dither row, a record without rates).
std::int32_t HVNBinarizeHybridED(HVNBinarizeHybridEDObj* obj, BYTE* outRow,
                                 HVNBnrzCountArray* counts, const BYTE* inkRow,
                                 const BYTE* intentRow, std::int32_t* errorRow,
                                 std::int32_t start, std::int32_t length,
                                 const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                 HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle);

// What HVNBinarizeHybridED checks, without running the kernel: 1 where it
// answers 1; 0 with `*job` filled (its rate tables in `tables`, which must
// outlive the job) and `*hasJob` true when there is work, with `*hasJob`
// false when there is none.
std::int32_t HVNPrepareHybridEDJob(HVNBinarizeHybridEDObj* obj, BYTE* outRow,
                                   HVNBnrzCountArray* counts, const BYTE* inkRow,
                                   std::int32_t* errorRow, std::int32_t start, std::int32_t length,
                                   const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,
                                   HVNESCP2SmlDataEveryColor* const* smlPair, std::int32_t nozzle,
                                   HVNRateTable (&tables)[2], HVNHybridEDJob* job, bool* hasJob);

// Arranges the two rows for the head count of the coming line: a second head
// starts from a damped copy of the first head's row; falling back to one head
// continues with the second head's row. 1 (nothing changes) for a missing
// object or rows, or more than two heads.
std::int32_t HVNSwitchHybridEDErrorBuff(HVNBinarizeHybridEDObj* obj, std::int32_t heads);

// Pixel 0 of the head's row (head 0: the current row, head 1: the other),
// after refilling the current row with the initial pattern of `line` unless
// the line follows the last recorded one. None for a head index above 1.
std::int32_t* HVNGetHybridEDErrorBuffer(HVNBinarizeHybridEDObj* obj, HVNRandNum* rand,
                                        std::int32_t line, std::int32_t head);

// Records the line just binarized; 1 for no object.
std::int32_t HVNSetHybridEDVPostion(HVNBinarizeHybridEDObj* obj, std::int32_t line);

// Refills the current row with the initial pattern of `line`; 1 for a missing
// object or rows.
std::int32_t HVNSetHybridEDErrorBuffInitialValue(HVNBinarizeHybridEDObj* obj, HVNRandNum* rand,
                                                 std::int32_t line);

// Variant of the head-count switch that copies nothing: more heads than
// before make the other row current. Returns the error-row record (none for
// a missing object).
HVNHybridEDErrorBuffObj* SwitchHybridEDErrorBuff(HVNBinarizeHybridEDObj* obj, std::int32_t heads);
