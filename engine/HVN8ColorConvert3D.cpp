// 3D colour conversion kernels.
//
// One kernel template serves every member of the family. It is parameterised
// at compile time by the ink count N (cell width (N + 3) / 4 words, ceil(N / 2)
// lane groups) and by the variant hooks: the user table (pixels with intent
// bit 0x04 take the user cell of their blue value), the W-print cell
// transform (the W ink recomputed in the linear domain, optional reduction,
// output mode) and the pattern-dither step (LUT inks 0 and 2 of flat blocks
// held steady over runs of equal blocks). The three walks that cover the
// kinds (Normal: 2 x 2 output blocks over a line pair; ExpandH2NxV2: one
// line, even repeat modes; ReduceH: two input pixels per output pixel) are
// the shared ones of HVN8ColorCvtCore.h; this file converts their blocks.
//
// The kinds take a batched walk instead at the repeat modes of the tables
// (Normal at 1, 2, 4, 8, the expansion at 2, 4, 8, the reduction at 2:1;
// repeated input pixels become one-column blocks): per batch of 128 blocks the
// levels are laid out as planes, the vector stage (HVN8ColorConvert3DBlocks)
// finds every block's detail, class and run flags, random state, threshold
// and flat cell indexes, and a short serial pass reads the cells, carries the
// running mean and leaves the values in batch buffers that vector passes
// spread to the ink planes. Same bytes as the block walk, which stays
// reachable through Color3DBlockWalkFuncTable for comparison.
//
// W-print: the transform of a cell depends on the cell and its class alone
// unless the reduction curves apply (flags bit 1 and a level at most the
// threshold), so a job may hand over whole tables transformed once
// (preparedCells); the kernels then read those in place of the transform.
//
// No lookup interpolates: the grid position of each channel is rounded up or
// down against a threshold drawn from x <- x * 69069 + 62003 per block, and
// flat blocks average two cells half a grid step apart, then carry a running
// mean from one flat block to the next.

#include "engine/HVN8ColorConvert3D.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/HVN8ColorConvert3DBlocks.h"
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
  kUser = 1u << 0,     // user table for intent bit 0x04
  kWprint = 1u << 1,   // W-print cell transform and output mode
  kPattern = 1u << 2,  // pattern-dither step on flat blocks
};

// Limits of the running mean's same-as-previous test, per channel.
constexpr int kRunLimit[3] = {8, 8, 20};
// Start of the pattern-dither offset; halved before each recompute.
constexpr int kPatternOffsetStart = 192;

using Args = hvn_cc::KernelArgs;
// R, G, B levels, intent byte and LUT class.
using Pixel = hvn_cc::KernelPixel<3>;

inline int MaxChannel(const int (&c)[3]) { return std::max(c[0], std::max(c[1], c[2])); }

// The W-print cell transform with the tables of one LUT class: decode the
// cell, recompute the W ink, apply the reduction curves at level M when
// `reduce` (flags bit 1 and M at most the threshold) and encode again.
// Kept out of line: it costs far more than a call, and inlined it keeps the
// lookups that call it from being inlined themselves.
template <int N>
[[gnu::noinline]] void WpCellTransform(const HVNColorCvtWPrintParam& wp, const HVNESCP2LutColorData* lut,
                     const DWORD* cell, bool reduce, int level, DWORD (&out)[N]) {
  DWORD amount[N];
  for (int k = 0; k < N; ++k) amount[k] = lut->decode[InkOfCell<N>(cell, k)];
  const int wPos = wp.wPos;
  const bool hasW = wPos >= 0 && wPos < N;
  if ((wp.flags & 1u) != 0 && hasW) {
    DWORD sum = 0;
    for (int k = 0; k < N; ++k) {
      if (k == wPos) continue;
      sum += std::min(wp.limit[k], wp.coef[k] * amount[k]);
    }
    const DWORD t = sum < wp.base - wp.floor ? wp.base - sum : wp.floor;
    const DWORD u = t * wp.gain;
    DWORD w;
    if (u > wp.upperClamp) {
      w = wp.upperClamp;
    } else if (u <= wp.lowerClamp) {
      w = wp.lowerClamp;
    } else {
      w = u;
    }
    amount[wPos] = (w + 2048u) >> 12;
  }
  if (reduce) {
    DWORD fInk = 0;
    DWORD fW = 0;
    if (wp.reduceThreshold != 0) {
      const LONG t = wp.reduceThreshold;
      const LONG j = (level * 255 + (t >> 1)) / t;
      fInk = wp.curveInk[j];
      fW = wp.curveW[j];
    }
    for (int k = 0; k < N; ++k) {
      const DWORD f = k == wPos ? fW : fInk;
      amount[k] = (amount[k] * f + 2048u) >> 12;
    }
  }
  for (int k = 0; k < N; ++k) out[k] = HVNEncodeDoubleGamma(lut->encode, amount[k]);
}

// Every cell of a table through the transform without the reduction curves.
template <int N>
void BuildWPrintCells(const HVNESCP2LutColorData* lut, const HVNColorCvtWPrintParam& wp,
                      DWORD* out) {
  constexpr int kWords = hvn_cc::CellWords(N);
  constexpr std::size_t kCells = std::size_t{64} * 64 * 64;
  DWORD v[N];
  for (std::size_t i = 0; i < kCells; ++i) {
    WpCellTransform<N>(wp, lut, lut->cells + i * kWords, false, 0, v);
    HVNRearrangeLut(out + i * kWords, v, N);
  }
}

template <int N, unsigned V>
class Kernel3D : public hvn_cc::BlockWalk<Kernel3D<N, V>, 3, N> {
  using Base = hvn_cc::BlockWalk<Kernel3D<N, V>, 3, N>;
  friend Base;

 public:
  static constexpr int W = hvn_cc::CellWords(N);
  static constexpr int G = hvn_cc::LaneGroups(N);
  static constexpr bool kUserTable = (V & kUser) != 0;
  static constexpr bool kWp = (V & kWprint) != 0;
  static constexpr bool kPd = (V & kPattern) != 0;
  static_assert(!kPd || N >= 4, "the pattern-dither step works on LUT inks 0 and 2");
  static_assert(!(kWp && (kPd || kUserTable)), "W-print runs with neither user table nor pattern dither");

  // Entries of the kinds: the batched walk where it applies (Normal at
  // repeat mode 1, 2, 4 or 8, ExpandH2NxV2 at 2, 4 or 8, ReduceH at
  // 0x20001), else the block walk.
  static void NormalEntry(const Args& a) {
    if (a.mode == 1) {
      RunBatched<kTwoPixels>(a);
    } else if (a.mode == 2 || a.mode == 4 || a.mode == 8) {
      RunBatched<kRepeated>(a);
    } else {
      Base::Normal(a);
    }
  }

