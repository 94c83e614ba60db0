// The writer's streams decoded by independent decoders: djpeg (libjpeg-turbo)
// for the 8-bit baseline stream, ffmpeg for the 12-bit JPEG+ stream. Each
// decoded image, cropped to the real width (the filler columns are white),
// must match the source band above 40 dB PSNR in every color channel. A
// test is skipped only when its decoder program is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/escp3/jpeg_test_util.h"
#include "tools/lib/pnm.h"

namespace {

using qrtools::Band;
using qrtools::BandPattern;

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Runs a program with its arguments (no shell), output to /dev/null.
int RunProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TempDir {
    std::string path;
    TempDir()
    {
        std::string templ = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                            "/qr-jpeg-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) path = buf.data();
    }
    ~TempDir()
    {
        if (!path.empty()) {
            for (const char* f : {"/in.jpg", "/out.ppm", "/out.raw"}) std::remove((path + f).c_str());
            rmdir(path.c_str());
        }
    }
};

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// Decoded RGB as doubles, the frame's full width.
struct Decoded {
    int width = 0, height = 0;
    std::vector<double> rgb;
    double at(int x, int y, int c) const { return rgb[3 * (static_cast<std::size_t>(y) * width + x) + c]; }
};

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

struct DecodeCase {
    BandPattern pattern;
    int width, height;
};

std::string Name(const ::testing::TestParamInfo<DecodeCase>& i)
{
    const char* names[] = {"Gradient", "Edges", "Noise", "White"};
    return std::string(names[static_cast<int>(i.param.pattern)]) + std::to_string(i.param.width) + "x" +
           std::to_string(i.param.height);
}

class IndependentDecoderTest : public ::testing::TestWithParam<DecodeCase> {
protected:
    Band band = qrtools::makeBand(GetParam().pattern, GetParam().width, GetParam().height, 4 * GetParam().width + 12);

    void Check(const Decoded& d, int frameWidth)
    {
        ASSERT_EQ(d.width, frameWidth);
        ASSERT_EQ(d.height, band.height);
        for (int c = 0; c < 3; ++c) EXPECT_GT(Psnr(band, d, c), 40.0) << "channel " << c;
        // The filler columns after the last (padded) block column are white.
        const int firstFiller = (band.width + 7) / 8 * 8;
        for (int x = firstFiller; x < d.width; x += 97)
            for (int c = 0; c < 3; ++c) EXPECT_GE(d.at(x, band.height / 2, c), 254.0) << x;
    }
};

TEST_P(IndependentDecoderTest, BaselineStreamDecodesWithDjpeg)
{
    const std::string djpeg = FindProgram("djpeg");
    if (djpeg.empty()) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const auto e = jpegtest::Encode(band, jpegtest::BaselineMode());
    for (const auto& chunk : e.chunks) EXPECT_EQ(chunk.size() % 16, 0u);
    ASSERT_TRUE(WriteFile(dir.path + "/in.jpg", e.stream));
    ASSERT_EQ(RunProgram({djpeg, "-pnm", "-outfile", dir.path + "/out.ppm", dir.path + "/in.jpg"}), 0);
    qrtools::PnmImage img;
    std::string error;
    ASSERT_TRUE(qrtools::readPnm(dir.path + "/out.ppm", img, error)) << error;
    ASSERT_EQ(img.channels, 3);
    Decoded d;
    d.width = img.width;
    d.height = img.height;
    d.rgb.assign(img.pixels.begin(), img.pixels.end());
    const int cols = (band.width + 7) / 8, rows = (band.height + 7) / 8;
    const int filler = cols * rows < 1440 ? 1440 / rows - cols + 1 : 0;
    Check(d, band.width + 8 * filler);
}

TEST_P(IndependentDecoderTest, JpegPlusStreamDecodesWithFfmpeg)
{
    const std::string ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const auto e = jpegtest::Encode(band, jpegtest::PlusMode());
    for (const auto& chunk : e.chunks) EXPECT_EQ(chunk.size() % 16, 0u);
    ASSERT_TRUE(WriteFile(dir.path + "/in.jpg", e.stream));
    // ffmpeg reports the private APP14 / APP1 segments as undecodable APP
    // fields; that message is not fatal. Its native output for 12-bit JPEG
    // is 16-bit planar YCbCr holding the 12-bit samples shifted left by 4;
    // asking for that format keeps the samples unconverted (a 12-bit
    // format would be rescaled to limited range).
    ASSERT_EQ(RunProgram({ffmpeg, "-nostdin", "-v", "error", "-y", "-i", dir.path + "/in.jpg", "-f", "rawvideo", "-pix_fmt",
                   "yuv444p16le", dir.path + "/out.raw"}),
              0);
    const int cols = (band.width + 7) / 8, rows = (band.height + 7) / 8;
    const int filler = cols * rows < 1440 ? 1440 / rows - cols + 1 : 0;
    Decoded d;
    d.width = band.width + 8 * filler;
    d.height = band.height;
    const std::size_t plane = static_cast<std::size_t>(d.width) * d.height;
    std::ifstream f(dir.path + "/out.raw", std::ios::binary);
    std::vector<unsigned char> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), 3 * 2 * plane);
    auto sample = [&](int p, std::size_t i) {  // 12-bit sample (<< 4) in 8-bit units
        return (raw[2 * (p * plane + i)] | (raw[2 * (p * plane + i) + 1] << 8)) / 256.0;
    };
    d.rgb.resize(3 * plane);
    for (std::size_t i = 0; i < plane; ++i) {
        const double y = sample(0, i), cb = sample(1, i) - 128, cr = sample(2, i) - 128;
        const double rgb[3] = {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb};
        for (int c = 0; c < 3; ++c) d.rgb[3 * i + c] = std::fmin(255.0, std::fmax(0.0, rgb[c]));
    }
    Check(d, band.width + 8 * filler);
}

