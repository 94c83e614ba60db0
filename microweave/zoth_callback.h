// Stand-alone default callbacks of the microweave engine. Nothing installs
// them: they document the contract of each slot of the platform table and
// serve tools that drive the engine without a print-job core. They live in
// their own namespace so that they never clash with the print-job core's
// functions of the same names.
#pragma once

#include <cstdint>

namespace zoth_callback {

// Zero-filled allocation (the engine relies on zero-filled blocks); null
// for a size of 0 or below, or when memory is exhausted.
void* QRF_malloc(int size);
void* QRF_realloc(void* block, unsigned int size);
int QRF_free(void* block);  // 1
void* QRF_memcpy(void* dst, void* src, int n);
void* QRF_memmove(void* dst, void* src, unsigned int n);
// Fills with the low byte of value.
void* QRF_memset(void* block, int value, unsigned int n);
// Zero bytes at the start (end) of the n bytes at p; n when all are zero.
// Single bytes up to a 4-byte boundary of the address, then whole 32-bit
// words, then the remaining bytes.
int QRF_memsearch(void* p, int n);
int QRF_memrsearch(void* p, int n);
// Accepts everything: 1.
int QRF_SendData(void* context, char* bytes, unsigned int length, int flush);
// Answers its context.
void* QRF_GetResource(void* context, int id);
void QRF_FreeResource(void* context, void* block);
// 1 for 0 or 1, else 0.
int QRF_SendMWInfo(std::uint32_t value);
int QRF_GetMWParam();

}  // namespace zoth_callback
