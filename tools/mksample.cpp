// mksample: writes the demo's sample image, colour bars over a grey ramp.
//
//   mksample OUTPUT.ppm [WIDTH HEIGHT]
#include "tools/lib/pnm.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: mksample OUTPUT.ppm [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = 1200;
    int height = 800;
    if (argc == 4) {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        if (width < 1 || height < 1 || width > qrtools::kPnmMaxSide || height > qrtools::kPnmMaxSide) {
            std::fprintf(stderr, "mksample: size out of range\n");
            return 2;
        }
    }
    if (!qrtools::writePnm(argv[1], qrtools::makeSampleImage(width, height))) {
        std::fprintf(stderr, "mksample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
