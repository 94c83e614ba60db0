// Reference model of the 4D colour conversion kernels: plain per-pixel code,
// one step after the other, with no packing, lanes or unrolling. Every mean is
// taken ink by ink; the kernels' lane pairs give the same bytes because no
// 16-bit field of a lane pair overflows. Speed does not matter here; being
// obviously right does.
#include "engine/ref4d/ref4d_model.h"

#include <cstdlib>
#include <stdexcept>

namespace ref4d {

// Convert picks the walk from these predicates: the expand kinds, then the reduce kinds, and every
// other kind goes to the normal walk. One kind can pass several tests, such as
// UserUnderWhitePdNormal, which is a user, under-white and Pd kind at once.
bool IsExpandKind(Kind k) {
  return k == Kind::ExpandH2NxV2 || k == Kind::UnderWhiteExpandH2NxV2 ||
         k == Kind::PdExpandH2NxV2 || k == Kind::UnderWhitePdExpandH2NxV2;
}
bool IsReduceKind(Kind k) { return k == Kind::ReduceH || k == Kind::PdReduceH; }
bool IsUserKind(Kind k) {
  return k == Kind::UserNormal || k == Kind::UserUnderWhiteNormal || k == Kind::UserPdNormal ||
         k == Kind::UserUnderWhitePdNormal;
}
bool IsUnderWhiteKind(Kind k) {
  return k == Kind::UnderWhiteNormal || k == Kind::UnderWhiteExpandH2NxV2 ||
         k == Kind::UserUnderWhiteNormal || k == Kind::UnderWhitePdNormal ||
         k == Kind::UnderWhitePdExpandH2NxV2 || k == Kind::UserUnderWhitePdNormal;
}
bool IsPdKind(Kind k) {
  return k == Kind::PdNormal || k == Kind::PdExpandH2NxV2 || k == Kind::PdReduceH ||
         k == Kind::UserPdNormal || k == Kind::UnderWhitePdNormal ||
         k == Kind::UnderWhitePdExpandH2NxV2 || k == Kind::UserUnderWhitePdNormal;
}

// The table is indexed by the enum's underlying value, so its order must follow the Kind
// enumerators and k must be below kKindCount.
const char* KindName(Kind k) {
  static const char* const kNames[kKindCount] = {
      "Normal",           "ExpandH2NxV2",           "ReduceH",
      "UserNormal",       "UnderWhiteNormal",       "UnderWhiteExpandH2NxV2",
      "UserUnderWhiteNormal", "PdNormal",           "PdExpandH2NxV2",
      "PdReduceH",        "UserPdNormal",           "UnderWhitePdNormal",
      "UnderWhitePdExpandH2NxV2", "UserUnderWhitePdNormal"};
  return kNames[static_cast<int>(k)];
}

namespace {

// Ink values of one output pixel, N of them used.
using Values = std::array<int, kMaxInks>;

// ---------------------------------------------------------------------------
// Random state and thresholds
// ---------------------------------------------------------------------------
struct Random {
  // Linear congruential state; Step advances it once per block, and every bias accessor reads the
  // current value, so repeated reads between steps give the same bits.
  uint32_t x;
  // Always even, 0..254, because the mask 0xFE drops bit 24. Seeding it from the seed's top bits
  // gives a complement drawn before any fresh draw a defined value.
  uint32_t remembered;

  explicit Random(uint32_t seed) : x(seed), remembered((seed >> 24) & 0xFEu) {}

