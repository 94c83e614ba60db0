/*
 * Reads and writes binary PNM images (P5 gray, P6 RGB) whose samples fit a byte, and builds two
 * synthetic test images. One templated header parser (skipSpace, readNumber, readHeader) works
 * over either byte source: MemoryBytes over a buffer for parsePnm, StreamBytes over an open FILE
 * for PnmLineReader. Samples with a maximum below 255 are scaled to 0..255 as they are read, and
 * encodePnm always writes a maximum of 255. readPnm fills a whole image through PnmLineReader,
 * whose open must succeed before readLine is called.
 */
#include "tools/lib/pnm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace qrtools {

namespace {

// The header's bytes, from memory or from a file. peek answers -1 at the end.
struct MemoryBytes {
    // The vector is held by reference and must outlive this object; parsePnm uses pos afterwards
    // as the offset of the first sample.
    const std::vector<std::uint8_t>& data;
    std::size_t pos = 0;
    int peek() const { return pos < data.size() ? data[pos] : -1; }
    void next() { ++pos; }
};

struct StreamBytes {
    std::FILE* file;
    // The byte is read and pushed back, so the stream position is unchanged; only one byte is ever
    // pushed back at a time, which is all ungetc promises.
    int peek()
    {
        const int c = std::getc(file);
        if (c != EOF)
            std::ungetc(c, file);
        return c == EOF ? -1 : c;
    }
    void next() { std::getc(file); }
};

// Skips white space and comments; false at the end of the data.
template <typename Bytes>
bool skipSpace(Bytes& in)
{
    // A comment runs up to its newline, which the next turn of the loop then consumes as white
    // space; data ending in space or a comment gives false.
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        if (c == '#') {
            while (in.peek() >= 0 && in.peek() != '\n')
                in.next();
        } else if (std::isspace(c) != 0) {
            in.next();
        } else {
            return true;
        }
    }
    return false;
}

template <typename Bytes>
bool readNumber(Bytes& in, int limit, int& value)
{
    // After any space and comments there must be a digit; the number ends at the first non-digit,
    // which stays unread.
    if (!skipSpace(in) || std::isdigit(in.peek()) == 0)
        return false;
    long long v = 0;
    while (in.peek() >= 0 && std::isdigit(in.peek()) != 0) {
        v = v * 10 + (in.peek() - '0');
        // Checked on every digit, so v never exceeds limit x 10 + 9 and cannot overflow: with
        // limit 65535, "70000" fails at its fifth digit.
        if (v > limit)
            return false;
        in.next();
    }
    value = static_cast<int>(v);
    return true;
}

// Reads the header up to and with the one white-space byte before the
// samples.
template <typename Bytes>
bool readHeader(Bytes& in, PnmHeader& header, std::string& error)
{
    // The 'P' is consumed only when present; either a missing 'P' or a kind other than 5 or 6 is
    // refused.
    const int p = in.peek();
    if (p == 'P')
        in.next();
    const int kind = in.peek();
    if (p != 'P' || (kind != '5' && kind != '6')) {
        error = "not a binary P5 or P6 image";
        return false;
    }
    in.next();
    header.channels = kind == '5' ? 1 : 3;
    // The maximum is parsed up to 65535 so a 16-bit file reads as a valid header and is then
    // refused below as an unsupported depth.
    if (!readNumber(in, kPnmMaxSide, header.width) || !readNumber(in, kPnmMaxSide, header.height) ||
        !readNumber(in, 65535, header.maxval)) {
        error = "bad or oversized header";
        return false;
    }
    if (header.width < 1 || header.height < 1 || header.maxval < 1 || header.maxval > 255) {
        error = "unsupported size or sample depth";
        return false;
    }
    // Exactly one white-space byte ends the header; skipSpace is not used here because the first
    // sample may itself have a space or '#' value.
    if (in.peek() < 0 || std::isspace(in.peek()) == 0) {
        error = "bad header end";
        return false;
    }
    in.next();
    return true;
}

// Samples of another maximum than 255 brought to 0..255.
void scaleSamples(std::uint8_t* samples, std::size_t count, int maxval)
{
    if (maxval == 255)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = samples[i];
        // Rounded to nearest: maximum 15, sample 7 gives (1785 + 7) / 15 = 119; a sample above the
        // maximum is clamped to 255 rather than wrapping.
        samples[i] = static_cast<std::uint8_t>(s >= maxval ? 255 : (s * 255 + maxval / 2) / maxval);
    }
}

}  // namespace

