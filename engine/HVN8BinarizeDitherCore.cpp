#include "engine/HVN8BinarizeDitherCore.h"

#include <algorithm>

#include "engine/HVN8BinarizeDitherVec.h"
#include "engine/HVN8BinarizeFraction.h"
#include "engine/HVN8BinarizeTile.h"

namespace {

// The scalar form of one ordered-dither kernel (the vector form in
// HVN8BinarizeDitherVec.cpp gives the same bits and counts): `In` is the ink sample type, `Bits` the output
// bits per pixel and `SkipZero` the zero-group skip (a group of four zero
// inputs gives zero bits and no counts without looking at the thresholds).
// Each level fires where its rate exceeds the matrix threshold; with
// cumulative rates the number of firing levels is the pixel's 2-bit value.
template <typename In, int Bits, bool SkipZero>
void DitherRow(BYTE* out, HVNBnrzCountArray* counts, const void* inkRow,
               const HVNRateTable* tables, const HVNESCP2DthSingleInfo* dth,
               const HVNDthOffEntry* off, std::int32_t start, std::int32_t length,
               std::int32_t nozzle) {
  if (length <= 0) return;
  constexpr int kPerByte = 8 / Bits;
  constexpr int kGroups = kPerByte / 4;
  constexpr int kRowWidth = Bits == 2 ? 3 : 1;
  const In* in = static_cast<const In*>(inkRow);
  const std::int32_t* rates = tables[0].rates;
  const std::uint32_t lastRow = static_cast<std::uint32_t>(tables[0].rows - 1);

  const std::int64_t first = start / kPerByte;
  const std::int64_t end = (std::int64_t{start} + length + kPerByte - 1) / kPerByte;
  const BYTE saved = out[first];
  hvn_bnrz::DthStream stream(*dth, *off, first * kPerByte, nozzle);

  std::uint32_t hits[4] = {0, 0, 0, 0};
  for (std::int64_t b = first; b < end; ++b) {
    unsigned byte = 0;
    for (int g = 0; g < kGroups; ++g) {
      const In* q = in + b * kPerByte + g * 4;
      if constexpr (SkipZero) {
        if ((q[0] | q[1] | q[2] | q[3]) == 0) {
          stream.Skip();
          continue;
        }
      }
      std::uint32_t t[4];
      stream.Next(t);
      for (int p = 0; p < 4; ++p) {
        const std::uint32_t row = std::min<std::uint32_t>(q[p], lastRow);
        const std::int32_t* r = rates + static_cast<std::size_t>(row) * kRowWidth;
        std::uint32_t level;
        if constexpr (Bits == 2) {
          level = hvn_bnrz::Fires(t[p], r[0]) + hvn_bnrz::Fires(t[p], r[1]) +
                  hvn_bnrz::Fires(t[p], r[2]);
          byte |= level << (6 - 2 * p);
        } else {
          level = hvn_bnrz::Fires(t[p], r[0]);
          byte |= level << (7 - (g * 4 + p));
        }
        ++hits[level];
      }
    }
    out[b] = static_cast<BYTE>(byte);
  }
  for (int i = 0; i < 4; ++i) counts->count[i] += hits[i];
  if constexpr (Bits == 2) {
    HVNBinarizeFraction2Bit(out, counts, saved, start, length);
  } else {
    HVNBinarizeFraction1Bit(out, counts, saved, start, length);
  }
}

// Kernel code: output bits in bits 0-1, zero-group skip in bit 2, 16-bit
// input in bit 3 (the vector form's selector).
constexpr int KernelCode(int bits, bool skipZero, bool wide) {
  return bits | (skipZero ? 4 : 0) | (wide ? 8 : 0);
}

}  // namespace

// Each kernel runs the vector form when it can take the call and the scalar
// form otherwise; the `Scalar` twin always runs the scalar form.
#define HVN_DITHER_KERNEL(name, In, Bits, SkipZero)                                          \
  void name(BYTE* out, HVNBnrzCountArray* counts, const void* ink, const BYTE*,              \
            const HVNRateTable* tables, const HVNESCP2DthSingleInfo* dth,                    \
            const HVNDthOffEntry* off, std::int32_t start, std::int32_t length,              \
            std::int32_t nozzle) {                                                           \
    if (length <= 0) return;                                                                 \
    const hvn_bnrz::DitherCall call{out, counts, ink, tables, dth, off, start, length, nozzle}; \
    if (hvn_bnrz::DitherRowVector(call, KernelCode(Bits, SkipZero, sizeof(In) == 2))) return;   \
    DitherRow<In, Bits, SkipZero>(out, counts, ink, tables, dth, off, start, length, nozzle);   \
  }                                                                                          \
  namespace {                                                                                \
  void name##Scalar(BYTE* out, HVNBnrzCountArray* counts, const void* ink, const BYTE*,      \
                    const HVNRateTable* tables, const HVNESCP2DthSingleInfo* dth,            \
                    const HVNDthOffEntry* off, std::int32_t start, std::int32_t length,      \
                    std::int32_t nozzle) {                                                   \
    DitherRow<In, Bits, SkipZero>(out, counts, ink, tables, dth, off, start, length, nozzle);   \
  }                                                                                          \
  }

HVN_DITHER_KERNEL(HVNBinarizeDitherIn8BitOut2Bit, std::uint8_t, 2, true)
HVN_DITHER_KERNEL(HVNBinarizeDitherIn8BitOut1Bit, std::uint8_t, 1, true)
HVN_DITHER_KERNEL(HVNBinarizeMNPHDitherIn8BitOut2Bit, std::uint8_t, 2, false)
HVN_DITHER_KERNEL(HVNBinarizeMNPHDitherIn8BitOut1Bit, std::uint8_t, 1, false)
HVN_DITHER_KERNEL(HVNBinarizeDitherIn16BitOut2Bit, std::uint16_t, 2, true)
HVN_DITHER_KERNEL(HVNBinarizeDitherIn16BitOut1Bit, std::uint16_t, 1, true)

#undef HVN_DITHER_KERNEL

namespace hvn_bnrz {

HVNDitherKernel ScalarDitherKernel(HVNDitherKernel kernel) {
  static const struct {
    HVNDitherKernel kernel, scalar;
  } kTwins[] = {
      {HVNBinarizeDitherIn8BitOut2Bit, HVNBinarizeDitherIn8BitOut2BitScalar},
      {HVNBinarizeDitherIn8BitOut1Bit, HVNBinarizeDitherIn8BitOut1BitScalar},
      {HVNBinarizeMNPHDitherIn8BitOut2Bit, HVNBinarizeMNPHDitherIn8BitOut2BitScalar},
      {HVNBinarizeMNPHDitherIn8BitOut1Bit, HVNBinarizeMNPHDitherIn8BitOut1BitScalar},
      {HVNBinarizeDitherIn16BitOut2Bit, HVNBinarizeDitherIn16BitOut2BitScalar},
      {HVNBinarizeDitherIn16BitOut1Bit, HVNBinarizeDitherIn16BitOut1BitScalar},
  };
  for (const auto& t : kTwins) {
    if (t.kernel == kernel) return t.scalar;
  }
  return nullptr;
}

}  // namespace hvn_bnrz
