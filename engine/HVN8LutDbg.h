// Double-gamma tables of a LUT. A pair {g0, g255} of gammas in hundredths at
// ink values 0 and 255 defines a curve whose exponent runs quadratically
// between them; the decode table maps an ink value to its linear amount
// (0..65280 for a gamma of 1.00), the encode table maps a 16-bit linear
// amount back to an ink value in 1/32 units, 257 points 256 apart.
#pragma once

#include "core/win_def.h"

// Detail codes of a pair the build cannot use.
inline constexpr LONG HVN_ERR_LUT_DBG0 = 6367;    // value at 0 missing or unusable
inline constexpr LONG HVN_ERR_LUT_DBG255 = 6368;  // value at 255 missing or unusable

// 0 when the pair gives decode values of at most 65535 with the table
// arithmetic below; else the code of the value at fault: -1 (absent), g255 of
// 0 or below 100 (amounts above 65535) give 6368, g0 below g255 or a pair
// whose arithmetic wraps gives 6367.
LONG HVNCheckDbgPair(LONG g0, LONG g255);
// 256 entries; 1 for a null table (or a divisor of 0), else 0.
LONG HVNGetDbgDecTable(DWORD* table, LONG g0, LONG g255);
// 257 entries; 1 for a null table, a divisor of 0, or a curve that never
// reaches an amount; else 0.
LONG HVNGetDbgEncTable(DWORD* table, LONG g0, LONG g255);
