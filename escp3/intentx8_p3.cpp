/*
 * Drives an ESC/P3 command object and encode buffer from banded raster input. The constructor
 * fills the quality command from the halftone set-up, sends it once and prepares the encoder. Each
 * band then goes through BandOut, which reduces 16-bit samples, rotates, makes composite black and
 * flips as needed, working in the owned buffers half, rot and gray so the caller's band stays
 * untouched for the base class. It fills gaps above the band with blank rows and places the band
 * on the page through SetRectPos. nNext, nOrigin, ulVOrigin and the trailing counters carry page
 * state between bands and are cleared by StartPage, ResetPage and EmptyPageEndFlush.
 */
#include "escp3/intentx8_p3.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/16to8.h"
#include "core/tvbuffer.h"
#include "core/tvspool.h"
#include "escp3/encodebuffer.h"
#include "escp3/escp3v1.h"

namespace {

// Blank rows are written in chunks of at most this many rows, and the blank buffer holds exactly
// this many rows.
constexpr int kGapRows = 8;
// vSetqltyPhoto is always handed an array of this many values.
constexpr int kPhotoSlots = 16;
constexpr int kDutyPlanes = 12;  // the page set-up carries twelve duty values

// Source format 0 has one byte per pixel, formats 1 and 2 have three, and every other format has
// four.
int BytesPerPixel(int inputType)
{
    switch (inputType) {
    case 0: return 1;
    case 1:
    case 2: return 3;
    default: return 4;
    }
}

// Widths and heights are taken in 64 bits so that right minus left cannot overflow LONG.
std::int64_t Width(const RECT& r) { return static_cast<std::int64_t>(r.right) - r.left; }
std::int64_t Height(const RECT& r) { return static_cast<std::int64_t>(r.bottom) - r.top; }

}  // namespace

// Failures are thrown as const char*, so the caller must catch them. Every qlty field is set
// before the image is sent, and the encoder is initialised last.
CIntentX_ESCP3::CIntentX_ESCP3(tagHTINITSTRUCT* init, int rotate, unsigned short overprint)
    : CIntentX(init), bRotate(rotate), wOverprint(overprint)
{
    CESCP3V1* cmd = Init.pESCP3Cmd;
    CEncodeBuffer* enc = Init.pEncodeBuffer;
    if (cmd == nullptr || enc == nullptr || Init.pSpooler == nullptr || Init.pBuffer == nullptr) {
        throw "Illegal Parameter Exception";
    }
    bBW = Init.nCB;
    bOriginMode = Init.bSP;
    bEnc8Gray = enc->bCanInput8bitGray();
    nBpp = BytesPerPixel(Init.nSrcFormat);

    std::uint8_t code = 0;
    // The command set decides which halftone types it accepts; a rejected type aborts
    // construction.
    if (!cmd->bSelectHalftone(static_cast<std::int16_t>(Init.nKey11014), HTStruct.halftone_type, &code)) {
        throw "HT Exception";
    }
    cmd->vSetqltyHalftone(code);
    // A setting of -1 means unset and is written as 0.
    cmd->vSetqltyHtSubType(Init.nKey11030 == -1 ? 0 : static_cast<std::uint8_t>(Init.nKey11030));
    cmd->vSetqltyOverprint(wOverprint);
    cmd->vSetqltyUpperSkip(Init.bNoOpt2Bit5 != 0 ? 1 : 0);
    cmd->vSetqltyUnitNumber(Init.dwMWMode);
    cmd->vSetqltyIntent(HTStruct.color_correction);
    cmd->vSetqltyCmSubType(Init.nKey11029);

    // One duty value per plane, 1024 (100 %) for the slots past them.
    int photo[kPhotoSlots];
    std::fill(photo, photo + kPhotoSlots, 1024);
    // The plane count is clamped to 0..12. With 4 planes, photo[0..3] take nDuty[0..3], the other
    // twelve slots keep 1024 and count is 4. With 20 planes, count is 12.
    const int n = std::clamp(Init.pBuffer->nPlanes, 0, kDutyPlanes);
    std::copy_n(Init.nDuty, n, photo);
    cmd->vSetqltyPhoto(HTStruct.gamma, HTStruct.brightness, HTStruct.contrast, HTStruct.saturation,
                       HTStruct.r_strength, HTStruct.g_strength, HTStruct.b_strength, n, photo);
    // The quality command goes out only here, so later changes to its fields are not sent for this
    // job.
    Init.pSpooler->SendData(static_cast<const char*>(cmd->pvGet_SetPrintingQuality()),
                            cmd->uiGetLength_SetPrintingQuality());
    Init.pSpooler->Flush();

    // The encoder is sized by the larger of the two source resolutions.
    const unsigned int d = static_cast<unsigned int>(std::max(Init.ptSrcRes.x, Init.ptSrcRes.y));
    if (!enc->bInitEncodeBuffa(d, Init.nSrcFormat, Init.nPrtFormat, Init.ptPrtRes)) {
        throw "Illegal Parameter Exception";
    }
}

