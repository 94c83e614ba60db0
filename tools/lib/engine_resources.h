// The colour and halftone engine's resources (type 2000) of the default
// resource file: a print-mode index whose rows cover the minimal print
// mode's media, dot modes and resolutions for the colour (CMYK) and the
// monochrome ink sets, with one LUT, the dot-size (SML) tables and one
// ordered-dither matrix set shared by every row.
#pragma once

#include <string>

#include "tools/lib/resfile_builder.h"

namespace qrtools {

// Engine resource numbers of the set.
struct EngineResourceIds {
    static constexpr int kLut = 1;
    static constexpr int kColorSml2 = 2;  // two-bit dots: three dot sizes
    static constexpr int kMonoSml2 = 3;
    static constexpr int kColorSml1 = 4;  // one-bit dots: one dot size
    static constexpr int kMonoSml1 = 5;
    static constexpr int kDitherSwitch = 6;
    static constexpr int kDitherOffset = 7;
    static constexpr int kDitherMatrix = 8;
};

// The index text of the set.
std::string defaultEngineIndex();
void addEngineResources(ResFileBuilder& builder);

}  // namespace qrtools
