// SML correction: every colour's SML record reduced to an ink-weight curve
// (ink weight per gradation), corrected once per job (calibration curves, or
// else the printer's correction ids through the correct-mode and rate
// resources), scaled by duty factors, optionally bent per raster line by a
// BRS curve, and turned back into dot-kind rates by finding where each
// corrected weight sits on the uncorrected curve.
//
// Positions on the gradation axis are fixed point on a 16-bit scale: with b
// the significant bits of G - 1 there are s = 16 - b fraction bits (8 for 256
// gradations, 7 for 512). All weight arithmetic is unsigned 32-bit.
#pragma once

#include <cstdint>

#include "engine/HVN8Api.h"
#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8RateParse.h"

inline constexpr std::int32_t HVN_ERR_SMLCRCT_NULL = 6801;
inline constexpr std::int32_t HVN_ERR_SMLCRCT_ID_POSITION = 6851;
inline constexpr std::int32_t HVN_ERR_SMLCRCT_WEIGHT_TABLE = 6852;
inline constexpr std::int32_t HVN_ERR_SMLCRCT_TOO_MANY_IDS = 6857;

// Weight-table selectors.
inline constexpr std::int32_t HVN_SML_TABLE_JOB = 2;   // J: the job's corrected weights
inline constexpr std::int32_t HVN_SML_TABLE_LINE = 3;  // L: this line's weights

// Duty factor of 1.0 (duty factors are 32-bit with 1024 = 1.0).
inline constexpr std::int32_t HVN_SML_DUTY_ONE = 1024;

struct HVNESCP2SmlCorrectData {
  // Per output colour: uncorrected table U, job table J, line table L; each
  // holds `gradationNum` weights. All live in one block starting at
  // table[0][0]; null past the output colour count.
  std::uint32_t* table[HVN_SML_MAX_COLOR][3];
  std::int32_t source[HVN_SML_MAX_COLOR];  // where the current weights are (2 J, 3 L)
  std::int32_t target[HVN_SML_MAX_COLOR];  // where the next operation writes
  std::int32_t checkFlag[HVN_SML_MAX_COLOR];  // bit 0 U decreases, bit 1 U reaches 2^22
  std::int32_t gradationNum;
  HVNESCP2SmlData* sml;  // owned by the SML data manager
  const HVNClrMgr* clr;
};

// Inputs of the correction ids (all may be null: then no id correction).
struct HVNSmlCrctIdSource {
  const std::uint8_t* printerId;  // printer-identification blob
  std::uint32_t printerIdSize;
  const HVNCfgResParser* cfg;     // correct-mode resource
  const HVNRateResParser* rate;   // rate resource
  const char* microName;          // the print mode's micro name
  const char* inkSetName;         // the print mode's ink-set name
  std::int32_t inkSet;
  std::int32_t dotMode;
  HVNStrncmpFunc compare;
};

// Builds U and J for every output colour and corrects J: from the
// calibration blob when one is given, else from the correction ids. Null on
// failure (6851, 6852, 6857 and the parsers' codes recorded).
HVNESCP2SmlCorrectData* HVNCreateESCP2SmlCorrectData(HVNESCP2SmlData* sml,
                                                     const std::uint8_t* calib,
                                                     std::uint32_t calibSize,
                                                     const HVNSmlCrctIdSource& ids,
                                                     const HVNClrMgr* clr, HVNMemMgr* mgr);
// 6801 for null; else frees the tables and the record (first error at once).
std::int32_t HVNDeleteESCP2SmlCorrectData(HVNESCP2SmlCorrectData* data, HVNMemMgr* mgr);
// Scales each colour's current weights by its duty factor (1024 = 1.0) into
// the target table. 1 on a null argument, a colour count outside 1..12, a
// bad selector or missing table (the colours before it stay scaled).
std::int32_t HVNControlInkWeightESCP2SmlByRate(HVNESCP2SmlCorrectData* data,
                                               const std::int32_t* duty);
// 0 for null duty factors or when the first colour-count factors are all at
// most 4096 (unsigned); 1 otherwise or for a colour count outside 1..12.
std::int32_t HVNCheckMDFParam(const std::int32_t* duty, const HVNClrMgr* clr);
// Line start: current weights J, target L, for every present colour.
std::int32_t HVNPrepareFinalWeightTable(HVNESCP2SmlCorrectData* data);
// Bends the colour's J through the 256-entry curve (positions on the 16-bit
// scale) into L. Only once per line: 1 unless source is J and target L.
std::int32_t HVNSetBrsExcutedInkWeight(HVNESCP2SmlCorrectData* data, const std::uint32_t* curve,
                                       std::int32_t colorCode);
std::int32_t HVNControlInkWeightESCP2SmlByIndex(HVNESCP2SmlCorrectData* data,
                                                const std::uint32_t* curve,
                                                std::int32_t colorCode);
// 256 positions on the uncorrected curve of the current weights sampled every
// G / 256 gradations (255 << s once past gradation 254). 1 on failure.
std::int32_t HVNGetSmlIndexTable(std::int32_t* out, const HVNESCP2SmlCorrectData* data,
                                 std::int32_t colorCode);
// The colour's rates for its current weights, in the record's layout
// (gradations x dot kinds). 1 on failure.
std::int32_t HVNGetSmlTable(std::int32_t* out, const HVNESCP2SmlCorrectData* data,
                            std::int32_t colorCode);

// Curve helpers of the module, exposed for the block-coded dither tables
// and tests.
namespace hvn_sml {
// Fraction bits of a position for `count` gradations.
std::int32_t PositionShift(std::int32_t count);
// Ink weight per gradation of a record with per-kind factors (16.16):
// (sum of (factor >> 8) x weight x rate + 128) >> 8.
void MakeInkWeightTable(std::uint32_t* table, const HVNESCP2SmlDataEveryColor& rec,
                        const std::int32_t (&factor)[6]);
// Slope (three fraction bits) at the end of a `count`-entry table, measured
// before its final run of equal values; 0 when fewer than 9 entries leave
// nothing to measure.
std::uint32_t GetSlope(const std::uint32_t* table, std::int32_t count);
// Table value at a position; 0 for a negative position; extrapolated past
// the last entry.
std::uint32_t Interpolation(const std::uint32_t* table, std::int32_t count,
                            std::int32_t position);
// Inverse of the interpolation on a non-decreasing table, searching from the
// hint (not a bisection: its edge results are part of the format).
std::uint32_t GetSmlIndex(const std::uint32_t* table, std::int32_t count, std::uint32_t value,
                          std::int32_t hint);
}  // namespace hvn_sml
