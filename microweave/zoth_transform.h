// Simple transform path of the microweave engine: prints without microweave.
//
// The halftoned rasters of each plane are collected into bands of a fixed
// number of lines (the transform resource's line count) and every band goes
// out as one ESC/P2 raster block per plane that has dots in it:
//   ESC ( v  relative feed to the band's first raster (first plane only)
//   ESC ( $  horizontal position of the block's first byte, in dots
//   ESC i    9- or 14-byte header (transform form, count byte 0), raw or
//            run-length coded as the prediction decides
//   the band's lines, then CR.
//
// Horizontal placement: the page's left offset is split into a whole number
// of alignment units (leftBase, in dots) and a remainder that is applied by
// shifting every stored line right by leftBytes bytes and leftBits bits. An
// alignment unit is unitBytes = bitLength x bitLength bytes, which hold
// unitDots = unitBytes x 8 / bitLength dots. A band line is
// stride = bytesPerLine + unitBytes + 1 bytes: room for the shift and the
// carry byte, so every stored line ends in at least one zero byte.
//
// Transform resource (type 4000, id 768, little-endian):
//   0  2  version (1)
//   2  3  kept, not read
//   5  4  lines per band (1..32767)
//   9  1  run-length threshold of the writer (signed; 0 = raw only)
//   10 2  ink count n
//   12 n  halftone ink codes (the codes the page's planes are given in)
//   12+n n ESC/P colour code of each halftone ink code
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"
#include "microweave/zoth_core.h"
#include "microweave/zoth_resource.h"

struct QRC_Writer;
struct MLE_INSTANCE;

enum : int {
  STM_ERR_MEMORY = 601,         // instance allocation
  STM_ERR_NULL_JOB = 602,       // null job ids, sizes or pixel-shift pointer
  STM_ERR_JOB = 603,            // bad sizes, planes, option value, pixel shift, paper source
  STM_ERR_COLOR_MEMORY = 604,
  STM_ERR_EDGE_MEMORY = 605,
  STM_ERR_MASK_MEMORY = 606,
  STM_ERR_PAGE_ARGS = 609,      // no bit length, null colour codes, negative left offset
  STM_ERR_BIT_LENGTH = 610,
  STM_ERR_INK = 611,            // more planes than inks, or a colour not in the resource
  STM_ERR_NULL_RASTER = 615,
  STM_ERR_RASTER = 616,         // bad raster record, or a raster before the current one
  STM_ERR_MARGIN = 617,
  STM_ERR_STATE_DRAW = 618,
  STM_ERR_STATE_START = 621,
  STM_ERR_STATE_END = 623,
  STM_ERR_BAND_MEMORY = 625,
  STM_ERR_NO_USE_HEAD = 630,
  STM_ERR_NEEDS_QUERY = 631,    // the query needs option flag bit 4
  STM_ERR_LAYERS = 632,
  STM_ERR_LAYER_COUNTS = 633,
  STM_ERR_LAYER_POINTERS = 634,
  STM_ERR_LAYER_CODE = 635,
  STM_ERR_ESC_FORM = 636,
  STR_ERR_MEMORY = 701,
  STR_ERR_VERSION = 703,
  STR_ERR_MISSING = 704,        // absent, shorter than its fields, or no lines per band
  STR_ERR_NO_INK = 705,
};

inline constexpr int STR_RESOURCE_ID = 768;

struct STR_INK_INFO {
  std::int16_t inkCount;
  std::uint8_t* hvnCodes;
  std::uint8_t* escpCodes;
};

struct STR_DATA {
  std::int16_t version;
  std::uint8_t kept[3];
  std::uint32_t lineNum;
  std::int8_t rle;
  STR_INK_INFO inkInfo;
};

struct STR_RESOURCE {
  const ZOTH_CALLBACKS* callbacks;
  STR_DATA* data;
};

// Option words of the job as the instance keeps them.
struct STM_OPTION {
  std::int16_t value;
  const signed char* pixelShift;
  std::uint32_t flags;
};

