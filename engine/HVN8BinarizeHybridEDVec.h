// Vector form of the error-diffusion kernels, compiled for every instruction
// set the build supports and chosen for the running processor on first use.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8ESCP2Dth.h"

namespace hvn_bnrz {

// The arguments of one kernel call.
struct EdCall {
  BYTE* out;
  HVNBnrzCountArray* counts;
  const BYTE* ink;
  std::int32_t* errors;
  const HVNRateTable* tables;
  const HVNESCP2DthSingleInfo* dth;
  const HVNDthOffEntry* off;
  const std::int32_t* curves;
  std::int32_t start;
  std::int32_t length;
  std::int32_t nozzle;
};

// What the decision needs from an ink value alone: its weight (1/64 level),
// the curve thresholds without and with the selector, and the footprint
// class of either outcome.
struct EdValueEntry {
  std::int32_t weight;
  std::int32_t curveOff;
  std::int32_t curveOn;
  std::uint8_t clsOff;
  std::uint8_t clsOn;
};

struct EdValueTable {
  EdValueEntry entry[256];
};

// The value table of the kernel of output `bits`, dot set and footprint set
// for a rate table and curve pair, kept per thread for the last few pairs
// and rebuilt only for one not seen lately.
const EdValueTable& EdValueTableOf(const HVNRateTable& table, const std::int32_t* curves, int bits,
                                   int dotSet, int footSet);

// Runs one error-diffusion call in vector form for output `bits` (1 or 2),
// dot set `dotSet` (0 small, 1 medium, 2 large) and footprint set `footSet`.
// False, with nothing written, on a processor without vector support (the
// caller then runs the scalar form).
bool DiffuseRowVector(const EdCall& call, int bits, int dotSet, int footSet);

}  // namespace hvn_bnrz
