// Geometry of the job's halftoned output lines: how the source resolution
// maps onto the printer's, where a line starts within its first byte, the
// bits and bytes of one plane line and, optionally, a buffer for a band.
#pragma once

#include <cstdint>

#include "core/tvosdep.h"
#include "core/win_def.h"

class CTolvaBuffer {
public:
    // Throws "Illegal Parameter Exception" for planes of 0 or less, bits per
    // pixel of 0 or less, a width of 0, a resolution of 0 or less or a line
    // too long to describe; with `allocate`, "Memory Allocation Exception"
    // when the band buffer is empty or cannot be allocated.
    CTolvaBuffer(int planes, int bits, unsigned int left, unsigned int width, POINT src_res, POINT prt_res,
                 unsigned int lines, int allocate);
    virtual ~CTolvaBuffer();

    CTolvaBuffer(const CTolvaBuffer&) = delete;
    CTolvaBuffer& operator=(const CTolvaBuffer&) = delete;

    // Source x to printer x (truncating; a reducing conversion counts one
    // more source pixel when bRoundUp is 1).
    unsigned int GetHConversionValue(unsigned int x, int bRoundUp) const;
    // Source lines to printer lines when the printer's vertical resolution
    // is higher (n x ratio).
    unsigned int GetVRatioValue(unsigned int n) const;
    // Source lines to printer lines when the printer's vertical resolution
    // is lower ((n + 1) / divisor); n otherwise.
    unsigned int GetVConversionValue(unsigned int n) const;
    // Fills the band buffer with 0.
    void ClearBuffer();

    void SetHExpansion(LONG src, LONG prt);
    void SetHConversion(LONG src, LONG prt);
    void SetVRatio(LONG src, LONG prt);

private:
    // The horizontal conversion without 32-bit wrap-around.
    std::uint64_t HConversion64(std::uint64_t x, int bRoundUp) const;

public:
    POINT ptSrcRes;
    POINT ptPrtRes;
    int nPlanes;
    int nBitsPerPixel;
    int nLeft;
    int nWidth;
    int nLines;
    DWORD dwHExpansion;
    int nHConvCode;
    int nVSign;
    int nHFactor;
    int nVDivisor;
    int nVRatio;
    int nConvLeft;
    int nConvWidth;
    int nLeftBits;
    int nLinePixels;
    int nLeftPadBits;
    int nPadBits;
    int nBitsPerLine;
    int nBytesPerLine;
    int nBytesPerBandLine;
    int nBufferSize;
    LPBYTE lpBuffer;
};
