// RHV2 object entry: header, RAT placement and the narrow-image widening
// around the line codec.
#include "escp3/rhv2.h"

#include <cstring>
#include <span>

#include "escp3/tarn2rhv2comp.h"
#include "escp3/tarn2rhv2decomp.h"

namespace {

// Offset where the RAT starts; the coded planes follow the RAT.
constexpr std::uint32_t kHeaderBytes = 8;
// Fit32 reports sizes above this as 0. Object and image totals must also stay within 2^31 - 1,
// because sizeOut is a signed 32-bit value.
constexpr std::uint64_t kMaxSize32 = 0xFFFFFFFFull;
constexpr std::uint64_t kMaxSigned32 = 0x7FFFFFFFull;
// Narrow images are coded as lines of this many pixels.
constexpr std::uint32_t kMinCodedWidth = 3;

// Codec sample layout of each pixel type.
constexpr std::int32_t kTypeCode[3] = {kTarn2Rhv2Gray, kTarn2Rhv2FourByte, kTarn2Rhv2ThreeByte};

// A return of 0 also means "does not fit", so callers such as the work-size check treat 0 as
// failure.
std::uint32_t Fit32(std::uint64_t v) { return v > kMaxSize32 ? 0 : static_cast<std::uint32_t>(v); }

// Only the layout, width, lines and stride vary. The other fields are the fixed values the codec's
// parameter check requires: source advance 2, no output alignment, interline 1, raw fallback 1 and
// limit mode 2.
Tarn2Rhv2Param MakeParam(std::uint32_t type, std::uint32_t width, std::uint32_t lines,
                         std::uint32_t stride) {
    Tarn2Rhv2Param rec{};
    rec.width = static_cast<std::int32_t>(width);
    rec.lines = static_cast<std::int32_t>(lines);
    // type indexes kTypeCode, so it must be 0 to 2; Rhv2CompDecomp rejects larger types before
    // this is called.
    rec.typeCode = kTypeCode[type];
    rec.sampleBits = 0;
    rec.sourceAdvance = 2;
    rec.outputAlign = 0;
    rec.stride = static_cast<std::int32_t>(stride);
    rec.interLine = 1;
    rec.rawFallback = 1;
    rec.limitMode = 2;
    rec.limitOffset1 = 0;
    rec.limitOffset2 = 0;
    return rec;
}

}  // namespace

std::uint32_t Rhv2GetColorSize(std::uint32_t type) {
    switch (type) {
        case 0: return 1;
        case 1: return 4;
        case 2: return 3;
        default: return 0;
    }
}

// Example: type 1 (4 bytes) with 8 lines gives 4 x 8 x 4 = 128 bytes, one 32-bit length per plane
// and line.
std::uint32_t Rhv2GetRATSize(std::uint32_t type, std::uint32_t lines) {
    return Fit32(static_cast<std::uint64_t>(Rhv2GetColorSize(type)) * lines * 4);
}

std::uint32_t Rhv2GetRhv2BufSize(std::uint32_t mode, std::uint32_t type, std::uint32_t width,
                                 std::uint32_t lines, std::uint32_t stride) {
    if (mode == kRhv2Compress) {
        const std::uint64_t cs = Rhv2GetColorSize(type);
        const std::uint64_t perPlane =
            width > 2 ? (13ull * width + 27) / 8 : 8;
        return Fit32(cs * lines * 4 + perPlane * cs * lines + kHeaderBytes);
    }
    // Decompression fills the whole strided image, padding bytes included.
    if (mode == kRhv2Decompress) return Fit32(static_cast<std::uint64_t>(lines) * stride);
    return 0;
}

std::uint32_t Rhv2GetWorkBufSize(std::uint32_t type, std::uint32_t width, std::uint32_t lines) {
    const std::uint64_t cs = Rhv2GetColorSize(type);
    // Example for a narrow image: width 2, type 0, 8 lines gives 3 x 1 x 10 = 30 bytes, made up of
    // two 3-byte line buffers and a 24-byte widened image.
    if (width > 2) return Fit32(2ull * width * cs);
    return Fit32(kMinCodedWidth * cs * (static_cast<std::uint64_t>(lines) + 2));
}

