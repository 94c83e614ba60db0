/*
 * Derives one job's output-line geometry. The constructor checks its arguments and sets the
 * horizontal and vertical conversion factors from the source and printer resolutions. It then
 * works out where a converted line starts within its first byte and the bits and bytes of one
 * plane line, and with allocate reserves a band of lines times planes times line bytes. The Set
 * methods fill what HConversion64 reads, so they run first; failures throw one of the two constant
 * texts.
 */
#include "core/tvbuffer.h"

#include <climits>
#include <cstdint>
#include <numeric>

namespace {

constexpr const char* kIllegalParameter = "Illegal Parameter Exception";
constexpr const char* kMemoryAllocation = "Memory Allocation Exception";

// Horizontal conversion codes of the two fractional ratios.
constexpr int kCode270To720 = 0x803;  // times 8, divided by 3
constexpr int kCode540To720 = 0x403;  // times 4, divided by 3

int checked_int(std::uint64_t value, const char* failure)
{
    if (value > static_cast<std::uint64_t>(INT_MAX)) {
        throw failure;
    }
    return static_cast<int>(value);
}

}  // namespace

CTolvaBuffer::CTolvaBuffer(int planes, int bits, unsigned int left, unsigned int width, POINT src_res, POINT prt_res,
                           unsigned int lines, int allocate)
    : ptSrcRes(src_res),
      ptPrtRes(prt_res),
      nPlanes(planes),
      nBitsPerPixel(bits),
      nLeft(0),
      nWidth(0),
      nLines(0),
      dwHExpansion(0),
      nHConvCode(0),
      nVSign(0),
      nHFactor(0),
      nVDivisor(0),
      nVRatio(0),
      nConvLeft(0),
      nConvWidth(0),
      nLeftBits(0),
      nLinePixels(0),
      nLeftPadBits(0),
      nPadBits(0),
      nBitsPerLine(0),
      nBytesPerLine(0),
      nBytesPerBandLine(0),
      nBufferSize(0),
      lpBuffer(nullptr)
{
    if (planes <= 0 || bits <= 0 || width == 0) {
        throw kIllegalParameter;
    }
    // Every conversion divides by one of the resolutions or their ratio.
    if (src_res.x <= 0 || src_res.y <= 0 || prt_res.x <= 0 || prt_res.y <= 0) {
        throw kIllegalParameter;
    }
    nLeft = checked_int(left, kIllegalParameter);
    nWidth = checked_int(width, kIllegalParameter);
    nLines = checked_int(lines, kIllegalParameter);

    SetHExpansion(src_res.x, prt_res.x);
    SetHConversion(src_res.x, prt_res.x);
    SetVRatio(src_res.y, prt_res.y);

    // The line geometry is worked out in 64 bits; a line too long for the
    // 32-bit members is refused rather than wrapped.
    const std::uint64_t convLeft = HConversion64(left, 0);
    const std::uint64_t convWidth = HConversion64(width, 1);
    nConvLeft = checked_int(convLeft, kIllegalParameter);
    nConvWidth = checked_int(convWidth, kIllegalParameter);
    // The converted left's position within its 8-pixel group is kept as leading pixels on every
    // line; e.g. nConvLeft 13, converted width 100 and 2 bits give 5 leading pixels, 105 pixels,
    // 210 bits, 27 bytes and 6 pad bits.
    nLeftBits = nConvLeft & 7;
    nLinePixels = checked_int(convWidth + static_cast<std::uint64_t>(nLeftBits), kIllegalParameter);
    nLeftPadBits = nBitsPerPixel * nLeftBits;
    const std::uint64_t bitsPerLine = static_cast<std::uint64_t>(nBitsPerPixel) * static_cast<std::uint64_t>(nLinePixels);
    nBitsPerLine = checked_int(bitsPerLine, kIllegalParameter);
    nBytesPerLine = static_cast<int>((bitsPerLine + 7) / 8);
    nPadBits = 8 * nBytesPerLine - nBitsPerLine;

    if (allocate) {
        const std::uint64_t bandLine = static_cast<std::uint64_t>(nBytesPerLine) * static_cast<std::uint64_t>(nPlanes);
        const std::uint64_t size = bandLine * static_cast<std::uint64_t>(lines);  // both below 2^31: no overflow
        nBytesPerBandLine = checked_int(bandLine, kMemoryAllocation);
        nBufferSize = checked_int(size, kMemoryAllocation);
        // Zero lines give a size of 0, for which Mem_Alloc answers null, so that case throws as
        // well.
        lpBuffer = static_cast<LPBYTE>(Mem_Alloc(nBufferSize));
        if (lpBuffer == nullptr) {
            throw kMemoryAllocation;
        }
    }
}