bool parsePnm(const std::vector<std::uint8_t>& file, PnmImage& image, std::string& error)
{
    MemoryBytes in{file};
    PnmHeader header;
    if (!readHeader(in, header, error))
        return false;
    const std::size_t count =
        static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) * header.channels;
    // pos only advances past bytes that exist, so the subtraction cannot wrap; bytes after the
    // samples are ignored.
    if (file.size() - in.pos < count) {
        error = "image data shorter than its header says";
        return false;
    }
    image.width = header.width;
    image.height = header.height;
    image.channels = header.channels;
    image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(in.pos),
                        file.begin() + static_cast<std::ptrdiff_t>(in.pos + count));
    scaleSamples(image.pixels.data(), image.pixels.size(), header.maxval);
    return true;
}

bool readPnm(const std::string& path, PnmImage& image, std::string& error)
{
    PnmLineReader reader;
    if (!reader.open(path, error))
        return false;
    const PnmHeader& h = reader.header();
    image.width = h.width;
    image.height = h.height;
    image.channels = h.channels;
    const std::size_t row = static_cast<std::size_t>(h.width) * h.channels;
    // The size is set from the header before any line is read; on a failed line the image keeps
    // its size with the rest of its rows unfilled.
    image.pixels.resize(row * static_cast<std::size_t>(h.height));
    for (int y = 0; y < h.height; ++y) {
        if (!reader.readLine(&image.pixels[row * static_cast<std::size_t>(y)], error))
            return false;
    }
    return true;
}

PnmLineReader::~PnmLineReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool PnmLineReader::open(const std::string& path, std::string& error)
{
    struct stat st {};
    // A directory is refused by name before it is opened.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + " is a directory";
        return false;
    }
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Reading the header leaves the file right after its last byte, so ftell gives the offset of
    // the first sample.
    StreamBytes in{m_file};
    if (!readHeader(in, m_header, error)) {
        error = path + ": " + error;
        return false;
    }
    // A regular file shows at once whether it holds every line.
    const long start = std::ftell(m_file);
    // Only a regular file is checked here; a pipe or device that runs short is found by readLine,
    // and if fstat or ftell fails the check is skipped.
    if (::fstat(::fileno(m_file), &st) == 0 && S_ISREG(st.st_mode) && start >= 0) {
        const std::uint64_t need = static_cast<std::uint64_t>(m_header.width) * m_header.height * m_header.channels;
        if (static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(start) < need) {
            error = path + ": image data shorter than its header says";
            return false;
        }
    }
    return true;
}

bool PnmLineReader::readLine(std::uint8_t* row, std::string& error)
{
    const std::size_t n = static_cast<std::size_t>(m_header.width) * m_header.channels;
    // One call reads one row of width x channels bytes; a short read, or a reader whose open never
    // got a file, fails.
    if (m_file == nullptr || std::fread(row, 1, n, m_file) != n) {
        error = "image data shorter than its header says";
        return false;
    }
    scaleSamples(row, n, m_header.maxval);
    return true;
}

