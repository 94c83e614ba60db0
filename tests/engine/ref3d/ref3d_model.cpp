// Reference model of the 3D colour conversion kernels: plain per-pixel code,
// one step after the other, with no packing, lanes or unrolling. Speed does
// not matter here; being obviously right does.
#include "engine/ref3d/ref3d_model.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace ref3d {

// Every one of the kMaxInks slots gets two line buffers, and those at or past n are emptied.
// Buffers are pre-filled with `fill`, so any byte a walk leaves unwritten keeps that value.
// areaSet is reset so that a walk which returns early (ReduceWalk with a zero denominator) leaves
// no area set.
void Output::Init(int n, int w, bool verticalExpansion, bool withIntent, uint8_t fill) {
  inks = n;
  width = w;
  vexp = verticalExpansion;
  hasIntent = withIntent;
  for (int k = 0; k < kMaxInks; ++k) {
    for (int l = 0; l < 2; ++l) {
      ink[k][l].assign(k < n ? static_cast<size_t>(w) : 0u, fill);
    }
  }
  for (int l = 0; l < 2; ++l) intent[l].assign(withIntent ? static_cast<size_t>(w) : 0u, fill);
  areaSet = false;
  areaStart = areaEnd = 0;
}

uint8_t& Output::Ink(int k, int line, int i) {
  if (k < 0 || k >= inks) throw std::logic_error("model wrote an ink it does not have");
  return ink[k][vexp ? 0 : line].at(static_cast<size_t>(i));
}

// Like Ink: with vexp both lines share buffer 0, and a column past the width throws from at().
uint8_t& Output::Intent(int line, int i) {
  if (!hasIntent) throw std::logic_error("model wrote an absent intent plane");
  return intent[vexp ? 0 : line].at(static_cast<size_t>(i));
}

// Clamping to 65535 keeps i at most 255, so enc[i + 1] stays inside the 257 entries.
uint32_t EncodeDoubleGamma(const std::array<uint32_t, 257>& enc, uint32_t amount) {
  if (amount > 65535u) amount = 65535u;
  const uint32_t i = amount >> 8;
  const uint32_t f = amount & 255u;
  // Linear interpolation between neighbouring entries by f/256, then +16 and >>5 round the 32x
  // scale back to an ink value. Example: amount 0x0180 gives i 1 and f 128. With enc[1] 320 and
  // enc[2] 640 this is 320 + 160 = 480, and (480 + 16) >> 5 = 15.
  return (enc[i] + (((enc[i + 1] - enc[i]) * f) >> 8) + 16u) >> 5;
}

uint32_t MeanInkDecodeEncode(uint32_t x, uint32_t y, const std::array<uint32_t, 256>& decX,
                             const std::array<uint32_t, 256>& decY,
                             const std::array<uint32_t, 257>& enc) {
  // Each ink value is decoded through its own pixel's table, so two pixels of different classes
  // are summed in the linear domain.
  const uint32_t s = decX.at(x) + decY.at(y);
  // Half the sum, rounded, as an amount with 8 fraction bits below the index.
  uint32_t amount = (s * 128u + 64u) >> 8;
  // Same clamp and interpolation as EncodeDoubleGamma, using the single encode table the caller
  // chose.
  if (amount > 65535u) amount = 65535u;
  const uint32_t i = amount >> 8;
  const uint32_t f = amount & 255u;
  return (enc[i] + (((enc[i + 1] - enc[i]) * f) >> 8) + 16u) >> 5;
}

// Mixes a, a/3 and a/9 with fixed multipliers, all wrapping modulo 2^32. Two products use k = a +
// a/3 + 1 and one uses a + 1. t comes from a/3 + a/9 + 1. Example: a = 9 gives q3 3, q9 1 and k
// 13, and t is built from 5.
uint32_t PositionHash(uint32_t a) {
  const uint32_t q3 = a / 3u;
  const uint32_t q9 = a / 9u;
  const uint32_t k = a + q3 + 1u;
  const uint32_t s0 = k * 0xC02BB292u;
  const uint32_t s1 = k * 0x18372D95u;
  const uint32_t s2 = (a + 1u) * 0x3A439ADFu;
  const uint32_t t = (q3 + q9 + 1u) * 0xD8417564u;
  // s1 is shifted left one bit with s2's top bit shifted in, and s0's top bit is ORed into t's low
  // bit before the XOR.
  return ((s1 << 1) | (s2 >> 31)) ^ (t | (s0 >> 31));
}