  // (The reduction has neither user-table nor W-print members.)
  static void ReduceEntry(const Args& a) {
    if constexpr (!kUserTable && !kWp) {
      if (a.mode == 0x20001) {
        Kernel3D k(a);
        if (a.sampleType == 2) {
          k.template BatchedReduce<2>(a);
        } else {
          k.template BatchedReduce<1>(a);
        }
        return;
      }
    }
    Base::Reduce(a);
  }

  static void ExpandEntry(const Args& a) {
    if (a.mode == 2 || a.mode == 4 || a.mode == 8) {
      RunBatched<kExpandLine>(a);
    } else {
      Base::Expand(a);
    }
  }

 private:
  using Values = DWORD[N];
  using Lanes = DWORD[G];

  // How the batched walk lays a batch's input out as 2 x 2 blocks:
  //   kTwoPixels   repeat mode 1: two input pixels of each line per block
  //                (an odd last pixel twice)
  //   kRepeated    repeat mode m = 2, 4, 8: each input pixel of each line
  //                fills m / 2 one-column blocks, its level in both columns
  //   kExpandLine  the vertical expansion at m = 2, 4, 8: one line, taken as
  //                both lines of one-column blocks (never detail), only
  //                line 0 written
  enum Layout { kTwoPixels, kRepeated, kExpandLine };

  template <Layout L>
  static void RunBatched(const Args& a) {
    Kernel3D k(a);
    if (a.sampleType == 2) {
      k.template Batched<2, L>(a);
    } else {
      k.template Batched<1, L>(a);
    }
  }

  // Pattern-dither state of one call.
  struct Pattern {
    DWORD upper[2][2] = {};  // per class: upper values of LUT inks 0 and 2
    DWORD stored[2] = {};    // last recomputed values of LUT inks 0 and 2
    bool valid = false;
    int offset = kPatternOffsetStart;
  };

  explicit Kernel3D(const Args& a) {
    lut_[0] = a.lutPair[0];
    lut_[1] = a.lutPair[1];
    cells_[0] = lut_[0]->cells;
    cells_[1] = lut_[1]->cells;
    gp_ = lut_[0]->gridPos;
    if constexpr (kUserTable) user_ = static_cast<const DWORD*>(a.kindData);
    if constexpr (kWp) {
      wp_ = static_cast<const HVNColorCvtWPrintParam*>(a.kindData);
      wpFlags_ = wp_->flags;
      wpPos_ = wp_->wPos;
      wpMode_ = wp_->outputMode;
      if (wpFlags_ != 0) {
        prepared_[0] = wp_->preparedCells[0];
        prepared_[1] = wp_->preparedCells[1];
      }
    }
    if constexpr (kPd) {
      for (int c = 0; c < 2; ++c) {
        pd_.upper[c][0] = lut_[c]->pdUpper[0];
        pd_.upper[c][1] = lut_[c]->pdUpper[2];
      }
    }
  }

  // ---- lookups --------------------------------------------------------------

  const DWORD* CellAt(int cls, LONG pr, LONG pg, LONG pb, LONG t) const {
    const DWORD index = (static_cast<DWORD>((pr + t) >> 8) << 12) |
                        (static_cast<DWORD>((pg + t) >> 8) << 6) |
                        static_cast<DWORD>((pb + t) >> 8);
    return cells_[cls] + static_cast<std::size_t>(index) * W;
  }

  const DWORD* CellOfLevels(int cls, const int (&c)[3], LONG t) const {
    return CellAt(cls, gp_[c[0]], gp_[c[1]], gp_[c[2]], t);
  }

  // Ink values of one pixel of a detail block.
  void DetailValues(const Pixel& p, DWORD e, Values& out) const {
    const DWORD* cell;
    if (kUserTable && (p.intent & 4u) != 0) {
      cell = user_ + static_cast<std::size_t>(p.c[2]) * W;
    } else {
      cell = CellOfLevels(p.cls, p.c, static_cast<LONG>(e));
    }
    if (kWp && wpFlags_ != 0) {
      WpValues(cell, p.cls, MaxChannel(p.c), out);
    } else {
      for (int k = 0; k < N; ++k) out[k] = InkOfCell<N>(cell, k);
    }
  }

  // Ink values of one pixel of a detail block in the batched walk. Under
  // W-print, when the flat blocks read cells as they are (`tables` the
  // job's transformed tables, or W-print computing nothing), the detail
  // pixels read the same tables directly.
  void BatchDetailValues(const Pixel& p, DWORD e, const DWORD* const (&tables)[2],
                         bool transformFlat, Values& out) const {
    if (kWp && !transformFlat) {
      const DWORD* cell = tables[p.cls] + (CellOfLevels(p.cls, p.c, static_cast<LONG>(e)) -
                                           cells_[p.cls]);
      for (int k = 0; k < N; ++k) out[k] = InkOfCell<N>(cell, k);
      return;
    }
    DetailValues(p, e, out);
  }

  // Lane groups of a flat block: two cells half a grid step apart around the
  // levels m, averaged lane by lane.
  void FlatLanes(int cls, const int (&m)[3], DWORD e, DWORD pairRound, Lanes& g) const {
    const LONG t = static_cast<LONG>(e >> 1);
    FlatLanesOf(cls, m, CellOfLevels(cls, m, t), CellOfLevels(cls, m, t + 128), pairRound, g);
  }

  // The same from the two cells of the class's table (m only sets the
  // W-print level).
  void FlatLanesOf(int cls, const int (&m)[3], const DWORD* cellA, const DWORD* cellB,
                   DWORD pairRound, Lanes& g) const {
    DWORD scratchA[W];
    DWORD scratchB[W];
    FlatCells(cls, m, cellA, cellB, scratchA, scratchB);
    Lanes la;
    Lanes lb;
    CellToLanes(cellA, la);
    CellToLanes(cellB, lb);
    for (int u = 0; u < G; ++u) g[u] = LaneMean(la[u], lb[u], pairRound);
  }

  // The two cells of a flat block as its lane mean reads them: the table's
  // own, or under W-print the transformed ones (the job's table where the
  // reduction curves leave them alone, else computed into the scratch).
  void FlatCells(int cls, const int (&m)[3], const DWORD*& cellA, const DWORD*& cellB,
                 DWORD (&scratchA)[W], DWORD (&scratchB)[W]) const {
    if (!kWp || wpFlags_ == 0) return;
    const int level = MaxChannel(m);
    const bool reduce = WpReduces(level);
    if (prepared_[cls] != nullptr && !reduce) {
      cellA = prepared_[cls] + (cellA - cells_[cls]);
      cellB = prepared_[cls] + (cellB - cells_[cls]);
      return;
    }
    Values v;
    WpCellTransform<N>(*wp_, lut_[cls], cellA, reduce, level, v);
    HVNRearrangeLut(scratchA, v, N);
    WpCellTransform<N>(*wp_, lut_[cls], cellB, reduce, level, v);
    HVNRearrangeLut(scratchB, v, N);
    cellA = scratchA;
    cellB = scratchB;
  }