struct STM_INSTANCE {
  std::uint8_t path;  // 1
  std::uint32_t modeId;
  std::uint32_t paperSource;
  std::int32_t bytesPerLine;
  std::int32_t pageLength;
  std::int16_t planes;
  STM_OPTION option;
  ZOTH_CALLBACKS callbacks;
  RSC_ICMData* icmData;
  std::int32_t firstVPos;
  std::int32_t state;
  std::int32_t leftBase;
  std::int32_t leftBytes;
  std::int32_t leftBits;
  std::int32_t unitBytes;
  std::int32_t unitDots;
  std::uint8_t* escpColors;
  std::int32_t bandVPos;
  std::int32_t stride;
  std::int32_t bandBytes;
  std::uint8_t** bands;
  std::uint8_t* nullRaster;
  std::int32_t** leftEdge;
  std::int32_t** rightMargin;
  std::int32_t rasterCount;
  std::uint32_t* lineMask;
  std::uint8_t bitLength;
  std::int32_t switchPos[2];
  std::uint32_t rasterUnit;
  std::uint8_t escForm;
  STR_RESOURCE* transformRsc;
  QRC_Writer* writer;
  RSC_Reader* reader;
  MLE_INSTANCE* logicEngine;
  // The identifiers the model resource reader keeps a pointer to.
  RSC_IDENTIFIER identifier;
};

// Answer of get 0 (banding figures at the start of the job).
struct STM_BRS_JOB {
  std::int32_t unused0;
  std::int32_t top;
  std::int32_t unused1;
  std::uint8_t upper;
  std::uint8_t lower;
  std::uint8_t autoLower;
};

// Request of get 100: ink codes of the layered-halftone layers.
struct STM_LAYERS_INKCODE {
  std::int32_t layers;          // 1..4
  std::int32_t inks;            // 1..32
  const std::uint8_t* input;    // inks codes
  std::int16_t total;           // layers x inks
  std::uint8_t* output;         // total codes
};

// Transform resource.
int STR_Constructor(STR_RESOURCE** out, const ZOTH_CALLBACKS* callbacks);
void STR_Destructor(STR_RESOURCE* rsc, const ZOTH_CALLBACKS* callbacks);
std::uint32_t STR_GetLineNum(const STR_RESOURCE* rsc);
std::int8_t STR_GetRle(const STR_RESOURCE* rsc);
STR_INK_INFO* STR_GetHVNInkInfo(STR_RESOURCE* rsc);
int STR_CheckHVNInkCodeExist(const STR_RESOURCE* rsc, std::uint8_t code);

// Instance. `value` receives the two margin figures (both 0).
int STM_Constructor(STM_INSTANCE** out, const RSC_IDENTIFIER* ids, const ZOTHS_PRINTDATA_INFO* sizes,
                    const ZOTHS_OPTION* option, ZOTHS_VALUE* value, const ZOTH_CALLBACKS* callbacks);
// Frees everything in states 1 and 4; nothing in a page.
void STM_Destructor(STM_INSTANCE* in);
// End of the job in any state: an open page is ended first, then the
// instance is released.
void STM_EndJob(STM_INSTANCE* in);
int STM_StartPage(STM_INSTANCE* in, std::int32_t leftOffset, const signed char* colors);
// Rasters as the engine's raster record holds them: one pointer per raster,
// the planes of a raster following one another at the record's bytes per
// line.
int STM_DrawRasterData(STM_INSTANCE* in, const ICM_RasterRecord* raster);
int STM_EndPage(STM_INSTANCE* in);
// Destroys the instance in states 1 and 2; nothing in states 3 and 4.
void STM_AbortJob(STM_INSTANCE* in);
int STM_WrapDrawRastergraphics(STM_INSTANCE* in, std::int32_t count);
int STM_DrawRastergraphics(STM_INSTANCE* in);

int STM_GetValue(STM_INSTANCE* in, int id, void* out);
int STM_SetValue(STM_INSTANCE* in, int id, const void* value);
int STM_GetValue_LAYERS_INKCODE(STM_INSTANCE* in, STM_LAYERS_INKCODE* request);
