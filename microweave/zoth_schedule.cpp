// Pass planner of the logic engine: resolves a microweave unit's layers
// against the page length, aligns the cycles to the page end through the
// unit's alignment tables, counts the passes of the six phases of a page
// (top, top switch, normal, switch, transition, footer) and trims them at the
// page end.
//
// Every walk over a cycle here is bounded: counts are computed per whole
// cycle, table walks stop after a bounded number of steps (a unit whose walk
// does not end is refused), so a long roll page (millions of rasters) plans
// in the time of a short one.
#include <algorithm>
#include <climits>

#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_schedule.h"

// Gives the raster position of pass p of layer l, where pass 0 sits at start. Whole cycles each
// add cycleLength, and the remaining passes add their feeds from feedPhase on. For example, with
// feeds {2,3,5}, feedPhase 1, cycleLength 10, start 100 and p 5, there is one whole cycle and two
// passes left, so the result is 110 + 3 + 5 = 118.
std::int64_t MlePosFrom(const MLE_LAYER& l, std::int64_t start, std::int64_t p) {
    const int n = l.passCount;
    const std::int64_t cycles = MleFloorDiv(p, n);
    const int rest = static_cast<int>(p - cycles * n);
    std::int64_t pos = start + cycles * static_cast<std::int64_t>(l.cycleLength);
    for (int i = 0; i < rest; ++i) pos += l.feeds[(l.feedPhase + i) % n];
    return pos;
}

// Counts the passes of l, starting with the one at start, whose position is at or before end. It
// gets the count in constant time per whole cycle and then walks at most one cycle. Returns 0 when
// end lies before start.
std::int64_t MleCountUpTo(const MLE_LAYER& l, std::int64_t start, std::int64_t end) {
    if (end < start) return 0;
    const int n = l.passCount;
    // Largest partial sum within one cycle: a whole cycle k lies at or before
    // `end` when start + k x cycle + that maximum does.
    std::int64_t sum = 0;
    // The peak starts at 0, so a cycle whose partial sums are all negative is judged by its first
    // pass alone.
    std::int64_t peak = 0;
    for (int i = 0; i + 1 < n; ++i) {
        sum += l.feeds[(l.feedPhase + i) % n];
        peak = std::max(peak, sum);
    }
    // Whole cycles that fit. For example, feeds {2,3,5} at phase 0, cycle 10, start 0 and end 24
    // give peak 5 and whole = 19 / 10 + 1 = 2. The walk then counts passes at 20 and 22 and stops
    // at 25, giving 8 (passes at 0,2,5,10,12,15,20,22).
    std::int64_t whole = 0;
    // When cycleLength is 0 or less, whole stays 0 and only the first cycle is walked, so the
    // count cannot exceed passCount.
    if (l.cycleLength > 0 && end - start - peak >= 0) {
        whole = (end - start - peak) / l.cycleLength + 1;
    }
    std::int64_t p = whole * n;
    std::int64_t pos = start + whole * static_cast<std::int64_t>(l.cycleLength);
    // Walk the next cycle up to the first pass beyond the end.
    for (int i = 0; i < n && pos <= end; ++i) {
        ++p;
        pos += l.feeds[(l.feedPhase + i) % n];
    }
    return p;
}

// Gives the index of the first pass whose position is at or after raster. It returns 0 when raster
// is at or before start, or when the cycle does not move forward.
std::int64_t MleFirstAtOrAfter(const MLE_LAYER& l, std::int64_t start, std::int64_t raster) {
    if (raster <= start || l.cycleLength <= 0) return 0;
    // Jumps to the start of the cycle one before the estimate. That puts pos at or before raster
    // and less than two cycles short of it, so the short walk below reaches raster.
    std::int64_t p = std::max<std::int64_t>(0, (raster - start) / l.cycleLength - 1) * l.passCount;
    std::int64_t pos = MlePosFrom(l, start, p);
    // The walk is capped at 4 x passCount + 4 steps. If the cap is hit, the index reached so far
    // is returned.
    for (int guard = 0; pos < raster && guard < 4 * l.passCount + 4; ++guard) {
        pos += l.feeds[MleIndex(l, p)];
        ++p;
    }
    return p;
}

// Sums the six phase counts in 64 bits so that large 32-bit counts cannot overflow.
// candidatePasses is not part of the total.
std::int64_t MleTotalPasses(const MLE_SCHEDULE& s) {
    return static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses + s.normalPasses +
           s.switchPasses + s.transitionPasses + s.footerPasses;
}

// The offset of the slot that minOffsetSlot names, capped at 0. A negative offset is returned as
// it is, and a positive one gives 0.
int MleTopMargin(const MLE_INSTANCE* engine) {
    return std::min(0, static_cast<int>(engine->slotOffset[engine->minOffsetSlot]));
}

