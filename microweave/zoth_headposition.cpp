// Head positioning and moving range of the logic engine: where the head
// will stand (BRS questions, automatic bottom area, head height, the raster
// past a colour's last nozzle, the position some passes ahead, the
// halftone-mask switching position), the per-phase feed lists (MIR table),
// the feed-transition POL helpers and the inserted null passes.
//
// The functions that measure a pass build its head table and leave it
// there; the caller rebuilds the current pass when it needs it.
#include <algorithm>

#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_schedule.h"

namespace {

// Looks up the unit for a type through the resource's index table; an index outside 0..unitCount-1
// or an absent unit array gives null, so every caller treats a missing type as "no such unit".
const MW_UNIT* UnitOfType(const MLE_INSTANCE* e, int type) {
    const MLE_RESOURCE* r = e->resource;
    const int i = r->unitIndex[type];
    if (i < 0 || i >= r->unitCount || r->units == nullptr) return nullptr;
    return &r->units[i];
}

// A null unit has no codes, so the BRS questions below answer false without checking the unit
// first.
bool UnitHasCode(const MW_UNIT* u, int code) {
    if (u == nullptr) return false;
    for (int i = 0; i < u->layerCount; ++i) {
        if (u->layers[i].code == code) return true;
    }
    return false;
}

const MW_UNIT* FirstUnit(const MLE_INSTANCE* e) {
    const MLE_RESOURCE* r = e->resource;
    return r->unitCount > 0 && r->units != nullptr ? &r->units[0] : nullptr;
}

// Rejects pass numbers outside 0..INT32_MAX before narrowing, then builds that pass's head table
// and sets the vertical position from it. Both stay behind for the caller, replacing whatever pass
// was built before.
bool Build(MLE_INSTANCE* e, std::int64_t pass) {
    if (pass < 0 || pass > INT32_MAX) return false;
    if (!MakeHeadTable(e, static_cast<std::int32_t>(pass))) return false;
    MleSetVPos(e);
    return true;
}

bool HasSwitchPhase(const MLE_SCHEDULE& s) { return s.switchPasses > 0; }

}  // namespace

// Without footer passes only the flag is written (0) and position is left as it was. Otherwise the
// head position of pass topPasses + normalPasses is answered; for example, top 4 and normal 10
// build pass 14.
int MLE_GetFooterTopPosition(MLE_INSTANCE* e, std::int32_t* position, std::int32_t* flag) {
    const MLE_SCHEDULE& s = e->schedule;
    if (s.footerPasses <= 0) {
        *flag = 0;
        return 0;
    }
    *flag = 1;
    if (!Build(e, static_cast<std::int64_t>(s.topPasses) + s.normalPasses)) {
        return MLE_ERR_FOOTER_TOP_TABLE;
    }
    *position = e->headTable.headPosition;
    return 0;
}

// Bit 0x8000 of the type-0 unit's BRS flags; false when that unit is missing.
bool MLE_BRS(const MLE_INSTANCE* e) {
    const MW_UNIT* u = UnitOfType(e, 0);
    return u != nullptr && (u->brsFlags & 0x8000) != 0;
}
bool MLE_BRSUpper(const MLE_INSTANCE* e) { return UnitHasCode(UnitOfType(e, 0), 0); }
bool MLE_BRSLower(const MLE_INSTANCE* e) { return UnitHasCode(UnitOfType(e, 0), 2); }
bool MLE_BRSAutoLower(const MLE_INSTANCE* e) { return UnitOfType(e, 3) != nullptr; }
bool MLE_BRSPositioning(const MLE_INSTANCE* e) {
    const MW_UNIT* u = UnitOfType(e, 0);
    return u != nullptr && (u->unitFlags & MLE_UF_FOOTER_POSITIONING) != 0;
}

