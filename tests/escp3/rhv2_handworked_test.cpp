// RHV2 objects against codes worked out by hand from the token rules.
//
// Bits are listed in stream order; each byte takes its first bit in bit 0.
// Per plane the coding state starts at 2 with last value 255, previous
// value 0, run and repeat length 1; the line above line 0 is all zeros.
// Prefixes (ones then a zero): state 2 above 0, prev 10, last 110,
// literal run 1110, literal sequence 11110; states 3/4 literal run 10,
// above 110, last 1110, prev 11110; state 3 literal sequence 0; state 4
// literal repeat 0, literal sequence 111110. Counts n: odd (n-1)/2, even
// -n/2, 0 (to the end of the line) -128, in the value code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "escp3/rhv2.h"
#include "tests/escp3/rhv2_test_util.h"

namespace {

using rhv2test::Bytes;
using rhv2test::Compress;
using rhv2test::Decompress;
using rhv2test::GrayObject;

Bytes Repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct GrayCase {
    std::string name;
    std::uint32_t width;
    std::vector<Bytes> lines;   // samples of each line
    std::vector<Bytes> planes;  // expected plane data of each line
};

const std::vector<GrayCase>& GrayCases() {
    static const std::vector<GrayCase> cases = {
        // Above run against the cleared line, count 0: 0 1111110.
        {"ZeroPlane", 10, {Repeat(10, 0)}, {{0x7E}}},
        // Last-value run (initial last value 255), count 0: 110 1111110.
        {"FullPlane", 10, {Repeat(10, 255)}, {{0xFB, 0x01}}},
        // Line 0: literal run 1110, d = 10 (110 0101), count 3 (001); then a
        // literal sequence in state 4, 111110, d = 2 (01 01), -68 (111110
        // 1101110), 59 (111110 1101110), 1 (00 1), ending with the line.
        // Line 1, equal to line 0: above run in state 3 (110), count 0.
        {"TwoLines",
         8,
         {{10, 10, 10, 10, 12, 200, 3, 4}, {10, 10, 10, 10, 12, 200, 3, 4}},
         {{0x37, 0xE5, 0xA7, 0xDF, 0xEE, 0xED, 0x04}, {0xFB, 0x01}}},
        // Literal run 1110 of d = 7 (100 111), count 254 (-127: 111110
        // 0000000); literal run in state 4 (10), d = 2 (01 01), run to the end
        // (1111110).
        {"LongLiteralRun",
         300,
         {Cat(Repeat(255, 7), Repeat(45, 9))},
         {{0x97, 0x7F, 0x80, 0xF4, 0x07}}},
        // Sequence 11110, d = 5 (100 101), -61 (11110 010000), 73 (111110
        // 1001001): 35 bits, 5 bytes > 3: stored raw.
        {"RawPlane", 3, {{5, 200, 17}}, {{0x7F, 0x05, 0xC8, 0x11}}},
        // Last-value run of exactly 255 not reaching the end: counts 255
        // (111110 1111111) and 0 (1111110); then an above run (0) to the end.
        {"RunOf255",
         300,
         {Cat(Repeat(255, 255), Repeat(45, 0))},
         {{0xFB, 0xFE, 0x3F, 0x3F}}},
        // A run of 256: counts 255 and 1 (101).
        {"RunOf256",
         300,
         {Cat(Repeat(256, 255), Repeat(44, 0))},
         {{0xFB, 0xFE, 0xF5, 0x03}}},
        // Literal run 1110, d = 50 (11110 010011), count 1 (101); 255 is the
        // previous value, 205 away from 50: previous-value run in state 4
        // (11110), count 2 (000), state 2; 50 is now the previous value:
        // previous-value run (10) to the end (1111110).
        {"PreviousValueRuns",
         6,
         {{50, 50, 255, 255, 50, 50}},
         {{0xF7, 0xE4, 0x3E, 0xF4, 0x03}}},
        // Literal run 1110, d = 20 (1110 00101), count 1 (101): run 1 equals
        // the run length, repeat length 1. 27 27: literal repeat (0), d = 7
        // (100 111). 20 20: 20 is the previous value but only 7 from 27, so a
        // literal repeat again (0), d = -7 (100 000).
        {"LiteralRepeats",
         6,
         {{20, 20, 27, 27, 20, 20}},
         {{0x77, 0xB4, 0x72, 0x01}}},
        // Sequence 11110 of d = 10, 10 (110 0101 each) and, one sample left
        // equal to the last literal, d = 0 (101) rather than a terminator.
        {"SequenceEndsWithLiteral", 3, {{10, 20, 20}}, {{0x6F, 0x3A, 0x2D}}},
        // Sequence 11110 of d = 10, 10, 10; two more 30s: terminator 1111111,
        // count 2 (000); then, last sample, a literal run in state 3 (10) of
        // d = -25 (1110 01100) without a count. 47 bits: 6 bytes, equal to
        // the width, so it stays coded.
        {"SequenceTerminator",
         6,
         {{10, 20, 30, 30, 30, 5}},
         {{0x6F, 0x3A, 0x9D, 0xFE, 0xD1, 0x19}}},
        // Line 0: literal run 1110, d = 100 (111110 0010011), count 0.
        // Line 1 (state 4): sequence 111110; x = 0 predicted from above:
        // d = 110 - 100 = 10 (110 0101); x = 1 from (110 + 100) / 2 = 105:
        // d = -1 (00 0); then terminator and a run to the end (1111110).
        {"PredictionFromAbove",
         4,
         {{100, 100, 100, 100}, {110, 104, 104, 104}},
         {{0xF7, 0x91, 0x7F}, {0xDF, 0x14, 0xFF, 0x1F}}},
        // Width 2 is coded as 5 200 0: 33 bits of sequence, stored raw with
        // the zero sample beyond the image.
        {"NarrowWidth2", 2, {{5, 200}}, {{0x7F, 0x05, 0xC8, 0x00}}},
        // Width 1 is coded as 9 0 0: sequence 11110 of d = 9 (110 1001),
        // -9 (110 0110) and, the last sample, 0 (101): 3 bytes, coded.
        {"NarrowWidth1", 1, {{9}}, {{0x6F, 0x39, 0x2B}}},
    };
    return cases;
}

class Rhv2GrayVectors : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Rhv2GrayVectors, CompressesToTheHandCodeAndBack) {
    const GrayCase& c = GrayCases()[GetParam()];
    const auto lines = static_cast<std::uint32_t>(c.lines.size());
    Bytes image;
    for (const Bytes& l : c.lines) image.insert(image.end(), l.begin(), l.end());
    const Bytes expected = GrayObject(c.planes);

