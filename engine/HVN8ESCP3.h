// Printer-side halftone tables: the byte block a printer that halftones by
// itself receives once per job as the data of the ESC/P3 slut command. It
// carries, for the print mode, the lookup table of each intent, the grid
// positions, the dot-size (SML) data of every output colour, the distinct
// dither matrices with each colour's matrix number per area, and each
// colour's dither offset.
//
// Block layout: records back to back, each {LE32 id, LE32 body size, body};
// the body size counts only the body and every body is padded with zero
// bytes to a multiple of 4. The block closes with the end record {0, 0}, so
// its last 8 bytes are always zero.
//
// Every writer runs twice: first without a cursor, counting, then with the
// cursor at the start of a block of exactly the counted size.
#pragma once

#include <cstdint>

#include "core/win_def.h"
#include "engine/HVN8Api.h"
#include "engine/HVN8ESCP2DthMgr.h"
#include "engine/HVN8ESCP2LutSlc.h"
#include "engine/HVN8ESCP2SmlMgr.h"

struct HVNResReadController;
struct HVNHtController;
struct HVNColorCvtParam;
struct HVNClrMgr;
struct HVNMemMgr;

inline constexpr std::int32_t HVN_ERR_SLUT_ARG = 7101;
inline constexpr std::int32_t HVN_ERR_ESCP3_DUTY_FORM = 7151;
inline constexpr std::int32_t HVN_ERR_ESCP3_DUTY_RANGE = 7152;

// Record ids.
inline constexpr DWORD HVN_SLUT_ID_END = 0;
inline constexpr DWORD HVN_SLUT_ID_LUT3D_0 = 0x10;
inline constexpr DWORD HVN_SLUT_ID_LUT3D_1 = 0x11;
inline constexpr DWORD HVN_SLUT_ID_LUT_MNPH = 0x20;
inline constexpr DWORD HVN_SLUT_ID_LUT4D = 0x30;
inline constexpr DWORD HVN_SLUT_ID_GRID = 0x20001;
inline constexpr DWORD HVN_SLUT_ID_DITHER_LIST = 0x40000;
inline constexpr DWORD HVN_SLUT_ID_MATRIX = 0x40010;  // + matrix number

// At most this many distinct matrices and dither areas reach a block.
inline constexpr std::int32_t HVN_SLUT_MATRIX_MAX = 4;
inline constexpr std::int32_t HVN_SLUT_AREA_MAX = 3;

// The finished block, owned by the instance's memory manager.
struct HVNSlutBlock {
  BYTE* data;
  DWORD size;
};

// Tables gathered while the block is built. Only intent 0's SML and dither
// managers and the LUT slices of both intents reach the block.
struct HVNSlutWorkSet {
  HVNESCP2LutSlc* lut[2];
  HVNESCP2SmlDataMgr* sml[2];
  HVNESCP2SmlDataMgr* sml2[2];
  HVNESCP2DthDataMgr* dth[2];
};

// Deletes the slices and managers of a working set (not the set itself);
// false when any deletion fails.
bool HVNDeleteSlutWorkSetTables(HVNSlutWorkSet* set, HVNMemMgr* mem);
// True when a dither data manager has areas and each has its threshold and
// offset data.
bool HVNDthAreasComplete(const HVNESCP2DthDataMgr* dth);

// Duty check of the printer-side and RH builders: when either intent's
// multi-duty block is not valid, the option record's duty-factor block must
// be, else `formCode` (malformed) or `rangeCode` (out of range) is recorded
// and the check fails. `*multiDuty` tells whether the multi-duty factors
// apply.
bool HVNCheckTableDuty(const HVNColorCvtParam* param, const _HVN_OPTION_INFO* option,
                       const HVNClrMgr* clr, const char* dutyId, std::int32_t formCode,
                       std::int32_t rangeCode, bool* multiDuty);

// Builds the block for the instance's print mode; null on any failure
// (7151 / 7152 recorded when the duty-factor block is malformed / out of
// range while the multi-duty blocks are not valid).
HVNSlutBlock* HVNCreateESCP3Data(const HVNResReadController* reader, const HVNHtController* ht,
                                 const _HVN_HALFTONE_INFO* halftone,
                                 const _HVN_OPTION_INFO* option, const HVNColorCvtParam* param,
                                 const _HVN_CALLBACK_FUNC* callbacks, const HVNClrMgr* clr,
                                 HVNMemMgr* mem, const char* dutyId);
// 7101 when any argument is missing, else the block's bytes and size and 0.
std::int32_t HVNGetSlut(const HVNSlutBlock* block, BYTE** data, DWORD* size);

// The whole block at `cursor`, or only its size when `cursor` is null; 0 on
// failure. `ht` may be null only when the caller has checked its answers.
DWORD CreateSlutResource(BYTE* cursor, const HVNSlutWorkSet* set,
                         const HVNResReadController* reader, LONG gridNum, const HVNClrMgr* clr,
                         LONG inkSet, LONG dotMode, LONG lutType, HVNStrncmpFunc compare);

// Record writers. `cursor` points at the main cursor, whose value is null in
// the counting pass; each answers the bytes of its records (head and body)
// and advances the main cursor by as much; 0 is a failure.
// `inks` is the number of output colours, `lutInks` the LUT colour count of
// the slice's record (its cell stride).
DWORD HVNGetSlutLut(BYTE** cursor, const HVNESCP2LutSlc* slice, LONG gridNum, LONG inks,
                    LONG lutInks, LONG inkSet, LONG lutType, LONG intent);
DWORD HVNGetSlutGrid(BYTE** cursor, const HVNESCP2LutSlc* slice, LONG gridNum, LONG lutType);
DWORD HVNGetSlutSmlFmt2(BYTE** cursor, const HVNESCP2SmlDataMgr* sml,
                        const HVNResReadController* reader, const HVNClrMgr* clr, LONG inkSet,
                        LONG dotMode, LONG lutType, HVNStrncmpFunc compare);
DWORD HVNGetSlutDither(BYTE** cursor, const HVNESCP2DthDataMgr* dth, const HVNClrMgr* clr);
DWORD HVNGetSlutDitherOffset(BYTE** cursor, const HVNESCP2DthDataMgr* dth, const HVNClrMgr* clr);

// Little-endian byte writers: each writes at *cursor and advances it when
// there is a cursor, and answers its byte count either way.
DWORD HVNWriteLe4Byte(BYTE** cursor, DWORD value);
DWORD HVNWriteLe2Byte(BYTE** cursor, DWORD value);
DWORD HVNWrite1Byte(BYTE** cursor, DWORD value);
DWORD HVNWrite0(BYTE** cursor, DWORD count);
void HVNWriteLe2ByteCore(BYTE* at, DWORD value);
// The 8-byte record head {id, body size} at `at` when it is set; 8.
DWORD HVNWriteSlutHeader(BYTE* at, DWORD id, DWORD size);
// Zero bytes that bring n to a multiple of 4 / of 2.
constexpr DWORD HVNGetBurySizeAlign4(DWORD n) { return (0u - n) & 3u; }
constexpr DWORD HVNGetBurySizeAlign2(DWORD n) { return n & 1u; }

// Ids of a colour code in the three id tables; -1 when the code has no row.
// `area` is 0..2.
std::int32_t HVNGetSlutSmlId(std::int32_t colorCode);
std::int32_t HVNGetSlutDthIndexId(std::int32_t colorCode, std::int32_t area);
std::int32_t HVNGetSlutDthOffId(std::int32_t colorCode);
