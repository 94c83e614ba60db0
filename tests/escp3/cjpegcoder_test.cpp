// Block coding, quantiser set-up and transforms of the JPEG coder. Expected
// bit strings are assembled from the standard code words: K.3 DC luminance
// categories 0 "00", 1 "010", 3 "100"; K.5 AC luminance EOB "1010", (0,1)
// "00", (0,2) "01", ZRL "11111111001", (0,9) "1111111110000010".
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "escp3/cjpegcoder.h"
#include "tests/escp3/jpeg_test_util.h"

namespace {

using jpegtest::Bytes;
using jpegtest::PackBits;
using jpegtest::Repeat;

// Each test codes into a zeroed 4096-byte window with the luminance DC and AC tables selected for
// component 0.
struct CoderFixture : ::testing::Test {
    std::unique_ptr<CJpegCoder> c = std::make_unique<CJpegCoder>();
    unsigned char win[4096] = {};

    void SetUp() override
    {
        c->Stream()->InitStream(win, sizeof win);
        c->SelectTables(&kYDcHuffmanT, &kYAcHuffmanT, 0);
    }
    // Codes one block given as (zig-zag position, value) pairs.
    void Code(int dc, std::vector<std::pair<int, int>> ac)
    {
        // The block is in natural order; Code clears all 64 entries so no value is carried over
        // from the block before.
        int* b = c->CoefficientBlock();
        for (int k = 0; k < 64; ++k) b[k] = 0;
        b[0] = dc;
        // Positions are given in zig-zag order and stored at their natural index through kZigzag.
        for (auto [pos, v] : ac) b[kZigzag[pos]] = v;
        // Codes the block for component 0, so the DC difference is taken from that component's
        // predictor.
        c->FirstCodeHuffman(0);
    }
    Bytes Finish()
    {
        // SetDataAll flushes the pending bits, and WindowPosition then gives the number of bytes
        // written.
        c->Stream()->SetDataAll();
        return Bytes(win, win + c->Stream()->WindowPosition());
    }
};

TEST_F(CoderFixture, AllZeroAcIsDcThenEndOfBlock)
{
    Code(5, {});  // difference 5: category 3 "100", bits "101"
    EXPECT_EQ(Finish(), PackBits("100 101 1010"));
}

TEST_F(CoderFixture, NonzeroAtPosition63EndsWithoutEndOfBlock)
{
    std::vector<std::pair<int, int>> ac;
    // All 63 AC entries are 1, so the last coefficient is nonzero and no EOB follows: DC
    // difference 0 "00", then 63 times (0,1) "00" and the bit "1".
    for (int k = 1; k < 64; ++k) ac.push_back({k, 1});
    Code(0, ac);
    EXPECT_EQ(Finish(), PackBits("00" + Repeat("00 1", 63)));
}

TEST_F(CoderFixture, SixteenZerosGiveOneZrlThirtyTwoGiveTwo)
{
    // 16 zeros before a nonzero value give one ZRL and then run 0; 32 zeros give two ZRLs.
    Code(0, {{17, 1}});   // zeros at 1..16
    Code(0, {{33, -2}});  // zeros at 1..32; -2: (0,2) "01", bits of -3 "01"
    EXPECT_EQ(Finish(), PackBits("00 11111111001 00 1 1010"
                                 "00 11111111001 11111111001 01 01 1010"));
    // The block holds a 65th entry that coding must leave unchanged.
    EXPECT_EQ(c->CoefficientBlock()[64], -12345);  // the sentinel stays
}

TEST_F(CoderFixture, DcDifferencesUseThePredictorOfTheComponent)
{
    // The first difference is taken from a predictor that starts at 0; the second repeats the
    // value, so it is 0.
    Code(-1, {});  // difference -1: "010", bit "0"
    Code(-1, {});  // difference 0: "00", no bits
    EXPECT_EQ(Finish(), PackBits("010 0 1010  00 1010"));
}

TEST_F(CoderFixture, AcOutsideThePrecombinedRangeIsCodedFromTheTable)
{
    Code(0, {{1, 256}, {2, -256}});
    // 256: (0,9) then 1 0000 0000; -256: (0,9) then bits of -257 = 0 1111 1111.
    EXPECT_EQ(Finish(), PackBits("00 1111111110000010 100000000 1111111110000010 011111111 1010"));
}

TEST_F(CoderFixture, UniColorBlockIsDcAndEndOfBlock)
{
    // Component 1 keeps its own predictor, so the first value 3 is a difference of 3 and the
    // repeat a difference of 0.
    c->CodeHuffmanUniColor(3, 1, kCDcHuffmanT, kCAcHuffmanT, 0, 151);
    c->CodeHuffmanUniColor(3, 1, kCDcHuffmanT, kCAcHuffmanT, 0, 151);
    // K.4 category 2 "10", bits "11", K.6 EOB "00"; then difference 0: "00" "00".
    EXPECT_EQ(Finish(), PackBits("10 11 00  00 00"));
}

TEST_F(CoderFixture, TwelveBitDcCategoriesUseTheirOwnTable)
{
    c->CodeHuffmanUniColor(16320, 0, kYDcHuffmanT16, kYAcHuffmanT, 0, 151);
    // 16320 = 11 1111 1100 0000: category 14, code of length 12 "111111111110".
    EXPECT_EQ(Finish(), PackBits("111111111110 11111111000000 1010"));
}

TEST_F(CoderFixture, ValuesTheTablesCannotExpressThrowCompErr2)
{
    try {
        // 2048 needs category 12, beyond the 8-bit DC table.
        c->CodeHuffmanUniColor(2048, 0, kYDcHuffmanT, kYAcHuffmanT, 0, 151);  // category 12
        FAIL();
    } catch (COMP_ERR e) {
        EXPECT_EQ(static_cast<int>(e), 2);
    }
    try {
        Code(0, {{1, 1024}});  // size 11 > 10
        FAIL();
    } catch (COMP_ERR e) {
        EXPECT_EQ(static_cast<int>(e), 2);
    }
}

TEST_F(CoderFixture, TwelveBitAcAlphabetCodesSizesAboveTen)
{
    // The flags and the 242-symbol AC table allow AC sizes up to 11.
    c->SetFlags(1, 1);
    c->SelectTables(&kYDcHuffmanT16, &kYAcHuffmanT16, 0);
    Code(0, {{1, 1024}});
    // (0,11) sits at index 11 of the 242-symbol table; then 100 0000 0000.
    const std::string code = [] {
        std::string s;
        // Writes the table's code for symbol 11 most significant bit first, as PackBits reads it.
        for (int b = kYAcHuffmanT16.pnLength[11] - 1; b >= 0; --b) s += ((kYAcHuffmanT16.pnCode[11] >> b) & 1) ? '1' : '0';
        return s;
    }();
    ASSERT_EQ(code.size(), 16u);  // not among the short codes taken from K.5
    EXPECT_EQ(Finish(), PackBits("00 " + code + " 10000000000 1010"));
}

TEST(CoderConvTable, MultipliersAndRoundingFollowTheDivisors)
{
    auto c = std::make_unique<CJpegCoder>();
    std::int16_t ones[64];
    for (auto& v : ones) v = 1;
    // All divisors 1, so each multiplier is 1 / (8 a[row] a[column]).
    c->SetJpegQuality(ones, ones);
    c->ConvTable();
    // 1 / (1 x a0 x a0 x 8) = 0.125; rounding 0.5 / 0.125 = 4.
    EXPECT_EQ(c->Multipliers(0)[0], 0.125f);
    EXPECT_EQ(c->Rounding(0)[0], 4.0f);
    const float ac8 = c->Multipliers(0)[9];
    EXPECT_FLOAT_EQ(ac8, static_cast<float>(1.0 / (1.387039845 * 1.387039845 * 8)));

    auto d = std::make_unique<CJpegCoder>();
    // Flags (1, 0) make only the DC multipliers of both components 16 times larger: 0.125 x 16 =
    // 2.
    d->SetFlags(1, 0);
    d->SetJpegQuality(ones, ones);
    d->ConvTable();
    EXPECT_EQ(d->Multipliers(0)[0], 2.0f);  // DC 16 times finer
    EXPECT_EQ(d->Multipliers(1)[0], 2.0f);
    EXPECT_EQ(d->Multipliers(0)[9], ac8);   // AC unchanged

    auto e = std::make_unique<CJpegCoder>();
    // Flags (1, 1) scale the AC multipliers by 16 as well.
    e->SetFlags(1, 1);
    e->SetJpegQuality(ones, ones);
    e->ConvTable();
    EXPECT_FLOAT_EQ(e->Multipliers(0)[9], 16 * ac8);
}

TEST(CoderConvTable, StorageBecomesDivisorTriples)
{
    auto c = std::make_unique<CJpegCoder>();
    c->ConvTable();  // K.1 / K.2 defaults
    // Luminance k = 0: (16 x 16384 + 1024) >> 11 = 128; triple (64, -64, 128).
    EXPECT_EQ(c->LuminanceStorage()[0], 64);
    EXPECT_EQ(c->LuminanceStorage()[1], -64);
    EXPECT_EQ(c->LuminanceStorage()[2], 128);
    // k = 1: (11 x 22725 + 1024) >> 11 = 122.
    EXPECT_EQ(c->LuminanceStorage()[5], 122);
    // Chrominance k = 63: (99 x 1247 + 1024) >> 11 = 60.
    EXPECT_EQ(c->ChrominanceStorage()[3 * 63 + 2], 60);
}

// Orthonormal 2-D DCT of a block, by definition.
std::vector<double> ReferenceDct(const float* in)
{
    std::vector<double> out(64);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    s += in[8 * y + x] * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16);
            // Orthonormal scale: sqrt(1/8) for frequency 0 and 1/2 otherwise; output index 8u + v
            // has u as the vertical frequency.
            const double cu = u == 0 ? std::sqrt(0.125) : 0.5, cv = v == 0 ? std::sqrt(0.125) : 0.5;
            out[8 * u + v] = cu * cv * s;
        }
    return out;
}

