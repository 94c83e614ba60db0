// The binarize controller and the every-colour binarizer behind it:
// creation, queries, the error-diffusion mode table, the dot-count report,
// and whole jobs from resources through the dither and SML managers to the
// dot rows, checked against the kernels called directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/HVN8Binarize.h"
#include "engine/HVN8BinarizeMode.h"
#include "engine/HVN8ErrorCode.h"
#include "engine/HVN8Intermediate.h"
#include "engine/HVN8Rand.h"
#include "tests/engine/binarize_fixture.h"

using namespace hvn_test;

namespace {

TEST(BinarizeModeTest, HalftoneTypes) {
  for (int t = -2; t < 9; ++t) {
    EXPECT_EQ(HVNCheckHtType(t), (t == 3 || t == 5 || t == 6) ? 0 : 1) << t;
  }
}

TEST(BinarizeModeTest, ErrorDiffusionTable) {
  // 44 rows and the closing row; every row's modes are 2 below its colour
  // count and 0 after.
  EXPECT_EQ(hybridEdMode[44].inkSet, -1);
  int rows = 0;
  for (const HVNHybridEdModeRow* r = hybridEdMode.data(); r->inkSet != -1; ++r, ++rows) {
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r->mode[i], i < r->colorNum ? 2 : 0) << r->inkSet;
  }
  EXPECT_EQ(rows, 44);
  struct Case {
    int inkSet, type, index, mode;
  };
  const Case cases[] = {
      {11, 6, 0, 0}, {38, 6, 11, 2}, {38, 5, 0, 2},  {16, 6, 9, 2}, {16, 6, 10, 0}, {0, 5, 0, 2},
      {0, 5, 1, 0},  {49, 6, 6, 2},  {49, 6, 7, 0},  {44, 6, 0, 0}, {1, 3, 7, 1},   {11, 3, 0, 1},
      {1, 4, 0, 0},  {1, 6, 12, 0},  {38, 6, 12, 0}, {1, 3, 12, 0}, {1, 6, -1, 0},  {-1, 6, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HVNGetBinarizeMode(c.inkSet, c.type, c.index), c.mode)
        << c.inkSet << " " << c.type << " " << c.index;
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(HVNGetBinarizeMode(11, 6, i), 0);
    EXPECT_EQ(HVNGetBinarizeMode(38, 6, i), 2);
  }
}

class ControllerTest : public BinarizeFixture {
 protected:
  void SetUp() override {
    BinarizeFixture::SetUp();
    ASSERT_TRUE(Colours(1, 2));
    halftone.halftoneType = 3;
    halftone.resolutionH = 720;
    halftone.resolutionV = 720;
  }
  HVNBinarizeControllerObj* Create(int width = 40, int mode = 1, int size = 1) {
    return HVNCreateBinarizeController(&halftone, &option, mode, width, size, clr, mgr);
  }
  _HVN_OPTION_INFO option{};
};

