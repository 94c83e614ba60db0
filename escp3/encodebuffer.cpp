/*
 * Turns bitmap bands into JPEG image objects for the printer command stream: each band is coded by
 * CJpegAPI into a reusable window and sent to the spooler as a make-image command, a proceed
 * command and a run of data-send chunks. Bands are coded in strips of 8 rows, the JPEG block
 * height. When bands are accumulated, the bottom rows that do not fill a strip are held in a
 * separate strip buffer. The next band joins them if it continues downward; otherwise
 * bFlushENCODEBuff or a non-adjacent band sends them alone.
 */
#include "escp3/encodebuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/tvspool.h"
#include "escp3/escp3v1.h"

namespace {

constexpr int kStripRows = 8;
constexpr int kWindowSize = 32768;
constexpr std::uint16_t kChunkMore = 0;
constexpr std::uint16_t kChunkLast = 1;

}  // namespace

// Rejects sizes that are zero, negative or beyond int, because Mem_Alloc takes an int count; a
// failure is reported as nullptr.
std::uint8_t* CEncodeBuffer::Alloc(std::int64_t bytes)
{
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    return static_cast<std::uint8_t*>(Mem_Alloc(static_cast<int>(bytes)));
}

CEncodeBuffer::CEncodeBuffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight)
    : pSpooler(spooler), pCommands(commands), ulPageHeight(pageHeight)
{
}

CEncodeBuffer::~CEncodeBuffer()
{
    Mem_Free(pWindow);
    Mem_Free(strip.pbBits);
}

bool CEncodeBuffer::bInitEncodeBuffa(unsigned int denominator, int inputType, int printFormat, const tagPOINT&)
{
    int order;
    // Any other input type returns false and leaves every setting unchanged.
    if (inputType == 0 || inputType == 7) {
        order = 0;  // red first (gray bands arrive widened to 4 bytes)
    } else if (inputType == 8) {
        order = 1;  // blue first
    } else {
        return false;
    }
    nInputType = inputType;
    nPrintFormat = printFormat;
    sBytesPerPixel = 4;
    ulDenominator = denominator;
    int dc16 = 0;
    int dqtScale = 0;
    // dc16 and dqtScale are passed as references and go into the mode settings as they are after
    // this call.
    JpegPrecision(dc16, dqtScale);
    // 4-byte pixels, 4:4:4, the second quantisation set, floating-point
    // transform and colour coefficients, tone LUT 1.
    settings = SDataPattern{order, 2, 0, 1, 2, 1, dc16, 1, 0, dqtScale};
    return true;
}

std::uint8_t* CEncodeBuffer::pvPixelToAddress(std::uint8_t* base, int x, int y, std::int16_t bytesPerPixel,
                                              int stride)
{
    // The offsets are widened to ptrdiff_t so that a large y times stride does not overflow int.
    return base + static_cast<std::ptrdiff_t>(x) * bytesPerPixel + static_cast<std::ptrdiff_t>(y) * stride;
}

void CEncodeBuffer::vResetPage()
{
    ulNextRaster = 0;
    ulLastWritePos = 0;
    // Rows held in the strip are dropped here, not sent: flushing afterwards finds no rows.
    sStripRows = 0;
}

// Checks that the band fits its buffer. The last byte used is row bottom - 1 up to pixel right.
// For example, top 0, bottom 8, stride 4096, right 1000 and 4-byte pixels give 7 * 4096 + 4000 =
// 32672. An empty band passes even with no pixel buffer.
bool CEncodeBuffer::RowsFit(const ESCP3_tagBitmapParam& rows, int stride, int bytesPerPixel) const
{
    if (rows.left < 0 || rows.right < rows.left || rows.top < 0 || rows.bottom < rows.top || stride <= 0) {
        return false;
    }
    if (static_cast<std::int64_t>(rows.right) * bytesPerPixel > stride) return false;
    if (rows.bottom == rows.top) return true;
    if (rows.pbBits == nullptr) return false;
    const std::int64_t last =
        static_cast<std::int64_t>(rows.bottom - 1) * stride + static_cast<std::int64_t>(rows.right) * bytesPerPixel;
    return last <= rows.nBufferSize;
}

