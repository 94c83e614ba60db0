// Head table of the logic engine: for one pass, where the head stands and
// how every virtual nozzle prints (plainly, under an overlap mask, or not at
// all because another pass prints that raster), and the per-head, per-colour
// nozzle windows cut from it.
//
// Shared rule of the builders: a pass of another layer at position e
// overlaps the current pass (head position P) when e - P is a multiple of
// the pitch; its nozzle m then prints the raster of the current pass's
// virtual nozzle (e - P) / pitch + m.
#include <algorithm>

#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_schedule.h"
#include "microweave/zoth_ydirectionshift.h"

namespace {

// The enumerator order must match the order of the six counts in PhaseOf, because PhaseOf turns
// the loop index straight into a Phase with static_cast; kBeyond stands for any pass index past
// the sum of all six counts.
enum Phase { kTop, kTopSwitch, kNormal, kSwitch, kTransition, kFooter, kBeyond };

// Takes the phase counts off d one by one and returns the first phase whose span holds d, with *u
// set to d's index inside that phase. Example: topPasses 2, topSwitchPasses 0, normalPasses 10, d
// 5: top covers 0..1, the empty top-switch span is skipped, and 5 < 2+0+10 gives kNormal with u 3.
Phase PhaseOf(const MLE_SCHEDULE& s, std::int64_t d, std::int64_t* u) {
    const std::int64_t counts[6] = {s.topPasses,        s.topSwitchPasses, s.normalPasses,
                                    s.switchPasses,     s.transitionPasses, s.footerPasses};
    std::int64_t before = 0;
    for (int i = 0; i < 6; ++i) {
        // A phase with a count of zero can never match here once d has reached its start, so empty
        // phases are passed over without a special case.
        if (d < before + counts[i]) {
            *u = d - before;
            return static_cast<Phase>(i);
        }
        before += counts[i];
    }
    *u = d - before;
    return kBeyond;
}

// Builds one pass's marks; holds what the builders share.
class Builder {
public:
    // e_ and the references s_ and h_ bind to the engine's own schedule and head table, so every
    // Mark below writes straight into engine->headTable; pitch_ and V_ are read once here.
    Builder(MLE_INSTANCE* e)
        : e_(e), s_(e->schedule), h_(e->headTable), pitch_(e->schedule.unit.nozzlePitch),
          V_(e->schedule.nozzleCount) {}

    // Reads headPosition each time rather than caching it, so builders that move the head (plain
    // appends, footer and transition passes) change the window for every builder that runs after
    // them in the same Build.
    std::int64_t P() const { return h_.headPosition; }

    // A covered range of current nozzles [s, t) and the cut-off count.
    struct Cover {
        // ok is false when the other pass is off this head's pitch grid. s and t bound the current
        // virtual nozzles, clamped to [0, V_). cut counts the other pass's nozzles that fell below
        // virtual nozzle 0.
        bool ok;
        int s, t, cut;
    };
    // Example with pitch 4, P 100, V_ 6: pos 108 and range [0,5) give shift 2 and a=2, b=7, so
    // s=2, t=6, cut 0; pos 92 gives shift -2 and a=-2, so cut=2, s=0, t=3.
    Cover Map(std::int64_t pos, int first, int end) const {
        Cover c{false, 0, 0, 0};
        const std::int64_t diff = pos - P();
        // A remainder other than zero means none of the other pass's rasters is printed by this
        // head's nozzles. After the check the division below is exact, so the sign of diff does
        // not change the shift.
        if (MleMod(diff, pitch_) != 0) return c;
        const std::int64_t shift = diff / pitch_;
        std::int64_t a = shift + first;
        std::int64_t b = shift + end;
        c.cut = a < 0 ? static_cast<int>(-a) : 0;
        a = std::clamp<std::int64_t>(a, 0, V_);
        b = std::clamp<std::int64_t>(b, 0, V_);
        c.ok = true;
        c.s = static_cast<int>(a);
        // Taking the larger of a and b keeps t >= s even when both ends clamp, so loops over [s,
        // t) run zero times instead of going backwards.
        c.t = static_cast<int>(std::max(a, b));
        return c;
    }

    // The four per-nozzle arrays are parallel and indexed by virtual nozzle v. The casts truncate
    // the mark to 8 bits and the row and mask id to 16 bits.
    void Mark(int v, int mark, std::int64_t index, int row, int maskId) {
        h_.markOf[v] = static_cast<std::uint8_t>(mark);
        h_.passIndexOf[v] = static_cast<std::int32_t>(index);
        h_.rowOf[v] = static_cast<std::int16_t>(row);
        h_.maskIdOf[v] = static_cast<std::int16_t>(maskId);
    }
    // Resets a nozzle to the same state MakeHeadTable gives every nozzle before a build: mark 0,
    // pass index 0, row 0, mask -1.
    void Clear(int v) { Mark(v, 0, 0, 0, -1); }
    // Grows [minUsed, maxUsed) to cover [a, b) and ignores empty ranges. Because MakeHeadTable
    // starts minUsed at nozzleCount and maxUsed at 0, the first non-empty call sets both ends.
    void Widen(int a, int b) {
        if (a >= b) return;
        h_.minUsed = static_cast<std::int16_t>(std::min<int>(h_.minUsed, a));
        h_.maxUsed = static_cast<std::int16_t>(std::max<int>(h_.maxUsed, b));
    }

    // The head entry is picked by the layer's row, so layers that share a row also share
    // code1/code2.
    MLE_HEAD_ENTRY& Entry(const MLE_LAYER& l) { return h_.heads[MleRow(l)]; }

    // Passes of l (index >= 0, position at most its end) from the first at
    // or after `from` up to `to`.
    template <class F>
    void Walk(const MLE_LAYER& l, std::int64_t from, std::int64_t to, F&& f) {
        // Starts at the first pass at or after `from`, then steps by each pass's feed until the
        // position passes the lower of `to` and the layer's endRaster. The walk ends only while
        // the feeds are positive.
        std::int64_t p = MleFirstAtOrAfter(l, l.startRaster, from);
        std::int64_t pos = MlePos(l, p);
        const std::int64_t last = std::min<std::int64_t>(to, l.endRaster);
        for (; pos <= last; ++p) {
            if (pos >= from) f(p, pos);
            pos += l.feeds[MleIndex(l, p)];
        }
    }
    // A pass more than V_-1 pitches away shares no nozzle with this head, so only positions in
    // this window can overlap. Example: pitch 4 and V_ 6 give P-20 through P+20.
    std::int64_t WindowLow() const { return P() - static_cast<std::int64_t>(pitch_) * (V_ - 1); }
    std::int64_t WindowHigh() const { return P() + static_cast<std::int64_t>(pitch_) * (V_ - 1); }
    // The raster printed by the top nozzle of the used range (maxUsed-1).
    std::int64_t UsedHigh() const { return P() + static_cast<std::int64_t>(pitch_) * (h_.maxUsed - 1); }

