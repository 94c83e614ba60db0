/*
 * Checks the colour manager built from an ink set, a dot mode and a black ink code: each case
 * creates one through HVNCreateClrMgr with the fixture's memory manager, reads every list back
 * through its index getters and compares it with the expected codes, or expects creation to fail
 * and free what it took. Further tests look colours up by code, read single rows through the table
 * getters, and check every ink-set row and special row slot by slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/HVN8ClrMgr.h"
#include "tests/engine/HostAlloc.h"

using namespace hvn_test;

namespace {

using Codes = std::vector<std::int32_t>;

// One parameter set: builds false means creation must return null and the code lists stay empty;
// otherwise each list is the manager's expected answer in index order.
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

// Reads n entries through get; n comes from the expected list, so a wrong count is caught by the
// separate count checks instead.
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
  // The output list's length also sizes the dot-count and dither-off reads, which run parallel to
  // it.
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
  // Past the end the dot count reads 0, unlike the code and order getters, which give -1.
  EXPECT_EQ(HVNGetOutputDotNum(c, n), 0);
  EXPECT_EQ(HVNGetOutputDthOffOrder(c, n), -1);
  EXPECT_EQ(HVNGetLutColorCode(c, HVNGetLutColorNum(c)), -1);
  EXPECT_EQ(HVNGetRealOutputColorCode(c, HVNGetRealOutputColorNum(c)), -1);
  EXPECT_EQ(HVNGetHalftoneColorCode(c, HVNGetHalftoneColorNum(c)), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c, HVNGetHalftoneColorNum(c)), -1);
  EXPECT_EQ(HVNGetOutputColorOrderByHalftoneIndex(c, -1), -1);
  // A successful delete returns 0; a null manager gives 3301, as PositionsByCode checks.
  EXPECT_EQ(HVNDeleteClrMgr(c, mgr), 0);
}

// The real list puts the black ink code where the output list has 0: ink set 3 with black 9 gives
// {1, 2, 3, 9, 4, 5}, ink set 0 with black 7 gives {7}, and ink set 2 has no 0, so 9 never
// appears. With dot mode 0x22, ink sets 11 and 44 take their special rows, so halftone lists carry
// 0x101 and 0x102 and dot counts start 5, 5; ink set 3 has no special row and fails in that mode.
// Ink set 26 keeps code 18 although its LUT stops at four codes.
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

// The case name becomes the test name, so each must be a unique, valid test identifier.
INSTANTIATE_TEST_SUITE_P(InkSets, ClrMgrTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds its own memory manager and holds two colour managers at once: ink set 3 in dot mode 2 and
// ink set 11 in the special dot mode 0x22.
TEST(ClrMgrQueries, PositionsByCode) {
  ResetHost();
  HVNMemMgr* mgr = HVNCreateMemMgr(HostCalloc, HostFree);
  HVNClrMgr* c3 = HVNCreateClrMgr(3, 2, 9, mgr);
  HVNClrMgr* c11 = HVNCreateClrMgr(11, 0x22, 9, mgr);
  ASSERT_NE(c3, nullptr);
  ASSERT_NE(c11, nullptr);

  // The LUT list is {1, 4, 2, 5, 3, 0}: code 4 sits at 1, 0x105 is found where 5 sits, at 3, and 7
  // is absent, so -1.
  EXPECT_EQ(HVNGetLutColorOrder(c3, 4), 1);
  EXPECT_EQ(HVNGetLutColorOrder(c3, 0x105), 3);
  EXPECT_EQ(HVNGetLutColorOrder(c3, 7), -1);
  // In the output list {1, 2, 3, 0, 4, 5}, 0x101 resolves to the position of 1, which is 0.
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 0x101), 0);
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 5), 5);
  EXPECT_EQ(HVNGetOutputColorOrder(c3, 6), -1);
  // This lookup inverts the dither-off list {1, 2, 3, 0, 4, 5}: value 0 is held at position 3 and
  // value 1 at position 0.
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 0), 3);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 1), 0);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 5), 5);
  EXPECT_EQ(HVNGetOutputColorOrderByDthOff(c3, 6), -1);
  // The real list holds 9 in place of 0, so 9 is found at 3 and 0 is not found.
  EXPECT_EQ(HVNGetRealOutputColorOrder(c3, 9), 3);
  EXPECT_EQ(HVNGetRealOutputColorOrder(c3, 0), -1);

  // Split colours: the upper variants map to their base colour's output position.
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 0x101), 4);
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 1), 0);
  EXPECT_EQ(HVNGetHalftoneColorOrder(c11, 0x103), -1);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 0x102), 1);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 2), 0);
  EXPECT_EQ(HVNIsV6UpperColor(c11, 0x103), -1);
  // Halftone index 4 holds 0x101, whose base 1 is output position 0; index 5 holds 0x102, position
  // 1; index 3 holds 0, position 3.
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

// Ink set 25 has seven output codes but five LUT codes; special getters return null for ink set 3
// and for ink set 11 in dot mode 2, and ink set 32 falls in a gap.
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

// Every row of the ink-set tables, transcribed from the ink-set table of the
// colour manager's documentation: the output order, the LUT order, their
// counts, and 0 in the unused slots. A sample of rows lets a typo in any other
// row pass.
TEST(ClrMgrTables, EveryInkSetRow) {
  struct Row {
    std::int32_t inkSet;
    Codes output;
    Codes lut;
  };
  const Row rows[] = {
      {0, {0}, {0}},
      {1, {1, 2, 3, 0}, {1, 2, 3, 0}},
      {2, {1, 2, 3}, {1, 2, 3}},
      {3, {1, 2, 3, 0, 4, 5}, {1, 4, 2, 5, 3, 0}},
      {4, {1, 2, 3, 0, 4, 5, 6}, {1, 4, 2, 5, 3, 0, 6}},
      {5, {1, 2, 3, 0}, {1, 2, 3, 0}},
      {6, {1, 2, 3, 0, 4, 5, 7}, {1, 4, 2, 5, 3, 0, 7}},
      {7, {1, 2, 3, 0, 8, 9, 10}, {1, 8, 2, 9, 3, 0, 10}},
      {8, {1, 2, 3, 0, 8, 9}, {1, 8, 2, 9, 3, 0}},
      {9, {1, 2, 3, 0, 4, 5, 7, 11}, {1, 4, 2, 5, 3, 0, 7, 11}},
      {10, {1, 2, 3, 12, 8, 9, 10, 13}, {1, 8, 2, 9, 3, 12, 10, 13}},
      {11, {1, 2, 3, 0}, {1, 2, 3, 0}},
      {12, {1, 2, 3, 0, 8, 14, 10}, {1, 8, 2, 14, 3, 0, 10}},
      {13, {1, 2, 3, 0, 8, 14}, {1, 8, 2, 14, 3, 0}},
      {14, {1, 2, 3, 12, 8, 14, 10, 13}, {1, 8, 2, 14, 3, 12, 10, 13}},
      {15, {1, 2, 3, 0, 4, 5, 14, 15}, {1, 4, 2, 5, 3, 0, 14, 15}},
      {16, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}, {1, 4, 2, 5, 3, 0, 7, 11, 14, 15}},
      {17, {1, 2, 3, 0, 15, 14, 10}, {1, 15, 2, 14, 3, 0, 10}},
      {18, {1, 2, 3, 12, 13}, {1, 2, 3, 12, 13}},
      {19, {1, 2, 3, 12, 15, 14, 10, 13}, {1, 15, 2, 14, 3, 12, 10, 13}},
      {20, {1, 2, 3, 0, 4, 5, 14, 15, 16}, {1, 4, 2, 5, 3, 0, 14, 15, 16}},
      {24, {1, 2, 3, 0, 17}, {1, 2, 3, 0, 17}},
      {25, {1, 2, 3, 0, 4, 5, 17}, {1, 2, 3, 0, 17}},
      {26, {1, 2, 3, 0, 18}, {1, 2, 3, 0}},
      {27, {1, 2, 3, 0, 8, 14, 9, 10}, {1, 8, 2, 14, 3, 0, 9, 10}},
      {28, {1, 2, 3, 12, 4, 5, 13}, {1, 2, 3, 12, 13}},
      {29, {1, 2, 3, 0, 4, 5, 14, 7}, {1, 4, 2, 5, 3, 0, 14, 7}},
      {30, {1, 2, 3, 0, 4, 5, 14, 7, 19}, {1, 4, 2, 5, 3, 0, 14, 7, 19}},
      {31, {1, 2, 3, 0, 4, 5, 14, 7, 16, 19}, {1, 4, 2, 5, 3, 0, 14, 7, 16, 19}},
      {33, {1, 2, 3, 0, 15, 14, 10, 16}, {1, 15, 2, 14, 3, 0, 10, 16}},
      {34, {1, 2, 3, 0, 16}, {1, 2, 3, 0, 16}},
      {35, {1, 2, 3, 0, 16, 10}, {1, 2, 3, 0, 16, 10}},
      {36, {1, 2, 3, 0, 16, 20, 10}, {1, 2, 3, 0, 16, 20, 10}},
      {37, {1, 2, 3, 12, 4, 5, 7, 13}, {1, 4, 2, 5, 3, 12, 7, 13}},
      {38, {1, 2, 3, 12, 4, 5, 7, 11, 14, 15, 9, 13}, {1, 4, 2, 5, 3, 12, 7, 11, 14, 15, 9, 13}},
      {39, {1, 2, 3, 0, 4, 5, 7, 16}, {1, 4, 2, 5, 3, 0, 7, 16}},
      {40, {1, 2, 3, 12, 4, 5, 7, 11, 13}, {1, 4, 2, 5, 3, 12, 7, 11, 13}},
      {41, {1, 2, 3, 12, 4, 5, 14, 15, 9, 13}, {1, 4, 2, 5, 3, 12, 14, 15, 9, 13}},
      {42, {1, 2, 3, 12, 4, 5, 7, 21, 11, 13}, {1, 4, 2, 5, 3, 12, 7, 21, 11, 13}},
      {43, {1, 2, 3, 0, 8, 7}, {1, 8, 2, 7, 3, 0}},
      {44, {1, 2, 3, 0, 8, 7}, {1, 8, 2, 7, 3, 0}},
      {45, {1, 2, 3, 0, 8, 14, 9, 7}, {1, 8, 2, 14, 3, 0, 9, 7}},
      {46, {1, 2, 3, 0, 14, 15}, {1, 14, 2, 15, 3, 0}},
      {47, {1, 2, 3, 0, 8, 15, 16}, {1, 8, 2, 15, 3, 0, 16}},
      {48, {1, 2, 3, 0, 4, 5, 7, 14, 8, 16}, {1, 4, 2, 5, 3, 0, 7, 14, 8, 16}},
      {49, {1, 2, 3, 0, 4, 5, 22}, {1, 4, 2, 5, 3, 0, 22}},
  };
  std::vector<std::int32_t> seen;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.inkSet);
    seen.push_back(r.inkSet);
    const auto* out = HVNGetBaseOutputTable(r.inkSet);
    const auto* lut = HVNGetLutTable(r.inkSet);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(out->count, static_cast<std::int32_t>(r.output.size()));
    EXPECT_EQ(lut->count, static_cast<std::int32_t>(r.lut.size()));
    // Twelve slots, the length of ink set 38's row, are compared for each row, so slots beyond a
    // shorter row's codes are checked too.
    for (std::size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(out->codes[i], i < r.output.size() ? r.output[i] : 0) << "output slot " << i;
      EXPECT_EQ(lut->codes[i], i < r.lut.size() ? r.lut[i] : 0) << "LUT slot " << i;
    }
  }
  // The count of 46 guards against a row dropped from the list; the loop after it expects null for
  // each other ink set from -2 to 52, such as 21 to 23, 32 and 50.
  EXPECT_EQ(seen.size(), 46u);
  // The ink sets between the rows have none.
  for (std::int32_t set = -2; set <= 52; ++set) {
    if (std::find(seen.begin(), seen.end(), set) != seen.end()) continue;
    SCOPED_TRACE(set);
    EXPECT_EQ(HVNGetBaseOutputTable(set), nullptr);
    EXPECT_EQ(HVNGetLutTable(set), nullptr);
  }
  // The special rows.
  const Codes specialOut11 = {1, 2, 3, 0, 4, 5}, specialHt11 = {1, 2, 3, 0, 257, 258};
  const Codes specialOut44 = {1, 2, 3, 0, 4, 5, 8, 7}, specialHt44 = {1, 2, 3, 0, 257, 258, 8, 7};
  // Entries refer to the named lists above, which outlive the array; ink set 44's dot list holds
  // six counts, ink set 11's four.
  const struct {
    std::int32_t inkSet;
    const Codes& out;
    const Codes& ht;
    Codes dots;
  } specials[] = {{11, specialOut11, specialHt11, {5, 5, 3, 3}}, {44, specialOut44, specialHt44, {5, 5, 3, 3, 3, 3}}};
  for (const auto& s : specials) {
    SCOPED_TRACE(s.inkSet);
    const auto* out = HVNGetSpecialOutputTable(s.inkSet);
    const auto* ht = HVNGetSpecialHalftoneTable(s.inkSet);
    const auto* dots = HVNGetSpecialDotTable(s.inkSet, 0x22);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(ht, nullptr);
    ASSERT_NE(dots, nullptr);
    // ASSERT on the counts ends the test before the slot loops could read past a shorter table.
    ASSERT_EQ(out->count, static_cast<std::int32_t>(s.out.size()));
    ASSERT_EQ(ht->count, static_cast<std::int32_t>(s.ht.size()));
    ASSERT_EQ(dots->count, static_cast<std::int32_t>(s.dots.size()));
    for (std::size_t i = 0; i < s.out.size(); ++i) EXPECT_EQ(out->codes[i], s.out[i]);
    for (std::size_t i = 0; i < s.ht.size(); ++i) EXPECT_EQ(ht->codes[i], s.ht[i]);
    for (std::size_t i = 0; i < s.dots.size(); ++i) EXPECT_EQ(dots->dots[i], s.dots[i]);
  }
  // Ink sets with only base rows have no special rows, including 43, whose base row equals that of
  // 44.
  for (std::int32_t set : {0, 1, 3, 10, 43, 49}) {
    EXPECT_EQ(HVNGetSpecialOutputTable(set), nullptr);
    EXPECT_EQ(HVNGetSpecialHalftoneTable(set), nullptr);
  }
  // Even ink set 44 has no special dot row outside dot mode 0x22.
  EXPECT_EQ(HVNGetSpecialDotTable(44, 0x21), nullptr);
}

}  // namespace