  // A fresh threshold (bits 25..31) is drawn and remembered unless the block
  // takes the complement of the remembered one.
  int Threshold(bool complement) {
    // Example: if x >> 24 is 0xB7, the fresh threshold is 0xB6 = 182, and a later complement
    // returns 182 ^ 128 = 54.
    if (!complement) {
      remembered = (x >> 24) & 0xFEu;
      return static_cast<int>(remembered);
    }
    return static_cast<int>(remembered ^ 0x80u);
  }
  int MeanBias() const { return static_cast<int>((x >> 23) & 3u); }      // flat channel means
  int FourCellBias() const { return static_cast<int>((x >> 21) & 3u); }  // four-cell mean
  int DetailBit() const { return static_cast<int>((x >> 22) & 1u); }     // two-cell mean
  int RunBit() const { return static_cast<int>((x >> 20) & 1u); }        // running mean
  // Unsigned arithmetic wraps, so the state is taken mod 2^32.
  void Step() { x = x * 69069u + 62003u; }
};

struct Pixel {
  Px4 c;
  // Zero unless the input has an intent line, so a missing intent plane reads as class 0 with no
  // user bit.
  uint8_t intent = 0;
};

Pixel Read(const Input& in, int line, int p) {
  Pixel px;
  // at() throws std::out_of_range when p runs past the line, which also bounds the pix + 1 reads
  // of the two-column blocks.
  px.c = in.line[line].at(static_cast<size_t>(p));
  px.intent = in.intent[line].empty() ? 0 : in.intent[line].at(static_cast<size_t>(p));
  return px;
}

// Only a low-bit pair of 1 selects class 1. For example, intent 5 gives class 1, while intents 2,
// 3 and 7 give class 0.
int ClassOf(uint8_t intent) { return (intent & 3) == 1 ? 1 : 0; }
// The same bit 2 also blocks under-white clearing in Clear, through its 0x14 mask.
bool UserBit(uint8_t intent) { return (intent & 4) != 0; }

bool ChannelsFarApart(const Px4& a, const Px4& b) {
  for (int k = 0; k < 4; ++k) {
    // A difference of exactly 25 on every channel still counts as close.
    if (std::abs(a.c[k] - b.c[k]) > 25) return true;
  }
  return false;
}

bool AllZero(const int m[4]) { return m[0] == 0 && m[1] == 0 && m[2] == 0 && m[3] == 0; }

// The cell of class `cls` at the grid indices (P[level_k] + offset) >> 8, P
// being class 0's grid position table.
const Cell& LookUp(const LutClass* const lut[2], int cls, const int level[4], int offset) {
  // Grid positions always come from class 0's table, even when the cell is taken from class 1.
  // Example: a gridPos of 1000 with offset 128 gives 1128 >> 8 = 4. An index outside
  // 0..kGridPoints-1 throws instead of wrapping.
  int g[4];
  for (int k = 0; k < 4; ++k) {
    g[k] = (lut[0]->gridPos.at(static_cast<size_t>(level[k])) + offset) >> 8;
    if (g[k] < 0 || g[k] >= kGridPoints) throw std::logic_error("grid index outside the grid");
  }
  return lut[cls]->cells.at(static_cast<size_t>(CellIndex(g[0], g[1], g[2], g[3])));
}

void Levels(const Px4& p, int level[4]) {
  // Channel values are used directly as gridPos indices, so each must lie within that table.
  for (int k = 0; k < 4; ++k) level[k] = p.c[k];
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

// Detail pixel: the user cell of its channel-3 level when the kind reads the
// user table and the pixel carries the user bit; else the two cells at h and
// h + 128 of its own class, averaged with the detail bit.
Values DetailValues(const LutClass* const lut[2], const Call& call, const Pixel& p, int e,
                    int r) {
  Values v{};
  if (IsUserKind(call.kind) && UserBit(p.intent)) {
    // Only channel 3 selects the user cell. The other channels, the class and the threshold play
    // no part on this path.
    const Cell& u = (*call.user)[p.c.c[3]];
    for (int k = 0; k < call.inks; ++k) v[k] = u[k];
    return v;
  }
  int level[4];
  Levels(p.c, level);
  // h is 0..127 since e is at most 254. Example: e = 182 gives h = 91, so the cells at offsets 91
  // and 219 are averaged, and r = 1 rounds odd sums up.
  const int h = e >> 1;
  const int cls = ClassOf(p.intent);
  const Cell& a = LookUp(lut, cls, level, h);
  const Cell& b = LookUp(lut, cls, level, h + 128);
  for (int k = 0; k < call.inks; ++k) v[k] = (a[k] + b[k] + r) >> 1;
  return v;
}

// Four cells at offsets base, base + 64, base + 128, base + 192 from the
// levels' grid positions, summed ink by ink.
Values FourCellSum(const LutClass* const lut[2], int n, int cls, const int level[4], int base) {
  Values s{};
  for (int j = 0; j < 4; ++j) {
    // With base = e >> 2 (0..63), the four offsets spread over 0..255 in steps of 64; e = 182
    // gives 45, 109, 173 and 237.
    const Cell& c = LookUp(lut, cls, level, base + 64 * j);
    for (int k = 0; k < n; ++k) s[k] += c[k];
  }
  return s;
}

// Flat lookup: the four cells at q = e >> 2 and their mean with the bias.
Values FlatValues(const LutClass* const lut[2], int n, int cls, const int level[4], int e,
                  int bias) {
  Values s = FourCellSum(lut, n, cls, level, e >> 2);
  // Example: a sum of 400 with bias 3 gives 403 >> 2 = 100, so the bias acts as a dither on the
  // rounding.
  for (int k = 0; k < n; ++k) s[k] = (s[k] + bias) >> 2;
  return s;
}

// ---------------------------------------------------------------------------
// Running mean of flat blocks
// ---------------------------------------------------------------------------
struct Running {
  bool prevFlat = false;
  // Placeholder values only; prevFlat starts false, so Continues is false until the first
  // Remember.
  int prev[4] = {-9, -9, -9, -9};
  int prevClass = -1;
  Values stored{};

  bool Continues(const int level[4], int cls) const {
    // The tolerance is 8 on channels 0, 1 and 3 but 20 on channel 2, and the class must also
    // match.
    return prevFlat && cls == prevClass && std::abs(level[0] - prev[0]) <= 8 &&
           std::abs(level[1] - prev[1]) <= 8 && std::abs(level[3] - prev[3]) <= 8 &&
           std::abs(level[2] - prev[2]) <= 20;
  }
  // Averages with the stored values when the run continues; the result is
  // stored either way.
  void Apply(Values& v, int n, bool continues, int bit) {
    if (continues) {
      // Example: stored 100, new 103 and bit 1 give 204 >> 1 = 102. Storing the averaged value
      // makes each later block average against the chain, not against its own raw lookup.
      for (int k = 0; k < n; ++k) v[k] = (stored[k] + v[k] + bit) >> 1;
    }
    stored = v;
  }
  void Remember(const int level[4], int cls) {
    prevFlat = true;
    for (int k = 0; k < 4; ++k) prev[k] = level[k];
    prevClass = cls;
  }
  void Break() {
    // prev keeps its old levels, but with prevClass at -1 neither Continues nor the pattern-dither
    // equal test can match, since classes are 0 or 1.
    prevFlat = false;
    prevClass = -1;
  }
};

// ---------------------------------------------------------------------------
// Pattern-dither step
// ---------------------------------------------------------------------------
struct PatternDither {
  uint32_t upper[2][2] = {};  // [class][0: ink 0, 1: ink 2]
  // It shrinks by >> 2 at each recomputation, 64, 16, 4, 1, then 0, and stays 0 for the rest of
  // the call.
  int offset = 64;
  int held0 = 0;
  int held2 = 0;
  bool valid = false;

  explicit PatternDither(const LutClass* const lut[2]) {
    for (int c = 0; c < 2; ++c) {
      upper[c][0] = lut[c]->pdUpper[0];
      upper[c][1] = lut[c]->pdUpper[2];
    }
  }

  // v: the block's values about to be written; b: the block's channel values
  // (whose grid positions a recomputation uses); ref, refClass: what an equal
  // block matches.
  void Apply(Values& v, const LutClass* const lut[2], int n, int cls, const int b[4],
             const int ref[4], int refClass) {
    // An ink qualifies only when it is nonzero and at most its class's upper bound; ink 1 and inks
    // 3 and up are never touched.
    const bool q0 = v[0] != 0 && static_cast<uint32_t>(v[0]) <= upper[cls][0];
    const bool q2 = v[2] != 0 && static_cast<uint32_t>(v[2]) <= upper[cls][1];
    if (!q0 && !q2) {
      // A block with no qualifying ink ends the match, so the next qualifying block recomputes.
      valid = false;
      return;
    }
    // A match reuses held0 and held2 unchanged, so runs of equal blocks keep the same values;
    // valid must already be set by an earlier recomputation.
    const bool equal = valid && cls == refClass && b[0] == ref[0] && b[1] == ref[1] &&
                       b[2] == ref[2] && b[3] == ref[3];
    if (!equal) {
      offset >>= 2;
      const Values s = FourCellSum(lut, n, cls, b, offset);
      // The four-cell mean is taken without a bias. With fewer than three inks, s[2] stays zero
      // from its initialiser, but v[2] is then zero too, so q2 is false.
      held0 = s[0] >> 2;
      held2 = s[2] >> 2;
      valid = true;
    }
    if (q0) v[0] = held0;
    if (q2) v[2] = held2;
  }
};

// ---------------------------------------------------------------------------
// Under-white clearing
// ---------------------------------------------------------------------------
void Clear(Values& v, const Call& call, const int level[4], uint8_t intent) {
  // -1 turns clearing off; any other value outside 0..inks-1 throws.
  if (!IsUnderWhiteKind(call.kind) || call.clearPos == -1) return;
  if (call.clearPos < 0 || call.clearPos >= call.inks) {
    throw std::logic_error("clear ink position outside the inks");
  }
  // All four levels must be zero and intent bits 2 and 4 (mask 0x14) both clear; only the ink at
  // clearPos is zeroed.
  if (AllZero(level) && (intent & 0x14) == 0) v[call.clearPos] = 0;
}

// The written range that the set-up records, output positions start to end - 1.
void SetArea(Output& out, int start, int end) {
  out.areaSet = true;
  out.areaStart = start;
  out.areaEnd = end;
}

void PutValues(Output& out, int n, int line, int i, const Values& v) {
  // The cast keeps the low 8 bits of each value.
  for (int k = 0; k < n; ++k) out.Ink(k, line, i) = static_cast<uint8_t>(v[k]);
}

// ---------------------------------------------------------------------------
// Normal walk: Normal, UserNormal, UnderWhiteNormal, UserUnderWhiteNormal,
// PdNormal, UserPdNormal, UnderWhitePdNormal, UserUnderWhitePdNormal
// ---------------------------------------------------------------------------
Advance NormalWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int mode = call.mode;
  const int n = call.inks;
  const bool user = IsUserKind(call.kind);
  const bool pd = IsPdKind(call.kind);

  // Output columns are mode times the input pixel range; each block fills columns i and i + 1 on
  // both lines.
  SetArea(out, mode * call.start, mode * call.end);

  Random rnd(call.seed);
  Running run;
  PatternDither pat(lut);
  int pix = call.start;  // where the channel and intent pointers stand
  // countdown decides when pix moves on. mode 1: two pixels per block, pix += 2. mode 2: one pixel
  // per block. mode 4: one pixel fills two blocks, since the first pass leaves countdown at 2 with
  // no advance.
  int countdown = mode;
  const int unit = (mode == 1) ? 2 : 1;

  for (int i = mode * call.start; i < mode * call.end; i += 2) {
    // Blocks whose i has bit 1 set take the complement of the previous block's threshold instead
    // of drawing.
    const int e = rnd.Threshold((i & 2) != 0);

    // The last block of an odd span also uses one column, so it never reads past the end pixel.
    const bool oneColumn = countdown > 1 || i == mode * call.end - 1;
    const Pixel a = Read(in, 0, pix);
    const Pixel c = Read(in, 1, pix);
    const Pixel b = oneColumn ? a : Read(in, 0, pix + 1);
    const Pixel d = oneColumn ? c : Read(in, 1, pix + 1);

    bool detail;
    if (oneColumn) {
      // A one-column block compares only its two lines; in two columns, c and d are not compared
      // directly.
      detail = ChannelsFarApart(a.c, c.c) || ClassOf(a.intent) != ClassOf(c.intent);
    } else {
      detail = ChannelsFarApart(a.c, d.c) || ChannelsFarApart(b.c, a.c) ||
               ChannelsFarApart(b.c, c.c);
      const int ca = ClassOf(a.intent);
      if (ClassOf(b.intent) != ca || ClassOf(c.intent) != ca || ClassOf(d.intent) != ca) {
        detail = true;
      }
    }
    if (user && (UserBit(a.intent) || UserBit(b.intent) || UserBit(c.intent) ||
                 UserBit(d.intent))) {
      detail = true;
    }

    // The advance comes after the reads, so this block used the pix from before it.
    countdown -= 2;
    if (countdown <= 0) {
      pix += unit;
      countdown += mode * unit;
    }

    if (detail) {
      // One rounding bit is shared by all four pixels, and each pixel keeps its own cells, class
      // and clearing.
      const int r = rnd.DetailBit();
      const Pixel* px[4] = {&a, &b, &c, &d};
      Values v[4];
      for (int p = 0; p < 4; ++p) {
        v[p] = DetailValues(lut, call, *px[p], e, r);
        int level[4];
        Levels(px[p]->c, level);
        Clear(v[p], call, level, px[p]->intent);
      }
      PutValues(out, n, 0, i, v[0]);
      PutValues(out, n, 0, i + 1, v[1]);
      PutValues(out, n, 1, i, v[2]);
      PutValues(out, n, 1, i + 1, v[3]);
      // A detail block ends both the flat run and any pattern-dither match.
      run.Break();
      pat.valid = false;
    } else {
      const int cls = ClassOf(a.intent);
      int top[4];
      Levels(a.c, top);
      // Continuation is judged on the top-left pixel's levels, not on the means that feed the
      // lookup.
      const bool continues = run.Continues(top, cls);
      int m[4];
      for (int k = 0; k < 4; ++k) {
        // MeanBias (0..3) is the same for all four channels. Example: 10 + 11 + 12 + 13 + 3 = 49,
        // and 49 >> 2 = 12.
        m[k] = (a.c.c[k] + b.c.c[k] + c.c.c[k] + d.c.c[k] + rnd.MeanBias()) >> 2;
      }
      Values v = FlatValues(lut, n, cls, m, e, rnd.FourCellBias());
      run.Apply(v, n, continues, rnd.RunBit());
      // Remember has not run yet, so run.prev and prevClass still describe the previous flat
      // block's top-left pixel.
      if (pd) pat.Apply(v, lut, n, cls, m, run.prev, run.prevClass);
      Clear(v, call, m, a.intent);
      PutValues(out, n, 0, i, v);
      PutValues(out, n, 0, i + 1, v);
      PutValues(out, n, 1, i, v);
      PutValues(out, n, 1, i + 1, v);
      run.Remember(top, cls);
    }

    if (out.hasIntent) {
      out.Intent(0, i) = a.intent;
      out.Intent(0, i + 1) = b.intent;
      out.Intent(1, i) = c.intent;
      out.Intent(1, i + 1) = d.intent;
    }
    rnd.Step();
  }

  Advance adv;
  // Both lines end at the same pixel, since every block reads the same column range on both lines.
  adv.channel[0] = adv.channel[1] = pix;
  adv.intent[0] = adv.intent[1] = pix;
  return adv;
}

// ---------------------------------------------------------------------------
// ExpandH2NxV2 walk: ExpandH2NxV2, UnderWhiteExpandH2NxV2, PdExpandH2NxV2,
// UnderWhitePdExpandH2NxV2. Only line 0 is read, written and advanced.
// ---------------------------------------------------------------------------
Advance ExpandWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int mode = call.mode;
  const int n = call.inks;
  const bool pd = IsPdKind(call.kind);