namespace {

// ---------------------------------------------------------------------------
// Random state and thresholds
// ---------------------------------------------------------------------------
struct Random {
  // Generator state; Step advances it once per output block.
  uint32_t x;
  // Last freshly drawn threshold, kept so the next block can use its complement.
  uint32_t remembered;

  // The top byte with bit 0 cleared, so thresholds are even values from 0 to 254.
  explicit Random(uint32_t seed) : x(seed), remembered((seed >> 24) & 0xFEu) {}

  // A fresh threshold is drawn and remembered unless the block asks for the
  // complement of the remembered one.
  int Threshold(bool complement) {
    if (!complement) {
      remembered = (x >> 24) & 0xFEu;
      return static_cast<int>(remembered);
    }
    // Flipping bit 7 gives the complement, e.g. 64 becomes 192.
    return static_cast<int>(remembered ^ 0x80u);
  }
  // Q is 0 to 3 and is added before a >>2 average. T1 and T2 are single bits that round a >>1
  // halving.
  int Q() const { return static_cast<int>((x >> 23) & 3u); }
  int T1() const { return static_cast<int>((x >> 22) & 1u); }
  int T2() const { return static_cast<int>((x >> 20) & 1u); }
  // Linear congruential step modulo 2^32. It runs after a block has read Threshold, Q, T1 and T2,
  // so they all see the same x.
  void Step() { x = x * 69069u + 62003u; }
};

struct Pixel {
  Rgb c;
  uint8_t intent = 0;
};

Pixel Read(const Input& in, int line, int p) {
  Pixel px;
  // at() throws if p is past the end of the line. An empty intent vector reads as intent 0.
  px.c = in.line[line].at(static_cast<size_t>(p));
  px.intent = in.intent[line].empty() ? 0 : in.intent[line].at(static_cast<size_t>(p));
  return px;
}

// Only low bits equal to 1 select class 1; 0, 2 and 3 all select class 0.
int ClassFlag(uint8_t intent) { return (intent & 3) == 1 ? 1 : 0; }
bool UserBit(uint8_t intent) { return (intent & 4) != 0; }

// Strictly greater: a difference of 25 is close, 26 is far.
bool FarApart(int a, int b, int limit) { return std::abs(a - b) > limit; }

bool ChannelsFarApart(const Rgb& a, const Rgb& b) {
  return FarApart(a.r, b.r, 25) || FarApart(a.g, b.g, 25) || FarApart(a.b, b.b, 25);
}

int Coordinate(const LutClass& class0, int level, int rounding) {
  const int c = (class0.gridPos.at(static_cast<size_t>(level)) + rounding) >> 8;
  if (c < 0 || c >= kGridPoints) throw std::logic_error("grid coordinate outside the grid");
  return c;
}

// Same index layout as LutClass::cells; at() throws past kCellCount.
const Cell& CellAt(const LutClass& lut, int rc, int gc, int bc) {
  return lut.cells.at(static_cast<size_t>((rc << 12) | (gc << 6) | bc));
}

const Cell& LookUp(const LutClass* const lut[2], int cls, int r, int g, int b, int rounding) {
  const LutClass& class0 = *lut[0];
  return CellAt(*lut[cls], Coordinate(class0, r, rounding), Coordinate(class0, g, rounding),
                Coordinate(class0, b, rounding));
}

// The User kinds may bypass the LUT for pixels carrying the user bit. The Pd kinds run
// PatternDither on flat blocks. The Wp kinds transform cells and route writes through the W-print
// output mode.
bool IsUserKind(Kind k) { return k == Kind::UserNormal || k == Kind::UserPdNormal; }
bool IsPdKind(Kind k) {
  return k == Kind::PdNormal || k == Kind::UserPdNormal || k == Kind::PdExpandH2NxV2 ||
         k == Kind::PdReduceH;
}
bool IsWpKind(Kind k) { return k == Kind::WpNormal || k == Kind::WpExpandH2NxV2; }

// ---------------------------------------------------------------------------
// W-print cell transform
// ---------------------------------------------------------------------------
Cell WTransform(const WPrint& wp, int n, const LutClass& lut, const Cell& cell, int maxLevel) {
  // With no flag set the cell is returned untouched, without the decode and encode round trip.
  if (wp.flags == 0) return cell;
  uint32_t amount[kMaxInks] = {};
  // Amounts are linear; only the first n inks are decoded, and the rest stay 0.
  for (int k = 0; k < n; ++k) amount[k] = lut.decode[cell[k]];

  if (wp.flags & 1u) {
    uint32_t sum = 0;
    for (int k = 0; k < n; ++k) {
      const uint32_t product = wp.coef[k] * amount[k];
      // The W ink's own amount also enters the sum.
      sum += std::min(wp.limit[k], product);
    }
    // level is base minus sum while that stays above floor, otherwise floor. Example: base 1000
    // and floor 100 give 700 for sum 300, and 100 for sum 950.
    const uint32_t level = (sum < wp.base - wp.floor) ? wp.base - sum : wp.floor;
    const uint32_t scaled = level * wp.gain;
    uint32_t w;
    if (scaled > wp.upperClamp) {
      w = wp.upperClamp;
    } else if (scaled <= wp.lowerClamp) {
      w = wp.lowerClamp;
    } else {
      w = scaled;
    }
    // Dividing by 4096 with rounding, the clamped value replaces the W amount before any reduction
    // below.
    amount[wp.wPos] = (w + 2048u) >> 12;
  }

  // Reduction applies only to dark enough colours: maxLevel must not exceed threshold.
  if ((wp.flags & 2u) && maxLevel <= wp.threshold) {
    uint32_t fInk = 0;
    uint32_t fW = 0;
    if (wp.threshold != 0) {
      // j is maxLevel scaled to 0..255 and rounded, e.g. threshold 100 and maxLevel 50 give (12750
      // + 50) / 100 = 128. With threshold 0 both factors stay 0 and every amount becomes 0.
      const int j = (maxLevel * 255 + (wp.threshold >> 1)) / wp.threshold;
      fInk = wp.curveInk.at(static_cast<size_t>(j));
      fW = wp.curveW.at(static_cast<size_t>(j));
    }
    for (int k = 0; k < n; ++k) {
      const uint32_t f = (k == wp.wPos) ? fW : fInk;
      // A factor of 4096 keeps the amount; smaller factors scale it down, rounded.
      amount[k] = (amount[k] * f + 2048u) >> 12;
    }
  }

  // Entries past n keep the input cell's bytes.
  Cell outCell = cell;
  for (int k = 0; k < n; ++k) {
    // Every ink is re-encoded, including ones neither step changed, so each goes through decode
    // and encode.
    const uint32_t v = EncodeDoubleGamma(lut.encode, amount[k]);
    if (v > 255u) throw std::logic_error("encode table gives more than 255");
    outCell[k] = static_cast<uint8_t>(v);
  }
  return outCell;
}

// Writes one ink value, as the W-print output mode allows (plain kinds write
// every ink).
void PutInk(Output& out, const Call& call, int k, int line, int i, int value) {
  // Non-W-print kinds never dereference call.wprint. Output modes other than 0, 1 or 2 write
  // nothing, leaving the fill byte.
  if (IsWpKind(call.kind)) {
    const WPrint& wp = *call.wprint;
    switch (wp.outputMode) {
      case 0:
        out.Ink(k, line, i) = static_cast<uint8_t>(k == wp.wPos ? value : 0);
        return;
      case 1:
        out.Ink(k, line, i) = static_cast<uint8_t>(k == wp.wPos ? 0 : value);
        return;
      case 2:
        out.Ink(k, line, i) = static_cast<uint8_t>(value);
        return;
      default:
        return;
    }
  }
  out.Ink(k, line, i) = static_cast<uint8_t>(value);
}

// ---------------------------------------------------------------------------
// Running mean of flat blocks
// ---------------------------------------------------------------------------
struct Running {
  // valid gates every comparison, so the -9 and -1 starting values never match.
  bool valid = false;
  int prevR = -9, prevG = -9, prevB = -9;
  int prevClass = -1;
  // Ink values of the last flat block, stored before pattern dithering.
  int prev[kMaxInks] = {};

