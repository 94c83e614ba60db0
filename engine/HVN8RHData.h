// RH data set: a print mode's tables in the form an external halftoning
// stage reads them, built once per instance for output kind 4. The records
// below are the engine's own (typed, pointers as pointers); every block they
// point to is a little-endian byte block of a fixed layout, allocated from
// the instance's memory manager:
//   LUT              64^3 cells of p bytes (p = output colours rounded up
//                    to 4); byte j = ink of output colour j
//   pre-LUT          the resource's 17^3 cells, same reordering
//   gray data        64 rows of p bytes from the 16-gray overlay
//   grid positions   64 LE16: (a >> 7) x 256 + (a & 127) of the source grid
//                    index a at each 64-point grid level
//   encode / decode  257 / 256 LE16 double-gamma entries
//   pre-position     256 LE16 grid positions (8.8) of the input levels
//   additional LUT   byte copy
//   monochrome LUT   256 bytes 0..255
//   matrix           width x height LE16 thresholds, row by row
//   SML table        gradations x 3 LE16 cumulative rates
//   calibration      256 LE16: (t + 8) >> 4 of the SML index table
//   UBEC tables      encode (b x 32 bytes), pre-decode (b x 32 LE16),
//                    post-decode (256 or 1024 x two LE16, low half first),
//                    order (b x 8 bytes), b = blocks per row x per column
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlMgr.h"
#include "engine/HVN8ESCP2UBEC.h"

struct HVNResReadController;
struct HVNColorCvtParam;
struct HVNClrMgr;
struct HVNMemMgr;

inline constexpr int HVN_RH_COLOR_MAX = 8;
inline constexpr int HVN_RH_MATRIX_MAX = 4;
inline constexpr int HVN_RH_UBEC_MAX = 4;
inline constexpr int HVN_RH_LUT_GRID = 64;
inline constexpr int HVN_RH_PRE_LUT_GRID = 17;

// Record sizes of the set's published layout (32-bit words and pointers);
// the sizes the getters report are counted in these units.
inline constexpr DWORD HVN_RH_COMMON_SIZE = 368;
inline constexpr DWORD HVN_RH_COMMON_DATA_SIZE = 26;
inline constexpr DWORD HVN_RH_LUT_DATA_SIZE = 92;
inline constexpr DWORD HVN_RH_DITHER_DATA_SIZE = 104;
inline constexpr DWORD HVN_RH_UBEC_DATA_SIZE = 132;

// Detail codes. 7201 stands both for a missing argument of HVNGetRHData
// and for too many output colours or a LUT position past them while the
// set is built; 7253 both for an out-of-range duty factor and for an intent
// count other than 1 or 2.
inline constexpr std::int32_t HVN_ERR_RH_ARG_OR_COLORS = 7201;
inline constexpr std::int32_t HVN_ERR_RH_INK_NUM = 7211;
inline constexpr std::int32_t HVN_ERR_RH_MNPH_INK_NUM = 7213;
inline constexpr std::int32_t HVN_ERR_RH_DITHER = 7214;
inline constexpr std::int32_t HVN_ERR_RH_COMMON_ARG = 7220;
inline constexpr std::int32_t HVN_ERR_RH_COMMON_MEM = 7221;
inline constexpr std::int32_t HVN_ERR_RH_LUT_ARG = 7230;
inline constexpr std::int32_t HVN_ERR_RH_LUT_NO_COMMON = 7231;
inline constexpr std::int32_t HVN_ERR_RH_LUT_MEM = 7233;
inline constexpr std::int32_t HVN_ERR_RH_LUT_NO_PRE_LUT = 7234;
inline constexpr std::int32_t HVN_ERR_RH_LUT_NO_LUT = 7235;
inline constexpr std::int32_t HVN_ERR_RH_LUT_NO_MNPH = 7236;
inline constexpr std::int32_t HVN_ERR_RH_LUT_KIND = 7237;
inline constexpr std::int32_t HVN_ERR_RH_DTH_ARG = 7240;
inline constexpr std::int32_t HVN_ERR_RH_DTH_FLAG = 7241;
inline constexpr std::int32_t HVN_ERR_RH_DTH_NO_COMMON = 7242;
inline constexpr std::int32_t HVN_ERR_RH_DTH_MEM = 7243;
inline constexpr std::int32_t HVN_ERR_RH_DTH_NONE = 7245;
inline constexpr std::int32_t HVN_ERR_RH_DUTY_FORM = 7251;
inline constexpr std::int32_t HVN_ERR_RH_DUTY_RANGE_OR_INTENTS = 7253;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_ARG = 7261;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_NO_COMMON = 7262;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_MEM = 7263;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_NONE = 7265;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_FLAG = 7266;
inline constexpr std::int32_t HVN_ERR_RH_DTH_VOFFSET = 7701;
inline constexpr std::int32_t HVN_ERR_RH_DTH_MANY = 7702;
inline constexpr std::int32_t HVN_ERR_RH_DTH_WIDTH = 7703;
inline constexpr std::int32_t HVN_ERR_RH_DTH_HEIGHT = 7704;
inline constexpr std::int32_t HVN_ERR_RH_DTH_VSHIFT = 7705;
inline constexpr std::int32_t HVN_ERR_RH_DTH_HSHIFT = 7706;
inline constexpr std::int32_t HVN_ERR_RH_NO_3D = 7801;
inline constexpr std::int32_t HVN_ERR_RH_NO_MNPH = 7802;
inline constexpr std::int32_t HVN_ERR_RH_SML_MANY = 7901;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_MANY = 8501;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_WIDTH = 8502;
inline constexpr std::int32_t HVN_ERR_RH_UBEC_HEIGHT = 8503;

