// Missing-nozzle complement: shared state, conversions between virtual
// nozzles and real head/nozzle/colour triples, the host's loss report and
// the per-pass loss patterns.
#include "microweave/zoth_complementcommon.h"

#include "microweave/zoth_logicengine.h"

// ---------------------------------------------------------------------------
// The logic engine's functions behind the complement's view of it.
// ---------------------------------------------------------------------------

namespace {

// Recovers the engine instance from the opaque context pointer; every hook bound in
// CCMN_BindLogicEngine goes through this cast.
MLE_INSTANCE* Mle(void* c) { return static_cast<MLE_INSTANCE*>(c); }

// Fills one head entry from the engine's head query and returns the engine's code. The output
// fields are written whatever that code is, and the head field is never written here.
int EngineHeadInfo(void* c, int row, int head, CCMN_HEAD_INFO* out) {
  std::int32_t start = 0;
  MLE_RANGE16 prev{};
  MLE_RANGE16 next{};
  // Nozzle count, used range, marks and halftone index go straight into out. The start and the two
  // overlap ranges pass through locals because their types differ from the entry's fields.
  const int rc = MLE_GetHeadInfo(Mle(c), row, head, &start, &out->nozzleCount, &out->usedFirst, &out->usedEnd,
                                 &prev, &next, &out->marks, &out->htIndex);
  // The engine's 32-bit start is narrowed to 16 bits, so a start above INT16_MAX wraps.
  out->start = static_cast<std::int16_t>(start);
  out->prevOverlapFrom = prev.first;
  out->prevOverlapTo = prev.end;
  out->nextOverlapFrom = next.first;
  out->nextOverlapTo = next.end;
  return rc;
}

}  // namespace

// Copies the engine's nozzle info for one head and plane into the schedule's window, taking
// polWidth from the engine's infoPolWidth.
int CCMN_EngineNozzleWindow(void* c, int head, int plane, PMM_NozzleWindow* out) {
  MLE_NOZZLE_INFO* info = nullptr;
  const int rc = MLE_GetNozzleInfo(static_cast<MLE_INSTANCE*>(c), head, plane, &info);
  // Returns before info is read, so on a failing engine call the window is left exactly as the
  // caller passed it.
  if (rc != 0) return rc;
  out->firstNozzle = info->firstNozzle;
  out->endNozzle = info->endNozzle;
  out->prevOverlapFirst = info->prevOverlapFirst;
  out->prevOverlapEnd = info->prevOverlapEnd;
  out->nextOverlapFirst = info->nextOverlapFirst;
  out->nextOverlapEnd = info->nextOverlapEnd;
  out->marks = info->marks;
  out->prevMask = info->prevMask;
  out->nextMask = info->nextMask;
  out->maskId = info->maskId;
  out->passIndex = info->passIndex;
  out->polWidth = info->infoPolWidth;
  return 0;
}

// The table is reset first, so any hook not assigned below stays null. The schedule shares the
// same engine context as the main hooks.
void CCMN_BindLogicEngine(MLE_INSTANCE* engine, CCMN_ENGINE* e) {
  *e = CCMN_ENGINE{};
  e->context = engine;
  e->offsetNozzle = [](void* c, int ink) { return MLE_GetOffsetNozzle(Mle(c), ink); };
  e->nozzlePitch = [](void* c) { return MLE_GetNozzlePitchIncludedNozzleInfo(Mle(c)); };
  e->virtualNozzleNum = [](void* c) { return MLE_GetVirtualNozzleNum(Mle(c)); };
  e->headNum = [](void* c) { return MLE_GetHeadNum(Mle(c)); };
  e->nozzleNum = [](void* c, int head, int divisor) { return MLE_GetNozzleNum(Mle(c), head, divisor); };
  e->headOffset = [](void* c, int ink, int head) { return MLE_GetHeadOffset(Mle(c), ink, head); };
  e->headOffsetSize = [](void* c, int head) { return MLE_GetHeadOffsetSize(Mle(c), head); };
  e->endHeadNo = [](void* c, int ink) { return MLE_GetEndHeadNo(Mle(c), ink); };
  e->nozzleEndPosition = [](void* c, int ink) { return MLE_GetNozzleEndPosition(Mle(c), ink); };
  e->headPosAfterPass = [](void* c, std::int32_t k, std::uint8_t* valid, std::int32_t* vPos,
                           std::int32_t* shifted, std::int16_t* passTag) {
    // The engine's head-position output lands in this local and is dropped; callers see only
    // validity, virtual position, shifted position and pass tag.
    std::int32_t headPosition = 0;
    return MLE_GetHeadPosAfterPass(Mle(c), k, valid, vPos, &headPosition, shifted, passTag);
  };
  e->headInfo = EngineHeadInfo;
  e->schedule.context = engine;
  e->schedule.nozzleWindow = CCMN_EngineNozzleWindow;
}

// ---------------------------------------------------------------------------
// Bounds of the lists.
// ---------------------------------------------------------------------------

