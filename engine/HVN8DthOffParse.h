// Dither offset resource parser (resource kind 7): rules giving every colour
// a horizontal and a vertical start offset into its matrix, so that colours
// do not use aligned matrices.
//
//   4   4  magic E7 CB 0D FF      8   4  version 1
//   12  4  offset of the rule table   16  4  rule count
// A rule is 6 unsigned bytes: horizontal multiplier, divisor, addend, then
// vertical multiplier, divisor, addend. Rule r belongs to the colour at
// dither-offset position r; its offset for a matrix size v is
// addend + (v x multiplier) / divisor, the division truncating toward zero.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8DthSwcParse.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_DTHOFF_NULL = 5001;
inline constexpr std::int32_t HVN_ERR_DTHOFF_MAGIC = 5051;  // also a header that does not fit
inline constexpr std::int32_t HVN_ERR_DTHOFF_VERSION =
    5052;  // also a rule table outside the resource
inline constexpr std::int32_t HVN_ERR_DTHOFF_RULE = 5053;
inline constexpr std::int32_t HVN_ERR_DTHOFF_DIVISOR = 5054;

struct HVNDthOffResParser {
  std::int32_t one;  // always 1
  std::int32_t ruleNum;
  const std::uint8_t* area[HVN_DTH_AREA_MAX];  // every area points at the one rule table
};

HVNDthOffResParser* HVNCreateDthOffResParser(const std::uint8_t* resource, std::uint32_t size,
                                             HVNStrncmpFunc compare, HVNMemMgr* mem);
// Offset of rule `rule` for matrix size `value`; -1 for a null parser or an
// area outside 0..5, a rule outside the table (records 5053) or a divisor of
// 0 (records 5054).
std::int32_t HVNGetDthOffsetH(const HVNDthOffResParser* parser, std::int32_t area,
                              std::int32_t rule, std::int32_t value);
std::int32_t HVNGetDthOffsetV(const HVNDthOffResParser* parser, std::int32_t area,
                              std::int32_t rule, std::int32_t value);
// The memory manager's result; 5001 for null.
std::int32_t HVNDeleteDthOffResParser(HVNDthOffResParser* parser, HVNMemMgr* mem);
