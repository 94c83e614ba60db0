/*
 * Builds the per-intent data set that the halftone path reads, and hands out its parts. Creation
 * checks the duty parameters first. For one or two intents it then builds, in order, the LUT
 * slices, two sets of SML managers, dither data managers, block-coded tables and pattern-dither
 * upper values, because later steps read what earlier ones stored in the set. The LUT, first-SML,
 * dither and block-coded steps each need intent 0's result when they run, and any failed step
 * makes creation return null. The getters accept intent 0 or 1 only.
 */
#include "engine/HVN8ESCP2.h"

#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8ESCP2LutUser.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Halftone.h"
#include "engine/HVN8ResReadCtrl.h"

namespace {

bool IntentOk(const HVNESCP2Data* set, std::int32_t intent) {
  return set != nullptr && (intent == 0 || intent == 1);
}

bool BuildLuts(HVNESCP2Data* set, const HVNResReadController* reader, const HVNHtController* ht,
               const _HVN_HALFTONE_INFO* halftone, const _HVN_OPTION_INFO* option,
               const HVNClrMgr* clr, HVNMemMgr* mem, const char* dutyId, std::int32_t intents) {
  // LUT halftoning builds full slices with each intent's ink mode (inkMode for 0, inkMode2 for 1).
  // Block-coded halftoning without a LUT builds debug-only slices. With neither, no slice is made
  // and the step succeeds.
  if (HVNNeedLut(ht) == 1) {
    for (std::int32_t k = 0; k < intents; ++k) {
      const HVNLutResParser* parser = HVNGetLutParser(reader, k);
      // An intent without a LUT parser keeps a null slice; only intent 0's slice is required
      // below.
      if (parser == nullptr) continue;
      set->lut[k] = HVNCreateESCP2LutSlc(parser, HVNGetLutType(ht), HVNGetLutGridNum(ht),
                                         HVNGetLutGridInfoType(ht), halftone, option, dutyId,
                                         k == 0 ? option->inkMode : option->inkMode2, clr, mem);
    }
    if (set->lut[0] == nullptr) return false;
    // User colour data is built only when the option carries it, and then it must succeed.
    if (option->userColor != nullptr) {
      set->lutUser = HVNCreateESCP2LutUserData(option->userColor,
                                               HVNGetUserColorSize(option->userColor),
                                               option->inkMode, clr, mem);
      if (set->lutUser == nullptr) return false;
    }
  } else if (HVNNeedUBEC(ht) == 1) {
    for (std::int32_t k = 0; k < intents; ++k) {
      const HVNLutResParser* parser = HVNGetLutParser(reader, k);
      if (parser == nullptr) continue;
      set->lut[k] = HVNCreateESCP2LutSlcOnlyDbg(parser, HVNGetColorConvertMode(ht), halftone, mem);
    }
    if (set->lut[0] == nullptr) return false;
  }
  return true;
}

bool BuildDither(HVNESCP2Data* set, const HVNResReadController* reader,
                 const HVNHtController* ht, const HVNClrMgr* clr, HVNMemMgr* mem,
                 std::int32_t intents) {
  if (HVNNeedDth(ht) != 1) return true;
  for (std::int32_t k = 0; k < intents; ++k) {
    // Each intent's dither data manager is built from that intent's dither resource manager, using
    // the halftone controller's layout settings.
    set->dth[k] = HVNCreateESCP2DthDataMgr(
        HVNGetDthResMgr(reader, k), HVNGetDthOrder(ht), HVNGetDthThreshAddition(ht),
        HVNGetDthDataBytes(ht), HVNGetDthThreshUpdatePixel(ht), HVNGetUBECBlockSize(ht),
        HVNGetDthDataType(ht), clr, mem);
  }
  const HVNESCP2DthDataMgr* first = set->dth[0];
  // Only intent 0 is checked: it needs at least one area, and every area needs both data and
  // offset tables.
  if (first == nullptr || first->areaNum <= 0) return false;
  for (std::int32_t a = 0; a < first->areaNum; ++a) {
    if (first->data[a] == nullptr || first->off[a] == nullptr) return false;
  }
  return true;
}

// Block-coded tables of each intent from its LUT slice, first SML manager
// and dither manager; intent 0's must exist with the tables of every area.
bool BuildUBEC(HVNESCP2Data* set, const HVNHtController* ht, const HVNClrMgr* clr,
               HVNMemMgr* mem, std::int32_t intents) {
  if (HVNNeedUBEC(ht) != 1) return true;
  for (std::int32_t k = 0; k < intents; ++k) {
    // Reads the LUT slice, first SML manager and dither manager stored earlier, so this step must
    // follow BuildLuts, the SML creation and BuildDither.
    set->ubec[k] = HVNCreateESCP2UBECDataMgr(set->lut[k], set->sml[k], set->dth[k],
                                             HVNGetUBECEncodeStep(ht), HVNNeedUBECSmlCalib(ht),
                                             HVNGetUBECTableType(ht), clr, mem);
  }
  const HVNESCP2UBECDataMgr* first = set->ubec[0];
  if (first == nullptr || first->areaNum <= 0) return false;
  for (std::int32_t a = 0; a < first->areaNum; ++a) {
    if (HVNGetESCP2UBECDataMgrUBECInfo(first, a) == nullptr) return false;
  }
  return true;
}

// Pattern-dither upper values: the user's value for each halftone colour,
// calibrated through the intent's SML data, goes into the colour's LUT
// position of the intent's LUT slice. A colour without a LUT position (an
// output-only colour of some ink sets) has no cell to write and is skipped.
bool SetPatternDitherUpper(HVNESCP2Data* set, const HVNHtController* ht,
                           const HVNColorCvtParam* param, const HVNClrMgr* clr, HVNMemMgr* mem,
                           std::int32_t intents) {
  if (HVNIfLutType3D4D(ht) != 1) return true;
  const std::int32_t colors = HVNGetHalftoneColorNum(clr);
  for (std::int32_t k = 0; k < intents; ++k) {
    // At most 12 halftone colours are visited. A colour with no code or no output order fails the
    // whole step, unlike one without a LUT position.
    for (std::int32_t h = 0; h < colors && h < 12; ++h) {
      const std::int32_t code = HVNGetHalftoneColorCode(clr, h);
      if (code == -1) return false;
      const std::int32_t out = HVNGetOutputColorOrderByHalftoneIndex(clr, h);
      if (out == -1) return false;
      const std::int32_t lutPos = HVNGetLutColorOrder(clr, code);
      if (lutPos < 0) continue;
      // pdUpper is indexed by intent and halftone index; the calibration also takes the colour's
      // output order and code.
      const std::int32_t value =
          HVNCalibPatternDitherUpperValue(set->sml[k], param->pdUpper[k][h], out, code, clr, mem);
      if (value < 0) return false;
      // The setter reports success as 1.
      if (HVNSetESCP2LUTSlcPatternDitherUpperValue(set->lut[k], static_cast<DWORD>(value),
                                                   lutPos) != 1) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool HVNCreateIntentSmlMgrs(HVNESCP2SmlDataMgr** slot, const HVNResReadController* reader,
                            const HVNHtController* ht, const _HVN_HALFTONE_INFO* halftone,
                            const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                            const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr, HVNMemMgr* mem,
                            bool multiDuty, bool expandMnph, std::int32_t intents,
                            std::int32_t which) {
  for (std::int32_t k = 0; k < intents; ++k) {
    std::int32_t code = 0;
    slot[k] = HVNCreateESCP2SmlDataMgr(reader, k, which, HVNGetHtCtrlSmlGradNum(ht),
                                       HVNNeedLut(ht), halftone, option->calibTable,
                                       option->printerId, cb, clr, mem, &code);
    // A nonzero detail code fails; a null manager without a code just leaves that intent empty.
    if (code != 0) return false;
    if (slot[k] == nullptr) continue;
    // MNPH dot-rate expansion runs only when it is asked for and the LUT type is MNPH.
    if (expandMnph && HVNGetLutType(ht) == HVN_LUT_TYPE_MNPH &&
        HVNExpandESCP2SmlMgrMNPHDotRate(slot[k], clr, mem) != 0) {
      return false;
    }
    // Applies the intent's per-colour duty factors, only in per-colour duty mode.
    if (multiDuty && HVNExecMultyDutyFactor(slot[k], param->duty[k]) != 0) return false;
  }
  // The first set (which 0) needs intent 0's manager; the second set may stay empty.
  return which != 0 || slot[0] != nullptr;
}

std::int32_t HVNGetESCP2DutyMode(const HVNColorCvtParam* param, const HVNClrMgr* clr) {
  // Per-colour mode when both intents' duty parameters pass the check; otherwise factor mode,
  // whose option-level parameters creation then checks.
  return HVN8CheckESCP2SmlMDFParam(param->duty[0], clr) == 0 &&
                 HVN8CheckESCP2SmlMDFParam(param->duty[1], clr) == 0
             ? HVN_DUTY_MODE_PER_COLOR
             : HVN_DUTY_MODE_FACTOR;
}

HVNESCP2Data* HVNCreateESCP2Data(const HVNResReadController* reader, const HVNHtController* ht,
                                 const _HVN_HALFTONE_INFO* halftone,
                                 const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                                 const _HVN_CALLBACK_FUNC* cb, const HVNClrMgr* clr,
                                 HVNMemMgr* mem, const char* dutyId) {
  if (reader == nullptr || ht == nullptr || halftone == nullptr || option == nullptr ||
      param == nullptr || cb == nullptr || clr == nullptr) {
    return nullptr;
  }
  auto* set = static_cast<HVNESCP2Data*>(HVNAllocMem(mem, sizeof(HVNESCP2Data)));
  if (set == nullptr) return nullptr;
  const std::int32_t dutyMode = HVNGetESCP2DutyMode(param, clr);
  if (dutyMode == HVN_DUTY_MODE_FACTOR) {
    // A result of 1 records a form error and 2 a range error; any nonzero result fails creation.
    const LONG rc = HVNCheckDutyFactorParam(option->duty, dutyId);
    if (rc == 1) HVNSetErrorInfo(HVN_ERR_ESCP2_DUTY_FORM);
    if (rc == 2) HVNSetErrorInfo(HVN_ERR_ESCP2_DUTY_RANGE);
    if (rc != 0) return nullptr;
  }
  const std::int32_t intents = HVNGetIntentNum(reader);
  // Only one or two intents are handled.
  if (intents != 1 && intents != 2) return nullptr;
  if (!BuildLuts(set, reader, ht, halftone, option, clr, mem, dutyId, intents)) return nullptr;
  const bool multiDuty = dutyMode == HVN_DUTY_MODE_PER_COLOR;
  // Both calls pass expandMnph as false, so no MNPH expansion happens here; which 1 fills the
  // second set in sml2.
  if (!HVNCreateIntentSmlMgrs(set->sml, reader, ht, halftone, option, param, cb, clr, mem,
                              multiDuty, false, intents, 0) ||
      !HVNCreateIntentSmlMgrs(set->sml2, reader, ht, halftone, option, param, cb, clr, mem,
                              multiDuty, false, intents, 1)) {
    return nullptr;
  }
  // Order matters: the dither, block-coded and pattern-dither steps read slots that the steps
  // before them filled.
  if (!BuildDither(set, reader, ht, clr, mem, intents)) return nullptr;
  if (!BuildUBEC(set, ht, clr, mem, intents)) return nullptr;
  if (!SetPatternDitherUpper(set, ht, param, clr, mem, intents)) return nullptr;
  return set;
}

HVNESCP2LutColorData* HVNGetLut3DData(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? HVNGetESCP2Lut3DColor(set->lut[intent]) : nullptr;
}

HVNESCP2LutColorData* HVNGetLut4DData(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? HVNGetESCP2Lut4DColor(set->lut[intent]) : nullptr;
}

HVNESCP2LutMNPHData* HVNGetLutMNPHData(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? HVNGetESCP2LutMNPH(set->lut[intent]) : nullptr;
}

HVNESCP2UBECDataMgr* HVNGetUBECDataMgr(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? set->ubec[intent] : nullptr;
}

DWORD* HVNGetLutUserData(const HVNESCP2Data* set) {
  return set == nullptr ? nullptr : set->lutUser;
}

HVNESCP2SmlDataMgr* HVNGetSmlDataMgr(const HVNESCP2Data* set, std::int32_t intent,
                                     std::int32_t which) {
  if (!IntentOk(set, intent)) return nullptr;
  if (which == 0) return set->sml[intent];
  if (which == 1) return set->sml2[intent];
  return nullptr;
}

HVNESCP2DthDataMgr* HVNGetDthDataMgr(const HVNESCP2Data* set, std::int32_t intent) {
  return IntentOk(set, intent) ? set->dth[intent] : nullptr;
}

std::int32_t HVNCheckCoordinationSml(const HVNESCP2Data* set, std::int32_t intent) {
  if (!IntentOk(set, intent)) return 1;
  // With no second SML manager for the intent there is nothing to coordinate, so the answer is 0;
  // a bad intent or a null set gives 1.
  if (set->sml2[intent] == nullptr) return 0;
  return HVNCheckSDMCoordinationSml(set->sml[intent], set->sml2[intent]) == 0 ? 0 : 1;
}
