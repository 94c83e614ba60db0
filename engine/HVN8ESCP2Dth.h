// Threshold matrix record and dither offset entry of one colour in one dither
// area, in the shape the binarizer's kernels scan, and the builders that make
// them at job start from the dither resource manager (HVN8DthResMgr.h).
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
// without a wrap test. This is the layout CreateDthData gives for storage
// order 1, 2 bytes per threshold, addition 8192 and 4 update pixels, which is
// what the kernels read; the other layouts it can build are described with
// the storage orders below.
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

// ---------------------------------------------------------------------------
// Building the records at job start from the dither resource manager.
// ---------------------------------------------------------------------------

struct HVNDthResMgr;
struct HVNClrMgr;
struct HVNMemMgr;

inline constexpr std::int32_t HVN_DTH_DATA_AREA_MAX = 6;
inline constexpr std::int32_t HVN_DTH_DATA_COLOR_MAX = 12;

inline constexpr std::int32_t HVN_ERR_ESCP2DTH_NULL = 6901;
inline constexpr std::int32_t HVN_ERR_ESCP2DTH_ODD = 6951;  // storage order 2 with an odd W or H

// Storage orders of the threshold data.
//   1: height stored rows of `stride` values; with 2 bytes per threshold the
//      values are packed two per 32-bit word (first value in bits 0-15), the
//      packing running on across rows: (H x stride + 1) / 2 words. With 4
//      bytes, one value per word: H x stride words. stride = W for an update
//      of one pixel or less, else W + update pixels with bit 0 cleared
//      (HVNDthRowStride); each row continues into row (y + yShift) mod H.
//   2: rows taken in pairs (y, y + 1): for each x the value of (x, y), then
//      of (x, y + 1); with 2 bytes one word per x ((x, y) in bits 0-15):
//      H x W / 2 words; with 4 bytes H x W words. stride = W; W and H even.
inline constexpr std::int32_t kHVNDthOrderRows = 1;
inline constexpr std::int32_t kHVNDthOrderRowPairs = 2;

// Block-coded record of one colour in one area: per block (numbered row by
// row), one value per cell (cells row by row within the block) in each array,
// without threshold addition. thresh[k x cells + e] is the e-th smallest
// threshold of block k; order[k x cells + e] is the rank of cell e, so that
// cell e's own threshold is thresh[k x cells + order[k x cells + e]].
struct HVNESCP2UBECSingleInfo {
  std::int32_t blockWidth;
  std::int32_t blockHeight;
  std::int32_t blocksPerRow;
  std::int32_t blocksPerColumn;
  std::int32_t xShift;
  std::int32_t yShift;
  std::int32_t* thresh;
  std::int32_t* order;
};

// Dither data of one area, by output colour index. A record may be shared by
// several colours and several areas.
struct HVNESCP2DthData {
  HVNESCP2DthSingleInfo* dth[HVN_DTH_DATA_COLOR_MAX];
  HVNESCP2UBECSingleInfo* ubec[HVN_DTH_DATA_COLOR_MAX];
};

// Builds one area's dither data. `earlier` holds the data of the areas before
// `area` (entries may be null); a colour whose matrix is the same parser as
// that of an earlier colour (of this area or an earlier one) shares that
// colour's records. dataType 1 builds threshold records, 2 block-coded
// records (blockType 1 = the resource's own blocks, 2 = 4 x 4, 3 = 4 wide x 2
// high, 4 = 2 wide x 4 high), 3 both. `counter` is raised by one per record
// built. Needs 1..12 output colours and 0 <= area < area count <= 6. Null on
// any failure (nothing built by the call stays allocated).
HVNESCP2DthData* HVNCreateESCP2DthData(const HVNDthResMgr* res,
                                       HVNESCP2DthData* const earlier[HVN_DTH_DATA_AREA_MAX],
                                       std::int32_t area, std::int32_t storageOrder,
                                       std::int32_t addition, std::int32_t bytes,
                                       std::int32_t updatePixels, std::int32_t blockType,
                                       std::int32_t dataType, std::int32_t* counter,
                                       const HVNClrMgr* clr, HVNMemMgr* mem);
// Releases the dither data of all six areas (entries may be null), each
// distinct record once, then the area blocks; the first memory-manager error
// ends the work and is returned; 6901 for null.
std::int32_t HVNDeleteESCP2DthData(HVNESCP2DthData* data[HVN_DTH_DATA_AREA_MAX], HVNMemMgr* mem);
// A colour's record from one area's data; null for null data or an index
// outside 0..11.
HVNESCP2DthSingleInfo* HVNGetESCP2DthDataSingleInfo(const HVNESCP2DthData* data,
                                                    std::int32_t color);
HVNESCP2UBECSingleInfo* HVNGetESCP2DthDataUBECSingleInfo(const HVNESCP2DthData* data,
                                                         std::int32_t color);

// One record, exposed for the data set builders and tests.
HVNESCP2DthSingleInfo* CreateDthData(const HVNDthResMgr* res, std::int32_t storageOrder,
                                     std::int32_t addition, std::int32_t bytes,
                                     std::int32_t updatePixels, std::int32_t area,
                                     std::int32_t color, HVNMemMgr* mem);
HVNESCP2UBECSingleInfo* CreateUBECDthData(const HVNDthResMgr* res, std::int32_t bytes,
                                          std::int32_t blockType, std::int32_t area,
                                          std::int32_t color, HVNMemMgr* mem);
