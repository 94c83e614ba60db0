/*
 * Builds and tears down the SML data manager and routes the binarizer's calls to the SML,
 * correction and monochrome-photo data it holds. Creation runs in a fixed order: uncorrected SML
 * data first, then the monochrome-photo form derived from it when the halftone's document type
 * asks for it, then the correction data built from the same SML data and the correction-id inputs,
 * and the manager record last. Most other functions check their pointers and pass the call to one
 * part. HVNCalibPatternDitherUpperValue maps a gradation by comparing corrected totals with
 * uncorrected ones.
 */
#include "engine/HVN8ESCP2SmlMgr.h"

#include <numeric>

HVNESCP2SmlDataMgr* HVNCreateESCP2SmlDataMgr(const HVNSmlMgrSources& sources,
                                             std::int32_t requiredGradations,
                                             std::int32_t lutFlag,
                                             const _HVN_HALFTONE_INFO* halftone,
                                             const HVNSmlMgrBlobs& blobs,
                                             const _HVN_CALLBACK_FUNC* callbacks,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr,
                                             std::int32_t* outCode) {
  std::int32_t ignored = 0;
  // The reference lets every later line write the code even when the caller passed no
  // out-parameter.
  std::int32_t& code = outCode != nullptr ? *outCode : ignored;
  // Preset so that every early return reports 6601; only the no-SML case and success set 0.
  code = HVN_ERR_SMLMGR_NOT_BUILT;
  if (sources.sml == nullptr) {
    code = 0;  // the intent has no such SML
    return nullptr;
  }
  if (requiredGradations == -1 || halftone == nullptr || callbacks == nullptr) return nullptr;
  HVNESCP2SmlData* sml = HVNCreateESCP2SmlData(sources.sml, requiredGradations, clr, mgr);
  if (sml == nullptr) return nullptr;
  HVNESCP2SmlData* mnph = nullptr;
  // The monochrome-photo data is derived from the freshly built SML data, so it is built only
  // after that succeeds.
  if (halftone->docType == HVN_SML_DOC_MNPH) {
    mnph = HVNCreateESCP2SmlMNPHData(sml, lutFlag, clr, mgr);
    if (mnph == nullptr) return nullptr;
  }
  // The correction ids combine the sources' parsers and names, the option blobs, the halftone's
  // ink set and dot mode, and the caller's compare callback.
  const HVNSmlCrctIdSource ids{blobs.printerId,    blobs.printerIdSize, sources.cfg,
                               sources.rate,       sources.microName,   sources.inkSetName,
                               halftone->inkSet,   halftone->dotMode,   callbacks->strncmp};
  HVNESCP2SmlCorrectData* crct =
      HVNCreateESCP2SmlCorrectData(sml, blobs.calib, blobs.calibSize, ids, clr, mgr);
  if (crct == nullptr) return nullptr;
  auto* m = static_cast<HVNESCP2SmlDataMgr*>(HVNAllocMem(mgr, sizeof(HVNESCP2SmlDataMgr)));
  if (m == nullptr) return nullptr;
  m->sml = sml;
  m->crct = crct;
  m->mnph = mnph;
  code = 0;
  return m;
}

std::int32_t HVNDeleteESCP2SmlDataMgr(HVNESCP2SmlDataMgr* m, HVNMemMgr* mgr) {
  if (m == nullptr) return HVN_ERR_SMLMGR_NULL;
  // Every part is deleted even after an earlier failure; first keeps the earliest error.
  std::int32_t first = HVNDeleteESCP2SmlData(m->sml, mgr);
  const std::int32_t crct = HVNDeleteESCP2SmlCorrectData(m->crct, mgr);
  if (first == 0) first = crct;
  if (m->mnph != nullptr) {
    const std::int32_t mnph = HVNDeleteESCP2SmlData(m->mnph, mgr);
    if (first == 0) first = mnph;
  }
  const std::int32_t self = HVNFreeMem(mgr, m);
  // The manager's own free result is reported only when every part was freed without error.
  return first != 0 ? first : self;
}

std::int32_t HVNExecMultyDutyFactor(HVNESCP2SmlDataMgr* m, const std::int32_t* duty) {
  if (m == nullptr || duty == nullptr) return 1;
  // Only the manager and array are checked here; the correction checks the colour count and
  // tables.
  return HVNControlInkWeightESCP2SmlByRate(m->crct, duty);
}

