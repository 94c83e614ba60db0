// Vector form of the error-diffusion kernels. The serial part of error
// diffusion is only the decision and the shares a pixel passes along its own
// line; everything else moves out of the loop:
//  - before it, per pass of pixels: thresholds, rates, weight, curve
//    threshold, forced level and the footprint class of either outcome;
//  - after it: the next-line shares, summed per output pixel over the
//    footprint classes from per-class error rows (an error that is not of a
//    class is 0 there, and every share of 0 is 0), in vectors. Integer sums
//    do not depend on their order, so the rows equal the scalar form's.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HVN8BinarizeHybridEDVec.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
constexpr std::int64_t kChunk = 512;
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

template <int Bits, int DotSet, int Set>
void DiffuseVector(const EdCall& c) {
  constexpr int kPerByte = 8 / Bits;
  constexpr int kRowWidth = Bits == 2 ? 3 : 1;
  constexpr std::int32_t kS = Bits == 2 ? DotSet + 1 : 1;
  constexpr std::int32_t kDot = HVN_HYBRID_ED_DOT_VALUE;
  const D32 d;
  const std::int64_t n = static_cast<std::int64_t>(hn::Lanes(d));

  std::int32_t* E = c.errors;
  const std::int64_t start = c.start;
  const std::int64_t xe = start + c.length - 1;
  const std::int64_t a0 = start - start % kPerByte;
  DthStream stream(*c.dth, *c.off, a0, c.nozzle);

  // What the decision needs from an ink value alone, and per pass the fire
  // levels of the pixels' rates against their thresholds.
  const EdValueTable& table = EdValueTableOf(c.tables[0], c.curves, Bits, DotSet, Set);
  const RatePlanes& planes = RatePlanesOf(c.tables[0], kRowWidth);
  alignas(64) std::uint16_t thr[kChunk + 8];
  alignas(64) std::uint8_t levels[kChunk];
  alignas(64) std::uint8_t values[kChunk];
  alignas(64) std::int32_t err[kChunk];
  alignas(64) std::int32_t cls[kChunk];
  // Remaining error per class, pixel g0 - kHist at index 0.
  alignas(64) std::int32_t em[kClassCount][kEmSize];
  alignas(64) std::int32_t nl[kChunk + HWY_MAX_BYTES / 4];
  std::memset(em, 0, sizeof em);
  std::memset(err, 0, sizeof err);

  std::int32_t c1 = E[start];
  std::int32_t c2 = E[start + 1];
  std::uint32_t hits[4] = {0, 0, 0, 0};
  unsigned presentBefore = 0;  // classes of the previous pass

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
        const int k2 = dot ? v.clsOn : v.clsOff;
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
                 c.out + b0, hits);
    }

    // Per-class error rows of this pass after the history of the last one.
    // A class in neither pass has only zeros in its row already.
    const unsigned live = present | presentBefore;
    presentBefore = present;
    for (int k = 0; k < kClassCount; ++k) {
      if (((live >> k) & 1u) == 0) continue;
      std::memmove(em[k], em[k] + kChunk, kHist * sizeof(std::int32_t));
      std::int32_t* row = em[k] + kHist;
      const V32 kv = hn::Set(d, k);
      for (std::int64_t i = 0; i < kChunk; i += n) {
        const V32 e = hn::LoadU(d, err + i);
        const auto in = hn::Eq(hn::LoadU(d, cls + i), kv);
        hn::StoreU(hn::IfThenElseZero(in, e), d, row + i);
      }
    }

    // Next-line sums for pixels g0 - 16 .. g0 + kChunk - 17: every pixel
    // sharing into them (15 to the right, 1 to the left) is decided.
    for (std::int64_t m = 0; m < kChunk; m += n) {
      hn::StoreU(NextSum<Set>(em, m + kHist - 16, live,
                                 std::make_index_sequence<kClassCount>{}), d,
                 nl + m);
    }
    // Pixels from 3 before the span on hold only what the span passes on;
    // further left the shares add to what the row held.
    const std::int64_t lo = std::max(g0 - 16, start - 15);
    const std::int64_t hi = std::min(g0 + kChunk - 16, xe + 1);
    for (std::int64_t y = lo; y < hi; ++y) {
      const std::int32_t v = nl[y - (g0 - 16)];
      E[y] = y < start - 3 ? E[y] + v : v;
    }
    if (!pixels) break;
  }
  for (int v = 1; v < 4; ++v) c.counts->count[v] += hits[v];
}

