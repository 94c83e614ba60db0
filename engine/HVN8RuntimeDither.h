// Run-time dither object: picks the dither area of a raster line from the
// page's switching positions and hands out the threshold record and start
// offsets of an output colour in that area.
//
// Switching-position record, as the halftone controller hands it in: a run
// of int32 words, word 0 the position count n, words 1..n the positions
// (raster lines, not negative, non-decreasing). The record always has room
// for word 1, which is tested even when n is 0. With n positions there are
// n + 1 areas: line L lies in area 0 when L is below the first position,
// else in the area numbered by how many positions are not above L.
#pragma once

#include <cstdint>

#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_SWITCH_COUNT = 8301;  // more positions than areas - 1
inline constexpr std::int32_t HVN_ERR_SWITCH_ORDER = 8302;  // negative first or decreasing
inline constexpr std::int32_t HVN_ERR_SWITCH_RESET = 8303;  // reset with another count

// The page's switching positions. The block of positions is kept from page
// to page and reused while the new list fits in it.
struct HVNDthSwitchInfo {
  std::int32_t count;     // positions in use
  std::int32_t* pos;      // `capacity` positions from the memory manager
  std::int32_t capacity;  // room of `pos`, at least 1
};

struct HVNRuntimeDitherObj {
  const HVNESCP2DthDataMgr* mgr;  // intent 0's dither data manager
  HVNDthSwitchInfo* switchInfo;   // none before the first page start with positions
};

// Object without manager or switch information; none when the allocation
// fails.
HVNRuntimeDitherObj* HVNCreateRuntimeDither(HVNMemMgr* mem);
// Binds the dither data manager; 1 for a missing object, else 0.
std::int32_t HVNSetDthMgr(HVNRuntimeDitherObj* obj, const HVNESCP2DthDataMgr* mgr);
// Dither area of `line`: 0 without positions, else the number of positions
// that are not above it. 0 for a missing object.
std::int32_t HVNGetRuntimeDitherArea(const HVNRuntimeDitherObj* obj, std::int32_t line);
// Threshold record / offset entry of output position `color` in the area of
// `line`; none for a missing object or manager, or what the manager refuses.
HVNESCP2DthSingleInfo* HVNGetDthDataSingleInfo(const HVNRuntimeDitherObj* obj, std::int32_t line,
                                               std::int32_t color);
HVNDthOffEntry* HVNGetDthOffDataSingleInfo(const HVNRuntimeDitherObj* obj, std::int32_t line,
                                           std::int32_t color);
// Page start: makes `record`'s positions current. Non-zero on success (also
// for no record, which keeps the current positions), 0 on failure, which
// keeps the current positions as they were: 8301 for a negative count, a
// count the allocation cannot hold, or (with a manager of more than one
// area) a count not below the area count; 8302 for a negative first
// position or a decreasing list. The whole list is checked before any of it
// is stored.
std::int32_t HVNCreatDthSwitchInfo(HVNRuntimeDitherObj* obj, const std::int32_t* record,
                                   HVNMemMgr* mem);
// After the page's blank top: replaces the current positions by `record`'s,
// which must have the same count (8303), fit the areas (8301) and be in
// order (8302); nothing changes on failure. With no current positions it
// succeeds only for no record; no record with current positions fails. No
// code is recorded for those two. Non-zero on success, 0 on failure.
std::int32_t HVNResetDthSwitchInfo(HVNRuntimeDitherObj* obj, const std::int32_t* record);
