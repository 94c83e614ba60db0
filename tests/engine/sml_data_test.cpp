// SML data of an intent and the record operations the binarizer uses, with
// values worked out by hand from the table layouts.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8ESCP2Sml.h"
#include "engine/HVN8ESCP2SmlMNPH.h"
#include "tests/engine/sml_fixture.h"

using namespace hvn_test;
using qrtools::Bytes;
using Rates = std::vector<std::int32_t>;

namespace {

// Black alone (ink set 0) with the given stored weights and [kind][gradation] rates.
qrtools::SmlResourceDesc OneColour(std::vector<int> storedWeights,
                                   std::vector<std::vector<int>> rates) {
  // The gradation count is taken from the first kind's row, so rates must hold at least one row,
  // and every row is expected to have that same length.
  qrtools::SmlResourceDesc desc;
  desc.gradations = static_cast<int>(rates[0].size());
  qrtools::SmlColorDesc c;
  c.code = 0;
  c.storedWeights = std::move(storedWeights);
  c.rates = std::move(rates);
  desc.colors.push_back(c);
  return desc;
}

class SmlDataTest : public SmlFixture {
 protected:
  // Builds the SML data of `desc` for ink set / dot mode; null on failure.
  HVNESCP2SmlData* Build(const qrtools::SmlResourceDesc& desc, std::int32_t inkSet,
                         std::int32_t dotMode, std::int32_t required = 0) {
    // Each Build replaces res_ and clr, so a test that builds twice keeps only the latest resource
    // bytes and colour manager here.
    res_ = qrtools::BuildSmlResource(desc);
    HVNSmlResParser* p = Sml(res_);
    EXPECT_NE(p, nullptr);
    clr = HVNCreateClrMgr(inkSet, dotMode, 0, mgr);
    EXPECT_NE(clr, nullptr);
    // A non-zero required demands that gradation count; the "other gradation count" fault asks for
    // 512 of a 256-gradation preset and is refused with 6752.
    return HVNCreateESCP2SmlData(p, required, clr, mgr);
  }
  HVNClrMgr* clr = nullptr;

 private:
  Bytes res_;
};

// Ink set 1 gives four output colours; the preset gives each of them three kinds with stored
// weights 10, 20, 30 over 256 gradations.
TEST_F(SmlDataTest, RecordsInOutputOrderWithRowMajorRates) {
  HVNESCP2SmlData* d = Build(qrtools::SmlPreset({0, 3, 2, 1}, 3), 1, 2);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 4; ++i) {
    const HVNESCP2SmlDataEveryColor& r = d->color[i];
    EXPECT_EQ(r.gradationNum, 256);
    EXPECT_EQ(r.dotNum, 3);
    EXPECT_EQ(Rates(r.dotWeight, r.dotWeight + 6), (Rates{10, 20, 30, 0, 0, 0}));
    // Gradation 10: (160 + k) / 3 = 53, 53, 54, row-major at 30.
    EXPECT_EQ(Rates(r.rate + 30, r.rate + 33), (Rates{53, 53, 54}));
  }
  // Records past the ink set's four colours stay empty, with no table and no gradations.
  EXPECT_EQ(d->color[4].rate, nullptr);
  EXPECT_EQ(d->color[4].gradationNum, 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNDeleteESCP2SmlData(d, mgr), 0);
  // Deleting null is refused with 6701, not 0.
  EXPECT_EQ(HVNDeleteESCP2SmlData(nullptr, mgr), 6701);
}

// One refused build: the resource, the dot mode and required count to build with, and the error
// info expected afterwards.
struct BuildFault {
  const char* name;
  qrtools::SmlResourceDesc desc;
  std::int32_t dotMode;
  std::int32_t required;
  std::int32_t code;  // 0: refused without a code
};

