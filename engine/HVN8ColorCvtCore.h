// What every LUT colour conversion kernel shares: the kernel call, the rows
// of the kernel tables, and the building blocks of the block walk (random
// sequence and thresholds, lane-group arithmetic on packed cells, the running
// mean of flat blocks). The 3D and 4D kernel families are built from these.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/win_def.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8Intermediate.h"

struct HVNIntermediateData;

// One conversion kernel call: converts input pixels [startX, endX) of a line
// pair into the intermediate data's ink and intent lines.
//   lutPair      {LUT class 0, LUT class 1}
//   kindData     user table, W-print parameter block, or unused
//   seed         initial random state
//   pixelStep    samples between adjacent pixels of one channel
//   sampleType   1 = 8-bit, 2 = 16-bit samples (high byte used)
//   mode         horizontal repeat 1, 2, 4, 8; 0x20001 halves the width
//   inputLines   address of the channel pointers of line 0 then line 1,
//                advanced in place
//   intentLines  intent pointers of line 0 and line 1, advanced in place
//   intentStep   bytes between intent bytes of adjacent pixels, 0 = none
using ColorCvtKernel = void (*)(HVNESCP2LutColorData* const* lutPair, const void* kindData,
                                HVNIntermediateData* interm, DWORD seed, INT pixelStep,
                                INT sampleType, INT mode, const BYTE*** inputLines,
                                const BYTE** intentLines, INT intentStep, INT startX, INT endX);

// Row of a kernel table: ink count (-1 closes the table), then the kernel for
// a vertically expanded pair, for two different lines, and for mode 0x20001.
struct ColorCvtFuncTableRow {
  INT colorNum;
  ColorCvtKernel expand;
  ColorCvtKernel normal;
  ColorCvtKernel reduce;
};

// Kernel that converts nothing (no range, no line, no pointer moved): the
// mode-0x20001 slot of the user-table sets of both families and of the 4D
// under-white sets, whose jobs the engine refuses to start in that mode.
extern "C" void HVNColorConvertDummy(HVNESCP2LutColorData* const* lutPair, const void* kindData,
                                     HVNIntermediateData* interm, DWORD seed, INT pixelStep,
                                     INT sampleType, INT mode, const BYTE*** inputLines,
                                     const BYTE** intentLines, INT intentStep, INT startX,
                                     INT endX);

namespace hvn_cc {

inline constexpr DWORD kLaneMask = 0x00FF00FFu;
inline constexpr DWORD kLaneOne = 0x00010001u;

// Cell layout for N inks: (N + 3) / 4 words; ink k in word k / 4 at bit
// shift 0, 16, 8, 24 for k mod 4 = 0..3; lane group u (ceil(N / 2) of them)
// carries ink 2u in bits 0-7 and ink 2u + 1 in bits 16-23.
constexpr int CellWords(int inks) { return (inks + 3) / 4; }
constexpr int LaneGroups(int inks) { return (inks + 1) / 2; }
constexpr int InkShift(int k) { return (k & 1) * 16 + (k & 2) * 4; }

template <int N>
inline DWORD InkOfCell(const DWORD* cell, int k) {
  return (cell[k >> 2] >> InkShift(k)) & 0xFFu;
}

template <int G>
inline void CellToLanes(const DWORD* cell, DWORD (&lanes)[G]) {
  for (int u = 0; u < G; ++u) lanes[u] = (cell[u >> 1] >> ((u & 1) * 8)) & kLaneMask;
}

inline DWORD InkOfLanes(const DWORD* lanes, int k) {
  return (lanes[k >> 1] >> ((k & 1) * 16)) & 0xFFu;
}

// Lane-wise (a + b + round) / 2 of two lane groups.
inline DWORD LaneMean(DWORD a, DWORD b, DWORD round) { return ((a + b + round) >> 1) & kLaneMask; }

// |a - b| > limit, the way the kernels test it: (a - b + limit) unsigned
// above 2 x limit.
inline bool Differs(int a, int b, int limit) {
  return static_cast<DWORD>(a - b + limit) > static_cast<DWORD>(2 * limit);
}

// The kernels' random sequence x <- x * 69069 + 62003, stepped once per
// block, and the values drawn from x before each step.
class KernelRandom {
 public:
  explicit KernelRandom(DWORD seed) : x_(seed), remembered_((seed >> 24) & 0xFEu) {}

