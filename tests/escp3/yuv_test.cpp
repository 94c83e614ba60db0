// RGB to YCbCr sampling converters: edge values of every arithmetic, byte
// order, the ignored fourth byte, the tone LUT, and the block layout of the
// subsampled members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "escp3/yuv.h"
#include "tests/escp3/jpeg_test_util.h"

namespace {

// The values follow the tests' own use: member & 3 picks the sampling (0 for 111, 1 and 2 for the
// two 211 kinds, 3 for 411), adding 8 picks float output, and adding 4 (member + 4 in the
// byte-order test) reads the pixels in B, G, R order.
enum Member { kInt111 = 0, kIntH211 = 1, kIntW211 = 2, kInt411 = 3, kFloat111 = 8, kFloatH211 = 9, kFloat411 = 11 };

// Opens a 16 x 16 writer on a 4096-byte window; the converters take the writer, so its coefficient
// mode, tone and pixel size decide the arithmetic, the LUT and the step between pixels.
struct Writer {
    std::unique_ptr<CJpegAPI> w = std::make_unique<CJpegAPI>();
    std::vector<unsigned char> win = std::vector<unsigned char>(4096);
    explicit Writer(int coefMode, int tone = 1, int pixelSize = 2)
    {
        SDataPattern mode = jpegtest::BaselineMode();
        mode.nCoefMode = coefMode;
        mode.nTone = tone;
        mode.nPixelSize = pixelSize;
        int len = 0;
        // The length out-value and the return of Open are not checked; a failed open shows up only
        // as wrong converter output.
        w->Open(win.data(), &len, 4096, 16, 16, &mode, 64, nullptr, 0);
    }
};

// A 16 x 16 area of 4-byte pixels, one color.
std::vector<unsigned char> Flat(int r, int g, int b, int fourth = 0)
{
    // 16 rows of 64 bytes, so 16 four-byte pixels per row, matching the stride of 64 handed to
    // YuvSampleMcu.
    std::vector<unsigned char> px(16 * 64);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<unsigned char>(r);
        px[i + 1] = static_cast<unsigned char>(g);
        px[i + 2] = static_cast<unsigned char>(b);
        px[i + 3] = static_cast<unsigned char>(fourth);
    }
    return px;
}

struct EdgeCase {
    const char* what;
    int member;
    int coefMode;
    int r, g, b;
    double y, cb, cr;
};

class EdgeValueTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeValueTest, FirstSampleOfEachComponent)
{
    const EdgeCase& c = GetParam();
    Writer w(c.coefMode);
    const auto px = Flat(c.r, c.g, c.b);
    // Chroma follows the Y blocks: 1 Y block for 111, 2 for either 211 kind, 4 for 411; Cb starts
    // there and Cr one 64-sample block later.
    const int cb = 64 * ((c.member & 3) == 0 ? 1 : (c.member & 3) == 3 ? 4 : 2);  // after the Y blocks
    // Members 8 and up write floats; the others write 16-bit integers into a buffer of the same 6
    // x 64 shape.
    if (c.member >= 8) {
        float buf[6 * 64];
        YuvSampleMcu(c.member, w.w.get(), px.data(), 64, buf);
        EXPECT_EQ(buf[0], static_cast<float>(c.y)) << c.what;
        EXPECT_EQ(buf[cb], static_cast<float>(c.cb)) << c.what;
        EXPECT_EQ(buf[cb + 64], static_cast<float>(c.cr)) << c.what;
    } else {
        std::int16_t buf[6 * 64];
        YuvSampleMcu(c.member, w.w.get(), px.data(), 64, buf);
        // The integer sample is widened for the compare, so hand values for integer members must
        // be whole. Red int, for example: Y = 255 x 0.299 - 127.5 = -51.255, cut to -51; Cb = 255
        // x -0.1687 + 0.5 = -42.5, cut to -42; Cr = 127.5 + 0.5 = 128.
        EXPECT_EQ(buf[0], c.y) << c.what;
        EXPECT_EQ(buf[cb], c.cb) << c.what;
        EXPECT_EQ(buf[cb + 64], c.cr) << c.what;
    }
}

// Hand values: float 111 sums single-precision products minus 128; the
// integer members truncate Y - 127.5 and Cb, Cr + 0.5; fixed point shifts
// (coefficients x RGB + offset) right by 10, float fixed point divides it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeValueTest,
    ::testing::Values(EdgeCase{"black float", kFloat111, 1, 0, 0, 0, -128, 0, 0},
                      EdgeCase{"black int", kInt111, 1, 0, 0, 0, -127, 0, 0},
                      EdgeCase{"black int fixed", kInt111, 0, 0, 0, 0, -128, 0, 0},
                      EdgeCase{"black float fixed", kFloat111, 0, 0, 0, 0, -127.5, 0.5, 0.5},
                      EdgeCase{"white float", kFloat111, 1, 255, 255, 255, 127 - std::ldexp(1.0, -17),
                               std::ldexp(1.0, -18), 0},
                      EdgeCase{"white int", kInt111, 1, 255, 255, 255, 127, 0, 0},
                      EdgeCase{"red float", kFloat111, 1, 255, 0, 0, 255 * 0.299f - 128.0, 255 * -0.1687f, 127.5},
                      EdgeCase{"red int", kInt111, 1, 255, 0, 0, -51, -42, 128},
                      EdgeCase{"blue float", kFloat111, 1, 0, 0, 255, 255 * 0.114f - 128.0, 127.5, 255 * -0.0813f},
                      EdgeCase{"blue int", kInt111, 1, 0, 0, 255, -98, 128, -20},
                      EdgeCase{"blue int fixed", kInt111, 0, 0, 0, 255, -99, 128, -21},
                      EdgeCase{"blue float H211", kFloatH211, 1, 0, 0, 255, 255 * static_cast<double>(0.114f) - 127.5, 128,
                               255 * static_cast<double>(-0.0813f) + 0.5}));

