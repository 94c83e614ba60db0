// Fixed grids of the rebuilt tables and the per-level grid-position table
// the kernels index with.
#pragma once

#include "core/win_def.h"

// Input level of each target grid point.
extern const LONG Rebuild3DGridPos64[64];
extern const LONG Rebuild3DGridPos32[32];
extern const LONG Rebuild4DGridPos32[32];

// The positions of a target grid: dimension 3 with 32 or 64 points,
// dimension 4 with 32, dimension 1 with 256 (levels 0..255). 0, or 1 for
// another pair or a null output.
LONG HVNGetRebuildGridPos(LONG* out, LONG grid, LONG dimension);
// Grid position of every input level 0..255 on the target grid, 8.8 fixed
// point. Dimension 1 is not accepted. 0, or 1 for a null output or another
// pair.
LONG HVNGetPreTable(LONG* out, LONG grid, LONG dimension);
