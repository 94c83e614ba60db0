// Built with -ffp-contract=off (see cmake/QrExtra.cmake): every product and
// sum below is rounded on its own, in the order written.
#include "engine/HVN8ColorAdjustMNPH.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/HVN8MemMgr.h"

namespace {

// Resample reads table rows 0..255, one for each level, which is why the table needs at least 256
// rows.
constexpr int kLevels = 256;
// The ink-limit loop ends when a pass changes nothing; each pass removes the
// fullest row's excess, so a table that still changes after this many passes
// is refused instead of looping on.
constexpr int kMaxLimitPasses = 4096;

// Work block: tone curve (output level 0..1 per input level), the three
// colour-tone projections, and the resampled rows.
struct Work {
  double curve[kLevels];
  double projection[3];
  LONG rows[kLevels][HVN_MNPH_INK_MAX];
};
// Also pins LONG at four bytes and the ink maximum at 12: 2048 + 24 + 12288 bytes.
static_assert(sizeof(Work) == 14360, "work block of 256 doubles, 3 doubles, 256 x 12 values");

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

bool InRange(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }

bool SettingsValid(const HVNMnphSettings& s) {
  // 5625 is 75 squared, so the circle point must lie in the disc of radius 75. highlight_point may
  // only be 0 or 1.
  return InRange(s.circle_x, -75, 75) && InRange(s.circle_y, -75, 75) &&
         s.circle_x * s.circle_x + s.circle_y * s.circle_y <= 5625 && s.mono_gamma >= 0 &&
         InRange(s.mono_brightness, -25, 25) && InRange(s.mono_contrast, -25, 25) &&
         InRange(s.shadow_tonality, -25, 25) && InRange(s.highlight_tonality, -25, 25) &&
         InRange(s.max_od, -50, 0) && InRange(s.highlight_point, 0, 1);
}

void Brightness(double* c, LONG b) {
  for (int i = 0; i < kLevels; ++i) {
    const double u = c[i];
    double v;
    if (b > 0) {
      const double p = u <= 0.502 ? u * (u * (u * -1.5101 + 0.3422) + 1.9059)
                                  : u * (u * (u * 1.3267 - 3.7487) + 3.6008) - 0.1787;
      // Blends toward the cubic by b/25, so b = 25 uses the cubic fully. Example: u = 0.5 gives p
      // = 0.8497. For negative b the division by -25 keeps the weight positive.
      v = u + b * (p - u) / 25;
    } else {
      const double q = u <= 0.502 ? u * (u * (u * 1.5101 - 0.3422) + 0.0941)
                                  : u * (u * (u * -1.3267 + 3.7487) - 1.6008) + 0.1787;
      v = u + b * (q - u) / -25;
    }
    c[i] = Clamp01(v);
  }
}

void Contrast(double* c, LONG k) {
  for (int i = 0; i < kLevels; ++i) {
    const double w = c[i];
    if (k > 0) {
      double s;
      if (w <= 0.5) {
        s = w * (w * (w * 2.9941 + 0.3343) + 0.0833);
      } else {
        const double x = 1 - w;
        s = 0.9167 + 0.0833 * w - 2.9941 * x * x * x - 0.3343 * x * x;
      }
      c[i] = w + k * (s - w) / 25;
    } else {
      // A flattening line toward the middle. The asin blend is 0 at w = 0.2 and 0.8, and reaches
      // full weight at the ends, which forces 0 and 1 there.
      const double l = w < 0.000001 ? 0.0 : (w > 0.999999 ? 1.0 : 0.5 * w + 0.251);
      double f = w + k * (l - w) / -25;
      // Blend the flattened curve back to 0 and 1 near the ends.
      if (w > 0.000001 && w < 0.2) {
        const double a = 2 * std::asin(1 - 5 * w) / std::numbers::pi;
        f = (1 - a * a) * f;
      } else if (w > 0.8 && w < 0.999999) {
        const double a = 2 * std::asin(5 * w - 4) / std::numbers::pi;
        f = a * a + (1 - a * a) * f;
      }
      c[i] = Clamp01(f);
    }
  }
}

void Shadow(double* c, LONG s) {
  const double t = 60.0 / 255.0;
  int n = 0;
  while (n < kLevels && c[n] < t) ++n;
  for (int i = 0; i < n; ++i) {
    const double f = c[i] / t;
    double g;
    if (s > 0) {
      g = f + s * (f * (f * (0.9631 * f - 1.8606) + 1.8977) - f) / 25;
    } else {
      g = f + s * (f * (f * (-0.9551 * f + 1.8544) + 0.1006) - f) / -25;
    }
    c[i] = g > 1 ? t : (g < 0 ? 0.0 : g * t);
  }
}

void Highlight(double* c, LONG h) {
  const double t = 192.0 / 255.0;
  const double w = 63.0 / 255.0;
  int start = 0;
  while (start < kLevels - 1 && !(c[start] > t)) ++start;
  if (start == kLevels - 1) return;
  for (int i = start; i < kLevels; ++i) {
    const double x = (c[i] - t) / w;
    double y;
    if (h > 0) {
      const double p = x <= 0.6349 ? x * (x * (-1.0175 * x + 0.9372) + 1.1909)
                                   : x * (x * (4.3528 * x - 11.956) + 11.02) - 2.4163;
      y = x + h * (p - x) / 25;
    } else {
      const double q = x <= 0.6349 ? x * (x * (0.9806 * x - 0.8906) + 0.8059)
                                   : x * (x * (-6.2314 * x + 16.601) - 12.807) + 3.4372;
      y = x + h * (q - x) / -25;
    }
    c[i] = y > 1 ? 1.0 : (y < 0 ? t : y * w + t);
  }
}

void MaxOd(double* c, LONG m) {
  for (int i = 0; i < kLevels; ++i) {
    const double x = c[i];
    // m runs from -50 to 0. m = -50 applies the cubic fully: x = 0.5 becomes 0.8103.
    c[i] = Clamp01(x + m * (x * (x * (-0.0824 * x + 0.3291) + 0.0303) + 0.7232 - x) / -50);
  }
}

// Rows resampled at 255 x curve: new row r lies between rows lo and lo + 1.
void Resample(HVNESCP2LutMNPHTable* t, Work* w) {
  const LONG inks = t->inkNum;
  for (int r = 0; r < kLevels; ++r) {
    double m = 255 * w->curve[r];
    m = m < 0 ? 0 : (m > 255 ? 255 : m);
    // Example: a curve value of 0.5 gives m = 127.5, lo 127, hi 128, and a value halfway between
    // them, truncated.
    const int lo = static_cast<int>(m);
    const int hi = lo + 1 > 255 ? 255 : lo + 1;
    const DWORD* vlo = t->values + static_cast<std::size_t>(lo) * inks;
    const DWORD* vhi = t->values + static_cast<std::size_t>(hi) * inks;
    for (LONG k = 0; k < inks; ++k) {
      if (lo == hi) {
        w->rows[r][k] = static_cast<LONG>(vlo[k]);
      } else {
        const double diff = static_cast<double>(static_cast<LONG>(vhi[k]) - static_cast<LONG>(vlo[k]));
        w->rows[r][k] = static_cast<LONG>(std::trunc(diff * (m - lo) + vlo[k]));
      }
    }
  }
  // Results go through the work rows because later rows still read source rows that earlier rows
  // would otherwise have overwritten.
  for (int r = 0; r < kLevels; ++r) {
    for (LONG k = 0; k < inks; ++k) t->values[static_cast<std::size_t>(r) * inks + k] = static_cast<DWORD>(w->rows[r][k]);
  }
}

// Rate of projection p on a sorted tone-control pair. A zero-width interval
// (two positions at one value) answers the rate of its lower point.
double RateAt(double p, const LONG* pos, const LONG* rate) {
  int i = 0;
  while (i < 4 && !(p <= pos[i + 1])) ++i;
  if (pos[i + 1] == pos[i]) return rate[i];
  return rate[i] + (rate[i + 1] - rate[i]) * (p - pos[i]) / (pos[i + 1] - pos[i]);
}

// The colour-tone inks: codes 1, 2 and 3 present, 4 and 5 both or neither.
bool ToneInksValid(const HVNESCP2LutMNPHTable& t) {
  const LONG* p = t.colorPos;
  auto present = [&](int k) { return p[k] >= 0 && p[k] < t.inkNum; };
  auto absent = [&](int k) { return p[k] < 0; };
  if (!present(HVN_MNPH_C1) || !present(HVN_MNPH_C2) || !present(HVN_MNPH_C3)) return false;
  return (present(HVN_MNPH_C4) && present(HVN_MNPH_C5)) ||
         (absent(HVN_MNPH_C4) && absent(HVN_MNPH_C5));
}

// Multiplies the colour-tone inks of every row: codes 1 and 4 by fa, 2 and 5
// by fb, 3 by fc, truncating. True when a value changed.
bool ScaleToneInks(HVNESCP2LutMNPHTable* t, double fa, double fb, double fc) {
  const double factor[5] = {fa, fa, fb, fb, fc};  // codes 1, 4, 2, 5, 3
  bool changed = false;
  for (LONG r = 0; r < t->gridNum; ++r) {
    DWORD* row = t->values + static_cast<std::size_t>(r) * t->inkNum;
    for (int k = 0; k < 5; ++k) {
      if (t->colorPos[k] < 0) continue;
      DWORD& v = row[t->colorPos[k]];
      // The result is truncated, so factors at or above 1 can only keep or raise a value, and
      // smaller factors lower it.
      const DWORD nv = static_cast<DWORD>(std::trunc(v * factor[k]));
      changed |= nv != v;
      v = nv;
    }
  }
  return changed;
}

bool ColorTone(HVNESCP2LutMNPHTable* t, const HVNMnphSettings& s, Work* w) {
  const double x = s.circle_x;
  const double y = s.circle_y;
  const double sqrt3 = std::sqrt(3.0);
  auto clamp75 = [](double v) { return v < -75 ? -75.0 : (v > 75 ? 75.0 : v); };
  // Each projection is clamped to -75..75. Example: (0, 75) gives -37.5, -37.5 and 75.
  w->projection[0] = clamp75(std::fabs(sqrt3 * x + y - 150) / 2 - 75);
  w->projection[1] = clamp75(std::fabs(sqrt3 * x - y + 150) / 2 - 75);
  w->projection[2] = clamp75(std::fabs(y + 75) - 75);
  double unit;
  // A unit of 1 reads rates in percent and 2 reads them in per mille; any other unit is refused.
  if (t->rateUnit == 1) {
    unit = 0.01;
  } else if (t->rateUnit == 2) {
    unit = 0.001;
  } else {
    return false;
  }
  double f[3];
  for (int k = 0; k < 3; ++k) {
    // The sort rewrites the table's own tone and rate pairs in place.
    mnph_sort(t->tone[k], t->rate[k]);
    f[k] = 1 + unit * RateAt(w->projection[k], t->tone[k], t->rate[k]);
    if (f[k] < 0) return false;
  }
  if (!ToneInksValid(*t)) return false;
  ScaleToneInks(t, f[0], f[1], f[2]);
  return true;
}

bool InkLimit(HVNESCP2LutMNPHTable* t) {
  if (!ToneInksValid(*t)) return false;
  // Example: a total ink duty of 204 with maxValue 1000 gives a limit of 800.
  const LONG limit = static_cast<LONG>(std::trunc(t->totalInkDuty / 255.0 * t->maxValue));
  const LONG* p = t->colorPos;
  for (int pass = 0; pass < kMaxLimitPasses; ++pass) {
    // The fullest row (the first of equals).
    std::int64_t best = -1;
    const DWORD* row = nullptr;
    for (LONG r = 0; r < t->gridNum; ++r) {
      const DWORD* v = t->values + static_cast<std::size_t>(r) * t->inkNum;
      std::int64_t sum = 0;
      for (LONG k = 0; k < t->inkNum; ++k) sum += v[k];
      if (sum > best) best = sum, row = v;
    }
    if (row == nullptr || best <= limit) return true;
    const double e = static_cast<double>(best - limit);
    // The excess is split 3/7, 3/7 and 1/7 over the three tone groups. Example: an excess of 70
    // takes 30, 30 and 10 from the fullest row. The resulting factors scale every row.
    const double u = e * 3 / 7;
    const double a1 = row[p[HVN_MNPH_C4] >= 0 ? p[HVN_MNPH_C4] : p[HVN_MNPH_C1]];
    const double a2 = row[p[HVN_MNPH_C5] >= 0 ? p[HVN_MNPH_C5] : p[HVN_MNPH_C2]];
    const double a3 = row[p[HVN_MNPH_C3]];
    double f1 = 1 - u / a1;
    double f2 = 1 - u / a2;
    double f3 = 1 - (e / 7) / a3;
    f1 = f1 < 0 ? 0 : f1;
    f2 = f2 < 0 ? 0 : f2;
    f3 = f3 < 0 ? 0 : f3;
    // A pass that changes no value ends with success, even if the fullest row is still above the
    // limit.
    if (!ScaleToneInks(t, f1, f2, f3)) return true;
  }
  return false;
}

}  // namespace