// Four calls per member must give the same bytes: R, G, B order; B, G, R order with 0xEE in the
// fourth byte; a fourth byte that varies; and a repeat of the first call.
TEST(YuvConverters, ByteOrderFourthByteAndSecondCallDoNotChangeTheBlocks)
{
    Writer w(1);
    std::vector<unsigned char> rgb(16 * 64), bgr(16 * 64), other(16 * 64);
    for (std::size_t i = 0; i < rgb.size(); i += 4) {
        rgb[i] = static_cast<unsigned char>(i * 7);
        rgb[i + 1] = static_cast<unsigned char>(i * 3 + 11);
        rgb[i + 2] = static_cast<unsigned char>(255 - i);
        rgb[i + 3] = 0;
        bgr[i] = rgb[i + 2];
        bgr[i + 1] = rgb[i + 1];
        bgr[i + 2] = rgb[i];
        bgr[i + 3] = 0xEE;
        other[i] = rgb[i];
        other[i + 1] = rgb[i + 1];
        other[i + 2] = rgb[i + 2];
        other[i + 3] = static_cast<unsigned char>(i);
    }
    for (int member : {0, 1, 2, 3, 8, 9, 10, 11}) {
        // Float arrays large enough for either output type, since the compare is by bytes only.
        float a[6 * 64], b[6 * 64], c[6 * 64], d[6 * 64];
        YuvSampleMcu(member, w.w.get(), rgb.data(), 64, a);
        YuvSampleMcu(member + 4, w.w.get(), bgr.data(), 64, b);
        YuvSampleMcu(member, w.w.get(), other.data(), 64, c);
        YuvSampleMcu(member, w.w.get(), rgb.data(), 64, d);
        // Number of samples written: member 3 gives 6 blocks (four Y, Cb, Cr) = 384, member 1
        // gives 4 x 64, member 0 gives 3 x 64.
        const std::size_t n = (member & 3) == 0 ? 3 * 64 : (member & 3) == 3 ? 6 * 64 : 4 * 64;
        const std::size_t bytes = n * (member >= 8 ? sizeof(float) : sizeof(std::int16_t));
        EXPECT_EQ(std::memcmp(a, b, bytes), 0) << member;
        EXPECT_EQ(std::memcmp(a, c, bytes), 0) << member;
        EXPECT_EQ(std::memcmp(a, d, bytes), 0) << member;
    }
}

TEST(YuvConverters, ToneLutActsAsIfTheBytesWereMappedFirst)
{
    // Tone 2 turns on the writer's tone LUT; feeding the plain writer bytes already passed through
    // that LUT must give the same blocks.
    Writer toned(1, 2), plain(1, 1);
    std::vector<unsigned char> px(16 * 64), mapped(16 * 64);
    for (std::size_t i = 0; i < px.size(); ++i) {
        // i x 13 wraps modulo 256, so the LUT is read at many different bytes.
        px[i] = static_cast<unsigned char>(i * 13);
        mapped[i] = toned.w->ToneLut()[px[i]];
    }
    float a[3 * 64], b[3 * 64];
    YuvSampleMcu(kFloat111, toned.w.get(), px.data(), 64, a);
    YuvSampleMcu(kFloat111, plain.w.get(), mapped.data(), 64, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST(YuvConverters, SubsampledMembersDecimateChromaFromTheFirstPixelOfEachGroup)
{
    Writer w(1);
    // Pixel (row, column) of a 16 x 16 MCU: R = 16 row + column, G = 0,
    // B = 255 - R, so Y and chroma identify the pixel.
    std::vector<unsigned char> px(16 * 64);
    // G stays 0 from the vector's zero fill; R = 16 row + column stays within 0 to 255 because row
    // and column are below 16.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            unsigned char* p = px.data() + r * 64 + c * 4;
            p[0] = static_cast<unsigned char>(16 * r + c);
            p[2] = static_cast<unsigned char>(255 - p[0]);
        }
    // Float coefficients widened to double, then cut toward zero by the cast, as the integer
    // members do; Cr adds 0.5 before the cut.
    auto expectY = [](int R) { return static_cast<std::int16_t>(0.299f * static_cast<double>(R) + 0.114f * static_cast<double>(255 - R) - 127.5); };
    auto expectCr = [](int R) { return static_cast<std::int16_t>(0.5 * R - 0.0813f * static_cast<double>(255 - R) + 0.5); };
    struct Case {
        // h and v count Y blocks across and down, so the MCU covers 8h x 8v pixels.
        int member, h, v;
    } cases[] = {{kIntH211, 1, 2}, {kIntW211, 2, 1}, {kInt411, 2, 2}};
    for (const auto& c : cases) {
        std::int16_t buf[6 * 64];
        YuvSampleMcu(c.member, w.w.get(), px.data(), 64, buf);
        const int yBlocks = c.h * c.v;
        for (int r = 0; r < 8 * c.v; ++r)
            for (int col = 0; col < 8 * c.h; ++col) {
                // Y blocks run left to right, then down, each 8 x 8 in row order. For 411, pixel
                // (9, 3) lands in block 2 at offset 11.
                const int block = (r / 8) * c.h + col / 8;
                EXPECT_EQ(buf[64 * block + 8 * (r % 8) + col % 8], expectY(16 * r + col)) << c.member;
            }
        // Cr is block yBlocks + 1. Each chroma sample (r, col) comes from pixel (r v, col h) with
        // no averaging: for 411, sample (1, 1) comes from pixel (2, 2), R = 34.
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col)
                EXPECT_EQ(buf[64 * (yBlocks + 1) + 8 * r + col], expectCr(16 * (r * c.v) + col * c.h)) << c.member;
    }
}