  SetArea(out, mode * call.start, mode * call.end);

  Random rnd(call.seed);
  Running run;
  PatternDither pat(lut);
  int pix = call.start;

  for (int p = call.start; p < call.end; ++p) {
    Pixel px;
    // For an even mode, one input pixel fills mode positions in mode / 2 steps; px is always read
    // at j == 0, before it is used.
    for (int j = 0; j < mode; j += 2) {
      const int i = mode * p + j;
      const int e = rnd.Threshold((i & 2) != 0);
      if (j == 0) {
        px = Read(in, 0, pix);
        ++pix;
      }
      const int cls = ClassOf(px.intent);
      int level[4];
      Levels(px.c, level);
      // After a pixel's first step, the levels repeat exactly, so later steps of that pixel
      // continue the run and average with the stored values.
      const bool continues = run.Continues(level, cls);
      Values v = FlatValues(lut, n, cls, level, e, rnd.FourCellBias());
      run.Apply(v, n, continues, rnd.RunBit());
      if (pd) pat.Apply(v, lut, n, cls, level, run.prev, run.prevClass);
      Clear(v, call, level, px.intent);
      PutValues(out, n, 0, i, v);
      PutValues(out, n, 0, i + 1, v);
      if (out.hasIntent) {
        out.Intent(0, i) = px.intent;
        out.Intent(0, i + 1) = px.intent;
      }
      run.Remember(level, cls);
      rnd.Step();
    }
  }