    // Append (mark a) pass u of l.
    void MakeLayerMWSWAppend(const MLE_LAYER& l, std::int64_t u, int a) {
        // Only a plain append places the head and sets the entry's group and side codes. The POL
        // marks 2 and 3 add nozzles without moving the head.
        MLE_HEAD_ENTRY& E = Entry(l);
        if (a == MLE_MARK_PLAIN) {
            h_.headPosition = static_cast<std::int32_t>(MlePos(l, u));
            E.code1 = static_cast<std::int16_t>(MleGroup(l, u));
            E.code2 = static_cast<std::int16_t>(MleSide(l, u));
        }
        // The layer's range is clipped to [0, V_), but each nozzle's pass index stays counted from
        // the unclipped r.first, so a range starting at -2 gives nozzle 0 the index 2.
        const MW_NozzleRange r = MleRange(l, u);
        const int first = std::max<int>(0, r.first);
        const int end = std::min<int>(V_, r.end);
        if (first >= end) return;
        Widen(first, end);
        for (int v = first; v < end; ++v) {
            // A layer without its own mask ids keeps whatever mask id is already on the nozzle,
            // which is -1 unless an earlier builder wrote one.
            const int mask = l.maskIds != nullptr ? MleMaskId(l, u) : h_.maskIdOf[v];
            Mark(v, a, v - r.first, MleRow(l), mask);
        }
    }

    // Later matching passes of l clear the nozzles they cover from 1 to 0.
    void MakeLayerUpdate(const MLE_LAYER& l) {
        // Each later pass in the window, in the same group, clears this pass's still-plain nozzles
        // on the rasters it prints. Those rasters are left to the later pass. Nozzles already
        // under a POL or switch mark are not touched.
        const int key = Entry(l).code1;
        Walk(l, P() + 1, WindowHigh(), [&](std::int64_t p, std::int64_t pos) {
            if (MleGroup(l, p) != key) return;
            const MW_NozzleRange r = MleRange(l, p);
            const Cover c = Map(pos, r.first, r.end);
            if (!c.ok) return;
            for (int v = c.s; v < c.t; ++v) {
                if (h_.markOf[v] == MLE_MARK_PLAIN) Clear(v);
            }
        });
    }

    // Matching overlapping passes of l turn plain nozzles into mark a (a = 3:
    // only later passes; a = 2: earlier passes).
    void MakeLayerPOL(const MLE_LAYER& l, int a, std::int64_t passOffset = 0) {
        const int key = Entry(l).code1;
        // The later mode looks at (P, WindowHigh] and the earlier mode at [WindowLow, P), so the
        // pass at the head position is never its own overlap partner.
        const std::int64_t from = a == MLE_MARK_POL_LATER ? P() + 1 : WindowLow();
        const std::int64_t to = a == MLE_MARK_POL_LATER ? WindowHigh() : P() - 1;
        Walk(l, from, to, [&](std::int64_t p, std::int64_t pos) {
            if (MleGroup(l, p) != key) return;
            const MW_NozzleRange r = MleRange(l, p);
            const Cover c = Map(pos, r.first, r.end);
            if (!c.ok) return;
            bool any = false;
            for (int v = c.s; v < c.t; ++v) {
                if (h_.markOf[v] != MLE_MARK_PLAIN) continue;
                // c.cut + (v - c.s) is the index, counted from the other pass's range start, of
                // the nozzle printing this raster. Example: shift -2 and first 0 give cut 2, s 0,
                // so virtual nozzle 1 records index 3.
                Mark(v, a, c.cut + (v - c.s), MleRow(l), MleMaskId(l, p));
                any = true;
            }
            // Only a pass that took over at least one nozzle is recorded. Later passes in the walk
            // overwrite the value, so the last such pass wins; the later mode subtracts
            // passOffset.
            if (any) {
                if (a == MLE_MARK_POL_EARLIER) {
                    h_.polPassA = static_cast<std::int32_t>(p);
                } else {
                    h_.polPassB = static_cast<std::int32_t>(p - passOffset);
                }
            }
        });
    }

    // The width of pass u's range is stored for the layer's row only when that row has a head
    // entry. Build later copies entry 0's width into any entry still at zero.
    void PolWidth(const MLE_LAYER& l, std::int64_t u) {
        const MW_NozzleRange r = MleRange(l, u);
        const int row = MleRow(l);
        if (row < e_->headEntryCount) h_.polWidth[row] = static_cast<std::int16_t>(r.end - r.first);
    }

    // Returns the first layer in unit order with this code, or null. LastOfKind below returns the
    // last match instead, so the order of layers in the unit decides which one is used.
    const MLE_LAYER* FirstOfCode(int code) const {
        for (int i = 0; i < s_.unit.layerCount; ++i) {
            if (s_.layerCopy[i].code == code) return &s_.layerCopy[i];
        }
        return nullptr;
    }
    const MLE_LAYER* LastOfKind(int kind) const {
        const MLE_LAYER* found = nullptr;
        for (int i = 0; i < s_.unit.layerCount; ++i) {
            if (MleKind(s_.layerCopy[i]) == kind) found = &s_.layerCopy[i];
        }
        return found;
    }

    // Appended POL (normal phase): the layer's range of the matching normal
    // pass is marked a; the partner's rest of its range stays plain.
    void MakeLayerPOLAppend(const MLE_LAYER& l, std::int64_t u, int a) {
        // Does nothing unless the head lies inside the layer's raster span. The layer's range is
        // then chosen by counting pass u from g, the first normal pass at or after the layer's
        // start, plus the layer's feedPhase.
        if (P() < l.startRaster || P() > l.endRaster) return;
        const MLE_LAYER& N = *s_.normal;
        const std::int64_t g = MleFirstAtOrAfter(N, N.startRaster, l.startRaster);
        const int idx = static_cast<int>(MleMod(u + l.feedPhase - g, l.passCount));
        const MW_NozzleRange r = l.nozzleRanges[idx];
        // For the earlier mark the partner is the first layer with code 3, and for the later mark
        // the last layer of kind 4. With no partner, pr equals r and the reset loop below does
        // nothing.
        const MLE_LAYER* partner = a == MLE_MARK_POL_EARLIER ? FirstOfCode(3) : LastOfKind(4);
        MW_NozzleRange pr = r;
        if (partner != nullptr) pr = partner->nozzleRanges[MleMod(u + partner->feedPhase, partner->passCount)];
        const int row = MleRow(l);
        const int mask = l.maskIds != nullptr ? l.maskIds[idx] : -1;
        for (int v = std::max<int>(0, r.first); v < std::min<int>(V_, r.end); ++v) {
            Mark(v, a, v - r.first, row, mask);
        }
        // Partner nozzles outside the layer's own range are forced back to plain with mask -1 and
        // pass index 0, even if an earlier builder had marked them.
        for (int v = std::max<int>(0, pr.first); v < std::min<int>(V_, pr.end); ++v) {
            if (v >= r.first && v < r.end) continue;
            Mark(v, MLE_MARK_PLAIN, 0, row, -1);
        }
        // The used range grows to the union of both ranges, clipped to [0, V_).
        Widen(std::max<int>(0, std::min(r.first, pr.first)), std::min<int>(V_, std::max(r.end, pr.end)));
    }

