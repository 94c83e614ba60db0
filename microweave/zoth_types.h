// Interface of the microweave engine: its entry points, the records they
// take and the platform callback table the caller hands over. Shared by the
// engine and by the print-job core, which reaches the entry points through
// its function table.
//
// Records are in-memory structures of this process (pointers are native);
// the engine reads them field by field.
#pragma once

#include <cstdint>

#include "core/qr_export.h"

// Engine instance: opaque to the caller. The engine keeps its path selector
// in the first byte (0 microweave core, 1 simple transform).
struct ZOTH_INSTANCE_DEF;

// What the caller identifies the job by (input of ZOTH_StartJob).
struct ZOTHS_IDENTIFIER {
    // Print-mode id, first form: only the low byte is taken.
    std::uint32_t print_mode_id;
    // Paper source 0..4: 1 sheet, 3 roll paper as the core sends them.
    std::uint32_t paper_source;
    // Version 0.x or 1.0 to 1.6; from 1.4 on print_mode_id_ex is taken whole
    // in place of the low byte of print_mode_id.
    std::uint16_t version_major;
    std::uint16_t version_minor;
    std::uint32_t print_mode_id_ex;
};

// Page data layout (input of ZOTH_StartJob).
struct ZOTHS_PRINTDATA_INFO {
    std::int32_t bytes_per_line;  // of one plane, at least 1
    std::int32_t page_length;     // in rasters, at least 1
    std::int16_t planes;          // 1..32; in a layered-halftone print mode of
                                  // G halftone groups G x the page's planes
                                  // (see ZOTHS_RASTERDATA)
};

// Option flags of ZOTHS_OPTION.
enum : std::uint32_t {
    // Send the top-position command right after the page's initialising
    // commands (paper source 2).
    ZOTH_OPTION_TOP_POSITION = 0x1,
    // Head-height override at job start.
    ZOTH_OPTION_HEAD_HEIGHT = 0x2,
    // Must be clear.
    ZOTH_OPTION_RESERVED = 0x4,
    // Build a simple transform instance instead of a microweave core one.
    ZOTH_OPTION_TRANSFORM = 0x8,
    // Set by the core in every job; it asks values 6, 7 and 8 only with it.
    ZOTH_OPTION_VALUE_QUERY = 0x10,
};

// Job options (input of ZOTH_StartJob).
struct ZOTHS_OPTION {
    std::int16_t value;         // job value, -128..127
    signed char* pixel_shift;   // 32 shifts, one per plane, each -16..16
    std::uint32_t flags;        // ZOTH_OPTION_ bits
};

// Margin pair the engine computes at the job start (output of
// ZOTH_StartJob).
struct ZOTHS_VALUE {
    std::int16_t value1;
    std::int16_t value2;
};

// One or two consecutive rasters (input of ZOTH_DrawData).
struct ZOTHS_RASTERDATA {
    // One pointer per raster (raster_count of them; for a count of 2 the two
    // may point at the same line or at two different ones). Each points at
    // the raster's first plane; plane p lies p x bytes_per_line bytes after it.
    // A layered-halftone print mode prints each layer of a nozzle line from
    // its own halftone of the plane: the raster then carries G groups of the
    // page's P planes, group g's plane p as plane g x P + p, and the page's
    // colour codes repeat the first group's for every group.
    unsigned char** planes;
    std::uint32_t bytes_per_line;  // of one plane, also the stride between planes
    std::int16_t raster_count;     // 1 or 2
    std::int32_t first_raster;     // page raster number of the first raster
};

// The print mode's used heads (answer of ZOTH_GetValue 8).
struct ZOTHS_USE_HEAD {
    std::int32_t count;
    signed char* use;  // count flags, one per head
};

// Value ids of ZOTH_GetValue and ZOTH_SetValue that the core uses.
enum : int {
    ZOTH_VALUE_PAGE_LENGTH = 1,        // set: page length in rasters
    ZOTH_VALUE_MINIMUM_LENGTH = 6,     // get: int
    ZOTH_VALUE_SWITCHING_POSITION = 7, // get: ZOTHS_SWITCHING_POSITION
    ZOTH_VALUE_USE_HEAD = 8,           // get: ZOTHS_USE_HEAD*
};

// Answer of ZOTH_GetValue 7: halftone-mask switching positions.
struct ZOTHS_SWITCHING_POSITION {
    std::int32_t count;
    std::int32_t* positions;
};

// Platform callbacks of the engine: nineteen slots, read by the engine at
// 0 to 14 and 18 (slot 14, the resource getter that also tells the length,
// extends the table beyond the original fourteen; a table may leave it
// null). The engine calls nothing of the platform except through these
// slots.