  // Rounding threshold, even, 0..254: a fresh draw that is remembered, or
  // the remembered draw with bit 7 flipped.
  DWORD Threshold(bool fresh) {
    if (fresh) {
      remembered_ = (x_ >> 24) & 0xFEu;
      return remembered_;
    }
    return remembered_ ^ 0x80u;
  }
  DWORD MeanRound() const { return (x_ >> 23) & 3u; }             // flat channel means
  DWORD PairRound() const { return ((x_ >> 22) & 1u) * kLaneOne; }  // two-cell lane mean
  DWORD QuadRound() const { return ((x_ >> 21) & 3u) * kLaneOne; }  // four-cell lane mean
  DWORD RunRound() const { return ((x_ >> 20) & 1u) * kLaneOne; }   // running mean
  void Step() { x_ = x_ * 69069u + 62003u; }

 private:
  DWORD x_;
  DWORD remembered_;
};

// Running mean of flat blocks over C channels and G lane groups. A flat
// block continues the run when the run is open, its class flag equals the
// previous one and every channel of its reference pixel lies within the
// channel's limit of the previous block's; a detail block closes the run.
template <int C, int G>
struct FlatRun {
  bool open = false;
  int prev[C];
  int prevClass = -1;
  DWORD lanes[G] = {};

  FlatRun() {
    for (int c = 0; c < C; ++c) prev[c] = -9;
  }

  bool Continues(const int (&v)[C], const int (&limit)[C], int cls) const {
    if (!open) return false;
    for (int c = 0; c < C; ++c) {
      if (Differs(v[c], prev[c], limit[c])) return false;
    }
    return cls == prevClass;
  }

  // Lane means of the block (in place): averaged with the run when it
  // continues, then remembered as the run's lanes.
  void Carry(DWORD (&g)[G], bool cont, DWORD round) {
    if (cont) {
      for (int u = 0; u < G; ++u) g[u] = LaneMean(lanes[u], g[u], round);
    }
    for (int u = 0; u < G; ++u) lanes[u] = g[u];
  }

  void Record(const int (&v)[C], int cls) {
    for (int c = 0; c < C; ++c) prev[c] = v[c];
    prevClass = cls;
    open = true;
  }

  void Close() {
    open = false;
    prevClass = -1;
  }
};

// Everything a kernel call receives (the ColorCvtKernel arguments).
struct KernelArgs {
  HVNESCP2LutColorData* const* lutPair;
  const void* kindData;
  HVNIntermediateData* interm;
  DWORD seed;
  INT pixelStep;
  INT sampleType;
  INT mode;
  const BYTE*** inputLines;
  const BYTE** intentLines;
  INT intentStep;
  INT startX;
  INT endX;
};

// The input pointers of a walk: the first K channel pointers and the first L
// intent pointers of the call, moved to the start pixel; Store hands the
// positions reached back to the caller's arrays.
template <int K, int L>
struct InputCursor {
  const BYTE* ch[K];
  const BYTE* in[L];
  std::ptrdiff_t pixelBytes;  // between pixels of one channel
  std::ptrdiff_t intentStep;  // between intent bytes of adjacent pixels

