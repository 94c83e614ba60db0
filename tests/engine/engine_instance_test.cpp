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

// One line pair of `width` pixels through Halftone; the dots of colour c of
// line l at out[l x colours + c].
std::vector<std::vector<std::uint8_t>> HalftonePair(void* inst, const RgbLine& l0,
                                                    const RgbLine& l1, int colours, int bytes,
                                                    int width, int lineNumber) {
  std::vector<std::vector<std::uint8_t>> dots(2 * colours, std::vector<std::uint8_t>(bytes));
  std::vector<unsigned char*> out;
  for (auto& d : dots) out.push_back(d.data());
  const void* in[6] = {l0.data(), l0.data() + 1, l0.data() + 2,
                       l1.data(), l1.data() + 1, l1.data() + 2};
  int placed = -1;
  EXPECT_EQ(A_QrhtHVN_Halftone(inst, out.data(), &placed, in, nullptr, 0, width, 2, lineNumber),
            0);
  return dots;
}

int Ones(const std::vector<std::uint8_t>& line) {
  int n = 0;
  for (std::uint8_t v : line) n += __builtin_popcount(v);
  return n;
}

TEST_F(EngineInstance, MonochromeJobPrintsBlackInkOnly) {
  AddColorSet(host, StandardIndex());
  const int width = 32;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  // Ink set 0 reads the monochrome document list: "Text" is position 1.
  const _HVN_HALFTONE_INFO ht = Halftone(0, kDither, 1, 1, 1);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  signed char order[12] = {};
  ASSERT_EQ(A_QrhtHVN_GetOutputColorOrder(instance, order), 1);
  EXPECT_EQ(order[0], 0);
  const int switching[2] = {};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  // 1 bit per pixel: 32 pixels in 4 bytes. White prints nothing; black
  // (mono table 255 - level: ink 255) prints every pixel.
  const auto dots = HalftonePair(instance, Fill(width, 255, 255, 255), Fill(width, 0, 0, 0), 1,
                                 4, width, 0);
  EXPECT_EQ(Ones(dots[0]), 0);
  EXPECT_EQ(Ones(dots[1]), 32);
}

TEST_F(EngineInstance, MonochromePhotoJobConvertsGrayThroughItsTable) {
  AddColorSet(host, StandardIndex());
  const int width = 32;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2, 1, kMonoPhoto);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  EXPECT_EQ(HVNGetColorConvertMode(Inst()->ht), HVN_CC_KIND_MNPH);
  int ink = 0;
  ASSERT_EQ(HVN_GetInkBufferSize(instance, &ink), 0);
  EXPECT_EQ(ink, 2 * 40);  // 16-bit values of the (32 + 8) & ~7 wide plane
  const int switching[2] = {};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  const auto dots = HalftonePair(instance, Fill(width, 255, 255, 255), Fill(width, 0, 0, 0), 4,
                                 8, width, 0);
  int white = 0, black = 0;
  for (int c = 0; c < 4; ++c) {
    white += Ones(dots[c]);
    black += Ones(dots[4 + c]);
  }
  EXPECT_EQ(white, 0);
  EXPECT_GT(black, 0);

  // Convert only: pixel k of ink j is row q = gray of the value table, as a
  // little-endian 16-bit value at byte 2k; start and length count bytes.
  // Gray of (90, 60, 30) = (2700 + 3540 + 330) / 100 = 65.
  const RgbLine mid = Fill(width, 90, 60, 30);
  const void* in[6] = {mid.data(), mid.data() + 1, mid.data() + 2,
                       mid.data(), mid.data() + 1, mid.data() + 2};
  std::vector<std::vector<std::uint8_t>> planes(8, std::vector<std::uint8_t>(2 * 40));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = planes[i].data();
  int start = -1, length = -1;
  ASSERT_EQ(A_QrhtHVN_ConvertColor(instance, out, &start, &length, in, nullptr, 4, 8, 1, 2), 0);
  EXPECT_EQ(start, 8);
  EXPECT_EQ(length, 16);
  const DWORD* table = HVNGetMNPHLutData(Inst()->ht->convert, 0);
  ASSERT_NE(table, nullptr);
  for (int j = 0; j < 4; ++j) {
    const DWORD v = table[65 * 4 + j];
    for (int k = 4; k < 12; ++k) {
      EXPECT_EQ(planes[j][2 * k] | (planes[j][2 * k + 1] << 8), static_cast<int>(v)) << j << k;
    }
    EXPECT_EQ(planes[j][7], 0);
  }
  EXPECT_GT(table[65 * 4 + 3], table[65 * 4 + 0]);  // black carries the gray
}