    // POL with priority: along the normal passes within the layer's range,
    // the layer's range is marked a over whatever was there.
    void MakeLayerPOLPriority(const MLE_LAYER& l, int a) {
        // Needs the normal layer and a layer raster span that meets the window. Normal passes are
        // counted by j from g0, the first one at or after the layer's start, and group, range and
        // mask are all picked by j plus the layer's phases.
        if (s_.normal == nullptr) return;
        if (WindowHigh() < l.startRaster || WindowLow() > l.endRaster) return;
        const MLE_LAYER& N = *s_.normal;
        const MLE_LAYER* partner = a == MLE_MARK_POL_LATER ? FirstOfCode(3) : LastOfKind(4);
        const int key = Entry(l).code1;
        const std::int64_t g0 = MleFirstAtOrAfter(N, N.startRaster, l.startRaster);
        const std::int64_t last = std::min<std::int64_t>(l.endRaster, WindowHigh());
        // Starts j at the first normal pass inside the window, or at 0 when g0 already lies past
        // WindowLow, so passes entirely below the window are never visited.
        std::int64_t j = std::max<std::int64_t>(0, MleFirstAtOrAfter(N, N.startRaster, WindowLow()) - g0);
        for (std::int64_t pos = MlePos(N, g0 + j); pos <= last; pos = MlePos(N, g0 + (++j))) {
            const std::int64_t g = g0 + j;
            if (l.groupCodes[MleMod(l.groupPhase + j, l.groupCount)] != key) continue;
            // The later mark takes only passes above the head, while the earlier mark also takes
            // passes at or below it.
            if (a == MLE_MARK_POL_LATER && pos <= P()) continue;
            const int idx = static_cast<int>(MleMod(l.feedPhase + j, l.passCount));
            const MW_NozzleRange r = l.nozzleRanges[idx];
            const Cover c = Map(pos, r.first, r.end);
            if (!c.ok) continue;
            // Since t >= s, the two tests come down to t > minUsed and s < maxUsed: the cover must
            // overlap the used range. Example: used [10,40) and cover [0,10) is skipped.
            const bool above = c.s > h_.minUsed || c.t > h_.minUsed;
            const bool below = c.s < h_.maxUsed || c.t < h_.maxUsed;
            if (!above || !below) continue;
            Cover pc{false, 0, 0, 0};
            if (partner != nullptr) {
                const MW_NozzleRange pr =
                    partner->nozzleRanges[MleMod(g + partner->feedPhase, partner->passCount)];
                pc = Map(pos, pr.first, pr.end);
                // Below this layer's cover, partner nozzles still marked 2 are cleared, and after
                // marking, partner nozzles above the cover still marked 3 are cleared, so only
                // this layer's range keeps the POL mark.
                for (int v = std::max(0, pc.s); v < c.s; ++v) {
                    if (h_.markOf[v] == MLE_MARK_POL_EARLIER) Clear(v);
                }
            }
            const int mask = l.maskIds != nullptr ? l.maskIds[idx] : -1;
            for (int v = c.s; v < c.t; ++v) Mark(v, a, c.cut + (v - c.s), MleRow(l), mask);
            if (partner != nullptr) {
                for (int v = c.s < c.t ? c.t : c.s; v < std::min<int>(pc.t, V_); ++v) {
                    if (h_.markOf[v] == MLE_MARK_POL_LATER) Clear(v);
                }
            }
            // Records the normal pass number g only when the cover was not empty; unlike
            // MakeLayerPOL it does not check whether any nozzle was plain.
            if (c.s < c.t) {
                if (a == MLE_MARK_POL_EARLIER) {
                    h_.polPassA = static_cast<std::int32_t>(g);
                } else {
                    h_.polPassB = static_cast<std::int32_t>(g);
                }
            }
        }
    }

    // Switch POL (a = 6 or 7) and switch update (a = 5): passes of the other
    // second code of the switch phase.
    void SwitchMarks(const MLE_LAYER& l, int a, bool update) {
        // Looks only at the layer's first switchPasses passes inside the window, skips the pass at
        // the head, and keeps passes of the same group with the other side code.
        const MLE_HEAD_ENTRY& E = Entry(l);
        Walk(l, WindowLow(), WindowHigh(), [&](std::int64_t p, std::int64_t pos) {
            if (p >= s_.switchPasses || pos == P()) return;
            if (MleGroup(l, p) != E.code1 || MleSide(l, p) == E.code2) return;
            const MW_NozzleRange r = MleRange(l, p);
            const Cover c = Map(pos, r.first, r.end);
            if (!c.ok) return;
            for (int v = c.s; v < c.t; ++v) {
                const int m = h_.markOf[v];
                // In update mode only plain and POL marks (1 to 3) are replaced; otherwise any
                // nozzle already marked takes mark a, including switch marks.
                if (update ? (m >= 1 && m <= 3) : m != 0) h_.markOf[v] = static_cast<std::uint8_t>(a);
            }
        });
    }

    void MakeLayerMWSWPOL(const MLE_LAYER& l, int a) { SwitchMarks(l, a, false); }
    void MakeLayerMWSWUpdate(const MLE_LAYER& l) { SwitchMarks(l, MLE_MARK_SWITCH, true); }

    // Within pass u's own range, every nozzle still at the switch mark takes mark a. This must run
    // after the switch updates that write that mark.
    void MakeLayerMWSWPOLUpdate(const MLE_LAYER& l, std::int64_t u, int a) {
        const MW_NozzleRange r = MleRange(l, u);
        for (int v = std::max<int>(0, r.first); v < std::min<int>(V_, r.end); ++v) {
            if (h_.markOf[v] == MLE_MARK_SWITCH) h_.markOf[v] = static_cast<std::uint8_t>(a);
        }
    }

