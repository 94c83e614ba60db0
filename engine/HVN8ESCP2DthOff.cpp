/*
 * Builds, frees and indexes the per-area record of dither start offsets. Creation reads each
 * output colour's horizontal and vertical offset for one area from the dither resource manager
 * into a block from the memory manager, and the binarizer later picks a colour's entry from that
 * block.
 */
#include "engine/HVN8ESCP2DthOff.h"

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8MemMgr.h"

HVNESCP2DthOffData* HVNCreateESCP2DthOffData(const HVNDthResMgr* res, std::int32_t area,
                                             const HVNClrMgr* clr, HVNMemMgr* mem) {
  const std::int32_t colors = HVNGetOutputColorNum(clr);
  const std::int32_t areas = HVNGetDthResAreaNum(res);
  if (colors < 1 || colors > HVN_DTH_DATA_COLOR_MAX || area < 0 || area >= areas ||
      areas > HVN_DTH_DATA_AREA_MAX) {
    return nullptr;
  }
  auto* off = static_cast<HVNESCP2DthOffData*>(HVNAllocMem(mem, sizeof(HVNESCP2DthOffData)));
  if (off == nullptr) return nullptr;
  for (std::int32_t i = 0; i < colors; ++i) {
    off->entry[i].hOffset = HVNGetDthResMgrOffsetH(res, area, i);
    off->entry[i].vOffset = HVNGetDthResMgrOffsetV(res, area, i);
    // A single negative offset from the resource manager fails the whole area, and the partly
    // filled block is released before null is returned.
    if (off->entry[i].hOffset < 0 || off->entry[i].vOffset < 0) {
      HVNFreeMem(mem, off);
      return nullptr;
    }
  }
  return off;
}

std::int32_t HVNDeleteESCP2DthOffData(HVNESCP2DthOffData* off, HVNMemMgr* mem) {
  if (off == nullptr) return HVN_ERR_ESCP2DTHOFF_NULL;
  return HVNFreeMem(mem, off);
}

HVNDthOffEntry* HVNGetDthOffSingle(HVNESCP2DthOffData* off, std::int32_t color) {
  // The colour is checked against the array capacity of 12, not against the output colour count
  // used at creation.
  if (off == nullptr || color < 0 || color >= HVN_DTH_DATA_COLOR_MAX) return nullptr;
  return &off->entry[color];
}
