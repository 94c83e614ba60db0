// Binarize modes of the halftone colours: which binarizer each colour of an
// ink set uses for a halftone type.
//
// Binarize modes: 0 none (binarizing the colour fails), 1 ordered dither,
// 2 hybrid error diffusion (also for halftone type 5), 4 UBEC block dither
// (asked about by the controller's queries, never produced here).
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::int32_t HVN_BNRZ_MODE_NONE = 0;
inline constexpr std::int32_t HVN_BNRZ_MODE_DITHER = 1;
inline constexpr std::int32_t HVN_BNRZ_MODE_HYBRID_ED = 2;
inline constexpr std::int32_t HVN_BNRZ_MODE_UBEC = 4;

// Row of the error-diffusion mode table: the ink set, its colour count and
// the binarize mode of each halftone colour index (2 below the count, 0
// after). The table ends with a row of ink set -1.
struct HVNHybridEdModeRow {
  std::int32_t inkSet;
  std::int32_t colorNum;
  std::int32_t mode[12];
};

inline constexpr int HVN_HYBRID_ED_MODE_ROWS = 44;
extern const std::array<HVNHybridEdModeRow, HVN_HYBRID_ED_MODE_ROWS + 1> hybridEdMode;

// 0 for halftone types 3 (ordered dither), 5 (error diffusion) and 6 (hybrid
// error diffusion); 1 for any other value.
std::int32_t HVNCheckHtType(std::int32_t halftoneType);
// Binarize mode of the ink set's colour at `index` (0..11), the position
// the error-diffusion rows count (the colour's LUT position): 1 for
// type 3; for types 5 and 6 the table's mode, 0 for an ink set without a
// row; 0 for any other type and for an index outside 0..11.
std::int32_t HVNGetBinarizeMode(std::int32_t inkSet, std::int32_t halftoneType, std::int32_t index);