namespace {

// Checks only the ink index and the outer loss array. Callers that index lossNozzleCount rely on
// it having been allocated alongside.
bool InkOk(const CCMN_WORK* w, int ink) { return ink >= 0 && ink < w->inkCount && w->lossNozzles != nullptr; }

// Bounds the entry by the per-ink capacity, not by the current lossNozzleCount, so an entry past
// the count but under capacity still returns a slot.
CCMN_LOSS_NOZZLE* Loss(const CCMN_WORK* w, int ink, int entry) {
  if (!InkOk(w, ink) || entry < 0 || entry >= w->lossNozzleMaxPerInk || w->lossNozzles[ink] == nullptr)
    return nullptr;
  return &w->lossNozzles[ink][entry];
}

// Same capacity rule for complement slots: the bound is lossNozzleMaxPerInk, not complementCount.
CCMN_COMPLEMENT_RASTER* Comp(const CCMN_WORK* w, int ink, int entry) {
  if (ink < 0 || ink >= w->inkCount || w->complements == nullptr || entry < 0 ||
      entry >= w->lossNozzleMaxPerInk || w->complements[ink] == nullptr)
    return nullptr;
  return &w->complements[ink][entry];
}

// One index range, [0, CCMN_PASS_MAX), serves pattern bits, stack arrays, pmcKind and virtual head
// positions alike.
bool PassOk(int pass) { return pass >= 0 && pass < CCMN_PASS_MAX; }

// Size of the split table's sub-line code list.
int SubLineCodes(const CCMN_WORK* w) {
  // One code per sub-line of every line of every head. For example, factor 2, 4 lines per head and
  // 2 heads give 16 codes.
  const CCMN_INK_LAYOUT* l = w->inkLayout;
  return w->splitTable->factor * w->linesPerHead * l->layoutHeads;
}

// Size of the unsplit colour code list.
int LineCodes(const CCMN_WORK* w) { return w->inkLayout->lineStride * w->inkLayout->layoutHeads; }

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle.
// ---------------------------------------------------------------------------

int CCMN_Allocate(CCMN_WORK** out, const ZOTH_CALLBACKS* callbacks) {
  // A null callback table is refused before any module is created, since every later allocation
  // and release goes through it.
  if (callbacks == nullptr) return CCMN_ERR_RECORD;
  return ZothCreateModule(out, callbacks, CCMN_ERR_RECORD);
}

// Releases only the record itself, through the caller's callbacks. CCMN_ExitWorkArea has to run
// before this, because it releases through w->callbacks and w is gone afterwards.
void CCMN_Free(CCMN_WORK** work, const ZOTH_CALLBACKS* callbacks) {
  if (work == nullptr || *work == nullptr) return;
  (*work)->callbacks = nullptr;
  ZothRelease(callbacks, *work);
}

// Stored as given; nothing in this file reads it back except CCMN_GetOnOff.
void CCMN_SetOnOff(std::uint8_t value, CCMN_WORK* w) { w->onOff = value; }
std::uint8_t CCMN_GetOnOff(const CCMN_WORK* w) { return w->onOff; }

// Zero passes this check, but CCMN_InitWorkArea then divides it down to a per-ink capacity of 0
// and fails. Call this before that initialisation.
int CCMN_SetLossNozzleMax(std::int16_t max, CCMN_WORK* w) {
  if (max < 0) return CCMN_ERR_NEGATIVE_MAX;
  w->lossNozzleMax = max;
  return 0;
}

int CCMN_InitWorkArea(CCMN_WORK* w, std::int16_t inkCount, std::int16_t headCount, std::int16_t linesPerHead,
                      const CCMN_INK_LAYOUT* layout, std::uint8_t splitOn, const CCMN_SPLIT_TABLE* split,
                      const PMM_POLMaskInfo* polMaskSet, const RSC_POLMaskKind* polMaskKinds) {
  // The split table is required only when splitting is on; with splitOn 0 a null split is accepted
  // and never read.
  if (inkCount < 1 || layout == nullptr || (splitOn != 0 && split == nullptr)) return CCMN_ERR_EMPTY;
  w->inkCount = inkCount;
  w->headCount = headCount;
  w->linesPerHead = linesPerHead;
  w->inkLayout = layout;
  w->splitOn = splitOn;
  w->splitTable = split;
  w->polMaskSet = polMaskSet;
  w->polMaskKinds = polMaskKinds;
  w->complementPassMax = CCMN_PASS_MAX;
  w->patternBytes = CCMN_PATTERN_BYTES;
  // The capacity is divided evenly and truncated. A maximum of 10 across 3 inks gives 3 per ink,
  // so only 9 slots exist in total.
  w->lossNozzleMaxPerInk = static_cast<std::uint16_t>(w->lossNozzleMax / inkCount);
  if (w->lossNozzleMaxPerInk == 0) return CCMN_ERR_NO_PER_INK;
  // Every allocation uses the record's own callbacks, the same ones CCMN_ExitWorkArea releases
  // through.
  const ZOTH_CALLBACKS* cb = w->callbacks;
  const auto inks = static_cast<std::size_t>(inkCount);
  const std::size_t per = w->lossNozzleMaxPerInk;
  w->searchStart = ZothAllocArray<std::int32_t>(cb, inks);
  w->searchEnd = ZothAllocArray<std::int32_t>(cb, inks);
  w->baseRaster = ZothAllocArray<std::int32_t>(cb, inks);
  // Each failure returns straight away, keeping the allocations already made on w.
  if (w->searchStart == nullptr || w->searchEnd == nullptr || w->baseRaster == nullptr)
    return CCMN_ERR_AREA_MEMORY;
  w->lossNozzleCount = ZothAllocArray<std::uint16_t>(cb, inks);
  if (w->lossNozzleCount == nullptr) return CCMN_ERR_LOSS_MEMORY;
  w->complementCount = ZothAllocArray<std::uint16_t>(cb, inks);
  if (w->complementCount == nullptr) return CCMN_ERR_COMPLEMENT_MEMORY;
  w->lossNozzles = ZothAllocArray<CCMN_LOSS_NOZZLE*>(cb, inks);
  if (w->lossNozzles == nullptr) return CCMN_ERR_LOSS_MEMORY;
  w->complements = ZothAllocArray<CCMN_COMPLEMENT_RASTER*>(cb, inks);
  if (w->complements == nullptr) return CCMN_ERR_COMPLEMENT_MEMORY;
  // Each ink gets a loss list and a complement list of the same capacity, so an entry index means
  // the same slot in both.
  for (std::size_t i = 0; i < inks; ++i) {
    w->lossNozzles[i] = ZothAllocArray<CCMN_LOSS_NOZZLE>(cb, per);
    if (w->lossNozzles[i] == nullptr) return CCMN_ERR_LOSS_MEMORY;
    w->complements[i] = ZothAllocArray<CCMN_COMPLEMENT_RASTER>(cb, per);
    if (w->complements[i] == nullptr) return CCMN_ERR_COMPLEMENT_MEMORY;
    for (std::size_t j = 0; j < per; ++j) {
      CCMN_COMPLEMENT_RASTER& c = w->complements[i][j];
      // All four patterns are CCMN_PATTERN_BYTES long, so the reset, update and get routines can
      // index each of them with the same p / 8.
      std::uint8_t** patterns[4] = {&c.lostBits, &c.partnerLostBits, &c.visitedBits, &c.overlapBits};
      for (std::uint8_t** p : patterns) {
        *p = ZothAllocArray<std::uint8_t>(cb, CCMN_PATTERN_BYTES);
        if (*p == nullptr) return CCMN_ERR_COMPLEMENT_MEMORY;
      }
      c.stackNo = ZothAllocArray<std::uint8_t>(cb, CCMN_PASS_MAX);
      if (c.stackNo == nullptr) return CCMN_ERR_COMPLEMENT_MEMORY;
    }
  }
  // One virtual head position for each pass index.
  w->virtualHeadPos = ZothAllocArray<std::int32_t>(cb, CCMN_PASS_MAX);
  if (w->virtualHeadPos == nullptr) return CCMN_ERR_HEAD_POS_MEMORY;
  w->headInfo = ZothAllocArray<CCMN_HEAD_INFO*>(cb, inks);
  if (w->headInfo == nullptr) return CCMN_ERR_HEAD_INFO_MEMORY;
  // With headCount of zero or less, no per-ink head arrays are allocated, and the head-info
  // readers check each row for null.
  if (headCount > 0) {
    for (std::size_t i = 0; i < inks; ++i) {
      w->headInfo[i] = ZothAllocArray<CCMN_HEAD_INFO>(cb, static_cast<std::size_t>(headCount));
      if (w->headInfo[i] == nullptr) return CCMN_ERR_HEAD_INFO_MEMORY;
    }
  }
  return 0;
}

// The loops use inkCount and lossNozzleMaxPerInk, which must still hold the values the work area
// was allocated with. The pointers are not reset afterwards.
void CCMN_ExitWorkArea(CCMN_WORK* w) {
  if (w == nullptr) return;
  const ZOTH_CALLBACKS* cb = w->callbacks;
  ZothRelease(cb, w->searchStart);
  ZothRelease(cb, w->searchEnd);
  ZothRelease(cb, w->baseRaster);
  ZothRelease(cb, w->lossNozzleCount);
  ZothRelease(cb, w->complementCount);
  if (w->lossNozzles != nullptr) {
    for (int i = 0; i < w->inkCount; ++i) ZothRelease(cb, w->lossNozzles[i]);
    ZothRelease(cb, w->lossNozzles);
  }
  if (w->complements != nullptr) {
    for (int i = 0; i < w->inkCount; ++i) {
      // A missing complement list is skipped, so a partial initialisation that failed inside the
      // ink loop can still be walked.
      if (w->complements[i] == nullptr) continue;
      for (int j = 0; j < w->lossNozzleMaxPerInk; ++j) {
        CCMN_COMPLEMENT_RASTER& c = w->complements[i][j];
        ZothRelease(cb, c.lostBits);
        ZothRelease(cb, c.partnerLostBits);
        ZothRelease(cb, c.visitedBits);
        ZothRelease(cb, c.overlapBits);
        ZothRelease(cb, c.stackNo);
      }
      ZothRelease(cb, w->complements[i]);
    }
    ZothRelease(cb, w->complements);
  }
  ZothRelease(cb, w->virtualHeadPos);
  if (w->headInfo != nullptr) {
    for (int i = 0; i < w->inkCount; ++i) ZothRelease(cb, w->headInfo[i]);
    ZothRelease(cb, w->headInfo);
  }
}

// ---------------------------------------------------------------------------
// Conversions.
// ---------------------------------------------------------------------------

int CCMN_CalcVirtualNozzleNo(const CCMN_ENGINE* e, int ink, std::int32_t raster, std::int32_t vPos,
                             std::uint8_t* onGrid, std::int16_t* virtualNozzle) {
  // The raster is on the nozzle grid when d = raster − (offset + vPos) is a multiple of the pitch,
  // and then the nozzle is d / pitch. For example, offset 10, vPos 100, pitch 4 and raster 130
  // give d = 20, nozzle 5; raster 131 gives d = 21, which is off the grid.
  const int offset = e->offsetNozzle(e->context, ink);
  const int pitch = e->nozzlePitch(e->context);
  // Checked before the modulo below, which would otherwise divide by zero.
  if (pitch == 0) return CCMN_ERR_VIRTUAL_NOZZLE;
  // Widened to 64 bits so the subtraction cannot overflow 32-bit rasters.
  const std::int64_t d = static_cast<std::int64_t>(raster) - (static_cast<std::int64_t>(offset) + vPos);
  // An off-grid raster is not an error. A negative d that is a multiple of the pitch, such as −8
  // with pitch 4, passes this test and then fails the range check below with onGrid already set to
  // 1.
  if (d % pitch != 0) {
    *onGrid = 0;
    *virtualNozzle = 0;
    return 0;
  }
  const std::int64_t q = d / pitch;
  *onGrid = 1;
  // The nozzle must lie below the engine's virtual nozzle count and fit in int16.
  if (q < 0 || q >= e->virtualNozzleNum(e->context) || q > INT16_MAX) return CCMN_ERR_VIRTUAL_NOZZLE;
  *virtualNozzle = static_cast<std::int16_t>(q);
  return 0;
}

// For each ink, the layout's nozzleRow picks the head-info row to refresh. A row shared by several
// inks is refreshed again on each visit, and out-of-range rows are skipped. The engine's return
// codes are ignored.
void CCMN_CollectHeadInfo(const CCMN_ENGINE* e, CCMN_WORK* w) {
  if (w->headInfo == nullptr || w->inkLayout == nullptr) return;
  for (int i = 0; i < w->inkCount; ++i) {
    const int row = w->inkLayout->nozzleRow[i];
    if (row < 0 || row >= w->inkCount || w->headInfo[row] == nullptr) continue;
    for (int h = 0; h < w->headCount; ++h) {
      CCMN_HEAD_INFO& info = w->headInfo[row][h];
      // The head field is saved and put back so it survives whatever the head-info hook writes
      // into the entry.
      const std::int16_t head = info.head;
      e->headInfo(e->context, row, h, &info);
      info.head = head;
    }
  }
}

// Picks the first head whose span start + nozzleCount passes v. If the offset d lies past that
// head's usedEnd and a next head exists, the next head is chosen, still using the same d. An
// invalid ink, or a v past every head, leaves first zeroed and inOverlap and second unwritten.
void CCMN_GetIncludeHeadInfo(const CCMN_WORK* w, std::int16_t v, int ink, std::uint8_t* inOverlap,
                             CCMN_HEAD_INFO* first, CCMN_HEAD_INFO* second) {
  *first = CCMN_HEAD_INFO{};
  if (ink < 0 || ink >= w->inkCount || w->headInfo == nullptr || w->headInfo[ink] == nullptr) return;
  const CCMN_HEAD_INFO* heads = w->headInfo[ink];
  int i = 0;
  while (i < w->headCount && v >= heads[i].start + heads[i].nozzleCount) ++i;
  if (i >= w->headCount) return;
  const int d = v - heads[i].start;
  // Example: head 0 starts at 0 with 100 nozzles and usedEnd 89. For v = 95, i = 0 and d = 95 >
  // 89, so head 1 becomes first.
  const int j = (i + 1 < w->headCount && d > heads[i].usedEnd) ? i + 1 : i;
  *first = heads[j];
  first->head = static_cast<std::int16_t>(j);
  const CCMN_HEAD_INFO& h = heads[j];
  int other = -1;
  // A range whose from and to are both 0 counts as no overlap. The previous neighbour is tested
  // before the next one.
  if ((h.prevOverlapFrom != 0 || h.prevOverlapTo != 0) && h.prevOverlapFrom <= d && d < h.prevOverlapTo) {
    other = j - 1;
  } else if ((h.nextOverlapFrom != 0 || h.nextOverlapTo != 0) && h.nextOverlapFrom <= d && d < h.nextOverlapTo) {
    other = j + 1;
  }
  // A neighbour index outside the head list clears inOverlap even when d falls in a range.
  if (other < 0 || other >= w->headCount) {
    *inOverlap = 0;
    return;
  }
  *inOverlap = 1;
  *second = heads[other];
  second->head = static_cast<std::int16_t>(other);
}

namespace {

// The real nozzle of virtual nozzle v on head entry e.
int RealNozzle(const CCMN_WORK* w, int ink, std::int16_t v, const CCMN_HEAD_INFO& e, CCMN_REAL_NOZZLE* out) {
  // Without splitting, the nozzle is the offset within the head and the colour comes from
  // colorCodes[ink + head × lineStride]. Out->head is set even when an error follows.
  const int rel = v - e.start;
  out->head = e.head;
  if (w->splitOn == 0) {
    const int k = ink + e.head * w->inkLayout->lineStride;
    if (k < 0 || k >= LineCodes(w)) return CCMN_ERR_NO_INK;
    out->nozzle = static_cast<std::int16_t>(rel);
    out->colorCode = w->inkLayout->colorCodes[k];
    return 0;
  }
  const int m = w->splitTable->factor;
  if (m == 0) return CCMN_ERR_EMPTY;
  if (ink < 0 || ink >= w->inkLayout->layoutInks) return CCMN_ERR_NO_INK;
  // Each nozzle offset maps to sub-line rel % m of the ink's line. For example, m 2, 4 lines per
  // head, inkLine 1, head 1 and rel 7 give k = 1 + (4 + 1) × 2 = 11 and nozzle 7 / 2 = 3.
  const int k = rel % m + (e.head * w->linesPerHead + w->splitTable->inkLine[ink]) * m;
  if (k < 0 || k >= SubLineCodes(w)) return CCMN_ERR_NO_INK;
  out->nozzle = static_cast<std::int16_t>(rel / m);
  out->colorCode = w->splitTable->codes[k];
  return 0;
}

}  // namespace

// Both head entries start zeroed, and second is converted only when the search reports an overlap.
// The engine argument is not used.
int CCMN_ConvertRealNozzleInfo(const CCMN_WORK* w, const CCMN_ENGINE*, int ink, std::int16_t v,
                               std::uint8_t* inOverlap, CCMN_REAL_NOZZLE* first, CCMN_REAL_NOZZLE* second) {
  CCMN_HEAD_INFO a{};
  CCMN_HEAD_INFO b{};
  CCMN_GetIncludeHeadInfo(w, v, ink, inOverlap, &a, &b);
  int rc = RealNozzle(w, ink, v, a, first);
  if (rc == 0 && *inOverlap == 1) rc = RealNozzle(w, ink, v, b, second);
  return rc;
}

// Without splitting, the result is the index of the first matching code among min(colorCount,
// LineCodes). With splitting, the code's line is (k / m) % linesPerHead and the ink is the first
// one mapped to that line. A match whose line has no ink moves the search on to later matches.
int CCMN_ConvertInputInkIndex(const CCMN_WORK* w, std::uint8_t code, std::int16_t* ink) {
  const CCMN_INK_LAYOUT* l = w->inkLayout;
  if (w->splitOn == 0) {
    const int n = l->colorCount < LineCodes(w) ? l->colorCount : LineCodes(w);
    for (int k = 0; k < n; ++k) {
      if (l->colorCodes[k] == code) {
        *ink = static_cast<std::int16_t>(k);
        return 0;
      }
    }
    return CCMN_ERR_NO_INK;
  }
  const int m = w->splitTable->factor;
  if (m <= 0 || w->linesPerHead <= 0) return CCMN_ERR_NO_INK;
  // The code count is narrowed to int16 here, so a table larger than INT16_MAX would wrap the loop
  // bound.
  const auto n = static_cast<std::int16_t>(SubLineCodes(w));
  for (int k = 0; k < n; ++k) {
    if (w->splitTable->codes[k] != code) continue;
    const int line = (k / m) % w->linesPerHead;
    for (int j = 0; j < l->layoutInks; ++j) {
      if (w->splitTable->inkLine[j] == line) {
        *ink = static_cast<std::int16_t>(j);
        return 0;
      }
    }
  }
  return CCMN_ERR_NO_INK;
}

std::uint8_t CCMN_ConvertColorCode(const CCMN_WORK* w, int ink) {
  if (w->splitOn == 0) return ink >= 0 && ink < LineCodes(w) ? w->inkLayout->colorCodes[ink] : 0;
  if (ink < 0 || ink >= w->inkLayout->layoutInks) return 0;
  const int k = w->splitTable->factor * w->splitTable->inkLine[ink];
  return k >= 0 && k < SubLineCodes(w) ? w->splitTable->codes[k] : 0;
}

// offset = pitch × (m × nozzle + headOffset(ink, head) + sub), where sub is the sub-line k % m of
// the first matching code. Unsplit, m is 1 and sub is 0. For example, pitch 2, m 2, nozzle 10,
// headOffset 5 and sub 1 give 2 × (20 + 5 + 1) = 52, narrowed to int16.
int CCMN_ConvertVirtualNozzleOffset(const CCMN_WORK* w, const CCMN_ENGINE* e, int head, int nozzle,
                                    std::uint8_t code, std::int16_t* offset) {
  int m = 1;
  int sub = 0;
  if (w->splitOn != 0) {
    m = w->splitTable->factor;
    if (m <= 0) return CCMN_ERR_EMPTY;
    int n = m * w->inkLayout->layoutInks * w->inkLayout->layoutHeads;
    if (n > SubLineCodes(w)) n = SubLineCodes(w);
    for (int k = 0; k < n; ++k) {
      if (w->splitTable->codes[k] == code) {
        sub = k % m;
        break;
      }
    }
  }
  std::int16_t ink = 0;
  // The lookup result is ignored, so an unknown code uses ink 0's head offset.
  CCMN_ConvertInputInkIndex(w, code, &ink);
  const int pitch = e->nozzlePitch(e->context);
  *offset = static_cast<std::int16_t>(pitch * (m * nozzle + e->headOffset(e->context, ink, head) + sub));
  return 0;
}

// ---------------------------------------------------------------------------
// The host's loss report.
// ---------------------------------------------------------------------------

namespace {

// Searches the same code range the ink lookup uses for the current mode, so a listed code can
// still fail CCMN_ConvertInputInkIndex when no ink maps to its line.
bool CodeListed(const CCMN_WORK* w, std::uint8_t code) {
  int n = 0;
  const std::uint8_t* codes = nullptr;
  if (w->splitOn == 0) {
    n = w->inkLayout->colorCount < LineCodes(w) ? w->inkLayout->colorCount : LineCodes(w);
    codes = w->inkLayout->colorCodes;
  } else {
    n = SubLineCodes(w);
    codes = w->splitTable->codes;
  }
  for (int k = 0; k < n; ++k) {
    if (codes[k] == code) return true;
  }
  return false;
}

}  // namespace

// The report comes from the host through mwParam, and a zero answer from that call counts as
// failure. Entries are applied in order. The first invalid entry aborts the update, leaving the
// earlier entries applied.
int CCMN_UpdateLossNozzleInfo(CCMN_WORK* w, const CCMN_ENGINE* e) {
  const ZOTH_CALLBACKS* cb = w->callbacks;
  const CCMN_LOSS_REPORT* report = nullptr;
  if (cb->mwParam == nullptr || cb->mwParam(0, 0, &report) == 0) return CCMN_ERR_MW_PARAM;
  if (report == nullptr || report->count == 0) return 0;
  if (report->entries == nullptr) return CCMN_ERR_EMPTY;
  if (w->lossNozzles == nullptr) return CCMN_ERR_EMPTY;  // no work area
  // The split factor is handed to the engine's nozzle count, so the nozzle limit follows the split
  // layout.
  int divisor = 1;
  if (w->splitOn != 0) {
    divisor = w->splitTable->factor;
    if (divisor == 0) return CCMN_ERR_EMPTY;
  }
  for (int r = 0; r < report->count; ++r) {
    const CCMN_LOSS_REPORT_ENTRY& in = report->entries[r];
    if (in.head < 0 || in.head >= e->headNum(e->context)) return CCMN_ERR_REPORT_HEAD;
    if (in.nozzle < 0 || in.nozzle >= e->nozzleNum(e->context, in.head, divisor)) return CCMN_ERR_REPORT_NOZZLE;
    if (!CodeListed(w, in.colorCode)) return CCMN_ERR_REPORT_COLOR;
    std::int16_t ink = 0;
    const int rc = CCMN_ConvertInputInkIndex(w, in.colorCode, &ink);
    if (rc != 0) return rc;
    // The ink lookup can yield an index up to layoutInks, which may exceed the allocated inkCount.
    if (ink >= w->inkCount) return CCMN_ERR_NO_INK;
    CCMN_LOSS_NOZZLE* list = w->lossNozzles[ink];
    std::uint16_t& count = w->lossNozzleCount[ink];
    int found = -1;
    for (int k = 0; k < count; ++k) {
      if (list[k].head == in.head && list[k].colorCode == in.colorCode && list[k].nozzle == in.nozzle) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      // An already listed nozzle reported with state 1 stays as it is. Any other state removes it,
      // shifting later entries down and clearing the freed last slot.
      if (in.state == 1) continue;
      for (int k = found; k + 1 < count; ++k) list[k] = list[k + 1];
      count = static_cast<std::uint16_t>(count - 1);
      list[count] = CCMN_LOSS_NOZZLE{};
      continue;
    }
    // New nozzles are added only with state 1. Once the ink's list is full, further reports are
    // dropped without error. A triple repeated in one report is added only once.
    if (in.state != 1 || count >= w->lossNozzleMaxPerInk) continue;
    CCMN_LOSS_NOZZLE& n = list[count];
    n = CCMN_LOSS_NOZZLE{};
    n.head = in.head;
    n.colorCode = in.colorCode;
    n.nozzle = in.nozzle;
    n.state = in.state;
    // New entries start at the ink's base raster, clamped to 0, so CCMN_SetBaseRaster must run
    // before the update for the value to take effect.
    n.startRaster = w->baseRaster[ink] > 0 ? w->baseRaster[ink] : 0;
    // The offset's return code is ignored; that routine always returns 0 unless splitting is on
    // with a factor of 0 or less.
    CCMN_ConvertVirtualNozzleOffset(w, e, in.head, in.nozzle, in.colorCode, &n.virtualOffset);
    count = static_cast<std::uint16_t>(count + 1);
  }
  return 0;
}

// Returns 1 only if the exact head, colour and nozzle triple is currently in the ink's list. A bad
// ink gives 0.
int CCMN_GetNozzleState(const CCMN_WORK* w, int ink, int head, int nozzle, std::uint8_t code) {
  if (!InkOk(w, ink)) return 0;
  for (int k = 0; k < w->lossNozzleCount[ink]; ++k) {
    const CCMN_LOSS_NOZZLE& n = w->lossNozzles[ink][k];
    if (n.head == head && n.colorCode == code && n.nozzle == nozzle) return 1;
  }
  return 0;
}

// The search continues (0) as soon as any ink's nonnegative searchEnd reaches shifted + that ink's
// nozzle offset. For example, shifted 100, offset 20 and searchEnd 130 continue. A negative
// searchEnd never keeps the search going.
int CCMN_JudgeSearchLoopEnd(const CCMN_WORK* w, const CCMN_ENGINE* e, std::int32_t shifted) {
  for (int i = 0; i < w->inkCount; ++i) {
    const std::int64_t reach = static_cast<std::int64_t>(shifted) + e->offsetNozzle(e->context, i);
    if (w->searchEnd[i] >= 0 && w->searchEnd[i] >= reach) return 0;
  }
  return 1;
}

// The output is cleared first, so an engine failure leaves a zeroed pass and returns the engine's
// code.
int CCMN_OpenSearchPass(const CCMN_WORK* w, const CCMN_ENGINE* e, std::int32_t p, CCMN_SEARCH_PASS* out) {
  std::uint8_t valid = 0;
  *out = CCMN_SEARCH_PASS{};
  const int rc = e->headPosAfterPass(e->context, p, &valid, &out->vPos, &out->shifted, &out->passTag);
  if (rc != 0) return rc;
  // The loop-end test runs only for a valid pass, because of the short-circuit.
  out->done = valid == 0 || CCMN_JudgeSearchLoopEnd(w, e, out->shifted) == 1;
  return 0;
}

// Appends at the ink's current complement count. A bad ink or a full list is ignored and still
// returns 0. The link to the loss nozzle is null when entry is outside the capacity.
int CCMN_SetComplateRasterInfo(int ink, int entry, std::int32_t raster, std::int16_t passTag,
                               std::uint8_t cmsType, CCMN_WORK* w) {
  if (w->inkCount == 0) return CCMN_ERR_EMPTY;
  if (!InkOk(w, ink) || w->complementCount[ink] >= w->lossNozzleMaxPerInk) return 0;
  CCMN_COMPLEMENT_RASTER& c = w->complements[ink][w->complementCount[ink]];
  c.raster = raster;
  c.passTag = passTag;
  c.cmsType = cmsType;
  c.lossNozzle = Loss(w, ink, entry);
  w->complementCount[ink] = static_cast<std::uint16_t>(w->complementCount[ink] + 1);
  return 0;
}

// ---------------------------------------------------------------------------
// Loss patterns: one bit per pass index, bit (p mod 8) of byte p / 8.
// ---------------------------------------------------------------------------

void CCMN_ResetLossPattern(CCMN_WORK* w, int ink, int entry) {
  // Clears the four bit patterns and the per-stack pass counts; stackNo and pmcKind are left as
  // they are.
  CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c == nullptr) return;
  for (int b = 0; b < CCMN_PATTERN_BYTES; ++b) {
    c->lostBits[b] = c->partnerLostBits[b] = c->visitedBits[b] = c->overlapBits[b] = 0;
  }
  for (std::uint8_t& n : c->stackPassNum) n = 0;
}

