// Test-data helper: threshold matrix records in the layout the binarizer's
// kernels scan, built from a plain row-major matrix.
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

}  // namespace qr_tools
