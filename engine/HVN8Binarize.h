// Binarize controller: the only doorway into the binarizer. The halftone
// controller creates one per engine instance at job start and calls it once
// per group of one or two raster lines to turn the ink planes of the
// intermediate data object into 1- or 2-bit dot rows; its queries tell the
// engine core how to build the dither and dot-size (SML) data for it.
//
// Call order:
//   Job start:   HVNCreateBinarizeController; once the ESC/P2 data set is
//                built from the queries' answers, HVNSetBinarizeData; for
//                halftone types 5 and 6, HVNSetHybridEDBinarize (after the
//                data, it reads the uncorrected SML records); optionally
//                HVNSetBrsBinarize with a record without a function.
//   Page start:  HVNSetHtSwitchPos (mode 0, the page's switching
//                positions), then HVNResetBnrzErrorBuffer.
//   After the page's blank top: HVNSetHtSwitchPos (mode 1, same count).
//   Each group of one or two lines, after colour conversion: HVNBinarize.
//   Page end:    HVNGetBnrzCtrlDotCounter (reports and clears the counts).
//
// Halftone types: 3 ordered dither, 5 error diffusion, 6 hybrid error
// diffusion. Dot modes: 1 (1 bit per pixel), 2 (2 bits, up to three dot
// sizes), 0x22 (2 bits; only with type 3 and not with the monochrome-photo
// conversion modes 4 and 6). Conversion modes: 1 3D LUT, 2 4D LUT, 4
// monochrome photo, 5 ink-direct, 6 ink-direct monochrome photo.
//
// Every object comes from the engine's memory manager and goes with it.
// Setters answer 0 for success and 1 for failure; detail codes go to the
// engine's error store.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8BinarizeEveryColor.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

inline constexpr std::int32_t HVN_ERR_BNRZ_DOTMODE_CONVERSION = 8401;  // 0x22 with mode 4 or 6
inline constexpr std::int32_t HVN_ERR_BNRZ_DOTMODE_HALFTONE = 8402;    // 0x22 with type 5 or 6

inline constexpr std::int32_t HVN_BNRZ_CTRL_KIND = 1;

struct HVNBinarizeControllerObj {
  std::int32_t kind;  // HVN_BNRZ_CTRL_KIND; operations that test it refuse others
  HVNBinarizeEveryColorObj* everyColor;
  std::int32_t bitsPerColor;  // dot mode & 0xF: 1 or 2
  std::int32_t pixelWidth;    // output line width in pixels, a multiple of 8
};

// Controller, or none: a missing halftone descriptor, option record or
// colour manager; dot mode 0x22 with conversion mode 4 or 6 (8401) or with a
// halftone type other than 3 (8402); any other dot mode with a halftone type
// other than 3, 5 or 6 (no code); a width whose rounding overflows; a part
// that cannot be made. The option record is only tested for presence.
HVNBinarizeControllerObj* HVNCreateBinarizeController(
    const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option, std::int32_t conversionMode,
    std::int32_t pixelWidth, std::int32_t elementSize, const HVNClrMgr* clr, HVNMemMgr* mem);
// Creates the error-diffusion objects of halftone types 5 and 6 (see
// HVNCreateBinarizeEveryColorHybridED). The colour manager is not read.
std::int32_t HVNSetHybridEDBinarize(HVNBinarizeControllerObj* ctrl,
                                    const _HVN_HALFTONE_INFO* halftone, std::int32_t conversionMode,
                                    std::int32_t elementSize, const HVNClrMgr* clr,
                                    const HVNIntermediateData* inter, HVNRandNum* rand,
                                    HVNMemMgr* mem);
std::int32_t HVNSetBrsBinarize(HVNBinarizeControllerObj* ctrl, const _HVN_BRS_FUNC* brs);
std::int32_t HVNSetDataShiftBinarize(HVNBinarizeControllerObj* ctrl, const std::int32_t* request,
                                     const HVNClrMgr* clr);