  // ---- 64-bit lanes of the batched walk ----------------------------------------
  //
  // Two cell words side by side in one 64-bit word: lanes (16 bits each) of
  // the low word pick inks 8j, 8j + 1, 8j + 4, 8j + 5 of word pair j, the
  // high word (shifted down by 8) inks 8j + 2, 8j + 3, 8j + 6, 8j + 7. Each
  // lane holds at most 511 before the halving, so four lanes average in one
  // addition exactly as the 32-bit lane groups do two.
  static constexpr int kPairs = (W + 1) / 2;
  static constexpr std::uint64_t kMask64 = 0x00FF00FF00FF00FFull;
  static constexpr std::uint64_t kOne64 = 0x0001000100010001ull;
  using Lanes64 = std::uint64_t[2 * kPairs];

  static void CellLanes64(const DWORD* cell, Lanes64& l) {
    for (int j = 0; j < kPairs; ++j) {
      std::uint64_t c = cell[2 * j];
      if (2 * j + 1 < W) c |= static_cast<std::uint64_t>(cell[2 * j + 1]) << 32;
      l[2 * j] = c & kMask64;
      l[2 * j + 1] = (c >> 8) & kMask64;
    }
  }

  // Ink of lane `lane` (0..3) of 64-bit lane word `word`.
  static constexpr int InkOfLane64(int word, int lane) {
    return 8 * (word >> 1) + 2 * (word & 1) + (lane & 1) + 4 * (lane >> 1);
  }

  // Whether a W-print output mode keeps ink k's values (modes 0..2).
  bool WpKeeps(int k) const {
    return wpMode_ == 2 || (wpMode_ == 0 ? k == wpPos_ : k != wpPos_);
  }

  // ---- W-print ---------------------------------------------------------------

  // Whether the reduction curves apply at level M.
  bool WpReduces(int level) const {
    return (wpFlags_ & 2u) != 0 && level <= wp_->reduceThreshold;
  }

  // The transformed values of a cell of the class's table at level M: read
  // from the job's prepared table when the reduction curves leave the cell
  // alone, else computed.
  void WpValues(const DWORD* cell, int cls, int level, Values& out) const {
    const bool reduce = WpReduces(level);
    if (prepared_[cls] != nullptr && !reduce) {
      const DWORD* p = prepared_[cls] + (cell - cells_[cls]);
      for (int k = 0; k < N; ++k) out[k] = InkOfCell<N>(p, k);
      return;
    }
    WpCellTransform<N>(*wp_, lut_[cls], cell, reduce, level, out);
  }

  // Whether ink k is written under the output mode, and with what value.
  bool WpOutput(int k, DWORD& v) const {
    switch (wpMode_) {
      case 0:
        if (k != wpPos_) v = 0;
        return true;
      case 1:
        if (k == wpPos_) v = 0;
        return true;
      case 2:
        return true;
      default:
        return false;
    }
  }

  // ---- pattern dither ---------------------------------------------------------

  // Replaces LUT inks 0 and 2 of a flat block's values when they lie in
  // 1..upper value of the block's class: by the stored values when the block
  // repeats the previous colour, else by a fresh lookup without the random
  // rounding.
  void PatternStep(Values& v, int cls, const int (&color)[3], const int (&prevColor)[3],
                   int prevClass) {
    PatternStep(v[0], v[2], cls, color, prevColor, prevClass);
  }

  // The same on the two values alone (v0: LUT ink 0, v2: LUT ink 2).
  void PatternStep(DWORD& v0, DWORD& v2, int cls, const int (&color)[3],
                   const int (&prevColor)[3], int prevClass) {
    const bool subject0 = v0 != 0 && v0 <= pd_.upper[cls][0];
    const bool subject2 = v2 != 0 && v2 <= pd_.upper[cls][1];
    if (!subject0 && !subject2) {
      pd_.valid = false;
      return;
    }
    const bool equal = pd_.valid && cls == prevClass && color[0] == prevColor[0] &&
                       color[1] == prevColor[1] && color[2] == prevColor[2];
    if (!equal) {
      pd_.offset >>= 1;
      const LONG o = pd_.offset;
      const DWORD* cellA = CellOfLevels(cls, color, o);
      const DWORD* cellB = CellOfLevels(cls, color, o + 128);
      const DWORD g0 = (((cellA[0] & kLaneMask) + (cellB[0] & kLaneMask)) >> 1) & kLaneMask;
      const DWORD g1 =
          ((((cellA[0] >> 8) & kLaneMask) + ((cellB[0] >> 8) & kLaneMask)) >> 1) & kLaneMask;
      pd_.stored[0] = g0 & 0xFFu;
      pd_.stored[1] = g1 & 0xFFu;
      pd_.valid = true;
    }
    if (subject0) v0 = pd_.stored[0];
    if (subject2) v2 = pd_.stored[1];
  }

  // ---- output -------------------------------------------------------------------

  // One value per ink to columns i and i + 1 of line 0 (and line 1).
  template <bool BothLines>
  void WriteFlat(int i, const Values& v) const {
    for (int k = 0; k < N; ++k) {
      DWORD value = v[k];
      if (kWp && !WpOutput(k, value)) continue;
      StorePair(this->ink_[k][0] + i, value, value);
      if constexpr (BothLines) StorePair(this->ink_[k][1] + i, value, value);
    }
  }

  void WriteDetail(int i, const Values& v0a, const Values& v0b, const Values& v1a,
                   const Values& v1b) const {
    for (int k = 0; k < N; ++k) {
      DWORD a0 = v0a[k], b0 = v0b[k], a1 = v1a[k], b1 = v1b[k];
      if constexpr (kWp) {
        if (!WpOutput(k, a0)) continue;
        WpOutput(k, b0);
        WpOutput(k, a1);
        WpOutput(k, b1);
      }
      StorePair(this->ink_[k][0] + i, a0, b0);
      StorePair(this->ink_[k][1] + i, a1, b1);
    }
  }

  static void ToValues(const Lanes& g, Values& v) {
    for (int k = 0; k < N; ++k) v[k] = InkOfLanes(g, k);
  }

  // ---- blocks of the walks --------------------------------------------------------

  void ReadCallState(HVNIntermediateData*) {}

  // ---- batched walk ---------------------------------------------------------------

  // Levels and intent bytes of the next `pixels` input pixels of one line
  // (channel pointers ch, intent pointer in) into planes r, g, b and `it`.
  template <int S, class Cursor>
  static void GatherLine(const Cursor& cur, const BYTE* const* ch, const BYTE* in, int pixels,
                         BYTE* r, BYTE* g, BYTE* b, BYTE* it) {
    if (S == 1 && cur.pixelBytes == 3 && ch[1] == ch[0] + 1 && ch[2] == ch[0] + 2) {
      hvn_cc3d::SplitRgb8(ch[0], pixels, r, g, b);
    } else if (S == 1 && cur.pixelBytes == 1) {
      std::memcpy(r, ch[0], static_cast<std::size_t>(pixels));
      std::memcpy(g, ch[1], static_cast<std::size_t>(pixels));
      std::memcpy(b, ch[2], static_cast<std::size_t>(pixels));
    } else {
      BYTE* const planes[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) {
        BYTE* out = planes[c];
        const BYTE* src = ch[c];
        for (int p = 0; p < pixels; ++p) {
          out[p] = static_cast<BYTE>(hvn_cc::SampleLevel<S>(src + p * cur.pixelBytes));
        }
      }
    }
    if (cur.intentStep == 0) {
      std::memset(it, *in, static_cast<std::size_t>(pixels));
    } else {
      for (int p = 0; p < pixels; ++p) it[p] = in[p * cur.intentStep];
    }
  }