  // Compares against the first pixel of the previous flat block, not its mean. Blue is allowed a
  // wider step (20) than red and green (8).
  bool Continues(const Rgb& p0, int cls) const {
    return valid && cls == prevClass && std::abs(p0.r - prevR) <= 8 &&
           std::abs(p0.g - prevG) <= 8 && std::abs(p0.b - prevB) <= 20;
  }
  void Remember(const Rgb& p0, int cls) {
    valid = true;
    prevR = p0.r;
    prevG = p0.g;
    prevB = p0.b;
    prevClass = cls;
  }
  // prev is kept, but Continues stays false until the next Remember.
  void Break() {
    valid = false;
    prevClass = -1;
  }
};

// ---------------------------------------------------------------------------
// Pattern-dither step
// ---------------------------------------------------------------------------
struct PatternDither {
  // Only LUT positions 0 and 2 are loaded, and only they are ever replaced.
  uint32_t upper[2][kMaxInks] = {};
  // Halved before each recompute: 96, 48, 24, 12, 6, 3, 1, then 0 for good.
  int offset = 192;
  int stored0 = 0;
  int stored2 = 0;
  bool valid = false;
  // Own previous colour, used only by the reducing kind.
  int prevR = -9, prevG = -9, prevB = -9;
  int prevClass = -1;

