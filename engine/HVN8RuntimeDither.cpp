#include "engine/HVN8RuntimeDither.h"

#include <algorithm>
#include <limits>

#include "engine/HVN8ErrorCode.h"

namespace {

// Largest position count whose block size still fits the allocator's 32-bit
// byte count with room for its header.
constexpr std::int32_t kMaxPositions = std::numeric_limits<std::int32_t>::max() / 4;

// The checks every new list passes before any of it is stored: the count
// against the areas of the manager (a one-area manager takes any count) and
// the order of the positions. Records the code and answers false on failure.
bool ListUsable(const HVNRuntimeDitherObj* obj, const std::int32_t* record) {
  const std::int32_t count = record[0];
  const std::int32_t areas = HVNGetESCP2DthAreaNum(obj->mgr);
  if (count < 0 || count > kMaxPositions || (areas != 1 && count >= areas)) {
    HVNSetErrorInfo(HVN_ERR_SWITCH_COUNT);
    return false;
  }
  const std::int32_t* pos = record + 1;
  if (pos[0] < 0) {
    HVNSetErrorInfo(HVN_ERR_SWITCH_ORDER);
    return false;
  }
  for (std::int32_t i = 1; i < count; ++i) {
    if (pos[i] < pos[i - 1]) {
      HVNSetErrorInfo(HVN_ERR_SWITCH_ORDER);
      return false;
    }
  }
  return true;
}

}  // namespace

HVNRuntimeDitherObj* HVNCreateRuntimeDither(HVNMemMgr* mem) {
  return static_cast<HVNRuntimeDitherObj*>(HVNAllocMem(mem, sizeof(HVNRuntimeDitherObj)));
}

std::int32_t HVNSetDthMgr(HVNRuntimeDitherObj* obj, const HVNESCP2DthDataMgr* mgr) {
  if (obj == nullptr) return 1;
  obj->mgr = mgr;
  return 0;
}

std::int32_t HVNGetRuntimeDitherArea(const HVNRuntimeDitherObj* obj, std::int32_t line) {
  if (obj == nullptr || obj->switchInfo == nullptr) return 0;
  const HVNDthSwitchInfo* s = obj->switchInfo;
  if (s->count <= 0 || line < s->pos[0]) return 0;
  return static_cast<std::int32_t>(std::upper_bound(s->pos, s->pos + s->count, line) - s->pos);
}

HVNESCP2DthSingleInfo* HVNGetDthDataSingleInfo(const HVNRuntimeDitherObj* obj, std::int32_t line,
                                               std::int32_t color) {
  if (obj == nullptr) return nullptr;
  return HVNGetESCP2DthDataMgrDthSingleInfo(obj->mgr, HVNGetRuntimeDitherArea(obj, line), color);
}

HVNDthOffEntry* HVNGetDthOffDataSingleInfo(const HVNRuntimeDitherObj* obj, std::int32_t line,
                                           std::int32_t color) {
  if (obj == nullptr) return nullptr;
  return HVNGetESCP2DthDataMgrDthOffSingleInfo(obj->mgr, HVNGetRuntimeDitherArea(obj, line), color);
}

std::int32_t HVNCreatDthSwitchInfo(HVNRuntimeDitherObj* obj, const std::int32_t* record,
                                   HVNMemMgr* mem) {
  if (obj == nullptr) return 0;
  if (record == nullptr) return 1;
  if (!ListUsable(obj, record)) return 0;
  const std::int32_t count = record[0];
  HVNDthSwitchInfo* s = obj->switchInfo;
  if (s == nullptr || s->capacity < count) {
    // Engine memory is released only with the whole manager: a block that
    // became too small stays until then, but a page whose list fits reuses
    // the current one.
    auto* fresh = static_cast<HVNDthSwitchInfo*>(HVNAllocMem(mem, sizeof(HVNDthSwitchInfo)));
    if (fresh == nullptr) return 0;
    const std::int32_t capacity = std::max(count, std::int32_t{1});
    fresh->pos = static_cast<std::int32_t*>(
        HVNAllocMem(mem, static_cast<std::uint32_t>(capacity) * sizeof(std::int32_t)));
    if (fresh->pos == nullptr) return 0;
    fresh->capacity = capacity;
    s = fresh;
  }
  std::copy(record + 1, record + 1 + count, s->pos);
  s->count = count;
  obj->switchInfo = s;
  return 1;
}

std::int32_t HVNResetDthSwitchInfo(HVNRuntimeDitherObj* obj, const std::int32_t* record) {
  if (obj == nullptr) return 0;
  HVNDthSwitchInfo* s = obj->switchInfo;
  if (s == nullptr) return record == nullptr ? 1 : 0;
  if (record == nullptr) return 0;
  if (record[0] != s->count) {
    HVNSetErrorInfo(HVN_ERR_SWITCH_RESET);
    return 0;
  }
  if (!ListUsable(obj, record)) return 0;
  std::copy(record + 1, record + 1 + s->count, s->pos);
  return 1;
}
