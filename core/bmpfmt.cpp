/*
 * Converts band lines from a source pixel layout to another layout, working in place in the
 * caller's buffer. Each CBMPFormat subclass first lets the base narrow 16-bit samples to 8 bits,
 * carrying the dither state in dwSeed from line to line. The subclass then swaps channels, builds
 * gray (copying X bytes to extra) or keeps only the fourth byte. CRGBtoRGBX works differently:
 * GetSrcFormat decides whether 3-byte RGB must be widened, and Convert then copies whole bands
 * into its own buffer, which is reallocated only when the band size changes.
 */
#include "core/bmpfmt.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/16to8.h"

namespace {

// Source formats the expander knows.
constexpr int kFormatRGB = 1;
constexpr int kFormatRGBX = 7;

// Gray line from pixels of Stride bytes with R, G and B at the given byte
// offsets; X (at XOffset, or none when negative) goes to extra. Byte i of the
// output is written after pixel i (bytes Stride x i and up) was read, so the
// conversion runs in place.
template <int Stride, int ROffset, int GOffset, int BOffset, int XOffset>
void to_gray(unsigned char* buf, unsigned int pixels, unsigned char* extra, unsigned char after)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* px = buf + i * Stride;
        const BYTE gray = GrayOf(px[ROffset], px[GOffset], px[BOffset]);
        if constexpr (XOffset >= 0) {
            if (extra != nullptr) {
                extra[i] = px[XOffset];
            }
        }
        buf[i] = gray;
    }
    // The line's input held Stride bytes per pixel, so the byte after the
    // gray line still lies inside it.
    if (pixels > 0) {
        // All three gray converters pass 255, so each gray line is followed by one 255 byte.
        buf[pixels] = after;
    }
}

// 4-byte pixels to (X, R, G, B) from R, G, B and X at the given offsets.
template <int ROffset, int GOffset, int BOffset, int XOffset>
void to_xrgb(unsigned char* buf, unsigned int pixels)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned char* px = buf + i * 4;
        const unsigned char r = px[ROffset];
        const unsigned char g = px[GOffset];
        const unsigned char b = px[BOffset];
        // All four bytes are read before any is written, because the new order overlaps the old
        // byte positions.
        const unsigned char x = px[XOffset];
        px[0] = x;
        px[1] = r;
        px[2] = g;
        px[3] = b;
    }
}

}  // namespace

CBMPFormat::CBMPFormat(int channels, int b16) : dwSeed(0), b16Bit(b16), nChannels(channels) {}

CBMPFormat::~CBMPFormat() = default;

void CBMPFormat::Convert(unsigned char* buf, unsigned int pixels, unsigned char* /*extra*/)
{
    // A line of 16-bit samples takes twice its 8-bit size; narrowing writes the 8-bit result to
    // the first half of buf, which the subclass then reads.
    if (b16Bit && buf != nullptr && pixels > 0) {
        // The line holds 16-bit samples; they become the first bytes of buf.
        unsigned short* samples = reinterpret_cast<unsigned short*>(buf);
        // dwSeed lives in the object, so the dither sequence continues across lines instead of
        // restarting.
        Nch16to8(samples, buf, static_cast<int>(pixels), 1, nChannels, &dwSeed);
    }
}

CBGRtoRGB::CBGRtoRGB(int b16) : CBMPFormat(3, b16) {}

void CBGRtoRGB::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned char* px = buf + i * 3;
        const unsigned char t = px[0];
        px[0] = px[2];
        px[2] = t;
    }
}

CBGRto8BITGRAY::CBGRto8BITGRAY(int b16) : CBMPFormat(3, b16) {}

void CBGRto8BITGRAY::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf != nullptr) {
        // Offsets 2, 1 and 0 read BGR pixels, with R at byte 2 and B at byte 0.
        to_gray<3, 2, 1, 0, -1>(buf, pixels, nullptr, 255);
    }
}

CRGBXto8BITGRAY::CRGBXto8BITGRAY(int b16) : CBMPFormat(4, b16) {}

void CRGBXto8BITGRAY::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf != nullptr) {
        to_gray<4, 0, 1, 2, 3>(buf, pixels, extra, 255);
    }
}

CBGRXto8BITGRAY::CBGRXto8BITGRAY(int b16) : CBMPFormat(4, b16) {}

