// The line codec's layouts other than the object entry's three: line
// conversions, segment cutting, stored and bit-packed planes, and the
// lossy pixel-pair colour transform. Expected codes and images are worked
// out by hand from the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "escp3/tarn2rhv2comp.h"
#include "escp3/tarn2rhv2decomp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Tarn2Rhv2Param Record(std::int32_t code, std::int32_t bits, std::int32_t width, std::int32_t lines,
                      std::int32_t stride) {
    return {width, lines, code, bits, 2, 0, stride, 1, 1, 2, 0, 0};
}

struct Coded {
    int result = -1;
    std::int32_t size = -7;
    Bytes data;  // cut to the reported size
    Bytes rat;   // one 32-bit entry per line and plane
};

Coded Compress(const Tarn2Rhv2Param& rec, std::uint32_t planes, const Bytes& image) {
    Coded c;
    const std::size_t perLine = planes * (static_cast<std::size_t>(rec.width) + 1);
    c.data.assign(perLine * static_cast<std::size_t>(rec.lines), 0xEE);
    c.rat.assign(4u * planes * static_cast<std::size_t>(rec.lines), 0xEE);
    Bytes work(2u * planes * static_cast<std::size_t>(rec.width), 0x5A);
    c.result = Tarn2Rhv2Compress(image, c.data, c.rat, work, rec, &c.size);
    if (c.result == 0) c.data.resize(static_cast<std::size_t>(c.size));
    return c;
}

struct Decoded {
    int result = -1;
    Bytes image;
};

Decoded Decompress(const Tarn2Rhv2Param& rec, std::uint32_t planes, const Bytes& data, const Bytes& rat) {
    Decoded d;
    d.image.assign(static_cast<std::size_t>(rec.lines) * static_cast<std::size_t>(rec.stride), 0xCC);
    Bytes work(planes * static_cast<std::size_t>(rec.width), 0xA5);
    d.result = Tarn2Rhv2Decompress(data, d.image, rat, work, rec);
    return d;
}

