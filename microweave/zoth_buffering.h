// Raster ring buffer of the microweave engine.
//
// Keeps the most recent N rasters of every colour plane in a ring of
// fixed-size slots and, when a raster is stored, already splits each line
// into the O copies that the overlapping passes print: it applies the
// sub-byte part of the page's left offset, thins the line to the pass's
// horizontal resolution (the repeat R) and distributes its pixels over the
// copies. For every stored line and copy it records where the data begins
// and how many blank bytes end the slot, so that the pass loop can skip
// blank rasters and send only the occupied part of each line.
//
// Figures (taken at construction):
//   L  bytes per line of one plane;  planes 1..32;  b plane groups (1, or
//      one per halftone index of a layered-halftone mode; planes x b <= 32)
//   N  rasters the ring holds;  D horizontal dot count;  B bits per pixel
//   (1 or 2);  O overlap count;  V repeat divisor;  R = D / V
//   A = B x B x R  alignment unit, in source bytes
//   S = floor((L + R - 2 + A) / R) + 2  slot size in bytes
// Each plane's ring holds O copies of N slots: slot k of copy j starts at
// j x S x N + k x S. A stored line occupies at most S - 1 bytes of its slot,
// so the last byte of every slot stays zero; a caller that pads an odd byte
// count to even must pad in its own zero-filled work line, never by reading
// past the width RBM_CalcRasterGraphicsWidth gives (that byte may belong to
// the next slot or lie past the ring).
//
// Reading a nozzle's line: the pass loop asks with group = the nozzle's
// halftone index and copy = the pass's first info code - 1.
#pragma once

#include <cstdint>

#include "microweave/zoth_common.h"

struct RSC_Reader;
struct RSC_RBMData;

enum : int {
  RBM_ERR_MEMORY = 401,        // buffer record
  RBM_ERR_RING_MEMORY = 402,   // a plane's ring (or the ring pointer array)
  RBM_ERR_FLAGS_MEMORY = 403,  // has-data bits
  RBM_ERR_EXTENT_MEMORY = 404, // a plane's extent array (or its pointer array)
  RBM_ERR_TABLE_MEMORY = 405,  // distribution tables
  RBM_ERR_UNSUPPORTED = 406,   // (R, O) pair not supported; also bits per
                               // pixel other than 1 or 2, a zero repeat
                               // divisor or figures out of range
};

// The part of the buffer that the masking kernels read, kept together.
struct RBM_MaskParams {
  std::int32_t leftOffset;      // whole-unit part of the page's left offset, dots
  std::int32_t alignment;       // A
  std::uint16_t repeat;         // R
  std::int32_t outputOffset;    // where a line's first byte lands in its slot
  std::int32_t firstPhase;      // phase of a line's first byte in its group of R
  std::int32_t subByte;         // 1 when the left offset has a sub-byte remainder
  std::int32_t tableSize;       // R x O x 512 bytes
  std::uint16_t* tables;        // R x O tables of 256 entries: copy j, phase t at j x R + t
};

// A masking kernel: thins, shifts and distributes `length` source bytes into
// the O copies at dst, dst + stride, ...
using RBM_MaskKernel = void (*)(const std::uint8_t* src, std::int32_t length, std::int32_t stride,
                                const RBM_MaskParams* params, std::uint8_t* dst);

struct RBM_RasterBuffer {
  const ZOTH_CALLBACKS* callbacks;
  std::int32_t lineLength;   // L
  std::int16_t planes;
  std::uint8_t groups;       // b
  std::uint8_t layeredLines; // 1: one line pointer per plane
  std::int32_t** firstData;  // per plane x group: O x N first non-blank byte offsets
  std::int32_t** trailing;   // per plane x group: O x N trailing blank counts
  std::int32_t ringRasters;  // N
  std::int32_t leftByteOffset;
  std::uint8_t hasDataBytes; // H per raster
  std::int32_t hasDataSize;  // N x H
  std::uint8_t* hasData;     // N x H bytes
  std::uint8_t pageSetting[3];
  std::int32_t pageSettingWord;
  std::int32_t slotSize;     // S
  std::uint8_t** rings;      // per plane x group: O x N x S bytes
  std::int32_t copyStride;   // S x N
  RBM_MaskParams mask;
  const RSC_RBMData* resource;
  RBM_MaskKernel kernel;
  std::int16_t overlap;      // O
  std::int16_t bitsPerPixel; // B
};

// Builds the buffer for L-byte lines of `planes` planes in `groups` groups,
// a ring of N rasters, from the reader's RBM block; *slotSize receives S.
// 401..406; nothing is left allocated on failure.
int RBM_Constructor(RBM_RasterBuffer** out, std::int32_t lineLength, std::int16_t planes,
                    std::uint8_t groups, std::int32_t ringRasters, RSC_Reader* reader,
                    std::int32_t* slotSize, const ZOTH_CALLBACKS* callbacks);
