// Static ink-set tables: for each ink set the colour codes in output order,
// LUT order, and (for the split ink sets) real output and halftone order.
#pragma once

#include <cstdint>

inline constexpr int HVN_CLR_TABLE_MAX = 12;

// One ink-set row: key, number of colours, codes (0 past the count).
struct HVNClrTableRow {
  std::int32_t inkSet;
  std::int32_t count;
  std::int32_t codes[HVN_CLR_TABLE_MAX];
};

// One row of dot kinds per output colour for an ink set in a special dot mode.
struct HVNClrDotRow {
  std::int32_t inkSet;
  std::int32_t dotMode;
  std::int32_t count;
  std::int32_t dots[HVN_CLR_TABLE_MAX];
};

// Tables closed by a row with key -1.
extern const HVNClrTableRow BaseOutputTable[];
extern const HVNClrTableRow LutTable[];
extern const HVNClrTableRow SpecialOutputTable[];
extern const HVNClrTableRow SpecialHalftoneTable[];
extern const HVNClrDotRow SpecialDotSizeTable[];

// The row of an ink set, or null when the table has none.
const HVNClrTableRow* HVNGetBaseOutputTable(std::int32_t inkSet);
const HVNClrTableRow* HVNGetLutTable(std::int32_t inkSet);
const HVNClrTableRow* HVNGetSpecialOutputTable(std::int32_t inkSet);
const HVNClrTableRow* HVNGetSpecialHalftoneTable(std::int32_t inkSet);
const HVNClrDotRow* HVNGetSpecialDotTable(std::int32_t inkSet, std::int32_t dotMode);
