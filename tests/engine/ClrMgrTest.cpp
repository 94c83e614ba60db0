#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/HVN8ClrMgr.h"
#include "tests/engine/HostAlloc.h"

using namespace hvn_test;

namespace {

using Codes = std::vector<std::int32_t>;

struct ClrCase {
  const char* name;
  std::int32_t inkSet;
  std::int32_t dotMode;
  std::int32_t blackInk;
  bool builds;
  Codes output;
  Codes dots;
  Codes lut;
  Codes dthOff;
  Codes real;
  Codes halftone;
};

Codes Read(const HVNClrMgr* c, std::int32_t n, std::int32_t (*get)(const HVNClrMgr*, std::int32_t)) {
  Codes v;
  for (std::int32_t i = 0; i < n; ++i) v.push_back(get(c, i));
  return v;
}

class ClrMgrTest : public EngineMemFixture<::testing::TestWithParam<ClrCase>> {};

TEST_P(ClrMgrTest, BuildsListsOfInkSet) {
  const ClrCase& k = GetParam();
  HVNClrMgr* c = HVNCreateClrMgr(k.inkSet, k.dotMode, k.blackInk, mgr);
  if (!k.builds) {
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(HVNGetAllMemSize(mgr), 12u);  // nothing left behind
    return;
  }
  ASSERT_NE(c, nullptr);
  const auto n = static_cast<std::int32_t>(k.output.size());
  EXPECT_EQ(HVNGetOutputColorNum(c), n);
  EXPECT_EQ(Read(c, n, HVNGetOutputColorCode), k.output);
  EXPECT_EQ(Read(c, n, HVNGetOutputDotNum), k.dots);
  EXPECT_EQ(Read(c, n, HVNGetOutputDthOffOrder), k.dthOff);
  EXPECT_EQ(HVNGetLutColorNum(c), static_cast<std::int32_t>(k.lut.size()));
  EXPECT_EQ(Read(c, HVNGetLutColorNum(c), HVNGetLutColorCode), k.lut);
  EXPECT_EQ(HVNGetRealOutputColorNum(c), static_cast<std::int32_t>(k.real.size()));
  EXPECT_EQ(Read(c, HVNGetRealOutputColorNum(c), HVNGetRealOutputColorCode), k.real);
  EXPECT_EQ(HVNGetHalftoneColorNum(c), static_cast<std::int32_t>(k.halftone.size()));
  EXPECT_EQ(Read(c, HVNGetHalftoneColorNum(c), HVNGetHalftoneColorCode), k.halftone);
  // Outside the lists.
  EXPECT_EQ(HVNGetOutputColorCode(c, n), -1);
  EXPECT_EQ(HVNGetOutputColorCode(c, -1), -1);
  EXPECT_EQ(HVNGetOutputDotNum(c, n), 0);
  EXPECT_EQ(HVNGetOutputDthOffOrder(c, n), -1);
  EXPECT_EQ(HVNGetLutColorCode(c, HVNGetLutColorNum(c)), -1);
  EXPECT_EQ(HVNGetRealOutputColorCode(c, HVNGetRealOutputColorNum(c)), -1);
  EXPECT_EQ(HVNGetHalftoneColorCode(c, HVNGetHalftoneColorNum(c)), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c, HVNGetHalftoneColorNum(c)), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c, -1), -1);
  EXPECT_EQ(HVNDeleteClrMgr(c, mgr), 0);
}

