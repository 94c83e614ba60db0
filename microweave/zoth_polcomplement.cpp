// Pass-mask complement: reprints a lost nozzle's raster by changing the
// overlap masks of the other passes that print the same raster.
//
// The walk over the coming passes records, per complement raster and pass
// index, whether the printing nozzle is lost, whether the raster lies in a
// head overlap and whether the overlap partner is lost, with the printing
// nozzle's layered-halftone layer. From these loss patterns and the mask
// tables of the model complement data each pass gets, per virtual nozzle, a
// mask value for the printing nozzle and one for its overlap partner, kept in
// a ring of 32 pass slots (slot + k = the pass k passes after the current).
#include "microweave/zoth_lnccomplement.h"

namespace {

// Number of pass slots in the ring; every slot index wraps modulo this, so an entry stored k
// passes ahead lands in slot (slot + k) % kSlots.
constexpr int kSlots = CCMN_PASS_MAX;
// Bound on halftone layer indices; a layer index at or above it fails with PMC_ERR_LAYER in both
// the walk and the mask step.
constexpr int kLayers = 32;

}  // namespace

// Fails with PMC_ERR_RECORD when no callbacks are given, before anything is created; otherwise
// module creation reports failures with the same code.
int PMC_Allocate(PMC_WORK** out, const ZOTH_CALLBACKS* callbacks) {
  if (callbacks == nullptr) return PMC_ERR_RECORD;
  return ZothCreateModule(out, callbacks, PMC_ERR_RECORD);
}

// Releases only the work record itself. The ring arrays are released by PMC_ExitWorkArea, which
// reads w->callbacks, so it has to run before this call clears them.
void PMC_Free(PMC_WORK** work, const ZOTH_CALLBACKS* callbacks) {
  if (work == nullptr || *work == nullptr) return;
  (*work)->callbacks = nullptr;
  ZothRelease(callbacks, *work);
}

// The on/off byte decides whether PMC_InitWorkArea builds the ring at all.
void PMC_SetOnOff(std::uint8_t value, PMC_WORK* w) { w->onOff = value; }
std::uint8_t PMC_GetOnOff(const PMC_WORK* w) { return w->onOff; }
// Only the low three bits are kept (0 to 7), so that maskIndex * 32 still fits in a byte above the
// five low bits that PMC_UpdatePassMaskInfo preserves.
void PMC_SetMaskIndex(PMC_WORK* w, int index) { w->maskIndex = static_cast<std::uint8_t>(index & 7); }
int PMC_GetMaskIndex(const PMC_WORK* w) { return w->maskIndex; }

// When the switch is off, this returns 0 without allocating anything, so SlotsReady stays false
// and every later store, update or skip query does nothing. A negative ink count from the common
// work is treated as zero.
int PMC_InitWorkArea(PMC_WORK* w, const CCMN_WORK* common) {
  if (w == nullptr) return PMC_ERR_NO_WORK;
  if (w->onOff == 0) return 0;
  const ZOTH_CALLBACKS* cb = w->callbacks;
  const int inks = common->inkCount > 0 ? common->inkCount : 0;
  w->inkCount = static_cast<std::int16_t>(inks);
  // Each slot holds up to lossNozzleMaxPerInk x kSlots entries per ink, which is the most
  // PMC_SetPassComplateInfo will store before it drops entries.
  w->capacity = static_cast<std::int32_t>(common->lossNozzleMaxPerInk) * kSlots;
  w->passCounts = ZothAllocArray<std::int16_t*>(cb, kSlots);
  w->passEntries = ZothAllocArray<PMC_PASS_ENTRY**>(cb, kSlots);
  if (w->passCounts == nullptr || w->passEntries == nullptr) return PMC_ERR_WORK_MEMORY;
  // Builds, for each slot, a count array and an entry-list array indexed by ink, plus one entry
  // list of `capacity` entries for each ink.
  for (int s = 0; s < kSlots; ++s) {
    w->passCounts[s] = ZothAllocArray<std::int16_t>(cb, static_cast<std::size_t>(inks));
    w->passEntries[s] = ZothAllocArray<PMC_PASS_ENTRY*>(cb, static_cast<std::size_t>(inks));
    if (w->passCounts[s] == nullptr || w->passEntries[s] == nullptr) return PMC_ERR_WORK_MEMORY;
    for (int i = 0; i < inks; ++i) {
      w->passEntries[s][i] = ZothAllocArray<PMC_PASS_ENTRY>(cb, static_cast<std::size_t>(w->capacity));
      if (w->passEntries[s][i] == nullptr) return PMC_ERR_WORK_MEMORY;
    }
  }
  return 0;
}

