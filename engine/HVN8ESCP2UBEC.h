// Block-coded ("UBEC") decoder tables of one halftone colour. In the
// block-coded mode a colour is sent as one code per block of 8 or 16 cells
// of its dither matrix; a decoder turns the codes back into dots with these
// tables:
//   encode table      per block, `codeCount` bytes: the level codes at which
//                     the block's pattern steps up, rising, then FF, then 0.
//                     Level code c stands for input level c + 1 (0..254).
//   pre-decode table  per block, `codeCount` 16-bit pattern numbers aligned
//                     with the encode table: the pattern from that level on
//                     (the entry beside FF repeats the last step's pattern).
//   post-decode table the patterns: pattern (j, k, s) places large dots on
//                     ranks 0..j-1, medium on the next k, small on the next
//                     s; rank r's 2-bit dot code (3 large, 2 medium, 1 small)
//                     sits in bits 2r, 2r + 1. Patterns are numbered with j,
//                     then k, then s rising over 0..N with j + k + s <= N:
//                     165 patterns for N = 8 cells, 969 for N = 16; the table
//                     has 256 or 1024 entries, the rest 0.
//   order table       per block 8 bytes: each cell's rank in cell order, in
//                     log2 N bits packed from bit 0 of a 64-bit value stored
//                     least significant byte first.
// Rank 0 is the cell with the lowest threshold, so the lowest thresholds get
// the largest dots.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_UBEC_NULL = 7601;
inline constexpr std::int32_t HVN_ERR_UBECMGR_NULL = 7511;
inline constexpr std::int32_t HVN_ERR_UBECMGR_AREAS = 7551;
inline constexpr std::int32_t HVN_ERR_UBEC_NO_GAMMA = 7651;

struct HVNESCP2UBECData {
  std::uint8_t* encode;       // blocks x codeCount level codes
  std::uint16_t* preDecode;   // blocks x codeCount pattern numbers
  std::uint32_t* postDecode;  // postDecodeNum patterns
  std::uint8_t* order;        // blocks x 8 bytes
  std::int32_t blockWidth;
  std::int32_t blockHeight;
  std::int32_t blocksPerRow;
  std::int32_t blocksPerColumn;
  std::int32_t xShift;
  std::int32_t yShift;
  std::int32_t postDecodeNum;  // 256 (8-cell blocks) or 1024 (16-cell blocks)
  std::int32_t codeCount;      // per block, 32 or 64
};

// Manager of the tables of an intent: one area (area 0), twelve tables by
// halftone colour index.
struct HVNESCP2UBECDataMgr {
  std::int32_t areaNum;                            // always 1
  std::int32_t dataNum;                            // tables built rather than shared
  HVNESCP2UBECData** area[HVN_DTH_DATA_AREA_MAX];  // twelve pointers each; only area 0 used
};

// Builds one colour's tables from its block-coded dither record and its
// dot-size record prepared as HVNCreateESCP2UBECData prepares it: rates
// already cumulative (kind 0 all dots,
// kind 1 medium and large, kind 2 large; 1 or 3 kinds, at least 256
// gradations). `encode` (257 entries) and `decode` (256 entries) are the
// LUT's double-gamma pair, used to merge steps when a block has more steps
// than codes. Encode step 1 gives 32 codes for 8-cell and 64 for 16-cell
// blocks, step 2 gives 32 and step 3 64. Null on failure; 7651 is recorded
// for a missing encode or decode table.
HVNESCP2UBECData* HVNCreateESCP2UBECColorData(const HVNESCP2UBECSingleInfo* dth,
                                              const HVNESCP2SmlDataEveryColor* sml,
                                              const DWORD* encode, const DWORD* decode,
                                              std::int32_t encodeStep, HVNMemMgr* mem);
// Releases one colour's four tables and the record: the first error or 0.
std::int32_t HVNDeleteESCP2UBECColorData(HVNESCP2UBECData* data, HVNMemMgr* mem);

// Releases the tables of every area (arrays of twelve, entries may be null),
// each distinct table once, then the arrays; the first error is returned;
// 7601 for null.
std::int32_t HVNDeleteESCP2UBECData(HVNESCP2UBECData** areas[HVN_DTH_DATA_AREA_MAX],
                                    HVNMemMgr* mem);
// A colour's tables from one area's array; null otherwise.
HVNESCP2UBECData* HVNGetESCP2UBECDataDblDecSingleInfo(HVNESCP2UBECData* const* area,
                                                      std::int32_t color);

