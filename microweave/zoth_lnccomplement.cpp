// Missing-nozzle complement front: owns the common state and the three
// methods, switches them, builds their work areas and runs the search for
// complement rasters over the coming passes.
#include "microweave/zoth_lnccomplement.h"

// Builds the front record, then the common state and the three method records in that order. The
// first failing step's code is returned and later records are not made, so the caller releases the
// partly built front with LNC_Free.
int LNC_Allocate(LNC_WORK** out, const ZOTH_CALLBACKS* callbacks) {
  if (callbacks == nullptr) return LNC_ERR_RECORD;
  if (ZothCreateModule(out, callbacks, LNC_ERR_RECORD) != 0) return LNC_ERR_RECORD;
  LNC_WORK* w = *out;
  int rc = CCMN_Allocate(&w->common, callbacks);
  if (rc == 0) rc = CMS_Allocate(&w->cms, callbacks);
  if (rc == 0) rc = NHC_Allocate(&w->nhc, callbacks);
  if (rc == 0) rc = PMC_Allocate(&w->pmc, callbacks);
  return rc;
}

// Releases the common state and the three method records before the front itself. All of them are
// released with the callbacks passed in here.
void LNC_Free(LNC_WORK** work, const ZOTH_CALLBACKS* callbacks) {
  if (work == nullptr || *work == nullptr) return;
  LNC_WORK* w = *work;
  CCMN_Free(&w->common, callbacks);
  CMS_Free(&w->cms, callbacks);
  NHC_Free(&w->nhc, callbacks);
  PMC_Free(&w->pmc, callbacks);
  w->callbacks = nullptr;
  ZothRelease(callbacks, *work);
}

// Each method bit switches its own method, and the front and common state are on when any of the
// three bits is set. For example, bits 2|8 turn on pass-mask and selector, leave neighbour off and
// turn the front on. LNC_METHOD_FRONT alone (1) turns everything off.
void LNC_SetOnOff(int bits, LNC_WORK* w) {
  CMS_SetOnOff((bits & LNC_METHOD_CMS) != 0 ? 1 : 0, w->cms);
  NHC_SetOnOff((bits & LNC_METHOD_NHC) != 0 ? 1 : 0, w->nhc);
  PMC_SetOnOff((bits & LNC_METHOD_PMC) != 0 ? 1 : 0, w->pmc);
  const std::uint8_t any = (bits & (LNC_METHOD_CMS | LNC_METHOD_NHC | LNC_METHOD_PMC)) != 0 ? 1 : 0;
  w->onOff = any;
  CCMN_SetOnOff(any, w->common);
}

// `kind` is a single method bit, not a mask: a combination such as 6 falls to the default and
// answers 0.
int LNC_GetOnOff(int kind, const LNC_WORK* w) {
  switch (kind) {
    case LNC_METHOD_FRONT:
      return w->onOff;
    case LNC_METHOD_PMC:
      return PMC_GetOnOff(w->pmc);
    case LNC_METHOD_NHC:
      return NHC_GetOnOff(w->nhc);
    case LNC_METHOD_CMS:
      return CMS_GetOnOff(w->cms);
    default:
      return 0;
  }
}

int LNC_SetLossNozzleMax(std::int32_t max, LNC_WORK* w) {
  // Values outside 0..0x7FFF are refused before the narrowing to int16, so 0x8000 cannot become a
  // negative maximum.
  if (max < 0 || max >= 0x8000) return CCMN_ERR_NEGATIVE_MAX;
  return CCMN_SetLossNozzleMax(static_cast<std::int16_t>(max), w->common);
}

int LNC_InitWorkArea(LNC_WORK* w, std::int16_t inkCount, std::int16_t headCount, std::int16_t linesPerHead,
                     const CCMN_INK_LAYOUT* layout, std::uint8_t splitOn, const CCMN_SPLIT_TABLE* split,
                     const PMM_POLMaskInfo* polMaskSet, const RSC_POLMaskKind* polMaskKinds) {
  int rc = 0;
  // The common area is built only with the front on, and it comes first because pass-mask and
  // neighbour build their areas from it.
  if (w->onOff != 0) {
    rc = CCMN_InitWorkArea(w->common, inkCount, headCount, linesPerHead, layout, splitOn, split, polMaskSet,
                           polMaskKinds);
    if (rc != 0) return rc;
  }
  if (CMS_GetOnOff(w->cms) != 0 && (rc = CMS_InitWorkArea(w->cms)) != 0) return rc;
  if (PMC_GetOnOff(w->pmc) != 0 && (rc = PMC_InitWorkArea(w->pmc, w->common)) != 0) return rc;
  if (NHC_GetOnOff(w->nhc) != 0 && (rc = NHC_InitWorkArea(w->nhc, w->common)) != 0) return rc;
  return 0;
}