  InputCursor(const KernelArgs& a, int sampleBytes)
      : pixelBytes(static_cast<std::ptrdiff_t>(a.pixelStep) * sampleBytes),
        intentStep(a.intentStep) {
    const std::ptrdiff_t skip = a.startX > 0 ? a.startX : 0;
    for (int k = 0; k < K; ++k) ch[k] = (*a.inputLines)[k] + skip * pixelBytes;
    for (int l = 0; l < L; ++l) in[l] = a.intentLines[l] + skip * intentStep;
  }
  // Moves every pointer on by `pixels` input pixels.
  void Advance(std::ptrdiff_t pixels) {
    for (int k = 0; k < K; ++k) ch[k] += pixels * pixelBytes;
    for (int l = 0; l < L; ++l) in[l] += pixels * intentStep;
  }
  void Store(const KernelArgs& a) const {
    for (int k = 0; k < K; ++k) (*a.inputLines)[k] = ch[k];
    for (int l = 0; l < L; ++l) a.intentLines[l] = in[l];
  }
};

// Largest channel difference between the compared pixels of a flat block.
inline constexpr int kFlatLimit = 25;
// Intent bit of a user-table pixel.
inline constexpr DWORD kUserIntentBit = 0x04u;

// One input pixel of C channels: 8-bit levels (the high byte of 16-bit
// samples), the intent byte and the LUT class it selects.
template <int C>
struct KernelPixel {
  int c[C];
  DWORD intent;
  int cls;  // 1 when the intent's low two bits are 1, else 0
};

// Sample of type S (1: 8-bit, 2: 16-bit little-endian, high byte used).
template <int S>
inline int SampleLevel(const BYTE* p) {
  if constexpr (S == 1) {
    return p[0];
  } else {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v >> 8;
  }
}

// The pixel whose channel c lies at ch[c] + offset bytes.
template <int S, int C>
inline KernelPixel<C> ReadKernelPixel(const BYTE* const* ch, std::ptrdiff_t offset,
                                      const BYTE* intent) {
  KernelPixel<C> p;
  for (int k = 0; k < C; ++k) p.c[k] = SampleLevel<S>(ch[k] + offset);
  p.intent = *intent;
  p.cls = (p.intent & 3u) == 1u ? 1 : 0;
  return p;
}

// Detail test of a two-column block: for any channel the pairs (0a, 1b),
// (0b, 0a) or (0b, 1a) more than 25 apart, a user pixel anywhere (when the
// kernel has a user table), or LUT classes that are not all equal.
template <bool User, int C>
inline bool IsDetailBlock(const KernelPixel<C>& p0a, const KernelPixel<C>& p0b,
                          const KernelPixel<C>& p1a, const KernelPixel<C>& p1b) {
  for (int c = 0; c < C; ++c) {
    if (Differs(p0a.c[c], p1b.c[c], kFlatLimit) || Differs(p0b.c[c], p0a.c[c], kFlatLimit) ||
        Differs(p0b.c[c], p1a.c[c], kFlatLimit)) {
      return true;
    }
  }
  if constexpr (User) {
    if (((p0a.intent | p0b.intent | p1a.intent | p1b.intent) & kUserIntentBit) != 0) return true;
  }
  return !(p0a.cls == p0b.cls && p0a.cls == p1a.cls && p0a.cls == p1b.cls);
}

// Detail test of a one-column block: one pixel per line.
template <bool User, int C>
inline bool IsDetailColumn(const KernelPixel<C>& p0, const KernelPixel<C>& p1) {
  for (int c = 0; c < C; ++c) {
    if (Differs(p0.c[c], p1.c[c], kFlatLimit)) return true;
  }
  if constexpr (User) {
    if (((p0.intent | p1.intent) & kUserIntentBit) != 0) return true;
  }
  return p0.cls != p1.cls;
}

// Channel means of a flat block of four pixels with the rounding term t.
template <int C>
inline void BlockMeans(const KernelPixel<C>& p0a, const KernelPixel<C>& p0b,
                       const KernelPixel<C>& p1a, const KernelPixel<C>& p1b, DWORD t,
                       int (&m)[C]) {
  for (int c = 0; c < C; ++c) {
    m[c] = static_cast<int>(
        (static_cast<DWORD>(p0a.c[c] + p0b.c[c] + p1a.c[c] + p1b.c[c]) + t) >> 2);
  }
}

// Mean of the N ink values of two detail pixels a and b of one line, merged
// into one output position: plainly (method 0, truncating) or in the linear
// domain (decoded with each pixel's own table, encoded with a's).
template <int N>
inline void MergeReduced(int method, const DWORD* a, const DWORD* b,
                         const HVNESCP2LutColorData* lutA, const HVNESCP2LutColorData* lutB,
                         BYTE* const (&lines)[N][2], int line, int pos) {
  if (method == 0) {
    for (int k = 0; k < N; ++k) lines[k][line][pos] = static_cast<BYTE>((a[k] + b[k]) >> 1);
    return;
  }
  const DWORD* decode[2] = {lutA->decode, lutB->decode};
  for (int k = 0; k < N; ++k) {
    const DWORD pair[2] = {a[k], b[k]};
    lines[k][line][pos] =
        static_cast<BYTE>(HVNGetMeanInkValueDecodeEncode(pair, decode, lutA->encode));
  }
}

// Stores of one ink value to two neighbouring output bytes.
inline void StorePair(BYTE* p, DWORD left, DWORD right) {
  const std::uint16_t v = static_cast<std::uint16_t>((left & 0xFFu) | ((right & 0xFFu) << 8));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 2);
  } else {
    p[0] = static_cast<BYTE>(left);
    p[1] = static_cast<BYTE>(right);
  }
}