  // Pattern-dither state must be built per call, so every walk starts again from offset 192.
  explicit PatternDither(const LutClass* const lut[2]) {
    for (int c = 0; c < 2; ++c) {
      upper[c][0] = lut[c]->pdUpper[0];
      upper[c][2] = lut[c]->pdUpper[2];
    }
  }

  // values: the block's ink values about to be written. colour: the block
  // colour; prev*: what it is compared with.
  void Apply(int values[kMaxInks], const LutClass* const lut[2], int cls, int r, int g, int b,
             int pR, int pG, int pB, int pClass) {
    // An ink takes part only when it is nonzero and at most its class's upper value.
    const bool subject0 =
        values[0] != 0 && static_cast<uint32_t>(values[0]) <= upper[cls][0];
    const bool subject2 =
        values[2] != 0 && static_cast<uint32_t>(values[2]) <= upper[cls][2];
    // A block with neither ink taking part clears valid and leaves values as they are.
    if (!subject0 && !subject2) {
      valid = false;
      return;
    }
    // In NormalWalk the caller passes Running's remembered first pixel of the previous flat block
    // while r, g, b are this block's mean. In ExpandWalk both are the pixel itself. ReduceWalk
    // passes this object's own previous mean.
    const bool equal = valid && cls == pClass && r == pR && g == pG && b == pB;
    if (equal) {
      if (subject0) values[0] = stored0;
      if (subject2) values[2] = stored2;
      return;
    }
    offset >>= 1;
    // Two lookups half a grid step apart at the halved offset are averaged. The result is stored
    // so an identical following block reuses it.
    const Cell& a = LookUp(lut, cls, r, g, b, offset);
    const Cell& bb = LookUp(lut, cls, r, g, b, offset + 128);
    stored0 = (a[0] + bb[0]) >> 1;
    stored2 = (a[2] + bb[2]) >> 1;
    if (subject0) values[0] = stored0;
    if (subject2) values[2] = stored2;
    valid = true;
  }
};

// Flat lookup of a block: the two cells half a grid step apart (transformed
// for W-print) averaged ink by ink.
void FlatValues(const LutClass* const lut[2], const Call& call, int cls, int mR, int mG, int mB,
                int e, int t1, int maxLevel, int values[kMaxInks]) {
  // e is halved (0 to 127) so the second lookup, 128 higher, is half a grid step on. Example: e
  // 100 gives rounding 50 and 178.
  const int e2 = e >> 1;
  Cell a = LookUp(lut, cls, mR, mG, mB, e2);
  Cell b = LookUp(lut, cls, mR, mG, mB, e2 + 128);
  if (IsWpKind(call.kind)) {
    a = WTransform(*call.wprint, call.inks, *lut[cls], a, maxLevel);
    b = WTransform(*call.wprint, call.inks, *lut[cls], b, maxLevel);
  }
  // The W-print transform runs before averaging. t1 decides whether an odd sum rounds up.
  for (int k = 0; k < call.inks; ++k) values[k] = (a[k] + b[k] + t1) >> 1;
}

Cell DetailCell(const LutClass* const lut[2], const Call& call, const Pixel& p, int e) {
  // A user pixel's cell comes straight from the table indexed by blue, skipping the LUT and the
  // W-print transform.
  if (IsUserKind(call.kind) && UserBit(p.intent)) return (*call.user)[p.c.b];
  const int cls = ClassFlag(p.intent);
  // Detail pixels use the full threshold e, not the halved one FlatValues uses.
  Cell cell = LookUp(lut, cls, p.c.r, p.c.g, p.c.b, e);
  if (IsWpKind(call.kind)) {
    const int m = std::max({p.c.r, p.c.g, p.c.b});
    cell = WTransform(*call.wprint, call.inks, *lut[cls], cell, m);
  }
  return cell;
}

// ---------------------------------------------------------------------------
// Normal walk (Normal, UserNormal, WpNormal, PdNormal, UserPdNormal)
// ---------------------------------------------------------------------------
Advance NormalWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int mode = call.mode;
  const int n = call.inks;
  const bool user = IsUserKind(call.kind);
  const bool pd = IsPdKind(call.kind);