void mnph_sort(LONG* positions, LONG* rates) {
  // Bubble sort of six positions that carries the rates along with them. The strict comparison
  // keeps equal positions in their order.
  for (int pass = 0; pass < 5; ++pass) {
    for (int i = 0; i < 5 - pass; ++i) {
      if (positions[i] > positions[i + 1]) {
        const LONG p = positions[i];
        positions[i] = positions[i + 1];
        positions[i + 1] = p;
        const LONG r = rates[i];
        rates[i] = rates[i + 1];
        rates[i + 1] = r;
      }
    }
  }
}

LONG HVNAdjustColorMNPH(HVNESCP2LutMNPHTable* table, const HVNMnphSettings* settings,
                        HVNMemMgr* mgr) {
  if (table == nullptr || settings == nullptr || !SettingsValid(*settings)) return 1;
  // The resampling reads rows 0..255.
  if (table->values == nullptr || table->gridNum < kLevels || table->inkNum < 1 ||
      table->inkNum > HVN_MNPH_INK_MAX || table->gamma <= 0) {
    return 1;
  }
  auto* w = static_cast<Work*>(HVNAllocMem(mgr, sizeof(Work)));
  if (w == nullptr) return 1;
  const HVNMnphSettings& s = *settings;
  double* c = w->curve;
  // The steps reshape this identity curve in turn, each acting on the previous result, so their
  // order matters.
  for (int i = 0; i < kLevels; ++i) c[i] = i / 255.0;
  bool curveActive = false;
  if (s.mono_brightness != 0) Brightness(c, s.mono_brightness), curveActive = true;
  if (s.mono_contrast != 0) Contrast(c, s.mono_contrast), curveActive = true;
  if (s.shadow_tonality != 0) Shadow(c, s.shadow_tonality), curveActive = true;
  if (s.highlight_tonality != 0) Highlight(c, s.highlight_tonality), curveActive = true;
  if (s.max_od < 0) MaxOd(c, s.max_od), curveActive = true;
  if (s.highlight_point == 1) {
    // Example: 255 x 0.9608 = 245, so the top level reads row 245.
    for (int i = 0; i < kLevels; ++i) c[i] *= 0.9608;
    curveActive = true;
  }
  if (s.mono_gamma != table->gamma) {
    for (int i = 0; i < kLevels; ++i) {
      if (c[i] > 0.000001) {
        // Raises the value to mono_gamma / gamma. Level 0 stays 0 because its logarithm is
        // undefined.
        const double v = std::exp(std::log(c[i]) * s.mono_gamma / table->gamma);
        c[i] = v > 1 ? 1.0 : v;
      }
    }
    curveActive = true;
  }
  // The table is rewritten only when some step changed the curve.
  if (curveActive) Resample(table, w);
  bool ok = true;
  if (s.circle_x != 0 || s.circle_y != 0) ok = ColorTone(table, s, w);
  // The ink limit runs whether or not a colour tone was applied.
  if (ok) ok = InkLimit(table);
  if (HVNFreeMem(mgr, w) != 0) return 1;
  return ok ? 0 : 1;
}
