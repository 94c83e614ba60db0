// Error-diffusion footprints: how the kernels spread a pixel's remaining
// error over the following pixels of its line and the pixels of the next
// line, per footprint set (pixel shape) and footprint class. Shared by the
// scalar and the vector form of the kernels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/HVN8BinarizeHybridEDCore.h"

namespace hvn_bnrz::ed {

// ---------------------------------------------------------------------------
// Footprints. A pixel's remaining error e is spread as shares built from
// q2 = e >> 2, q3 = e >> 3, q4 = e >> 4 and q5 = e >> 5, each computed on its
// own (arithmetic shifts: floor division), so small and negative errors round
// down part by part and the sum of the shares need not be e.
// ---------------------------------------------------------------------------

enum Part : std::uint8_t { Q2 = 1, Q3 = 2, Q4 = 4, Q5 = 8 };

// One share: the offset from the deciding pixel, the parts it adds up, and
// whether it lands on the next line (offsets up to +1) or on the current line
// (offsets from +1).
struct Tap {
  std::int8_t off;
  std::uint8_t parts;
  bool next;
};

// The same share for every offset of [from, to].
struct Range {
  int from;
  int to;
  std::uint8_t parts;
};

constexpr std::size_t kMaxTaps = 32;

struct Footprint {
  std::array<Tap, kMaxTaps> taps{};
  std::size_t count = 0;
};

constexpr Footprint Make(std::initializer_list<Range> next, std::initializer_list<Range> current) {
  Footprint f;
  for (const Range& r : next) {
    for (int o = r.from; o <= r.to; ++o) {
      f.taps[f.count++] = Tap{static_cast<std::int8_t>(o), r.parts, true};
    }
  }
  for (const Range& r : current) {
    for (int o = r.from; o <= r.to; ++o) {
      f.taps[f.count++] = Tap{static_cast<std::int8_t>(o), r.parts, false};
    }
  }
  return f;
}

// Footprint classes, in the order of the table rows below. The hybrid 1x1
// set has one class, compact, where the error-diffusion-only sets tell open
// from quiet; its rows repeat the compact footprint in both places.
enum Class : int { kZero, kOpen, kQuiet, kNear, kFar, kFarthest, kClassCount };

enum FootSet : int { kHybrid1x1, kAll1x1, kAll2x1, kAll4x1, kAll1x2, kSetCount };

constexpr Footprint kHybridCompact =
    Make({{-3, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q4 | Q5}, {0, 0, Q3 | Q4}, {1, 1, Q4}},
         {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q4 | Q5}, {4, 4, Q4 | Q5}});

constexpr Footprint kZero1x1 =
    Make({{-2, -2, Q3}, {-1, -1, Q3 | Q4}, {0, 0, Q2}}, {{1, 1, Q2}, {2, 2, Q4 | Q5}});

constexpr Footprint kFarthestLong = Make({{-15, 0, Q5}}, {{1, 15, Q5}});

