// Parsers of the dot-size resources and blobs: queries on clean data worked
// out from the layouts, the codes in their order of checks, and every
// damaged variant refused (the sanitizer build checks that nothing is read
// outside the data).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/HVN8CalibTableParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8CrctIdWDCParse.h"
#include "tests/engine/sml_fixture.h"

using namespace hvn_test;
using qrtools::Bytes;

namespace {

// Each damaged variant is copied into a block of exactly its size, so that
// the sanitizer catches a read one byte past it.
template <class Parse>
void ExpectAllRefused(const std::vector<qrtools::DamagedData>& variants, Parse parse) {
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    // Clearing the code before each variant means the code checked below is the one this variant's
    // parse set, not one left over from the previous variant.
    HVNSetErrorInfo(0);
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[v.bytes.size()]);
    std::copy(v.bytes.begin(), v.bytes.end(), exact.get());
    // The lambda answers true only when the parser accepts the data; each variant must be refused
    // and must leave exactly the code listed with it.
    EXPECT_FALSE(parse(exact.get(), SizeOf(v.bytes)));
    EXPECT_EQ(HVNGetErrorInfo(nullptr), v.code);
  }
}

using SmlParseTest = SmlFixture;

TEST_F(SmlParseTest, PresetsAnswerTheirWeightsRatesAndGamma) {
  // Colour codes 1, 2, 3 and 0 give four colours, and the slot after the last code reads -1; each
  // query below runs for one, three and five dot kinds.
  for (int kinds : {1, 3, 5}) {
    SCOPED_TRACE(kinds);
    const Bytes res = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2, 3, 0}, kinds));
    HVNSmlResParser* p = Sml(res);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colorNum, 4);
    EXPECT_EQ(p->colorCode[4], -1);
    EXPECT_EQ(HVNGetSmlGradNum(p, 3), 256);
    // Colour 3 has 256 gradations and a maximum of 4080, the same for every kind count.
    EXPECT_EQ(HVNGetSmlMaxValue(p, 3), 4080);
    EXPECT_EQ(HVNGetSmlDotNum(p, 0), kinds);
    // Stored 100, 200, ... divided by ten.
    for (int k = 0; k < kinds; ++k) EXPECT_EQ(HVNGetSmlDotWeight(p, 2, k), 10 * (k + 1));
    // A kind index equal to the kind count is one past the last kind and answers 0.
    EXPECT_EQ(HVNGetSmlDotWeight(p, 2, kinds), 0);
    // Kind k at gradation g holds (16 g + k) / kinds.
    EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 0, 255), 4080 / kinds);
    // With three kinds at gradation 10, the last kind holds (160 + 2) / 3 = 54.
    EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, kinds - 1, 10), (160 + kinds - 1) / kinds);
    EXPECT_EQ(HVNGetSmlDoubleGamma0(p, 0), 100);
    EXPECT_EQ(HVNGetSmlDoubleGamma255(p, 0), 100);
    EXPECT_EQ(HVNDeleteSmlResParser(p, mgr), 0);
  }
  // None of the queries or deletes in the loop sets the error code.
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(SmlParseTest, QueriesRefuseWhatIsNotThere) {
  const Bytes res = qrtools::BuildSmlResource(qrtools::SmlPreset({1, 2}, 3));
  HVNSmlResParser* p = Sml(res);
  ASSERT_NE(p, nullptr);
  // Count queries answer 0 for a null parser, an unknown colour code or a bad kind, while rate and
  // gamma queries answer -1. Deleting a null parser answers 4501.
  EXPECT_EQ(HVNGetSmlGradNum(nullptr, 1), 0);
  EXPECT_EQ(HVNGetSmlDotNum(p, 9), 0);
  EXPECT_EQ(HVNGetSmlMaxValue(p, 9), 0);
  EXPECT_EQ(HVNGetSmlDotWeight(p, 1, -1), 0);
  EXPECT_EQ(HVNGetSmlGenerateRate(nullptr, 1, 0, 0), -1);
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 9, 0, 0), -1);
  // Three kinds are indexed 0..2 and 256 gradations 0..255, so kind 3, gradation 256 and gradation
  // -1 are all refused.
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 3, 0), -1);
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 0, 256), -1);
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 0, -1), -1);
  EXPECT_EQ(HVNGetSmlDoubleGamma0(p, 9), -1);
  EXPECT_EQ(HVNGetSmlDoubleGamma255(nullptr, 1), -1);
  EXPECT_EQ(HVNDeleteSmlResParser(nullptr, mgr), 4501);
}

