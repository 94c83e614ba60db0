// Parser of the user LUT that a host may hand to the engine: byte 0 ink count
// (1..12), byte 1 unused, bytes 2-3 LE16 entry count (1..256), then entry
// count rows of ink-count bytes.
#pragma once

#include <cstddef>

#include "core/win_def.h"

inline constexpr LONG HVN_ERR_USERLUT_ENTRY_NUM = 5451;  // also rows that do not fit

struct HVNUserLutParser {
  LONG inkNum;
  LONG entryNum;
  const BYTE* data;  // first row
};

// All zero for an ink count outside 1..12 (no code) or an entry count outside
// 1..256, a header cut short or rows past `size` (code 5451).
HVNUserLutParser HVNCreateUserLutParser(const BYTE* resource, std::size_t size);
// Ink bytes of entry k as values; the ink count, or 0 for a null argument or
// k outside the entries.
LONG HVNGetUserLutData(const HVNUserLutParser* p, LONG k, DWORD* out);
