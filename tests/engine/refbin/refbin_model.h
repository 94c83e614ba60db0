// Reference model of the binarization kernels.
//
// A deliberately plain, per-pixel restatement of ordered dither, of the
// error-diffusion walk and of the dot counter. It keeps its own simple types
// (an unpacked 16-bit stored-threshold array, rate rows as int32 vectors, an
// error row as a vector whose entry i is pixel i - 30) so that it shares no
// code, layout or packing with the engine; the differential test translates
// between the two.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace refbin {

// Margin of an error row on each side of the line.
constexpr int kMargin = 30;
// Value of a placed dot in 1/64 of an 8-bit ink level.
constexpr int32_t kDot = 16320;
// What every stored threshold carries on top of the 12-bit matrix threshold.
constexpr int32_t kAddition = 8192;

// A threshold matrix in the stored, ready-to-scan form: `height` stored rows
// of `stride` thresholds each, the matrix row followed by the start of row
// (r + yShift) mod height.
struct Thresholds {
  int32_t width = 0;
  int32_t height = 0;
  int32_t xShift = 0;
  int32_t yShift = 0;
  int32_t stride = 0;
  std::vector<uint16_t> stored;  // height * stride values
};

// Builds the stored form from a plain matrix (height rows of width 12-bit
// thresholds, row-major), with the stride of four-pixel updates.
Thresholds MakeThresholds(const std::vector<uint16_t>& matrix, int32_t width, int32_t height,
                          int32_t xShift, int32_t yShift);

// Threshold of every pixel from `firstPixel` (a multiple of 4) on, in groups
// of four, `count` thresholds: the tiling walk of the kernels.
std::vector<uint16_t> ThresholdStream(const Thresholds& th, int32_t hOffset, int32_t vOffset,
                                      int32_t nozzle, int32_t firstPixel, int32_t count);

// A rate table: `rows` rows of `width` rates (3 cumulative rates for 2-bit
// output, 1 rate for 1-bit output). Values past the last row read the last
// row.
struct Rates {
  int32_t width = 1;
  int32_t rows = 0;
  std::vector<int32_t> r;  // rows * width
  int32_t At(uint32_t value, int k) const;
};

using Counts = std::array<uint32_t, 7>;

// Ordered dither of pixels [start, start + length) into `out`. `ink` holds
// one value per pixel of the line (8- or 16-bit values alike), covering the
// whole output bytes of the span. `mnph` turns off the zero-group skip.
struct DitherKind {
  int outBits = 2;  // 1 or 2
  bool mnph = false;
};
void Dither(const DitherKind& kind, std::vector<uint8_t>& out, Counts& counts,
            const std::vector<uint16_t>& ink, const Rates& rates, const Thresholds& th,
            int32_t hOffset, int32_t vOffset, int32_t start, int32_t length, int32_t nozzle);

// The two threshold curves of error diffusion: off-curve (selector 0) then
// on-curve (selector 1), 256 entries each.
std::array<int32_t, 512> MakeCurves();

enum class Footprints { Hybrid1x1, AllEd1x1, AllEd2x1, AllEd4x1, AllEd1x2 };

struct EdKind {
  int outBits = 2;  // 1 or 2
  int dotSet = 0;   // 0 SML, 1 ML, 2 L (2-bit output only)
  Footprints footprints = Footprints::Hybrid1x1;
};

// Error diffusion of pixels [start, start + length). `err` is the error row,
// entry i for pixel i - 30; on return it carries the errors into the next
// line.
void ErrorDiffuse(const EdKind& kind, std::vector<uint8_t>& out, Counts& counts,
                  const std::vector<uint8_t>& ink, std::vector<int32_t>& err, const Rates& rates,
                  const Thresholds& th, int32_t hOffset, int32_t vOffset,
                  const std::array<int32_t, 512>& curves, int32_t start, int32_t length,
                  int32_t nozzle);

// Dot counter: 12 colours x 6 kinds of 64-bit counts.
struct DotCounter {
  std::array<std::array<uint64_t, 6>, 12> c{};
  bool Add(const uint32_t* six, int colour);
};

}  // namespace refbin