int Rhv2CompDecomp(std::uint32_t mode, std::uint32_t type, std::uint32_t width,
                   std::uint32_t lines, std::uint32_t stride, const std::uint8_t* source,
                   std::uint32_t sourceSize, std::uint8_t* destination,
                   std::uint32_t destinationSize, std::uint8_t* work, std::uint32_t workSize,
                   std::int32_t* sizeOut) {
    if (mode > kRhv2Decompress || type > 2 || width == 0 || lines == 0 || stride == 0 ||
        source == nullptr || destination == nullptr || work == nullptr || sizeOut == nullptr) {
        return -1;
    }
    const std::uint32_t cs = Rhv2GetColorSize(type);
    const std::uint64_t lineBytes = static_cast<std::uint64_t>(width) * cs;
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(lines) * stride;
    // A stride of at least lineBytes keeps lines from overlapping. The cap lets lines x stride be
    // returned in the signed sizeOut.
    if (stride < lineBytes || imageBytes > kMaxSigned32) return -1;
    const std::uint32_t workNeed = Rhv2GetWorkBufSize(type, width, lines);
    // workNeed is 0 when the size overflowed 32 bits, so that case fails here too.
    if (workNeed == 0 || workSize < workNeed) return -1;
    // lines x 4 x cs <= 4 x lines x stride < 2^33.
    const std::uint64_t ratSize = 4ull * cs * lines;

    // Widths below 3: the image is handled as 3-pixel lines in the work
    // buffer after the codec's two 3-pixel line buffers.
    const bool narrow = width < kMinCodedWidth;
    const std::uint32_t wideStride = kMinCodedWidth * cs;
    // For a narrow image the codec sees only the two 3-pixel line buffers, and the widened image
    // sits right after them. Example: width 1, type 1, 5 lines gives wideStride 12, codec work 24
    // and an image of 60 bytes, which is 84 bytes in all, the size the check above demanded.
    const std::uint64_t codecWorkSize = narrow ? 2ull * wideStride : workSize;
    const std::span<std::uint8_t> codecWork(work, codecWorkSize);
    const std::span<std::uint8_t> wide(work + codecWorkSize,
                                       narrow ? static_cast<std::uint64_t>(wideStride) * lines : 0);
    // A narrow image is handed to the codec as width 3 with the wide stride, so the codec's
    // minimum width of 3 is met.
    const Tarn2Rhv2Param rec = narrow ? MakeParam(type, kMinCodedWidth, lines, wideStride)
                                      : MakeParam(type, width, lines, stride);

    if (mode == kRhv2Compress) {
        // The last line needs only lineBytes, not a full stride. lines is at least 1 here, so
        // lines - 1 cannot wrap.
        if (static_cast<std::uint64_t>(lines - 1) * stride + lineBytes > sourceSize ||
            kHeaderBytes + ratSize > destinationSize) {
            return -1;
        }
        std::span<const std::uint8_t> image(source, sourceSize);
        if (narrow) {
            // Clearing first fills the padding samples of each 3-pixel line, since each line
            // copies only width x bytes per pixel.
            std::memset(wide.data(), 0, wide.size());
            for (std::uint32_t y = 0; y < lines; ++y) {
                std::memcpy(wide.data() + static_cast<std::size_t>(y) * wideStride,
                            source + static_cast<std::uint64_t>(y) * stride, lineBytes);
            }
            image = wide;
        }
        std::int32_t coded = 0;
        // The codec writes only into these two spans: the RAT right after the header, then the
        // planes.
        const std::span<std::uint8_t> rat(destination + kHeaderBytes, ratSize);
        const std::span<std::uint8_t> planes(destination + kHeaderBytes + ratSize,
                                             destinationSize - kHeaderBytes - ratSize);
        if (Tarn2Rhv2Compress(image, planes, rat, codecWork, rec, &coded) != 0) return -1;
        const std::uint64_t total = kHeaderBytes + ratSize + static_cast<std::uint64_t>(coded);
        // The total is checked against the signed 32-bit result even though the parts already fit
        // in the destination.
        if (total > kMaxSigned32) return -1;
        destination[0] = 0xFF;
        destination[1] = 0x00;
        destination[2] = static_cast<std::uint8_t>(cs);
        destination[3] = type == 2 ? 1 : 0;
        destination[4] = static_cast<std::uint8_t>(lines >> 24);
        destination[5] = static_cast<std::uint8_t>(lines >> 16);
        destination[6] = static_cast<std::uint8_t>(lines >> 8);
        destination[7] = static_cast<std::uint8_t>(lines);
        *sizeOut = static_cast<std::int32_t>(total);
        return 0;
    }

    // Decompression; the header is not read, the caller names type, width
    // and lines.
    if (kHeaderBytes + ratSize > sourceSize || imageBytes > destinationSize) return -1;
    const std::span<const std::uint8_t> rat(source + kHeaderBytes, ratSize);
    const std::span<const std::uint8_t> planes(source + kHeaderBytes + ratSize,
                                               sourceSize - kHeaderBytes - ratSize);
    // A narrow image decodes into the wide buffer first. Each line is then copied out and its
    // bytes past lineBytes are cleared.
    const std::span<std::uint8_t> image = narrow ? wide : std::span<std::uint8_t>(destination, imageBytes);
    if (Tarn2Rhv2Decompress(planes, image, rat, codecWork, rec) != 0) return -1;
    if (narrow) {
        for (std::uint32_t y = 0; y < lines; ++y) {
            std::uint8_t* dst = destination + static_cast<std::uint64_t>(y) * stride;
            std::memcpy(dst, wide.data() + static_cast<std::size_t>(y) * wideStride, lineBytes);
            // Example: width 2, type 0, stride 4 copies 2 samples and clears 2 bytes.
            std::memset(dst + lineBytes, 0, stride - lineBytes);
        }
    }
    *sizeOut = static_cast<std::int32_t>(imageBytes);
    return 0;
}
