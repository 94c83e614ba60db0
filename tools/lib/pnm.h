// Portable any-map images (binary P5 gray and P6 RGB, 8 bits per sample):
// the reader of the demo host and the writer of the sample generator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qrtools {

struct PnmImage {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 gray, 3 RGB
    std::vector<std::uint8_t> pixels;  // rows top to bottom, no padding
};

// Images larger than this in either direction are refused.
inline constexpr int kPnmMaxSide = 1 << 16;

// Parses a P5 or P6 image with a maximum sample value from 1 to 255 (samples
// are scaled to 0..255). False, with a reason, for anything else: other
// formats, sizes beyond kPnmMaxSide, data shorter than the header promises.
bool parsePnm(const std::vector<std::uint8_t>& file, PnmImage& image, std::string& error);
bool readPnm(const std::string& path, PnmImage& image, std::string& error);

struct PnmHeader {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 gray, 3 RGB
    int maxval = 0;
};

// Reads an image file line by line, top to bottom, holding one line at a
// time: the header as parsePnm takes it, then readLine once per line.
class PnmLineReader {
public:
    PnmLineReader() = default;
    ~PnmLineReader();
    PnmLineReader(const PnmLineReader&) = delete;
    PnmLineReader& operator=(const PnmLineReader&) = delete;

    // Opens the file and reads its header; false, with a reason (a
    // directory, no such file, a bad header, a regular file shorter than
    // its header says), when it cannot be read.
    bool open(const std::string& path, std::string& error);
    const PnmHeader& header() const { return m_header; }
    // The next line, width x channels samples scaled to 0..255, into `row`.
    bool readLine(std::uint8_t* row, std::string& error);

private:
    std::FILE* m_file = nullptr;
    PnmHeader m_header;
};

// The file form of an image (P5 for one channel, P6 for three).
std::vector<std::uint8_t> encodePnm(const PnmImage& image);
bool writePnm(const std::string& path, const PnmImage& image);

// The demo's sample: colour bars over a horizontal grey ramp with a dark
// frame, `width` x `height` RGB pixels.
PnmImage makeSampleImage(int width, int height);
// The demo's photo-like page (RGB), in horizontal bands from the top: a hue
// field fading to white above and to black below, a gray ramp (16 steps
// over a continuous ramp), saturated primaries and secondaries, skin-like
// tones (a shaded oval over a sky gradient), and fine lines, a zone of
// concentric rings and text-like strokes of black on white.
PnmImage makePhotoSample(int width, int height);

}  // namespace qrtools