// Monochrome photo on ink sets whose output colours outnumber the LUT
// colours. The value table has one row of LUT-colour-count values per gray
// level, in LUT order (the order of the conversion's ink planes), so row q
// starts at q x LUT colours whatever the number of output planes; planes
// past the LUT colours have no column and no data. Gray of (90, 60, 30) =
// (2700 + 3540 + 330) / 100 = 65.
struct PhotoInkSet {
  int inkSet;
  std::vector<std::uint8_t> lut;  // LUT colours, LUT order
  std::vector<int> output;        // output colours, output order
};

void PrintTo(const PhotoInkSet& c, std::ostream* os) { *os << "ink set " << c.inkSet; }

class MonochromePhotoInkSets : public EngineJob,
                               public ::testing::WithParamInterface<PhotoInkSet> {};

TEST_P(MonochromePhotoInkSets, RowsOfTheValueTableFollowTheLutColours) {
  const PhotoInkSet& c = GetParam();
  AddColorSet(host, StandardIndex());
  host.resources[kMnphLutId] = qrtools::lutPresetMonoPhoto(c.lut).build();
  host.resources[kColorSmlId] = qrtools::BuildSmlResource(qrtools::SmlPreset(c.output, 3));
  const int width = 16;
  const int n = static_cast<int>(c.output.size());
  const int lutColours = static_cast<int>(c.lut.size());
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(c.inkSet, kDither, 2, 1, kMonoPhoto);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  ASSERT_EQ(HVNGetColorConvertMode(Inst()->ht), HVN_CC_KIND_MNPH);

  const RgbLine mid = Fill(width, 90, 60, 30);
  const void* in[6] = {mid.data(), mid.data() + 1, mid.data() + 2,
                       mid.data(), mid.data() + 1, mid.data() + 2};
  std::vector<std::vector<std::uint8_t>> planes(2 * n, std::vector<std::uint8_t>(2 * 24, 0x77));
  std::vector<unsigned char*> out;
  for (auto& p : planes) out.push_back(p.data());
  int start = -1, length = -1;
  ASSERT_EQ(A_QrhtHVN_ConvertColor(instance, out.data(), &start, &length, in, nullptr, 0, width,
                                   2, 0),
            0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 2 * width);
  const DWORD* table = HVNGetMNPHLutData(Inst()->ht->convert, 0);
  ASSERT_NE(table, nullptr);
  for (int l = 0; l < 2; ++l) {
    for (int j = 0; j < n; ++j) {
      const auto& p = planes[l * n + j];
      for (int k = 0; k < width; ++k) {
        const int got = p[2 * k] | (p[2 * k + 1] << 8);
        if (j < lutColours) {
          EXPECT_EQ(got, static_cast<int>(table[65 * lutColours + j])) << l << " " << j << " " << k;
        } else {
          EXPECT_EQ(got, 0x7777) << l << " " << j << " " << k;  // no column: untouched
        }
      }
    }
  }
  // Black (LUT position 3) carries the gray, cyan (position 0) a sixteenth.
  EXPECT_GT(table[65 * lutColours + 3], table[65 * lutColours + 0]);

  // Halftoning black: black ink only; the colours without a column in the
  // table stay blank.
  const int switching[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  const RgbLine black = Fill(width, 0, 0, 0);
  const void* blackIn[6] = {black.data(), black.data() + 1, black.data() + 2,
                            black.data(), black.data() + 1, black.data() + 2};
  std::vector<std::vector<std::uint8_t>> dots(2 * n, std::vector<std::uint8_t>(4, 0xAA));
  std::vector<unsigned char*> rows;
  for (auto& d : dots) rows.push_back(d.data());
  int placed = -1;
  ASSERT_EQ(A_QrhtHVN_Halftone(instance, rows.data(), &placed, blackIn, nullptr, 0, width, 2, 0),
            0);
  EXPECT_EQ(placed, 1);
  for (int l = 0; l < 2; ++l) {
    for (int j = 0; j < n; ++j) {
      const bool lutInk = HVNGetLutColorOrder(Inst()->clr, c.output[j]) >= 0;
      if (!lutInk) {
        EXPECT_EQ(dots[l * n + j], std::vector<std::uint8_t>(4, 0)) << l << " " << j;
      }
    }
    EXPECT_NE(dots[l * n + 3], std::vector<std::uint8_t>(4, 0)) << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MonochromePhotoInkSets,
                         ::testing::Values(PhotoInkSet{1, {1, 2, 3, 0}, {1, 2, 3, 0}},
                                           PhotoInkSet{26, {1, 2, 3, 0}, {1, 2, 3, 0, 18}},
                                           PhotoInkSet{25, {1, 2, 3, 0, 17},
                                                       {1, 2, 3, 0, 4, 5, 17}}));

TEST_F(EngineInstance, ConvertOnlyRefusesInkDirectInput) {
  AddColorSet(host, StandardIndex());
  const _HVN_IMAGE_INFO direct{104, 1, 1, 0, 16};
  const _HVN_HALFTONE_INFO ht = Halftone(1, kHybridED, 2);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &direct, &ht, nullptr, &cb, 1), 0);
  std::vector<std::uint8_t> plane(24);
  unsigned char* out[8];
  const BYTE* in[8];
  for (int i = 0; i < 8; ++i) {
    out[i] = plane.data();
    in[i] = plane.data();
  }
  std::int32_t start = 0, length = 0;
  EXPECT_EQ(HVNConvertColor(Inst()->ht, out, &start, &length, in, nullptr, 0, 16, 2, 0),
            HVN_ERR_CVT_KIND);
  EXPECT_EQ(HVN_ConvertColor(instance, out, &start, &length, reinterpret_cast<const void**>(in),
                             nullptr, 0, 16, 2, 0),
            802);
}

