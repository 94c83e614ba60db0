// Dot-size (SML) resource: per ink colour, the dot kinds with their weights
// and, per input gradation, the rate at which each kind is generated, plus the
// colour's double-gamma pair. The parser keeps pointers into the resource, so
// the resource must outlive it; nothing is copied.
//
// Layout (little-endian): magic FB 69 F7 DC at 4, version 5 at 8, directory
// offset at 12, shared gradation count (16-bit) at 16. The directory is a
// table count byte and index tables {type 0..5, entry count, entry size,
// entries}; a later table of a type replaces an earlier one. Type 0 lists
// {colour code, colour-block offset}; types 1-3 list 32-bit record offsets
// of dot records, double-gamma records and rate blocks.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_SML_MAX_COLOR = 12;
inline constexpr std::int32_t HVN_SML_MAX_DOT = 6;

inline constexpr std::int32_t HVN_ERR_SMLPARSER_NULL = 4501;
inline constexpr std::int32_t HVN_ERR_SMLRES_MAGIC = 4551;
inline constexpr std::int32_t HVN_ERR_SMLRES_VERSION = 4552;
inline constexpr std::int32_t HVN_ERR_SMLRES_COLOR_BLOCK = 4553;
inline constexpr std::int32_t HVN_ERR_SMLRES_DOT_COUNT = 4554;
inline constexpr std::int32_t HVN_ERR_SMLRES_RATE_INDEX = 4555;
inline constexpr std::int32_t HVN_ERR_SMLRES_DOT_INDEX = 4556;
inline constexpr std::int32_t HVN_ERR_SMLRES_GAMMA_INDEX = 4557;

// One colour of the resource, as the queries answer it.
struct HVNSmlResSlot {
  const std::uint8_t* rate;      // generate rates (rate block + 6), null for an empty slot
  std::int32_t maxValue;         // unsigned 16-bit maximum of a rate
  std::int32_t elementSize;      // bytes between two stored rates
  std::int32_t gradationNum;     // the header's gradation count
  std::int32_t dotNum;           // dot kinds, at most 6
  std::int32_t dotWeight[HVN_SML_MAX_DOT];  // stored weight / 10, truncated; 0 past dotNum
  std::int32_t dbGamma0;         // double gamma at input 0
  std::int32_t dbGamma255;       // double gamma at input 255
};

struct HVNSmlResParser {
  std::int32_t colorNum;                      // 1..12
  std::int32_t colorCode[HVN_SML_MAX_COLOR];  // by slot, -1 past colorNum
  HVNSmlResSlot slot[HVN_SML_MAX_COLOR];      // in the order of the type-0 table
};

// Parses `size` bytes of SML resource. Null on failure: the codes above are
// recorded; structural faults (empty or malformed directory, a missing
// colour list, any offset, count or rate area reaching past the data) fail
// without a code of their own. A failed parse leaves its block to `mgr`.
HVNSmlResParser* HVNCreateSmlResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNMemcmpFunc compare, HVNMemMgr* mgr);
// 4501 for null, else the memory manager's result.
std::int32_t HVNDeleteSmlResParser(HVNSmlResParser* parser, HVNMemMgr* mgr);

// Slot values of a colour code (first matching slot); 0 for a null parser or
// an absent code.
std::int32_t HVNGetSmlGradNum(const HVNSmlResParser* parser, std::int32_t colorCode);
std::int32_t HVNGetSmlMaxValue(const HVNSmlResParser* parser, std::int32_t colorCode);
std::int32_t HVNGetSmlDotNum(const HVNSmlResParser* parser, std::int32_t colorCode);
// 0 also for a kind outside 0..dotNum-1.
std::int32_t HVNGetSmlDotWeight(const HVNSmlResParser* parser, std::int32_t colorCode,
                                std::int32_t dotKind);
// Rate 0..65535 of a kind at a gradation (always a 16-bit read, whatever the
// element size); -1 for a null parser, an absent code, or a kind or
// gradation out of range.
std::int32_t HVNGetSmlGenerateRate(const HVNSmlResParser* parser, std::int32_t colorCode,
                                   std::int32_t dotKind, std::int32_t gradation);
// Double-gamma values; -1 for a null parser or an absent code.
std::int32_t HVNGetSmlDoubleGamma0(const HVNSmlResParser* parser, std::int32_t colorCode);
std::int32_t HVNGetSmlDoubleGamma255(const HVNSmlResParser* parser, std::int32_t colorCode);

namespace hvn_detail {
// True when `length` bytes from `offset` lie inside `size` bytes (64-bit sums).
inline bool Fits(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}
}  // namespace hvn_detail
