// Dither data manager of one intent: for every dither area the threshold
// records (and block-coded records) of every output colour and their start
// offsets, built at job start from the intent's dither resource manager and
// read-only afterwards. The binarizer asks it per raster line for a colour's
// record and offset entry of the current area.
//
// Area rule of every query: a negative area answers null (or -1); a manager
// with one area answers every area from area 0; otherwise the area must be
// below the area count. Output colour indexes run 0..11.
#pragma once

#include <cstdint>

#include "engine/HVN8ESCP2Dth.h"
#include "engine/HVN8ESCP2DthOff.h"

inline constexpr std::int32_t HVN_ERR_ESCP2DTHMGR_NULL = 7311;

struct HVNESCP2DthDataMgr {
  std::int32_t areaNum;                          // 0 when the intent has no dither resources
  std::int32_t dataNum;                          // records built rather than shared, over all areas
  HVNESCP2DthData* data[HVN_DTH_DATA_AREA_MAX];  // null beyond the area count
  HVNESCP2DthOffData* off[HVN_DTH_DATA_AREA_MAX];
};

// Builds the manager from the intent's dither resource manager (null gives a
// manager with area count 0). The layout parameters are those of
// HVNCreateESCP2DthData; the binarizer's kernels want storage order 1,
// addition 8192, 2 bytes, 4 update pixels. An area whose data or offsets
// cannot be built is left null (the caller checks every area). Null only when
// the manager itself cannot be allocated.
HVNESCP2DthDataMgr* HVNCreateESCP2DthDataMgr(const HVNDthResMgr* res, std::int32_t storageOrder,
                                             std::int32_t addition, std::int32_t bytes,
                                             std::int32_t updatePixels, std::int32_t blockType,
                                             std::int32_t dataType, const HVNClrMgr* clr,
                                             HVNMemMgr* mem);
// Deletes the dither data of all areas, every offset data and the manager;
// the first error is returned; 7311 for null.
std::int32_t HVNDeleteESCP2DthDataMgr(HVNESCP2DthDataMgr* mgr, HVNMemMgr* mem);

HVNESCP2DthSingleInfo* HVNGetESCP2DthDataMgrDthSingleInfo(const HVNESCP2DthDataMgr* mgr,
                                                          std::int32_t area, std::int32_t color);
HVNESCP2UBECSingleInfo* HVNGetESCP2DthDataMgrUBECSingleInfo(const HVNESCP2DthDataMgr* mgr,
                                                            std::int32_t area, std::int32_t color);
HVNDthOffEntry* HVNGetESCP2DthDataMgrDthOffSingleInfo(const HVNESCP2DthDataMgr* mgr,
                                                      std::int32_t area, std::int32_t color);
HVNESCP2DthData* HVNGetESCP2DthDataMgrDthInfo(const HVNESCP2DthDataMgr* mgr, std::int32_t area);
HVNESCP2DthOffData* HVNGetESCP2DthDataMgrDthOffInfo(const HVNESCP2DthDataMgr* mgr,
                                                    std::int32_t area);
std::int32_t HVNGetESCP2DthAreaNum(const HVNESCP2DthDataMgr* mgr);
std::int32_t HVNGetESCP2DthDataNum(const HVNESCP2DthDataMgr* mgr);
// Fills `out` (room for `capacity` pointers) with every distinct threshold
// record, area by area and colour by colour, each once in order of first
// appearance, and answers how many; -1 for null arguments or when they do
// not fit.
std::int32_t HVNGetESCP2DthSingleInfoDataList(const HVNESCP2DthDataMgr* mgr,
                                              HVNESCP2DthSingleInfo** out, std::int32_t capacity);
// Position of the colour's record in `list` (the list length when absent)
// when that is below the data count, else -1.
std::int32_t HVNSherchESCP2DthSingleInfoData(const HVNESCP2DthDataMgr* mgr,
                                             HVNESCP2DthSingleInfo* const* list,
                                             std::int32_t length, std::int32_t area,
                                             std::int32_t color);