void CCMN_UpdateLossPattern(CCMN_WORK* w, int ink, int entry, int p, int inOverlap, int selfLost,
                            int partnerLost) {
  CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c == nullptr || !PassOk(p)) return;
  // Example: pass 10 uses byte 1, bit 2, mask 0x04.
  const auto bit = static_cast<std::uint8_t>(1u << (p % 8));
  // Visited is set for every recorded pass. Partner loss is recorded only inside an overlap, so
  // partnerLost is ignored otherwise.
  c->visitedBits[p / 8] |= bit;
  if (selfLost == 1) c->lostBits[p / 8] |= bit;
  if (inOverlap == 1) c->overlapBits[p / 8] |= bit;
  if (inOverlap == 1 && partnerLost == 1) c->partnerLostBits[p / 8] |= bit;
}

void CCMN_GetLossPattern(const CCMN_WORK* w, int ink, int entry, int p, std::uint8_t* lost,
                         std::uint8_t* partnerLost, std::uint8_t* visited, std::uint8_t* overlap) {
  *lost = *partnerLost = *visited = *overlap = 0;
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c == nullptr || !PassOk(p)) return;
  const int s = p % 8;
  *lost = (c->lostBits[p / 8] >> s) & 1;
  *partnerLost = (c->partnerLostBits[p / 8] >> s) & 1;
  *visited = (c->visitedBits[p / 8] >> s) & 1;
  *overlap = (c->overlapBits[p / 8] >> s) & 1;
}