namespace {

// Saturates a 64-bit result to the int32 range, so that rasters and counts stored in 32-bit fields
// stop at the limit rather than wrapping.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Steps a cycle walk may take before the unit is refused.
constexpr std::int64_t kWalkLimit = 1 << 22;

// Result of a lookup in an alignment table.
struct Lookup {
    // Entry found, or the start entry when nothing is found.
    int entry;
    // Sum of the lengths walked past before the entry.
    std::int64_t acc;
    // False when the table is empty or the walk hit kWalkLimit.
    bool ok;
};

// Walks the lengths cyclically from entry `from` with a running sum and
// stops at the first entry k with v - acc < length[k].
Lookup LookUp(const std::int16_t* length, int count, std::int64_t v, int from) {
    Lookup r{from, 0, false};
    if (count < 1) return r;
    // Brings a negative or too large start into 0..count-1; for example, from -1 with count 4
    // gives 3.
    int k = ((from % count) + count) % count;
    std::int64_t acc = 0;
    for (std::int64_t step = 0; step < kWalkLimit; ++step) {
        // For example, lengths {4,6}, v 7 and from 0 pass entry 0 (acc 4), and 3 < 6 then picks
        // entry 1 with acc 4. A v below the first length, a negative v included, picks the start
        // entry with acc 0.
        if (v - acc < length[k]) {
            r.entry = k;
            r.acc = acc;
            r.ok = true;
            return r;
        }
        acc += length[k];
        k = (k + 1) % count;
    }
    // Lengths that never let v fit (0 or negative) end here with ok false, and every caller turns
    // that into MLE_ERR_BAD_UNIT.
    return r;
}

// A 64-bit sum, so a long int16 table cannot overflow.
std::int64_t SumOf(const std::int16_t* v, int count) {
    std::int64_t s = 0;
    for (int i = 0; i < count; ++i) s += v[i];
    return s;
}

// Index (i + 1) mod n of the normal feed at which the running sum of the
// normal feeds (from index 0) first exceeds `limit`.
int FeedIndexAfter(const MLE_LAYER& normal, std::int64_t limit, bool* ok) {
    // The sum runs over the normal feeds from index 0, not from feedPhase. For example, feeds
    // {2,3,5} with limit 4 reach 5 at i 1, which gives 2. ok is only ever set to false, so the
    // caller must start it as true.
    std::int64_t sum = 0;
    const int n = normal.passCount;
    for (std::int64_t i = 0; i < kWalkLimit; ++i) {
        sum += normal.feeds[i % n];
        if (sum > limit) return static_cast<int>((i + 1) % n);
    }
    *ok = false;
    return 0;
}

bool IsOneOf(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Adds the delta at (from + m) mod deltaCount to the feed at (phase + m) mod passCount, once for
// each pass of the layer, narrowing to int16. For example, with passCount 2, phase 1, delta
// {1,-1,0} and from 2, feed 1 gains 0 and feed 0 gains 1. It writes the layer's feeds in place, so
// they must be the private copies that AllocatePlan makes.
void AdjustFeeds(MLE_LAYER& l, int phase, const std::int16_t* delta, int deltaCount, int from) {
    for (int m = 0; m < l.passCount; ++m) {
        const int idx = static_cast<int>(MleMod(phase + m, l.passCount));
        l.feeds[idx] = static_cast<std::int16_t>(l.feeds[idx] + delta[MleMod(from + m, deltaCount)]);
    }
}

// The cycle length is the sum of the layer's feeds, narrowed to int32.
std::int32_t CycleOf(const MLE_LAYER& l) {
    return static_cast<std::int32_t>(SumOf(l.feeds, l.passCount));
}

// First raster the low colour prints in pass k of layer l with range layer r
// (same cycle index).
std::int64_t LowFirstRaster(const MLE_INSTANCE* e, const MLE_LAYER& l, const MLE_LAYER* r,
                            std::int64_t k) {
    // The result is the pass position, plus the offset of the low colour's slot, plus (first
    // nozzle of the range + the colour's row shift) x the unit's nozzle pitch.
    const MLE_SCHEDULE& s = e->schedule;
    const int low = e->lowColor;
    // Without r, the range is l's own for pass k. With r, the range is r's at the same cycle index
    // reduced modulo r's pass count, so a POL layer can supply the nozzle ranges of the normal
    // layer.
    const MW_NozzleRange range =
        r == nullptr ? MleRange(l, k) : r->nozzleRanges[MleMod(MleIndex(l, k), r->passCount)];
    return MlePos(l, k) + e->slotOffset[e->colorSlot[low]] +
           static_cast<std::int64_t>(range.first + e->colorRowShift[low]) * s.unit.nozzlePitch;
}

// Step 8: trims the switch phase (or the normal phase) to the passes whose
// low-colour first raster lies above the page end.
void TrimPhase(MLE_INSTANCE* e, int topMargin) {
    // The switch layer is trimmed when it exists and has passes, otherwise the normal layer is.
    // With a top margin, the start index is recounted from the margin-shifted start up to the
    // layer's end.
    MLE_SCHEDULE& s = e->schedule;
    const std::int64_t L = s.pageLength;
    const bool sw = s.switchPasses > 0 && s.sw != nullptr;
    MLE_LAYER* layer = sw ? s.sw : s.normal;
    if (layer == nullptr) return;
    const std::int64_t planned = sw ? s.switchPasses : s.normalPasses;
    std::int64_t k = planned;
    if (topMargin != 0) k = MleCountUpTo(*layer, layer->startRaster + topMargin, layer->endRaster);
    const MLE_LAYER* rangeLayer = sw ? nullptr : s.pol;
    // Walks k down while the pass prints its low colour at or past the page end L, and keeps k + 1
    // passes. When every pass down to 0 lies past L, the count becomes 0.
    while (k >= 0) {
        bool beyond = LowFirstRaster(e, *layer, rangeLayer, k) >= L;
        // In the switch phase, a pass is dropped only when the ranges of swPol7 also put its low
        // colour at or past L.
        if (sw && beyond && s.swPol7 != nullptr) beyond = LowFirstRaster(e, *layer, s.swPol7, k) >= L;
        if (!beyond) break;
        --k;
    }
    const std::int32_t count = Clamp32(k + 1);
    if (sw) {
        s.switchPasses = count;
    } else {
        s.normalPasses = count;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit copy and release.
// ---------------------------------------------------------------------------

int GetResouceData(MLE_INSTANCE* engine, int type) {
    // Loads the unit that unitIndex names for microweave type 0..3 into the schedule. A type
    // outside 0..3, an index of -1 or beyond unitCount, or no unit list gives MLE_ERR_NO_UNIT.
    const MLE_RESOURCE* res = engine->resource;
    if (type < 0 || type > 3) return MLE_ERR_NO_UNIT;
    const int index = res->unitIndex[type];
    if (index < 0 || index >= res->unitCount || res->units == nullptr) return MLE_ERR_NO_UNIT;
    MLE_SCHEDULE& s = engine->schedule;
    // The record copy keeps the pointers of the resource's arrays. The feed, range and code lists
    // stay shared with the read-only resource until AllocatePlan gives some layers private feeds.
    s.unit = res->units[index];
    s.unit.layers = nullptr;  // the planner works on its private copy only
    if (s.unit.layerCount > 0) {
        s.layerCopy = ZothAllocArray<MLE_LAYER>(engine->callbacks, s.unit.layerCount);
        if (s.layerCopy == nullptr) return MLE_ERR_LAYER_COPY;
        for (int i = 0; i < s.unit.layerCount; ++i) {
            // Assigns only the MW_LAYER part of each MLE_LAYER. The planner fields (phases,
            // cycleLength) are set later, by ScanLayers and SetLayerParam.
            static_cast<MW_LAYER&>(s.layerCopy[i]) = res->units[index].layers[i];
        }
    }
    // The nozzle info takes the first head's nozzle count and the unit's pitch.
    engine->nozzleInfo.infoHeadNozzles = engine->headNozzles[0];
    engine->nozzleInfo.infoPitch = s.unit.nozzlePitch;
    return 0;
}

void FreeSchedule(MLE_INSTANCE* engine) {
    const ZOTH_CALLBACKS* cb = engine->callbacks;
    MLE_SCHEDULE& s = engine->schedule;
    ZothRelease(cb, s.transitionTable);
    ZothRelease(cb, s.footerTable);
    ZothRelease(cb, s.candidateTable);
    ZothRelease(cb, s.candidateLayers);
    ZothRelease(cb, s.layerCopy);
    // lowerEnd's flags are reached through lowerEnd, so they go first.
    if (s.lowerEnd != nullptr) ZothRelease(cb, s.lowerEnd->flags);
    ZothRelease(cb, s.lowerEnd);
    ZothRelease(cb, s.normalFeedDelta);
    s.normalFeedCount = 0;
    ZothRelease(cb, s.privateFeeds);
    MLE_HEAD_TABLE& h = engine->headTable;
    ZothRelease(cb, h.passIndexOf);
    ZothRelease(cb, h.rowOf);
    ZothRelease(cb, h.maskIdOf);
    ZothRelease(cb, h.markOf);
    ZothRelease(cb, h.polWidth);
    ZothRelease(cb, h.filteredMark);
    // The phase layer pointers point into layerCopy, which has just been released. They are
    // cleared so that nothing reaches the freed copy.
    s.top = s.topSwitch = s.normal = s.normal2 = s.pol = s.pol4 = nullptr;
    s.sw = s.swPol7 = s.transition = s.companion = s.footer = nullptr;
    s.candidateLayerCount = 0;
}

// ---------------------------------------------------------------------------
// Range resolution.
// ---------------------------------------------------------------------------

namespace {

// Rewrites every layer's range: a start >= 0 and an end > 0 lose the range
// base, an end of 0 becomes the page's last raster, and a negative start or
// end is added to the anchor that startAnchor / endAnchor name for the
// layer.
template <class StartAnchor, class EndAnchor>
void ResolveRanges(MLE_SCHEDULE* s, std::int64_t L, StartAnchor&& startAnchor, EndAnchor&& endAnchor) {
    // Works in 64 bits before clamping. For example, with L 1000 and rangeBase 10, a start of 50
    // becomes 40, an end of 0 becomes 999, and an end of -20 with an anchor of 900 becomes 880.
    for (int i = 0; i < s->unit.layerCount; ++i) {
        MLE_LAYER& l = s->layerCopy[i];
        std::int64_t start = l.startRaster;
        std::int64_t end = l.endRaster;
        start = start >= 0 ? start - s->unit.rangeBase : start + startAnchor(l);
        if (end > 0) {
            end -= s->unit.rangeBase;
        } else if (end == 0) {
            end = L - 1;
        } else {
            end += endAnchor(l);
        }
        l.startRaster = Clamp32(start);
        l.endRaster = Clamp32(end);
    }
}

}  // namespace

// The plain rule compares whole codes, so only row-0 layers match the kinds.
void SetMovingRange(MLE_SCHEDULE* s, std::int64_t L, std::int64_t a, std::int64_t b,
                    std::int64_t c, std::int64_t d, std::int64_t e, std::int64_t f) {
    // For example, with L 1000 and a,b,c,d,e,f = 7,4,2,30,20,3, b2 is 997, c2 is 999 and e2 is
    // 990.
    const std::int64_t b2 = b + L - a;
    const std::int64_t c2 = c + b2;
    const std::int64_t e2 = e + L - d;
    const bool sw = s->sw != nullptr;
    // Without a switch or transition layer, every non-footer end is relative to b2.
    const bool plainEnd = s->sw == nullptr && s->transition == nullptr;
    ResolveRanges(
        s, L,
        [&](const MLE_LAYER& l) {
            // Footer layer: starts relative to c2. Transition, companion and switch codes (and
            // code 5 when a switch layer exists): relative to e2 + f. All others: relative to L -
            // a.
            if (l.code == 2) return c2;
            if (IsOneOf(l.code, {10, 12, 6, 7, 8}) || (l.code == 5 && sw)) return e2 + f;
            return L - a;
        },
        [&](const MLE_LAYER& l) {
            if (l.code == 2) return c2;
            // Ends: the footer uses c2. Codes 1, 3 and 4 use e2 only when a switch or transition
            // layer exists; everything else uses b2.
            return plainEnd || !IsOneOf(l.code, {1, 3, 4}) ? b2 : e2;
        });
}

void SetMovingRange_FixedFTrans_FooterPositioning(MLE_SCHEDULE* s, std::int64_t L,
                                                  std::int64_t a, std::int64_t b, std::int64_t c,
                                                  std::int64_t d, std::int64_t e, std::int64_t f) {
    const std::int64_t b2 = b + L - a;
    const std::int64_t c2 = c + b2;
    const std::int64_t e2 = e + L - d;
    // This variant anchors transition and companion layers (codes 10 and 12) at f2 = f + e2 at
    // both ends. Its end rule tests the kind, so layers of kind 1, 3 or 4 in any row end relative
    // to e2.
    const std::int64_t f2 = f + e2;
    ResolveRanges(
        s, L,
        [&](const MLE_LAYER& l) {
            if (l.code == 2) return c2;
            return l.code == 10 || l.code == 12 ? f2 : L - a;
        },
        [&](const MLE_LAYER& l) {
            if (l.code == 2) return c2;
            if (l.code == 10 || l.code == 12) return f2;
            const int kind = MleKind(l);
            return kind == 1 || kind == 3 || kind == 4 ? e2 : b2;
        });
}

// ---------------------------------------------------------------------------
// Phases.
// ---------------------------------------------------------------------------

int SetLayerParam(MLE_INSTANCE* engine, int topMargin, bool allocate, int c, int d) {
    // Runs after the ranges are resolved, because every count here is taken between resolved
    // startRaster and endRaster.
    MLE_SCHEDULE& s = engine->schedule;
    const bool sw = s.sw != nullptr;
    const int pitch = s.unit.nozzlePitch;
    int candidates = 0;
    for (int i = 0; i < s.unit.layerCount; ++i) {
        MLE_LAYER& l = s.layerCopy[i];
        const int code = l.code;
        const int kind = MleKind(l);
        // In CreateSchedule, c is the alignment's phase c and d is table A's phase.
        const int n = l.passCount;
        l.feedPhase = 0;
        l.groupPhase = 0;
        l.sidePhase = 0;
        // Footer and kind-17 layers continue table A's phase. Transition, companion and kind-19
        // layers, and codes 5..8 when a switch layer exists, continue phase c. All phases are
        // reduced modulo the layer's pass count.
        if (code == 2 || kind == 17) {
            l.feedPhase = static_cast<std::int16_t>(MleMod(d, n));
        } else if (code == 10 || code == 12 || kind == 19) {
            l.feedPhase = static_cast<std::int16_t>(MleMod(c, n));
        } else if (code >= 5 && code <= 8 && sw) {
            l.feedPhase = static_cast<std::int16_t>(MleMod(c, n));
        }
        if (IsOneOf(code, {0, 1, 2, 5, 6, 9, 10})) {
            // Footer and code-5 passes are counted from the start moved by the top margin. A layer
            // whose end lies before that start makes the page too short.
            const std::int64_t from = (code == 5 || code == 2) ? l.startRaster + topMargin
                                                                : l.startRaster;
            if (l.endRaster < from) return MLE_ERR_TOO_SHORT;
            const std::int32_t w = Clamp32(MleCountUpTo(l, from, l.endRaster));
            switch (code) {
                case 0: s.topPasses = w; break;
                case 9: s.topSwitchPasses = w; s.topSwitchStart = l.startRaster; break;
                case 1: s.normalPasses = w; s.normalStart = l.startRaster; break;
                case 6: s.switchPasses = w; s.switchStart = l.startRaster; break;
                case 10: s.transitionPasses = w; s.transitionStart = l.startRaster; break;
                case 2: s.footerPasses = w; s.footerStart = l.startRaster; break;
                default:  // 5
                    if (sw) {
                        // Code 5 reads the switch or normal count that the layers before it in the
                        // array have left. A count not yet set is still the 0 from
                        // CreateSchedule's reset.
                        s.candidatePasses = w - s.switchPasses;
                    } else {
                        s.candidatePasses = w - s.normalPasses;
                    }
                    break;
            }
        }
        // Switch-side layers continue the normal layer's group and side cycles after its passes.
        // For example, normalPasses 7 with group phase 0 and 3 groups gives group phase 1.
        if (s.normal != nullptr && ((code == 5 && sw) || (code >= 6 && code <= 8))) {
            l.groupPhase = static_cast<std::int16_t>(
                MleMod(s.normalPasses + s.normal->groupPhase, s.normal->groupCount));
            l.sidePhase = static_cast<std::int16_t>(
                MleMod(s.normalPasses + s.normal->sidePhase, s.normal->sideCount));
        }
        if (code == 3) {
            // The POL period: the first later pass of the same group code on
            // the same raster phase. The pair (cycle index, group index,
            // raster phase) repeats within n x groups x pitch passes.
            const std::int64_t limit = std::min<std::int64_t>(
                MleCountUpTo(l, l.startRaster, l.endRaster),
                static_cast<std::int64_t>(n) * l.groupCount * pitch + 1);
            const int g0 = MleGroup(l, 0);
            for (std::int64_t p = 1; p < limit; ++p) {
                if (MleGroup(l, p) == g0 && MleMod(MlePos(l, p) - l.startRaster, pitch) == 0) {
                    s.polPeriod = Clamp32(p);
                    break;
                }
            }
        }
        // Moves the layer onto the last j normal passes. For example, normalPasses 20 and j 3 span
        // normal passes 17..19.
        if (code == 14 && s.normal != nullptr) {
            const std::int64_t j = MleCountUpTo(l, l.startRaster, l.endRaster);
            l.startRaster = Clamp32(MlePos(*s.normal, s.normalPasses - j));
            l.endRaster = Clamp32(MlePos(*s.normal, s.normalPasses - 1));
        }
        // ScanLayers counted the same kind-5 test, so the candidate array has room for every
        // entry.
        if (kind == 5 && allocate && s.candidateLayers != nullptr) {
            s.candidateLayers[candidates++] = &l;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Planning.
// ---------------------------------------------------------------------------

namespace {

// Step 1: cycle lengths, anchors, the virtual nozzle count; counts kind-5
// layers and the private feed values needed for unit flag 0x40.
int ScanLayers(MLE_INSTANCE* e, int* kind5, int* privateFeeds) {
    // Step 1 reads the unit's raw startRaster values, before any range resolution.
    MLE_SCHEDULE& s = e->schedule;
    *kind5 = 0;
    *privateFeeds = 0;
    for (int i = 0; i < s.unit.layerCount; ++i) {
        MLE_LAYER& l = s.layerCopy[i];
        // Empty pass, group or side lists, or a negative code, make the unit unusable for every
        // later walk.
        if (l.passCount < 1 || l.groupCount < 1 || l.sideCount < 1 || l.code < 0) {
            return MLE_ERR_BAD_UNIT;
        }
        // The layer's row must name an existing head entry.
        if (MleRow(l) >= e->headEntryCount) return MLE_ERR_BAD_UNIT;
        l.cycleLength = CycleOf(l);
        for (int p = 0; p < l.passCount; ++p) {
            // The virtual nozzle count is the largest range end over all passes of all layers. The
            // head-table arrays are sized by it.
            s.nozzleCount = std::max(s.nozzleCount, l.nozzleRanges[p].end);
        }
        // A later layer with the same code replaces an earlier one.
        switch (l.code) {
            case 0: s.top = &l; break;
            case 9: s.topSwitch = &l; break;
            case 1: s.normal = &l; break;
            case 21: s.normal2 = &l; break;
            case 3: s.pol = &l; break;
            case 4: s.pol4 = &l; break;
            case 6: s.sw = &l; break;
            case 7: s.swPol7 = &l; break;
            case 10: s.transition = &l; break;
            case 12: s.companion = &l; break;
            case 2: s.footer = &l; break;
            default: break;
        }
        if (MleKind(l) == 5) ++*kind5;
        // Transition, companion and footer feeds are the ones AlignFeedAdjusted rewrites, so space
        // is counted for private copies of them.
        if (l.code == 10 || l.code == 12 || l.code == 2) *privateFeeds += l.passCount;
    }
    // Every walk over a layer's passes relies on its cycle moving forward
    // (the reader checks it too): a cycle below 1 never ends.
    for (int i = 0; i < s.unit.layerCount; ++i) {
        if (s.layerCopy[i].cycleLength < 1) return MLE_ERR_BAD_UNIT;
    }
    // Every alignment and trim reads the normal layer.
    if (s.normal == nullptr) return MLE_ERR_BAD_UNIT;
    if ((s.unit.unitFlags & MLE_UF_PERIODIC) != 0 && e->resource->cyclePasses < 1) {
        return MLE_ERR_BAD_UNIT;
    }
    return 0;
}

// Step 2.
int AllocatePlan(MLE_INSTANCE* e, int kind5, int privateFeeds, bool allocate) {
    MLE_SCHEDULE& s = e->schedule;
    const ZOTH_CALLBACKS* cb = e->callbacks;
    // Without allocate, only the feed-adjusted parts below are built, which is enough for the
    // counts. On failure, whatever was already allocated stays in the schedule for FreeSchedule.
    if (allocate) {
        if (kind5 > 0) {
            s.candidateLayers = ZothAllocArray<MLE_LAYER*>(cb, kind5);
            if (s.candidateLayers == nullptr) return MLE_ERR_PLAN_MEMORY;
        }
        // At least one element, even when no layer reaches a nozzle.
        const int v = std::max<int>(1, s.nozzleCount);
        MLE_HEAD_TABLE& h = e->headTable;
        h.passIndexOf = ZothAllocArray<std::int32_t>(cb, v);
        h.rowOf = ZothAllocArray<std::int16_t>(cb, v);
        h.maskIdOf = ZothAllocArray<std::int16_t>(cb, v);
        h.markOf = ZothAllocArray<std::uint8_t>(cb, v);
        h.polWidth = ZothAllocArray<std::int16_t>(cb, e->headEntryCount);
        if (h.passIndexOf == nullptr || h.rowOf == nullptr || h.maskIdOf == nullptr ||
            h.markOf == nullptr || h.polWidth == nullptr) {
            return MLE_ERR_PLAN_MEMORY;
        }
        if (e->lht != nullptr && LHT_GetEnable(e->lht)) {
            h.filteredMark = ZothAllocArray<std::uint8_t>(cb, v);
            if (h.filteredMark == nullptr) return MLE_ERR_PLAN_MEMORY;
            if (const int rc = LHT_CreateLayerArrayOfVirtualNozzleArray(s.nozzleCount, e->lht)) {
                return rc;
            }
        }
    }
    if ((s.unit.unitFlags & MLE_UF_FEED_ADJUSTED) != 0) {
        s.normalFeedCount = s.normal->passCount;
        s.normalFeedDelta = ZothAllocArray<std::int16_t>(cb, s.normalFeedCount);
        if (s.normalFeedDelta == nullptr) return MLE_ERR_PLAN_MEMORY;
        for (int i = 0; i < s.normalFeedCount; ++i) {
            // Deltas relative to the unit's feed bias; for example, normal feeds {6,4} with bias 5
            // give {1,-1}.
            s.normalFeedDelta[i] =
                static_cast<std::int16_t>(s.normal->feeds[i] - s.unit.feedBias);
        }
        if (privateFeeds > 0) {
            s.privateFeeds = ZothAllocArray<std::int16_t>(cb, privateFeeds);
            if (s.privateFeeds == nullptr) return MLE_ERR_PLAN_MEMORY;
            int at = 0;
            for (int i = 0; i < s.unit.layerCount; ++i) {
                MLE_LAYER& l = s.layerCopy[i];
                if (l.code != 10 && l.code != 12 && l.code != 2) continue;
                // The feeds of layers 10, 12 and 2 are copied into one private array and
                // repointed, so AdjustFeeds never writes the resource's shared arrays.
                std::copy(l.feeds, l.feeds + l.passCount, s.privateFeeds + at);
                l.feeds = s.privateFeeds + at;
                at += l.passCount;
            }
        }
    }
    return 0;
}

// Outcome of the alignment: the arguments of the range resolution and of
// SetLayerParam.
struct Alignment {
    // a, b, off, d, e and f are the six arguments of the range resolution, with off in the third
    // place.
    std::int64_t a, b, off, d, e, f;
    // c and phaseA are the phases SetLayerParam hands on.
    int c, phaseA;
    // Picks SetMovingRange_FixedFTrans_FooterPositioning over SetMovingRange.
    bool fixedRule;
    // L - a, kept in the schedule.
    std::int64_t alignedEnd;
};

// 0 when the layer is absent, for example a unit without a footer.
std::int64_t StartOf(const MLE_LAYER* l) { return l == nullptr ? 0 : l->startRaster; }

// Step 3, variant 1 (unit flag 0x40 clear).
int AlignPlain(MLE_INSTANCE* e, std::int64_t L, std::int64_t TA, Alignment* out) {
    MLE_SCHEDULE& s = e->schedule;
    const MW_UNIT& u = s.unit;
    const MLE_LAYER& N = *s.normal;
    const std::uint16_t flags = u.unitFlags;
    // The last normal feed enters the switch and transition offsets below, unless the unit flag
    // keeps it out.
    const std::int64_t lastFeed =
        (flags & MLE_UF_KEEP_LAST_FEED) != 0 ? 0 : N.feeds[N.passCount - 1];
    const std::int64_t Fs = StartOf(s.footer);
    std::int64_t v = 0, skip = 0, d = 0, e2 = 0, f = 0;
    int c = 0;
    int sA = 0;
    bool twoTwo = false;
    std::int64_t a22 = 0, b22 = 0;
    if (s.sw == nullptr && s.transition == nullptr) {
        // For example, L 1000, normal start 30, rangeBase 10 and footer start 5 give x 985. With
        // TA 12, v is 1.
        const std::int64_t x = L - (N.startRaster - u.rangeBase - Fs);
        if (x < 0) return MLE_ERR_TOO_SHORT;
        v = x % TA;
    } else if (s.transition == nullptr) {
        const MW_AlignTable3& C = u.tableC;
        std::int64_t TC = C.count > 0 ? SumOf(C.length, C.count) : 0;
        // An empty or non-positive table C counts as one raster, so the modulo below is defined.
        if (TC < 1) TC = 1;
        const std::int64_t x = L - (N.startRaster - lastFeed - u.rangeBase - s.sw->startRaster);
        if (x < 0) return MLE_ERR_TOO_SHORT;
        d = x % TC;
        std::int64_t adjSum = 0;
        int k = 0;
        if (C.count > 0) {
            const Lookup lc = LookUp(C.length, C.count, d, 0);
            if (!lc.ok) return MLE_ERR_BAD_UNIT;
            k = lc.entry;
            e2 = lc.acc;
            for (int i = 0; i < k; ++i) adjSum += C.adjust[i];
            f = C.adjust[k];
            // Entry k of table C gives the offset e2, the adjust f, the adjusts before it and
            // phase c.
            c = C.phase[k];
        }
        v = MleMod((Fs - s.sw->startRaster) + (d - e2), TA);
        if (C.count > 0) {
            // Adjust values taken from entry k on while they still fit; a
            // value below 1 ends the walk.
            for (int j = k, step = 0; step < C.count * 2 + 2; ++step, j = (j + 1) % C.count) {
                // Skip gathers adjusts from entry k on while each one is at least 1 and still fits
                // in v - skip, for at most 2 x count + 2 steps.
                if (C.adjust[j] < 1 || v - skip < C.adjust[j]) break;
                skip += C.adjust[j];
            }
        }
        std::int64_t rest = MleMod(adjSum + skip, TA);
        const MW_AlignTable4& A = u.tableA;
        // Picks table A's start entry by subtracting lengths from entry 0 until the adjusted rest
        // is used up. The walk is capped at count + 1 steps, and CreateSchedule has already made
        // sure table A has entries.
        for (int step = 0; rest > 0 && step <= A.count; ++step) {
            rest -= A.length[sA];
            sA = (sA + 1) % A.count;
        }
    } else {
        const MLE_LAYER& T = *s.transition;
        const MW_AlignTable4& B = u.tableB;
        const std::int64_t TB = B.count > 0 ? SumOf(B.length, B.count) : 0;
        // A transition layer requires a non-empty table B with a positive total.
        if (B.count < 1 || TB < 1) return MLE_ERR_ALIGN_TABLE;
        const std::int64_t x = L - (N.startRaster - lastFeed - u.rangeBase - T.startRaster);
        if (x < 0) return MLE_ERR_TOO_SHORT;
        d = x % TB;
        const Lookup lb = LookUp(B.length, B.count, d, 0);
        if (!lb.ok) return MLE_ERR_BAD_UNIT;
        e2 = lb.acc;
        // Entry offset, plus the remainder d - e2 when the entry's flag is set.
        f = B.offset[lb.entry] + (B.flag[lb.entry] != 0 ? d - e2 : 0);
        const int n = T.passCount;
        const int p = static_cast<int>(MleMod(B.phase[lb.entry], n));
        if ((flags & MLE_UF_FIXED_TRANSITION) == 0) {
            v = MleMod((d - e2) + (Fs - T.startRaster), TA);
            // Table-A entries consumed by T's feeds from its last index up to
            // (not including) index p; the walk does not wrap table A.
            const MW_AlignTable4& A = u.tableA;
            int consumed = 0;
            // Starts at T's last feed index and stops before index p, fitting table A's lengths
            // into each feed in order. Once all entries are used, nothing more is consumed.
            for (int idx = n - 1; idx != p && consumed < A.count; idx = (idx + 1) % n) {
                std::int64_t room = T.feeds[idx];
                while (consumed < A.count && A.length[consumed] <= room) {
                    room -= A.length[consumed];
                    ++consumed;
                }
            }
            sA = consumed % A.count;
            c = p + 1;
        } else if ((flags & MLE_UF_TRANSITION_POSITIONING) == 0) {
            v = d;
            c = p;
        } else {
            twoTwo = true;
            // Walks T's passes from its second pass. While a pass lies below T's end, bsum adds
            // T's feeds from index p + 1 on, one per pass.
            std::int64_t pos = T.startRaster + T.feeds[0];
            int idx = 1;
            std::int64_t second = p + 1;
            std::int64_t bsum = 0;
            std::int64_t step = 0;
            for (; pos < T.endRaster && step < kWalkLimit; ++step) {
                bsum += T.feeds[MleMod(second, n)];
                ++second;
                pos += T.feeds[idx % n];
                ++idx;
            }
            // Then steps past passes exactly at the end, which moves the feed index that sets
            // table A's start.
            for (; pos <= T.endRaster && step < kWalkLimit; ++step) {
                ++second;
                pos += T.feeds[idx % n];
                ++idx;
            }
            if (step >= kWalkLimit) return MLE_ERR_BAD_UNIT;
            v = 0;
            sA = static_cast<int>(MleMod(second, n) % std::max<int>(1, u.tableA.count));
            c = p + 1;
            a22 = d - e2 - f;
            b22 = bsum;
            // Collapses the transition layer onto its start raster before the ranges are resolved.
            s.transition->endRaster = s.transition->startRaster;
        }
    }
    const MW_AlignTable4& A = u.tableA;
    // For example, lengths {4,8}, offsets {0,2}, flags {0,1}, v 7, skip 0 and start entry 0 give
    // entry 1, acc 4 and off 2 + 3 = 5.
    const Lookup la = LookUp(A.length, A.count, v - skip, sA);
    if (!la.ok) return MLE_ERR_BAD_UNIT;
    out->off = A.offset[la.entry] + (A.flag[la.entry] != 0 ? v - la.acc : 0);
    out->phaseA = A.phase[la.entry];
    // With a switch layer, a is v less the skipped adjusts.
    out->a = s.sw != nullptr ? v - skip : v;
    out->b = la.acc;
    if (twoTwo) {
        out->a = a22;
        out->b = b22;
    }
    out->d = d;
    out->e = e2;
    out->f = f;
    out->c = c;
    // The fixed-transition range rule needs both unit flags set.
    out->fixedRule = (flags & (MLE_UF_FIXED_TRANSITION | MLE_UF_FOOTER_POSITIONING)) ==
                     (MLE_UF_FIXED_TRANSITION | MLE_UF_FOOTER_POSITIONING);
    out->alignedEnd = L - out->a;
    return 0;
}

// Step 3, variant 2 (unit flag 0x40: feeds adjusted by the normal feeds).
int AlignFeedAdjusted(MLE_INSTANCE* e, std::int64_t L, std::int64_t TA, Alignment* out) {
    // Only runs with unit flag 0x40. AllocatePlan has then built normalFeedDelta, with the normal
    // pass count as its length, and private feeds for layers 10, 12 and 2.
    MLE_SCHEDULE& s = e->schedule;
    const MW_UNIT& u = s.unit;
    const MLE_LAYER& N = *s.normal;
    const int nN = N.passCount;
    const std::int64_t Fs = StartOf(s.footer);
    std::int64_t v = 0, d = 0, e2 = 0, f = 0;
    int c = 0;
    int q = 0;
    bool ok = true;
    if (s.transition == nullptr) {
        const std::int64_t x = L - (N.startRaster - u.rangeBase - Fs);
        if (x < 0) return MLE_ERR_TOO_SHORT;
        v = x % TA;
    } else {
        MLE_LAYER& T = *s.transition;
        const MW_AlignTable4& B = u.tableB;
        const std::int64_t TB = B.count > 0 ? SumOf(B.length, B.count) : 0;
        if (B.count < 1 || TB < 1) return MLE_ERR_ALIGN_TABLE;
        const std::int64_t x = L - (N.startRaster - u.rangeBase - T.startRaster);
        if (x < 0) return MLE_ERR_TOO_SHORT;
        d = x % TB;
        const Lookup lb = LookUp(B.length, B.count, d, 0);
        if (!lb.ok) return MLE_ERR_BAD_UNIT;
        e2 = lb.acc;
        f = B.offset[lb.entry] + (B.flag[lb.entry] != 0 ? d - e2 : 0);
        c = B.phase[lb.entry];
        // q is the normal feed index just after the running normal feeds pass e2. The transition
        // and companion feeds are shifted by the normal deltas from there, starting at phase c.
        q = FeedIndexAfter(N, e2, &ok);
        if (!ok) return MLE_ERR_BAD_UNIT;
        for (int i = 0; i < s.unit.layerCount; ++i) {
            MLE_LAYER& l = s.layerCopy[i];
            if (l.code == 10 || l.code == 12) AdjustFeeds(l, c, s.normalFeedDelta, nN, q);
        }
        std::int64_t span = 0;
        // The span is the sum of transitionSpan - 1 of T's adjusted feeds from phase c. A negative
        // span, or a cycle below 1, refuses the adjustment.
        for (int m = 1; m < u.transitionSpan; ++m) span += T.feeds[MleMod(c + m - 1, T.passCount)];
        if (span < 0) return MLE_ERR_FEED_ADJUST;
        const std::int32_t cycle = CycleOf(T);
        if (cycle < 1) return MLE_ERR_FEED_ADJUST;
        for (int i = 0; i < s.unit.layerCount; ++i) {
            MLE_LAYER& l = s.layerCopy[i];
            if (l.code == 10 || l.code == 12 || MleKind(l) == 19) {
                l.cycleLength = cycle;
                // Transition, companion and kind-19 layers share T's new cycle, and their ends sit
                // span rasters after their starts.
                l.endRaster = Clamp32(l.startRaster + span);
            }
        }
        v = (d - T.startRaster) + Fs - (span + f);
    }
    const MW_AlignTable4& A = u.tableA;
    const Lookup la = LookUp(A.length, A.count, v, 0);
    if (!la.ok) return MLE_ERR_BAD_UNIT;
    out->off = A.offset[la.entry] + (A.flag[la.entry] != 0 ? v - la.acc : 0);
    out->phaseA = A.phase[la.entry];
    int p2 = 0;
    if (s.transition == nullptr) {
        // Without a transition layer, footer feeds are shifted from the normal index just after
        // the running feeds pass table A's acc. With a transition layer, they are shifted from
        // transitionSpan + q.
        p2 = FeedIndexAfter(N, la.acc, &ok);
        if (!ok) return MLE_ERR_BAD_UNIT;
    } else {
        p2 = static_cast<int>(MleMod(u.transitionSpan + q, nN));
    }
    for (int i = 0; i < s.unit.layerCount; ++i) {
        MLE_LAYER& l = s.layerCopy[i];
        if (l.code != 2) continue;
        // A footer must hold whole normal cycles, so that each delta lands once per footer pass
        // cycle.
        if (l.passCount % nN != 0) return MLE_ERR_FEED_ADJUST;
        AdjustFeeds(l, out->phaseA, s.normalFeedDelta, nN, p2);
        l.cycleLength = CycleOf(l);
        if (l.cycleLength < 1) return MLE_ERR_FEED_ADJUST;
    }
    out->a = v;
    out->b = la.acc;
    out->d = d;
    out->e = e2;
    out->f = f;
    out->c = c;
    // With a transition layer, this variant always uses the fixed range rule.
    out->fixedRule = s.transition != nullptr;
    out->alignedEnd = L - v;
    return 0;
}

// Step 9: periodic mode's footer count.
void PeriodicFooter(MLE_INSTANCE* e) {
    // Counts normal passes from the planned normal count on, until the low colour (with POL
    // ranges) or the pass itself reaches the page end L. The walk stops at kWalkLimit.
    MLE_SCHEDULE& s = e->schedule;
    const std::int64_t L = s.pageLength;
    const MLE_LAYER& N = *s.normal;
    std::int64_t count = 0;
    for (std::int64_t k = s.normalPasses; count < kWalkLimit; ++k) {
        if (LowFirstRaster(e, N, s.pol, k) >= L || MlePos(N, k) >= L) break;
        ++count;
    }
    // The transition passes are taken out of that count, and the footer count never goes below 0.
    s.footerPasses = Clamp32(std::max<std::int64_t>(0, count - s.transitionPasses));
}

}  // namespace

// Plans one page. It resets the counts, scans and checks the layers, allocates, aligns against
// table A, resolves the ranges and counts each phase. The order is needed: feed adjustment needs
// the private feeds, and the counts need resolved ranges.
int CreateSchedule(MLE_INSTANCE* engine, std::int32_t pageLength, bool allocate) {
    MLE_SCHEDULE& s = engine->schedule;
    const std::int64_t L = pageLength;
    s.topPasses = s.topSwitchPasses = s.normalPasses = 0;
    s.switchPasses = s.transitionPasses = s.footerPasses = s.candidatePasses = 0;
    s.nozzleCount = 0;
    s.notPrintBottom = pageLength;
    s.pageLength = pageLength;
    s.polPeriod = 1;
    int kind5 = 0;
    int privateFeeds = 0;
    if (const int rc = ScanLayers(engine, &kind5, &privateFeeds)) return rc;
    if (const int rc = AllocatePlan(engine, kind5, privateFeeds, allocate)) return rc;
    s.candidateLayerCount = allocate ? kind5 : 0;

    const MW_AlignTable4& A = s.unit.tableA;
    const std::int64_t TA = A.count > 0 ? SumOf(A.length, A.count) : 0;
    // Table A is needed by every alignment. Its total is the modulus of the page end.
    if (A.count < 1 || TA < 1) return MLE_ERR_ALIGN_TABLE;
    Alignment al{};
    const int rc = (s.unit.unitFlags & MLE_UF_FEED_ADJUSTED) != 0
                       ? AlignFeedAdjusted(engine, L, TA, &al)
                       : AlignPlain(engine, L, TA, &al);
    if (rc != 0) return rc;
    if (al.fixedRule) {
        SetMovingRange_FixedFTrans_FooterPositioning(&s, L, al.a, al.b, al.off, al.d, al.e, al.f);
    } else {
        SetMovingRange(&s, L, al.a, al.b, al.off, al.d, al.e, al.f);
    }
    const int margin = MleTopMargin(engine);
    if (const int rc2 = SetLayerParam(engine, margin, allocate, al.c, al.phaseA)) return rc2;
    s.alignedEnd = Clamp32(al.alignedEnd);
    // The alignment phase kept is d, the remainder within table B or C (0 when neither is used).
    s.alignPhase = Clamp32(al.d);
    // A counting-only call stops here, without pass tables or trimming.
    if (!allocate) return 0;

    const bool periodic = (s.unit.unitFlags & MLE_UF_PERIODIC) != 0;
    if (!periodic) {
        if (const int rc3 = MleBuildPassTables(engine, margin)) return rc3;
        // Without footer passes, the last normal or switch passes are trimmed to the page end
        // instead.
        if (s.footerPasses == 0) TrimPhase(engine, margin);
    } else if (s.footerPasses == 0 || s.footer == nullptr) {
        TrimPhase(engine, margin);
    } else {
        PeriodicFooter(engine);
    }
    return 0;
}

// Estimates the bytes a plan needs. It counts the transition and footer pass records, ten bytes
// per virtual nozzle (one int32, two int16 and two bytes: passIndexOf, rowOf, maskIdOf, markOf,
// filteredMark), the layer copy and the normal deltas. For example, 360 nozzles add 3600 bytes.
std::int64_t MleScheduleMemory(const MLE_INSTANCE* engine) {
    const MLE_SCHEDULE& s = engine->schedule;
    const std::int64_t v = std::max<int>(1, s.nozzleCount);
    std::int64_t bytes = static_cast<std::int64_t>(s.transitionPasses) * sizeof(FTRANS_PASS) +
                         static_cast<std::int64_t>(s.footerPasses) * sizeof(FOOTER_PASS);
    bytes += v * (sizeof(std::int32_t) + 2 * sizeof(std::int16_t) + 2 * sizeof(std::uint8_t));
    bytes += static_cast<std::int64_t>(s.unit.layerCount) * sizeof(MLE_LAYER);
    bytes += static_cast<std::int64_t>(s.normalFeedCount) * sizeof(std::int16_t);
    return bytes;
}