TEST(YuvConverters, ThreeBytePixelsStepByThree)
{
    // Pixel size 0 reads 3-byte pixels on a 24-byte stride, size 2 reads 4-byte pixels on 32; both
    // hold the same 8 x 8 colours.
    Writer three(1, 1, 0), four(1, 1, 2);
    std::vector<unsigned char> p3(8 * 24), p4(8 * 32);
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 3; ++k) {
            p3[3 * i + k] = static_cast<unsigned char>(i * 4 + k * 50);
            p4[4 * i + k] = p3[3 * i + k];
        }
    float a[3 * 64], b[3 * 64];
    YuvSampleMcu(kFloat111, three.w.get(), p3.data(), 24, a);
    YuvSampleMcu(kFloat111, four.w.get(), p4.data(), 32, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST(YuvConverters, ProductTablesHoldSinglePrecisionProducts)
{
    // The same table object comes back on each call. Rows as checked: 0 holds R x 0.299, 5 and 6
    // hold 0.5 i, and 8 holds i x -0.0813, all as float products.
    const YuvProductTables& t = YuvProducts();
    EXPECT_EQ(&t, &YuvProducts());
    EXPECT_EQ(t.t[0][255], 255 * 0.299f);
    EXPECT_EQ(t.t[5][77], 38.5f);  // B term of Cb: 0.5 i
    EXPECT_EQ(t.t[6][77], 38.5f);  // R term of Cr
    EXPECT_EQ(t.t[8][3], 3 * -0.0813f);
}

}  // namespace

namespace {

// A black 8 x 8 MCU handed straight to a member (the writer's flat-MCU
// shortcut bypassed) at quality 1 (DC divisor 1):
// - integer member: Y = trunc(-127.5) = -127, integer DCT DC = 64 x -127 =
//   -8128, divisor triple d = (1 x 16384 + 1024) >> 11 = 8, half 4:
//   (-8128 - 4) / 8 = -1016 (category 10 "11111110", bits of -1017: 00 0000
//   0111);
// - float member: Y = -128, DC -8192 x 0.125 rounded away from zero = -1024
//   (category 11 "111111110", bits of -1025: 011 1111 1111).
// Every AC is 0 (EOB 1010); Cb and Cr DC 0 ("00") with EOB "00".
TEST(YuvConverters, MembersCodeTheirBlocksThroughTheirTransform)
{
    const auto px = Flat(0, 0, 0);
    struct Case {
        // The converter is called as a plain function on the writer, the pixels and the stride,
        // skipping YuvSampleMcu.
        YuvConverter member;
        const char* bits;
    } cases[] = {
        {RgbToYuv111, "11111110 0000000111 1010  00 00  00 00"},
        {RgbToYuv111_Float, "111111110 01111111111 1010  00 00  00 00"},
    };
    for (const auto& c : cases) {
        Writer w(1);
        // The member codes its black blocks straight into the writer's stream; SetDataAll is
        // called before WindowPosition is read as the end of the coded bytes.
        c.member(w.w.get(), px.data(), 64);
        w.w->Stream()->SetDataAll();
        const std::size_t end = static_cast<std::size_t>(w.w->Stream()->WindowPosition());
        // The coded bytes are taken from window offset 736 up to that end and matched against the
        // expected bit string packed into bytes.
        EXPECT_EQ(jpegtest::Bytes(w.win.begin() + 736, w.win.begin() + end), jpegtest::PackBits(c.bits));
    }
}

}  // namespace