TEST_F(SmlParseTest, WeightsTruncateTowardZero) {
  qrtools::SmlResourceDesc desc = qrtools::SmlPreset({1}, 3);
  // Three stored weights of colour 1 are divided by ten with C integer division, which rounds
  // toward zero rather than down.
  desc.colors[0].storedWeights = {-15, 19, 300};
  const Bytes res = qrtools::BuildSmlResource(desc);
  HVNSmlResParser* p = Sml(res);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetSmlDotWeight(p, 1, 0), -1);  // -15 / 10
  EXPECT_EQ(HVNGetSmlDotWeight(p, 1, 1), 1);   // 19 / 10
  EXPECT_EQ(HVNGetSmlDotWeight(p, 1, 2), 30);
}

TEST_F(SmlParseTest, OneByteElementsAreStillReadAsSixteenBits) {
  qrtools::SmlResourceDesc desc;
  desc.gradations = 4;
  qrtools::SmlColorDesc c;
  c.code = 1;
  c.elementSize = 1;
  c.storedWeights = {100};
  // Four one-byte rates of a single kind. The reader still takes two bytes, low byte first, from
  // each element's position.
  c.rates = {{0x11, 0x22, 0x33, 0x44}};
  desc.colors.push_back(c);
  const Bytes res = qrtools::BuildSmlResource(desc);
  HVNSmlResParser* p = Sml(res);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 0, 0), 0x2211);  // low byte, then the next element
  EXPECT_EQ(HVNGetSmlGenerateRate(p, 1, 0, 3), 0x0044);  // the block's pad byte
}

TEST_F(SmlParseTest, LaterTableOfATypeReplacesTheEarlier) {
  qrtools::SmlResourceDesc desc = qrtools::SmlPreset({1, 2}, 3);
  desc.staleDotTable = true;  // the earlier type-1 table says seven kinds
  const Bytes res = qrtools::BuildSmlResource(desc);
  HVNSmlResParser* p = Sml(res);
  ASSERT_NE(p, nullptr);
  // Colour 2 reports the three kinds of the later table, not the seven of the stale one.
  EXPECT_EQ(HVNGetSmlDotNum(p, 2), 3);
}

TEST_F(SmlParseTest, DamagedVariantsAreRefused) {
  // A non-null parser counts as accepted.
  ExpectAllRefused(qrtools::SmlDamagedVariants(), [&](const std::uint8_t* d, std::uint32_t n) {
    return HVNCreateSmlResParser(d, n, MemCmp, mgr) != nullptr;
  });
}

using RateParseTest = SmlFixture;

