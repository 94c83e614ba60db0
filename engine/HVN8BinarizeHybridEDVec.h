// Vector form of the error-diffusion kernels, compiled for every instruction
// set the build supports and chosen for the running processor on first use.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8BinarizeDitherVec.h"
#include "engine/HVN8BinarizeHybridEDCore.h"
#include "engine/HVN8ESCP2Dth.h"

namespace hvn_bnrz {

// What the decision needs from an ink value alone: its weight (1/64 level),
// the curve thresholds without and with the selector, and the footprint
// class of either outcome (no dot in bits 0-3, a dot in bits 4-7). Four
// 32-bit words, so that vector gathers can read any of them.
struct EdValueEntry {
  std::int32_t weight;
  std::int32_t curveOff;
  std::int32_t curveOn;
  std::int32_t classes;
};
static_assert(sizeof(EdValueEntry) == 16, "four words per entry");

struct EdValueTable {
  EdValueEntry entry[256];
};

// One value table with what it was built from, so that it is rebuilt only
// when its rates, curves or kernel change.
struct EdValueCacheEntry {
  const std::int32_t* rates = nullptr;
  const std::int32_t* curves = nullptr;
  std::int32_t rows = 0;
  int kind = -1;
  std::int32_t rateCopy[256];
  std::int32_t curveCopy[512];
  EdValueTable table;
};

// The tables one ink's calls read: its value table and its rate planes.
struct EdTableCache {
  EdValueCacheEntry values;
  RatePlanesEntry planes;
};

// The value table of the kernel of output `bits`, dot set and footprint set
// for a rate table and curve pair: from `own` when given (rebuilt there when
// the pair changed), else from a cache kept per thread for the last few
// pairs.
const EdValueTable& EdValueTableOf(const HVNRateTable& table, const std::int32_t* curves, int bits,
                                   int dotSet, int footSet, EdValueCacheEntry* own = nullptr);

// Runs one error-diffusion call in vector form for output `bits` (1 or 2),
// dot set `dotSet` (0 small, 1 medium, 2 large) and footprint set `footSet`.
// False, with nothing written, on a processor without vector support (the
// caller then runs the scalar form).
bool DiffuseRowVector(const EdCall& call, int bits, int dotSet, int footSet);

// Most calls one multi-lane run takes.
inline constexpr int kMaxEdLanes = 8;

// Runs `count` (at most kMaxEdLanes) independent calls of output `bits` and
// footprint set `footSet` that share start and length, each in a vector lane
// of its own, one pixel of every call per step; `dotSets[i]` is the dot set
// of call i. The calls write distinct dot rows, error rows and count arrays,
// with the same results as one call after the other. False, with nothing
// written, when the processor has no vectors of at least 8 lanes of 32 bits
// (the caller then runs the calls one by one).
bool DiffuseLanesVector(const EdCall* calls, const int* dotSets, int count, int bits, int footSet);

// Calls one multi-lane run takes on this processor: 8, or 0 without vectors
// of 8 lanes of 32 bits.
int EdLaneWidth();

}  // namespace hvn_bnrz