// Four-channel input through the 4D kernels: the LUT maps each channel to
// its own ink (C M Y K), so a pixel with only the fourth channel set prints
// only black, and an empty pixel nothing.
TEST_F(EngineInstance, FourChannelJobConvertsThroughTheFourChannelLut) {
  AddColorSet(host, StandardIndex());
  host.resources[kLutId] = qrtools::lutPresetFourChannel(9).build();
  const int width = 32;
  const _HVN_IMAGE_INFO image{4, 1, 4, 0, width};
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 1);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  EXPECT_EQ(HVNGetColorConvertMode(Inst()->ht), HVN_CC_KIND_4D);
  EXPECT_EQ(HVNGetLutGridNum(Inst()->ht), 32);
  const int switching[2] = {};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  std::vector<std::uint8_t> empty(4 * width, 0), black(4 * width, 0);
  for (int x = 0; x < width; ++x) black[4 * x + 3] = 255;
  const void* in[8] = {empty.data(), empty.data() + 1, empty.data() + 2, empty.data() + 3,
                       black.data(), black.data() + 1, black.data() + 2, black.data() + 3};
  std::vector<std::vector<std::uint8_t>> dots(8, std::vector<std::uint8_t>(4));
  unsigned char* out[8];
  for (int i = 0; i < 8; ++i) out[i] = dots[i].data();
  int placed = 0;
  ASSERT_EQ(A_QrhtHVN_Halftone(instance, out, &placed, in, nullptr, 0, width, 2, 0), 0);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(Ones(dots[c]), 0) << c;
    EXPECT_EQ(Ones(dots[4 + c]), c == 3 ? width : 0) << c;
  }
}

