// Parser of the LUT resource: one byte-coded, little-endian resource per
// colour LUT of a print mode.
//
// Layout (offsets in bytes):
//   0  "QR"                       16  version, four ASCII digits, "5100"
//   20 LE32 directory entry count 24  entries of {4-byte tag, LE32 offset}
// Every chunk repeats its tag at its offset. Tags: "clut" (colour table of
// 3 or 4 input dimensions), "mlut" (monochrome rows), "egry" (16-bit gray
// rows), "cdbg" / "mdbg" (double-gamma pairs of the colour and monochrome
// tables), "gama" (colour gamma), "encd" (located, never read), "inkd" (ink
// duties), "mnph" (monochrome-photo rows) and "ctcn" (monochrome-photo tone
// control).
//
// The parser copies nothing: the record points into the resource bytes,
// which must outlive it. Every count, offset and table of a chunk is checked
// against the resource size while parsing, so the accessors below read only
// inside the resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8MemMgr.h"

// Detail codes of the parser.
inline constexpr LONG HVN_ERR_LUTPARSE_DELETE_NULL = 4401;
inline constexpr LONG HVN_ERR_LUTPARSE_SIGNATURE = 4451;   // also a header or directory that does not fit
inline constexpr LONG HVN_ERR_LUTPARSE_VERSION = 4452;
inline constexpr LONG HVN_ERR_LUTPARSE_GAMMA = 4453;       // also a short "gama", "cdbg" or "mdbg"
inline constexpr LONG HVN_ERR_LUTPARSE_CLUT_DIM = 4454;    // also a "clut" that does not fit
inline constexpr LONG HVN_ERR_LUTPARSE_CLUT_GRID = 4455;
inline constexpr LONG HVN_ERR_LUTPARSE_CLUT_POS_DIFF = 4456;
inline constexpr LONG HVN_ERR_LUTPARSE_CLUT_POS = 4457;
inline constexpr LONG HVN_ERR_LUTPARSE_MLUT_POS = 4458;    // also an "mlut" that does not fit
inline constexpr LONG HVN_ERR_LUTPARSE_EGRY_RANGE = 4459;  // also "egry" short, "mnph" dimension
inline constexpr LONG HVN_ERR_LUTPARSE_EGRY_POS = 4460;

// Tone-control slot of each tone-control type 1..5 (types 3, 4, 5, 1, 2 in
// slot order).
inline constexpr int HVN_LUT_CTCN_SLOTS = 5;

struct HVNLutResParser {
  // "clut": -1 and null when absent.
  LONG colorDim;
  LONG colorUnitSize;     // bytes per cell (ink slots)
  LONG colorOutputType;
  LONG colorGridNum;      // grid points per axis, equal on every axis
  const BYTE* colorInkCodes;
  const BYTE* colorGridPos;   // first axis; every axis carries the same list
  const BYTE* colorCells;     // grid^dim cells of unit-size bytes, last axis fastest
  // "mlut": -1 and null when absent; the code list is implied (one ink).
  LONG monoDim;
  LONG monoUnitSize;
  LONG monoOutputType;
  LONG monoGridNum;
  const BYTE* monoGridPos;
  const BYTE* monoRows;       // grid rows of unit-size bytes
  // "egry": -1 and null when absent.
  LONG grayDim;
  LONG grayUnitSize;
  LONG grayOutputType;
  LONG grayGridNum;
  LONG grayGamma;             // hundredths
  LONG grayMaxValue;          // 0xFF0, 0xFFF, 0xFF or 0xFF00
  const BYTE* grayInkCodes;
  const BYTE* grayGridPos;
  const BYTE* grayRows;       // grid rows of unit-size signed LE16 values
  // Double-gamma pairs (hundredths at input 0 and 255) and the colour gamma;
  // -1 when the chunk is absent.
  LONG colorDbg0;
  LONG colorDbg255;
  LONG monoDbg0;
  LONG monoDbg255;
  LONG colorGamma;
  // Monochrome photo; all 0 and null without "mnph".
  LONG mnphTotalInkDuty;      // "inkd" value of ink code 20, -1 without "inkd"
  LONG mnphDim;
  LONG mnphUnitSize;
  LONG mnphOutputType;        // never written
  LONG mnphGridNum;
  LONG mnphGamma;
  LONG mnphMaxValue;
  const BYTE* mnphInkCodes;
  const BYTE* mnphGridPos;
  const BYTE* mnphRows;       // grid rows of unit-size unsigned LE16 values
  LONG ctcnRateMode;          // rate unit: 1 hundredths, 2 thousandths
  LONG ctcnValuesPerEntry;    // always 4 when present
  LONG ctcnRange[3][2];       // {minimum, maximum} of ranges 1, 2, 3
  LONG ctcnTone[HVN_LUT_CTCN_SLOTS][4];  // slots for types 3, 4, 5, 1, 2
  LONG ctcnRate[HVN_LUT_CTCN_SLOTS][6];
};

