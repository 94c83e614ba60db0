/*
 * Converts one span of 8-bit ink values into packed 1- or 2-bit dots by error diffusion. Each
 * pixel's rate-table weight plus its carried error is tested against an off- or on-curve
 * threshold, and the dither stream chooses which curve. DiffuseRow does this work in scalar code
 * and rewrites the shared error row in place. Entries at and left of the working window become
 * next-line error; entries to its right still hold this line's carried error. Each exported kernel
 * tries the vector form first and falls back to DiffuseRow. The kKernels table links every kernel
 * to its scalar twin and template parameters, so the batch runner can group compatible jobs into
 * vector lanes and the scalar twin can be looked up.
 */
#include "engine/HVN8BinarizeHybridEDCore.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "engine/HVN8BinarizeHybridEDFoot.h"
#include "engine/HVN8BinarizeHybridEDVec.h"
#include "engine/HVN8BinarizeTile.h"

namespace {

using namespace hvn_bnrz::ed;

// ---------------------------------------------------------------------------
// Running state: the carried error of the current pixel (c1) and of the next
// one (c2), and the next-line errors of pixels x - 3 .. x (w0 .. w3) before
// the window moves.
// ---------------------------------------------------------------------------
struct Window {
  // Once a pixel's window has shifted, w0 .. w3 stand for pixels x - 2 .. x + 1 and c1, c2 for x +
  // 1 and x + 2. w0 is stored into the error row at the next pixel, when no footprint can reach it
  // through the registers anymore.
  std::int32_t w0, w1, w2, w3, c1, c2;
};

// Adds the parts named by the compile-time mask: for e = 100 the parts are 25, 12, 6 and 3, and Q3
// | Q4 gives 18.
template <std::uint8_t Parts>
inline std::int32_t Share(const std::int32_t (&q)[4]) {
  std::int32_t v = 0;
  if constexpr ((Parts & Q2) != 0) v += q[0];
  if constexpr ((Parts & Q3) != 0) v += q[1];
  if constexpr ((Parts & Q4) != 0) v += q[2];
  if constexpr ((Parts & Q5) != 0) v += q[3];
  return v;
}

template <int Set, int Cls, std::size_t I>
inline void ApplyTap(Window& s, std::int32_t* E, std::int64_t x, const std::int32_t (&q)[4]) {
  constexpr const Footprint& f = kFoot[Set][Cls];
  if constexpr (I < f.count) {
    constexpr Tap t = f.taps[I];
    const std::int32_t v = Share<t.parts>(q);
    if constexpr (t.next) {
      if constexpr (t.off == -2) {
        s.w0 += v;
      } else if constexpr (t.off == -1) {
        s.w1 += v;
      } else if constexpr (t.off == 0) {
        s.w2 += v;
      } else if constexpr (t.off == 1) {
        s.w3 += v;
      } else {
        // Covers offsets of -3 and less: E[x - 3] was stored from w0 at the top of this pixel, so
        // adding here keeps it complete.
        E[x + t.off] += v;
      }
    } else {
      if constexpr (t.off == 1) {
        s.c1 += v;
      } else if constexpr (t.off == 2) {
        s.c2 += v;
      } else {
        // Covers offsets of 3 and more, which still hold this line's carried error and are read
        // into c2 when the window reaches them.
        E[x + t.off] += v;
      }
    }
  }
}

// Expands one ApplyTap per index 0 .. kMaxTaps - 1, in tap order, with a comma fold.
template <int Set, int Cls, std::size_t... I>
inline void SpreadWith(Window& s, std::int32_t* E, std::int64_t x, const std::int32_t (&q)[4],
                       std::index_sequence<I...>) {
  (ApplyTap<Set, Cls, I>(s, E, x, q), ...);
}

// Must run after the window shift, since register offsets count from the shifted window.
template <int Set, int Cls>
inline void Spread(Window& s, std::int32_t* E, std::int64_t x, const std::int32_t (&q)[4]) {
  SpreadWith<Set, Cls>(s, E, x, q, std::make_index_sequence<kMaxTaps>{});
}

// ---------------------------------------------------------------------------
// The kernel body. `Bits` output bits; `DotSet` 0 small, 1 medium, 2 large:
// the dot value s that error diffusion places (1-bit output: s = 1); `Set`
// the footprint set.
// ---------------------------------------------------------------------------
template <int Bits, int DotSet, int Set>
void DiffuseRow(BYTE* out, HVNBnrzCountArray* counts, const BYTE* ink, std::int32_t* E,
                const HVNRateTable* tables, const HVNESCP2DthSingleInfo* dth,
                const HVNDthOffEntry* off, const std::int32_t* curves, std::int32_t start,
                std::int32_t length, std::int32_t nozzle) {
  // An empty span reads and writes nothing, not even the error row.
  if (length <= 0) return;
  // A byte holds 8 pixels at 1 bit and 4 at 2 bits; kRowWidth is the number of rates per ink
  // value; kS is the dot value an error decision places, 1 .. 3 at 2 bits.
  constexpr int kPerByte = 8 / Bits;
  constexpr int kRowWidth = Bits == 2 ? 3 : 1;
  constexpr std::uint32_t kS = Bits == 2 ? DotSet + 1 : 1;
  constexpr std::int32_t kDot = HVN_HYBRID_ED_DOT_VALUE;

  const std::int32_t* rates = tables[0].rates;
  const std::uint32_t lastRow = static_cast<std::uint32_t>(tables[0].rows - 1);
  const std::int64_t xe = std::int64_t{start} + length - 1;
  // The threshold stream starts at the first pixel of the byte that holds start, so t[x -
  // byteStart] lines up with x: for start = 13 at 1 bit, a0 = 8 and the first byte uses t[5] ..
  // t[7].
  const std::int64_t a0 = start - start % kPerByte;
  hvn_bnrz::DthStream stream(*dth, *off, a0, nozzle);

  // The w registers start at zero, so E[start - 3] .. E[start - 1] receive only what this span
  // spreads there, while pixels further left are added to.
  Window s{0, 0, 0, 0, E[start], E[std::int64_t{start} + 1]};
  // Counts outcomes per dot value 0 .. 3; only 1 .. 3 are added to counts.
  std::uint32_t hits[4] = {0, 0, 0, 0};
  std::int64_t x = start;
  while (x <= xe) {
    const std::int64_t byteIndex = x / kPerByte;
    const std::int64_t byteStart = byteIndex * kPerByte;
    const std::int64_t last = std::min(byteStart + kPerByte - 1, xe);
    std::uint32_t t[kPerByte];
    // Each Next yields four thresholds: two calls per byte at 1 bit, one at 2 bits, and a full
    // byte's worth even for a partial first or last byte.
    for (int g = 0; g < kPerByte / 4; ++g) stream.Next(t + 4 * g);
    unsigned byte = 0;
    for (; x <= last; ++x) {
      // Stores pixel x - 3's finished next-line error; from here on that slot belongs to the next
      // line.
      E[x - 3] = s.w0;

      // Decision.
      const std::uint32_t q = ink[x];
      // Ink values past the table's last row use the last row.
      const std::int32_t* row = rates + std::min(q, lastRow) * kRowWidth;
      const std::uint32_t th = t[x - byteStart];
      std::int32_t r;
      std::uint32_t selector = 0;
      std::uint32_t forced = 0;
      if constexpr (Bits == 1) {
        r = row[0];
        // At 1 bit Fires only chooses the curve; whether a dot is placed still depends on the
        // error.
        selector = hvn_bnrz::Fires(th, r);
      } else {
        r = row[DotSet];
        if (q != 0) {
          // k adds the three Fires results against the cumulative rates. A k above kS forces dot
          // value k with no error test; k equal to kS selects the on-curve, and anything lower the
          // off-curve. Ink 0 keeps selector 0 and no forced dot.
          const std::uint32_t k = hvn_bnrz::Fires(th, row[0]) + hvn_bnrz::Fires(th, row[1]) +
                                  hvn_bnrz::Fires(th, row[2]);
          if (k > kS) {
            forced = k;
          } else {
            selector = k == kS ? 1 : 0;
          }
        }
      }
      // Weight in 1/64 level; rates 4088..4095 would index one past the
      // curve, so the index stops at its last entry.
      const std::int32_t w =
          r < 8 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(r) * 4u);
      // For example, r = 2048 gives w = 8192 and index (8192 + 32) >> 6 = 128.
      const std::uint32_t index =
          std::min<std::uint32_t>((static_cast<std::uint32_t>(w) + 32u) >> 6, 255u);
      // A placed dot, forced or not, takes away one full kDot whatever its size.
      std::int32_t total = s.c1 + w;
      std::uint32_t value = 0;
      if (forced != 0) {
        value = forced;
        total -= kDot;
      } else if (total > curves[selector * 256 + index]) {
        value = kS;
        total -= kDot;
      }
      if constexpr (Bits == 2) {
        // Pixels fill a byte from the high bits: the pixel at byteStart takes bits 7..6 at 2 bits
        // and bit 7 at 1 bit.
        byte |= value << (6 - 2 * (x - byteStart));
      } else {
        byte |= value << (7 - (x - byteStart));
      }
      ++hits[value];

      // The class depends on the weight and the outcome, not on the size of the error.
      const int cls = ClassOf<Set>(w, value != 0);

      // Move the window, then spread.
      const std::int32_t e = total;
      // The window moves before spreading. c2 then reads E[x + 2], which already holds the adds
      // made while that pixel was three or more pixels ahead.
      s.w0 = s.w1;
      s.w1 = s.w2;
      s.w2 = s.w3;
      s.w3 = 0;
      s.c1 = s.c2;
      s.c2 = E[x + 2];
      // Each part is an arithmetic shift of e on its own: e = -5 gives -2, -1, -1 and -1.
      const std::int32_t parts[4] = {e >> 2, e >> 3, e >> 4, e >> 5};
      // Turns the runtime class into a template argument; ClassOf returns only these six classes,
      // so the default case stands for kFarthest.
      switch (cls) {
        case kZero: Spread<Set, kZero>(s, E, x, parts); break;
        case kOpen: Spread<Set, kOpen>(s, E, x, parts); break;
        case kQuiet: Spread<Set, kQuiet>(s, E, x, parts); break;
        case kNear: Spread<Set, kNear>(s, E, x, parts); break;
        case kFar: Spread<Set, kFar>(s, E, x, parts); break;
        default: Spread<Set, kFarthest>(s, E, x, parts); break;
      }
    }
    // The whole byte is stored, so pixels outside the span in a partial first or last byte are
    // written as zero.
    out[byteIndex] = static_cast<BYTE>(byte);
  }
  // After the last shift, w0 .. w2 hold xe - 2 .. xe; w3 (pixel xe + 1) and c1, c2 are not stored.
  E[xe - 2] = s.w0;
  E[xe - 1] = s.w1;
  E[xe] = s.w2;
  for (int v = 1; v < 4; ++v) counts->count[v] += hits[v];
}

}  // namespace