std::vector<std::uint8_t> encodePnm(const PnmImage& image)
{
    // Any channel count other than 1 is written as P6; the pixels are appended unchecked and must
    // already be 0..255 with width x height x channels bytes.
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
    // The last bytes reach the file only at the close: a full disk shows there.
    out.close();
    // fail also covers a stream that never opened, since writing to it sets the failbit.
    return !out.fail();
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
    // The dark frame is about 2% of the shorter side and at least one pixel: 1000 x 600 gives 12.
    const int frame = std::max(1, std::min(width, height) / 50);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            if (x < frame || y < frame || x >= width - frame || y >= height - frame) {
                p[0] = p[1] = p[2] = 32;
            } else if (y < height * 2 / 3) {
                // x < width keeps the index in 0..7; with width 800, x = 100..199 is bar 1
                // (yellow). The bottom third is a gray ramp from 0 at the left to 255 at the
                // right.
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

namespace {

// Full-saturation colour of hue h in [0, 6).
void hueColour(double h, double rgb[3])
{
    // f is the position inside one of six hue sectors, and each table row raises or lowers one
    // channel across it; the modulo keeps h = 6 in range.
    const double f = h - static_cast<int>(h);
    const double up = f, down = 1.0 - f;
    const double table[6][3] = {{1, up, 0}, {down, 1, 0}, {0, 1, up}, {0, down, 1}, {up, 0, 1}, {1, 0, down}};
    const int i = static_cast<int>(h) % 6;
    for (int c = 0; c < 3; ++c)
        rgb[c] = table[i][c];
}

std::uint8_t level(double v)
{
    // Clamped, then rounded to nearest: 0.5 gives 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

PnmImage makePhotoSample(int width, int height)
{
    PnmImage image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
    const double w = std::max(1, width - 1);
    // Five bands: the top quarter, to 7/20, to half, to three quarters, and the rest; the image
    // starts white.
    const int bands[5] = {height / 4, height * 7 / 20, height / 2, height * 3 / 4, height};
    static constexpr double kPatches[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                                              {1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double rgb[3] = {1, 1, 1};
            const double u = x / w;
            if (y < bands[0]) {
                // Hue across; white at the top, the pure hue at mid-height,
                // black at the bottom.
                hueColour(u * 6.0 * 0.9999, rgb);
                const double v = static_cast<double>(y) / std::max(1, bands[0] - 1);
                for (double& c : rgb)
                    c = v < 0.5 ? 1.0 - (1.0 - c) * (v * 2.0) : c * (1.0 - (v - 0.5) * 2.0);
            } else if (y < bands[1]) {
                const bool stepped = y < (bands[0] + bands[1]) / 2;
                // The upper half of the band has 16 steps from 0 to 1; 0.9999 keeps u = 1 at step
                // 15 rather than 16.
                const double g = stepped ? std::floor(u * 16.0 * 0.9999) / 15.0 : u;
                rgb[0] = rgb[1] = rgb[2] = g;
            } else if (y < bands[2]) {
                // Eight equal patches, red to white, the index held in 0..7 by the same factor.
                const double* p = kPatches[static_cast<std::size_t>(u * 8.0 * 0.9999)];
                rgb[0] = p[0];
                rgb[1] = p[1];
                rgb[2] = p[2];
            } else if (y < bands[3]) {
                // Sky from deep to pale blue; an oval lit from the upper
                // left, shaded from light to deep skin tones.
                const double v = static_cast<double>(y - bands[2]) / std::max(1, bands[3] - bands[2] - 1);
                rgb[0] = 0.35 + 0.45 * v;
                rgb[1] = 0.55 + 0.35 * v;
                rgb[2] = 0.85 + 0.1 * v;
                const double cx = 0.5, cy = 0.5, rx = 0.18, ry = 0.42;
                // Normalised to the oval's radii, so r2 <= 1 is inside an oval centred in the
                // band, 0.36 of the width across and 0.84 of the band high.
                const double dx = (u - cx) / rx, dy = (v - cy) / ry;
                const double r2 = dx * dx + dy * dy;
                if (r2 <= 1.0) {
                    // Light grows toward the upper left (negative dx and dy) and toward the
                    // centre, and is clamped to 0..1 before it mixes the skin tone.
                    const double light = std::clamp(0.55 - 0.35 * dx - 0.25 * dy + 0.2 * (1.0 - r2), 0.0, 1.0);
                    rgb[0] = 0.78 + 0.17 * light;
                    rgb[1] = 0.53 + 0.23 * light;
                    rgb[2] = 0.40 + 0.26 * light;
                }
            } else {
                // Left third: vertical lines one pixel wide, spaced 2 to 9
                // pixels apart; middle third: concentric rings growing
                // finer outwards; right third: rows of word-like strokes.
                const int bx = x * 3 / std::max(1, width);
                const int ly = y - bands[3];
                bool ink = false;
                if (bx == 0) {
                    // The spacing grows with depth: a band of 200 rows gives 2 at its top and 2 +
                    // 100 x 8 / 200 = 6 halfway down.
                    const int period = 2 + (ly * 8 / std::max(1, bands[4] - bands[3]));
                    ink = x % period == 0;
                } else if (bx == 1) {
                    const double mx = width / 2.0, my = (bands[3] + bands[4]) / 2.0;
                    const double r = std::hypot(x - mx, y - my);
                    // The phase grows with the square of the radius, so the sign of the cosine
                    // flips ever faster and the rings narrow outwards.
                    ink = std::cos(r * r / std::max(1.0, width / 6.0)) > 0.0;
                } else {
                    // Lines of 12 rows, each shifted 7 pixels; words sit in 23-pixel cells with 2
                    // to 5 letters of 4 pixels, so at least 3 pixels stay blank between words.
                    const int line = ly / 12;
                    const int row = ly % 12;
                    const int word = (x + line * 7) / 23;
                    const int col = (x + line * 7) % 23;
                    const int letters = 2 + (word * 7 + line * 3) % 4;
                    const bool inWord = col < letters * 4;
                    const int letter = col % 4;
                    // Within rows 2..9 a letter's first column is a vertical stroke, the next two
                    // carry top and bottom bars and sometimes a middle bar on row 5, and the
                    // fourth is blank.
                    ink = inWord && row >= 2 && row < 10 &&
                          (letter == 0 || (letter < 3 && (row == 2 || row == 9 || ((word + letter) % 3 == 0 && row == 5))));
                }
                rgb[0] = rgb[1] = rgb[2] = ink ? 0.0 : 1.0;
            }
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = level(rgb[0]);
            p[1] = level(rgb[1]);
            p[2] = level(rgb[2]);
        }
    }
    return image;
}

}  // namespace qrtools
