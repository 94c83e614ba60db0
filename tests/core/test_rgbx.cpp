/*
 * Tests the RGB-to-RGBX band converter. GetSrcFormat picks the mode: source format 1 is reported
 * as 7 and turns expansion on. Convert then copies each 3-byte pixel into 4 bytes, with a zero
 * fourth byte, inside the converter's own buffer lpBuf, which is kept while the band size stays
 * the same. Without expansion, Convert hands back the input band unchanged. End frees the buffer
 * and clears the mode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/bmpfmt.h"

namespace {

// Only format 1 is rewritten (to 7) and sets bExpand. Format 2 comes back as it is and clears the
// flag again.
TEST(RGBtoRGBX, FormatSwitchesExpansion)
{
    CRGBtoRGBX conv;
    EXPECT_EQ(conv.lpBuf, nullptr);
    EXPECT_EQ(conv.bExpand, FALSE);
    EXPECT_EQ(conv.GetSrcFormat(1), 7);
    EXPECT_EQ(conv.bExpand, TRUE);
    EXPECT_EQ(conv.GetSrcFormat(2), 2);
    EXPECT_EQ(conv.bExpand, FALSE);
    EXPECT_EQ(conv.GetSrcFormat(0), 0);
    EXPECT_EQ(conv.GetSrcFormat(7), 7);
}

TEST(RGBtoRGBX, PassesOtherFormatsThrough)
{
    CRGBtoRGBX conv;
    conv.GetSrcFormat(7);
    std::vector<BYTE> band(32, 9);
    BANDBMP in{16, band.data()};
    BANDBMP out{0, nullptr};
    // Arguments are lines, then pixels per line. In pass-through the output reuses the input's
    // stride and pointer, and no buffer is made.
    EXPECT_EQ(conv.Convert(2, 4, &in, &out), 1);
    EXPECT_EQ(out.WidthBytes, 16U);
    EXPECT_EQ(out.Bits, band.data());
    EXPECT_EQ(conv.lpBuf, nullptr);
}

TEST(RGBtoRGBX, ExpandsLinesAndReusesTheBuffer)
{
    CRGBtoRGBX conv;
    conv.GetSrcFormat(1);
    // Two lines of two pixels, stride 8 (two bytes of padding each).
    std::vector<BYTE> band{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE};
    BANDBMP in{8, band.data()};
    BANDBMP out{0, nullptr};
    ASSERT_EQ(conv.Convert(2, 2, &in, &out), 1);
    EXPECT_EQ(out.WidthBytes, 8U);
    ASSERT_EQ(out.Bits, conv.lpBuf);
    EXPECT_EQ(std::vector<BYTE>(out.Bits, out.Bits + 16),
              (std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6, 0, 11, 12, 13, 0, 14, 15, 16, 0}));
    EXPECT_EQ(conv.nLines, 2U);
    EXPECT_EQ(conv.nStride, 8U);

    // A second band of the same size keeps the buffer.
    BYTE* first = conv.lpBuf;
    // The same buffer with the new value 99 shows that the second call copied the band again
    // instead of reusing the old output.
    band[0] = 99;
    ASSERT_EQ(conv.Convert(2, 2, &in, &out), 1);
    EXPECT_EQ(conv.lpBuf, first);
    EXPECT_EQ(out.Bits[0], 99);

    // Another size gets a new buffer of that size.
    ASSERT_EQ(conv.Convert(1, 1, &in, &out), 1);
    // 1 line of 1 pixel gives stride 4, and the buffer is made for that size.
    EXPECT_EQ(conv.nLines, 1U);
    EXPECT_EQ(conv.nStride, 4U);
    EXPECT_EQ(out.WidthBytes, 4U);
    EXPECT_EQ(std::vector<BYTE>(out.Bits, out.Bits + 4), (std::vector<BYTE>{99, 2, 3, 0}));

    // End succeeds again on a converter already ended.
    EXPECT_EQ(conv.End(), 1);
    EXPECT_EQ(conv.lpBuf, nullptr);
    EXPECT_EQ(conv.bExpand, FALSE);
    EXPECT_EQ(conv.End(), 1);
}

TEST(RGBtoRGBX, RefusesEmptyAndOversizedBands)
{
    CRGBtoRGBX conv;
    conv.GetSrcFormat(1);
    std::vector<BYTE> band(12, 1);
    BANDBMP in{12, band.data()};
    BANDBMP out{0, nullptr};
    EXPECT_EQ(conv.Convert(0, 4, &in, &out), 0);  // no lines
    EXPECT_EQ(conv.Convert(1, 0, &in, &out), 0);  // no pixels
    // 0x40000000 pixels x 4 bytes is 2^32, which does not fit a 32-bit stride. 2^16 lines x 2^16
    // pixels x 4 reaches 2^34 bytes. Both are refused and leave lpBuf null.
    EXPECT_EQ(conv.CreateBuf(1, 0x40000000U), 0);  // stride beyond 32 bits
    EXPECT_EQ(conv.CreateBuf(0x10000U, 0x10000U), 0);  // 2^34 bytes
    EXPECT_EQ(conv.lpBuf, nullptr);
    BANDBMP none{12, nullptr};
    // A band with null bits, or no band at all, is refused.
    EXPECT_EQ(conv.Convert(1, 4, &none, &out), 0);
    EXPECT_EQ(conv.Convert(1, 4, nullptr, &out), 0);
    // Still usable afterwards.
    EXPECT_EQ(conv.Convert(1, 4, &in, &out), 1);
    // 4 pixels x 4 bytes = 16.
    EXPECT_EQ(out.WidthBytes, 16U);
}

}  // namespace