  // Each of the first `pixels` bytes of v repeated sizeof(Word) times, in
  // place: from the last byte down, so that none is overwritten before it
  // is repeated (one word store per byte).
  template <class Word>
  static void RepeatBytes(BYTE* v, int pixels) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFFu;
    for (int p = pixels - 1; p >= 0; --p) {
      const Word w = static_cast<Word>(v[p] * kOnes);
      std::memcpy(v + static_cast<std::ptrdiff_t>(p) * sizeof(Word), &w, sizeof(Word));
    }
  }

  // The batch's planes of the layout from the next input pixels: `pixels`
  // input pixels for kTwoPixels (an odd last one repeated as its block's right
  // pixel, which makes that one-column block a two-column block of equal
  // columns with the same result), else pixels x `mode` bytes, each input
  // pixel repeated `mode` times.
  template <int S, Layout L, class Cursor>
  static void GatherBatch(const Cursor& cur, int pixels, int mode, hvn_cc3d::BatchLevels& lv) {
    constexpr int kLines = L == kExpandLine ? 1 : 2;
    for (int line = 0; line < kLines; ++line) {
      GatherLine<S>(cur, cur.ch + 3 * line, cur.in[line], pixels, lv.plane[3 * line],
                    lv.plane[3 * line + 1], lv.plane[3 * line + 2], lv.intent[line]);
    }
    if constexpr (L == kTwoPixels) {
      if ((pixels & 1) != 0) {
        for (int line = 0; line < 2; ++line) {
          for (int c = 0; c < 3; ++c) {
            lv.plane[3 * line + c][pixels] = lv.plane[3 * line + c][pixels - 1];
          }
          lv.intent[line][pixels] = lv.intent[line][pixels - 1];
        }
      }
    } else {
      BYTE* const rows[8] = {lv.plane[0], lv.plane[1], lv.plane[2], lv.intent[0],
                             lv.plane[3], lv.plane[4], lv.plane[5], lv.intent[1]};
      for (int row = 0; row < 4 * kLines; ++row) {
        switch (mode) {
          case 2:
            RepeatBytes<std::uint16_t>(rows[row], pixels);
            break;
          case 4:
            RepeatBytes<std::uint32_t>(rows[row], pixels);
            break;
          default:
            RepeatBytes<std::uint64_t>(rows[row], pixels);
            break;
        }
      }
      if constexpr (L == kExpandLine) {
        const std::size_t bytes = static_cast<std::size_t>(pixels) * mode;
        for (int c = 0; c < 3; ++c) std::memcpy(lv.plane[3 + c], lv.plane[c], bytes);
        std::memcpy(lv.intent[1], lv.intent[0], bytes);
      }
    }
  }

  template <int Bytes, int Lines>
  void CopyOut(const BYTE (&out)[N][2][hvn_cc3d::kBatchPixels], int at, int bytes) const {
    const std::size_t size = Bytes != 0 ? Bytes : static_cast<std::size_t>(bytes);
    for (int k = 0; k < N; ++k) {
      std::memcpy(this->ink_[k][0] + at, out[k][0], size);
      if constexpr (Lines == 2) std::memcpy(this->ink_[k][1] + at, out[k][1], size);
    }
  }

  static Pixel PixelAt(const hvn_cc3d::BatchLevels& lv, const BYTE* it, int line, int p) {
    Pixel px;
    for (int c = 0; c < 3; ++c) px.c[c] = lv.plane[3 * line + c][p];
    px.intent = it[p];
    px.cls = (px.intent & 3u) == 1u ? 1 : 0;
    return px;
  }

  // The batched walk: the detail distances and channel sums of a batch's
  // blocks come from the vector stage, then the blocks are converted in
  // order (lookups, running mean, stores), as the block walk does them.
  template <int S, Layout L>
  void Batched(const Args& a) {
    constexpr bool kTwoLines = L != kExpandLine;
    this->FetchLines(a.interm, kTwoLines);
    BYTE* const intent0 = this->intent_[0];
    BYTE* const intent1 = this->intent_[1];
    const bool writeIntent = intent0 != nullptr && (!kTwoLines || intent1 != nullptr);
    // W-print output modes other than 0, 1 and 2 write no ink.
    const bool writeInks = !kWp || (wpMode_ >= 0 && wpMode_ <= 2);
    const int mode = a.mode;
    const int outStart = mode * a.startX;
    const int outEnd = mode * a.endX;
    HVNSetWritingArea(a.interm, outStart, outEnd);

    hvn_cc::InputCursor<kTwoLines ? 6 : 3, kTwoLines ? 2 : 1> cur(a, S);
    DWORD x = a.seed;
    DWORD xBefore = a.seed;
    DWORD remembered = (a.seed >> 24) & 0xFEu;
    hvn_cc3d::BatchLevels lv{};
    hvn_cc3d::BatchTests t;
    const auto& it = lv.intent;
    // The tables flat blocks read: under W-print without the reduction
    // curves the job's transformed tables when both are there.
    const DWORD* flatTable[2] = {cells_[0], cells_[1]};
    bool transformFlat = kWp && wpFlags_ != 0;
    if (transformFlat && (wpFlags_ & 2u) == 0 && prepared_[0] != nullptr &&
        prepared_[1] != nullptr) {
      flatTable[0] = prepared_[0];
      flatTable[1] = prepared_[1];
      transformFlat = false;
    }
    // W-print output mode: which inks keep their values (all 0xFFFF else).
    std::uint16_t keep[N];
    for (int k = 0; k < N; ++k) keep[k] = !kWp || WpKeeps(k) ? 0xFFFFu : 0u;
    std::uint64_t keep64[2 * kPairs];
    for (int w = 0; w < 2 * kPairs; ++w) {
      keep64[w] = 0;
      for (int lane = 0; lane < 4; ++lane) {
        const int k = InkOfLane64(w, lane);
        if (k < N) keep64[w] |= static_cast<std::uint64_t>(keep[k]) << (16 * lane);
      }
    }
    // Line 0 of the batch's blocks as 64-bit lane words, spread to the ink
    // planes per batch.
    alignas(64) std::uint64_t line0[2 * kPairs][hvn_cc3d::kBatchBlocks] = {};
    // Running mean: open after a flat block, P0's levels and class, lanes.
    bool runOpen = false;
    int runPrev[3] = {-9, -9, -9};
    int runClass = -1;
    Lanes64 runLanes = {};
    // The batch's ink values, ink by ink and line by line, copied out whole.
    alignas(64) BYTE out[N][2][hvn_cc3d::kBatchPixels] = {};
    alignas(64) BYTE detailBytes[hvn_cc3d::kBatchPixels] = {};
    // Blocks per input pixel of the repeating layouts (128 blocks, a batch,
    // are a whole number of input pixels).
    const int blocksPerPixel = L == kTwoPixels ? 1 : mode / 2;
    for (int i = outStart; i < outEnd;) {
      const int iBatch = i;
      int blocks;
      int inputPixels;
      if constexpr (L == kTwoPixels) {
        inputPixels = std::min(hvn_cc3d::kBatchPixels, outEnd - i);
        blocks = (inputPixels + 1) >> 1;
      } else {
        blocks = std::min(hvn_cc3d::kBatchBlocks, (outEnd - i) >> 1);
        inputPixels = blocks / blocksPerPixel;
      }
      GatherBatch<S, L>(cur, inputPixels, mode, lv);
      const bool firstFresh = (i & 2) == 0;
      hvn_cc3d::TestBlocks(lv, blocks, gp_, xBefore, x, firstFresh, t);
      if (!firstFresh) t.e[0] = remembered ^ 0x80u;
      for (int b = 0; b < blocks; ++b, i += 2) {
        const int pa = 2 * b;
        const DWORD xb = t.x[1 + b];
        const DWORD e = t.e[b];
        const unsigned flags = t.flags[b];
        bool detail = (flags & hvn_cc3d::kDetail) != 0;
        // A user-table pixel anywhere in the block makes it a detail block.
        if constexpr (kUserTable) {
          detail = detail || ((it[0][pa] | it[0][pa + 1] | it[1][pa] | it[1][pa + 1]) &
                              hvn_cc::kUserIntentBit) != 0;
        }
        if (detail) {
          Values v0a, v0b, v1a, v1b;
          BatchDetailValues(PixelAt(lv, it[0], 0, pa), e, flatTable, transformFlat, v0a);
          BatchDetailValues(PixelAt(lv, it[1], 1, pa), e, flatTable, transformFlat, v1a);
          if constexpr (L == kTwoPixels) {
            BatchDetailValues(PixelAt(lv, it[0], 0, pa + 1), e, flatTable, transformFlat, v0b);
            BatchDetailValues(PixelAt(lv, it[1], 1, pa + 1), e, flatTable, transformFlat, v1b);
          } else {
            // One-column blocks: both columns are the one pixel.
            std::copy(v0a, v0a + N, v0b);
            std::copy(v1a, v1a + N, v1b);
          }
          for (int k = 0; k < N; ++k) {
            const DWORD mask = keep[k];
            StorePair(&out[k][1][pa], v1a[k] & mask, v1b[k] & mask);
          }
          // Line 0 as lane words, as flat blocks leave it.
          for (int w = 0; w < 2 * kPairs; ++w) {
            std::uint64_t word = 0;
            for (int lane = 0; lane < 4; ++lane) {
              const int k = InkOfLane64(w, lane);
              if (k >= N) continue;
              const std::uint64_t pair = (v0a[k] & keep[k]) | ((v0b[k] & keep[k]) << 8);
              word |= pair << (16 * lane);
            }
            line0[w][b] = word;
          }
          StorePair(&detailBytes[pa], 0xFFu, 0xFFu);
          runOpen = false;
          runClass = -1;
          if constexpr (kPd) pd_.valid = false;
        } else {
          const int cls = (flags & hvn_cc3d::kClass1) != 0 ? 1 : 0;
          // The run continues from the block before when that was flat (the
          // only way it is open), near it and of its class; the vector stage
          // tested that except for a batch's first block.
          bool cont = runOpen;
          if (cont) {
            if (b != 0) {
              cont = (flags & hvn_cc3d::kNearLeft) != 0;
            } else {
              cont = cls == runClass &&
                     !hvn_cc::Differs(lv.plane[0][pa], runPrev[0], kRunLimit[0]) &&
                     !hvn_cc::Differs(lv.plane[1][pa], runPrev[1], kRunLimit[1]) &&
                     !hvn_cc::Differs(lv.plane[2][pa], runPrev[2], kRunLimit[2]);
            }
          }
          // The channel means, for the W-print level of the reduction curves
          // and the pattern-dither step.
          int m[3] = {0, 0, 0};
          if (kPd || (kWp && (wpFlags_ & 2u) != 0)) {
            const DWORD q = (xb >> 23) & 3u;
            for (int c = 0; c < 3; ++c) m[c] = static_cast<int>((t.sum[c][b] + q) >> 2);
          }
          const DWORD* cellA = flatTable[cls] + static_cast<std::size_t>(t.cellA[b]) * W;
          const DWORD* cellB = flatTable[cls] + static_cast<std::size_t>(t.cellB[b]) * W;
          DWORD scratchA[W];
          DWORD scratchB[W];
          if (transformFlat) FlatCells(cls, m, cellA, cellB, scratchA, scratchB);
          Lanes64 la;
          Lanes64 lb;
          CellLanes64(cellA, la);
          CellLanes64(cellB, lb);
          const std::uint64_t pairRound = ((xb >> 22) & 1u) * kOne64;
          const std::uint64_t runRound = ((xb >> 20) & 1u) * kOne64;
          for (int w = 0; w < 2 * kPairs; ++w) {
            std::uint64_t v = ((la[w] + lb[w] + pairRound) >> 1) & kMask64;
            if (cont) v = ((runLanes[w] + v + runRound) >> 1) & kMask64;
            runLanes[w] = v;
            // Each lane's value in both bytes: the pair for columns i, i + 1
            // (line 1 takes line 0's values when the batch is merged).
            line0[w][b] = (v | (v << 8)) & keep64[w];
          }
          if constexpr (kPd) {
            // LUT inks 0 and 2 (lane 0 of words 0 and 1) through the step,
            // against the previous block's pixel 0a when it was flat.
            int prev[3];
            for (int c = 0; c < 3; ++c) prev[c] = b != 0 ? lv.plane[c][pa - 2] : runPrev[c];
            DWORD v0 = static_cast<DWORD>(runLanes[0] & 0xFFu);
            DWORD v2 = static_cast<DWORD>(runLanes[1] & 0xFFu);
            PatternStep(v0, v2, cls, m, prev, runClass);
            line0[0][b] = (line0[0][b] & ~std::uint64_t{0xFFFF}) | (v0 * 0x0101u);
            line0[1][b] = (line0[1][b] & ~std::uint64_t{0xFFFF}) | (v2 * 0x0101u);
          }
          StorePair(&detailBytes[pa], 0u, 0u);
          runOpen = true;
          runClass = cls;
        }
      }
      // Each block writes its pixels' intent bytes in input order (the odd
      // last pixel twice, as gathered).
      if (writeIntent) {
        std::memcpy(intent0 + iBatch, it[0], static_cast<std::size_t>(2 * blocks));
        if constexpr (kTwoLines) {
          std::memcpy(intent1 + iBatch, it[1], static_cast<std::size_t>(2 * blocks));
        }
      }
      if (writeInks) {
        constexpr int kLines = kTwoLines ? 2 : 1;
        hvn_cc3d::SpreadLine0(&line0[0][0], 2 * kPairs, N, blocks, &out[0][0][0]);
        if constexpr (kTwoLines) hvn_cc3d::MergeLine1(&out[0][0][0], N, detailBytes, 2 * blocks);
        // A whole batch copies a constant size (vector moves, no string
        // instructions).
        if (blocks == hvn_cc3d::kBatchBlocks) {
          CopyOut<hvn_cc3d::kBatchPixels, kLines>(out, iBatch, hvn_cc3d::kBatchPixels);
        } else {
          CopyOut<0, kLines>(out, iBatch, 2 * blocks);
        }
      }
      // The state after the batch: the last block's x stepped once, the
      // draw its threshold remembers.
      const DWORD last = t.x[blocks];
      xBefore = last;
      x = last * hvn_cc3d::kRandomMul + hvn_cc3d::kRandomAdd;
      const bool lastFresh = ((i - 2) & 2) == 0;
      remembered = lastFresh ? t.e[blocks - 1] : t.e[blocks - 1] ^ 0x80u;
      // The last block's pixel 0a, for the next batch's first block.
      for (int c = 0; c < 3; ++c) runPrev[c] = lv.plane[c][2 * (blocks - 1)];
      cur.Advance(L == kTwoPixels ? 2 * blocks : inputPixels);
    }
    cur.Store(a);
  }

  // The 2:1 reduction (mode 0x20001) in batches: block b of a batch is
  // output position j = jBatch + b of both lines, from input pixels 2b and
  // 2b + 1 of each line; the threshold draws afresh at even j. Flat blocks
  // average two cells without a running mean (then the pattern-dither
  // step), detail blocks merge each line's two pixels. Values go straight
  // to the ink planes.
  template <int S>
  void BatchedReduce(const Args& a) {
    const int method = HVNGetReductionMethod(a.interm);
    this->FetchLines(a.interm, true);
    const bool writeIntent = this->intent_[0] != nullptr && this->intent_[1] != nullptr;
    const int outStart = a.startX / 2;
    const int outEnd = a.endX / 2;
    HVNSetWritingArea(a.interm, outStart, outEnd);

    hvn_cc::InputCursor<6, 2> cur(a, S);
    DWORD x = a.seed;
    DWORD xBefore = a.seed;
    DWORD remembered = (a.seed >> 24) & 0xFEu;
    hvn_cc3d::BatchLevels lv{};
    hvn_cc3d::BatchTests t;
    const auto& it = lv.intent;
    for (int j = outStart; j < outEnd;) {
      const int blocks = std::min(hvn_cc3d::kBatchBlocks, outEnd - j);
      GatherBatch<S, kTwoPixels>(cur, 2 * blocks, 2, lv);
      const bool firstFresh = (j & 1) == 0;
      hvn_cc3d::TestBlocks(lv, blocks, gp_, xBefore, x, firstFresh, t);
      if (!firstFresh) t.e[0] = remembered ^ 0x80u;
      for (int b = 0; b < blocks; ++b, ++j) {
        const int pa = 2 * b;
        const DWORD e = t.e[b];
        const unsigned flags = t.flags[b];
        if ((flags & hvn_cc3d::kDetail) != 0) {
          const Pixel p0a = PixelAt(lv, it[0], 0, pa), p0b = PixelAt(lv, it[0], 0, pa + 1);
          const Pixel p1a = PixelAt(lv, it[1], 1, pa), p1b = PixelAt(lv, it[1], 1, pa + 1);
          Values v0a, v0b, v1a, v1b;
          DetailValues(p0a, e, v0a);
          DetailValues(p0b, e, v0b);
          DetailValues(p1a, e, v1a);
          DetailValues(p1b, e, v1b);
          hvn_cc::MergeReduced<N>(method, v0a, v0b, lut_[p0a.cls], lut_[p0b.cls], this->ink_, 0,
                                  j);
          hvn_cc::MergeReduced<N>(method, v1a, v1b, lut_[p1a.cls], lut_[p1b.cls], this->ink_, 1,
                                  j);
          if constexpr (kPd) {
            pd_.valid = false;
            refClass_ = -1;
          }
        } else {
          const int cls = (flags & hvn_cc3d::kClass1) != 0 ? 1 : 0;
          const DWORD* cellA = cells_[cls] + static_cast<std::size_t>(t.cellA[b]) * W;
          const DWORD* cellB = cells_[cls] + static_cast<std::size_t>(t.cellB[b]) * W;
          Lanes64 la;
          Lanes64 lb;
          CellLanes64(cellA, la);
          CellLanes64(cellB, lb);
          const std::uint64_t pairRound = ((t.x[1 + b] >> 22) & 1u) * kOne64;
          Lanes64 v;
          for (int w = 0; w < 2 * kPairs; ++w) v[w] = ((la[w] + lb[w] + pairRound) >> 1) & kMask64;
          if constexpr (kPd) {
            // LUT inks 0 and 2 (lane 0 of words 0 and 1) through the step,
            // against the previous flat output position's means.
            int m[3];
            const DWORD q = (t.x[1 + b] >> 23) & 3u;
            for (int c = 0; c < 3; ++c) m[c] = static_cast<int>((t.sum[c][b] + q) >> 2);
            DWORD v0 = static_cast<DWORD>(v[0] & 0xFFu);
            DWORD v2 = static_cast<DWORD>(v[1] & 0xFFu);
            PatternStep(v0, v2, cls, m, refMean_, refClass_);
            v[0] = (v[0] & ~std::uint64_t{0xFF}) | v0;
            v[1] = (v[1] & ~std::uint64_t{0xFF}) | v2;
            for (int c = 0; c < 3; ++c) refMean_[c] = m[c];
            refClass_ = cls;
          }
          for (int w = 0; w < 2 * kPairs; ++w) {
            for (int lane = 0; lane < 4; ++lane) {
              const int k = InkOfLane64(w, lane);
              if (k >= N) continue;
              const BYTE value = static_cast<BYTE>(v[w] >> (16 * lane));
              this->ink_[k][0][j] = value;
              this->ink_[k][1][j] = value;
            }
          }
        }
        if (writeIntent) {
          this->intent_[0][j] = it[0][pa];
          this->intent_[1][j] = it[1][pa];
        }
      }
      // The state after the batch, as in the batched Normal walk.
      const DWORD last = t.x[blocks];
      xBefore = last;
      x = last * hvn_cc3d::kRandomMul + hvn_cc3d::kRandomAdd;
      const bool lastFresh = ((j - 1) & 1) == 0;
      remembered = lastFresh ? t.e[blocks - 1] : t.e[blocks - 1] ^ 0x80u;
      cur.Advance(2 * blocks);
    }
    cur.Store(a);
  }

  // Each pixel by itself: one cell at the threshold (or its user cell).
  void NormalDetail(int i, DWORD e, const KernelRandom&, const Pixel& p0a, const Pixel& p0b,
                    const Pixel& p1a, const Pixel& p1b, bool twoColumns) {
    Values v0a, v0b, v1a, v1b;
    DetailValues(p0a, e, v0a);
    DetailValues(p1a, e, v1a);
    if (twoColumns) {
      DetailValues(p0b, e, v0b);
      DetailValues(p1b, e, v1b);
    } else {
      std::copy(v0a, v0a + N, v0b);
      std::copy(v1a, v1a + N, v1b);
    }
    WriteDetail(i, v0a, v0b, v1a, v1b);
    run_.Close();
    if constexpr (kPd) pd_.valid = false;
  }

  // Two cells around the block's channel means, the running mean, then the
  // pattern-dither step on the written values.
  void NormalFlat(int i, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                  const Pixel& p1a, const Pixel& p1b) {
    const int cls = p0a.cls;
    const bool cont = run_.Continues(p0a.c, kRunLimit, cls);
    int m[3];
    hvn_cc::BlockMeans(p0a, p0b, p1a, p1b, rnd.MeanRound(), m);
    Lanes g;
    FlatLanes(cls, m, e, rnd.PairRound(), g);
    run_.Carry(g, cont, rnd.RunRound());
    Values v;
    ToValues(g, v);
    if constexpr (kPd) PatternStep(v, cls, m, run_.prev, run_.prevClass);
    WriteFlat<true>(i, v);
    run_.Record(p0a.c, cls);
  }

  // A flat block of the pixel alone.
  void ExpandBlock(int i, DWORD e, const KernelRandom& rnd, const Pixel& px) {
    const bool cont = run_.Continues(px.c, kRunLimit, px.cls);
    Lanes g;
    FlatLanes(px.cls, px.c, e, rnd.PairRound(), g);
    run_.Carry(g, cont, rnd.RunRound());
    Values v;
    ToValues(g, v);
    if constexpr (kPd) PatternStep(v, px.cls, px.c, run_.prev, run_.prevClass);
    WriteFlat<false>(i, v);
    run_.Record(px.c, px.cls);
  }

  // Each line's two pixels converted by themselves and merged.
  void ReduceDetail(int j, DWORD e, const KernelRandom&, const Pixel& p0a, const Pixel& p0b,
                    const Pixel& p1a, const Pixel& p1b, int method) {
    Values v0a, v0b, v1a, v1b;
    DetailValues(p0a, e, v0a);
    DetailValues(p0b, e, v0b);
    DetailValues(p1a, e, v1a);
    DetailValues(p1b, e, v1b);
    hvn_cc::MergeReduced<N>(method, v0a, v0b, lut_[p0a.cls], lut_[p0b.cls], this->ink_, 0, j);
    hvn_cc::MergeReduced<N>(method, v1a, v1b, lut_[p1a.cls], lut_[p1b.cls], this->ink_, 1, j);
    if constexpr (kPd) {
      pd_.valid = false;
      refClass_ = -1;
    }
  }

  // Two cells around the block's means, no running mean; the pattern-dither
  // step compares the means of consecutive flat output pixels.
  void ReduceFlat(int j, DWORD e, const KernelRandom& rnd, const Pixel& p0a, const Pixel& p0b,
                  const Pixel& p1a, const Pixel& p1b) {
    const int cls = p0a.cls;
    int m[3];
    hvn_cc::BlockMeans(p0a, p0b, p1a, p1b, rnd.MeanRound(), m);
    Lanes g;
    FlatLanes(cls, m, e, rnd.PairRound(), g);
    Values v;
    ToValues(g, v);
    if constexpr (kPd) {
      PatternStep(v, cls, m, refMean_, refClass_);
      for (int c = 0; c < 3; ++c) refMean_[c] = m[c];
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
  const HVNColorCvtWPrintParam* wp_ = nullptr;
  const DWORD* prepared_[2] = {nullptr, nullptr};
  DWORD wpFlags_ = 0;
  int wpPos_ = -1;
  int wpMode_ = 2;
  Pattern pd_;
  FlatRun<3, G> run_;
  // Pattern-dither reference of the reducing walk: the previous flat output
  // pixel's channel means and class (-1 after a detail block).
  int refMean_[3] = {-9, -9, -9};
  int refClass_ = -1;
};

}  // namespace