// A zero gap is answered with success when there is a switch phase, the first unit's BRS flag bit
// 0 is set, footer positioning is off, or an automatic-bottom unit exists. Otherwise the gap is
// the normal feed at index normalPasses plus the drop in head position between pass P-1 and P (P =
// topPasses + normalPasses). For example, a = 30, h0 = 100 and h1 = 120 give 10. A negative gap is
// still stored before the error is returned. The head table is left at P-1.
int MLE_BRSPositioningGap(MLE_INSTANCE* e, std::int32_t* gap) {
    const MLE_SCHEDULE& s = e->schedule;
    const MW_UNIT* first = FirstUnit(e);
    if (HasSwitchPhase(s) || (first != nullptr && (first->brsFlags & 1) != 0) ||
        !MLE_BRSPositioning(e) || UnitOfType(e, 3) != nullptr) {
        *gap = 0;
        return 0;
    }
    std::int64_t a = 0;
    if (s.normal != nullptr) a = s.normal->feeds[MleIndex(*s.normal, s.normalPasses)];
    const std::int64_t pass = static_cast<std::int64_t>(s.topPasses) + s.normalPasses;
    if (!Build(e, pass)) return MLE_ERR_GAP_TABLE;
    const std::int64_t h1 = e->headTable.headPosition;
    if (!Build(e, pass - 1)) return MLE_ERR_GAP_TABLE;
    const std::int64_t h0 = e->headTable.headPosition;
    const std::int64_t g = a + h0 - h1;
    *gap = static_cast<std::int32_t>(g);
    return g < 0 ? MLE_ERR_NEGATIVE_GAP : 0;
}

// With a switch phase, the pass is the last normal pass moved back to the start of its cycle of m
// passes (the second layer's pass count, at least 1). For example, top 2, normal 10 and m 4 give 2
// + 9 - (9 mod 4) = 10. The answer is the low colour's first raster on head 0.
int MLE_BRSCorrectLowerPosition(MLE_INSTANCE* e, std::int32_t* raster) {
    const MLE_SCHEDULE& s = e->schedule;
    const MW_UNIT* first = FirstUnit(e);
    if (HasSwitchPhase(s)) {
        const int m = s.unit.layerCount > 1 ? std::max<int>(1, s.layerCopy[1].passCount) : 1;
        const std::int64_t pass =
            static_cast<std::int64_t>(s.topPasses) + s.normalPasses - 1 - MleMod(s.normalPasses - 1, m);
        if (!Build(e, pass)) return MLE_ERR_LOWER_TABLE;
        GetNozzleInfo(e, 0, e->lowColor);
        *raster = e->nozzleInfo.firstRaster;
        return 0;
    }
    // Transition passes without a switch phase are refused. Later cases answer 0 when BRS flag bit
    // 0 is set, an automatic-bottom unit exists, or there is no footer.
    if (s.transitionPasses > 0) return MLE_ERR_LOWER_TRANSITION;
    if ((first != nullptr && (first->brsFlags & 1) != 0) || UnitOfType(e, 3) != nullptr ||
        s.footerPasses <= 0) {
        *raster = 0;
        return 0;
    }
    const bool positioning = MLE_BRSPositioning(e);
    std::int64_t pass = static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses + s.normalPasses;
    // Without positioning, the pass before the first footer pass is measured and its raster used
    // as is. With positioning, the footer's first pass is measured and one raster is taken off.
    if (!positioning) --pass;
    if (!Build(e, pass)) return MLE_ERR_LOWER_TABLE;
    GetNozzleInfo(e, 0, e->lowColor);
    *raster = e->nozzleInfo.firstRaster - (positioning ? 1 : 0);
    return 0;
}

