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

// Runs one error-diffusion call in vector form for output `bits` (1 or 2),
// dot set `dotSet` (0 small, 1 medium, 2 large) and footprint set `footSet`.
// False, with nothing written, on a processor without vector support (the
// caller then runs the scalar form).
bool DiffuseRowVector(const EdCall& call, int bits, int dotSet, int footSet);

}  // namespace hvn_bnrz
