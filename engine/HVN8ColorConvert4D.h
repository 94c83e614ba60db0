// 4D colour conversion kernels: line pairs of four-channel pixels through the
// 32-point-per-axis LUT into 8-bit ink planes, one member per ink count and
// variant, and the kernel tables from which the colour conversion controller
// picks them.
#pragma once

#include "core/win_def.h"
#include "engine/HVN8ColorCvtCore.h"
#include "engine/HVN8ESCP2LutColor.h"

// Grid points per axis of the table the 4D kernels index.
INT HVNGetColorCvt4DLutGridNumCore();

// The members: HVNColorConvert4D<N>C<Variant>, for every ink count and each
// of the fourteen variants:
//   ExpandH2NxV2, Normal, ReduceH           plain
//   UserNormal                              user table for intent bit 0x04
//   UnderWhite{ExpandH2NxV2,Normal}         clear ink 0 under blank pixels
//   UserUnderWhiteNormal                    both
//   Pd{ExpandH2NxV2,Normal,ReduceH}         pattern dither on LUT inks 0, 2
//   UserPdNormal, UnderWhitePd{ExpandH2NxV2,Normal}, UserUnderWhitePdNormal
#define HVN_CC4D_INK_COUNTS(X) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(12)
#define HVN_CC4D_VARIANTS(X, N) \
  X(N, ExpandH2NxV2)            \
  X(N, Normal)                  \
  X(N, ReduceH)                 \
  X(N, UserNormal)              \
  X(N, UnderWhiteExpandH2NxV2)  \
  X(N, UnderWhiteNormal)        \
  X(N, UserUnderWhiteNormal)    \
  X(N, PdExpandH2NxV2)          \
  X(N, PdNormal)                \
  X(N, PdReduceH)               \
  X(N, UserPdNormal)            \
  X(N, UnderWhitePdExpandH2NxV2) \
  X(N, UnderWhitePdNormal)      \
  X(N, UserUnderWhitePdNormal)

#define HVN_CC4D_DECLARE(N, VARIANT)                                                          \
  void HVNColorConvert4D##N##C##VARIANT(                                                      \
      HVNESCP2LutColorData* const* lutPair, const void* kindData, HVNIntermediateData* interm, \
      DWORD seed, INT pixelStep, INT sampleType, INT mode, const BYTE*** inputLines,          \
      const BYTE** intentLines, INT intentStep, INT startX, INT endX);
#define HVN_CC4D_DECLARE_ALL(N) HVN_CC4D_VARIANTS(HVN_CC4D_DECLARE, N)

extern "C" {
HVN_CC4D_INK_COUNTS(HVN_CC4D_DECLARE_ALL)
}

#undef HVN_CC4D_DECLARE_ALL
#undef HVN_CC4D_DECLARE

// Kernel tables, rows for N = 4..10, 12 closed by a row with N = -1:
//   Color4DFuncTable                            ExpandH2NxV2, Normal, ReduceH
//   Color4DPatternDFuncTable                    PdExpandH2NxV2, PdNormal, PdReduceH
//   Color4DUnderWhiteFuncTable                  UnderWhiteExpandH2NxV2, UnderWhiteNormal, dummy
//   Color4DUnderWhitePatternDFuncTable          UnderWhitePdExpandH2NxV2, UnderWhitePdNormal,
//                                               dummy
//   Color4DUserSpecFuncTable                    UserNormal twice, dummy
//   Color4DUserSpecPatternDFuncTable            UserPdNormal twice, dummy
//   Color4DUserSpecUnderWhiteFuncTable          UserUnderWhiteNormal twice, dummy
//   Color4DUserSpecUnderWhitePatternDFuncTable  UserUnderWhitePdNormal twice, dummy
// (dummy = HVNColorConvertDummy)
extern const ColorCvtFuncTableRow Color4DFuncTable[];
extern const ColorCvtFuncTableRow Color4DPatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUnderWhiteFuncTable[];
extern const ColorCvtFuncTableRow Color4DUnderWhitePatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecPatternDFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecUnderWhiteFuncTable[];
extern const ColorCvtFuncTableRow Color4DUserSpecUnderWhitePatternDFuncTable[];
