/*
 * Builds the intermediate buffer as one header plus one block that holds the 2n ink planes,
 * followed by the intent lines when intentFlag is 1. It also records which planes hold data, so
 * that the inline accessors can refuse empty planes.
 */
#include "engine/HVN8Intermediate.h"

#include <cstddef>
#include <limits>

HVNIntermediateData* HVNCreateIntermediateData(std::int32_t inkNum, std::int32_t width,
                                               std::int32_t elementSize, std::int32_t intentFlag,
                                               const std::int32_t* inkOff, std::int32_t clearPos,
                                               HVNMemMgr* mgr) {
  if (inkNum <= 0 || inkNum > HVN_MAX_INK_NUM || width <= 0) return nullptr;
  if (elementSize != 1 && elementSize != 2) return nullptr;
  if (intentFlag != 0 && intentFlag != 1) return nullptr;
  // W is the next multiple of 8 strictly above w: w 100 gives 108 and w 104 gives 112. The sum is
  // taken in 64 bits so that a w near the 32-bit limit cannot overflow.
  const std::int64_t lineWidth = (static_cast<std::int64_t>(width) + 8) & ~std::int64_t{7};
  if (lineWidth > std::numeric_limits<std::int32_t>::max()) return nullptr;
  const std::int64_t planeBytes = lineWidth * elementSize;
  // For example, n 4, intent 1, W 108 and element size 2 give 5 x 2 x 216 = 2160 bytes.
  const std::int64_t total = (inkNum + intentFlag) * 2 * planeBytes;
  // The allocator takes a 32-bit size, so larger totals are refused here.
  if (total > std::numeric_limits<std::uint32_t>::max()) return nullptr;

  auto* d = static_cast<HVNIntermediateData*>(HVNAllocMem(mgr, sizeof(HVNIntermediateData)));
  if (d == nullptr) return nullptr;
  auto* planes = static_cast<std::uint8_t*>(HVNAllocMem(mgr, static_cast<std::uint32_t>(total)));
  // The header is released when the planes cannot be allocated, so a failure hands back nothing.
  if (planes == nullptr) {
    HVNFreeMem(mgr, d);
    return nullptr;
  }
  d->inkNum = inkNum;
  d->lineWidth = static_cast<std::int32_t>(lineWidth);
  d->elementSize = elementSize;
  d->inkPlanes = planes;
  // The intent lines start right after the 2n ink planes of the same block.
  d->intentPlanes = intentFlag ? planes + 2 * inkNum * planeBytes : nullptr;
  d->reductionMethod = 0;
  d->writtenStart = 0;
  d->writtenEnd = 0;
  d->vExpansion = 0;
  // Entries past inkNum are zeroed so that every slot of the fixed arrays holds a defined value.
  for (std::int32_t i = 0; i < HVN_MAX_INK_NUM; ++i) {
    const bool used = i < inkNum;
    d->valid[i][0] = used ? 1 : 0;
    d->valid[i][1] = used ? 1 : 0;
    d->inkOff[i] = (used && inkOff != nullptr) ? inkOff[i] : 0;
  }
  d->clearPos = clearPos;
  return d;
}

std::int32_t HVNSetValidInput(HVNIntermediateData* d, const void* const* inputs,
                              std::int32_t lines) {
  // A return of 1 leaves every flag as it was.
  if (d == nullptr || inputs == nullptr || (lines != 1 && lines != 2)) return 1;
  const std::int32_t n = d->inkNum;
  for (std::int32_t line = 0; line < 2; ++line) {
    for (std::int32_t ink = 0; ink < n; ++ink) {
      d->valid[ink][line] =
          (line < lines && inputs[static_cast<std::ptrdiff_t>(line) * n + ink] != nullptr) ? 1 : 0;
    }
  }
  return 0;
}