// Parses `size` bytes of a LUT resource. The text callbacks come from the
// engine's platform table. Null after recording a detail code, or silently
// for allocation failure and the monochrome-photo chunks ("mnph" dimension
// excepted).
HVNLutResParser* HVNCreateLutResParser(const BYTE* resource, std::size_t size,
                                       HVNStrncmpFunc strncmpFn, HVNAtoiFunc atoiFn,
                                       HVNMemcmpFunc memcmpFn, HVNMemMgr* mgr);
// 4401 for null, else the memory manager's result.
LONG HVNDeleteLutResParser(HVNLutResParser* p, HVNMemMgr* mgr);

// Scalar accessors: -1 for a null parser, else the field as stored.
LONG HVNGetLutColorDimension(const HVNLutResParser* p);
LONG HVNGetLutColorUnitSize(const HVNLutResParser* p);
LONG HVNGetLutColorOutputType(const HVNLutResParser* p);
LONG HVNGetLutColorGridNum(const HVNLutResParser* p);
LONG HVNGetLutColorDblGamma0(const HVNLutResParser* p);
LONG HVNGetLutColorDblGamma255(const HVNLutResParser* p);
LONG HVNGetLutGamma(const HVNLutResParser* p);
LONG HVNGetLutMonoDimension(const HVNLutResParser* p);
LONG HVNGetLutMonoUnitSize(const HVNLutResParser* p);
LONG HVNGetLutMonoOutputType(const HVNLutResParser* p);
LONG HVNGetLutMonoGridNum(const HVNLutResParser* p);
LONG HVNGetLutMonoDblGamma0(const HVNLutResParser* p);
LONG HVNGetLutMonoDblGamma255(const HVNLutResParser* p);
LONG HVNGetLut16GrayDimension(const HVNLutResParser* p);
LONG HVNGetLut16GrayUnitSize(const HVNLutResParser* p);
LONG HVNGetLut16GrayOutputType(const HVNLutResParser* p);
LONG HVNGetLut16GrayGridNum(const HVNLutResParser* p);
LONG HVNGetLut16GrayGamma(const HVNLutResParser* p);
LONG HVNGetLut16GrayMaxValue(const HVNLutResParser* p);
LONG HVNGetLutMNPHGamma(const HVNLutResParser* p);
LONG HVNGetLutMNPHDimension(const HVNLutResParser* p);
LONG HVNGetLutMNPHUnitSize(const HVNLutResParser* p);
LONG HVNGetLutMNPHOutputType(const HVNLutResParser* p);
LONG HVNGetLutMNPHGridNum(const HVNLutResParser* p);
// -1 also when the value is 0 or negative.
LONG HVNGetLutMNPHTotalInkDuty(const HVNLutResParser* p);
LONG HVNGetLutMNPHMaxValue(const HVNLutResParser* p);
LONG HVNGetLutMNPHCtcnNum(const HVNLutResParser* p);
// -1 only when negative.
LONG HVNGetLutMNPHCtcnIncAndDecRate(const HVNLutResParser* p);

