// Footer and feed-transition pass tables of the logic engine.
//
// Near the page end the head cannot keep the normal cycle: the passes of the
// transition and footer phases take over the rasters that the normal passes
// would still have printed. Those rasters are represented by candidate
// records: the normal cycle continued past the last normal pass (the unit's
// kind-5 layers), one record per candidate pass and kind-5 layer, each a
// nozzle range with its two codes. A transition or footer pass claims, from
// the first of its nozzles whose raster starts a candidate range, that range
// (and the ranges that continue it on the same copy), so every raster the
// candidates held is printed by exactly one later pass.
#include <algorithm>

#include "microweave/zoth_schedule.h"

namespace {

bool Empty(const FOOTER_PASS& r) { return r.first >= r.end; }

// The first pass of the candidate layers that the candidates stand for: the
// candidates continue the switch cycle when there is a switch layer (their
// count is the passes beyond the switch phase), else the normal cycle.
std::int32_t CandidateBase(const MLE_SCHEDULE& s) {
    return s.sw != nullptr ? s.switchPasses : s.normalPasses;
}

// Candidate passes [n0, n1) whose position (pass base + n of K, plus the
// offset) can lie in [lo, hi]: whole cycles wholly outside are skipped, so
// a search costs what the head's reach holds, not the page's length.
struct Span {
    std::int64_t n0;
    std::int64_t n1;
};
Span CandidateSpan(const MLE_SCHEDULE& s, const MLE_LAYER& K, std::int32_t base,
                   std::int64_t offset, std::int64_t lo, std::int64_t hi) {
    const int np = K.passCount;
    const std::int64_t p0 = MlePos(K, base) + offset;
    std::int64_t sum = 0, minP = 0, maxP = 0;
    for (int j = 0; j + 1 < np; ++j) {
        sum += K.feeds[MleIndex(K, static_cast<std::int64_t>(base) + j)];
        minP = std::min(minP, sum);
        maxP = std::max(maxP, sum);
    }
    const std::int64_t cycle = std::max<std::int32_t>(1, K.cycleLength);
    const std::int64_t cLo = MleCeilDiv(lo - p0 - maxP, cycle);
    const std::int64_t cHi = MleFloorDiv(hi - p0 - minP, cycle);
    Span r{std::max<std::int64_t>(0, cLo * np),
           std::min<std::int64_t>(s.candidatePasses, (cHi + 1) * np)};
    if (r.n1 < r.n0) r.n1 = r.n0;
    return r;
}

// The first nozzle of [first, end) of a pass at q whose raster starts a
// usable candidate record (key 0: any copy), or -1: the nozzle a walk over
// the pass's nozzles with SearchNozzle would stop at.
int FirstClaimableNozzle(const MLE_SCHEDULE& s, MLE_LAYER* const* layers, int layerCount,
                         std::int32_t base, std::int64_t q, int first, int end, int key,
                         std::int64_t offset) {
    if (layerCount < 1 || s.candidateTable == nullptr || first >= end) return -1;
    const MLE_LAYER& K = *layers[0];
    const std::int64_t pitch = s.unit.nozzlePitch;
    const Span span = CandidateSpan(s, K, base, offset, q + pitch * (first - s.nozzleCount),
                                    q + pitch * (end - 1));
    int best = -1;
    std::int64_t pos = MlePos(K, base + span.n0) + offset;
    for (std::int64_t n = span.n0; n < span.n1; ++n) {
        if (n > span.n0) pos += K.feeds[MleIndex(K, base + n - 1)];
        if (pos > K.endRaster) break;
        for (int i = 0; i < layerCount; ++i) {
            const FOOTER_PASS& r = s.candidateTable[n * layerCount + i];
            if (Empty(r) || (key != 0 && r.code1 != key)) continue;
            const std::int64_t d = pos + pitch * r.first - q;
            if (MleMod(d, pitch) != 0) continue;
            const std::int64_t nz = d / pitch;
            if (nz >= first && nz < end && (best < 0 || nz < best)) best = static_cast<int>(nz);
        }
    }
    return best;
}

// Lays the first codes of `count` records out from the normal layers of rows
// 0 and 1 in blocks (flag 0x8000: the two rows in two halves; 0x4000: in
// alternating blocks), then repeats them with the cycle's period.
template <class Rec>
void LayOutRowCodes(const MLE_INSTANCE* e, Rec* records, int count) {
    const MLE_SCHEDULE& s = e->schedule;
    const std::uint16_t flags = s.unit.unitFlags;
    const bool halves = (flags & MLE_UF_ROWS_HALVES) != 0;
    const bool alternate = (flags & MLE_UF_ROWS_ALTERNATE) != 0;
    if (!halves && !alternate) return;
    const int P = e->resource->cyclePasses;
    const int b = std::max(1, P / 4);
    const int q = std::max(1, (P / 2) / b);
    const MLE_LAYER* rows[2] = {s.normal, s.normal2};
    for (int t = 0; t < q; ++t) {
        for (int i = 0; i < b; ++i) {
            const std::int64_t j = static_cast<std::int64_t>(P) + s.normalPasses - P / 2 +
                                   static_cast<std::int64_t>(t) * b + i;
            for (int row = 0; row < 2; ++row) {
                const MLE_LAYER* l = rows[row];
                if (l == nullptr) continue;
                const int code = l->groupCodes[MleMod(l->groupPhase + j, l->groupCount)];
                std::int64_t at = 0;
                if (halves) {
                    at = row == 0 ? t * b + i : static_cast<std::int64_t>(q) * b + t * b + i;
                } else {
                    at = row == 0 ? 2 * t * b + i : 2 * t * b + b + i;
                }
                if (at < count) records[at].code1 = static_cast<std::uint8_t>(code);
            }
        }
    }
    if (P < 1) return;
    for (int i = P; i < count; ++i) records[i].code1 = records[i % P].code1;
}

// Step 1 of the tables: the lower-end record.
int BuildLowerEnd(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    const MLE_LAYER* last = nullptr;
    int k = 0;
    for (int i = 0; i < s.unit.layerCount; ++i) {
        if (MleKind(s.layerCopy[i]) == 3) {
            last = &s.layerCopy[i];
            ++k;
        }
    }
    // Without a POL layer there is nothing to split.
    if (last == nullptr) return 0;
    s.lowerEnd = ZothAllocArray<MLE_LOWER_END>(e->callbacks, 1);
    if (s.lowerEnd == nullptr) return MLE_ERR_PLAN_MEMORY;
    const int g = std::max(1, e->resource->cyclePasses / std::max(1, k));
    std::int64_t sum = 0;
    for (int i = 0; i < g; ++i) sum += last->feeds[i % last->passCount];
    const int pitch = s.unit.nozzlePitch;
    const int r = last->nozzleRanges[0].end - last->nozzleRanges[0].first;
    const auto v = static_cast<std::int16_t>((static_cast<std::int64_t>(r) * pitch - sum) / pitch);
    MLE_LOWER_END& le = *s.lowerEnd;
    le.value = e->resource->lowerEndValue;
    if (v < 1) {
        le.mark = MLE_MARK_POL_LATER;
        le.split = static_cast<std::int16_t>(r + v);
        le.rest = static_cast<std::int16_t>(-v);
    } else {
        le.mark = MLE_MARK_POL_EARLIER;
        le.split = v;
        le.rest = static_cast<std::int16_t>(r - v);
    }
    return 0;
}

// Step 3: the transition table.
void BuildTransitionTable(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    const MLE_LAYER& T = *s.transition;
    const MLE_LAYER& N = *s.normal;
    const int pitch = s.unit.nozzlePitch;
    const std::uint16_t flags = s.unit.unitFlags;
    FTRANS_PASS* recs = s.transitionTable;
    LayOutRowCodes(e, recs, s.transitionPasses);
    MLE_LAYER* const* k5 = s.candidateLayers;
    const int g = s.candidateLayerCount;
    int prevX = 0;
    for (int i = 0; i < s.transitionPasses; ++i) {
        FTRANS_PASS& rec = recs[i];
        const std::int64_t pos = MlePos(T, i);
        const MW_NozzleRange range = MleRange(T, i);
        rec.position = static_cast<std::int32_t>(pos);
        rec.polIndex = -1;
        const int nz = FirstClaimableNozzle(s, k5, g, CandidateBase(s), pos, range.first,
                                            range.end, rec.code1, 0);
        std::int32_t m = 0;
        const int idx = nz < 0 ? -1
                               : SearchNozzle(&s, k5, g, CandidateBase(s), pos + pitch * nz,
                                              pos + static_cast<std::int64_t>(pitch) * range.end,
                                              rec.code1, 0, &m);
        if (idx >= 0) {
            const FOOTER_PASS& cand = s.candidateTable[idx];
            rec.code1 = cand.code1;
            rec.code2 = cand.code2;
            rec.first = static_cast<std::int16_t>(nz);
            rec.end = range.end;
            int X = 0;
            if ((flags & MLE_UF_TRANSITION_POL) == 0) {
                if (s.companion != nullptr) {
                    const MW_NozzleRange cr = MleRange(*s.companion, i);
                    X = cr.end - cr.first;
                }
            } else {
                const int n = N.passCount;
                const int t = N.feeds[MleIndex(N, static_cast<std::int64_t>(s.normalPasses) + m - 1)];
                const std::int64_t gfeed = i == 0 ? pos - MlePos(N, s.normalPasses - 1)
                                                  : T.feeds[MleIndex(T, i - 1)];
                const std::int64_t h = MleCeilDiv(t - gfeed, pitch);
                if (i == 0) {
                    const std::int64_t at = static_cast<std::int64_t>(s.normalPasses) + m;
                    const int other = s.normal2 != nullptr
                                          ? s.normal2->nozzleRanges[MleMod(at + s.normal2->feedPhase,
                                                                           s.normal2->passCount)].first
                                          : N.nozzleRanges[MleMod(at + N.feedPhase, n)].end;
                    X = static_cast<int>(range.end - other - h);
                } else if ((flags & MLE_UF_TRANSITION_POSITIONING) == 0 &&
                           i >= e->resource->cyclePasses - 1) {
                    X = prevX;
                } else {
                    X = static_cast<int>(recs[i - 1].end - recs[i - 1].markedStart - h);
                }
                X = std::max(0, X);
            }
            prevX = X;
            X = std::min(X, rec.end - rec.first);
            rec.plainEnd = rec.markedStart = static_cast<std::int16_t>(rec.end - X);
            if (X >= 1 && s.companion != nullptr) {
                const MLE_LAYER& cmp = *s.companion;
                rec.polIndex = cmp.maskIds != nullptr
                                   ? cmp.maskIds[MleMod(MleIndex(T, i), cmp.passCount)]
                                   : -1;
            }
        }
    }
    // A later record of the same copy on the same raster phase starts no
    // lower than where the earlier one's marked tail ends.
    for (int a = 0; a < s.transitionPasses; ++a) {
        for (int b = a + 1; b < s.transitionPasses; ++b) {
            if (recs[b].code1 != recs[a].code1) continue;
            const std::int64_t diff = static_cast<std::int64_t>(recs[b].position) - recs[a].position;
            if (MleMod(diff, pitch) != 0) continue;
            const std::int64_t k = diff / pitch;
            const std::int64_t low = std::max<std::int64_t>(0, recs[a].markedStart - k);
            if (recs[a].end - k >= 0 && low < recs[b].first) {
                recs[b].first = static_cast<std::int16_t>(low);
            }
            break;
        }
    }
}

// Marks, for the record-based footer variant, the candidates beyond the
// first pitch x (value - 1) of each first code as used up.
void LimitCandidates(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    const int pitch = s.unit.nozzlePitch;
    const std::int64_t keep = static_cast<std::int64_t>(pitch) * (s.lowerEnd->value - 1);
    const int codes = e->resource->cyclePasses / pitch;
    const std::int64_t total = static_cast<std::int64_t>(s.candidatePasses) * s.candidateLayerCount;
    for (int k = 1; k <= codes; ++k) {
        std::int64_t seen = 0;
        for (std::int64_t i = 0; i < total; ++i) {
            FOOTER_PASS& r = s.candidateTable[i];
            if (r.code1 != k) continue;
            if (seen++ >= keep) r.first = r.end;
        }
    }
}

// Builds the footer table (step 4; step 5 with a lower-end record and
// neither transition nor switch layer).
void MakeFooterTable(MLE_INSTANCE* e, int margin) {
    MLE_SCHEDULE& s = e->schedule;
    const MLE_LAYER& F = *s.footer;
    const int pitch = s.unit.nozzlePitch;
    const int P = e->resource->cyclePasses;
    MakeDummyHeadTable(s.candidateTable, s.candidatePasses, s.candidateLayers,
                       s.candidateLayerCount, CandidateBase(s));
    const bool recordBased =
        s.lowerEnd != nullptr && s.transition == nullptr && s.sw == nullptr;
    FOOTER_PASS* recs = s.footerTable;
    MLE_LAYER* const* k5 = s.candidateLayers;
    const int g = s.candidateLayerCount;
    if (recordBased) {
        LimitCandidates(e);
    } else {
        const bool rows = (s.unit.unitFlags & (MLE_UF_ROWS_HALVES | MLE_UF_ROWS_ALTERNATE)) != 0;
        if (s.transitionPasses >= P && P >= 1 && rows) {
            for (int i = 0; i < s.footerPasses; ++i) {
                recs[i].code1 = s.transitionTable[(s.transitionPasses + i) % P].code1;
            }
        } else if (s.transitionPasses == 0) {
            LayOutRowCodes(e, recs, s.footerPasses);
        }
        if (s.transitionPasses > 0 && s.transition != nullptr) {
            const MLE_LAYER& T = *s.transition;
            for (int i = 0; i < s.transitionPasses; ++i) {
                const std::int64_t pos = MlePosFrom(T, T.startRaster + margin, i);
                const FTRANS_PASS& tr = s.transitionTable[i];
                const MW_NozzleRange range = MleRange(T, i);
                const int nz = FirstClaimableNozzle(s, k5, g, CandidateBase(s), pos, range.first,
                                                    range.end, tr.code1, margin);
                if (nz >= 0) {
                    std::int32_t m = 0;
                    SearchNozzle(&s, k5, g, CandidateBase(s), pos + pitch * nz,
                                 pos + static_cast<std::int64_t>(pitch) * tr.plainEnd, tr.code1,
                                 margin, &m);
                }
            }
        }
    }
    const std::int64_t start = F.startRaster + margin;
    for (int i = 0; i < s.footerPasses; ++i) {
        const std::int64_t pos = MlePosFrom(F, start, i);
        if (pos > F.endRaster) break;
        const MW_NozzleRange range = MleRange(F, i);
        FOOTER_PASS& rec = recs[i];
        const int key = rec.code1;
        rec.first = rec.end = 0;
        const int nz = FirstClaimableNozzle(s, k5, g, CandidateBase(s), pos, range.first,
                                            range.end, key, margin);
        if (nz < 0) continue;
        std::int32_t m = 0;
        const int idx = SearchNozzle(&s, k5, g, CandidateBase(s), pos + pitch * nz,
                                     pos + static_cast<std::int64_t>(pitch) * range.end, key,
                                     margin, &m);
        if (idx < 0) continue;
        rec.first = static_cast<std::int16_t>(nz);
        rec.end = range.end;
        rec.code1 = s.candidateTable[idx].code1;
        rec.code2 = s.candidateTable[idx].code2;
    }
}

int ExtendFooterAfterSwitch(MLE_INSTANCE* e);

// Step 7: the final footer pass count.
void CountFooter(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    const MLE_LAYER& F = *s.footer;
    const int pitch = s.unit.nozzlePitch;
    const int low = e->lowColor;
    const std::int64_t start = F.startRaster + e->slotOffset[e->colorSlot[low]];
    std::int64_t last = -1;
    for (int i = 0; i < s.footerPasses; ++i) {
        const std::int64_t pos = MlePosFrom(F, start, i);
        if (pos > F.endRaster) break;
        const FOOTER_PASS& r = s.footerTable[i];
        if (Empty(r)) continue;
        if (static_cast<std::int64_t>(r.first + e->colorRowShift[low]) * pitch + pos <
            s.pageLength) {
            last = i;
        }
    }
    s.footerPasses = last < 0 ? 1 : static_cast<std::int32_t>(last + 1);
}

// Step 8: which footer passes of the lower end leave their tail unprinted.
int FlagLowerEnd(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    MLE_LOWER_END& le = *s.lowerEnd;
    le.flags = ZothAllocArray<std::uint8_t>(e->callbacks, std::max(1, s.footerPasses));
    if (le.flags == nullptr) return MLE_ERR_PLAN_MEMORY;
    const int pitch = s.unit.nozzlePitch;
    int G = 0;
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < s.footerPasses && !found; ++i) found = s.footerTable[i].code1 == G + 1;
        if (found) ++G;
    }
    if (G == 0) return 0;
    int* counters = ZothAllocArray<int>(e->callbacks, static_cast<std::size_t>(G) * pitch);
    if (counters == nullptr) return MLE_ERR_PLAN_MEMORY;
    const MLE_LAYER& F = *s.footer;
    std::int64_t sum = 0;
    for (int i = 0; i < s.footerPasses; ++i) {
        const int k = s.footerTable[i].code1;
        if (k >= 1 && k <= G) {
            int& c = counters[static_cast<std::size_t>(k - 1) * pitch + MleMod(sum, pitch)];
            ++c;
            if (c > le.value) c = 0;
            le.flags[i] = c < le.value - 1 ? 1 : 0;
        }
        if (k >= 1) sum += F.feeds[MleIndex(F, i)];
    }
    ZothRelease(e->callbacks, counters);
    return 0;
}

}  // namespace

