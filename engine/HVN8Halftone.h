// Halftone controller: the per-instance object that processes raster lines.
// It owns the position-hash state, the intermediate data, the colour-
// conversion controller and the binarize controller. For each group of one
// or two input lines it converts the pixels into ink quantities and
// halftones every ink into dot lines (and, in one configuration, sharpens
// black text edges afterwards); the convert-only call hands the ink
// quantities out instead. It also answers the data-set builders' questions
// about the conversion and the binarizer.
//
// Line sets: input lines are, per line of the group, one pointer per input
// channel; intent lines one pointer per line. Dot lines: line count x
// halftone colours pointers, entry l x h + c is line l of halftone colour c.
// Ink lines of the convert-only call: line count x n pointers, entry
// l x n + j is ink plane j of line l.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8Binarize.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorConvert.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

struct HVNESCP2Data;
struct HVNCreateParamInfo;

inline constexpr std::int32_t HVN_ERR_HT_HYBRID_FAIL = 8200;
inline constexpr std::int32_t HVN_ERR_HT_BRS_NULL = 8201;
inline constexpr std::int32_t HVN_ERR_HT_BRS_FAIL = 8202;
inline constexpr std::int32_t HVN_ERR_HT_DATASHIFT_NULL = 8211;
inline constexpr std::int32_t HVN_ERR_HT_DATASHIFT_FAIL = 8212;
inline constexpr std::int32_t HVN_ERR_HT_RES_NULL = 8221;
inline constexpr std::int32_t HVN_ERR_HT_RES_CONVERT = 8222;
inline constexpr std::int32_t HVN_ERR_HT_RES_BINARIZE = 8223;
inline constexpr std::int32_t HVN_ERR_HT_RESET_NULL = 8231;
inline constexpr std::int32_t HVN_ERR_HT_RESET_FAIL = 8232;
inline constexpr std::int32_t HVN_ERR_HT_PAGE_NULL = 8241;
inline constexpr std::int32_t HVN_ERR_HT_PAGE_SWITCH = 8242;
inline constexpr std::int32_t HVN_ERR_HT_PAGE_ERRBUF = 8243;
inline constexpr std::int32_t HVN_ERR_HT_NULL = 8251;
inline constexpr std::int32_t HVN_ERR_HT_ARGS = 8252;
inline constexpr std::int32_t HVN_ERR_HT_CONVERT = 8253;
inline constexpr std::int32_t HVN_ERR_HT_BINARIZE = 8254;
inline constexpr std::int32_t HVN_ERR_HT_TEXT = 8255;
inline constexpr std::int32_t HVN_ERR_CVT_NULL = 8261;
inline constexpr std::int32_t HVN_ERR_CVT_ARGS = 8262;
inline constexpr std::int32_t HVN_ERR_CVT_KIND = 8263;
inline constexpr std::int32_t HVN_ERR_CVT_CONVERT = 8264;
inline constexpr std::int32_t HVN_ERR_CVT_OUTPUT = 8265;

struct HVNHtController {
  HVNRandNum* rand;
  HVNIntermediateData* inter;
  HVNColorCvtController* convert;
  HVNBinarizeControllerObj* binarize;
};

// Converted width of an image width for a conversion type: t x width for
// t up to 0xFFFF, else ceil(width x (t & 0xFFFF) / (t >> 16)); -1 when it
// does not fit.
std::int32_t HVNGetConvertedWidth(std::int32_t width, std::int32_t convType);

HVNHtController* HVNCreateHtController(const _HVN_IMAGE_INFO* image,
                                       const _HVN_HALFTONE_INFO* halftone,
                                       const _HVN_OPTION_INFO* option, HVNColorCvtParam* param,
                                       const HVNClrMgr* clr, HVNMemMgr* mem);
std::int32_t HVNSetResourceData(HVNHtController* ctrl, const HVNESCP2Data* set,
                                const HVNClrMgr* clr, HVNMemMgr* mem);
std::int32_t HVNSetHybridED(HVNHtController* ctrl, const _HVN_IMAGE_INFO* image,
                            const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
                            const HVNClrMgr* clr, HVNMemMgr* mem);
std::int32_t HVNSetBrs(HVNHtController* ctrl, const _HVN_BRS_FUNC* brs);
std::int32_t HVNSetDataShift(HVNHtController* ctrl, const std::int32_t* tables,
                             const HVNClrMgr* clr);