// The three block walks of a kernel family over C input channels and N
// inks: the skeleton every member shares (writing area, input cursor,
// thresholds, pixel reads, detail test, advance, intent planes, random
// steps). The family's kernel K derives from it and converts the blocks:
//   void ReadCallState(HVNIntermediateData*)   once, after the writing area
//   void NormalDetail(i, e, rnd, p0a, p0b, p1a, p1b, twoColumns)
//   void NormalFlat(i, e, rnd, p0a, p0b, p1a, p1b)
//       positions i and i + 1 of both lines
//   void ExpandBlock(i, e, rnd, px)             positions i and i + 1 of line 0
//   void ReduceDetail(j, e, rnd, p0a, p0b, p1a, p1b, method)
//   void ReduceFlat(j, e, rnd, p0a, p0b, p1a, p1b)
//       position j of both lines
// and the constant kUserTable (user pixels make detail blocks).
template <class K, int C, int N>
class BlockWalk {
 public:
  using Px = KernelPixel<C>;

  // The members' entry points: one kernel object per call, the walk chosen
  // by the kind and the sample size.
  static void Normal(const KernelArgs& a) {
    if (a.sampleType == 2) {
      K(a).template WalkNormal<2>(a);
    } else {
      K(a).template WalkNormal<1>(a);
    }
  }
  static void Expand(const KernelArgs& a) {
    if (a.sampleType == 2) {
      K(a).template WalkExpand<2>(a);
    } else {
      K(a).template WalkExpand<1>(a);
    }
  }
  static void Reduce(const KernelArgs& a) {
    if (a.sampleType == 2) {
      K(a).template WalkReduce<2>(a);
    } else {
      K(a).template WalkReduce<1>(a);
    }
  }

  // Line pair in 2 x 2 output blocks at repeat mode 1, 2, 4 or 8: two input
  // pixels per block in mode 1 (one, the last of an odd range), else one
  // input pixel for mode / 2 one-column blocks.
  template <int S>
  void WalkNormal(const KernelArgs& a) {
    FetchLines(a.interm, true);
    const bool writeIntent = intent_[0] != nullptr && intent_[1] != nullptr;
    const int mode = a.mode;
    const int outStart = mode * a.startX;
    const int outEnd = mode * a.endX;
    HVNSetWritingArea(a.interm, outStart, outEnd);
    Self().ReadCallState(a.interm);

    InputCursor<2 * C, 2> cur(a, S);
    KernelRandom rnd(a.seed);
    int repeat = mode;
    const int advance = mode == 1 ? 2 : 1;

    for (int i = outStart; i < outEnd; i += 2) {
      const DWORD e = rnd.Threshold((i & 2) == 0);
      const Px p0a = ReadKernelPixel<S, C>(cur.ch, 0, cur.in[0]);
      const Px p1a = ReadKernelPixel<S, C>(cur.ch + C, 0, cur.in[1]);
      const bool twoColumns = repeat <= 1 && i != outEnd - 1;
      // Column 1 of a one-column block is column 0 itself (referenced, not
      // copied: a copy of the freshly stored pixel stalls on the store).
      Px second[2] = {};
      if (twoColumns) {
        second[0] = ReadKernelPixel<S, C>(cur.ch, cur.pixelBytes, cur.in[0] + cur.intentStep);
        second[1] = ReadKernelPixel<S, C>(cur.ch + C, cur.pixelBytes, cur.in[1] + cur.intentStep);
      }
      const Px& p0b = twoColumns ? second[0] : p0a;
      const Px& p1b = twoColumns ? second[1] : p1a;
      const bool detail = twoColumns ? IsDetailBlock<K::kUserTable>(p0a, p0b, p1a, p1b)
                                     : IsDetailColumn<K::kUserTable>(p0a, p1a);

      repeat -= 2;
      if (repeat <= 0) {
        cur.Advance(advance);
        repeat += mode * advance;
      }

      if (detail) {
        Self().NormalDetail(i, e, rnd, p0a, p0b, p1a, p1b, twoColumns);
      } else {
        Self().NormalFlat(i, e, rnd, p0a, p0b, p1a, p1b);
      }
      if (writeIntent) {
        StorePair(intent_[0] + i, p0a.intent, p0b.intent);
        StorePair(intent_[1] + i, p1a.intent, p1b.intent);
      }
      rnd.Step();
    }
    cur.Store(a);
  }