std::int32_t HVNSetBinarizeData(HVNBinarizeControllerObj* ctrl, const HVNESCP2Data* set,
                                const HVNClrMgr* clr, HVNMemMgr* mem);
// Mode 0 page start, 1 reset; the record is described in HVN8RuntimeDither.h.
std::int32_t HVNSetHtSwitchPos(HVNBinarizeControllerObj* ctrl, const std::int32_t* record,
                               std::int32_t mode, HVNMemMgr* mem);
// One group of lines; see HVNBinarizeEveryColor for the row layout of `out`.
// `lut` is the monochrome-photo LUT data in conversion mode 4, else none.
std::int32_t HVNBinarize(HVNBinarizeControllerObj* ctrl, const HVNIntermediateData* inter,
                         HVNRandNum* rand, BYTE* const* out, std::int32_t* anyDot,
                         std::int32_t lineCount, std::int32_t firstLine,
                         const HVNESCP2LutMNPHData* lut);
// 1 for a missing controller; otherwise resets the error rows and answers 0.
std::int32_t HVNResetBnrzErrorBuffer(HVNBinarizeControllerObj* ctrl, HVNRandNum* rand);
// `table` receives three unsigned 64-bit counts (small, medium, large; the
// first only for 1-bit output) per real output colour; answers the entries
// written (colours x 3) and clears the counts, or 0 on failure.
std::int32_t HVNGetBnrzCtrlDotCounter(HVNBinarizeControllerObj* ctrl, std::uint64_t* table);

// Queries. Unless noted, a missing controller or one of another kind
// answers 0.
std::int32_t HVNGetBnrzSmlGradNum(const HVNBinarizeControllerObj* ctrl);  // 256
// 0 always; the value is not read.
std::int32_t HVNBnrzIfAddBiggerDotRate(const HVNBinarizeControllerObj* ctrl, std::int32_t value);
std::int32_t HVNGetBnrzDthThreshAddition(const HVNBinarizeControllerObj* ctrl);  // 8192
std::int32_t HVNGetBnrzDthDataBytes(const HVNBinarizeControllerObj* ctrl);       // 2
// 1 threshold matrices, 2 UBEC block data (every colour UBEC); 0 without colours.
std::int32_t HVNGetBnrzDthDataType(const HVNBinarizeControllerObj* ctrl);
std::int32_t HVNGetBnrzDthThreshUpdatePixel(const HVNBinarizeControllerObj* ctrl);  // 4
// Bits per colour; the kind is not tested.
std::int32_t HVNGetBnrzBitPerColor(const HVNBinarizeControllerObj* ctrl);
std::int32_t HVNIfUseUBEC(const HVNBinarizeControllerObj* ctrl);
std::int32_t HVNIfExecUBECSmlCalib(const HVNBinarizeControllerObj* ctrl);     // 0 always
std::int32_t HVNGetBnrzUBECTableType(const HVNBinarizeControllerObj* ctrl);   // 1
std::int32_t HVNGetBnrzUBECEncodeStep(const HVNBinarizeControllerObj* ctrl);  // 1
std::int32_t HVNGetBnrzUBECBlockSize(const HVNBinarizeControllerObj* ctrl);   // 1
// 1: thresholds stored row by row.
std::int32_t HVNGetBnrzDthOrder(const HVNBinarizeControllerObj* ctrl);
// 1: the core builds dither data for every halftone type.
std::int32_t HVNIfUseDth(const HVNBinarizeControllerObj* ctrl);
// Pixel width (a multiple of 8); the kind is not tested. A dot row takes
// (width + 8 / bits - 1) / (8 / bits) bytes.
std::int32_t HVNGetBnrzPixelSize(const HVNBinarizeControllerObj* ctrl);
// Output position of the code; -1 for a missing controller or an unknown
// code; the kind is not tested.
std::int32_t HVNGetBnrzOutputColorOrder(const HVNBinarizeControllerObj* ctrl,
                                        std::int32_t colorCode);
// Halftone colour count; the kind is not tested.
std::int32_t HVNGetBnrzHalftoneColorNum(const HVNBinarizeControllerObj* ctrl);
