// ESC/P2 data set: per intent the LUT slice, the SML data managers and the
// dither and UBEC data managers the host-halftoning path needs, plus the
// user LUT. It is built once at job start; the converters and the binarizer
// take their pieces through the getters below and never own them.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "engine/HVN8ESCP2UBEC.h"

struct HVNResReadController;
struct HVNHtController;
struct HVNColorCvtParam;
struct _HVN_HALFTONE_INFO;
struct _HVN_OPTION_INFO;
struct _HVN_CALLBACK_FUNC;

inline constexpr std::int32_t HVN_ERR_ESCP2_DUTY_FORM = 6151;
inline constexpr std::int32_t HVN_ERR_ESCP2_DUTY_RANGE = 6152;

// Duty modes of a data set.
inline constexpr std::int32_t HVN_DUTY_MODE_PER_COLOR = 1;
inline constexpr std::int32_t HVN_DUTY_MODE_FACTOR = 2;

struct HVNESCP2Data {
  HVNESCP2LutSlc* lut[2];        // per intent
  HVNESCP2SmlDataMgr* sml[2];    // first SML data of each intent (one head)
  HVNESCP2SmlDataMgr* sml2[2];   // second SML data of each intent (two heads), may be null
  HVNESCP2DthDataMgr* dth[2];    // per intent
  HVNESCP2UBECDataMgr* ubec[2];  // per intent
  DWORD* lutUser;                // user LUT data, may be null
};

// Builds the data set from the read controller's parsers and the
// controller's answers; null on any failure (detail in the error store).
// The option record is the instance's copy: its blobs are the copies, whose
// sizes follow from their headers (HVN8Api.h).
HVNESCP2Data* HVNCreateESCP2Data(const HVNResReadController* reader, const HVNHtController* ht,
                                 const _HVN_HALFTONE_INFO* halftone,
                                 const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                                 const _HVN_CALLBACK_FUNC* callbacks, const HVNClrMgr* clr,
                                 HVNMemMgr* mem, const char* dutyId);
// Fills slot[0 .. intents-1] with each intent's first (which 0) or second
// (which 1) SML data manager. A manager the resources do not provide stays
// null; one that is built gets, when `expandMnph` is set and the LUT is the
// MNPH type, its dot rates expanded, then, when `multiDuty` is set, the
// intent's multi-duty factors. False on the first failure, and for which 0
// when intent 0 has no manager.
bool HVNCreateIntentSmlMgrs(HVNESCP2SmlDataMgr** slot, const HVNResReadController* reader,
                            const HVNHtController* ht, const _HVN_HALFTONE_INFO* halftone,
                            const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                            const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr, HVNMemMgr* mem,
                            bool multiDuty, bool expandMnph, std::int32_t intents,
                            std::int32_t which);
std::int32_t HVNGetESCP2DutyMode(const HVNColorCvtParam* param, const HVNClrMgr* clr);
HVNESCP2LutColorData* HVNGetLut3DData(const HVNESCP2Data* set, std::int32_t intent);
HVNESCP2LutColorData* HVNGetLut4DData(const HVNESCP2Data* set, std::int32_t intent);
HVNESCP2LutMNPHData* HVNGetLutMNPHData(const HVNESCP2Data* set, std::int32_t intent);
HVNESCP2UBECDataMgr* HVNGetUBECDataMgr(const HVNESCP2Data* set, std::int32_t intent);
DWORD* HVNGetLutUserData(const HVNESCP2Data* set);

// The intent's first (which 0) or second (which 1) SML data manager; null for
// a null set, an intent other than 0 or 1 or another `which`.
HVNESCP2SmlDataMgr* HVNGetSmlDataMgr(const HVNESCP2Data* set, std::int32_t intent,
                                     std::int32_t which);
// The intent's dither data manager; null for a null set or an intent other
// than 0 or 1.
HVNESCP2DthDataMgr* HVNGetDthDataMgr(const HVNESCP2Data* set, std::int32_t intent);
// 0 when the intent has no second SML data or its second SML data agrees
// with the first in gradation count, dot count and dot weights of every
// colour; 1 when they disagree, for a null set or an intent other than 0 or 1.
std::int32_t HVNCheckCoordinationSml(const HVNESCP2Data* set, std::int32_t intent);