    const auto coded = Compress(0, c.width, lines, c.width, image);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.object, expected);

    const auto back = Decompress(0, c.width, lines, c.width, expected);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.size, static_cast<std::int32_t>(lines * c.width));
    EXPECT_EQ(back.image, image);
}

INSTANTIATE_TEST_SUITE_P(Hand, Rhv2GrayVectors, ::testing::Range<std::size_t>(0, 14),
                         [](const auto& info) { return GrayCases()[info.param].name; });

TEST(Rhv2Object, GrayTwoLineObjectIsTheTwentyFiveBytes) {
    const Bytes image = {10, 10, 10, 10, 12, 200, 3, 4, 10, 10, 10, 10, 12, 200, 3, 4};
    const Bytes expected = {0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                            0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x37, 0xE5,
                            0xA7, 0xDF, 0xEE, 0xED, 0x04, 0xFB, 0x01};
    const auto coded = Compress(0, 8, 2, 8, image);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.object, expected);
}

// Planes split byte by byte, each with its own state; RAT line by line.
// Plane of zeros: 7E; plane of 255s: FB 01; on the next line (equal) every
// plane is an above run in state 2: 7E.
TEST(Rhv2Object, ColorObjectsHaveOneRatEntryPerPlaneAndLine) {
    const Bytes rgb = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0xEE,   // stride 10
                       0, 255, 0, 0, 255, 0, 0, 255, 0, 0xEE};
    const Bytes rgbObject = {0xFF, 0x00, 0x03, 0x01, 0, 0, 0, 2,                   // header
                             0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1,                    // line 0
                             0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,                    // line 1
                             0x7E, 0xFB, 0x01, 0x7E, 0x7E, 0x7E, 0x7E};
    const auto c = Compress(2, 3, 2, 10, rgb);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.object, rgbObject);

    const Bytes four = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    const Bytes fourObject = {0xFF, 0x00, 0x04, 0x00, 0, 0, 0, 1,
                              0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2,
                              0x7E, 0xFB, 0x01, 0x7E, 0xFB, 0x01};
    const auto f = Compress(1, 3, 1, 12, four);
    ASSERT_EQ(f.result, 0);
    EXPECT_EQ(f.object, fourObject);

    // Decoding clears the padding byte of each line.
    const auto back = Decompress(2, 3, 2, 10, rgbObject);
    ASSERT_EQ(back.result, 0);
    Bytes expected = rgb;
    expected[9] = expected[19] = 0;
    EXPECT_EQ(back.image, expected);
}

