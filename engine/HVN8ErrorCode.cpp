/*
 * Holds the engine's detail error code in one atomic: HVNSetErrorInfo stores a nonzero code only
 * by compare-exchange against 0, so the first code stays until a 0 store clears it.
 */
#include "engine/HVN8ErrorCode.h"

#include <atomic>

std::atomic<std::int32_t> glb_err_code{0};
const char* const glb_err_str = "";

void HVNSetErrorInfo(std::int32_t code) {
  if (code == 0) {
    glb_err_code.store(0, std::memory_order_release);
    return;
  }
  std::int32_t expected = 0;
  glb_err_code.compare_exchange_strong(expected, code, std::memory_order_acq_rel,
                                       std::memory_order_acquire);
}

std::int32_t HVNGetErrorInfo(const char** text) {
  if (text != nullptr) *text = glb_err_str;
  return glb_err_code.load(std::memory_order_acquire);
}
