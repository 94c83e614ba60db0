// Dither resource manager: for every dither area (horizontal bands of the
// page that may use different matrices, up to six) and every colour position
// the parser of its dither matrix, plus the offset rules. Built per intent at
// job start from the print mode's dither switch and dither offset resource
// numbers; the dither data builders copy what they need from it, after which
// it is deleted.
//
// Queries take an area (0..5) and an output colour index, which the colour
// manager turns into the colour's dither-offset position; an index without a
// position, a null manager or an empty slot answers -1.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthOffParse.h"
#include "engine/HVN8DthParse.h"
#include "engine/HVN8DthSwcParse.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8ResMgr.h"

inline constexpr std::int32_t HVN_ERR_DTHRESMGR_NULL = 4801;

struct HVNDthResMgr {
  std::int32_t areaNum;  // 1..6
  // Matrix parsers by area and colour position, null where there is no
  // matrix. Slots naming the same matrix number share one parser.
  HVNDthResParser* parser[HVN_DTH_AREA_MAX][HVN_DTH_COLOR_MAX];
  HVNDthOffResParser* offParser;
  const HVNClrMgr* clrMgr;  // not owned
};

// Builds the manager from the dither switch resource `switchNo` and the
// dither offset resource `offsetNo`, fetched through `res` (kinds 5, 6, 7).
// A switch resource that does not parse is no error: its number is then the
// matrix number of every colour, in one area. Null on any failure; the first
// detail code recorded (before or during the build) stays in the error store.
HVNDthResMgr* HVNCreateDthResMgr(std::int32_t switchNo, std::int32_t offsetNo, const HVNClrMgr* clr,
                                 HVNStrncmpFunc compare, HVNResMgr* res, HVNMemMgr* mem);
// Deletes every distinct matrix parser once, then the offset parser, then the
// manager; the first error is returned; 4801 for null.
std::int32_t HVNDeleteDthResMgr(HVNDthResMgr* mgr, HVNMemMgr* mem);

std::int32_t HVNGetDthResAreaNum(const HVNDthResMgr* mgr);

// Threshold (0..4095) of cell (x, y) of the colour's matrix, either form. In
// the block-coded form x wraps at the width; otherwise a cell outside the
// matrix answers -1.
std::int32_t HVNGetDthResMgrThresh(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color,
                                   std::int32_t x, std::int32_t y);
// The block-coded view of the colour's matrix with blocks of bw x bh cells:
// the threshold of entry `entry` of block `block` (blocks numbered row by row)
// and, in *order, its rank; entry e of a block holds the e-th smallest
// threshold and the rank of a cell names the entry of its threshold. A
// matrix-form matrix is cut into blocks here; a block-coded one must have
// exactly this block shape.
std::int32_t HVNGetDthResMgrUBECThresh(const HVNDthResMgr* mgr, std::int32_t area,
                                       std::int32_t color, std::int32_t block, std::int32_t entry,
                                       std::int32_t bw, std::int32_t bh, std::int32_t* order);
std::int32_t HVNGetDthResMgrSizeH(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
std::int32_t HVNGetDthResMgrSizeV(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
std::int32_t HVNGetDthResMgrShiftH(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
std::int32_t HVNGetDthResMgrShiftV(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
// Start offsets: the offset rule of the colour's position applied to its
// matrix width (horizontal) or height (vertical).
std::int32_t HVNGetDthResMgrOffsetH(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
std::int32_t HVNGetDthResMgrOffsetV(const HVNDthResMgr* mgr, std::int32_t area, std::int32_t color);
// Block-coded queries of the colour's parser (-1 for a matrix-form one).
std::int32_t HVNGetDthResMgrUBECBlockNum(const HVNDthResMgr* mgr, std::int32_t area,
                                         std::int32_t color);
std::int32_t HVNGetDthResMgrUBECBlockNumH(const HVNDthResMgr* mgr, std::int32_t area,
                                          std::int32_t color);
std::int32_t HVNGetDthResMgrUBECBlockNumV(const HVNDthResMgr* mgr, std::int32_t area,
                                          std::int32_t color);
std::int32_t HVNGetDthResMgrUBECBlockSize(const HVNDthResMgr* mgr, std::int32_t area,
                                          std::int32_t color);
std::int32_t HVNGetDthResMgrUBECBlockSizeH(const HVNDthResMgr* mgr, std::int32_t area,
                                           std::int32_t color);
std::int32_t HVNGetDthResMgrUBECBlockSizeV(const HVNDthResMgr* mgr, std::int32_t area,
                                           std::int32_t color);
// 1 when both slots hold the same (non-null) parser, else 0.
std::int32_t HVNIsSameDth(const HVNDthResMgr* mgr, std::int32_t areaA, std::int32_t colorA,
                          std::int32_t areaB, std::int32_t colorB);