// Every fault is built with ink set 0, black alone, so only colour 0's record is checked.
std::vector<BuildFault> BuildFaults() {
  std::vector<BuildFault> f;
  qrtools::SmlResourceDesc noGrad = OneColour({100, 200, 300}, {{}, {}, {}});
  // Three empty rows give zero gradations.
  f.push_back({"no gradations", noGrad, 2, 0, 6751});
  f.push_back({"other gradation count", qrtools::SmlPreset({0}, 3), 2, 512, 6752});
  qrtools::SmlResourceDesc max = qrtools::SmlPreset({0}, 3);
  max.colors[0].maxValue = 4000;
  f.push_back({"maximum not 4080", max, 2, 0, 6753});
  // A one-kind preset against ink set 0 at dot mode 2 is refused with 6754.
  f.push_back({"kinds differ from the ink set", qrtools::SmlPreset({0}, 1), 2, 0, 6754});
  // Gradation 1 sums 4000 + 81 + 0 = 4081, one past the 4080 maximum that the previous case
  // requires; it is refused but leaves the error info at 0.
  f.push_back({"row sum 4081", OneColour({100, 200, 300}, {{0, 4000}, {0, 81}, {0, 0}}), 2, 0, 0});
  // Stored weights 300 then 250 drop between the second and third kinds.
  f.push_back({"weights decrease", OneColour({0, 300, 250}, {{0, 0}, {0, 1}, {0, 1}}), 2, 0, 6755});
  // The first kind has weight 0 yet a rate of 1 at gradation 1.
  f.push_back({"weight 0 with a rate", OneColour({0, 120, 300}, {{0, 1}, {0, 1}, {0, 1}}), 2, 0, 6756});
  return f;
}

// The error info is cleared before each case, so the value read afterwards belongs to that build
// alone.
TEST_F(SmlDataTest, BuildFaultsAreRefusedWithTheirCodes) {
  for (const BuildFault& f : BuildFaults()) {
    SCOPED_TRACE(f.name);
    HVNSetErrorInfo(0);
    EXPECT_EQ(Build(f.desc, 0, f.dotMode, f.required), nullptr);
    EXPECT_EQ(HVNGetErrorInfo(nullptr), f.code);
  }
  // 4000 + 80 is exactly full coverage.
  HVNSetErrorInfo(0);
  // 4000 + 80 + 0 = 4080 is accepted, so the limit is inclusive.
  EXPECT_NE(Build(OneColour({100, 200, 300}, {{0, 4000}, {0, 80}, {0, 0}}), 0, 2), nullptr);
}

TEST_F(SmlDataTest, ColoursMustShareTheDoubleGammaPair) {
  qrtools::SmlResourceDesc desc = qrtools::SmlPreset({1, 2, 3, 0}, 3);
  // Only colour 2 changes its pair; the others keep the preset's, and the mismatch alone refuses
  // the build with 6758.
  desc.colors[2].dbGamma255 = 101;
  EXPECT_EQ(Build(desc, 1, 2), nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 6758);
}

// Part 1 keeps the first three kinds ({10, 20, 30}), part 0 the kinds from the fourth on ({40, 50,
// 60}, or {4, 0, 0} of four kinds with zeros filling in); the rows are repacked at a stride of
// three kinds.
TEST_F(SmlDataTest, SplitKeepsThreeKindsOfTheHalf) {
  struct Case {
    std::int32_t dots;
    std::int32_t part;
    Rates row0;      // first row after the split
    std::int32_t dotsAfter;
  };
  const Case cases[] = {
      {6, 1, {10, 20, 30}, 3},
      {6, 0, {40, 50, 60}, 3},
      {4, 0, {4, 0, 0}, 3},
      {3, 0, {1, 2, 3}, 3},  // unchanged
  };
  for (const Case& c : cases) {
    // The trace value is dots x 10 + part, e.g. 61 for six kinds, part 1.
    SCOPED_TRACE(c.dots * 10 + c.part);
    // Two rows: the second is the first plus 100 per kind.
    Rates table;
    // With four kinds only the first four of these values are used.
    const Rates six = c.dots == 6 ? Rates{10, 20, 30, 40, 50, 60} : Rates{1, 2, 3, 4};
    for (int g = 0; g < 2; ++g) {
      for (int k = 0; k < c.dots; ++k) table.push_back(six[k] + 100 * g);
    }
    HVNESCP2SmlDataEveryColor rec{2, c.dots, {1, 2, 3, 4, 5, 6}, table.data()};
    ASSERT_EQ(HVNSplitESCP2SmlDataEveryColor(&rec, c.part), 0);
    EXPECT_EQ(rec.dotNum, c.dotsAfter);
    EXPECT_EQ(Rates(table.begin(), table.begin() + 3), c.row0);
    if (c.dots > 3) {
      Rates row1 = c.row0;
      // Zeros that fill in after the split stay zero in the second row: {4, 0, 0} becomes {104, 0,
      // 0}, not {104, 100, 100}.
      for (std::size_t k = 0; k < 3; ++k) row1[k] += row1[k] != 0 ? 100 : 0;
      EXPECT_EQ(Rates(table.begin() + 3, table.begin() + 6), row1);
      // Entries past the two repacked rows are zeroed, and the weights keep the first three
      // whatever the part.
      EXPECT_TRUE(std::all_of(table.begin() + 6, table.end(), [](int v) { return v == 0; }));
      EXPECT_EQ(Rates(rec.dotWeight, rec.dotWeight + 6), (Rates{1, 2, 3, 0, 0, 0}));
    }
  }
  // Seven kinds, part 2 and a null record are each refused with 1.
  Rates t(14);
  HVNESCP2SmlDataEveryColor seven{2, 7, {}, t.data()};
  EXPECT_EQ(HVNSplitESCP2SmlDataEveryColor(&seven, 0), 1);
  EXPECT_EQ(HVNSplitESCP2SmlDataEveryColor(&seven, 2), 1);
  EXPECT_EQ(HVNSplitESCP2SmlDataEveryColor(nullptr, 0), 1);
}