int MLE_GetAutoBottomRange(MLE_INSTANCE* e, std::int32_t* top, std::int32_t* length) {
    const MLE_RESOURCE* r = e->resource;
    const MLE_SCHEDULE& s = e->schedule;
    if (r->modelResolution == 0) return MLE_ERR_BOTTOM_NO_LAYER;
    // Converts the resource's bottom length to mode resolution, rounding up, and adds the page
    // length. For example, length 100, mode resolution 720 and model resolution 360 give 200 +
    // pageLength.
    const std::int64_t c =
        MleCeilDiv(static_cast<std::int64_t>(r->bottomLength) * r->modeResolution, r->modelResolution) +
        s.pageLength;
    if (r->bottomFixed != 0) {
        e->bottomRaster = static_cast<std::int32_t>(c + r->bottomFixed);
    } else {
        // lo starts at 0 and hi at -32768, so with code-2 layers the bottom is c - min(0, ends) +
        // max(-32768, starts). For example, one layer ending at -10 and starting at 5 gives c +
        // 15. Without such layers the same formula with the start values gives c - 32768.
        const MW_UNIT* u3 = UnitOfType(e, 3);
        std::int64_t lo = 0;
        std::int64_t hi = -32768;
        bool any = false;
        for (int i = 0; u3 != nullptr && i < u3->layerCount; ++i) {
            if (u3->layers[i].code != 2) continue;
            any = true;
            lo = std::min<std::int64_t>(lo, u3->layers[i].endRaster);
            hi = std::max<std::int64_t>(hi, u3->layers[i].startRaster);
        }
        e->bottomRaster = static_cast<std::int32_t>(any ? c - (lo - hi) : c - 32768);
    }
    const MLE_LAYER* sl = nullptr;
    // The last layer whose code is 1, 3 or 6 wins, and the head top is measured against it.
    for (int i = 0; i < s.unit.layerCount; ++i) {
        const int code = s.layerCopy[i].code;
        if (code == 1 || code == 3 || code == 6) sl = &s.layerCopy[i];
    }
    if (sl == nullptr) return MLE_ERR_BOTTOM_NO_LAYER;
    const int p = s.unit.nozzlePitch;
    std::int64_t d = 0;
    if ((r->modeFlags & 0x2) != 0) {
        d = sl->startRaster + static_cast<std::int64_t>(p) * sl->nozzleRanges[sl->feedPhase].first;
    } else {
        const std::int64_t V = MLE_GetVirtualNozzleNum(e);
        // c2 is where the head top stands when its last virtual nozzle is at c.
        const std::int64_t c2 = c - (V - 1) * p;
        if (c2 < sl->startRaster) return MLE_ERR_BOTTOM_ABOVE;
        // Jumps to the first pass of the cycle that holds c2. It then walks at most one cycle of
        // feeds until the position reaches c2, so d is the first pass position at or below c2 and
        // i is that pass's index.
        std::int64_t i = (c2 - sl->startRaster) / sl->cycleLength * sl->passCount;
        d = MlePos(*sl, i);
        for (int k = 0; k < sl->passCount && d < c2; ++k) {
            d += sl->feeds[MleIndex(*sl, i)];
            ++i;
        }
        d += static_cast<std::int64_t>(p) * MleRange(*sl, i).first;
        // A pass index past the end of the layer's phase means the bottom area cannot be reached
        // within that phase.
        if ((sl == s.sw && i >= s.switchPasses) || (sl == s.normal && i >= s.normalPasses)) {
            return MLE_ERR_BOTTOM_BEYOND;
        }
    }
    *top = static_cast<std::int32_t>(d + e->slotOffset[e->minOffsetSlot]);
    *length = static_cast<std::int32_t>(e->bottomRaster - d);
    return 0;
}