    // Normal update (switch phase present): passes of the other second code
    // mark the shared nozzles 5, until a pass of this second code is met.
    void MakeLayerNormalUpdate(const MLE_LAYER& l) {
        // Without a switch phase there is nothing to mark. value is captured by reference and the
        // walk runs by rising position, so once a pass with this side code is met, it and every
        // later pass write 0 and clear marks 1 to 3 instead of marking them 5.
        if (s_.switchPasses <= 0) return;
        const MLE_HEAD_ENTRY& E = Entry(l);
        int value = MLE_MARK_SWITCH;
        Walk(l, WindowLow(), WindowHigh(), [&](std::int64_t p, std::int64_t pos) {
            if (pos == P() || MleGroup(l, p) != E.code1) return;
            const MW_NozzleRange r = MleRange(l, p);
            const Cover c = Map(pos, r.first, r.end);
            if (!c.ok) return;
            if (MleSide(l, p) == E.code2) value = 0;
            for (int v = c.s; v < c.t; ++v) {
                const int m = h_.markOf[v];
                if (m >= 1 && m <= 3) h_.markOf[v] = static_cast<std::uint8_t>(value);
            }
        });
    }

    // Footer records are matched by the layer's pass positions i. The break at the first position
    // past the window relies on those positions rising with i; codes come from the footer table,
    // not from the layer.
    void MakeLayerFooterUpdate(const MLE_LAYER& l) {
        if (s_.switchPasses <= 0 || s_.footerTable == nullptr) return;
        const MLE_HEAD_ENTRY& E = Entry(l);
        for (int i = 0; i < s_.footerPasses; ++i) {
            const std::int64_t pos = MlePos(l, i);
            if (pos < WindowLow()) continue;
            if (pos > WindowHigh()) break;
            const FOOTER_PASS& rec = s_.footerTable[i];
            if (pos == P() || rec.code1 != E.code1 || rec.code2 == E.code2) continue;
            const Cover c = Map(pos, rec.first, rec.end);
            if (!c.ok) continue;
            for (int v = c.s; v < c.t; ++v) {
                const int m = h_.markOf[v];
                if (m >= 1 && m <= 3) h_.markOf[v] = MLE_MARK_SWITCH;
            }
        }
    }

    // Moves the head to footer pass u and takes the codes from record u, so footerTable must not
    // be null. Both callers check it.
    void MakeLayerFooter(const MLE_LAYER& l, std::int64_t u) {
        MLE_HEAD_ENTRY& E = Entry(l);
        h_.headPosition = static_cast<std::int32_t>(MlePos(l, u));
        const FOOTER_PASS& rec = s_.footerTable[u];
        E.code1 = rec.code1;
        E.code2 = rec.code2;
        const int first = std::max<int>(0, rec.first);
        const int end = std::min<int>(V_, rec.end);
        Widen(first, end);
        for (int v = first; v < end; ++v) Mark(v, MLE_MARK_PLAIN, v - rec.first, MleRow(l), -1);
    }

    // The record's range splits at plainEnd: below it nozzles are plain and indexed from
    // rec.first, and from it on they take mark 3 with polIndex as mask, indexed from plainEnd.
    // Example: first 0, plainEnd 5, end 8 gives indexes 0 to 4 plain and 0 to 2 marked.
    void TransitionPass(const MLE_LAYER& l, std::int64_t u) {
        MLE_HEAD_ENTRY& E = Entry(l);
        const FTRANS_PASS& rec = s_.transitionTable[u];
        E.code1 = rec.code1;
        E.code2 = rec.code2;
        h_.headPosition = static_cast<std::int32_t>(MlePos(l, u));
        const int row = MleRow(l);
        bool tail = false;
        for (int v = std::max<int>(0, rec.first); v < std::min<int>(V_, rec.end); ++v) {
            if (v < rec.plainEnd) {
                Mark(v, MLE_MARK_PLAIN, v - rec.first, row, -1);
            } else {
                Mark(v, MLE_MARK_POL_LATER, v - rec.plainEnd, row, rec.polIndex);
                tail = true;
            }
        }
        Widen(std::max<int>(0, rec.first), std::min<int>(V_, rec.end));
        // A marked tail stores its partner pass number past the normal passes and one POL period
        // ahead.
        if (tail) h_.polPassB = static_cast<std::int32_t>(s_.polPeriod + u + s_.normalPasses);
        // Earlier transition tails are applied after this pass's own marks are written, so they
        // can turn its plain nozzles into mark 2; the codes are then spread to every head entry.
        MakeLayerFTransPOL(l);
        CopyCodes(row);
    }

    // Earlier transition passes' marked tails: the nozzles this pass prints
    // on those rasters print under the earlier pass's mask partner.
    void MakeLayerFTransPOL(const MLE_LAYER& l) {
        // Every earlier transition record with the same group code turns this pass's plain nozzles
        // on its marked rasters into mark 2. Each nozzle keeps its row, and the record's polIndex
        // becomes its mask.
        if (s_.transitionTable == nullptr) return;
        const int key = Entry(l).code1;
        for (int i = 0; i < s_.transitionPasses; ++i) {
            const FTRANS_PASS& rec = s_.transitionTable[i];
            if (rec.code1 != key || rec.position >= P()) continue;
            const Cover c = Map(rec.position, rec.markedStart, rec.end);
            if (!c.ok) continue;
            bool any = false;
            for (int v = c.s; v < c.t; ++v) {
                if (h_.markOf[v] != MLE_MARK_PLAIN) continue;
                Mark(v, MLE_MARK_POL_EARLIER, c.cut + (v - c.s), h_.rowOf[v], rec.polIndex);
                any = true;
            }
            // Transition pass numbers follow the normal passes, so record i is stored as i +
            // normalPasses; the last record that changed a nozzle wins.
            if (any) h_.polPassA = i + s_.normalPasses;
        }
    }

    void CopyCodes(int row) {
        // src is a copy, so the source row keeps the same codes while the loop writes over every
        // entry, that row included.
        const MLE_HEAD_ENTRY src = h_.heads[row];
        for (int i = 0; i < e_->headEntryCount; ++i) {
            h_.heads[i].code1 = src.code1;
            h_.heads[i].code2 = src.code2;
        }
    }

    // Head overlap (several heads): the row's head gets the layer's range;
    // the overlap nozzles that print record the layer's mask id.
    void HeadOverlap(const MLE_LAYER& l, std::int64_t u, bool footer) {
        // A single head has no overlap. Otherwise the row's entry takes the layer's range, and
        // footer passes copy the codes already set on head 0 rather than reading the layer's group
        // and side.
        if (e_->headCount <= 1) return;
        const int row = MleRow(l);
        MLE_HEAD_ENTRY& E = h_.heads[row];
        const MW_NozzleRange r = MleRange(l, u);
        E.first = r.first;
        E.end = r.end;
        if (footer) {
            E.code1 = h_.heads[0].code1;
            E.code2 = h_.heads[0].code2;
        } else {
            E.code1 = static_cast<std::int16_t>(MleGroup(l, u));
            E.code2 = static_cast<std::int16_t>(MleSide(l, u));
        }
        // Row 0 has no previous head, and rows past headCount have no overlap array, so only rows
        // 1 to headCount-1 write mask ids.
        if (row < 1 || row >= e_->headCount) return;
        const MLE_RANGE16 ov = h_.overlapRange[row - 1];
        std::int16_t* mask = h_.overlapMask[row - 1];
        if (mask == nullptr) return;
        const int mid = MleMaskId(l, u);
        // The overlap mask is indexed from the overlap range's start, and only nozzles that print
        // (mark other than 0) record the layer's mask id.
        for (int v = std::max<int>(r.first, ov.first); v < std::min<int>(r.end, ov.end); ++v) {
            if (v < V_ && h_.markOf[v] != 0) mask[v - ov.first] = static_cast<std::int16_t>(mid);
        }
    }

