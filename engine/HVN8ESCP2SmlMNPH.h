// Monochrome-photo SML data: the same twelve-record form as the SML data,
// with rate tables sized for the resampled rows. Printing through the
// monochrome-photo LUT resamples a colour's rates at the LUT's 8.8 positions
// (512 rows of room); printing without a LUT expands them to 65535
// gradations (256 steps per source gradation).
#pragma once

#include <cstdint>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_SML_MNPH_LUT_ROWS = 512;
inline constexpr std::int32_t HVN_SML_MNPH_EXPAND_ROWS = 65535;
// Rows the monochrome-photo LUT must have for a merge.
inline constexpr std::int32_t HVN_SML_MNPH_MERGE_LUT_ROWS = 256;

// Records with the SML data's dot count and weights; gradation count the
// SML record's and room for 512 rows when `lutFlag` is 1, else 65535 and
// room for 65535 rows. Null for a colour count outside 1..12 or a failed
// allocation.
HVNESCP2SmlData* HVNCreateESCP2SmlMNPHData(const HVNESCP2SmlData* sml, std::int32_t lutFlag,
                                           const HVNClrMgr* clr, HVNMemMgr* mgr);
// Resamples `rec`'s rates at the monochrome-photo LUT's positions of colour
// `position` (of `count` LUT colours) into row `row` of `mnph`: row i takes
// the value entry i x count + position, whose bits 8-15 are a gradation
// index and bits 0-7 a fraction in 1/256. 1 for a null argument, a LUT of
// other than 256 rows, a record of more gradations than the LUT has rows or
// than the target has room for, or a position outside 0..count-1.
std::int32_t HVNGetESCP2SmlMNPHMergeLut(const HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                        const HVNESCP2LutMNPHData* lut, std::int32_t position,
                                        std::int32_t count, HVNESCP2SmlData* mnph);
// Expands `rec` (2..256 gradations, else 1) to 65535 rows in row `row` of
// `mnph`: 256 interpolated rows per segment, row (n - 1) x 256 repeating the
// one before it, zeros after it.
std::int32_t HVNGetESCP2SmlMNPHExpand(const HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                      HVNESCP2SmlData* mnph);
// Swaps the table pointers of `rec` and row `row` of `mnph`. 1 for a null
// argument or a row outside 0..11.
std::int32_t HVNResetESCP2SmlMNPH(HVNESCP2SmlDataEveryColor* rec, std::int32_t row,
                                  HVNESCP2SmlData* mnph);
// Brings every monochrome-photo record to 512 gradations for the printer-side
// tables: 512-row records copy the SML rows, 256-row records get a new table
// with the means between rows. 0 without work for a colour count outside
// 1..12; 1 for another gradation count or a failed allocation.
std::int32_t HVNESCP2SmlMNPHExpandDotRate(HVNESCP2SmlData* sml, HVNESCP2SmlData* mnph,
                                          const HVNClrMgr* clr, HVNMemMgr* mgr);