// The instance's halftone call gives the dots of the landed pieces driven by
// hand on the instance's own records: the four-ink 3D kernel with the seed
// of the line pair, then a binarize controller bound to the same ESC/P2
// data set.
TEST_F(EngineInstance, HalftoneEqualsTheKernelsDrivenByHand) {
  AddColorSet(host, StandardIndex());
  const int width = 48;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 2);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0);
  HVNInstance* in = Inst();
  const int switching[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);

  // By hand, in the instance's memory (released with it).
  _HVN_OPTION_INFO opt;
  HVN_GetDefaultValue(&opt);
  HVNBinarizeControllerObj* bin =
      HVNCreateBinarizeController(&ht, &opt, HVN_CC_KIND_3D, width, 1, in->clr, in->mem);
  ASSERT_NE(bin, nullptr);
  ASSERT_EQ(HVNSetBinarizeData(bin, in->escp2, in->clr, in->mem), 0);
  ASSERT_EQ(HVNSetHtSwitchPos(bin, switching, 0, in->mem), 0);
  HVNRandNum* rand = HVNCreateRandNum(in->mem);
  ASSERT_EQ(HVNResetBnrzErrorBuffer(bin, rand), 0);
  HVNIntermediateData* inter = HVNCreateIntermediateData(4, width, 1, 0, nullptr, -1, in->mem);
  ASSERT_NE(inter, nullptr);
  HVNESCP2LutColorData* pair[2] = {HVNGetLut3DData(in->escp2, 0), HVNGetLut3DData(in->escp2, 0)};
  int inked = 0;

  for (int group = 0; group < 3; ++group) {
    RgbLine l[2];
    for (int k = 0; k < 2; ++k) {
      for (int x = 0; x < width; ++x) {
        const int y = 2 * group + k;
        l[k].insert(l[k].end(), {static_cast<std::uint8_t>(x * 5 + y * 13),
                                 static_cast<std::uint8_t>(255 - x * 3),
                                 static_cast<std::uint8_t>(x * y)});
      }
    }
    const int lineNumber = 2 * group + 6;
    const auto dots = HalftonePair(instance, l[0], l[1], 4, 12, width, lineNumber);

    const BYTE* ch[6] = {l[0].data(), l[0].data() + 1, l[0].data() + 2,
                         l[1].data(), l[1].data() + 1, l[1].data() + 2};
    const BYTE** chp = ch;
    static const BYTE kZero = 0;
    const BYTE* it[2] = {&kZero, &kZero};
    ASSERT_EQ(HVNSetVExpansion(inter, 0), 0);
    // Seed of the pair: the position hash of line number / 2.
    HVNColorConvert3D4CNormal(pair, nullptr, inter, HVNGetRandNum(rand, lineNumber / 2), 3, 1, 1,
                              &chp, it, 0, 0, width);
    std::vector<std::vector<std::uint8_t>> mine(8, std::vector<std::uint8_t>(12));
    BYTE* out[8];
    for (int i = 0; i < 8; ++i) out[i] = mine[i].data();
    std::int32_t placed = 0;
    ASSERT_EQ(HVNBinarize(bin, inter, rand, out, &placed, 2, lineNumber, nullptr), 0);
    EXPECT_EQ(dots, mine) << group;
    for (const auto& line : mine) inked += Ones(line);
  }
  EXPECT_GT(inked, 0);
}

// Halftoning RGB in one instance equals halftoning, in an ink-direct
// instance of the same print mode, the ink planes a third instance's
// convert-only call hands out: the per-channel path of hybrid error
// diffusion gives the dots of the one-instance path, for every halftone type
// and dot mode.
struct PathCase {
  int type;
  int dotMode;
};

// Lines 2 * pair and 2 * pair + 1 of a diagonal ramp in every channel,
// different per line, and the engine's input pointers of the pair.
struct RampPair {
  RampPair(int width, int pair) {
    for (int k = 0; k < 2; ++k) {
      for (int x = 0; x < width; ++x) {
        const int y = 2 * pair + k;
        l[k].insert(l[k].end(), {static_cast<std::uint8_t>((x * 6 + y * 9) & 255),
                                 static_cast<std::uint8_t>((x * 3 + y * 17) & 255),
                                 static_cast<std::uint8_t>((255 - x * 5 - y * 7) & 255)});
      }
      for (int ch = 0; ch < 3; ++ch) in[3 * k + ch] = l[k].data() + ch;
    }
  }
  RgbLine l[2];
  const void* in[6] = {};
};

class HalftonePaths : public EngineJob, public ::testing::WithParamInterface<PathCase> {};

