// mksample: writes the demo's sample image, a photo-like page: a hue field,
// a gray ramp, saturated primaries, skin-like tones, fine lines and
// text-like strokes.
//
//   mksample [--bars] OUTPUT.ppm [WIDTH HEIGHT]
//
// --bars writes the plain colour bars over a gray ramp instead. The default
// size is 2400 x 3400 pixels (an A4 page at 300 dpi inside its margins).
#include "tools/lib/pnm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    bool bars = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--bars") == 0) {
        bars = true;
        first = 2;
    }
    const int rest = argc - first;
    if (rest != 1 && rest != 3) {
        std::fprintf(stderr, "usage: mksample [--bars] OUTPUT.ppm [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = 2400;
    int height = 3400;
    if (rest == 3) {
        width = std::atoi(argv[first + 1]);
        height = std::atoi(argv[first + 2]);
        if (width < 1 || height < 1 || width > qrtools::kPnmMaxSide || height > qrtools::kPnmMaxSide) {
            std::fprintf(stderr, "mksample: size out of range\n");
            return 2;
        }
    }
    const qrtools::PnmImage image =
        bars ? qrtools::makeSampleImage(width, height) : qrtools::makePhotoSample(width, height);
    if (!qrtools::writePnm(argv[first], image)) {
        std::fprintf(stderr, "mksample: cannot write %s\n", argv[first]);
        return 1;
    }
    return 0;
}