namespace {

// Head height with the gap correction of the adjustment value `adjust`.
std::int32_t HeadHeight(const MLE_INSTANCE* e, int adjust) {
    // Gap correction applies only when enabled, adjust is non-zero and line weights exist. Colours
    // without a weight use the largest weight, so their correction rounds to 0.
    const MLE_RESOURCE* r = e->resource;
    int hi = 0;
    int lo = 0;
    int maxWeight = 0;
    if (r->gapCorrection != 0 && adjust != 0 && r->lineWeight != nullptr) {
        for (int i = 0; i < std::min<int>(r->colorCount, r->lineCount); ++i) {
            maxWeight = std::max<int>(maxWeight, r->lineWeight[i]);
        }
    }
    for (int i = 0; i < r->colorCount && r->colorNozzleOffset != nullptr; ++i) {
        int g = -r->colorNozzleOffset[i];
        if (maxWeight > 0) {
            const int w = i < r->lineCount ? r->lineWeight[i] : maxWeight;
            // t is the correction in tenths of a raster: adjust times the weight deficit, scaled
            // by modeResolution / 25400, then rounded half away from zero by the +-5 before
            // dividing by 10. For example, adjust 10, max 4, w 2 and resolution 2540 give 50, then
            // 5, then 10, so g grows by 1.
            int t = (adjust * (maxWeight - w) * 10) / maxWeight;
            t = static_cast<int>((static_cast<long long>(t) * r->modeResolution) / 25400);
            t = static_cast<std::int16_t>(adjust > 0 ? t + 5 : t - 5);
            g += t / 10;
        }
        hi = std::max(hi, g);
        lo = std::min(lo, g);
    }
    const MW_UNIT* u = FirstUnit(e);
    const int p = u != nullptr ? u->nozzlePitch : 0;
    // hi and lo both start at 0, so the spread of colour offsets always includes 0. For example,
    // offsets 0 and -3 with pitch 2 and 180 virtual nozzles give 3 + 358 + 1 = 362.
    return (hi - lo) + p * (MLE_GetVirtualNozzleNum(e) - 1) + 1;
}

}  // namespace

std::int32_t MLE_GetHeadheight(const MLE_INSTANCE* e) { return HeadHeight(e, e->adjustValue); }

std::int32_t MLE_GetGapSpreadGrowth(const MLE_INSTANCE* e) {
    // Growth the adjustment adds to the head height, never below 0.
    return std::max(HeadHeight(e, e->adjustValue) - HeadHeight(e, 0), 0);
}

std::int32_t MLE_GetNozzleEndPosition(MLE_INSTANCE* e, int color) {
    // Colours outside the page's colours answer -1, as does a colour that no head in range prints.
    if (color < 0 || color >= e->pageColorCount) return -1;
    int firstHead = 0;
    int lastHead = e->headCount - 1;
    if (e->nlm != nullptr && NLM_IsValid(e->nlm)) {
        std::int16_t f = 0;
        std::int16_t l = 0;
        // The nozzle-limited head range is used only when it lies inside 0..headCount-1 with first
        // <= last; otherwise all heads count.
        if (NLM_GetUseHeadRange(e->inkInfo->codes[color], &f, &l, e->nlm) >= 0 && f >= 0 &&
            l < e->headCount && f <= l) {
            firstHead = f;
            lastHead = l;
        }
    }
    const std::int16_t* hs = e->headTable.headStart;
    bool found = false;
    std::int64_t end = 0;
    // The last head in range with any nozzle for the colour wins; its end nozzle is offset by its
    // head start relative to the first head.
    for (int h = firstHead; h <= lastHead; ++h) {
        GetNozzleInfo(e, h, color);
        if (e->nozzleInfo.firstNozzle >= e->nozzleInfo.endNozzle) continue;
        found = true;
        end = e->nozzleInfo.endNozzle + (h > 0 ? hs[h] - hs[firstHead] : 0);
    }
    if (!found) return -1;
    const std::int64_t ee = end + e->colorRowShift[color] + e->headTable.nozzleShift;
    // The shifted end nozzle is capped at the last head's nozzle count, offset the same way,
    // before being turned into rasters.
    const std::int64_t f = e->headNozzles[lastHead] + hs[lastHead] - hs[firstHead];
    const int p = e->schedule.unit.nozzlePitch;
    // A use-head range that starts below head 0 is measured from that head:
    // its start is converted to rasters like every other nozzle count.
    const std::int64_t adjust = static_cast<std::int64_t>(p) * hs[firstHead];
    return static_cast<std::int32_t>(e->vPos + e->slotOffset[e->colorSlot[color]] +
                                     p * (std::min(ee, f) - 1) + adjust);
}

