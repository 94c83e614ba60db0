// Ordered-dither kernels and their edge fix-up.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/HVN8BinarizeDitherCore.h"
#include "engine/HVN8BinarizeFraction.h"
#include "engine/hwy_targets.h"
#include "tools/lib/dither_matrix.h"

namespace {

using qr_tools::DitherMatrix;

struct KernelCase {
  const char* name;
  HVNDitherKernel kernel;
  int bits;
  bool wide;      // 16-bit input
  bool skipZero;  // zero-group skip
};

const KernelCase kKernels[] = {
    {"In8Out2", HVNBinarizeDitherIn8BitOut2Bit, 2, false, true},
    {"In8Out1", HVNBinarizeDitherIn8BitOut1Bit, 1, false, true},
    {"MNPHIn8Out2", HVNBinarizeMNPHDitherIn8BitOut2Bit, 2, false, false},
    {"MNPHIn8Out1", HVNBinarizeMNPHDitherIn8BitOut1Bit, 1, false, false},
    {"In16Out2", HVNBinarizeDitherIn16BitOut2Bit, 2, true, true},
    {"In16Out1", HVNBinarizeDitherIn16BitOut1Bit, 1, true, true},
};

// Rate rows for the kernel's output width, built from one function per level.
std::vector<std::int32_t> Rates(int bits, int rows, int (*rate)(int row, int level)) {
  std::vector<std::int32_t> t;
  for (int q = 0; q < rows; ++q) {
    if (bits == 2) {
      for (int k = 0; k < 3; ++k) t.push_back(rate(q, k));
    } else {
      t.push_back(rate(q, 0));
    }
  }
  return t;
}

// Input row in the kernel's sample type, given as 8-bit values.
struct Ink {
  std::vector<std::uint8_t> b8;
  std::vector<std::uint16_t> b16;
  const void* ptr(bool wide) const {
    return wide ? static_cast<const void*>(b16.data()) : static_cast<const void*>(b8.data());
  }
  explicit Ink(const std::vector<int>& v) {
    for (int x : v) {
      b8.push_back(static_cast<std::uint8_t>(x));
      b16.push_back(static_cast<std::uint16_t>(x));
    }
  }
};

int PixelValue(const std::vector<BYTE>& row, int bits, int x) {
  const int per = 8 / bits;
  return (row[x / per] >> (8 - bits * (x % per + 1))) & ((1 << bits) - 1);
}

// Every kernel on every dispatch target.
class DitherKernelTest : public qr_test::PerTargetTest<KernelCase> {};

// Span start 5, length 6: the pixel before the span keeps its old bits, the
// pixel after it in the last byte is cleared, and neither is counted.
TEST_P(DitherKernelTest, SpanEdgesKeepOldBitsAndClearTail) {
  const KernelCase& k = Kernel();
  DitherMatrix m(8, 2, std::vector<int>(16, 0));
  auto rates = Rates(k.bits, 256, [](int q, int) { return q == 0 ? 0 : 4095; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{0, 0};
  Ink ink(std::vector<int>(32, 200));
  std::vector<BYTE> out(8, 0x55);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 5, 6, 0);

  if (k.bits == 2) {
    // Byte 1: pixel 4 keeps 01, pixels 5-7 large; byte 2: pixels 8-10 large, 11 cleared.
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[1], 0x7F);
    EXPECT_EQ(out[2], 0xFC);
    EXPECT_EQ(out[3], 0x55);
    EXPECT_EQ(counts.count[3], 6u);
    EXPECT_EQ(counts.count[1], 0u);
  } else {
    // Byte 0 holds pixels 0-7: 0-4 keep 0,1,0,1,0; 5-7 set. Pixels 8-10 set, 11-15 cleared.
    EXPECT_EQ(out[0], 0x57);
    EXPECT_EQ(out[1], 0xE0);
    EXPECT_EQ(out[2], 0x55);
    EXPECT_EQ(counts.count[1], 6u);
  }
  EXPECT_EQ(counts.count[0], 0u);
}

// A span of length 0 writes and counts nothing.
TEST_P(DitherKernelTest, EmptySpanWritesNothing) {
  const KernelCase& k = Kernel();
  DitherMatrix m(8, 2, std::vector<int>(16, 0));
  auto rates = Rates(k.bits, 256, [](int, int) { return 4095; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{0, 0};
  Ink ink(std::vector<int>(32, 200));
  std::vector<BYTE> out(8, 0x55);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 6, 0, 0);
  k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 6, -3, 0);
  EXPECT_EQ(out, std::vector<BYTE>(8, 0x55));
  for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
}

// Four zero inputs: zero bits and no counts, except through the monochrome-
// photo kernels, which dither them (row 0 of this table fires level 1).
TEST_P(DitherKernelTest, ZeroGroup) {
  const KernelCase& k = Kernel();
  DitherMatrix m(8, 2, std::vector<int>(16, 100));
  auto rates = Rates(k.bits, 256, [](int, int level) { return level == 0 ? 200 : 0; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{0, 0};
  Ink ink(std::vector<int>(16, 0));
  std::vector<BYTE> out(4, 0xAA);
  HVNBnrzCountArray counts{};
  k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 0, 8, 0);
  if (k.skipZero) {
    EXPECT_EQ(out[0], 0x00);
    if (k.bits == 2) {
      EXPECT_EQ(out[1], 0x00);
    }
    for (DWORD c : counts.count) EXPECT_EQ(c, 0u);
  } else if (k.bits == 2) {
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[1], 0x55);
    EXPECT_EQ(counts.count[1], 8u);
  } else {
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(counts.count[1], 8u);
  }
}

// Tiling: a 6 x 4 matrix with y shift 2 and horizontal offset 4, dither row 1.
// Group 0 reads columns 4, 5 of row 1 and columns 0, 1 of row 3; group 1
// columns 2-5 of row 3; group 2 columns 0-3 of row 1 (3 + 2 wraps to 1).
// Thresholds T(x, y) = 20y + 2x + 2 and rate = input value: an input of T + 1
// fires and an input of T does not, which pins every pixel's threshold.
TEST_P(DitherKernelTest, TilingFollowsShiftsAndOffsets) {
  const KernelCase& k = Kernel();
  std::vector<int> t(24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) t[y * 6 + x] = 20 * y + 2 * x + 2;
  DitherMatrix m(6, 4, t, 0, 2);
  auto rates = Rates(k.bits, 256, [](int q, int level) { return level == 0 ? q : 0; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{4, 0};
  const int expected[12] = {30, 32, 62, 64, 66, 68, 70, 72, 22, 24, 26, 28};
  for (int fire = 0; fire < 2; ++fire) {
    std::vector<int> v;
    for (int e : expected) v.push_back(e + fire);
    v.resize(16, 0);
    Ink ink(v);
    std::vector<BYTE> out(4, 0);
    HVNBnrzCountArray counts{};
    k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 0, 12, 1);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(PixelValue(out, k.bits, x), fire) << "pixel " << x;
    EXPECT_EQ(counts.count[1], fire ? 12u : 0u);
  }
}

// Each matrix height down the page moves the matrix right by the x shift:
// row 5 of a 6 x 4 matrix with x shift 3 starts at column 3 of row 1.
TEST_P(DitherKernelTest, XShiftPerMatrixHeight) {
  const KernelCase& k = Kernel();
  std::vector<int> t(24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) t[y * 6 + x] = 20 * y + 2 * x + 2;
  DitherMatrix m(6, 4, t, 3, 0);
  auto rates = Rates(k.bits, 256, [](int q, int level) { return level == 0 ? q : 0; });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{0, 0};
  // Columns 3, 4, 5 of row 1, then (wrapping with y shift 0) 0.. of row 1.
  const int expected[8] = {28, 30, 32, 22, 24, 26, 28, 30};
  for (int fire = 0; fire < 2; ++fire) {
    std::vector<int> v;
    for (int e : expected) v.push_back(e + fire);
    Ink ink(v);
    std::vector<BYTE> out(2, 0);
    HVNBnrzCountArray counts{};
    k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 0, 8, 5);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelValue(out, k.bits, x), fire) << "pixel " << x;
  }
}

