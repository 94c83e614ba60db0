/*
 * Bends a three-channel LUT once per job. HVNAdjustColor validates the settings and builds a base
 * tone curve from brightness and contrast. It copies that curve into red, green and blue, applies
 * the gamma change and the strengths, and smooths the result. It then resamples every grid cell by
 * tetrahedral lookup in the old cells, and after that the gray rows through the red curve. The
 * duty functions validate a duty block and scale ink values by a factor in units of 1024.
 */
#include "engine/HVN8ColorAdjust3D.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/HVN8Api.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8MemMgr.h"

namespace hvn_adjust {

const LONG LogTable[97] = {
    3466,  5493,  8047,  9730,  11989, 12825, 14166, 14722, 15677, 16836, 17170, 18055,
    18568, 18806, 19251, 19851, 20388, 20554, 21023, 21313, 21452, 21847, 22094, 22443,
    22874, 23076, 23174, 23364, 23457, 23637, 24221, 24376, 24600, 24672, 25020, 25086,
    25281, 25469, 25590, 25766, 25937, 25992, 26261, 26313, 26416, 26467, 26759, 27036,
    27125, 27169, 27255, 27382, 27424, 27627, 27745, 27861, 27974, 28011, 28120, 28192,
    28227, 28401, 28634, 28699, 28731, 28795, 29011, 29100, 29247, 29275, 29332, 29417,
    29527, 29608, 29688, 29740, 29818, 29920, 29970, 30069, 30189, 30213, 30331, 30354,
    30422, 30468, 30535, 30623, 30667, 30689, 30732, 30859, 30941, 30982, 31063, 31103,
    31162};

namespace {
// Trial division in LogInteger removes these nine primes; any remainder is then located among the
// larger primes.
constexpr LONG kSmallPrimes[9] = {2, 3, 5, 7, 11, 13, 17, 19, 23};

// The primes below 512 in order, the k-th one with LogTable entry k. An odd
// number below 841 is prime when no small odd prime divides it.
struct PrimeList {
  LONG p[97] = {};
  // Filled at compile time by trial division. There are exactly 97 primes below 512, so every slot
  // of p is used, and slot k matches LogTable entry k.
  constexpr PrimeList() {
    int k = 0;
    for (LONG x = 2; x < 512; ++x) {
      bool prime = true;
      for (LONG d = 2; d * d <= x; ++d) prime = prime && x % d != 0;
      if (prime) p[k++] = x;
    }
  }
};
constexpr PrimeList kPrimes;
}  // namespace

LONG LogInteger(LONG n) {
  // Sums the table entries of the prime factors. Example: 12 = 2 x 2 x 3 gives LogTable[0] twice
  // plus LogTable[1].
  if (n < 1) return 0;
  LONG sum = 0;
  for (int k = 0; k < 9; ++k) {
    while (n % kSmallPrimes[k] == 0) {
      sum += LogTable[k];
      n /= kSmallPrimes[k];
      if (n == 1) return sum;
    }
  }
  // A remainder of 511 or more adds nothing. A smaller remainder has no factor up to 23 and is
  // below 29 squared, so it is prime.
  if (n == 1 || n >= 511) return sum;
  // The remainder is a prime from 29 on: its place in the table.
  const LONG* at = std::lower_bound(kPrimes.p + 9, kPrimes.p + 97, n);
  return sum + LogTable[at - kPrimes.p];
}

// The two curve functions work in 64 bits: the cubic terms of the strong
// settings pass 32 bits. Divisions truncate toward zero as in 32 bits, so a
// result that fits is the same.
void AdjustBrightness(LONG* curve, LONG a) {
  if (a > 0) {
    // Example with a = 50: b = 200, f = 256 x 100 / 400 = 64, g = 13107200 / 110592 = 118. Below
    // index 64 the value is doubled, giving 128 at v = 64. From there the cubic gives 256 + 118 x
    // (-192)^3 / 6553600 = 129, so the two pieces nearly meet.
    const std::int64_t b = 10000 / (100 - a);
    const std::int64_t f = 256 * (300 - b) / (2 * b);
    const std::int64_t g = 65536 * b / (3 * (f - 256) * (f - 256));
    for (LONG i = 0; i < 256; ++i) {
      const std::int64_t v = curve[i];
      const std::int64_t d = v - 256;
      curve[i] = static_cast<LONG>(i < f ? b * v / 100 : 256 + g * d * d * d / 6553600);
    }
  } else if (a < 0) {
    const std::int64_t b = 10000 / (100 + a);
    const std::int64_t c = 256 * (3 * b - 300) / (2 * b);
    const std::int64_t d = 65536 * b / (3 * c * c);
    for (LONG i = 0; i < 256; ++i) {
      const std::int64_t v = curve[i];
      curve[i] = static_cast<LONG>(i < c ? d * v * v * v / 6553600 : (b * v + 256 * (100 - b)) / 100);
    }
  }
  // Both branches can leave the range 0..255. This clamp runs even for a = 0, where it leaves the
  // identity unchanged.
  for (LONG i = 0; i < 256; ++i) curve[i] = curve[i] < 0 ? 0 : (curve[i] > 255 ? 255 : curve[i]);
}

void AdjustContrast(LONG* curve, LONG a) {
  if (a > 0) {
    const std::int64_t b = 10000 / (100 - a);
    const std::int64_t c = 128 * (3 * b - 300) / (2 * b);
    const std::int64_t f = 128 * (b + 300) / (2 * b);
    const std::int64_t g1 = 65536 * b / (3 * c * c);
    const std::int64_t g2 = 65536 * b / (3 * (f - 256) * (f - 256));
    for (LONG i = 0; i < 256; ++i) {
      const std::int64_t v = curve[i];
      const std::int64_t d = v - 256;
      std::int64_t r;
      if (i < c) {
        r = g1 * v * v * v / 6553600;
      } else if (i < f) {
        r = (b * v + 128 * (100 - b)) / 100;
      } else {
        r = 256 + g2 * d * d * d / 6553600;
      }
      curve[i] = static_cast<LONG>(r < 0 ? 0 : (r > 255 ? 255 : r));
    }
  } else if (a < 0) {
    // Negative contrast pulls every value toward 128 along a line. Example: a = -50 maps 0 to 64
    // and 255 to 191.
    for (LONG i = 0; i < 256; ++i) {
      const LONG r = ((100 + a) * curve[i] + 128 * (-a)) / 100;
      curve[i] = r < 0 ? 0 : (r > 255 ? 255 : r);
    }
  }
}

void AdjustStrengthAndGamma(LONG* red, LONG* green, LONG* blue, LONG redStrength,
                            LONG greenStrength, LONG blueStrength, LONG d, LONG e) {
  // Gamma change 255 (i / 255)^(d / e) - i, through the integer logarithm:
  // the smallest odd J with 2048 log J > r log i - K is 2 x 255 (i / 255)^(d/e)
  // rounded up to odd, so (J - 1) / 2 rounds to nearest.
  LONG delta[256] = {};
  // Equal gammas or a non-positive table gamma leave delta at zero, so only the strengths apply.
  // Example: d = 220 and e = 180 give 220 x 100 / 180 = 122, so r = 122 x 2048 / 100 = 2498.
  if (d != e && e > 0) {
    const LONG r = ((d * 100 / e) * 2048) / 100;
    const LONG k = r * 27706 - 63855256;
    for (LONG i = 1; i <= 254; ++i) {
      const LONG t = r * LogInteger(i);
      LONG j = 1;
      while (j < 511 && 2048 * LogInteger(j) + k <= t) j += 2;
      const LONG gamma = (j - 1) / 2 > 255 ? 255 : (j - 1) / 2;
      delta[i] = gamma - i;
    }
  }
  auto clamp = [](LONG v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  for (LONG i = 0; i < 256; ++i) {
    // A strength is a plain offset on the curve value, clamped to 0..255 together with the gamma
    // delta.
    red[i] = clamp(red[i] + redStrength + delta[i]);
    green[i] = clamp(green[i] + greenStrength + delta[i]);
    blue[i] = clamp(blue[i] + blueStrength + delta[i]);
  }
}

}  // namespace hvn_adjust

namespace {

using namespace hvn_adjust;

// Working curves: the base curve, then red, green and blue.
struct Curves {
  LONG base[256];
  LONG red[256];
  LONG green[256];
  LONG blue[256];
};

// Base curve from brightness and contrast, copied into the channel curves,
// gamma change and strengths on them, then smoothing.
void BuildCurves(Curves* c, const _HVN_OPTION_INFO* o, LONG red, LONG green, LONG blue,
                 LONG targetGamma, LONG tableGamma) {
  // The identity is the starting point, so zero settings leave a straight curve apart from the
  // smoothing.
  for (LONG i = 0; i < 256; ++i) c->base[i] = i;
  if (o->brightness != 0) AdjustBrightness(c->base, o->brightness);
  if (o->contrast != 0) AdjustContrast(c->base, o->contrast);
  std::memcpy(c->red, c->base, sizeof c->base);
  std::memcpy(c->green, c->base, sizeof c->base);
  std::memcpy(c->blue, c->base, sizeof c->base);
  AdjustStrengthAndGamma(c->red, c->green, c->blue, red, green, blue, targetGamma, tableGamma);
  for (LONG i = 1; i <= 254; ++i) {
    // Three-tap average in place: each entry uses its already smoothed left neighbour. Entries 0
    // and 255 are never changed.
    for (LONG* ch : {c->red, c->green, c->blue}) ch[i] = (ch[i - 1] + ch[i] + ch[i + 1]) / 3;
  }
}

// Grid interval of a level: index l >= 1 of the first position at or above
// it, and the interval's ends.
struct Interval {
  LONG l;
  DWORD lo;
  DWORD hi;
};

Interval Find(const LONG* pos, LONG n, LONG level) {
  // l stops at n - 1, so a level above the last position still uses the top interval. Example:
  // positions 0, 128, 255 and level 200 give l = 2 with ends 128 and 255.
  LONG l = 1;
  while (l < n - 1 && pos[l] < level) ++l;
  return {l, static_cast<DWORD>(pos[l - 1]), static_cast<DWORD>(pos[l])};
}

// Tetrahedral lookup of (r, g, b) in the old cells; fractions in units of
// the red interval. A zero-width interval (two grid points at one level) is
// an exact hit on its lower point.
void Lookup(BYTE* out, const BYTE* cells, const LONG* pos, LONG n, LONG inks, LONG r, LONG g,
            LONG b) {
  const Interval ir = Find(pos, n, r);
  const Interval ig = Find(pos, n, g);
  const Interval ib = Find(pos, n, b);
  // All three fractions are scaled to the red interval's width w so they can be compared. Example:
  // red 0..128 with r = 32 gives w = 128 and fR = 32. Green 128..255 with g = 191 gives fG = 128 x
  // 63 / 127 = 63.
  const DWORD w = ir.hi > ir.lo ? ir.hi - ir.lo : 256u;
  const DWORD fR = ir.hi > ir.lo ? static_cast<DWORD>(r) - ir.lo : 0u;
  const DWORD fG = ig.hi > ig.lo ? w * (static_cast<DWORD>(g) - ig.lo) / (ig.hi - ig.lo) : 0u;
  const DWORD fB = ib.hi > ib.lo ? w * (static_cast<DWORD>(b) - ib.lo) / (ib.hi - ib.lo) : 0u;
  // Cells are stored red-major, then green, then blue, with inks bytes each.
  auto at = [&](int x, int y, int z) {
    const std::size_t cell =
        (static_cast<std::size_t>(ir.l - 1 + x) * n + (ig.l - 1 + y)) * n + (ib.l - 1 + z);
    return cells + cell * inks;
  };
  // Corners 1 to 3 of the tetrahedron and the weights of corners 0 to 3.
  int c1[3], c2[3];
  DWORD wt[4];
  // Ordering the three fractions selects one of six tetrahedra. The weights are differences of the
  // ordered fractions, so they always sum to w.
  if (fR < fG) {
    if (fR < fB) {
      if (fG < fB) {
        c1[0] = 0, c1[1] = 0, c1[2] = 1, c2[0] = 0, c2[1] = 1, c2[2] = 1;
        wt[0] = w - fB, wt[1] = fB - fG, wt[2] = fG - fR, wt[3] = fR;
      } else {
        c1[0] = 0, c1[1] = 1, c1[2] = 0, c2[0] = 0, c2[1] = 1, c2[2] = 1;
        wt[0] = w - fG, wt[1] = fG - fB, wt[2] = fB - fR, wt[3] = fR;
      }
    } else {
      c1[0] = 0, c1[1] = 1, c1[2] = 0, c2[0] = 1, c2[1] = 1, c2[2] = 0;
      wt[0] = w - fG, wt[1] = fG - fR, wt[2] = fR - fB, wt[3] = fB;
    }
  } else if (fR < fB) {
    c1[0] = 0, c1[1] = 0, c1[2] = 1, c2[0] = 1, c2[1] = 0, c2[2] = 1;
    wt[0] = w - fB, wt[1] = fB - fR, wt[2] = fR - fG, wt[3] = fG;
  } else if (fG < fB) {
    c1[0] = 1, c1[1] = 0, c1[2] = 0, c2[0] = 1, c2[1] = 0, c2[2] = 1;
    wt[0] = w - fR, wt[1] = fR - fB, wt[2] = fB - fG, wt[3] = fG;
  } else {
    c1[0] = 1, c1[1] = 0, c1[2] = 0, c2[0] = 1, c2[1] = 1, c2[2] = 0;
    wt[0] = w - fR, wt[1] = fR - fG, wt[2] = fG - fB, wt[3] = fB;
  }
  const BYTE* p0 = at(0, 0, 0);
  const BYTE* p1 = at(c1[0], c1[1], c1[2]);
  const BYTE* p2 = at(c2[0], c2[1], c2[2]);
  const BYTE* p3 = at(1, 1, 1);
  for (LONG t = 0; t < inks; ++t) {
    // The weighted sum is divided by w and truncated.
    out[t] = static_cast<BYTE>((wt[0] * p0[t] + wt[1] * p1[t] + wt[2] * p2[t] + wt[3] * p3[t]) / w);
  }
}

// Saturation about the smallest component; the weaker 80 % share when blue
// is the strict minimum.
void Saturate(LONG s, LONG* r, LONG* g, LONG* b) {
  // Distances from the smallest component are stretched by k percent. Example: s = 50 gives k =
  // 150 and k80 = 140. (200, 100, 150) has green smallest and becomes (250, 100, 175). With s of
  // -50 or more both factors stay positive, so no result falls below the minimum.
  const LONG k = s + 100;
  const LONG k80 = s * 80 / 100 + 100;
  LONG R = *r, G = *g, B = *b;
  if (G < R) {
    if (B < G) {
      R = B + k80 * (R - B) / 100;
      G = B + k80 * (G - B) / 100;
    } else {
      R = G + k * (R - G) / 100;
      B = G + k * (B - G) / 100;
    }
  } else if (B < R) {
    R = B + k80 * (R - B) / 100;
    G = B + k80 * (G - B) / 100;
  } else {
    G = R + k * (G - R) / 100;
    B = R + k * (B - R) / 100;
  }
  *r = R > 255 ? 255 : R;
  *g = G > 255 ? 255 : G;
  *b = B > 255 ? 255 : B;
}

// Resamples the cube through the curves and the saturation. 0, or 1 when a
// block is missing or the old one cannot be freed.
LONG RebuildGrid(HVNLutGridData* grid, const Curves& c, LONG saturation, HVNMemMgr* mgr) {
  const LONG n = grid->gridNum;
  const LONG inks = grid->inkNum;
  // Computed in 64 bits. The old block must hold n cubed times inks bytes, and the new block takes
  // the old block's size.
  const std::uint64_t need = static_cast<std::uint64_t>(n) * n * n * inks;
  const std::uint32_t size = HVNGetMemSize(mgr, grid->cells);
  if (grid->cells == nullptr || n < 2 || n > HVN_LUT_GRID_MAX || size < need) return 1;
  auto* fresh = static_cast<BYTE*>(HVNAllocMem(mgr, size));
  if (fresh == nullptr) return 1;
  BYTE* out = fresh;
  for (LONG ir = 0; ir < n; ++ir) {
    for (LONG ig = 0; ig < n; ++ig) {
      for (LONG ib = 0; ib < n; ++ib, out += inks) {
        LONG R = grid->gridPos[ir], G = grid->gridPos[ig], B = grid->gridPos[ib];
        // The black and white corners keep their own positions, so the ends of the table do not
        // move.
        const bool corner = (ir == 0 && ig == 0 && ib == 0) ||
                            (ir == n - 1 && ig == n - 1 && ib == n - 1);
        if (!corner) {
          if (saturation != 0 && !(R == G && G == B)) Saturate(saturation, &R, &G, &B);
          // Grid positions index the 256-entry curves directly, so they must lie in 0..255.
          R = c.red[R], G = c.green[G], B = c.blue[B];
        }
        Lookup(out, grid->cells, grid->gridPos, n, inks, R, G, B);
      }
    }
  }
  // Lookup reads the old cells until the last cell is written, so they can only be freed here.
  if (HVNFreeMem(mgr, grid->cells) != 0) return 1;
  grid->cells = fresh;
  return 0;
}

// Resamples the gray rows through the red curve (first and last row at
// their own positions).
LONG RebuildGray(HVNLut16GrayData* gray, const Curves& c, HVNMemMgr* mgr) {
  const LONG n = gray->gridNum;
  const LONG inks = gray->inkNum;
  const std::uint32_t size = HVNGetMemSize(mgr, gray->values);
  if (gray->values == nullptr || n < 2 || n > HVN_LUT_GRAY_GRID_MAX || inks < 0 ||
      size < static_cast<std::uint64_t>(n) * inks * sizeof(LONG)) {
    return 1;
  }
  auto* fresh = static_cast<LONG*>(HVNAllocMem(mgr, size));
  if (fresh == nullptr) return 1;
  for (LONG i = 0; i < n; ++i) {
    const LONG p = gray->gridPos[i];
    // Example of interpolation: ends 64 and 128, x = 80, row values 100 and 200 give (16 x 200 +
    // 48 x 100) / 64 = 125.
    const LONG x = (i == 0 || i == n - 1) ? p : c.red[p];
    const Interval iv = Find(gray->gridPos, n, x);
    const LONG* hiRow = gray->values + static_cast<std::size_t>(iv.l) * inks;
    const LONG* loRow = hiRow - inks;
    LONG* dst = fresh + static_cast<std::size_t>(i) * inks;
    for (LONG t = 0; t < inks; ++t) {
      if (iv.hi == iv.lo) {
        dst[t] = loRow[t];
        continue;
      }
      const DWORD ux = static_cast<DWORD>(x);
      dst[t] = static_cast<LONG>(((ux - iv.lo) * static_cast<DWORD>(hiRow[t]) +
                                  (iv.hi - ux) * static_cast<DWORD>(loRow[t])) /
                                 (iv.hi - iv.lo));
    }
  }
  if (HVNFreeMem(mgr, gray->values) != 0) return 1;
  gray->values = fresh;
  return 0;
}

bool InRange50(LONG v) { return v >= -50 && v <= 50; }

// The duty factor of a valid block, or 1024; -1 for a factor out of range.
LONG DutyFactor(const LONG* duty, const char* dutyId) {
  switch (HVNCheckDutyFactorParam(duty, dutyId)) {
    case 0: return duty[4];
    case 2: return -1;
    default: return HVN_DUTY_UNIT;
  }
}

inline LONG Scale(LONG factor, LONG v) {
  // The factor is in units of 1/1024, with rounding. Example: factor 512 on 255 gives (130560 +
  // 512) >> 10 = 128.
  const LONG r = (factor * v + 512) >> 10;
  return r > 255 ? 255 : r;
}

}  // namespace

LONG HVNAdjustColor(HVNLutGridData* grid, HVNLut16GrayData* gray, const _HVN_OPTION_INFO* option,
                    LONG monoFlag, HVNMemMgr* mgr) {
  if (grid == nullptr || option == nullptr) return 1;
  // A table of any other dimension is left untouched and reported as success.
  if (grid->dimension != 3) return 0;
  const _HVN_OPTION_INFO& o = *option;
  if (!InRange50(o.brightness) || !InRange50(o.contrast) || !InRange50(o.saturation) ||
      !InRange50(o.red) || !InRange50(o.green) || !InRange50(o.blue)) {
    HVNSetErrorInfo(HVN_ERR_ADJUST_RANGE);
    return 1;
  }
  if (o.gamma != -1 && (o.gamma < 50 || o.gamma > 300)) {
    HVNSetErrorInfo(HVN_ERR_ADJUST_GAMMA);
    return 1;
  }
  // A monochrome table accepts only brightness, contrast and gamma.
  if (monoFlag != 0 && (o.saturation != 0 || o.red != 0 || o.green != 0 || o.blue != 0)) {
    HVNSetErrorInfo(HVN_ERR_ADJUST_MONO);
    return 1;
  }
  auto* curves = static_cast<Curves*>(HVNAllocMem(mgr, sizeof(Curves)));
  if (curves == nullptr) return 1;
  // A gamma of -1 keeps the table's own gamma, so the gamma change is skipped.
  const LONG target = o.gamma == -1 ? grid->gamma : o.gamma;
  BuildCurves(curves, option, o.red, o.green, o.blue, target, grid->gamma);
  LONG result = RebuildGrid(grid, *curves, o.saturation, mgr);
  if (result == 0 && gray != nullptr && gray->values != nullptr) {
    const LONG grayTarget = o.gamma == -1 ? gray->gamma : o.gamma;
    // The gray rows get curves with zero strengths and use the gray table's own gamma.
    BuildCurves(curves, option, 0, 0, 0, grayTarget, gray->gamma);
    result = RebuildGray(gray, *curves, mgr);
  }
  // The curves are freed on every path. A failed release turns the result into 1.
  if (HVNFreeMem(mgr, curves) != 0) return 1;
  return result;
}

LONG HVNCheckDutyFactorParam(const LONG* duty, const char* dutyId) {
  if (dutyId == nullptr || duty == nullptr) return 1;
  // The first 16 bytes, which are words 0 to 3, must match the identifier. Word 4 holds the
  // factor.
  if (std::memcmp(duty, dutyId, 16) != 0) return 1;
  for (int w = 5; w < 12; ++w) {
    if (duty[w] != -1) return 1;
  }
  if (duty[4] < HVN_DUTY_MIN || duty[4] > HVN_DUTY_MAX) return 2;
  return 0;
}

LONG HVNAdjustDuty(HVNLutGridData* grid, HVNLut16GrayData* gray, const LONG* duty,
                   const char* dutyId) {
  if (grid == nullptr) return 1;
  const LONG factor = DutyFactor(duty, dutyId);
  // A factor out of range resets the stored factor to the unit and fails.
  if (factor < 0) {
    grid->dutyFactor = HVN_DUTY_UNIT;
    return 1;
  }
  if (factor == HVN_DUTY_UNIT) {
    grid->dutyFactor = HVN_DUTY_UNIT;
    return 0;
  }
  // A table that is not 3D only records the factor for its later rebuild.
  if (grid->dimension != 3) {
    grid->dutyFactor = factor;
    return 0;
  }
  if (grid->cells == nullptr) return 1;
  const std::uint64_t bytes = static_cast<std::uint64_t>(grid->gridNum) * grid->gridNum *
                              grid->gridNum * grid->inkNum;
  for (std::uint64_t i = 0; i < bytes; ++i) grid->cells[i] = static_cast<BYTE>(Scale(factor, grid->cells[i]));
  if (gray != nullptr && gray->values != nullptr) {
    const std::uint64_t values = static_cast<std::uint64_t>(gray->gridNum) * gray->inkNum;
    for (std::uint64_t i = 0; i < values; ++i) gray->values[i] = Scale(factor, gray->values[i]);
  }
  return 0;
}

LONG HVNAdjsutDutyAdditionalLUT(HVNESCP2LutAdditional* table, const LONG* duty,
                                const char* dutyId) {
  if (table == nullptr || table->data == nullptr) return 1;
  const LONG factor = DutyFactor(duty, dutyId);
  if (factor < 0) return 1;
  if (factor == HVN_DUTY_UNIT) return 0;
  for (DWORD i = 0; i < table->length; ++i) table->data[i] = static_cast<BYTE>(Scale(factor, table->data[i]));
  return 0;
}
