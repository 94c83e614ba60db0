// Monochrome-photo converter: reduces each RGB pixel to one gray level,
// gray = (30 R + 59 G + 11 B) / 100 (truncated; 16-bit samples use their
// high byte), written into ink plane 0. The monochrome-photo LUT is applied
// later, per halftone colour, by the binarizer.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8Rand.h"

struct HVNESCP2Data;

// Gray kernel: (intermediate, pixel step, sample type, mode, the six channel
// pointers R G B of line 0 then line 1, intent pair, start, end).
using HVNMNPHKernel = void (*)(HVNIntermediateData* inter, INT pixelStep, INT sampleType,
                               INT mode, const BYTE* const* channels, const BYTE* const* intents,
                               INT start, INT end);

struct HVNColorCvtMNPHObj {
  HVNMNPHKernel normal;  // two different lines
  HVNMNPHKernel expand;  // both lines the same
  HVNESCP2LutMNPHData* lut[2];  // LUT classes 0 and 1 (class 0 when the intent has none)
  INT pixelStep;
  INT sampleType;
  INT intentStep;
  INT width;
  INT mode;
  INT lutColorNum;  // row length of the value tables
};

void HVNMNPHConvertNormal(HVNIntermediateData* inter, INT pixelStep, INT sampleType, INT mode,
                          const BYTE* const* channels, const BYTE* const* intents, INT start,
                          INT end);
void HVNMNPHConvertExpandH2NxV2(HVNIntermediateData* inter, INT pixelStep, INT sampleType,
                                INT mode, const BYTE* const* channels,
                                const BYTE* const* intents, INT start, INT end);

// Null without a colour manager, with no output colours or for the 2:1
// reduction (a mode above 0x10000).
HVNColorCvtMNPHObj* HVNCreateColorCvtMNPH(const _HVN_IMAGE_INFO* image, INT mode,
                                          const HVNClrMgr* clr, HVNMemMgr* mem);
// 1 when the class-0 record is missing, else 0.
INT HVNSetColorCvtMNPHData(HVNColorCvtMNPHObj* obj, const HVNESCP2Data* slices);
// 0 done, 1 refused.
INT HVNColorConvertMNPH(HVNColorCvtMNPHObj* obj, HVNIntermediateData* inter, HVNRandNum* rand,
                        const BYTE* const* inputs, const BYTE* const* intents, INT count,
                        INT start, INT lines, INT lineNumber);
INT HVNGetColorCvtMNPHLutGridNum(const HVNColorCvtMNPHObj* obj);
HVNESCP2LutMNPHData* HVNGetColorCvtMNPHLutInfo(const HVNColorCvtMNPHObj* obj, INT lutClass);
DWORD* HVNGetColorCvtMNPHLUTData(const HVNColorCvtMNPHObj* obj, INT lutClass);