// Over one full tile of a matrix holding every 12-bit level once, the pixels
// at or above each level number exactly that level's rate.
TEST_P(DitherKernelTest, FullTileCountsEqualRates) {
  const KernelCase& k = Kernel();
  DitherMatrix m(64, 64, DitherMatrix::Permutation(64, 64, 7), 5, 9);
  auto rates = Rates(k.bits, 256, [](int q, int level) {
    const int r1 = q * 16;
    return level == 0 ? r1 : level == 1 ? r1 * 2 / 3 : r1 / 5;
  });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{0, 0};
  std::vector<BYTE> out(16);
  for (int q : {1, 17, 128, 200, 255}) {
    Ink ink(std::vector<int>(64, q));
    std::array<std::uint64_t, 4> atLeast{};
    for (int line = 0; line < 64; ++line) {
      HVNBnrzCountArray counts{};
      k.kernel(out.data(), &counts, ink.ptr(k.wide), nullptr, tables, m.info(), &off, 0, 64,
               line);
      for (int x = 0; x < 64; ++x) {
        const int v = PixelValue(out, k.bits, x);
        for (int lv = 1; lv <= v; ++lv) ++atLeast[lv];
      }
    }
    for (int lv = 1; lv <= (k.bits == 2 ? 3 : 1); ++lv) {
      EXPECT_EQ(atLeast[lv], static_cast<std::uint64_t>(rates[(k.bits == 2 ? 3 * q : q) + lv - 1]))
          << "input " << q << " level " << lv;
    }
  }
}

