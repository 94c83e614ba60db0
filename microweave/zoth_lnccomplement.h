// Missing-nozzle complement: the front (LNC_), its complement-type
// selector (CMS_), neighbour complement (NHC_) and pass-mask complement
// (PMC_). The shared state is zoth_complementcommon.h; the complement data
// of the model resource and its loaders are zoth_complement_data.h.
//
// Per band of passes the front searches the coming passes for the rasters
// each lost nozzle would print, lets the selector choose a method for each,
// hands the neighbour list to the host (MW-info callback, kind 2) and turns
// the rest into per-pass mask values for the other passes that print the
// raster.
#pragma once

#include <cstdint>

#include "microweave/zoth_complement_data.h"
#include "microweave/zoth_complementcommon.h"

enum : int {
  LNC_ERR_RECORD = 930,
  CMS_ERR_RECORD = 945,
  PMC_ERR_RECORD = 950,
  PMC_ERR_WORK_MEMORY = 952,
  PMC_ERR_NOZZLE = 953,       // a nozzle number at or beyond the nozzle count
  PMC_ERR_TABLE = 954,        // no matching table, invalid kind or index, negative value
  PMC_ERR_LAYER = 955,        // layer above 31 or pass index outside 0-31
  LNC_ERR_SEARCH = 956,       // the search passed 32 passes without ending
  PMC_ERR_NO_WORK = 958,
  NHC_ERR_RECORD = 960,
  NHC_ERR_LIST_MEMORY = 961,  // list allocation (or no list built)
  NHC_ERR_NO_WORK = 962,
  NHC_ERR_MW_INFO = 963,
};

// Method bits.
enum : int {
  LNC_METHOD_FRONT = 1,
  LNC_METHOD_PMC = 2,
  LNC_METHOD_NHC = 4,
  LNC_METHOD_CMS = 8,
};

// Complement types the selector answers.
enum : std::uint8_t {
  CMS_TYPE_PMC = 1,
  CMS_TYPE_NHC = 2,
};

struct CMS_WORK {
  std::uint8_t onOff;
  const ZOTH_CALLBACKS* callbacks;
};

// One raster handed to the host for a neighbour to print.
struct NHC_COMPLEMENT {
  CCMN_LOSS_NOZZLE* lossNozzle;
  std::int32_t raster;
  std::uint8_t stackNo;
  std::uint8_t passTag;  // the pass's tag - 1
};
struct NHC_LIST {
  std::uint16_t count;
  NHC_COMPLEMENT* entries;
};

struct NHC_WORK {
  std::uint8_t onOff;
  NHC_COMPLEMENT* list;  // lossNozzleMax entries
  const ZOTH_CALLBACKS* callbacks;
  std::int32_t capacity;
};

// One virtual nozzle in one pass slot; a value of -1 leaves that nozzle's
// mask as it is and keeps the nozzle out of the overlap masking.
struct PMC_PASS_ENTRY {
  std::int16_t virtualNozzle;
  std::int16_t firstValue;
  std::int16_t secondValue;
};

struct PMC_WORK {
  std::uint8_t onOff;
  std::int16_t** passCounts;          // [slot][ink]
  PMC_PASS_ENTRY*** passEntries;      // [slot][ink][lossNozzleMaxPerInk x 32]
  std::uint8_t maskIndex;             // 3 bits
  std::uint8_t slot;                  // the current pass's slot
  const ZOTH_CALLBACKS* callbacks;
  std::int16_t inkCount;              // of the work area
  std::int32_t capacity;              // entries per slot and ink
};

struct LNC_WORK {
  std::uint8_t onOff;
  CCMN_WORK* common;
  CMS_WORK* cms;
  PMC_WORK* pmc;
  NHC_WORK* nhc;
  const ZOTH_CALLBACKS* callbacks;
};

// Front.
int LNC_Allocate(LNC_WORK** out, const ZOTH_CALLBACKS* callbacks);
void LNC_Free(LNC_WORK** work, const ZOTH_CALLBACKS* callbacks);
void LNC_SetOnOff(int bits, LNC_WORK* w);
int LNC_GetOnOff(int kind, const LNC_WORK* w);
int LNC_SetLossNozzleMax(std::int32_t max, LNC_WORK* w);
int LNC_InitWorkArea(LNC_WORK* w, std::int16_t inkCount, std::int16_t headCount, std::int16_t linesPerHead,
                     const CCMN_INK_LAYOUT* layout, std::uint8_t splitOn, const CCMN_SPLIT_TABLE* split,
                     const PMM_POLMaskInfo* polMaskSet, const RSC_POLMaskKind* polMaskKinds);
