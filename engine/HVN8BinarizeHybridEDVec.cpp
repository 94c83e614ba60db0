// Vector form of the error-diffusion kernels. The serial part of error
// diffusion is only the decision and the shares a pixel passes along its own
// line; everything else moves out of the loop:
//  - before it, per pass of pixels: thresholds, rates, weight, curve
//    threshold, forced level and the footprint class of either outcome;
//  - after it: the next-line shares, summed per output pixel over the
//    footprint classes from per-class error rows (an error that is not of a
//    class is 0 there, and every share of 0 is 0), in vectors. Integer sums
//    do not depend on their order, so the rows equal the scalar form's.
// Independent calls (the inks of a line) also run side by side, one per
// vector lane: the serial loop then decides one pixel of every call per
// step.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HVN8BinarizeHybridEDVec.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/HVN8BinarizeHybridEDFoot.h"
#include "engine/HVN8BinarizeDitherVec.h"
#include "engine/HVN8BinarizeHybridEDVec.h"
#include "engine/HVN8BinarizeTile.h"

HWY_BEFORE_NAMESPACE();
namespace hvn_bnrz {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using namespace hvn_bnrz::ed;

using D32 = hn::ScalableTag<std::int32_t>;
using V32 = hn::Vec<D32>;

// Pixels per pass (a multiple of 8: passes start on output bytes).
constexpr std::int64_t kChunk = 64;
// Error history kept before a pass for the next-line sums (shares reach 15
// pixels back and 1 ahead), and zero padding after it for whole vectors.
constexpr std::int64_t kHist = 32;
constexpr std::int64_t kPad = HWY_MAX_BYTES / 4 + 32;
constexpr std::int64_t kEmSize = kHist + kChunk + kPad;
// Class of a pixel outside the span: no class, no shares.
constexpr std::int32_t kNoClass = kClassCount;

template <std::uint8_t Parts>
inline std::int32_t ShareOf(std::int32_t e) {
  std::int32_t v = 0;
  if constexpr ((Parts & Q2) != 0) v += e >> 2;
  if constexpr ((Parts & Q3) != 0) v += e >> 3;
  if constexpr ((Parts & Q4) != 0) v += e >> 4;
  if constexpr ((Parts & Q5) != 0) v += e >> 5;
  return v;
}

template <std::uint8_t Parts>
HWY_INLINE V32 ShareOf(V32 e) {
  const D32 d;
  V32 v = hn::Zero(d);
  if constexpr ((Parts & Q2) != 0) v = hn::Add(v, hn::ShiftRight<2>(e));
  if constexpr ((Parts & Q3) != 0) v = hn::Add(v, hn::ShiftRight<3>(e));
  if constexpr ((Parts & Q4) != 0) v = hn::Add(v, hn::ShiftRight<4>(e));
  if constexpr ((Parts & Q5) != 0) v = hn::Add(v, hn::ShiftRight<5>(e));
  return v;
}

// Current-line shares of pixel x: offset 1 and 2 into the running carries,
// further ones into the error row (which still holds this line's carries
// there).
template <int Set, int Cls, std::size_t I>
HWY_INLINE void CurrentTap(std::int32_t& c1, std::int32_t& c2, std::int32_t* E, std::int64_t x,
                           std::int32_t e) {
  constexpr const Footprint& f = kFoot[Set][Cls];
  if constexpr (I < f.count) {
    constexpr Tap t = f.taps[I];
    if constexpr (!t.next) {
      const std::int32_t v = ShareOf<t.parts>(e);
      if constexpr (t.off == 1) {
        c1 += v;
      } else if constexpr (t.off == 2) {
        c2 += v;
      } else {
        E[x + t.off] += v;
      }
    }
  }
}

template <int Set, int Cls, std::size_t... I>
HWY_INLINE void CurrentShares(std::int32_t& c1, std::int32_t& c2, std::int32_t* E, std::int64_t x,
                              std::int32_t e, std::index_sequence<I...>) {
  (CurrentTap<Set, Cls, I>(c1, c2, E, x, e), ...);
}

// Next-line shares that land on the pixels of one vector: `em` is the error
// row of class Cls, `base` the index there of the pixel whose offset-0 share
// lands on the vector's first pixel.
template <int Set, int Cls, std::size_t I>
HWY_INLINE void NextTap(const std::int32_t* em, std::int64_t base, V32& acc) {
  constexpr const Footprint& f = kFoot[Set][Cls];
  if constexpr (I < f.count) {
    constexpr Tap t = f.taps[I];
    if constexpr (t.next) {
      const D32 d;
      acc = hn::Add(acc, ShareOf<t.parts>(hn::LoadU(d, em + base - t.off)));
    }
  }
}

template <int Set, int Cls, std::size_t... I>
HWY_INLINE void NextShares(const std::int32_t* em, std::int64_t base, V32& acc,
                           std::index_sequence<I...>) {
  (NextTap<Set, Cls, I>(em, base, acc), ...);
}

// Classes that occur in none of the pixels sharing into a vector add
// nothing there and are skipped: `present` has bit k for class k.
template <int Set, std::size_t... C>
HWY_INLINE V32 NextSum(const std::int32_t (*em)[kEmSize], std::int64_t base, unsigned present,
                       std::index_sequence<C...>) {
  V32 acc = hn::Zero(D32());
  ((((present >> C) & 1u) != 0
        ? NextShares<Set, static_cast<int>(C)>(em[C], base, acc,
                                               std::make_index_sequence<kMaxTaps>{})
        : void()),
   ...);
  return acc;
}

// The next-line pass of one call, kept between passes: per footprint class
// the last errors of the pass before (the shares reach back into them), the
// classes that pass held, and the dots counted so far.
struct ChainRows {
  std::int32_t hist[kClassCount][kHist];
  unsigned presentBefore;
  std::uint32_t hits[4];
};

inline void ResetRows(ChainRows& r) {
  std::memset(r.hist, 0, sizeof r.hist);
  r.presentBefore = 0;
  std::fill(r.hits, r.hits + 4, 0u);
}

// Per-class error rows of one pass: the history of the call's last pass,
// then this pass's errors of the class (every other pixel 0).
using ClassRows = std::int32_t[kClassCount][kEmSize];

// The next-line shares of the pass of pixels g0 .. g0 + kChunk - 1 of one
// call (`err` and `cls` per pixel, `present` its classes) land on pixels
// g0 - 16 .. g0 + kChunk - 17 of the error row: every pixel sharing into
// them (15 to the right, 1 to the left) is decided. Pixels from 3 before the
// span on hold only what the span passes on; further left the shares add to
// what the row held.
template <int Set>
void NextLinePass(ClassRows& em, ChainRows& rows, const std::int32_t* err, const std::int32_t* cls,
                  unsigned present, std::int32_t* E, std::int64_t g0, std::int64_t start,
                  std::int64_t xe) {
  const D32 d;
  const std::int64_t n = static_cast<std::int64_t>(hn::Lanes(d));
  alignas(64) std::int32_t nl[kChunk + HWY_MAX_BYTES / 4];
  // A class in neither pass has only zeros in its history and this pass.
  const unsigned live = present | rows.presentBefore;
  rows.presentBefore = present;
  for (int k = 0; k < kClassCount; ++k) {
    if (((live >> k) & 1u) == 0) continue;
    std::memcpy(em[k], rows.hist[k], sizeof rows.hist[k]);
    std::int32_t* row = em[k] + kHist;
    const V32 kv = hn::Set(d, k);
    for (std::int64_t i = 0; i < kChunk; i += n) {
      const V32 e = hn::LoadU(d, err + i);
      const auto in = hn::Eq(hn::LoadU(d, cls + i), kv);
      hn::StoreU(hn::IfThenElseZero(in, e), d, row + i);
    }
    std::memcpy(rows.hist[k], em[k] + kChunk, sizeof rows.hist[k]);
  }
  for (std::int64_t m = 0; m < kChunk; m += n) {
    hn::StoreU(NextSum<Set>(em, m + kHist - 16, live, std::make_index_sequence<kClassCount>{}), d,
               nl + m);
  }
  const std::int64_t lo = std::max(g0 - 16, start - 15);
  const std::int64_t hi = std::min(g0 + kChunk - 16, xe + 1);
  for (std::int64_t y = lo; y < hi; ++y) {
    const std::int32_t v = nl[y - (g0 - 16)];
    E[y] = y < start - 3 ? E[y] + v : v;
  }
}

// The tables of one call: from its own cache or the thread's.
inline const EdValueTable& ValuesOf(const EdCall& c, int bits, int dotSet, int set) {
  return EdValueTableOf(c.tables[0], c.curves, bits, dotSet, set,
                        c.cache != nullptr ? &c.cache->values : nullptr);
}

inline const RatePlanes& PlanesOf(const EdCall& c, int rowWidth) {
  return RatePlanesOf(c.tables[0], rowWidth, c.cache != nullptr ? &c.cache->planes : nullptr);
}

template <int Bits, int DotSet, int Set>
void DiffuseVector(const EdCall& c) {
  constexpr int kPerByte = 8 / Bits;
  constexpr int kRowWidth = Bits == 2 ? 3 : 1;
  constexpr std::int32_t kS = Bits == 2 ? DotSet + 1 : 1;
  constexpr std::int32_t kDot = HVN_HYBRID_ED_DOT_VALUE;

  std::int32_t* E = c.errors;
  const std::int64_t start = c.start;
  const std::int64_t xe = start + c.length - 1;
  const std::int64_t a0 = start - start % kPerByte;
  DthStream stream(*c.dth, *c.off, a0, c.nozzle);

  // What the decision needs from an ink value alone, and per pass the fire
  // levels of the pixels' rates against their thresholds.
  const EdValueTable& table = ValuesOf(c, Bits, DotSet, Set);
  const RatePlanes& planes = PlanesOf(c, kRowWidth);
  alignas(64) std::uint16_t thr[kChunk + 8];
  alignas(64) std::uint8_t levels[kChunk];
  alignas(64) std::uint8_t values[kChunk];
  alignas(64) std::int32_t err[kChunk];
  alignas(64) std::int32_t cls[kChunk];
  alignas(64) ClassRows em;
  std::memset(em, 0, sizeof em);  // the padding past a pass stays 0
  ChainRows rows;
  ResetRows(rows);
  std::memset(err, 0, sizeof err);

  std::int32_t c1 = E[start];
  std::int32_t c2 = E[start + 1];

  for (std::int64_t g0 = a0;; g0 += kChunk) {
    const bool pixels = g0 <= xe;
    std::fill(cls, cls + kChunk, kNoClass);
    unsigned present = 0;  // classes of this pass
    if (pixels) {
      const std::int64_t x0 = std::max(g0, start);
      const std::int64_t x1 = std::min(g0 + kChunk, xe + 1);
      stream.Fill(thr, std::min<std::int64_t>(kChunk, (x1 - g0 + 3) / 4 * 4));
      FireLevels(c.ink + x0, thr + (x0 - g0), planes, kRowWidth, levels + (x0 - g0),
                 static_cast<std::size_t>(x1 - x0));

      // The decisions and the current-line shares. Pixels of the first and
      // last output byte outside the span are no dots.
      std::memset(values, 0, sizeof values);
      for (std::int64_t x = x0; x < x1; ++x) {
        const std::int64_t i = x - g0;
        const std::uint32_t q = c.ink[x];
        const EdValueEntry& v = table.entry[q];
        const std::uint32_t k = levels[i];
        std::uint32_t force = 0;
        bool selector;
        if constexpr (Bits == 1) {
          selector = k != 0;
        } else {
          force = (q != 0 && k > static_cast<std::uint32_t>(kS)) ? k : 0;
          selector = q != 0 && k == static_cast<std::uint32_t>(kS);
        }
        std::int32_t total = c1 + v.weight;
        const bool dot = force != 0 || total > (selector ? v.curveOn : v.curveOff);
        const std::uint32_t value = dot ? (force != 0 ? force : kS) : 0u;
        total -= dot ? kDot : 0;
        const int k2 = dot ? v.classes >> 4 : v.classes & 15;
        values[i] = static_cast<std::uint8_t>(value);
        c1 = c2;
        c2 = E[x + 2];
        constexpr auto kTaps = std::make_index_sequence<kMaxTaps>{};
        switch (k2) {
          case kZero: CurrentShares<Set, kZero>(c1, c2, E, x, total, kTaps); break;
          case kOpen: CurrentShares<Set, kOpen>(c1, c2, E, x, total, kTaps); break;
          case kQuiet: CurrentShares<Set, kQuiet>(c1, c2, E, x, total, kTaps); break;
          case kNear: CurrentShares<Set, kNear>(c1, c2, E, x, total, kTaps); break;
          case kFar: CurrentShares<Set, kFar>(c1, c2, E, x, total, kTaps); break;
          default: CurrentShares<Set, kFarthest>(c1, c2, E, x, total, kTaps); break;
        }
        err[i] = total;
        cls[i] = k2;
        present |= 1u << k2;
      }
      const std::int64_t b0 = x0 / kPerByte;
      const std::int64_t b1 = (x1 - 1) / kPerByte + 1;
      PackLevels(values + (b0 * kPerByte - g0), static_cast<std::size_t>((b1 - b0) * kPerByte), Bits,
                 c.out + b0, rows.hits);
    }
    NextLinePass<Set>(em, rows, err, cls, present, E, g0, start, xe);
    if (!pixels) break;
  }
  for (int v = 1; v < 4; ++v) c.counts->count[v] += rows.hits[v];
}

// ---------------------------------------------------------------------------
// Several calls in lockstep, one per vector lane. A lane's serial chain is the
// scalar one: the carried error of its pixel, the decision against the
// precomputed curve threshold, the remaining error, and the current-line
// shares the pixel's footprint class gives. The class differs from lane to
// lane, so each share is the sum of the parts the class selects: per class a
// bit per (offset, part) says which, looked up from the lane's class.
// ---------------------------------------------------------------------------

// Does any class of the set give a current-line share at offset `o` with
// part `p` (0: e >> 2 .. 3: e >> 5)?
constexpr bool UsedCurrent(int set, int o, int p) {
  for (int c = 0; c < kClassCount; ++c) {
    const Footprint& f = kFoot[set][c];
    for (std::size_t i = 0; i < f.count; ++i) {
      if (!f.taps[i].next && f.taps[i].off == o && ((f.taps[i].parts >> p) & 1u) != 0) return true;
    }
  }
  return false;
}

// The part bits of class `cls`'s current-line shares: word 0 holds e >> 2 at
// bits 0-14 and e >> 3 at bits 16-30 (offset o at bit o - 1), word 1 the
// same for e >> 4 and e >> 5.
constexpr std::uint32_t ClassWord(int set, int cls, int word) {
  std::uint32_t v = 0;
  const Footprint& f = kFoot[set][cls];
  for (std::size_t i = 0; i < f.count; ++i) {
    if (f.taps[i].next) continue;
    for (int h = 0; h < 2; ++h) {
      if (((f.taps[i].parts >> (2 * word + h)) & 1u) != 0) {
        v |= 1u << (16 * h + f.taps[i].off - 1);
      }
    }
  }
  return v;
}

// A footprint names each current-line offset once, so one bit per (offset,
// part) describes it.
constexpr bool CurrentOffsetsOnce() {
  for (const auto& set : kFoot) {
    for (const Footprint& f : set) {
      for (std::size_t i = 0; i < f.count; ++i) {
        for (std::size_t j = i + 1; j < f.count; ++j) {
          if (!f.taps[i].next && !f.taps[j].next && f.taps[i].off == f.taps[j].off) return false;
        }
      }
    }
  }
  return true;
}
static_assert(CurrentOffsetsOnce(), "a footprint names each current-line offset once");

// Offsets of the current-line shares a lane step handles beyond the first
// two (which stay in registers).
constexpr int kLaneReach = 15;

template <int Set, int O, class DL>
HWY_INLINE hn::Vec<DL> LaneShare(DL dl, hn::Vec<DL> a, hn::Vec<DL> b, hn::Vec<DL> q2,
                                 hn::Vec<DL> q3, hn::Vec<DL> q4, hn::Vec<DL> q5) {
  // Each part is added where the lane's class names it (a masked add where
  // the target has mask registers).
  using V = hn::Vec<DL>;
  V s = hn::Zero(dl);
  if constexpr (UsedCurrent(Set, O, 0)) {
    s = hn::IfThenElse(hn::TestBit(a, hn::Set(dl, 1 << (O - 1))), hn::Add(s, q2), s);
  }
  if constexpr (UsedCurrent(Set, O, 1)) {
    s = hn::IfThenElse(hn::TestBit(a, hn::Set(dl, 1 << (O + 15))), hn::Add(s, q3), s);
  }
  if constexpr (UsedCurrent(Set, O, 2)) {
    s = hn::IfThenElse(hn::TestBit(b, hn::Set(dl, 1 << (O - 1))), hn::Add(s, q4), s);
  }
  if constexpr (UsedCurrent(Set, O, 3)) {
    s = hn::IfThenElse(hn::TestBit(b, hn::Set(dl, 1 << (O + 15))), hn::Add(s, q5), s);
  }
  return s;
}

template <int Set, int O>
constexpr bool AnyAt() {
  return UsedCurrent(Set, O, 0) || UsedCurrent(Set, O, 1) || UsedCurrent(Set, O, 2) ||
         UsedCurrent(Set, O, 3);
}

// Shares at offsets 3 and up go to the lanes' carry rows.
template <int Set, class DL, std::size_t... I>
HWY_INLINE void FarShares(DL dl, std::int32_t* acc, hn::Vec<DL> a, hn::Vec<DL> b, hn::Vec<DL> q2,
                          hn::Vec<DL> q3, hn::Vec<DL> q4, hn::Vec<DL> q5,
                          std::index_sequence<I...>) {
  const std::size_t lanes = hn::Lanes(dl);
  (
      [&] {
        constexpr int O = static_cast<int>(I) + 3;
        if constexpr (AnyAt<Set, O>()) {
          std::int32_t* p = acc + static_cast<std::size_t>(O) * lanes;
          hn::Store(hn::Add(hn::Load(dl, p), LaneShare<Set, O>(dl, a, b, q2, q3, q4, q5)), dl, p);
        }
      }(),
      ...);
}

// Table sets of the lane positions for calls without a cache of their own,
// made once per thread on first use.
inline EdTableCache* ThreadLaneCaches() {
  thread_local std::unique_ptr<EdTableCache[]> caches;
  if (!caches) caches = std::make_unique<EdTableCache[]>(kMaxEdLanes);
  return caches.get();
}

// An 8 x 8 block of 32-bit values transposed in registers: row j of `in`
// (8 values at in + j * inStride) becomes column j of `out`.
template <class DL>
HWY_INLINE void Transpose8(DL dl, const std::int32_t* in, std::size_t inStride, std::int32_t* out,
                           std::size_t outStride) {
  using V = hn::Vec<DL>;
  const hn::Repartition<std::int64_t, DL> d64;
  V r[8];
  for (std::size_t j = 0; j < 8; ++j) r[j] = hn::LoadU(dl, in + j * inStride);
  V t[8];
  for (std::size_t j = 0; j < 4; ++j) {
    t[2 * j] = hn::InterleaveLower(dl, r[2 * j], r[2 * j + 1]);
    t[2 * j + 1] = hn::InterleaveUpper(dl, r[2 * j], r[2 * j + 1]);
  }
  V u[8];
  for (std::size_t h = 0; h < 2; ++h) {
    const std::size_t b = 4 * h;
    for (std::size_t j = 0; j < 2; ++j) {
      const auto a64 = hn::BitCast(d64, t[b + j]);
      const auto c64 = hn::BitCast(d64, t[b + j + 2]);
      u[b + 2 * j] = hn::BitCast(dl, hn::InterleaveLower(d64, a64, c64));
      u[b + 2 * j + 1] = hn::BitCast(dl, hn::InterleaveUpper(d64, a64, c64));
    }
  }
  for (std::size_t j = 0; j < 4; ++j) {
    hn::StoreU(hn::ConcatLowerLower(dl, u[4 + j], u[j]), dl, out + j * outStride);
    hn::StoreU(hn::ConcatUpperUpper(dl, u[4 + j], u[j]), dl, out + (j + 4) * outStride);
  }
}

// Several calls in lockstep, eight lanes. Per pass, each call's decision
// inputs are computed along its pixels in vectors (gathers from its value
// table), then transposed so that one vector holds one pixel of every call;
// the lanes' serial chains run; their remaining errors and outcomes are
// transposed back, and each call's dots, counts and next-line shares follow
// along its pixels again.
template <int Bits, int Set, class DL>
void DiffuseLanes(DL dl, const EdCall* calls, const int* dotSets, int count) {
  using V = hn::Vec<DL>;
  constexpr int kPerByte = 8 / Bits;
  constexpr int kRowWidth = Bits == 2 ? 3 : 1;
  constexpr std::int32_t kDot = HVN_HYBRID_ED_DOT_VALUE;
  constexpr std::int64_t C = kChunk;
  constexpr std::size_t L = 8;
  static_assert(C % 8 == 0, "passes hold whole blocks of 8 pixels");
  const hn::Rebind<std::uint8_t, DL> du8;

  const std::int64_t start = calls[0].start;
  const std::int64_t xe = start + calls[0].length - 1;
  const std::int64_t a0 = start - start % kPerByte;

  // Per call along its pixels (planar): weight, curve threshold (INT32_MIN
  // for a forced dot, INT32_MAX in an unused lane), packed facts (no-dot
  // class, dot class, value of a dot at bit 8), carried error from the row;
  // after the chains the remaining error and the outcome (all ones: a dot).
  alignas(64) std::int32_t wP[L][C];
  alignas(64) std::int32_t cmpP[L][C];
  alignas(64) std::int32_t pP[L][C];
  alignas(64) std::int32_t eP[L][C + 8];
  alignas(64) std::int32_t errP[L][C];
  alignas(64) std::int32_t dotP[L][C];
  // The same, one pixel of every call per row of 8 (interleaved), and the
  // current-line shares of offsets 3 and up.
  alignas(64) std::int32_t wI[C * L];
  alignas(64) std::int32_t cmpI[C * L];
  alignas(64) std::int32_t pI[C * L];
  alignas(64) std::int32_t eCurI[(C + 8) * L];
  alignas(64) std::int32_t accI[(C + kLaneReach + 1) * L];
  alignas(64) std::int32_t eI[C * L];
  alignas(64) std::int32_t dI[C * L];
  alignas(64) std::uint8_t qBuf[C];
  alignas(64) std::uint16_t thr[C + 8];
  alignas(64) std::uint8_t levels[C];
  alignas(64) std::uint8_t values[C];
  alignas(64) std::int32_t cls[C];
  alignas(64) ClassRows em;
  std::memset(em, 0, sizeof em);  // the padding past a pass stays 0
  ChainRows rows[L];
  const EdValueTable* tables[L];
  const RatePlanes* planes[L];
  alignas(DthStream) unsigned char streamBytes[L][sizeof(DthStream)];
  DthStream* streams[L];
  // Every lane's tables stay put for the whole run: a call without a cache
  // of its own takes the thread's table set of its lane position (a cache
  // shared by several lanes could drop one lane's tables for another's).
  EdTableCache* laneCaches = nullptr;
  for (int ch = 0; ch < count; ++ch) {
    const EdCall& c = calls[ch];
    EdTableCache* cache = c.cache;
    if (cache == nullptr) {
      if (laneCaches == nullptr) laneCaches = ThreadLaneCaches();
      cache = &laneCaches[ch];
    }
    ResetRows(rows[ch]);
    tables[ch] = &EdValueTableOf(c.tables[0], c.curves, Bits, Bits == 2 ? dotSets[ch] : 0, Set,
                                 &cache->values);
    planes[ch] = &RatePlanesOf(c.tables[0], kRowWidth, &cache->planes);
    streams[ch] = new (streamBytes[ch]) DthStream(*c.dth, *c.off, a0, c.nozzle);
  }
  // Unused lanes never place a dot and carry nothing.
  for (std::size_t ch = static_cast<std::size_t>(count); ch < L; ++ch) {
    std::fill(wP[ch], wP[ch] + C, 0);
    std::fill(cmpP[ch], cmpP[ch] + C, INT32_MAX);
    std::fill(pP[ch], pP[ch] + C, 0);
    std::fill(eP[ch], eP[ch] + C + 8, 0);
  }
  std::memset(accI, 0, sizeof accI);

  // The class words, looked up by class index.
  alignas(64) std::int32_t wordTab[2][L] = {};
  for (int k = 0; k < kClassCount; ++k) {
    wordTab[0][k] = static_cast<std::int32_t>(ClassWord(Set, k, 0));
    wordTab[1][k] = static_cast<std::int32_t>(ClassWord(Set, k, 1));
  }
  const V wordA = hn::Load(dl, wordTab[0]);
  const V wordB = hn::Load(dl, wordTab[1]);
  const V dotV = hn::Set(dl, kDot);
  const V nibble = hn::Set(dl, 15);
  const V minV = hn::Set(dl, INT32_MIN);
  const V zero = hn::Zero(dl);

  V c1 = zero;
  V c2 = zero;
  for (std::int64_t g0 = a0;; g0 += C) {
    const bool pixels = g0 <= xe;
    const std::int64_t x0 = std::max(g0, start);
    const std::int64_t x1 = std::min(g0 + C, xe + 1);
    const bool whole = x0 == g0 && x1 == g0 + C;
    if (pixels) {
      // Carried shares of pixels past the last pass move to the front.
      if (g0 != a0) {
        std::memcpy(accI, accI + C * L, (kLaneReach + 1) * L * sizeof(std::int32_t));
        std::memset(accI + (kLaneReach + 1) * L, 0, C * L * sizeof(std::int32_t));
      }
      // What each call's decisions need, along its pixels.
      for (int ch = 0; ch < count; ++ch) {
        const EdCall& c = calls[ch];
        const V kS = hn::Set(dl, Bits == 2 ? dotSets[ch] + 1 : 1);
        streams[ch]->Fill(thr, std::min<std::int64_t>(C, (x1 - g0 + 3) / 4 * 4));
        if (!whole) {
          std::memset(qBuf, 0, sizeof qBuf);
          std::memset(levels, 0, sizeof levels);
        }
        std::memcpy(qBuf + (x0 - g0), c.ink + x0, static_cast<std::size_t>(x1 - x0));
        FireLevels(qBuf + (x0 - g0), thr + (x0 - g0), *planes[ch], kRowWidth, levels + (x0 - g0),
                   static_cast<std::size_t>(x1 - x0));
        const std::int32_t* base = &tables[ch]->entry[0].weight;
        for (std::int64_t i = 0; i < C; i += 8) {
          const V q = hn::PromoteTo(dl, hn::LoadU(du8, qBuf + i));
          const V k = hn::PromoteTo(dl, hn::LoadU(du8, levels + i));
          const V idx = hn::ShiftLeft<2>(q);
          const V w = hn::GatherIndex(dl, base, idx);
          const V off = hn::GatherIndex(dl, base + 1, idx);
          const V on = hn::GatherIndex(dl, base + 2, idx);
          const V classes = hn::GatherIndex(dl, base + 3, idx);
          V cmp;
          V value;
          if constexpr (Bits == 1) {
            cmp = hn::IfThenElse(hn::Ne(k, zero), on, off);
            value = kS;
          } else {
            const auto any = hn::Ne(q, zero);
            const auto forced = hn::And(any, hn::Gt(k, kS));
            const auto selector = hn::And(any, hn::Eq(k, kS));
            cmp = hn::IfThenElse(forced, minV, hn::IfThenElse(selector, on, off));
            value = hn::IfThenElse(forced, k, kS);
          }
          hn::Store(w, dl, wP[ch] + i);
          hn::Store(cmp, dl, cmpP[ch] + i);
          hn::Store(hn::Or(classes, hn::ShiftLeft<8>(value)), dl, pP[ch] + i);
        }
        // The row's carried errors, read up to two pixels past the span.
        const std::int64_t eEnd = std::min(g0 + C + 2, xe + 3);
        if (!whole || eEnd != g0 + C + 2) std::fill(eP[ch], eP[ch] + C + 8, 0);
        std::memcpy(eP[ch] + (x0 - g0), c.errors + x0,
                    static_cast<std::size_t>(eEnd - x0) * sizeof(std::int32_t));
      }
      for (std::int64_t b = 0; b < C; b += 8) {
        Transpose8(dl, &wP[0][b], C, wI + b * L, L);
        Transpose8(dl, &cmpP[0][b], C, cmpI + b * L, L);
        Transpose8(dl, &pP[0][b], C, pI + b * L, L);
      }
      for (std::int64_t b = 0; b < C + 8; b += 8) Transpose8(dl, &eP[0][b], C + 8, eCurI + b * L, L);
      if (x0 == start) {
        c1 = hn::Load(dl, eCurI + static_cast<std::size_t>(x0 - g0) * L);
        c2 = hn::Load(dl, eCurI + static_cast<std::size_t>(x0 - g0 + 1) * L);
      }

      // The serial chains, all lanes at once.
      for (std::int64_t i = x0 - g0; i < x1 - g0; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * L;
        V total = hn::Add(c1, hn::Load(dl, wI + at));
        const auto dot = hn::Gt(total, hn::Load(dl, cmpI + at));
        total = hn::Sub(total, hn::IfThenElseZero(dot, dotV));
        hn::Store(total, dl, eI + at);
        hn::Store(hn::VecFromMask(dl, dot), dl, dI + at);
        const V p = hn::Load(dl, pI + at);
        const V k = hn::IfThenElse(dot, hn::And(hn::ShiftRight<4>(p), nibble), hn::And(p, nibble));
        const auto idx = hn::IndicesFromVec(dl, k);
        const V a = hn::TableLookupLanes(wordA, idx);
        const V b = hn::TableLookupLanes(wordB, idx);
        const V q2 = hn::ShiftRight<2>(total);
        const V q3 = hn::ShiftRight<3>(total);
        const V q4 = hn::ShiftRight<4>(total);
        const V q5 = hn::ShiftRight<5>(total);
        c1 = hn::Add(c2, LaneShare<Set, 1>(dl, a, b, q2, q3, q4, q5));
        c2 = hn::Add(hn::Add(hn::Load(dl, accI + at + 2 * L), hn::Load(dl, eCurI + at + 2 * L)),
                     LaneShare<Set, 2>(dl, a, b, q2, q3, q4, q5));
        FarShares<Set>(dl, accI + at, a, b, q2, q3, q4, q5,
                       std::make_index_sequence<kLaneReach - 2>{});
      }
      for (std::int64_t b = 0; b < C; b += 8) {
        Transpose8(dl, eI + b * L, L, &errP[0][b], C);
        Transpose8(dl, dI + b * L, L, &dotP[0][b], C);
      }
    }

    // Per call: its dots, counts and next-line shares.
    for (int ch = 0; ch < count; ++ch) {
      const EdCall& c = calls[ch];
      unsigned present = 0;
      if (pixels) {
        V seen = zero;
        const V one = hn::Set(dl, 1);
        const V four = hn::Set(dl, 4);
        for (std::int64_t i = 0; i < C; i += 8) {
          const V dot = hn::Load(dl, dotP[ch] + i);
          const V p = hn::Load(dl, pP[ch] + i);
          const V k = hn::And(hn::Shr(p, hn::And(dot, four)), nibble);
          hn::Store(k, dl, cls + i);
          hn::StoreU(hn::DemoteTo(du8, hn::And(hn::ShiftRight<8>(p), dot)), du8, values + i);
          seen = hn::Or(seen, hn::Shl(one, k));
        }
        if (whole) {
          alignas(64) std::int32_t lanes[L];
          hn::Store(seen, dl, lanes);
          for (std::size_t j = 0; j < L; ++j) present |= static_cast<unsigned>(lanes[j]);
        } else {
          // Pixels of the pass outside the span: no dot, no class, no error.
          for (std::int64_t i = 0; i < C; ++i) {
            if (i < x0 - g0 || i >= x1 - g0) {
              errP[ch][i] = 0;
              cls[i] = kNoClass;
              values[i] = 0;
            } else {
              present |= 1u << cls[i];
            }
          }
        }
        const std::int64_t b0 = x0 / kPerByte;
        const std::int64_t b1 = (x1 - 1) / kPerByte + 1;
        PackLevels(values + (b0 * kPerByte - g0), static_cast<std::size_t>((b1 - b0) * kPerByte),
                   Bits, c.out + b0, rows[ch].hits);
        if (x1 == xe + 1) {
          // Current-line shares past the span stay in the row, as the
          // single-line form leaves them.
          for (std::int64_t y = xe + 1; y <= xe + kLaneReach; ++y) {
            c.errors[y] += accI[static_cast<std::size_t>(y - g0) * L + static_cast<std::size_t>(ch)];
          }
        }
      } else {
        std::fill(cls, cls + C, kNoClass);
        std::fill(errP[ch], errP[ch] + C, 0);
      }
      NextLinePass<Set>(em, rows[ch], errP[ch], cls, present, c.errors, g0, start, xe);
    }
    if (!pixels) break;
  }
  for (int ch = 0; ch < count; ++ch) {
    for (int v = 1; v < 4; ++v) calls[ch].counts->count[v] += rows[ch].hits[v];
  }
}

#endif  // HWY_TARGET != HWY_SCALAR

// One instantiation per named kernel: output bits, dot set, footprint set.
#define HVN_ED_SETS(CASE) \
  CASE(kHybrid1x1)        \
  CASE(kAll1x1)           \
  CASE(kAll2x1)           \
  CASE(kAll4x1)           \
  CASE(kAll1x2)

bool DiffuseRowTarget(const EdCall& c, int bits, int dotSet, int footSet) {
#if HWY_TARGET == HWY_SCALAR
  (void)c;
  (void)bits;
  (void)dotSet;
  (void)footSet;
  return false;
#else
  if (c.length <= 0) return true;
  if (c.tables[0].rows <= 0) return false;
#define HVN_ED_CASE(B, S, F)                                \
  if (bits == (B) && dotSet == (S) && footSet == (F)) {     \
    DiffuseVector<B, S, F>(c);                              \
    return true;                                            \
  }
#define HVN_ED_SET(F)   \
  HVN_ED_CASE(1, 0, F)  \
  HVN_ED_CASE(2, 0, F)  \
  HVN_ED_CASE(2, 1, F)  \
  HVN_ED_CASE(2, 2, F)
  HVN_ED_SETS(HVN_ED_SET)
#undef HVN_ED_SET
#undef HVN_ED_CASE
  return false;
#endif
}

bool DiffuseLanesTarget(const EdCall* calls, const int* dotSets, int count, int bits,
                        int footSet) {
#if HWY_TARGET == HWY_SCALAR
  (void)calls;
  (void)dotSets;
  (void)count;
  (void)bits;
  (void)footSet;
  return false;
#else
  const hn::CappedTag<std::int32_t, 8> lanes;
  if (hn::Lanes(lanes) != 8 || count < 1 || count > kMaxEdLanes) return false;
  for (int i = 0; i < count; ++i) {
    if (calls[i].tables[0].rows <= 0 || calls[i].start != calls[0].start ||
        calls[i].length != calls[0].length) {
      return false;
    }
  }
  if (calls[0].length <= 0) return true;
#define HVN_ED_LANES(B, F)                            \
  if (bits == (B) && footSet == (F)) {                \
    DiffuseLanes<B, F>(lanes, calls, dotSets, count); \
    return true;                                      \
  }
#define HVN_ED_SET(F)  \
  HVN_ED_LANES(1, F)   \
  HVN_ED_LANES(2, F)
  HVN_ED_SETS(HVN_ED_SET)
#undef HVN_ED_SET
#undef HVN_ED_LANES
  return false;
#endif
}

// Calls one multi-lane run takes on this target (0: none).
int LaneWidthTarget() {
#if HWY_TARGET == HWY_SCALAR
  return 0;
#else
  const hn::CappedTag<std::int32_t, 8> lanes;
  return hn::Lanes(lanes) == 8 ? 8 : 0;
#endif
}

#undef HVN_ED_SETS

}  // namespace HWY_NAMESPACE
}  // namespace hvn_bnrz
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace hvn_bnrz {

HWY_EXPORT(DiffuseRowTarget);
HWY_EXPORT(DiffuseLanesTarget);
HWY_EXPORT(LaneWidthTarget);

namespace {

int ClassOfSet(int footSet, std::int32_t w, bool dot) {
  switch (footSet) {
    case ed::kHybrid1x1: return ed::ClassOf<ed::kHybrid1x1>(w, dot);
    case ed::kAll1x1: return ed::ClassOf<ed::kAll1x1>(w, dot);
    case ed::kAll2x1: return ed::ClassOf<ed::kAll2x1>(w, dot);
    case ed::kAll4x1: return ed::ClassOf<ed::kAll4x1>(w, dot);
    default: return ed::ClassOf<ed::kAll1x2>(w, dot);
  }
}

}  // namespace

namespace {

std::int32_t ValueKind(int bits, int dotSet, int footSet) { return (bits * 4 + dotSet) * 8 + footSet; }

// The rate column the kernel reads, one entry per ink value.
void RateColumn(const HVNRateTable& table, int bits, int dotSet, std::int32_t (&column)[256]) {
  const int rowWidth = bits == 2 ? 3 : 1;
  const int columnIndex = bits == 2 ? dotSet : 0;
  const std::int32_t rows = std::min<std::int32_t>(table.rows, 256);
  for (int q = 0; q < 256; ++q) {
    column[q] = table.rates[static_cast<std::size_t>(std::min(q, rows - 1)) * rowWidth + columnIndex];
  }
}

bool ValuesMatch(const EdValueCacheEntry& e, const HVNRateTable& table, const std::int32_t* curves,
                 std::int32_t kind, const std::int32_t (&column)[256]) {
  return e.rates == table.rates && e.curves == curves && e.rows == table.rows && e.kind == kind &&
         std::memcmp(e.rateCopy, column, sizeof column) == 0 &&
         std::memcmp(e.curveCopy, curves, sizeof e.curveCopy) == 0;
}

void BuildValues(EdValueCacheEntry& entry, const HVNRateTable& table, const std::int32_t* curves,
                 std::int32_t kind, int footSet, const std::int32_t (&column)[256]) {
  for (int q = 0; q < 256; ++q) {
    const std::int32_t r = column[q];
    // Weight in 1/64 level; rates 4088..4095 would index one past the
    // curve, so the index stops at its last entry.
    const std::int32_t w =
        r < 8 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(r) * 4u);
    const std::uint32_t index =
        std::min<std::uint32_t>((static_cast<std::uint32_t>(w) + 32u) >> 6, 255u);
    EdValueEntry& e = entry.table.entry[q];
    e.weight = w;
    e.curveOff = curves[index];
    e.curveOn = curves[256 + index];
    e.classes = ClassOfSet(footSet, w, false) | (ClassOfSet(footSet, w, true) << 4);
  }
  std::memcpy(entry.rateCopy, column, sizeof column);
  std::memcpy(entry.curveCopy, curves, sizeof entry.curveCopy);
  entry.rates = table.rates;
  entry.curves = curves;
  entry.rows = table.rows;
  entry.kind = kind;
}

}  // namespace

