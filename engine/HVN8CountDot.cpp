/*
 * Keeps a 12 by 6 grid of 64-bit dot counts in memory taken from the given manager. A created
 * counter starts cleared, each add folds one colour's six 32-bit counts into its row, and each get
 * copies that row out.
 */
#include "engine/HVN8CountDot.h"

HVNCountDotObj* HVNCreateCountDot(HVNMemMgr* mgr) {
  auto* counter = static_cast<HVNCountDotObj*>(HVNAllocMem(mgr, sizeof(HVNCountDotObj)));
  if (counter != nullptr) HVNClearDotCounter(counter);
  return counter;
}

std::int32_t HVNClearDotCounter(HVNCountDotObj* counter) {
  if (counter == nullptr) return 1;
  for (auto& colour : counter->count) {
    for (std::uint64_t& c : colour) c = 0;
  }
  return 0;
}

std::int32_t HVNAddDotCounter(HVNCountDotObj* counter, const DWORD* counts, std::int32_t color) {
  if (counter == nullptr || counts == nullptr || color < 0 || color > 11) return 1;
  // Each DWORD is added into a 64-bit total, so many 32-bit batches can be summed without wrapping
  // at 2^32.
  for (int k = 0; k < 6; ++k) counter->count[color][k] += counts[k];
  return 0;
}

std::int32_t HVNGetDotCounter(const HVNCountDotObj* counter, std::uint64_t* out,
                              std::int32_t color) {
  if (counter == nullptr || out == nullptr || color < 0 || color > 11) return 1;
  for (int k = 0; k < 6; ++k) out[k] = counter->count[color][k];
  return 0;
}