#endif  // HWY_TARGET != HWY_SCALAR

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
  // One instantiation per named kernel: output bits, dot set, footprint set.
#define HVN_ED_CASE(B, S, F)                                             \
  if (bits == (B) && dotSet == (S) && footSet == (F)) {                  \
    DiffuseVector<B, S, F>(c);                                           \
    return true;                                                         \
  }
#define HVN_ED_SET(F)   \
  HVN_ED_CASE(1, 0, F)  \
  HVN_ED_CASE(2, 0, F)  \
  HVN_ED_CASE(2, 1, F)  \
  HVN_ED_CASE(2, 2, F)
  HVN_ED_SET(kHybrid1x1)
  HVN_ED_SET(kAll1x1)
  HVN_ED_SET(kAll2x1)
  HVN_ED_SET(kAll4x1)
  HVN_ED_SET(kAll1x2)
#undef HVN_ED_SET
#undef HVN_ED_CASE
  return false;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace hvn_bnrz
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace hvn_bnrz {

HWY_EXPORT(DiffuseRowTarget);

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

const EdValueTable& EdValueTableOf(const HVNRateTable& table, const std::int32_t* curves, int bits,
                                   int dotSet, int footSet) {
  // The tables of the last few inks stay (a page binarizes several inks line
  // by line), each checked against the current rates and curves before use.
  struct Entry {
    const std::int32_t* rates = nullptr;
    const std::int32_t* curves = nullptr;
    std::int32_t rows = 0;
    int kind = -1;
    std::int32_t rateCopy[256];
    std::int32_t curveCopy[512];
    EdValueTable table;
  };
  constexpr int kEntries = 8;
  thread_local Entry cache[kEntries];
  thread_local int next = 0;
  const int rowWidth = bits == 2 ? 3 : 1;
  const int columnIndex = bits == 2 ? dotSet : 0;
  const int kind = (bits * 4 + dotSet) * 8 + footSet;
  const std::int32_t rows = std::min<std::int32_t>(table.rows, 256);
  std::int32_t column[256];
  for (int q = 0; q < 256; ++q) {
    column[q] = table.rates[static_cast<std::size_t>(std::min(q, rows - 1)) * rowWidth + columnIndex];
  }
  for (Entry& e : cache) {
    if (e.rates == table.rates && e.curves == curves && e.rows == table.rows && e.kind == kind &&
        std::memcmp(e.rateCopy, column, sizeof column) == 0 &&
        std::memcmp(e.curveCopy, curves, sizeof e.curveCopy) == 0) {
      return e.table;
    }
  }
  Entry& entry = cache[next];
  next = (next + 1) % kEntries;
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
    e.clsOff = static_cast<std::uint8_t>(ClassOfSet(footSet, w, false));
    e.clsOn = static_cast<std::uint8_t>(ClassOfSet(footSet, w, true));
  }
  std::memcpy(entry.rateCopy, column, sizeof column);
  std::memcpy(entry.curveCopy, curves, sizeof entry.curveCopy);
  entry.rates = table.rates;
  entry.curves = curves;
  entry.rows = table.rows;
  entry.kind = kind;
  return entry.table;
}

bool DiffuseRowVector(const EdCall& call, int bits, int dotSet, int footSet) {
  return HWY_DYNAMIC_DISPATCH(DiffuseRowTarget)(call, bits, dotSet, footSet);
}

}  // namespace hvn_bnrz
#endif  // HWY_ONCE
