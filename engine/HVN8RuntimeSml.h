// Run-time SML object: per intent and halftone colour the dot-size (SML)
// record the binarizer's kernels read, rebuilt from the SML data managers
// when a line asks for another SML selector or rate than the record was last
// built for. It also carries the binarizer's BRS (calibration) hooks, which
// never hold a callback in this engine and so never correct anything.
//
// A rebuilt record holds, per input value (row), the rates the kernels
// compare with the 12-bit dither threshold: for 2-bit output three
// cumulative rates (levels 1, 2, 3), for 1-bit output one. Colours of four
// to six dot kinds are split into two three-level halves: the upper variant
// (halftone code with bit 8) keeps kinds 0-2, the base colour kinds 3 and up.
//
// Call order per job: HVNCreateRuntimeSml, then HVNSetSmlData for intent 0
// and 1 with selector 0 and 1; per line, colour, head and intent:
// HVNPrepareEveryLineSml, HVNCorrectBrs, HVNGetRnrzSmlTable. The rebuild
// runs once per intent and colour for a job whose selector and rate stay the
// same (the cache pair); later lines get the stored record back.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2LutMNPH.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "engine/HVN8MemMgr.h"

inline constexpr std::int32_t HVN_RTSML_COLORS = 12;

// One entry of the nozzle list handed to the BRS step: an output colour code
// and the nozzle number one of its heads prints the line with.
struct HVNBrsNozzle {
  std::int32_t colorCode;
  std::int32_t nozzle;
};

// Selector and rate a record was last rebuilt for; -1, -1 before the first.
struct HVNRuntimeSmlCache {
  std::int32_t selector;
  std::int32_t rate;
};

struct HVNRuntimeSmlObj {
  void* brsFunc;                  // always null: no BRS callback is accepted
  void* brsContext;               // always null
  HVNESCP2SmlDataMgr* mgr[2][2];  // [intent][selector]
  HVNESCP2SmlDataEveryColor record[2][HVN_RTSML_COLORS];       // [intent][halftone index]
  HVNESCP2SmlDataEveryColor alternative[2][HVN_RTSML_COLORS];  // conversion mode 6 source
  HVNRuntimeSmlCache cache[2][HVN_RTSML_COLORS];
};

// Object with no managers, empty records and every cache pair -1, -1; none
// when the allocation fails or `brs` holds a function.
HVNRuntimeSmlObj* HVNCreateRuntimeSml(const _HVN_BRS_FUNC* brs, HVNMemMgr* mem);
// 1 for a missing object or a record whose function is set (nothing
// stored); otherwise the stored callback becomes empty, 0.
std::int32_t HVNSetBrsRuntimeSml(HVNRuntimeSmlObj* obj, const _HVN_BRS_FUNC* brs);
// Binds `mgr` as manager[intent][selector] and gives the intent's record of
// every halftone colour the header and a fresh copy of the rate table of its
// output row (conversion mode 6: the monochrome-photo row, and the ordinary
// row into the alternative record). The intent's cache pairs start again
// from -1, -1 so that the next line rebuilds the fresh copies. 1 for a
// missing object, an intent or selector other than 0 or 1, no halftone
// colours or a failed copy.
std::int32_t HVNSetSmlData(HVNRuntimeSmlObj* obj, HVNESCP2SmlDataMgr* mgr, std::int32_t intent,
                           std::int32_t selector, std::int32_t conversionMode, const HVNClrMgr* clr,
                           HVNMemMgr* mem);
// BRS step of a line: 1 for a missing object or a stored function, else 0.
std::int32_t HVNBrsGetCorrection(const HVNRuntimeSmlObj* obj, std::int32_t count,
                                 const HVNBrsNozzle* list);
// Selects the line's weight tables of manager[intent][selector]: 1 for a
// missing object, an intent or selector other than 0 or 1, or a failing
// manager; else 0.
std::int32_t HVNPrepareEveryLineSml(HVNRuntimeSmlObj* obj, std::int32_t intent,
                                    std::int32_t selector);
// BRS correction of one head: 1 for a missing object, else 0 (nothing to do).
std::int32_t HVNCorrectBrs(const HVNRuntimeSmlObj* obj, std::int32_t colorCode, std::int32_t nozzle,
                           std::int32_t intent, std::int32_t selector);
// The record of the halftone colour `colorCode` for `intent`, rebuilt from
// manager[intent][selector] unless it was last built for the same selector
// and rate: dot kinds reset, corrected rates, rates scaled by rate / 255
// (rounded down) unless the rate is 255, the monochrome-photo merge through
// `lut` (conversion mode 4) or the expansion to 65,535 rows (mode 6), rows
// made cumulative (three or five kinds) and split (four to six kinds). None
// on any failure; a failed rebuild leaves the record part-way changed and
// the cache as it was.
HVNESCP2SmlDataEveryColor* HVNGetRnrzSmlTable(HVNRuntimeSmlObj* obj, std::int32_t colorCode,
                                              std::int32_t intent, std::int32_t selector,
                                              std::int32_t rate, std::int32_t conversionMode,
                                              const HVNESCP2LutMNPHData* lut, const HVNClrMgr* clr);
// The uncorrected record of the colour's output row in the SML data of
// manager[intent][selector]; none for a missing object or data, an intent or
// selector other than 0 or 1, or a code that is not an output colour.
HVNESCP2SmlDataEveryColor* HVNGetRnrzOrgSmlTable(const HVNRuntimeSmlObj* obj,
                                                 std::int32_t colorCode, std::int32_t intent,
                                                 std::int32_t selector, const HVNClrMgr* clr);