TEST_F(RateParseTest, FactorsFromTheTwoPoints) {
  qrtools::RateResourceDesc desc = qrtools::RatePreset({1, 2}, 3);
  // Record 1 belongs to colour 2. Its dot index 2 becomes the flat line y = 128, and its dot index
  // 1 gets two points with equal x, which the query refuses rather than dividing by zero.
  desc.records[1].points[2] = qrtools::RateTwoPoint{0, 128, 255, 128};
  desc.records[1].points[1] = qrtools::RateTwoPoint{7, 100, 7, 150};
  const Bytes res = qrtools::BuildRateResource(desc);
  HVNRateResParser* p = Rate(res);
  ASSERT_NE(p, nullptr);
  // y = 128 throughout: 32768 + 128 x 256 = 65536 for every id.
  for (int x = 0; x <= 255; ++x) ASSERT_EQ(HVNGetCorrectValue(p, 2, 2, x), 65536) << x;
  EXPECT_EQ(HVNGetCorrectValue(p, 2, 2, 256), -1);
  // x is a gradation and must lie in 0..255.
  EXPECT_EQ(HVNGetCorrectValue(p, 2, 2, -1), -1);
  // (0, 64) - (255, 192): 32768 + 255 x 64 x 256 / 255 = 49152 at 0;
  // 32768 + 192 x 256 = 81920 at 255; at 128: 32768 + 8372224 / 255 = 65600.
  EXPECT_EQ(HVNGetCorrectValue(p, 1, 0, 0), 49152);
  EXPECT_EQ(HVNGetCorrectValue(p, 1, 0, 255), 81920);
  EXPECT_EQ(HVNGetCorrectValue(p, 1, 0, 128), 65600);
  EXPECT_EQ(HVNGetCorrectValue(p, 9, 0, 128), -1);  // no record
  // A colour without a record answers -1 yet leaves the error code at 0, unlike the two failures
  // below.
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNGetCorrectValue(p, 2, 1, 10), -1);  // both x are 7
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 4655);
  // Reset so that the next check sees only the code of its own query.
  HVNSetErrorInfo(0);
  EXPECT_EQ(HVNGetCorrectValue(p, 2, 3, 10), -1);  // dot index past the point count
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 4654);
  EXPECT_EQ(HVNGetCorrectValue(nullptr, 2, 0, 10), -1);
}

TEST_F(RateParseTest, TwoPointsAndAbsentOffsets) {
  qrtools::RateResourceDesc desc = qrtools::RatePreset({1}, 3);
  desc.records[0].points[1].reset();
  // Dot index 1 of colour 1 is dropped, so its two-point query answers 1.
  Bytes res = qrtools::BuildRateResource(desc);
  // A negative stored offset also means "none".
  res[32 + 2 + 2 * 2] = 0xF0;
  res[32 + 2 + 2 * 2 + 1] = 0xFF;
  HVNRateResParser* p = Rate(res);
  ASSERT_NE(p, nullptr);
  std::int32_t out[4] = {};
  // 0 means found, with out filled as x0, y0, x1, y1. An absent point set, a null out or an
  // unknown colour answers 1.
  EXPECT_EQ(HVNGetRateData2Point(p, out, 1, 0), 0);
  EXPECT_EQ(std::vector<std::int32_t>(out, out + 4), (std::vector<std::int32_t>{0, 64, 255, 192}));
  EXPECT_EQ(HVNGetRateData2Point(p, out, 1, 1), 1);
  EXPECT_EQ(HVNGetRateData2Point(p, out, 1, 2), 1);
  // An absent point set also makes the correction value -1.
  EXPECT_EQ(HVNGetCorrectValue(p, 1, 2, 0), -1);
  EXPECT_EQ(HVNGetRateData2Point(p, nullptr, 1, 0), 1);
  EXPECT_EQ(HVNGetRateData2Point(p, out, 5, 0), 1);
  EXPECT_EQ(HVNDeleteRateResParser(nullptr, mgr), 4601);
  EXPECT_EQ(HVNDeleteRateResParser(p, mgr), 0);
}

TEST_F(RateParseTest, DamagedVariantsAreRefused) {
  ExpectAllRefused(qrtools::RateDamagedVariants(), [&](const std::uint8_t* d, std::uint32_t n) {
    return HVNCreateRateResParser(d, n, MemCmp, mgr) != nullptr;
  });
}

using CrctIdTest = SmlFixture;