constexpr Footprint kFoot[kSetCount][kClassCount] = {
    // Hybrid 1x1.
    {
        kZero1x1,
        kHybridCompact,
        kHybridCompact,
        Make({{-6, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q3}, {0, 0, Q3}, {1, 1, Q3}},
             {{1, 1, Q3}, {2, 2, Q3}, {3, 3, Q4}, {4, 4, Q4}, {5, 5, Q5}, {6, 6, Q5}}),
        Make({{-7, -5, Q5}, {-4, -1, Q4}, {0, 0, Q3}, {1, 1, Q5}},
             {{1, 1, Q3}, {2, 2, Q4 | Q5}, {3, 3, Q4 | Q5}, {4, 4, Q4}, {5, 5, Q4}, {6, 6, Q5},
              {7, 7, Q5}}),
        Make({{-10, -2, Q5}, {-1, -1, Q4}, {0, 0, Q4}}, {{1, 8, Q4}, {9, 9, Q5}, {10, 10, Q5}}),
    },
    // Error diffusion only, 1x1.
    {
        kZero1x1,
        Make({{-3, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q3}, {0, 0, Q2}, {1, 1, Q3}},
             {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q5}}),
        Make({{-2, -2, Q4 | Q5}, {-1, -1, Q3}, {0, 0, Q2}},
             {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q3}, {4, 4, Q5}}),
        Make({{-4, -4, Q5}, {-3, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q3}, {0, 0, Q3 | Q4}, {1, 1, Q3}},
             {{1, 1, Q3 | Q4}, {2, 2, Q3 | Q5}, {3, 3, Q4}, {4, 4, Q5}}),
        Make({{-6, -4, Q5}, {-3, -3, Q4}, {-2, -2, Q4}, {-1, -1, Q4 | Q5}, {0, 0, Q3 | Q4},
              {1, 1, Q4}},
             {{1, 1, Q3 | Q4}, {2, 4, Q4}, {5, 5, Q5}, {6, 6, Q5}}),
        Make({{-9, -5, Q5}, {-4, -1, Q4}, {0, 0, Q4 | Q5}, {1, 1, Q4}},
             {{1, 1, Q4 | Q5}, {2, 2, Q4}, {3, 3, Q4}, {4, 9, Q5}}),
    },
    // Error diffusion only, 2x1.
    {
        Make({{-4, -4, Q4}, {-3, -3, Q4}, {-2, -2, Q4 | Q5}, {-1, -1, Q3}, {0, 0, Q3},
              {1, 1, Q4 | Q5}},
             {{1, 1, Q3}, {2, 2, Q4 | Q5}, {3, 3, Q4}, {4, 4, Q4}}),
        Make({{-4, -1, Q4 | Q5}, {0, 0, Q3}, {1, 1, Q4 | Q5}}, {{1, 1, Q3}, {2, 4, Q4 | Q5}}),
        Make({{-4, -4, Q4}, {-3, -3, Q4}, {-2, 0, Q3}, {1, 1, Q4}}, {{1, 3, Q3}, {4, 4, Q4}}),
        Make({{-10, -5, Q5}, {-4, 1, Q4}}, {{1, 4, Q4}, {5, 10, Q5}}),
        Make({{-12, -3, Q5}, {-2, 1, Q4}}, {{1, 1, Q4}, {2, 2, Q4}, {3, 12, Q5}}),
        kFarthestLong,
    },
    // Error diffusion only, 4x1.
    {
        Make({{-2, -2, Q5}, {-1, -1, Q4}, {0, 0, Q3}, {1, 1, Q4}}, {{1, 1, Q2}, {2, 4, Q3}}),
        Make({{-4, -2, Q5}, {-1, -1, Q3}, {0, 0, Q3 | Q4 | Q5}, {1, 1, Q4}},
             {{1, 1, Q3 | Q4}, {2, 2, Q3}, {3, 3, Q3}, {4, 4, Q4}}),
        Make({{-2, -2, Q4}, {-1, -1, Q4}, {0, 0, Q3 | Q4}, {1, 1, Q4}}, {{1, 1, Q2}, {2, 4, Q3}}),
        Make({{-10, -2, Q5}, {-1, -1, Q4}, {0, 0, Q3}, {1, 1, Q4 | Q5}},
             {{1, 1, Q3}, {2, 2, Q4}, {3, 10, Q5}}),
        Make({{-11, -2, Q5}, {-1, -1, Q4}, {0, 0, Q4 | Q5}, {1, 1, Q4}},
             {{1, 1, Q4 | Q5}, {2, 2, Q4}, {3, 12, Q5}}),
        kFarthestLong,
    },
    // Error diffusion only, 1x2.
    {
        Make({{-2, -2, Q3}, {-1, -1, Q3}, {0, 0, Q2}, {1, 1, Q3}}, {{1, 1, Q3 | Q5}, {2, 2, Q3}}),
        Make({{-3, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q3}, {0, 0, Q2}, {1, 1, Q3}},
             {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q5}}),
        Make({{-2, -2, Q5}, {-1, -1, Q2}, {0, 0, Q2}, {1, 1, Q4}},
             {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q5}}),
        Make({{-3, -3, Q4}, {-2, -2, Q4}, {-1, -1, Q3}, {0, 0, Q2}, {1, 1, Q3}},
             {{1, 1, Q2}, {2, 2, Q4}, {3, 3, Q5}, {4, 4, Q5}}),
        Make({{-4, -4, Q5}, {-3, -3, Q5}, {-2, -2, Q4}, {-1, -1, Q4}, {0, 0, Q2}, {1, 1, Q4}},
             {{1, 1, Q2}, {2, 2, Q3}, {3, 3, Q4}, {4, 4, Q5}, {5, 5, Q5}}),
        Make({{-8, -4, Q5}, {-3, -3, Q4}, {-2, -2, Q4}, {-1, 1, Q4 | Q5}},
             {{1, 1, Q4 | Q5}, {2, 2, Q4 | Q5}, {3, 3, Q4}, {4, 8, Q5}}),
    },
};

// Sum of the shares of a footprint in 32nds of e (what a large error loses).
constexpr int Weight32(const Footprint& f) {
  int sum = 0;
  for (std::size_t i = 0; i < f.count; ++i) {
    const std::uint8_t p = f.taps[i].parts;
    sum += ((p & Q2) ? 8 : 0) + ((p & Q3) ? 4 : 0) + ((p & Q4) ? 2 : 0) + ((p & Q5) ? 1 : 0);
  }
  return sum;
}

// The zero class passes 29/32 on, farthest 31/32, every other class all of it.
constexpr bool WeightsAsDesigned() {
  for (int s = 0; s < kSetCount; ++s) {
    for (int c = 0; c < kClassCount; ++c) {
      const int expect = c == kZero ? 29 : c == kFarthest ? 31 : 32;
      if (Weight32(kFoot[s][c]) != expect) return false;
    }
  }
  return true;
}
static_assert(WeightsAsDesigned(), "footprint shares must add up as designed");

// No share reaches further than 15 pixels (the error rows have 30 pixels of
// margin on either side of the line).
constexpr bool ReachWithinMargin() {
  for (const auto& set : kFoot) {
    for (const Footprint& f : set) {
      for (std::size_t i = 0; i < f.count; ++i) {
        if (f.taps[i].off < -15 || f.taps[i].off > 15) return false;
        if (f.taps[i].next ? f.taps[i].off > 1 : f.taps[i].off < 1) return false;
      }
    }
  }
  return true;
}
static_assert(ReachWithinMargin(), "footprints reach at most 15 pixels");

// Footprint class of a pixel of weight `w` (1/64 level) whose outcome was a
// dot or not: a tone at either end passes its error to the nearest
// neighbours; the minority outcome of a light or dark tone spreads it the
// wider the nearer the tone is to the end.
template <int Set>
constexpr int ClassOf(std::int32_t w, bool dot) {
  constexpr std::int32_t kDot = HVN_HYBRID_ED_DOT_VALUE;
  bool minorityHappened;
  std::int32_t d;
  if (w <= 8191) {
    minorityHappened = dot;
    d = w;
  } else {
    minorityHappened = !dot;
    d = kDot - w;
  }
  if (d == 0) return kZero;
  if constexpr (Set == kHybrid1x1) {
    if (d > 576 || !minorityHappened) return kOpen;
  } else {
    if (d > 576) return kOpen;
    if (!minorityHappened) return kQuiet;
  }
  return d > 320 ? kNear : d > 128 ? kFar : kFarthest;
}

}  // namespace hvn_bnrz::ed