CIntentX_ESCP3::~CIntentX_ESCP3() = default;

// Frees the rotation buffer's memory and restarts gap tracking before the base reset.
int CIntentX_ESCP3::ResetPage(tagHTINITSTRUCT* init)
{
    rot.clear();
    rot.shrink_to_fit();
    nNext = 0;
    return CIntentX::ResetPage(init);
}

int CIntentX_ESCP3::StartPage()
{
    // All ones means no vertical origin has been seen yet; in origin mode SetRectPos lowers it to
    // the first band top it meets.
    ulVOrigin = 0xFFFFFFFFu;
    // A new page: row counts start again and nothing of an earlier page
    // may still be held.
    Init.pEncodeBuffer->vResetPage();
    // A throw from the spooler becomes -15, and the base page start is then skipped.
    try {
        CESCP3V1* cmd = Init.pESCP3Cmd;
        Init.pSpooler->SendData(static_cast<const char*>(cmd->pvGet_MakePage()), cmd->uiGetLength_MakePage());
    } catch (const char*) {
        return -15;
    }
    return CIntentX::StartPage();
}

// The band's stride must hold 8 bytes per pixel. For width 100 it needs at least 800 bytes, and
// the output rows are 400 bytes apart. Bytes past the width stay 0xFF, and the member ulDither is
// shared by every row and band.
bool CIntentX_ESCP3::Reduce16(BANDBMP* band, const RECT& image, Work& w)
{
    // Four 16-bit channels in, four bytes out, row by row at the band's
    // stride (the reduced rows keep half of it).
    const std::int64_t width = Width(image), rows = Height(image);
    const std::int64_t stride16 = band->WidthBytes;
    if (width * 8 > stride16) return false;
    const std::int64_t stride8 = stride16 / 2;
    half.assign(static_cast<std::size_t>(stride8 * rows), 0xFF);
    for (std::int64_t y = 0; y < rows; ++y) {
        auto* src = reinterpret_cast<unsigned short*>(band->Bits + y * stride16);
        Nch16to8(src, half.data() + y * stride8, static_cast<int>(width), 1, 4, &ulDither);
    }
    w.bits = half.data();
    w.stride = static_cast<int>(stride8);
    w.size = stride8 * rows;
    return true;
}

