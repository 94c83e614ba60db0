// One engine instance driven through the exported entry points on a
// synthetic resource set.
#include <array>
#include <cstdint>
#include <vector>

#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

// Dots of a 2-bit line: count per dot value 1, 2, 3.
std::array<int, 4> CountDots2(const std::vector<std::uint8_t>& line, int pixels) {
  std::array<int, 4> n{};
  for (int x = 0; x < pixels; ++x) ++n[(line[x / 4] >> (6 - 2 * (x % 4))) & 3];
  return n;
}

class EngineInstance : public EngineJob {};

TEST_F(EngineInstance, OrderedDitherJobConvertsAndHalftonesEveryColour) {
  AddColorSet(host, StandardIndex());
  const int width = 64;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  signed char order[12] = {};
  ASSERT_EQ(A_QrhtHVN_GetOutputColorOrder(instance, order), 4);
  EXPECT_EQ((std::vector<int>(order, order + 4)), (std::vector<int>{1, 2, 3, 0}));
  int sizes[12] = {};
  ASSERT_EQ(A_QrhtHVN_GetOutputBufferSize(instance, sizes), 0);
  // 64 pixels at 2 bits: 16 bytes (the binarizer's width is a multiple of 8).
  EXPECT_EQ(sizes[0], 16);
  const int switching[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);

  // White, black, red and a gray ramp, one line each, through line pairs.
  std::vector<RgbLine> lines = {Fill(width, 255, 255, 255), Fill(width, 0, 0, 0),
                                Fill(width, 255, 0, 0), RgbLine{}};
  for (int x = 0; x < width; ++x) {
    const auto v = static_cast<std::uint8_t>(255 - 4 * x);
    lines[3].insert(lines[3].end(), {v, v, v});
  }
  std::array<std::array<int, 4>, 4> seen{};  // per colour: dots of each value
  for (int pair = 0; pair < 2; ++pair) {
    std::vector<std::vector<std::uint8_t>> dots(8, std::vector<std::uint8_t>(sizes[0], 0xAA));
    unsigned char* out[8];
    for (int i = 0; i < 8; ++i) out[i] = dots[i].data();
    const RgbLine& l0 = lines[2 * pair];
    const RgbLine& l1 = lines[2 * pair + 1];
    const void* in[6] = {l0.data(), l0.data() + 1, l0.data() + 2,
                         l1.data(), l1.data() + 1, l1.data() + 2};
    int placed = -1;
    ASSERT_EQ(A_QrhtHVN_Halftone(instance, out, &placed, in, nullptr, 0, width, 2, 2 * pair), 0);
    for (int l = 0; l < 2; ++l) {
      for (int c = 0; c < 4; ++c) {
        const auto n = CountDots2(dots[l * 4 + c], width);
        for (int v = 1; v < 4; ++v) seen[c][v] += n[v];
        const int line = 2 * pair + l;
        const int any = n[1] + n[2] + n[3];
        // White places nothing; black only black ink (K = 255, C = M = Y = 0);
        // red (C 0, M 255, Y 255, K 0) only magenta and yellow.
        if (line == 0) {
          EXPECT_EQ(any, 0) << c;
        } else if (line == 1) {
          EXPECT_EQ(any > 0, c == 3) << c;
        } else if (line == 2) {
          EXPECT_EQ(any > 0, c == 1 || c == 2) << c;
        }
      }
    }
    EXPECT_EQ(placed, 1);
  }
  ASSERT_EQ(A_QrhtHVN_EndPage(instance), 0);
  // The counters hold what the lines show, three dot sizes per colour.
  unsigned int counts[36] = {};
  ASSERT_EQ(A_QrhtHVN_GetDotCount(instance, counts, 0), 0);
  for (int c = 0; c < 4; ++c) {
    for (int v = 1; v < 4; ++v) EXPECT_EQ(counts[3 * c + v - 1], static_cast<unsigned>(seen[c][v]));
  }
}

}  // namespace
