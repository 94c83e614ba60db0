// Monochrome-photo LUT: one row of ink amounts (0..65535) per gray level,
// built from the resource's "mnph" table and adjusted once for the user's
// monochrome-photo settings.
#pragma once

#include "core/win_def.h"

struct HVNLutResParser;
struct HVNClrMgr;
struct HVNMemMgr;

inline constexpr LONG HVN_ERR_LUTMNPH_DELETE_NULL = 7401;
inline constexpr int HVN_MNPH_GRID_MAX = 256;
inline constexpr int HVN_MNPH_INK_MAX = 12;

// The record the conversion reads: gridNum rows of the LUT colours' amounts.
struct HVNESCP2LutMNPHData {
  DWORD* values;
  LONG gridNum;
};

// Positions of the colour-tone inks in HVNESCP2LutMNPHTable::colorPos.
enum HVNMnphTonePos { HVN_MNPH_C1 = 0, HVN_MNPH_C4, HVN_MNPH_C2, HVN_MNPH_C5, HVN_MNPH_C3 };

// The table while it is built and adjusted.
struct HVNESCP2LutMNPHTable {
  DWORD* values;          // gridNum rows of inkNum amounts
  LONG gridNum;           // 1..256
  LONG gridPos[HVN_MNPH_GRID_MAX];  // -1 past the grid
  LONG inkNum;
  LONG dimension;         // 1
  LONG gamma;             // hundredths
  LONG totalInkDuty;
  LONG maxValue;
  LONG ctcnNum;           // tone-control values per entry (4)
  LONG rateUnit;          // 1 hundredths, 2 thousandths
  LONG tone[3][6];        // tone-control positions (pair k with rate[k])
  LONG rate[3][6];
  LONG colorPos[5];       // LUT positions of colour codes 1, 4, 2, 5, 3; -1 absent
};

// The monochrome-photo settings: option words 7 to 15.
struct HVNMnphSettings {
  LONG circle_x;
  LONG circle_y;
  LONG mono_gamma;
  LONG mono_brightness;
  LONG mono_contrast;
  LONG shadow_tonality;
  LONG highlight_tonality;
  LONG max_od;
  LONG highlight_point;
};

// Null on any failure (no detail code). The target grid and the document
// type are not used.
HVNESCP2LutMNPHData* HVNCreateESCP2LutMNPHData(const HVNLutResParser* parser, LONG expectedDim,
                                               LONG targetGrid, LONG docType,
                                               const HVNMnphSettings* settings,
                                               const HVNClrMgr* clr, HVNMemMgr* mgr);
// 7401 for null; else frees the values and the record.
LONG HVNDeleteESCP2LutMNPHData(HVNESCP2LutMNPHData* rec, HVNMemMgr* mgr);
