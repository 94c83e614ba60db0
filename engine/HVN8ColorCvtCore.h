// What every LUT colour conversion kernel shares: the kernel call, the rows
// of the kernel tables, and the building blocks of the block walk (random
// sequence and thresholds, lane-group arithmetic on packed cells, the running
// mean of flat blocks). The 3D and 4D kernel families are built from these.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/win_def.h"

struct HVNESCP2LutColorData;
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

}  // namespace hvn_cc
