// LUT slice: the LUT of one intent (LUT class) in the form the conversion
// needs, a 3D or 4D colour record or a monochrome-photo record, tagged by
// its type.
#pragma once

#include "core/win_def.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8ESCP2LutMNPH.h"

struct HVNLutResParser;
struct HVNClrMgr;
struct HVNMemMgr;
struct _HVN_HALFTONE_INFO;
struct _HVN_OPTION_INFO;

inline constexpr LONG HVN_LUT_TYPE_3D = 3;
inline constexpr LONG HVN_LUT_TYPE_4D = 4;
inline constexpr LONG HVN_LUT_TYPE_MNPH = 17;

inline constexpr LONG HVN_ERR_LUTSLC_DELETE_NULL = 6201;
inline constexpr LONG HVN_ERR_LUTSLC_DELETE_TYPE = 6202;

struct HVNESCP2LutSlc {
  HVNESCP2LutColorData* color;  // types 3 and 4
  HVNESCP2LutMNPHData* mnph;    // type 17
  LONG type;
};

// Builds the slice of lutType 3, 4 (colour record) or 17 (monochrome photo)
// at gridNum points. The grid-information type is not used. inkMode is
// option word 31 for the first intent, 33 for the second. Null for another
// type or a failed build.
HVNESCP2LutSlc* HVNCreateESCP2LutSlc(const HVNLutResParser* parser, LONG lutType, LONG gridNum,
                                     LONG gridInfoType, const _HVN_HALFTONE_INFO* halftone,
                                     const _HVN_OPTION_INFO* option, const char* dutyId,
                                     LONG inkMode, const HVNClrMgr* clr, HVNMemMgr* mgr);
// 6201 null, 6202 unknown type; else the record's delete result, and when
// that is 0, the result of freeing the slice.
LONG HVNDeleteESCP2LutSlc(HVNESCP2LutSlc* slc, HVNMemMgr* mgr);

// The record of the slice's own type, else null.
HVNESCP2LutColorData* HVNGetESCP2Lut3DColor(const HVNESCP2LutSlc* slc);
HVNESCP2LutColorData* HVNGetESCP2Lut4DColor(const HVNESCP2LutSlc* slc);
HVNESCP2LutMNPHData* HVNGetESCP2LutMNPH(const HVNESCP2LutSlc* slc);
// Encode table, decode table and source grid index of a colour slice; null
// for a null or monochrome-photo slice.
DWORD* HVNGetESCP2LutDbgEncTable(const HVNESCP2LutSlc* slc);
DWORD* HVNGetESCP2LutDbgDecTable(const HVNESCP2LutSlc* slc);
LONG* HVNGetESCP2LutGridPosTable(const HVNESCP2LutSlc* slc);

// Slice of type 3 whose record holds only the double-gamma tables; for
// conversion modes 1, 2 and 5 only, else null.
HVNESCP2LutSlc* HVNCreateESCP2LutSlcOnlyDbg(const HVNLutResParser* parser, LONG convMode,
                                            const _HVN_HALFTONE_INFO* halftone, HVNMemMgr* mgr);
// 0 valid duty-factor block, 1 absent or malformed, 2 factor out of range.
LONG HVNCheckESCP2LutSlcDutyFactorParam(const LONG* duty, const char* dutyId);
// Writes the pattern-dither upper value of a LUT position (0..11) into a
// colour slice's record: 1. Position -1 (a colour without a LUT position)
// writes nothing and answers 1; any other position outside 0..11, a null
// slice or a monochrome-photo slice answers 0.
LONG HVNSetESCP2LUTSlcPatternDitherUpperValue(HVNESCP2LutSlc* slc, DWORD value, LONG position);
// Attaches a duty-scaled copy of an additional LUT to a colour slice: 0; 1
// for a null slice, a monochrome-photo slice (no room for it) or a failed
// copy.
LONG HVN8SetESCP2LutSlcCopyAdditionalLUT(HVNESCP2LutSlc* slc, const HVNESCP2LutAdditional* table,
                                         LONG lengthPerInk, const _HVN_OPTION_INFO* option,
                                         const char* dutyId, const HVNClrMgr* clr,
                                         HVNMemMgr* mgr);