void MakeDummyHeadTable(FOOTER_PASS* table, std::int32_t candidatePasses,
                        MLE_LAYER* const* layers, int layerCount, std::int32_t base) {
    for (std::int32_t m = 0; m < candidatePasses; ++m) {
        for (int i = 0; i < layerCount; ++i) {
            const MLE_LAYER& l = *layers[i];
            const std::int64_t p = static_cast<std::int64_t>(base) + m;
            FOOTER_PASS& r = table[static_cast<std::int64_t>(m) * layerCount + i];
            const MW_NozzleRange range = MleRange(l, p);
            r.first = range.first;
            r.end = range.end;
            r.code1 = static_cast<std::uint8_t>(MleGroup(l, p));
            r.code2 = static_cast<std::uint8_t>(MleSide(l, p));
        }
    }
}

int SearchNozzle(MLE_SCHEDULE* s, MLE_LAYER* const* layers, int layerCount, std::int32_t base,
                 std::int64_t raster, std::int64_t endRaster, int key, std::int64_t offset,
                 std::int32_t* passNumber) {
    if (layerCount < 1 || s->candidateTable == nullptr) return -1;
    const MLE_LAYER& K = *layers[0];
    const int pitch = s->unit.nozzlePitch;
    int result = -1;
    // Each continuation claims a fresh record, so the chain is bounded by
    // the number of records.
    const std::int64_t records = static_cast<std::int64_t>(s->candidatePasses) * layerCount;
    for (std::int64_t depth = 0; depth <= records; ++depth) {
        int found = -1;
        std::int64_t foundPos = 0;
        // A record starting at `raster` stands at most the head's reach above it.
        const Span span = CandidateSpan(*s, K, base, offset,
                                        raster - static_cast<std::int64_t>(pitch) * s->nozzleCount, raster);
        std::int64_t pos = MlePos(K, base + span.n0) + offset;
        for (std::int64_t n = span.n0; n < span.n1 && found < 0; ++n) {
            if (n > span.n0) pos += K.feeds[MleIndex(K, static_cast<std::int64_t>(base) + n - 1)];
            if (pos > K.endRaster) break;
            for (int i = 0; i < layerCount; ++i) {
                const int at = static_cast<int>(n * layerCount + i);
                const FOOTER_PASS& r = s->candidateTable[at];
                if (Empty(r) || (key != 0 && r.code1 != key)) continue;
                if (pos + static_cast<std::int64_t>(pitch) * r.first != raster) continue;
                found = at;
                foundPos = pos;
                if (result < 0) {
                    result = at;
                    *passNumber = static_cast<std::int32_t>(n);
                }
                break;
            }
        }
        if (found < 0) break;
        FOOTER_PASS& r = s->candidateTable[found];
        const std::int64_t q = (endRaster - foundPos) / pitch;
        if (r.end < q) {
            r.first = r.end;
            raster = foundPos + static_cast<std::int64_t>(pitch) * r.end;
            key = r.code1;
            continue;
        }
        r.first = static_cast<std::int16_t>(std::clamp<std::int64_t>(q, r.first, r.end));
        break;
    }
    return result;
}

