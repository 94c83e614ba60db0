// Ink sets whose output colours include inks that the colour LUT does not
// separate (26: C M Y K + colour 18 over a CMYK table; 25: C M Y K, light
// cyan, light magenta, colour 17 over a C M Y K 17 table). Such an ink gets
// no ink plane from the conversion, so its dot rows stay blank while every
// other colour is halftoned through its own output position.
#include <array>
#include <cstdint>
#include <vector>

#include "tests/engine/engine_job_fixture.h"

namespace {

using namespace hvn_job;

// The standard set with the LUT separated for `lutCodes` and SML rows for
// every output colour (`outputCodes`, in output order).
void AddInkSet(ResourceHost& host, const std::vector<std::uint8_t>& lutCodes,
               const std::vector<int>& outputCodes) {
  AddColorSet(host, StandardIndex());
  qrtools::LutResource lut = qrtools::lutPresetRgb(17, lutCodes);
  qrtools::LutResource mono = qrtools::lutPresetMono(17);
  lut.add(*mono.find("mlut")).add(*mono.find("mdbg"));
  host.resources[kLutId] = lut.build();
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(qrtools::SmlPreset(outputCodes, 3));
  host.resources[kColorSml1Id] = qrtools::BuildSmlResource(qrtools::SmlPreset(outputCodes, 1));
}

// Dots of a row: count per dot value (1-bit rows use values 0 and 1).
std::array<int, 4> Levels(const std::vector<std::uint8_t>& row, int pixels, int bits) {
  std::array<int, 4> n{};
  const int perByte = 8 / bits;
  for (int x = 0; x < pixels; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    ++n[(row[x / perByte] >> shift) & ((1 << bits) - 1)];
  }
  return n;
}

class UnmappedInk : public EngineJob {
 protected:
  static constexpr int kWidth = 64;

  // Starts a one-page job for the ink set; answers the output colour count.
  int Start(int inkSet, int dotMode, const std::vector<int>& expectedOrder, int type = kDither) {
    const _HVN_IMAGE_INFO image = RgbImage(kWidth);
    const _HVN_HALFTONE_INFO ht = Halftone(inkSet, type, dotMode);
    EXPECT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
        << HVNGetErrorInfo(nullptr);
    if (instance == nullptr) return 0;
    signed char order[12] = {};
    const int colours = A_QrhtHVN_GetOutputColorOrder(instance, order);
    EXPECT_EQ(std::vector<int>(order, order + colours), expectedOrder);
    const int switching[2] = {0, 0};
    EXPECT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
    return colours;
  }

  // Lines 0..15 of one RGB colour, two at a time (every matrix row once);
  // dot values summed per colour. Rows start as 0xAA so that a row the
  // binarizer never wrote would show as dots.
  std::vector<std::array<int, 4>> Page(int colours, int bits, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b) {
    std::vector<std::array<int, 4>> seen(colours);
    const RgbLine line = Fill(kWidth, r, g, b);
    const int bytes = kWidth * bits / 8;
    for (int pair = 0; pair < 8; ++pair) {
      std::vector<std::vector<std::uint8_t>> dots(2 * colours,
                                                  std::vector<std::uint8_t>(bytes, 0xAA));
      std::vector<unsigned char*> out;
      for (auto& d : dots) out.push_back(d.data());
      const void* in[6] = {line.data(), line.data() + 1, line.data() + 2,
                           line.data(), line.data() + 1, line.data() + 2};
      int placed = -1;
      EXPECT_EQ(A_QrhtHVN_Halftone(instance, out.data(), &placed, in, nullptr, 0, kWidth, 2,
                                   2 * pair),
                0)
          << "lines " << 2 * pair;
      for (int l = 0; l < 2; ++l) {
        for (int c = 0; c < colours; ++c) {
          const auto n = Levels(dots[l * colours + c], kWidth, bits);
          for (int v = 0; v < 4; ++v) seen[c][v] += n[v];
        }
      }
    }
    return seen;
  }

  std::vector<unsigned int> Counts(int colours) {
    std::vector<unsigned int> counts(3 * colours + 3, 0xFFFFFFFFu);
    EXPECT_EQ(A_QrhtHVN_EndPage(instance), 0);
    EXPECT_EQ(A_QrhtHVN_GetDotCount(instance, counts.data(), 0), 0);
    counts.resize(3 * colours);
    return counts;
  }
};

// Ink set 26, 1-bit ordered dither, black input.
// Black separates to K = 255 and C = M = Y = 0; colour 18 has no LUT ink.
// K: the one-kind SML rate of gradation 255 is 16 x 255 = 4080; a dot fires
// where the rate is above the matrix threshold. The 16 x 16 matrix holds the
// thresholds 16 i (i = 0..255) once each, so only the threshold 4080 stays
// dotless. Lines 0..15 walk every matrix row once and 64 pixels are four
// whole matrix widths, so every threshold is met 4 times: 4 x 255 = 1020
// dots out of 1024 pixels. C, M, Y: input 0 is skipped (no dot). Colour 18:
// blank rows, nothing counted.
TEST_F(UnmappedInk, InkSet26PrintsCmykAndLeavesTheExtraInkBlank) {
  AddInkSet(host, {1, 2, 3, 0}, {1, 2, 3, 0, 18});
  const int colours = Start(26, 1, {1, 2, 3, 0, 18});
  ASSERT_EQ(colours, 5);
  const auto white = Page(colours, 1, 255, 255, 255);
  for (int c = 0; c < colours; ++c) EXPECT_EQ(white[c][1], 0) << c;
  (void)Counts(colours);

  const int again[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, again), 0);
  const auto black = Page(colours, 1, 0, 0, 0);
  const int expected[5] = {0, 0, 0, 1020, 0};
  for (int c = 0; c < colours; ++c) EXPECT_EQ(black[c][1], expected[c]) << c;
  const auto counts = Counts(colours);
  const std::vector<unsigned int> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1020, 0, 0, 0, 0, 0};
  EXPECT_EQ(counts, want);
}