const ClrCase kCases[] = {
    {"InkSet3DotMode2", 3, 2, 9, true, {1, 2, 3, 0, 4, 5}, {3, 3, 3, 3, 3, 3},
     {1, 4, 2, 5, 3, 0}, {1, 2, 3, 0, 4, 5}, {1, 2, 3, 9, 4, 5}, {1, 2, 3, 0, 4, 5}},
    {"InkSet11DotMode1Fails", 11, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet11Special", 11, 0x22, 0, true, {1, 2, 3, 0}, {5, 5, 3, 3}, {1, 2, 3, 0},
     {1, 2, 3, 0}, {1, 2, 3, 0, 4, 5}, {1, 2, 3, 0, 0x101, 0x102}},
    {"InkSet1BlackCode9", 1, 1, 9, true, {1, 2, 3, 0}, {1, 1, 1, 1}, {1, 2, 3, 0},
     {1, 2, 3, 0}, {1, 2, 3, 9}, {1, 2, 3, 0}},
    {"InkSet0Monochrome", 0, 2, 7, true, {0}, {3}, {0}, {0}, {7}, {0}},
    {"InkSet2ThreeColours", 2, 1, 9, true, {1, 2, 3}, {1, 1, 1}, {1, 2, 3}, {0, 1, 2},
     {1, 2, 3}, {1, 2, 3}},
    {"InkSet26OutputOutsideLut", 26, 2, 0, true, {1, 2, 3, 0, 18}, {3, 3, 3, 3, 3},
     {1, 2, 3, 0}, {1, 2, 3, 0, 4}, {1, 2, 3, 0, 18}, {1, 2, 3, 0, 18}},
    {"InkSet44Special", 44, 0x22, 5, true, {1, 2, 3, 0, 8, 7}, {5, 5, 3, 3, 3, 3},
     {1, 8, 2, 7, 3, 0}, {1, 2, 3, 0, 4, 5}, {1, 2, 3, 5, 4, 5, 8, 7},
     {1, 2, 3, 0, 0x101, 0x102, 8, 7}},
    {"InkSet3SpecialModeWithoutRow", 3, 0x22, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet21", 21, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet22", 22, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet23", 23, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet32", 32, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSet50", 50, 1, 0, false, {}, {}, {}, {}, {}, {}},
    {"InkSetMinus1", -1, 1, 0, false, {}, {}, {}, {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(InkSets, ClrMgrTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClrMgrQueries, PositionsByCode) {
  ResetHost();
  HVNMemMgr* mgr = HVNCreateMemMgr(HostCalloc, HostFree);
  HVNClrMgr* c3 = HVNCreateClrMgr(3, 2, 9, mgr);
  HVNClrMgr* c11 = HVNCreateClrMgr(11, 0x22, 9, mgr);
  ASSERT_NE(c3, nullptr);
  ASSERT_NE(c11, nullptr);

  EXPECT_EQ(HVNGetLutColorOrder(c3, 4), 1);
  EXPECT_EQ(HVNGetLutColorOrder(c3, 0x105), 3);
  EXPECT_EQ(HVNGetLutColorOrder(c3, 7), -1);
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 0x101), 0);
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 5), 5);
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 6), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 0), 3);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 1), 0);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 5), 5);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 6), -1);
  EXPECT_EQ(HVNGetRealOutputColorOrder(c3, 9), 3);
  EXPECT_EQ(HVNGetRealOutputColorOrder(c3, 0), -1);

  // Split colours: the upper variants map to their base colour's output position.
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 0x101), 4);
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 1), 0);
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 0x103), -1);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 0x102), 1);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 2), 0);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 0x103), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c11, 4), 0);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c11, 5), 1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c11, 3), 3);
  EXPECT_EQ(HVNGetRealOutputColorOrder(c11, 5), 5);

  // A missing manager answers 0 for counts and -1 for positions and codes.
  EXPECT_EQ(HVNGetOutputColorNum(nullptr), 0);
  EXPECT_EQ(HVNGetLutColorNum(nullptr), 0);
  EXPECT_EQ(HVNGetRealOutputColorNum(nullptr), 0);
  EXPECT_EQ(HVNGetHalftoneColorNum(nullptr), 0);
  EXPECT_EQ(HVNGetOutputColorCode(nullptr, 0), -1);
  EXPECT_EQ(HVNGetOutputColorOrder(nullptr, 1), -1);
  EXPECT_EQ(HVNGetOutputDotNum(nullptr, 0), 0);
  EXPECT_EQ(HVNGetLutColorOrder(nullptr, 1), -1);
  EXPECT_EQ(HVNGetHalftoneColorCode(nullptr, 0), -1);
  EXPECT_EQ(HVNIsV6UpperColor(nullptr, 1), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(nullptr, 0), -1);
  EXPECT_EQ(HVNDeleteClrMgr(nullptr, mgr), 3301);
  EXPECT_EQ(HVNDeleteMemMgr(mgr), 0);
  EXPECT_EQ(HostState().live, 0);
}

TEST(ClrMgrTables, RowGetters) {
  ASSERT_NE(HVNGetBaseOutputTable(25), nullptr);
  EXPECT_EQ(HVNGetBaseOutputTable(25)->count, 7);
  EXPECT_EQ(HVNGetLutTable(25)->count, 5);
  EXPECT_EQ(HVNGetLutTable(38)->count, 12);
  EXPECT_EQ(HVNGetLutTable(38)->codes[11], 13);
  EXPECT_EQ(HVNGetBaseOutputTable(49)->codes[6], 22);
  EXPECT_EQ(HVNGetSpecialOutputTable(3), nullptr);
  EXPECT_EQ(HVNGetSpecialHalftoneTable(44)->codes[5], 0x102);
  EXPECT_EQ(HVNGetSpecialDotTable(11, 2), nullptr);
  EXPECT_EQ(HVNGetSpecialDotTable(44, 0x22)->count, 6);
  EXPECT_EQ(HVNGetBaseOutputTable(-1), nullptr);
  EXPECT_EQ(HVNGetLutTable(32), nullptr);
}

}  // namespace