namespace {

// The footer record UpdateNozzle extends for (copy, raster phase, second
// code): the first non-empty record of that copy, on that raster phase, of
// another second code; -1 when none.
int UpdateTarget(const MLE_SCHEDULE* s, int pitch, const MLE_LAYER* footer, std::int64_t raster,
                 int code1, int code2) {
    std::int64_t pos = footer->startRaster;
    for (int i = 0; i < s->footerPasses; ++i) {
        if (i > 0) pos += footer->feeds[MleIndex(*footer, i - 1)];
        const FOOTER_PASS& r = s->footerTable[i];
        if (r.code1 != code1 || r.code2 == code2 || Empty(r)) continue;
        if (MleMod(raster - pos, pitch) == 0) return i;
    }
    return -1;
}

void LowerRecord(MLE_SCHEDULE* s, int pitch, const MLE_LAYER* footer, int i, std::int64_t raster) {
    if (i < 0) return;
    FOOTER_PASS& r = s->footerTable[i];
    const std::int64_t to = std::max<std::int64_t>(0, (raster - MlePos(*footer, i)) / pitch);
    if (to < r.first) r.first = static_cast<std::int16_t>(to);
}

// Remembered answers of the footer extension's lookups, by key: the answer
// of a lookup depends only on (copy, raster phase, second code), and the
// walks ask the same few keys for every pass near the footer.
class Memo {
public:
    explicit Memo(const ZOTH_CALLBACKS* cb) : cb_(cb) {
        keys_ = ZothAllocArray<std::int64_t>(cb, kCapacity);
        values_ = ZothAllocArray<std::int32_t>(cb, kCapacity);
    }
    ~Memo() {
        ZothRelease(cb_, keys_);
        ZothRelease(cb_, values_);
    }
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;
    bool ok() const { return keys_ != nullptr && values_ != nullptr; }
    static std::int64_t Key(int a, std::int64_t phase, int b) {
        return (static_cast<std::int64_t>(a & 0xFFFF) << 48) ^ ((phase & 0xFFFFFFFF) << 16) ^ (b & 0xFFFF);
    }
    // The remembered value of `key`, else f() (remembered while there is room).
    template <class F>
    std::int32_t Get(std::int64_t key, F&& f) {
        for (int i = 0; i < count_; ++i) {
            if (keys_[i] == key) return values_[i];
        }
        const std::int32_t v = f();
        if (count_ < kCapacity) {
            keys_[count_] = key;
            values_[count_++] = v;
        }
        return v;
    }

private:
    static constexpr int kCapacity = 256;
    const ZOTH_CALLBACKS* cb_;
    std::int64_t* keys_ = nullptr;
    std::int32_t* values_ = nullptr;
    int count_ = 0;
};

}  // namespace

