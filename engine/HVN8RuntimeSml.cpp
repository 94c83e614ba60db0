/*
 * Keeps, for intents 0 and 1 and each halftone colour, a dot-rate record built from SML data
 * managers chosen by intent and selector. HVNSetSmlData binds a manager, copies every colour's
 * data into the records (and into alternative records in conversion mode 6), and clears that
 * intent's cache. HVNGetRnrzSmlTable rebuilds one colour's record in a fixed sequence: reset,
 * fetch rates, scale, apply the monochrome-photo step in modes 4 and 6, add rates for 3 or 5 dots,
 * then split. It records the selector and rate so that a repeated request returns the record
 * unchanged. The band-correction entry points take no function.
 */
#include "engine/HVN8RuntimeSml.h"

namespace {

// Both values must be 0 or 1 to index the two-by-two manager and record arrays.
bool PairOk(std::int32_t intent, std::int32_t selector) {
  return (intent == 0 || intent == 1) && (selector == 0 || selector == 1);
}

// Scales every rate of the record's rows by rate / 255, rounded down, in
// unsigned arithmetic (254 turns 100 into 99 and 1 into 0).
void ScaleRates(HVNESCP2SmlDataEveryColor* rec, std::uint32_t rate) {
  // The row count times the dot count is formed in 64 bits, so the element count cannot overflow
  // 32-bit arithmetic.
  const std::int64_t n = std::int64_t{rec->gradationNum} * rec->dotNum;
  for (std::int64_t k = 0; k < n; ++k) {
    rec->rate[k] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(rec->rate[k]) * rate / 255u);
  }
}

// Conversion modes 4 and 6: writes the line's monochrome-photo rates into
// the manager's monochrome-photo row `row` (merged through the LUT in mode
// 4, expanded from the alternative record in mode 6) and copies them into
// `rec`. False on any failure or without monochrome-photo data.
bool MonochromePhotoRates(const HVNESCP2SmlDataMgr* m, HVNESCP2SmlDataEveryColor* rec,
                          const HVNESCP2SmlDataEveryColor* alt, std::int32_t mode,
                          const HVNESCP2LutMNPHData* lut, std::int32_t row, std::int32_t lutNum,
                          std::int32_t lutPos) {
  HVNESCP2SmlData* mnph = HVNGetSDMOrgMNPHSmlTable(m);
  // The row is the output-colour position and must index the manager's monochrome-photo table.
  if (mnph == nullptr || row < 0 || row >= HVN_RTSML_COLORS) return false;
  const std::int32_t r = mode == 4 ? HVNMergeLutInSml(m, rec, lut, row, lutNum, lutPos)
                                   : HVNExpandMNPHDrtSml(m, alt, row);
  // The copy into the manager's row runs only when the merge or expansion answered 0.
  return r == 0 && HVNCopyESCP2SmlDotRate(&mnph->color[row], rec) == 0;
}

}  // namespace

HVNRuntimeSmlObj* HVNCreateRuntimeSml(const _HVN_BRS_FUNC* brs, HVNMemMgr* mem) {
  auto* obj = static_cast<HVNRuntimeSmlObj*>(HVNAllocMem(mem, sizeof(HVNRuntimeSmlObj)));
  // Creation fails when `brs` names a function, because HVNSetBrsRuntimeSml refuses one.
  if (obj == nullptr || HVNSetBrsRuntimeSml(obj, brs) != 0) return nullptr;
  // Selector -1 never matches the 0 or 1 of a request, so the first request of every colour
  // rebuilds its record.
  for (auto& intent : obj->cache) {
    for (HVNRuntimeSmlCache& c : intent) c = {-1, -1};
  }
  return obj;
}

std::int32_t HVNSetBrsRuntimeSml(HVNRuntimeSmlObj* obj, const _HVN_BRS_FUNC* brs) {
  if (obj == nullptr) return 1;
  // Null or a function-less `brs` clears both fields; a function is refused with 1.
  if (brs != nullptr && brs->func != nullptr) return 1;
  obj->brsFunc = nullptr;
  obj->brsContext = nullptr;
  return 0;
}

std::int32_t HVNSetSmlData(HVNRuntimeSmlObj* obj, HVNESCP2SmlDataMgr* mgr, std::int32_t intent,
                           std::int32_t selector, std::int32_t conversionMode, const HVNClrMgr* clr,
                           HVNMemMgr* mem) {
  if (obj == nullptr || !PairOk(intent, selector)) return 1;
  // The manager is stored before the colour-count check, so a call that fails afterwards still
  // changes it.
  obj->mgr[intent][selector] = mgr;
  const std::int32_t n = HVNGetHalftoneColorNum(clr);
  if (n <= 0 || n > HVN_RTSML_COLORS) return 1;
  // Only this intent's cache is cleared; the other intent keeps its entries.
  for (HVNRuntimeSmlCache& c : obj->cache[intent]) c = {-1, -1};
  for (std::int32_t j = 0; j < n; ++j) {
    // Records are indexed by halftone position `j` and filled from output-colour position `o`.
    const std::int32_t o = HVNGetOutputColorOrderByHalftoneIndex(clr, j);
    HVNESCP2SmlDataEveryColor* rec = &obj->record[intent][j];
    // Mode 6 needs both the monochrome-photo copy and an alternative record per colour.
    if (conversionMode == 6) {
      if (HVNCopySDMSmlMNPHDataEveryColor(mgr, rec, o, mem) != 0 ||
          HVNCopySDMSmlDataEveryColor(mgr, &obj->alternative[intent][j], o, mem) != 0) {
        return 1;
      }
    } else if (HVNCopySDMSmlDataEveryColor(mgr, rec, o, mem) != 0) {
      return 1;
    }
  }
  return 0;
}

