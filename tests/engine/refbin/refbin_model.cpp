// Reference model of the binarization kernels: plain per-pixel code, one step
// per line of the algorithm, no tricks.
#include "engine/refbin/refbin_model.h"

#include <algorithm>

namespace refbin {

// Each stored row is the matrix row plus kAddition, followed by stride - width extension
// thresholds taken from the start of row (r + yShift) mod height. Every stored value is therefore
// at least kAddition. yShift is used with % directly, so it is expected to be non-negative.
Thresholds MakeThresholds(const std::vector<uint16_t>& matrix, int32_t width, int32_t height,
                          int32_t xShift, int32_t yShift) {
  Thresholds th;
  th.width = width;
  th.height = height;
  th.xShift = xShift;
  th.yShift = yShift;
  // The stride is at least width + 3, so a four-pixel group that starts at any column below width
  // still reads its last pixel inside the stored row. Width 5 gives 8 and width 6 gives 10.
  th.stride = (width + 4) / 2 * 2;  // width + 4 with bit 0 cleared
  th.stored.assign(static_cast<size_t>(height) * th.stride, 0);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      th.stored[r * th.stride + c] =
          static_cast<uint16_t>(matrix[r * width + c] + kAddition);
    }
    // The continuation to the right: the next tile is moved down by yShift.
    int32_t below = (r + yShift) % height;
    // Extension column c reads column c - width of the row below. With width 5, yShift 2 and
    // height 4, stored row 3 ends with row 1 columns 0..2.
    for (int32_t c = width; c < th.stride; ++c) {
      th.stored[r * th.stride + c] =
          static_cast<uint16_t>(matrix[below * width + (c - width)] + kAddition);
    }
  }
  return th;
}

// Thresholds are read in groups of four straight from the stored rows. The extension columns let a
// group cross the matrix edge without any wrap inside the group. A count of zero or less returns
// an empty vector.
std::vector<uint16_t> ThresholdStream(const Thresholds& th, int32_t hOffset, int32_t vOffset,
                                      int32_t nozzle, int32_t firstPixel, int32_t count) {
  // All operands are non-negative; 64-bit keeps every product exact.
  const int64_t W = th.width;
  const int64_t H = th.height;
  const int64_t v = int64_t{nozzle} + vOffset;
  // Starting column: each full matrix height in v moves the tile right by xShift. hOffset and
  // firstPixel are then added, and the sum is taken modulo W.
  int64_t c = (int64_t{hOffset} + (v / H) * th.xShift + firstPixel) % W;
  // Starting row: each full tile width in firstPixel + hOffset moves the row down by yShift. R
  // holds the offset of that row's start. Example: width 6, height 5, yShift 2, hOffset 4, nozzle
  // 1 and firstPixel 0 give c = 4 and R = 10 (row 1). The first group then reads row 1 columns 4
  // and 5, then row 3 columns 0 and 1.
  int64_t R = ((v + int64_t{th.yShift} * ((int64_t{firstPixel} + hOffset) / W)) % H) * th.stride;
  std::vector<uint16_t> out;
  // Whole groups are appended until count is reached, and the resize below drops the surplus of
  // the last group.
  while (static_cast<int32_t>(out.size()) < count) {
    for (int p = 0; p < 4; ++p) {
      out.push_back(th.stored[static_cast<size_t>(R + c + p)]);
    }
    c += 4;
    // On a wrap, c moves back by W and the row moves down by yShift, the same move the extension
    // columns already made. In the example, c goes from 8 to 2 and R from 10 to 30 (row 3). A
    // single subtraction of each is enough while W is at least 4 and yShift is at most H.
    if (c >= W) {
      c -= W;
      R += int64_t{th.yShift} * th.stride;
      if (R >= H * th.stride) {
        R -= H * th.stride;
      }
    }
  }
  out.resize(static_cast<size_t>(count));
  return out;
}

// value is clamped to rows - 1, and k picks the rate within that row. k is not range-checked, so
// callers keep it below width.
int32_t Rates::At(uint32_t value, int k) const {
  uint32_t row = std::min<uint32_t>(value, static_cast<uint32_t>(rows - 1));
  return r[static_cast<size_t>(row) * width + k];
}