std::int32_t HVNExecBrs(HVNESCP2SmlDataMgr* m, const std::uint32_t* curve, std::int32_t colorCode) {
  if (m == nullptr || curve == nullptr) return 1;
  // Valid once per line, after HVNPrepareEveryLineCorrection has set source J and target L.
  return HVNSetBrsExcutedInkWeight(m->crct, curve, colorCode);
}

std::int32_t HVNGetSDMSmlIndexTable(const HVNESCP2SmlDataMgr* m, std::int32_t* out,
                                    std::int32_t colorCode) {
  if (m == nullptr || out == nullptr) return 1;
  return HVNGetSmlIndexTable(out, m->crct, colorCode);
}

std::int32_t HVNGetSDMSmlTable(const HVNESCP2SmlDataMgr* m, std::int32_t* out,
                               std::int32_t colorCode) {
  if (m == nullptr || out == nullptr) return 1;
  return HVNGetSmlTable(out, m->crct, colorCode);
}

std::int32_t HVNPrepareEveryLineCorrection(HVNESCP2SmlDataMgr* m) {
  if (m == nullptr) return 1;
  // Must run at each line start before HVNExecBrs, or the BRS call returns 1.
  return HVNPrepareFinalWeightTable(m->crct);
}

std::int32_t HVNCopySDMSmlData(const HVNESCP2SmlDataMgr* m, HVNESCP2SmlData* dst,
                               HVNMemMgr* mgr) {
  if (m == nullptr || dst == nullptr) return 1;
  // Copies the uncorrected data, never the corrected weights.
  return HVNCopyESCP2SmlData(m->sml, dst, mgr);
}

std::int32_t HVNCheckSDMCoordinationSml(const HVNESCP2SmlDataMgr* a, const HVNESCP2SmlDataMgr* b) {
  if (a == nullptr || b == nullptr) return 1;
  return HVNCheckCoordinationESCP2Sml(a->sml, b->sml);
}

HVNESCP2SmlData* HVNGetSDMOrgSmlTable(const HVNESCP2SmlDataMgr* m) {
  return m == nullptr ? nullptr : m->sml;
}

HVNESCP2SmlData* HVNGetSDMOrgMNPHSmlTable(const HVNESCP2SmlDataMgr* m) {
  return m == nullptr ? nullptr : m->mnph;
}

std::int32_t HVNMergeLutInSml(const HVNESCP2SmlDataMgr* m, const HVNESCP2SmlDataEveryColor* rec,
                              const HVNESCP2LutMNPHData* lut, std::int32_t row,
                              std::int32_t lutColorNum, std::int32_t lutPosition) {
  if (m == nullptr || rec == nullptr || lut == nullptr) return 1;
  // The callee takes the position before the colour count, the reverse of this function's
  // parameters.
  return HVNGetESCP2SmlMNPHMergeLut(rec, row, lut, lutPosition, lutColorNum, m->mnph);
}

std::int32_t HVNExpandMNPHDrtSml(const HVNESCP2SmlDataMgr* m, const HVNESCP2SmlDataEveryColor* rec,
                                 std::int32_t row) {
  if (m == nullptr || rec == nullptr) return 1;
  // The expansion writes into the monochrome-photo data; a manager without it fails inside the
  // callee.
  return HVNGetESCP2SmlMNPHExpand(rec, row, m->mnph);
}

std::int32_t HVNResetESCP2SmlMgrMNPHSml(const HVNESCP2SmlDataMgr* m,
                                        HVNESCP2SmlDataEveryColor* rec, std::int32_t row) {
  if (m == nullptr || rec == nullptr) return 1;
  return HVNResetESCP2SmlMNPH(rec, row, m->mnph);
}

std::int32_t HVNExpandESCP2SmlMgrMNPHDotRate(HVNESCP2SmlDataMgr* m, const HVNClrMgr* clr,
                                             HVNMemMgr* mgr) {
  // Requires the monochrome-photo data, so only monochrome-photo managers get past this check.
  if (m == nullptr || clr == nullptr || mgr == nullptr || m->sml == nullptr || m->mnph == nullptr) {
    return 1;
  }
  return HVNESCP2SmlMNPHExpandDotRate(m->sml, m->mnph, clr, mgr);
}

std::int32_t HVNCopySDMSmlDataEveryColor(const HVNESCP2SmlDataMgr* m,
                                         HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                         HVNMemMgr* mgr) {
  if (m == nullptr || dst == nullptr || mgr == nullptr) return 1;
  return HVNCopyESCP2SmlDataEveryColor(m->sml, dst, row, mgr);
}

