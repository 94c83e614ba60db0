// LUT record of the colour conversion and the per-pixel helpers that work in
// the linear domain of its double-gamma tables. The record is built once per
// job; the helpers run per pixel inside the conversion kernels, so they are
// inline here.
#pragma once

#include <cstdint>

#include "core/win_def.h"

// Additional LUT copy carried with a record: byte length and bytes.
struct HVNESCP2LutAdditional {
  DWORD length;
  BYTE* data;
};

// One LUT class as the kernels see it.
struct HVNESCP2LutColorData {
  // Rebuilt cells, grid^dimension of them, (inks + 3) / 4 words each, packed
  // by HVNRearrangeLut; the first input channel varies slowest.
  DWORD* cells;
  // Position of each 8-bit input level on the rebuilt grid, 8.8 fixed point.
  LONG gridPos[256];
  // Double-gamma pair: ink value to linear amount, and 257 points of
  // 32 x ink value at the linear amounts 0, 256, ... 65536.
  DWORD decode[256];
  DWORD encode[257];
  // Position of each input level on the resource's own grid, 1/128 units.
  LONG srcGridIndex[256];
  // Resource cells at their own grid, each padded to a multiple of 4 bytes.
  BYTE* srcCells;
  // 16-gray bytes, or null.
  BYTE* gray16;
  // Pattern-dither upper value per LUT ink position (0 when unset).
  DWORD pdUpper[12];
  // Additional LUT, or null.
  HVNESCP2LutAdditional* additional;
};

inline constexpr DWORD HVN_LUT_ENCODE_MAX_AMOUNT = 65535;

namespace hvn_lut_detail {
// Interpolates the 257-point encode table at a 16-bit amount (8.8 index)
// and rounds the 1/32 ink units to an ink value.
inline DWORD EncodeAt(const DWORD* encode, DWORD amount) {
  const DWORD i = amount >> 8;
  const DWORD f = amount & 255u;
  return (encode[i] + (((encode[i + 1] - encode[i]) * f) >> 8) + 16u) >> 5;
}
}  // namespace hvn_lut_detail

// Linear amount to 8-bit ink value. The table covers the amounts 0..65535;
// a larger amount (a reduction factor above 1.0, or a decode table of a
// gamma below 1.0) encodes as 65535.
inline DWORD HVNEncodeDoubleGamma(const DWORD* encode, DWORD amount) {
  if (amount > HVN_LUT_ENCODE_MAX_AMOUNT) amount = HVN_LUT_ENCODE_MAX_AMOUNT;
  return hvn_lut_detail::EncodeAt(encode, amount);
}

// Mean of two ink values taken in the linear domain: values {x, y}, decode
// tables {of x's LUT, of y's LUT}, encode table of the result. -1 when a
// pointer is missing.
inline LONG HVNGetMeanInkValueDecodeEncode(const DWORD* values, const DWORD* const* decodePair,
                                           const DWORD* encode) {
  if (values == nullptr || decodePair == nullptr || decodePair[0] == nullptr ||
      decodePair[1] == nullptr || encode == nullptr) {
    return -1;
  }
  // Half the sum as a 16-bit amount with its rounding quarter: the index is
  // bits 16.. and the fraction bits 8..15 of (sum << 7) + 64.
  const std::uint64_t sum = std::uint64_t{decodePair[0][values[0] & 255u]} +
                            std::uint64_t{decodePair[1][values[1] & 255u]};
  std::uint64_t amount = ((sum << 7) + 64u) >> 8;
  if (amount > HVN_LUT_ENCODE_MAX_AMOUNT) amount = HVN_LUT_ENCODE_MAX_AMOUNT;
  return static_cast<LONG>(hvn_lut_detail::EncodeAt(encode, static_cast<DWORD>(amount)));
}

// Packs `count` ink values into a cell: ink k goes into word k / 4 at bit
// shift 0, 16, 8 or 24 for k mod 4 = 0..3. Values are not masked. Returns the
// number of words written.
// Each word is gathered in a register and stored once (clearing the cell
// first and or-ing into memory stalls every ink on the pending store).
inline INT HVNRearrangeLut(DWORD* cell, const DWORD* values, INT count) {
  static constexpr DWORD kShift[4] = {0, 16, 8, 24};
  const INT words = (count + 3) / 4;
  for (INT w = 0; w < words; ++w) {
    const INT end = count < 4 * w + 4 ? count : 4 * w + 4;
    DWORD word = 0;
    for (INT k = 4 * w; k < end; ++k) word |= values[k] << kShift[k & 3];
    cell[w] = word;
  }
  return words;
}