TEST_F(CrctIdTest, BothFormsListTheirIds) {
  for (bool wide : {false, true}) {
    const Bytes blob = qrtools::BuildPrinterIdBlob({5, 0, 9}, wide);
    const HVNCrctIdParser list = HVNCreateCrctIdParser(blob.data(), SizeOf(blob));
    EXPECT_EQ(list.count, 3);
    // The id list starts three bytes into the narrow form and four into the wide one, and it
    // points into the blob itself.
    EXPECT_EQ(list.ids, blob.data() + (wide ? 4 : 3));
    EXPECT_EQ(HVNGetCrctId(&list, 0), 5);
    EXPECT_EQ(HVNGetCrctId(&list, 2), 9);
    EXPECT_EQ(HVNGetCrctId(&list, 3), -1);
    EXPECT_EQ(HVNGetCrctId(&list, -1), -1);
    // The list 5, 0, 9 has non-zero ids, so it is not all zero.
    EXPECT_EQ(HVNIsCrctIdAllZero(&list), 0);
  }
  const Bytes zeros = qrtools::BuildPrinterIdBlob({0, 0});
  const HVNCrctIdParser list = HVNCreateCrctIdParser(zeros.data(), SizeOf(zeros));
  EXPECT_EQ(HVNIsCrctIdAllZero(&list), 1);
  EXPECT_EQ(HVNIsCrctIdAllZero(nullptr), -1);
  EXPECT_EQ(HVNGetCrctId(nullptr, 0), -1);
  // A blob whose first byte is not an id form gives an empty list with no error code, and an empty
  // list counts as all zero.
  const Bytes other = {0x41, 3, 0, 1, 2};
  const HVNCrctIdParser none = HVNCreateCrctIdParser(other.data(), SizeOf(other));
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
  EXPECT_EQ(HVNIsCrctIdAllZero(&none), 1);
}

TEST_F(CrctIdTest, DamagedVariantsAreRefused) {
  ExpectAllRefused(qrtools::PrinterIdDamagedVariants(), [](const std::uint8_t* d, std::uint32_t n) {
    return HVNCreateCrctIdParser(d, n).ids != nullptr;
  });
}

using CalibTest = SmlFixture;

TEST_F(CalibTest, CurvesByColourCodeScaledBySixteen) {
  qrtools::CalibCurve odd = qrtools::IdentityCalibCurve(2);
  odd.values[7] = -2;
  const Bytes blob = qrtools::BuildCalibBlob({qrtools::IdentityCalibCurve(1), odd});
  const HVNClbTblParser p = HVNCreateClbTblParser(blob.data(), SizeOf(blob));
  ASSERT_NE(p.blob, nullptr);
  EXPECT_EQ(p.curveNum, 2);
  const std::uint8_t* curve = HVNSearchCalibTable(&p, 2);
  // Curves follow a 128-byte header at 512 bytes each (256 two-byte values), so colour 2, the
  // second curve, starts at 128 + 512.
  ASSERT_EQ(curve, blob.data() + 128 + 512);
  EXPECT_EQ(HVNGetCalibData(curve, 1), 256);   // stored 16 x 16
  EXPECT_EQ(HVNGetCalibData(curve, 7), -32);   // stored -2, sign kept
  EXPECT_EQ(HVNGetCalibData(curve, 255), 255 * 256);
  // Entries run 0..255; a null curve also answers -1.
  EXPECT_EQ(HVNGetCalibData(curve, 256), -1);
  EXPECT_EQ(HVNGetCalibData(nullptr, 0), -1);
  // A colour code with no curve, or a null parser, gives null.
  EXPECT_EQ(HVNSearchCalibTable(&p, 3), nullptr);
  EXPECT_EQ(HVNSearchCalibTable(nullptr, 1), nullptr);
}