std::int32_t HVNStartPage(HVNHtController* ctrl, const std::int32_t* switching, HVNMemMgr* mem);
std::int32_t HVNResetSwitchingPos(HVNHtController* ctrl, const std::int32_t* switching,
                                  HVNMemMgr* mem);
std::int32_t HVNHalftone(HVNHtController* ctrl, BYTE* const* dots, std::int32_t* anyDot,
                         const BYTE* const* inputs, const BYTE* const* intents,
                         std::int32_t start, std::int32_t count, std::int32_t lines,
                         std::int32_t lineNumber);
std::int32_t HVNConvertColor(HVNHtController* ctrl, BYTE* const* inks, std::int32_t* writtenStart,
                             std::int32_t* writtenLength, const BYTE* const* inputs,
                             const BYTE* const* intents, std::int32_t start, std::int32_t count,
                             std::int32_t lines, std::int32_t lineNumber);
std::int32_t HVNEndPage(HVNHtController* ctrl);
std::int32_t HVNGetWriteOutBufSize(const HVNHtController* ctrl, std::int32_t color);
std::int32_t HVNGetWriteInkBufSize(const HVNHtController* ctrl);
std::int32_t HVNResetHtCtrlErrorBuffer(HVNHtController* ctrl);
std::int32_t HVNGetHtCtrlDotCounter(HVNHtController* ctrl, std::uint64_t* table);

// Text enhancement of a converted and halftoned group (see the .cpp).
std::int32_t HVNTextEnhance(HVNHtController* ctrl, const BYTE* const* inputs, BYTE* const* dots,
                            std::int32_t start, std::int32_t count, std::int32_t lines);
// Conversion type 0x20001, dot mode 2, 0x22 or 0x42, and 1, 4 or 5 output
// colours.
bool IsTextEdge07Condition(const _HVN_HALFTONE_INFO* halftone, const HVNClrMgr* clr);

// Forwarding queries.
std::int32_t HVNNeedLut(const HVNHtController* ctrl);
std::int32_t HVNGetLutType(const HVNHtController* ctrl);
std::int32_t HVNIfLutType3D4D(const HVNHtController* ctrl);
std::int32_t HVNGetLutGridNum(const HVNHtController* ctrl);
std::int32_t HVNGetLutGridInfoType(const HVNHtController* ctrl);
std::int32_t HVNGetColorConvertMode(const HVNHtController* ctrl);
std::int32_t HVNGetHtCtrlInkQtElementSize(const HVNHtController* ctrl);
std::int32_t HVNGetHtCtrlTextEnhance(const HVNHtController* ctrl);
std::int32_t HVNGetHtCtrlPixelOffset(const HVNHtController* ctrl);
std::int32_t HVNGetHalftoneColorConvertData(const HVNHtController* ctrl, BYTE* out,
                                            const BYTE* in, std::int32_t type,
                                            std::int32_t format, std::int32_t intentFlag,
                                            std::int32_t inkNum);
std::int32_t HVNGetHtCtrlSmlGradNum(const HVNHtController* ctrl);
std::int32_t HVNIfAddBiggerDotRate(const HVNHtController* ctrl);
std::int32_t HVNNeedDth(const HVNHtController* ctrl);
std::int32_t HVNGetDthOrder(const HVNHtController* ctrl);
std::int32_t HVNGetDthThreshAddition(const HVNHtController* ctrl);
std::int32_t HVNGetDthDataBytes(const HVNHtController* ctrl);
std::int32_t HVNGetDthDataType(const HVNHtController* ctrl);
std::int32_t HVNGetDthThreshUpdatePixel(const HVNHtController* ctrl);
std::int32_t HVNNeedUBEC(const HVNHtController* ctrl);
std::int32_t HVNGetUBECBlockSize(const HVNHtController* ctrl);
std::int32_t HVNGetUBECEncodeStep(const HVNHtController* ctrl);
std::int32_t HVNNeedUBECSmlCalib(const HVNHtController* ctrl);
std::int32_t HVNGetUBECTableType(const HVNHtController* ctrl);
std::int32_t HVNGetHtCtrlOutputColorOrder(const HVNHtController* ctrl, std::int32_t code);
std::int32_t HVNGetHtCtrlHalftoneColorNum(const HVNHtController* ctrl);
