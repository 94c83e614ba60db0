// The model's resource file with other halftone types for some of its print
// classes, for benchmarks and tests that need a (resolution, dot depth,
// halftone type) the model file does not pair, e.g. hybrid error diffusion
// with two-bit dots.
//
// The halftone type of a print class lives in two layers of the file: the
// value 11033 of the multi-key rows (printer resolution x, y, bits per
// colour) -> (dot bits, halftone type) in the print-mode tables of every
// colour section, and the "Halftone" column of the engine's print-mode index
// rows of the class's resolution and dot depth. Both are rewritten in the
// entries the model file's writers produced, so every other resource stays
// byte for byte the model's; the returned catalog names the new types, and
// checkModelResourceFile() takes it. The ESC/P3 modes (printer-side
// screening) of a class given a type other than ordered dither do not
// agree with it: such a file is for ESC/P2 jobs.
#pragma once

#include <vector>

#include "tools/lib/model_resfile.h"

namespace qrtools {

struct HalftoneOverride {
    int resolutionX = 0;
    int resolutionY = 0;
    int bits = 0;
    int type = 0;  // 3 ordered dither, 5 error diffusion, 6 hybrid error diffusion
};

// Throws std::invalid_argument when a class is not in the file or the type
// is none of 3, 5 and 6, and std::runtime_error when the file's layers do
// not hold the class where they should.
ModelResFile modelResourceFileWithHalftones(const std::vector<HalftoneOverride>& overrides);

}  // namespace qrtools
