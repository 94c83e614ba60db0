// JPEG stream writer of the ESC/P3 band encoders.
//
// CJpegAPI turns one band of 8-bit color (or gray) pixels into one
// complete JPEG stream. Protocol: Open writes the whole header into the
// caller's output window; then, strip by strip (one row of MCUs), SetData
// hands over the strip's first line and Compress is called until it
// reports the strip done, the caller sending the window's contents after
// every call; Close ends the stream. Every chunk handed back is a multiple
// of 16 bytes long.
//
// The stream carries two private APP14 segments (the inverse color matrix
// and a version / mode label segment) instead of JFIF's APP0, component ids
// 0, 1, 2, and an APP1 filler that puts the scan data on a 16-byte
// boundary. In the 12-bit mode (SOF1, "JPEG+") the DC coefficients are
// quantised 16 times finer while the AC coefficients keep 8-bit precision
// and the DQT announces their divisors times 16. Every image gets at least
// 1440 blocks per component: narrow images are widened by white filler
// MCUs at the right of every MCU row.
#pragma once

#include <cstdint>

#include "escp3/cjpegcoder.h"

// Mode record passed to Open: ten signed 32-bit fields in this order.
struct SDataPattern {
    std::int32_t nColorOrder;  // 0 R,G,B; 1 B,G,R; 2 monochrome
    std::int32_t nPixelSize;   // color: 0 3-byte, 1 4-byte skipping the first
                               // byte, 2 4-byte; mono: 0 1-byte, 1 2-byte read
                               // from the second byte, 2 from the first
    std::int32_t nSampling;    // 0 4:4:4, 1 H211, 2 W211, 3 411 (4: mono label)
    std::int32_t nQuality;     // 0, 1, 2: quantisation set
    std::int32_t nTransform;   // overwritten with 2 (floating-point) by Open
    std::int32_t nTone;        // 1 to 8: tone LUT
    std::int32_t nDc16;        // 1: 12-bit mode, DC 16 times finer
    std::int32_t nCoefMode;    // 1: floating-point color coefficients
    std::int32_t nAc16;        // 1: 12-bit AC mode with the 242-symbol tables
    std::int32_t nDqtScale;    // DQT AC entries are written times this value
};

class CJpegAPI;

// One member of the RGB to YCbCr sampling converter family: converts the
// MCU whose top-left pixel is given and hands its blocks to the writer.
using YuvConverter = void (*)(CJpegAPI* writer, const unsigned char* pixels, int stride);
// Row routine: codes MCUs of the current strip; 0 window full, 1 strip done.
using RowRoutine = int (*)(CJpegAPI* writer, int* outLength);

// Fixed-point RGB to YCbCr matrix: rows Y, Cb, Cr with the coefficients of
// R, G and B (10 fraction bits), then the row offsets (rounding 512, and
// the level shift -128 x 1024 for Y).
struct SFixedMatrix {
    std::int16_t coef[9];
    std::int32_t offset[3];
};

class CJpegAPI : public CJpegCoder {
public:
    CJpegAPI();
    ~CJpegAPI() override;

    void InitAPI();
    void DeleteAPI() {}

    // Validates, chooses the modes and writes the header into the window;
    // *outLength := header bytes in the window. Returns 0; throws ERR 1.
    int Open(unsigned char* window, int* outLength, int windowSize, int width, int height,
             SDataPattern* mode, std::uint32_t lineStride, const void* app1, int app1Length);
    // Hands over the next strip (its first line). Returns 0; throws ERR 1
    // or ERR 4.
    int SetData(unsigned char* strip, int stripWindowSize);
    // Codes as much of the strip as fits: 0 window full, 1 strip done, 3 no
    // strip pending.
    int Compress(unsigned char* window, int* outLength);
    // Ends the stream, zero-padded to a multiple of 16 bytes. Returns 0;
    // throws ERR 1 or ERR 3 (after the end-of-image marker was written).
    int Close(unsigned char* window, int* outLength, int windowSize);

