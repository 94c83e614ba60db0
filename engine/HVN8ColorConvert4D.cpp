// 4D colour conversion kernels.
//
// One kernel template serves every member of the family. It is parameterised
// at compile time by the ink count N (cell width (N + 3) / 4 words, ceil(N / 2)
// lane groups) and by three variant hooks: the user table (pixels with intent
// bit 0x04 take the user cell of their channel-3 value), the under-white
// clearing (the clear ink is written as 0 under pixels whose four channels
// are 0, unless intent bit 0x04 or 0x10 protects them) and the pattern-dither
// step (LUT inks 0 and 2 of flat blocks, when within the class's upper value,
// replaced by an unrounded lookup held over runs of equal blocks). The walks
// are the shared ones of HVN8ColorCvtCore.h (Normal: 2 x 2 output blocks over
// a line pair, modes 1, 2, 4, 8; ExpandH2NxV2: one shared line, modes 2, 4,
// 8; ReduceH: two input pixels per output pixel, mode 0x20001); this file
// converts their blocks.
//
// No lookup interpolates: each channel's grid position (8.8 fixed point, from
// the class-0 record for both classes) is moved by a threshold drawn from
// x <- x * 69069 + 62003 per block and cut to a whole grid index. A detail
// pixel averages two cells half a grid step apart, a flat block four cells a
// quarter step apart around its channel means, and consecutive flat blocks of
// a similar colour carry a running mean.

#include "engine/HVN8ColorConvert4D.h"

#include <cstddef>
#include <cstring>

#include "engine/HVN8Intermediate.h"

namespace {

using hvn_cc::CellToLanes;
using hvn_cc::Differs;
using hvn_cc::FlatRun;
using hvn_cc::InkOfCell;
using hvn_cc::InkOfLanes;
using hvn_cc::KernelRandom;
using hvn_cc::kLaneMask;
using hvn_cc::LaneMean;
using hvn_cc::StorePair;

enum Variant : unsigned {
  kPlain = 0,
  kUser = 1u << 0,        // user table for intent bit 0x04
  kUnderWhite = 1u << 1,  // clear ink 0 under blank, unprotected pixels
  kPattern = 1u << 2,     // pattern-dither step on flat blocks
};

// Per-channel limits of the running mean's same-colour test.
constexpr int kRunLimit[4] = {8, 8, 20, 8};
// Pattern-dither offset at the start of a call; shifted right by 2 before
// each recomputation (16, 4, 1, then 0).
constexpr int kPatternOffsetStart = 64;
// Intent bits that protect a pixel from the under-white clearing.
constexpr DWORD kClearProtect = 0x14u;

using Args = hvn_cc::KernelArgs;
using Pixel = hvn_cc::KernelPixel<4>;

inline bool Blank(const int (&c)[4]) { return (c[0] | c[1] | c[2] | c[3]) == 0; }

template <int N, unsigned V>
class Kernel4D : public hvn_cc::BlockWalk<Kernel4D<N, V>, 4, N> {
  using Base = hvn_cc::BlockWalk<Kernel4D<N, V>, 4, N>;
  friend Base;

 public:
  static constexpr int W = hvn_cc::CellWords(N);
  static constexpr int G = hvn_cc::LaneGroups(N);
  static constexpr bool kUserTable = (V & kUser) != 0;
  static constexpr bool kUw = (V & kUnderWhite) != 0;
  static constexpr bool kPd = (V & kPattern) != 0;

 private:
  using Values = DWORD[N];
  using Lanes = DWORD[G];

  // Pattern-dither state of one call.
  struct Pattern {
    DWORD upper[2][2] = {};  // per class: upper values of LUT inks 0 and 2
    DWORD held[2] = {};      // last recomputed values of LUT inks 0 and 2
    bool valid = false;
    int offset = kPatternOffsetStart;
  };

  explicit Kernel4D(const Args& a) {
    lut_[0] = a.lutPair[0];
    lut_[1] = a.lutPair[1];
    cells_[0] = lut_[0]->cells;
    cells_[1] = lut_[1]->cells;
    gp_ = lut_[0]->gridPos;
    if constexpr (kUserTable) user_ = static_cast<const DWORD*>(a.kindData);
  }