TEST_P(HalftonePaths, DirectInputOfConvertedPlanesGivesTheSameDots) {
  const PathCase c = GetParam();
  AddColorSet(host, StandardIndex());
  const int width = 40;
  const _HVN_IMAGE_INFO rgb = RgbImage(width);
  const _HVN_IMAGE_INFO direct{104, 1, 1, 0, width};
  const _HVN_HALFTONE_INFO ht = Halftone(1, c.type, c.dotMode);
  void* convert = nullptr;
  void* inks = nullptr;
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &rgb, &ht, nullptr, &cb, 1), 0);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&convert, &rgb, &ht, nullptr, &cb, 1), 0);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&inks, &direct, &ht, nullptr, &cb, 1), 0);
  const int switching[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  ASSERT_EQ(A_QrhtHVN_StartPage(inks, switching), 0);
  int sizes[12] = {};
  ASSERT_EQ(A_QrhtHVN_GetOutputBufferSize(instance, sizes), 0);
  int total = 0;
  for (int pair = 0; pair < 4; ++pair) {
    RampPair ramp(width, pair);
    const void** in = ramp.in;
    std::vector<std::vector<std::uint8_t>> a(8, std::vector<std::uint8_t>(sizes[0]));
    std::vector<std::vector<std::uint8_t>> b(8, std::vector<std::uint8_t>(sizes[0]));
    std::vector<std::vector<std::uint8_t>> planes(8, std::vector<std::uint8_t>(width + 8));
    unsigned char* outA[8];
    unsigned char* outB[8];
    unsigned char* outP[8];
    const void* inP[8];
    for (int i = 0; i < 8; ++i) {
      outA[i] = a[i].data();
      outB[i] = b[i].data();
      outP[i] = planes[i].data();
      inP[i] = planes[i].data();
    }
    int placedA = -1, placedB = -1, start = 0, length = 0;
    ASSERT_EQ(A_QrhtHVN_Halftone(instance, outA, &placedA, in, nullptr, 0, width, 2, 2 * pair), 0);
    ASSERT_EQ(A_QrhtHVN_ConvertColor(convert, outP, &start, &length, in, nullptr, 0, width, 2,
                                     2 * pair),
              0);
    ASSERT_EQ(start, 0);
    ASSERT_EQ(length, width);
    ASSERT_EQ(A_QrhtHVN_Halftone(inks, outB, &placedB, inP, nullptr, 0, width, 2, 2 * pair), 0);
    EXPECT_EQ(a, b) << pair;
    EXPECT_EQ(placedA, placedB);
    for (const auto& line : a) {
      for (std::uint8_t v : line) total += v != 0;
    }
  }
  EXPECT_GT(total, 0);
  unsigned int ca[36] = {}, cb2[36] = {};
  ASSERT_EQ(A_QrhtHVN_GetDotCount(instance, ca, 0), 0);
  ASSERT_EQ(A_QrhtHVN_GetDotCount(inks, cb2, 0), 0);
  EXPECT_EQ(std::vector<unsigned>(ca, ca + 12), std::vector<unsigned>(cb2, cb2 + 12));
  EXPECT_EQ(A_QrhtHVN_DeleteInstance(convert), 0);
  EXPECT_EQ(A_QrhtHVN_DeleteInstance(inks), 0);
}