// Each chunk is a data-send command for object 0 carrying the status and payload length, then the
// payload itself when the length is nonzero.
void CEncodeBuffer::SendChunk(std::uint16_t status, const std::uint8_t* data, std::uint32_t length)
{
    pCommands->vSetdsndObjectNumber(0);
    pCommands->vSetdsndStatus(status);
    pCommands->vSetdsndDataLength(length);
    pSpooler->SendData(static_cast<const char*>(pCommands->pvGet_SendData()), pCommands->uiGetLength_SendData());
    if (length != 0) {
        pSpooler->SendData(reinterpret_cast<const char*>(data), length);
    }
}

void CEncodeBuffer::SendObjectHead(const ESCP3_tagTargetPositionForBitmap& t)
{
    // Records the row below the object's printed area.
    ulLastWritePos = t.ulVerticalPosition + t.ulPrintingAreaHeight;
    pCommands->vSetmkimObjectNumber(0);
    pCommands->vSetmkimDenominator(static_cast<std::uint16_t>(ulDenominator));
    pCommands->vSetmkimHorizontalPosition(t.ulHorizontalPosition);
    pCommands->vSetmkimVerticalPosition(t.ulVerticalPosition);
    pCommands->vSetmkimVerticalJpegPosition(t.ulVerticalJpegPosition);
    pCommands->vSetmkimPrintingAreaWidth(t.ulPrintingAreaWidth);
    pCommands->vSetmkimPrintingAreaHeight(t.ulPrintingAreaHeight);
    pSpooler->SendData(static_cast<const char*>(pCommands->pvGet_MakeImageObject()),
                       pCommands->uiGetLength_MakeImageObject());
    pSpooler->SendData(static_cast<const char*>(pCommands->pvGet_Proceed()), pCommands->uiGetLength_Proceed());
}

// Sends one complete image object: header chunk, coded strips, then the closing chunk with status
// kChunkLast, and finally a spooler flush. The window is allocated on first use and kept for later
// objects.
bool CEncodeBuffer::bConvertAndSend(ESCP3_tagBitmapParam* p, ESCP3_tagTargetPositionForBitmap* t)
{
    if (p == nullptr || t == nullptr || pCommands == nullptr || pSpooler == nullptr ||
        !RowsFit(*p, nStride, sBytesPerPixel)) {
        return false;
    }
    const int width = p->right - p->left;
    const int height = p->bottom - p->top;
    if (width <= 0 || height <= 0) return false;
    if (pWindow == nullptr && (pWindow = Alloc(kWindowSize)) == nullptr) throw std::bad_alloc();
    try {
        SendObjectHead(*t);
        CJpegAPI writer;
        SDataPattern mode = settings;
        nWindowFill = 0;
        writer.Open(pWindow, &nWindowFill, nWindowSize, width, height, &mode,
                    static_cast<std::uint32_t>(nStride), nullptr, 0);
        // The first chunk holds the stream header alone.
        SendChunk(kChunkMore, pWindow, static_cast<std::uint32_t>(nWindowFill));
        std::uint8_t* src = pvPixelToAddress(p->pbBits, p->left, p->top, sBytesPerPixel, nStride);
        for (int k = 0; k < height; k += kStripRows) {
            writer.SetData(src, kWindowSize);
            // Compress is called until it returns 3. After every other return, the window's
            // current contents go out as one more-data chunk.
            while (writer.Compress(pWindow, &nWindowFill) != 3) {
                SendChunk(kChunkMore, pWindow, static_cast<std::uint32_t>(nWindowFill));
            }
            // The source pointer moves only while another strip follows, so it never passes the
            // band's last row.
            if (k + kStripRows < height) src += static_cast<std::ptrdiff_t>(kStripRows) * nStride;
        }
        writer.Close(pWindow, &nWindowFill, nWindowSize);
        SendChunk(kChunkLast, pWindow, static_cast<std::uint32_t>(nWindowFill));
        pSpooler->Flush();
    } catch (const char*) {
        return false;
    }
    return true;
}

// The strip's row count replaces the provisional 8 in both the band and the target, so only filled
// rows are coded. nStride is switched because bConvertAndSend reads it. On failure, sStripRows is
// kept and the rows stay held.
bool CEncodeBuffer::SendStrip()
{
    strip.bottom = sStripRows;
    stripTarget.ulPrintingAreaHeight = static_cast<std::uint32_t>(sStripRows);
    stripTarget.ulLineCount = static_cast<std::uint32_t>(sStripRows);
    // The strip's rows are laid out at the stride they were taken with.
    const int current = nStride;
    nStride = nStripStride;
    const bool ok = bConvertAndSend(&strip, &stripTarget);
    nStride = current;
    if (ok) sStripRows = 0;
    return ok;
}

