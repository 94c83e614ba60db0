#include "tools/lib/pnm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes file(const std::string& header, Bytes samples)
{
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

TEST(Pnm, ReadsGrayAndRgbWithComments)
{
    qrtools::PnmImage img;
    std::string error;
    ASSERT_TRUE(qrtools::parsePnm(file("P5\n# a comment\n2 1\n255\n", {7, 200}), img, error)) << error;
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.channels, 1);
    EXPECT_EQ(img.pixels, (Bytes{7, 200}));
    ASSERT_TRUE(qrtools::parsePnm(file("P6 1 1 15\n", {15, 0, 7}), img, error)) << error;
    EXPECT_EQ(img.channels, 3);
    EXPECT_EQ(img.pixels, (Bytes{255, 0, 119}));
}

TEST(Pnm, RefusesWhatItCannotRead)
{
    qrtools::PnmImage img;
    std::string error;
    EXPECT_FALSE(qrtools::parsePnm(file("P3\n1 1\n255\n", {}), img, error));
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n2 2\n255\n", {1, 2, 3}), img, error));  // short data
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n99999999999 2\n255\n", {}), img, error));
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n1 1\n65535\n", {0, 0}), img, error));
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n0 1\n255\n", {}), img, error));
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n1 1\n255", {}), img, error));
}

TEST(Pnm, RoundTripOfTheSample)
{
    const qrtools::PnmImage sample = qrtools::makeSampleImage(40, 20);
    qrtools::PnmImage back;
    std::string error;
    ASSERT_TRUE(qrtools::parsePnm(qrtools::encodePnm(sample), back, error)) << error;
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 20);
    EXPECT_EQ(back.pixels, sample.pixels);
    EXPECT_EQ(sample.pixels[0], 32);  // the frame
}

}  // namespace
