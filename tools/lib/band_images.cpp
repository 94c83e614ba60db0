/*
 * Fills a Band with one of four synthetic RGB patterns. The whole buffer is first set to the
 * filler byte, and only the first three bytes of each pixel are then written. The Noise pattern
 * draws from a xorshift generator whose seed is the same on every call, so equal arguments always
 * give equal bytes.
 */
#include "tools/lib/band_images.h"

namespace qrtools {

Band makeBand(BandPattern pattern, int width, int height, int stride, std::uint8_t filler)
{
    Band b;
    b.width = width;
    b.height = height;
    b.stride = stride;
    // Because the loop below writes only bytes 0 to 2 of each pixel, byte 3 and any row tail past
    // 4 x width keep this filler; stride must be at least 4 x width.
    b.bytes.assign(static_cast<std::size_t>(stride) * height, filler);
    std::uint32_t seed = 0x2545F491u;
    // The state advances once per noisy channel in row-major order, so Noise output depends on
    // width and height as well as position.
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = b.pixel(x, y);
            int r = 255, g = 255, bl = 255;
            switch (pattern) {
            case BandPattern::Gradient:
                // A ramp from 0 at the first column to 255 at the last: width 5, x 2 gives 2*255/4
                // = 127; a single column gives 0.
                r = width > 1 ? x * 255 / (width - 1) : 0;
                g = height > 1 ? y * 255 / (height - 1) : 0;
                // The divisor exceeds the largest x + y, so blue stays below 255: width = height =
                // 4, x = y = 3 gives 6*255/8 = 191.
                bl = (x + y) * 255 / (width + height);
                break;
            case BandPattern::Edges: {
                // Bars 13 columns wide cycle through the four colors (x 30 gives bar 2, the blue
                // one); the 5 x 5 checker flips only green.
                const int bar = (x / 13) % 4;
                const bool check = ((x / 5) + (y / 5)) % 2 == 0;
                static constexpr int kBars[4][3] = {{255, 0, 0}, {0, 0, 0}, {0, 0, 255}, {255, 255, 255}};
                r = kBars[bar][0];
                g = check ? kBars[bar][1] : 255 - kBars[bar][1];
                bl = kBars[bar][2];
                break;
            }
            case BandPattern::Noise: {
                // base runs from 64 up to at most 191, and the noise adds -8 to +8, so every
                // channel stays within 56..199 and the byte casts below never wrap.
                const int base = 64 + (x * 128) / (width > 0 ? width : 1);
                r = base + static_cast<int>(next() % 17) - 8;
                g = base + static_cast<int>(next() % 17) - 8;
                bl = 255 - base + static_cast<int>(next() % 17) - 8;
                break;
            }
            case BandPattern::White:
                break;
            }
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(bl);
        }
    }
    return b;
}

}  // namespace qrtools