  // Output columns are mode times input pixel numbers.
  out.areaSet = true;
  out.areaStart = mode * call.start;
  out.areaEnd = mode * call.end;

  Random rnd(call.seed);
  Running run;
  PatternDither pat(lut);
  int pix = call.start;  // where the channel and intent pointers stand
  // counter holds the output columns the current input pixel still covers. unit is how many input
  // pixels one step moves. Mode 1 consumes two pixels per block; higher modes step one pixel at a
  // time.
  int counter = mode;
  const int unit = (mode == 1) ? 2 : 1;

  // Each iteration writes a 2x2 block: columns i and i + 1 on both lines. Since i advances by 2,
  // (i & 2) alternates, giving a fresh threshold and its complement on alternate blocks.
  for (int i = mode * call.start; i < mode * call.end; i += 2) {
    const int e = rnd.Threshold((i & 2) != 0);

    // A block spans two input pixels when the current one has at most one column left. Example for
    // mode 3: counters run 3, 1, 2, 3, so the middle block blends pixels p and p + 1. The final
    // block of an odd-length area stays single-pixel.
    const bool twoPixels = counter <= 1 && i != mode * call.end - 1;
    const Pixel p0a = Read(in, 0, pix);
    const Pixel p1a = Read(in, 1, pix);
    const Pixel p0b = twoPixels ? Read(in, 0, pix + 1) : p0a;
    const Pixel p1b = twoPixels ? Read(in, 1, pix + 1) : p1a;

    bool detail;
    // The two-pixel test compares the diagonal and both neighbours of p0a's row. A single pixel
    // only compares its two lines.
    if (twoPixels) {
      detail = ChannelsFarApart(p0a.c, p1b.c) || ChannelsFarApart(p0b.c, p0a.c) ||
               ChannelsFarApart(p0b.c, p1a.c);
    } else {
      detail = ChannelsFarApart(p0a.c, p1a.c);
    }
    if (user && (UserBit(p0a.intent) || UserBit(p0b.intent) || UserBit(p1a.intent) ||
                 UserBit(p1b.intent))) {
      detail = true;
    }
    // Mixed classes force detail, so a flat block always uses one class.
    const int c0a = ClassFlag(p0a.intent);
    if (ClassFlag(p0b.intent) != c0a || ClassFlag(p1a.intent) != c0a ||
        ClassFlag(p1b.intent) != c0a) {
      detail = true;
    }

    // The pointer moves after the reads, so this block used the pixel before the advance.
    counter -= 2;
    if (counter <= 0) {
      pix += unit;
      counter += mode * unit;
    }

    if (detail) {
      const Cell v0a = DetailCell(lut, call, p0a, e);
      const Cell v0b = DetailCell(lut, call, p0b, e);
      const Cell v1a = DetailCell(lut, call, p1a, e);
      const Cell v1b = DetailCell(lut, call, p1b, e);
      for (int k = 0; k < n; ++k) {
        PutInk(out, call, k, 0, i, v0a[k]);
        PutInk(out, call, k, 0, i + 1, v0b[k]);
        PutInk(out, call, k, 1, i, v1a[k]);
        PutInk(out, call, k, 1, i + 1, v1b[k]);
      }
      // Detail blocks end both the running mean and the pattern-dither reuse.
      run.Break();
      pat.valid = false;
    } else {
      const int cls = c0a;
      // This must be evaluated before Remember below overwrites the previous colour.
      const bool continues = run.Continues(p0a.c, cls);
      const int q = rnd.Q();
      // q rounds the four-pixel mean. Example: 10 + 11 + 11 + 12 = 44 with q 3 gives 47 >> 2 = 11.
      const int mR = (p0a.c.r + p0b.c.r + p1a.c.r + p1b.c.r + q) >> 2;
      const int mG = (p0a.c.g + p0b.c.g + p1a.c.g + p1b.c.g + q) >> 2;
      const int mB = (p0a.c.b + p0b.c.b + p1a.c.b + p1b.c.b + q) >> 2;
      int values[kMaxInks] = {};
      FlatValues(lut, call, cls, mR, mG, mB, e, rnd.T1(), std::max({mR, mG, mB}), values);
      if (continues) {
        for (int k = 0; k < n; ++k) values[k] = (run.prev[k] + values[k] + rnd.T2()) >> 1;
      }
      // The running mean keeps values before pattern dithering, so dithered inks do not feed the
      // next block's blend.
      for (int k = 0; k < n; ++k) run.prev[k] = values[k];
      if (pd) {
        // Apply runs before Remember, so run.prev* still describe the previous flat block.
        pat.Apply(values, lut, cls, mR, mG, mB, run.prevR, run.prevG, run.prevB, run.prevClass);
      }
      for (int k = 0; k < n; ++k) {
        PutInk(out, call, k, 0, i, values[k]);
        PutInk(out, call, k, 0, i + 1, values[k]);
        PutInk(out, call, k, 1, i, values[k]);
        PutInk(out, call, k, 1, i + 1, values[k]);
      }
      // Remembers p0a, not the mean, matching what Continues compares.
      run.Remember(p0a.c, cls);
    }

    if (out.hasIntent) {
      out.Intent(0, i) = p0a.intent;
      out.Intent(0, i + 1) = p0b.intent;
      out.Intent(1, i) = p1a.intent;
      out.Intent(1, i + 1) = p1b.intent;
    }
    rnd.Step();
  }