struct TransformFixture : ::testing::Test {
    float block[64];
    std::int16_t iblock[64];
    std::vector<double> ref;
    void SetUp() override
    {
        for (int k = 0; k < 64; ++k) {
            // A fixed pattern from -100 to 120, the same for the float and integer copies.
            const int v = ((k * 37) % 200) - 100 + (k >> 3) * 3;
            block[k] = static_cast<float>(v);
            iblock[k] = static_cast<std::int16_t>(v);
        }
        ref = ReferenceDct(block);
    }
};

TEST_F(TransformFixture, FloatTransformQuantisesToRoundedCoefficientOverDivisor)
{
    auto c = std::make_unique<CJpegCoder>();
    c->SetJpegQuality(kYQuantumT, kCQuantumT);
    c->ConvTable();
    int out[64];
    c->DctAndQtiz_Chen_Float(out, block, c->Multipliers(0), c->Rounding(0));
    for (int k = 0; k < 64; ++k) {
        const double exact = ref[k] / kYQuantumT[k];
        // Exact rounding is required except where the quotient lies within 0.001 of a half, where
        // one step either way is allowed.
        EXPECT_NEAR(out[k], std::round(exact), std::abs(std::fmod(std::abs(exact), 1.0) - 0.5) < 1e-3 ? 1 : 0) << k;
    }
}