void CBGRXto8BITGRAY::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf != nullptr) {
        to_gray<4, 2, 1, 0, 3>(buf, pixels, extra, 255);
    }
}

CRGBXtoXRGB::CRGBXtoXRGB(int b16) : CBMPFormat(4, b16) {}

void CRGBXtoXRGB::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf != nullptr) {
        to_xrgb<0, 1, 2, 3>(buf, pixels);
    }
}

CBGRXtoXRGB::CBGRXtoXRGB(int b16) : CBMPFormat(4, b16) {}

void CBGRXtoXRGB::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf != nullptr) {
        to_xrgb<2, 1, 0, 3>(buf, pixels);
    }
}

CCMYKto8BITGRAY::CCMYKto8BITGRAY(int b16) : CBMPFormat(4, b16) {}

void CCMYKto8BITGRAY::Convert(unsigned char* buf, unsigned int pixels, unsigned char* extra)
{
    CBMPFormat::Convert(buf, pixels, extra);
    if (buf == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        // Keeps only the fourth byte of each pixel; since i x 4 + 3 is never below i, each read
        // comes before the write that could overwrite it.
        buf[i] = buf[i * 4 + 3];
    }
    if (pixels > 0) {
        buf[pixels] = 0;
    }
}

CRGBtoRGBX::CRGBtoRGBX() : lpBuf(nullptr), nLines(0), nStride(0), bExpand(FALSE) {}

CRGBtoRGBX::~CRGBtoRGBX()
{
    End();
}

// Sets bExpand as a side effect, so it must run before Convert; for format 1 the caller is told it
// will receive format 7.
int CRGBtoRGBX::GetSrcFormat(int format)
{
    if (format == kFormatRGB) {
        bExpand = TRUE;
        return kFormatRGBX;
    }
    bExpand = FALSE;
    return format;
}

int CRGBtoRGBX::CreateBuf(unsigned int lines, unsigned int pixels)
{
    const std::uint64_t stride = static_cast<std::uint64_t>(pixels) * 4U;
    // A band with the same line count and width reuses the buffer; for example, 100 pixels by 16
    // lines gives stride 400 and 6400 bytes.
    if (lpBuf != nullptr && lines == nLines && stride == nStride) {
        return 1;
    }
    Mem_Free(lpBuf);
    lpBuf = nullptr;
    const std::uint64_t size = stride * lines;
    // Sizes are computed in 64 bits; a stride above UINT_MAX or a total above INT_MAX fails,
    // leaving the buffer freed and both sizes zeroed.
    if (stride > UINT_MAX || size > static_cast<std::uint64_t>(INT_MAX)) {
        nLines = 0;
        nStride = 0;
        return 0;
    }
    nLines = lines;
    nStride = static_cast<unsigned int>(stride);
    lpBuf = static_cast<LPBYTE>(Mem_Alloc(static_cast<int>(size)));
    return lpBuf != nullptr ? 1 : 0;
}

int CRGBtoRGBX::Convert(unsigned int lines, unsigned int pixels, BANDBMP* in, BANDBMP* out)
{
    if (in == nullptr || out == nullptr) {
        return 0;
    }
    if (!bExpand) {
        *out = *in;
        return 1;
    }
    if (in->Bits == nullptr || !CreateBuf(lines, pixels)) {
        return 0;
    }
    for (std::size_t i = 0; i < lines; ++i) {
        const BYTE* src = in->Bits + i * in->WidthBytes;
        BYTE* dst = lpBuf + i * nStride;
        for (std::size_t p = 0; p < pixels; ++p) {
            dst[p * 4 + 0] = src[p * 3 + 0];
            dst[p * 4 + 1] = src[p * 3 + 1];
            dst[p * 4 + 2] = src[p * 3 + 2];
            dst[p * 4 + 3] = 0;
        }
    }
    // Only the stride and bits are replaced; the other fields of out keep their earlier values.
    out->WidthBytes = nStride;
    out->Bits = lpBuf;
    return 1;
}

int CRGBtoRGBX::End()
{
    if (lpBuf != nullptr) {
        Mem_Free(lpBuf);
        lpBuf = nullptr;
        bExpand = FALSE;
    }
    return 1;
}