TEST_F(SmlDataTest, CumulationRunsFromTheLargestKindDown) {
  Rates t = {100, 200, 300, 1, 2, 3};
  HVNESCP2SmlDataEveryColor rec{2, 3, {}, t.data()};
  ASSERT_EQ(HVNAddRateESCP2SmlDataEveryColor(&rec), 0);
  // Each kind becomes its own rate plus those of every later kind: 100 + 200 + 300 = 600, 200 +
  // 300 = 500, then 300 as is.
  EXPECT_EQ(t, (Rates{600, 500, 300, 6, 5, 3}));
  Rates single = {7, 8};
  HVNESCP2SmlDataEveryColor one{2, 1, {}, single.data()};
  EXPECT_EQ(HVNAddRateESCP2SmlDataEveryColor(&one), 0);
  EXPECT_EQ(single, (Rates{7, 8}));
  // A record without a rate table is refused with 1.
  HVNESCP2SmlDataEveryColor none{2, 3, {}, nullptr};
  EXPECT_EQ(HVNAddRateESCP2SmlDataEveryColor(&none), 1);
}

TEST_F(SmlDataTest, CopiesComparisonsAndResets) {
  HVNESCP2SmlData* d = Build(qrtools::SmlPreset({1, 2, 3, 0}, 3), 1, 2);
  ASSERT_NE(d, nullptr);
  HVNESCP2SmlDataEveryColor copy{};
  copy.dotWeight[5] = 77;  // beyond the dot count: left alone
  ASSERT_EQ(HVNCopyESCP2SmlDataEveryColor(d, &copy, 1, mgr), 0);
  // The copy gets its own table of 256 x 3 = 768 rates with the same values.
  EXPECT_NE(copy.rate, d->color[1].rate);
  EXPECT_TRUE(std::equal(copy.rate, copy.rate + 768, d->color[1].rate));
  EXPECT_EQ(copy.dotWeight[5], 77);
  // Colour 4 has no table under ink set 1, so there is nothing to copy.
  EXPECT_EQ(HVNCopyESCP2SmlDataEveryColor(d, &copy, 4, mgr), 1);   // no table
  EXPECT_EQ(HVNCopyESCP2SmlDataEveryColor(d, &copy, 12, mgr), 1);

  // Reset restores kinds and weights only.
  copy.dotNum = 3;
  copy.dotWeight[0] = 0;
  copy.gradationNum = 5;
  // Kinds and weights come back from colour 1 (weight 10), but the gradation count of 5 stays.
  ASSERT_EQ(HVNResetESCP2SmlDot(d, &copy, 1), 0);
  EXPECT_EQ(copy.dotWeight[0], 10);
  EXPECT_EQ(copy.gradationNum, 5);
  // Restored so that only the weight change below separates the record from colour 2.
  copy.gradationNum = 256;

  copy.rate[0] = 99;
  ASSERT_EQ(HVNCopyESCP2SmlDotRate(&d->color[2], &copy), 0);
  // Colour 2's gradation 0 rate is (0 + 0) / 3 = 0, which replaces the 99.
  EXPECT_EQ(copy.rate[0], 0);
  copy.dotWeight[1] = 21;
  // A weight of 21 where colour 2 has 20 makes the rate copy refuse with 1.
  EXPECT_EQ(HVNCopyESCP2SmlDotRate(&d->color[2], &copy), 1);

  // Colours 0 and 3 come from the same preset, so they match until one rate changes.
  EXPECT_EQ(HVNCheckSameESCP2SmlDataEveryColor(d, 0, 3), 0);
  d->color[3].rate[100] += 1;
  EXPECT_EQ(HVNCheckSameESCP2SmlDataEveryColor(d, 0, 3), 1);
  EXPECT_EQ(HVNCheckSameESCP2SmlDataEveryColor(d, 4, 5), 0);  // both empty

  HVNESCP2SmlData other{};
  // The whole-data copy carries the rate altered above, so the two sets coordinate until a weight
  // differs.
  ASSERT_EQ(HVNCopyESCP2SmlData(d, &other, mgr), 0);
  EXPECT_EQ(HVNCheckCoordinationESCP2Sml(d, &other), 0);
  EXPECT_EQ(other.color[3].rate[100], d->color[3].rate[100]);
  other.color[2].dotWeight[2] = 31;
  EXPECT_EQ(HVNCheckCoordinationESCP2Sml(d, &other), 1);
  EXPECT_EQ(HVNCheckCoordinationESCP2Sml(d, nullptr), 1);
}