INT HVNGetColorCvt3DLutGridNumCore() { return 64; }

std::size_t HVNColorCvtWPrintCellWords(INT inks) {
  if (inks < 1 || inks > 12) return 0;
  return std::size_t{64} * 64 * 64 * static_cast<std::size_t>(hvn_cc::CellWords(inks));
}

bool HVNBuildColorCvtWPrintCells(const HVNESCP2LutColorData* lut,
                                 const HVNColorCvtWPrintParam* param, INT inks, DWORD* out) {
  if (lut == nullptr || lut->cells == nullptr || param == nullptr || out == nullptr) return false;
  switch (inks) {
#define HVN_CC3D_BUILD_WP(N) \
  case N:                    \
    BuildWPrintCells<N>(lut, *param, out); \
    return true;
    HVN_CC3D_BUILD_WP(1) HVN_CC3D_BUILD_WP(2) HVN_CC3D_BUILD_WP(3) HVN_CC3D_BUILD_WP(4)
    HVN_CC3D_BUILD_WP(5) HVN_CC3D_BUILD_WP(6) HVN_CC3D_BUILD_WP(7) HVN_CC3D_BUILD_WP(8)
    HVN_CC3D_BUILD_WP(9) HVN_CC3D_BUILD_WP(10) HVN_CC3D_BUILD_WP(11) HVN_CC3D_BUILD_WP(12)
#undef HVN_CC3D_BUILD_WP
    default:
      return false;
  }
}

