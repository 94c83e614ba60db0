// Dither offsets of one area: each output colour's start offsets into its
// matrix, the offset rule of its dither-offset position applied to its matrix
// width (horizontal) and height (vertical).
#pragma once

#include <cstdint>

#include "engine/HVN8ESCP2Dth.h"

inline constexpr std::int32_t HVN_ERR_ESCP2DTHOFF_NULL = 7001;

// Entries by output colour index; those beyond the output colour count are 0.
struct HVNESCP2DthOffData {
  HVNDthOffEntry entry[HVN_DTH_DATA_COLOR_MAX];
};

// Needs 1..12 output colours and 0 <= area < area count <= 6; null on failure.
HVNESCP2DthOffData* HVNCreateESCP2DthOffData(const HVNDthResMgr* res, std::int32_t area,
                                             const HVNClrMgr* clr, HVNMemMgr* mem);
// The memory manager's result; 7001 for null.
std::int32_t HVNDeleteESCP2DthOffData(HVNESCP2DthOffData* off, HVNMemMgr* mem);
// Entry of an output colour index 0..11, null otherwise.
HVNDthOffEntry* HVNGetDthOffSingle(HVNESCP2DthOffData* off, std::int32_t color);
