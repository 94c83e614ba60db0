// Threshold matrix record and dither offset entry of one colour in one dither
// area, in the shape the binarizer's kernels scan.
#pragma once

#include <cstdint>

// Threshold matrix of one colour. Every stored threshold is the 12-bit matrix
// threshold (0..4095) plus the threshold addition the binarizer asks for
// (8192). Thresholds are 16-bit, packed two per 32-bit word: element t sits in
// bits 0-15 of word t / 2 when t is even and in bits 16-31 when t is odd; the
// packing runs on across rows. Each of the `height` stored rows holds
// `stride` thresholds: the `width` thresholds of matrix row r followed by the
// first (stride - width) thresholds of row (r + yShift) mod height, so that
// four consecutive thresholds can be read from any column below `width`
// without a wrap test.
struct HVNESCP2DthSingleInfo {
  std::int32_t width;   // matrix width W in pixels
  std::int32_t height;  // matrix height H in rows
  std::int32_t xShift;  // horizontal shift per vertical repetition, below W
  std::int32_t yShift;  // vertical shift per horizontal repetition, below H
  std::uint32_t* data;  // height x stride packed 16-bit thresholds
  std::int32_t stride;  // thresholds per stored row
};

// Start offsets of one colour into its matrix (not negative).
struct HVNDthOffEntry {
  std::int32_t hOffset;  // horizontal offset in pixels
  std::int32_t vOffset;  // vertical offset in rows
};

// Stride of a stored threshold row for a matrix of the given width when the
// kernels read `updatePixels` thresholds at a time: the width itself for
// updates of one pixel or less, else width + updatePixels with bit 0 cleared.
constexpr std::int32_t HVNDthRowStride(std::int32_t width, std::int32_t updatePixels) {
  return updatePixels <= 1 ? width : ((width + updatePixels) & ~std::int32_t{1});
}

// Stored 16-bit element t of a threshold record's data.
inline std::uint32_t HVNDthElement(const std::uint32_t* data, std::int64_t t) {
  return (data[t >> 1] >> ((t & 1) * 16)) & 0xFFFFu;
}