// Each kernel runs the vector form where the processor has one and the
// scalar form otherwise; the `Scalar` twin always runs the scalar form.
#define HVN_HYBRID_ED_BODY(name, Bits, DotSet, Set)                                              \
  void name(BYTE* outRow, HVNBnrzCountArray* counts, const BYTE* inkRow, const BYTE*,           \
            std::int32_t* errorRow, const HVNRateTable* rateTables,                             \
            const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,                     \
            const std::int32_t* curves, std::int32_t start, std::int32_t length,                \
            std::int32_t nozzle) {                                                              \
    if (length <= 0) return;                                                                    \
    const hvn_bnrz::EdCall call{outRow,     counts, inkRow, errorRow, rateTables, dth,          \
                                offset,     curves, start,  length,   nozzle};                  \
    if (hvn_bnrz::DiffuseRowVector(call, Bits, DotSet, Set)) return;                            \
    DiffuseRow<Bits, DotSet, Set>(outRow, counts, inkRow, errorRow, rateTables, dth, offset,    \
                                  curves, start, length, nozzle);                               \
  }                                                                                             \
  namespace {                                                                                   \
  void name##Scalar(BYTE* outRow, HVNBnrzCountArray* counts, const BYTE* inkRow, const BYTE*,   \
                    std::int32_t* errorRow, const HVNRateTable* rateTables,                     \
                    const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,             \
                    const std::int32_t* curves, std::int32_t start, std::int32_t length,        \
                    std::int32_t nozzle) {                                                      \
    DiffuseRow<Bits, DotSet, Set>(outRow, counts, inkRow, errorRow, rateTables, dth, offset,    \
                                  curves, start, length, nozzle);                               \
  }                                                                                             \
  }