  Advance adv;
  adv.channel[0] = pix;
  adv.intent[0] = pix;
  return adv;
}

// ---------------------------------------------------------------------------
// ReduceH walk: ReduceH, PdReduceH. One output position per two input pixels.
// ---------------------------------------------------------------------------
Advance ReduceWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int n = call.inks;
  const bool pd = IsPdKind(call.kind);

  // mode holds a ratio here: the high 16 bits are the denominator, the low 16 the numerator. A
  // zero denominator returns a default Advance without setting the area or writing.
  const int den = call.mode >> 16;
  if (den == 0) return Advance{};
  const int num = call.mode & 0xFFFF;
  // Integer division. Example: start 10, end 30, num 1, den 2 give outputs 5..14, reading pixels
  // 10 through 29 two at a time.
  const int first = call.start * num / den;
  const int last = call.end * num / den;
  SetArea(out, first, last);

  Random rnd(call.seed);
  PatternDither pat(lut);
  // The reducing kernel's own reference for the equal-block test: the
  // previous flat block's channel means and class.
  int ref[4] = {-9, -9, -9, -9};
  int refClass = -1;
  int pix = call.start;

  for (int j = first; j < last; ++j) {
    // Positions step by one here, so the complement is chosen on odd j.
    const int e = rnd.Threshold((j & 1) != 0);
    const Pixel a = Read(in, 0, pix);
    const Pixel b = Read(in, 0, pix + 1);
    const Pixel c = Read(in, 1, pix);
    const Pixel d = Read(in, 1, pix + 1);

    bool detail = ChannelsFarApart(a.c, d.c) || ChannelsFarApart(b.c, a.c) ||
                  ChannelsFarApart(b.c, c.c);
    const int ca = ClassOf(a.intent);
    if (ClassOf(b.intent) != ca || ClassOf(c.intent) != ca || ClassOf(d.intent) != ca) {
      detail = true;
    }
    pix += 2;

    if (detail) {
      const int r = rnd.DetailBit();
      const Values va = DetailValues(lut, call, a, e, r);
      const Values vb = DetailValues(lut, call, b, e, r);
      const Values vc = DetailValues(lut, call, c, e, r);
      const Values vd = DetailValues(lut, call, d, e, r);
      const LutClass& la = *lut[ClassOf(a.intent)];
      const LutClass& lb = *lut[ClassOf(b.intent)];
      const LutClass& lc = *lut[ClassOf(c.intent)];
      const LutClass& ld = *lut[ClassOf(d.intent)];
      for (int k = 0; k < n; ++k) {
        int top;
        int bottom;
        // Method 0 takes the floor of each pair's mean. Otherwise ref3d::MeanInkDecodeEncode gets
        // both pixels' decode tables and the left pixel's encode table.
        if (call.reductionMethod == 0) {
          top = (va[k] + vb[k]) >> 1;
          bottom = (vc[k] + vd[k]) >> 1;
        } else {
          top = static_cast<int>(ref3d::MeanInkDecodeEncode(
              static_cast<uint32_t>(va[k]), static_cast<uint32_t>(vb[k]), la.decode, lb.decode,
              la.encode));
          bottom = static_cast<int>(ref3d::MeanInkDecodeEncode(
              static_cast<uint32_t>(vc[k]), static_cast<uint32_t>(vd[k]), lc.decode, ld.decode,
              lc.encode));
        }
        out.Ink(k, 0, j) = static_cast<uint8_t>(top);
        out.Ink(k, 1, j) = static_cast<uint8_t>(bottom);
      }
      pat.valid = false;
      // With refClass at -1, the next flat block cannot match the old reference.
      refClass = -1;
    } else {
      const int cls = ca;
      int m[4];
      for (int k = 0; k < 4; ++k) {
        m[k] = (a.c.c[k] + b.c.c[k] + c.c.c[k] + d.c.c[k] + rnd.MeanBias()) >> 2;
      }
      Values v = FlatValues(lut, n, cls, m, e, rnd.FourCellBias());
      // ref still holds the previous flat block's means here, and it is replaced only after the
      // check.
      if (pd) pat.Apply(v, lut, n, cls, m, ref, refClass);
      for (int k = 0; k < 4; ++k) ref[k] = m[k];
      refClass = cls;
      PutValues(out, n, 0, j, v);
      PutValues(out, n, 1, j, v);
    }

    if (out.hasIntent) {
      out.Intent(0, j) = a.intent;
      out.Intent(1, j) = c.intent;
    }
    rnd.Step();
  }

  Advance adv;
  adv.channel[0] = adv.channel[1] = pix;
  adv.intent[0] = adv.intent[1] = pix;
  return adv;
}

}  // namespace

Advance Convert(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  // A user kind reads call.user in DetailValues, so it is checked here before any walk starts.
  if (IsUserKind(call.kind) && call.user == nullptr) {
    throw std::logic_error("user-table kind without a user table");
  }
  if (IsExpandKind(call.kind)) return ExpandWalk(lut, call, in, out);
  if (IsReduceKind(call.kind)) return ReduceWalk(lut, call, in, out);
  return NormalWalk(lut, call, in, out);
}

}  // namespace ref4d