namespace {

// Bit 12 of a 32-bit two's-complement number.
int Bit12(int32_t n) { return (static_cast<uint32_t>(n) >> 12) & 1u; }

}  // namespace

void Dither(const DitherKind& kind, std::vector<uint8_t>& out, Counts& counts,
            const std::vector<uint16_t>& ink, const Rates& rates, const Thresholds& th,
            int32_t hOffset, int32_t vOffset, int32_t start, int32_t length, int32_t nozzle) {
  if (length <= 0) {
    return;  // an empty span writes and counts nothing
  }
  // A is the number of pixels per output byte. Bits are packed most significant first.
  const int A = kind.outBits == 2 ? 4 : 8;
  // The first byte is kept before it is overwritten, so the edge fix-up can restore the bits of
  // pixels left of start.
  const uint8_t saved = out[start / A];
  const int32_t s0 = start / A * A;
  const int32_t firstByte = start / A;
  // Whole bytes are dithered, from the byte holding start to the byte holding the last pixel, so
  // ink must cover up to endByte * A. The stream starts at s0, so t[x - s0] is the threshold of
  // pixel x. Example: start 5, length 6 in 2-bit covers bytes 1 and 2, pixels 4..11.
  const int32_t endByte = (start + length + A - 1) / A;
  std::vector<uint16_t> t =
      ThresholdStream(th, hOffset, vOffset, nozzle, s0, (endByte - firstByte) * A);

  for (int32_t b = firstByte; b < endByte; ++b) {
    uint8_t byte = 0;
    for (int g = 0; g < A / 4; ++g) {
      const int32_t first = b * A + g * 4;
      bool allZero = true;
      for (int p = 0; p < 4; ++p) {
        if (ink[first + p] != 0) {
          allZero = false;
        }
      }
      // The skip works per group of four: with mnph off, four zero ink values leave their bits 0
      // and add no count.
      if (allZero && !kind.mnph) {
        continue;  // bits stay 0, nothing counted
      }
      for (int p = 0; p < 4; ++p) {
        const int32_t x = first + p;
        const int32_t tp = t[x - s0];
        const uint32_t q = ink[x];
        if (kind.outBits == 2) {
          int level = 0;
          for (int k = 0; k < 3; ++k) {
            // A stored threshold is 8192 + m. With m and the rate both in 0..4095, tp - rate lies
            // in 4097..12287, and bit 12 is set exactly when m is below the rate. So level counts
            // how many of the three cumulative rates exceed the threshold, giving 0..3.
            level += Bit12(tp - rates.At(q, k));
          }
          // Every computed pixel is counted, level 0 included, even pixels outside the span. The
          // fix-up subtracts the nonzero values of those outside pixels.
          counts[level] += 1;
          byte = static_cast<uint8_t>(byte | (level << (6 - 2 * (g * 4 + p))));
        } else {
          // One dot when the threshold is below rate 0, written at bit 7 minus the pixel's index
          // in the byte.
          int dot = Bit12(tp - rates.At(q, 0));
          counts[dot] += 1;
          byte = static_cast<uint8_t>(byte | (dot << (7 - (g * 4 + p))));
        }
      }
    }
    out[b] = byte;
  }

  // Edge fix-up.
  const int32_t e = start + length;
  // Leading edge: the nonzero values of pixels before start are uncounted, and their bits come
  // back from saved. keep masks the pixels from start on. Example: start 5 gives s = 1 and keep =
  // 0x3F, so the old 10 of pixel 4 from saved 0x80 joins three level-3 pixels as 0xBF.
  if (kind.outBits == 2) {
    const int s = start % 4;
    if (s != 0) {
      uint8_t& byte = out[start / 4];
      for (int p = 0; p < s; ++p) {
        int val = (byte >> (6 - 2 * p)) & 3;
        if (val != 0) {
          counts[val] -= 1;
        }
      }
      const uint8_t keep = static_cast<uint8_t>(0xFF >> (2 * s));
      byte = static_cast<uint8_t>((byte & keep) | (saved & ~keep));
    }
    // Trailing edge: pixels from the span end to the end of the byte are uncounted and cleared,
    // and the mask keeps the top 2r bits. End 11 gives r = 3 and the mask 0xFC. When e is a
    // multiple of 4, byte e / 4 was never written and is left alone.
    const int r = e % 4;
    if (r != 0) {
      uint8_t& byte = out[e / 4];
      for (int p = r; p < 4; ++p) {
        int val = (byte >> (6 - 2 * p)) & 3;
        if (val != 0) {
          counts[val] -= 1;
        }
      }
      byte = static_cast<uint8_t>(byte & ((0xFF00 >> (2 * r)) & 0xFF));
    }
  } else {
    // The 1-bit edges follow the same steps with one bit per pixel: keep = 0xFF >> s, and the
    // trailing mask keeps the top r bits.
    const int s = start % 8;
    if (s != 0) {
      uint8_t& byte = out[start / 8];
      for (int p = 0; p < s; ++p) {
        if ((byte >> (7 - p)) & 1) {
          counts[1] -= 1;
        }
      }
      const uint8_t keep = static_cast<uint8_t>(0xFF >> s);
      byte = static_cast<uint8_t>((byte & keep) | (saved & ~keep));
    }
    const int r = e % 8;
    if (r != 0) {
      uint8_t& byte = out[e / 8];
      for (int p = r; p < 8; ++p) {
        if ((byte >> (7 - p)) & 1) {
          counts[1] -= 1;
        }
      }
      byte = static_cast<uint8_t>(byte & ((0xFF00 >> r) & 0xFF));
    }
  }
}

