// Helpers of the RHV2 object tests: compress and decompress through the
// object entry with buffers sized by the size functions.
#pragma once

#include <cstdint>
#include <vector>

#include "escp3/rhv2.h"

namespace rhv2test {

using Bytes = std::vector<std::uint8_t>;

struct Coded {
    int result = -1;
    Bytes object;  // the object, cut to the reported size
};

// Compresses `image` (lines x stride bytes) into an object buffer of
// Rhv2GetRhv2BufSize bytes.
inline Coded Compress(std::uint32_t type, std::uint32_t width, std::uint32_t lines,
                      std::uint32_t stride, const Bytes& image) {
    Coded c;
    Bytes out(Rhv2GetRhv2BufSize(kRhv2Compress, type, width, lines, stride));
    Bytes work(Rhv2GetWorkBufSize(type, width, lines));
    std::int32_t size = -7;
    c.result = Rhv2CompDecomp(kRhv2Compress, type, width, lines, stride, image.data(),
                              static_cast<std::uint32_t>(image.size()), out.data(),
                              static_cast<std::uint32_t>(out.size()), work.data(),
                              static_cast<std::uint32_t>(work.size()), &size);
    if (c.result == 0) {
        if (size < 0 || static_cast<std::size_t>(size) > out.size()) {
            c.result = -100;  // reported size outside the buffer
        } else {
            out.resize(static_cast<std::size_t>(size));
            c.object = out;
        }
    }
    return c;
}

struct Decoded {
    int result = -1;
    std::int32_t size = -7;
    Bytes image;
};

// Decompresses into an image buffer of lines x stride bytes prefilled with
// `fill`.
inline Decoded Decompress(std::uint32_t type, std::uint32_t width, std::uint32_t lines,
                          std::uint32_t stride, const Bytes& object, std::uint8_t fill = 0xCC) {
    Decoded d;
    d.image.assign(Rhv2GetRhv2BufSize(kRhv2Decompress, type, width, lines, stride), fill);
    Bytes work(Rhv2GetWorkBufSize(type, width, lines), 0xA5);
    d.result = Rhv2CompDecomp(kRhv2Decompress, type, width, lines, stride, object.data(),
                              static_cast<std::uint32_t>(object.size()), d.image.data(),
                              static_cast<std::uint32_t>(d.image.size()), work.data(),
                              static_cast<std::uint32_t>(work.size()), &d.size);
    return d;
}

// Object of one plane per line: header, RAT, data.
inline Bytes GrayObject(const std::vector<Bytes>& planes) {
    Bytes o = {0xFF, 0x00, 0x01, 0x00, 0, 0, 0, static_cast<std::uint8_t>(planes.size())};
    for (const Bytes& p : planes) {
        const auto n = static_cast<std::uint32_t>(p.size());
        o.insert(o.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    for (const Bytes& p : planes) o.insert(o.end(), p.begin(), p.end());
    return o;
}

}  // namespace rhv2test
