// Tables under construction while a LUT record is built: the resource's
// colour (or monochrome) table at its own grid, and the optional 16-gray
// table of the neutral axis. The colour adjustment reshapes them, the duty
// factor scales them, and the rebuild resamples them onto the kernels' grid.
#pragma once

#include "core/win_def.h"

inline constexpr int HVN_LUT_GRID_MAX = 32;
inline constexpr int HVN_LUT_GRAY_GRID_MAX = 64;

struct HVNLutGridData {
  BYTE* cells;        // grid^dimension cells of one byte per ink, last axis fastest
  LONG gridNum;       // 1..32
  LONG gridPos[HVN_LUT_GRID_MAX];  // input level of each grid point, -1 past the grid
  LONG inkNum;        // the colour manager's LUT colour count
  LONG dimension;     // 3 or 4 (3 also for a monochrome table on the cube's diagonal)
  LONG gamma;         // hundredths, 50..300
  LONG whitePoint;    // 1: the clear ink is 0 at white
  LONG clearInkPos;   // LUT position of colour code 10, -1 when none
  LONG dutyFactor;    // 1/1024 units; applied by the four-channel rebuild
};

struct HVNLut16GrayData {
  LONG* values;       // gridNum rows of inkNum values
  LONG gridNum;       // 1..64
  LONG gridPos[HVN_LUT_GRAY_GRID_MAX];
  LONG inkNum;
  LONG gamma;
  LONG whitePoint;
  LONG clearInkPos;
};