    void MakeLayerHeadsOLAppend(const MLE_LAYER& l, std::int64_t u) { HeadOverlap(l, u, false); }
    void MakeLayerHeadsOLFooter(const MLE_LAYER& l, std::int64_t u) { HeadOverlap(l, u, true); }

    // Lower-end footer pass.
    void LowerEndFooter(std::int64_t u) {
        // lowerEnd and footerTable must both be set; Build calls this only then. startNozzle
        // starts at the footer record's first nozzle and can only grow.
        MLE_LOWER_END& le = *s_.lowerEnd;
        const FOOTER_PASS& rec = s_.footerTable[u];
        le.startNozzle = rec.first;
        // Layers are handled in unit order here, not anchors first, so the kind-4 walk sees the
        // footer marks and used range only if the kind-2 layer comes earlier.
        for (int i = 0; i < s_.unit.layerCount; ++i) {
            const MLE_LAYER& l = s_.layerCopy[i];
            const int kind = MleKind(l);
            if (kind == 2 && l.code == 2) {
                MakeLayerFooter(l, u);
                CopyCodes(MleRow(l));
            } else if (kind == 17) {
                MakeLayerHeadsOLFooter(l, u);
            } else if (kind == 4) {
                const int key = Entry(l).code1;
                // Plain nozzles on rasters of matching kind-4 passes keep mark 1 but take that
                // layer's row and mask. The highest cover end becomes the new startNozzle, and the
                // last touched pass gives both POL pass numbers and rangeIndex.
                Walk(l, WindowLow(), std::min<std::int64_t>(l.endRaster, UsedHigh()),
                     [&](std::int64_t p, std::int64_t pos) {
                         if (MleGroup(l, p) != key) return;
                         const MW_NozzleRange r = MleRange(l, p);
                         const Cover c = Map(pos, r.first, r.end);
                         if (!c.ok) return;
                         bool touched = false;
                         for (int v = c.s; v < c.t; ++v) {
                             if (h_.markOf[v] != MLE_MARK_PLAIN) continue;
                             h_.rowOf[v] = static_cast<std::int16_t>(MleRow(l));
                             h_.maskIdOf[v] = static_cast<std::int16_t>(MleMaskId(l, p));
                             touched = true;
                         }
                         if (!touched) return;
                         h_.polPassA = h_.polPassB = static_cast<std::int32_t>(p);
                         le.startNozzle = std::max<std::int32_t>(le.startNozzle, c.t);
                         le.rangeIndex = MleIndex(l, p);
                     });
                const MW_NozzleRange lr = l.nozzleRanges[MleMod(le.rangeIndex, l.passCount)];
                // len is at least 1, so the cycle below always advances. Example: len 3, rec.first
                // 0, startNozzle 7 gives marks 2,2,2,3,3,3,3 and indexes 0,1,2,0,1,2,0.
                const int len = std::max(1, lr.end - lr.first);
                int idx = 0;
                for (int v = std::max<int>(0, rec.first); v < std::min<int>(V_, le.startNozzle); ++v) {
                    const int mark = v - rec.first < len ? MLE_MARK_POL_EARLIER : MLE_MARK_POL_LATER;
                    h_.markOf[v] = static_cast<std::uint8_t>(mark);
                    h_.passIndexOf[v] = idx;
                    idx = idx + 1 == len ? 0 : idx + 1;
                }
                PolWidth(l, 0);
            }
        }
        // A non-zero flag for footer pass u clears every nozzle from startNozzle to the record's
        // end.
        if (le.flags != nullptr && le.flags[u] != 0) {
            for (int v = std::max<int>(0, le.startNozzle); v < std::min<int>(V_, rec.end); ++v) Clear(v);
        }
    }

