// Dither switch resource parser (resource kind 5): which matrix number each
// colour uses in each dither area.
//
//   4   4  magic FC F9 2E B8
//   8   1  form: 1 one area, 2 several areas
//   9   1  colour count, at most 12
//   10  1  area count (form 2), at most 6
//   16     form 1: the list of the one area; form 2: one 32-bit offset from
//          the resource start per area, of that area's list
// A list holds one 16-bit matrix number per colour position (the colour
// manager's dither-offset order). Every list must lie inside the resource.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_DTH_AREA_MAX = 6;
inline constexpr std::int32_t HVN_DTH_COLOR_MAX = 12;

inline constexpr std::int32_t HVN_ERR_DTHSWC_NULL = 5101;
inline constexpr std::int32_t HVN_ERR_DTHSWC_MAGIC = 5151;  // also a header that does not fit
// Form neither 1 nor 2, or an area list outside the resource.
inline constexpr std::int32_t HVN_ERR_DTHSWC_FORM = 5152;
inline constexpr std::int32_t HVN_ERR_DTHSWC_POSITION = 5153;
inline constexpr std::int32_t HVN_ERR_DTHSWC_AREA = 5154;
inline constexpr std::int32_t HVN_ERR_DTHSWC_COLORS = 5155;
inline constexpr std::int32_t HVN_ERR_DTHSWC_AREAS = 5156;

struct HVNDthSwcResParser {
  std::int32_t colorNum;
  std::int32_t areaNum;                        // 1 for form 1
  const std::uint8_t* list[HVN_DTH_AREA_MAX];  // null beyond the area count
};

// Parses `size` bytes; `compare` is the host's strncmp, used for the magic.
// Null on failure, with the detail code recorded.
HVNDthSwcResParser* HVNCreateDthSwcResParser(const std::uint8_t* resource, std::uint32_t size,
                                             HVNStrncmpFunc compare, HVNMemMgr* mem);
// Matrix number (0..65535) of a colour position in an area; -1 for a null
// parser, an area outside the list (records 5154) or a position outside it
// (records 5153).
std::int32_t HVNGetDthResNo(const HVNDthSwcResParser* parser, std::int32_t area,
                            std::int32_t position);
std::int32_t HVNGetDthSwcResAreaNum(const HVNDthSwcResParser* parser);
// The memory manager's result; 5101 for null.
std::int32_t HVNDeleteDthSwcResParser(HVNDthSwcResParser* parser, HVNMemMgr* mem);
