// Every-colour binarizer: the working part behind the binarize controller.
// It owns the per-colour binarize modes, the ordered-dither object, one
// hybrid error-diffusion object per colour, the run-time dither and SML
// objects, the data-shift object and the dot counter, and turns the ink
// planes of the intermediate data object into dot rows for a group of one
// or two raster lines.
//
// Three colour lists of the colour manager meet here: halftone colours get
// dot rows (a code with bit 8 is the upper half of a colour split in two);
// a halftone colour reads the ink plane at its LUT position and uses the
// threshold record, data-shift entry and SML source of its output position
// (both compare the code's low 8 bits), so both halves of a split colour
// share their base colour's plane, matrix and SML source.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8BinarizeDither.h"
#include "engine/HVN8BinarizeHybridED.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8CountDot.h"
#include "engine/HVN8DataShift.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"
#include "engine/HVN8RuntimeDither.h"
#include "engine/HVN8RuntimeSml.h"

inline constexpr std::int32_t HVN_BNRZ_MAX_COLORS = 12;

struct HVNBinarizeEveryColorObj {
  std::int32_t binarizeMode[HVN_BNRZ_MAX_COLORS];  // per halftone index; 0 past the count
  HVNBinarizeDitherObj* dither;
  HVNBinarizeHybridEDObj* hybridEd[HVN_BNRZ_MAX_COLORS];  // per halftone index, may be none
  HVNRuntimeDitherObj* runtimeDither;
  HVNRuntimeSmlObj* runtimeSml;
  const HVNClrMgr* clr;  // not owned
  HVNDataShiftObj* dataShift;
  HVNCountDotObj* countDot;
};

// Object, or none: no colour manager, a halftone type other than 3, 5 or 6,
// no halftone colours, or a part that cannot be made (no dither kernel for
// the conversion mode, element size and dot mode; an allocation). The two
// resolutions are not read.
HVNBinarizeEveryColorObj* HVNCreateBinarizeEveryColor(std::int32_t halftoneType,
                                                      std::int32_t inkSet, std::int32_t firstRes,
                                                      std::int32_t secondRes, std::int32_t dotMode,
                                                      std::int32_t conversionMode,
                                                      std::int32_t elementSize,
                                                      const HVNClrMgr* clr, HVNMemMgr* mem);
// 1 for a missing object, else what the run-time SML object answers (it
// takes only a record without a function).
std::int32_t HVNSetBrsBinarizeEveryColor(HVNBinarizeEveryColorObj* obj, const _HVN_BRS_FUNC* brs);
// 1 for a missing object, else what the data-shift object answers.
std::int32_t HVNSetDataShiftBinarizeEveryColor(HVNBinarizeEveryColorObj* obj,
                                               const std::int32_t* request, const HVNClrMgr* clr);
// Binds the job's data: intent 0's dither data manager (both intents dither
// with it; it must exist) and the four SML sources {intent 0, 1} x {selector
// 0, 1}. A missing second SML manager is stood in for by the first of its
// intent, a missing intent 1 by intent 0; a second SML manager must agree
// with its first (gradation count, dot count and weights). 0 or 1.
std::int32_t HVNSetBinarizeEveryColorData(HVNBinarizeEveryColorObj* obj, const HVNESCP2Data* set,
                                          const HVNClrMgr* clr, HVNMemMgr* mem);
// Switching positions (record: see HVN8RuntimeDither.h). Mode 0 (page start)
// makes the record's positions current, refusing a non-empty list while a
// data-shift correction is in force; mode 1 replaces the current positions
// (same count). 0 on success; 1 for a missing object or run-time dither, a
// refused list or another mode.
std::int32_t HVNSetBnrzEvrClrSwitchPos(HVNBinarizeEveryColorObj* obj, const std::int32_t* record,
                                       std::int32_t mode, HVNMemMgr* mem);
// Binarizes `lineCount` (1 or 2) lines starting at raster line `firstLine`
// from the intermediate data object into `out`. For line i, halftone colour
// j and head k the dot row is out[k x (lineCount x H) + i x H + j], H the
// halftone colour count; the array needs a row per head in use (one with
// the built-in data shift). Each row holds the line width at 1 or 2 bits per
// pixel, most significant first; only the bytes of the written area are
// written. A null row is skipped; a colour whose ink row is missing gets its
// written area cleared and no dots. `lut` is the monochrome-photo LUT data
// (conversion mode 4 only). `anyDot` (may be null) receives 1 when a dot was
// placed, else 0. 0 on success; 1 at the first failing step, with earlier
// rows and counts kept and `anyDot` not stored.
std::int32_t HVNBinarizeEveryColor(HVNBinarizeEveryColorObj* obj, const HVNIntermediateData* inter,
                                   HVNRandNum* rand, BYTE* const* out, std::int32_t* anyDot,
                                   std::int32_t lineCount, std::int32_t firstLine,
                                   const HVNESCP2LutMNPHData* lut);
// Creates the error-diffusion object of every colour with binarize mode 2
// from the colour's four uncorrected SML records (intent 0 selector 0 and 1,
// intent 1 selector 0 and 1). 0 when at least one object exists, else 1.
// Call after HVNSetBinarizeEveryColorData.
std::int32_t HVNCreateBinarizeEveryColorHybridED(HVNBinarizeEveryColorObj* obj, std::int32_t inkSet,
                                                 std::int32_t firstRes, std::int32_t secondRes,
                                                 std::int32_t conversionMode,
                                                 std::int32_t elementSize, std::int32_t dotMode,
                                                 std::int32_t halftoneType,
                                                 const HVNIntermediateData* inter, HVNRandNum* rand,
                                                 HVNMemMgr* mem);
// Page start: refills the error rows of every error-diffusion colour with
// the pattern of line 0. 1 for a missing object or random-number object, or
// a colour of mode 2 without its object (later colours stay as they were).
std::int32_t HVNResetErrorBufferBinarizeEveryColor(HVNBinarizeEveryColorObj* obj, HVNRandNum* rand);
// Page end: writes R rows of three 64-bit counts into `table` (R = real
// output colours): for halftone colour i the counts of its first min(k, 3)
// dot kinds (k the dot kinds of its output colour, which must be 1, 3 or 5),
// zeros after; then clears every counter. Answers R x 3, or 0 on failure
// (rows written so far stay, the counters are kept).
std::int32_t HVNGetBnrzEvrClrDotCounter(HVNBinarizeEveryColorObj* obj, std::uint64_t* table);

// 8192 (added to every stored threshold); 0 for a missing object.
std::int32_t HVNGetBnrzEvrClrDthThreshAddition(const HVNBinarizeEveryColorObj* obj);
// 1 when every halftone colour has binarize mode 4, else 0 (also for a
// missing object or no halftone colours).
std::int32_t HVNGetBnrzEvrClrUsingUBECTable(const HVNBinarizeEveryColorObj* obj);
// 2 when every halftone colour has binarize mode 4, else 1; 0 for a missing
// object or no halftone colours.
std::int32_t HVNGetBnrzEvrClrDthDataType(const HVNBinarizeEveryColorObj* obj);
// Output position of the code; -1 for a missing object or an unknown code.
std::int32_t HVNGetBnrzEvrClrOutputColorOrder(const HVNBinarizeEveryColorObj* obj,
                                              std::int32_t colorCode);
// Halftone colour count; 0 for a missing object.
std::int32_t HVNGetBnrzEvrClrHalftoneColorNum(const HVNBinarizeEveryColorObj* obj);