// Each expansion defines the exported kernel and a Scalar twin with internal linkage. The kernel
// runs DiffuseRow only when DiffuseRowVector returns false, and its EdCall carries no table cache.
// The intent-row parameter is unnamed, so no kernel reads it.
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1, 0, kHybrid1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2, 0, kHybrid1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2, 1, kHybrid1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2, 2, kHybrid1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1, 0, kAll1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2, 0, kAll1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2, 1, kAll1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2, 2, kAll1x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1, 0, kAll2x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2, 0, kAll2x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2, 1, kAll2x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2, 2, kAll2x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1, 0, kAll4x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2, 0, kAll4x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2, 1, kAll4x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2, 2, kAll4x1)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1, 0, kAll1x2)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2, 0, kAll1x2)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2, 1, kAll1x2)
HVN_HYBRID_ED_BODY(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2, 2, kAll1x2)

#undef HVN_HYBRID_ED_BODY

#define HVN_HYBRID_ED_ALIAS(name, target)                                                        \
  void name(BYTE* outRow, HVNBnrzCountArray* counts, const BYTE* inkRow, const BYTE* intentRow, \
            std::int32_t* errorRow, const HVNRateTable* rateTables,                             \
            const HVNESCP2DthSingleInfo* dth, const HVNDthOffEntry* offset,                     \
            const std::int32_t* curves, std::int32_t start, std::int32_t length,                \
            std::int32_t nozzle) {                                                              \
    target(outRow, counts, inkRow, intentRow, errorRow, rateTables, dth, offset, curves, start, \
           length, nozzle);                                                                     \
  }

HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut1Bit_2x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut1Bit_4x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut1Bit_1x2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML)
HVN_HYBRID_ED_ALIAS(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L)

#undef HVN_HYBRID_ED_ALIAS

namespace {

// Every named kernel with its scalar form and its parameters: output bits,
// dot set, footprint set.
struct KernelRow {
  // For alias rows this is the alias itself; its scalar twin and parameters are those of its
  // target.
  HVNHybridEDKernel kernel;
  HVNHybridEDKernel scalar;
  // bits, dotSet and footSet are the template arguments of that kernel's DiffuseRow; they pick the
  // vector form and decide which jobs may share lanes.
  int bits;
  int dotSet;
  int footSet;
};

// body##Scalar needs a name defined by HVN_HYBRID_ED_BODY, so alias rows give their target as
// body.
#define HVN_KERNEL(name, body, B, S, F) {name, body##Scalar, B, S, F}
// Holds twenty kernels with their own bodies and twelve aliases; alias rows carry the target's
// footprint set, so a hybrid 2x1 call can share lanes with error-diffusion-only 2x1 calls.
const KernelRow kKernels[] = {
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut1Bit_1x1, HVNBinarizeHybridEDIn8BitOut1Bit_1x1, 1, 0, kHybrid1x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_SML, 2, 0, kHybrid1x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_ML, 2, 1, kHybrid1x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, HVNBinarizeHybridEDIn8BitOut2Bit_1x1_L, 2, 2, kHybrid1x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x1, 1, 0, kAll1x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_SML, 2, 0, kAll1x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_ML, 2, 1, kAll1x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x1_L, 2, 2, kAll1x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1, 0, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2, 0, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2, 1, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2, 2, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1, 0, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2, 0, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2, 1, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2, 2, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1, 0, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2, 0, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2, 1, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2, 2, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut1Bit_2x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_2x1, 1, 0, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_SML, 2, 0, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_ML, 2, 1, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_2x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_2x1_L, 2, 2, kAll2x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut1Bit_4x1, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_4x1, 1, 0, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_SML, 2, 0, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_ML, 2, 1, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_4x1_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_4x1_L, 2, 2, kAll4x1),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut1Bit_1x2, HVNBinarizeHybridEDAllEDOnlyIn8BitOut1Bit_1x2, 1, 0, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_SML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_SML, 2, 0, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_ML, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_ML, 2, 1, kAll1x2),
    HVN_KERNEL(HVNBinarizeHybridEDIn8BitOut2Bit_1x2_L, HVNBinarizeHybridEDAllEDOnlyIn8BitOut2Bit_1x2_L, 2, 2, kAll1x2),
};
#undef HVN_KERNEL

// Looks the kernel up by function pointer in a linear search. It returns nullptr for any function
// not listed, which rules out lanes and the single-line vector attempt for that job.
const KernelRow* RowOf(HVNHybridEDKernel kernel) {
  for (const KernelRow& r : kKernels) {
    if (r.kernel == kernel) return &r;
  }
  return nullptr;
}

