/*
 * Tests the PNM reader from four sides: parsePnm on in-memory buffers built by file(), a set of
 * broken headers that must be refused, a round trip of makeSampleImage through encodePnm, and
 * PnmLineReader against parsePnm on the same bytes. Each test uses its own image and error string.
 * Only the line-reader test touches the disk: it writes a file in QR_TEST_BINARY_DIR, rewrites it
 * one byte shorter, and removes it at the end.
 */
#include "tools/lib/pnm.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins header and samples with nothing between them, so each header must end with the single
// whitespace byte that closes the maximum value.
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
    // The whole header fits on one line separated by spaces. Samples are scaled from a maximum of
    // 15 to 255: 15 becomes 255 and 7 becomes 7 x 255 / 15 = 119.
    ASSERT_TRUE(qrtools::parsePnm(file("P6 1 1 15\n", {15, 0, 7}), img, error)) << error;
    EXPECT_EQ(img.channels, 3);
    EXPECT_EQ(img.pixels, (Bytes{255, 0, 119}));
}

TEST(Pnm, RefusesWhatItCannotRead)
{
    qrtools::PnmImage img;
    std::string error;
    // A P3 header is refused even though the size fields are valid.
    EXPECT_FALSE(qrtools::parsePnm(file("P3\n1 1\n255\n", {}), img, error));
    // A 2 x 2 image needs four samples but only three follow the header.
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n2 2\n255\n", {1, 2, 3}), img, error));  // short data
    // A width too large for any image is refused at the header.
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n99999999999 2\n255\n", {}), img, error));
    // A maximum of 65535 is refused even though two data bytes are present.
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n1 1\n65535\n", {0, 0}), img, error));
    // A zero width is refused even though zero samples are needed.
    EXPECT_FALSE(qrtools::parsePnm(file("P5\n0 1\n255\n", {}), img, error));
    // No whitespace byte follows the maximum value.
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

// The line reader hands out the file's lines one by one, scaled as the
// whole-file reader scales them, and refuses at the open what cannot be a
// whole image: a directory, a header promising more lines than the file
// holds.
TEST(Pnm, LineReaderReadsWhatTheWholeReaderReads)
{
    // The process id in the name keeps parallel runs of the suite from sharing one file.
    const std::string path = std::string(QR_TEST_BINARY_DIR) + "/pnm_lines_" + std::to_string(getpid()) + ".pgm";
    const Bytes bytes = file("P5\n# comment\n3 2\n15\n", {0, 7, 15, 1, 2, 20});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string error;
    qrtools::PnmImage whole;
    ASSERT_TRUE(qrtools::parsePnm(bytes, whole, error)) << error;
    qrtools::PnmLineReader reader;
    ASSERT_TRUE(reader.open(path, error)) << error;
    EXPECT_EQ(reader.header().width, 3);
    EXPECT_EQ(reader.header().height, 2);
    EXPECT_EQ(reader.header().channels, 1);
    std::uint8_t row[3];
    for (int y = 0; y < 2; ++y) {
        ASSERT_TRUE(reader.readLine(row, error)) << error;
        // Each line must equal the matching slice of the whole-file result, so both readers scale
        // samples the same way.
        EXPECT_EQ(Bytes(row, row + 3), Bytes(whole.pixels.begin() + 3 * y, whole.pixels.begin() + 3 * y + 3));
    }
    EXPECT_EQ(row[2], 255);  // 20 over a maximum of 15

    qrtools::PnmLineReader shortFile;
    // The same bytes without the last one: the header promises 3 x 2 = 6 samples, only 5 follow,
    // and the open itself must fail.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 1));
    EXPECT_FALSE(shortFile.open(path, error));
    EXPECT_NE(error.find("shorter than its header says"), std::string::npos) << error;
    qrtools::PnmLineReader directory;
    EXPECT_FALSE(directory.open(QR_TEST_BINARY_DIR, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    std::remove(path.c_str());
}

}  // namespace