  Advance adv;
  // Both lines' channel and intent pointers end at the same pixel.
  adv.channel[0] = adv.channel[1] = pix;
  adv.intent[0] = adv.intent[1] = pix;
  return adv;
}

// ---------------------------------------------------------------------------
// ExpandH2NxV2 walk (ExpandH2NxV2, WpExpandH2NxV2, PdExpandH2NxV2)
// ---------------------------------------------------------------------------
Advance ExpandWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int mode = call.mode;
  const int n = call.inks;
  const bool pd = IsPdKind(call.kind);

  out.areaSet = true;
  out.areaStart = mode * call.start;
  out.areaEnd = mode * call.end;

  Random rnd(call.seed);
  Running run;
  PatternDither pat(lut);
  int pix = call.start;  // only line 0's pointers move

  for (int p = call.start; p < call.end; ++p) {
    Pixel px;
    // Each input pixel fills mode columns in blocks of two. Every block takes the flat path, with
    // no detail test.
    for (int j = 0; j < mode; j += 2) {
      const int i = mode * p + j;
      const int e = rnd.Threshold((i & 2) != 0);
      // The pixel is read once, so later blocks of the same pixel pass Continues and blend with
      // the block before.
      if (j == 0) {
        px = Read(in, 0, pix);
        ++pix;
      }
      const int cls = ClassFlag(px.intent);
      const bool continues = run.Continues(px.c, cls);
      int values[kMaxInks] = {};
      FlatValues(lut, call, cls, px.c.r, px.c.g, px.c.b, e, rnd.T1(),
                 std::max({px.c.r, px.c.g, px.c.b}), values);
      if (continues) {
        for (int k = 0; k < n; ++k) values[k] = (run.prev[k] + values[k] + rnd.T2()) >> 1;
      }
      for (int k = 0; k < n; ++k) run.prev[k] = values[k];
      if (pd) {
        pat.Apply(values, lut, cls, px.c.r, px.c.g, px.c.b, run.prevR, run.prevG, run.prevB,
                  run.prevClass);
      }
      for (int k = 0; k < n; ++k) {
        PutInk(out, call, k, 0, i, values[k]);
        PutInk(out, call, k, 0, i + 1, values[k]);
      }
      run.Remember(px.c, cls);
      if (out.hasIntent) {
        out.Intent(0, i) = px.intent;
        out.Intent(0, i + 1) = px.intent;
      }
      rnd.Step();
    }
  }

  Advance adv;
  adv.channel[0] = pix;
  adv.intent[0] = pix;
  return adv;
}