// Per-intent table kinds of the common record.
enum HVNRHTable {
  HVN_RH_PRE_LUT = 0,
  HVN_RH_ADD_LUT,
  HVN_RH_GRAY,
  HVN_RH_ENCODE,
  HVN_RH_DECODE,
  HVN_RH_GRID_POS,
  HVN_RH_LUT,
  HVN_RH_MNPH_LUT,
  HVN_RH_TABLE_KINDS
};

struct HVNRHCommonData {
  BYTE colorNum;                           // output colours n (1, 4..8)
  SHORT dthOffsetH[HVN_RH_COLOR_MAX];      // per halftone colour, area 0
  BYTE smlLevel[HVN_RH_COLOR_MAX];         // per output colour (halftone types 5, 6)
  BYTE intentNum;
  BYTE* prePos;
  BYTE* calib[HVN_RH_COLOR_MAX];           // per output colour
  SHORT gridNum;                           // 64, or 256 for monochrome photo
  BYTE* table[HVN_RH_TABLE_KINDS][2];      // by kind, per intent
  BYTE dthNum;
  BYTE dthNo[HVN_RH_COLOR_MAX];            // per halftone colour
  SHORT dthWidth[HVN_RH_MATRIX_MAX];
  SHORT dthHeight[HVN_RH_MATRIX_MAX];
  SHORT dthShift[HVN_RH_MATRIX_MAX];
  BYTE* dthMask[HVN_RH_MATRIX_MAX];
  BYTE smlNum;
  BYTE smlNo[2][HVN_RH_COLOR_MAX];         // first / second SML, at halftone positions
  BYTE* sml[HVN_RH_COLOR_MAX];
  LONG ubecNum;
  SHORT ubecBlocksPerRow[HVN_RH_UBEC_MAX];
  SHORT ubecBlocksPerColumn[HVN_RH_UBEC_MAX];
  BYTE ubecBlockWidth[HVN_RH_UBEC_MAX];
  BYTE ubecBlockHeight[HVN_RH_UBEC_MAX];
  SHORT ubecShift[HVN_RH_UBEC_MAX];
  LONG ubecNo[HVN_RH_COLOR_MAX];           // at halftone positions
  BYTE* ubecEncode[HVN_RH_UBEC_MAX];
  BYTE* ubecPreDecode[HVN_RH_UBEC_MAX];
  BYTE* ubecPostDecode[HVN_RH_UBEC_MAX];
  BYTE* ubecOrder[HVN_RH_UBEC_MAX];
};

// Kept with the set, not handed out.
struct HVNRHInfoData {
  BYTE colorCode[HVN_RH_COLOR_MAX];   // output order, 0 past n
  LONG dblGamma0;
  LONG dblGamma255;
  LONG dimension;
  LONG gridNum;                       // 64
  BYTE lutPosCode[HVN_RH_COLOR_MAX];  // code at each LUT position, 0 where none
  BYTE colorNum;
  LONG duty[HVN_RH_COLOR_MAX];        // option words 18..25, 1024 past n
};

struct HVNRHData {
  HVNRHCommonData* common;
  HVNRHInfoData* info;
  DWORD totalSize;  // 368 plus every block's bytes
};

// Getter records (new ones on every call; they point into the set).
struct HVNRHCommonRecord {
  BYTE colorNum;
  SHORT dthOffsetH[HVN_RH_COLOR_MAX];
  BYTE smlLevel[HVN_RH_COLOR_MAX];
};

struct HVNRHLutData {
  BYTE intentNum;
  BYTE* prePos;
  BYTE* calib[HVN_RH_COLOR_MAX];
  SHORT gridNum;
  BYTE* table[6][2];  // pairs (intent 0, intent 1)
};

struct HVNRHDitherData {
  BYTE dthNum;
  BYTE dthNo[HVN_RH_COLOR_MAX];
  SHORT width[HVN_RH_MATRIX_MAX];
  SHORT height[HVN_RH_MATRIX_MAX];
  SHORT shift[HVN_RH_MATRIX_MAX];
  BYTE* mask[HVN_RH_MATRIX_MAX];
  BYTE smlNum;
  BYTE smlNo[2][HVN_RH_COLOR_MAX];
  BYTE* sml[HVN_RH_COLOR_MAX];
};

