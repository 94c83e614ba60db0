// Raster ring buffer: slot geometry, distribution over copies with and
// without a sub-byte left offset, extents, has-data bits, failures.
#include <gtest/gtest.h>

#include <vector>

#include "microweave/zoth_buffering.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class RingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtools::ResetZothAlloc();
    reader_.rbm = &rbm_;
  }
  void TearDown() override {
    RBM_Destructor(buffer_);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  // dots / divisor = R; B bits; O copies.
  int Build(int repeat, int overlap, int bits, std::int32_t L, std::int16_t planes = 1,
            std::int32_t ring = 4, std::uint8_t groups = 1) {
    rbm_ = {static_cast<std::int16_t>(720), static_cast<std::int16_t>(bits),
            static_cast<std::int16_t>(overlap), static_cast<std::int16_t>(720 / repeat)};
    RBM_Destructor(buffer_);
    buffer_ = nullptr;
    return RBM_Constructor(&buffer_, L, planes, groups, ring, &reader_, &slot_, &host_.callbacks);
  }
  std::int32_t Page(std::int32_t left) {
    std::int32_t r = -1;
    EXPECT_EQ(RBM_StartPage(buffer_, left, 0, 0, 0, 0, &r), 0);
    return r;
  }
  std::uint8_t Store(std::int32_t raster, const Bytes& line) {
    const std::uint8_t* lines[1] = {line.data()};
    std::uint8_t has = 9;
    EXPECT_EQ(RBM_SetRasterdata(buffer_, raster, 0, lines, 0, 0, &has), 0);
    return has;
  }
  Bytes Copy(std::int32_t raster, int copy, int plane = 0) {
    std::uint8_t* at = nullptr;
    if (RBM_GetRasterdata(buffer_, raster, plane, 0, copy, &at) != 1) return {};
    return Bytes(at, at + slot_);
  }

  void ExpectThinning(int R, int O, int bits, const std::vector<int>& lefts, std::uint32_t* seed);

  qrtools::ZothHost host_;
  RSC_RBMData rbm_{};
  RSC_Reader reader_{};
  RBM_RasterBuffer* buffer_ = nullptr;
  std::int32_t slot_ = 0;
};