void LNC_ExitWorkArea(LNC_WORK* w) {
  if (w == nullptr) return;
  // Released in the reverse of build order. The common area goes last because the pass-mask
  // release still reads it.
  if (PMC_GetOnOff(w->pmc) != 0) PMC_ExitWorkArea(w->pmc, w->common);
  if (NHC_GetOnOff(w->nhc) != 0) NHC_ExitWorkArea(w->nhc);
  if (CMS_GetOnOff(w->cms) != 0) CMS_ExitWorkArea(w->cms);
  if (w->onOff != 0) CCMN_ExitWorkArea(w->common);
}

int LNC_Proc(LNC_WORK* w, const LNC_RESOURCE_AREA* area, const CCMN_ENGINE* e) {
  CCMN_WORK* c = w->common;
  // With no lost nozzles there is nothing to search, and the search areas and complement raster
  // records are left untouched.
  if (CCMN_GetLossNozzleNumTotal(c) == 0) return 0;
  for (int i = 0; i < c->inkCount; ++i) {
    // Each ink is searched from its base raster up to the engine's last nozzle position for that
    // ink.
    CCMN_SetSearchArea(c, i, CCMN_GetBaseRaster(c, i), e->nozzleEndPosition(e->context, i));
  }
  CCMN_ResetComplateRasterInfo(c);
  const bool cmsOn = CMS_GetOnOff(w->cms) != 0;
  // Passes are opened one by one until the engine reports done. The pass limit is checked only
  // after the done test, so a search that ends exactly at complementPassMax still succeeds.
  for (std::int32_t p = 0;; ++p) {
    CCMN_SEARCH_PASS pass{};
    int rc = CCMN_OpenSearchPass(c, e, p, &pass);
    if (rc != 0) return rc;
    if (pass.done) break;
    const std::int32_t vPos = pass.vPos;
    const std::int16_t passTag = pass.passTag;
    if (p >= c->complementPassMax) return LNC_ERR_SEARCH;
    CCMN_SetVirtualHeadPos(c, p, vPos);
    CCMN_CollectHeadInfo(e, c);
    for (int f = 0; f < c->inkCount; ++f) {
      std::int32_t start = 0;
      std::int32_t end = 0;
      CCMN_GetSearchArea(c, f, &start, &end);
      for (int k = 0; k < CCMN_GetLossNozzleNum(c, f); ++k) {
        CCMN_LOSS_NOZZLE& n = c->lossNozzles[f][k];
        // This is the raster the lost nozzle prints in this pass, summed in 64 bits before the
        // range test. Example: ink offset -4, virtual offset 30 and vPos 100 give 126, which is
        // kept only if it lies in [start, end] and not before the nozzle's start raster.
        const std::int64_t r = static_cast<std::int64_t>(e->offsetNozzle(e->context, f)) + n.virtualOffset + vPos;
        if (r < start || r > end || r < n.startRaster) continue;
        std::uint8_t onGrid = 0;
        std::int16_t v = 0;
        rc = CCMN_CalcVirtualNozzleNo(e, f, static_cast<std::int32_t>(r), vPos, &onGrid, &v);
        if (rc != 0) return rc;
        CCMN_HEAD_INFO h{};
        CCMN_GetHeadInfo(c, f, n.head, &h);
        // A head whose used range is 0..0 has no nozzles in use in this pass.
        if (h.usedFirst == 0 && h.usedEnd == 0) continue;
        // d is the nozzle's place within the head and must fall in [usedFirst, usedEnd). The
        // head's halftone index list starts at usedFirst, so d == usedFirst reads htIndex[0].
        const int d = v - h.start;
        if (d < h.usedFirst || d >= h.usedEnd) continue;
        n.stackNo = h.htIndex != nullptr ? static_cast<std::uint8_t>(h.htIndex[d - h.usedFirst]) : 0;
        // The selector runs only when the record call grew the ink's complement count, and then on
        // the newest entry (after - 1). A call that adds no entry skips it.
        const std::uint16_t before = CCMN_GetComplateRasterNum(c, f);
        rc = CCMN_SetComplateRasterInfo(f, k, static_cast<std::int32_t>(r), passTag, 0, c);
        if (rc != 0) return rc;
        const std::uint16_t after = CCMN_GetComplateRasterNum(c, f);
        if (cmsOn && after > before) {
          rc = CMS_Proc(w->cms, area != nullptr ? area->cmsData : nullptr, c, e, f, after - 1, n.head, d);
          if (rc != 0) return rc;
        }
      }
    }
  }
  // After the search, the neighbour list is built before the pass masks, and both are told whether
  // the selector is on.
  const std::uint8_t cmsByte = CMS_GetOnOff(w->cms);
  if (NHC_GetOnOff(w->nhc) != 0) {
    const int rc = NHC_Proc(w->nhc, c, cmsByte);
    if (rc != 0) return rc;
  }
  if (PMC_GetOnOff(w->pmc) != 0) {
    // Without a resource area the pass-mask method is given null data.
    return PMC_Proc(w->pmc, area != nullptr ? area->pmcData : nullptr, c, e, cmsByte);
  }
  return 0;
}

