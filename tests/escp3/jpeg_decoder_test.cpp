// The writer's streams decoded by independent decoders: djpeg (libjpeg-turbo)
// for 8-bit streams, ffmpeg for the 12-bit ones. Each decoded image, cropped
// to the real width (the filler columns decode white), must match the source
// band above 40 dB PSNR in every color channel. A test is skipped only when
// its decoder program is not installed.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/resfile_test_util.h"
#include "tests/escp3/jpeg_decode_util.h"
#include "tests/escp3/jpeg_test_util.h"
#include "tools/lib/pnm.h"
#include "tools/lib/programs.h"

namespace {

using jpegtest::Decoded;
using jpegtest::DecodeWithDjpeg;
using jpegtest::DecodeWithFfmpeg;
using jpegtest::FrameWidth;
using qrtools::Band;
using qrtools::BandPattern;

double Psnr(const Band& src, const Decoded& d, int channel)
{
    double se = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const double e = d.at(x, y, channel) - src.pixel(x, y)[channel];
            se += e * e;
        }
    const double mse = se / (static_cast<double>(src.width) * src.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Decodes `stream` with the decoder of its precision and checks it against
// `band`: frame size, PSNR per channel, white filler columns.
void CheckDecodes(const Band& band, const std::vector<unsigned char>& stream, bool twelveBit, int h, double minPsnr)
{
    const std::string name = twelveBit ? "ffmpeg" : "djpeg";
    const std::string prog = qrtools::findOnPath(name);
    if (prog.empty()) GTEST_SKIP() << name << " is not installed";
    const int frameWidth = FrameWidth(band, h);
    const auto d = twelveBit ? DecodeWithFfmpeg(prog, stream, frameWidth, band.height) : DecodeWithDjpeg(prog, stream);
    ASSERT_TRUE(d.has_value()) << name << " did not decode the stream";
    ASSERT_EQ(d->width, frameWidth);
    ASSERT_EQ(d->height, band.height);
    for (int c = 0; c < 3; ++c) EXPECT_GT(Psnr(band, *d, c), minPsnr) << "channel " << c;
    const int firstFiller = (band.width + 8 * h - 1) / (8 * h) * 8 * h;
    for (int x = firstFiller; x < d->width; x += 97)
        for (int c = 0; c < 3; ++c) EXPECT_GE(d->at(x, band.height / 2, c), 250.0) << "filler column " << x;
}

struct DecodeCase {
    BandPattern pattern;
    int width, height;
};

std::string CaseName(const ::testing::TestParamInfo<DecodeCase>& i)
{
    static const char* const names[] = {"Gradient", "Edges", "Noise", "White"};
    return std::string(names[static_cast<int>(i.param.pattern)]) + std::to_string(i.param.width) + "x" +
           std::to_string(i.param.height);
}

class IndependentDecoderTest : public ::testing::TestWithParam<DecodeCase> {
protected:
    Band band = qrtools::makeBand(GetParam().pattern, GetParam().width, GetParam().height, 4 * GetParam().width + 12);
};

TEST_P(IndependentDecoderTest, BaselineStreamDecodesWithDjpeg)
{
    const auto e = jpegtest::Encode(band, jpegtest::BaselineMode());
    for (const auto& chunk : e.chunks) EXPECT_EQ(chunk.size() % 16, 0u);
    CheckDecodes(band, e.stream, false, 1, 40.0);
}

TEST_P(IndependentDecoderTest, JpegPlusStreamDecodesWithFfmpeg)
{
    const auto e = jpegtest::Encode(band, jpegtest::PlusMode());
    for (const auto& chunk : e.chunks) EXPECT_EQ(chunk.size() % 16, 0u);
    CheckDecodes(band, e.stream, true, 1, 40.0);
}

INSTANTIATE_TEST_SUITE_P(Bands, IndependentDecoderTest,
                         ::testing::Values(DecodeCase{BandPattern::Gradient, 203, 37},
                                           DecodeCase{BandPattern::Edges, 203, 37},
                                           DecodeCase{BandPattern::Noise, 203, 37},
                                           DecodeCase{BandPattern::Gradient, 1500, 64},
                                           DecodeCase{BandPattern::Noise, 1203, 19}),
                         CaseName);

// Modes the band encoders do not use: chroma subsampling, the fixed-point
// color matrix, blue-first pixels, quality 2, monochrome, and 12-bit with
// both DC and AC 16 times finer.
struct ModeCase {
    const char* name;
    SDataPattern mode;
    bool twelveBit;
    double minPsnr;
};

class OtherModesTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OtherModesTest, DecodesToTheSource)
{
    const ModeCase& c = GetParam();
    const bool mono = c.mode.nColorOrder == 2;
    Band band = qrtools::makeBand(BandPattern::Gradient, 181, 45, 4 * 181 + 4);
    Band input = band;
    if (c.mode.nColorOrder == 1)
        for (int y = 0; y < band.height; ++y)
            for (int x = 0; x < band.width; ++x) std::swap(input.pixel(x, y)[0], input.pixel(x, y)[2]);
    if (mono) {  // one-byte gray pixels: the red ramp
        input.stride = band.width + 3;
        input.bytes.assign(static_cast<std::size_t>(input.stride) * band.height, 0x77);
        for (int y = 0; y < band.height; ++y)
            for (int x = 0; x < band.width; ++x) {
                input.bytes[static_cast<std::size_t>(y) * input.stride + x] = band.pixel(x, y)[0];
                band.pixel(x, y)[1] = band.pixel(x, y)[2] = band.pixel(x, y)[0];
            }
    }
    const int h = mono ? 1 : (c.mode.nSampling == 2 || c.mode.nSampling == 3) ? 2 : 1;
    const int v = mono ? 1 : (c.mode.nSampling == 1 || c.mode.nSampling == 3) ? 2 : 1;
    const auto e = jpegtest::Encode(input, c.mode, 32768, 8 * v);
    CheckDecodes(band, e.stream, c.twelveBit, h, c.minPsnr);
}

// Subsampled chroma of a gradient loses a little more than 4:4:4.
INSTANTIATE_TEST_SUITE_P(
    Modes, OtherModesTest,
    ::testing::Values(ModeCase{"H211", SDataPattern{0, 2, 1, 1, 2, 1, 0, 1, 0, 1}, false, 35},
                      ModeCase{"W211", SDataPattern{0, 2, 2, 1, 2, 1, 0, 1, 0, 1}, false, 35},
                      ModeCase{"411", SDataPattern{0, 2, 3, 1, 2, 1, 0, 1, 0, 1}, false, 35},
                      ModeCase{"fixed-point matrix", SDataPattern{0, 2, 0, 1, 2, 1, 0, 0, 0, 1}, false, 40},
                      ModeCase{"blue first", SDataPattern{1, 2, 0, 0, 2, 1, 0, 1, 0, 1}, false, 40},
                      ModeCase{"quality 2", SDataPattern{0, 2, 0, 2, 2, 1, 0, 1, 0, 1}, false, 40},
                      ModeCase{"monochrome", SDataPattern{2, 0, 0, 1, 2, 1, 0, 1, 0, 1}, false, 40},
                      ModeCase{"12-bit AC", SDataPattern{0, 2, 0, 1, 2, 1, 1, 1, 1, 1}, true, 40}),
    [](const ::testing::TestParamInfo<ModeCase>& i) {
        std::string n;
        for (const char* p = i.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

}  // namespace
