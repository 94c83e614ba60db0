// Intermediate data: the hand-over buffer between colour conversion and
// binarization for one group of one or two raster lines. Planes are indexed
// by LUT position; plane k = ink x 2 + line starts at byte k x W x element size,
// and the two intent lines (when present) follow the 2n ink planes.
//
// The accessors are called once per line pair by the kernels and the
// binarizer, so they are inline here.
#pragma once

#include <cstdint>

#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_MAX_INK_NUM = 12;

struct HVNIntermediateData {
  std::int32_t inkNum;           // n, 1..12
  std::int32_t lineWidth;        // W = (w + 8) & ~7 pixels, a multiple of 8 above w
  std::int32_t elementSize;      // 1 (8-bit) or 2 (16-bit)
  std::uint8_t* inkPlanes;       // 2n planes of W x elementSize bytes
  std::uint8_t* intentPlanes;    // two lines of W bytes, or null
  std::int32_t reductionMethod;  // 0 plain mean, 1 mean in the linear domain
  std::int32_t writtenStart;     // [writtenStart, writtenEnd) of the last conversion
  std::int32_t writtenEnd;
  std::int32_t vExpansion;       // 1: line 1 is line 0
  std::int32_t valid[HVN_MAX_INK_NUM][2];  // per ink and line: plane holds data
  std::int32_t inkOff[HVN_MAX_INK_NUM];    // direct-ink-off flags
  std::int32_t clearPos;         // LUT position of the clear ink, or -1
};

// New object, or null for n outside 1..12, w <= 0, an element size other than
// 1 or 2, an intent flag other than 0 or 1, a size that does not fit, or a
// failed allocation. `inkOff` holds n flags (null reads as all 0).
HVNIntermediateData* HVNCreateIntermediateData(std::int32_t inkNum, std::int32_t width,
                                               std::int32_t elementSize, std::int32_t intentFlag,
                                               const std::int32_t* inkOff, std::int32_t clearPos,
                                               HVNMemMgr* mgr);

// For each line l and ink j the valid flag becomes 1 when inputs[l x n + j]
// is not null; with one line every line-1 flag becomes 0. 1 for bad arguments.
std::int32_t HVNSetValidInput(HVNIntermediateData* d, const void* const* inputs,
                              std::int32_t lines);

inline std::int32_t HVNSetWritingArea(HVNIntermediateData* d, std::int32_t start,
                                      std::int32_t end) {
  if (d == nullptr || start < 0 || end < start || end > d->lineWidth) return 1;
  d->writtenStart = start;
  d->writtenEnd = end;
  return 0;
}

inline std::int32_t HVNGetWrittenArea(const HVNIntermediateData* d, std::int32_t* start,
                                      std::int32_t* length) {
  if (d == nullptr || start == nullptr || length == nullptr) return 1;
  *start = d->writtenStart;
  *length = d->writtenEnd - d->writtenStart;
  return 0;
}

inline std::int32_t HVNSetVExpansion(HVNIntermediateData* d, std::int32_t flag) {
  if (d == nullptr || flag < 0 || flag > 1) return 1;
  d->vExpansion = flag;
  return 0;
}

namespace hvn_detail {
// Byte offset of the plane of (ink, line) when it may be handed out, else -1.
inline std::int64_t InkPlaneOffset(const HVNIntermediateData* d, std::int32_t ink,
                                   std::int32_t line, std::int32_t elementSize) {
  if (d == nullptr || d->elementSize != elementSize) return -1;
  if (ink < 0 || ink >= d->inkNum || line < 0 || line > 1) return -1;
  // Under vertical expansion line 1 is line 0's plane, valid flag included.
  const std::int32_t planeLine = d->vExpansion ? 0 : line;
  if (d->valid[ink][planeLine] != 1) return -1;
  return (static_cast<std::int64_t>(ink) * 2 + planeLine) * d->lineWidth * elementSize;
}
}  // namespace hvn_detail

inline std::uint8_t* HVNGetInkQuantityBuf(const HVNIntermediateData* d, std::int32_t ink,
                                          std::int32_t line) {
  const std::int64_t off = hvn_detail::InkPlaneOffset(d, ink, line, 1);
  return off < 0 ? nullptr : d->inkPlanes + off;
}

inline std::uint16_t* HVNGetInkQuantityBuf16(const HVNIntermediateData* d, std::int32_t ink,
                                             std::int32_t line) {
  const std::int64_t off = hvn_detail::InkPlaneOffset(d, ink, line, 2);
  return off < 0 ? nullptr : reinterpret_cast<std::uint16_t*>(d->inkPlanes + off);
}

inline std::uint8_t* HVNGetIntentBuf(const HVNIntermediateData* d, std::int32_t line) {
  if (d == nullptr || d->intentPlanes == nullptr || line < 0 || line > 1) return nullptr;
  return d->intentPlanes + (d->vExpansion ? 0 : line) * d->lineWidth;
}

inline std::int32_t HVNGet1Color1LinePixelSize(const HVNIntermediateData* d) {
  return d == nullptr ? 0 : d->lineWidth;
}

inline std::int32_t HVNGetInkNum(const HVNIntermediateData* d) {
  return d == nullptr ? 0 : d->inkNum;
}

inline std::int32_t HVNGetInkElementSize(const HVNIntermediateData* d) {
  return d == nullptr ? -1 : d->elementSize;
}

inline std::int32_t HVNGetInkDirectInkOffFlag(const HVNIntermediateData* d, std::int32_t ink) {
  if (d == nullptr || ink < 0 || ink >= d->inkNum) return 0;
  return d->inkOff[ink];
}

inline std::int32_t HVNGetIntermClearPos(const HVNIntermediateData* d) {
  return d == nullptr ? 0 : d->clearPos;
}

inline std::int32_t HVNGetReductionMethod(const HVNIntermediateData* d) {
  return d == nullptr ? 0 : d->reductionMethod;
}

inline std::int32_t HVNSetReductionMethod(HVNIntermediateData* d, std::int32_t method) {
  if (d == nullptr || method < 0 || method > 1) return 1;
  d->reductionMethod = method;
  return 0;
}