int MLE_GetHeadPosAfterPass(MLE_INSTANCE* e, std::int32_t k, std::uint8_t* valid,
                            std::int32_t* vPos, std::int32_t* headPosition,
                            std::int32_t* shifted, std::int16_t* code1) {
    // A pass outside 0..total-1 answers success with valid 0 and leaves every other output
    // untouched.
    const std::int64_t b = static_cast<std::int64_t>(e->passIndex) + k;
    if (b >= MleTotalPasses(e->schedule) || b < 0) {
        *valid = 0;
        return 0;
    }
    const bool ok = MakeHeadTable(e, static_cast<std::int32_t>(b));
    if (ok) MleSetVPos(e);
    std::int64_t c = 0;
    // The shift is the pitch times the start of the first head the high colour uses under nozzle
    // limiting. It stays 0 when no valid limited range applies.
    if (e->nlm != nullptr && NLM_IsValid(e->nlm) && e->pageColorCount > 0) {
        std::int16_t f = 0;
        std::int16_t l = 0;
        if (NLM_GetUseHeadRange(e->inkInfo->codes[e->highColor], &f, &l, e->nlm) >= 0 && f >= 0 &&
            f < e->headCount) {
            c = static_cast<std::int64_t>(e->schedule.unit.nozzlePitch) * e->headTable.headStart[f];
        }
    }
    // The table failure is reported only after the shift lookup, so the head table may be partly
    // built when the error comes back.
    if (!ok) return MLE_ERR_AFTER_PASS_TABLE;
    *valid = 1;
    *vPos = e->vPos;
    *shifted = static_cast<std::int32_t>(e->vPos + c);
    *headPosition = e->headTable.headPosition;
    *code1 = e->headTable.heads[0].code1;
    return 0;
}

int MLE_GetHTMaskSwitchingPosition(MLE_INSTANCE* e, std::int32_t* first, std::int32_t* second) {
    const MLE_RESOURCE* r = e->resource;
    if (r->htMaskSwitch < 0) return MLE_ERR_HT_SWITCH;
    *first = r->htMaskSwitch;
    // brsMethod -1 means no second switch, answered as INT32_MAX.
    if (r->brsMethod == -1) {
        *second = 2147483647;
        return 0;
    }
    const MLE_SCHEDULE& s = e->schedule;
    // Measures the first footer pass; the first head printing the low colour gives the switch
    // raster, namely its first nozzle in rasters plus its first raster plus the resource offset.
    if (!Build(e, static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses + s.normalPasses)) {
        return MLE_ERR_HT_SWITCH_TABLE;
    }
    for (int h = 0; h < e->headCount; ++h) {
        GetNozzleInfo(e, h, e->lowColor);
        const MLE_NOZZLE_INFO& info = e->nozzleInfo;
        if (info.firstNozzle < info.endNozzle) {
            *second = info.firstNozzle * s.unit.nozzlePitch + info.firstRaster + r->htMaskSwitchOffset;
            return 0;
        }
    }
    return MLE_ERR_HT_SWITCH_NO_HEAD;
}

// ---------------------------------------------------------------------------
// MIR table.
// ---------------------------------------------------------------------------