  // After the writing area is set: the clear ink position, then the upper
  // values of LUT inks 0 and 2 of both classes.
  void ReadCallState(HVNIntermediateData* interm) {
    if constexpr (kUw) {
      const std::int32_t pos = HVNGetIntermClearPos(interm);
      // Only an ink of this member can be cleared; -1 (or anything else)
      // switches the clearing off.
      clear_ = pos >= 0 && pos < N ? pos : -1;
    }
    if constexpr (kPd) {
      for (int c = 0; c < 2; ++c) {
        pd_.upper[c][0] = lut_[c]->pdUpper[0];
        pd_.upper[c][1] = lut_[c]->pdUpper[2];
      }
    }
  }

  // ---- lookups --------------------------------------------------------------

  // Cell of class `cls` at the grid positions of the levels c moved by t.
  const DWORD* CellAt(int cls, const LONG (&pos)[4], LONG t) const {
    const DWORD index = (static_cast<DWORD>((pos[0] + t) >> 8) << 15) |
                        (static_cast<DWORD>((pos[1] + t) >> 8) << 10) |
                        (static_cast<DWORD>((pos[2] + t) >> 8) << 5) |
                        static_cast<DWORD>((pos[3] + t) >> 8);
    return cells_[cls] + static_cast<std::size_t>(index) * W;
  }

  void Positions(const int (&c)[4], LONG (&pos)[4]) const {
    for (int k = 0; k < 4; ++k) pos[k] = gp_[c[k]];
  }

  // Lane groups of the mean of four cells at offsets base, +64, +128, +192.
  void FourCellLanes(int cls, const int (&m)[4], LONG base, DWORD round, Lanes& g) const {
    LONG pos[4];
    Positions(m, pos);
    const DWORD* cell[4];
    for (int j = 0; j < 4; ++j) cell[j] = CellAt(cls, pos, base + 64 * j);
    for (int u = 0; u < G; ++u) {
      const int shift = (u & 1) * 8;
      DWORD sum = round;
      for (int j = 0; j < 4; ++j) sum += (cell[j][u >> 1] >> shift) & kLaneMask;
      g[u] = (sum >> 2) & kLaneMask;
    }
  }

  // Ink values of one pixel of a detail block: the user cell of a user pixel,
  // else the mean of the two cells at h and h + 128 of the pixel's class.
  void DetailValues(const Pixel& p, LONG h, DWORD round, Values& out) const {
    if constexpr (kUserTable) {
      if ((p.intent & hvn_cc::kUserIntentBit) != 0) {
        const DWORD* cell = user_ + static_cast<std::size_t>(p.c[3]) * W;
        for (int k = 0; k < N; ++k) out[k] = InkOfCell<N>(cell, k);
        return;
      }
    }
    LONG pos[4];
    Positions(p.c, pos);
    Lanes la;
    Lanes lb;
    CellToLanes(CellAt(p.cls, pos, h), la);
    CellToLanes(CellAt(p.cls, pos, h + 128), lb);
    for (int u = 0; u < G; ++u) la[u] = LaneMean(la[u], lb[u], round);
    ToValues(la, out);
  }

  static void ToValues(const Lanes& g, Values& v) {
    for (int k = 0; k < N; ++k) v[k] = InkOfLanes(g, k);
  }

  // ---- pattern dither ---------------------------------------------------------

  // Inks 0 and 2 of a flat block whose values lie in 1..upper value of the
  // block's class take the held values when the block repeats the reference
  // (same class, channel values equal to the reference's), else the values of
  // a fresh four-cell lookup at the next smaller offset, without rounding.
  void PatternStep(Values& v, int cls, const int (&b)[4], const int (&ref)[4], int refClass) {
    const bool apply0 = v[0] != 0 && v[0] <= pd_.upper[cls][0];
    const bool apply2 = v[2] != 0 && v[2] <= pd_.upper[cls][1];
    if (!apply0 && !apply2) {
      pd_.valid = false;
      return;
    }
    const bool equal = pd_.valid && cls == refClass && b[0] == ref[0] && b[1] == ref[1] &&
                       b[2] == ref[2] && b[3] == ref[3];
    if (!equal) {
      pd_.offset >>= 2;
      LONG pos[4];
      Positions(b, pos);
      DWORD even = 0;  // lane group 0: inks 0 and 1
      DWORD odd = 0;   // lane group 1: inks 2 and 3
      for (int j = 0; j < 4; ++j) {
        const DWORD word = CellAt(cls, pos, pd_.offset + 64 * j)[0];
        even += word & kLaneMask;
        odd += (word >> 8) & kLaneMask;
      }
      pd_.held[0] = (even >> 2) & 0xFFu;
      pd_.held[1] = (odd >> 2) & 0xFFu;
      pd_.valid = true;
    }
    if (apply0) v[0] = pd_.held[0];
    if (apply2) v[2] = pd_.held[1];
  }