const EdValueTable& EdValueTableOf(const HVNRateTable& table, const std::int32_t* curves, int bits,
                                   int dotSet, int footSet, EdValueCacheEntry* own) {
  const std::int32_t kind = ValueKind(bits, dotSet, footSet);
  std::int32_t column[256];
  RateColumn(table, bits, dotSet, column);
  if (own != nullptr) {
    if (!ValuesMatch(*own, table, curves, kind, column)) {
      BuildValues(*own, table, curves, kind, footSet, column);
    }
    return own->table;
  }
  // The tables of the last few inks stay (a page binarizes several inks line
  // by line), each checked against the current rates and curves before use.
  auto& recent = RecentEntries<EdValueCacheEntry>::OfThread();
  if (EdValueCacheEntry* hit = recent.Find([&](const EdValueCacheEntry& e) {
        return ValuesMatch(e, table, curves, kind, column);
      })) {
    return hit->table;
  }
  EdValueCacheEntry& entry = recent.Oldest();
  BuildValues(entry, table, curves, kind, footSet, column);
  return entry.table;
}

bool DiffuseRowVector(const EdCall& call, int bits, int dotSet, int footSet) {
  return HWY_DYNAMIC_DISPATCH(DiffuseRowTarget)(call, bits, dotSet, footSet);
}

bool DiffuseLanesVector(const EdCall* calls, const int* dotSets, int count, int bits, int footSet) {
  return HWY_DYNAMIC_DISPATCH(DiffuseLanesTarget)(calls, dotSets, count, bits, footSet);
}

int EdLaneWidth() { return HWY_DYNAMIC_DISPATCH(LaneWidthTarget)(); }

}  // namespace hvn_bnrz
#endif  // HWY_ONCE