namespace {

// Counts transition entries when kind is the transition kind, otherwise every non-transition
// entry. Any other kind is therefore counted as footer.
int NullPasses(const MW_UNIT& u, int kind) {
    int n = 0;
    for (int i = 0; i < u.nullPassCount; ++i) {
        if ((u.nullPassKinds[i] == MW_NULL_PASS_TRANSITION) == (kind == MW_NULL_PASS_TRANSITION)) ++n;
    }
    return n;
}

bool IsNullIndex(const MW_UNIT& u, int kind, std::int64_t index) {
    for (int i = 0; i < u.nullPassCount; ++i) {
        const bool transition = u.nullPassKinds[i] == MW_NULL_PASS_TRANSITION;
        if (transition == (kind == MW_NULL_PASS_TRANSITION) && u.nullPassIndexes[i] == index) return true;
    }
    return false;
}

// Fills an entry from a layer's cycle: one feed per pass (the feed that
// brought the head there), 0 for the null passes of `kind`.
void Fill(MLE_MIR_ENTRY& entry, const MLE_LAYER* l, std::int64_t count, const MW_UNIT* nullList,
          int kind, int phaseRaise) {
    // With no layer all capacity feeds are 0, and the extra slot past capacity is not touched.
    entry.passCount = static_cast<std::int32_t>(count);
    if (l == nullptr) {
        std::fill(entry.feeds, entry.feeds + entry.capacity, 0);
        return;
    }
    // Starting one pass before the feed phase gives each pass the feed that brought the head
    // there. For example, feed phase 2 over four feeds gives feeds 1, 2, 3, 0. A null pass gets 0
    // without advancing the cycle, so later passes keep their feeds in order.
    std::int64_t fi = l->feedPhase + phaseRaise - 1;
    for (int j = 0; j < entry.capacity; ++j) {
        if (nullList != nullptr && IsNullIndex(*nullList, kind, j)) {
            entry.feeds[j] = 0;
            continue;
        }
        entry.feeds[j] = l->feeds[MleMod(fi, l->passCount)];
        ++fi;
    }
}

}  // namespace

