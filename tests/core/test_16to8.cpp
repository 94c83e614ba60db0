#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/16to8.h"

namespace {

// 33151 - (33151 >> 8) = 33022 = 128 x 256 + 254: a dither term of 0 or 1
// gives 128, one of 2 or more gives 129.
constexpr unsigned short kEdge = 33151;
// Generator states after one and two pixels from 0: 1, then 48828126 (top
// byte 2).
constexpr unsigned int kStateAfterTwo = 48828126U;

struct Case {
    const char* name;
    std::vector<unsigned short> samples;
    int pixels;
    int rows;
    int channels;
    unsigned int seed;
    std::vector<unsigned char> expect;
};

class Nch16to8Table : public ::testing::TestWithParam<Case> {};

TEST_P(Nch16to8Table, ReducesSamples)
{
    const Case& c = GetParam();
    std::vector<unsigned char> out(c.expect.size(), 0xAA);
    unsigned int seed = c.seed;
    std::vector<unsigned short> src = c.samples;
    Nch16to8(src.data(), out.data(), c.pixels, c.rows, c.channels, &seed);
    EXPECT_EQ(out, c.expect);

    // In place: the bytes land at the start of the sample buffer.
    std::vector<unsigned short> inplace = c.samples;
    seed = c.seed;
    auto* bytes = reinterpret_cast<unsigned char*>(inplace.data());
    Nch16to8(inplace.data(), bytes, c.pixels, c.rows, c.channels, &seed);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + c.expect.size()), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Nch16to8Table,
    ::testing::Values(
        // (32896 - 128 + 0) >> 8 = 128 for each pixel.
        Case{"mid_gray", {0x8080, 0x8080, 0x8080}, 3, 1, 1, 0, {128, 128, 128}},
        // The third pixel sees r = 2.
        Case{"dither_term", {kEdge, kEdge, kEdge}, 3, 1, 1, 0, {128, 128, 129}},
        // Full scale and zero whatever the term.
        Case{"extremes", {65535, 0, 65535, 0}, 2, 1, 2, 0xFFFFFFFFU, {255, 0, 255, 0}},
        // r is shared by the samples of one pixel; rows run on without gaps.
        Case{"three_channels_rows", {kEdge, kEdge, kEdge, kEdge, kEdge, kEdge, kEdge, kEdge, kEdge}, 1, 3, 3, 0,
             {128, 128, 128, 128, 128, 128, 129, 129, 129}},
        // From state 48828126 (r = 2) the next state is 2249193895 (r = 134):
        // 33023 - 128 = 32895 gives 128 with r = 2 and 129 with r = 134.
        Case{"four_channels", {kEdge, 0x80FF, 0, 0xFFFF, kEdge, 0x80FF, 0, 0xFFFF}, 2, 1, 4, kStateAfterTwo,
             {129, 128, 0, 255, 129, 129, 0, 255}},
        // 0x0100 - 1 + 0xFF = 510: > 255 gives 1.
        Case{"five_channels", {0x0100, 0x0100, 0x0100, 0x0100, 0x0100}, 1, 1, 5, 0xFF000000U,
             {1, 1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Nch16to8, StoresTheGeneratorStateBack)
{
    std::vector<unsigned short> src{1, 2};
    std::vector<unsigned char> out(2);
    unsigned int seed = 0;
    Nch16to8(src.data(), out.data(), 2, 1, 1, &seed);
    EXPECT_EQ(seed, kStateAfterTwo);
    // Continuing from that state: the next pixel's term is 2.
    std::vector<unsigned short> edge{kEdge};
    Nch16to8(edge.data(), out.data(), 1, 1, 1, &seed);
    EXPECT_EQ(out[0], 129);
}

TEST(Nch16to8, IgnoresEmptyInput)
{
    unsigned short src = 0x8080;
    unsigned char out = 7;
    unsigned int seed = 5;
    Nch16to8(&src, &out, 0, 1, 1, &seed);
    Nch16to8(&src, &out, 1, 0, 1, &seed);
    Nch16to8(&src, &out, 1, 1, 0, &seed);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(seed, 5U);
    Nch16to8(&src, &out, 1, 1, 1, nullptr);  // state 0, not stored
    EXPECT_EQ(out, 128);
}

}  // namespace
