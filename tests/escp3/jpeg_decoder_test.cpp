// The writer's streams decoded by independent decoders: djpeg (libjpeg-turbo)
// for the 8-bit baseline stream, ffmpeg for the 12-bit JPEG+ stream. Each
// decoded image, cropped to the real width (the filler columns are white),
// must match the source band above 40 dB PSNR in every color channel. A
// test is skipped only when its decoder program is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stderr);
        (void)null;
        null = std::freopen("/dev/null", "w", stdout);
        std::vector<char*> args;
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