void UpdateNozzle(MLE_SCHEDULE* s, int pitch, const MLE_LAYER* footer, std::int64_t raster,
                  int code1, int code2) {
    LowerRecord(s, pitch, footer, UpdateTarget(s, pitch, footer, raster, code1, code2), raster);
}

namespace {

// With a switch layer the footer records are extended up to where the last
// passes before the footer stop, so that every raster between those passes
// and the footer is printed once per copy:
//  - each normal pass from the first one whose last nozzle reaches the
//    footer start up to the normal layer's end, unless a switch pass of the
//    same copy and the other second code stands on its raster phase (that
//    pass prints with it), extends the first footer record of its copy and
//    of the other second code up to the pass's first raster;
//  - with fewer switch passes than a print cycle, each switch pass extends
//    the first footer record of its copy and of the other second code up to
//    its first raster, or up to the end of a normal pass of its copy on its
//    raster phase when that lies lower (the rasters above are the normal
//    pass's).
int ExtendFooterAfterSwitch(MLE_INSTANCE* e) {
    MLE_SCHEDULE& s = e->schedule;
    const MLE_LAYER& N = *s.normal;
    const MLE_LAYER& W = *s.sw;
    const MLE_LAYER& F = *s.footer;
    const int pitch = s.unit.nozzlePitch;
    Memo partners(e->callbacks);
    Memo targets(e->callbacks);
    if (!partners.ok() || !targets.ok()) return MLE_ERR_PLAN_MEMORY;
    auto hasSwitchPartner = [&](std::int64_t pos, int code1, int code2) {
        return partners.Get(Memo::Key(code1, MleMod(pos, pitch), code2), [&]() {
            std::int64_t wp = W.startRaster;
            for (int k = 0; k < s.switchPasses; ++k) {
                if (k > 0) wp += W.feeds[MleIndex(W, k - 1)];
                if (MleMod(wp - pos, pitch) != 0) continue;
                if (MleGroup(W, k) == code1 && MleSide(W, k) != code2) return 1;
            }
            return 0;
        }) != 0;
    };
    auto update = [&](std::int64_t raster, int code1, int code2) {
        const int i = targets.Get(Memo::Key(code1, MleMod(raster, pitch), code2), [&]() {
            return UpdateTarget(&s, pitch, &F, raster, code1, code2);
        });
        LowerRecord(&s, pitch, &F, i, raster);
    };
    auto rangeOf = [&](const MLE_LAYER* over, const MLE_LAYER& l, std::int64_t k) {
        return over != nullptr ? over->nozzleRanges[MleMod(MleIndex(l, k), over->passCount)]
                               : MleRange(l, k);
    };
    std::int64_t from = s.normalPasses;
    while (from > 0 && MlePos(N, from - 1) + static_cast<std::int64_t>(pitch) *
                                                 rangeOf(s.pol4, N, from - 1).end >=
                           F.startRaster) {
        --from;
    }
    const std::int64_t normalEnd = MleCountUpTo(N, N.startRaster, N.endRaster);
    std::int64_t pos = MlePos(N, from);
    for (std::int64_t k = from; k < normalEnd; ++k) {
        if (k > from) pos += N.feeds[MleIndex(N, k - 1)];
        if (hasSwitchPartner(pos, MleGroup(N, k), MleSide(N, k))) continue;
        update(pos + static_cast<std::int64_t>(pitch) * rangeOf(s.pol, N, k).first, MleGroup(N, k),
               MleSide(N, k));
    }
    if (s.switchPasses >= e->resource->cyclePasses || W.startRaster > W.endRaster) return 0;
    for (int k = 0; k < s.switchPasses; ++k) {
        const std::int64_t wp = MlePos(W, k);
        std::int64_t raster = wp + static_cast<std::int64_t>(pitch) * rangeOf(s.swPol7, W, k).first;
        std::int64_t np = MlePos(N, from);
        for (std::int64_t j = from; j < normalEnd; ++j) {
            if (j > from) np += N.feeds[MleIndex(N, j - 1)];
            if (MleMod(np - wp, pitch) != 0 || MleGroup(N, j) != MleGroup(W, k)) continue;
            raster = std::max(raster, np + static_cast<std::int64_t>(pitch) * MleRange(N, j).end);
        }
        update(raster, MleGroup(W, k), MleSide(W, k));
    }
    return 0;
}

}  // namespace