// ---------------------------------------------------------------------------
// Accessors.
// ---------------------------------------------------------------------------

std::int16_t CCMN_GetComplatePassNumMax(const CCMN_WORK* w) { return w->complementPassMax; }
// Returns the total set by CCMN_SetLossNozzleMax, before division across inks.
std::int16_t CCMN_GetLossNozzleMax(const CCMN_WORK* w) { return w->lossNozzleMax; }
std::uint16_t CCMN_GetLossNozzleMaxPerInk(const CCMN_WORK* w) { return w->lossNozzleMaxPerInk; }

// CCMN_UpdateLossNozzleInfo reads this as the start raster of newly listed nozzles.
void CCMN_SetBaseRaster(CCMN_WORK* w, int ink, std::int32_t raster) {
  if (InkOk(w, ink) && w->baseRaster != nullptr) w->baseRaster[ink] = raster;
}
std::int32_t CCMN_GetBaseRaster(const CCMN_WORK* w, int ink) {
  return InkOk(w, ink) && w->baseRaster != nullptr ? w->baseRaster[ink] : 0;
}

void CCMN_GetInkInfo(const CCMN_WORK* w, std::int16_t* inkCount, std::int16_t* linesPerHead) {
  *inkCount = w->inkCount;
  *linesPerHead = w->linesPerHead;
}

