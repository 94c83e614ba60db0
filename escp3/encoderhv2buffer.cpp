/*
 * Codes image objects losslessly with RHV2. bInitEncodeBuffa must run first: it picks the RHV2
 * pixel mode and the source and coded pixel sizes from the input type and print format, and until
 * then bConvertAndSend refuses every call. For each object bConvertAndSend sends the head, then
 * walks the rows in groups of up to eight. Each group is packed into the coded layout, compressed
 * and sent as its own dsnd chunk, and an empty closing chunk ends the object. The output, work and
 * pack buffers stay allocated between calls and are reallocated only when a group needs more.
 */
#include "escp3/encoderhv2buffer.h"

#include <algorithm>
#include <cstring>

#include "core/tvspool.h"
#include "escp3/escp3v1.h"
#include "escp3/rhv2.h"

namespace {

// Bounds the rows packed and compressed at once; each group becomes one chunk.
constexpr int kGroupRows = 8;  // lines per RHV2 object
// Status of every data chunk; only the empty closing chunk carries kChunkLast.
constexpr std::uint16_t kChunkMore = 0;
constexpr std::uint16_t kChunkLast = 1;

}  // namespace

CEncodeRhv2Buffer::CEncodeRhv2Buffer(CTolvaSpooler* spooler, CESCP3V1* commands, unsigned int pageHeight)
    : CEncodeBuffer(spooler, commands, pageHeight)
{
}

// pPack is freed here, not in FreeRhv2, so it survives the FreeRhv2 calls made when the output or
// work buffer must grow.
CEncodeRhv2Buffer::~CEncodeRhv2Buffer()
{
    FreeRhv2();
    Mem_Free(pPack);
}

// Capacities drop to 0 with the pointers, so the next group allocates both buffers again.
void CEncodeRhv2Buffer::FreeRhv2()
{
    Mem_Free(pOut);
    pOut = nullptr;
    ulOutCapacity = 0;
    Mem_Free(pWork);
    pWork = nullptr;
    ulWorkCapacity = 0;
}

// Example: type 8 (BGRX) with print format 1 gives mode 2, 4 source bytes and 3 coded bytes. Type
// 4 with format 1 gives mode 1 and 4 coded bytes, so rows are copied as they are. Print format 0
// with any 4-byte type gives mode 0 and one gray byte per pixel. The print resolution is not used.
bool CEncodeRhv2Buffer::bInitEncodeBuffa(unsigned int denominator, int inputType, int printFormat, const tagPOINT&)
{
    // Gray input is one byte per pixel in and out, so Pack copies it unchanged.
    if (inputType == 0) {
        nMode = 0;
        nSourceBytes = nCodedBytes = 1;
    } else if (inputType == 4 || inputType == 7 || inputType == 8) {
        nSourceBytes = 4;
        if (printFormat == 0) {
            // Composite-black 4-byte pixels, coded as one gray byte each.
            nMode = 0;
            nCodedBytes = 1;
        } else {
            nMode = inputType == 4 ? 1 : 2;
            nCodedBytes = inputType == 4 ? 4 : 3;
        }
    } else {
        return false;
    }
    nInputType = inputType;
    nPrintFormat = printFormat;
    ulDenominator = denominator;
    // The base encoder's pixel size is the source size, not the coded one.
    sBytesPerPixel = static_cast<std::int16_t>(nSourceBytes);
    return true;
}

// Writes into pPack, which the caller must already have sized to w x nCodedBytes x n bytes.
void CEncodeRhv2Buffer::Pack(const std::uint8_t* src, int stride, int w, int n)
{
    std::uint8_t* out = pPack;
    // Type 8 stores blue first, so red and blue swap places as each pixel is read.
    const bool blueFirst = nInputType == 8;
    for (int y = 0; y < n; ++y) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * stride;
        if (nSourceBytes == nCodedBytes) {
            std::memcpy(out, s, static_cast<std::size_t>(w) * static_cast<std::size_t>(nCodedBytes));
            out += static_cast<std::ptrdiff_t>(w) * nCodedBytes;
            continue;
        }
        for (int x = 0; x < w; ++x, s += 4) {
            const int r = blueFirst ? s[2] : s[0];
            const int g = s[1];
            const int b = blueFirst ? s[0] : s[2];
            // Example: BGRX bytes 10, 20, 30 read as r 30, g 20, b 10. In RGB they are coded 30,
            // 20, 10; in gray (900 + 1180 + 110) / 100 = 21. Equal channels give r either way.
            if (nCodedBytes == 3) {
                *out++ = static_cast<std::uint8_t>(r);
                *out++ = static_cast<std::uint8_t>(g);
                *out++ = static_cast<std::uint8_t>(b);
            } else if (r == g && g == b) {
                *out++ = static_cast<std::uint8_t>(r);
            } else {
                // The weighted mean of the front end's gray conversion.
                *out++ = CompositeGray(r, g, b);
            }
        }
    }
}

