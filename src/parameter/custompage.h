// Custom page sizes: "custom." followed by a size such as "210x297mm",
// "21x29.7cm", "8.5x11in" or "612x792" (points).
#pragma once

#include <cstdint>

// The last custom size parsed, in 360-dpi units.
extern std::int32_t ww_CustomPageSizeWidth;
extern std::int32_t ww_CustomPageSizeHeight;

// 0 with the size in 360-dpi units, or -1200 when the name is no custom size
// (no "custom." prefix, a size text no form reads, a text longer than the
// parser's buffer, or a size too large to express).
std::int32_t convert_custom_pagesize_to_360dpi(const char* pageSizeID, std::int32_t* width, std::int32_t* height);
