// Shared by the error-diffusion kernel tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/HVN8BinarizeHybridED.h"

namespace qr_test {

// The off- and on-curves as the error-diffusion object builds them.
inline std::vector<std::int32_t> HybridEDCurves() {
  std::vector<std::int32_t> c(512);
  HVNBuildHybridEDThreshCurve(HybridEDThreshOff, HVN_HYBRID_ED_BREAK_POINTS, c.data());
  HVNBuildHybridEDThreshCurve(HybridEDThreshOn, HVN_HYBRID_ED_BREAK_POINTS, c.data() + 256);
  return c;
}

}  // namespace qr_test