// With a known row the single-line vector form is tried first. The kernel pointer is called when
// that declines or the row is unknown, and a known kernel then tries the vector form once more
// before DiffuseRow. The intent row is passed as nullptr because no kernel reads it.
void RunOne(const HVNHybridEDJob& j, const KernelRow* row) {
  const hvn_bnrz::EdCall& c = j.call;
  if (c.length <= 0) return;
  if (row != nullptr && hvn_bnrz::DiffuseRowVector(c, row->bits, row->dotSet, row->footSet)) {
    return;
  }
  j.kernel(c.out, c.counts, c.ink, nullptr, c.errors, c.tables, c.dth, c.off, c.curves, c.start,
           c.length, c.nozzle);
}

}  // namespace

// Within a window, each unplaced job starts a group and gathers later unplaced jobs of the same
// bits, footprint set, start and length, up to width lanes; dot sets may differ from lane to lane.
void HVNRunHybridEDJobs(const HVNHybridEDJob* jobs, int count) {
  if (jobs == nullptr || count <= 0) return;
  // A width below 2 turns grouping off; a width below kMinLanes still forms groups, but they never
  // take the lane path.
  const int width = std::min(hvn_bnrz::EdLaneWidth(), hvn_bnrz::kMaxEdLanes);
  // A run costs the same for one call as for eight. Below six calls it costs
  // more per call than the single-line form on pages of large even areas
  // (where that form's decisions are predictable); from six on about the
  // same there and less on busy rows.
  constexpr int kMinLanes = 6;
  // Jobs are grouped within windows of a few lane widths (no allocation).
  constexpr int kWindow = hvn_bnrz::kMaxEdLanes * 4;
  // Jobs in different windows never share a group.
  for (int base = 0; base < count; base += kWindow) {
    const int n = std::min(count - base, kWindow);
    bool done[kWindow] = {};
    for (int i = 0; i < n; ++i) {
      if (done[i]) continue;
      const HVNHybridEDJob& first = jobs[base + i];
      const KernelRow* row = RowOf(first.kernel);
      // Calls of the same output bits, footprint set and span go together.
      int members[hvn_bnrz::kMaxEdLanes];
      int lanes = 0;
      members[lanes++] = i;
      done[i] = true;
      const hvn_bnrz::EdCall& f = first.call;
      // The first job must itself be known, non-empty and have a rate table with rows; otherwise
      // it runs alone.
      if (row != nullptr && width >= 2 && f.length > 0 && f.tables[0].rows > 0) {
        // If width and kMaxEdLanes are 8 and a window holds ten matching jobs, the first group
        // takes jobs 0 .. 7 and runs in lanes. The second takes jobs 8 and 9, falls short of
        // kMinLanes and runs one by one.
        for (int k = i + 1; k < n && lanes < width; ++k) {
          const HVNHybridEDJob& j = jobs[base + k];
          const KernelRow* r = RowOf(j.kernel);
          if (done[k] || r == nullptr || r->bits != row->bits || r->footSet != row->footSet ||
              j.call.start != f.start || j.call.length != f.length || j.call.tables[0].rows <= 0) {
            continue;
          }
          done[k] = true;
          members[lanes++] = k;
        }
      }
      if (lanes >= kMinLanes) {
        hvn_bnrz::EdCall calls[hvn_bnrz::kMaxEdLanes];
        int dotSets[hvn_bnrz::kMaxEdLanes];
        for (int m = 0; m < lanes; ++m) {
          calls[m] = jobs[base + members[m]].call;
          // RowOf cannot return nullptr here, since every member passed the row check.
          dotSets[m] = RowOf(jobs[base + members[m]].kernel)->dotSet;
        }
        // When DiffuseLanesVector returns false, the group falls through to the one-by-one loop
        // below.
        if (hvn_bnrz::DiffuseLanesVector(calls, dotSets, lanes, row->bits, row->footSet)) continue;
      }
      // Alone, or no lanes on this processor: one by one, in list order.
      for (int m = 0; m < lanes; ++m) {
        const HVNHybridEDJob& j = jobs[base + members[m]];
        RunOne(j, RowOf(j.kernel));
      }
    }
  }
}

namespace hvn_bnrz {

// For an alias this returns its target's Scalar twin.
HVNHybridEDKernel ScalarHybridEDKernel(HVNHybridEDKernel kernel) {
  const KernelRow* row = RowOf(kernel);
  return row == nullptr ? nullptr : row->scalar;
}

}  // namespace hvn_bnrz
