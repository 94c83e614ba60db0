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
inline INT HVNRearrangeLut(DWORD* cell, const DWORD* values, INT count) {
  const INT words = (count + 3) / 4;
  for (INT w = 0; w < words; ++w) cell[w] = 0;
  for (INT k = 0; k < count; ++k) {
    static constexpr DWORD kShift[4] = {0, 16, 8, 24};
    cell[k >> 2] |= values[k] << kShift[k & 3];
  }
  return words;
}