CTolvaBuffer::~CTolvaBuffer()
{
    Mem_Free(lpBuffer);
}

void CTolvaBuffer::SetHExpansion(LONG src, LONG prt)
{
    // An integer multiple is stored as the plain factor; otherwise the reduced ratio is packed
    // with the source part in the high 16 bits, so 270 to 720 reduce by 90 to 3 and 8, giving 3 *
    // 65536 + 8, and 720 to 360 gives 2 * 65536 + 1.
    if (prt % src == 0) {
        dwHExpansion = static_cast<DWORD>(prt / src);
        return;
    }
    const LONG g = std::gcd(src, prt);
    dwHExpansion = static_cast<DWORD>(src / g) * 65536U + static_cast<DWORD>(prt / g);
}

void CTolvaBuffer::SetHConversion(LONG src, LONG prt)
{
    // The two fractional ratios get a packed code, multiplier in bits 8 to 15 and divisor in the
    // low byte; otherwise the integer factor is kept and the code is factor - 1, negated for a
    // reduction, so 720 to 360 gives factor 2 and code -1, and equal resolutions give code 0.
    nHFactor = 0;
    if (src == 270 && prt == 720) {
        nHConvCode = kCode270To720;
    } else if (src == 540 && prt == 720) {
        nHConvCode = kCode540To720;
    } else if (prt < src) {
        nHFactor = src / prt;
        nHConvCode = -(nHFactor - 1);
    } else {
        nHFactor = prt / src;
        nHConvCode = nHFactor - 1;
    }
}

void CTolvaBuffer::SetVRatio(LONG src, LONG prt)
{
    // A lower printer resolution keeps the divisor and a sign of 1 - divisor, negative only from a
    // divisor of 2 (720 to 360: divisor 2, sign -1); a higher one keeps the multiplier as nVRatio.
    if (prt < src) {
        nVDivisor = src / prt;
        nVSign = 1 - nVDivisor;
        nVRatio = 1;
    } else {
        nVDivisor = prt / src;
        nVSign = 0;
        nVRatio = nVDivisor;
    }
}

std::uint64_t CTolvaBuffer::HConversion64(std::uint64_t x, int bRoundUp) const
{
    // Only the packed codes exceed 255: 0x803 multiplies by 8 and divides by 3, so 270 source
    // pixels become 720. Negative codes divide, and bRoundUp adds one source pixel first, so 5 at
    // factor 2 gives 3 instead of 2.
    if (nHConvCode > 255) {
        const auto mul = static_cast<std::uint64_t>((nHConvCode >> 8) & 0xFF);
        const auto div = static_cast<std::uint64_t>(nHConvCode & 0xFF);
        return x * mul / div;
    }
    if (nHConvCode >= 0) {
        return x * static_cast<std::uint64_t>(nHFactor);
    }
    return (x + (bRoundUp == 1 ? 1U : 0U)) / static_cast<std::uint64_t>(nHFactor);
}

unsigned int CTolvaBuffer::GetHConversionValue(unsigned int x, int bRoundUp) const
{
    return static_cast<unsigned int>(HConversion64(x, bRoundUp));
}

unsigned int CTolvaBuffer::GetVRatioValue(unsigned int n) const
{
    return n * static_cast<unsigned int>(nVRatio);
}

unsigned int CTolvaBuffer::GetVConversionValue(unsigned int n) const
{
    if (nVSign < 0) {
        return (n + 1U) / static_cast<unsigned int>(nVDivisor);
    }
    return n;
}

void CTolvaBuffer::ClearBuffer()
{
    if (lpBuffer != nullptr) {
        Mem_Set(lpBuffer, 0, static_cast<unsigned int>(nBufferSize));
    }
}