TEST_F(ControllerTest, Creation) {
  struct Case {
    int dotMode, type, mode;
    bool made;
    int code, bits;
  };
  const Case cases[] = {
      {0x22, 3, 1, true, 0, 2},     {0x22, 6, 6, false, 8401, 0}, {0x22, 5, 4, false, 8401, 0},
      {0x22, 5, 1, false, 8402, 0}, {2, 4, 1, false, 0, 0},       {2, 3, 1, true, 0, 2},
      {1, 5, 1, true, 0, 1},        {2, 6, 4, true, 0, 2},        {3, 3, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    HVNSetErrorInfo(0);
    halftone.dotMode = c.dotMode;
    halftone.halftoneType = c.type;
    HVNBinarizeControllerObj* ctrl = Create(40, c.mode);
    EXPECT_EQ(ctrl != nullptr, c.made) << c.dotMode << " " << c.type << " " << c.mode;
    EXPECT_EQ(HVNGetErrorInfo(nullptr), c.code) << c.dotMode << " " << c.type << " " << c.mode;
    if (ctrl != nullptr) {
      EXPECT_EQ(ctrl->kind, 1);
      EXPECT_EQ(HVNGetBnrzBitPerColor(ctrl), c.bits);
    }
  }
  halftone.dotMode = 2;
  halftone.halftoneType = 3;
  EXPECT_EQ(HVNCreateBinarizeController(nullptr, &option, 1, 40, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeController(&halftone, nullptr, 1, 40, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeController(&halftone, &option, 1, 40, 1, nullptr, mgr), nullptr);
  EXPECT_EQ(Create(40, 1, 3), nullptr);  // no kernel for element size 3
  // Pixel widths round up to a multiple of 8.
  const int widths[][2] = {{1, 8}, {8, 8}, {9, 16}, {40, 40}, {41, 48}};
  for (const auto& w : widths) {
    HVNBinarizeControllerObj* ctrl = Create(w[0]);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(HVNGetBnrzPixelSize(ctrl), w[1]) << w[0];
  }
}

TEST_F(ControllerTest, Queries) {
  halftone.dotMode = 2;
  HVNBinarizeControllerObj* ctrl = Create(9);
  ASSERT_NE(ctrl, nullptr);
  using Query = std::int32_t (*)(const HVNBinarizeControllerObj*);
  struct Case {
    const char* name;
    Query query;
    std::int32_t kind1, otherKind;
  };
  const Case cases[] = {
      {"SmlGradNum", HVNGetBnrzSmlGradNum, 256, 0},
      {"ThreshAddition", HVNGetBnrzDthThreshAddition, 8192, 0},
      {"DataBytes", HVNGetBnrzDthDataBytes, 2, 0},
      {"DataType", HVNGetBnrzDthDataType, 1, 0},
      {"UpdatePixel", HVNGetBnrzDthThreshUpdatePixel, 4, 0},
      {"BitPerColor", HVNGetBnrzBitPerColor, 2, 2},
      {"IfUseUBEC", HVNIfUseUBEC, 0, 0},
      {"UBECSmlCalib", HVNIfExecUBECSmlCalib, 0, 0},
      {"UBECTableType", HVNGetBnrzUBECTableType, 1, 0},
      {"UBECEncodeStep", HVNGetBnrzUBECEncodeStep, 1, 0},
      {"UBECBlockSize", HVNGetBnrzUBECBlockSize, 1, 0},
      {"DthOrder", HVNGetBnrzDthOrder, 1, 0},
      {"IfUseDth", HVNIfUseDth, 1, 0},
      {"PixelSize", HVNGetBnrzPixelSize, 16, 16},
      {"HalftoneColorNum", HVNGetBnrzHalftoneColorNum, 4, 4},
  };
  for (const Case& c : cases) {
    ctrl->kind = 1;
    EXPECT_EQ(c.query(ctrl), c.kind1) << c.name;
    ctrl->kind = 2;
    EXPECT_EQ(c.query(ctrl), c.otherKind) << c.name;
    EXPECT_EQ(c.query(nullptr), 0) << c.name;
  }
  EXPECT_EQ(HVNBnrzIfAddBiggerDotRate(ctrl, 7), 0);
  // Output positions of ink set 1: codes 1, 2, 3, 0 in that order; the
  // upper-variant bit is ignored.
  EXPECT_EQ(HVNGetBnrzOutputColorOrder(ctrl, 0), 3);
  EXPECT_EQ(HVNGetBnrzOutputColorOrder(ctrl, 0x102), 1);
  EXPECT_EQ(HVNGetBnrzOutputColorOrder(ctrl, 9), -1);
  EXPECT_EQ(HVNGetBnrzOutputColorOrder(nullptr, 1), -1);
  // Operations that test the kind refuse it.
  EXPECT_EQ(HVNSetBinarizeData(ctrl, &set, clr, mgr), 1);
  EXPECT_EQ(HVNSetBrsBinarize(ctrl, nullptr), 1);
  EXPECT_EQ(HVNSetHtSwitchPos(ctrl, nullptr, 0, mgr), 1);
  std::uint64_t table[36];
  EXPECT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 0);
  EXPECT_EQ(HVNResetBnrzErrorBuffer(nullptr, nullptr), 1);
  EXPECT_EQ(HVNResetBnrzErrorBuffer(ctrl, nullptr), 0);  // result of the reset ignored
}

// Dot-count report: per real output colour the first min(k, 3) counts.
TEST_F(ControllerTest, DotCountReport) {
  struct Case {
    int inkSet, dotMode;
    int rows;
    std::vector<int> shown;  // counts shown per row
  };
  // Ink set 1, dot mode 1: four colours of one kind. Dot mode 2: three
  // kinds. Ink set 11 (0x22): six real colours; halftone colours 0x101 and
  // 0x102 (rows 4, 5) belong to the five-kind cyan and magenta: three each.
  const Case cases[] = {
      {1, 1, 4, {1, 1, 1, 1}}, {1, 2, 4, {3, 3, 3, 3}}, {11, 0x22, 6, {3, 3, 3, 3, 3, 3}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Colours(c.inkSet, c.dotMode));
    HVNBinarizeControllerObj* ctrl = Create();
    ASSERT_NE(ctrl, nullptr);
    for (int i = 0; i < 12; ++i) {
      const DWORD counts[6] = {DWORD(10 * i + 1), DWORD(10 * i + 2), DWORD(10 * i + 3),
                               DWORD(10 * i + 4), DWORD(10 * i + 5), DWORD(10 * i + 6)};
      ASSERT_EQ(HVNAddDotCounter(ctrl->everyColor->countDot, counts, i), 0);
    }
    std::vector<std::uint64_t> table(36, 99);
    ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table.data()), c.rows * 3) << c.inkSet;
    for (int i = 0; i < c.rows; ++i) {
      for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(table[i * 3 + t], t < c.shown[i] ? 10u * i + t + 1 : 0u) << i << " " << t;
      }
    }
    EXPECT_EQ(table[c.rows * 3], 99u);
    // Cleared, also the colours past the report.
    ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table.data()), c.rows * 3);
    for (int i = 0; i < c.rows * 3; ++i) EXPECT_EQ(table[i], 0u);
    std::uint64_t six[6];
    ASSERT_EQ(HVNGetDotCounter(ctrl->everyColor->countDot, six, 11), 0);
    EXPECT_EQ(six[0], 0u);
  }
  // A colour of two dot kinds fails the report and keeps the counters.
  HVNBinarizeControllerObj* ctrl = Create();
  ASSERT_NE(ctrl, nullptr);
  const DWORD one[6] = {1, 0, 0, 0, 0, 0};
  ASSERT_EQ(HVNAddDotCounter(ctrl->everyColor->countDot, one, 0), 0);
  clr->dotNum[1] = 2;
  std::uint64_t table[36] = {};
  EXPECT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 0);
  std::uint64_t six[6];
  ASSERT_EQ(HVNGetDotCounter(ctrl->everyColor->countDot, six, 0), 0);
  EXPECT_EQ(six[0], 1u);
  EXPECT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, nullptr), 0);
}