    bool Build(std::int64_t d);

private:
    MLE_INSTANCE* e_;
    MLE_SCHEDULE& s_;
    MLE_HEAD_TABLE& h_;
    int pitch_;
    int V_;
};

// Returns false, with the table possibly half-reset, past the last phase, when the phase has no
// anchor layer, or when a non-periodic transition or footer pass has no table.
bool Builder::Build(std::int64_t d) {
    std::int64_t u = 0;
    const Phase phase = PhaseOf(s_, d, &u);
    if (phase == kBeyond) return false;
    // The phase's anchor layer places the head before any builder runs, so
    // the builders see the pass's position whatever the layer order.
    const MLE_LAYER* anchor = nullptr;
    switch (phase) {
        case kTop: anchor = s_.top; break;
        case kTopSwitch: anchor = s_.topSwitch; break;
        case kNormal: anchor = s_.normal; break;
        case kSwitch: anchor = s_.sw; break;
        case kTransition: anchor = s_.transition; break;
        default: anchor = s_.footer; break;
    }
    if (anchor == nullptr) return false;
    if ((phase == kTransition && s_.transitionTable == nullptr && (s_.unit.unitFlags & MLE_UF_PERIODIC) == 0) ||
        (phase == kFooter && s_.footerTable == nullptr && (s_.unit.unitFlags & MLE_UF_PERIODIC) == 0)) {
        return false;
    }
    // Every builder run below reads P(), so the head must be placed before the first one runs.
    h_.headPosition = static_cast<std::int32_t>(MlePos(*anchor, u));
    const int n = s_.unit.layerCount;
    // The phase's anchor layers (the ones that place the head and write the
    // pass's own marks) run first, the others after them in the unit's
    // order: a builder that refines marks finds them written whatever the
    // order of the layers in the unit.
    const int anchorKind = phase == kTop ? 0 : phase == kTopSwitch ? 9 : phase == kNormal ? 1
                         : phase == kTransition ? 10 : phase == kFooter ? 2 : -1;
    auto each = [&](auto&& f) {
        for (int i = 0; i < n; ++i) {
            if (MleKind(s_.layerCopy[i]) == anchorKind) f(s_.layerCopy[i]);
        }
        for (int i = 0; i < n; ++i) {
            if (MleKind(s_.layerCopy[i]) != anchorKind) f(s_.layerCopy[i]);
        }
    };
    switch (phase) {
        case kTop:
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    // In the top phase u equals d, so passing d picks the same pass. The append
                    // must run before the update that clears nozzles later passes take over.
                    case 0: MakeLayerMWSWAppend(l, d, MLE_MARK_PLAIN); MakeLayerUpdate(l); CopyCodes(MleRow(l)); break;
                    case 1: case 9: MakeLayerUpdate(l); break;
                    case 3: MakeLayerPOL(l, MLE_MARK_POL_LATER); PolWidth(l, d); break;
                    // Top-switch passes are numbered after the top passes, so passOffset takes
                    // topSwitchPasses off the stored later-pass number.
                    case 11: MakeLayerPOL(l, MLE_MARK_POL_LATER, s_.topSwitchPasses); PolWidth(l, d); break;
                    case 13: MakeLayerPOLPriority(l, MLE_MARK_POL_LATER); break;
                    case 15: MakeLayerHeadsOLAppend(l, d); break;
                    default: break;
                }
            });
            break;
        case kTopSwitch:
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    case 1: MakeLayerUpdate(l); break;
                    case 3: MakeLayerPOL(l, MLE_MARK_POL_LATER); PolWidth(l, u); break;
                    case 9: MakeLayerMWSWAppend(l, u, MLE_MARK_PLAIN); MakeLayerUpdate(l); CopyCodes(MleRow(l)); break;
                    case 11: MakeLayerMWSWAppend(l, u, MLE_MARK_POL_EARLIER); break;
                    case 13: MakeLayerPOLPriority(l, MLE_MARK_POL_LATER); break;
                    case 18: MakeLayerHeadsOLAppend(l, u); break;
                    default: break;
                }
            });
            break;
        case kNormal:
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    case 1: MakeLayerMWSWAppend(l, u, MLE_MARK_PLAIN); break;
                    case 2: MakeLayerFooterUpdate(l); break;
                    case 3: MakeLayerMWSWAppend(l, u, MLE_MARK_POL_EARLIER); break;
                    case 4: MakeLayerMWSWAppend(l, u, MLE_MARK_POL_LATER); PolWidth(l, u); break;
                    case 6: MakeLayerMWSWUpdate(l); break;
                    case 7: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_7); break;
                    case 8: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_6); break;
                    case 13: MakeLayerPOLAppend(l, u, MLE_MARK_POL_EARLIER); break;
                    case 14: MakeLayerPOLAppend(l, u, MLE_MARK_POL_LATER); break;
                    case 16: MakeLayerHeadsOLAppend(l, u); break;
                    default: break;
                }
            });
            break;
        case kSwitch:
            // The switch phase runs three sweeps so that the plain append and head overlap exist
            // before the updates mark them, and the switch marks exist before pass u's range
            // converts them.
            each([&](const MLE_LAYER& l) {
                if (MleKind(l) == 6) {
                    MakeLayerMWSWAppend(l, u, MLE_MARK_PLAIN);
                    CopyCodes(MleRow(l));
                } else if (MleKind(l) == 16) {
                    MakeLayerHeadsOLAppend(l, u);
                }
            });
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    case 1: case 4: MakeLayerNormalUpdate(l); break;
                    case 2: MakeLayerFooterUpdate(l); break;
                    case 6: MakeLayerMWSWUpdate(l); break;
                    case 7: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_7); break;
                    case 8: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_6); break;
                    default: break;
                }
            });
            each([&](const MLE_LAYER& l) {
                if (MleKind(l) == 7) MakeLayerMWSWPOLUpdate(l, u, MLE_MARK_SWITCH_POL_6);
                if (MleKind(l) == 8) MakeLayerMWSWPOLUpdate(l, u, MLE_MARK_SWITCH_POL_7);
            });
            break;
        case kTransition:
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    case 4: MakeLayerPOL(l, MLE_MARK_POL_EARLIER); break;
                    case 10: if (s_.transitionTable != nullptr) TransitionPass(l, u); break;
                    case 14: MakeLayerPOLPriority(l, MLE_MARK_POL_EARLIER); break;
                    case 19: MakeLayerHeadsOLFooter(l, u); break;
                    default: break;
                }
            });
            break;
        default:  // footer
            // With a lower-end block and footer table the lower-end path replaces the per-layer
            // footer builders; the switch updates below run either way.
            if (s_.lowerEnd != nullptr && s_.footerTable != nullptr) {
                LowerEndFooter(u);
            } else {
                each([&](const MLE_LAYER& l) {
                    switch (MleKind(l)) {
                        case 2:
                            if (l.code == 2 && s_.footerTable != nullptr) {
                                MakeLayerFooter(l, u);
                                CopyCodes(MleRow(l));
                            }
                            break;
                        case 4: MakeLayerPOL(l, MLE_MARK_POL_EARLIER); break;
                        case 10: MakeLayerFTransPOL(l); break;
                        case 14: MakeLayerPOLPriority(l, MLE_MARK_POL_EARLIER); break;
                        case 17: MakeLayerHeadsOLFooter(l, u); break;
                        default: break;
                    }
                });
            }
            each([&](const MLE_LAYER& l) {
                switch (MleKind(l)) {
                    case 1: MakeLayerNormalUpdate(l); break;
                    case 6: MakeLayerMWSWUpdate(l); break;
                    case 7: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_7); break;
                    case 8: MakeLayerMWSWPOL(l, MLE_MARK_SWITCH_POL_6); break;
                    default: break;
                }
            });
            break;
    }
    for (int i = 0; i < e_->headEntryCount; ++i) {
        // Head entries that got no width of their own take entry 0's width.
        if (h_.polWidth[i] == 0) h_.polWidth[i] = h_.polWidth[0];
    }
    // POL pass numbers and the direction bit.
    const std::int32_t period = std::max(1, s_.polPeriod);
    auto low = [](std::int64_t x) { return static_cast<int>(x & 1); };
    if (phase == kTop || phase == kTopSwitch) {
        // -1 means no later POL pass was recorded. Example: polPassB 5, period 4 gives 1 + 1 = 2,
        // low bit 0, so the bit is 1.
        if (h_.polPassB != -1) {
            h_.directionBit = static_cast<std::int16_t>(
                1 ^ low(h_.polPassB % period + (h_.polPassB / period) % 2));
        }
        if (phase == kTopSwitch) h_.polPassA = static_cast<std::int32_t>(u - s_.topSwitchPasses);
    } else if (phase == kNormal) {
        h_.polPassA = static_cast<std::int32_t>(u);
        h_.polPassB = static_cast<std::int32_t>(u + period);
        // Example: u 6, period 4 gives passes 6 and 10 and bit (2 + 1) % 2 = 1.
        h_.directionBit = static_cast<std::int16_t>((u % period + (u / period) % 2) % 2);
    } else if (phase == kTransition || phase == kFooter) {
        if (h_.polPassA != -1) {
            const std::int32_t old = h_.polPassA;
            // The earlier pass number moves on one period, but the bit comes from the old value.
            // Example: old 9, period 4 gives 1 ^ 1 ^ 0 = 0.
            h_.polPassA += period;
            h_.directionBit = static_cast<std::int16_t>(1 ^ low(old % period) ^ low((old / period) % 2));
        }
    }
    return true;
}

}  // namespace

