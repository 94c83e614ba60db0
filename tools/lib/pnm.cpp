#include "tools/lib/pnm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace qrtools {

namespace {

// Skips white space and comments; false at the end of the data.
bool skipSpace(const std::vector<std::uint8_t>& f, std::size_t& pos)
{
    while (pos < f.size()) {
        if (f[pos] == '#') {
            while (pos < f.size() && f[pos] != '\n')
                ++pos;
        } else if (std::isspace(f[pos]) != 0) {
            ++pos;
        } else {
            return true;
        }
    }
    return false;
}

bool readNumber(const std::vector<std::uint8_t>& f, std::size_t& pos, int limit, int& value)
{
    if (!skipSpace(f, pos) || std::isdigit(f[pos]) == 0)
        return false;
    long long v = 0;
    while (pos < f.size() && std::isdigit(f[pos]) != 0) {
        v = v * 10 + (f[pos] - '0');
        if (v > limit)
            return false;
        ++pos;
    }
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool parsePnm(const std::vector<std::uint8_t>& file, PnmImage& image, std::string& error)
{
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) {
        error = "not a binary P5 or P6 image";
        return false;
    }
    const int channels = file[1] == '5' ? 1 : 3;
    std::size_t pos = 2;
    int width = 0, height = 0, maxval = 0;
    if (!readNumber(file, pos, kPnmMaxSide, width) || !readNumber(file, pos, kPnmMaxSide, height) ||
        !readNumber(file, pos, 65535, maxval)) {
        error = "bad or oversized header";
        return false;
    }
    if (width < 1 || height < 1 || maxval < 1 || maxval > 255) {
        error = "unsupported size or sample depth";
        return false;
    }
    if (pos >= file.size() || std::isspace(file[pos]) == 0) {
        error = "bad header end";
        return false;
    }
    ++pos;  // the single white-space byte before the samples
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels;
    if (file.size() - pos < count) {
        error = "image data shorter than its header says";
        return false;
    }
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                        file.begin() + static_cast<std::ptrdiff_t>(pos + count));
    if (maxval != 255) {
        for (std::uint8_t& s : image.pixels)
            s = static_cast<std::uint8_t>(s >= maxval ? 255 : (s * 255 + maxval / 2) / maxval);
    }
    return true;
}

bool readPnm(const std::string& path, PnmImage& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return parsePnm(data, image, error);
}

std::vector<std::uint8_t> encodePnm(const PnmImage& image)
{
    const std::string header = std::string(image.channels == 1 ? "P5" : "P6") + "\n" +
                               std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

bool writePnm(const std::string& path, const PnmImage& image)
{
    const std::vector<std::uint8_t> data = encodePnm(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

PnmImage makeSampleImage(int width, int height)
{
    PnmImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    static constexpr std::uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    const int frame = std::max(1, std::min(width, height) / 50);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            if (x < frame || y < frame || x >= width - frame || y >= height - frame) {
                p[0] = p[1] = p[2] = 32;
            } else if (y < height * 2 / 3) {
                const auto* bar = kBars[static_cast<std::size_t>(x) * 8 / static_cast<std::size_t>(width)];
                p[0] = bar[0];
                p[1] = bar[1];
                p[2] = bar[2];
            } else {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            }
        }
    }
    return image;
}

}  // namespace qrtools
