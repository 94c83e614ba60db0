// Edge fix-up of the ordered-dither kernels: pixels of the first output byte
// that lie before the span get back the bits the row held before the call,
// pixels of the last byte after the span are cleared, and neither is counted.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8BinarizeDitherCore.h"

void HVNBinarizeFraction2Bit(BYTE* outRow, HVNBnrzCountArray* counts, BYTE savedByte,
                             std::int32_t start, std::int32_t length);
void HVNBinarizeFraction1Bit(BYTE* outRow, HVNBnrzCountArray* counts, BYTE savedByte,
                             std::int32_t start, std::int32_t length);