// Ink set 11 in the split dot mode 0x22: six halftone colours (1 2 3 0
// 0x101 0x102) over four output colours, each colour with a matrix of its
// own. The upper variants 0x101 and 0x102 read their base colour's ink
// plane, threshold matrix and offset (output positions 0 and 1, where the
// halftone index says 4 and 5) with their own half of the five dot kinds.
TEST_F(ControllerTest, SplitColoursUseTheMatricesOfTheirOutputPositions) {
  ASSERT_TRUE(Colours(11, 0x22));
  halftone.dotMode = 0x22;
  for (int m = 0; m < 4; ++m) {
    std::vector<int> t = qr_tools::Bayer16();
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = (t[i] + 1024 * m + 64 * i) % 4096;
    host.resources[200 + m] = qr_tools::ThresholdMatrixResource(16, 16, t);
  }
  set.dth[0] = Dither({{200, 201, 202, 203}});
  qrtools::SmlResourceDesc sml = qrtools::SmlPreset({1, 2}, 5);
  for (auto& c : qrtools::SmlPreset({3, 0}, 3).colors) sml.colors.push_back(c);
  set.sml[0] = Sml(sml);
  ASSERT_NE(set.dth[0], nullptr);
  ASSERT_NE(set.sml[0], nullptr);
  constexpr int kWidth = 40, kStart = 3, kLength = 34, kRowBytes = 12;
  HVNIntermediateData* inter = HVNCreateIntermediateData(4, kWidth, 1, 0, nullptr, -1, mgr);
  HVNRandNum* rand = HVNCreateRandNum(mgr);
  ASSERT_NE(inter, nullptr);
  ASSERT_EQ(HVNSetWritingArea(inter, kStart, kStart + kLength), 0);
  const void* in[8] = {this, this, this, this, this, this, this, this};
  ASSERT_EQ(HVNSetValidInput(inter, in, 2), 0);
  for (int k = 0; k < 4; ++k) {
    std::uint8_t* p = inter->inkPlanes + 2 * k * inter->lineWidth;
    for (int x = 0; x < inter->lineWidth; ++x) p[x] = static_cast<std::uint8_t>(x * 7 + k * 50);
  }
  HVNBinarizeControllerObj* ctrl = Create(kWidth);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_EQ(HVNSetBinarizeData(ctrl, &set, clr, mgr), 0);
  const std::int32_t none[2] = {0, 0};
  ASSERT_EQ(HVNSetHtSwitchPos(ctrl, none, 0, mgr), 0);
  HVNBinarizeDitherObj* direct = HVNCreateBinarizeDither(1, 1, 0x22, mgr);
  ASSERT_NE(direct, nullptr);
  for (int line : {0, 5}) {
    std::array<std::array<BYTE, kRowBytes>, 6> got{}, want{};
    std::array<BYTE*, 6> out{};
    for (int j = 0; j < 6; ++j) out[j] = got[j].data();
    ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 1, line, nullptr), 0) << line;
    for (int j = 0; j < 6; ++j) {
      const int code = HVNGetHalftoneColorCode(clr, j);
      const int output = HVNGetOutputColorOrder(clr, code);
      ASSERT_EQ(output, j % 4) << j;
      // The record the line's kernel call received (built and kept by the
      // run-time SML of the controller).
      HVNESCP2SmlDataEveryColor* rec =
          HVNGetRnrzSmlTable(ctrl->everyColor->runtimeSml, code, 0, 0, 255, 1, nullptr, clr);
      ASSERT_NE(rec, nullptr) << j;
      HVNESCP2SmlDataEveryColor* pair[2] = {rec, rec};
      HVNBnrzCountArray counts{};
      ASSERT_EQ(HVNBinarizeDither(direct, want[j].data(), &counts,
                                  HVNGetInkQuantityBuf(inter, HVNGetLutColorOrder(clr, code), 0),
                                  nullptr, kStart, kLength,
                                  HVNGetESCP2DthDataMgrDthSingleInfo(set.dth[0], 0, output),
                                  HVNGetESCP2DthDataMgrDthOffSingleInfo(set.dth[0], 0, output),
                                  pair, line),
                0);
    }
    EXPECT_EQ(got, want) << line;
    EXPECT_NE(got[4], got[0]) << line;  // the upper kinds print other dots
  }
}