int LNC_UpdateLossNozzleInfo(LNC_WORK* w, const CCMN_ENGINE* e) { return CCMN_UpdateLossNozzleInfo(w->common, e); }

int LNC_Next(LNC_WORK* w, const CCMN_ENGINE* e) {
  CCMN_WORK* c = w->common;
  if (PMC_GetOnOff(w->pmc) != 0) PMC_Next(w->pmc, c);
  for (int i = 0; i < c->inkCount; ++i) {
    const std::int32_t end = e->nozzleEndPosition(e->context, i);
    // The base raster moves to one past the ink's last nozzle position only once that position has
    // reached it, and an end of 0 sets 0. Example: base 100 with end 140 gives 141, while end 90
    // leaves 100.
    if (end >= CCMN_GetBaseRaster(c, i)) CCMN_SetBaseRaster(c, i, end == 0 ? 0 : end + 1);
  }
  return 0;
}

// Mask forwards: only with the pass-mask complement on.

int LNC_SetMaskIndex(LNC_WORK* w, int index) {
  if (PMC_GetOnOff(w->pmc) != 0) PMC_SetMaskIndex(w->pmc, index);
  return 0;
}

int LNC_GetMaskIndex(const LNC_WORK* w) { return PMC_GetOnOff(w->pmc) != 0 ? PMC_GetMaskIndex(w->pmc) : 0; }

int LNC_UpdatePassMaskInfo(LNC_WORK* w, const CCMN_ENGINE* e, int ink, int head, int nozzleCount,
                           std::uint8_t code, std::uint8_t* maskInfo, std::int32_t* maskValues) {
  if (PMC_GetOnOff(w->pmc) == 0) return 0;
  return PMC_UpdatePassMaskInfo(w->pmc, w->common, e, ink, head, nozzleCount, code, maskInfo, maskValues);
}

int LNC_GetPOLMaskTable(LNC_WORK* w, const LNC_RESOURCE_AREA* area, std::int32_t* total, std::int32_t* columns,
                        std::int32_t* rows, const std::uint8_t** table) {
  if (PMC_GetOnOff(w->pmc) == 0) return 0;
  // With pass-mask on, a missing table is an error. With it off the call returns 0 without
  // touching the outputs.
  if (area == nullptr || area->pmcData == nullptr) return PMC_ERR_TABLE;
  PMC_GetPOLMaskTable(area->pmcData, total, columns, rows, table);
  return 0;
}

int LNC_ResetPassComplateInfo(LNC_WORK* w) {
  if (PMC_GetOnOff(w->pmc) != 0) PMC_ResetPassComplateInfo(w->pmc, w->common);
  return 0;
}

int LNC_IsSkipOlMaskProc(LNC_WORK* w, const CCMN_ENGINE* e, int ink, int head, int nozzle, std::uint8_t code) {
  if (PMC_GetOnOff(w->pmc) == 0) return 0;
  return PMC_IsSkipOlMaskProc(w->pmc, w->common, e, ink, head, nozzle, code);
}