TEST_F(CalibTest, StatedSizeMustExceedTheCurves) {
  Bytes blob = qrtools::BuildCalibBlob({qrtools::IdentityCalibCurve(1)});
  // One curve: the stated size must be above 512 + 127.
  blob[0] = (512 + 127) & 0xFF;
  // High byte of the stated size; 639 is 0x27F.
  blob[1] = (512 + 127) >> 8;
  EXPECT_EQ(HVNCreateClbTblParser(blob.data(), SizeOf(blob)).blob, nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 5255);
  HVNSetErrorInfo(0);
  // 640 is 0x280, so only the low byte changes from the refused value.
  blob[0] = (512 + 128) & 0xFF;
  EXPECT_NE(HVNCreateClbTblParser(blob.data(), SizeOf(blob)).blob, nullptr);
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(CalibTest, DamagedVariantsAreRefused) {
  ExpectAllRefused(qrtools::CalibDamagedVariants(), [](const std::uint8_t* d, std::uint32_t n) {
    return HVNCreateClbTblParser(d, n).blob != nullptr;
  });
}

// Adds a colour manager, which the offset queries use to map a colour code and dot kind to a
// position row.
class CfgParseTest : public SmlFixture {
 protected:
  void SetUp() override {
    SmlFixture::SetUp();
    clr = HVNCreateClrMgr(1, 2, 0, mgr);  // C M Y K, three kinds each
    ASSERT_NE(clr, nullptr);
  }
  HVNClrMgr* clr = nullptr;
};

TEST_F(CfgParseTest, SearchMatchesWholeNamesOnly) {
  qrtools::CfgResourceDesc desc = qrtools::CfgPreset();  // record for micro 1 "MW1"
  desc.blocks.push_back(desc.blocks[0]);
  desc.records.push_back({1, 2, 2, 1, 1});               // and for micro 2 "MW10"
  desc.records.push_back({4, 2, 0xFF, 0xFF, 0});         // any names
  const Bytes res = qrtools::BuildCfgResource(desc);
  HVNCfgResParser* p = Cfg(res);
  ASSERT_NE(p, nullptr);
  // The preset stores one-byte positions.
  EXPECT_EQ(HVNGetIdPosSize(p), 1);
  const std::uint8_t* block = HVNSearchCorrectMode(p, 1, 2, "MW1", "CMYK", StrNCmp);
  ASSERT_NE(block, nullptr);
  // "MW10" must find its own record, not "MW1" by its first three letters.
  const std::uint8_t* rec2 = p->recordList + 1 + 8;
  const std::uint8_t* block2 = res.data() + (rec2[4] | (rec2[5] << 8));
  ASSERT_NE(block2, block);
  EXPECT_EQ(HVNSearchCorrectMode(p, 1, 2, "MW10", "CMYK", StrNCmp), block2);
  // A prefix of a stored name does not match, for either the micro name or the colour name.
  EXPECT_EQ(HVNSearchCorrectMode(p, 1, 2, "MW", "CMYK", StrNCmp), nullptr);
  EXPECT_EQ(HVNSearchCorrectMode(p, 1, 2, "MW1", "CMY", StrNCmp), nullptr);
  EXPECT_EQ(HVNSearchCorrectMode(p, 1, 3, "MW1", "CMYK", StrNCmp), nullptr);
  // A record whose names are 0xFF matches any names, and it leads to the same block as the MW1
  // record.
  EXPECT_EQ(HVNSearchCorrectMode(p, 4, 2, "none", "absent", StrNCmp), block);
  EXPECT_EQ(HVNSearchCorrectMode(nullptr, 1, 2, "MW1", "CMYK", StrNCmp), nullptr);
  EXPECT_EQ(HVNDeleteCfgResParser(nullptr, mgr), 4701);
}

TEST_F(CfgParseTest, EmptyNameEntryMatchesNothing) {
  qrtools::CfgResourceDesc desc = qrtools::CfgPreset();
  desc.micro = {{"", 1}};
  const Bytes res = qrtools::BuildCfgResource(desc);
  HVNCfgResParser* p = Cfg(res);
  ASSERT_NE(p, nullptr);
  // Although strncmp over zero characters answers 0 for any name, the search yields null for an
  // empty stored entry.
  EXPECT_EQ(HVNSearchCorrectMode(p, 1, 2, "", "CMYK", StrNCmp), nullptr);
}

TEST_F(CfgParseTest, PositionsFollowTheDitherOffsetOrder) {
  // Dither-offset order of C M Y K is K C M Y: cyan (code 1) comes second
  // after black's three rows, so its kind k is row 3 + k.
  qrtools::CfgResourceDesc desc = qrtools::CfgPreset();
  desc.blocks[0].perRow = 4;
  // Twelve rows of four (three kinds for each of four colours), all 0xFF, which the query treats
  // as empty.
  desc.blocks[0].positions.assign(12 * 4, 0xFF);
  const int row4[4] = {0xFF, 5, 0xFF, 7};
  std::copy(row4, row4 + 4, desc.blocks[0].positions.begin() + 4 * 4);
  const Bytes res = qrtools::BuildCfgResource(desc);
  HVNCfgResParser* p = Cfg(res);
  ASSERT_NE(p, nullptr);
  const std::uint8_t* block = HVNSearchCorrectMode(p, 1, 2, "MW1", "CMYK", StrNCmp);
  const HVNCrctOffset got = HVNGetCorrectOffset(block, 1, 1, 1, clr);
  // Row 4 holds FF 5 FF 7. The empty entries are skipped, leaving two offsets.
  EXPECT_EQ(got.count, 2);
  EXPECT_EQ(got.value[0], 5);
  EXPECT_EQ(got.value[1], 7);
  EXPECT_EQ(HVNGetCorrectOffset(block, 1, 3, 1, clr).count, 0);  // cyan has kinds 0..2
  EXPECT_EQ(HVNGetCorrectOffset(block, 9, 0, 1, clr).count, 0);  // not an output colour
  EXPECT_EQ(HVNGetCorrectOffset(nullptr, 1, 0, 1, clr).count, 0);
  // The three empty results above set no error code.
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 0);
}

