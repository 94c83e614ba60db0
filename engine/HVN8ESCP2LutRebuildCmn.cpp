/*
 * Holds the fixed target-grid positions and turns them into per-level lookups.
 * HVNGetRebuildGridPos copies a grid's positions, or the identity 0..255 for a 256-point
 * one-dimensional grid. HVNGetPreTable maps each level 0..255 to its fractional grid index in 8.8
 * fixed point. Both find the grid through FixedGrid, which knows only three dimension and size
 * pairs.
 */
#include "engine/HVN8ESCP2LutRebuildCmn.h"

const LONG Rebuild3DGridPos64[64] = {
    0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
    71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
    139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
    207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
const LONG Rebuild3DGridPos32[32] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                                     98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                                     197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
const LONG Rebuild4DGridPos32[32] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,
                                     78,  87,  95,  104, 112, 121, 129, 138, 146, 155, 164,
                                     173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

namespace {

const LONG* FixedGrid(LONG grid, LONG dimension) {
  if (dimension == 3 && grid == 64) return Rebuild3DGridPos64;
  if (dimension == 3 && grid == 32) return Rebuild3DGridPos32;
  if (dimension == 4 && grid == 32) return Rebuild4DGridPos32;
  return nullptr;
}

}  // namespace

LONG HVNGetRebuildGridPos(LONG* out, LONG grid, LONG dimension) {
  if (out == nullptr) return 1;
  // The identity grid is checked first because FixedGrid has no one-dimensional entry.
  if (dimension == 1 && grid == 256) {
    for (LONG l = 0; l < 256; ++l) out[l] = l;
    return 0;
  }
  const LONG* pos = FixedGrid(grid, dimension);
  if (pos == nullptr) return 1;
  for (LONG k = 0; k < grid; ++k) out[k] = pos[k];
  return 0;
}

LONG HVNGetPreTable(LONG* out, LONG grid, LONG dimension) {
  const LONG* pos = FixedGrid(grid, dimension);
  if (out == nullptr || pos == nullptr) return 1;
  LONG j = 0;
  for (LONG l = 0; l < 256; ++l) {
    // Every grid starts at 0 and ends at 255, so level 0 sets j to 1 before any interpolation and
    // level 255 ends the walk. Example on Rebuild3DGridPos32: level 8 gives 256, and level 4 gives
    // 256 - 256 * 4 / 8 = 128.
    if (l == pos[j]) {
      out[l] = 256 * j;
      ++j;
    } else {
      // pos[j] > l > pos[j - 1]: back from grid point j by the distance's share.
      out[l] = 256 * j - (256 * (pos[j] - l)) / (pos[j] - pos[j - 1]);
    }
  }
  return 0;
}
