// Colour-conversion controller: at job start it picks, from the input kind
// and the document type, the converter that turns the host's lines into ink
// quantities (the LUT converter for RGB or four-channel input, the
// monochrome-photo converter or the ink-direct converter), and for the LUT
// converter the kernels from the kernel tables by ink count, conversion
// mode and the conversion parameters. Per band it checks the line pointers,
// detects vertical expansion, draws the seed from the line number and calls
// the chosen kernel. The W-print parameter block with its setters, defaults
// and check lives here too.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ColorConvert3D.h"
#include "engine/HVN8ColorConvertDirect.h"
#include "engine/HVN8ColorConvertMNPH.h"
#include "engine/HVN8ColorCvtCore.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

struct HVNESCP2Data;

inline constexpr std::int32_t HVN_ERR_CC_IMAGE = 9001;
inline constexpr std::int32_t HVN_ERR_CC_INPUT_KIND = 9002;
inline constexpr std::int32_t HVN_ERR_CC_DIRECT_INKS = 9003;
inline constexpr std::int32_t HVN_ERR_CC_MODE = 9011;

// Conversion kinds.
inline constexpr std::int32_t HVN_CC_KIND_3D = 1;
inline constexpr std::int32_t HVN_CC_KIND_4D = 2;
inline constexpr std::int32_t HVN_CC_KIND_MNPH = 4;
inline constexpr std::int32_t HVN_CC_KIND_DIRECT = 5;
inline constexpr std::int32_t HVN_CC_KIND_DIRECT_MNPH = 6;

// The 2:1 horizontal reduction mode.
inline constexpr std::int32_t HVN_CONV_REDUCE_H = 0x20001;

// An additional LUT handed over through the value-setting interface.
struct HVNColorCvtAdditionalLut {
  std::int32_t size;
  BYTE* data;
};

// Conversion parameters of an instance.
struct HVNColorCvtParam {
  LONG duty[2][12];                   // duty blocks of the two intents
  HVNColorCvtWPrintParam wprint;      // W-print block
  LONG pdUpper[2][12];                // pattern-dither upper values per intent and output position
  LONG underWhite;                    // 1: four-channel input carries an under-white channel
  HVNColorCvtAdditionalLut additional[2];
  LONG reductionMethod;               // -1 none chosen, 0 plain mean, 1 linear-domain mean
  LONG textEnhance;                   // 0 off, 3 black text edges
};

// The LUT converter (3D and 4D).
struct HVNColorCvtLutObj {
  ColorCvtKernel normal;     // two different lines
  ColorCvtKernel expand;     // vertical expansion (both lines the same)
  ColorCvtKernel userNormal;
  ColorCvtKernel userExpand;
  ColorCvtKernel wpNormal;   // null unless W-print is on
  ColorCvtKernel wpExpand;
  HVNESCP2LutColorData* lut[2];  // LUT classes 0 and 1 (class 0 when the intent has none)
  DWORD* user;                   // user LUT table, or null
  INT pixelStep;
  INT sampleType;
  INT intentStep;
  INT width;
  INT mode;
  INT textEnhance;
  INT channels;  // 3 or 4
  INT inks;      // ink count of the kernels (the LUT's colour count)
  HVNColorCvtWPrintParam wprint;  // copy of the parameter block's W-print block
  // W-print: per LUT class the job's transformed cell table (wprint's
  // preparedCells point here; both classes share one when they read the
  // same record), held in `mem` and replaced when the LUTs are set again.
  DWORD* wpCells[2];
  HVNMemMgr* mem;
};

struct HVNColorCvtController {
  std::int32_t kind;
  HVNColorCvtLutObj* lut;        // kinds 1 and 2
  HVNColorCvtMNPHObj* mnph;      // kind 4
  HVNColorCvtDirectObj* direct;  // kinds 5 and 6
};

HVNColorCvtController* HVNCreateColorCvtController(const _HVN_IMAGE_INFO* image,
                                                   const _HVN_HALFTONE_INFO* halftone,
                                                   HVNColorCvtParam* param, const HVNClrMgr* clr,
                                                   HVNMemMgr* mem);
INT HVNSetColorCvtData(HVNColorCvtController* ctrl, const HVNESCP2Data* slices);
// Input lines: per line one pointer per input channel.
INT HVNColorConvert(HVNColorCvtController* ctrl, HVNIntermediateData* inter, HVNRandNum* rand,
                    const BYTE* const* inputs, const BYTE* const* intents, INT count, INT start,
                    INT lines, INT lineNumber);

