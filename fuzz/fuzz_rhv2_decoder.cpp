// Fuzz target of the RHV2 object decoder and of the line codec's other
// layouts. The first five input bytes pick the geometry: byte 0 the pixel
// type (mod 3) and the use of the rest (bits 2-4, mod 6), bytes 1-2 the
// width (1..700), byte 3 the lines (1..8, low three bits) and the sample
// bits (1..8, the next three), byte 4 the stride padding (0..3, low two
// bits) and the codec's type code (the next four). The rest is used
//   0: as an object, decoded as it is;
//   1: as an image, coded and decoded, which must give it back;
//   2: as an image, coded, then one object byte (chosen by the image's first
//      bytes) changed before decoding;
//   3: as a RAT and coded planes of the type code, decoded as they are;
//   4: as an image of the type code, coded and decoded, which must give
//      back what the layout keeps of it;
//   5: as in 4, then one coded byte changed before decoding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "escp3/rhv2.h"
#include "escp3/tarn2rhv2comp.h"
#include "escp3/tarn2rhv2decomp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A copy of exactly n bytes, so that reading past it is caught.
struct Exact {
    explicit Exact(const Bytes& b) : p(static_cast<std::uint8_t*>(std::malloc(b.size() + 1))), n(b.size()) {
        if (!b.empty()) std::memcpy(p, b.data(), b.size());
    }
    ~Exact() { std::free(p); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    std::span<const std::uint8_t> Span() const { return {p, n}; }
    std::uint8_t* p;
    std::size_t n;
};

int Decode(std::uint32_t type, std::uint32_t width, std::uint32_t lines, std::uint32_t stride,
           const Bytes& object, Bytes& image) {
    image.assign(Rhv2GetRhv2BufSize(kRhv2Decompress, type, width, lines, stride), 0xCC);
    Bytes work(Rhv2GetWorkBufSize(type, width, lines));
    std::int32_t size = 0;
    const Exact obj(object);
    const int r = Rhv2CompDecomp(kRhv2Decompress, type, width, lines, stride, obj.p,
                                 static_cast<std::uint32_t>(object.size()), image.data(),
                                 static_cast<std::uint32_t>(image.size()), work.data(),
                                 static_cast<std::uint32_t>(work.size()), &size);
    if (r == 0 && size != static_cast<std::int32_t>(lines * stride)) std::abort();
    return r;
}

int CodecDecode(const Tarn2Rhv2Param& rec, std::uint32_t planes, const Bytes& coded, const Bytes& rat,
                Bytes& image) {
    image.assign(static_cast<std::size_t>(rec.lines) * static_cast<std::size_t>(rec.stride), 0xCC);
    Bytes work(static_cast<std::size_t>(rec.width) * planes);
    const Exact c(coded), r(rat);
    const int result = Tarn2Rhv2Decompress(c.Span(), image, r.Span(), work, rec);
    if (result == 0) {
        // The bytes of each line past its pixels are cleared.
        const std::size_t line = static_cast<std::size_t>(rec.width) * planes;
        for (std::int32_t y = 0; y < rec.lines; ++y) {
            for (std::size_t i = line; i < static_cast<std::size_t>(rec.stride); ++i) {
                if (image[static_cast<std::size_t>(y) * static_cast<std::size_t>(rec.stride) + i] != 0) std::abort();
            }
        }
    }
    return result;
}

// A k-bit sample as 8 bits: output bit i (from the top) is sample bit
// k - 1 - (i mod k).
std::uint8_t Replicate(unsigned s, unsigned k) {
    unsigned out = 0;
    for (unsigned i = 0; i < 8; ++i) out |= ((s >> (k - 1 - i % k)) & 1u) << (7 - i);
    return static_cast<std::uint8_t>(out);
}

// What a layout gives back of one pixel line of w pixels.
Bytes Kept(std::int32_t code, unsigned k, std::uint32_t w, const std::uint8_t* line, std::uint32_t planes) {
    Bytes out(line, line + static_cast<std::size_t>(w) * planes);
    const unsigned shift = 8 - k;
    switch (code) {
        case 2: {
            Bytes yuv(out.size());
            Rhv2YuvConv(line, w, yuv.data());
            Rhv2YuvDeconv(yuv.data(), w, out.data());
            break;
        }
        case 5: case 7:
            for (auto& b : out) b = Replicate(b >> shift, k);
            break;
        case 8: case 9:
            for (auto& b : out) b &= 1u;
            break;
        case 10: case 11:
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (i % 5 == 4) out[i] &= 1u;
                else if (code == 11) out[i] = Replicate(out[i] >> shift, k);
            }
            break;
        case 12: case 13:
            // Bytes 0-3 of each pixel lose their low bits (13); then the
            // last segment of the line keeps bit 0 only; then bytes 0-3 of
            // each pixel widen (13).
            if (code == 13) {
                for (std::size_t i = 0; i < out.size(); ++i) if (i % 5 != 4) out[i] = static_cast<std::uint8_t>(out[i] >> shift);
            }
            for (std::size_t i = 4ull * w; i < out.size(); ++i) out[i] &= 1u;
            if (code == 13) {
                for (std::size_t i = 0; i < out.size(); ++i) if (i % 5 != 4) out[i] = Replicate(out[i], k);
            }
            break;
        default:  // 0, 1, 3, 4, 6, 14, 15: lossless
            break;
    }
    return out;
}

