// Gray kernels of the monochrome-photo converter.
#include <cstring>

#include "engine/HVN8ColorConvertMNPH.h"

namespace {

// Sample i of a channel: a byte, or the high byte of a 16-bit sample.
template <int Bytes>
inline unsigned Sample(const BYTE* p, std::int64_t i) {
  if constexpr (Bytes == 1) {
    return p[i];
  } else {
    std::uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v >> 8;
  }
}

template <int Bytes>
inline BYTE Gray(const BYTE* r, const BYTE* g, const BYTE* b, std::int64_t i) {
  return static_cast<BYTE>((30u * Sample<Bytes>(r, i) + 59u * Sample<Bytes>(g, i) +
                            11u * Sample<Bytes>(b, i)) /
                           100u);
}

// Output positions x = mode*start .. mode*end in steps of two, each step
// writing two bytes into both lines. Mode 1 takes the two columns from two
// consecutive pixels (the last pixel of an odd width serves both); modes 2,
// 4 and 8 take both from one pixel, which serves mode / 2 steps.
template <int Bytes>
void Normal(HVNIntermediateData* inter, INT step, INT mode, const BYTE* const* ch, INT start,
            INT end) {
  BYTE* out[2] = {HVNGetInkQuantityBuf(inter, 0, 0), HVNGetInkQuantityBuf(inter, 0, 1)};
  if (out[0] == nullptr || out[1] == nullptr) return;
  const std::int64_t first = static_cast<std::int64_t>(mode) * start;
  const std::int64_t last = static_cast<std::int64_t>(mode) * end;
  std::int64_t pixel = start;
  if (mode == 1) {
    for (std::int64_t x = first; x < last; x += 2) {
      const std::int64_t next = x == last - 1 ? pixel : pixel + 1;
      for (int l = 0; l < 2; ++l) {
        const BYTE* const* c = ch + 3 * l;
        out[l][x] = Gray<Bytes>(c[0], c[1], c[2], pixel * step);
        out[l][x + 1] = Gray<Bytes>(c[0], c[1], c[2], next * step);
      }
      pixel += 2;
    }
    return;
  }
  const int stepsPerPixel = mode / 2;
  int served = 0;
  for (std::int64_t x = first; x < last; x += 2) {
    for (int l = 0; l < 2; ++l) {
      const BYTE* const* c = ch + 3 * l;
      const BYTE v = Gray<Bytes>(c[0], c[1], c[2], pixel * step);
      out[l][x] = v;
      out[l][x + 1] = v;
    }
    if (++served == stepsPerPixel) {
      served = 0;
      ++pixel;
    }
  }
}

template <int Bytes>
void Expand(HVNIntermediateData* inter, INT step, INT mode, const BYTE* const* ch, INT start,
            INT end) {
  BYTE* out = HVNGetInkQuantityBuf(inter, 0, 0);
  if (out == nullptr) return;
  for (std::int64_t x = start; x < end; ++x) {
    std::memset(out + x * mode, Gray<Bytes>(ch[0], ch[1], ch[2], x * step),
                static_cast<std::size_t>(mode));
  }
}

}  // namespace

void HVNMNPHConvertNormal(HVNIntermediateData* inter, INT pixelStep, INT sampleType, INT mode,
                          const BYTE* const* channels, const BYTE* const*, INT start, INT end) {
  if (HVNSetWritingArea(inter, mode * start, mode * end) != 0) return;
  if (sampleType == 2) {
    Normal<2>(inter, pixelStep, mode, channels, start, end);
  } else {
    Normal<1>(inter, pixelStep, mode, channels, start, end);
  }
}

void HVNMNPHConvertExpandH2NxV2(HVNIntermediateData* inter, INT pixelStep, INT sampleType,
                                INT mode, const BYTE* const* channels, const BYTE* const*,
                                INT start, INT end) {
  if (HVNSetWritingArea(inter, mode * start, mode * end) != 0) return;
  if (sampleType == 2) {
    Expand<2>(inter, pixelStep, mode, channels, start, end);
  } else {
    Expand<1>(inter, pixelStep, mode, channels, start, end);
  }
}