bool CEncodeBuffer::bFlushENCODEBuff()
{
    if (sStripRows <= 0) return true;
    return SendStrip();
}

// Band coordinates are page-relative and get ulBaseVPosition added here. Without accumulate, the
// band is sent whole.
bool CEncodeBuffer::bWriteENCODEBuff(ESCP3_tagBitmapParam* p, int stride, ESCP3_tagTargetPositionForBitmap* t,
                                     bool accumulate)
{
    if (p == nullptr || t == nullptr || stride <= 0 || sBytesPerPixel <= 0 || !RowsFit(*p, stride, sBytesPerPixel)) {
        return false;
    }
    // Rows held at another stride go out before the strip is resized.
    if (sStripRows > 0 && stride != nStripStride && !SendStrip()) return false;
    nStride = stride;
    if (pWindow == nullptr && (pWindow = Alloc(kWindowSize)) == nullptr) throw std::bad_alloc();
    const std::int64_t need = static_cast<std::int64_t>(kStripRows) * stride;
    // Reallocation discards held rows. This can only happen after the stride check above has sent
    // rows of another stride. nBufferSize is zeroed first, so a failed allocation leaves an empty
    // strip.
    if (strip.pbBits == nullptr || strip.nBufferSize < need) {
        Mem_Free(strip.pbBits);
        strip.pbBits = Alloc(need);
        strip.nBufferSize = 0;
        sStripRows = 0;
        if (strip.pbBits == nullptr) throw std::bad_alloc();
        strip.nBufferSize = static_cast<std::int32_t>(need);
    }

    t->ulVerticalPosition += ulBaseVPosition;
    t->ulVerticalJpegPosition += ulBaseVPosition;
    // ulNextRaster becomes the first JPEG row below this band and is used by bOutBunnerObject.
    ulNextRaster = t->ulVerticalJpegPosition + t->ulLineCount;

    if (!accumulate) return bConvertAndSend(p, t);

    // One row of the band moves into the strip: the object loses its top
    // row (and, when the object starts at its data, its top edge).
    auto take_row = [&](int c) {
        std::memcpy(strip.pbBits + static_cast<std::ptrdiff_t>(c) * stride,
                    p->pbBits + static_cast<std::ptrdiff_t>(p->top) * stride, static_cast<std::size_t>(stride));
        ++p->top;
        if (t->ulVerticalPosition == t->ulVerticalJpegPosition) {
            if (t->ulPrintingAreaHeight > 0) --t->ulPrintingAreaHeight;
            ++t->ulVerticalPosition;
        }
        if (t->ulLineCount > 0) --t->ulLineCount;
        ++t->ulVerticalJpegPosition;
    };

    // d is the band's first JPEG row measured from the strip's first row. For example, 3 held rows
    // at row 100 and a band at row 105 give d = 5 and gap = 2 white rows. Then up to 3 band rows
    // fill the strip to 8 and it is sent.
    if (sStripRows > 0) {
        int c = sStripRows;
        const std::int64_t d =
            static_cast<std::int64_t>(t->ulVerticalJpegPosition) - static_cast<std::int64_t>(stripTarget.ulVerticalJpegPosition);
        if (d >= kStripRows || d < c) {
            // The band does not continue the strip downward (it starts a
            // strip or more below it, overlaps it or lies above it): the
            // strip goes out with its real row count.
            if (!SendStrip()) return false;
        } else {
            const int gap = static_cast<int>(d) - c;  // 0 .. 7 - c: white rows between
            if (gap > 0) {
                std::memset(strip.pbBits + static_cast<std::ptrdiff_t>(c) * stride, 0xFF,
                            static_cast<std::size_t>(gap) * static_cast<std::size_t>(stride));
                c += gap;
            }
            // If the strip is still short of 8 rows afterwards, n equaled the band's whole row
            // count, so the band is used up and the early return below loses nothing.
            const int n = std::min(kStripRows - c, p->bottom - p->top);
            for (int i = 0; i < n; ++i) take_row(c++);
            strip.left = std::min(strip.left, p->left);
            strip.right = std::max(strip.right, p->right);
            // The strip's target widens to cover both left edges and the larger width.
            if (stripTarget.ulHorizontalPosition > t->ulHorizontalPosition) {
                stripTarget.ulPrintingAreaWidth += stripTarget.ulHorizontalPosition - t->ulHorizontalPosition;
                stripTarget.ulHorizontalPosition = t->ulHorizontalPosition;
            }
            if (t->ulPrintingAreaWidth > stripTarget.ulPrintingAreaWidth) {
                stripTarget.ulPrintingAreaWidth = t->ulPrintingAreaWidth;
            }
            sStripRows = static_cast<std::int16_t>(c);
            if (c < kStripRows) return true;
            if (!SendStrip()) return false;
        }
    }

    // Hold back the bottom rows that do not fill a strip.
    const int r = static_cast<int>(t->ulLineCount % kStripRows);
    if (r != 0 && static_cast<std::int64_t>(p->bottom) - p->top == static_cast<std::int64_t>(t->ulLineCount)) {
        std::memcpy(strip.pbBits, p->pbBits + static_cast<std::ptrdiff_t>(p->bottom - r) * stride,
                    static_cast<std::size_t>(r) * static_cast<std::size_t>(stride));
        p->bottom -= r;
        t->ulPrintingAreaHeight -= std::min<std::uint32_t>(t->ulPrintingAreaHeight, static_cast<std::uint32_t>(r));
        t->ulLineCount -= static_cast<std::uint32_t>(r);
        sStripRows = static_cast<std::int16_t>(r);
        nStripStride = stride;
        strip.left = p->left;
        strip.right = p->right;
        strip.top = 0;
        // The 8-row extents are provisional; SendStrip replaces them with the real row count.
        strip.bottom = kStripRows;
        stripTarget.ulHorizontalPosition = t->ulHorizontalPosition;
        stripTarget.ulPrintingAreaWidth = t->ulPrintingAreaWidth;
        // After ulLineCount dropped by r, this is the JPEG row of the first held row.
        stripTarget.ulVerticalPosition = t->ulVerticalJpegPosition + t->ulLineCount;
        stripTarget.ulVerticalJpegPosition = stripTarget.ulVerticalPosition;
        stripTarget.ulPrintingAreaHeight = kStripRows;
        stripTarget.ulLineCount = kStripRows;
    }
    // A band whose rows all went into the strip sends nothing now.
    if (t->ulPrintingAreaHeight == 0 || p->bottom <= p->top) return true;
    return bConvertAndSend(p, t);
}

