/*
 * Checks the in-place line converters through Convert(buffer, pixels, extra). A table of small
 * 8-bit lines compares the whole buffer afterwards, including bytes past the converted ones, and
 * the per-pixel extra output when a buffer is passed. Two further tests feed 16-bit samples, which
 * converters built with argument 1 reduce to bytes before converting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/bmpfmt.h"

namespace {

struct Case {
    const char* name;
    std::function<std::unique_ptr<CBMPFormat>()> make;
    std::vector<unsigned char> line;     // input line (with room after it)
    unsigned int pixels;
    bool withExtra;
    std::vector<unsigned char> expect;   // the whole buffer afterwards
    std::vector<unsigned char> extra;    // expected X bytes
};

class BmpFormatTable : public ::testing::TestWithParam<Case> {};

TEST_P(BmpFormatTable, ConvertsInPlace)
{
    const Case& c = GetParam();
    auto conv = c.make();
    std::vector<unsigned char> buf = c.line;
    // Filled with 0xEE so that any X byte the converter fails to write shows up in the comparison.
    std::vector<unsigned char> extra(c.pixels, 0xEE);
    // Rows without withExtra pass nullptr, so the converter is also run with no extra buffer.
    conv->Convert(buf.data(), c.pixels, c.withExtra ? extra.data() : nullptr);
    EXPECT_EQ(buf, c.expect);
    if (c.withExtra) {
        EXPECT_EQ(extra, c.extra);
    }
}

// Every table row builds its converter with 0, the argument used for byte lines.
template <typename T>
std::function<std::unique_ptr<CBMPFormat>()> make8()
{
    return [] { return std::make_unique<T>(0); };
}

// In these rows a gray converter packs one byte per pixel at the start of the line and leaves 255
// right after the last one. cmyk_to_gray instead takes each pixel's fourth byte and leaves 0 after
// them. The XRGB rows move the fourth byte to the front, and for BGRX they also reverse the other
// three.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, BmpFormatTable,
    ::testing::Values(
        Case{"bgr_to_rgb", make8<CBGRtoRGB>(), {1, 2, 3, 4, 5, 6}, 2, false, {3, 2, 1, 6, 5, 4}, {}},
        // BGR (10, 20, 30): (30 x 30 + 20 x 59 + 10 x 11) / 100 = 21; then
        // black, white and pure red (7650 / 100 = 76); byte 4 becomes 255.
        Case{"bgr_to_gray",
             make8<CBGRto8BITGRAY>(),
             {10, 20, 30, 0, 0, 0, 255, 255, 255, 0, 0, 255},
             4,
             false,
             {21, 0, 255, 76, 255, 0, 255, 255, 255, 0, 0, 255},
             {}},
        // Blue alone: 255 x 11 / 100 = 28.
        Case{"rgbx_to_gray",
             make8<CRGBXto8BITGRAY>(),
             {30, 20, 10, 7, 0, 0, 255, 9},
             2,
             true,
             {21, 28, 255, 7, 0, 0, 255, 9},
             {7, 9}},
        // Green alone: 255 x 59 / 100 = 150.
        Case{"bgrx_to_gray",
             make8<CBGRXto8BITGRAY>(),
             {10, 20, 30, 7, 0, 255, 0, 8},
             2,
             true,
             {21, 150, 255, 7, 0, 255, 0, 8},
             {7, 8}},
        Case{"bgrx_to_gray_no_extra",
             make8<CBGRXto8BITGRAY>(),
             {255, 0, 0, 1},
             1,
             false,
             {28, 255, 0, 1},
             {}},
        Case{"rgbx_to_xrgb", make8<CRGBXtoXRGB>(), {1, 2, 3, 4, 5, 6, 7, 8}, 2, false, {4, 1, 2, 3, 8, 5, 6, 7}, {}},
        Case{"bgrx_to_xrgb", make8<CBGRXtoXRGB>(), {1, 2, 3, 4, 5, 6, 7, 8}, 2, false, {4, 3, 2, 1, 8, 7, 6, 5}, {}},
        Case{"cmyk_to_gray",
             make8<CCMYKto8BITGRAY>(),
             {1, 2, 3, 200, 4, 5, 6, 100},
             2,
             false,
             {200, 100, 0, 200, 4, 5, 6, 100},
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// With argument 1, the swap also works on the reduced bytes: BGR 10, 20, 30 comes out as 30, 20,
// 10.
TEST(BmpFormat, SixteenBitSamplesAreReducedFirst)
{
    // BGR (10, 20, 30) as 16-bit samples v x 257: v x 257 - v = v x 256, so
    // each reduces to v exactly with a term of 0, and gray is 21.
    std::vector<unsigned short> line{10 * 257, 20 * 257, 30 * 257};
    CBGRto8BITGRAY conv(1);
    auto* bytes = reinterpret_cast<unsigned char*>(line.data());
    conv.Convert(bytes, 1, nullptr);
    EXPECT_EQ(bytes[0], 21);
    EXPECT_EQ(bytes[1], 255);

    std::vector<unsigned short> rgb{10 * 257, 20 * 257, 30 * 257};
    CBGRtoRGB swap(1);
    bytes = reinterpret_cast<unsigned char*>(rgb.data());
    swap.Convert(bytes, 1, nullptr);
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 10);
}

// The base class with argument 1 only reduces: 0x8080 gives (32896 - 128) >> 8 = 128 and 0xFFFF
// gives 255. With argument 0 the bytes stay as they are.
TEST(BmpFormat, BaseOnlyReduces)
{
    std::vector<unsigned short> line{0x8080, 0xFFFF};
    CBMPFormat base(2, 1);
    auto* bytes = reinterpret_cast<unsigned char*>(line.data());
    base.Convert(bytes, 1, nullptr);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 255);

    std::vector<unsigned char> eight{1, 2, 3};
    CBMPFormat plain(3, 0);
    plain.Convert(eight.data(), 1, nullptr);
    EXPECT_EQ(eight, (std::vector<unsigned char>{1, 2, 3}));
}

}  // namespace