// A whole job of ink set 1 (C M Y K, output positions 0-3, three dot
// kinds) at 720 x 720 dpi: the SML preset (kind k at gradation g: (16 g +
// k) / 3) for intent 0 only, one 16 x 16 Bayer matrix for every colour,
// lines 40 pixels wide (48 in the intermediate data, 12 bytes per dot row)
// with the written area 3..36.
class JobTest : public ControllerTest {
 public:
  static constexpr int kWidth = 40;
  static constexpr int kStart = 3;
  static constexpr int kLength = 34;
  static constexpr int kRowBytes = 12;

  void SetUp() override {
    ControllerTest::SetUp();
    ASSERT_TRUE(Job(qrtools::SmlPreset({1, 2, 3, 0}, 3)));
    inter = HVNCreateIntermediateData(4, kWidth, 1, 0, nullptr, -1, mgr);
    rand = HVNCreateRandNum(mgr);
    ASSERT_NE(inter, nullptr);
    ASSERT_NE(rand, nullptr);
    ASSERT_EQ(HVNSetWritingArea(inter, kStart, kStart + kLength), 0);
    Valid({true, true, true, true});
    // The record the kernels read, worked out from the preset: per
    // gradation the cumulative rates {r0 + r1 + r2, r1 + r2, r2}.
    for (int g = 0; g < 256; ++g) {
      const int r0 = (16 * g) / 3, r1 = (16 * g + 1) / 3, r2 = (16 * g + 2) / 3;
      cumulative[g * 3] = r0 + r1 + r2;
      cumulative[g * 3 + 1] = r1 + r2;
      cumulative[g * 3 + 2] = r2;
    }
    record = HVNESCP2SmlDataEveryColor{256, 3, {10, 20, 30, 0, 0, 0}, cumulative.data()};
  }
  void Valid(const std::array<bool, 4>& inks) {
    const void* in[8];
    for (int l = 0; l < 2; ++l) {
      for (int k = 0; k < 4; ++k) in[l * 4 + k] = inks[k] ? this : nullptr;
    }
    ASSERT_EQ(HVNSetValidInput(inter, in, 2), 0);
  }
  // Ink values of a group of lines: a ramp per colour and line that crosses
  // most levels within the area.
  void Fill(int firstLine) {
    for (int l = 0; l < 2; ++l) {
      for (int k = 0; k < 4; ++k) {
        std::uint8_t* p = inter->inkPlanes + (2 * k + l) * inter->lineWidth;
        for (int x = 0; x < inter->lineWidth; ++x) {
          p[x] = static_cast<std::uint8_t>((x * 7 + k * 50 + (firstLine + l) * 29) & 0xFF);
        }
      }
    }
  }
  HVNBinarizeControllerObj* Start(int type) {
    halftone.halftoneType = type;
    halftone.dotMode = 2;
    HVNBinarizeControllerObj* ctrl = Create(kWidth);
    if (ctrl == nullptr || HVNSetBinarizeData(ctrl, &set, clr, mgr) != 0) return nullptr;
    if (type != 3 && HVNSetHybridEDBinarize(ctrl, &halftone, 1, 1, clr, inter, rand, mgr) != 0) {
      return nullptr;
    }
    const std::int32_t none[2] = {0, 0};
    if (HVNSetHtSwitchPos(ctrl, none, 0, mgr) != 0) return nullptr;
    if (HVNResetBnrzErrorBuffer(ctrl, rand) != 0) return nullptr;
    return ctrl;
  }
  // Rows of a group: [line][colour], pre-filled so that untouched bytes show.
  using Rows = std::array<std::array<std::array<BYTE, kRowBytes>, 4>, 2>;
  static Rows Blank() {
    Rows r;
    for (auto& line : r) {
      for (auto& row : line) row.fill(0xA5);
    }
    return r;
  }
  static std::array<BYTE*, 8> Pointers(Rows& r) {
    std::array<BYTE*, 8> p{};
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 4; ++j) p[i * 4 + j] = r[i][j].data();
    }
    return p;
  }
  const HVNESCP2SmlDataEveryColor* const* Pair() {
    pair[0] = &record;
    pair[1] = &record;
    return pair;
  }
  const HVNESCP2DthSingleInfo* Matrix(int j, int area = 0) {
    return HVNGetESCP2DthDataMgrDthSingleInfo(set.dth[0], area,
                                              HVNGetOutputColorOrderByHalftoneIndex(clr, j));
  }
  const HVNDthOffEntry* Offset(int j, int area = 0) {
    return HVNGetESCP2DthDataMgrDthOffSingleInfo(set.dth[0], area,
                                                 HVNGetOutputColorOrderByHalftoneIndex(clr, j));
  }
  // Binarizes one line through the controller and, for every colour, with
  // the ordered-dither kernel `direct` called on the given plane (-1: the
  // colour's own) and dither area; expects equal rows.
  void SameAsDither(HVNBinarizeControllerObj* ctrl, HVNBinarizeDitherObj* direct, int line,
                    int area, int plane, const HVNESCP2LutMNPHData* lut = nullptr) {
    Rows got = Blank(), want = Blank();
    std::array<BYTE*, 8> out = Pointers(got);
    ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 1, line, lut), 0);
    for (int j = 0; j < 4; ++j) {
      HVNBnrzCountArray counts{};
      const int p = plane >= 0 ? plane : HVNGetLutColorOrder(clr, HVNGetHalftoneColorCode(clr, j));
      ASSERT_EQ(
          HVNBinarizeDither(direct, want[0][j].data(), &counts, HVNGetInkQuantityBuf(inter, p, 0),
                            nullptr, kStart, kLength, Matrix(j, area), Offset(j, area),
                            const_cast<HVNESCP2SmlDataEveryColor* const*>(Pair()), line),
          0);
    }
    EXPECT_EQ(got, want) << "line " << line << " area " << area;
    EXPECT_NE(got, Blank());
  }

  HVNIntermediateData* inter = nullptr;
  HVNRandNum* rand = nullptr;
  std::vector<std::int32_t> cumulative = std::vector<std::int32_t>(256 * 3);
  HVNESCP2SmlDataEveryColor record{};
  HVNESCP2SmlDataEveryColor* pair[2] = {};
};

