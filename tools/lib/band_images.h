// Synthetic continuous-tone bands for the image coders' tests: 4 bytes per
// pixel (R, G, B and an unused fourth byte), rows top to bottom with a
// caller-chosen stride.
#pragma once

#include <cstdint>
#include <vector>

namespace qrtools {

struct Band {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, at least 4 x width
    std::vector<std::uint8_t> bytes;

    std::uint8_t* pixel(int x, int y) { return bytes.data() + static_cast<std::size_t>(y) * stride + 4 * x; }
    const std::uint8_t* pixel(int x, int y) const
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride + 4 * x;
    }
};

enum class BandPattern {
    Gradient,  // smooth ramps: R across, G down, B diagonal
    Edges,     // hard-edged bars and a checker of saturated colors
    Noise,     // mild deterministic noise over a mid-tone ramp
    White,     // paper white
};

// The fourth byte of each pixel and the row padding are filled with
// `filler`, which no coder may let change its output.
Band makeBand(BandPattern pattern, int width, int height, int stride, std::uint8_t filler = 0xA5);

}  // namespace qrtools