int MLE_GetMIR(MLE_INSTANCE* e, const MLE_MIR** out) {
    const MLE_SCHEDULE& s = e->schedule;
    const MW_UNIT& u = s.unit;
    const ZOTH_CALLBACKS* cb = e->callbacks;
    // Phases without null passes keep one cycle of feeds (at least one). Transition and footer
    // with null passes hold their passes plus those null passes.
    const int cycle = std::max<int>(1, e->resource->cyclePasses);
    const bool keepLast = (u.unitFlags & MLE_UF_KEEP_LAST_FEED) != 0;
    // One entry per phase that can be present (sized by the phases, not by
    // the layer codes).
    struct Want {
        int phase;
        bool present;
        std::int64_t capacity;
    };
    const Want wants[5] = {
        {1, s.top != nullptr, cycle},
        {2, s.topSwitch != nullptr, cycle},
        {3, true, cycle},
        {5, s.transition != nullptr,
         NullPasses(u, MW_NULL_PASS_TRANSITION) > 0 ? s.transitionPasses + NullPasses(u, MW_NULL_PASS_TRANSITION)
                                                   : cycle},
        {6, s.footer != nullptr,
         NullPasses(u, MW_NULL_PASS_FOOTER) > 0 ? s.footerPasses + NullPasses(u, MW_NULL_PASS_FOOTER) : cycle},
    };
    // The record and its five entry slots, one per possible phase, are allocated on the first call
    // and reused. Each call frees and reallocates only the feed arrays.
    if (e->mir == nullptr) {
        e->mir = ZothAllocArray<MLE_MIR>(cb, 1);
        if (e->mir == nullptr) return MLE_ERR_MIR_MEMORY;
        e->mir->entries = ZothAllocArray<MLE_MIR_ENTRY>(cb, 5);
        if (e->mir->entries == nullptr) return MLE_ERR_MIR_MEMORY;
    }
    MLE_MIR& mir = *e->mir;
    // (Re)size the entries to the current schedule's phases.
    for (int i = 0; i < mir.count; ++i) ZothRelease(cb, mir.entries[i].feeds);
    mir.count = 0;
    for (const Want& w : wants) {
        if (!w.present) continue;
        MLE_MIR_ENTRY& entry = mir.entries[mir.count++];
        entry = MLE_MIR_ENTRY{};
        entry.phase = w.phase;
        entry.capacity = static_cast<std::int32_t>(std::max<std::int64_t>(1, w.capacity));
        // One slot beyond capacity holds the feed that keepLast appends to the phase before
        // normal.
        entry.feeds = ZothAllocArray<std::int32_t>(cb, entry.capacity + 1);
        if (entry.feeds == nullptr) return MLE_ERR_MIR_MEMORY;
    }
    mir.anchorPhase = 0;
    mir.anchorFeed = 0;
    std::int64_t anchorPass = -1;
    MLE_MIR_ENTRY* previous = nullptr;
    for (int i = 0; i < mir.count; ++i) {
        MLE_MIR_ENTRY& entry = mir.entries[i];
        switch (entry.phase) {
            case 1: Fill(entry, s.top, s.topPasses, nullptr, 0, 0); break;
            case 2: Fill(entry, s.topSwitch, s.topSwitchPasses, nullptr, 0, 0); break;
            case 3:
                // With keepLast, the feed into the first normal pass is the head-position
                // difference between passes b and b-1. It is appended to the last top or
                // top-switch entry, and normal is filled with one pass fewer, starting one feed
                // later.
                if (keepLast && previous != nullptr) {
                    const std::int64_t b = static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses;
                    if (!Build(e, b)) return MLE_ERR_MIR_TABLE;
                    const std::int64_t hb = e->headTable.headPosition;
                    if (!Build(e, b - 1)) return MLE_ERR_MIR_TABLE;
                    previous->feeds[previous->capacity] = static_cast<std::int32_t>(hb - e->headTable.headPosition);
                    ++previous->capacity;
                    Fill(entry, s.normal, s.normalPasses - 1, nullptr, 0, 1);
                } else {
                    Fill(entry, s.normal, s.normalPasses, nullptr, 0, 0);
                }
                break;
            case 5:
                Fill(entry, s.transition, s.transitionPasses, &u, MW_NULL_PASS_TRANSITION, 0);
                // With transition positioning the anchor is the first transition pass. With footer
                // positioning it is the first footer pass; the footer, filled later, wins when
                // both flags are set.
                if ((u.unitFlags & MLE_UF_TRANSITION_POSITIONING) != 0) {
                    mir.anchorPhase = 5;
                    anchorPass = static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses + s.normalPasses;
                }
                break;
            default:
                Fill(entry, s.footer, s.footerPasses, &u, MW_NULL_PASS_FOOTER, 0);
                if ((u.unitFlags & MLE_UF_FOOTER_POSITIONING) != 0) {
                    mir.anchorPhase = 6;
                    anchorPass = static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses +
                                 s.normalPasses + s.transitionPasses;
                }
                break;
        }
        if (entry.phase <= 2) previous = &entry;
    }
    // The anchor feed is the head-position drop into the anchor pass. The head table is left at
    // the pass before it.
    if (mir.anchorPhase != 0) {
        if (!Build(e, anchorPass)) return MLE_ERR_MIR_TABLE;
        const std::int64_t ha = e->headTable.headPosition;
        if (!Build(e, anchorPass - 1)) return MLE_ERR_MIR_TABLE;
        mir.anchorFeed = static_cast<std::int32_t>(ha - e->headTable.headPosition);
    }
    *out = &mir;
    return 0;
}

// ---------------------------------------------------------------------------
// Feed-transition POL and null passes.
// ---------------------------------------------------------------------------

bool MLE_FindPOLIndex(const MLE_INSTANCE* e, int id) {
    // Searches the mask ids of every layer of every unit, over each layer's pass count, and stops
    // at the first match.
    const MLE_RESOURCE* r = e->resource;
    for (int u = 0; u < r->unitCount; ++u) {
        for (int i = 0; i < r->units[u].layerCount; ++i) {
            const MW_LAYER& l = r->units[u].layers[i];
            if (l.maskIds == nullptr) continue;
            for (int k = 0; k < l.passCount; ++k) {
                if (l.maskIds[k] == id) return true;
            }
        }
    }
    return false;
}