// Runs `groups` groups of two lines through the controller and the same
// lines through `direct` (line number, line index in the group, halftone
// colour, row, counts), which calls a kernel directly; the rows and, at the
// end, the reported dot counts must agree, and some dots must be placed.
template <class Direct>
void SameAsKernels(JobTest* t, HVNBinarizeControllerObj* ctrl, int groups, Direct direct) {
  std::uint64_t expected[4][3] = {};
  for (int first = 0; first < 2 * groups; first += 2) {
    t->Fill(first);
    JobTest::Rows got = JobTest::Blank(), want = JobTest::Blank();
    std::array<BYTE*, 8> out = JobTest::Pointers(got);
    std::int32_t any = -1;
    ASSERT_EQ(HVNBinarize(ctrl, t->inter, t->rand, out.data(), &any, 2, first, nullptr), 0);
    EXPECT_EQ(any, 1);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 4; ++j) {
        HVNBnrzCountArray counts{};
        direct(first + i, i, j, want[i][j].data(), &counts);
        for (int k = 0; k < 3; ++k) expected[j][k] += counts.count[k + 1];
      }
    }
    EXPECT_EQ(got, want) << first;
  }
  std::uint64_t table[12] = {};
  ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 12);
  std::uint64_t total = 0;
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(table[j * 3 + k], expected[j][k]) << j << " " << k;
      total += table[j * 3 + k];
    }
  }
  EXPECT_GT(total, 0u);
}

TEST_F(JobTest, OrderedDitherMatchesTheKernel) {
  HVNBinarizeControllerObj* ctrl = Start(3);
  ASSERT_NE(ctrl, nullptr);
  HVNBinarizeDitherObj* direct = HVNCreateBinarizeDither(1, 1, 2, mgr);
  ASSERT_NE(direct, nullptr);
  SameAsKernels(this, ctrl, 2, [&](int line, int i, int j, BYTE* row, HVNBnrzCountArray* counts) {
    const int plane = HVNGetLutColorOrder(clr, HVNGetHalftoneColorCode(clr, j));
    // The dither row follows the raster line (nozzle = line).
    ASSERT_EQ(HVNBinarizeDither(direct, row, counts, HVNGetInkQuantityBuf(inter, plane, i), nullptr,
                                kStart, kLength, Matrix(j), Offset(j),
                                const_cast<HVNESCP2SmlDataEveryColor* const*>(Pair()), line),
              0);
  });
}

TEST_F(JobTest, HybridErrorDiffusionMatchesTheKernel) {
  HVNBinarizeControllerObj* ctrl = Start(5);
  ASSERT_NE(ctrl, nullptr);
  // The direct objects: made from the same uncorrected records, with the
  // page start's initial pattern, driven line by line in the same order.
  HVNRandNum* rand2 = HVNCreateRandNum(mgr);
  HVNBinarizeHybridEDObj* ed[4];
  for (int j = 0; j < 4; ++j) {
    const int code = HVNGetHalftoneColorCode(clr, j);
    HVNESCP2SmlDataEveryColor* org = &set.sml[0]->sml->color[HVNGetOutputColorOrder(clr, code)];
    HVNESCP2SmlDataEveryColor* four[4] = {org, org, org, org};
    ed[j] = HVNCreateBinarizeHybridED(1, 720, 720, 1, 1, 2, 5, code, four, inter, rand2, mgr);
    ASSERT_NE(ed[j], nullptr);
    ASSERT_EQ(ed[j]->kernel, ctrl->everyColor->hybridEd[j]->kernel);
    ASSERT_EQ(HVNSetHybridEDErrorBuffInitialValue(ed[j], rand2, 0), 0);
  }
  SameAsKernels(this, ctrl, 3, [&](int line, int i, int j, BYTE* row, HVNBnrzCountArray* counts) {
    const int plane = HVNGetLutColorOrder(clr, HVNGetHalftoneColorCode(clr, j));
    ASSERT_EQ(HVNSwitchHybridEDErrorBuff(ed[j], 1), 0);
    std::int32_t* err = HVNGetHybridEDErrorBuffer(ed[j], rand2, line, 0);
    ASSERT_NE(err, nullptr);
    ASSERT_EQ(HVNBinarizeHybridED(ed[j], row, counts, HVNGetInkQuantityBuf(inter, plane, i),
                                  nullptr, err, kStart, kLength, Matrix(j), Offset(j),
                                  const_cast<HVNESCP2SmlDataEveryColor* const*>(Pair()), line),
              0);
    ASSERT_EQ(HVNSetHybridEDVPostion(ed[j], line), 0);
  });
}

