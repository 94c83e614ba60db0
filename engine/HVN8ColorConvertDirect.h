// Ink-direct converters: the host already separated the image into N ink
// planes; they are copied into the ink planes, each pixel repeated `mode`
// times, with inks whose direct-off flag is set written as 0.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

// (ink count, vertical-expansion flag, intermediate, pixel step, sample
// type, mode, channel pointers (N of line 0 then N of line 1), intent pair,
// intent step, start, end)
using HVNDirectKernel = void (*)(INT inkNum, INT vExpansion, HVNIntermediateData* inter,
                                 INT pixelStep, INT sampleType, INT mode,
                                 const BYTE* const* channels, const BYTE* const* intents,
                                 INT intentStep, INT start, INT end);

// Row of the direct kernel tables: ink count (-1 closes), kernel, kernel for
// the 2:1 reduction (none).
struct HVNDirectFuncTableRow {
  INT colorNum;
  HVNDirectKernel kernel;
  HVNDirectKernel reduce;
};

extern const HVNDirectFuncTableRow DirectFuncTable[];      // 1, 4..10, 12 inks
extern const HVNDirectFuncTableRow MNPHDirectFuncTable[];  // 6, 7, 8, 10, 12 inks

struct HVNColorCvtDirectObj {
  HVNDirectKernel kernel;
  INT inkNum;  // the colour manager's output colour count
  INT pixelStep;
  INT sampleType;
  INT intentStep;
  INT width;
  INT mode;
};

void HVNColorConvertDirectExpand(INT inkNum, INT vExpansion, HVNIntermediateData* inter,
                                 INT pixelStep, INT sampleType, INT mode,
                                 const BYTE* const* channels, const BYTE* const* intents,
                                 INT intentStep, INT start, INT end);

// Null without a colour manager, with no output colours, without a table row
// for the ink count or for the 2:1 reduction.
HVNColorCvtDirectObj* HVNCreateColorCvtDirect(const _HVN_IMAGE_INFO* image, INT mode,
                                              const HVNClrMgr* clr, HVNMemMgr* mem);
HVNColorCvtDirectObj* HVNCreateColorCvtDirectMNPH(const _HVN_IMAGE_INFO* image, INT mode,
                                                  const HVNClrMgr* clr, HVNMemMgr* mem);
// 0 done, 1 refused.
INT HVNColorConvertDirect(HVNColorCvtDirectObj* obj, HVNIntermediateData* inter,
                          HVNRandNum* rand, const BYTE* const* inputs,
                          const BYTE* const* intents, INT count, INT start, INT lines,
                          INT lineNumber);
INT HVNGetColorCvtDirectElementSize(const HVNColorCvtDirectObj* obj);
INT HVNGetColorCvtDirectColorNum(const HVNColorCvtDirectObj* obj);