TEST_F(SmlDataTest, FailedCopyAllocationAnswersOne) {
  HVNESCP2SmlData* d = Build(qrtools::SmlPreset({1, 2, 3, 0}, 3), 1, 2);
  ASSERT_NE(d, nullptr);
  // With failAfter set to the current call count the copy's allocation is refused, as the expected
  // 1 and null rate show; -1 afterwards lets later allocations succeed.
  HostState().failAfter = HostState().calls;
  HVNESCP2SmlDataEveryColor copy{};
  EXPECT_EQ(HVNCopyESCP2SmlDataEveryColor(d, &copy, 0, mgr), 1);
  EXPECT_EQ(copy.rate, nullptr);
  HostState().failAfter = -1;
}

class SmlMNPHTest : public SmlFixture {
 protected:
  // One monochrome-photo row with room for `rows` rows of `dots` kinds.
  void Room(std::int32_t rows, std::int32_t dots) {
    // Entries start at -1 so any left unwritten stand out; capacity counts rates, rows x dots.
    table_.assign(static_cast<std::size_t>(rows) * dots, -1);
    mnph.color[0].rate = table_.data();
    mnph.capacity[0] = static_cast<std::uint32_t>(table_.size());
  }
  HVNESCP2SmlData mnph{};
  Rates table_;
};

TEST_F(SmlMNPHTest, MergeInterpolatesAtTheLutPositions) {
  Room(512, 1);
  std::vector<DWORD> lut(256, 0);
  // LUT entries are gradation positions in 8.8 fixed point: 0x0180 is gradation 1 plus 128 / 256.
  lut[0] = 0x0180;  // halfway between gradations 1 and 2
  lut[1] = 0x0200;  // the last gradation of three
  lut[2] = 0x0040;  // a quarter of the way from gradation 0
  HVNESCP2LutMNPHData record{lut.data(), 256};
  const HVNESCP2LutMNPHData* view = &record;
  Rates up = {0, 10, 21};
  HVNESCP2SmlDataEveryColor rec{3, 1, {4, 0, 0, 0, 0, 0}, up.data()};
  // Position 0 of one LUT colour: level i reads lut[i].
  ASSERT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, view, 0, 1, &mnph), 0);
  // 10 + (11 x 128 + 128) / 256 = 16; last row 21; 0 + (10 x 64 + 128) / 256 = 3.
  EXPECT_EQ(Rates(table_.begin(), table_.begin() + 3), (Rates{16, 21, 3}));
  EXPECT_EQ(mnph.color[0].gradationNum, 3);
  EXPECT_EQ(mnph.color[0].dotNum, 1);
  EXPECT_EQ(mnph.color[0].dotWeight[0], 4);

  Rates down = {30, 21, 10};
  rec.rate = down.data();
  ASSERT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, view, 0, 1, &mnph), 0);
  // 21 + (-11 x 128 - 128) / 256 = 21 - 6 = 15; 30 + (-9 x 64 - 128) / 256 = 30 - 2.
  EXPECT_EQ(Rates(table_.begin(), table_.begin() + 3), (Rates{15, 10, 28}));

  // A LUT of 255 levels is refused; 256 are required.
  HVNESCP2LutMNPHData shortLut{lut.data(), 255};
  EXPECT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, &shortLut, 0, 1, &mnph), 1);
  EXPECT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, nullptr, 0, 1, &mnph), 1);
  // Position 1 does not exist among one LUT colour.
  EXPECT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, view, 1, 1, &mnph), 1);
  EXPECT_EQ(HVNGetESCP2SmlMNPHMergeLut(&rec, 0, view, 0, 1, nullptr), 1);
  Rates big(257, 0);
  HVNESCP2SmlDataEveryColor tall{257, 1, {}, big.data()};
  // Records of more than 256 gradations are refused.
  EXPECT_EQ(HVNGetESCP2SmlMNPHMergeLut(&tall, 0, view, 0, 1, &mnph), 1);
}