    // Header (also builds the tone LUT and the fixed-point matrix).
    void WriteHeader(const void* app1, int app1Length);
    void InsertYuvToRGB();
    void InsertJpegOption();
    void WriteWord(std::uint16_t value);
    void WriteDoubleWord(std::uint32_t value);

    // Block coding entries: the MCU's luminance blocks, then Cb, then Cr.
    void YuvToHuffman_Float(float* blocks);
    void YuvToHuffman(std::int16_t* blocks);
    void Mono_YuvToHuffman(const std::int16_t* samples);
    // Single-color MCU / single-level block without any transform.
    void UniColor_Quick(int r, int g, int b);
    void UniColor_QuickMono(int gray);

    // What the converters and row routines read.
    const std::uint8_t* ToneLut() const { return m_ToneLut; }
    int PixelStep() const { return m_nSelector + 2; }
    int CoefficientMode() const { return m_Mode.nCoefMode; }
    const SFixedMatrix& FixedMatrix() const { return m_Matrix; }
    int FillerColumns() const { return m_nFiller; }
    int FrameWidth() const { return m_nWidth + 8 * m_nH * m_nFiller; }

    friend int Comp(CJpegAPI*, int*);
    friend int Comp_Lower(CJpegAPI*, int*);
    friend int Comp_Mono(CJpegAPI*, int*);
    friend int Comp_Mono_Lower(CJpegAPI*, int*);
    friend void SelectCompressColor(CJpegAPI*, const unsigned char*, int);

private:
    void SelectDcAc(int tableSet);
    // Geometry of the current strip's MCUs; on the strip's first call also
    // skips the first byte of each pixel for pixel size 1.
    struct StripWalk {
        int step;       // bytes per pixel
        int mcuPixels;  // MCU width in pixels
        int mcuBytes;
        int rem;        // pixels of a partial last MCU (0: none)
        int full;       // full MCUs per row
    };
    StripWalk BeginStrip(int pixelBytes, int mcuPixels);
    // Marks the strip done after `lines` lines; answers 1.
    int EndStrip(int* outLength, int lines);
    // A block of one level: DC difference and end-of-block, with the tables
    // of the component (0 luminance) chosen by the DC16 / AC16 flags.
    void CodeFlatBlock(int dc, int component);
    void CodeFlatMcu(int dcY, int dcCb, int dcCr);
    int Dc16(int dc) const { return m_Mode.nDc16 == 1 ? dc * 16 : dc; }

    SDataPattern m_Mode = {};
    int m_nFiller = 0;
    SFixedMatrix m_Matrix = {};
    int m_nSelector = 0;
    unsigned char* m_pStrip = nullptr;
    int m_nStripWindowSize = 0;
    int m_nMcuIndex = 0;
    int m_nRowsDone = 0;
    int m_nLineStride = 0;
    int m_bStripDone = 1;
    int m_nMcuHeight = 8;
    int m_nYBlocks = 1;
    std::uint8_t m_bYSampling = 0x11;
    std::uint8_t m_bCSampling = 0x11;
    int m_nH = 1;  // luminance sampling factors
    int m_nV = 1;
    int m_nTone = 1;
    std::uint8_t m_ToneLut[256] = {};
    YuvConverter m_pfnConvert = nullptr;
    RowRoutine m_pfnRow = nullptr;
    RowRoutine m_pfnLower = nullptr;
    bool m_bOpened = false;
};

int Comp(CJpegAPI* writer, int* outLength);
int Comp_Lower(CJpegAPI* writer, int* outLength);
int Comp_Mono(CJpegAPI* writer, int* outLength);
int Comp_Mono_Lower(CJpegAPI* writer, int* outLength);
// Flat-MCU test: a single-color MCU is coded as DC and end-of-block per
// block; any other goes to the converter.
void SelectCompressColor(CJpegAPI* writer, const unsigned char* pixels, int stride);
