// Correct-mode resource (the fixed number 991, optional): which correction
// ids apply to which colour and dot kind, chosen by ink set, dot mode and the
// print mode's micro and ink-set names.
//
// Layout (little-endian): magic "HL<c" at 0, version at 8 (2: one-byte ids,
// 3: two-byte ids), offsets of the micro-name list at 16, the ink-set-name
// list at 20 and the record list at 24. A name list is a count byte and
// entries {length L, L bytes of text, number byte}. The record list is a
// count byte and 8-byte records {ink set, dot mode, micro-name number,
// ink-set-name number (FF = any), 32-bit offset of the correction block}.
// A correction block is a row count R, a values-per-row byte V (1..4) and
// R x V id positions (FF / FFFF = empty). Rows follow the colour manager's
// dither-offset order, each colour taking one row per dot kind.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_CFG_RESOURCE_ID = 991;

inline constexpr std::int32_t HVN_ERR_CFGPARSER_NULL = 4701;
inline constexpr std::int32_t HVN_ERR_CFGRES_MAGIC = 4751;
inline constexpr std::int32_t HVN_ERR_CFGRES_VERSION = 4752;
inline constexpr std::int32_t HVN_ERR_CFGRES_DUP_MICRO = 4753;
inline constexpr std::int32_t HVN_ERR_CFGRES_DUP_INKSET = 4754;
inline constexpr std::int32_t HVN_ERR_CFGRES_DUP_RECORD = 4755;
inline constexpr std::int32_t HVN_ERR_CFGRES_VALUES_PER_ROW = 4756;
inline constexpr std::int32_t HVN_ERR_CFGRES_ROW = 4757;

struct HVNCfgResParser {
  const std::uint8_t* resource;
  const std::uint8_t* microList;
  const std::uint8_t* inkSetList;
  const std::uint8_t* recordList;
  std::int32_t idSize;  // bytes per id position: 1 (version 2) or 2 (version 3)
};

// Id positions of one colour and dot kind: `count` of `value` are used.
struct HVNCrctOffset {
  std::int32_t count;
  std::int32_t value[4];
};

// Parses `size` bytes. Null on failure with the codes above; lists, records
// or correction blocks reaching past the data fail without a code, so every
// block a search answers holds its R x V positions of the parser's id size.
HVNCfgResParser* HVNCreateCfgResParser(const std::uint8_t* resource, std::uint32_t size,
                                       HVNMemcmpFunc compare, HVNMemMgr* mgr);
// 4701 for null, else the memory manager's result.
std::int32_t HVNDeleteCfgResParser(HVNCfgResParser* parser, HVNMemMgr* mgr);
// The first record for this ink set and dot mode whose name numbers are FF
// or those of the given names; a name matches an entry only when its whole
// length equals the entry's (an entry of length 0 matches nothing). The
// correction block, or null.
const std::uint8_t* HVNSearchCorrectMode(const HVNCfgResParser* parser, std::int32_t inkSet,
                                         std::int32_t dotMode, const char* microName,
                                         const char* inkSetName, HVNStrncmpFunc compare);
// Positions of one colour and dot kind in a block found by the search; `idSize`
// is the parser's (HVNGetIdPosSize). Count 0 on any failure (4756, 4757 recorded).
HVNCrctOffset HVNGetCorrectOffset(const std::uint8_t* block, std::int32_t colorCode,
                                  std::int32_t dotIndex, std::int32_t idSize,
                                  const HVNClrMgr* clr);
// The id size; -1 for a null parser or a size of 0 or below.
std::int32_t HVNGetIdPosSize(const HVNCfgResParser* parser);
