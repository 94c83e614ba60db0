// The platform callback table that the print-job core hands to the microweave
// engine: nineteen slots, read by the engine at words 0 to 13 and 18. The
// engine calls nothing of the platform except through these slots.
#pragma once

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
// Send: a result whose low byte is 0 is a failure.
using QRF_SendFunc = int (*)(void* context, unsigned char* bytes, unsigned int length,
                             int flush);
using QRF_GetResourceFunc = void* (*)(void* context, int id);
using QRF_FreeResourceFunc = void (*)(void* context, void* block);
using QRF_DebugLogFunc = void (*)(signed char* format, ...);

struct QRF_COMMON {
  QRF_AllocFunc lpAlloc;                  // 0
  QRF_ReallocFunc lpRealloc;              // 1
  QRF_FreeFunc lpFree;                    // 2
  QRF_CopyFunc lpCopy;                    // 3
  QRF_MoveFunc lpMove;                    // 4
  QRF_SetFunc lpSet;                      // 5
  QRF_SearchFunc lpMemSearch;             // 6 leading zero bytes
  QRF_SearchFunc lpMemRSearch;            // 7 trailing zero bytes
  QRF_SendFunc lpSendData;                // 8
  void* lpSendContext;                    // 9
  QRF_GetResourceFunc lpGetResource;      // 10
  void* lpResourceContext;                // 11
  QRF_FreeResourceFunc lpFreeResource;    // 12
  QRF_DebugLogFunc lpDebugLog;            // 13
  void* lpReserved[4];                    // 14-17, not read by the engines
  void* lpSecondContext;                  // 18
};
