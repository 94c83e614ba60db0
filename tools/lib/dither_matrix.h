// Test-data helpers: threshold matrix records in the layout the binarizer's
// kernels scan, built from a plain row-major matrix, and writers of the dither
// switch, dither matrix and dither offset resources with clean presets and
// damaged variants.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/HVN8ESCP2Dth.h"

namespace qr_tools {

class DitherMatrix {
 public:
  // `thresholds` holds height rows of width matrix thresholds (0..4095).
  // Every stored value is threshold + addition; stored rows have the stride
  // the kernels ask for (four thresholds per update) and continue into row
  // (r + yShift) mod height.
  DitherMatrix(int width, int height, const std::vector<int>& thresholds, int xShift = 0,
               int yShift = 0, int addition = 8192);

  DitherMatrix(const DitherMatrix&) = delete;
  DitherMatrix& operator=(const DitherMatrix&) = delete;

  HVNESCP2DthSingleInfo* info() { return &info_; }
  int threshold(int x, int y) const { return matrix_[static_cast<std::size_t>(y) * width_ + x]; }

  // The values 0 .. width x height - 1, each once, shuffled by a fixed
  // generator: with width x height = 4096 a matrix that is a permutation of
  // all 12-bit levels.
  static std::vector<int> Permutation(int width, int height, std::uint32_t seed);

 private:
  int width_;
  std::vector<int> matrix_;
  std::vector<std::uint32_t> words_;
  HVNESCP2DthSingleInfo info_{};
};

// ---------------------------------------------------------------------------
// Writers of the engine's dither resources (all fields little-endian).
// ---------------------------------------------------------------------------

using ResBytes = std::vector<std::uint8_t>;

// Threshold matrix resource (kind 6) of width x height thresholds (0..4095,
// row by row) stored at 16 bits or packed at 12 bits (two cells in three
// bytes). `shift` moves the next tile down (direction 0) or right
// (direction 1).
ResBytes ThresholdMatrixResource(int width, int height, const std::vector<int>& thresholds,
                                 int bits = 16, int shift = 0, int direction = 0);

// Block-coded matrix resource (kind 6): the same matrix cut into blocks of
// blockWidth x blockHeight cells; each block lists its thresholds in rank
// order, each entry carrying in bits 12-15 the rank of the cell at its
// position. `gap` bytes lie between the 72-byte header and the blocks.
ResBytes BlockMatrixResource(int width, int height, const std::vector<int>& thresholds,
                             int blockWidth, int blockHeight, int shiftH = 0, int shiftV = 0,
                             int gap = 0);

// Dither switch resource (kind 5): one list of matrix numbers per area, one
// number per colour position. One area is written in the one-area form
// unless `severalAreas` asks for the form with area offsets.
ResBytes DitherSwitchResource(const std::vector<std::vector<int>>& areas,
                              bool severalAreas = false);

// One offset rule: offset = addend + size x multiplier / divisor.
struct OffsetRule {
  int hMul, hDiv, hAdd;
  int vMul, vDiv, vAdd;
};
// Dither offset resource (kind 7), rule r for dither-offset position r.
ResBytes DitherOffsetResource(const std::vector<OffsetRule>& rules);

// Clean presets.
// 16 x 16 Bayer matrix scaled to 0..4080 (index x 16).
std::vector<int> Bayer16();
// 8 x 8 Bayer matrix scaled to 0..4032 (index x 64).
std::vector<int> Bayer8();
// A blue-noise-like order of width x height cells (void and cluster on a
// torus, Gaussian filter of the given sigma), scaled to 0..4095: the cells
// lit at any level are spread evenly without the cross-hatch of a Bayer
// order. The starting pattern comes from a fixed generator seeded by `seed`.
std::vector<int> VoidAndCluster(int width, int height, std::uint32_t seed, double sigma = 1.5);
// Offset rules for 4 and 8 colours: position p starts p quarters (or
// eighths) of the width to the right and p eighths of the height plus p rows
// down.
std::vector<OffsetRule> OffsetRules4();
std::vector<OffsetRule> OffsetRules8();

// A damaged resource and the detail code its parser records.
struct DamagedResource {
  const char* name;
  ResBytes bytes;
  std::int32_t code;
};
// Variants of the Bayer16 matrix (16- and 12-bit) and of a Bayer8 block-coded
// matrix: wrong magic, fields and sizes, and truncations.
std::vector<DamagedResource> DamagedMatrixResources();
std::vector<DamagedResource> DamagedSwitchResources();
std::vector<DamagedResource> DamagedOffsetResources();

}  // namespace qr_tools