// Resets the per-nozzle arrays, builds pass d, then widens the used range to whole marked runs. In
// periodic mode any pass outside the normal span is built as the normal pass in the same spot of
// the repeating cycle and then moved to its own head position.
bool MakeHeadTable(MLE_INSTANCE* engine, std::int32_t pass) {
    MLE_SCHEDULE& s = engine->schedule;
    MLE_HEAD_TABLE& h = engine->headTable;
    // Fails without mark storage or a layer copy, or for a negative pass number.
    if (h.markOf == nullptr || s.layerCopy == nullptr || pass < 0) return false;
    const bool periodic = (s.unit.unitFlags & MLE_UF_PERIODIC) != 0;
    const std::int64_t a = pass;
    const std::int64_t c = static_cast<std::int64_t>(s.topPasses) + s.topSwitchPasses;
    const std::int64_t b = c + s.normalPasses;
    std::int64_t d = a;
    if (periodic) {
        if (a >= MleTotalPasses(s)) return false;
        const std::int64_t cycle = engine->resource->cyclePasses;
        if (a < c) {
            // Passes before the normal span count back from its start. Example: c 3, cycle 4, a 1
            // gives 3 + 4 - 2 = 5; after it, a 15 gives 3 + (12 mod 4) = 3.
            d = c + cycle - MleMod(c - a, cycle);
        } else if (a >= b) {
            d = c + MleMod(a - c, cycle);
        }
        // The repeated pass must be a normal one.
        if (d < c || d >= b) return false;
    }
    // At least one nozzle is reset even when nozzleCount is zero. minUsed starts at nozzleCount
    // and maxUsed at 0, so the builders' first Widen sets both ends.
    const int V = std::max<int>(1, s.nozzleCount);
    for (int v = 0; v < V; ++v) {
        h.markOf[v] = 0;
        h.passIndexOf[v] = 0;
        h.rowOf[v] = 0;
        h.maskIdOf[v] = -1;
    }
    for (int i = 0; i < engine->headEntryCount; ++i) h.polWidth[i] = 0;
    h.minUsed = s.nozzleCount;
    h.maxUsed = 0;
    h.nozzleShift = 0;
    Builder builder(engine);
    if (!builder.Build(d)) return false;
    if (periodic && (a < c || a >= b)) {
        // POL pass numbers built for d are moved by the same distance as the pass itself.
        h.polPassA = static_cast<std::int32_t>(h.polPassA + (a - d));
        h.polPassB = static_cast<std::int32_t>(h.polPassB + (a - d));
        const std::int64_t I = MlePos(*s.normal, a - c);
        const MLE_LAYER* own = nullptr;
        std::int64_t u = 0;
        if (a < c) {
            own = a < s.topPasses ? s.top : s.topSwitch;
            u = a < s.topPasses ? a : a - s.topPasses;
        } else {
            own = a < b + s.transitionPasses ? s.transition : s.footer;
            u = a < b + s.transitionPasses ? a - b : a - b - s.transitionPasses;
        }
        if (own == nullptr) return false;
        const std::int64_t K = MlePos(*own, u);
        const int pitch = s.unit.nozzlePitch;
        if (MleMod(I - K, pitch) != 0) return false;
        h.headPosition = static_cast<std::int32_t>(K);
        h.nozzleShift = static_cast<std::int16_t>((I - K) / pitch);
    }
    // Used range: widen to whole marked runs.
    const int nc = s.nozzleCount;
    // minUsed equal to nozzleCount means nothing was marked, so the low end stays put. Otherwise a
    // leading unmarked nozzle moves minUsed to the first marked one before maxUsed.
    if (h.minUsed < nc) {
        if (h.markOf[h.minUsed] == 0) {
            for (int v = h.minUsed + 1; v < h.maxUsed; ++v) {
                if (h.markOf[v] != 0) {
                    h.minUsed = static_cast<std::int16_t>(v);
                    break;
                }
            }
        }
        while (h.minUsed > 0 && h.markOf[h.minUsed - 1] != 0) --h.minUsed;
    }
    while (h.maxUsed < nc && h.maxUsed > 0 && h.markOf[h.maxUsed] != 0) ++h.maxUsed;
    // maxUsed grows over marked nozzles above it, but only when it is already above 0.
    return true;
}

