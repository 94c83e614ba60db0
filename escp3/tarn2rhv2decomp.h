// RHV2 line decoder: the inverse of the coder in tarn2rhv2comp.h (exact
// for the lossless layouts).
#pragma once

#include <cstdint>
#include <span>

#include "escp3/tarn2rhv2comp.h"

// Decodes `rec.lines` lines into `image` (stride bytes apart; the bytes of
// each line between width x planes and the stride are cleared). `rat` holds
// one big-endian 32-bit length per line and plane; the planes follow each
// other in `coded` from its start. The work area needs width x planes bytes.
//
// Answers 0, or -1 when an argument is null, the record is refused, a
// buffer is too small (image below lines x stride, RAT below 4 x planes x
// lines), a RAT entry points past the coded data, a plane does not decode
// (a prefix valid in no way, a terminator where a count belongs, a run,
// repeat or literal past the end of the line, bits needed past the plane's
// RAT length) or a plane's length disagrees with its RAT entry (a stored
// plane is width bytes long, a bit-packed one (width + 7) / 8). The lines
// completed before a failure are in the image. Nothing outside the spans is
// read or written.
int Tarn2Rhv2Decompress(std::span<const std::uint8_t> coded, std::span<std::uint8_t> image,
                        std::span<const std::uint8_t> rat, std::span<std::uint8_t> work,
                        const Tarn2Rhv2Param& rec);