INSTANTIATE_TEST_SUITE_P(Bands, IndependentDecoderTest,
                         ::testing::Values(DecodeCase{BandPattern::Gradient, 203, 37},
                                           DecodeCase{BandPattern::Edges, 203, 37},
                                           DecodeCase{BandPattern::Noise, 203, 37},
                                           DecodeCase{BandPattern::Gradient, 1500, 64},
                                           DecodeCase{BandPattern::Noise, 1203, 19}),
                         Name);

}  // namespace

namespace {

// Modes the band encoders do not use, decoded by djpeg (8-bit) or ffmpeg
// (12-bit with both DC and AC 16 times finer): chroma subsampling, the
// fixed-point color matrix, blue-first pixels, monochrome.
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
    const std::string prog = FindProgram(c.twelveBit ? "ffmpeg" : "djpeg");
    if (prog.empty()) GTEST_SKIP() << (c.twelveBit ? "ffmpeg" : "djpeg") << " is not installed";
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
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.path + "/in.jpg", e.stream));
    const int cols = (band.width + 7) / 8, rows = (band.height + 7) / 8;
    const int frameWidth = band.width + 8 * h * (cols * rows < 1440 ? 1440 / rows - cols + 1 : 0);
    Decoded d;
    if (!c.twelveBit) {
        ASSERT_EQ(RunProgram({prog, "-pnm", "-outfile", dir.path + "/out.ppm", dir.path + "/in.jpg"}), 0);
        qrtools::PnmImage img;
        std::string error;
        ASSERT_TRUE(qrtools::readPnm(dir.path + "/out.ppm", img, error)) << error;
        ASSERT_EQ(img.channels, mono ? 1 : 3);
        d.width = img.width;
        d.height = img.height;
        for (std::size_t i = 0; i < img.pixels.size(); ++i)
            for (int k = 0; k < (mono ? 3 : 1); ++k) d.rgb.push_back(img.pixels[i]);
    } else {
        ASSERT_EQ(RunProgram({prog, "-nostdin", "-v", "error", "-y", "-i", dir.path + "/in.jpg", "-f", "rawvideo",
                              "-pix_fmt", "yuv444p16le", dir.path + "/out.raw"}),
                  0);
        d.width = frameWidth;
        d.height = band.height;
        const std::size_t plane = static_cast<std::size_t>(d.width) * d.height;
        std::ifstream f(dir.path + "/out.raw", std::ios::binary);
        std::vector<unsigned char> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_EQ(raw.size(), 6 * plane);
        auto s = [&](int p, std::size_t i) { return (raw[2 * (p * plane + i)] | (raw[2 * (p * plane + i) + 1] << 8)) / 256.0; };
        for (std::size_t i = 0; i < plane; ++i) {
            const double y = s(0, i), cb = s(1, i) - 128, cr = s(2, i) - 128;
            for (double x : {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb})
                d.rgb.push_back(std::fmin(255.0, std::fmax(0.0, x)));
        }
    }
    ASSERT_EQ(d.width, frameWidth);
    ASSERT_EQ(d.height, band.height);
    for (int ch = 0; ch < 3; ++ch) EXPECT_GT(Psnr(band, d, ch), c.minPsnr) << c.name << " channel " << ch;
    for (int x = (band.width + 8 * h - 1) / (8 * h) * 8 * h; x < d.width; x += 89)
        EXPECT_GE(d.at(x, 3, 1), 250.0) << c.name << " filler column " << x;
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
