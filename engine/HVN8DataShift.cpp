/*
 * Maps a raster line and colour to a six-byte head entry and answers head-count, nozzle and rate
 * queries from that entry. When setup succeeds, it points the table at the object's own copy of
 * the default with entrySize 0. With that setup, every line from 0 to INT32_MAX and every colour
 * share one entry. The queries go through QueryEntry, which records 10105 for a line out of range.
 * HVNIsDataShiftCorrection compares the fields and bytes with what setup writes.
 */
#include "engine/HVN8DataShift.h"

#include <cstring>

#include "engine/HVN8ErrorCode.h"

namespace {

constexpr BYTE kDefaultEntry[HVN_DATASHIFT_ENTRY_BYTES] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::int32_t kUnusedNozzle = 0xFFFF;

// Entry of the line and colour, or null when the object has no table or the
// colour has no entry position. The line must already be in range.
const BYTE* Entry(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color) {
  if (obj->table == nullptr) return nullptr;
  // entrySize 0 marks one shared entry, which is returned for every line and colour before the
  // colour index is checked.
  if (obj->entrySize == 0) return obj->table;
  if (color < 0 || color >= 12) return nullptr;
  // 64-bit arithmetic keeps line x entriesPerLine x entrySize from overflowing 32 bits before it
  // is added to the pointer.
  const std::int64_t offset =
      std::int64_t{line} * obj->entriesPerLine * obj->entrySize +
      std::int64_t{obj->entrySize} * obj->entryPos[color];
  return obj->table + offset;
}

bool LineInRange(const HVNDataShiftObj* obj, std::int32_t line) {
  return line >= 0 && line <= obj->lastLine;
}

// Entry of the line and colour for the per-head queries: null for a missing
// object, and for a line out of range, which is also reported.
const BYTE* QueryEntry(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color) {
  if (obj == nullptr) return nullptr;
  if (!LineInRange(obj, line)) {
    HVNSetErrorInfo(HVN_ERR_DATASHIFT_LINE);
    return nullptr;
  }
  return Entry(obj, line, color);
}

std::int32_t Nozzle(const BYTE* entry, std::int32_t head) {
  // Each head uses two little-endian bytes: head 0 at bytes 0-1 and head 1 at bytes 2-3. Its rate
  // byte then sits at 4 + head.
  return entry[2 * head] | (entry[2 * head + 1] << 8);
}

}  // namespace

HVNDataShiftObj* HVNCreateDataShift(const std::int32_t* request, const HVNClrMgr* clr,
                                    HVNMemMgr* mgr) {
  auto* obj = static_cast<HVNDataShiftObj*>(HVNAllocMem(mgr, sizeof(HVNDataShiftObj)));
  if (obj == nullptr) return nullptr;
  if (HVNSetDataShiftDataShift(obj, request, clr) != 0) return nullptr;
  return obj;
}

std::int32_t HVNSetDataShiftDataShift(HVNDataShiftObj* obj, const std::int32_t* request,
                                      const HVNClrMgr*) {
  if (obj == nullptr) return 1;
  // Only a request whose first two words are both non-zero is refused. A null request, or one with
  // either word 0, gets the default.
  if (request != nullptr && request[0] != 0 && request[1] != 0) return 1;
  for (std::int32_t& p : obj->entryPos) p = 0;
  obj->entriesPerLine = 0;
  // INT32_MAX puts every non-negative line in range.
  obj->lastLine = INT32_MAX;
  obj->entrySize = 0;
  std::memcpy(obj->defaultEntry, kDefaultEntry, sizeof kDefaultEntry);
  obj->table = obj->defaultEntry;
  return 0;
}

std::int32_t HVNDataShiftGetCorrection(const HVNDataShiftObj* obj, std::int32_t line) {
  if (obj == nullptr || !LineInRange(obj, line)) return 1;
  return 0;
}

std::int32_t HVNGetUseHeadNum(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color) {
  const BYTE* e = QueryEntry(obj, line, color);
  if (e == nullptr || Nozzle(e, 0) == kUnusedNozzle) return 0;
  // Head 1 is looked at only when head 0 is in use, so the answer is never 1 for head 1 alone.
  return Nozzle(e, 1) == kUnusedNozzle ? 1 : 2;
}

std::int32_t HVNGetUseSmlRate(const HVNDataShiftObj* obj, std::int32_t line, std::int32_t color,
                              std::int32_t head) {
  const BYTE* e = QueryEntry(obj, line, color);
  if (e == nullptr || head < 0 || head > 1 || Nozzle(e, head) == kUnusedNozzle) return 0;
  return e[4 + head];
}

std::int32_t HVNGetUseNozzleNumber(const HVNDataShiftObj* obj, std::int32_t line,
                                   std::int32_t color, std::int32_t head) {
  const BYTE* e = QueryEntry(obj, line, color);
  if (e == nullptr || head < 0 || head > 1 || Nozzle(e, head) == kUnusedNozzle) return -1;
  return obj->entrySize == 0 ? line : Nozzle(e, head);
}

std::int32_t HVNIsDataShiftCorrection(const HVNDataShiftObj* obj) {
  if (obj == nullptr) return -1;
  if (obj->lastLine < 0) {
    HVNSetErrorInfo(HVN_ERR_DATASHIFT_LINE);
    return -1;
  }
  if (obj->table == nullptr) return -1;
  // Any field that differs from what setup writes already counts as a correction, before the entry
  // bytes are compared.
  if (obj->entriesPerLine != 0 || obj->lastLine != INT32_MAX || obj->entrySize != 0) return 1;
  return std::memcmp(obj->table, kDefaultEntry, sizeof kDefaultEntry) != 0 ? 1 : 0;
}
