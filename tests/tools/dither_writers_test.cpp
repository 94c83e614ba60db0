// Presets of the dither resource writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/lib/dither_matrix.h"

namespace {

TEST(DitherWriters, BayerPresetsHoldEveryLevelOnce) {
  // 16 x 16: the 256 Bayer indexes times 16, so 0, 16, ... 4080 once each;
  // 8 x 8: the 64 indexes times 64.
  struct Case {
    std::vector<int> m;
    int step;
  };
  for (const Case& c : {Case{qr_tools::Bayer16(), 16}, Case{qr_tools::Bayer8(), 64}}) {
    std::vector<int> sorted = c.m;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      EXPECT_EQ(sorted[i], static_cast<int>(i) * c.step) << i;
    }
  }
  // Neighbours in a 2 x 2 cell are half the range apart: 0, 2048 / 3072, 1024.
  const std::vector<int> b = qr_tools::Bayer16();
  EXPECT_EQ(b[1], 2048);
  EXPECT_EQ(b[16], 3072);
  EXPECT_EQ(b[17], 1024);
}

TEST(DitherWriters, OffsetRulePresets) {
  const auto four = qr_tools::OffsetRules4();
  const auto eight = qr_tools::OffsetRules8();
  ASSERT_EQ(four.size(), 4u);
  ASSERT_EQ(eight.size(), 8u);
  EXPECT_EQ(four[3].hMul, 3);
  EXPECT_EQ(four[3].hDiv, 4);
  EXPECT_EQ(eight[5].hDiv, 8);
  EXPECT_EQ(eight[5].vAdd, 5);
  // The resource holds them as 6 bytes each after the 20-byte header.
  const qr_tools::ResBytes r = qr_tools::DitherOffsetResource(four);
  ASSERT_EQ(r.size(), 20u + 24u);
  EXPECT_EQ((qr_tools::ResBytes(r.begin() + 38, r.end())), (qr_tools::ResBytes{3, 4, 0, 3, 8, 3}));
}

}  // namespace
