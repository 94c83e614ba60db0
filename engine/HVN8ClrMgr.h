// Colour manager: built for one ink set and dot mode at job start, it answers
// every position and code question of the engine's other modules. Several
// queries run per raster line, so they are inline table reads.
#pragma once

#include <cstdint>

#include "engine/HVN8ClrData.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_CLRMGR_NULL = 3301;

struct HVNClrMgr {
  const HVNClrTableRow* output;                   // base output row of the ink set
  std::int32_t dotNum[HVN_CLR_TABLE_MAX];         // dot kinds per output position
  std::int32_t dthOffOrder[HVN_CLR_TABLE_MAX];    // dither-offset order per output position
  std::int32_t realNum;                           // real output colours
  std::int32_t realCodes[HVN_CLR_TABLE_MAX];      // black slot resolved, -1 past the count
  std::int32_t halftoneNum;                       // halftone colours
  std::int32_t halftoneCodes[HVN_CLR_TABLE_MAX];  // bit 8 marks an upper variant
  const HVNClrTableRow* lut;                      // LUT row of the ink set
};

HVNClrMgr* HVNCreateClrMgr(std::int32_t inkSet, std::int32_t dotMode, std::int32_t blackInk,
                           HVNMemMgr* mgr);
// 3301 for null, else the release result.
std::int32_t HVNDeleteClrMgr(HVNClrMgr* clr, HVNMemMgr* mgr);

namespace hvn_detail {
inline std::int32_t FindCode(const std::int32_t* codes, std::int32_t count, std::int32_t code) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (codes[i] == code) return i;
  }
  return -1;
}
}  // namespace hvn_detail

inline std::int32_t HVNGetOutputColorNum(const HVNClrMgr* c) {
  return c == nullptr ? 0 : c->output->count;
}

inline std::int32_t HVNGetOutputColorCode(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->output->count) return -1;
  return c->output->codes[pos];
}

inline std::int32_t HVNGetOutputColorOrder(const HVNClrMgr* c, std::int32_t code) {
  if (c == nullptr) return -1;
  return hvn_detail::FindCode(c->output->codes, c->output->count, code & 0xFF);
}

inline std::int32_t HVNGetOutputDotNum(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->output->count) return 0;
  return c->dotNum[pos];
}

inline std::int32_t HVNGetOutputDthOffOrder(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->output->count) return -1;
  return c->dthOffOrder[pos];
}

inline std::int32_t HVNGetOutputColorOrderByDthOff(const HVNClrMgr* c, std::int32_t order) {
  if (c == nullptr) return -1;
  return hvn_detail::FindCode(c->dthOffOrder, c->output->count, order);
}

inline std::int32_t HVNGetLutColorNum(const HVNClrMgr* c) {
  return c == nullptr ? 0 : c->lut->count;
}

inline std::int32_t HVNGetLutColorCode(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->lut->count) return -1;
  return c->lut->codes[pos];
}

inline std::int32_t HVNGetLutColorOrder(const HVNClrMgr* c, std::int32_t code) {
  if (c == nullptr) return -1;
  return hvn_detail::FindCode(c->lut->codes, c->lut->count, code & 0xFF);
}

inline std::int32_t HVNGetRealOutputColorNum(const HVNClrMgr* c) {
  return c == nullptr ? 0 : c->realNum;
}

inline std::int32_t HVNGetRealOutputColorCode(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->realNum) return -1;
  return c->realCodes[pos];
}

inline std::int32_t HVNGetRealOutputColorOrder(const HVNClrMgr* c, std::int32_t code) {
  if (c == nullptr) return -1;
  return hvn_detail::FindCode(c->realCodes, c->realNum, code & 0xFF);
}

inline std::int32_t HVNGetHalftoneColorNum(const HVNClrMgr* c) {
  return c == nullptr ? 0 : c->halftoneNum;
}

inline std::int32_t HVNGetHalftoneColorCode(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->halftoneNum) return -1;
  return c->halftoneCodes[pos];
}

inline std::int32_t HVNGetHalftoneColorOrder(const HVNClrMgr* c, std::int32_t code) {
  if (c == nullptr) return -1;
  return hvn_detail::FindCode(c->halftoneCodes, c->halftoneNum, code);
}

inline std::int32_t HVNIsV6UpperColor(const HVNClrMgr* c, std::int32_t code) {
  if (HVNGetHalftoneColorOrder(c, code) < 0) return -1;
  return (code >> 8) & 1;
}

inline std::int32_t HVNGetOutputColorOrderByHalftoneIndex(const HVNClrMgr* c, std::int32_t pos) {
  if (c == nullptr || pos < 0 || pos >= c->halftoneNum) return -1;
  return HVNGetOutputColorOrder(c, c->halftoneCodes[pos]);
}
