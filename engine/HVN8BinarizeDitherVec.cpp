// Vector form of the ordered-dither kernels. Each pixel's 8-bit table index
// picks the low 16 bits of its rates from the per-table byte planes: with
// byte permutes across the whole vector (AVX-512 VBMI) two 128-entry lookups
// per plane, else 16-entry byte shuffles, one per high nibble that occurs in
// the vector; and
// the fire test "bit 12 of threshold - rate" runs on byte planes: bit 4 of
// the high-byte difference after the borrow of the low bytes. Thresholds are
// copied run by run from the matrix rows into a line buffer first, so the
// vector loop reads them contiguously whatever the matrix width.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HVN8BinarizeDitherVec.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/HVN8BinarizeDitherVec.h"
#include "engine/HVN8BinarizeFraction.h"
#include "engine/HVN8BinarizeTile.h"

HWY_BEFORE_NAMESPACE();
namespace hvn_bnrz {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using D8 = hn::ScalableTag<std::uint8_t>;
using D16 = hn::Repartition<std::uint16_t, D8>;
using D32 = hn::Repartition<std::uint32_t, D8>;
using V8 = hn::Vec<D8>;

// Bit-reverses each byte of an 8-byte word: mask bits come lane 0 first in
// bit 0, the 1-bit rows hold the first pixel of a byte in bit 7.
inline std::uint64_t ReverseBitsInBytes(std::uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// Fire levels of one vector of pixels: `idx` table indexes, `thr`
// thresholds; each lane counts the kRates rates that exceed its threshold.
template <int kRates>
HWY_INLINE V8 Levels(const std::uint8_t* HWY_RESTRICT idx, const std::uint16_t* HWY_RESTRICT thr,
                     const RatePlanes& planes) {
  const D8 d8;
  const D16 d16;
  const size_t n = hn::Lanes(d8);

  const V8 v = hn::LoadU(d8, idx);
  const V8 t0 = hn::BitCast(d8, hn::LoadU(d16, thr));
  const V8 t1 = hn::BitCast(d8, hn::LoadU(d16, thr + n / 2));
  const V8 tLo = hn::ConcatEven(d8, t1, t0);
  const V8 tHi = hn::ConcatOdd(d8, t1, t0);

  V8 rLo[kRates];
  V8 rHi[kRates];
#if HWY_TARGET == HWY_AVX3_DL
  // Two-register permutes read 128 table entries by index bits 0-6; bit 7
  // picks the lower or upper half of the table. The cost is the same for
  // every row, noisy or flat.
  const auto upper = hn::Lt(hn::BitCast(hn::RebindToSigned<D8>(), v), hn::Zero(hn::RebindToSigned<D8>()));
  const auto upperU = hn::RebindMask(d8, upper);
  const auto lookup = [&](const std::uint8_t* table) {
    const __m512i a = _mm512_permutex2var_epi8(hn::LoadU(d8, table).raw, v.raw,
                                                 hn::LoadU(d8, table + 64).raw);
    const __m512i b = _mm512_permutex2var_epi8(hn::LoadU(d8, table + 128).raw, v.raw,
                                                 hn::LoadU(d8, table + 192).raw);
    return hn::IfThenElse(upperU, V8{b}, V8{a});
  };
  for (int r = 0; r < kRates; ++r) {
    rLo[r] = lookup(planes.lo[r]);
    rHi[r] = lookup(planes.hi[r]);
  }
#else
  // Only the high nibbles between the vector's smallest and largest index
  // need a shuffle round: one on flat rows, few on smooth ones.
  const auto v16 = hn::BitCast(d16, v);
  const auto low8 = hn::And(v16, hn::Set(d16, 0xFF));
  const auto high8 = hn::ShiftRight<8>(v16);
  const int kMin = hn::GetLane(hn::MinOfLanes(d16, hn::Min(low8, high8))) >> 4;
  const int kMax = hn::GetLane(hn::MaxOfLanes(d16, hn::Max(low8, high8))) >> 4;

  const V8 nibLo = hn::And(v, hn::Set(d8, 0x0F));
  const V8 nibHi = hn::ShiftRight<4>(v);
  for (int r = 0; r < kRates; ++r) {
    rLo[r] = hn::Zero(d8);
    rHi[r] = hn::Zero(d8);
  }
  for (int k = kMin; k <= kMax; ++k) {
    const auto in = hn::Eq(nibHi, hn::Set(d8, static_cast<std::uint8_t>(k)));
    for (int r = 0; r < kRates; ++r) {
      const V8 lo = hn::TableLookupBytes(hn::LoadDup128(d8, planes.lo[r] + 16 * k), nibLo);
      const V8 hi = hn::TableLookupBytes(hn::LoadDup128(d8, planes.hi[r] + 16 * k), nibLo);
      rLo[r] = hn::IfThenElse(in, lo, rLo[r]);
      rHi[r] = hn::IfThenElse(in, hi, rHi[r]);
    }
  }
#endif

  // Bit 12 of (t - r) is bit 4 of (tHi - rHi - borrow out of the low bytes).
  V8 sum = hn::Zero(d8);
  const V8 bit4 = hn::Set(d8, 0x10);
  for (int r = 0; r < kRates; ++r) {
    const V8 borrow = hn::VecFromMask(d8, hn::Lt(tLo, rLo[r]));
    sum = hn::Add(sum, hn::And(hn::Add(hn::Sub(tHi, rHi[r]), borrow), bit4));
  }
  return hn::ShiftRight<4>(sum);
}

// Packs one vector of levels (0-3, or 0-1 for 1-bit output) into output
// bytes, first pixel in the high bits, and counts the first `valid` of them
// (a multiple of four) less `skipped` pixels that count for nothing.
template <int Bits>
HWY_INLINE void PackAndCount(V8 level, size_t valid, size_t skipped,
                             std::uint8_t* HWY_RESTRICT outBytes, std::uint32_t (&hits)[4]) {
  const D8 d8;
  const D32 d32;
  const size_t n = hn::Lanes(d8);
  const auto inSpan = hn::FirstN(d8, valid);

  if constexpr (Bits == 2) {
    size_t dots = 0;
    for (int k = 1; k <= 3; ++k) {
      const size_t c = hn::CountTrue(
          d8, hn::And(hn::Eq(level, hn::Set(d8, static_cast<std::uint8_t>(k))), inSpan));
      hits[k] += static_cast<std::uint32_t>(c);
      dots += c;
    }
    hits[0] += static_cast<std::uint32_t>(valid - dots - skipped);
    // Four levels per 32-bit lane, first pixel in the low byte, become one
    // byte with the first pixel in bits 6-7.
    const auto x = hn::BitCast(d32, level);
    auto packed = hn::Or(hn::Or(hn::ShiftLeft<6>(x), hn::ShiftRight<4>(x)),
                         hn::Or(hn::ShiftRight<14>(x), hn::ShiftRight<24>(x)));
    packed = hn::And(packed, hn::Set(d32, 0xFF));
    const hn::Rebind<std::int32_t, D32> di32;
    const hn::Rebind<std::uint8_t, D32> dq;
    hn::StoreU(hn::DemoteTo(dq, hn::BitCast(di32, packed)), dq, outBytes);
  } else {
    const auto fire = hn::Ne(level, hn::Zero(d8));
    const size_t c = hn::CountTrue(d8, hn::And(fire, inSpan));
    hits[1] += static_cast<std::uint32_t>(c);
    hits[0] += static_cast<std::uint32_t>(valid - c - skipped);
    std::uint8_t bits[HWY_MAX_BYTES / 8 + 8] = {};
    hn::StoreMaskBits(d8, fire, bits);
    const size_t bytes = n / 8;
    for (size_t b = 0; b < bytes; b += 8) {
      std::uint64_t w;
      std::memcpy(&w, bits + b, sizeof w);
      w = ReverseBitsInBytes(w);
      std::memcpy(bits + b, &w, sizeof w);
    }
    std::memcpy(outBytes, bits, bytes);
  }
}

// One vector of pixels: `idx` table indexes, `thr` thresholds, of which the
// first `valid` (a multiple of four) count; writes Lanes / (8 / Bits) output
// bytes and adds the valid pixels to `hits`.
template <int Bits, bool SkipZero>
HWY_INLINE void Block(const std::uint8_t* HWY_RESTRICT idx, const std::uint16_t* HWY_RESTRICT thr,
                      const RatePlanes& planes, std::uint8_t* HWY_RESTRICT outBytes, size_t valid,
                      std::uint32_t (&hits)[4]) {
  const D8 d8;
  const D32 d32;
  const V8 v = hn::LoadU(d8, idx);
  V8 level = Levels<Bits == 2 ? 3 : 1>(idx, thr, planes);

  size_t skipped = 0;
  if constexpr (SkipZero) {
    // A group of four zero indexes is a group of four zero inputs: no dots,
    // not counted.
    const auto zero = hn::Eq(hn::BitCast(d32, v), hn::Zero(d32));
    level = hn::AndNot(hn::BitCast(d8, hn::VecFromMask(d32, zero)), level);
    skipped = 4 * hn::CountTrue(d32, hn::And(zero, hn::FirstN(d32, valid / 4)));
  }
  PackAndCount<Bits>(level, valid, skipped, outBytes, hits);
}

template <typename In, int Bits, bool SkipZero>
void RowVector(const DitherCall& c, const RatePlanes& planes) {
  constexpr int kPerByte = 8 / Bits;
  // Pixels per pass: the thresholds (and 16-bit input's indexes) of one pass
  // sit in buffers on the stack.
  constexpr std::int64_t kChunk = 2048;
  const D8 d8;
  const D16 d16;
  const size_t n = hn::Lanes(d8);

  const std::int64_t first = c.start / kPerByte;
  const std::int64_t end = (std::int64_t{c.start} + c.length + kPerByte - 1) / kPerByte;
  const BYTE saved = c.out[first];
  DthStream stream(*c.dth, *c.off, first * kPerByte, c.nozzle);

  alignas(64) std::uint16_t thr[kChunk + HWY_MAX_BYTES];
  alignas(64) std::uint8_t idx8[kChunk + HWY_MAX_BYTES];
  alignas(64) std::uint8_t tailIdx[HWY_MAX_BYTES];
  alignas(64) std::uint8_t tailOut[HWY_MAX_BYTES];
  std::uint32_t hits[4] = {0, 0, 0, 0};

  const In* in = static_cast<const In*>(c.ink);
  std::int64_t px = first * kPerByte;
  const std::int64_t pend = end * kPerByte;
  while (px < pend) {
    const size_t len = static_cast<size_t>(std::min(kChunk, pend - px));
    stream.Fill(thr, static_cast<std::int64_t>(len));
    std::fill(thr + len, thr + len + n, std::uint16_t{0});
    const std::uint8_t* ix;
    if constexpr (sizeof(In) == 2) {
      // Indexes past 255 read the last row, which a table of at most 256
      // rows already repeats at 255.
      const auto top = hn::Set(d16, 255);
      size_t i = 0;
      for (; i + n <= len; i += n) {
        const auto a = hn::Min(hn::LoadU(d16, in + px + i), top);
        const auto b = hn::Min(hn::LoadU(d16, in + px + i + n / 2), top);
        hn::StoreU(hn::ConcatEven(d8, hn::BitCast(d8, b), hn::BitCast(d8, a)), d8, idx8 + i);
      }
      for (; i < len; ++i) idx8[i] = static_cast<std::uint8_t>(std::min<In>(in[px + i], 255));
      ix = idx8;
    } else {
      ix = in + px;
    }
    BYTE* out = c.out + px / kPerByte;
    size_t i = 0;
    for (; i + n <= len; i += n) {
      Block<Bits, SkipZero>(ix + i, thr + i, planes, out + i / kPerByte, n, hits);
    }
    if (i < len) {
      const size_t rest = len - i;
      std::memset(tailIdx, 0, sizeof tailIdx);
      std::memcpy(tailIdx, ix + i, rest);
      Block<Bits, SkipZero>(tailIdx, thr + i, planes, tailOut, rest, hits);
      std::memcpy(out + i / kPerByte, tailOut, rest / kPerByte);
    }
    px += static_cast<std::int64_t>(len);
  }
  for (int i = 0; i < 4; ++i) c.counts->count[i] += hits[i];
  if constexpr (Bits == 2) {
    HVNBinarizeFraction2Bit(c.out, c.counts, saved, c.start, c.length);
  } else {
    HVNBinarizeFraction1Bit(c.out, c.counts, saved, c.start, c.length);
  }
}

#endif  // HWY_TARGET != HWY_SCALAR

void FireLevelsTarget(const std::uint8_t* idx, const std::uint16_t* thr, const RatePlanes& planes,
                      int rates, std::uint8_t* levels, std::size_t count) {
#if HWY_TARGET == HWY_SCALAR
  for (std::size_t i = 0; i < count; ++i) {
    unsigned k = 0;
    for (int r = 0; r < rates; ++r) {
      const std::uint32_t rate = planes.lo[r][idx[i]] | (planes.hi[r][idx[i]] << 8);
      k += Fires(thr[i], static_cast<std::int32_t>(rate));
    }
    levels[i] = static_cast<std::uint8_t>(k);
  }
#else
  const D8 d8;
  const size_t n = hn::Lanes(d8);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    const V8 l = rates == 3 ? Levels<3>(idx + i, thr + i, planes) : Levels<1>(idx + i, thr + i, planes);
    hn::StoreU(l, d8, levels + i);
  }
  if (i < count) {
    alignas(64) std::uint8_t tailIdx[HWY_MAX_BYTES] = {};
    alignas(64) std::uint16_t tailThr[HWY_MAX_BYTES] = {};
    alignas(64) std::uint8_t tailOut[HWY_MAX_BYTES];
    std::memcpy(tailIdx, idx + i, count - i);
    std::memcpy(tailThr, thr + i, (count - i) * 2);
    const V8 l = rates == 3 ? Levels<3>(tailIdx, tailThr, planes) : Levels<1>(tailIdx, tailThr, planes);
    hn::StoreU(l, d8, tailOut);
    std::memcpy(levels + i, tailOut, count - i);
  }
#endif
}

void PackLevelsTarget(const std::uint8_t* levels, std::size_t count, int bits, BYTE* out,
                      std::uint32_t* hits) {
#if HWY_TARGET == HWY_SCALAR
  const int perByte = 8 / bits;
  for (std::size_t b = 0; b < count / perByte; ++b) {
    unsigned byte = 0;
    for (int p = 0; p < perByte; ++p) {
      const unsigned v = levels[b * perByte + p];
      byte |= v << (8 - bits * (p + 1));
      ++hits[v];
    }
    out[b] = static_cast<BYTE>(byte);
  }
#else
  const D8 d8;
  const size_t n = hn::Lanes(d8);
  std::uint32_t h[4] = {0, 0, 0, 0};
  alignas(64) std::uint8_t tail[HWY_MAX_BYTES];
  alignas(64) std::uint8_t tailOut[HWY_MAX_BYTES];
  for (std::size_t i = 0; i < count; i += n) {
    const size_t valid = std::min(n, count - i);
    const std::uint8_t* src = levels + i;
    if (valid < n) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, src, valid);
      src = tail;
    }
    const V8 level = hn::LoadU(d8, src);
    std::uint8_t* dst = valid < n ? tailOut : out + i / static_cast<size_t>(8 / bits);
    if (bits == 2) {
      PackAndCount<2>(level, valid, 0, dst, h);
    } else {
      PackAndCount<1>(level, valid, 0, dst, h);
    }
    if (valid < n) std::memcpy(out + i / static_cast<size_t>(8 / bits), tailOut, valid / static_cast<size_t>(8 / bits));
  }
  for (int k = 0; k < 4; ++k) hits[k] += h[k];