namespace {
bool FtransCalc(const MLE_INSTANCE* e) {
    return e->schedule.transitionTable != nullptr &&
           (e->schedule.unit.unitFlags & MLE_UF_TRANSITION_POL) != 0;
}
}  // namespace

int MLE_GetFtransCalcPassNum(const MLE_INSTANCE* e) {
    return FtransCalc(e) ? e->schedule.transitionPasses : 0;
}

int MLE_GetFtransCalcPOLIndex(const MLE_INSTANCE* e) {
    // The first transition pass's POL index, or -1 when the transition POL calculation is off or
    // there are no transition passes.
    return FtransCalc(e) && e->schedule.transitionPasses > 0 ? e->schedule.transitionTable[0].polIndex : -1;
}

int MLE_GetFtransCalcPOL(const MLE_INSTANCE* e, int id) {
    if (!FtransCalc(e)) return 0;
    const MLE_SCHEDULE& s = e->schedule;
    for (int i = 0; i < s.transitionPasses; ++i) {
        const FTRANS_PASS& r = s.transitionTable[i];
        // The first transition row with this index answers its end minus marked start, truncated
        // to 16 bits; 0 when none matches.
        if (r.polIndex == id) return static_cast<std::int16_t>(r.end - r.markedStart);
    }
    return 0;
}

int MLE_SetFtransCalcPOLIndex(MLE_INSTANCE* e, int id) {
    MLE_SCHEDULE& s = e->schedule;
    // Renumbers rows 1 onward from id, leaving row 0 alone; for example, id 7 gives rows 1 to 3
    // the numbers 7, 8 and 9. The POL flag is not checked here.
    if (s.transitionTable == nullptr || s.transitionPasses <= 1) return 0;
    for (int i = 1; i < s.transitionPasses; ++i) {
        s.transitionTable[i].polIndex = static_cast<std::int16_t>(id + i - 1);
    }
    return 0;
}

bool MLE_IsInsertNullPass(const MLE_INSTANCE* e, std::int32_t pass) {
    const MW_UNIT* u = FirstUnit(e);
    if (u == nullptr || u->nullPassCount <= 0) return false;
    const MLE_SCHEDULE& s = e->schedule;
    // a is the pass's index from the start of the transition phase. Transition and footer each
    // span their passes plus their inserted null passes. For example, top 2, normal 10, transition
    // 3 and one null pass make pass 12 transition index 0 and pass 16 footer index 0.
    std::int64_t a = static_cast<std::int64_t>(pass) - s.topPasses - s.topSwitchPasses - s.normalPasses -
                     s.switchPasses;
    if (a < 0) return false;
    const std::int64_t tCount = static_cast<std::int64_t>(s.transitionPasses) + u->transitionNullPasses;
    if (a < tCount) return IsNullIndex(*u, MW_NULL_PASS_TRANSITION, a);
    a -= tCount;
    const std::int64_t fCount = static_cast<std::int64_t>(s.footerPasses) + u->footerNullPasses;
    if (a < fCount) return IsNullIndex(*u, MW_NULL_PASS_FOOTER, a);
    return false;
}

int MLE_GetInsertNullPassNum(const MLE_INSTANCE* e, std::int32_t first, std::int32_t count) {
    const MW_UNIT* u = FirstUnit(e);
    if (u == nullptr || u->nullPassCount <= 0) return 0;
    int n = 0;
    // The 64-bit counter keeps first + count from overflowing. Indexes above INT32_MAX are
    // skipped, and a count of 0 or less answers 0.
    for (std::int64_t i = first; i < static_cast<std::int64_t>(first) + count; ++i) {
        if (i <= INT32_MAX && MLE_IsInsertNullPass(e, static_cast<std::int32_t>(i))) ++n;
    }
    return n;
}