// Fills engine->nozzleInfo for one head and colour from the last built table and returns 0 on
// every path. An empty window (firstNozzle == endNozzle) with null arrays means the head prints
// nothing for that colour.
int GetNozzleInfo(MLE_INSTANCE* engine, int head, int color) {
    MLE_INSTANCE* e = engine;
    MLE_NOZZLE_INFO& info = e->nozzleInfo;
    const MLE_HEAD_TABLE& h = e->headTable;
    const MLE_SCHEDULE& s = e->schedule;
    const int H = e->headCount;
    const int p = s.unit.nozzlePitch;
    info.infoPitch = static_cast<std::int16_t>(p);
    info.firstNozzle = info.endNozzle = 0;
    info.passIndex = nullptr;
    info.row = nullptr;
    info.maskId = nullptr;
    info.marks = nullptr;
    info.lhtLayer = nullptr;
    info.lhtIndex = nullptr;
    info.dotShift = 0;
    if (color < 0 || color >= e->pageColorCount || head < 0 || head >= H || h.markOf == nullptr) {
        info.firstRaster = 0;
        return 0;
    }
    const int slot = e->colorSlot[color];
    const int code = e->slotCode[slot];
    // d is the raster of virtual nozzle 0 for this colour's slot; the nozzle-limited mode can then
    // move it by whole heads and swap in another head hh.
    std::int64_t d = static_cast<std::int64_t>(h.headPosition) + e->slotOffset[slot];
    int hh = head;
    if (e->nlm != nullptr && NLM_IsValid(e->nlm)) {
        const int t = NLM_GetHeadTopShiftAmount(code, e->nlm);
        if (t < 0) {
            d -= static_cast<std::int64_t>(p) * h.headStart[MleMod(-t, H)];
        } else {
            d += static_cast<std::int64_t>(p) * h.headStart[MleMod(t, H)];
        }
        hh = static_cast<int>(MleMod(head + NLM_GetHeadVerticalShiftAmount(code, e->nlm), H));
    }
    const int m = e->headNozzles[hh];
    const int l = h.headStart[hh];
    // o is one past the last virtual nozzle this head may print: its start plus its nozzle count
    // for the last head, otherwise the next head's entry end.
    const int o = hh == H - 1 ? l + m : h.heads[hh + 1].end;
    // The first virtual nozzle whose raster d + p*v reaches the bound, clamped to [0, o]. Example:
    // d 100, p 4, notPrintTop 110 gives ceil(10/4) = 3, raster 112.
    const std::int64_t top = std::clamp<std::int64_t>(MleCeilDiv(s.notPrintTop - d, p), 0, o);
    const std::int64_t bottom = std::clamp<std::int64_t>(MleCeilDiv(s.notPrintBottom - d, p), 0, o);
    const int shift = h.nozzleShift + e->colorRowShift[color];
    // start and end are the used range moved by the pass and colour shifts, while t stays the
    // unshifted index into the table arrays and moves with start.
    std::int64_t start = h.minUsed + shift;
    std::int64_t end = static_cast<std::int64_t>(h.maxUsed) + shift;
    std::int64_t t = h.minUsed;
    if (start < top) {
        t += top - start;
        start = top;
    }
    end = std::min(end, bottom);
    const int rangeFirst = h.heads[hh].first;
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (start < end && rangeFirst < end && start < o) {
        const std::int64_t floor = std::max<std::int64_t>(rangeFirst, l);
        if (start < floor) {
            t += floor - start;
            start = floor;
        }
        // first and last are counted from the head's own nozzle 0 and capped at its nozzle count;
        // last never drops below first.
        first = start - l;
        last = std::min<std::int64_t>(end - l, m);
        if (last < first) last = first;
        if (first < last && e->yds != nullptr && YDS_IsValid(e->yds)) {
            const int k = YDS_GetShiftAmount(code, head, e->yds);
            std::int64_t ds = 0;
            // The shift is k, but when fewer than k nozzles lie below the window it is only first,
            // so first ends at 0. Example: first 5, last 20, k 3 gives 2 to 17.
            if (first < k) {
                ds = first;
            } else {
                ds = last - k > m ? last - m : k;
            }
            first -= ds;
            last -= ds;
            info.dotShift = static_cast<std::int16_t>(ds);
        }
    }
    // The raster of this head's nozzle 0 does not take the dot shift.
    info.firstRaster = static_cast<std::int32_t>(d + static_cast<std::int64_t>(p) * l);
    info.firstNozzle = static_cast<std::int16_t>(first);
    info.endNozzle = static_cast<std::int16_t>(last);
    if (first < last) {
        // Each array pointer is offset by t, so element j holds window nozzle first+j.
        info.passIndex = h.passIndexOf + t;
        info.row = h.rowOf + t;
        info.maskId = h.maskIdOf + t;
        info.marks = h.markOf + t;
        if (e->lht != nullptr && LHT_GetEnable(e->lht)) {
            const int line = e->inkInfo != nullptr && color < e->inkInfo->count
                                 ? e->inkInfo->lineIndex[color]
                                 : 0;
            const std::int16_t* layers = LHT_GetLayerArrayOfVirtualNozzleArray(line, e->lht);
            const std::int16_t* indexes = LHT_GetHalftoneIndexArrayOfVirtualNozzleArray(line, e->lht);
            if (layers != nullptr && indexes != nullptr && h.filteredMark != nullptr) {
                info.lhtLayer = layers + t;
                info.lhtIndex = indexes + t;
                const bool rls = e->rls != nullptr && RLS_IsValid(e->rls);
                int lastLayer = -1;
                bool disabled = false;
                // filteredMark gets 0 where the halftone index is negative or the reactive-liquid
                // switch disables that layer's area. The switch is asked again only when the layer
                // changes, and the copy stops at nozzleCount.
                for (std::int64_t j = 0; j < last - first; ++j) {
                    const std::int64_t v = t + j;
                    if (v >= s.nozzleCount) break;
                    if (rls && layers[v] != lastLayer) {
                        lastLayer = layers[v];
                        disabled = RLS_JudgedDisableNozzleArea(code, lastLayer, e->rls) != 0;
                    }
                    h.filteredMark[v] = (indexes[v] < 0 || disabled) ? 0 : h.markOf[v];
                }
                info.marks = h.filteredMark + t;
            }
        }
    }
    // Overlap with the neighbouring heads (relative to this head).
    const int ds = info.dotShift;
    // Head 0 has no previous neighbour, so its previous overlap is empty and has no mask.
    if (hh == 0) {
        info.prevOverlapFirst = info.prevOverlapEnd = 0;
        info.prevMask = nullptr;
    } else {
        const MLE_HEAD_ENTRY& E = h.heads[hh];
        // Overlap bounds are given relative to this head's nozzles and moved back by the dot
        // shift; the mask pointer is set only when its offset lies inside the stored overlap
        // range.
        info.prevOverlapFirst = static_cast<std::int16_t>(E.first - l - ds);
        info.prevOverlapEnd = static_cast<std::int16_t>(E.end - ds - l);
        const int at = E.first + ds - l;
        const int size = h.overlapRange[hh - 1].end - h.overlapRange[hh - 1].first;
        info.prevMask = h.overlapMask[hh - 1] != nullptr && at >= 0 && at < size
                            ? h.overlapMask[hh - 1] + at
                            : nullptr;
    }
    if (hh == H - 1) {
        // The last head's next overlap is the empty range at its top nozzle minus the dot shift.
        info.nextOverlapFirst = info.nextOverlapEnd = static_cast<std::int16_t>(m - ds);
        info.nextMask = nullptr;
    } else {
        const MLE_HEAD_ENTRY& N = h.heads[hh + 1];
        info.nextOverlapFirst = static_cast<std::int16_t>(N.first - ds - l);
        info.nextOverlapEnd = static_cast<std::int16_t>(N.end - ds - l);
        // The next head's mask is indexed from that head's start, with no dot shift.
        const int at = N.first - h.headStart[hh + 1];
        const int size = h.overlapRange[hh].end - h.overlapRange[hh].first;
        info.nextMask = h.overlapMask[hh] != nullptr && at >= 0 && at < size ? h.overlapMask[hh] + at
                                                                              : nullptr;
    }
    info.infoHead = static_cast<std::int16_t>(hh);
    info.infoHeadNozzles = static_cast<std::int16_t>(m);
    info.infoCode1 = h.heads[hh].code1;
    info.infoCode2 = h.heads[hh].code2;
    info.infoDirectionBit = h.directionBit;
    info.infoPolWidth = h.polWidth != nullptr ? h.polWidth[hh] : 0;
    // Without a lower-end block the reader gets the default mark 2 and rest 0.
    if (s.lowerEnd != nullptr) {
        info.lowerEndPresent = 1;
        info.lowerEndMark = s.lowerEnd->mark;
        info.lowerEndRest = s.lowerEnd->rest;
    } else {
        info.lowerEndPresent = 0;
        info.lowerEndMark = 2;
        info.lowerEndRest = 0;
    }
    return 0;
}