INT HVNGetColorCvtLutType(const HVNColorCvtController* ctrl);
INT HVNGetColorCvtLutGridNum(const HVNColorCvtController* ctrl);
INT HVNGetColorCvtLutGridInfoType(const HVNColorCvtController* ctrl);
INT HVNIfUseLut(const HVNColorCvtController* ctrl);
INT HVNGetInkQuantityElementSize(const HVNColorCvtController* ctrl);
INT HVNGeColorCvtMode(const HVNColorCvtController* ctrl);
INT HVNGetColorCvtTextEnhance(const HVNColorCvtController* ctrl);
INT HVNGetColorCvtPixelOffset(const HVNColorCvtController* ctrl);
HVNESCP2LutMNPHData* HVNGetMNPHLutInfo(const HVNColorCvtController* ctrl, INT lutClass);
DWORD* HVNGetMNPHLutData(const HVNColorCvtController* ctrl, INT lutClass);
// Point query: one value per ink for a pixel `in` (channels then an intent
// byte). 1 for a null pointer, a type that does not match the kind or a
// wrong format.
INT HVNGetColorConvertColorConvertData(const HVNColorCvtController* ctrl, BYTE* out,
                                       const BYTE* in, INT type, INT format, INT intentFlag,
                                       INT inkNum);

// LUT converter.
HVNColorCvtLutObj* HVNCreateColorCvt3D(const _HVN_IMAGE_INFO* image, HVNColorCvtParam* param,
                                       INT mode, const HVNClrMgr* clr, HVNMemMgr* mem);
HVNColorCvtLutObj* HVNCreateColorCvt4D(const _HVN_IMAGE_INFO* image, HVNColorCvtParam* param,
                                       INT mode, const HVNClrMgr* clr, HVNMemMgr* mem);
INT HVNSetColorCvt3DData(HVNColorCvtLutObj* obj, const HVNESCP2Data* slices);
// The W-print converter's per-job cell tables for the LUTs in obj->lut:
// built when W-print computes anything (flags) and the reduction curves leave
// some levels alone (the tables serve only levels above the threshold).
// Earlier tables are released first. Without memory for them the kernels
// transform cells as they read them (same bytes, slower); 0 either way, 1
// for a null object.
INT HVNPrepareColorCvtWPrintCells(HVNColorCvtLutObj* obj);
INT HVNSetColorCvt4DData(HVNColorCvtLutObj* obj, const HVNESCP2Data* slices);
INT HVNColorConvert3D(HVNColorCvtLutObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                      const BYTE* const* inputs, const BYTE* const* intents, INT count,
                      INT start, INT lines, INT lineNumber);
INT HVNColorConvert4D(HVNColorCvtLutObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                      const BYTE* const* inputs, const BYTE* const* intents, INT count,
                      INT start, INT lines, INT lineNumber);
INT HVNGetColorCvtClrTextEnhance(const HVNColorCvtLutObj* obj);
INT HVNGetColorCvtClrPixelOffset(const HVNColorCvtLutObj* obj);
INT HVNGetColorCvt3DLutGridNum(const HVNColorCvtLutObj* obj);
INT HVNGetColorCvt4DLutGridNum(const HVNColorCvtLutObj* obj);
INT HVNGetColorConvert3DData(const HVNColorCvtLutObj* obj, BYTE* out, const BYTE* in, INT format,
                             INT intentFlag, INT inkNum);
INT HVNGetColorConvert4DData(const HVNColorCvtLutObj* obj, BYTE* out, const BYTE* in, INT format,
                             INT intentFlag, INT inkNum);

// W-print block. Setters answer 1 accepted, 0 refused; a refused value may
// leave earlier words written.
void HVNSetHVNColorCvtWPrintParamDefaultValue(HVNColorCvtWPrintParam* block);
INT HVNSetColorCvtWPrintOutputInfo(HVNColorCvtWPrintParam* block, const std::int32_t* value);
INT HVNSetColorCvtWPrintWInfo(HVNColorCvtWPrintParam* block, const std::int32_t* value);
// The reduction record: a type word (3), three first thresholds, a spare
// word, three second thresholds, a spare word, the curve numbers for the
// inks and for W, and the curve resource with its byte count (byte 0 the
// curve count n, LE16 at byte 1 the entry count 256, byte 3 the entry size
// 2, byte 4 the value 12, then n curves of 256 LE16 values from byte 5).
struct HVNWPrintReductionInfo {
  std::int32_t type;
  std::int32_t level1[3];
  std::int32_t spare4;
  std::int32_t level2[3];
  std::int32_t spare8;
  std::int32_t curveInk;
  std::int32_t curveW;
  const BYTE* curves;
  std::uint32_t curvesSize;
};
INT HVNSetColorCvtWPrintReductionInfo(HVNColorCvtWPrintParam* block,
                                      const HVNWPrintReductionInfo* value, HVNMemMgr* mem);
// 1 valid, 0 invalid; output mode 1 clears flag bit 0.
INT HVNCheckColorCvtWPrintParam(HVNColorCvtWPrintParam* block);
// Curve `index` of a reduction-curve resource of `size` bytes: 256 LE16
// values widened to 32 bits in a block of the memory manager; null for an
// index outside 0..count-1 or data past the resource.
DWORD* GetReductionCurve(const BYTE* resource, std::uint32_t size, INT curveCount, INT entries,
                         INT entryBytes, INT index, HVNMemMgr* mem);
