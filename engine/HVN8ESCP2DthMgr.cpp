/*
 * Holds one manager's per-area dither records and offset data, and answers lookups by area and
 * colour. HVNCreateESCP2DthDataMgr builds the areas in order and passes its own data array as the
 * earlier areas, so records can be shared across areas; it also counts the records built. Every
 * getter maps the area through Area before reading. The list and search functions let a caller
 * enumerate each distinct threshold record once and find a colour's position in that list.
 */
#include "engine/HVN8ESCP2DthMgr.h"

#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8MemMgr.h"

namespace {

// The area a query answers for, or -1.
std::int32_t Area(const HVNESCP2DthDataMgr* m, std::int32_t area) {
  if (m == nullptr || area < 0) return -1;
  // A single-area manager answers every non-negative area with area 0. Example: with areaNum 1,
  // area 3 maps to 0; with areaNum 3, area 3 gives -1.
  if (m->areaNum == 1) return 0;
  return area < m->areaNum ? area : -1;
}

}  // namespace

HVNESCP2DthDataMgr* HVNCreateESCP2DthDataMgr(const HVNDthResMgr* res, std::int32_t storageOrder,
                                             std::int32_t addition, std::int32_t bytes,
                                             std::int32_t updatePixels, std::int32_t blockType,
                                             std::int32_t dataType, const HVNClrMgr* clr,
                                             HVNMemMgr* mem) {
  auto* m = static_cast<HVNESCP2DthDataMgr*>(HVNAllocMem(mem, sizeof(HVNESCP2DthDataMgr)));
  // A null resource or an area count outside 1..6 returns the allocated manager with no area
  // built; a failed allocation returns null.
  if (m == nullptr || res == nullptr) return m;
  const std::int32_t areas = HVNGetDthResAreaNum(res);
  if (areas < 1 || areas > HVN_DTH_DATA_AREA_MAX) return m;
  m->areaNum = areas;
  std::int32_t counter = 0;
  for (std::int32_t a = 0; a < areas; ++a) {
    // An area whose build fails stays null and later areas still build; FindShared skips null
    // areas, so nothing is shared from that area.
    m->data[a] = HVNCreateESCP2DthData(res, m->data, a, storageOrder, addition, bytes, updatePixels,
                                       blockType, dataType, &counter, clr, mem);
    m->off[a] = HVNCreateESCP2DthOffData(res, a, clr, mem);
  }
  // dataNum counts the records built, not colour slots, so each shared record counts once.
  m->dataNum = counter;
  return m;
}

std::int32_t HVNDeleteESCP2DthDataMgr(HVNESCP2DthDataMgr* m, HVNMemMgr* mem) {
  if (m == nullptr) return HVN_ERR_ESCP2DTHMGR_NULL;
  // An error from the dither data does not stop the release of the offsets and the manager; the
  // first non-zero code is returned.
  std::int32_t first = HVNDeleteESCP2DthData(m->data, mem);
  for (HVNESCP2DthOffData*& off : m->off) {
    if (off == nullptr) continue;
    const std::int32_t rc = HVNDeleteESCP2DthOffData(off, mem);
    if (first == 0) first = rc;
    off = nullptr;
  }
  const std::int32_t rc = HVNFreeMem(mem, m);
  return first != 0 ? first : rc;
}

HVNESCP2DthSingleInfo* HVNGetESCP2DthDataMgrDthSingleInfo(const HVNESCP2DthDataMgr* m,
                                                          std::int32_t area, std::int32_t color) {
  const std::int32_t a = Area(m, area);
  return a < 0 ? nullptr : HVNGetESCP2DthDataSingleInfo(m->data[a], color);
}

HVNESCP2UBECSingleInfo* HVNGetESCP2DthDataMgrUBECSingleInfo(const HVNESCP2DthDataMgr* m,
                                                            std::int32_t area, std::int32_t color) {
  const std::int32_t a = Area(m, area);
  return a < 0 ? nullptr : HVNGetESCP2DthDataUBECSingleInfo(m->data[a], color);
}

HVNDthOffEntry* HVNGetESCP2DthDataMgrDthOffSingleInfo(const HVNESCP2DthDataMgr* m,
                                                      std::int32_t area, std::int32_t color) {
  const std::int32_t a = Area(m, area);
  return a < 0 ? nullptr : HVNGetDthOffSingle(m->off[a], color);
}

HVNESCP2DthData* HVNGetESCP2DthDataMgrDthInfo(const HVNESCP2DthDataMgr* m, std::int32_t area) {
  const std::int32_t a = Area(m, area);
  return a < 0 ? nullptr : m->data[a];
}

HVNESCP2DthOffData* HVNGetESCP2DthDataMgrDthOffInfo(const HVNESCP2DthDataMgr* m,
                                                    std::int32_t area) {
  const std::int32_t a = Area(m, area);
  return a < 0 ? nullptr : m->off[a];
}

std::int32_t HVNGetESCP2DthAreaNum(const HVNESCP2DthDataMgr* m) {
  return m == nullptr ? -1 : m->areaNum;
}

std::int32_t HVNGetESCP2DthDataNum(const HVNESCP2DthDataMgr* m) {
  return m == nullptr ? -1 : m->dataNum;
}

std::int32_t HVNGetESCP2DthSingleInfoDataList(const HVNESCP2DthDataMgr* m,
                                              HVNESCP2DthSingleInfo** out, std::int32_t capacity) {
  if (m == nullptr || out == nullptr) return -1;
  std::int32_t n = 0;
  for (std::int32_t a = 0; a < m->areaNum; ++a) {
    if (m->data[a] == nullptr) continue;
    for (HVNESCP2DthSingleInfo* d : m->data[a]->dth) {
      if (d == nullptr) continue;
      bool seen = false;
      // A shared record appears in several slots; the linear search over the entries already
      // written keeps each record once, in area then colour order.
      for (std::int32_t i = 0; i < n && !seen; ++i) seen = out[i] == d;
      if (seen) continue;
      // Going past capacity returns -1 and leaves `out` partly filled.
      if (n >= capacity) return -1;
      out[n++] = d;
    }
  }
  return n;
}

std::int32_t HVNSherchESCP2DthSingleInfoData(const HVNESCP2DthDataMgr* m,
                                             HVNESCP2DthSingleInfo* const* list,
                                             std::int32_t length, std::int32_t area,
                                             std::int32_t color) {
  if (m == nullptr || list == nullptr || length < 0) return -1;
  const HVNESCP2DthSingleInfo* d = HVNGetESCP2DthDataMgrDthSingleInfo(m, area, color);
  std::int32_t pos = 0;
  while (pos < length && list[pos] != d) ++pos;
  // The position found is returned only when it is below the manager's dataNum; otherwise the
  // result is -1.
  return pos < m->dataNum ? pos : -1;
}
