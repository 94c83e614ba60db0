/*
 * Builds the error-diffusion mode table at compile time and answers binarize-mode queries from it.
 * BuildTable turns each ink set's colour count into twelve per-index modes and appends a row of
 * ink set -1. HVNGetBinarizeMode checks the index and halftone type first, and scans the table up
 * to that row only for types 5 and 6.
 */
#include "engine/HVN8BinarizeMode.h"

#include <array>

namespace {

struct InkSetColors {
  std::int32_t inkSet;
  std::int32_t colorNum;
};

// Ink sets that error diffusion serves and their colour counts, in table
// order (ink sets 11, 21, 22, 23, 32 and 44 have none).
constexpr InkSetColors kEdInkSets[HVN_HYBRID_ED_MODE_ROWS] = {
    {0, 1},   {1, 4},   {2, 3},  {3, 6},  {4, 7},  {5, 4},  {6, 7},   {7, 7},  {8, 6},
    {9, 8},   {10, 8},  {12, 7}, {13, 6}, {14, 8}, {15, 8}, {16, 10}, {17, 7}, {18, 5},
    {19, 8},  {20, 9},  {24, 5}, {25, 5}, {26, 4}, {27, 8}, {28, 5},  {29, 8}, {30, 9},
    {31, 10}, {33, 8},  {34, 5}, {35, 6}, {36, 7}, {37, 8}, {38, 12}, {39, 8}, {40, 9},
    {41, 10}, {42, 10}, {43, 6}, {45, 8}, {46, 6}, {47, 7}, {48, 10}, {49, 7}};

// Value-initialising t leaves the end row's colour count and modes at 0. For ink set 2 with 3
// colours, indexes 0-2 get mode 2 and 3-11 get mode 0; ink set 38, with 12 colours, gets mode 2 at
// every index.
constexpr std::array<HVNHybridEdModeRow, HVN_HYBRID_ED_MODE_ROWS + 1> BuildTable() {
  std::array<HVNHybridEdModeRow, HVN_HYBRID_ED_MODE_ROWS + 1> t{};
  for (int r = 0; r < HVN_HYBRID_ED_MODE_ROWS; ++r) {
    t[r].inkSet = kEdInkSets[r].inkSet;
    t[r].colorNum = kEdInkSets[r].colorNum;
    for (int i = 0; i < 12; ++i) {
      t[r].mode[i] = i < kEdInkSets[r].colorNum ? HVN_BNRZ_MODE_HYBRID_ED : HVN_BNRZ_MODE_NONE;
    }
  }
  t[HVN_HYBRID_ED_MODE_ROWS].inkSet = -1;
  return t;
}

}  // namespace

const std::array<HVNHybridEdModeRow, HVN_HYBRID_ED_MODE_ROWS + 1> hybridEdMode = BuildTable();

std::int32_t HVNCheckHtType(std::int32_t halftoneType) {
  return halftoneType == 3 || halftoneType == 5 || halftoneType == 6 ? 0 : 1;
}

std::int32_t HVNGetBinarizeMode(std::int32_t inkSet, std::int32_t halftoneType,
                                std::int32_t index) {
  // Valid indexes are 0..11; 12 and above have no entry in a row.
  if (index < 0 || index >= 12) return HVN_BNRZ_MODE_NONE;
  // The index is checked before the type, so type 3 with index 12 answers 0, not 1.
  if (halftoneType == 3) return HVN_BNRZ_MODE_DITHER;
  if (halftoneType != 5 && halftoneType != 6) return HVN_BNRZ_MODE_NONE;
  for (const HVNHybridEdModeRow* row = hybridEdMode.data(); row->inkSet != -1; ++row) {
    if (row->inkSet == inkSet) return row->mode[index];
  }
  return HVN_BNRZ_MODE_NONE;
}