namespace {

struct BreakPoint {
  int32_t level;
  int32_t value;
};

// Points are (level, value in 8-bit ink units). Both tables start at level 0, rise and end at 255,
// which lets BuildCurve find a segment for every j.
constexpr BreakPoint kOff[12] = {{0, 255},   {1, 0},     {16, 16},   {126, 159},
                                 {127, 160}, {160, 203}, {192, 245}, {200, 255},
                                 {224, 199}, {245, 214}, {254, 239}, {255, 0}};
constexpr BreakPoint kOn[12] = {{0, -255},   {1, -255},   {16, -255},  {126, -255},
                                {127, -255}, {160, -255}, {192, -127}, {200, -95},
                                {224, 0},    {245, 0},    {254, 0},    {255, 0}};

// Entry j interpolates linearly on the first segment whose ends enclose j, rounds half away from
// zero and scales by 64 into kDot units. Example: j = 100 lies on (16,16)-(126,159), so num =
// 16*26 + 159*84 = 13772. Then (13772 + 55) / 110 = 125, and 125 * 64 = 8000.
void BuildCurve(const BreakPoint* pts, int32_t* curve) {
  for (int32_t j = 0; j < 256; ++j) {
    int seg = 0;
    while (!(pts[seg].level <= j && j <= pts[seg + 1].level)) {
      ++seg;
    }
    const int32_t xa = pts[seg].level, ya = pts[seg].value;
    const int32_t xb = pts[seg + 1].level, yb = pts[seg + 1].value;
    const int32_t len = xb - xa;
    const int32_t num = ya * (xb - j) + yb * (j - xa);
    const int32_t half = len / 2;
    const int32_t q = num > 0 ? (num + half) / len : (num - half) / len;
    curve[j] = q * 64;
  }
}

// These are bit flags. A Share may combine several, and each adds e shifted right by 2, 3, 4 or 5.
enum Part : uint8_t { Q2 = 1, Q3 = 2, Q4 = 4, Q5 = 8 };

// One line of a footprint: offsets lo..hi on the next line (next = true) or
// on the current line, each receiving the sum of the listed shifted values.
struct Share {
  // lo..hi is inclusive. Offsets must lie in -16..15 to index the share arrays. ErrorDiffuse
  // consumes only next-line offsets -15..1 and current-line offsets 1..15.
  int lo;
  int hi;
  bool next;
  uint8_t parts;
};

// The classes index the footprint tables. Hybrid1x1 fills compact and leaves open and quiet empty,
// the AllEd sets do the reverse, and ErrorDiffuse picks only classes that are filled for its set.
enum Class { kZero, kCompact, kOpen, kQuiet, kNear, kFar, kFarthest, kClassCount };

using Footprint = std::vector<Share>;
constexpr bool N = true;
constexpr bool C = false;

// The footprint tables, row by row.
const Footprint kHybrid1x1[kClassCount] = {
    /* zero */ {{-2, -2, N, Q3}, {-1, -1, N, Q3 | Q4}, {0, 0, N, Q2}, {1, 1, C, Q2},
                {2, 2, C, Q4 | Q5}},
    /* compact */
    {{-3, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q4 | Q5}, {0, 0, N, Q3 | Q4}, {1, 1, N, Q4},
     {1, 1, C, Q2}, {2, 2, C, Q3}, {3, 3, C, Q4 | Q5}, {4, 4, C, Q4 | Q5}},
    /* open */ {},
    /* quiet */ {},
    /* near */
    {{-6, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q3}, {0, 0, N, Q3}, {1, 1, N, Q3},
     {1, 1, C, Q3}, {2, 2, C, Q3}, {3, 3, C, Q4}, {4, 4, C, Q4}, {5, 5, C, Q5}, {6, 6, C, Q5}},
    /* far */
    {{-7, -5, N, Q5}, {-4, -1, N, Q4}, {0, 0, N, Q3}, {1, 1, N, Q5}, {1, 1, C, Q3},
     {2, 2, C, Q4 | Q5}, {3, 3, C, Q4 | Q5}, {4, 4, C, Q4}, {5, 5, C, Q4}, {6, 6, C, Q5},
     {7, 7, C, Q5}},
    /* farthest */
    {{-10, -2, N, Q5}, {-1, -1, N, Q4}, {0, 0, N, Q4}, {1, 8, C, Q4}, {9, 9, C, Q5},
     {10, 10, C, Q5}},
};

const Footprint kAllEd1x1[kClassCount] = {
    /* zero */ {{-2, -2, N, Q3}, {-1, -1, N, Q3 | Q4}, {0, 0, N, Q2}, {1, 1, C, Q2},
                {2, 2, C, Q4 | Q5}},
    /* compact */ {},
    /* open */
    {{-3, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q3}, {0, 0, N, Q2}, {1, 1, N, Q3},
     {1, 1, C, Q2}, {2, 2, C, Q3}, {3, 3, C, Q5}},
    /* quiet */
    {{-2, -2, N, Q4 | Q5}, {-1, -1, N, Q3}, {0, 0, N, Q2}, {1, 1, C, Q2}, {2, 2, C, Q3},
     {3, 3, C, Q3}, {4, 4, C, Q5}},
    /* near */
    {{-4, -4, N, Q5}, {-3, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q3}, {0, 0, N, Q3 | Q4},
     {1, 1, N, Q3}, {1, 1, C, Q3 | Q4}, {2, 2, C, Q3 | Q5}, {3, 3, C, Q4}, {4, 4, C, Q5}},
    /* far */
    {{-6, -4, N, Q5}, {-3, -3, N, Q4}, {-2, -2, N, Q4}, {-1, -1, N, Q4 | Q5},
     {0, 0, N, Q3 | Q4}, {1, 1, N, Q4}, {1, 1, C, Q3 | Q4}, {2, 4, C, Q4}, {5, 5, C, Q5},
     {6, 6, C, Q5}},
    /* farthest */
    {{-9, -5, N, Q5}, {-4, -1, N, Q4}, {0, 0, N, Q4 | Q5}, {1, 1, N, Q4}, {1, 1, C, Q4 | Q5},
     {2, 2, C, Q4}, {3, 3, C, Q4}, {4, 9, C, Q5}},
};

const Footprint kAllEd2x1[kClassCount] = {
    /* zero */
    {{-4, -4, N, Q4}, {-3, -3, N, Q4}, {-2, -2, N, Q4 | Q5}, {-1, -1, N, Q3}, {0, 0, N, Q3},
     {1, 1, N, Q4 | Q5}, {1, 1, C, Q3}, {2, 2, C, Q4 | Q5}, {3, 3, C, Q4}, {4, 4, C, Q4}},
    /* compact */ {},
    /* open */
    {{-4, -1, N, Q4 | Q5}, {0, 0, N, Q3}, {1, 1, N, Q4 | Q5}, {1, 1, C, Q3},
     {2, 4, C, Q4 | Q5}},
    /* quiet */
    {{-4, -4, N, Q4}, {-3, -3, N, Q4}, {-2, 0, N, Q3}, {1, 1, N, Q4}, {1, 3, C, Q3},
     {4, 4, C, Q4}},
    /* near */ {{-10, -5, N, Q5}, {-4, 1, N, Q4}, {1, 4, C, Q4}, {5, 10, C, Q5}},
    /* far */ {{-12, -3, N, Q5}, {-2, 1, N, Q4}, {1, 1, C, Q4}, {2, 2, C, Q4}, {3, 12, C, Q5}},
    /* farthest */ {{-15, 0, N, Q5}, {1, 15, C, Q5}},
};

const Footprint kAllEd4x1[kClassCount] = {
    /* zero */
    {{-2, -2, N, Q5}, {-1, -1, N, Q4}, {0, 0, N, Q3}, {1, 1, N, Q4}, {1, 1, C, Q2},
     {2, 4, C, Q3}},
    /* compact */ {},
    /* open */
    {{-4, -2, N, Q5}, {-1, -1, N, Q3}, {0, 0, N, Q3 | Q4 | Q5}, {1, 1, N, Q4},
     {1, 1, C, Q3 | Q4}, {2, 2, C, Q3}, {3, 3, C, Q3}, {4, 4, C, Q4}},
    /* quiet */
    {{-2, -2, N, Q4}, {-1, -1, N, Q4}, {0, 0, N, Q3 | Q4}, {1, 1, N, Q4}, {1, 1, C, Q2},
     {2, 4, C, Q3}},
    /* near */
    {{-10, -2, N, Q5}, {-1, -1, N, Q4}, {0, 0, N, Q3}, {1, 1, N, Q4 | Q5}, {1, 1, C, Q3},
     {2, 2, C, Q4}, {3, 10, C, Q5}},
    /* far */
    {{-11, -2, N, Q5}, {-1, -1, N, Q4}, {0, 0, N, Q4 | Q5}, {1, 1, N, Q4}, {1, 1, C, Q4 | Q5},
     {2, 2, C, Q4}, {3, 12, C, Q5}},
    /* farthest */ {{-15, 0, N, Q5}, {1, 15, C, Q5}},
};

const Footprint kAllEd1x2[kClassCount] = {
    /* zero */
    {{-2, -2, N, Q3}, {-1, -1, N, Q3}, {0, 0, N, Q2}, {1, 1, N, Q3}, {1, 1, C, Q3 | Q5},
     {2, 2, C, Q3}},
    /* compact */ {},
    /* open */
    {{-3, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q3}, {0, 0, N, Q2}, {1, 1, N, Q3},
     {1, 1, C, Q2}, {2, 2, C, Q3}, {3, 3, C, Q5}},
    /* quiet */
    {{-2, -2, N, Q5}, {-1, -1, N, Q2}, {0, 0, N, Q2}, {1, 1, N, Q4}, {1, 1, C, Q2},
     {2, 2, C, Q3}, {3, 3, C, Q5}},
    /* near */
    {{-3, -3, N, Q4}, {-2, -2, N, Q4}, {-1, -1, N, Q3}, {0, 0, N, Q2}, {1, 1, N, Q3},
     {1, 1, C, Q2}, {2, 2, C, Q4}, {3, 3, C, Q5}, {4, 4, C, Q5}},
    /* far */
    {{-4, -4, N, Q5}, {-3, -3, N, Q5}, {-2, -2, N, Q4}, {-1, -1, N, Q4}, {0, 0, N, Q2},
     {1, 1, N, Q4}, {1, 1, C, Q2}, {2, 2, C, Q3}, {3, 3, C, Q4}, {4, 4, C, Q5}, {5, 5, C, Q5}},
    /* farthest */
    {{-8, -4, N, Q5}, {-3, -3, N, Q4}, {-2, -2, N, Q4}, {-1, 1, N, Q4 | Q5},
     {1, 1, C, Q4 | Q5}, {2, 2, C, Q4 | Q5}, {3, 3, C, Q4}, {4, 8, C, Q5}},
};

// An enum value outside the five cases falls back to the Hybrid1x1 set.
const Footprint* FootprintSet(Footprints f) {
  switch (f) {
    case Footprints::Hybrid1x1:
      return kHybrid1x1;
    case Footprints::AllEd1x1:
      return kAllEd1x1;
    case Footprints::AllEd2x1:
      return kAllEd2x1;
    case Footprints::AllEd4x1:
      return kAllEd4x1;
    case Footprints::AllEd1x2:
      return kAllEd1x2;
  }
  return kHybrid1x1;
}

// Shifts round toward minus infinity for negative e. Example: e = 1000 gives 125 for Q3, 187 for
// Q3 | Q4 and 250 for Q2.
int32_t ShareValue(int32_t e, uint8_t parts) {
  int32_t v = 0;
  if (parts & Q2) v += e >> 2;
  if (parts & Q3) v += e >> 3;
  if (parts & Q4) v += e >> 4;
  if (parts & Q5) v += e >> 5;
  return v;
}

}  // namespace

