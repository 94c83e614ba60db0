// RGB to YCbCr sampling converters of the JPEG writer.
//
// Each member converts one MCU: it reads the MCU's pixels from the band,
// maps every byte through the writer's tone LUT, converts RGB to
// level-shifted Y, Cb and Cr, decimates the chroma as its sampling mode
// asks (the first pixel of each 2x1, 1x2 or 2x2 group gives Cb and Cr),
// lays the samples out as 8x8 blocks (Y blocks, then Cb, then Cr, each
// row-major) and hands them to the writer's block coder.
//
// Sixteen members: byte order (RGB, BGR) x sampling (111, H211, W211, 411)
// x arithmetic (16-bit integer samples for the integer transforms, single
// precision for the floating-point one). Index in kYuvConverters: sampling
// + 4 x (BGR) + 8 x (float).
#pragma once

#include "escp3/cjpegapi.h"

void RgbToYuv111(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuvH211(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuvW211(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuv411(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuv111(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BrgToYuvH211(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuvW211(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuv411(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuv111_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuvH211_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuvW211_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void RgbToYuv411_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuv111_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BrgToYuvH211_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuvW211_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);
void BgrToYuv411_Float(CJpegAPI* writer, const unsigned char* pixels, int stride);

extern const YuvConverter kYuvConverters[16];

// The sampling stage of member `index` (0..15) alone: fills `blocks` (16-bit
// or float samples as the member uses, (H x V + 2) x 64 of them) instead of
// coding them.
void YuvSampleMcu(int index, const CJpegAPI* writer, const unsigned char* pixels, int stride, void* blocks);

// Product tables of the two 111 float members: entry i of each table is i
// times the single-precision coefficient, rounded to single precision.
// Rows: R, G, B terms of Y, then of Cb, then of Cr.
struct YuvProductTables {
    float t[9][256];
};
// Built once per process (thread-safe first use).
const YuvProductTables& YuvProducts();