// The codec's own entries with layout `code`.
void CodecUse(int use, const std::uint8_t* data, const Bytes& rest) {
    const std::int32_t code = (data[4] >> 2) & 15;
    const unsigned k = 1 + ((data[3] >> 3) & 7);
    std::uint32_t w = 3 + (static_cast<std::uint32_t>(data[1] | (data[2] << 8)) % 700);
    if (code == 2) w += w & 1;  // pairs of pixels
    const std::uint32_t lines = 1 + data[3] % 8;
    const std::uint32_t planes = Tarn2Rhv2Planes(code);
    const std::uint32_t stride = w * planes + data[4] % 4;
    const Tarn2Rhv2Param rec{static_cast<std::int32_t>(w), static_cast<std::int32_t>(lines), code,
                             static_cast<std::int32_t>(k), 2, 0, static_cast<std::int32_t>(stride), 1, 1, 2, 0, 0};
    Bytes image;
    const std::size_t ratBytes = 4ull * planes * lines;
    if (use == 3) {
        if (rest.size() < ratBytes) return;
        const Bytes rat(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(ratBytes));
        const Bytes coded(rest.begin() + static_cast<std::ptrdiff_t>(ratBytes), rest.end());
        CodecDecode(rec, planes, coded, rat, image);
        return;
    }
    Bytes source(static_cast<std::size_t>(lines) * stride, 0);
    for (std::size_t i = 0; i < source.size() && !rest.empty(); ++i) source[i] = rest[i % rest.size()];
    Bytes coded(static_cast<std::size_t>(planes) * (w + 1) * lines), rat(ratBytes);
    Bytes work(2ull * w * planes);
    std::int32_t size = -1;
    if (Tarn2Rhv2Compress(source, coded, rat, work, rec, &size) != 0 || size < 0 ||
        static_cast<std::size_t>(size) > coded.size()) {
        std::abort();
    }
    coded.resize(static_cast<std::size_t>(size));
    if (use == 4) {
        if (CodecDecode(rec, planes, coded, rat, image) != 0) std::abort();
        for (std::uint32_t y = 0; y < lines; ++y) {
            const Bytes want = Kept(code, k, w, source.data() + static_cast<std::size_t>(y) * stride, planes);
            if (std::memcmp(image.data() + static_cast<std::size_t>(y) * stride, want.data(), want.size()) != 0) {
                std::abort();
            }
        }
        return;
    }
    if (rest.size() >= 3 && !coded.empty()) {
        const std::size_t at = (rest[0] | (rest[1] << 8)) % coded.size();
        coded[at] ^= rest[2] == 0 ? 1 : rest[2];
    }
    CodecDecode(rec, planes, coded, rat, image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t type = data[0] % 3;
    const int use = (data[0] >> 2) % 6;
    const std::uint32_t width = 1 + (static_cast<std::uint32_t>(data[1] | (data[2] << 8)) % 700);
    const std::uint32_t lines = 1 + data[3] % 8;
    const std::uint32_t bpp = Rhv2GetColorSize(type);
    const std::uint32_t stride = width * bpp + data[4] % 4;
    Bytes rest(data + 5, data + size);
    Bytes image;
    if (use >= 3) {
        CodecUse(use, data, rest);
        return 0;
    }

    if (use == 0) {
        Decode(type, width, lines, stride, rest, image);
        return 0;
    }

    Bytes source(static_cast<std::size_t>(lines) * stride, 0);
    for (std::size_t i = 0; i < source.size() && !rest.empty(); ++i) source[i] = rest[i % rest.size()];
    Bytes object(Rhv2GetRhv2BufSize(kRhv2Compress, type, width, lines, stride));
    Bytes work(Rhv2GetWorkBufSize(type, width, lines));
    std::int32_t coded = 0;
    if (Rhv2CompDecomp(kRhv2Compress, type, width, lines, stride, source.data(),
                       static_cast<std::uint32_t>(source.size()), object.data(),
                       static_cast<std::uint32_t>(object.size()), work.data(),
                       static_cast<std::uint32_t>(work.size()), &coded) != 0 ||
        coded < 0 || static_cast<std::size_t>(coded) > object.size()) {
        std::abort();
    }
    object.resize(static_cast<std::size_t>(coded));

    if (use == 1) {
        if (Decode(type, width, lines, stride, object, image) != 0) std::abort();
        for (std::uint32_t y = 0; y < lines; ++y) {
            for (std::uint32_t i = 0; i < stride; ++i) {
                const std::uint8_t want = i < width * bpp ? source[y * stride + i] : 0;
                if (image[y * stride + i] != want) std::abort();
            }
        }
        return 0;
    }

    if (rest.size() >= 3) {
        const std::size_t at = (rest[0] | (rest[1] << 8)) % object.size();
        object[at] ^= rest[2] == 0 ? 1 : rest[2];
    }
    Decode(type, width, lines, stride, object, image);
    return 0;
}
