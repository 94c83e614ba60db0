// The driver's external interface: the functions a host print filter calls,
// the records it hands over and the codes it gets back.
//
// A host drives one job at a time, from one thread: qrcgInitialize,
// qrcgSetResource, any number of option queries and settings, qrcgStartJob,
// then per page qrcgStartPage, qrcgRasterOut once per line and qrcgEndPage,
// last qrcgEndJob and qrcgRelease.
#pragma once

#include "core/qr_export.h"

#include <cstdint>

using QRN_UINT8 = std::uint8_t;
using QRN_UINT16 = std::uint16_t;
using QRN_UINT32 = std::uint32_t;
using QRN_INT8 = std::int8_t;
using QRN_INT16 = std::int16_t;
using QRN_INT32 = std::int32_t;
using QRN_FLOAT = float;
using QRN_BOOL = std::int32_t;
using QRN_PVOID = void*;

enum QRN_ERR_CODE : QRN_INT32 {
    QRN_ERR_NONE = 0,
    QRN_ERR_ERROR = -1,
    QRN_ERR_OPR_FAIL = -1000,
    QRN_ERR_MEMORY_ALLOCATION = -1001,
    QRN_ERR_INVALID_CALL = -1012,
    QRN_ERR_LIB_INTIALIZED = -1050,
    QRN_ERR_INV_ARGUMENT = -1200,
    QRN_ERR_INV_FUNCPTR = -1300,
};

enum QRN_SEEK : QRN_INT32 {
    QRN_SEEK_SET = 0,
    QRN_SEEK_CUR = 1,
    QRN_SEEK_END = 2,
};

enum QRN_PAGEATTRIB : QRN_INT32 {
    QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH = 0,
    QRN_PAGEATTRIB_PRINTABLEAREA_HEIGHT = 1,
    QRN_PAGEATTRIB_FLIP_VERTICAL = 2,
    QRN_PAGEATTRIB_FLIP_HORIZONTAL = 3,
};

// Local time as the host's clock callback fills it.
typedef struct _tagQRN_LOCAL_TIME_ {
    QRN_UINT16 year;
    QRN_UINT8 mon;
    QRN_UINT8 day;
    QRN_UINT8 hour;
    QRN_UINT8 min;
    QRN_UINT8 sec;
} QRN_LOCAL_TIME;

// The host's callbacks. The four resource callbacks must be present but are
// not called: the library reads the resource file itself.
typedef struct _tagQRN_RES_FUNC_ {
    QRN_INT32 size;
    void* (*memAlloc)(QRN_UINT32 size);
    void (*memFree)(void* ptr);
    QRN_INT32 (*getLocalTime)(QRN_LOCAL_TIME* time);
    QRN_INT32 (*resOpen)(const char* name);
    QRN_INT32 (*resRead)(QRN_INT32 handle, void* buffer, QRN_INT32 count);
    QRN_INT32 (*resSeek)(QRN_INT32 handle, QRN_INT32 offset, QRN_SEEK origin);
    QRN_INT32 (*resClose)(QRN_INT32 handle);
} QRN_RES_FUNC;

// The host's print stream: takes up to `size` bytes and answers how many it
// took, or a negative number on failure.
typedef QRN_INT32 (*QRN_PrintStream)(const QRN_UINT8* data, QRN_INT32 size);

QR_API QRN_ERR_CODE qrcgInitialize(const char* modelName, const QRN_RES_FUNC* resFuncPtrs);
QR_API QRN_ERR_CODE qrcgRelease(void);
QR_API void qrcgGetVersion(QRN_INT32* major, QRN_INT32* minor);
QR_API QRN_ERR_CODE qrcgSetResource(QRN_INT32 resID, const char* resPath);
QR_API QRN_ERR_CODE qrcgGetOptionList(QRN_INT32* optionCount, const char** optionList);
QR_API QRN_ERR_CODE qrcgGetChoiceList(const char* option, QRN_INT32* choiceCount,
                                      const char** choiceList);
QR_API QRN_ERR_CODE qrcgSetPrintOption(const char* option, const char* choice);
QR_API QRN_ERR_CODE qrcgGetPageAttribute(QRN_INT32 id, QRN_INT32* value);
QR_API QRN_ERR_CODE qrcgStartJob(QRN_PrintStream printStream, const char* jobName);
QR_API QRN_ERR_CODE qrcgStartPage(void);
QR_API QRN_ERR_CODE qrcgRasterOut(const QRN_UINT8* data, QRN_INT32 dataSize, QRN_INT32 pixelCount);
QR_API QRN_ERR_CODE qrcgEndPage(QRN_BOOL bAbort);
QR_API QRN_ERR_CODE qrcgEndJob(void);