#endif
}

bool DitherRowTarget(const DitherCall& c, int code) {
#if HWY_TARGET == HWY_SCALAR
  (void)c;
  (void)code;
  return false;
#else
  const int bits = code & 3;
  const bool wide = (code & 8) != 0;
  const HVNRateTable& table = c.tables[0];
  if (c.length <= 0 || c.start < 0 || table.rows <= 0) return false;
  if (wide && table.rows > 256) return false;
  const RatePlanes& planes = RatePlanesOf(table, bits == 2 ? 3 : 1);
  switch (code & 15) {
    case 2 | 4: RowVector<std::uint8_t, 2, true>(c, planes); break;
    case 1 | 4: RowVector<std::uint8_t, 1, true>(c, planes); break;
    case 2: RowVector<std::uint8_t, 2, false>(c, planes); break;
    case 1: RowVector<std::uint8_t, 1, false>(c, planes); break;
    case 2 | 4 | 8: RowVector<std::uint16_t, 2, true>(c, planes); break;
    case 1 | 4 | 8: RowVector<std::uint16_t, 1, true>(c, planes); break;
    default: return false;
  }
  return true;
#endif
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace hvn_bnrz
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace hvn_bnrz {

HWY_EXPORT(DitherRowTarget);
HWY_EXPORT(TargetName);
HWY_EXPORT(FireLevelsTarget);
HWY_EXPORT(PackLevelsTarget);

void PackLevels(const std::uint8_t* levels, std::size_t count, int bits, BYTE* out,
                std::uint32_t* hits) {
  HWY_DYNAMIC_DISPATCH(PackLevelsTarget)(levels, count, bits, out, hits);
}

void FireLevels(const std::uint8_t* idx, const std::uint16_t* thr, const RatePlanes& planes,
                int rates, std::uint8_t* levels, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FireLevelsTarget)(idx, thr, planes, rates, levels, count);
}

const char* DitherVectorTarget() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

bool DitherRowVector(const DitherCall& call, int code) {
  return HWY_DYNAMIC_DISPATCH(DitherRowTarget)(call, code);
}

namespace {

bool PlanesMatch(const RatePlanesEntry& e, const HVNRateTable& table, int width) {
  const std::int32_t rows = std::min<std::int32_t>(table.rows, 256);
  const size_t used = static_cast<size_t>(rows) * static_cast<size_t>(width);
  return e.rates == table.rates && e.rows == table.rows && e.width == width &&
         std::memcmp(e.copy, table.rates, used * sizeof(std::int32_t)) == 0;
}

void BuildPlanes(RatePlanesEntry& e, const HVNRateTable& table, int width) {
  const std::int32_t rows = std::min<std::int32_t>(table.rows, 256);
  const size_t used = static_cast<size_t>(rows) * static_cast<size_t>(width);
  for (int v = 0; v < 256; ++v) {
    const std::int32_t* row = table.rates + static_cast<size_t>(std::min(v, rows - 1)) * width;
    for (int r = 0; r < width; ++r) {
      const auto rate = static_cast<std::uint32_t>(row[r]);
      e.planes.lo[r][v] = static_cast<std::uint8_t>(rate & 0xFF);
      e.planes.hi[r][v] = static_cast<std::uint8_t>((rate >> 8) & 0xFF);
    }
  }
  std::memcpy(e.copy, table.rates, used * sizeof(std::int32_t));
  e.rates = table.rates;
  e.rows = table.rows;
  e.width = width;
}

}  // namespace

const RatePlanes& RatePlanesOf(const HVNRateTable& table, int width, RatePlanesEntry* own) {
  if (own != nullptr) {
    if (!PlanesMatch(*own, table, width)) BuildPlanes(*own, table, width);
    return own->planes;
  }
  // A page binarizes several inks line by line, each with its own table:
  // the planes of the last few tables stay, each checked against its
  // table's current values before use.
  auto& recent = RecentEntries<RatePlanesEntry>::OfThread();
  if (RatePlanesEntry* hit =
          recent.Find([&](const RatePlanesEntry& e) { return PlanesMatch(e, table, width); })) {
    return hit->planes;
  }
  RatePlanesEntry& e = recent.Oldest();
  BuildPlanes(e, table, width);
  return e.planes;
}

}  // namespace hvn_bnrz
#endif  // HWY_ONCE