int MleBuildPassTables(MLE_INSTANCE* engine, int margin) {
    MLE_INSTANCE* e = engine;
    MLE_SCHEDULE& s = e->schedule;
    const ZOTH_CALLBACKS* cb = e->callbacks;
    if (e->resource->lowerEndEnable != 0) {
        if (const int rc = BuildLowerEnd(e)) return rc;
    }
    if (s.footerPasses <= 0 || s.footer == nullptr) return 0;
    s.footerTable = ZothAllocArray<FOOTER_PASS>(cb, s.footerPasses);
    if (s.footerTable == nullptr) return MLE_ERR_PLAN_MEMORY;
    if (s.candidatePasses < 1 || s.candidateLayerCount < 1) return MLE_ERR_NO_CANDIDATES;
    s.candidateTable = ZothAllocArray<FOOTER_PASS>(
        cb, static_cast<std::size_t>(s.candidatePasses) * s.candidateLayerCount);
    if (s.candidateTable == nullptr) return MLE_ERR_PLAN_MEMORY;
    MakeDummyHeadTable(s.candidateTable, s.candidatePasses, s.candidateLayers,
                       s.candidateLayerCount, CandidateBase(s));
    if (s.transition != nullptr && s.transitionPasses > 0) {
        s.transitionTable = ZothAllocArray<FTRANS_PASS>(cb, s.transitionPasses);
        if (s.transitionTable == nullptr) return MLE_ERR_PLAN_MEMORY;
        BuildTransitionTable(e);
    }
    MakeFooterTable(e, margin);
    if (s.sw != nullptr) {
        if (const int rc = ExtendFooterAfterSwitch(e)) return rc;
    }
    ZothRelease(cb, s.candidateTable);
    ZothRelease(cb, s.candidateLayers);
    s.candidateLayerCount = 0;
    CountFooter(e);
    if (s.lowerEnd != nullptr) return FlagLowerEnd(e);
    return 0;
}