// Ink set 26 through error diffusion: the extra ink has no row in the
// error-diffusion mode table either (4 colours for ink set 26), yet the page
// still halftones: black dots only in K, colour 18 blank, counts as the rows.
TEST_F(UnmappedInk, InkSet26ThroughErrorDiffusion) {
  AddInkSet(host, {1, 2, 3, 0}, {1, 2, 3, 0, 18});
  for (int type : {kED, kHybridED}) {
    SCOPED_TRACE(type);
    const int colours = Start(26, 2, {1, 2, 3, 0, 18}, type);
    ASSERT_EQ(colours, 5);
    const auto black = Page(colours, 2, 0, 0, 0);
    const auto counts = Counts(colours);
    for (int c = 0; c < colours; ++c) {
      for (int v = 1; v < 4; ++v) {
        if (c != 3) {
          EXPECT_EQ(black[c][v], 0) << c;
        }
        EXPECT_EQ(counts[3 * c + v - 1], static_cast<unsigned>(black[c][v])) << c;
      }
    }
    EXPECT_GT(black[3][1] + black[3][2] + black[3][3], 0);
    EXPECT_EQ(A_QrhtHVN_DeleteInstance(instance), 0);
    instance = nullptr;
  }
}

// Ink sets 25 and 28 through error diffusion: their error-diffusion rows
// count five LUT colours while seven colours are halftoned, the last LUT
// colour (17, resp. 13) at halftone index 6. Every group halftones; red
// input separates to M = Y = 255 only, so dots land in M and Y (output 1
// and 2), the other colours stay blank, and the counts equal the rows.
TEST_F(UnmappedInk, InkSets25And28ThroughErrorDiffusion) {
  struct Case {
    int inkSet;
    std::vector<std::uint8_t> lut;
    std::vector<int> output;
  };
  const Case cases[] = {{25, {1, 2, 3, 0, 17}, {1, 2, 3, 0, 4, 5, 17}},
                        {28, {1, 2, 3, 12, 13}, {1, 2, 3, 12, 4, 5, 13}}};
  for (const Case& k : cases) {
    AddInkSet(host, k.lut, k.output);
    for (int type : {kED, kHybridED}) {
      SCOPED_TRACE(testing::Message() << "ink set " << k.inkSet << " type " << type);
      const int colours = Start(k.inkSet, 2, k.output, type);
      ASSERT_EQ(colours, 7);
      const auto red = Page(colours, 2, 255, 0, 0);
      const auto counts = Counts(colours);
      for (int c = 0; c < colours; ++c) {
        const int dots = red[c][1] + red[c][2] + red[c][3];
        if (c == 1 || c == 2) {
          EXPECT_GT(dots, 0) << c;
        } else {
          EXPECT_EQ(dots, 0) << c;
        }
        for (int v = 1; v < 4; ++v) {
          EXPECT_EQ(counts[3 * c + v - 1], static_cast<unsigned>(red[c][v])) << c;
        }
      }
      EXPECT_EQ(A_QrhtHVN_DeleteInstance(instance), 0);
      instance = nullptr;
    }
  }
}

// Ink set 25, 2-bit ordered dither, red input.
// Red separates to M = Y = 255 and C = K = 0 (colour 17 gets 0); light cyan
// (4) and light magenta (5) are not LUT inks: blank.
// M and Y: the three-kind SML stores (16 x 255 + k) / 3 = 1360 for k = 0,
// 1, 2; made cumulative from the last kind: 4080, 2720, 1360. Level = the
// number of rates above the threshold 16 i: i < 85 -> 3, 85..169 -> 2,
// 170..254 -> 1, 255 -> 0. Four meetings of each threshold (as above):
// 340 dots of each level per colour; dot counts in the same order.
TEST_F(UnmappedInk, InkSet25DithersTheLutInksAtTheirOutputPositions) {
  AddInkSet(host, {1, 2, 3, 0, 17}, {1, 2, 3, 0, 4, 5, 17});
  const int colours = Start(25, 2, {1, 2, 3, 0, 4, 5, 17});
  ASSERT_EQ(colours, 7);
  const auto red = Page(colours, 2, 255, 0, 0);
  for (int c = 0; c < colours; ++c) {
    const bool inked = c == 1 || c == 2;
    for (int v = 1; v < 4; ++v) EXPECT_EQ(red[c][v], inked ? 340 : 0) << c << " level " << v;
  }
  const auto counts = Counts(colours);
  for (int c = 0; c < colours; ++c) {
    const bool inked = c == 1 || c == 2;
    for (int v = 0; v < 3; ++v) EXPECT_EQ(counts[3 * c + v], inked ? 340u : 0u) << c;
  }
}

}  // namespace
