// Logic engine of the microweave core (see zoth_logicengine.h): the
// instance, the head geometry, the page's colour map, the planning entry
// points, the pass step and the accessors.
#include "microweave/zoth_logicengine.h"

#include <algorithm>
#include <iterator>

#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_schedule.h"
#include "microweave/zoth_ydirectionshift.h"

namespace {

void FreeInkInfo(MLE_INSTANCE* e) {
    // Releases only the page's code and line-index lists. The inkInfo record stays for the
    // instance, and its count is left to the caller.
    if (e->inkInfo == nullptr) return;
    ZothRelease(e->callbacks, e->inkInfo->codes);
    ZothRelease(e->callbacks, e->inkInfo->lineIndex);
}

void FreeMir(MLE_INSTANCE* e) {
    if (e->mir == nullptr) return;
    if (e->mir->entries != nullptr) {
        // Each entry's feed list is released before the entry array and then the record, with the
        // walk bounded by the record's count.
        for (int i = 0; i < e->mir->count; ++i) ZothRelease(e->callbacks, e->mir->entries[i].feeds);
    }
    ZothRelease(e->callbacks, e->mir->entries);
    ZothRelease(e->callbacks, e->mir);
}

void FreeGeometry(MLE_INSTANCE* e) {
    const ZOTH_CALLBACKS* cb = e->callbacks;
    MLE_HEAD_TABLE& h = e->headTable;
    ZothRelease(cb, h.heads);
    ZothRelease(cb, h.overlapRange);
    ZothRelease(cb, h.headStart);
    if (h.overlapMask != nullptr) {
        // The mask array has one slot per adjacent head pair (headCount - 1), as built by
        // BuildGeometry.
        for (int i = 0; i + 1 < e->headCount; ++i) ZothRelease(cb, h.overlapMask[i]);
    }
    ZothRelease(cb, h.overlapMask);
}

// Head entries: one per head, or one per layer row when a unit uses more
// rows than there are heads.
int HeadEntryCount(const MLE_RESOURCE* r) {
    // Rows come from the layer codes: a code of 45 gives 45/20+1 = 3, and negative codes are
    // skipped. The result is at least 1 and at least the head count, so 2 heads with a code of 45
    // give 3 entries.
    int rows = 1;
    for (int u = 0; u < r->unitCount; ++u) {
        for (int i = 0; i < r->units[u].layerCount; ++i) {
            const int code = r->units[u].layers[i].code;
            if (code >= 0) rows = std::max(rows, code / 20 + 1);
        }
    }
    return std::max<int>(rows, r->headCount);
}

int BuildGeometry(MLE_INSTANCE* e) {
    const MLE_RESOURCE* r = e->resource;
    const ZOTH_CALLBACKS* cb = e->callbacks;
    MLE_HEAD_TABLE& h = e->headTable;
    const int H = e->headCount;
    h.heads = ZothAllocArray<MLE_HEAD_ENTRY>(cb, e->headEntryCount);
    if (h.heads == nullptr) return MLE_ERR_HEAD_ARRAY;
    h.headStart = ZothAllocArray<std::int16_t>(cb, H);
    if (h.headStart == nullptr) return MLE_ERR_GEOMETRY;
    // With one head there are no overlaps, so overlapRange and overlapMask are not allocated.
    if (H == 1) return 0;
    h.overlapRange = ZothAllocArray<MLE_RANGE16>(cb, H - 1);
    h.overlapMask = ZothAllocArray<std::int16_t*>(cb, H - 1);
    if (h.overlapRange == nullptr || h.overlapMask == nullptr) return MLE_ERR_GEOMETRY;
    for (int i = 0; i + 1 < H; ++i) {
        const int overlap = r->headOverlap != nullptr ? r->headOverlap[i] : 0;
        // Each head starts where the previous one ends, less their overlap. With headStart[0] at
        // 0, 180 nozzles and an overlap of 12, head 1 starts at 168, its overlap range is
        // [168,180) and it gets a 12-value mask.
        h.headStart[i + 1] = static_cast<std::int16_t>(h.headStart[i] + r->headNozzles[i] - overlap);
        if (overlap > 0) {
            h.overlapRange[i].first = h.headStart[i + 1];
            h.overlapRange[i].end = static_cast<std::int16_t>(h.headStart[i] + r->headNozzles[i]);
            h.overlapMask[i] = ZothAllocArray<std::int16_t>(cb, overlap);
            if (h.overlapMask[i] == nullptr) return MLE_ERR_GEOMETRY;
        }
    }
    return 0;
}

// Index of the first entry of the resource's colour list with this code.
int FindColor(const MLE_RESOURCE* r, int code) {
    // The first match wins. The answer is -1 when there is no colour list or no entry with the
    // code.
    if (r->colorCodes == nullptr) return -1;
    for (int i = 0; i < r->colorCount; ++i) {
        if (r->colorCodes[i] == code) return i;
    }
    return -1;
}

int FirstPitch(const MLE_RESOURCE* r) {
    return r->unitCount > 0 && r->units != nullptr ? r->units[0].nozzlePitch : 0;
}

bool HasUnd(const MLE_RESOURCE* r) {
    // UND is used only when the function flag is set and the table is present.
    return (r->functionFlags & RSC_FN_UND) != 0 && r->und != nullptr;
}

// The gap correction of a colour entry, in rasters (0 when off).
int GapCorrection(const MLE_INSTANCE* e, int entry, int maxWeight) {
    const MLE_RESOURCE* r = e->resource;
    // Weights run in tenths so that the ±5 rounds half away from zero before the last division.
    // Example: adjustValue 20, maxWeight 10, weight 4 and resolution 1440 give 120, then
    // 120*1440/25400 = 6, then 11, then 1 raster. Entries beyond lineCount take maxWeight and get
    // 0.
    if (maxWeight < 1) return 0;
    const int w = r->lineWeight != nullptr && entry < r->lineCount ? r->lineWeight[entry] : maxWeight;
    int t = (e->adjustValue * (maxWeight - w) * 10) / maxWeight;
    t = static_cast<int>((static_cast<long long>(t) * r->modeResolution) / 25400);
    t = static_cast<std::int16_t>(e->adjustValue > 0 ? t + 5 : t - 5);
    return t / 10;
}

// The largest line weight over the colour list when the gap correction is
// on, else 0 (no correction).
int MaxWeight(const MLE_INSTANCE* e) {
    const MLE_RESOURCE* r = e->resource;
    // Off when the resource disables it, the adjust value is 0 or there are no weights. Only the
    // first min(colorCount, lineCount) weights count.
    if (r->gapCorrection == 0 || e->adjustValue == 0 || r->lineWeight == nullptr) return 0;
    int m = 0;
    for (int i = 0; i < std::min<int>(r->colorCount, r->lineCount); ++i) m = std::max<int>(m, r->lineWeight[i]);
    return m;
}

int MakeTableAndVPos(MLE_INSTANCE* e, int failure) {
    // The head table is built for the current pass and then the vertical position is taken from
    // it; the caller picks the failure code.
    if (!MakeHeadTable(e, e->passIndex)) return failure;
    MleSetVPos(e);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Instance.
// ---------------------------------------------------------------------------

int MLE_Constructor(MLE_INSTANCE** out, std::int16_t adjustValue, const ZOTH_CALLBACKS* callbacks,
                    RSC_Reader* reader) {
    auto* e = ZothAllocArray<MLE_INSTANCE>(callbacks, 1);
    if (e == nullptr) return MLE_ERR_MEMORY;
    e->callbacks = callbacks;
    MLE_RESOURCE* res = nullptr;
    // The instance keeps the reader's resource pointer.
    RSC_GetMLEResourceData(reader, &res);
    e->resource = res;
    e->inkInfo = ZothAllocArray<MLE_INK_INFO>(callbacks, 1);
    if (e->inkInfo == nullptr) {
        MLE_Destructor(e);
        return MLE_ERR_MEMORY;
    }
    // The four sub-module records are taken before the geometry check, so every later failure
    // releases them through the destructor.
    RSC_TransferLht(&e->lht, reader);
    RSC_TransferYds(&e->yds, reader);
    RSC_TransferNlm(&e->nlm, reader);
    RSC_TransferRls(&e->rls, reader);
    // The engine needs at least one head and a nozzle count list.
    if (res == nullptr || res->headCount < 1 || res->headNozzles == nullptr) {
        MLE_Destructor(e);
        return MLE_ERR_GEOMETRY;
    }
    e->headCount = res->headCount;
    e->headNozzles = res->headNozzles;
    e->headEntryCount = static_cast<std::int16_t>(HeadEntryCount(res));
    // A geometry failure releases everything made so far, including a partly built head table.
    if (const int rc = BuildGeometry(e)) {
        MLE_Destructor(e);
        return rc;
    }
    // The adjust value and the output pointer are set only on success.
    e->adjustValue = adjustValue;
    *out = e;
    return 0;
}

void MLE_Destructor(MLE_INSTANCE* engine) {
    if (engine == nullptr) return;
    const ZOTH_CALLBACKS* cb = engine->callbacks;
    FreeGeometry(engine);
    FreeInkInfo(engine);
    ZothRelease(cb, engine->inkInfo);
    FreeMir(engine);
    LHT_Free(&engine->lht, cb);
    YDS_Free(&engine->yds, cb);
    NLM_Free(&engine->nlm, cb);
    RLS_Free(&engine->rls, cb);
    // The record itself was allocated through the callbacks and is released straight through their
    // free function.
    cb->free(engine);
}

// ---------------------------------------------------------------------------
// Page.
// ---------------------------------------------------------------------------

int MLE_StartPage(MLE_INSTANCE* engine, std::int32_t pageLength, int colorCount,
                  const std::uint8_t* codes, std::int32_t /*unused*/, std::int32_t* headTop) {
    MLE_INSTANCE* e = engine;
    const MLE_RESOURCE* r = e->resource;
    const ZOTH_CALLBACKS* cb = e->callbacks;
    // Pass and slot state is reset before any check, so even a rejected page leaves the engine at
    // pass 0 with an empty schedule.
    e->bottomRaster = 0;
    e->passIndex = 0;
    e->slotCount = 0;
    std::fill(std::begin(e->slotRank), std::end(e->slotRank), 0);
    std::fill(std::begin(e->slotOffset), std::end(e->slotOffset), 0);
    std::fill(std::begin(e->colorSlot), std::end(e->colorSlot), 0);
    std::fill(std::begin(e->colorRowShift), std::end(e->colorRowShift), 0);
    std::fill(std::begin(e->slotCode), std::end(e->slotCode), 0);
    e->minOffsetSlot = e->maxOffsetSlot = e->minRawOffset = 0;
    e->highColor = e->lowColor = 0;
    FreeSchedule(e);
    e->schedule = MLE_SCHEDULE{};
    e->schedule.notPrintTop = 0;
    // The bottom not-print limit starts at the page length, so nothing is excluded at the bottom
    // until a limit is set.
    e->schedule.notPrintBottom = e->schedule.pageLength = pageLength;
    // At most 32 colours, which is the size of the per-colour and slot arrays; codes are required
    // when there are any colours.
    if (colorCount < 0 || colorCount > 32 || (colorCount > 0 && codes == nullptr)) return MLE_ERR_NO_COLOR;
    e->pageColorCount = static_cast<std::int16_t>(colorCount);

    // Input ink info.
    FreeInkInfo(e);
    e->inkInfo->count = static_cast<std::int16_t>(colorCount);
    if (colorCount > 0) {
        e->inkInfo->codes = ZothAllocArray<std::uint8_t>(cb, colorCount);
        e->inkInfo->lineIndex = ZothAllocArray<std::int16_t>(cb, colorCount);
        if (e->inkInfo->codes == nullptr || e->inkInfo->lineIndex == nullptr) {
            FreeInkInfo(e);
            e->inkInfo->count = 0;
            return MLE_ERR_MEMORY;
        }
        for (int i = 0; i < colorCount; ++i) {
            e->inkInfo->codes[i] = codes[i];
            const int at = FindColor(r, codes[i]);
            // lineIndex counts from the end of the resource's colour list: with 6 colours, a code
            // at position 0 gets 5. A code not in the list gets 0.
            e->inkInfo->lineIndex[i] = static_cast<std::int16_t>(at < 0 ? 0 : r->colorCount - 1 - at);
        }
    }

    const int maxWeight = MaxWeight(e);
    // Slots.
    const bool und = HasUnd(r);
    // With UND, page colours whose entries share a head code share one slot, made in order of
    // first use. Each colour takes its entry's first row as its row shift, and a page code missing
    // from the table fails the page.
    if (und) {
        const RSC_UNDTable& t = *r->und;
        for (int i = 0; i < colorCount; ++i) {
            int entry = -1;
            for (int k = 0; k < t.count && entry < 0; ++k) {
                if (t.pageCodes[k] == codes[i]) entry = k;
            }
            if (entry < 0) return MLE_ERR_NO_COLOR;
            const int head = t.headCodes[entry];
            int slot = -1;
            for (int s = 0; s < e->slotCount; ++s) {
                if (e->slotCode[s] == head) slot = s;
            }
            if (slot < 0) {
                slot = e->slotCount++;
                e->slotCode[slot] = static_cast<std::uint8_t>(head);
            }
            e->colorSlot[i] = static_cast<std::int16_t>(slot);
            e->colorRowShift[i] = t.firstRows[entry];
        }
    } else {
        for (int i = 0; i < colorCount; ++i) {
            e->colorSlot[i] = static_cast<std::int16_t>(i);
            e->slotCode[i] = codes[i];
        }
        e->slotCount = static_cast<std::int16_t>(colorCount);
    }
    // Offsets, normalised so that the largest is 0.
    std::int16_t raw[32] = {};
    for (int s = 0; s < e->slotCount; ++s) {
        const int at = FindColor(r, e->slotCode[s]);
        if (at < 0 || r->colorNozzleOffset == nullptr) return MLE_ERR_NO_COLOR;
        raw[s] = r->colorNozzleOffset[at];
        int off = -raw[s];
        // minRawOffset starts at 0 and so never rises above 0.
        e->minRawOffset = static_cast<std::int16_t>(std::min<int>(e->minRawOffset, -raw[s]));
        if (maxWeight > 0) off += GapCorrection(e, at, maxWeight);
        e->slotOffset[s] = static_cast<std::int16_t>(off);
        if (off > e->slotOffset[e->maxOffsetSlot]) e->maxOffsetSlot = static_cast<std::int16_t>(s);
        if (off < e->slotOffset[e->minOffsetSlot]) e->minOffsetSlot = static_cast<std::int16_t>(s);
    }
    // Example: offsets -2, -8 and -5 become 0, -6 and -3. The slot indexes of the extremes stay
    // valid because every slot shifts by the same amount.
    if (const int top = e->slotOffset[e->maxOffsetSlot]; top != 0) {
        for (int s = 0; s < e->slotCount; ++s) e->slotOffset[s] = static_cast<std::int16_t>(e->slotOffset[s] - top);
    }
    // UND head codes must all be known for the head top position.
    if (und && r->headTopMode == 7) {
        const RSC_UNDTable& t = *r->und;
        for (int k = 0; k < t.count; ++k) {
            if (t.headCodes[k] != 255 && FindColor(r, t.headCodes[k]) < 0) return MLE_ERR_NO_COLOR;
        }
    }
    // High and low colour.
    const int p = FirstPitch(r);
    // A colour's height is the first unit's pitch times its row shift plus its slot offset. Both
    // searches start from colour 0 and keep the earlier colour on ties.
    auto value = [&](int i) { return p * e->colorRowShift[i] + e->slotOffset[e->colorSlot[i]]; };
    for (int i = 1; i < colorCount; ++i) {
        if (value(i) > value(e->highColor)) e->highColor = static_cast<std::int16_t>(i);
        if (value(i) < value(e->lowColor)) e->lowColor = static_cast<std::int16_t>(i);
    }
    // Dense ranks of the raw offsets, scanning upwards from -1.
    int current = -1;
    for (int rank = 0; rank <= e->slotCount; ++rank) {
        int next = 0;
        bool found = false;
        for (int s = 0; s < e->slotCount; ++s) {
            if (raw[s] > current && (!found || raw[s] < next)) {
                next = raw[s];
                found = true;
            }
        }
        if (!found) break;
        for (int s = 0; s < e->slotCount; ++s) {
            if (raw[s] == next) e->slotRank[s] = static_cast<std::int16_t>(rank);
        }
        current = next;
    }
    if (headTop != nullptr) *headTop = CalcHeadTopPosition(e);
    return 0;
}

std::int32_t CalcHeadTopPosition(const MLE_INSTANCE* engine) {
    const MLE_INSTANCE* e = engine;
    const MLE_RESOURCE* r = e->resource;
    // Any mode other than 7 uses the fixed base.
    if (r->headTopMode != 7) return r->headTopBase;
    if (!HasUnd(r)) {
        // Without UND, the base moves by the smallest negated raw offset less the smallest
        // normalised slot offset.
        return r->headTopBase +
               static_cast<std::int16_t>(e->minRawOffset - e->slotOffset[e->minOffsetSlot]);
    }
    const int p = FirstPitch(r);
    const RSC_UNDTable& t = *r->und;
    int c = 0;
    for (int k = 0; k < t.count; ++k) {
        const int at = FindColor(r, t.headCodes[k]);
        if (at < 0) continue;
        // c is the largest of pitch × first row minus raw offset over the UND entries whose head
        // code is in the colour list. The high colour's height is then taken from it.
        c = std::max(c, p * t.firstRows[k] - r->colorNozzleOffset[at]);
    }
    const int hc = e->highColor;
    return r->headTopBase +
           static_cast<std::int16_t>(c - p * e->colorRowShift[hc] - e->slotOffset[e->colorSlot[hc]]);
}

void MleSetVPos(MLE_INSTANCE* engine) {
    MLE_INSTANCE* e = engine;
    e->vPos = e->headTable.headPosition;
    if (e->nlm != nullptr && NLM_IsValid(e->nlm)) {
        // In nozzle-limited mode, the base head shift taken modulo the head count (shift 5 with 4
        // heads gives head 1) adds that head's start times the unit's nozzle pitch.
        const int head = static_cast<int>(MleMod(NLM_GetBaseHeadVerticalShiftAmount(e->nlm), e->headCount));
        e->vPos += e->schedule.unit.nozzlePitch * e->headTable.headStart[head];
    }
}

int MLE_CreateSchedulingTable(MLE_INSTANCE* engine, int type, std::int32_t* vPos) {
    // The steps run in this order: copy the unit of `type`, plan the page length, then build the
    // table and position for the current pass.
    if (const int rc = GetResouceData(engine, type)) return rc;
    if (const int rc = CreateSchedule(engine, engine->schedule.pageLength, true)) return rc;
    if (const int rc = MakeTableAndVPos(engine, MLE_ERR_PLAN_TABLE)) return rc;
    if (vPos != nullptr) *vPos = engine->vPos;
    return 0;
}

namespace {

// Frees the schedule and copies the unit of `type` again, keeping the page
// state (limits and length).
int Replan(MLE_INSTANCE* e, int type) {
    MLE_SCHEDULE& s = e->schedule;
    // The top limit and page length survive the replan; every other schedule field, the bottom
    // limit included, returns to its value-initialised state.
    const std::int32_t top = s.notPrintTop;
    const std::int32_t length = s.pageLength;
    FreeSchedule(e);
    s = MLE_SCHEDULE{};
    s.notPrintTop = top;
    s.pageLength = length;
    return GetResouceData(e, type);
}

}  // namespace

// Always replans with unit 0.
int MLE_ReCreateSchedulingTable(MLE_INSTANCE* engine, std::int32_t pageLength) {
    engine->schedule.pageLength = pageLength;
    if (const int rc = Replan(engine, 0)) return rc;
    if (const int rc = CreateSchedule(engine, pageLength, true)) return rc;
    return MakeTableAndVPos(engine, MLE_ERR_MODE_CHANGE_TABLE);
}

int MLE_ChangeSpecification(MLE_INSTANCE* engine, std::int32_t* prevHeadPosition,
                            std::int32_t* vPos, std::int32_t pageLength, std::int32_t k) {
    MLE_INSTANCE* e = engine;
    // The pass index steps back by k passes and must not go below 0.
    if (e->passIndex < k) return MLE_ERR_MODE_CHANGE_INDEX;
    e->schedule.pageLength = pageLength;
    if (const int rc = Replan(e, 0)) return rc;
    if (const int rc = CreateSchedule(e, pageLength, true)) return rc;
    e->passIndex -= k;
    const MLE_SCHEDULE& s = e->schedule;
    // The stepped-back index must still lie inside the new schedule and no later than top +
    // top-switch + normal passes.
    if (e->passIndex >= MleTotalPasses(s) ||
        e->passIndex > static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses + s.normalPasses) {
        return MLE_ERR_MODE_CHANGE_RANGE;
    }
    // The previous head position is the head-top position at pass 0, or else the previous pass's
    // table. That table is built before the current one, because both use the same head table.
    if (e->passIndex == 0) {
        if (prevHeadPosition != nullptr) *prevHeadPosition = CalcHeadTopPosition(e);
    } else {
        if (!MakeHeadTable(e, e->passIndex - 1)) return MLE_ERR_MODE_CHANGE_TABLE;
        if (prevHeadPosition != nullptr) *prevHeadPosition = e->headTable.headPosition;
    }
    if (const int rc = MakeTableAndVPos(e, MLE_ERR_MODE_CHANGE_TABLE)) return rc;
    if (vPos != nullptr) *vPos = e->vPos;
    return 0;
}

int MLE_ChangeMicroWeaveLogic(MLE_INSTANCE* engine, int type, std::int32_t value, std::int32_t* vPos) {
    MLE_INSTANCE* e = engine;
    // type -1 and 0 both use unit 0. -1 only sets a new page length. 0-2 restart at pass 0,
    // remember `value` and shift every layer with a non-negative start raster by it. 3 reapplies a
    // remembered positive shift and plans up to bottomRaster.
    if (type < -1 || type > 3) return MLE_ERR_NO_UNIT;
    if (const int rc = Replan(e, std::max(type, 0))) return rc;
    MLE_SCHEDULE& s = e->schedule;
    auto shiftLayers = [&](std::int64_t by) {
        for (int i = 0; i < s.unit.layerCount; ++i) {
            MLE_LAYER& l = s.layerCopy[i];
            if (l.startRaster >= 0) l.startRaster = static_cast<std::int32_t>(l.startRaster + by);
        }
    };
    if (type == -1) {
        s.pageLength = value;
    } else if (type <= 2) {
        e->passIndex = 0;
        e->layerShift = value;
        shiftLayers(value);
    } else {
        if (e->layerShift > 0) shiftLayers(e->layerShift);
        s.pageLength = e->bottomRaster;
    }
    if (const int rc = CreateSchedule(e, s.pageLength, true)) return rc;
    if (const int rc = MakeTableAndVPos(e, MLE_ERR_LOGIC_TABLE)) return rc;
    if (vPos != nullptr) *vPos = e->vPos;
    return 0;
}

void MLE_EndPage(MLE_INSTANCE* engine) {
    if (engine == nullptr) return;
    FreeSchedule(engine);
}

int MLE_MakeHeadTable(MLE_INSTANCE* engine) {
    MLE_INSTANCE* e = engine;
    if (const int rc = MakeTableAndVPos(e, MLE_ERR_MAKE_TABLE)) return rc;
    MLE_NOZZLE_INFO& info = e->nozzleInfo;
    const MLE_HEAD_TABLE& h = e->headTable;
    // After the table is built, the first head entry's codes and the direction bit are copied out.
    info.infoCode1 = h.heads[0].code1;
    info.infoCode2 = h.heads[0].code2;
    info.infoDirectionBit = h.directionBit;
    // With several heads, this describes head 0 and its overlap with head 1, relative to head 0's
    // start. nextMask points into the pair's mask at head 1's first used nozzle only inside the
    // overlap: first 170, headStart 168 and size 12 give mask+2.
    if (e->headCount > 1) {
        info.infoHead = 0;
        info.infoHeadNozzles = e->headNozzles[0];
        info.prevOverlapFirst = info.prevOverlapEnd = 0;
        info.nextOverlapFirst = static_cast<std::int16_t>(h.heads[1].first - h.headStart[0]);
        info.nextOverlapEnd = static_cast<std::int16_t>(h.heads[1].end - h.headStart[0]);
        info.prevMask = nullptr;
        const int at = h.heads[1].first - h.headStart[1];
        const int size = h.overlapRange[0].end - h.overlapRange[0].first;
        info.nextMask = h.overlapMask[0] != nullptr && at >= 0 && at < size ? h.overlapMask[0] + at : nullptr;
    }
    return 0;
}

int MLE_Next(MLE_INSTANCE* engine, std::int32_t* vPos, std::uint8_t* endFlag) {
    MLE_INSTANCE* e = engine;
    const std::int64_t last = MleTotalPasses(e->schedule) - 1;
    // Once past the last pass the index no longer moves and each call only reports the end.
    if (e->passIndex > last) {
        *endFlag = 1;
        return 0;
    }
    ++e->passIndex;
    // Stepping off the last pass leaves the index at last+1 and reports the end without building a
    // table.
    if (e->passIndex <= last) {
        *endFlag = 0;
        if (!MakeHeadTable(e, e->passIndex)) return MLE_ERR_NEXT_TABLE;
        MleSetVPos(e);
        if (vPos != nullptr) *vPos = e->vPos;
    } else {
        *endFlag = 1;
    }
    return 0;
}

bool MLE_IsLastPass(const MLE_INSTANCE* engine) {
    // True on the last pass and on any index beyond it.
    return engine->passIndex >= MleTotalPasses(engine->schedule) - 1;
}

std::int32_t MLE_GetVPos(const MLE_INSTANCE* engine) { return engine->vPos; }

std::int32_t MLE_GetTotalPassCount(const MLE_INSTANCE* engine) {
    return static_cast<std::int32_t>(MleTotalPasses(engine->schedule));
}

// ---------------------------------------------------------------------------
// Accessors.
// ---------------------------------------------------------------------------

namespace {
bool ValidColor(const MLE_INSTANCE* e, int color) { return color >= 0 && color < e->pageColorCount; }
}  // namespace

// After normalisation the largest offset is 0, so this is the smallest slot offset, which is 0 or
// negative.
int MLE_GetOffsetNozzleMax(const MLE_INSTANCE* e) { return e->slotOffset[e->minOffsetSlot]; }

int MLE_GetOffsetNozzle(const MLE_INSTANCE* e, int color) {
    // A colour outside the page's range answers 0.
    return ValidColor(e, color) ? e->slotOffset[e->colorSlot[color]] : 0;
}

int MLE_GetIndexNozzle(const MLE_INSTANCE* e, int color) {
    return ValidColor(e, color) ? e->slotRank[e->colorSlot[color]] : 0;
}

// This is a slot index; without UND it equals the colour index.
int MLE_GetUpperColumnIndex(const MLE_INSTANCE* e) { return e->maxOffsetSlot; }

std::int32_t MLE_GetHeadTopPosition(const MLE_INSTANCE* e) { return CalcHeadTopPosition(e); }

int MLE_GetNozzlePitchIncludedNozzleInfo(const MLE_INSTANCE* e) {
    return std::max<int>(0, e->schedule.unit.nozzlePitch);
}

int MLE_GetHeadNum(const MLE_INSTANCE* e) { return e->headCount; }

int MLE_GetNozzleNum(const MLE_INSTANCE* e, int head, int divisor) {
    // An out-of-range head or a divisor of 0 answers 0.
    if (head < 0 || head >= e->headCount || divisor == 0) return 0;
    return e->headNozzles[head] / divisor;
}

int MLE_GetNozzleMax(const MLE_INSTANCE* e) {
    int m = 0;
    for (int i = 0; i < e->headCount; ++i) m = std::max<int>(m, e->headNozzles[i]);
    return m;
}

int MLE_GetVirtualNozzleNum(const MLE_INSTANCE* e) {
    if (e->headCount == 1) return e->headNozzles[0];
    const int last = e->headCount - 1;
    // The last head's start plus its nozzles: 168 + 180 gives 348 virtual nozzles.
    return e->headTable.headStart[last] + e->headNozzles[last];
}

int MLE_GetHeadOffsetSize(const MLE_INSTANCE* e, int head) {
    if (e->headCount == 1 || head < 0 || head >= e->headCount) return 0;
    // The head's start in nozzles times the unit pitch, narrowed to int16.
    return static_cast<std::int16_t>(e->headTable.headStart[head] * e->schedule.unit.nozzlePitch);
}

int MLE_GetEndHeadNo(const MLE_INSTANCE* e, int color) {
    // In nozzle-limited mode, the colour's head range gives the last head when the query succeeds
    // and that head exists; otherwise the last head overall.
    if (e->nlm != nullptr && NLM_IsValid(e->nlm) && ValidColor(e, color)) {
        std::int16_t first = 0;
        std::int16_t last = 0;
        if (NLM_GetUseHeadRange(e->inkInfo->codes[color], &first, &last, e->nlm) >= 0 &&
            last >= 0 && last < e->headCount) {
            return last;
        }
    }
    return e->headCount - 1;
}

int MLE_GetNozzleOffsetESCP(const MLE_INSTANCE* e, int code, std::int16_t* offset) {
    const int at = FindColor(e->resource, code);
    if (at < 0 || e->resource->colorNozzleOffset == nullptr) return MLE_ERR_NO_COLOR;
    *offset = e->resource->colorNozzleOffset[at];
    return 0;
}

int MLE_GetESCPColorCode(const MLE_INSTANCE* e, std::int16_t* count, std::uint8_t* codes) {
    const MLE_RESOURCE* r = e->resource;
    int n = 0;
    if (HasUnd(r)) {
        // With UND, head codes of 255 are skipped. Either path writes at most 32 codes, so `codes`
        // needs room for 32.
        for (int k = 0; k < r->und->count && n < 32; ++k) {
            if (r->und->headCodes[k] != 255) codes[n++] = r->und->headCodes[k];
        }
    } else if (r->colorCodes != nullptr) {
        for (int k = 0; k < r->colorCount && n < 32; ++k) codes[n++] = r->colorCodes[k];
    }
    *count = static_cast<std::int16_t>(n);
    return 0;
}

int MLE_GetUNDIndex(const MLE_INSTANCE* e, int row) {
    const MLE_RESOURCE* r = e->resource;
    if (!HasUnd(r) || r->und->count < 2) return 0;
    int index = 0;
    // Picks the last entry from index 1 on whose first row is at or below `row`, stopping at the
    // first larger one. With first rows {0,10,20}, row 15 gives 1 and row 5 gives 0.
    for (int i = 1; i < r->und->count; ++i) {
        if (r->und->firstRows[i] > row) break;
        index = i;
    }
    return index;
}

int MLE_GetMinLength(const MLE_INSTANCE* e, std::int32_t* out) {
    *out = e->resource->minLength;
    // The value is always written, and 0 is reported as an error.
    return e->resource->minLength == 0 ? MLE_ERR_NO_MIN_LENGTH : 0;
}

int MLE_GetPreBuffringRasterPos(const MLE_INSTANCE* e, std::int32_t* out) {
    *out = e->resource->preBufferRaster;
    // -1 is accepted; anything below it is an error, though the value is still written.
    return e->resource->preBufferRaster < -1 ? MLE_ERR_PRE_BUFFER : 0;
}

bool MLE_IsBRSCalculationMethod(const MLE_INSTANCE* e) { return e->resource->brsMethod == 1; }

int MLE_GetNormalMaxFeed(const MLE_INSTANCE* e) {
    const MLE_SCHEDULE& s = e->schedule;
    for (int i = 0; i < s.unit.layerCount; ++i) {
        const MLE_LAYER& l = s.layerCopy[i];
        // Only the first layer of kind 1 counts, and its largest feed is returned; with no such
        // layer the answer is 0.
        if (MleKind(l) != 1) continue;
        int m = 0;
        for (int k = 0; k < l.passCount; ++k) m = std::max<int>(m, l.feeds[k]);
        return m;
    }
    return 0;
}

int MLE_GetPOLPassNo(const MLE_INSTANCE* e, std::int32_t* a, std::int32_t* b) {
    *a = e->headTable.polPassA;
    *b = e->headTable.polPassB;
    return 0;
}

int MLE_GetNozzleInfo(MLE_INSTANCE* e, int head, int color, MLE_NOZZLE_INFO** out) {
    const int rc = GetNozzleInfo(e, head, color);
    // The pointer is handed out even when the lookup fails. It points into the instance and is
    // rewritten by every later lookup.
    if (out != nullptr) *out = &e->nozzleInfo;
    return rc;
}

int MLE_GetHeadOffset(MLE_INSTANCE* e, int color, int head) {
    // The lookup's result code is not checked. Heads after the first add their start to the dot
    // shift.
    GetNozzleInfo(e, head, color);
    int v = e->nozzleInfo.dotShift;
    if (head > 0 && head < e->headCount) v += e->headTable.headStart[head];
    return v;
}

int MLE_GetHeadInfo(MLE_INSTANCE* e, int color, int head, std::int32_t* start,
                    std::int16_t* nozzles, std::int16_t* firstNozzle, std::int16_t* endNozzle,
                    MLE_RANGE16* prevOverlap, MLE_RANGE16* nextOverlap, const std::uint8_t** marks,
                    const std::int16_t** lhtIndex) {
    GetNozzleInfo(e, head, color);
    const MLE_NOZZLE_INFO& info = e->nozzleInfo;
    // Outputs use the head the lookup settled on (infoHead), not the `head` argument. The marks
    // and index pointers refer to data the engine holds.
    const int hh = info.infoHead;
    *start = e->headTable.headStart[hh] + info.dotShift;
    *nozzles = info.infoHeadNozzles;
    *firstNozzle = info.firstNozzle;
    *endNozzle = info.endNozzle;
    *prevOverlap = MLE_RANGE16{info.prevOverlapFirst, info.prevOverlapEnd};
    *nextOverlap = MLE_RANGE16{info.nextOverlapFirst, info.nextOverlapEnd};
    *marks = info.marks;
    *lhtIndex = info.lhtIndex;
    return 0;
}

int MLE_GetLayeredHTEnable(const MLE_INSTANCE* e) {
    return e->lht != nullptr ? LHT_GetEnable(e->lht) : 0;
}

int MLE_SetYdsCorrectionArray(MLE_INSTANCE* e, int tableCount, int entryCount,
                              const std::int16_t* const* amounts,
                              const std::int16_t* const* divisors) {
    return YDS_SetCorrectionArray(tableCount, entryCount, amounts, divisors, e->yds);
}

int MLE_SetNlmChipUsed(MLE_INSTANCE* e, int kind, int count, const std::int16_t* chips) {
    return NLM_SetChipUsed(kind, count, chips, e->nlm);
}

int MLE_SetRlsDischargeTiming(MLE_INSTANCE* e, int timing) {
    RLS_SetDischargeTiming(timing, e->rls);
    return 0;
}

int MLE_SetNotPrintRaster(MLE_INSTANCE* e, std::int32_t top, std::int32_t bottom) {
    // A negative value leaves that limit unchanged.
    if (top >= 0) e->schedule.notPrintTop = top;
    if (bottom >= 0) e->schedule.notPrintBottom = bottom;
    return 0;
}

int MLE_SumAllocateMemorySize(MLE_INSTANCE* engine, std::int64_t* size) {
    MLE_INSTANCE* e = engine;
    const MLE_RESOURCE* r = e->resource;
    // The page's schedule is saved and restored around the trials so the current plan survives.
    // Each unit type the resource has is planned into a fresh schedule, its three arrays are
    // released after measuring, and the first failure stops the loop.
    const MLE_SCHEDULE saved = e->schedule;
    std::int64_t most = 0;
    int rc = 0;
    for (int type = 0; type < 4 && rc == 0; ++type) {
        if (r->unitIndex[type] < 0) continue;
        e->schedule = MLE_SCHEDULE{};
        rc = GetResouceData(e, type);
        if (rc == 0) rc = CreateSchedule(e, saved.pageLength, false);
        if (rc == 0) most = std::max(most, MleScheduleMemory(e));
        ZothRelease(e->callbacks, e->schedule.layerCopy);
        ZothRelease(e->callbacks, e->schedule.normalFeedDelta);
        ZothRelease(e->callbacks, e->schedule.privateFeeds);
    }
    e->schedule = saved;
    if (rc != 0) return rc;
    // The head table is counted as BuildGeometry makes it: entries and head starts, a range and
    // mask pointer per adjacent pair, and 2 bytes per overlapping nozzle. The instance record is
    // then added.
    std::int64_t heads = static_cast<std::int64_t>(e->headEntryCount) * sizeof(MLE_HEAD_ENTRY) +
                         static_cast<std::int64_t>(e->headCount) * sizeof(std::int16_t);
    if (e->headCount > 1) {
        heads += static_cast<std::int64_t>(e->headCount - 1) * (sizeof(MLE_RANGE16) + sizeof(void*));
        for (int i = 0; i + 1 < e->headCount; ++i) {
            if (r->headOverlap != nullptr && r->headOverlap[i] > 0) heads += r->headOverlap[i] * 2;
        }
    }
    *size = most + heads + static_cast<std::int64_t>(sizeof(MLE_INSTANCE));
    return 0;
}
