// User LUT table: 256 packed cells, one per 8-bit user-table index, built
// from a host-supplied user LUT.
#pragma once

#include <cstddef>

#include "core/win_def.h"

struct HVNClrMgr;
struct HVNMemMgr;

inline constexpr LONG HVN_ERR_LUTUSER_INK_NUM = 6551;

// 256 cells of (inks + 3) / 4 words; entries past the resource's count stay
// 0. Null on failure (6551 when entry 0 does not hold the LUT colour count).
DWORD* HVNCreateESCP2LutUserData(const BYTE* resource, std::size_t size, LONG inkMode,
                                 const HVNClrMgr* clr, HVNMemMgr* mgr);
