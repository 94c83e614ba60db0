// Colour adjustment of a LUT under construction: gamma, brightness,
// contrast, saturation and channel strengths bend the RGB grid table once
// per job, and the duty factor scales ink amounts. Integer arithmetic only;
// the gamma power runs through an integer logarithm table.
#pragma once

#include "core/win_def.h"
#include "engine/HVN8ESCP2LutColor.h"
#include "engine/HVN8LutGrid.h"

struct HVNMemMgr;
struct _HVN_OPTION_INFO;

inline constexpr LONG HVN_ERR_ADJUST_RANGE = 9031;  // brightness .. blue strength outside -50..50
inline constexpr LONG HVN_ERR_ADJUST_GAMMA = 9032;  // gamma outside 50..300 and not -1
inline constexpr LONG HVN_ERR_ADJUST_MONO = 9033;   // saturation or a strength on a monochrome table

// Identifier in the first 16 bytes of a duty-factor block.
inline constexpr char DFMODE_ID[] = "DUTY_FACTOR_MODE";
inline constexpr LONG HVN_DUTY_UNIT = 1024;
inline constexpr LONG HVN_DUTY_MIN = 128;
inline constexpr LONG HVN_DUTY_MAX = 8192;

// 0 on success or when there is nothing to do (a four-channel table), 1 on
// failure (9031-9033 recorded for bad settings). Replaces the grid table's
// cells, and the gray table's values when given, by new blocks.
LONG HVNAdjustColor(HVNLutGridData* grid, HVNLut16GrayData* gray, const _HVN_OPTION_INFO* option,
                    LONG monoFlag, HVNMemMgr* mgr);
// 0 valid block, 1 identifier or block missing, identifier bytes differ or
// words 5-11 not all -1, 2 factor outside 128..8192.
LONG HVNCheckDutyFactorParam(const LONG* duty, const char* dutyId);
// Scales a 3D table's bytes (and the gray values) by the factor, or stores
// the factor for the four-channel rebuild. A missing or malformed block
// means no scaling. 0, or 1 for a factor out of range, a missing grid table
// or a 3D table without cells.
LONG HVNAdjustDuty(HVNLutGridData* grid, HVNLut16GrayData* gray, const LONG* duty,
                   const char* dutyId);
// Scales an additional LUT's bytes by the factor. 0, or 1 for a missing
// table or a factor out of range.
LONG HVNAdjsutDutyAdditionalLUT(HVNESCP2LutAdditional* table, const LONG* duty,
                                const char* dutyId);

// The steps of the adjustment, visible for the tests.
namespace hvn_adjust {
// 5000 x ln p to the nearest integer for the 97 primes below 512.
extern const LONG LogTable[97];
// 5000 x ln n through the prime factors of n (1..511).
LONG LogInteger(LONG n);
// In place on a 256-entry curve.
void AdjustBrightness(LONG* curve, LONG value);
void AdjustContrast(LONG* curve, LONG value);
// Gamma change and strengths on the red, green and blue curves.
void AdjustStrengthAndGamma(LONG* red, LONG* green, LONG* blue, LONG redStrength,
                            LONG greenStrength, LONG blueStrength, LONG targetGamma,
                            LONG tableGamma);
}  // namespace hvn_adjust
