// Helpers of the JPEG writer tests: the band encoders' writer modes, the
// band encoder's calling protocol, and a bit-string packer for hand-worked
// entropy-coded data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "escp3/cjpegapi.h"
#include "tools/lib/band_images.h"

namespace jpegtest {

using Bytes = std::vector<unsigned char>;

// Writer modes of the two JPEG band encoders (RGB order, 4-byte pixels,
// 4:4:4, quality 1, tone 1, standard coefficients).
inline SDataPattern BaselineMode()
{
    return SDataPattern{0, 2, 0, 1, 2, 1, 0, 1, 0, 1};
}
inline SDataPattern PlusMode()
{
    return SDataPattern{0, 2, 0, 1, 2, 1, 1, 1, 0, 16};
}

struct Encoded {
    std::vector<Bytes> chunks;  // as the caller sends them
    Bytes stream;               // all chunks in order
};

// Drives a writer the way the band encoder does: Open, then per strip of
// MCU-height lines SetData and Compress until 3, then Close; a chunk is
// taken after Open, after every Compress result other than 3, and after
// Close. `window` is the strip window size; Open and Close get at least
// their minimum windows (3072 and 4096 bytes) from the same buffer.
inline Encoded Encode(const qrtools::Band& band, SDataPattern mode, int window = 32768, int stripLines = 8)
{
    Encoded e;
    Bytes win(static_cast<std::size_t>(window < 4096 ? 4096 : window));
    auto take = [&](int n) {
        e.chunks.emplace_back(win.begin(), win.begin() + n);
        e.stream.insert(e.stream.end(), win.begin(), win.begin() + n);
    };
    CJpegAPI w;
    int len = 0;
    w.Open(win.data(), &len, window < 3072 ? 3072 : window, band.width, band.height, &mode, static_cast<std::uint32_t>(band.stride),
           nullptr, 0);
    take(len);
    auto& bytes = const_cast<qrtools::Band&>(band).bytes;
    for (int y = 0; y < band.height; y += stripLines) {
        w.SetData(bytes.data() + static_cast<std::size_t>(y) * band.stride, window);
        for (;;) {
            const int r = w.Compress(win.data(), &len);
            if (r == 3) break;
            take(len);
        }
    }
    w.Close(win.data(), &len, static_cast<int>(win.size()));
    take(len);
    return e;
}

// Packs a string of '0' / '1' (other characters ignored) as entropy-coded
// data: MSB first, the last byte padded with one bits, a 0x00 after every
// 0xFF, then the end-of-image marker.
inline Bytes PackBits(const std::string& bits)
{
    Bytes out;
    std::string clean;
    for (char c : bits)
        if (c == '0' || c == '1') clean += c;
    while (clean.size() % 8 != 0) clean += '1';
    for (std::size_t i = 0; i < clean.size(); i += 8) {
        const auto byte = static_cast<unsigned char>(std::stoi(clean.substr(i, 8), nullptr, 2));
        out.push_back(byte);
        if (byte == 0xFF) out.push_back(0x00);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

inline std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace jpegtest