extern "C" {

void HVNColorConvertDummy(HVNESCP2LutColorData* const*, const void*, HVNIntermediateData*, DWORD,
                          INT, INT, INT, const BYTE***, const BYTE**, INT, INT, INT) {}

void HVNColorConvertDummyWp(HVNESCP2LutColorData* const*, const void*, HVNIntermediateData*,
                            DWORD, INT, INT, INT, const BYTE***, const BYTE**, INT, INT, INT) {}

}  // extern "C"

// Named members. Each forwards its arguments to the walk of its kind.
#define HVN_CC3D_WALK_ExpandH2NxV2 ExpandEntry
#define HVN_CC3D_WALK_Normal NormalEntry
#define HVN_CC3D_WALK_ReduceH ReduceEntry
#define HVN_CC3D_WALK_UserNormal NormalEntry
#define HVN_CC3D_WALK_WpExpandH2NxV2 ExpandEntry
#define HVN_CC3D_WALK_WpNormal NormalEntry
#define HVN_CC3D_WALK_PdExpandH2NxV2 ExpandEntry
#define HVN_CC3D_WALK_PdNormal NormalEntry
#define HVN_CC3D_WALK_PdReduceH ReduceEntry
#define HVN_CC3D_WALK_UserPdNormal NormalEntry