// Frees in reverse order of allocation. It also zeroes inkCount, so SlotsReady fails for every ink
// afterwards and PMC_ResetPassComplateInfo and PMC_Next stop touching the counts.
void PMC_ExitWorkArea(PMC_WORK* w, const CCMN_WORK*) {
  if (w == nullptr) return;
  const ZOTH_CALLBACKS* cb = w->callbacks;
  for (int s = 0; s < kSlots; ++s) {
    if (w->passEntries != nullptr && w->passEntries[s] != nullptr) {
      for (int i = 0; i < w->inkCount; ++i) ZothRelease(cb, w->passEntries[s][i]);
      ZothRelease(cb, w->passEntries[s]);
    }
    if (w->passCounts != nullptr) ZothRelease(cb, w->passCounts[s]);
  }
  ZothRelease(cb, w->passEntries);
  ZothRelease(cb, w->passCounts);
  w->inkCount = 0;
  w->capacity = 0;
}

namespace {

// Guards every slot access: false before initialisation, after exit, or for an ink outside [0,
// inkCount).
bool SlotsReady(const PMC_WORK* w, int ink) {
  return w->passCounts != nullptr && w->passEntries != nullptr && ink >= 0 && ink < w->inkCount;
}

// Mask gradation of nozzle v on head entry h: 1 when it is 0.
int GradeIsZero(const CCMN_WORK* c, const CCMN_ENGINE* e, int ink, const CCMN_HEAD_INFO& h, int v, int* out) {
  // The nozzle index on the head is v - h.start. The caller uses *out in place of a loss flag, so
  // a zero gradation is handled like a lost nozzle. A nonzero rc from the gradation lookup is
  // passed back, and the caller stops on it.
  if (c->polMaskSet == nullptr || c->polMaskKinds == nullptr) return PMM_ERR_BAD_DATA;
  std::uint8_t mark = 0;
  std::uint8_t grade = 0;
  const int rc = PMM_GetPOLMaskGrad(&e->schedule, c->polMaskSet, c->polMaskKinds, ink, h.head, v - h.start,
                                    &mark, &grade);
  *out = grade == 0 ? 1 : 0;
  return rc;
}

// One mask table: values and their count.
struct Table {
  // Row-major table: entry (pattern, u) sits at pattern * n + u, and `size` is what that index is
  // checked against.
  const std::int16_t* values = nullptr;
  int size = 0;
};

// Table `index` of one group of a mask set; 954 when it is not there.
int PickTable(const PMC_MASK_SET& set, int group, int index, Table* out) {
  // Group 1 selects the first set of tables; any other group selects the second. The size is the
  // product of that group's two dimensions.
  const int count = group == 1 ? set.count1 : set.count2;
  std::int16_t* const* tables = group == 1 ? set.tables1 : set.tables2;
  const int size = group == 1 ? set.dimA1 * set.dimB1 : set.dimA2 * set.dimB2;
  if (index < 0 || index >= count || tables == nullptr || tables[index] == nullptr || size <= 0)
    return PMC_ERR_TABLE;
  out->values = tables[index];
  out->size = size;
  return 0;
}

// Per-entry figures of one complement raster (steps 1 to 4).
struct Layers {
  // Per layer: lostCount counts visited passes that count as lost, passCount counts visited
  // passes, pattern keeps one bit per pass (newest in the lowest bit, eight bits kept), and level
  // is -1 when every pass is lost, 0 when there is no table, otherwise table index + 1.
  int lostCount[kLayers] = {};
  int passCount[kLayers] = {};
  int pattern[kLayers] = {};
  int level[kLayers] = {};
  Table table[kLayers];
};

// Steps: gather each visited pass slot into its layer, grade the layers, move a leftover carry to
// the first surviving layer, then pick one mask table per graded layer.
int BuildLayers(const PMC_RESOURCE* rsc, CCMN_WORK* c, int f, int j, Layers* s) {
  for (int q = 0; q < kSlots; ++q) {
    std::uint8_t lost = 0, partner = 0, visited = 0, overlap = 0;
    CCMN_GetLossPattern(c, f, j, q, &lost, &partner, &visited, &overlap);
    if (visited == 0) continue;
    const int L = CCMN_GetComplateStackNo(c, f, j, q);
    if (L >= kLayers) return PMC_ERR_LAYER;
    // Inside a head overlap, the raster counts as lost only when both the printing nozzle and its
    // partner are lost.
    const int v = overlap != 0 ? (lost & partner) : lost;
    s->lostCount[L] += v;
    // Example: losses 1, 0, 1 over three passes give ((0*2+1)*2+0)*2+1 = 5.
    s->pattern[L] = (s->pattern[L] * 2 + v) & 0xFF;
    s->passCount[L] += 1;
    // The running count is stored per layer, so the value left after the loop is the layer's total
    // pass count, which PMC_SetPMCInfo reads back as n.
    CCMN_SetComplateStackPassNum(c, f, j, L, static_cast<std::uint8_t>(s->passCount[L]));
  }
  // k counts fully lost layers whose share moves on, only when carryFlag is set. Example: layer 0
  // fully lost and layer 1 partly lost, with the flag set: layer 0 gets -1 and k = 1, then layer 1
  // gets level 2. Without the flag, layer 1 gets level 1.
  int k = 0;
  for (int L = 0; L < kLayers; ++L) {
    if (s->passCount[L] == 0) continue;
    if (s->lostCount[L] == s->passCount[L]) {
      s->level[L] = -1;
      if (rsc->carryFlag != 0) ++k;
    } else if (s->lostCount[L] == 0 && k == 0) {
      s->level[L] = 0;
    } else {
      s->level[L] = k + 1;
      k = 0;
    }
  }
  // A carry still left after the last layer goes back to the first layer that has passes and is
  // not fully lost. A level of 0 becomes k + 1; any other level grows by k.
  if (k > 0) {
    int L = 0;
    while (L < kLayers && (s->passCount[L] == 0 || s->level[L] == -1)) ++L;
    if (L == kLayers) return 0;  // every layer lost: no tables at all
    s->level[L] = s->level[L] == 0 ? k + 1 : s->level[L] + k;
  }
  for (int L = 0; L < kLayers; ++L) {
    const int n = s->passCount[L];
    // Layers with no passes, no table or a level above their pass count are skipped. The mask set
    // is chosen by pass count, so n passes use maskSets[n - 1].
    if (n == 0 || s->level[L] == 0 || s->level[L] > n) continue;
    if (n > rsc->maskSetCount || rsc->maskSets == nullptr) return PMC_ERR_TABLE;
    const PMC_MASK_SET& set = rsc->maskSets[n - 1];
    int rc = 0;
    // A fully lost layer always takes table 0 of group 1. Any other layer takes table level - 1
    // from the group named by its PMC kind, which must be 1 or 2.
    if (s->level[L] == -1) {
      rc = PickTable(set, 1, 0, &s->table[L]);
    } else {
      const int kind = CCMN_GetComplatePMCKind(c, f, j, L);
      if (kind != 1 && kind != 2) return PMC_ERR_TABLE;
      rc = PickTable(set, kind, s->level[L] - 1, &s->table[L]);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

// Walks passes p = 0, 1, … until the search reports done, then hands over to PMC_SetPMCInfo. For
// each ink and complement raster it records, per pass, the loss flags and the layer the printing
// nozzle belongs to.
int PMC_Proc(PMC_WORK* w, const PMC_RESOURCE* rsc, CCMN_WORK* c, const CCMN_ENGINE* e, std::uint8_t cmsOn) {
  if (rsc == nullptr) return PMC_ERR_TABLE;
  for (std::int32_t p = 0;; ++p) {
    CCMN_SEARCH_PASS pass{};
    int rc = CCMN_OpenSearchPass(c, e, p, &pass);
    if (rc != 0) return rc;
    if (pass.done) return PMC_SetPMCInfo(e, w, rsc, c, cmsOn);
    const std::int32_t vPos = pass.vPos;
    const std::int32_t shifted = pass.shifted;
    const std::int16_t passTag = pass.passTag;
    CCMN_CollectHeadInfo(e, c);
    for (int f = 0; f < c->inkCount; ++f) {
      const int off = e->offsetNozzle(e->context, f);
      for (int j = 0; j < CCMN_GetComplateRasterNum(c, f); ++j) {
        if (cmsOn == 1 && CCMN_GetCMSComplateType(c, f, j) != CMS_TYPE_PMC) continue;
        std::int32_t raster = 0;
        std::int16_t tag = 0;
        CCMN_GetComplateRasterPos(c, f, j, &raster, &tag);
        // The pattern is reset on the first pass only, so it builds up over the whole walk.
        if (p == 0) CCMN_ResetLossPattern(c, f, j);
        // The raster is skipped while it lies above this ink's nozzle offset plus the pass's
        // shifted position.
        if (static_cast<std::int64_t>(raster) < static_cast<std::int64_t>(off) + shifted) continue;
        std::uint8_t onGrid = 0;
        std::int16_t v = 0;
        if ((rc = CCMN_CalcVirtualNozzleNo(e, f, raster, vPos, &onGrid, &v)) != 0) return rc;
        if (onGrid == 0) continue;
        std::uint8_t overlap = 0;
        CCMN_HEAD_INFO h{};
        CCMN_HEAD_INFO other{};
        CCMN_GetIncludeHeadInfo(c, v, f, &overlap, &h, &other);
        const int d = v - h.start;
        // The printing range is [usedFirst, usedEnd): usedEnd itself prints
        // nothing in the pass and has no layer index.
        if (h.marks == nullptr || (h.usedFirst == 0 && h.usedEnd == 0) || d < h.usedFirst || d >= h.usedEnd ||
            passTag != tag)
          continue;
        CCMN_REAL_NOZZLE self{};
        CCMN_REAL_NOZZLE partner{};
        if ((rc = CCMN_ConvertRealNozzleInfo(c, e, f, v, &overlap, &self, &partner)) != 0) return rc;
        const int selfLost = CCMN_GetNozzleState(c, f, self.head, self.nozzle, self.colorCode);
        const int partnerLost =
            overlap == 1 ? CCMN_GetNozzleState(c, f, partner.head, partner.nozzle, partner.colorCode) : 0;
        const int layer = h.htIndex != nullptr ? static_cast<std::int8_t>(h.htIndex[d - h.usedFirst]) : 0;
        // The pass index must stay below complementPassMax and the layer must lie in [0, kLayers),
        // because both index per-raster records.
        if (p >= c->complementPassMax || layer < 0 || layer >= kLayers) return PMC_ERR_LAYER;
        // A kind that is already 2 is kept. Otherwise it is looked up in kindTable at
        // headOffsetSize(hs) + v, where hs counts heads back from the last one.
        if (CCMN_GetComplatePMCKind(c, f, j, layer) != 2) {
          const int hs = c->headCount - 1 - e->endHeadNo(e->context, f);
          const auto index = static_cast<std::int16_t>(e->headOffsetSize(e->context, hs) + v);
          if (rsc->kindTable == nullptr || index < 0 || index >= rsc->kindCount) return PMC_ERR_TABLE;
          CCMN_SetComplatePMCKind(c, f, j, layer, static_cast<std::uint8_t>(rsc->kindTable[index]));
        }
        CCMN_UpdateLossPattern(c, f, j, p, overlap, selfLost, partnerLost);
        CCMN_SetComplateStackNo(c, f, j, p, static_cast<std::uint8_t>(layer));
      }
    }
  }
}

// For each complement raster it builds the layer tables, then revisits every pass slot q. It
// rebuilds the head position and the virtual nozzle for that slot and stores the two mask values
// in ring slot q ahead.
int PMC_SetPMCInfo(const CCMN_ENGINE* e, PMC_WORK* w, const PMC_RESOURCE* rsc, CCMN_WORK* c,
                   std::uint8_t cmsOn) {
  // carried is the partner value last set. A later non-overlap pass reuses it as its second value,
  // even when that pass belongs to another raster or ink.
  std::int16_t carried = 0;  // kept across entries and inks
  for (int f = 0; f < c->inkCount; ++f) {
    for (int j = 0; j < CCMN_GetComplateRasterNum(c, f); ++j) {
      if (cmsOn == 1 && CCMN_GetCMSComplateType(c, f, j) != CMS_TYPE_PMC) continue;
      Layers s;
      int rc = BuildLayers(rsc, c, f, j, &s);
      if (rc != 0) return rc;
      std::int32_t raster = 0;
      std::int16_t tag = 0;
      CCMN_GetComplateRasterPos(c, f, j, &raster, &tag);
      int used[kLayers] = {};
      for (int q = 0; q < kSlots; ++q) {
        std::uint8_t lost = 0, partner = 0, visited = 0, overlap = 0;
        CCMN_GetLossPattern(c, f, j, q, &lost, &partner, &visited, &overlap);
        std::uint8_t valid = 0;
        std::int32_t vPos = 0;
        std::int32_t shifted = 0;
        std::int16_t passTag = 0;
        if ((rc = e->headPosAfterPass(e->context, q, &valid, &vPos, &shifted, &passTag)) != 0) return rc;
        CCMN_CollectHeadInfo(e, c);
        if (visited == 0) continue;
        const int L = CCMN_GetComplateStackNo(c, f, j, q);
        if (L >= kLayers) return PMC_ERR_LAYER;
        const int n = CCMN_GetComplateStackPassNum(c, f, j, L);
        std::uint8_t onGrid = 0;
        std::int16_t v = 0;
        rc = CCMN_CalcVirtualNozzleNo(e, f, raster, CCMN_GetVirtualHeadPos(c, q), &onGrid, &v);
        if (rc != 0) return rc;
        if (onGrid == 0) continue;
        // Without a table, only one-sided losses are recorded: the lost side gets 0 and the other
        // side gets -1, which leaves that nozzle's mask unchanged. When both sides or neither side
        // is lost, nothing is stored.
        if (s.table[L].values == nullptr) {
          if (lost == 1 && partner == 0) {
            PMC_SetPassComplateInfo(w, c, q, f, v, 0, -1);
            carried = -1;
          } else if (lost == 0 && partner == 1) {
            PMC_SetPassComplateInfo(w, c, q, f, v, -1, 0);
            carried = 0;
          }
          continue;
        }
        int a1 = lost;
        int a2 = partner;
        // In an overlap with no loss, a nozzle whose mask gradation is 0 is treated as lost on its
        // side.
        if (overlap == 1 && lost == 0 && partner == 0) {
          std::uint8_t inOverlap = 0;
          CCMN_HEAD_INFO self{};
          CCMN_HEAD_INFO other{};
          CCMN_GetIncludeHeadInfo(c, v, f, &inOverlap, &self, &other);
          if ((rc = GradeIsZero(c, e, f, self, v, &a1)) != 0) return rc;
          if (inOverlap == 1 && (rc = GradeIsZero(c, e, f, other, v, &a2)) != 0) return rc;
        }
        const int u = used[L];
        // Example: n = 3 gives mask 7, so pattern 5 is valid. With u = 1 the index is 16. A table
        // value of 4 gives x = 8, which becomes 9 on an even raster and stays 8 on an odd one.
        const int mask = n >= 8 ? 0xFF : (1 << n) - 1;
        if (u >= n || s.pattern[L] > mask) return PMC_ERR_TABLE;
        const int at = s.pattern[L] * n + u;
        if (at >= s.table[L].size) return PMC_ERR_TABLE;
        const int x = 2 * s.table[L].values[at];
        if (x < 0) return PMC_ERR_TABLE;
        const auto value = static_cast<std::int16_t>((raster & 1) == 0 ? x + 1 : x);
        // Outside an overlap the partner side gets the carried value. Inside one, a side counted
        // as lost gets 0 and the other side gets the full value.
        if (overlap == 0) {
          PMC_SetPassComplateInfo(w, c, q, f, v, value, carried);
        } else if (a1 != 0 && a2 != 0) {
          PMC_SetPassComplateInfo(w, c, q, f, v, 0, 0);
          carried = 0;
        } else if (a1 != 0) {
          PMC_SetPassComplateInfo(w, c, q, f, v, 0, value);
          carried = value;
        } else if (a2 != 0) {
          PMC_SetPassComplateInfo(w, c, q, f, v, value, 0);
          carried = 0;
        } else {
          // With neither side lost the value is shifted by polWidth: value 9 and polWidth 4 give
          // 13 for the printing nozzle and 17 for the partner.
          const auto second = static_cast<std::int16_t>(value + 2 * rsc->polWidth);
          PMC_SetPassComplateInfo(w, c, q, f, v, static_cast<std::int16_t>(value + rsc->polWidth), second);
          carried = second;
        }
        // Advances the column, so the layer's next pass reads the next entry of the same pattern
        // row.
        used[L] += 1;
      }
    }
  }
  return 0;
}

// Always returns 0. An entry is silently dropped when the slot is full or when the virtual nozzle
// already has one, so the first value stored for a nozzle in a pass wins.
int PMC_SetPassComplateInfo(PMC_WORK* w, const CCMN_WORK*, int k, int ink, std::int16_t v, std::int16_t first,
                            std::int16_t second) {
  if (!SlotsReady(w, ink)) return 0;
  const int t = (w->slot + k) % kSlots;
  std::int16_t& n = w->passCounts[t][ink];
  PMC_PASS_ENTRY* list = w->passEntries[t][ink];
  if (n >= w->capacity) return 0;
  for (int i = 0; i < n; ++i) {
    if (list[i].virtualNozzle == v) return 0;
  }
  list[n] = PMC_PASS_ENTRY{v, first, second};
  n = static_cast<std::int16_t>(n + 1);
  return 0;
}

// Applies the current slot's entries to one head and color code. Each matching nozzle gets
// maskIndex in the top three bits with the low five kept: maskIndex 3 on byte 0x47 gives 96 + 7 =
// 103. A value of -1 leaves the nozzle as it is.
int PMC_UpdatePassMaskInfo(PMC_WORK* w, CCMN_WORK* c, const CCMN_ENGINE* e, int ink, int head, int nozzleCount,
                           std::uint8_t code, std::uint8_t* maskInfo, std::int32_t* maskValues) {
  CCMN_CollectHeadInfo(e, c);
  if (!SlotsReady(w, ink)) return 0;
  const PMC_PASS_ENTRY* list = w->passEntries[w->slot][ink];
  for (int i = 0; i < w->passCounts[w->slot][ink]; ++i) {
    const PMC_PASS_ENTRY& entry = list[i];
    std::uint8_t overlap = 0;
    CCMN_REAL_NOZZLE first{};
    CCMN_REAL_NOZZLE partner{};
    const int rc = CCMN_ConvertRealNozzleInfo(c, e, ink, entry.virtualNozzle, &overlap, &first, &partner);
    if (rc != 0) return rc;
    if (first.nozzle < 0 || first.nozzle >= nozzleCount) return PMC_ERR_NOZZLE;
    if (overlap == 1 && (partner.nozzle < 0 || partner.nozzle >= nozzleCount)) return PMC_ERR_NOZZLE;
    auto apply = [&](int nozzle, std::int16_t value) {
      maskInfo[nozzle] = static_cast<std::uint8_t>(w->maskIndex * 32 + (maskInfo[nozzle] & 31));
      maskValues[nozzle] = value;
    };
    if (first.head == head && first.colorCode == code) {
      if (entry.firstValue != -1) apply(first.nozzle, entry.firstValue);
    } else if (overlap == 1 && partner.head == head && partner.colorCode == code) {
      if (entry.secondValue != -1) apply(partner.nozzle, entry.secondValue);
    }
  }
  return 0;
}

// Returns 1 when the nozzle has an entry in the current slot with one side set to -1. Returns 0
// when there are no loss nozzles, the ring is not ready or a conversion fails.
int PMC_IsSkipOlMaskProc(PMC_WORK* w, const CCMN_WORK* c, const CCMN_ENGINE* e, int ink, int head, int nozzle,
                         std::uint8_t code) {
  if (CCMN_GetLossNozzleNumTotal(c) == 0 || !SlotsReady(w, ink)) return 0;
  std::int16_t voff = 0;
  if (CCMN_ConvertVirtualNozzleOffset(c, e, head, nozzle, code, &voff) != 0) return 0;
  // The nozzle's virtual number is taken at its offset from the head position of the current pass.
  const std::int32_t base = CCMN_GetVirtualHeadPos(c, 0);
  std::uint8_t onGrid = 0;
  std::int16_t v = 0;
  if (CCMN_CalcVirtualNozzleNo(e, ink, base + voff, base, &onGrid, &v) != 0 || onGrid == 0) return 0;
  const PMC_PASS_ENTRY* list = w->passEntries[w->slot][ink];
  for (int i = 0; i < w->passCounts[w->slot][ink]; ++i) {
    if (list[i].virtualNozzle == v && (list[i].firstValue == -1 || list[i].secondValue == -1)) return 1;
  }
  return 0;
}

// Clears the entry counts of every slot without freeing anything.
void PMC_ResetPassComplateInfo(PMC_WORK* w, const CCMN_WORK*) {
  if (w->passCounts == nullptr) return;
  for (int s = 0; s < kSlots; ++s) {
    for (int i = 0; i < w->inkCount; ++i) w->passCounts[s][i] = 0;
  }
}

// Empties the current pass's slot before stepping on, so PMC_UpdatePassMaskInfo for that pass must
// run first. The emptied slot becomes the one kSlots - 1 passes ahead.
void PMC_Next(PMC_WORK* w, const CCMN_WORK*) {
  if (w->passCounts != nullptr) {
    for (int i = 0; i < w->inkCount; ++i) w->passCounts[w->slot][i] = 0;
  }
  w->slot = static_cast<std::uint8_t>((w->slot + 1) % kSlots);
}

// Hands out the resource's own table pointer, not a copy; total is columns x rows.
void PMC_GetPOLMaskTable(const PMC_RESOURCE* rsc, std::int32_t* total, std::int32_t* columns, std::int32_t* rows,
                         const std::uint8_t** table) {
  *total = static_cast<std::int32_t>(rsc->polColumns) * rsc->polRows;
  *columns = rsc->polColumns;
  *rows = rsc->polRows;
  *table = rsc->polTable;
}
