// Dot counter: per halftone colour, the dots of up to six kinds as 64-bit
// counts for the page.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8MemMgr.h"

struct HVNCountDotObj {
  std::uint64_t count[12][6];  // colour-major
};

// Cleared counter, or none.
HVNCountDotObj* HVNCreateCountDot(HVNMemMgr* mgr);
// Sets every count to 0; 1 for a missing counter.
std::int32_t HVNClearDotCounter(HVNCountDotObj* counter);
// Adds the six 32-bit counts to the colour's counts of the same kinds; 1 for a
// missing counter or counts or a colour index outside 0..11.
std::int32_t HVNAddDotCounter(HVNCountDotObj* counter, const DWORD* counts, std::int32_t color);
// Copies the colour's six counts; 1 for a missing counter or array or a colour
// index outside 0..11.
std::int32_t HVNGetDotCounter(const HVNCountDotObj* counter, std::uint64_t* out,
                              std::int32_t color);