  // ---- under-white clearing -------------------------------------------------------

  // Clear ink 0 when the channels that stand for the output pixel are all 0
  // and the intent byte has neither 0x04 nor 0x10.
  void Clear(const int (&c)[4], DWORD intent, Values& v) const {
    if (clear_ >= 0 && Blank(c) && (intent & kClearProtect) == 0) v[clear_] = 0;
  }

  // ---- output -------------------------------------------------------------------

  // One value per ink to positions i and i + 1 of line 0 (and line 1).
  template <bool BothLines>
  void WriteFlat(int i, const Values& v) const {
    for (int k = 0; k < N; ++k) {
      StorePair(this->ink_[k][0] + i, v[k], v[k]);
      if constexpr (BothLines) StorePair(this->ink_[k][1] + i, v[k], v[k]);
    }
  }

  void WriteDetail(int i, const Values& v0a, const Values& v0b, const Values& v1a,
                   const Values& v1b) const {
    for (int k = 0; k < N; ++k) {
      StorePair(this->ink_[k][0] + i, v0a[k], v0b[k]);
      StorePair(this->ink_[k][1] + i, v1a[k], v1b[k]);
    }
  }

  // ---- blocks of the walks --------------------------------------------------------

  // Each pixel by itself: two cells (or its user cell), cleared when blank.
  void NormalDetail(int i, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                    const Pixel& p1a, const Pixel& p1b, bool twoColumns) {
    const LONG h = static_cast<LONG>(e >> 1);
    const DWORD r = rnd.PairRound();
    Values v0a, v0b, v1a, v1b;
    DetailValues(p0a, h, r, v0a);
    DetailValues(p1a, h, r, v1a);
    if (twoColumns) {
      DetailValues(p0b, h, r, v0b);
      DetailValues(p1b, h, r, v1b);
    } else {
      std::memcpy(v0b, v0a, sizeof v0a);
      std::memcpy(v1b, v1a, sizeof v1a);
    }
    if constexpr (kUw) {
      Clear(p0a.c, p0a.intent, v0a);
      Clear(p0b.c, p0b.intent, v0b);
      Clear(p1a.c, p1a.intent, v1a);
      Clear(p1b.c, p1b.intent, v1b);
    }
    WriteDetail(i, v0a, v0b, v1a, v1b);
    run_.Close();
    if constexpr (kPd) pd_.valid = false;
  }

  // Four cells around the block's channel means, the running mean, then the
  // pattern-dither step and the clearing on the written values only.
  void NormalFlat(int i, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                  const Pixel& p1a, const Pixel& p1b) {
    const int cls = p0a.cls;
    const bool cont = run_.Continues(p0a.c, kRunLimit, cls);
    int m[4];
    hvn_cc::BlockMeans(p0a, p0b, p1a, p1b, rnd.MeanRound(), m);
    Lanes g;
    FourCellLanes(cls, m, static_cast<LONG>(e >> 2), rnd.QuadRound(), g);
    run_.Carry(g, cont, rnd.RunRound());
    Values v;
    ToValues(g, v);
    if constexpr (kPd) PatternStep(v, cls, m, run_.prev, run_.prevClass);
    if constexpr (kUw) Clear(m, p0a.intent, v);
    WriteFlat<true>(i, v);
    run_.Record(p0a.c, cls);
  }

  // A flat block of the pixel alone (its means are its channels).
  void ExpandBlock(int i, DWORD e, const KernelRandom& rnd, const Pixel& px) {
    static_assert(!kUserTable, "the user-table sets convert one-line pairs with the Normal walk");
    const bool cont = run_.Continues(px.c, kRunLimit, px.cls);
    Lanes g;
    FourCellLanes(px.cls, px.c, static_cast<LONG>(e >> 2), rnd.QuadRound(), g);
    run_.Carry(g, cont, rnd.RunRound());
    Values v;
    ToValues(g, v);
    if constexpr (kPd) PatternStep(v, px.cls, px.c, run_.prev, run_.prevClass);
    if constexpr (kUw) Clear(px.c, px.intent, v);
    WriteFlat<false>(i, v);
    run_.Record(px.c, px.cls);
  }

