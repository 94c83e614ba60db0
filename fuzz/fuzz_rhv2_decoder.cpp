// Fuzz target of the RHV2 object decoder. The first five input bytes pick
// the geometry: byte 0 the pixel type (mod 3) and the use of the rest (bits
// 2-3), bytes 1-2 the width (1..700), byte 3 the lines (1..8), byte 4 the
// stride padding (0..3). The rest is used
//   0: as an object, decoded as it is;
//   1: as an image, coded and decoded, which must give it back;
//   2: as an image, coded, then one object byte (chosen by the image's first
//      bytes) changed before decoding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "escp3/rhv2.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int Decode(std::uint32_t type, std::uint32_t width, std::uint32_t lines, std::uint32_t stride,
           const Bytes& object, Bytes& image) {
    image.assign(Rhv2GetRhv2BufSize(kRhv2Decompress, type, width, lines, stride), 0xCC);
    Bytes work(Rhv2GetWorkBufSize(type, width, lines));
    std::int32_t size = 0;
    // An exact-size copy, so that reading past the object is caught.
    std::uint8_t* obj = static_cast<std::uint8_t*>(std::malloc(object.size() + 1));
    if (!object.empty()) std::memcpy(obj, object.data(), object.size());
    const int r = Rhv2CompDecomp(kRhv2Decompress, type, width, lines, stride, obj,
                                 static_cast<std::uint32_t>(object.size()), image.data(),
                                 static_cast<std::uint32_t>(image.size()), work.data(),
                                 static_cast<std::uint32_t>(work.size()), &size);
    std::free(obj);
    if (r == 0 && size != static_cast<std::int32_t>(lines * stride)) std::abort();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t type = data[0] % 3;
    const int use = (data[0] >> 2) % 3;
    const std::uint32_t width = 1 + (static_cast<std::uint32_t>(data[1] | (data[2] << 8)) % 700);
    const std::uint32_t lines = 1 + data[3] % 8;
    const std::uint32_t bpp = Rhv2GetColorSize(type);
    const std::uint32_t stride = width * bpp + data[4] % 4;
    Bytes rest(data + 5, data + size);
    Bytes image;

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