TEST_F(SmlMNPHTest, ExpandGivesTwoHundredFiftySixStepsPerGradation) {
  Room(65535, 1);
  Rates r = {0, 256};
  HVNESCP2SmlDataEveryColor rec{2, 1, {3, 0, 0, 0, 0, 0}, r.data()};
  // The 2-gradation record expands into the monochrome-photo table as 65535 rows, each source
  // gradation step split into 256.
  ASSERT_EQ(HVNGetESCP2SmlMNPHExpand(&rec, 0, &mnph), 0);
  // (256 k + 128) / 256 = k; row 256 repeats row 255; zeros above.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(table_[k], k) << k;
  EXPECT_EQ(table_[256], 255);
  EXPECT_TRUE(std::all_of(table_.begin() + 257, table_.end(), [](int v) { return v == 0; }));
  EXPECT_EQ(mnph.color[0].gradationNum, 65535);

  // A single gradation has no step to expand.
  HVNESCP2SmlDataEveryColor single{1, 1, {}, r.data()};
  EXPECT_EQ(HVNGetESCP2SmlMNPHExpand(&single, 0, &mnph), 1);
  Rates big(257, 0);
  HVNESCP2SmlDataEveryColor tall{257, 1, {}, big.data()};
  EXPECT_EQ(HVNGetESCP2SmlMNPHExpand(&tall, 0, &mnph), 1);
  Room(1000, 1);  // too small for the expansion
  EXPECT_EQ(HVNGetESCP2SmlMNPHExpand(&rec, 0, &mnph), 1);
}

TEST_F(SmlMNPHTest, SwappedTablesKeepTheirRoomKnown) {
  Room(65535, 1);
  std::int32_t* big = table_.data();
  Rates small = {0, 256};
  HVNESCP2SmlDataEveryColor rec{2, 1, {3, 0, 0, 0, 0, 0}, small.data()};
  // Reset swaps the tables: the record takes the large monochrome-photo table and colour 0 takes
  // the record's.
  ASSERT_EQ(HVNResetESCP2SmlMNPH(&rec, 0, &mnph), 0);
  EXPECT_EQ(rec.rate, big);
  EXPECT_EQ(mnph.color[0].rate, small.data());
  // Capacity follows the swapped-in table: two rows of one kind.
  EXPECT_EQ(mnph.capacity[0], 2u);  // the record's two rows
  // The small table cannot take an expansion.
  HVNESCP2SmlDataEveryColor again{2, 1, {3, 0, 0, 0, 0, 0}, small.data()};
  EXPECT_EQ(HVNGetESCP2SmlMNPHExpand(&again, 0, &mnph), 1);
  // Colour 12 is refused with 1.
  EXPECT_EQ(HVNResetESCP2SmlMNPH(&rec, 12, &mnph), 1);
}

TEST_F(SmlMNPHTest, DotRateExpansionDoublesTwoHundredFiftySixRows) {
  HVNClrMgr* clr = HVNCreateClrMgr(0, 1, 0, mgr);  // black, one kind
  ASSERT_NE(clr, nullptr);
  // SML rows alternate 1, 0, 1, 0, ...
  Rates src(256);
  for (int r = 0; r < 256; ++r) src[r] = r % 2 == 0 ? 1 : 0;
  HVNESCP2SmlData sml{};
  sml.color[0] = HVNESCP2SmlDataEveryColor{256, 1, {1, 0, 0, 0, 0, 0}, src.data()};
  sml.capacity[0] = 256;
  auto* old = static_cast<std::int32_t*>(HVNAllocMem(mgr, 256 * 4));
  mnph.color[0] = HVNESCP2SmlDataEveryColor{256, 1, {1, 0, 0, 0, 0, 0}, old};
  mnph.capacity[0] = 256;
  // Expansion doubles colour 0's 256 rows to 512.
  ASSERT_EQ(HVNESCP2SmlMNPHExpandDotRate(&sml, &mnph, clr, mgr), 0);
  // Row 2r is SML row r. Between 1 and 0 the mean 0 is one unit below row
  // r's total 1, so row 2r + 1 repeats row 2r; between 0 and 1 the mean 0
  // equals row r's total and stays. Rows 510, 511 are SML row 255 (0).
  const std::int32_t* t = mnph.color[0].rate;
  EXPECT_EQ(Rates(t, t + 8), (Rates{1, 1, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(t[510], 0);
  EXPECT_EQ(t[511], 0);
  EXPECT_EQ(mnph.color[0].gradationNum, 512);
  mnph.color[0].gradationNum = 300;
  // A monochrome-photo record of 300 rows is refused with 1.
  EXPECT_EQ(HVNESCP2SmlMNPHExpandDotRate(&sml, &mnph, clr, mgr), 1);
}

}  // namespace