void CCMN_GetSplitInfo(const CCMN_WORK* w, std::uint8_t* splitOn, const CCMN_SPLIT_TABLE** split) {
  *splitOn = w->splitOn;
  *split = w->splitTable;
}

void CCMN_GetPOLMaskInfo(const CCMN_WORK* w, const PMM_POLMaskInfo** set, const RSC_POLMaskKind** kinds) {
  *set = w->polMaskSet;
  *kinds = w->polMaskKinds;
}

// CCMN_JudgeSearchLoopEnd reads the end value. Only searchStart is null-checked, since both arrays
// are allocated together.
void CCMN_SetSearchArea(CCMN_WORK* w, int ink, std::int32_t start, std::int32_t end) {
  if (!InkOk(w, ink) || w->searchStart == nullptr) return;
  w->searchStart[ink] = start;
  w->searchEnd[ink] = end;
}
void CCMN_GetSearchArea(const CCMN_WORK* w, int ink, std::int32_t* start, std::int32_t* end) {
  const bool ok = InkOk(w, ink) && w->searchStart != nullptr;
  *start = ok ? w->searchStart[ink] : 0;
  *end = ok ? w->searchEnd[ink] : 0;
}

// Pass indices outside [0, CCMN_PASS_MAX) are ignored here and read back as 0.
void CCMN_SetVirtualHeadPos(CCMN_WORK* w, int pass, std::int32_t position) {
  if (PassOk(pass) && w->virtualHeadPos != nullptr) w->virtualHeadPos[pass] = position;
}
std::int32_t CCMN_GetVirtualHeadPos(const CCMN_WORK* w, int pass) {
  return PassOk(pass) && w->virtualHeadPos != nullptr ? w->virtualHeadPos[pass] : 0;
}