// The off curve fills 0..255 and the on curve 256..511, matching the selector * 256 + index
// lookup.
std::array<int32_t, 512> MakeCurves() {
  std::array<int32_t, 512> curves{};
  BuildCurve(kOff, curves.data());
  BuildCurve(kOn, curves.data() + 256);
  return curves;
}

void ErrorDiffuse(const EdKind& kind, std::vector<uint8_t>& out, Counts& counts,
                  const std::vector<uint8_t>& ink, std::vector<int32_t>& err, const Rates& rates,
                  const Thresholds& th, int32_t hOffset, int32_t vOffset,
                  const std::array<int32_t, 512>& curves, int32_t start, int32_t length,
                  int32_t nozzle) {
  if (length <= 0) {
    return;  // an empty span writes nothing
  }
  const int A = kind.outBits == 2 ? 4 : 8;
  // s is the value placed when the error decision sets a dot.
  const int s = kind.outBits == 2 ? kind.dotSet + 1 : 1;
  const bool hybrid = kind.footprints == Footprints::Hybrid1x1;
  const Footprint* set = FootprintSet(kind.footprints);
  // Pixel p lives at err[p + kMargin]. Each step touches pixels x - 15 through x + 15.
  auto E = [&err](int32_t pixel) -> int32_t& { return err[static_cast<size_t>(pixel + kMargin)]; };

  const int32_t a0 = start / A * A;
  const int32_t xe = start + length - 1;
  const int32_t lastByteEnd = (xe / A + 1) * A;
  std::vector<uint16_t> t = ThresholdStream(th, hOffset, vOffset, nozzle, a0, lastByteEnd - a0);

  // At the top of step x, W0..W3 hold the next-line error of pixels x - 3 .. x. C1 and C2 hold the
  // current-line error arriving at x and x + 1.
  int32_t W0 = 0, W1 = 0, W2 = 0, W3 = 0;
  int32_t C1 = E(start);
  int32_t C2 = E(start + 1);
  uint8_t byte = 0;

  for (int32_t x = start; x <= xe; ++x) {
    if (x == start || x % A == 0) {
      byte = 0;  // a new output byte: pixels outside the span stay 0
    }
    // 1. Release the leftmost next-line error of the window.
    E(x - 3) = W0;

    // 2. Decide.
    const int32_t tp = t[x - a0];
    const uint32_t q = ink[x];
    int32_t r = 0;
    int selector = 0;
    int forced = 0;
    if (kind.outBits == 1) {
      r = rates.At(q, 0);
      selector = Bit12(tp - r);
    } else {
      const int32_t r1 = rates.At(q, 0), r2 = rates.At(q, 1), r3 = rates.At(q, 2);
      r = kind.dotSet == 0 ? r1 : kind.dotSet == 1 ? r2 : r3;
      // For nonzero ink, k counts the rates above the threshold. If k > s, that larger value is
      // placed whatever the error. If k == s the on curve is used, and otherwise the off curve.
      // Zero ink always uses the off curve.
      if (q != 0) {
        const int k = Bit12(tp - r1) + Bit12(tp - r2) + Bit12(tp - r3);
        if (k > s) {
          forced = k;
        } else {
          selector = k == s ? 1 : 0;
        }
      }
    }
    // w is the rate times 4 in kDot units, so 4080 gives 16320 = kDot. Rates below 8 count as 0.
    // index rounds w to an 8-bit level, capped at 255.
    const int32_t w = r < 8 ? 0 : 4 * r;
    const int32_t index = std::min((w + 32) >> 6, 255);
    int32_t total = C1 + w;
    int value = 0;
    // Any placed value removes kDot from the total, and the remainder e is what spreads. Example:
    // rate 4080 and C1 0 give total 16320 against off curve 0, so a dot is placed, e = 0 and d =
    // 0.
    if (forced != 0) {
      value = forced;
      total -= kDot;
    } else if (total > curves[selector * 256 + index]) {
      value = s;
      total -= kDot;
    }
    const int32_t e = total;
    // d is the distance of w from the nearer of 0 and kDot. minorityHappened is true when the
    // pixel got the rarer outcome. A smaller d picks a wider footprint.
    const bool minorityIsDot = w <= 8191;
    const int32_t d = minorityIsDot ? w : kDot - w;
    const bool minorityHappened = minorityIsDot ? value > 0 : value == 0;
    Class cls;
    if (d == 0) {
      cls = kZero;
    } else if (hybrid && (d > 576 || !minorityHappened)) {
      cls = kCompact;
    } else if (!hybrid && d > 576) {
      cls = kOpen;
    } else if (!hybrid && !minorityHappened) {
      cls = kQuiet;
    } else if (d > 320) {
      cls = kNear;
    } else if (d > 128) {
      cls = kFar;
    } else {
      cls = kFarthest;
    }

    // Pixels of the byte outside the span stay 0, so the end bytes lose their old bits.
    const int pos = x % A;
    if (kind.outBits == 2) {
      byte = static_cast<uint8_t>(byte | (value << (6 - 2 * pos)));
    } else {
      byte = static_cast<uint8_t>(byte | (value << (7 - pos)));
    }
    // Only placed values are counted; counts[0] is never touched.
    if (value > 0) {
      counts[value] += 1;
    }

    // 3. Move the window.
    W0 = W1;
    W1 = W2;
    W2 = W3;
    C1 = C2;
    // nb is E(x + 2) as built so far: its carried value plus earlier pixels' shares at offsets 3
    // and beyond. The spreading loop writes only from offset 3.
    const int32_t nb = E(x + 2);

    // 4. Spread e.
    int32_t next[32] = {};  // next-line share by offset + 16
    int32_t cur[32] = {};   // current-line share by offset + 16
    for (const Share& sh : set[cls]) {
      for (int o = sh.lo; o <= sh.hi; ++o) {
        (sh.next ? next : cur)[o + 16] += ShareValue(e, sh.parts);
      }
    }
    // Offsets -2..1 feed the window (W3 starts fresh), and current offsets 1 and 2 feed C1 and C2.
    // Offsets 3..15 go straight into err; entries at x - 3 and behind already hold released
    // next-line values, so the shares add to them.
    W0 += next[-2 + 16];
    W1 += next[-1 + 16];
    W2 += next[0 + 16];
    W3 = next[1 + 16];
    C1 += cur[1 + 16];
    C2 = nb + cur[2 + 16];
    for (int j = 3; j <= 15; ++j) {
      E(x - j) += next[-j + 16];
      E(x + j) += cur[j + 16];
    }

    // 5. Store the byte at its last pixel or at the end of the span.
    if (pos == A - 1 || x == xe) {
      out[x / A] = byte;
    }
  }
  // The last three window entries are flushed. W3, C1 and C2 are not stored, so err at xe + 1
  // keeps its value plus shares at offsets 3 and beyond. Entries from start - 3 through xe now
  // hold next-line values.
  E(xe - 2) = W0;
  E(xe - 1) = W1;
  E(xe) = W2;
}

// A null pointer or a colour outside 0..11 returns false and changes nothing.
bool DotCounter::Add(const uint32_t* six, int colour) {
  if (six == nullptr || colour < 0 || colour > 11) {
    return false;
  }
  for (int k = 0; k < 6; ++k) {
    c[colour][k] += six[k];
  }
  return true;
}

}  // namespace refbin
