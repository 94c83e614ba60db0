// RHV2 objects: a strip of image lines (at most 8 in this system) coded
// losslessly by the RHV2 line codec (escp3/tarn2rhv2comp.h), as the data of
// an ESC/P3 image object.
//
// Object layout (multi-byte fields big-endian):
//   0  1   0xFF
//   1  1   0x00
//   2  1   bytes per pixel: 1, 4 or 3
//   3  1   1 for RGB (type 2), else 0
//   4  4   number of lines
//   8      RAT: one 32-bit length per line and plane, line by line
//   8 + 4 x planes x lines: the planes' data, in RAT order, without gaps
// A plane is a coded bit stream or 0x7F followed by its samples (raw). The
// width and the pixel type are not recorded: the reader is told them.
//
// Pixel types: 0 gray (1 byte, 1 plane), 1 four bytes per pixel (4 planes),
// 2 RGB (3 planes). Lines narrower than 3 pixels are coded as 3-pixel lines
// padded with zero samples.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kRhv2Compress = 0;
inline constexpr std::uint32_t kRhv2Decompress = 1;

// Bytes per pixel of a type: 1, 4, 3 for types 0, 1, 2; 0 otherwise.
std::uint32_t Rhv2GetColorSize(std::uint32_t type);
// Size of the RAT: bytes per pixel x lines x 4 (0 when it does not fit in
// 32 bits).
std::uint32_t Rhv2GetRATSize(std::uint32_t type, std::uint32_t lines);
// Mode 0: the object buffer a compression needs, RAT + per-plane bound x
// planes x lines + 8, the bound being (13 x width + 27) / 8 for widths above
// 2 and 8 otherwise. Mode 1: the image buffer of a decompression, lines x
// stride. Any other mode, or a size that does not fit in 32 bits: 0.
std::uint32_t Rhv2GetRhv2BufSize(std::uint32_t mode, std::uint32_t type, std::uint32_t width,
                                 std::uint32_t lines, std::uint32_t stride);
// Work buffer of either direction: the codec's two line buffers, 2 x width x
// bytes per pixel; for widths 0 to 2, 3 x bytes per pixel x (lines + 2)
// (two 3-pixel line buffers, then the image widened to 3 pixels). 0 when it
// does not fit in 32 bits.
std::uint32_t Rhv2GetWorkBufSize(std::uint32_t type, std::uint32_t width, std::uint32_t lines);

// Compresses (mode 0) an image of `lines` lines, `stride` bytes apart, into
// an RHV2 object, or decompresses (mode 1) an object into such an image.
//   source/sourceSize: the image (at least (lines - 1) x stride + width x
//     bytes per pixel bytes), or the object.
//   destination/destinationSize: the object buffer, or the image buffer (at
//     least lines x stride; the bytes of each line past width x bytes per
//     pixel are cleared).
//   work/workSize: at least Rhv2GetWorkBufSize(type, width, lines).
//   sizeOut: the object's total length, or lines x stride.
// Answers 0, or -1 for: a mode above 1 or type above 2; width, lines or
// stride 0; a null pointer; a stride below width x bytes per pixel; lines x
// stride above 2^31 - 1; a buffer smaller than stated above; an object
// buffer too small for the object (compression); a damaged object (a RAT
// past the data, a plane that does not decode or disagrees with its RAT
// entry). A failed compression writes no header; a failed decompression
// leaves the lines decoded before the fault (none for widths below 3).
int Rhv2CompDecomp(std::uint32_t mode, std::uint32_t type, std::uint32_t width,
                   std::uint32_t lines, std::uint32_t stride, const std::uint8_t* source,
                   std::uint32_t sourceSize, std::uint8_t* destination,
                   std::uint32_t destinationSize, std::uint8_t* work, std::uint32_t workSize,
                   std::int32_t* sizeOut);