// Builds the tables of one area for every halftone colour i (in the colour
// manager's halftone order):
//   - its dot-size record is a copy of its output colour's uncorrected
//     record from `sml` (HVNCopySDMSmlDataEveryColor); with `smlCalib` 1 the
//     copy's rates are replaced by the corrected ones (HVNGetSDMSmlTable);
//     the copy is then made cumulative (HVNAddRateESCP2SmlDataEveryColor) and
//     split by the colour's upper-variant flag (HVNIsV6UpperColor,
//     HVNSplitESCP2SmlDataEveryColor), so that an ink of more than three dot
//     kinds gives kinds 0-2 to its upper variant and kinds 3.. to its base
//     colour, cumulated over all its kinds;
//   - its block-coded dither record is that of its output colour in `area`
//     of `dth`;
//   - a colour whose dither record is an earlier colour's and whose prepared
//     dot-size record equals that colour's (HVNCheckSameESCP2SmlDataEveryColor)
//     shares that colour's tables; otherwise HVNCreateESCP2UBECColorData
//     builds new ones with the double-gamma encode and decode tables of
//     `lut` (HVNGetESCP2LutDbgEncTable / HVNGetESCP2LutDbgDecTable).
// Needs table type 1, area 0 or 1 and 1..12 halftone colours; `counter` is
// raised by the number of table sets built (shared ones count once). Entries
// past the halftone colour count are null. The copies are released before
// the call returns. Null on failure, with nothing built by the call left
// allocated: 7651 is recorded when the slice has no encode or decode table
// (a null or monochrome-photo slice); a failed copy, calibration, cumulation
// or split, a missing dither record, a dot count other than 1 or 3 after the
// split, an encode step outside 1..3 or a failed allocation fail without a
// code of their own.
HVNESCP2UBECData** HVNCreateESCP2UBECData(const HVNESCP2LutSlc* lut,
                                          const HVNESCP2SmlDataMgr* sml,
                                          const HVNESCP2DthDataMgr* dth, std::int32_t area,
                                          std::int32_t encodeStep, std::int32_t smlCalib,
                                          std::int32_t tableType, std::int32_t* counter,
                                          const HVNClrMgr* clr, HVNMemMgr* mem);
// The manager of an intent: the tables of area 0 built as above. The dither
// data manager must have exactly one area (else 7551 is recorded). The
// engine passes encode step 1, table type 1 and `smlCalib` 0. Null on
// failure.
HVNESCP2UBECDataMgr* HVNCreateESCP2UBECDataMgr(const HVNESCP2LutSlc* lut,
                                               const HVNESCP2SmlDataMgr* sml,
                                               const HVNESCP2DthDataMgr* dth,
                                               std::int32_t encodeStep, std::int32_t smlCalib,
                                               std::int32_t tableType, const HVNClrMgr* clr,
                                               HVNMemMgr* mem);
// 7511 for null; else releases the tables and the manager.
std::int32_t HVNDeleteESCP2UBECDataMgr(HVNESCP2UBECDataMgr* mgr, HVNMemMgr* mem);
// The twelve-pointer array of area 0 for any area not negative when the
// manager has one area; else null.
HVNESCP2UBECData** HVNGetESCP2UBECDataMgrUBECInfo(const HVNESCP2UBECDataMgr* mgr,
                                                  std::int32_t area);
HVNESCP2UBECData* HVNGetESCP2UBECDataMgrDblDecSingleInfo(const HVNESCP2UBECDataMgr* mgr,
                                                         std::int32_t area, std::int32_t color);
std::int32_t HVNGetESCP2UBECAreaNum(const HVNESCP2UBECDataMgr* mgr);

// Table builders, exposed for tests.
// Order table of `blocks` blocks of `cells` cells from the record's ranks.
void CreateOrderTable(std::uint8_t* order, const std::int32_t* ranks, std::int32_t blocks,
                      std::int32_t cells);
// Post-decode table (`entries` patterns) for `cells` cells; `cube` receives
// the number of pattern (j, k, s) at (j (N + 1) + k) (N + 1) + s. Answers the
// number of patterns.
std::int32_t CreatePostDecodeTable(std::uint32_t* post, std::int32_t entries, std::int32_t* cube,
                                   std::int32_t cells);
// Fits `steps` steps (codes and patterns) plus the terminator at index
// `steps` into `codeCount` entries, the last one the terminator: the first
// steps are kept and the following ones merged in pairs at the linear-domain
// mean of their levels, taking the first step's pattern; merged again and
// again until they fit. Needs steps >= codeCount >= 2.
void ThinOutPreDecodeAndEncodeTable(const DWORD* encode, const DWORD* decode,
                                    const std::uint8_t* codes, const std::uint16_t* patterns,
                                    std::uint8_t* outCodes, std::uint16_t* outPatterns,
                                    std::int32_t codeCount, std::int32_t steps);