// Fails without sending anything when the encoder is uninitialised or the rows overrun their
// buffer. Once the head is out, a failing group stops the loop, but the closing chunk and the
// flush still go out and the result is false. A const char* thrown while sending also ends the
// call with false.
bool CEncodeRhv2Buffer::bConvertAndSend(ESCP3_tagBitmapParam* p, ESCP3_tagTargetPositionForBitmap* t)
{
    if (p == nullptr || t == nullptr || pCommands == nullptr || pSpooler == nullptr || nSourceBytes == 0 ||
        !RowsFit(*p, nStride, nSourceBytes)) {
        return false;
    }
    const int w = p->right - p->left;
    const int h = p->bottom - p->top;
    // Rows without columns are refused. A height of 0 or less sends only the head and the closing
    // chunk.
    if (w <= 0 && h > 0) return false;
    bool ok = true;
    try {
        SendObjectHead(*t);
        // Addressing uses nStride, the stride the base class keeps, not a per-call value.
        const std::uint8_t* src = pvPixelToAddress(p->pbBits, p->left, p->top, static_cast<std::int16_t>(nSourceBytes),
                                                   nStride);
        // The coded rows are packed, w pixels apart, in the encoder's own
        // buffer: the caller's band is left as it came.
        const std::uint32_t packedStride = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(nCodedBytes);
        // Example: h 19 gives groups of 8, 8 and 3 rows.
        for (int done = 0; ok && done < h; done += kGroupRows) {
            const int n = std::min(kGroupRows, h - done);
            // The 64-bit product lets the INT32_MAX check catch an overflowing size before Alloc.
            const std::uint64_t packBytes = static_cast<std::uint64_t>(packedStride) * static_cast<std::uint64_t>(n);
            const std::uint32_t outSize = Rhv2GetRhv2BufSize(kRhv2Compress, static_cast<std::uint32_t>(nMode),
                                                             static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(n),
                                                             packedStride);
            const std::uint32_t workSize = Rhv2GetWorkBufSize(static_cast<std::uint32_t>(nMode),
                                                              static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(n));
            // A size of 0 from either RHV2 size query counts as failure.
            if (outSize == 0 || workSize == 0 || packBytes > INT32_MAX) {
                ok = false;
                break;
            }
            // Both buffers are replaced together when either is too small. The capacities record
            // the sizes last allocated, so later, smaller groups reuse them.
            if (outSize > ulOutCapacity || workSize > ulWorkCapacity) {
                FreeRhv2();
                pOut = Alloc(outSize);
                pWork = Alloc(workSize);
                if (pOut == nullptr || pWork == nullptr) {
                    FreeRhv2();
                    ok = false;
                    break;
                }
                ulOutCapacity = outSize;
                ulWorkCapacity = workSize;
            }
            // The capacity is cleared before Alloc, so a failed allocation leaves no stale size
            // behind.
            if (packBytes > ulPackCapacity) {
                Mem_Free(pPack);
                ulPackCapacity = 0;
                if ((pPack = Alloc(static_cast<std::int64_t>(packBytes))) == nullptr) {
                    ok = false;
                    break;
                }
                ulPackCapacity = static_cast<std::uint32_t>(packBytes);
            }
            Pack(src, nStride, w, n);
            std::int32_t size = 0;
            // A nonzero return or a negative size fails the object. The compressor is given the
            // full buffer capacities, not this group's sizes.
            if (Rhv2CompDecomp(kRhv2Compress, static_cast<std::uint32_t>(nMode), static_cast<std::uint32_t>(w),
                               static_cast<std::uint32_t>(n), packedStride, pPack, static_cast<std::uint32_t>(packBytes),
                               pOut, ulOutCapacity, pWork, ulWorkCapacity, &size) != 0 ||
                size < 0) {
                ok = false;
                break;
            }
            SendChunk(kChunkMore, pOut, static_cast<std::uint32_t>(size));
            // The source pointer moves on by n rows of the band's stride, while the packed rows
            // always start again at pPack.
            src += static_cast<std::ptrdiff_t>(n) * nStride;
        }
        // The empty closing chunk ends the image object.
        SendChunk(kChunkLast, nullptr, 0);
        // Flushes the spooler once the whole object is sent.
        pSpooler->Flush();
    } catch (const char*) {
        return false;
    }
    return ok;
}
