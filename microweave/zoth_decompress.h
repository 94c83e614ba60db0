// Compressed model resources of the microweave engine. A resource whose
// method byte is 1 carries, after a 9-byte header, the shared LZ77 and
// adaptive Huffman stream (engine/HVN8slh2r.h); the expanded form is the same
// header with the method byte 0, followed by the expanded bytes, which must
// begin AB B0 A0.
//
// Header: bytes 0-3 copied unchanged; byte 4 the method; bytes 5, 6, 7, 8
// bits 16-23, 0-7, 24-31 and 8-15 of the expanded size (the bytes after the
// header).
#pragma once

#include <cstdint>

#include "core/qr_export.h"
#include "microweave/zoth_common.h"

inline constexpr int ZOTH_DECOMP_BAD_ARGUMENT = 501;   // null resource, output or callbacks
inline constexpr int ZOTH_DECOMP_SIZE_TOO_SMALL = 503; // expanded size below 3
inline constexpr int ZOTH_DECOMP_NO_ROOM = 504;        // output below 9 + expanded size
inline constexpr int ZOTH_DECOMP_NOT_COMPRESSED = 505; // method byte not 1
inline constexpr int ZOTH_DECOMP_SIZE_MISMATCH = 506;  // produced count differs
inline constexpr int ZOTH_DECOMP_BAD_SIGNATURE = 507;  // expanded data not AB B0 A0 ...
inline constexpr int ZOTH_DECOMP_WORK_GIVEN = 509;     // work pointer not null
inline constexpr int ZOTH_DECOMP_END_SYMBOL = 511;     // end marker before the size
inline constexpr int ZOTH_DECOMP_OVERFLOW = 512;       // output would overflow
inline constexpr int ZOTH_DECOMP_NOTHING = 513;        // nothing decoded
inline constexpr int ZOTH_DECOMP_NO_MEMORY = 520;      // no work record
inline constexpr int ZOTH_DECOMP_TOO_SHORT = 521;      // resource of 9 bytes or less
inline constexpr int ZOTH_DECOMP_SIZE_NULL = 531;      // null resource (size query)
inline constexpr int ZOTH_DECOMP_SIZE_METHOD = 532;    // method byte not 1 (size query)

inline constexpr unsigned int ZOTH_DECOMP_HEADER_SIZE = 9;

// Length of an expanded resource (method byte 0) as its own header states
// it: the 9 header bytes plus the size in bytes 5 to 8. False when the
// header does not describe an expanded block: method byte not 0, a size
// below 3 or expanded bytes that do not begin AB B0 A0. Reads the header
// and, once the size covers them, the three signature bytes.
bool ZothExpandedLength(const unsigned char* block, std::uint64_t* length);

// Expanded size of a compressed resource, header included, in *size. 531
// for a null resource or a null *size (nowhere to answer), 521 for 9 bytes
// or fewer, 532 when the method byte is not 1, and 504 when the size with
// the header does not fit 32 bits: it would wrap to fewer than the header's
// 9 bytes, and a caller would allocate that and hand on a block too short
// for the header the engine reads its length from.
QR_API int ZOTH_GetResourceDataSize(unsigned char* src, unsigned int length, unsigned int* size);

// Expands the resource into dst (dst_length bytes). `work` must be null: the
// work record is taken from the allocate slot of `common` and given back
// through its free slot before returning.
QR_API int ZOTH_DecompressResource(unsigned char* src, unsigned int length, unsigned char* dst,
                                   unsigned int dst_length, unsigned char* work,
                                   QRF_COMMON* common);
