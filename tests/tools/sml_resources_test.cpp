// Dot sizes that follow the tone: rates worked out by hand at a few
// gradations, and over every gradation the properties a printer's table has
// (rates within the full rate, the ink laid down in step with the
// gradation, small dots giving way to larger ones).
#include "tools/lib/sml_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(SmlTonePreset, RatesFollowTheTone) {
  // Weights 10, 20, 30 (stored x 10); 256 gradations. At gradation g the
  // ink amount is t = g / 255, the mean dot weight 10 + 20 t and the dot
  // count 4080 x 30 t / mean, shared by the two kinds around the mean.
  const qrtools::SmlResourceDesc desc = qrtools::SmlTonePreset({0, 5}, {100, 200, 300});
  ASSERT_EQ(desc.gradations, 256);
  ASSERT_EQ(desc.colors.size(), 2u);
  struct Case {
    int g;
    int small, medium, large;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      // t 0.2: mean 14, 4080 x 6 / 14 = 1748.6 -> 1749 dots, 0.4 of them
      // medium (699.4 -> 699).
      {51, 1050, 699, 0},
      // t 0.4: mean 18, 4080 x 12 / 18 = 2720 dots, 0.8 medium (2176).
      {102, 544, 2176, 0},
      // t 0.6: mean 22, 4080 x 18 / 22 = 3338.2 -> 3338 dots, 0.2 large
      // (667.6 -> 668).
      {153, 0, 2670, 668},
      // Full amount: large dots only, at the full rate.
      {255, 0, 0, 4080},
  };
  for (const qrtools::SmlColorDesc& c : desc.colors) {
    EXPECT_EQ(c.storedWeights, (std::vector<int>{100, 200, 300}));
    ASSERT_EQ(c.rates.size(), 3u);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.g);
      EXPECT_EQ(c.rates[0][static_cast<std::size_t>(k.g)], k.small);
      EXPECT_EQ(c.rates[1][static_cast<std::size_t>(k.g)], k.medium);
      EXPECT_EQ(c.rates[2][static_cast<std::size_t>(k.g)], k.large);
    }
  }
  EXPECT_EQ(desc.colors[0].code, 0);
  EXPECT_EQ(desc.colors[1].code, 5);
}

TEST(SmlTonePreset, EveryGradationLaysDownItsInk) {
  for (const std::vector<int>& weights : {std::vector<int>{100, 200, 300}, std::vector<int>{60, 150, 380}}) {
    const qrtools::SmlResourceDesc desc = qrtools::SmlTonePreset({0}, weights);
    const auto& rates = desc.colors.at(0).rates;
    double smallShare = 1.0, largeShare = 0.0;
    for (int g = 1; g < 256; ++g) {
      SCOPED_TRACE(g);
      const auto at = static_cast<std::size_t>(g);
      const int s = rates[0][at], m = rates[1][at], l = rates[2][at];
      ASSERT_GE(s, 0);
      ASSERT_GE(m, 0);
      ASSERT_GE(l, 0);
      ASSERT_LE(s + m + l, 4080);
      // The ink (rates x weights) is g / 255 of the full amount, up to the
      // rounding of two rates.
      const long long ink = static_cast<long long>(s) * weights[0] + static_cast<long long>(m) * weights[1] +
                            static_cast<long long>(l) * weights[2];
      const long long want = 4080LL * weights[2] * g / 255;
      EXPECT_LE(std::llabs(ink - want), weights[2]);
      // Small dots give way, large dots take over.
      const double total = s + m + l;
      EXPECT_LE(s / total, smallShare + 1e-3);
      EXPECT_GE(l / total, largeShare - 1e-3);
      smallShare = s / total;
      largeShare = l / total;
    }
    EXPECT_EQ(rates[2][255], 4080);
    EXPECT_GT(rates[0][25], rates[1][25] + rates[2][25]);  // light tones mostly small dots
  }
}

}  // namespace
