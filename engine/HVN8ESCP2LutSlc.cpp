/*
 * Wraps one LUT as a slice tagged by its type. Creation calls the colour record builder for types
 * 3 and 4, or the monochrome-photo builder for type 17 with settings copied from the option words.
 * Accessors and setters check the tag before touching color or mnph, so a query of the wrong type
 * gives null or a failure code. Deletion dispatches on the same tag and frees the slice only after
 * the record's delete succeeds.
 */
#include "engine/HVN8ESCP2LutSlc.h"

#include "engine/HVN8Api.h"
#include "engine/HVN8ColorAdjust3D.h"
#include "engine/HVN8MemMgr.h"

namespace {

// A null slice counts as not colour.
bool IsColor(const HVNESCP2LutSlc* s) {
  return s != nullptr && (s->type == HVN_LUT_TYPE_3D || s->type == HVN_LUT_TYPE_4D);
}

// The aggregate is filled by position, so this order must follow the field order of
// HVNMnphSettings.
HVNMnphSettings MnphSettingsOf(const _HVN_OPTION_INFO& o) {
  return {o.circle_x,        o.circle_y,           o.mono_gamma,
          o.mono_brightness, o.mono_contrast,      o.shadow_tonality,
          o.highlight_tonality, o.max_od,          o.highlight_point};
}

}  // namespace

HVNESCP2LutSlc* HVNCreateESCP2LutSlc(const HVNLutResParser* parser, LONG lutType, LONG gridNum,
                                     LONG /*gridInfoType*/, const _HVN_HALFTONE_INFO* halftone,
                                     const _HVN_OPTION_INFO* option, const char* dutyId,
                                     LONG inkMode, const HVNClrMgr* clr, HVNMemMgr* mgr) {
  if (halftone == nullptr || option == nullptr) return nullptr;
  if (lutType != HVN_LUT_TYPE_3D && lutType != HVN_LUT_TYPE_4D && lutType != HVN_LUT_TYPE_MNPH) {
    return nullptr;
  }
  auto* slc = static_cast<HVNESCP2LutSlc*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutSlc)));
  if (slc == nullptr) return nullptr;
  if (lutType == HVN_LUT_TYPE_MNPH) {
    const HVNMnphSettings settings = MnphSettingsOf(*option);
    // The dimension is fixed at 1, which the monochrome-photo builder requires; it ignores the
    // grid count and document type.
    slc->mnph = HVNCreateESCP2LutMNPHData(parser, 1, gridNum, halftone->docType, &settings, clr, mgr);
    if (slc->mnph == nullptr) return nullptr;
  } else {
    slc->color = HVNCreateESCP2LutColorData(parser, lutType, gridNum, halftone->inkSet,
                                            halftone->docType, option, option->duty, dutyId,
                                            inkMode, clr, mgr);
    if (slc->color == nullptr) return nullptr;
  }
  // The tag is set only after the record exists.
  slc->type = lutType;
  return slc;
}

LONG HVNDeleteESCP2LutSlc(HVNESCP2LutSlc* slc, HVNMemMgr* mgr) {
  if (slc == nullptr) return HVN_ERR_LUTSLC_DELETE_NULL;
  LONG r;
  if (IsColor(slc)) {
    r = HVNDeleteESCP2LutColorData(slc->color, mgr);
  } else if (slc->type == HVN_LUT_TYPE_MNPH) {
    r = HVNDeleteESCP2LutMNPHData(slc->mnph, mgr);
  } else {
    return HVN_ERR_LUTSLC_DELETE_TYPE;
  }
  // A failed record delete leaves the slice allocated and returns that code.
  if (r != 0) return r;
  return HVNFreeMem(mgr, slc);
}

HVNESCP2LutColorData* HVNGetESCP2Lut3DColor(const HVNESCP2LutSlc* slc) {
  return slc != nullptr && slc->type == HVN_LUT_TYPE_3D ? slc->color : nullptr;
}
HVNESCP2LutColorData* HVNGetESCP2Lut4DColor(const HVNESCP2LutSlc* slc) {
  return slc != nullptr && slc->type == HVN_LUT_TYPE_4D ? slc->color : nullptr;
}
HVNESCP2LutMNPHData* HVNGetESCP2LutMNPH(const HVNESCP2LutSlc* slc) {
  return slc != nullptr && slc->type == HVN_LUT_TYPE_MNPH ? slc->mnph : nullptr;
}

// These read the colour record only, so a monochrome-photo slice gives null.
DWORD* HVNGetESCP2LutDbgEncTable(const HVNESCP2LutSlc* slc) {
  return IsColor(slc) && slc->color != nullptr ? slc->color->encode : nullptr;
}
DWORD* HVNGetESCP2LutDbgDecTable(const HVNESCP2LutSlc* slc) {
  return IsColor(slc) && slc->color != nullptr ? slc->color->decode : nullptr;
}
LONG* HVNGetESCP2LutGridPosTable(const HVNESCP2LutSlc* slc) {
  return IsColor(slc) && slc->color != nullptr ? slc->color->srcGridIndex : nullptr;
}

HVNESCP2LutSlc* HVNCreateESCP2LutSlcOnlyDbg(const HVNLutResParser* parser, LONG convMode,
                                            const _HVN_HALFTONE_INFO* halftone, HVNMemMgr* mgr) {
  // Other conversion modes are rejected before anything is allocated.
  if (halftone == nullptr || (convMode != 1 && convMode != 2 && convMode != 5)) return nullptr;
  auto* slc = static_cast<HVNESCP2LutSlc*>(HVNAllocMem(mgr, sizeof(HVNESCP2LutSlc)));
  if (slc == nullptr) return nullptr;
  slc->color = HVNCreateESCP2LutColorDataOnlyDbg(parser, halftone->inkSet, mgr);
  if (slc->color == nullptr) return nullptr;
  // Tag 3 lets the colour accessors and the deletion treat this record as a colour record.
  slc->type = HVN_LUT_TYPE_3D;
  return slc;
}

LONG HVNCheckESCP2LutSlcDutyFactorParam(const LONG* duty, const char* dutyId) {
  return HVNCheckESCP2LutColorDataDutyFactorParam(duty, dutyId);
}

LONG HVNSetESCP2LUTSlcPatternDitherUpperValue(HVNESCP2LutSlc* slc, DWORD value, LONG position) {
  if (!IsColor(slc) || slc->color == nullptr) return 0;
  if (position == -1) return 1;  // a halftone colour that is not a LUT colour
  // The bounds keep the write inside pdUpper's twelve entries.
  if (position < 0 || position >= 12) return 0;
  slc->color->pdUpper[position] = value;
  return 1;
}

LONG HVN8SetESCP2LutSlcCopyAdditionalLUT(HVNESCP2LutSlc* slc, const HVNESCP2LutAdditional* table,
                                         LONG lengthPerInk, const _HVN_OPTION_INFO* option,
                                         const char* dutyId, const HVNClrMgr* clr,
                                         HVNMemMgr* mgr) {
  // The additional pointer is replaced only after a successful copy, so a failed copy leaves the
  // record as it was.
  if (!IsColor(slc) || slc->color == nullptr || option == nullptr) return 1;
  HVNESCP2LutAdditional* copy =
      HVN8SetESCP2LutColorCopyAdditionalLUT(table, lengthPerInk, option->duty, dutyId, clr, mgr);
  if (copy == nullptr) return 1;
  slc->color->additional = copy;
  return 0;
}