// This is the loss entry's single stack number, separate from the complement's per-pass stackNo
// array.
void CCMN_SetLossNozzleStackNo(CCMN_WORK* w, int ink, int entry, std::uint8_t value) {
  if (CCMN_LOSS_NOZZLE* n = Loss(w, ink, entry)) n->stackNo = value;
}
std::uint8_t CCMN_GetLossNozzleStackNo(const CCMN_WORK* w, int ink, int entry) {
  const CCMN_LOSS_NOZZLE* n = Loss(w, ink, entry);
  return n != nullptr ? n->stackNo : 0;
}

std::uint16_t CCMN_GetLossNozzleNum(const CCMN_WORK* w, int ink) {
  return InkOk(w, ink) ? w->lossNozzleCount[ink] : 0;
}

// The sum is kept in 16 bits and wraps past 65535.
std::uint16_t CCMN_GetLossNozzleNumTotal(const CCMN_WORK* w) {
  if (w->inkCount <= 0 || w->lossNozzleCount == nullptr) return 0;
  std::uint16_t total = 0;
  for (int i = 0; i < w->inkCount; ++i) total = static_cast<std::uint16_t>(total + w->lossNozzleCount[i]);
  return total;
}

std::int16_t CCMN_GetLossNozzleHead(const CCMN_WORK* w, int ink, int entry) {
  const CCMN_LOSS_NOZZLE* n = Loss(w, ink, entry);
  return n != nullptr ? n->head : 0;
}
std::int16_t CCMN_GetLossNozzleOffset(const CCMN_WORK* w, int ink, int entry) {
  const CCMN_LOSS_NOZZLE* n = Loss(w, ink, entry);
  return n != nullptr ? n->virtualOffset : 0;
}
std::int32_t CCMN_GetComplateStartRaster(const CCMN_WORK* w, int ink, int entry) {
  const CCMN_LOSS_NOZZLE* n = Loss(w, ink, entry);
  return n != nullptr ? n->startRaster : 0;
}