TEST_F(CfgParseTest, TwoBytePositionsAndBlockLimits) {
  qrtools::CfgResourceDesc desc = qrtools::CfgPreset();
  // Version 3 stores two-byte positions, so 0xFFFF is the empty value and HVNGetIdPosSize answers
  // 2.
  desc.version = 3;
  desc.blocks[0].positions[3] = 0xFFFF;  // black is first: rows 0..2, cyan kind 0 is row 3
  desc.blocks[0].positions[4] = 0x1234;
  desc.blocks.push_back({3, 1, {0, 1, 2}});  // only black's rows
  desc.blocks.push_back({1, 5, {0, 1, 2, 3, 4}});
  desc.records.push_back({2, 2, 0xFF, 0xFF, 1});
  desc.records.push_back({3, 2, 0xFF, 0xFF, 2});
  const Bytes res = qrtools::BuildCfgResource(desc);
  HVNCfgResParser* p = Cfg(res);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HVNGetIdPosSize(p), 2);
  const std::uint8_t* block = HVNSearchCorrectMode(p, 1, 2, "MW1", "CMYK", StrNCmp);
  // Black's rows 0..2 come first, so cyan kind 0 is row 3, which is set to the empty 0xFFFF.
  EXPECT_EQ(HVNGetCorrectOffset(block, 1, 0, 2, clr).count, 0);  // empty position
  const HVNCrctOffset one = HVNGetCorrectOffset(block, 1, 1, 2, clr);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.value[0], 0x1234);

  const std::uint8_t* shortBlock = HVNSearchCorrectMode(p, 2, 2, "x", "y", StrNCmp);
  // This block has three rows of one position each. Black's kinds fit, but cyan's first row does
  // not and sets 4757.
  EXPECT_EQ(HVNGetCorrectOffset(shortBlock, 0, 2, 2, clr).count, 1);  // black, row 2
  EXPECT_EQ(HVNGetCorrectOffset(shortBlock, 1, 0, 2, clr).count, 0);  // row 3 of 3
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 4757);
  HVNSetErrorInfo(0);
  const std::uint8_t* wideBlock = HVNSearchCorrectMode(p, 3, 2, "x", "y", StrNCmp);
  // A block of five positions per row is refused on query with 4756.
  EXPECT_EQ(HVNGetCorrectOffset(wideBlock, 0, 0, 2, clr).count, 0);  // five per row
  EXPECT_EQ(HVNGetErrorInfo(nullptr), 4756);
  // A null parser answers -1.
  EXPECT_EQ(HVNGetIdPosSize(nullptr), -1);
}

TEST_F(CfgParseTest, DamagedVariantsAreRefused) {
  ExpectAllRefused(qrtools::CfgDamagedVariants(), [&](const std::uint8_t* d, std::uint32_t n) {
    return HVNCreateCfgResParser(d, n, MemCmp, mgr) != nullptr;
  });
}

}  // namespace
