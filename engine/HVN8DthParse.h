// Dither matrix resource parser (resource kind 6). Two forms:
//
// Threshold matrix (little-endian):
//   4   4  magic CF F9 2E 47
//   8   1  3            9   1  3
//   10  2  offset of the threshold data from the resource start
//   12  2  width in cells     14  2  height in cells
//   16  4  maximum threshold, 4080
//   22  1  threshold size: 2 (with byte 23 = 0) 16-bit thresholds,
//          1 (with byte 23 = 4) 12-bit thresholds packed two cells per three
//          bytes
//   24  2  shift       26  1  shift direction: 0 vertical, 1 horizontal
//   27  1  0
// Cells are stored row by row; cell (x, y) is number i = y x width + x. A
// 16-bit threshold is the value at byte 2i; a 12-bit one is the low 12 bits
// of the 16-bit value at byte 3i / 2, shifted right by 4 first when i is odd.
//
// Block-coded matrix:
//   4   4  magic E7 CB 0D 1E        8   4  version 2
//   12  4  offset of the block data, 72 + the value at 68
//   16  4  cells per block: 8 (4 x 2 or 2 x 4) or 16 (4 x 4)
//   20  4  block width     24  4  block height
//   28  4  block count = width x height / (block width x block height)
//   32  4  width in cells  36  4  height in cells (multiples of the block size)
//   40  4  maximum threshold, 4080
//   52  4  horizontal shift 56  4  vertical shift (multiples of the block size,
//   not both set) 60  4  0               68  4  length of the area between the
//   header and the block data
// The block data is one 16-bit entry per cell, block after block (blocks
// numbered row by row, cells row by row within a block): bits 0-11 a
// threshold, bits 12-15 the cell's rank in its block. The block's thresholds
// are listed in rank order, so a cell's threshold is the threshold field of
// the entry its rank names.
//
// Beyond the layout, a matrix must be at least 4 cells wide (the binarizer
// reads four thresholds at a time), its shifts must lie inside it, and the
// thresholds or blocks it announces must lie inside the resource.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_DTHPARSE_NULL = 4901;
inline constexpr std::int32_t HVN_ERR_DTHPARSE_MAGIC = 4951;
inline constexpr std::int32_t HVN_ERR_DTHPARSE_VERSION =
    4952;  // bytes 8/9 not 3; block form: version not 2
inline constexpr std::int32_t HVN_ERR_DTHPARSE_MAX = 4953;
// Width or height 0 or below 4 cells wide, or threshold data outside the
// resource.
inline constexpr std::int32_t HVN_ERR_DTHPARSE_SIZE = 4954;
// Shift direction neither 0 nor 1, or a shift not smaller than the matrix.
inline constexpr std::int32_t HVN_ERR_DTHPARSE_SHIFT = 4955;
inline constexpr std::int32_t HVN_ERR_DTHPARSE_BITS = 4956;
inline constexpr std::int32_t HVN_ERR_DTHPARSE_BYTE27 = 4957;
// Block-coded form. 4980 also covers block data that lies outside the resource.
inline constexpr std::int32_t HVN_ERR_UBECPARSE_OFFSET = 4980;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_MAX = 4981;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_SIZE = 4982;  // also narrower than 4 cells
inline constexpr std::int32_t HVN_ERR_UBECPARSE_SHAPE = 4983;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_CELLS = 4984;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_WIDTH = 4985;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_HEIGHT = 4986;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_COUNT = 4987;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_BOTH_SHIFTS = 4988;
inline constexpr std::int32_t HVN_ERR_UBECPARSE_SHIFT_H = 4989;  // also not below the width
inline constexpr std::int32_t HVN_ERR_UBECPARSE_SHIFT_V = 4990;  // also not below the height
inline constexpr std::int32_t HVN_ERR_UBECPARSE_RESERVED = 4991;

enum HVNDthResForm : std::int32_t { kHVNDthFormMatrix = 0, kHVNDthFormBlock = 1 };

// Parser of either form. It points into the resource, which must outlive it.
struct HVNDthResParser {
  const std::uint8_t* data;  // threshold data (matrix form) or block data
  std::int32_t maxThresh;    // 4080
  std::int32_t width;        // in cells
  std::int32_t height;
  std::int32_t shiftH;      // horizontal shift
  std::int32_t shiftV;      // vertical shift
  std::int32_t form;        // HVNDthResForm
  std::int32_t bits;        // 12 or 16 (matrix form)
  std::int32_t byte27;      // byte 27 (matrix form)
  std::int32_t blockCells;  // cells per block (block-coded form)
  std::int32_t blockWidth;
  std::int32_t blockHeight;
  std::int32_t blockNum;
  std::int32_t reserved60;  // the value at 60 (block-coded form)
};

// Parses `size` bytes of `resource`; `compare` is the host's strncmp, used
// for the magic. Null on failure, with the detail code recorded.
HVNDthResParser* HVNCreateDthResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNStrncmpFunc compare, HVNMemMgr* mem);
// The memory manager's result; 4901 for null.
std::int32_t HVNDeleteDthResParser(HVNDthResParser* parser, HVNMemMgr* mem);

// Queries: -1 for a null parser or where the query does not apply.
// Threshold of cell (x, y) of a matrix-form parser; -1 outside the matrix
// and for the block-coded form.
std::int32_t HVNGetDthThresh(const HVNDthResParser* parser, std::int32_t x, std::int32_t y);
std::int32_t HVNGetDthSizeH(const HVNDthResParser* parser);
std::int32_t HVNGetDthSizeV(const HVNDthResParser* parser);
std::int32_t HVNGetDthShiftH(const HVNDthResParser* parser);
std::int32_t HVNGetDthShiftV(const HVNDthResParser* parser);
// Block-coded form: the threshold (bits 0-11) and the rank (bits 12-15) of
// entry `entry` of block `block`.
std::int32_t HVNGetDthUBECThresh(const HVNDthResParser* parser, std::int32_t block,
                                 std::int32_t entry);
std::int32_t HVNGetDthUBECOrder(const HVNDthResParser* parser, std::int32_t block,
                                std::int32_t entry);
std::int32_t HVNGetDthUBECBlockNum(const HVNDthResParser* parser);
std::int32_t HVNGetDthUBECBlockNumH(const HVNDthResParser* parser);
std::int32_t HVNGetDthUBECBlockNumV(const HVNDthResParser* parser);
std::int32_t HVNGetDthUBECBlockSize(const HVNDthResParser* parser);
std::int32_t HVNGetDthUBECBlockSizeH(const HVNDthResParser* parser);
std::int32_t HVNGetDthUBECBlockSizeV(const HVNDthResParser* parser);
std::int32_t HVNGetDthResType(const HVNDthResParser* parser);
