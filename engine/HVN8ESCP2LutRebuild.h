// Resampling of a LUT from the resource's own grid onto the kernels' fixed
// grid (64 points per axis for RGB, 32 per axis for four channels), in the
// linear domain of the double-gamma tables, and point queries on a finished
// table.
//
// Units: the source grid index holds the position of each input level on the
// resource grid in 1/128 (integer part: interval, low 7 bits: offset);
// tetrahedral weights are in 1/128, so a weighted sum of four decoded
// amounts is divided by 128, and the four-channel sum by 128 x 128.
#pragma once

#include "core/win_def.h"
#include "engine/HVN8LutGrid.h"
#include "engine/HVN8MemMgr.h"

// 256-entry source grid index from a grid-position list. Zero-width
// intervals are skipped. 1 for a null pointer, else 0.
LONG HVNGetSrcLutGridPosIndex(LONG* out, LONG gridNum, const LONG* gridPos);

// Cell array at the target grid: target^dimension cells of (inks + 3) / 4
// words packed by HVNRearrangeLut, the first channel slowest. With a gray
// table and a gray output block (dimension 3 only) the diagonal is replaced
// by the gray rows and their low bytes are kept in the block, (inks + 3) / 4
// x 4 bytes per target point. Null for a missing argument, an unsupported
// target, or no memory.
DWORD* HVNRebuildLut(const HVNLutGridData* grid, const HVNLut16GrayData* gray,
                     const DWORD* decode, const DWORD* encode, const LONG* srcIndex,
                     LONG targetGrid, HVNMemMgr* mgr, BYTE* grayOut);

// Tetrahedral split of a cube: weights (1/128) and byte offsets of the four
// corners from the fractions (0..128) and strides of the three axes.
struct HVNTetraCorners {
  DWORD weight[4];
  DWORD offset[4];
};
void GetInterpolateVolAndGridOff(HVNTetraCorners* out, DWORD fx, DWORD fy, DWORD fz, DWORD sx,
                                 DWORD sy, DWORD sz);

// Ink values (one byte per ink, LUT order, at most 12 inks) of one input
// colour on a finished cell array of `grid` points per axis; `posIndex` is
// the source grid index of the array's grid positions.
void HVN8ESCP2LutInterpolate3D(BYTE* out, LONG r, LONG g, LONG b, const DWORD* decode,
                               const DWORD* encode, const DWORD* cells, LONG grid, LONG inks,
                               const LONG* posIndex);
void HVN8ESCP2LutInterpolate4D(BYTE* out, LONG c0, LONG c1, LONG c2, LONG c3,
                               const DWORD* decode, const DWORD* encode, const DWORD* cells,
                               LONG grid, LONG inks, const LONG* posIndex);
