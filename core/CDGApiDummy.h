// Entry points of the calibration-data generator. In this build the
// generator is a stub: every entry answers 0 and does nothing; it writes no
// instance, data or size.
#pragma once

#include <cstddef>

#include "core/win_def.h"

using CDG_HANDLE = void*;

// Platform services of the generator, in this order.
struct _CDG_CALLBACK_FUNC {
    void* (*lpCalloc)(unsigned int n, unsigned int size);
    void (*lpFree)(void* p);
    void* (*lpMemcpy)(void* dst, const void* src, std::size_t n);
    void* (*lpMemset)(void* p, int c, std::size_t n);
    int (*lpMemcmp)(const void* a, const void* b, std::size_t n);
    char* (*lpStrcpy)(char* dst, const char* src);
    int (*lpStrcmp)(const char* a, const char* b);
    int (*lpStrncmp)(const char* a, const char* b, std::size_t n);
    std::size_t (*lpStrlen)(const char* s);
    int (*lpAtoi)(const char* s);
    void* (*lpGetResource)(void* user, unsigned int* size, int id, int kind);
    void* lpReserved;
    void (*lpFreeResource)(void* user, void* block);
    void* lpUserData;
};

// The print mode the data is generated for: printer format, mode id, colour
// correction, halftone parameter, halftone type, printer resolution x and
// y, bits per colour, microweave mode word.
struct _CDG_PRINT_MODE_INFO {
    INT nWord[9];
};

// Request types.
enum : INT {
    CDG_REQ_RASTER_CALIB = 1,
    CDG_REQ_RASTER_SLUT = 2,
    CDG_REQ_IMS_CALIB = 3,
    CDG_REQ_IMS_SLUT = 4,
};

struct _CDG_REQ_RASTER_CALIB {
    _CDG_PRINT_MODE_INFO Info;
    INT nOne;        // 1
    INT nHalfResY;   // printer y resolution / 2
    BYTE* lpData;
    INT nSize;
};

struct _CDG_REQ_SLUT {
    _CDG_PRINT_MODE_INFO Info;
};

struct _CDG_REQ_IMS_CALIB {
    _CDG_PRINT_MODE_INFO Info;
    INT nCount;      // heads, at most 8
    BYTE* lpUse;     // nCount flags
    BYTE* lpData;
    INT nSize;
};

int CDG_CreateInstance(CDG_HANDLE* instance, _CDG_CALLBACK_FUNC* callback);
void CDG_DeleteInstance(CDG_HANDLE instance);
int CDG_GenerateData(CDG_HANDLE instance, int mode, int type, void* request);
int CDG_GetData(CDG_HANDLE instance, void** data, int* size);
void CDG_ReleaseData(CDG_HANDLE instance);
int CDG_Option(CDG_HANDLE instance, int a, int b, const void* in, void* out);