// Only the valid area is copied, and everything else stays 0xFF. For example, with h=4 and bpp 1
// the output stride is 4, and input (row 0, column 2) lands at output row 2, column 3.
bool CIntentX_ESCP3::GetPortraitBand(Work& w)
{
    // 90 degrees clockwise: input (row r, column c) of the band becomes
    // output (row c, column h - 1 - r), rows and columns counted from the
    // band's first row and pixel.
    const std::int64_t h = Height(w.rect), wd = Width(w.rect);
    const RECT v = w.valid;
    const std::int64_t stride = h * w.bpp;
    const std::int64_t size = stride * wd;
    // Empty bands and sizes over INT32_MAX fail, because the size is later passed as int32.
    if (size <= 0 || size > INT32_MAX) return false;
    try {
        rot.assign(static_cast<std::size_t>(size), 0xFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::int64_t outLeft = h - v.bottom;
    for (std::int64_t i = v.left; i < v.right; ++i) {
        for (std::int64_t j = 0; j < Height(v); ++j) {
            const std::uint8_t* in = w.bits + (v.bottom - 1 - j) * w.stride + i * w.bpp;
            std::memcpy(rot.data() + i * stride + (outLeft + j) * w.bpp, in, static_cast<std::size_t>(w.bpp));
        }
    }
    w.bits = rot.data();
    w.stride = static_cast<int>(stride);
    w.size = size;
    const RECT r = w.rect;
    // The band's columns become rows, so its horizontal extent becomes its vertical one. The valid
    // rows are mirrored: with h=10, valid top 2 and bottom 5 give valid left 5 and right 8.
    w.rect = RECT{0, r.left, static_cast<LONG>(h), r.right};
    w.valid = RECT{static_cast<LONG>(h - v.bottom), v.left, static_cast<LONG>(h - v.top), v.right};
    return true;
}

// Bits already in one of the owned buffers may be changed in place. Anything else is copied into
// gray first, because base BandOut later reads the band as it came in.
bool CIntentX_ESCP3::OwnCopy(Work& w)
{
    if (w.bits == rot.data() || w.bits == half.data() || w.bits == gray.data()) return true;
    try {
        gray.assign(w.bits, w.bits + w.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w.bits = gray.data();
    return true;
}

// Every byte of the stride, padding included, becomes four bytes (v, v, v, 0), so stride and size
// grow fourfold. The result is built in a separate vector because w.bits may point into gray. If
// allocation fails, w is left unchanged.
void CIntentX_ESCP3::Convert8BITGRAYtoCompositBK(Work& w)
{
    const std::int64_t rows = Height(w.rect);
    const std::int64_t stride4 = static_cast<std::int64_t>(w.stride) * 4;
    std::vector<std::uint8_t> wide;
    try {
        wide.assign(static_cast<std::size_t>(stride4 * rows), 0xFF);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* s = w.bits + y * w.stride;
        std::uint8_t* d = wide.data() + y * stride4;
        for (int x = 0; x < w.stride; ++x, d += 4) {
            d[0] = d[1] = d[2] = s[x];
            d[3] = 0;
        }
    }
    gray.swap(wide);
    w.bits = gray.data();
    w.stride = static_cast<int>(stride4);
    w.size = stride4 * rows;
    w.bpp = 4;
}

// Pure black and pure white pixels are kept as they are. Other pixels get CompositeGray in all
// three colour bytes, and the fourth byte is untouched.
template <bool BlueFirst>
bool CIntentX_ESCP3::ConvertRGBXOrderToCompositBK(Work& w)
{
    if (!OwnCopy(w)) return false;
    for (std::int64_t y = 0; y < Height(w.rect); ++y) {
        std::uint8_t* p = w.bits + y * w.stride;
        for (std::int64_t x = 0; x < Width(w.rect); ++x, p += 4) {
            const int r = BlueFirst ? p[2] : p[0], g = p[1], b = BlueFirst ? p[0] : p[2];
            if ((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255)) continue;
            p[0] = p[1] = p[2] = CompositeGray(r, g, b);
        }
    }
    return true;
}

bool CIntentX_ESCP3::ConvertRGBXtoCompositBK(Work& w) { return ConvertRGBXOrderToCompositBK<false>(w); }

bool CIntentX_ESCP3::ConvertBGRXtoCompositBK(Work& w) { return ConvertRGBXOrderToCompositBK<true>(w); }

// Format 0 is widened to four bytes only when the encoder cannot take one-byte input; any format
// other than 0, 7 or 8 fails.
bool CIntentX_ESCP3::CompositeBlack(Work& w)
{
    switch (Init.nSrcFormat) {
    case 0:
        if (!bEnc8Gray) Convert8BITGRAYtoCompositBK(w);
        return true;
    case 7: return ConvertRGBXtoCompositBK(w);
    case 8: return ConvertBGRXtoCompositBK(w);
    default: return false;
    }
}

void CIntentX_ESCP3::ConvertRGBXto8BITGRAY(const std::uint8_t* src, int srcStride, int width, int rows,
                                           std::uint8_t* dst, int* stride)
{
    // Output rows are padded to a multiple of 8 bytes (width 13 gives stride 16), and the padding
    // is filled with 0xFF.
    const int padded = (std::max(width, 0) + 7) / 8 * 8;
    *stride = padded;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* p = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * padded;
        for (int x = 0; x < width; ++x, p += 4) {
            const int r = p[0], g = p[1], b = p[2];
            d[x] = (r == 0 && g == 0 && b == 0) ? 0 : (r == 255 && g == 255 && b == 255) ? 255 : CompositeGray(r, g, b);
        }
        std::fill(d + std::max(width, 0), d + padded, std::uint8_t{0xFF});
    }
}

// The horizontal flip swaps whole pixels within the width, not the stride, and mirrors the valid
// columns: width 10 with valid 2..5 gives 5..8. The vertical flip swaps rows and mirrors rect
// against the page length: length 100 with rect 10..20 gives 80..90. w.bits must be an owned
// buffer.
void CIntentX_ESCP3::GetFlipHVBand(Work& w, bool h, bool v)
{
    const std::int64_t width = Width(w.rect), height = Height(w.rect);
    if (h) {
        for (std::int64_t y = 0; y < height; ++y) {
            std::uint8_t* row = w.bits + y * w.stride;
            for (std::int64_t a = 0, b = width - 1; a < b; ++a, --b) {
                std::swap_ranges(row + a * w.bpp, row + (a + 1) * w.bpp, row + b * w.bpp);
            }
        }
        const LONG l = w.valid.left;
        w.valid.left = static_cast<LONG>(width - w.valid.right);
        w.valid.right = static_cast<LONG>(width - l);
    }
    if (v) {
        for (std::int64_t a = 0, b = height - 1; a < b; ++a, --b) {
            std::swap_ranges(w.bits + a * w.stride, w.bits + a * w.stride + w.stride, w.bits + b * w.stride);
        }
        const LONG page = Init.nLength;
        const LONG t = w.rect.top;
        w.rect.top = page - w.rect.bottom;
        w.rect.bottom = page - t;
        const LONG vt = w.valid.top;
        w.valid.top = static_cast<LONG>(height - w.valid.bottom);
        w.valid.bottom = static_cast<LONG>(height - vt);
    }
}

bool CIntentX_ESCP3::EnsureBlank()
{
    // Gray input widened by Convert8BITGRAYtoCompositBK needs four bytes per pixel.
    const int bpp = (Init.nSrcFormat == 0 && !bEnc8Gray) ? 4 : nBpp;
    if (!blank.empty() && nBlankBpp == bpp) return true;
    // The buffer holds nWidth+1 pixels by 8 rows and is rebuilt only when the byte depth changes.
    // Its fill byte depends on the source format.
    const std::int64_t w = static_cast<std::int64_t>(Init.pBuffer->nWidth) + 1;
    const std::int64_t size = w * bpp * kGapRows;
    if (w <= 1 || size > INT32_MAX) return false;
    const int t = Init.nSrcFormat;
    try {
        blank.assign(static_cast<std::size_t>(size), (t == 0 || t == 7 || t == 8) ? 0xFF : 0x00);
    } catch (const std::bad_alloc&) {
        return false;
    }
    nBlankBpp = bpp;
    return true;
}

int CIntentX_ESCP3::EmptyBandOut(unsigned int row, unsigned int count)
{
    // White rows go out only when the page set-up asks for whole pages.
    if (Init.bEmptyPageMode == 0) return 0;
    return ExecEmptyBandOut(&row, count);
}

// Rows above nOrigin are ignored. A count of 20 goes out as 8, 8 and 4 rows, positioned relative
// to nOrigin. The loop stops at the first encoder failure and always returns 0.
int CIntentX_ESCP3::ExecEmptyBandOut(unsigned int* row, unsigned int count)
{
    if (row == nullptr || count == 0 || *row < nOrigin || !EnsureBlank()) return 0;
    const int w = Init.pBuffer->nWidth;
    const int stride = (w + 1) * nBlankBpp;
    while (count > 0) {
        const unsigned int c = std::min<unsigned int>(count, kGapRows);
        ESCP3_tagBitmapParam p{blank.data(), static_cast<std::int32_t>(blank.size()), 0, 0, w,
                               static_cast<std::int32_t>(c)};
        const std::uint32_t y = *row - nOrigin;
        ESCP3_tagTargetPositionForBitmap t{0, y, static_cast<std::uint32_t>(w), c, y, c};
        if (!Init.pEncodeBuffer->bWriteENCODEBuff(&p, stride, &t, true)) break;
        *row += c;
        count -= c;
    }
    return 0;
}

// Rows between the previous band's bottom and this band's top are filled in. For the first band
// the gap starts at nOrigin: nNext 0, nOrigin 5 and top 12 give 7 rows from row 5. nNext 40 and
// top 48 give rows 40..47.
int CIntentX_ESCP3::CheckEmptyBand(const RECT* band)
{
    if (band == nullptr) return -203;
    const unsigned int top = static_cast<unsigned int>(std::max<LONG>(band->top, 0));
    if (nNext != top) {
        const std::int64_t gap = static_cast<std::int64_t>(top) - nNext - (nNext == 0 ? nOrigin : 0);
        if (gap > 0) EmptyBandOut(nNext == 0 ? nOrigin : nNext, static_cast<unsigned int>(gap));
    }
    nNext = static_cast<unsigned int>(std::max<LONG>(band->bottom, 0));
    return 0;
}

unsigned int CIntentX_ESCP3::SetRectPos(const RECT* valid, const RECT* band, const OSDEP3* frame, unsigned int* x0Out,
                                        unsigned int* x1Out, unsigned int* y0Out, unsigned int* y1Out,
                                        unsigned int* rowsOut, BANDBMP* bits, unsigned int* firstOut)
{
    if (valid == nullptr || band == nullptr || x0Out == nullptr || x1Out == nullptr || y0Out == nullptr ||
        y1Out == nullptr || rowsOut == nullptr || bits == nullptr || firstOut == nullptr) {
        return 0;
    }
    const RECT& V = *valid;
    const RECT& B = *band;
    const std::int64_t W = Width(B);
    const std::int64_t f = frame != nullptr ? frame->ImageFrameSize : 0;
    const std::int64_t pageH = Init.nLength;
    const bool edge = Init.bEmptyPageMode != 0;
    std::int64_t rows = *rowsOut;
    std::int64_t advance = 0;  // rows of the band left out at its top
    std::int64_t x0, x1, y0, y1, first = B.top;
    if (edge) {
        x0 = 0, x1 = W, y0 = B.top, y1 = B.bottom;
    } else {
        x0 = V.left, x1 = V.right, y0 = static_cast<std::int64_t>(B.top) + V.top,
        y1 = static_cast<std::int64_t>(B.top) + V.bottom;
    }
    if (f > 0) {
        // The frame is taken off every coordinate. The first band also drops its top f rows
        // through advance.
        x0 = x0 < f ? 0 : x0 - f;
        x1 = x1 < W ? x1 - f : W - 2 * f;
        if (B.top == 0) {
            y0 = y0 < f ? 0 : y0 - f;
            y1 -= f;
            advance += f;
            rows -= f;
        } else {
            y0 -= f;
            y1 -= f;
            first -= f;
            // A band running past the page length is cut at the page length.
            if (B.bottom - f > pageH) {
                const std::int64_t oldY1 = y1;
                rows = V.bottom;
                if (y1 > pageH) {
                    y1 = pageH;
                    rows = edge ? pageH - first : V.bottom - (oldY1 - pageH);
                }
            }
        }
    } else if (W < x1) {
        x1 = W;
    }
    // In origin mode the smallest y0 becomes the page's top. If no origin is set yet, y0 is 30 and
    // first is 20, then ulVOrigin becomes 30, advance grows by 10, rows shrink by 10, and y0 and
    // first both become 0.
    if (bOriginMode != 0) {
        if (y0 >= 0 && static_cast<std::uint64_t>(y0) < ulVOrigin) {
            ulVOrigin = static_cast<unsigned int>(y0);
            advance += y0 - first;
            rows += first - y0;
        }
        const std::int64_t o = ulVOrigin;
        y0 -= o;
        y1 -= o;
        first = std::max<std::int64_t>(first - o, 0);
    }
    x1 = std::min<std::int64_t>(x1, Init.nWidth);

    // Everything the encoder is told must lie inside the working band.
    const std::int64_t bottom = y1 - first;
    if (x0 < 0 || x1 < x0 || y0 < 0 || y1 < y0 || first < 0 || rows < 0 || bottom < 0 || advance < 0 ||
        advance > Height(B) || x1 + f > INT32_MAX || y1 > INT32_MAX || rows > INT32_MAX) {
        return 0;
    }
    *x0Out = static_cast<unsigned int>(x0);
    *x1Out = static_cast<unsigned int>(x1);
    *y0Out = static_cast<unsigned int>(y0);
    *y1Out = static_cast<unsigned int>(y1);
    *rowsOut = static_cast<unsigned int>(rows);
    *firstOut = static_cast<unsigned int>(first);
    // Moves the caller's pointer down past the rows dropped at the band's top.
    bits->Bits += advance * bits->WidthBytes;
    return static_cast<unsigned int>(Init.nWidth);
}

bool CIntentX_ESCP3::PortraitBandOut(Work& w, const OSDEP3* osdep)
{
    unsigned int x0 = 0, x1 = 0, y0 = 0, y1 = 0, first = 0;
    unsigned int rows = static_cast<unsigned int>(Height(w.rect));
    BANDBMP bits{static_cast<UINT>(w.stride), w.bits};
    if (SetRectPos(&w.valid, &w.rect, osdep, &x0, &x1, &y0, &y1, &rows, &bits, &first) == 0) return false;
    // When nHConvCode is -1, x0 is rounded down to even, so 7 becomes 6.
    if (Init.pBuffer->nHConvCode == -1) x0 &= ~1u;

    const std::int64_t f = osdep != nullptr ? osdep->ImageFrameSize : 0;
    const std::int64_t bottom = static_cast<std::int64_t>(y1) - first;
    const std::int64_t base = bits.Bits - w.bits;
    if (bottom == 0 || x1 == x0) return true;  // nothing of the band is on the page
    // Source columns are shifted back by the frame size, and the size excludes the rows skipped at
    // the top.
    ESCP3_tagBitmapParam p{bits.Bits, static_cast<std::int32_t>(w.size - base), static_cast<std::int32_t>(x0 + f), 0,
                           static_cast<std::int32_t>(x1 + f), static_cast<std::int32_t>(bottom)};
    ESCP3_tagTargetPositionForBitmap t{x0, y0, x1 - x0, y1 - y0, first, rows};
    return Init.pEncodeBuffer->bWriteENCODEBuff(&p, w.stride, &t, true);
}

// Returns -203 for bad input, -10 when the 16-bit reduction cannot allocate, and 0 for an all-zero
// clip. The order matters: rotation and composite black need byte pixels, flips need an owned
// copy, and gaps must be filled before the band is written.
int CIntentX_ESCP3::BandOut(RECT* clip, BANDBMP* band, BANDBMP* attributes, RECT* image, OSDEP3* osdep)
{
    if (clip == nullptr || image == nullptr) return -203;
    if (clip->left == 0 && clip->top == 0 && clip->right == 0 && clip->bottom == 0) return 0;
    if (band == nullptr || band->Bits == nullptr) return -203;
    const std::int64_t width = Width(*image), height = Height(*image);
    // The valid rectangle lies inside the band, and the band's rows inside
    // their stride.
    if (width <= 0 || height <= 0 || clip->left < 0 || clip->top < 0 || clip->right > width ||
        clip->bottom > height || clip->left > clip->right || clip->top > clip->bottom) {
        return -203;
    }
    const int sampleBytes = Init.b16BitSource != 0 ? 2 : 1;
    // For width 100, four bytes per pixel and 16-bit samples, the stride must be at least 800
    // bytes.
    if (width * nBpp * sampleBytes > band->WidthBytes) return -203;
    nOrigin = osdep != nullptr ? osdep->ImageFrameSize : 0;

    Work w{band->Bits, static_cast<int>(band->WidthBytes), static_cast<std::int64_t>(band->WidthBytes) * height,
           *image, *clip, nBpp};
    try {
        if (Init.b16BitSource != 0 && !Reduce16(band, *image, w)) return -203;
    } catch (const std::bad_alloc&) {
        return -10;
    }
    if (bRotate != 0 && !GetPortraitBand(w)) return -203;
    if ((Init.nPrtFormat == 0 || bBW != 0) && !CompositeBlack(w)) return -203;
    const bool flipH = Init.bFlipH == 1, flipV = Init.bFlipV == 1;
    if (flipH || flipV) {
        if (!OwnCopy(w)) return -203;
        GetFlipHVBand(w, flipH, flipV);
    }
    int r = CheckEmptyBand(&w.rect);
    if (r != 0) return r;
    if (!PortraitBandOut(w, osdep)) return -203;
    // The dot counts of the engine come from the band as it came in.
    CIntentX::BandOut(clip, band, attributes, image, osdep);
    return 0;
}

// In edge mode, rows between the last band and the page end are added to both trailing counts.
// With length 100, nOrigin 0 and nNext 60, 40 rows are added. If no band came, only nTrail[0] gets
// the page length, and only when flag is set.
int CIntentX_ESCP3::EmptyPageEndOut(int flag)
{
    const unsigned int H = static_cast<unsigned int>(std::max(Init.nLength, 0));
    const bool edge = Init.bEmptyPageMode != 0;
    const unsigned int base = static_cast<unsigned int>(Init.pEncodeBuffer->ulGetBaseVPosition());
    if (nNext < H) {
        if (nNext != 0) {
            const unsigned int c = H + nOrigin - nNext;
            if (edge) {
                nTrail[0] += c;
                nTrail[1] += c;
                nTrailPos = nNext + base;
            }
        } else if (edge) {
            nTrail[0] += flag != 0 ? H : 0;
        }
    }
    if (nNext != 0) nTrailPos = nNext + base;
    nNext = 0;
    return 0;
}

// The flag picks the second count, otherwise the first is used. The base position is reset before
// the rows are written from nTrailPos, and then all trailing and origin state is cleared.
int CIntentX_ESCP3::EmptyPageEndFlush(int flag)
{
    const unsigned int v = flag != 0 ? nTrail[1] : nTrail[0];
    if (v != 0) {
        Init.pEncodeBuffer->vResetBaseVPosition();
        EmptyBandOut(nTrailPos, v);
    }
    nTrail[0] = nTrail[1] = 0;
    ulVOrigin = 0xFFFFFFFFu;
    nTrailPos = 0;
    return 0;
}