TEST_F(RingTest, SingleCopyPlainAndSubByteShift) {
  // R = 1, O = 1, B = 2, L = 4: A = 2 x 2 x 1 = 4, S = (4 + 1 - 2 + 4) / 1 + 2 = 9.
  ASSERT_EQ(Build(1, 1, 2, 4), 0);
  EXPECT_EQ(slot_, 9);
  EXPECT_EQ(Page(0), 0);
  EXPECT_EQ(Store(5, {0x00, 0x00, 0xC3, 0x5A}), 1);
  // Raster 5 lands in slot 1; the copy is the line unchanged.
  EXPECT_EQ(Copy(5, 0), (Bytes{0x00, 0x00, 0xC3, 0x5A, 0, 0, 0, 0, 0}));
  std::int32_t first = -1, trailing = -1;
  ASSERT_EQ(RBM_GetSpacesize(buffer_, 5, 0, 0, 0, &first, &trailing), 1);
  EXPECT_EQ(first, 2);     // two leading zero source bytes
  EXPECT_EQ(trailing, 5);  // 9 - 4
  EXPECT_EQ(RBM_CalcRasterTop(buffer_, first), 0);  // 4 x floor(2 / 4)
  std::int32_t start = -1, width = -1;
  RBM_CalcRasterGraphicsWidth(buffer_, 0, trailing, &start, &width);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(width, 4);  // 9 + 0 - 0 - 5
  // Raster 9 = 5 + N reuses the slot.
  std::uint8_t *a = nullptr, *b = nullptr;
  Store(9, {1, 0, 0, 0});
  ASSERT_EQ(RBM_GetRasterdata(buffer_, 9, 0, 0, 0, &a), 1);
  ASSERT_EQ(RBM_GetRasterdata(buffer_, 5, 0, 0, 0, &b), 1);
  EXPECT_EQ(a, b);

  // Left offset 22 dots: unit U = 8 x 4 / 2 = 16 dots -> whole part 16, rest
  // 6 dots = r 2 (dots in a byte: 6 mod 4) and byte offset E = 6 x 2 / 8 = 1.
  // Table entry x << (8 - 4): C3 -> 0C 30, 5A -> 05 A0 into the second byte on.
  EXPECT_EQ(Page(22), 2);
  EXPECT_EQ(RBM_GetLeftOffset(buffer_), 16);
  EXPECT_EQ(Store(2, {0xC3, 0x5A, 0x00, 0x00}), 1);
  EXPECT_EQ(Copy(2, 0), (Bytes{0x00, 0x0C, 0x35, 0xA0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(RBM_GetSpacesize(buffer_, 2, 0, 0, 0, &first, &trailing), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(trailing, 5);
  // Sub-byte flag 1: width 9 + 1 - 0 - 5 = 5 bytes from 0, still in the slot.
  RBM_CalcRasterGraphicsWidth(buffer_, 0, trailing, &start, &width);
  EXPECT_EQ(width, 5);
  // The page start cleared the rings (the has-data bits are rewritten as the
  // page's rasters are stored).
  EXPECT_EQ(Copy(5, 0), Bytes(9, 0));
}

TEST_F(RingTest, TwoCopiesSplitEvenAndOddPixels) {
  // R = 2, O = 2, B = 1, L = 4: A = 2, S = (4 + 2 - 2 + 2) / 2 + 2 = 5.
  ASSERT_EQ(Build(2, 2, 1, 4), 0);
  EXPECT_EQ(slot_, 5);
  EXPECT_EQ(RBM_GetRepeatNum(buffer_), 2);
  Page(0);
  // Group F0 0F: even pixels 1100|0011 = C3, odd pixels the same.
  // Group AA 55: even 1111|0000 = F0, odd 0000|1111 = 0F.
  Store(0, {0xF0, 0x0F, 0xAA, 0x55});
  EXPECT_EQ(Copy(0, 0), (Bytes{0xC3, 0xF0, 0, 0, 0}));
  EXPECT_EQ(Copy(0, 1), (Bytes{0xC3, 0x0F, 0, 0, 0}));

  // Left offset 8 dots: U = 16, E = 1 (odd): the first source byte is a group
  // of its own at phase 1. FF -> pixels into bits 4..7 = 0F; then 00 0F -> 03.
  Page(8);
  Store(1, {0xFF, 0x00, 0x0F, 0x00});
  EXPECT_EQ(Copy(1, 0), (Bytes{0x0F, 0x03, 0x00, 0, 0}));
  EXPECT_EQ(Copy(1, 1), (Bytes{0x0F, 0x03, 0x00, 0, 0}));

  // Left offset 3 dots: r = 3. Copy 0 starts at source pixel (2 + 0 - 1) mod 2
  // = 1 (the odd pixels) with s = (3 / 2 + 1) = 2 bits (0 < 3 mod 2); copy 1
  // takes the even pixels with s = 1. FF 00: odd 1111 0000 = F0 >> 2 = 3C;
  // even F0 >> 1 = 78.
  EXPECT_EQ(Page(3), 3);
  Store(2, {0xFF, 0x00, 0x00, 0x00});
  EXPECT_EQ(Copy(2, 0), (Bytes{0x3C, 0x00, 0x00, 0, 0}));
  EXPECT_EQ(Copy(2, 1), (Bytes{0x78, 0x00, 0x00, 0, 0}));
}

TEST_F(RingTest, EightCopiesOfTwoBitPixels) {
  // R = 2, O = 8, B = 2: copy j takes pixel j of every 8 pixels (16 bits)
  // into the top two bits of its byte. 1B E4 = pixels 0 1 2 3 | 3 2 1 0.
  ASSERT_EQ(Build(2, 8, 2, 2), 0);
  Page(0);
  Store(0, {0x1B, 0xE4});
  const std::uint8_t want[8] = {0x00, 0x40, 0x80, 0xC0, 0xC0, 0x80, 0x40, 0x00};
  for (int j = 0; j < 8; ++j) {
    const Bytes copy = Copy(0, j);
    if (want[j] == 0) {
      EXPECT_TRUE(copy.empty() || copy[0] == 0) << j;
      continue;
    }
    ASSERT_FALSE(copy.empty()) << j;
    EXPECT_EQ(copy[0], want[j]) << j;
    EXPECT_EQ(copy[1], 0) << j;
  }
}

// The direct model of the thinning. Source pixel p lands at page pixel
// o = p + x (x: the offset left to the buffer, whole bytes and sub-byte
// dots) and goes to copy j = o mod O. A pass prints copy j from its
// horizontal position + j, every R-th column, so the pixel sits at output
// pixel q = (o - j) / R of the copy's slot. Stores one random line per left
// offset and compares every copy.
void RingTest::ExpectThinning(int R, int O, int bits, const std::vector<int>& lefts,
                              std::uint32_t* seed) {
  const int L = 37;
  ASSERT_EQ(Build(R, O, bits, L), 0);
  const int ppb = 8 / bits;
  for (int left : lefts) {
    Page(left);
    Bytes line(L);
    for (auto& b : line) b = static_cast<std::uint8_t>((*seed = *seed * 1103515245u + 12345u) >> 16);
    Store(0, line);
    const int x = left - RBM_GetLeftOffset(buffer_);
    std::vector<Bytes> want(O, Bytes(slot_, 0));
    for (int p = 0; p < L * ppb; ++p) {
      const int v = (line[p / ppb] >> (8 - bits - (p % ppb) * bits)) & ((1 << bits) - 1);
      const int o = p + x;
      const int j = o % O;
      const int q = (o - j) / R;
      ASSERT_LT(q / ppb, slot_ - 1);  // the slot's last byte stays blank
      want[j][q / ppb] |= static_cast<std::uint8_t>(v << (8 - bits - (q % ppb) * bits));
    }
    for (int j = 0; j < O; ++j) {
      Bytes got = Copy(0, j);
      if (got.empty()) got = Bytes(slot_, 0);
      ASSERT_EQ(got, want[j]) << "R " << R << " O " << O << " B " << bits << " left " << left
                              << " copy " << j;
    }
  }
}

// Every supported pair, both bit depths, random lines and left offsets.
TEST_F(RingTest, CopiesMatchTheThinningModelForEveryPair) {
  const int pairs[][2] = {{1, 1}, {1, 2}, {1, 4}, {2, 2}, {2, 4}, {2, 8}, {4, 4}, {8, 8}, {16, 16}};
  std::uint32_t seed = 7;
  for (const auto& pr : pairs) {
    for (int bits : {1, 2}) ExpectThinning(pr[0], pr[1], bits, {0, 1, 3, 5, 13, 40, 77}, &seed);
  }
}

// Full resolution with two passes sharing the dots (R = 1, O = 2): every
// left offset inside a byte. An odd offset moves each pixel to the other
// copy, whose pass stands one column further right: copy 0 of a line
// shifted by one dot starts with source pixel 1 at page column 2, its
// output pixel 2, two pixels to the right of where the gather puts it.
TEST_F(RingTest, FullResolutionPairForEveryLeftOffsetInAByte) {
  std::uint32_t seed = 3;
  for (int bits : {1, 2}) ExpectThinning(1, 2, bits, {0, 1, 2, 3, 4, 5, 6, 7}, &seed);
  // By hand, B = 1, L = 2, left 1 (r = 1): S = (2 + 1 - 2 + 1) / 1 + 2 = 4.
  // Line 80 40 holds pixels 0 and 9, which land on page columns 1 and 10.
  // Column 1 is copy 1's (printed from column 1): output pixel 0 = 80 in
  // byte 0. Column 10 is copy 0's: output pixel 10 = bit 2 of byte 1 = 20.
  ASSERT_EQ(Build(1, 2, 1, 2), 0);
  EXPECT_EQ(slot_, 4);
  EXPECT_EQ(Page(1), 1);
  Store(0, {0x80, 0x40});
  EXPECT_EQ(Copy(0, 0), (Bytes{0x00, 0x20, 0x00, 0x00}));
  EXPECT_EQ(Copy(0, 1), (Bytes{0x80, 0x00, 0x00, 0x00}));
}

TEST_F(RingTest, BlankNullAndHasDataBits) {
  // 8 planes in 2 groups, one line pointer per plane: H = 1 x 2 bytes.
  ASSERT_EQ(Build(1, 1, 1, 4, 8, 3, 2), 0);
  EXPECT_EQ(buffer_->hasDataBytes, 2);
  RBM_SetOn_Rasterdata_forLayeredHT(buffer_);
  Page(0);
  const Bytes data = {0, 1, 0, 0}, zero(4, 0);
  std::vector<const std::uint8_t*> lines(32, zero.data());
  lines[16 + 15] = data.data();  // index 1: plane 7 of group 1
  lines[16 + 2] = nullptr;
  std::uint8_t has = 0;
  ASSERT_EQ(RBM_SetRasterdata(buffer_, 4, 0, lines.data(), 1, 0, &has), 0);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(buffer_->hasData[1 * 2 + 0], 0);
  EXPECT_EQ(buffer_->hasData[1 * 2 + 1], 0x80);  // group 1's byte, bit 7
  std::uint8_t* at = nullptr;
  EXPECT_EQ(RBM_GetRasterdata(buffer_, 4, 7, 1, 0, &at), 1);
  EXPECT_EQ(RBM_GetRasterdata(buffer_, 4, 7, 0, 0, &at), 0);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(RBM_GetRasterdata(buffer_, 4, 8, 1, 0, &at), 0);   // plane out of range
  EXPECT_EQ(RBM_GetRasterdata(buffer_, 4, 7, 2, 0, &at), 0);   // group out of range
  EXPECT_EQ(RBM_GetRasterdata(buffer_, 4, 7, 1, 1, &at), 0);   // copy out of range
  std::int32_t f = -7, t = -7;
  EXPECT_EQ(RBM_GetSpacesize(buffer_, 4, 7, 0, 0, &f, &t), 0);
  EXPECT_EQ(f, -7);  // nothing stored
  RBM_SetBlankRasterdata(buffer_, -1);
  EXPECT_EQ(buffer_->hasData[3], 0x80);
  RBM_SetBlankRasterdata(buffer_, 4);
  EXPECT_EQ(buffer_->hasData[3], 0);
  // An all-blank raster reports no data; a negative raster changes nothing.
  std::vector<const std::uint8_t*> blank(32, zero.data());
  ASSERT_EQ(RBM_SetRasterdata(buffer_, 5, 0, blank.data(), 0, 0, &has), 0);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(RBM_SearchNextRaster(buffer_, 0, 10), -1);
  EXPECT_EQ(RBM_CountBlankRaster(buffer_, 0, 10, 0), 0);
}

TEST_F(RingTest, ConstructionCodes) {
  EXPECT_EQ(Build(3, 1, 1, 4), RBM_ERR_UNSUPPORTED);  // R = 3
  EXPECT_EQ(Build(2, 1, 1, 4), RBM_ERR_UNSUPPORTED);  // (2, 1)
  EXPECT_EQ(Build(1, 1, 3, 4), RBM_ERR_UNSUPPORTED);  // 3 bits
  EXPECT_EQ(Build(1, 1, 1, 0), RBM_ERR_UNSUPPORTED);  // empty line
  // A ring whose bytes do not fit the allocator's size: S x N x O > 2^31 - 1.
  EXPECT_EQ(Build(1, 4, 1, 30000, 1, 20000), RBM_ERR_UNSUPPORTED);
  EXPECT_EQ(Build(1, 1, 1, 4, 1, 0), RBM_ERR_UNSUPPORTED);  // no ring rasters
  rbm_.repeatDivisor = 0;
  RBM_RasterBuffer* b = nullptr;
  std::int32_t s = 0;
  EXPECT_EQ(RBM_Constructor(&b, 4, 1, 1, 4, &reader_, &s, &host_.callbacks), RBM_ERR_UNSUPPORTED);
  // Allocation order: record, tables, ring pointers, extent pointers (2),
  // ring, extents (2) per plane, has-data bits.
  const int codes[] = {401, 405, 402, 404, 404, 402, 404, 404, 402, 404, 404, 403};
  for (int k = 1; k <= 12; ++k) {
    qrtools::ResetZothAlloc(k);
    EXPECT_EQ(Build(2, 2, 1, 8, 2), codes[k - 1]) << k;
    EXPECT_EQ(buffer_, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << k;
  }
  qrtools::ResetZothAlloc();
  ASSERT_EQ(Build(2, 2, 1, 8, 2), 0);
  std::int32_t r = 0;
  EXPECT_EQ(RBM_StartPage(buffer_, -1, 0, 0, 0, 0, &r), RBM_ERR_UNSUPPORTED);
}

}  // namespace
