// RHV2 objects decode to the image they were made from, for every pixel
// type, widths 1 to 600, 1 to 8 lines and padded strides, on image kinds
// that reach every token: noise, few levels, repeated lines and long runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "escp3/rhv2.h"
#include "tests/escp3/rhv2_test_util.h"

namespace {

using rhv2test::Bytes;

enum class Kind { kNoise, kFewLevels, kRepeatedLines, kLongRuns };

// Fills the first width x bpp bytes of each line; the padding up to the
// stride holds 0xEE, which the decoder must not bring back.
Bytes MakeImage(Kind kind, std::uint32_t bpp, std::uint32_t width, std::uint32_t lines,
                std::uint32_t stride, std::mt19937& rng) {
    Bytes img(static_cast<std::size_t>(lines) * stride, 0xEE);
    const std::uint32_t row = width * bpp;
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    const std::uint8_t levels[4] = {0, 3, 7, 200};
    for (std::uint32_t y = 0; y < lines; ++y) {
        std::uint8_t* line = img.data() + static_cast<std::size_t>(y) * stride;
        switch (kind) {
            case Kind::kNoise:
                for (std::uint32_t i = 0; i < row; ++i) line[i] = byte();
                break;
            case Kind::kFewLevels:
                for (std::uint32_t i = 0; i < row; ++i) line[i] = levels[rng() % 4];
                break;
            case Kind::kRepeatedLines:
                if (y == 0 || rng() % 4 == 0) {
                    for (std::uint32_t i = 0; i < row; ++i) line[i] = byte();
                } else {
                    std::copy(line - stride, line - stride + row, line);
                    if (rng() % 2 == 0) line[rng() % row] ^= 0x21;  // one sample off
                }
                break;
            case Kind::kLongRuns: {
                // Runs of 1 to 600 samples, lengths near 255 and 510 often.
                static const std::uint32_t lengths[] = {1, 2, 3, 254, 255, 256, 509, 510, 511};
                std::uint32_t i = 0;
                while (i < row) {
                    const std::uint32_t len =
                        rng() % 2 ? lengths[rng() % 9] : 1 + rng() % 600;
                    const std::uint8_t v = rng() % 3 == 0 ? levels[rng() % 4] : byte();
                    for (std::uint32_t k = 0; k < len && i < row; ++k, ++i) line[i] = v;
                }
                break;
            }
        }
    }
    return img;
}

void CheckRoundTrip(Kind kind, std::uint32_t type, std::uint32_t width, std::uint32_t lines,
                    std::uint32_t pad, std::mt19937& rng) {
    const std::uint32_t bpp = Rhv2GetColorSize(type);
    const std::uint32_t stride = width * bpp + pad;
    const Bytes img = MakeImage(kind, bpp, width, lines, stride, rng);
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " type " << type
                                      << " width " << width << " lines " << lines
                                      << " stride " << stride);

    const auto coded = rhv2test::Compress(type, width, lines, stride, img);
    ASSERT_EQ(coded.result, 0);
    ASSERT_LE(coded.object.size(), Rhv2GetRhv2BufSize(0, type, width, lines, stride));
    // No plane is ever longer than its raw form.
    ASSERT_LE(coded.object.size(), 8u + static_cast<std::size_t>(lines) * bpp * (4 + std::max(width, 3u) + 1));

    const auto back = rhv2test::Decompress(type, width, lines, stride, coded.object);
    ASSERT_EQ(back.result, 0);
    ASSERT_EQ(back.size, static_cast<std::int32_t>(lines * stride));
    Bytes expected = img;
    for (std::uint32_t y = 0; y < lines; ++y) {
        for (std::uint32_t i = width * bpp; i < stride; ++i) expected[y * stride + i] = 0;
    }
    ASSERT_EQ(back.image, expected);
}

std::vector<std::uint32_t> Widths() {
    std::vector<std::uint32_t> w;
    for (std::uint32_t i = 1; i <= 600; ++i) w.push_back(i);
    return w;
}

class Rhv2RoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Rhv2RoundTrip, EveryByteComesBack) {
    const std::uint32_t type = GetParam();
    std::mt19937 rng(1234 + type);
    for (Kind kind : {Kind::kNoise, Kind::kFewLevels, Kind::kRepeatedLines, Kind::kLongRuns}) {
        for (std::uint32_t width : Widths()) {
            const std::uint32_t lines = 1 + (width + static_cast<std::uint32_t>(kind)) % 8;
            CheckRoundTrip(kind, type, width, lines, width % 5, rng);
            if (HasFatalFailure()) return;
        }
        // Every line count on a few widths.
        for (std::uint32_t lines = 1; lines <= 8; ++lines) {
            for (std::uint32_t width : {1u, 2u, 3u, 300u}) {
                CheckRoundTrip(kind, type, width, lines, lines % 3, rng);
                if (HasFatalFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Rhv2RoundTrip, ::testing::Values(0u, 1u, 2u));

}  // namespace