  // Each line's two pixels converted by themselves and merged.
  void ReduceDetail(int j, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                    const Pixel& p1a, const Pixel& p1b, int method) {
    static_assert(!kUserTable && !kUw, "the reducing mode has neither user table nor clearing");
    const LONG h = static_cast<LONG>(e >> 1);
    const DWORD r = rnd.PairRound();
    Values v0a, v0b, v1a, v1b;
    DetailValues(p0a, h, r, v0a);
    DetailValues(p0b, h, r, v0b);
    DetailValues(p1a, h, r, v1a);
    DetailValues(p1b, h, r, v1b);
    hvn_cc::MergeReduced<N>(method, v0a, v0b, lut_[p0a.cls], lut_[p0b.cls], this->ink_, 0, j);
    hvn_cc::MergeReduced<N>(method, v1a, v1b, lut_[p1a.cls], lut_[p1b.cls], this->ink_, 1, j);
    if constexpr (kPd) {
      pd_.valid = false;
      refClass_ = -1;
    }
  }

  // Four cells around the block's means, no running mean; the pattern-dither
  // reference is the previous flat block's means.
  void ReduceFlat(int j, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                  const Pixel& p1a, const Pixel& p1b) {
    const int cls = p0a.cls;
    int m[4];
    hvn_cc::BlockMeans(p0a, p0b, p1a, p1b, rnd.MeanRound(), m);
    Lanes g;
    FourCellLanes(cls, m, static_cast<LONG>(e >> 2), rnd.QuadRound(), g);
    Values v;
    ToValues(g, v);
    if constexpr (kPd) {
      PatternStep(v, cls, m, refMean_, refClass_);
      for (int c = 0; c < 4; ++c) refMean_[c] = m[c];
      refClass_ = cls;
    }
    for (int k = 0; k < N; ++k) {
      this->ink_[k][0][j] = static_cast<BYTE>(v[k]);
      this->ink_[k][1][j] = static_cast<BYTE>(v[k]);
    }
  }

  const HVNESCP2LutColorData* lut_[2];
  const DWORD* cells_[2];
  const LONG* gp_;
  const DWORD* user_ = nullptr;
  int clear_ = -1;
  Pattern pd_;
  FlatRun<4, G> run_;
  // Pattern-dither reference of the reducing walk: the previous flat block's
  // channel means and class (-1 after a detail block).
  int refMean_[4] = {-9, -9, -9, -9};
  int refClass_ = -1;
};

}  // namespace

INT HVNGetColorCvt4DLutGridNumCore() { return 32; }

// Named members. Each forwards its arguments to the walk of its variant.
#define HVN_CC4D_WALK_ExpandH2NxV2 Expand
#define HVN_CC4D_WALK_Normal Normal
#define HVN_CC4D_WALK_ReduceH Reduce
#define HVN_CC4D_WALK_UserNormal Normal
#define HVN_CC4D_WALK_UnderWhiteExpandH2NxV2 Expand
#define HVN_CC4D_WALK_UnderWhiteNormal Normal
#define HVN_CC4D_WALK_UserUnderWhiteNormal Normal
#define HVN_CC4D_WALK_PdExpandH2NxV2 Expand
#define HVN_CC4D_WALK_PdNormal Normal
#define HVN_CC4D_WALK_PdReduceH Reduce
#define HVN_CC4D_WALK_UserPdNormal Normal
#define HVN_CC4D_WALK_UnderWhitePdExpandH2NxV2 Expand
#define HVN_CC4D_WALK_UnderWhitePdNormal Normal
#define HVN_CC4D_WALK_UserUnderWhitePdNormal Normal