// Switching positions choose the matrix of a line: positions {1} put line 0
// in area 0 and line 1 on in area 1; a reset to {0} moves line 0 to area 1.
TEST_F(JobTest, SwitchingPositionsPickTheArea) {
  std::vector<int> inverse = qr_tools::Bayer16();
  for (int& t : inverse) t = 4080 - t;
  host.resources[201] = qr_tools::ThresholdMatrixResource(16, 16, inverse);
  set.dth[0] = Dither({{200, 200, 200, 200}, {201, 201, 201, 201}});
  ASSERT_NE(set.dth[0], nullptr);
  HVNBinarizeControllerObj* ctrl = Start(3);
  ASSERT_NE(ctrl, nullptr);
  HVNBinarizeDitherObj* direct = HVNCreateBinarizeDither(1, 1, 2, mgr);
  Fill(0);
  const std::int32_t one[2] = {1, 1};
  ASSERT_EQ(HVNSetHtSwitchPos(ctrl, one, 0, mgr), 0);
  SameAsDither(ctrl, direct, 0, 0, -1);
  SameAsDither(ctrl, direct, 1, 1, -1);
  const std::int32_t zero[2] = {1, 0};
  ASSERT_EQ(HVNSetHtSwitchPos(ctrl, zero, 1, mgr), 0);
  SameAsDither(ctrl, direct, 0, 1, -1);
  // Two positions do not fit two areas.
  HVNSetErrorInfo(0);
  const std::int32_t two[3] = {2, 0, 1};
  EXPECT_EQ(HVNSetHtSwitchPos(ctrl, two, 0, mgr), 1);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 8301);
}

// Monochrome photo (conversion mode 4): every colour reads ink plane 0,
// through its own record merged through the LUT (here the identity: level i
// at gradation i), with the monochrome-photo kernel.
TEST_F(JobTest, MonochromePhotoReadsPlaneZero) {
  halftone.docType = 7;
  set.sml[0] = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3), 1);
  ASSERT_NE(set.sml[0], nullptr);
  halftone.dotMode = 2;
  HVNBinarizeControllerObj* ctrl = Create(kWidth, 4);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_EQ(HVNSetBinarizeData(ctrl, &set, clr, mgr), 0);
  const int colours = HVNGetLutColorNum(clr);
  std::vector<DWORD> values(256 * colours);
  for (int i = 0; i < 256; ++i) {
    for (int f = 0; f < colours; ++f) values[i * colours + f] = static_cast<DWORD>(i) << 8;
  }
  const HVNESCP2LutMNPHData lut{values.data(), 256};
  Fill(0);
  // Only plane 0 holds ink.
  std::fill(inter->inkPlanes + 2 * inter->lineWidth, inter->inkPlanes + 8 * inter->lineWidth, 0);
  HVNBinarizeDitherObj* direct = HVNCreateBinarizeDither(4, 1, 2, mgr);
  ASSERT_NE(direct, nullptr);
  SameAsDither(ctrl, direct, 0, 0, 0, &lut);
  // The records are built once: the next line reuses them, the LUT data
  // is not needed again. A fresh controller cannot build them without it.
  Rows rows = Blank();
  std::array<BYTE*, 8> out = Pointers(rows);
  EXPECT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 1, 1, nullptr), 0);
  HVNBinarizeControllerObj* fresh = Create(kWidth, 4);
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(HVNSetBinarizeData(fresh, &set, clr, mgr), 0);
  EXPECT_EQ(HVNBinarize(fresh, inter, rand, out.data(), nullptr, 1, 1, nullptr), 1);
}

