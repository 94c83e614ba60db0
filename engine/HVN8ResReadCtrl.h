// Resource read controller: at job start it finds the print mode in the
// index (resource 0) and fetches and parses, for each of the one or two
// intents, the LUT, SML, second SML, rate and dither resources its index row
// names, plus the optional correct-mode configuration (id 991). The data-set
// builders read everything through the getters; the job start deletes the
// controller, and with it every cached resource, before it returns.
//
// An intent-1 entry that uses the same resource as intent 0 holds the same
// pointer; such a parser is released once.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8IndexParse.h"
#include "engine/HVN8IndexSearch.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8RateParse.h"
#include "engine/HVN8ResMgr.h"
#include "engine/HVN8SmlParse.h"

// Result codes of finding the print mode.
inline constexpr std::int32_t HVN_ERR_RRC_FIND_NULL = 4101;
inline constexpr std::int32_t HVN_ERR_RRC_INDEX_FETCH = 4102;
inline constexpr std::int32_t HVN_ERR_RRC_INDEX_PARSE = 4103;
inline constexpr std::int32_t HVN_ERR_RRC_MODE_NONE = 4131;
inline constexpr std::int32_t HVN_ERR_RRC_MODE_MANY = 4132;
inline constexpr std::int32_t HVN_ERR_RRC_MODE_INFO = 4133;
inline constexpr std::int32_t HVN_ERR_RRC_MODE2_NONE = 4134;
inline constexpr std::int32_t HVN_ERR_RRC_MODE2_MANY = 4135;
inline constexpr std::int32_t HVN_ERR_RRC_MODE2_INFO = 4136;
// Result codes of reading.
inline constexpr std::int32_t HVN_ERR_RRC_READ_NULL = 4111;
inline constexpr std::int32_t HVN_ERR_RRC_NO_INTENT = 4112;
inline constexpr std::int32_t HVN_ERR_RRC_NO_INDEX_INFO = 4113;
inline constexpr std::int32_t HVN_ERR_RRC_LUT_FETCH = 4114;
inline constexpr std::int32_t HVN_ERR_RRC_LUT_PARSE = 4115;
inline constexpr std::int32_t HVN_ERR_RRC_SML_FETCH = 4116;
inline constexpr std::int32_t HVN_ERR_RRC_SML_PARSE = 4117;
inline constexpr std::int32_t HVN_ERR_RRC_SML2_FETCH = 4118;
inline constexpr std::int32_t HVN_ERR_RRC_SML2_PARSE = 4119;
inline constexpr std::int32_t HVN_ERR_RRC_RATE_FETCH = 4120;
inline constexpr std::int32_t HVN_ERR_RRC_RATE_PARSE = 4121;
inline constexpr std::int32_t HVN_ERR_RRC_DTH = 4122;
inline constexpr std::int32_t HVN_ERR_RRC_CFG_PARSE = 4124;
inline constexpr std::int32_t HVN_ERR_RRC_LUT_DIFFERS = 4125;
inline constexpr std::int32_t HVN_ERR_RRC_SML_DIFFERS = 4126;
inline constexpr std::int32_t HVN_ERR_RRC_SML2_DIFFERS = 4127;
inline constexpr std::int32_t HVN_ERR_RRC_RATE_DIFFERS = 4128;
inline constexpr std::int32_t HVN_ERR_RRC_DTH_DIFFERS = 4129;
inline constexpr std::int32_t HVN_ERR_RRC_DELETE_NULL = 4141;
// Detail codes recorded in the error store.
inline constexpr std::int32_t HVN_ERR_RRC_DETAIL_NONE = 4151;
inline constexpr std::int32_t HVN_ERR_RRC_DETAIL_MANY = 4152;
inline constexpr std::int32_t HVN_ERR_RRC_DETAIL_NONE2 = 4153;
inline constexpr std::int32_t HVN_ERR_RRC_DETAIL_NOT_SWITCHABLE = 4154;
inline constexpr std::int32_t HVN_ERR_RRC_RESMGR = 9023;

// Resource id of the correct-mode configuration.
inline constexpr std::int32_t HVN_CORRECT_MODE_RES_ID = 991;

struct HVNResReadController {
  HVNResMgr* res;
  HVNIndexResParser* index;
  std::int32_t intentNum;  // 0 until the print mode is found, then 1 or 2
  HVNIndexInfo* info[2];
  HVNLutResParser* lut[2];
  HVNSmlResParser* sml[2];
  HVNSmlResParser* sml2[2];
  HVNRateResParser* rate[2];
  HVNDthResMgr* dth[2];
  HVNCfgResParser* cfg;  // one for both intents, or null
  HVNStrncmpFunc strncmp;
  HVNStrcmpFunc strcmp;
  HVNAtoiFunc atoi;
  HVNStrcpyFunc strcpy;
  HVNMemcmpFunc memcmp;
  HVNStrlenFunc strlen;
  HVNMemMgr* mem;
};

// Null for a null argument or a failed allocation; a resource manager that
// cannot be made records 9023.
HVNResReadController* HVNCreateResReadController(const _HVN_CALLBACK_FUNC* callbacks,
                                                 HVNMemMgr* mem);
std::int32_t HVNFindPrintMode(HVNResReadController* ctrl, const _HVN_HALFTONE_INFO* halftone,
                              const _HVN_OPTION_INFO* option);
std::int32_t HVNGetBlackInkCode(const HVNResReadController* ctrl);
std::int32_t HVNReadAllResource(HVNResReadController* ctrl, const HVNClrMgr* clr);
std::int32_t HVNDeleteResReadController(HVNResReadController* ctrl);
// 0 never switchable (and kind 0), 1 switchable, -1 not a resource kind.
std::int32_t HVNCheckSwitchResource(std::int32_t kind);

std::int32_t HVNGetIntentNum(const HVNResReadController* ctrl);
HVNLutResParser* HVNGetLutParser(const HVNResReadController* ctrl, std::int32_t intent);
HVNRateResParser* HVNGetRateParser(const HVNResReadController* ctrl, std::int32_t intent);
HVNDthResMgr* HVNGetDthResMgr(const HVNResReadController* ctrl, std::int32_t intent);
HVNSmlResParser* HVNGetSmlParser(const HVNResReadController* ctrl, std::int32_t intent,
                                 std::int32_t which);
HVNCfgResParser* HVNGetCfgRateParser(const HVNResReadController* ctrl, std::int32_t intent);
const char* HVNGetInkSetStr(const HVNResReadController* ctrl, std::int32_t intent);
const char* HVNGetMicroStr(const HVNResReadController* ctrl, std::int32_t intent);
std::int32_t HVNGetDblGamma0(const HVNResReadController* ctrl, std::int32_t intent);
std::int32_t HVNGetDblGamma255(const HVNResReadController* ctrl, std::int32_t intent);
// Area count of the dither resource manager; -1 for null or an index other
// than 0 (a manager holds one switch entry).
std::int32_t HVNGetDthResMgrAreaNum(const HVNDthResMgr* mgr, std::int32_t index);