// Words of a packed cell for n inks.
inline LONG HVNGetLutUnitSizeU32(LONG n) { return (n + 3) / 4; }

// Byte of a packed cell that holds ink i on a little-endian machine.
inline LONG HVNSortIndexLutResToRebuildLut(LONG i) {
  static constexpr LONG kLane[4] = {0, 2, 1, 3};
  return 4 * (i / 4) + kLane[i & 3];
}

// ---------------------------------------------------------------------------
// Building the record at job start.
// ---------------------------------------------------------------------------
struct HVNLutResParser;
struct HVNClrMgr;
struct HVNMemMgr;
struct _HVN_OPTION_INFO;

// Detail codes of the builders.
inline constexpr LONG HVN_ERR_LUTCOLOR_DELETE_NULL = 6301;
inline constexpr LONG HVN_ERR_LUTCOLOR_INK_NUM = 6351;
inline constexpr LONG HVN_ERR_LUTCOLOR_INK_CODE = 6352;
inline constexpr LONG HVN_ERR_LUTCOLOR_DIM = 6353;
inline constexpr LONG HVN_ERR_LUTCOLOR_GRID = 6354;
inline constexpr LONG HVN_ERR_LUTCOLOR_GAMMA = 6355;
inline constexpr LONG HVN_ERR_LUTMONO_INK_NUM = 6356;
inline constexpr LONG HVN_ERR_LUTMONO_INK_CODE = 6357;
inline constexpr LONG HVN_ERR_LUTMONO_DIM = 6358;
inline constexpr LONG HVN_ERR_LUTMONO_GRID = 6359;
inline constexpr LONG HVN_ERR_LUTGRAY_INK_NUM = 6360;
inline constexpr LONG HVN_ERR_LUTGRAY_INK_CODE = 6361;
inline constexpr LONG HVN_ERR_LUTGRAY_DIM = 6362;
inline constexpr LONG HVN_ERR_LUTGRAY_GRID = 6363;
inline constexpr LONG HVN_ERR_LUTGRAY_MAX = 6364;
inline constexpr LONG HVN_ERR_LUTGRAY_GAMMA = 6365;
inline constexpr LONG HVN_ERR_LUTCOLOR_EXPECTED_DIM = 6366;
inline constexpr LONG HVN_ERR_LUTADD_LENGTH = 20403;

// Colour code of the clear ink, which the ink mode may drop or keep alone.
inline constexpr LONG HVN_CLEAR_INK_CODE = 10;

// The record of one LUT class. inkSet 0 builds from the monochrome table
// (rows on the cube's diagonal), any other from the colour table; docType 4
// or non-zero channel strengths skip the 16-gray overlay. targetGrid 64 with
// dimension 3, or 32 with dimension 3 or 4. duty is the option record's
// twelve duty words, dutyId the duty-factor identifier; inkMode selects the
// clear-ink handling (0..5). Null after recording a detail code, or silently
// when memory runs out or an adjustment fails without one.
HVNESCP2LutColorData* HVNCreateESCP2LutColorData(const HVNLutResParser* parser,
                                                 LONG expectedDim, LONG targetGrid, LONG inkSet,
                                                 LONG docType, const _HVN_OPTION_INFO* option,
                                                 const LONG* duty, const char* dutyId,
                                                 LONG inkMode, const HVNClrMgr* clr,
                                                 HVNMemMgr* mgr);
// Frees the cell array and the record; 6301 for null, else the memory
// manager's result. The padded source cells, the 16-gray bytes and the
// additional LUT stay with the memory manager.
LONG HVNDeleteESCP2LutColorData(HVNESCP2LutColorData* rec, HVNMemMgr* mgr);
// A record with only the double-gamma tables (colour pair for a non-zero ink
// set, monochrome pair otherwise).
HVNESCP2LutColorData* HVNCreateESCP2LutColorDataOnlyDbg(const HVNLutResParser* parser,
                                                        LONG inkSet, HVNMemMgr* mgr);
// 0 valid duty-factor block, 1 absent or malformed, 2 factor out of range.
LONG HVNCheckESCP2LutColorDataDutyFactorParam(const LONG* duty, const char* dutyId);
// Copy of an additional LUT, scaled by the duty factor. Its length must be
// lengthPerInk x the LUT colour count (else 20403). Null on any failure.
HVNESCP2LutAdditional* HVN8SetESCP2LutColorCopyAdditionalLUT(const HVNESCP2LutAdditional* table,
                                                             LONG lengthPerInk, const LONG* duty,
                                                             const char* dutyId,
                                                             const HVNClrMgr* clr,
                                                             HVNMemMgr* mgr);