// ---------------------------------------------------------------------------
// ReduceH walk (ReduceH, PdReduceH)
// ---------------------------------------------------------------------------
Advance ReduceWalk(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  const int n = call.inks;
  const bool pd = IsPdKind(call.kind);
  const int method = call.reductionMethod;

  // mode packs the ratio: numerator in the low 16 bits, denominator in the high 16. A zero
  // denominator returns a zero Advance and writes nothing.
  const int den = static_cast<int>(static_cast<uint32_t>(call.mode) >> 16);
  if (den == 0) return Advance{};
  const int num = call.mode & 0xFFFF;
  // Integer scaling of the input range, e.g. start 10, end 20 and ratio 1/2 give output columns 5
  // to 10.
  const int first = call.start * num / den;
  const int last = call.end * num / den;
  out.areaSet = true;
  out.areaStart = first;
  out.areaEnd = last;

  Random rnd(call.seed);
  PatternDither pat(lut);
  int pix = call.start;

  for (int j = first; j < last; ++j) {
    // j advances by 1 here, so odd columns take the complement.
    const int e = rnd.Threshold((j & 1) != 0);
    const Pixel p0a = Read(in, 0, pix);
    const Pixel p0b = Read(in, 0, pix + 1);
    const Pixel p1a = Read(in, 1, pix);
    const Pixel p1b = Read(in, 1, pix + 1);

    bool detail = ChannelsFarApart(p0a.c, p1b.c) || ChannelsFarApart(p0b.c, p0a.c) ||
                  ChannelsFarApart(p0b.c, p1a.c);
    const int c0a = ClassFlag(p0a.intent);
    if (ClassFlag(p0b.intent) != c0a || ClassFlag(p1a.intent) != c0a ||
        ClassFlag(p1b.intent) != c0a) {
      detail = true;
    }
    // Each output column consumes two input pixels on each line, whatever the ratio.
    pix += 2;

    if (detail) {
      const Cell v0a = DetailCell(lut, call, p0a, e);
      const Cell v0b = DetailCell(lut, call, p0b, e);
      const Cell v1a = DetailCell(lut, call, p1a, e);
      const Cell v1b = DetailCell(lut, call, p1b, e);
      const LutClass& l0a = *lut[ClassFlag(p0a.intent)];
      const LutClass& l0b = *lut[ClassFlag(p0b.intent)];
      const LutClass& l1a = *lut[ClassFlag(p1a.intent)];
      const LutClass& l1b = *lut[ClassFlag(p1b.intent)];
      for (int k = 0; k < n; ++k) {
        int top;
        int bottom;
        // Method 0 averages ink values directly, e.g. 100 and 51 give 75. Any other method
        // averages in the linear domain and re-encodes with pixel a's class table.
        if (method == 0) {
          top = (v0a[k] + v0b[k]) >> 1;
          bottom = (v1a[k] + v1b[k]) >> 1;
        } else {
          top = static_cast<int>(
              MeanInkDecodeEncode(v0a[k], v0b[k], l0a.decode, l0b.decode, l0a.encode));
          bottom = static_cast<int>(
              MeanInkDecodeEncode(v1a[k], v1b[k], l1a.decode, l1b.decode, l1a.encode));
        }
        // Writes bypass PutInk, so no W-print output mode applies.
        out.Ink(k, 0, j) = static_cast<uint8_t>(top);
        out.Ink(k, 1, j) = static_cast<uint8_t>(bottom);
      }
      pat.valid = false;
      // Clearing prevClass too means the next flat block cannot match a colour from before this
      // detail block.
      pat.prevClass = -1;
    } else {
      const int cls = c0a;
      const int q = rnd.Q();
      const int mR = (p0a.c.r + p0b.c.r + p1a.c.r + p1b.c.r + q) >> 2;
      const int mG = (p0a.c.g + p0b.c.g + p1a.c.g + p1b.c.g + q) >> 2;
      const int mB = (p0a.c.b + p0b.c.b + p1a.c.b + p1b.c.b + q) >> 2;
      int values[kMaxInks] = {};
      // maxLevel 0 is passed; it only matters to the W-print transform.
      FlatValues(lut, call, cls, mR, mG, mB, e, rnd.T1(), 0, values);
      if (pd) {
        pat.Apply(values, lut, cls, mR, mG, mB, pat.prevR, pat.prevG, pat.prevB, pat.prevClass);
        // This kind compares against its own previous mean, recorded after Apply.
        pat.prevR = mR;
        pat.prevG = mG;
        pat.prevB = mB;
        pat.prevClass = cls;
      }
      for (int k = 0; k < n; ++k) {
        out.Ink(k, 0, j) = static_cast<uint8_t>(values[k]);
        out.Ink(k, 1, j) = static_cast<uint8_t>(values[k]);
      }
    }

    if (out.hasIntent) {
      // Only pixel a's intent of each line is kept.
      out.Intent(0, j) = p0a.intent;
      out.Intent(1, j) = p1a.intent;
    }
    rnd.Step();
  }

  Advance adv;
  adv.channel[0] = adv.channel[1] = pix;
  adv.intent[0] = adv.intent[1] = pix;
  return adv;
}

}  // namespace

// Each kind maps to one of three walks; a value outside the enum reaches the throw.
Advance Convert(const LutClass* const lut[2], const Call& call, const Input& in, Output& out) {
  switch (call.kind) {
    case Kind::Normal:
    case Kind::UserNormal:
    case Kind::WpNormal:
    case Kind::PdNormal:
    case Kind::UserPdNormal:
      return NormalWalk(lut, call, in, out);
    case Kind::ExpandH2NxV2:
    case Kind::WpExpandH2NxV2:
    case Kind::PdExpandH2NxV2:
      return ExpandWalk(lut, call, in, out);
    case Kind::ReduceH:
    case Kind::PdReduceH:
      return ReduceWalk(lut, call, in, out);
  }
  throw std::logic_error("unknown kind");
}

}  // namespace ref3d