// The per-channel path gives each channel its own ink-direct instance and
// asks it for that channel's dot lines only: each gives the one-instance
// path's lines of its channel, and its converter copies only the ink it
// halftones (the other inks' planes stay empty).
TEST_P(HalftonePaths, ChannelInstancesGiveTheirChannelsDotsAndCopyOnlyTheirInk) {
  const PathCase c = GetParam();
  AddColorSet(host, StandardIndex());
  const int width = 40;
  constexpr int kInks = 4;
  const _HVN_IMAGE_INFO rgb = RgbImage(width);
  const _HVN_IMAGE_INFO direct{100 + kInks, 1, 1, 0, width};
  const _HVN_HALFTONE_INFO ht = Halftone(1, c.type, c.dotMode);
  void* convert = nullptr;
  void* channel[kInks] = {};
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &rgb, &ht, nullptr, &cb, 1), 0);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&convert, &rgb, &ht, nullptr, &cb, 1), 0);
  const int switching[2] = {0, 0};
  ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0);
  for (void*& ch : channel) {
    ASSERT_EQ(A_QrhtHVN_CreateInstance(&ch, &direct, &ht, nullptr, &cb, 1), 0);
    ASSERT_EQ(A_QrhtHVN_StartPage(ch, switching), 0);
  }
  int sizes[12] = {};
  ASSERT_EQ(A_QrhtHVN_GetOutputBufferSize(instance, sizes), 0);
  int total = 0;
  for (int pair = 0; pair < 4; ++pair) {
    RampPair ramp(width, pair);
    const void** in = ramp.in;
    std::vector<std::vector<std::uint8_t>> a(2 * kInks, std::vector<std::uint8_t>(sizes[0]));
    std::vector<std::vector<std::uint8_t>> b(2 * kInks, std::vector<std::uint8_t>(sizes[0]));
    std::vector<std::vector<std::uint8_t>> planes(2 * kInks, std::vector<std::uint8_t>(width + 8));
    unsigned char* outA[2 * kInks];
    unsigned char* outP[2 * kInks];
    const void* inP[2 * kInks];
    for (int i = 0; i < 2 * kInks; ++i) {
      outA[i] = a[i].data();
      outP[i] = planes[i].data();
      inP[i] = planes[i].data();
    }
    int placed = -1, start = 0, length = 0;
    ASSERT_EQ(A_QrhtHVN_Halftone(instance, outA, &placed, in, nullptr, 0, width, 2, 2 * pair), 0);
    ASSERT_EQ(A_QrhtHVN_ConvertColor(convert, outP, &start, &length, in, nullptr, 0, width, 2,
                                     2 * pair),
              0);
    for (int k = 0; k < kInks; ++k) {
      SCOPED_TRACE("channel " + std::to_string(k));
      unsigned char* outB[2 * kInks] = {};
      outB[k] = b[k].data();
      outB[kInks + k] = b[kInks + k].data();
      int placedB = -1;
      ASSERT_EQ(A_QrhtHVN_Halftone(channel[k], outB, &placedB, inP, nullptr, 0, width, 2, 2 * pair),
                0);
      EXPECT_EQ(b[k], a[k]) << pair;
      EXPECT_EQ(b[kInks + k], a[kInks + k]) << pair;
      // One ink plane of each line was filled: the channel's own.
      const HVNIntermediateData* inter = static_cast<HVNInstance*>(channel[k])->ht->inter;
      int filled[2] = {};
      for (int p = 0; p < kInks; ++p) {
        filled[0] += inter->valid[p][0];
        filled[1] += inter->valid[p][1];
      }
      EXPECT_EQ(filled[0], 1);
      EXPECT_EQ(filled[1], 1);
    }
    for (const auto& line : a) {
      for (std::uint8_t v : line) total += v != 0;
    }
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(A_QrhtHVN_DeleteInstance(convert), 0);
  for (void* ch : channel) EXPECT_EQ(A_QrhtHVN_DeleteInstance(ch), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, HalftonePaths,
                         ::testing::Values(PathCase{kDither, 1}, PathCase{kDither, 2},
                                           PathCase{kED, 1}, PathCase{kED, 2},
                                           PathCase{kHybridED, 1}, PathCase{kHybridED, 2}),
                         [](const auto& info) {
                           return "Type" + std::to_string(info.param.type) + "Bits" +
                                  std::to_string(info.param.dotMode);
                         });

}  // namespace

namespace {

using namespace hvn_job;

// A dither with a single area takes any number of switching positions:
// every line, before or past them, dithers with that area's matrix.
// Ink set 1, 1-bit ordered dither, black (K = 255, rate 16 x 255 = 4080)
// on lines 0..15 of 64 pixels: each threshold 16 i of the 16 x 16 matrix is
// met 4 times and only 4080 stays dotless, so K holds 4 x 255 = 1020 dots
// and C, M, Y none, with three positions (1, 2, 3) as with none.
class EngineSwitching : public EngineJob {};

TEST_F(EngineSwitching, OneAreaDitherTakesMorePositionsThanAreas) {
  AddColorSet(host, StandardIndex());
  const int width = 64;
  const _HVN_IMAGE_INFO image = RgbImage(width);
  const _HVN_HALFTONE_INFO ht = Halftone(1, kDither, 1);
  ASSERT_EQ(A_QrhtHVN_CreateInstance(&instance, &image, &ht, nullptr, &cb, 1), 0)
      << HVNGetErrorInfo(nullptr);
  const RgbLine black = Fill(width, 0, 0, 0);
  const int none[2] = {0, 0};
  const int three[4] = {3, 1, 2, 3};
  for (const int* switching : {three, none}) {
    SCOPED_TRACE(switching[0]);
    ASSERT_EQ(A_QrhtHVN_StartPage(instance, switching), 0) << HVNGetErrorInfo(nullptr);
    std::array<int, 4> ones{};
    for (int pair = 0; pair < 8; ++pair) {
      const auto dots = HalftonePair(instance, black, black, 4, width / 8, width, 2 * pair);
      for (int i = 0; i < 8; ++i) ones[i % 4] += Ones(dots[i]);
    }
    EXPECT_EQ(ones, (std::array<int, 4>{0, 0, 0, 1020}));
    ASSERT_EQ(A_QrhtHVN_EndPage(instance), 0);
  }
}

}  // namespace
