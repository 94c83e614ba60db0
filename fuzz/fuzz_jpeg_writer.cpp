// Fuzz target of the JPEG stream writer: the first bytes choose the mode
// record (in and out of the accepted ranges), the image size and the strip
// window; the rest fills the pixels. The band buffer is exactly stride x
// height bytes, so any read past an image line shows up. A stream that was
// accepted must come back in chunks of multiples of 16 bytes and end with
// the end-of-image marker and zero padding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "escp3/cjpegapi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size <= 16) return 0;
    auto pick = [&](int i, int range, int offset) { return static_cast<int>(data[i] % range) - offset; };
    SDataPattern mode{pick(0, 4, 0), pick(1, 4, 0), pick(2, 6, 0), pick(3, 4, 0), pick(4, 3, 0), pick(5, 10, 0),
                      pick(6, 3, 0), pick(7, 2, 0), pick(8, 3, 0), data[9] % 2 ? 16 : pick(9, 18, 0)};
    const int width = 1 + data[10] % 200 + (data[11] & 1) * 1200;
    const int height = 1 + data[12] % 40;
    const int window = (data[13] & 1) ? 32768 : 2048 + 16 * (data[13] >> 1);
    const int pixelBytes = mode.nColorOrder == 2 ? 2 : 4;
    const int stride = width * pixelBytes + data[14] % 5;
    std::vector<unsigned char> band(static_cast<std::size_t>(stride) * height);
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = data[16 + i % (size - 16)];
    const bool twoLines = mode.nColorOrder != 2 && (mode.nSampling == 1 || mode.nSampling == 3);
    const int stripLines = twoLines ? 16 : 8;

    std::vector<unsigned char> win(static_cast<std::size_t>(window < 4096 ? 4096 : window));
    CJpegAPI w;
    int len = 0;
    try {
        w.Open(win.data(), &len, window < 3072 ? 3072 : window, width, height, &mode,
               static_cast<std::uint32_t>(stride), nullptr, 0);
        if (len % 16 != 0) std::abort();
        for (int y = 0; y < height; y += stripLines) {
            w.SetData(band.data() + static_cast<std::size_t>(y) * stride, window);
            for (;;) {
                const int r = w.Compress(win.data(), &len);
                if (r == 3) break;
                if (len % 16 != 0 || len > window) std::abort();
            }
        }
        w.Close(win.data(), &len, static_cast<int>(win.size()));
        if (len % 16 != 0 || len < 2) std::abort();
        int end = len;
        while (end > 0 && win[end - 1] == 0) --end;
        if (end < 2 || win[end - 2] != 0xFF || win[end - 1] != 0xD9) std::abort();
    } catch (const ERR&) {
    } catch (const COMP_ERR&) {
    }
    return 0;
}