#define HVN_CC4D_VARIANT_ExpandH2NxV2 kPlain
#define HVN_CC4D_VARIANT_Normal kPlain
#define HVN_CC4D_VARIANT_ReduceH kPlain
#define HVN_CC4D_VARIANT_UserNormal kUser
#define HVN_CC4D_VARIANT_UnderWhiteExpandH2NxV2 kUnderWhite
#define HVN_CC4D_VARIANT_UnderWhiteNormal kUnderWhite
#define HVN_CC4D_VARIANT_UserUnderWhiteNormal (kUser | kUnderWhite)
#define HVN_CC4D_VARIANT_PdExpandH2NxV2 kPattern
#define HVN_CC4D_VARIANT_PdNormal kPattern
#define HVN_CC4D_VARIANT_PdReduceH kPattern
#define HVN_CC4D_VARIANT_UserPdNormal (kUser | kPattern)
#define HVN_CC4D_VARIANT_UnderWhitePdExpandH2NxV2 (kUnderWhite | kPattern)
#define HVN_CC4D_VARIANT_UnderWhitePdNormal (kUnderWhite | kPattern)
#define HVN_CC4D_VARIANT_UserUnderWhitePdNormal (kUser | kUnderWhite | kPattern)

#define HVN_CC4D_DEFINE(N, VARIANT)                                                            \
  extern "C" void HVNColorConvert4D##N##C##VARIANT(                                            \
      HVNESCP2LutColorData* const* lutPair, const void* kindData, HVNIntermediateData* interm, \
      DWORD seed, INT pixelStep, INT sampleType, INT mode, const BYTE*** inputLines,           \
      const BYTE** intentLines, INT intentStep, INT startX, INT endX) {                        \
    Kernel4D<N, HVN_CC4D_VARIANT_##VARIANT>::HVN_CC4D_WALK_##VARIANT(                          \
        Args{lutPair, kindData, interm, seed, pixelStep, sampleType, mode, inputLines,         \
             intentLines, intentStep, startX, endX});                                          \
  }
#define HVN_CC4D_DEFINE_ALL(N) HVN_CC4D_VARIANTS(HVN_CC4D_DEFINE, N)

HVN_CC4D_INK_COUNTS(HVN_CC4D_DEFINE_ALL)

// Kernel tables.
#define HVN_CC4D_ROW(N, EXPAND, NORMAL, REDUCE) \
  {N, HVNColorConvert4D##N##C##EXPAND, HVNColorConvert4D##N##C##NORMAL, REDUCE},
#define HVN_CC4D_ROW_PLAIN(N) HVN_CC4D_ROW(N, ExpandH2NxV2, Normal, HVNColorConvert4D##N##CReduceH)
#define HVN_CC4D_ROW_PD(N) \
  HVN_CC4D_ROW(N, PdExpandH2NxV2, PdNormal, HVNColorConvert4D##N##CPdReduceH)
#define HVN_CC4D_ROW_UW(N) \
  HVN_CC4D_ROW(N, UnderWhiteExpandH2NxV2, UnderWhiteNormal, HVNColorConvertDummy)
#define HVN_CC4D_ROW_UW_PD(N) \
  HVN_CC4D_ROW(N, UnderWhitePdExpandH2NxV2, UnderWhitePdNormal, HVNColorConvertDummy)
#define HVN_CC4D_ROW_USER(N) HVN_CC4D_ROW(N, UserNormal, UserNormal, HVNColorConvertDummy)
#define HVN_CC4D_ROW_USER_PD(N) HVN_CC4D_ROW(N, UserPdNormal, UserPdNormal, HVNColorConvertDummy)
#define HVN_CC4D_ROW_USER_UW(N) \
  HVN_CC4D_ROW(N, UserUnderWhiteNormal, UserUnderWhiteNormal, HVNColorConvertDummy)
#define HVN_CC4D_ROW_USER_UW_PD(N) \
  HVN_CC4D_ROW(N, UserUnderWhitePdNormal, UserUnderWhitePdNormal, HVNColorConvertDummy)

const ColorCvtFuncTableRow Color4DFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_PLAIN){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DPatternDFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_PD){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUnderWhiteFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_UW){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUnderWhitePatternDFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_UW_PD){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUserSpecFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_USER){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUserSpecPatternDFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_USER_PD){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUserSpecUnderWhiteFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_USER_UW){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color4DUserSpecUnderWhitePatternDFuncTable[] = {
    HVN_CC4D_INK_COUNTS(HVN_CC4D_ROW_USER_UW_PD){-1, nullptr, nullptr, nullptr}};
