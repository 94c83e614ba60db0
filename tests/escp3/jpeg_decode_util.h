// Independent decoders of the JPEG writer's streams: djpeg (libjpeg-turbo)
// for 8-bit streams, ffmpeg for the 12-bit ones, both run as programs.
#pragma once

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/resfile_test_util.h"
#include "tools/lib/band_images.h"
#include "tools/lib/pnm.h"
#include "tools/lib/programs.h"

namespace jpegtest {

using qrtools::Band;

// Decoded RGB (gray repeated three times) over the frame's full width.
struct Decoded {
    int width = 0, height = 0;
    std::vector<double> rgb;
    double at(int x, int y, int c) const { return rgb[3 * (static_cast<std::size_t>(y) * width + x) + c]; }
};

// Frame width: the band widened by the white filler MCUs (H = 2 for the
// horizontally subsampled modes).
inline int FrameWidth(int width, int height, int h = 1)
{
    const int cols = (width + 7) / 8, rows = (height + 7) / 8;
    return width + 8 * h * (cols * rows < 1440 ? 1440 / rows - cols + 1 : 0);
}
inline int FrameWidth(const Band& b, int h = 1) { return FrameWidth(b.width, b.height, h); }

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// djpeg's PNM output of an 8-bit stream.
inline std::optional<Decoded> DecodeWithDjpeg(const std::string& djpeg, const std::vector<unsigned char>& stream)
{
    restest::TempDir dir;
    WriteFile(dir.file("in.jpg"), stream);
    if (qrtools::runProgram({djpeg, "-pnm", "-outfile", dir.file("out.ppm"), dir.file("in.jpg")}, true) != 0)
        return std::nullopt;
    qrtools::PnmImage img;
    std::string error;
    if (!qrtools::readPnm(dir.file("out.ppm"), img, error)) return std::nullopt;
    Decoded d;
    d.width = img.width;
    d.height = img.height;
    for (std::uint8_t v : img.pixels)
        for (int k = 0; k < (img.channels == 1 ? 3 : 1); ++k) d.rgb.push_back(v);
    return d;
}

// ffmpeg's raw planar YCbCr of a 12-bit stream, converted to RGB here with
// the JFIF equations. ffmpeg reports the private APP14 / APP1 segments as
// undecodable APP fields; that message is not fatal. Its native output for
// 12-bit JPEG is 16-bit planes holding the samples shifted left by 4;
// asking for exactly that keeps them unconverted (a 12-bit format would be
// rescaled to limited range).
inline std::optional<Decoded> DecodeWithFfmpeg(const std::string& ffmpeg, const std::vector<unsigned char>& stream,
                                        int width, int height)
{
    restest::TempDir dir;
    WriteFile(dir.file("in.jpg"), stream);
    if (qrtools::runProgram({ffmpeg, "-nostdin", "-v", "error", "-y", "-i", dir.file("in.jpg"), "-f", "rawvideo",
                             "-pix_fmt", "yuv444p16le", dir.file("out.raw")},
                            true) != 0)
        return std::nullopt;
    const std::vector<unsigned char> raw = restest::readAll(dir.file("out.raw"));
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    if (raw.size() != 6 * plane) return std::nullopt;
    auto sample = [&](std::size_t p, std::size_t i) {  // in 8-bit units
        return (raw[2 * (p * plane + i)] | (raw[2 * (p * plane + i) + 1] << 8)) / 256.0;
    };
    Decoded d;
    d.width = width;
    d.height = height;
    for (std::size_t i = 0; i < plane; ++i) {
        const double y = sample(0, i), cb = sample(1, i) - 128, cr = sample(2, i) - 128;
        for (double x : {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb})
            d.rgb.push_back(std::fmin(255.0, std::fmax(0.0, x)));
    }
    return d;
}

}  // namespace jpegtest