// Allocate: a zero-filled block of `size` bytes, or null.
using QRF_AllocFunc = void* (*)(int size);
using QRF_ReallocFunc = void* (*)(void* block, unsigned int size);
// Free: releases a block from allocate; answers nonzero.
using QRF_FreeFunc = int (*)(void* block);
using QRF_CopyFunc = void* (*)(void* dst, void* src, int n);
using QRF_MoveFunc = void* (*)(void* dst, void* src, unsigned int n);
using QRF_SetFunc = void* (*)(void* block, int value, unsigned int n);
// Number of zero bytes at the start (or end) of the n bytes; n when all are 0.
using QRF_SearchFunc = int (*)(void* block, int n);
// Send: writes the bytes to the printer stream; a result whose low byte is
// 0 is a failure. final is 1 after the command that ends a pass and after
// the six-byte ESC ( d command.
using QRF_SendFunc = int (*)(void* context, char* bytes, unsigned int length, int final);
// The expanded type-4000 resource with that id, or null.
using QRF_GetResourceFunc = void* (*)(void* context, int id);
using QRF_FreeResourceFunc = void (*)(void* context, void* block);
// Get resource with its length: as get resource, and *length receives the
// size in bytes of the block handed out. The engine reads resources only
// through this slot, so that it never reads past their end.
using QRF_GetResourceSizedFunc = void* (*)(void* context, int id, unsigned int* length);
using QRF_DebugLogFunc = void (*)(signed char* format, ...);

struct QRF_COMMON {
    QRF_AllocFunc lpAlloc;                // 0
    QRF_ReallocFunc lpRealloc;            // 1
    QRF_FreeFunc lpFree;                  // 2
    QRF_CopyFunc lpCopy;                  // 3
    QRF_MoveFunc lpMove;                  // 4
    QRF_SetFunc lpSet;                    // 5
    QRF_SearchFunc lpMemSearch;           // 6 leading zero bytes
    QRF_SearchFunc lpMemRSearch;          // 7 trailing zero bytes
    QRF_SendFunc lpSendData;              // 8
    void* lpSendContext;                  // 9
    QRF_GetResourceFunc lpGetResource;    // 10
    void* lpResourceContext;              // 11
    QRF_FreeResourceFunc lpFreeResource;  // 12
    QRF_DebugLogFunc lpDebugLog;          // 13
    QRF_GetResourceSizedFunc lpGetResourceSized;  // 14 get resource with its length
    void* lpReserved[3];                  // 15-17, not read by the engines
    void* lpSecondContext;                // 18
};

// Entry points. All answer 0 for success or a positive engine code, except
// ZOTH_EndJob and ZOTH_AbortJob, which answer nothing.
QR_API int ZOTH_StartJob(ZOTH_INSTANCE_DEF** instance, ZOTHS_IDENTIFIER* identifier,
                         ZOTHS_PRINTDATA_INFO* data, ZOTHS_OPTION* option, ZOTHS_VALUE* value,
                         QRF_COMMON* common);
QR_API void ZOTH_EndJob(ZOTH_INSTANCE_DEF* instance);
QR_API int ZOTH_StartPage(ZOTH_INSTANCE_DEF* instance, int left_offset, signed char* colors);
QR_API int ZOTH_EndPage(ZOTH_INSTANCE_DEF* instance);
QR_API int ZOTH_DrawData(ZOTH_INSTANCE_DEF* instance, ZOTHS_RASTERDATA* raster);
QR_API void ZOTH_AbortJob(ZOTH_INSTANCE_DEF* instance);
QR_API int ZOTH_GetValue(ZOTH_INSTANCE_DEF* instance, int id, void* out);
QR_API int ZOTH_SetValue(ZOTH_INSTANCE_DEF* instance, int id, void* in);
QR_API int ZOTH_DecompressResource(unsigned char* src, unsigned int length, unsigned char* dst,
                                   unsigned int dst_length, unsigned char* work,
                                   QRF_COMMON* common);
QR_API int ZOTH_GetResourceDataSize(unsigned char* src, unsigned int length, unsigned int* size);

// Entry point types, as a function table holds them.
using PFN_ZOTH_StartJob = decltype(&ZOTH_StartJob);
using PFN_ZOTH_EndJob = decltype(&ZOTH_EndJob);
using PFN_ZOTH_StartPage = decltype(&ZOTH_StartPage);
using PFN_ZOTH_EndPage = decltype(&ZOTH_EndPage);
using PFN_ZOTH_DrawData = decltype(&ZOTH_DrawData);
using PFN_ZOTH_AbortJob = decltype(&ZOTH_AbortJob);
using PFN_ZOTH_GetValue = decltype(&ZOTH_GetValue);
using PFN_ZOTH_SetValue = decltype(&ZOTH_SetValue);
using PFN_ZOTH_DecompressResource = decltype(&ZOTH_DecompressResource);
using PFN_ZOTH_GetResourceDataSize = decltype(&ZOTH_GetResourceDataSize);
