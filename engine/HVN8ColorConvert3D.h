// 3D colour conversion kernels: RGB line pairs through the 64-point-per-axis
// LUT into 8-bit ink planes, one member per ink count and kind, and the
// kernel tables from which the colour conversion controller picks them.
#pragma once

#include <cstddef>

#include "core/win_def.h"
#include "engine/HVN8ColorCvtCore.h"
#include "engine/HVN8ESCP2LutColor.h"

// W-print parameters as the W-print kernels read them (the controller keeps
// the defaults, setters and check). Amount-like fields are linear amount x
// 4096.
struct HVNColorCvtWPrintParam {
  LONG outputMode;        // -1 off; 0 W ink only, 1 every ink but W, 2 all inks
  DWORD flags;            // bit 0 compute the W ink, bit 1 reduction curves
  LONG wPos;              // LUT position of the W ink (colour code 16)
  DWORD coef[12];         // per LUT position, 0..0x8000, 4096 = 1.0
  DWORD limit[12];        // per LUT position, value << 8
  DWORD base;             // upper W level (A) << 8
  DWORD floor;            // lower W level (B) << 8, at most the base
  DWORD upperClamp;       // min(base x gain, 0xFF00000)
  DWORD lowerClamp;       // min(floor x gain, 0xFF00000)
  DWORD gain;             // C, 0..16
  LONG reduceLevel1[4];   // three first reduction thresholds and 0
  LONG reduceLevel2[4];   // three second reduction thresholds and 0
  LONG reduceThreshold;   // largest second reduction threshold
  const DWORD* curveInk;  // 256 factors for every ink but W, 4096 = 1.0
  const DWORD* curveW;    // 256 factors for the W ink
  // Per LUT class: that class's whole cell array with the cell transform
  // applied except the reduction curves (HVNBuildColorCvtWPrintCells), or
  // null. The transform of a cell depends on the cell alone unless the
  // reduction curves apply, so the job builds these once and the kernels
  // read them in place of decoding and encoding every cell they use.
  const DWORD* preparedCells[2];
};

// Number of DWORDs HVNBuildColorCvtWPrintCells writes for `inks` inks.
std::size_t HVNColorCvtWPrintCellWords(INT inks);

// Applies the W-print cell transform (the W ink computation and the
// double-gamma round trip, not the reduction curves) to every cell of `lut`
// with its own tables, into `out` (HVNColorCvtWPrintCellWords(inks) words,
// same layout as the cells). `inks` is 1..12; false for another count or a
// null argument. The result suits preparedCells[] of the same parameters and
// LUT class; with flags 0 the kernels do not read it.
bool HVNBuildColorCvtWPrintCells(const HVNESCP2LutColorData* lut,
                                 const HVNColorCvtWPrintParam* param, INT inks, DWORD* out);

// Grid points per axis of the table the 3D kernels index.
INT HVNGetColorCvt3DLutGridNumCore();

// Kernel that converts nothing in the mode-0x20001 slot of the W-print set
// (HVNColorConvertDummy, in the shared header, serves the user-table sets).
extern "C" {
void HVNColorConvertDummyWp(HVNESCP2LutColorData* const* lutPair, const void* kindData,
                            HVNIntermediateData* interm, DWORD seed, INT pixelStep,
                            INT sampleType, INT mode, const BYTE*** inputLines,
                            const BYTE** intentLines, INT intentStep, INT startX, INT endX);
}

// The members: HVNColorConvert3D<N>C<Kind>. Every ink count of the tables
// has the plain, user-table and W-print kinds; the pattern-dither kinds
// exist from four inks on.
#define HVN_CC3D_INK_COUNTS_ALL(X) X(1) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(12)
#define HVN_CC3D_INK_COUNTS_PD(X) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(12)
#define HVN_CC3D_KINDS_ALL(X, N) \
  X(N, ExpandH2NxV2)             \
  X(N, Normal)                   \
  X(N, ReduceH)                  \
  X(N, UserNormal)               \
  X(N, WpExpandH2NxV2)           \
  X(N, WpNormal)
#define HVN_CC3D_KINDS_PD(X, N) \
  X(N, PdExpandH2NxV2)          \
  X(N, PdNormal)                \
  X(N, PdReduceH)               \
  X(N, UserPdNormal)

#define HVN_CC3D_DECLARE(N, KIND)                                                             \
  void HVNColorConvert3D##N##C##KIND(                                                         \
      HVNESCP2LutColorData* const* lutPair, const void* kindData, HVNIntermediateData* interm, \
      DWORD seed, INT pixelStep, INT sampleType, INT mode, const BYTE*** inputLines,          \
      const BYTE** intentLines, INT intentStep, INT startX, INT endX);
#define HVN_CC3D_DECLARE_ALL(N) HVN_CC3D_KINDS_ALL(HVN_CC3D_DECLARE, N)
#define HVN_CC3D_DECLARE_PD(N) HVN_CC3D_KINDS_PD(HVN_CC3D_DECLARE, N)

extern "C" {
HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_DECLARE_ALL)
HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_DECLARE_PD)
}

#undef HVN_CC3D_DECLARE_ALL
#undef HVN_CC3D_DECLARE_PD
#undef HVN_CC3D_DECLARE

// Kernel tables, rows for N = 1, 4..10, 12 closed by a row with N = -1.
//   Color3DFuncTable                  ExpandH2NxV2, Normal, ReduceH
//   Color3DUserSpecFuncTable          UserNormal, UserNormal, HVNColorConvertDummy
//   Color3DWprintFuncTable            WpExpandH2NxV2, WpNormal, HVNColorConvertDummyWp
//   Color3DPatternDFuncTable          PdExpandH2NxV2, PdNormal, PdReduceH (N = 1 null)
//   Color3DUserSpecPatternDFuncTable  UserPdNormal, UserPdNormal, HVNColorConvertDummy
//                                     (N = 1 null)
extern const ColorCvtFuncTableRow Color3DFuncTable[];
extern const ColorCvtFuncTableRow Color3DUserSpecFuncTable[];
extern const ColorCvtFuncTableRow Color3DWprintFuncTable[];
extern const ColorCvtFuncTableRow Color3DPatternDFuncTable[];
extern const ColorCvtFuncTableRow Color3DUserSpecPatternDFuncTable[];

// The kernel tables above on the plain block-by-block walks, without the
// batched vector stages: the same results, kept callable to measure and
// compare the two.
extern const ColorCvtFuncTableRow Color3DBlockWalkFuncTable[];
extern const ColorCvtFuncTableRow Color3DWprintBlockWalkFuncTable[];
extern const ColorCvtFuncTableRow Color3DUserSpecBlockWalkFuncTable[];
extern const ColorCvtFuncTableRow Color3DPatternDBlockWalkFuncTable[];
extern const ColorCvtFuncTableRow Color3DUserSpecPatternDBlockWalkFuncTable[];