  // One line that is also line 1 of the pair, at an even repeat mode: every
  // input pixel is read once and fills mode / 2 blocks of line 0.
  template <int S>
  void WalkExpand(const KernelArgs& a) {
    FetchLines(a.interm, false);
    BYTE* const intentOut = intent_[0];
    const int mode = a.mode;
    HVNSetWritingArea(a.interm, mode * a.startX, mode * a.endX);
    Self().ReadCallState(a.interm);

    InputCursor<C, 1> cur(a, S);
    KernelRandom rnd(a.seed);
    for (int p = a.startX; p < a.endX; ++p) {
      const Px px = ReadKernelPixel<S, C>(cur.ch, 0, cur.in[0]);
      cur.Advance(1);
      for (int j = 0; j < mode; j += 2) {
        const int i = mode * p + j;
        const DWORD e = rnd.Threshold((i & 2) == 0);
        Self().ExpandBlock(i, e, rnd, px);
        if (intentOut != nullptr) StorePair(intentOut + i, px.intent, px.intent);
        rnd.Step();
      }
    }
    cur.Store(a);
  }

  // Two input pixels of each line per output position (mode 0x20001: output
  // range start / 2 .. end / 2); the threshold alternates by position.
  template <int S>
  void WalkReduce(const KernelArgs& a) {
    const int method = HVNGetReductionMethod(a.interm);
    FetchLines(a.interm, true);
    const bool writeIntent = intent_[0] != nullptr && intent_[1] != nullptr;
    const INT den = a.mode >> 16;
    if (den == 0) return;
    const INT num = a.mode & 0xFFFF;
    const int outStart = a.startX * num / den;
    const int outEnd = a.endX * num / den;
    HVNSetWritingArea(a.interm, outStart, outEnd);
    Self().ReadCallState(a.interm);

    InputCursor<2 * C, 2> cur(a, S);
    KernelRandom rnd(a.seed);
    for (int j = outStart; j < outEnd; ++j) {
      const DWORD e = rnd.Threshold((j & 1) == 0);
      const Px p0a = ReadKernelPixel<S, C>(cur.ch, 0, cur.in[0]);
      const Px p0b = ReadKernelPixel<S, C>(cur.ch, cur.pixelBytes, cur.in[0] + cur.intentStep);
      const Px p1a = ReadKernelPixel<S, C>(cur.ch + C, 0, cur.in[1]);
      const Px p1b =
          ReadKernelPixel<S, C>(cur.ch + C, cur.pixelBytes, cur.in[1] + cur.intentStep);
      const bool detail = IsDetailBlock<false>(p0a, p0b, p1a, p1b);
      cur.Advance(2);
      if (detail) {
        Self().ReduceDetail(j, e, rnd, p0a, p0b, p1a, p1b, method);
      } else {
        Self().ReduceFlat(j, e, rnd, p0a, p0b, p1a, p1b);
      }
      if (writeIntent) {
        intent_[0][j] = static_cast<BYTE>(p0a.intent);
        intent_[1][j] = static_cast<BYTE>(p1a.intent);
      }
      rnd.Step();
    }
    cur.Store(a);
  }

 protected:
  // The ink lines of both lines (line 1 only when asked) and intent lines.
  void FetchLines(HVNIntermediateData* interm, bool bothLines) {
    for (int k = 0; k < N; ++k) {
      ink_[k][0] = HVNGetInkQuantityBuf(interm, k, 0);
      ink_[k][1] = bothLines ? HVNGetInkQuantityBuf(interm, k, 1) : nullptr;
    }
    intent_[0] = HVNGetIntentBuf(interm, 0);
    intent_[1] = bothLines ? HVNGetIntentBuf(interm, 1) : nullptr;
  }

  BYTE* ink_[N][2];
  BYTE* intent_[2];

 private:
  K& Self() { return static_cast<K&>(*this); }
};

}  // namespace hvn_cc
