/*
 * Tests CTolvaBuffer. The constructor takes planes, bits per pixel, left offset, width, source and
 * printer resolutions, a line count and an allocate flag. From these it works out the horizontal
 * and vertical scaling, the converted line's bit layout and, when allocating, a band buffer of
 * lines x planes x bytes per line. Bad parameters are reported by throwing a C string. A table of
 * worked examples checks every computed member, and further tests cover the conversion helpers,
 * ClearBuffer and the refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/tvbuffer.h"

namespace {

// One worked example: the constructor inputs first, then the expected value of each computed
// member.
struct Geometry {
    const char* name;
    int planes;
    int bits;
    unsigned left;
    unsigned width;
    POINT src;
    POINT prt;
    // expected
    DWORD hExpansion;
    int hConvCode;
    int hFactor;
    int vSign;
    int vDivisor;
    int vRatio;
    int convLeft;
    int convWidth;
    int leftBits;
    int linePixels;
    int leftPadBits;
    int padBits;
    int bitsPerLine;
    int bytesPerLine;
};

class TolvaBufferGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(TolvaBufferGeometry, FillsTheMembers)
{
    const Geometry& g = GetParam();
    // Always 2 lines with allocation, so the band members are the per-line bytes x planes, and x 2
    // for the whole buffer.
    CTolvaBuffer buf(g.planes, g.bits, g.left, g.width, g.src, g.prt, 2, 1);
    EXPECT_EQ(buf.dwHExpansion, g.hExpansion);
    EXPECT_EQ(buf.nHConvCode, g.hConvCode);
    EXPECT_EQ(buf.nHFactor, g.hFactor);
    EXPECT_EQ(buf.nVSign, g.vSign);
    EXPECT_EQ(buf.nVDivisor, g.vDivisor);
    EXPECT_EQ(buf.nVRatio, g.vRatio);
    EXPECT_EQ(buf.nConvLeft, g.convLeft);
    EXPECT_EQ(buf.nConvWidth, g.convWidth);
    EXPECT_EQ(buf.nLeftBits, g.leftBits);
    EXPECT_EQ(buf.nLinePixels, g.linePixels);
    EXPECT_EQ(buf.nLeftPadBits, g.leftPadBits);
    EXPECT_EQ(buf.nPadBits, g.padBits);
    EXPECT_EQ(buf.nBitsPerLine, g.bitsPerLine);
    EXPECT_EQ(buf.nBytesPerLine, g.bytesPerLine);
    EXPECT_EQ(buf.nBytesPerBandLine, g.bytesPerLine * g.planes);
    EXPECT_EQ(buf.nBufferSize, g.bytesPerLine * g.planes * 2);
    EXPECT_EQ(buf.nLines, 2);
    ASSERT_NE(buf.lpBuffer, nullptr);
}

// In every row the line's bits are linePixels x bits, padded up to a whole byte: down_720_360 has
// 505 + 7 = 512 bits = 64 bytes, frac_270_720 has 26 + 6 = 32 bits = 4 bytes, and up_360_720 has
// 4000 bits = 500 bytes with no pad. The code for a fractional ratio holds the multiplier in its
// high byte and the divisor in its low byte: 8/3 is 0x803 and 4/3 is 0x403.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TolvaBufferGeometry,
    ::testing::Values(
        // 360 to 720 both ways: factor 2, code 1; 2000 pixels of 2 bits.
        Geometry{"up_360_720", 1, 2, 0, 1000, {360, 360}, {720, 720},
                 2, 1, 2, 0, 2, 2, 0, 2000, 0, 2000, 0, 0, 4000, 500},
        // 720 to 360: code -1, factor 2; ratio 2/1 is not whole, so
        // (720 / 360) x 65536 + 360 / 360. Width (1001 + 1) / 2 = 501, left
        // 9 / 2 = 4.
        Geometry{"down_720_360", 4, 1, 9, 1001, {720, 720}, {360, 360},
                 2 * 65536 + 1, -1, 2, -1, 2, 1, 4, 501, 4, 505, 4, 7, 505, 64},
        // 270 to 720: times 8 divided by 3, g = 90 gives 3 x 65536 + 8.
        // Left 3 -> 8 (bit 0 of its byte), width 10 -> 26.
        Geometry{"frac_270_720", 1, 1, 3, 10, {270, 720}, {720, 720},
                 3 * 65536 + 8, 0x803, 0, 0, 1, 1, 8, 26, 0, 26, 0, 6, 26, 4},
        // 540 to 720: times 4 divided by 3, g = 180 gives 3 x 65536 + 4.
        Geometry{"frac_540_720", 1, 2, 0, 6, {540, 540}, {720, 1080},
                 3 * 65536 + 4, 0x403, 0, 0, 2, 2, 0, 8, 0, 8, 0, 0, 16, 2},
        // Left 5 at factor 1 with 1 bit: 10 pixels take 15 bits, 2 bytes.
        Geometry{"left_bits", 2, 1, 5, 10, {720, 720}, {720, 720},
                 1, 0, 1, 0, 1, 1, 5, 10, 5, 15, 5, 1, 15, 2}),
    [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

// Halving from 720 to 360: the second argument picks whether 1001 / 2 gives 501 or 500, and the
// vertical conversion takes 5 to 3. Where the printer's vertical resolution is twice the source's,
// GetVRatioValue doubles (5 to 10, 3 to 6) while GetVConversionValue leaves the value as it is.
TEST(TolvaBuffer, Conversions)
{
    CTolvaBuffer down(1, 1, 0, 100, {720, 720}, {360, 360}, 2, 0);
    EXPECT_EQ(down.GetHConversionValue(1001, 1), 501U);
    EXPECT_EQ(down.GetHConversionValue(1001, 0), 500U);
    EXPECT_EQ(down.GetVConversionValue(5), 3U);
    EXPECT_EQ(down.GetVRatioValue(5), 5U);

    CTolvaBuffer frac(1, 1, 0, 100, {270, 360}, {720, 720}, 2, 0);
    EXPECT_EQ(frac.GetHConversionValue(3, 0), 8U);
    EXPECT_EQ(frac.GetHConversionValue(4, 1), 10U);  // 32 / 3
    EXPECT_EQ(frac.GetVConversionValue(5), 5U);
    EXPECT_EQ(frac.GetVRatioValue(5), 10U);

    CTolvaBuffer up(1, 2, 0, 1000, {360, 360}, {720, 720}, 2, 0);
    EXPECT_EQ(up.GetHConversionValue(7, 1), 14U);
    EXPECT_EQ(up.GetVRatioValue(3), 6U);
    EXPECT_EQ(up.GetVConversionValue(3), 3U);
}

TEST(TolvaBuffer, WithoutBufferTheBandMembersAreZero)
{
    // The last argument is 0: the per-line size is still worked out, but the band members stay 0
    // and no buffer is made.
    CTolvaBuffer buf(4, 2, 0, 1000, {360, 360}, {720, 720}, 2, 0);
    EXPECT_EQ(buf.nBytesPerLine, 500);
    EXPECT_EQ(buf.nBytesPerBandLine, 0);
    EXPECT_EQ(buf.nBufferSize, 0);
    EXPECT_EQ(buf.lpBuffer, nullptr);
    // With no buffer, ClearBuffer must do nothing.
    buf.ClearBuffer();  // nothing to clear
}

TEST(TolvaBuffer, ClearBufferZeroesTheBand)
{
    // 64 one-bit pixels = 8 bytes per line, x 3 planes x 4 lines = 96 bytes.
    CTolvaBuffer buf(3, 1, 0, 64, {720, 720}, {720, 720}, 4, 1);
    ASSERT_EQ(buf.nBufferSize, 8 * 3 * 4);
    std::memset(buf.lpBuffer, 0x5A, static_cast<size_t>(buf.nBufferSize));
    buf.ClearBuffer();
    for (int i = 0; i < buf.nBufferSize; ++i) {
        ASSERT_EQ(buf.lpBuffer[i], 0) << i;
    }
}

// Constructor inputs and the exact text that must be thrown.
struct Refusal {
    const char* name;
    int planes;
    int bits;
    unsigned left;
    unsigned width;
    POINT src;
    POINT prt;
    unsigned lines;
    int allocate;
    const char* message;
};

class TolvaBufferRefusal : public ::testing::TestWithParam<Refusal> {};

// The text is caught as const char* and compared by content. If the constructor returns, the test
// fails.
TEST_P(TolvaBufferRefusal, Throws)
{
    const Refusal& r = GetParam();
    try {
        CTolvaBuffer buf(r.planes, r.bits, r.left, r.width, r.src, r.prt, r.lines, r.allocate);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, r.message);
    }
}

// Bad dimensions, resolutions and sizes too large to describe are reported with this text.
constexpr const char* kIllegal = "Illegal Parameter Exception";
// Empty results and buffers too large to allocate are reported with this text.
constexpr const char* kMemory = "Memory Allocation Exception";

// A zero line count counts as an allocation failure, not an illegal parameter. bits_overflow is
// 2^28 pixels x 8 bits = 2^31 bits, too long for a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TolvaBufferRefusal,
    ::testing::Values(
        Refusal{"planes_0", 0, 1, 0, 10, {720, 720}, {720, 720}, 2, 1, kIllegal},
        Refusal{"planes_negative", -1, 1, 0, 10, {720, 720}, {720, 720}, 2, 1, kIllegal},
        Refusal{"width_0", 1, 1, 0, 0, {720, 720}, {720, 720}, 2, 1, kIllegal},
        Refusal{"bits_0", 1, 0, 0, 10, {720, 720}, {720, 720}, 2, 1, kIllegal},
        Refusal{"src_x_0", 1, 1, 0, 10, {0, 720}, {720, 720}, 2, 1, kIllegal},
        Refusal{"src_y_0", 1, 1, 0, 10, {720, 0}, {720, 720}, 2, 1, kIllegal},
        Refusal{"prt_x_0", 1, 1, 0, 10, {720, 720}, {0, 720}, 2, 1, kIllegal},
        Refusal{"prt_y_0", 1, 1, 0, 10, {720, 720}, {720, 0}, 2, 1, kIllegal},
        Refusal{"prt_negative", 1, 1, 0, 10, {720, 720}, {-720, 720}, 2, 1, kIllegal},
        // 2^31 pixels, doubled: longer than a line can describe.
        Refusal{"width_overflow", 1, 2, 0, 0x80000000U, {360, 360}, {720, 720}, 2, 0, kIllegal},
        Refusal{"bits_overflow", 1, 8, 0, 0x10000000U, {720, 720}, {720, 720}, 2, 0, kIllegal},
        Refusal{"lines_0", 1, 1, 0, 10, {720, 720}, {720, 720}, 0, 1, kMemory},
        // Shrinking 1 pixel by 4 leaves an empty line.
        Refusal{"empty_line", 1, 1, 0, 1, {1440, 720}, {360, 720}, 2, 1, kMemory},
        // 2^25 bytes per plane line x 16 planes x 4 lines = 2^31 bytes: more
        // than one block holds.
        Refusal{"buffer_overflow", 16, 1, 0, 0x10000000U, {720, 720}, {720, 720}, 4, 1, kMemory}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