// A colour whose ink row is missing gets its written area cleared (the
// pixels before the area in the first byte stay) and no counts; a null row
// is skipped; for both binarizers.
TEST_F(JobTest, MissingInkAndNullRows) {
  for (int type : {3, 5}) {
    HVNBinarizeControllerObj* ctrl = Start(type);
    ASSERT_NE(ctrl, nullptr) << type;
    Fill(0);
    Valid({true, true, true, true});
    Rows rows = Blank();
    std::array<BYTE*, 8> out = Pointers(rows);
    ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 2, 0, nullptr), 0);
    std::uint64_t table[12];
    ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 12);
    // Magenta (halftone 1) loses its plane; cyan's rows are null.
    Valid({true, false, true, true});
    const Rows before = rows;
    out[0] = nullptr;
    out[4] = nullptr;
    std::int32_t any = -1;
    ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), &any, 2, 2, nullptr), 0) << type;
    EXPECT_EQ(any, 1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(rows[i][0], before[i][0]) << type;
      // Pixels 3..36 at 2 bits: byte 0 keeps pixels 0-2 (bits 7-2), bytes
      // 1-9 become 0 (pixel 36 is the first of byte 9, whose other pixels
      // are cleared as a kernel clears them), bytes 10-11 stay.
      std::array<BYTE, kRowBytes> cleared = before[i][1];
      cleared[0] = static_cast<BYTE>(before[i][1][0] & 0xFC);
      for (int b = 1; b <= 9; ++b) cleared[b] = 0;
      EXPECT_EQ(rows[i][1], cleared) << type << " " << i;
    }
    ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 12);
    EXPECT_EQ(table[0] + table[1] + table[2], 0u);  // cyan skipped
    EXPECT_EQ(table[3] + table[4] + table[5], 0u);  // magenta without ink
    EXPECT_GT(table[6] + table[7] + table[8], 0u);
    Valid({true, true, true, true});
  }
}

// The any-dot flag: 0 for a group whose rows receive no dot (ink 0 has no
// rate in the preset), 1 for a single dot in the last colour of the second
// line (black at 255: level 1 rate 3 x 1360 = 4080 fires wherever the
// threshold lies below it, everywhere but the matrix's one cell of 4080).
TEST_F(JobTest, AnyDotFlag) {
  HVNBinarizeControllerObj* ctrl = Start(3);
  ASSERT_NE(ctrl, nullptr);
  std::fill(inter->inkPlanes, inter->inkPlanes + 8 * inter->lineWidth, 0);
  Rows rows = Blank();
  std::array<BYTE*, 8> out = Pointers(rows);
  std::int32_t any = -1;
  ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), &any, 2, 0, nullptr), 0);
  EXPECT_EQ(any, 0);
  // Black is halftone colour 3 on LUT plane 3; one pixel of line 1 at 255.
  const int plane = HVNGetLutColorOrder(clr, HVNGetHalftoneColorCode(clr, 3));
  HVNGetInkQuantityBuf(inter, plane, 1)[kStart] = 255;
  ASSERT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), &any, 2, 0, nullptr), 0);
  std::uint64_t table[12];
  ASSERT_EQ(HVNGetBnrzCtrlDotCounter(ctrl, table), 12);
  const std::uint64_t dots = table[9] + table[10] + table[11];
  EXPECT_EQ(dots, 1u);
  EXPECT_EQ(any, 1);
}