void CCMN_SetCMSComplateType(CCMN_WORK* w, int ink, int entry, std::uint8_t type) {
  if (CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry)) c->cmsType = type;
}
std::uint8_t CCMN_GetCMSComplateType(const CCMN_WORK* w, int ink, int entry) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  return c != nullptr ? c->cmsType : 0;
}

// Only the counts are reset. Old slot contents stay until CCMN_SetComplateRasterInfo overwrites
// them, and Comp still returns those slots by capacity.
void CCMN_ResetComplateRasterInfo(CCMN_WORK* w) {
  if (w->complementCount == nullptr) return;
  for (int i = 0; i < w->inkCount; ++i) w->complementCount[i] = 0;
}

std::uint16_t CCMN_GetComplateRasterNum(const CCMN_WORK* w, int ink) {
  return ink >= 0 && ink < w->inkCount && w->complementCount != nullptr ? w->complementCount[ink] : 0;
}

void CCMN_GetComplateRasterPos(const CCMN_WORK* w, int ink, int entry, std::int32_t* raster,
                               std::int16_t* passTag) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  *raster = c != nullptr ? c->raster : 0;
  *passTag = c != nullptr ? c->passTag : 0;
}

// Indexed by stack number, bounded by CCMN_PASS_MAX like the pass indices.
void CCMN_SetComplatePMCKind(CCMN_WORK* w, int ink, int entry, int stack, std::uint8_t kind) {
  CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c != nullptr && PassOk(stack)) c->pmcKind[stack] = kind;
}
std::uint8_t CCMN_GetComplatePMCKind(const CCMN_WORK* w, int ink, int entry, int stack) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  return c != nullptr && PassOk(stack) ? c->pmcKind[stack] : 0;
}