TEST_F(TransformFixture, IntegerTransformsStayWithinOneStepOfTheExactQuotient)
{
    auto c = std::make_unique<CJpegCoder>();
    std::int16_t q[64];
    for (int k = 0; k < 64; ++k) q[k] = 4;
    c->SetJpegQuality(q, q);
    c->ConvTable();
    // Both integer transforms are called without an object, with the same arguments.
    for (auto fn : {&CJpegCoder::DctAndQtiz_Chen, &CJpegCoder::DctAndQtiz_Chen_Quick}) {
        std::int16_t b[64];
        std::copy(iblock, iblock + 64, b);
        int out[64];
        fn(out, b, c->LuminanceStorage(), JPEG_DC_ACCURACY_8BIT);
        // The AAN output is the coefficient times 8 a[row] a[column]; the
        // integer divisor d approximates 8 q a[row] a[column].
        for (int k = 0; k < 64; ++k) {
            const double scaled = ref[k] * 8 * aanscalefactor[k >> 3] * aanscalefactor[k & 7];
            EXPECT_NEAR(out[k], scaled / c->LuminanceStorage()[3 * k + 2], 1.6) << k;
        }
        std::copy(iblock, iblock + 64, b);
        fn(out, b, c->LuminanceStorage(), JPEG_DC_ACCURACY_12BIT);
        // In 12-bit DC accuracy the DC comes out 16 times finer, so the tolerance is 16 too.
        EXPECT_NEAR(out[0], 16 * ref[0] / 4, 16) << "12-bit DC";
    }
    std::int16_t b[64];
    std::copy(iblock, iblock + 64, b);
    std::int16_t div[64];
    for (auto& d : div) d = 32;  // 8 x 4: this transform is 8 times the orthonormal one
    // This transform works in place on b.
    CJpegCoder::DctAndQtiz_ESD2(b, div, JPEG_DC_ACCURACY_8BIT);
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(b[k], ref[k] / 4, 1.1) << k;
}

TEST(CoderPlainWriter, WritesAJfifHeaderWithTheStandardTables)
{
    auto c = std::make_unique<CJpegCoder>();
    unsigned char win[1024] = {};
    int len = 0;
    // Arguments 32 and 16 give the width and height written in the SOF below.
    EXPECT_EQ(c->Open(win, &len, 32, 16), 1);
    // SOI 2, APP0 18, COM 4 + 18, DQT 2 x 69, DHT 33 + 33 + 183 + 183, SOF0 19, SOS 14.
    EXPECT_EQ(len, 2 + 18 + 22 + 138 + 432 + 19 + 14);
    EXPECT_EQ(Bytes(win, win + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(win + 6), 4), "JFIF");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(win + 24), 17), "this is test data");
    // The DQT starts at 2 + 18 + 22 = 42; 5 skips marker, length and the table byte.
    EXPECT_EQ(win[42 + 5], 16);   // K.1 entry 0
    EXPECT_EQ(win[42 + 6], 11);   // zig-zag 1 = natural 1
    EXPECT_EQ(win[42 + 7], 12);   // zig-zag 2 = natural 8
    const unsigned char* sof = win + len - 14 - 19;
    // SOF0: 8-bit, height 16, width 32, Y sampled 2 x 2 on table 0, Cb and Cr 1 x 1 on table 1.
    EXPECT_EQ(Bytes(sof, sof + 19), (Bytes{0xFF, 0xC0, 0, 17, 8, 0, 16, 0, 32, 3, 0, 0x22, 0, 1, 0x11, 1, 2, 0x11, 1}));
    unsigned char end[4096] = {};
    // Close writes only the end-of-image marker.
    c->Close(end, &len);
    EXPECT_EQ(Bytes(end, end + len), (Bytes{0xFF, 0xD9}));
}

}  // namespace