TEST(Rhv2Sizes, FollowTheirFormulas) {
    EXPECT_EQ(Rhv2GetColorSize(0), 1u);
    EXPECT_EQ(Rhv2GetColorSize(1), 4u);
    EXPECT_EQ(Rhv2GetColorSize(2), 3u);
    EXPECT_EQ(Rhv2GetColorSize(3), 0u);
    EXPECT_EQ(Rhv2GetRATSize(2, 8), 96u);
    // 96 + 8 x 3 x 8 + 8.
    EXPECT_EQ(Rhv2GetRhv2BufSize(0, 2, 3, 8, 9), 296u);
    // RAT 8 + (13 x 8 + 27) / 8 = 16 per plane x 2 + 8.
    EXPECT_EQ(Rhv2GetRhv2BufSize(0, 0, 8, 2, 8), 48u);
    // Width 1: 8 per plane: 48 + 8 x 4 x 3 + 8.
    EXPECT_EQ(Rhv2GetRhv2BufSize(0, 1, 1, 3, 4), 152u);
    EXPECT_EQ(Rhv2GetRhv2BufSize(1, 2, 5, 3, 20), 60u);
    EXPECT_EQ(Rhv2GetRhv2BufSize(2, 2, 5, 3, 20), 0u);
    // 2^32 does not fit: 0 rather than a wrapped size.
    EXPECT_EQ(Rhv2GetRhv2BufSize(1, 0, 1, 0x10000, 0x10000), 0u);
    EXPECT_EQ(Rhv2GetWorkBufSize(2, 3, 8), 18u);
    EXPECT_EQ(Rhv2GetWorkBufSize(0, 2, 8), 30u);
    EXPECT_EQ(Rhv2GetWorkBufSize(1, 600, 8), 4800u);
    EXPECT_EQ(Rhv2GetWorkBufSize(1, 1, 1), 36u);
}

// One valid call, then one argument spoilt at a time.
struct CallArgs {
    std::uint32_t mode = 0, type = 0, width = 8, lines = 2, stride = 8;
    const std::uint8_t* source;
    std::uint32_t sourceSize;
    std::uint8_t* destination;
    std::uint32_t destinationSize;
    std::uint8_t* work;
    std::uint32_t workSize;
    std::int32_t* sizeOut;
};

int Call(const CallArgs& a) {
    return Rhv2CompDecomp(a.mode, a.type, a.width, a.lines, a.stride, a.source, a.sourceSize,
                          a.destination, a.destinationSize, a.work, a.workSize, a.sizeOut);
}

TEST(Rhv2Entry, RefusesBadArguments) {
    const Bytes image = {10, 10, 10, 10, 12, 200, 3, 4, 10, 10, 10, 10, 12, 200, 3, 4};
    Bytes out(48, 0x55), work(16);
    std::int32_t size = 0;
    const CallArgs good{0, 0, 8, 2, 8, image.data(), 16, out.data(), 48, work.data(), 16, &size};
    ASSERT_EQ(Call(good), 0);
    ASSERT_EQ(size, 25);

    struct Spoil {
        const char* what;
        void (*apply)(CallArgs&);
    };
    const Spoil spoils[] = {
        {"mode 2", [](CallArgs& a) { a.mode = 2; }},
        {"type 3", [](CallArgs& a) { a.type = 3; }},
        {"width 0", [](CallArgs& a) { a.width = 0; }},
        {"lines 0", [](CallArgs& a) { a.lines = 0; }},
        {"stride 0", [](CallArgs& a) { a.stride = 0; }},
        {"stride below width", [](CallArgs& a) { a.stride = 7; }},
        {"stride below width x 3 for RGB", [](CallArgs& a) { a.type = 2; a.width = 2; a.stride = 5; a.lines = 1; }},
        {"null source", [](CallArgs& a) { a.source = nullptr; }},
        {"null destination", [](CallArgs& a) { a.destination = nullptr; }},
        {"null work", [](CallArgs& a) { a.work = nullptr; }},
        {"null size", [](CallArgs& a) { a.sizeOut = nullptr; }},
        {"work below two lines", [](CallArgs& a) { a.workSize = 15; }},
        {"source shorter than the lines", [](CallArgs& a) { a.sourceSize = 15; }},
        {"object larger than its buffer", [](CallArgs& a) { a.destinationSize = 24; }},
        {"buffer below header and RAT", [](CallArgs& a) { a.destinationSize = 15; }},
        {"narrow work sized for 3 pixels", [](CallArgs& a) { a.width = 2; a.workSize = 6; }},
        {"lines x stride above 2^31 - 1",
         [](CallArgs& a) { a.lines = 0x10000; a.stride = 0x8000; }},
    };
    for (const Spoil& s : spoils) {
        CallArgs a = good;
        s.apply(a);
        std::fill(out.begin(), out.end(), 0x55);
        size = 1234;
        EXPECT_EQ(Call(a), -1) << s.what;
        // Nothing written: no header, the size untouched.
        EXPECT_EQ(out[0], 0x55) << s.what;
        EXPECT_EQ(size, 1234) << s.what;
    }
}