Bytes Rat(const std::vector<std::uint32_t>& lengths) {
    Bytes r;
    for (std::uint32_t n : lengths) {
        r.insert(r.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    return r;
}

// One line of `width` pixels through a layout: its code (when worked out;
// empty for a layout whose code is left to the round trip) and the image
// that comes back.
struct LineCase {
    const char* name;
    std::int32_t code;
    std::int32_t bits;
    std::int32_t width;
    Bytes in;
    std::vector<std::uint32_t> rat;
    Bytes data;
    Bytes out;
};

// A zero segment on line 0 is an above run to the end: 0, then count 0
// (1111110) = 7E. A segment of 255s is a last-value run to the end: 110,
// 1111110 = FB 01.
const LineCase kLines[] = {
    // The plain line cut into segments of 3 bytes: 000 000 FFF 000 (a
    // planar split would give 0F0 in plane 2 instead).
    {"FourCodedSegmentsOfThePlainLine", 0, 0, 3, {0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0},
     {1, 1, 2, 1}, {0x7E, 0x7E, 0xFB, 0x01, 0x7E}, {0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
    // (128, 0, 128, 0): b0 - b1 - 128 = 0, b2 - b1 - 128 = 0: all zero.
    {"GreenDifferences", 1, 0, 3, {128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0}, {1, 1, 1, 1},
     {0x7E, 0x7E, 0x7E, 0x7E}, {128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0}},
    // Pixel-pair colour transform (worked out in Rhv2Yuv below): the code
    // is left to the round trip, the image comes back through the halved
    // and shared chroma.
    {"PixelPairColourTransform", 2, 0, 4, {200, 100, 50, 7, 11, 20, 30, 9, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {},
     {150, 106, 86, 7, 58, 14, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"FourStoredSegments", 3, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 3, 3, 3},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    // k = 4: F0 F5 FF F9 keep 15 each: literal run 1110, d = 15 (110 1111),
    // count 0 (1111110): B7 FF 01. Back as 15 x 17 = 255.
    {"TopBitsCoded", 5, 4, 4, {0xF0, 0xF5, 0xFF, 0xF9}, {3}, {0xB7, 0xFF, 0x01}, {255, 255, 255, 255}},
    {"OneStoredSegment", 6, 0, 3, {9, 200, 0}, {3}, {9, 200, 0}, {9, 200, 0}},
    // k = 3: FF A0 1F 60 keep 7 5 0 3, widened to 11111111, 10110110,
    // 0, 01101101.
    {"TopBitsStored", 7, 3, 4, {0xFF, 0xA0, 0x1F, 0x60}, {4}, {7, 5, 0, 3}, {0xFF, 0xB6, 0x00, 0x6D}},
    // 3 2 5 4 keep 1 0 1 0: literal sequence 11110, d = 1 (001), -1 (000),
    // 1 (001), -1 (000): 17 bits, 8F 20 00.
    {"BitZeroCoded", 8, 0, 4, {3, 2, 5, 4}, {3}, {0x8F, 0x20, 0x00}, {1, 0, 1, 0}},
    // Bits 1010101010, the first in bit 7: AA 80.
    {"BitPacked", 9, 0, 10, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8}, {2}, {0xAA, 0x80},
     {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
    // Bytes 0-3 and bit 0 of byte 4: 00001 00000 00000, segments 000 010
    // 000 000 000. The second: above run 0, count 1 (101); literal sequence
    // 11110, d = 1 (001), -1 (000): 0101 1111 0001 000 = FA 08.
    {"FiveSegmentsWithBitZero", 10, 0, 3, {0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6}, {1, 2, 1, 1, 1},
     {0x7E, 0xFA, 0x08, 0x7E, 0x7E, 0x7E}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // k = 1: every sample 1. Each segment 111: literal run 1110, d = 1
    // (001), count 0 (1111110): C7 1F. Bytes 0-3 widen to 255, byte 4
    // stays 1.
    {"FiveSegmentsWithTopBits", 11, 1, 3,
     {0x80, 0x80, 0x80, 0x80, 3, 0x80, 0x80, 0x80, 0x80, 3, 0x80, 0x80, 0x80, 0x80, 3}, {2, 2, 2, 2, 2},
     {0xC7, 0x1F, 0xC7, 0x1F, 0xC7, 0x1F, 0xC7, 0x1F, 0xC7, 0x1F},
     {255, 255, 255, 255, 1, 255, 255, 255, 255, 1, 255, 255, 255, 255, 1}},
    // Segments 1-3 4-6 7-9 10-12 stored, 13 14 15 packed as 101 (A0).
    {"FourStoredAndOnePacked", 12, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {3, 3, 3, 3, 1},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xA0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 0, 1}},
    // k = 4: 1 2 3 4 05 | 6 7 8 9 0A | A B C D 0F. The last segment
    // (0C 0D 0F) keeps bits 0 1 1 (60). Decoded 01..0A 0A 0B 00 01 01:
    // bytes 0-3 of each pixel widen (x 17), byte 4 stays.
    {"FourStoredTopBitsAndOnePacked", 13, 4, 3,
     {0x10, 0x20, 0x30, 0x40, 0x05, 0x60, 0x70, 0x80, 0x90, 0x0A, 0xA0, 0xB0, 0xC0, 0xD0, 0x0F}, {3, 3, 3, 3, 1},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 0x60},
     {0x11, 0x22, 0x33, 0x44, 0x05, 0x66, 0x77, 0x88, 0x99, 0x0A, 0xAA, 0xBB, 0x00, 0x11, 0x01}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Rhv2Layout : public ::testing::TestWithParam<LineCase> {};

TEST_P(Rhv2Layout, CodesTheLineByHandAndBack) {
    const LineCase& c = GetParam();
    const std::uint32_t planes = Tarn2Rhv2Planes(c.code);
    ASSERT_NE(planes, 0u);
    const std::int32_t lineBytes = c.width * static_cast<std::int32_t>(planes);
    ASSERT_EQ(c.in.size(), static_cast<std::size_t>(lineBytes));
    // Two bytes of padding past the line, which the decoder clears.
    const Tarn2Rhv2Param rec = Record(c.code, c.bits, c.width, 1, lineBytes + 2);
    Bytes image = c.in;
    image.insert(image.end(), {0x77, 0x77});

    const Coded coded = Compress(rec, planes, image);
    ASSERT_EQ(coded.result, 0);
    if (!c.rat.empty()) {
        EXPECT_EQ(coded.rat, Rat(c.rat));
        EXPECT_EQ(coded.data, c.data);
    }
    const Decoded back = Decompress(rec, planes, coded.data, coded.rat);
    ASSERT_EQ(back.result, 0);
    Bytes want = c.out;
    want.insert(want.end(), {0, 0});
    EXPECT_EQ(back.image, want);
}

INSTANTIATE_TEST_SUITE_P(Hand, Rhv2Layout, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(Rhv2Yuv, PixelPairsByHand) {
    // (200, 100, 50): Y = 450 / 4 = 112, u = -25, v = 50 (bytes 103, 178).
    // (11, 20, 30):   Y = 81 / 4 = 20,   u = 5,   v = -9 / 2 = -5 (bytes
    // 133, 123; rounded toward minus infinity, not -4).
    // U = 236 / 2 = 118, V = 301 / 2 = 150 (rounded down).
    const Bytes in = {200, 100, 50, 7, 11, 20, 30, 9};
    Bytes conv(8, 0xCC);
    Rhv2YuvConv(in.data(), 2, conv.data());
    EXPECT_EQ(conv, (Bytes{112, 118, 150, 7, 20, 118, 150, 9}));

    // u = -10, v = 22: u >> 1 = -5, v >> 1 = 11, 3v >> 1 = 33, 3u >> 1 =
    // -15. Y 112: 150, 106, 86. Y 20: 58, 14, -6 held to 0.
    Bytes back(8, 0xCC);
    Rhv2YuvDeconv(conv.data(), 2, back.data());
    EXPECT_EQ(back, (Bytes{150, 106, 86, 7, 58, 14, 0, 9}));

    // The second pixel's chroma copies are not read; -128 and 127 chroma.
    // u = -128, v = 127: u >> 1 = -64, v >> 1 = 63, 3v >> 1 = 190, 3u >> 1
    // = -192. Y 100: 100 + 64 + 190 = 354 -> 255, 100 + 64 - 63 = 101,
    // 100 - 192 - 63 = -155 -> 0.
    const Bytes edge = {100, 0, 255, 1, 100, 77, 77, 2};
    Rhv2YuvDeconv(edge.data(), 2, back.data());
    EXPECT_EQ(back, (Bytes{255, 101, 0, 1, 255, 101, 0, 2}));

    // An odd pixel count converts the whole pairs only.
    Bytes three(12, 0xCC);
    const Bytes in3 = {200, 100, 50, 7, 11, 20, 30, 9, 1, 2, 3, 4};
    Rhv2YuvConv(in3.data(), 3, three.data());
    EXPECT_EQ(Bytes(three.begin() + 8, three.end()), Bytes(4, 0xCC));
}

TEST(Rhv2Layout, CarriesEachSegmentsStateAcrossLines) {
    // Two lines of the four-coded-segment layout, segments 000 777 123 000,
    // then 000 778 123 000.
    // Line 0: 7E; 777: literal run 1110, d = 7 (100 111), count 0
    // (1111110) = 97 FF 00, state 4; 123: literal sequence 11110, d = 1, 1,
    // 1 (001 each) = 8F 24, state 3; 7E.
    // Line 1: 7E; 778 in state 4: above run 110, count 2 (000), then the
    // last sample 8 as a literal run 10, d = 8 - (7 + 7) / 2 = 1 (001), no
    // count = 43 04; 123 in state 3: above run 110, count 0 = FB 01; 7E.
    const Tarn2Rhv2Param rec = Record(0, 0, 3, 2, 12);
    const Bytes image = {0, 0, 0, 7, 7, 7, 1, 2, 3, 0, 0, 0,
                         0, 0, 0, 7, 7, 8, 1, 2, 3, 0, 0, 0};
    const Coded coded = Compress(rec, 4, image);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.rat, Rat({1, 3, 2, 1, 1, 2, 2, 1}));
    EXPECT_EQ(coded.data,
              (Bytes{0x7E, 0x97, 0xFF, 0x00, 0x8F, 0x24, 0x7E, 0x7E, 0x43, 0x04, 0xFB, 0x01, 0x7E}));
    const Decoded back = Decompress(rec, 4, coded.data, coded.rat);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.image, image);
}

TEST(Rhv2Layout, RefusesWhatALayoutCannotTake) {
    struct Refusal {
        const char* what;
        std::int32_t code, bits, width;
    };
    const Refusal refusals[] = {
        {"unknown layout 16", 16, 0, 4},
        {"unknown layout -1", -1, 0, 4},
        {"colour transform of an odd width", 2, 0, 5},
        {"top bits with no bits", 5, 0, 4},
        {"top bits with nine bits", 7, 9, 4},
        {"top bits with no bits in the low byte", 11, 0x100, 4},
        {"top bits with no bits, stored", 13, 0, 4},
    };
    for (const Refusal& r : refusals) {
        const std::uint32_t planes = std::max<std::uint32_t>(Tarn2Rhv2Planes(r.code), 1);
        const Tarn2Rhv2Param rec = Record(r.code, r.bits, r.width, 1, r.width * 5);
        const Bytes image(static_cast<std::size_t>(r.width) * 5, 0x40);
        const Coded c = Compress(rec, planes, image);
        EXPECT_EQ(c.result, -1) << r.what;
        EXPECT_EQ(c.size, 0) << r.what;
        EXPECT_EQ(Decompress(rec, planes, Bytes(64, 0), Rat({1, 1, 1, 1, 1})).result, -1) << r.what;
    }
    // Only the low byte of the sample bits is read.
    const Coded c = Compress(Record(5, 0x104, 4, 1, 4), 1, {0xF0, 0xF5, 0xFF, 0xF9});
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.data, (Bytes{0xB7, 0xFF, 0x01}));
}

TEST(Rhv2Layout, StoredAndPackedPlanesMustHaveTheirLength) {
    // Stored: width bytes; packed: (width + 7) / 8 bytes.
    const Tarn2Rhv2Param stored = Record(6, 0, 3, 1, 3);
    EXPECT_EQ(Decompress(stored, 1, {9, 200, 0}, Rat({3})).result, 0);
    EXPECT_EQ(Decompress(stored, 1, {9, 200, 0, 0}, Rat({4})).result, -1);
    EXPECT_EQ(Decompress(stored, 1, {9, 200}, Rat({2})).result, -1);
    EXPECT_EQ(Decompress(stored, 1, {9, 200}, Rat({3})).result, -1);  // past the data
    const Tarn2Rhv2Param packed = Record(9, 0, 10, 1, 10);
    EXPECT_EQ(Decompress(packed, 1, {0xAA, 0x80}, Rat({2})).result, 0);
    EXPECT_EQ(Decompress(packed, 1, {0xAA}, Rat({1})).result, -1);
    EXPECT_EQ(Decompress(packed, 1, {0xAA, 0x80, 0}, Rat({3})).result, -1);
}

}  // namespace