std::int32_t HVNCopySDMSmlMNPHDataEveryColor(const HVNESCP2SmlDataMgr* m,
                                             HVNESCP2SmlDataEveryColor* dst, std::int32_t row,
                                             HVNMemMgr* mgr) {
  if (m == nullptr || dst == nullptr || mgr == nullptr) return 1;
  return HVNCopyESCP2SmlDataEveryColor(m->mnph, dst, row, mgr);
}

std::int32_t HVNResetESCP2SmlMgrDot(const HVNESCP2SmlDataMgr* m, HVNESCP2SmlDataEveryColor* dst,
                                    std::int32_t row) {
  if (m == nullptr || dst == nullptr) return 1;
  return HVNResetESCP2SmlDot(m->sml, dst, row);
}

std::int32_t HVN8CheckESCP2SmlMDFParam(const std::int32_t* duty, const HVNClrMgr* clr) {
  return HVNCheckMDFParam(duty, clr);
}

std::int32_t HVNCalibPatternDitherUpperValue(const HVNESCP2SmlDataMgr* m, std::int32_t upper,
                                             std::int32_t row, std::int32_t colorCode,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr) {
  (void)clr;  // the correction data carries its own colour manager
  if (m == nullptr || mgr == nullptr) return -1;
  HVNESCP2SmlDataEveryColor plain{};
  HVNESCP2SmlDataEveryColor corrected{};
  // Both copies take the same uncorrected row; corrected then has its rates overwritten by the
  // correction's rates for colorCode.
  if (HVNCopyESCP2SmlDataEveryColor(m->sml, &plain, row, mgr) != 0 ||
      HVNCopyESCP2SmlDataEveryColor(m->sml, &corrected, row, mgr) != 0 ||
      HVNGetSmlTable(corrected.rate, m->crct, colorCode) != 0) {
    return -1;
  }
  const std::int32_t n = plain.gradationNum;
  const std::int32_t dots = plain.dotNum;
  // upper is checked only after the copies have given the row's gradation count.
  if (upper < 0 || upper >= n) return -1;
  // Sums one gradation's dot-kind rates in 64 bits.
  const auto total = [dots](const std::int32_t* r, std::int32_t g) {
    return std::accumulate(r + g * dots, r + (g + 1) * dots, std::int64_t{0});
  };
  const std::int64_t target = total(plain.rate, upper);
  std::int64_t before = 0;  // T(-1)
  // Walks the corrected totals upward and stops at the first one that meets or passes the target.
  for (std::int32_t g = 0; g < n; ++g) {
    const std::int64_t t = total(corrected.rate, g);
    if (t == target) return g;
    if (t > target) {
      // Nearest gradation, a tie going up; gradation -1 stands for none.
      const std::int32_t pick = t - target > target - before ? g - 1 : g;
      // At g = 0 the previous total is 0, so a first corrected total above twice the target gives
      // -1, which is clamped to 0.
      return pick < 0 ? 0 : pick;
    }
    before = t;
  }
  // Every corrected total fell below the target, so the top gradation is the answer.
  return n - 1;
}

#include "engine/HVN8ResReadCtrl.h"

HVNESCP2SmlDataMgr* HVNCreateESCP2SmlDataMgr(const HVNResReadController* reader,
                                             std::int32_t intent, std::int32_t which,
                                             std::int32_t requiredGradations,
                                             std::int32_t lutFlag,
                                             const _HVN_HALFTONE_INFO* halftone,
                                             const std::uint8_t* calib,
                                             const std::uint8_t* printerId,
                                             const _HVN_CALLBACK_FUNC* callbacks,
                                             const HVNClrMgr* clr, HVNMemMgr* mgr,
                                             std::int32_t* outCode) {
  // Every source is looked up per intent; which selects only the SML parser.
  const HVNSmlMgrSources sources{HVNGetSmlParser(reader, intent, which),
                                 HVNGetCfgRateParser(reader, intent),
                                 HVNGetRateParser(reader, intent), HVNGetMicroStr(reader, intent),
                                 HVNGetInkSetStr(reader, intent)};
  // The blob sizes are read from the blobs themselves.
  const HVNSmlMgrBlobs blobs{calib, HVNGetCalibTableSize(calib), printerId,
                             HVNGetPrinterIdSize(printerId)};
  return HVNCreateESCP2SmlDataMgr(sources, requiredGradations, lutFlag, halftone, blobs,
                                  callbacks, clr, mgr, outCode);
}
