// Copy kernel of the ink-direct converters.
#include <cstring>

#include "engine/HVN8ColorConvertDirect.h"

namespace {

// The sample width picks the 8-bit or the 16-bit ink buffer at compile time.
template <typename T>
T* InkLine(const HVNIntermediateData* inter, INT ink, INT line) {
  if constexpr (sizeof(T) == 1) {
    return HVNGetInkQuantityBuf(inter, ink, line);
  } else {
    return HVNGetInkQuantityBuf16(inter, ink, line);
  }
}

// Writes pixel x's value to positions mode*x .. mode*x + mode - 1.
template <typename T>
void CopyInk(T* out, const BYTE* in, INT step, INT mode, INT start, INT end, bool off) {
  // An ink that is off gets zeros over its whole output span: with mode 2, start 3 and end 5,
  // elements 6 through 9.
  if (off) {
    std::memset(out + static_cast<std::int64_t>(mode) * start, 0,
                static_cast<std::size_t>(mode) * static_cast<std::size_t>(end - start) *
                    sizeof(T));
    return;
  }
  const T* src = reinterpret_cast<const T*>(in);
  if (mode == 1 && step == 1) {
    // Planar input (the per-channel path's converted lines): a plain copy.
    std::memcpy(out + start, src + start, static_cast<std::size_t>(end - start) * sizeof(T));
    return;
  }
  // Step counts samples of T. memcpy reads each sample without assuming alignment.
  if (mode == 1) {
    for (std::int64_t x = start; x < end; ++x) {
      T v;
      std::memcpy(&v, src + x * step, sizeof(T));
      out[x] = v;
    }
    return;
  }
  for (std::int64_t x = start; x < end; ++x) {
    T v;
    std::memcpy(&v, src + x * step, sizeof(T));
    T* o = out + x * mode;
    for (INT r = 0; r < mode; ++r) o[r] = v;
  }
}

template <typename T>
void Expand(INT n, INT vexp, HVNIntermediateData* inter, INT step, INT mode,
            const BYTE* const* ch, INT start, INT end) {
  const INT lines = vexp ? 1 : 2;
  for (INT k = 0; k < lines * n; ++k) {
    const INT line = k / n;
    const INT ink = k % n;
    T* out = InkLine<T>(inter, ink, line);
    // A missing buffer or channel skips that ink and leaves its line untouched.
    if (out == nullptr || ch[k] == nullptr) continue;
    CopyInk<T>(out, ch[k], step, mode, start, end, HVNGetInkDirectInkOffFlag(inter, ink) != 0);
  }
}

}  // namespace

void HVNColorConvertDirectExpand(INT inkNum, INT vExpansion, HVNIntermediateData* inter,
                                 INT pixelStep, INT sampleType, INT mode,
                                 const BYTE* const* channels, const BYTE* const* intents,
                                 INT intentStep, INT start, INT end) {
  // Any other sample size writes nothing.
  if (sampleType != 1 && sampleType != 2) return;
  // The area is given in output positions: mode 4 with pixels 10..20 covers 40..80.
  if (HVNSetWritingArea(inter, mode * start, mode * end) != 0) return;
  if (sampleType == 1) {
    Expand<BYTE>(inkNum, vExpansion, inter, pixelStep, mode, channels, start, end);
  } else {
    Expand<std::uint16_t>(inkNum, vExpansion, inter, pixelStep, mode, channels, start, end);
  }
  BYTE* dst[2] = {HVNGetIntentBuf(inter, 0), HVNGetIntentBuf(inter, 1)};
  if (dst[0] == nullptr || dst[1] == nullptr || intentStep <= 0 || intents[0] == nullptr ||
      intents[1] == nullptr) {
    return;
  }
  const INT lines = vExpansion ? 1 : 2;
  for (INT l = 0; l < lines; ++l) {
    for (std::int64_t x = start; x < end; ++x) {
      // Pixel x's intent byte, found at x * intentStep, fills its mode output bytes.
      std::memset(dst[l] + x * mode, intents[l][x * intentStep], static_cast<std::size_t>(mode));
    }
  }
}