std::int32_t HVNBrsGetCorrection(const HVNRuntimeSmlObj* obj, std::int32_t /*count*/,
                                 const HVNBrsNozzle* /*list*/) {
  // The count and list are not read: 1 for a null object or a set function, else 0.
  return obj == nullptr || obj->brsFunc != nullptr ? 1 : 0;
}

std::int32_t HVNPrepareEveryLineSml(HVNRuntimeSmlObj* obj, std::int32_t intent,
                                    std::int32_t selector) {
  if (obj == nullptr || !PairOk(intent, selector)) return 1;
  return HVNPrepareEveryLineCorrection(obj->mgr[intent][selector]) != 0 ? 1 : 0;
}

std::int32_t HVNCorrectBrs(const HVNRuntimeSmlObj* obj, std::int32_t /*colorCode*/,
                           std::int32_t /*nozzle*/, std::int32_t /*intent*/,
                           std::int32_t /*selector*/) {
  return obj == nullptr ? 1 : 0;
}

HVNESCP2SmlDataEveryColor* HVNGetRnrzSmlTable(HVNRuntimeSmlObj* obj, std::int32_t colorCode,
                                              std::int32_t intent, std::int32_t selector,
                                              std::int32_t rate, std::int32_t conversionMode,
                                              const HVNESCP2LutMNPHData* lut,
                                              const HVNClrMgr* clr) {
  if (obj == nullptr || !PairOk(intent, selector)) return nullptr;
  // `d` selects the manager's rows by output order, while `e` selects the record by halftone
  // order.
  const std::int32_t d = HVNGetOutputColorOrder(clr, colorCode);
  const std::int32_t e = HVNGetHalftoneColorOrder(clr, colorCode);
  const std::int32_t lutNum = HVNGetLutColorNum(clr);
  const std::int32_t lutPos = HVNGetLutColorOrder(clr, colorCode);
  const std::int32_t upper = HVNIsV6UpperColor(clr, colorCode);
  if (e < 0 || e >= HVN_RTSML_COLORS) return nullptr;
  HVNESCP2SmlDataEveryColor* rec = &obj->record[intent][e];
  HVNESCP2SmlDataEveryColor* alt = &obj->alternative[intent][e];
  HVNESCP2SmlDataMgr* m = obj->mgr[intent][selector];
  HVNRuntimeSmlCache& cache = obj->cache[intent][e];
  // Cache hit: no band function, and the same selector and rate as the last completed rebuild. The
  // conversion mode and LUT are not part of the key.
  if (obj->brsFunc == nullptr && cache.selector == selector && cache.rate == rate) return rec;

  if (HVNResetESCP2SmlMgrDot(m, rec, d) != 0) return nullptr;
  // Mode 6 fetches rates into the alternative record, because the expansion step reads them from
  // there.
  HVNESCP2SmlDataEveryColor* rates = conversionMode == 6 ? alt : rec;
  if (rates->rate == nullptr || HVNGetSDMSmlTable(m, rates->rate, colorCode) != 0) return nullptr;
  if (rate != 255) ScaleRates(rates, static_cast<std::uint32_t>(rate));
  if ((conversionMode == 4 || conversionMode == 6) &&
      !MonochromePhotoRates(m, rec, alt, conversionMode, lut, d, lutNum, lutPos)) {
    return nullptr;
  }
  // Only records with 3 or 5 dots take the added-rate step.
  if ((rec->dotNum == 3 || rec->dotNum == 5) && HVNAddRateESCP2SmlDataEveryColor(rec) != 0) {
    return nullptr;
  }
  if (HVNSplitESCP2SmlDataEveryColor(rec, upper) != 0) return nullptr;
  // The key is stored only after every step has succeeded.
  cache = {selector, rate};
  return rec;
}

HVNESCP2SmlDataEveryColor* HVNGetRnrzOrgSmlTable(const HVNRuntimeSmlObj* obj,
                                                 std::int32_t colorCode, std::int32_t intent,
                                                 std::int32_t selector, const HVNClrMgr* clr) {
  if (obj == nullptr || !PairOk(intent, selector)) return nullptr;
  const std::int32_t o = HVNGetOutputColorOrder(clr, colorCode);
  // Returns the manager's original table row directly; no copy is made and the cache is not used.
  HVNESCP2SmlData* s = HVNGetSDMOrgSmlTable(obj->mgr[intent][selector]);
  if (s == nullptr || o < 0 || o >= HVN_RTSML_COLORS) return nullptr;
  return &s->color[o];
}
