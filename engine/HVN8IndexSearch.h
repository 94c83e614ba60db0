// Search of the print-mode index: the rows that match a halftone record and
// the values the resource reader needs of the chosen row.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8IndexParse.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_ERR_INDEX_INFO_NULL = 4301;

// Items of HVNGetIndexData and HVNGetIndexString.
enum HVNIndexItem : std::int32_t {
  HVN_INDEX_LUT_ID = 1,
  HVN_INDEX_RATE_ID = 2,
  HVN_INDEX_SML_ID = 3,
  HVN_INDEX_SML2_ID = 4,
  HVN_INDEX_DTH_SWC_ID = 5,
  HVN_INDEX_DTH_OFF_ID = 6,
  HVN_INDEX_INK_SET_STR = 7,
  HVN_INDEX_MICRO_STR = 8,
  HVN_INDEX_BLACK_INK = 9,
  HVN_INDEX_DBL_GAMMA_0 = 10,
  HVN_INDEX_DBL_GAMMA_255 = 11,
};

// A matched row and the ink set it was searched for (0 selects the
// monochrome columns).
struct HVNIndexSearchResult {
  const HVNIndexRecord* row;
  std::int32_t inkSet;
};

// The values of the matched row for one intent.
struct HVNIndexInfo {
  std::int32_t lutId;
  std::int32_t rateId;
  std::int32_t smlId;
  std::int32_t sml2Id;
  std::int32_t dthSwcId;
  std::int32_t dthOffId;
  char inkSet[HVN_INDEX_TEXT_SIZE];
  char micro[HVN_INDEX_TEXT_SIZE];
  std::int32_t blackInk;
  std::int32_t dblGamma0;
  std::int32_t dblGamma255;
};

std::int32_t HVNCountMatchedMode(const HVNIndexResParser* parser, std::int32_t inkSet,
                                 std::int32_t media, std::int32_t docType, std::int32_t subType,
                                 std::int32_t halftone, std::int32_t resolutionH,
                                 std::int32_t resolutionV, std::int32_t dotMode);
// Number of rows matching the record's first eight words; 0 for null arguments.
std::int32_t HVNGetMatchedPrintMode(const HVNIndexResParser* parser,
                                    const _HVN_HALFTONE_INFO* halftone);
// The n-th (1 = first) matching row; a null row when there is none.
HVNIndexSearchResult HVNSearchPrintMode(const HVNIndexResParser* parser, std::int32_t inkSet,
                                        std::int32_t media, std::int32_t docType,
                                        std::int32_t subType, std::int32_t halftone,
                                        std::int32_t resolutionH, std::int32_t resolutionV,
                                        std::int32_t dotMode, std::int32_t occurrence);
// The value of an item; -1 for a null result, a null row or an item without a value.
std::int32_t HVNGetIndexData(const HVNIndexSearchResult* result, HVNAtoiFunc atoiFn,
                             std::int32_t item);
// Copies the "ink_set" (7) or "Micro" (8) text into `out`, which holds
// HVN_INDEX_TEXT_SIZE bytes; `out` is emptied first.
void HVNGetIndexString(const HVNIndexSearchResult* result, std::int32_t item, char* out,
                       HVNStrcpyFunc strcpyFn);
HVNIndexInfo* HVNCreateIndexInfo(const HVNIndexResParser* parser,
                                 const _HVN_HALFTONE_INFO* halftone, std::int32_t occurrence,
                                 HVNMemMgr* mgr, HVNStrcpyFunc strcpyFn, HVNAtoiFunc atoiFn);
// 4301 for null, else the release result.
std::int32_t HVNDeleteIndexInfo(HVNIndexInfo* info, HVNMemMgr* mgr);
