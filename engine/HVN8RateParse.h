// Rate resource: per colour and dot kind, a two-point line that turns an
// averaged correction id into an ink-weight factor.
//
// Layout (little-endian): magic A9 81 55 27 40 AA 35 4A at 0, version 1
// (16-bit) at 8, a kept signed 16-bit value at 16, record count at 18, point
// count (dot-kind slots per record) at 19, format 1 at 20, records from 32.
// A record is a signed 16-bit colour code and, per dot index, a signed
// 16-bit offset of that kind's two points {x0, y0, x1, y1} (four signed
// 16-bit values); an offset of 0 or below means the kind has none.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_RATEPARSER_NULL = 4601;
inline constexpr std::int32_t HVN_ERR_RATERES_MAGIC = 4651;
inline constexpr std::int32_t HVN_ERR_RATERES_VERSION = 4652;
inline constexpr std::int32_t HVN_ERR_RATERES_FORMAT = 4653;
inline constexpr std::int32_t HVN_ERR_RATERES_DOT_INDEX = 4654;
inline constexpr std::int32_t HVN_ERR_RATERES_SAME_X = 4655;

struct HVNRateResParser {
  const std::uint8_t* resource;
  std::int32_t keptValue;    // signed value at 16; nothing reads it
  std::int32_t format;       // always 1
  std::int32_t recordNum;
  std::int32_t pointNum;     // dot-kind slots per record
};

// Parses `size` bytes. Null on failure with the codes above; a record list
// or a two-point entry reaching past the data fails without a code.
HVNRateResParser* HVNCreateRateResParser(const std::uint8_t* resource, std::uint32_t size,
                                         HVNMemcmpFunc compare, HVNMemMgr* mgr);
// 4601 for null, else the memory manager's result.
std::int32_t HVNDeleteRateResParser(HVNRateResParser* parser, HVNMemMgr* mgr);

// Ink-weight factor in 16.16 fixed point for correction id x (0..255, taken
// unsigned): 32768 + ((x1 - x) y0 + (x - x0) y1) x 256 / (x1 - x0), so y = 128
// gives 1.0 and each unit of y is 1/256. -1 for a null parser, no two points,
// x above 255, or x0 = x1 (records 4655). A dot index outside the point count
// records 4654.
std::int32_t HVNGetCorrectValue(const HVNRateResParser* parser, std::int32_t colorCode,
                                std::int32_t dotIndex, std::int32_t x);
// 0 with out = {x0, y0, x1, y1}; 1 for a null argument or no two points.
std::int32_t HVNGetRateData2Point(const HVNRateResParser* parser, std::int32_t* out,
                                  std::int32_t colorCode, std::int32_t dotIndex);
