// Text enhancement: at a black/white edge of two input pixels that the 2:1
// reduction merges into one output pixel, the output pixel becomes a single
// black dot of value 2 instead of the mixed dots of every colour.
#include <cstring>

#include "engine/HVN8Halftone.h"

namespace {

constexpr std::int32_t kBlackCode = 0;
constexpr std::int32_t kBlackCodeAlt = 12;
constexpr std::int32_t kTextEnhanceEdge = 3;

// 0 neither, 1 black, 2 white.
inline int Shade(const BYTE* const* ch, std::int64_t at) {
  // Only pure black (all three channels 0) or pure white (all 255) counts; any other pixel is
  // neither.
  if (ch[0][at] == 0 && ch[1][at] == 0 && ch[2][at] == 0) return 1;
  if (ch[0][at] == 255 && ch[1][at] == 255 && ch[2][at] == 255) return 2;
  return 0;
}

}  // namespace

std::int32_t HVNTextEnhance(HVNHtController* ctrl, const BYTE* const* inputs, BYTE* const* dots,
                            std::int32_t start, std::int32_t count, std::int32_t lines) {
  if (ctrl == nullptr) return 1;
  const std::int32_t mode = HVNGetHtCtrlTextEnhance(ctrl);
  // Runs only for 3D colour conversion with a nonzero mode and one-byte ink-quantity elements;
  // otherwise the dots stay as they are and 0 is returned.
  if (HVNGetColorConvertMode(ctrl) != HVN_CC_KIND_3D || mode == 0 ||
      HVNGetHtCtrlInkQtElementSize(ctrl) != 1) {
    return 0;
  }
  std::int32_t black = HVNGetHtCtrlOutputColorOrder(ctrl, kBlackCode);
  // Falls back to code 12 when code 0 is not an output colour.
  if (black < 0) black = HVNGetHtCtrlOutputColorOrder(ctrl, kBlackCodeAlt);
  const std::int32_t colors = HVNGetHtCtrlHalftoneColorNum(ctrl);
  if (black < 0 || black >= colors) return 0;
  if (inputs == nullptr || dots == nullptr) return 1;
  const std::int64_t step = HVNGetHtCtrlPixelOffset(ctrl);
  // Any line count other than 2 processes a single line.
  const std::int32_t used = lines == 2 ? 2 : 1;
  for (std::int32_t l = 0; l < used; ++l) {
    // Each line has three input channels, and its dot rows sit `colors` entries apart.
    const BYTE* const* ch = inputs + 3 * l;
    // Pairs start at start, start+2 and so on; an odd trailing pixel is left alone.
    for (std::int64_t x = start; x + 1 < static_cast<std::int64_t>(start) + count; x += 2) {
      const int a = Shade(ch, x * step);
      const int b = Shade(ch, (x + 1) * step);
      if (a == 0 || b == 0 || a == b) continue;
      // A black/white pair under any mode other than 3 ends the call with 1.
      if (mode != kTextEnhanceEdge) return 1;
      // Two bits per output pixel, leftmost in the high bits: x = 10 gives e = 5, byte 1, shift 4.
      const std::int64_t e = x / 2;
      const std::int64_t byte = e / 4;
      const int shift = 6 - 2 * static_cast<int>(e % 4);
      for (std::int32_t c = 0; c < colors; ++c) {
        BYTE* row = dots[l * colors + c];
        // Every colour is cleared first, so black ends up as the only dot.
        if (row != nullptr) row[byte] = static_cast<BYTE>(row[byte] & ~(3u << shift));
      }
      BYTE* row = dots[l * colors + black];
      if (row != nullptr) row[byte] = static_cast<BYTE>(row[byte] | (2u << shift));
    }
  }
  return 0;
}