// With rates that do not fall as the input rises, no pixel loses a level when
// the input grows; the counts match the dots in the span; bytes outside the
// span and pixels before it are untouched.
TEST_P(DitherKernelTest, MonotoneCountedAndConfined) {
  const KernelCase& k = Kernel();
  DitherMatrix m(32, 16, DitherMatrix::Permutation(32, 16, 3), 7, 5);
  auto rates = Rates(k.bits, 256, [](int q, int level) {
    const int r1 = q * 4095 / 255;
    return level == 0 ? r1 : level == 1 ? r1 * r1 / 4095 : r1 * r1 / 4095 * r1 / 4095;
  });
  HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
  HVNDthOffEntry off{3, 11};
  std::mt19937 rng(5);
  const int width = 300;
  for (int trial = 0; trial < 40; ++trial) {
    const int start = static_cast<int>(rng() % 120);
    const int length = 1 + static_cast<int>(rng() % 170);
    const int line = static_cast<int>(rng() % 1000);
    std::vector<int> base(width + 8);
    for (int& v : base) v = static_cast<int>(rng() % 256);
    std::vector<int> more = base;
    for (int& v : more) v = std::min(255, v + static_cast<int>(rng() % 40));
    std::vector<BYTE> before(width / 4 + 4);
    for (BYTE& b : before) b = static_cast<BYTE>(rng());
    std::vector<BYTE> a = before, b = before;
    HVNBnrzCountArray ca{}, cb{};
    Ink ia(base), ib(more);
    k.kernel(a.data(), &ca, ia.ptr(k.wide), nullptr, tables, m.info(), &off, start, length, line);
    k.kernel(b.data(), &cb, ib.ptr(k.wide), nullptr, tables, m.info(), &off, start, length, line);
    std::array<DWORD, 4> dots{};
    const int per = 8 / k.bits;
    for (int x = 0; x < static_cast<int>(before.size()) * per; ++x) {
      if (x < start || x >= start + length) {
        const bool tail = x >= start + length && x / per == (start + length - 1) / per;
        const int expect = tail ? 0 : PixelValue(before, k.bits, x);
        ASSERT_EQ(PixelValue(a, k.bits, x), expect) << "pixel " << x;
        continue;
      }
      const int va = PixelValue(a, k.bits, x);
      ASSERT_LE(va, PixelValue(b, k.bits, x)) << "pixel " << x;
      ++dots[va];
    }
    for (int lv = 1; lv < 4; ++lv) EXPECT_EQ(ca.count[lv], dots[lv]);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, DitherKernelTest,
                         qr_test::EveryTarget(kKernels), qr_test::CaseAndTargetName());

// Levels fire where their cumulative rate exceeds the matrix threshold.
TEST(DitherKernel, LevelIsNumberOfRatesAboveThreshold) {
  qr_test::ForEachTarget([&] {
    struct Case {
      int r1, r2, r3, threshold, level;
    };
    const Case cases[] = {
        {300, 200, 100, 150, 2}, {300, 200, 100, 99, 3}, {300, 200, 100, 100, 2},
        {300, 200, 100, 300, 0}, {300, 200, 100, 299, 1}, {4095, 4095, 4095, 4094, 3},
        {4095, 4095, 4095, 4095, 0}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
      DitherMatrix m(4, 1, std::vector<int>(4, c.threshold));
      std::vector<std::int32_t> rates(3 * 256, 0);
      rates[3 * 9 + 0] = c.r1;
      rates[3 * 9 + 1] = c.r2;
      rates[3 * 9 + 2] = c.r3;
      HVNRateTable tables[2] = {{rates.data(), 256}, {nullptr, 0}};
      HVNDthOffEntry off{0, 0};
      const std::uint8_t ink[4] = {9, 9, 9, 9};
      BYTE out[1] = {0};
      HVNBnrzCountArray counts{};
      HVNBinarizeDitherIn8BitOut2Bit(out, &counts, ink, nullptr, tables, m.info(), &off, 0, 4, 0);
      const int l = c.level;
      EXPECT_EQ(out[0], (l << 6) | (l << 4) | (l << 2) | l) << c.r1 << " " << c.threshold;
      EXPECT_EQ(counts.count[l], 4u);
    }
  });
}

// A 16-bit input of 65535 against a table of 65,535 rows reads the last row.
TEST(DitherKernel, SixteenBitInputPastTableReadsLastRow) {
  qr_test::ForEachTarget([&] {
    const int rows = 65535;
    std::vector<std::int32_t> rates(3 * rows, 0);
    rates[3 * (rows - 1)] = 4095;
    HVNRateTable tables2[2] = {{rates.data(), rows}, {nullptr, 0}};
    std::vector<std::int32_t> rates1(rows, 0);
    rates1[rows - 1] = 4095;
    HVNRateTable tables1[2] = {{rates1.data(), rows}, {nullptr, 0}};
    DitherMatrix m(4, 1, std::vector<int>(4, 0));
    HVNDthOffEntry off{0, 0};
    const std::uint16_t ink[8] = {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
    BYTE out[1] = {0};
    HVNBnrzCountArray counts{};
    HVNBinarizeDitherIn16BitOut2Bit(out, &counts, ink, nullptr, tables2, m.info(), &off, 0, 4, 0);
    EXPECT_EQ(out[0], 0x55);
    out[0] = 0;
    HVNBinarizeDitherIn16BitOut1Bit(out, &counts, ink, nullptr, tables1, m.info(), &off, 0, 8, 0);
    EXPECT_EQ(out[0], 0xFF);
  });
}

// The fix-ups on their own: hand-made bytes and counts.
TEST(DitherFraction, TwoBit) {
  BYTE row[3] = {0x00, 0xE4, 0x1B};  // byte 1: 3,2,1,0; byte 2: 0,1,2,3
  HVNBnrzCountArray c{};
  c.count[1] = c.count[2] = c.count[3] = 10;
  // Span 6..9: byte 1 pixels 4,5 restored from 0x40 (values 1, 0), byte 2 pixels 10,11 cleared.
  HVNBinarizeFraction2Bit(row, &c, 0x40, 6, 4);
  EXPECT_EQ(row[1], 0x44);
  EXPECT_EQ(row[2], 0x10);
  EXPECT_EQ(c.count[3], 8u);  // pixel 4 (3) and pixel 11 (3)
  EXPECT_EQ(c.count[2], 8u);  // pixel 5 (2) and pixel 10 (2)
  EXPECT_EQ(c.count[1], 10u);
}

TEST(DitherFraction, OneBit) {
  BYTE row[2] = {0xFF, 0xFF};
  HVNBnrzCountArray c{};
  c.count[1] = 20;
  HVNBinarizeFraction1Bit(row, &c, 0x80, 3, 10);  // pixels 3..12
  EXPECT_EQ(row[0], 0x9F);                        // pixels 0-2 from 0x80
  EXPECT_EQ(row[1], 0xF8);                        // pixels 13-15 cleared
  EXPECT_EQ(c.count[1], 14u);
  EXPECT_EQ(c.count[0], 0u);
}

}  // namespace

namespace {

// Long roll pages: the tiling start does not overflow 32 bits. Rates equal
// the 16-bit input value, so an input of T + 1 fires and T does not.
TEST(DitherKernel, TilingStartOnLongPages) {
  qr_test::ForEachTarget([&] {
    std::vector<std::int32_t> rates(4096);
    for (int q = 0; q < 4096; ++q) rates[q] = q;
    HVNRateTable tables[2] = {{rates.data(), 4096}, {nullptr, 0}};
    auto pinned = [&](DitherMatrix& m, const HVNDthOffEntry& off, int nozzle,
                      const std::vector<int>& expected) {
      for (int fire = 0; fire < 2; ++fire) {
        std::vector<std::uint16_t> ink;
        for (int t : expected) ink.push_back(static_cast<std::uint16_t>(t + fire));
        std::vector<BYTE> out(ink.size() / 8 + 1, 0);
        HVNBnrzCountArray counts{};
        HVNBinarizeDitherIn16BitOut1Bit(out.data(), &counts, ink.data(), nullptr, tables, m.info(),
                                        &off, 0, static_cast<int>(ink.size()), nozzle);
        EXPECT_EQ(counts.count[1], fire ? expected.size() : 0u);
      }
    };
    // Dither row 2,000,000,001 of a one-row matrix 8 wide with x shift 7:
    // column (2,000,000,001 x 7) mod 8 = 7, then columns 0-2 from the row's
    // extension, then columns 3-6.
    {
      std::vector<int> t(8);
      for (int x = 0; x < 8; ++x) t[x] = 10 + 10 * x;
      DitherMatrix m(8, 1, t, 7, 0);
      pinned(m, HVNDthOffEntry{0, 0}, 2000000001, {80, 10, 20, 30, 40, 50, 60, 70});
    }
    // A 4 x 1000 matrix with y shift 999 and horizontal offset 2,000,000,004:
    // 500,000,001 whole tiles to the left put the first group in row
    // (999 x 500,000,001) mod 1000 = 999; the next tile is row 998.
    {
      std::vector<int> t(4000);
      for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 4; ++x) t[y * 4 + x] = y * 4 + x;
      DitherMatrix m(4, 1000, t, 0, 999);
      pinned(m, HVNDthOffEntry{2000000004, 0}, 0, {3996, 3997, 3998, 3999, 3992, 3993, 3994, 3995});
    }
  });
}

}  // namespace