// Ink code i (0 <= i < unit size), else -1. The monochrome table answers 0.
LONG HVNGetLutColorInkCode(const HVNLutResParser* p, LONG i);
LONG HVNGetLutMonoInkCode(const HVNLutResParser* p, LONG i);
LONG HVNGetLut16GrayInkCode(const HVNLutResParser* p, LONG i);
LONG HVNGetLutMNPHInkCode(const HVNLutResParser* p, LONG i);
// Input level of grid point i (0 <= i < grid count), else -1.
LONG HVNGetLutColorGridPos(const HVNLutResParser* p, LONG i);
LONG HVNGetLutMonoGridPos(const HVNLutResParser* p, LONG i);
LONG HVNGetLut16GrayGridPos(const HVNLutResParser* p, LONG i);
LONG HVNGetLutMNPHGridPos(const HVNLutResParser* p, LONG i);
// Codes before the first 255 (the unit size when there is none); -1 without
// the table. The monochrome table has one ink when its unit size is positive.
LONG HVNGetLutColorInkNum(const HVNLutResParser* p);
LONG HVNGetLutMonoInkNum(const HVNLutResParser* p);
LONG HVNGetLut16GrayInkNum(const HVNLutResParser* p);
LONG HVNGetLutMNPHInkNum(const HVNLutResParser* p);

// Cell selection of the table readers: all inks, all but the ink at `pos`
// (set to 0), or only the ink at `pos` (every other ink 0).
inline constexpr LONG HVN_LUT_SELECT_ALL = 0;
inline constexpr LONG HVN_LUT_SELECT_ALL_BUT = 1;
inline constexpr LONG HVN_LUT_SELECT_ONLY = 2;

// One cell's ink bytes (ink count of them) into out. -1 for a wrong
// dimension, an index outside the grid, an ink count above the unit size, an
// unknown selection, or (selections 1 and 2) a position outside the inks;
// else 0.
LONG HVNGetLutColor3dLut(const HVNLutResParser* p, LONG a, LONG b, LONG c, LONG select,
                         LONG pos, BYTE* out);
LONG HVNGetLutColor4dLut(const HVNLutResParser* p, LONG a, LONG b, LONG c, LONG e, LONG select,
                         LONG pos, BYTE* out);
// Row k of the monochrome table (unit-size bytes); -1 outside the grid.
LONG HVNGetLutMonoLut(const HVNLutResParser* p, LONG k, BYTE* out);
// Row k of the gray table as signed values (ink count of them), with the
// cell selection above; an ink count of 0 answers 0 without writing.
LONG HVNGetLut16GrayLut(const HVNLutResParser* p, LONG k, LONG select, LONG pos, LONG* out);
// Row k of the monochrome-photo table as values 0..65535 (ink count of
// them); -1 unless the dimension is 1 and k lies in the grid.
LONG HVNGetLutMNPHLut(const HVNLutResParser* p, LONG k, DWORD* out);
// Tone-control tables of the monochrome-photo table: three tone arrays and
// three rate arrays of six words. Arrays 0 and 1 take types 1 and 2 when the
// ink codes hold neither 4 nor 5, types 4 and 5 when they hold both; array 2
// always takes type 3. Tone array: tone values 3rd, 1st, 4th, 2nd, then the
// range's minimum and maximum; rate array: rates 5th, 3rd, 6th, 4th, 2nd,
// 1st. -1 for another count of codes 4 and 5, a null output, or an ink
// count above the unit size; else 0.
LONG HVNGetLutMNPHColorControlParam(const HVNLutResParser* p, LONG* const* toneOut,
                                    LONG* const* rateOut);