#define HVN_CC3D_VARIANT_ExpandH2NxV2 kPlain
#define HVN_CC3D_VARIANT_Normal kPlain
#define HVN_CC3D_VARIANT_ReduceH kPlain
#define HVN_CC3D_VARIANT_UserNormal kUser
#define HVN_CC3D_VARIANT_WpExpandH2NxV2 kWprint
#define HVN_CC3D_VARIANT_WpNormal kWprint
#define HVN_CC3D_VARIANT_PdExpandH2NxV2 kPattern
#define HVN_CC3D_VARIANT_PdNormal kPattern
#define HVN_CC3D_VARIANT_PdReduceH kPattern
#define HVN_CC3D_VARIANT_UserPdNormal (kUser | kPattern)

#define HVN_CC3D_DEFINE(N, KIND)                                                               \
  extern "C" void HVNColorConvert3D##N##C##KIND(                                               \
      HVNESCP2LutColorData* const* lutPair, const void* kindData, HVNIntermediateData* interm, \
      DWORD seed, INT pixelStep, INT sampleType, INT mode, const BYTE*** inputLines,           \
      const BYTE** intentLines, INT intentStep, INT startX, INT endX) {                        \
    Kernel3D<N, HVN_CC3D_VARIANT_##KIND>::HVN_CC3D_WALK_##KIND(                                \
        Args{lutPair, kindData, interm, seed, pixelStep, sampleType, mode, inputLines,         \
             intentLines, intentStep, startX, endX});                                          \
  }
