// SML data manager of one intent and SML resource: the uncorrected SML
// data, its correction data and (for monochrome-photo documents) the
// monochrome-photo SML data. The binarizer reaches everything through it:
// per page it copies each colour's uncorrected record
// (HVNCopySDMSmlDataEveryColor), per line and head pass it restores the dot
// kinds (HVNResetESCP2SmlMgrDot), selects the line's weights
// (HVNPrepareEveryLineCorrection, optionally HVNExecBrs), fills the copy's
// rates (HVNGetSDMSmlTable), merges or expands the monochrome-photo form,
// makes rows cumulative and splits six-kind colours (HVN8ESCP2Sml.h).
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlCrct.h"
#include "engine/HVN8ESCP2SmlMNPH.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8RateParse.h"
#include "engine/HVN8SmlParse.h"

inline constexpr std::int32_t HVN_ERR_SMLMGR_NOT_BUILT = 6601;
inline constexpr std::int32_t HVN_ERR_SMLMGR_NULL = 6611;

// Monochrome-photo documents keep a second form of the SML data.
inline constexpr std::int32_t HVN_SML_DOC_MNPH = 7;

struct HVNESCP2SmlDataMgr {
  HVNESCP2SmlData* sml;           // uncorrected, never changed after the build
  HVNESCP2SmlCorrectData* crct;   // weight tables, changed per line
  HVNESCP2SmlData* mnph;          // null unless the document is monochrome photo
};

// What the resource read controller holds for one intent and SML choice.
struct HVNSmlMgrSources {
  const HVNSmlResParser* sml;     // null: the intent has no such SML
  const HVNCfgResParser* cfg;     // correct-mode resource, may be null
  const HVNRateResParser* rate;   // rate resource, may be null
  const char* microName;          // the print mode's micro name
  const char* inkSetName;         // the print mode's ink-set name
};

// The blobs of the option record, with the sizes of their copies.
struct HVNSmlMgrBlobs {
  const std::uint8_t* calib;
  std::uint32_t calibSize;
  const std::uint8_t* printerId;
  std::uint32_t printerIdSize;
};

// Builds the manager. `*outCode` is 0 with null when the intent has no such
// SML, 0 with the manager on success, 6601 with null on any failure
// (including a required gradation count of -1).
HVNESCP2SmlDataMgr* HVNCreateESCP2SmlDataMgr(const HVNSmlMgrSources& sources,
                                             std::int32_t requiredGradations,
                                             std::int32_t lutFlag,
                                             const _HVN_HALFTONE_INFO* halftone,
                                             const HVNSmlMgrBlobs& blobs,
                                             const _HVN_CALLBACK_FUNC* callbacks,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr,
                                             std::int32_t* outCode);
// 6611 for null; else deletes the SML, correction and monochrome-photo data
// and the manager, returning the first error.
std::int32_t HVNDeleteESCP2SmlDataMgr(HVNESCP2SmlDataMgr* m, HVNMemMgr* mgr);

// Forwarders; each answers 1 for a null argument.
std::int32_t HVNExecMultyDutyFactor(HVNESCP2SmlDataMgr* m, const std::int32_t* duty);
std::int32_t HVNExecBrs(HVNESCP2SmlDataMgr* m, const std::uint32_t* curve, std::int32_t colorCode);
std::int32_t HVNGetSDMSmlIndexTable(const HVNESCP2SmlDataMgr* m, std::int32_t* out,
                                    std::int32_t colorCode);
std::int32_t HVNGetSDMSmlTable(const HVNESCP2SmlDataMgr* m, std::int32_t* out,
                               std::int32_t colorCode);
std::int32_t HVNPrepareEveryLineCorrection(HVNESCP2SmlDataMgr* m);
std::int32_t HVNCopySDMSmlData(const HVNESCP2SmlDataMgr* m, HVNESCP2SmlData* dst,
                               HVNMemMgr* mgr);
std::int32_t HVNCheckSDMCoordinationSml(const HVNESCP2SmlDataMgr* a, const HVNESCP2SmlDataMgr* b);
// The uncorrected SML data / the monochrome-photo SML data; null for a null
// manager (or none).
HVNESCP2SmlData* HVNGetSDMOrgSmlTable(const HVNESCP2SmlDataMgr* m);
HVNESCP2SmlData* HVNGetSDMOrgMNPHSmlTable(const HVNESCP2SmlDataMgr* m);
// Monochrome-photo merge through the LUT slice's monochrome-photo record
// (HVNGetESCP2LutMNPH; see HVNGetESCP2SmlMNPHMergeLut).
std::int32_t HVNMergeLutInSml(const HVNESCP2SmlDataMgr* m, const HVNESCP2SmlDataEveryColor* rec,
                              const HVNESCP2LutMNPHData* lut, std::int32_t row,
                              std::int32_t lutColorNum, std::int32_t lutPosition);
std::int32_t HVNExpandMNPHDrtSml(const HVNESCP2SmlDataMgr* m, const HVNESCP2SmlDataEveryColor* rec,
                                 std::int32_t row);
std::int32_t HVNResetESCP2SmlMgrMNPHSml(const HVNESCP2SmlDataMgr* m,
                                        HVNESCP2SmlDataEveryColor* rec, std::int32_t row);
// 1 also when either data is null.
std::int32_t HVNExpandESCP2SmlMgrMNPHDotRate(HVNESCP2SmlDataMgr* m, const HVNClrMgr* clr,
                                             HVNMemMgr* mgr);
std::int32_t HVNCopySDMSmlDataEveryColor(const HVNESCP2SmlDataMgr* m,
                                         HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                         HVNMemMgr* mgr);
std::int32_t HVNCopySDMSmlMNPHDataEveryColor(const HVNESCP2SmlDataMgr* m,
                                             HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                             HVNMemMgr* mgr);
std::int32_t HVNResetESCP2SmlMgrDot(const HVNESCP2SmlDataMgr* m, HVNESCP2SmlDataEveryColor* dst,
                                    std::int32_t row);
// HVNCheckMDFParam of the correction.
std::int32_t HVN8CheckESCP2SmlMDFParam(const std::int32_t* duty, const HVNClrMgr* clr);
// The gradation whose corrected total ink is nearest the uncorrected total
// at `upper` (ties go up; clamped to 0 when even gradation 0 is more than
// twice too heavy). -1 only for a failure: a null argument, a row outside
// 0..11, a failed copy or a colour the correction does not know.
std::int32_t HVNCalibPatternDitherUpperValue(const HVNESCP2SmlDataMgr* m, std::int32_t upper,
                                             std::int32_t row, std::int32_t colorCode,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr);

struct HVNResReadController;
// The manager of an intent's first (which 0) or second (which 1) SML from
// the read controller's parsers and the option record's blobs.
HVNESCP2SmlDataMgr* HVNCreateESCP2SmlDataMgr(const HVNResReadController* reader,
                                             std::int32_t intent, std::int32_t which,
                                             std::int32_t requiredGradations,
                                             std::int32_t lutFlag,
                                             const _HVN_HALFTONE_INFO* halftone,
                                             const std::uint8_t* calib,
                                             const std::uint8_t* printerId,
                                             const _HVN_CALLBACK_FUNC* callbacks,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr,
                                             std::int32_t* outCode);
