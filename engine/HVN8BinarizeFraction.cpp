#include "engine/HVN8BinarizeFraction.h"

namespace {

// Restores the pixels before the span in its first byte and clears the pixels
// after it in its last byte, taking back the dots the kernel counted there.
// `Bits` is the width of one pixel; the count entry of a pixel is its value.
template <int Bits>
void FixFraction(BYTE* out, HVNBnrzCountArray* counts, BYTE saved, std::int32_t start,
                 std::int32_t length) {
  if (length <= 0 || start < 0) return;
  constexpr int kPerByte = 8 / Bits;
  constexpr unsigned kPixelMask = (1u << Bits) - 1;
  const int s = start % kPerByte;
  if (s != 0) {
    BYTE* b = out + start / kPerByte;
    const unsigned value = *b;
    for (int p = 0; p < s; ++p) {
      const unsigned v = (value >> (8 - Bits * (p + 1))) & kPixelMask;
      if (v != 0) counts->count[v] -= 1;
    }
    const unsigned keep = 0xFFu >> (Bits * s);
    *b = static_cast<BYTE>((value & keep) | (saved & ~keep & 0xFFu));
  }
  const std::int64_t end = std::int64_t{start} + length;
  const int r = static_cast<int>(end % kPerByte);
  if (r != 0) {
    BYTE* b = out + end / kPerByte;
    const unsigned value = *b;
    for (int p = r; p < kPerByte; ++p) {
      const unsigned v = (value >> (8 - Bits * (p + 1))) & kPixelMask;
      if (v != 0) counts->count[v] -= 1;
    }
    *b = static_cast<BYTE>(value & (0xFF00u >> (Bits * r)) & 0xFFu);
  }
}

}  // namespace

void HVNBinarizeFraction2Bit(BYTE* outRow, HVNBnrzCountArray* counts, BYTE savedByte,
                             std::int32_t start, std::int32_t length) {
  FixFraction<2>(outRow, counts, savedByte, start, length);
}

void HVNBinarizeFraction1Bit(BYTE* outRow, HVNBnrzCountArray* counts, BYTE savedByte,
                             std::int32_t start, std::int32_t length) {
  FixFraction<1>(outRow, counts, savedByte, start, length);
}