TEST_F(JobTest, RefusedCalls) {
  HVNBinarizeControllerObj* ctrl = Start(3);
  ASSERT_NE(ctrl, nullptr);
  Fill(0);
  Rows rows = Blank();
  const Rows blank = rows;
  std::array<BYTE*, 8> out = Pointers(rows);
  // Line count 3 fails at once without touching any row.
  EXPECT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 3, 0, nullptr), 1);
  EXPECT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(HVNBinarize(ctrl, nullptr, rand, out.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HVNBinarize(ctrl, inter, nullptr, out.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HVNBinarize(ctrl, inter, rand, nullptr, nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HVNBinarize(nullptr, inter, rand, out.data(), nullptr, 1, 0, nullptr), 1);
  // A line before the page (negative) is outside the data shift.
  std::int32_t any = 7;
  EXPECT_EQ(HVNBinarize(ctrl, inter, rand, out.data(), &any, 1, -1, nullptr), 1);
  EXPECT_EQ(any, 7);  // not stored on failure
  EXPECT_EQ(rows, blank);
  // Switching modes other than 0 and 1 are refused; mode 1 needs the same count.
  const std::int32_t two[3] = {2, 1, 2};
  EXPECT_EQ(HVNSetHtSwitchPos(ctrl, two, 2, mgr), 1);
  EXPECT_EQ(HVNSetHtSwitchPos(ctrl, two, 1, mgr), 1);
  // Only a BRS record without a function is taken.
  int dummy = 0;
  const _HVN_BRS_FUNC brs{&dummy, nullptr};
  EXPECT_EQ(HVNSetBrsBinarize(ctrl, &brs), 1);
  EXPECT_EQ(HVNSetBrsBinarize(ctrl, nullptr), 0);
  // Ordered dither has no error-diffusion colour to make.
  EXPECT_EQ(HVNSetHybridEDBinarize(ctrl, &halftone, 1, 1, clr, inter, rand, mgr), 1);
}

TEST_F(JobTest, DataBinding) {
  halftone.dotMode = 2;
  HVNBinarizeControllerObj* ctrl = Create(kWidth);
  ASSERT_NE(ctrl, nullptr);
  const HVNRuntimeSmlObj* rt = ctrl->everyColor->runtimeSml;
  // Intent 1 and the second SML data stand in from intent 0's first.
  ASSERT_EQ(HVNSetBinarizeData(ctrl, &set, clr, mgr), 0);
  for (int b = 0; b < 2; ++b) {
    for (int s = 0; s < 2; ++s) EXPECT_EQ(rt->mgr[b][s], set.sml[0]) << b << s;
  }
  EXPECT_EQ(ctrl->everyColor->runtimeDither->mgr, set.dth[0]);
  // A second SML data whose weights differ (cyan's small dot 11 instead of
  // 10) disagrees: refused.
  qrtools::SmlResourceDesc heavier = qrtools::SmlPreset({1, 2, 3, 0}, 3);
  heavier.colors[0].storedWeights[0] = 110;
  HVNESCP2SmlDataMgr* one = Sml(heavier);
  ASSERT_NE(one, nullptr);
  HVNESCP2Data other = set;
  other.sml2[0] = one;
  EXPECT_EQ(HVNSetBinarizeData(ctrl, &other, clr, mgr), 1);
  other = set;
  other.sml2[1] = one;
  EXPECT_EQ(HVNSetBinarizeData(ctrl, &other, clr, mgr), 1);
  // Intent 1 with data of its own is bound to both of its selectors.
  HVNESCP2SmlDataMgr* second = Sml(qrtools::SmlPreset({1, 2, 3, 0}, 3));
  ASSERT_NE(second, nullptr);
  other = set;
  other.sml[1] = second;
  ASSERT_EQ(HVNSetBinarizeData(ctrl, &other, clr, mgr), 0);
  EXPECT_EQ(rt->mgr[1][0], second);
  EXPECT_EQ(rt->mgr[1][1], second);
  EXPECT_EQ(rt->mgr[0][1], set.sml[0]);
  // No dither data, no SML data, no set: refused.
  other = set;
  other.dth[0] = nullptr;
  EXPECT_EQ(HVNSetBinarizeData(ctrl, &other, clr, mgr), 1);
  other = set;
  other.sml[0] = nullptr;
  EXPECT_EQ(HVNSetBinarizeData(ctrl, &other, clr, mgr), 1);
  EXPECT_EQ(HVNSetBinarizeData(ctrl, nullptr, clr, mgr), 1);
  // The data set's getters.
  EXPECT_EQ(HVNGetSmlDataMgr(&set, 0, 2), nullptr);
  EXPECT_EQ(HVNGetSmlDataMgr(&set, 2, 0), nullptr);
  EXPECT_EQ(HVNGetDthDataMgr(&set, -1), nullptr);
  EXPECT_EQ(HVNCheckCoordinationSml(&set, 0), 0);
  EXPECT_EQ(HVNCheckCoordinationSml(&set, 2), 1);
  EXPECT_EQ(HVNCheckCoordinationSml(nullptr, 0), 1);
}

// Error diffusion reads 8-bit ink only: 16-bit planes fail the call.
TEST_F(JobTest, ErrorDiffusionRefusesSixteenBitInk) {
  HVNIntermediateData* wide = HVNCreateIntermediateData(4, kWidth, 2, 0, nullptr, -1, mgr);
  ASSERT_NE(wide, nullptr);
  const void* in[8] = {this, this, this, this, this, this, this, this};
  ASSERT_EQ(HVNSetValidInput(wide, in, 2), 0);
  ASSERT_EQ(HVNSetWritingArea(wide, kStart, kStart + kLength), 0);
  halftone.halftoneType = 5;
  halftone.dotMode = 2;
  HVNBinarizeControllerObj* ctrl = Create(kWidth, 1, 2);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_EQ(HVNSetBinarizeData(ctrl, &set, clr, mgr), 0);
  ASSERT_EQ(HVNSetHybridEDBinarize(ctrl, &halftone, 1, 2, clr, wide, rand, mgr), 0);
  Rows rows = Blank();
  std::array<BYTE*, 8> out = Pointers(rows);
  EXPECT_EQ(HVNBinarize(ctrl, wide, rand, out.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(rows, Blank());
}

// Halftone type 6 with an ink set that has no row in the error-diffusion
// table: no colour gets a binarize mode, no object is made, and binarizing
// fails at the first colour.
TEST_F(JobTest, ErrorDiffusionWithoutTableRow) {
  HVNBinarizeEveryColorObj* ec = HVNCreateBinarizeEveryColor(6, 21, 720, 720, 2, 1, 1, clr, mgr);
  ASSERT_NE(ec, nullptr);
  for (int j = 0; j < 12; ++j) EXPECT_EQ(ec->binarizeMode[j], 0);
  ASSERT_EQ(HVNSetBinarizeEveryColorData(ec, &set, clr, mgr), 0);
  EXPECT_EQ(HVNCreateBinarizeEveryColorHybridED(ec, 21, 720, 720, 1, 1, 2, 6, inter, rand, mgr), 1);
  Fill(0);
  Rows rows = Blank();
  std::array<BYTE*, 8> out = Pointers(rows);
  EXPECT_EQ(HVNBinarizeEveryColor(ec, inter, rand, out.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HVNResetErrorBufferBinarizeEveryColor(ec, rand), 0);  // no mode-2 colour
  EXPECT_EQ(HVNCreateBinarizeEveryColor(4, 1, 720, 720, 2, 1, 1, clr, mgr), nullptr);
  EXPECT_EQ(HVNCreateBinarizeEveryColor(3, 1, 720, 720, 2, 1, 1, nullptr, mgr), nullptr);
}

}  // namespace