#define HVN_CC3D_DEFINE_ALL(N) HVN_CC3D_KINDS_ALL(HVN_CC3D_DEFINE, N)
#define HVN_CC3D_DEFINE_PD(N) HVN_CC3D_KINDS_PD(HVN_CC3D_DEFINE, N)

HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_DEFINE_ALL)
HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_DEFINE_PD)

// The kinds over the block walks alone, whatever the mode.
enum class OldWalk { kNormal, kExpand, kReduce };
template <int N, unsigned V, OldWalk Walk>
void BlockWalkKernel(HVNESCP2LutColorData* const* lutPair, const void* kindData,
                     HVNIntermediateData* interm, DWORD seed, INT pixelStep, INT sampleType,
                     INT mode, const BYTE*** inputLines, const BYTE** intentLines, INT intentStep,
                     INT startX, INT endX) {
  const Args a{lutPair,     kindData,   interm,     seed,   pixelStep, sampleType,
               mode,        inputLines, intentLines, intentStep, startX, endX};
  if constexpr (Walk == OldWalk::kNormal) {
    Kernel3D<N, V>::Normal(a);
  } else if constexpr (Walk == OldWalk::kExpand) {
    Kernel3D<N, V>::Expand(a);
  } else {
    Kernel3D<N, V>::Reduce(a);
  }
}

#define HVN_CC3D_ROW_BLOCKWALK(N)                                                  \
  {N, BlockWalkKernel<N, kPlain, OldWalk::kExpand>,                                \
   BlockWalkKernel<N, kPlain, OldWalk::kNormal>, BlockWalkKernel<N, kPlain, OldWalk::kReduce>},
#define HVN_CC3D_ROW_WPRINT_BLOCKWALK(N)                                           \
  {N, BlockWalkKernel<N, kWprint, OldWalk::kExpand>,                               \
   BlockWalkKernel<N, kWprint, OldWalk::kNormal>, HVNColorConvertDummyWp},
#define HVN_CC3D_ROW_USER_BLOCKWALK(N)                                             \
  {N, BlockWalkKernel<N, kUser, OldWalk::kNormal>,                                 \
   BlockWalkKernel<N, kUser, OldWalk::kNormal>, HVNColorConvertDummy},
#define HVN_CC3D_ROW_PD_BLOCKWALK(N)                                               \
  {N, BlockWalkKernel<N, kPattern, OldWalk::kExpand>,                              \
   BlockWalkKernel<N, kPattern, OldWalk::kNormal>,                                 \
   BlockWalkKernel<N, kPattern, OldWalk::kReduce>},
#define HVN_CC3D_ROW_USER_PD_BLOCKWALK(N)                                          \
  {N, BlockWalkKernel<N, kUser | kPattern, OldWalk::kNormal>,                      \
   BlockWalkKernel<N, kUser | kPattern, OldWalk::kNormal>, HVNColorConvertDummy},
const ColorCvtFuncTableRow Color3DUserSpecBlockWalkFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_USER_BLOCKWALK){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DPatternDBlockWalkFuncTable[] = {
    {1, nullptr, nullptr, nullptr},
    HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_ROW_PD_BLOCKWALK){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DUserSpecPatternDBlockWalkFuncTable[] = {
    {1, nullptr, nullptr, nullptr},
    HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_ROW_USER_PD_BLOCKWALK){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DBlockWalkFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_BLOCKWALK){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DWprintBlockWalkFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_WPRINT_BLOCKWALK){-1, nullptr, nullptr, nullptr}};

// Kernel tables.
#define HVN_CC3D_ROW_PLAIN(N) \
  {N, HVNColorConvert3D##N##CExpandH2NxV2, HVNColorConvert3D##N##CNormal, HVNColorConvert3D##N##CReduceH},
#define HVN_CC3D_ROW_USER(N) \
  {N, HVNColorConvert3D##N##CUserNormal, HVNColorConvert3D##N##CUserNormal, HVNColorConvertDummy},
#define HVN_CC3D_ROW_WPRINT(N)                                                   \
  {N, HVNColorConvert3D##N##CWpExpandH2NxV2, HVNColorConvert3D##N##CWpNormal, \
   HVNColorConvertDummyWp},
#define HVN_CC3D_ROW_PD(N)                                                                \
  {N, HVNColorConvert3D##N##CPdExpandH2NxV2, HVNColorConvert3D##N##CPdNormal, \
   HVNColorConvert3D##N##CPdReduceH},
#define HVN_CC3D_ROW_USER_PD(N)                                                       \
  {N, HVNColorConvert3D##N##CUserPdNormal, HVNColorConvert3D##N##CUserPdNormal, \
   HVNColorConvertDummy},

const ColorCvtFuncTableRow Color3DFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_PLAIN){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DUserSpecFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_USER){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DWprintFuncTable[] = {
    HVN_CC3D_INK_COUNTS_ALL(HVN_CC3D_ROW_WPRINT){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DPatternDFuncTable[] = {
    {1, nullptr, nullptr, nullptr},
    HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_ROW_PD){-1, nullptr, nullptr, nullptr}};
const ColorCvtFuncTableRow Color3DUserSpecPatternDFuncTable[] = {
    {1, nullptr, nullptr, nullptr},
    HVN_CC3D_INK_COUNTS_PD(HVN_CC3D_ROW_USER_PD){-1, nullptr, nullptr, nullptr}};