void LNC_ExitWorkArea(LNC_WORK* w);
int LNC_Proc(LNC_WORK* w, const LNC_RESOURCE_AREA* area, const CCMN_ENGINE* e);
int LNC_UpdateLossNozzleInfo(LNC_WORK* w, const CCMN_ENGINE* e);
int LNC_Next(LNC_WORK* w, const CCMN_ENGINE* e);
int LNC_SetMaskIndex(LNC_WORK* w, int index);
int LNC_GetMaskIndex(const LNC_WORK* w);
int LNC_UpdatePassMaskInfo(LNC_WORK* w, const CCMN_ENGINE* e, int ink, int head, int nozzleCount,
                           std::uint8_t code, std::uint8_t* maskInfo, std::int32_t* maskValues);
int LNC_GetPOLMaskTable(LNC_WORK* w, const LNC_RESOURCE_AREA* area, std::int32_t* total, std::int32_t* columns,
                        std::int32_t* rows, const std::uint8_t** table);
int LNC_ResetPassComplateInfo(LNC_WORK* w);
int LNC_IsSkipOlMaskProc(LNC_WORK* w, const CCMN_ENGINE* e, int ink, int head, int nozzle, std::uint8_t code);

// Complement-type selector.
int CMS_Allocate(CMS_WORK** out, const ZOTH_CALLBACKS* callbacks);
void CMS_Free(CMS_WORK** work, const ZOTH_CALLBACKS* callbacks);
void CMS_SetOnOff(std::uint8_t value, CMS_WORK* w);
std::uint8_t CMS_GetOnOff(const CMS_WORK* w);
int CMS_InitWorkArea(CMS_WORK* w);
void CMS_ExitWorkArea(CMS_WORK* w);
int CMS_Proc(CMS_WORK* w, const CMS_UNIT_DATA* data, CCMN_WORK* common, const CCMN_ENGINE* e, int ink,
             int entry, int head, int nozzle);

// Neighbour complement.
int NHC_Allocate(NHC_WORK** out, const ZOTH_CALLBACKS* callbacks);
void NHC_Free(NHC_WORK** work, const ZOTH_CALLBACKS* callbacks);
void NHC_SetOnOff(std::uint8_t value, NHC_WORK* w);
std::uint8_t NHC_GetOnOff(const NHC_WORK* w);
int NHC_InitWorkArea(NHC_WORK* w, const CCMN_WORK* common);
void NHC_ExitWorkArea(NHC_WORK* w);
int NHC_Proc(NHC_WORK* w, const CCMN_WORK* common, std::uint8_t cmsOn);

// Pass-mask complement.
int PMC_Allocate(PMC_WORK** out, const ZOTH_CALLBACKS* callbacks);
void PMC_Free(PMC_WORK** work, const ZOTH_CALLBACKS* callbacks);
void PMC_SetOnOff(std::uint8_t value, PMC_WORK* w);
std::uint8_t PMC_GetOnOff(const PMC_WORK* w);
void PMC_SetMaskIndex(PMC_WORK* w, int index);
int PMC_GetMaskIndex(const PMC_WORK* w);
int PMC_InitWorkArea(PMC_WORK* w, const CCMN_WORK* common);
void PMC_ExitWorkArea(PMC_WORK* w, const CCMN_WORK* common);
int PMC_Proc(PMC_WORK* w, const PMC_RESOURCE* rsc, CCMN_WORK* common, const CCMN_ENGINE* e, std::uint8_t cmsOn);
int PMC_SetPMCInfo(const CCMN_ENGINE* e, PMC_WORK* w, const PMC_RESOURCE* rsc, CCMN_WORK* common,
                   std::uint8_t cmsOn);
int PMC_SetPassComplateInfo(PMC_WORK* w, const CCMN_WORK* common, int k, int ink, std::int16_t v,
                            std::int16_t first, std::int16_t second);
int PMC_UpdatePassMaskInfo(PMC_WORK* w, CCMN_WORK* common, const CCMN_ENGINE* e, int ink, int head,
                           int nozzleCount, std::uint8_t code, std::uint8_t* maskInfo, std::int32_t* maskValues);
int PMC_IsSkipOlMaskProc(PMC_WORK* w, const CCMN_WORK* common, const CCMN_ENGINE* e, int ink, int head,
                         int nozzle, std::uint8_t code);
void PMC_ResetPassComplateInfo(PMC_WORK* w, const CCMN_WORK* common);
void PMC_Next(PMC_WORK* w, const CCMN_WORK* common);
void PMC_GetPOLMaskTable(const PMC_RESOURCE* rsc, std::int32_t* total, std::int32_t* columns, std::int32_t* rows,
                         const std::uint8_t** table);