TEST(Rhv2Entry, DecompressRefusesShortBuffers) {
    const Bytes object = GrayObject({{0x7E}, {0x7E}});
    Bytes image(16), work(16);
    std::int32_t size = 0;
    CallArgs a{1, 0, 8, 2, 8, object.data(), static_cast<std::uint32_t>(object.size()),
               image.data(), 16, work.data(), 16, &size};
    ASSERT_EQ(Call(a), 0);
    EXPECT_EQ(size, 16);
    CallArgs shortImage = a;
    shortImage.destinationSize = 15;
    EXPECT_EQ(Call(shortImage), -1);
    CallArgs shortRat = a;
    shortRat.sourceSize = 15;  // header 8 + RAT 8 is 16
    EXPECT_EQ(Call(shortRat), -1);
}

TEST(Rhv2Entry, RawPlaneNeedsItsWholeLengthInTheBuffer) {
    const Bytes image = {5, 200, 17};
    Bytes work(6);
    std::int32_t size = 0;
    Bytes out(16);  // 8 + 4 + 7F 05 C8 11
    EXPECT_EQ(Rhv2CompDecomp(0, 0, 3, 1, 3, image.data(), 3, out.data(), 16, work.data(), 6, &size), 0);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(Rhv2CompDecomp(0, 0, 3, 1, 3, image.data(), 3, out.data(), 15, work.data(), 6, &size), -1);
}

// Damaged objects of gray images: every one answers -1.
struct Damage {
    std::string name;
    std::uint32_t width;
    std::uint32_t lines;
    Bytes object;
};

Bytes TwentyFive() {
    return {0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00,
            0x00, 0x00, 0x02, 0x37, 0xE5, 0xA7, 0xDF, 0xEE, 0xED, 0x04, 0xFB, 0x01};
}
Bytes WithRat(std::size_t index, std::uint32_t value) {
    Bytes o = TwentyFive();
    for (int i = 0; i < 4; ++i) o[8 + 4 * index + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return o;
}

TEST(Rhv2Decode, DamagedObjectsFail) {
    Bytes truncated = TwentyFive();
    truncated.pop_back();
    const std::vector<Damage> cases = {
        {"first RAT entry short", 8, 2, WithRat(0, 6)},
        {"first RAT entry long", 8, 2, WithRat(0, 8)},
        {"second RAT entry short", 8, 2, WithRat(1, 1)},
        {"second RAT entry long", 8, 2, WithRat(1, 3)},
        {"RAT past the data", 8, 2, WithRat(1, 0xFFFFFFFF)},
        {"object cut short", 8, 2, truncated},
        {"empty plane", 8, 1, GrayObject({{}})},
        // 11111 in state 2: no token, and not the raw marker.
        {"no such prefix", 8, 1, GrayObject({{0x1F}})},
        // Above run (0), then seven ones where a count belongs.
        {"terminator as a count", 8, 1, GrayObject({{0xFE}})},
        // Above run (0) of count 9 (100 001) on an 8-sample line.
        {"run past the line", 8, 1, GrayObject({{0x42}})},
        // Literal run 1110 of d = 0 (101), count 1 (101); then, state 4, a
        // literal repeat (0, d = 0: 101) of repeat length 1 at the last sample.
        {"repeat past the line", 3, 1, GrayObject({{0xD7, 0x2A}})},
        // Literal run 1110 of d = 0 (101), then count 127 x 2 + 1 = 255
        // (111110 1111111) and count 1 (101): 256 samples on a 3-sample line.
        {"literal run past the line", 3, 1, GrayObject({{0xD7, 0xEF, 0x5F}})},
        {"raw plane of the wrong length", 3, 1, GrayObject({{0x7F, 1, 2}})},
        {"bytes after the plane's code", 8, 1, GrayObject({{0x7E, 0x00}})},
        {"code runs out of its plane", 8, 1, GrayObject({{0x37, 0xE5, 0xA7}})},
        // The raw marker is valid only at the start of a plane: above run
        // count 1 (0 101), then 1111111 0 ...
        {"raw marker inside a plane", 3, 1, GrayObject({{0xFA, 0x07, 0x05, 0xC8}})},
    };
    for (const Damage& d : cases) {
        const auto r = Decompress(0, d.width, d.lines, d.width, d.object);
        EXPECT_EQ(r.result, -1) << d.name;
        EXPECT_EQ(r.size, -7) << d.name;
    }
}

TEST(Rhv2Decode, KeepsTheLinesBeforeADamagedOne) {
    const auto r = Decompress(0, 8, 2, 10, GrayObject({{0xFB, 0x01}, {0x1F}}), 0xCC);
    EXPECT_EQ(r.result, -1);
    const Bytes firstLine = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(Bytes(r.image.begin(), r.image.begin() + 10), firstLine);
}

}  // namespace