struct HVNRHUBECData {
  LONG num;
  SHORT blocksPerRow[HVN_RH_UBEC_MAX];
  SHORT blocksPerColumn[HVN_RH_UBEC_MAX];
  BYTE blockWidth[HVN_RH_UBEC_MAX];
  BYTE blockHeight[HVN_RH_UBEC_MAX];
  SHORT shift[HVN_RH_UBEC_MAX];
  LONG no[HVN_RH_COLOR_MAX];
  BYTE* encode[HVN_RH_UBEC_MAX];
  BYTE* preDecode[HVN_RH_UBEC_MAX];
  BYTE* postDecode[HVN_RH_UBEC_MAX];
  BYTE* order[HVN_RH_UBEC_MAX];
};

// Builds the set; null on any failure (detail codes in the error store).
HVNRHData* HVNCreateRHData(const HVNResReadController* reader, const _HVN_HALFTONE_INFO* halftone,
                           const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                           const _HVN_CALLBACK_FUNC* callbacks, const HVNClrMgr* clr,
                           HVNMemMgr* mem, const char* dutyId);

// Getters: 0 or the codes above; nothing is allocated on failure.
std::int32_t HVNGetRHData(const HVNRHData* rh, HVNRHCommonData** common, DWORD* size);
std::int32_t HVNGetRHCommonData(const HVNRHData* rh, HVNRHCommonRecord** out, DWORD* size,
                                std::int32_t ignored, HVNMemMgr* mem);
// kind 0: pre-LUT, additional LUT, gray, encode, decode, grid positions;
// kind 1: the LUT; kind 2: the monochrome-photo LUT.
std::int32_t HVNGetRHLutData(const HVNRHData* rh, HVNRHLutData** out, DWORD* size,
                             std::int32_t kind, HVNMemMgr* mem);
std::int32_t HVNGetRHDitherData(const HVNRHData* rh, HVNRHDitherData** out, DWORD* size,
                                std::int32_t flag, HVNMemMgr* mem);
std::int32_t HVNGetRHUBECData(const HVNRHData* rh, HVNRHUBECData** out, DWORD* size,
                              std::int32_t flag, HVNMemMgr* mem);
// Ignores its arguments: 0.
std::int32_t HVNSetABR(HVNRHData* rh, std::int32_t value);

// Block makers: with a null destination they answer the block's size, with
// one they write it and answer the same; 0 on failure. `pos` gives for each
// of the p bytes of a cell the LUT ink it takes; `p` is the output cell
// size.
DWORD HVNGetRHLut(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                  std::int32_t p, std::int32_t lutInks);
DWORD HVNGetRHPreLut(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                     std::int32_t p, std::int32_t lutInks, const HVNMemMgr* mem);
DWORD HVNGetRHGrayData(BYTE* dst, const HVNESCP2LutColorData* rec, const std::int32_t* pos,
                       std::int32_t p, std::int32_t lutInks, const HVNMemMgr* mem);
DWORD HVNGetRHLutMNPH(BYTE* dst, std::int32_t inkSet, const HVNESCP2LutMNPHData* mnph);
DWORD HVNGetRHLutGridPosTable(BYTE* dst, const HVNESCP2LutColorData* rec);
DWORD HVNGetRHLutEncTable(BYTE* dst, const HVNESCP2LutColorData* rec);
DWORD HVNGetRHLutDecTable(BYTE* dst, const HVNESCP2LutColorData* rec);
DWORD HVNGetRHPrePos(BYTE* dst, const HVNESCP2LutColorData* rec);
DWORD HVNGetRHLutAdditionalLut(BYTE* dst, const HVNESCP2LutColorData* rec);
DWORD HVNGetDitherMaskData(BYTE* dst, const HVNESCP2DthSingleInfo* matrix);
// Also answers the table's level (smallest dot kind in use) in *level.
DWORD HVNGetRHSml(BYTE* dst, const HVNESCP2SmlDataEveryColor* rec, std::int32_t* level);
DWORD HVNGetRHCalTable(BYTE* dst, const HVNESCP2SmlDataMgr* sml, std::int32_t row,
                       std::int32_t colorCode);
DWORD HVNGetRHMNPHCalTable(BYTE* dst, const HVNESCP2SmlDataMgr* sml, std::int32_t row);
DWORD HVNGetUBECEncTableData(BYTE* dst, const HVNESCP2UBECData* t);
DWORD HVNGetUBECPreDecTableData(BYTE* dst, const HVNESCP2UBECData* t);
DWORD HVNGetUBECPostDecTableData(BYTE* dst, const HVNESCP2UBECData* t);
DWORD HVNGetUBECOrderTableData(BYTE* dst, const HVNESCP2UBECData* t);

// Equality of two SML records as the SML table numbering sees it: dot
// count, the weights in use, gradation count and every rate.
bool HVNCheckSMLDotRate(const HVNESCP2SmlDataEveryColor& a, const HVNESCP2SmlDataEveryColor& b);