// Returns the link made when the complement raster was appended, which may be null.
void CCMN_GetLossNozzleInfo(const CCMN_WORK* w, int ink, int entry, CCMN_LOSS_NOZZLE** out) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  *out = c != nullptr ? c->lossNozzle : nullptr;
}

// Records which stack each pass belongs to for this complement raster.
void CCMN_SetComplateStackNo(CCMN_WORK* w, int ink, int entry, int pass, std::uint8_t stack) {
  CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c != nullptr && PassOk(pass)) c->stackNo[pass] = stack;
}
std::uint8_t CCMN_GetComplateStackNo(const CCMN_WORK* w, int ink, int entry, int pass) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  return c != nullptr && PassOk(pass) ? c->stackNo[pass] : 0;
}

// Per-stack pass counts; CCMN_ResetLossPattern clears them.
void CCMN_SetComplateStackPassNum(CCMN_WORK* w, int ink, int entry, int stack, std::uint8_t count) {
  CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  if (c != nullptr && PassOk(stack)) c->stackPassNum[stack] = count;
}
std::uint8_t CCMN_GetComplateStackPassNum(const CCMN_WORK* w, int ink, int entry, int stack) {
  const CCMN_COMPLEMENT_RASTER* c = Comp(w, ink, entry);
  return c != nullptr && PassOk(stack) ? c->stackPassNum[stack] : 0;
}

// Out-of-range indices or missing rows give a zeroed entry.
void CCMN_GetHeadInfo(const CCMN_WORK* w, int ink, int head, CCMN_HEAD_INFO* out) {
  *out = CCMN_HEAD_INFO{};
  if (ink < 0 || ink >= w->inkCount || head < 0 || head >= w->headCount || w->headInfo == nullptr ||
      w->headInfo[ink] == nullptr)
    return;
  *out = w->headInfo[ink][head];
}