void RBM_Destructor(RBM_RasterBuffer* buffer);

// Splits the left offset (dots, >= 0) into whole units of 8 x A / B dots and
// the rest, builds the distribution tables and clears every ring; *remainder
// receives the dots inside a byte. 406 for a negative left offset.
int RBM_StartPage(RBM_RasterBuffer* buffer, std::int32_t leftOffset, std::uint8_t setting1,
                  std::uint8_t setting2, std::uint8_t setting3, std::int32_t settingWord,
                  std::int32_t* remainder);

// Stores raster n of every plane of every group: lines[index] is the first
// line (group 0, plane 0) and each further line lies planeStep bytes after
// the previous one, group after group (layered line mode:
// lines[index x b x planes + i], one pointer per line). Null and
// all-zero lines are blank. *hasData = 1 when any plane holds data.
int RBM_SetRasterdata(RBM_RasterBuffer* buffer, std::int32_t raster, std::int32_t planeStep,
                      const std::uint8_t* const* lines, std::int32_t index, std::int32_t unused,
                      std::uint8_t* hasData);
// Marks every plane of the raster blank (negative rasters change nothing).
void RBM_SetBlankRasterdata(RBM_RasterBuffer* buffer, std::int32_t raster);
int RBM_SetOn_Rasterdata_forLayeredHT(RBM_RasterBuffer* buffer);

// The copy's slot of the raster when the plane holds data there: 1 and the
// address; else 0 and null.
int RBM_GetRasterdata(const RBM_RasterBuffer* buffer, std::int32_t raster, int plane, int group,
                      int copy, std::uint8_t** address);
// 0 without storing when out of range or blank; else the copy's first-data
// offset and trailing blanks, and 1 when the first offset is below S.
int RBM_GetSpacesize(const RBM_RasterBuffer* buffer, std::int32_t raster, int plane, int group,
                     int copy, std::int32_t* first, std::int32_t* trailing);
// A x floor(a x R / A): the aligned start of data byte a, in source bytes.
std::int32_t RBM_CalcRasterTop(const RBM_RasterBuffer* buffer, std::int32_t a);
// Start byte t / R in the slot and width S + sub-byte flag - t / R - e,
// kept inside the slot.
int RBM_CalcRasterGraphicsWidth(const RBM_RasterBuffer* buffer, std::int32_t top,
                                std::int32_t trailing, std::int32_t* start, std::int32_t* width);
std::int32_t RBM_GetLeftOffset(const RBM_RasterBuffer* buffer);
std::uint16_t RBM_GetRepeatNum(const RBM_RasterBuffer* buffer);
// Bits by which a sub-byte remainder of r dots shifts copy j of the O
// copies (repeat R, B bits per dot) to the right: the dots between the
// copy's first source dot g (g + r = j mod O) and its first column,
// (g + r - j) / R, times B; 0 for r = 0. The pass masks turn the copy's
// work pattern by the same amount.
int RBM_CopyShiftBits(int overlap, int repeat, int bits, int r, int copy);

// This buffer keeps no raster index for searches: they find nothing (-1),
// and no blank run is counted (0). The pass loop then never re-plans blank
// areas and never switches between colour and monochrome printing.
std::int32_t RBM_SearchNextRaster(const RBM_RasterBuffer* buffer, std::int32_t start,
                                  std::int32_t count);
std::int32_t RBM_SearchNextColorRaster(const RBM_RasterBuffer* buffer, std::int32_t start,
                                       std::int32_t count);
std::int32_t RBM_SearchNextMonoRaster(const RBM_RasterBuffer* buffer, std::int32_t start,
                                      std::int32_t count);
std::int32_t RBM_CountBlankRaster(const RBM_RasterBuffer* buffer, std::int32_t start,
                                  std::int32_t count, std::int32_t current);

// The masking kernels, one per supported (R, O) pair.
void RBM_Masking_RasterData_repeat1(const std::uint8_t*, std::int32_t, std::int32_t,
                                    const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat1_ol2(const std::uint8_t*, std::int32_t, std::int32_t,
                                        const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat1_ol4(const std::uint8_t*, std::int32_t, std::int32_t,
                                        const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat2(const std::uint8_t*, std::int32_t, std::int32_t,
                                    const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat2_ol4(const std::uint8_t*, std::int32_t, std::int32_t,
                                        const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat2_ol8(const std::uint8_t*, std::int32_t, std::int32_t,
                                        const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat4(const std::uint8_t*, std::int32_t, std::int32_t,
                                    const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat8(const std::uint8_t*, std::int32_t, std::int32_t,
                                    const RBM_MaskParams*, std::uint8_t*);
void RBM_Masking_RasterData_repeat16(const std::uint8_t*, std::int32_t, std::int32_t,
                                     const RBM_MaskParams*, std::uint8_t*);