// Pads the current page when printing stopped inside it. It sends at most 8 white rows,
// unaccumulated, from a temporary 8-pixel-wide buffer. For example, h = 100 and 97 rows printed
// give b = 97 and c = 3; 250 rows printed give b = 50 and c = 8. No object is sent when b is 0.
bool CEncodeBuffer::bOutBunnerObject()
{
    const std::uint32_t h = ulPageHeight;
    if (h == 0) return true;
    // Rows of the current page printed so far (none when nothing of it
    // went out), in whole pages of h.
    const std::uint32_t printed = ulNextRaster > ulBaseVPosition ? ulNextRaster - ulBaseVPosition : 0;
    const std::uint32_t b = printed % h;
    if (b == 0) return true;
    const std::uint32_t c = std::min<std::uint32_t>(h - b, kStripRows);
    // Wide enough for 8 pixels of 4 bytes whatever the last band's stride.
    const int stride = std::max(nStride, 8 * 4);
    std::uint8_t* white = Alloc(static_cast<std::int64_t>(kStripRows) * stride);
    if (white == nullptr) throw std::bad_alloc();
    std::memset(white, 0xFF, static_cast<std::size_t>(kStripRows) * static_cast<std::size_t>(stride));
    ESCP3_tagBitmapParam rows = {white, kStripRows * stride, 0, 0, 8, static_cast<std::int32_t>(c)};
    ESCP3_tagTargetPositionForBitmap target = {0, h - c, 8, c, h - c, c};
    const bool ok = bWriteENCODEBuff(&rows, stride, &target, false);
    Mem_Free(white);
    return ok;
}
