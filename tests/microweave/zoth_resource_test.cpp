// The model resource reader over the writer's presets: every preset in every
// version it fits, plain and compressed, into the blocks, with values worked
// out from what the writer was told to write.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "microweave/zoth_layeredht.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_sls.h"
#include "microweave/zoth_ydirectionshift.h"
#include "tests/microweave/zoth_resource_fixture.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothPreset;
using zoth_test::ResourceFixture;
using qrtools::ZothBytes;

// What each preset was told to write (see tools/lib/zoth_model_presets.cpp).
struct PresetExpect {
  ZothPreset preset;
  int heads;
  int lines;               // N = heads x colours
  int colors;              // C
  int virtualNozzles;      // heads' nozzles less overlaps (times the split factor)
  int units;               // distinct units of the mode
  int pitch;               // unit 0
  int layers;              // unit 0
  std::vector<int> feeds;  // unit 0, last layer
  int overlap;             // O
  int polKinds;            // R
  int polSets;             // P as the reader leaves it
  std::uint32_t ringSheet;
  std::uint32_t ringRoll;
};

const PresetExpect kExpect[] = {
    // 32 nozzles, one pass of feed 32; ring 31 + 1 and one raster for the
    // colour offsets 0 and 1: 33, twice that on roll paper.
    {ZothPreset::kSinglePass, 1, 4, 4, 32, 1, 1, 1, {32}, 1, 0, 0, 33, 66},
    // 4 nozzles at pitch 2; top layer feed 1, normal layer feeds 3 and 5;
    // ring 3 x 2 + 1 + 1 = 8.
    {ZothPreset::kInterleave2, 1, 4, 4, 4, 1, 2, 2, {3, 5}, 1, 0, 0, 8, 16},
    // Feeds 0 and 16, R = O = 2 (without function flag 0x80, P = R); ring
    // 15 + 1 + 1 = 17.
    {ZothPreset::kOverlap2, 1, 4, 4, 16, 1, 1, 1, {0, 16}, 2, 2, 2, 17, 34},
    // 32 + 32 - 4 = 60 virtual nozzles; the head-overlap layer (code 36)
    // last; ring 59 + 1 + 1 = 61.
    {ZothPreset::kTwoHeads, 2, 4, 2, 60, 1, 1, 2, {60}, 1, 1, 1, 61, 122},
    // Normal, footer-candidate and footer layers; the footer's feed 8 last;
    // ring 31 + 1 + 1 = 33.
    {ZothPreset::kFooter, 1, 4, 4, 32, 1, 1, 3, {8}, 1, 0, 0, 33, 66},
    // Two units: slot 0 the switch unit (pitch 2, switch layer feeds 15 and
    // 17 last), slot 3 the bottom unit; ring 31 x 2 + 1 + 1 = 64.
    {ZothPreset::kSwitch, 1, 4, 4, 32, 2, 2, 2, {15, 17}, 1, 0, 0, 64, 128},
    // One bit-flag kind over feeds 0 and 16; ring 15 + 1 + 1 = 17.
    {ZothPreset::kBitFlagMask, 1, 4, 4, 16, 1, 1, 1, {0, 16}, 2, 1, 1, 17, 34},
    // (16 + 16 - 2) x split factor 2 = 60; P = 1 with function flag 0x80;
    // the normal layer, then the head-overlap layer (feed 60); ring for a
    // switching decision every 2 passes: 1 + 2 x 60 + mono offset 1 = 122.
    {ZothPreset::kFeatures, 2, 4, 2, 60, 1, 1, 2, {60}, 1, 1, 1, 122, 244},
};

struct Version {
  int major;
  int minor;
};
const Version kVersions[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}};

class PresetLoadTest
    : public ResourceFixture,
      public ::testing::WithParamInterface<std::tuple<PresetExpect, Version, bool>> {};

TEST_P(PresetLoadTest, LoadsIntoTheBlocks) {
  const auto& [e, v, compressed] = GetParam();
  const qrtools::ZothModelDesc model = MakeZothPreset(e.preset, v.major, v.minor);
  if (!qrtools::ZothModelFitsVersion(model, v.major, v.minor)) {
    GTEST_SKIP() << "preset needs a later version";
  }
  Provide(compressed ? qrtools::WriteZothModelCompressed(model) : qrtools::WriteZothModel(model));

  for (std::uint32_t source : {1u, 3u}) {
    SCOPED_TRACE(::testing::Message() << "paper source " << source);
    ASSERT_EQ(Build(0x21, source), 0);
    const int s = source == 1 ? 0 : 1;  // item of the per-source lists
    RSC_ICMData* icm = nullptr;
    MLE_RESOURCE* mle = nullptr;
    RSC_ESCData* esc = nullptr;
    RSC_RBMData* rbm = nullptr;
    RSC_GetICMResourceData(reader_, &icm);
    RSC_GetMLEResourceData(reader_, &mle);
    RSC_GetESCResourceData(reader_, &esc);
    RSC_GetRBMResourceData(reader_, &rbm);

    // Model section.
    EXPECT_EQ(mle->modelResolution, 360);
    EXPECT_EQ(icm->modelResolution, 360);
    EXPECT_EQ(mle->bottomLength, 540);
    EXPECT_EQ(mle->headCount, e.heads);
    EXPECT_EQ(mle->lineCount, e.lines);
    EXPECT_EQ(mle->valueFigure1, 120);
    EXPECT_EQ(mle->valueFigure2, 24);
    for (int i = 0; i < e.lines; ++i) EXPECT_EQ(mle->lineWeight[i], 100 + i);
    EXPECT_EQ(e.heads == 1, mle->headOverlap == nullptr);
    EXPECT_EQ(RSC_VirtualNozzleCount(mle), e.virtualNozzles);
    EXPECT_EQ(icm->heads, mle);
    // Plane colour table: codes 1.., ESC/P codes 0, 1, 2, 4.
    ASSERT_EQ(icm->planeColorCount, e.colors);
    EXPECT_EQ(icm->planeColors[0], 1);
    EXPECT_EQ(icm->planeEscColors[e.colors - 1], e.colors == 4 ? 4 : 1);

    // Mode block and its per-source items.
    EXPECT_EQ(icm->dotCount, 720);
    EXPECT_EQ(icm->verticalResolution, 720);
    EXPECT_EQ(mle->modeResolution, 720);
    EXPECT_EQ(icm->bitsPerPixel, 2);
    EXPECT_EQ(icm->colorCount, e.colors);
    EXPECT_EQ(mle->colorCount, e.colors);
    EXPECT_EQ(icm->overlapCount, e.overlap);
    EXPECT_EQ(icm->polKindCount, e.polKinds);
    EXPECT_EQ(icm->polMaskSetCount, e.polSets);
    EXPECT_EQ(mle->headTopBase, 100 + s);
    EXPECT_EQ(mle->headTopMode, s == 0 ? -1 : 2);  // byte sign-extended
    EXPECT_EQ(icm->ignoreTop, 10 + s);
    EXPECT_EQ(icm->ignoreBottom, 20 + s);
    EXPECT_EQ(mle->minLength, 300 + s);
    EXPECT_EQ(mle->preBufferRaster, s == 0 ? -1 : 64);
    EXPECT_EQ(mle->htMaskSwitch, 1000 + s);
    EXPECT_EQ(mle->brsMethod, s);
    EXPECT_EQ(mle->htMaskSwitchOffset, 50 + s);
    EXPECT_EQ(icm->useHead.count, e.heads);
    for (int h = 0; h < e.heads; ++h) EXPECT_EQ(icm->useHead.use[h], 1);
    EXPECT_EQ(mle->colorCodes[0], 0x00);
    EXPECT_EQ(mle->colorCodes[1], 0x01);
    for (int c = 0; c < e.colors; ++c) EXPECT_EQ(mle->colorNozzleOffset[c], c % 2);
    EXPECT_EQ(icm->modeTableLength, e.colors);

    // Units.
    ASSERT_EQ(mle->unitCount, e.units);
    EXPECT_EQ(mle->unitIndex[0], 0);
    const MW_UNIT& unit = mle->units[0];
    EXPECT_EQ(unit.nozzlePitch, e.pitch);
    ASSERT_EQ(unit.layerCount, e.layers);
    const MW_LAYER& last = unit.layers[e.layers - 1];
    ASSERT_EQ(last.passCount, static_cast<int>(e.feeds.size()));
    for (std::size_t i = 0; i < e.feeds.size(); ++i) EXPECT_EQ(last.feeds[i], e.feeds[i]);
    EXPECT_EQ(unit.tableA.count, 1);

    // ESC block and the ring buffer's words.
    EXPECT_EQ(icm->ringRasters, source == 1 ? e.ringSheet : e.ringRoll);
    EXPECT_EQ(esc->dotSize, 0x10);
    EXPECT_EQ(esc->printMethod, 0x11);
    EXPECT_EQ(esc->runLengthThreshold, 1);
    ASSERT_EQ(esc->payloadLength, 3);
    EXPECT_EQ(esc->payload[1], 0x03);
    EXPECT_EQ(esc->payload[2], 0x10);
    EXPECT_EQ(esc->baseResolution, 1440);
    // Divisors the dot and nozzle resolutions: a pass's dots 720 / overlap
    // dpi apart, the nozzles 720 / pitch dpi.
    EXPECT_EQ(esc->horizontalDivisor, 720 / e.overlap);
    EXPECT_EQ(esc->verticalDivisor, 720 / e.pitch);
    EXPECT_EQ(esc->bitsPerPixel, 2);
    EXPECT_EQ(rbm->dotCount, 720);
    EXPECT_EQ(rbm->bitsPerPixel, 2);
    EXPECT_EQ(rbm->overlapCount, e.overlap);
    // The presets thin each pass to its share of the columns: repeat = overlap.
    EXPECT_EQ(rbm->repeatDivisor, 720 / e.overlap);
  }
  EXPECT_EQ(host_.resources.gets, std::vector<int>({256, 256}));
  EXPECT_EQ(host_.resources.frees, host_.resources.handedOut);
}

std::string PresetCaseName(
    const ::testing::TestParamInfo<std::tuple<PresetExpect, Version, bool>>& info) {
  const auto& [e, v, compressed] = info.param;
  std::string name = qrtools::ZothPresetName(e.preset);
  name += "_v";
  name += std::to_string(v.major * 10 + v.minor);
  name += compressed ? "_compressed" : "_plain";
  return name;
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetLoadTest,
                         ::testing::Combine(::testing::ValuesIn(kExpect),
                                            ::testing::ValuesIn(kVersions), ::testing::Bool()),
                         PresetCaseName);

// ---------------------------------------------------------------------------
// Single presets in detail.
// ---------------------------------------------------------------------------

class ReaderTest : public ResourceFixture {
 protected:
  // A layer's code, raster range, first feed and first nozzle range.
  static void ExpectLayer(const MW_LAYER& l, int code, int start, int end, int feed, int first,
                          int last) {
    EXPECT_EQ(l.code, code);
    EXPECT_EQ(l.startRaster, start);
    EXPECT_EQ(l.endRaster, end);
    EXPECT_EQ(l.feeds[0], feed);
    EXPECT_EQ(l.nozzleRanges[0].first, first);
    EXPECT_EQ(l.nozzleRanges[0].end, last);
  }
  MLE_RESOURCE* Mle() {
    MLE_RESOURCE* mle = nullptr;
    RSC_GetMLEResourceData(reader_, &mle);
    return mle;
  }
  RSC_ICMData* Icm() {
    RSC_ICMData* icm = nullptr;
    RSC_GetICMResourceData(reader_, &icm);
    return icm;
  }
};

TEST_F(ReaderTest, InterleaveUnitLayersAsWritten) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kInterleave2)), 0);
  const MW_UNIT& u = Mle()->units[0];
  // Top layer: code 0, rasters 1..1, feed 1, nozzle 0 only.
  const MW_LAYER& top = u.layers[0];
  ExpectLayer(top, 0, 1, 1, 1, 0, 1);
  EXPECT_EQ(top.maskIds, nullptr);
  // Normal layer: code 1, page start to end, feeds 3 and 5, all 4 nozzles.
  const MW_LAYER& normal = u.layers[1];
  EXPECT_EQ(normal.code, 1);
  EXPECT_EQ(normal.endRaster, 0);
  EXPECT_EQ(normal.nozzleRanges[1].end, 4);
  EXPECT_EQ(normal.groupCount, 1);
  EXPECT_EQ(normal.groupCodes[0], 1);
  EXPECT_EQ(normal.sideCodes[0], 1);
  EXPECT_EQ(u.tableA.length[0], 8);
  EXPECT_EQ(Mle()->cyclePasses, 2);
}

TEST_F(ReaderTest, OverlapKindsAndMaskList) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kOverlap2)), 0);
  RSC_ICMData* icm = Icm();
  ASSERT_EQ(icm->polKindCount, 2);
  EXPECT_EQ(icm->polKinds[0].flags, 0x0004);
  EXPECT_EQ(icm->polKinds[0].count, 16);
  EXPECT_EQ(icm->polKinds[0].values, nullptr);  // rotating kinds carry no values
  EXPECT_EQ(icm->polKinds[1].flags, 0x0008);
  ASSERT_EQ(icm->maskAssignmentCount, 2);
  EXPECT_EQ(icm->maskAssignment[1], 1);
  ASSERT_EQ(icm->startWordACount, 2);
  EXPECT_EQ(icm->startWordA[0], 0x55555555);
  EXPECT_EQ(static_cast<std::uint32_t>(icm->startWordB[1]), 0xAAAAAAAAu);
  const MW_LAYER& l = Mle()->units[0].layers[0];
  EXPECT_EQ(l.groupCodes[1], 2);
  ASSERT_NE(l.maskIds, nullptr);
  EXPECT_EQ(l.maskIds[1], 1);
}

TEST_F(ReaderTest, TwoHeadsFigures) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kTwoHeads)), 0);
  MLE_RESOURCE* mle = Mle();
  EXPECT_EQ(mle->headNozzles[0], 32);
  EXPECT_EQ(mle->headNozzles[1], 32);
  ASSERT_NE(mle->headOverlap, nullptr);
  EXPECT_EQ(mle->headOverlap[0], 4);
  RSC_ICMData* icm = Icm();
  // H x C colour codes: both heads K, C.
  EXPECT_EQ(icm->colorCodes[2], 0x00);
  EXPECT_EQ(icm->colorCodes[3], 0x01);
  EXPECT_EQ(icm->maskWordCount, 4);
  EXPECT_EQ(static_cast<std::uint32_t>(icm->maskWords[2]), 0xF0F0F0F0u);
  EXPECT_EQ(icm->variantCount, 1);
  // The head-overlap layer of row 1 (code 36) over the shared nozzles 28..31
  // with mask id 0.
  const MW_LAYER& overlap = mle->units[0].layers[1];
  EXPECT_EQ(overlap.code, 36);
  EXPECT_EQ(overlap.nozzleRanges[0].first, 28);
  EXPECT_EQ(overlap.nozzleRanges[0].end, 32);
  ASSERT_NE(overlap.maskIds, nullptr);
  EXPECT_EQ(overlap.maskIds[0], 0);
}

TEST_F(ReaderTest, FooterNullPasses) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kFooter)), 0);
  const MW_UNIT& u = Mle()->units[0];
  EXPECT_EQ(u.unitFlags, 0x0001);
  ASSERT_EQ(u.nullPassCount, 1);
  EXPECT_EQ(u.nullPassKinds[0], 2);
  EXPECT_EQ(u.nullPassIndexes[0], 0);
  EXPECT_EQ(u.footerNullPasses, 1);
  EXPECT_EQ(u.transitionNullPasses, 0);
  // Normal layer to 32 above the end; the candidates continue its cycle
  // over the whole page; the footer from 32 above the end, feed 8, the last
  // 8 nozzles.
  ExpectLayer(u.layers[0], 1, 0, -32, 32, 0, 32);
  ExpectLayer(u.layers[1], 5, 0, 0, 32, 0, 32);
  ExpectLayer(u.layers[2], 2, -32, 0, 8, 24, 32);
}

TEST_F(ReaderTest, SwitchSlotsAndBottom) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kSwitch)), 0);
  MLE_RESOURCE* mle = Mle();
  // Slots 0 and 3 present with different units; 1 and 2 absent.
  EXPECT_EQ(mle->unitIndex[0], 0);
  EXPECT_EQ(mle->unitIndex[1], -1);
  EXPECT_EQ(mle->unitIndex[2], -1);
  EXPECT_EQ(mle->unitIndex[3], 1);
  EXPECT_EQ(mle->bottomFixed, 96);
  const MW_UNIT& u = mle->units[0];
  EXPECT_EQ(u.rangeBase, 33);
  // Table C: one entry, length 64, adjust 32, phase 0.
  ASSERT_EQ(u.tableC.count, 1);
  EXPECT_EQ(u.tableC.length[0], 64);
  EXPECT_EQ(u.tableC.adjust[0], 32);
  EXPECT_EQ(u.tableC.phase[0], 0);
  // Normal interleave: feeds 33 and 31, to 33 above the end; switch layer
  // from 64 above the end, feeds 15 and 17 over nozzles 16..31.
  ExpectLayer(u.layers[0], 1, 0, -33, 33, 0, 32);
  EXPECT_EQ(u.layers[0].feeds[1], 31);
  ExpectLayer(u.layers[1], 6, -64, 0, 15, 16, 32);
  EXPECT_EQ(u.layers[1].feeds[1], 17);
  EXPECT_EQ(u.layers[1].nozzleRanges[1].first, 16);
  EXPECT_EQ(mle->units[1].nozzlePitch, 1);
}

TEST_F(ReaderTest, BitFlagKind) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kBitFlagMask)), 0);
  RSC_ICMData* icm = Icm();
  ASSERT_NE(icm->polKinds[0].table, nullptr);
  EXPECT_EQ(icm->polKinds[0].table->rowBytes, 4);
  EXPECT_EQ(icm->polKinds[0].table->table, 0);
  EXPECT_EQ(icm->polKinds[0].matrix, nullptr);
  ASSERT_EQ(icm->bitFlagTableCount, 1);
  EXPECT_EQ(icm->bitFlagTables[0].rowBytes, 4);
  EXPECT_EQ(icm->bitFlagTables[0].rowCount, 4);
  EXPECT_EQ(icm->bitFlagTables[0].rows[4], 0x55);
  EXPECT_EQ(icm->bitFlagTables[0].extra, nullptr);
}

class FeaturesTest : public ReaderTest, public ::testing::WithParamInterface<Version> {};

TEST_P(FeaturesTest, EveryModuleAndTable) {
  const Version v = GetParam();
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kFeatures, v.major, v.minor)), 0);
  RSC_ICMData* icm = Icm();
  MLE_RESOURCE* mle = Mle();
  // Function flags: 0x20 lower end, 0x40 UND, 0x80 mask per colour, 0x100
  // ARC, 0x200 split, 0x400 switching, 0x800, 0x1000, 0x2000 positions,
  // 0x10000, 0x20000, 0x40000, 0x80000, 0x200000.
  EXPECT_EQ(icm->functionFlags, 0x2F3FE0u);
  EXPECT_EQ(mle->functionFlags, 0x2F3FE0u);
  EXPECT_EQ(reader_->functionFlags, 0x2F3FE0u);
  EXPECT_EQ(mle->gapCorrection, 1);
  EXPECT_EQ(mle->flag800, 1);
  EXPECT_EQ(icm->flag800Bytes[7], 8);
  // Split factor 2 doubles the head figures.
  EXPECT_EQ(mle->headNozzles[0], 32);
  EXPECT_EQ(mle->headOverlap[0], 4);
  ASSERT_NE(icm->split, nullptr);
  EXPECT_EQ(icm->split->factor, 2);
  EXPECT_EQ(icm->split->codes[3], 0x11);
  EXPECT_EQ(icm->colorCodes[1], 0x01);  // C codes only with split
  EXPECT_EQ(icm->horizontalPositions->positions[1], 8);
  EXPECT_EQ(icm->horizontalPositions->offsets[1], 4);
  EXPECT_EQ(icm->switching->period, 2);
  EXPECT_EQ(icm->switching->monoOffset, 1);
  EXPECT_EQ(icm->switching->reserved, 30);
  EXPECT_EQ(icm->switching->monoCode, 0x00);
  EXPECT_EQ(icm->switching->bytes[2], 3);
  EXPECT_EQ(icm->arc->numerator, 360);
  EXPECT_EQ(icm->arc->corrections[1], -1);
  ASSERT_NE(icm->und, nullptr);
  EXPECT_EQ(mle->und, icm->und);
  EXPECT_EQ(icm->und->count, 2);
  EXPECT_EQ(icm->und->headCodes[1], 0x01);
  EXPECT_EQ(icm->und->pageCodes[1], 0x01);  // the ESC/P code page colour 2 maps to
  EXPECT_EQ(icm->und->firstRows[1], 0);
  EXPECT_EQ(mle->units[0].layers[1].code, 36);
  EXPECT_EQ(mle->lowerEndEnable, 1);
  EXPECT_EQ(mle->lowerEndValue, 3);
  EXPECT_EQ(icm->maskAssignmentCount, 2);  // P 1 x UND k 2
  EXPECT_EQ(icm->polKinds[0].spread->value[2], 200);
  EXPECT_EQ(icm->polKinds[0].matrix->rowBytes, 8);
  EXPECT_EQ(icm->matrices[0].thresholds[1], 200);
  EXPECT_EQ(icm->stackedHalftone, 1);
  ASSERT_NE(reader_->esc->remap, nullptr);
  EXPECT_EQ(reader_->esc->remap->replacements[0], 0x01);
  EXPECT_EQ(icm->escFlag4, 1);

  // Complement data: model block and both unit blocks.
  ASSERT_NE(icm->complement, nullptr);
  const PMC_RESOURCE* pmc = icm->complement->pmcData;
  ASSERT_NE(pmc, nullptr);
  ASSERT_EQ(pmc->maskSetCount, 1);
  EXPECT_EQ(pmc->maskSets[0].tables1[0][3], 4);
  EXPECT_EQ(pmc->maskSets[0].tables2[0][1], 6);
  EXPECT_EQ(pmc->polRows, 2);
  EXPECT_EQ(pmc->polTable[3], 0x44);
  EXPECT_EQ(pmc->carryFlag, 1);
  ASSERT_EQ(pmc->kindCount, 2);
  EXPECT_EQ(pmc->kindTable[1], 8);
  const CMS_UNIT_DATA* cms = icm->complement->cmsData;
  ASSERT_NE(cms, nullptr);
  EXPECT_EQ(cms->count, 2);
  EXPECT_EQ(cms->thresholds[1], 20);
  EXPECT_EQ(cms->types[1], 2);

  // Feature modules, handed over and released by their new owners.
  LHT_Data* lht = nullptr;
  SSS_Data* sss = nullptr;
  YDS_Data* yds = nullptr;
  NLM_Data* nlm = nullptr;
  RLS_Data* rls = nullptr;
  RSC_TransferLht(&lht, reader_);
  RSC_TransferSss(&sss, reader_);
  RSC_TransferYds(&yds, reader_);
  RSC_TransferNlm(&nlm, reader_);
  RSC_TransferRls(&rls, reader_);
  EXPECT_EQ(reader_->lht, nullptr);
  EXPECT_EQ(reader_->rls, nullptr);
  EXPECT_EQ(LHT_GetEnable(lht), 1);
  EXPECT_EQ(lht->arrayCount, 2);
  EXPECT_EQ(lht->thresholds[1][2], 24);
  EXPECT_EQ(lht->halftoneIndexes[1][0], 8);
  EXPECT_EQ(SSS_GetEnable(sss), 1);
  EXPECT_EQ(SSS_GetShiftResolution(sss), 720);
  EXPECT_EQ(SSS_GetShift(1, sss), 0xFFFD);  // -3 as unsigned 16 bits
  EXPECT_EQ(yds->valid, 1);
  EXPECT_EQ(yds->resolution, 4);
  EXPECT_EQ(yds->workResolution, 8);  // times the split factor
  EXPECT_EQ(yds->headColumns[2], 1);
  // Split order: line group g takes colour C-1-g of head 0, sub-lines in
  // order: colour 1 (codes 01 11), then colour 0 (00 10).
  EXPECT_EQ(nlm->lineCodes[0], 0x01);
  EXPECT_EQ(nlm->lineCodes[1], 0x11);
  EXPECT_EQ(nlm->lineCodes[2], 0x00);
  EXPECT_EQ(nlm->lineCodes[3], 0x10);
  EXPECT_EQ(nlm->valid, 1);
  EXPECT_EQ(nlm->hasKind2, 1);
  EXPECT_EQ(rls->kind2Count, 2);
  EXPECT_EQ(rls->kind2Lines[0], 2);
  EXPECT_EQ(rls->timingCount, 2);
  EXPECT_EQ(rls->areas[1].nozzles[1], 4);
  LHT_Free(&lht, &host_.callbacks);
  SSS_Free(&sss, &host_.callbacks);
  YDS_Free(&yds, &host_.callbacks);
  NLM_Free(&nlm, &host_.callbacks);
  RLS_Free(&rls, &host_.callbacks);
}

INSTANTIATE_TEST_SUITE_P(Versions, FeaturesTest,
                         ::testing::Values(Version{1, 3}, Version{1, 4}, Version{2, 0}),
                         [](const auto& info) {
                           std::string name = "v";
                           name += std::to_string(info.param.major * 10 + info.param.minor);
                           return name;
                         });

// ---------------------------------------------------------------------------
// Ids, slots and sources.
// ---------------------------------------------------------------------------

TEST_F(ReaderTest, SlotsNamingOneUnitShareIt) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes[0].slotMask = 0xF;  // all four slots; bits 1, 2 add two LE32, bit 3 one
  m.modes[0].slotExtra = {5, 6};
  m.units.push_back(m.units[0]);
  m.units[1].idA = 7;
  for (auto& s : m.modes[0].sources) s.slots = {{{1, 0}, {7, 0}, {1, 0}, {7, 0}}};
  ASSERT_EQ(BuildModel(m), 0);
  MLE_RESOURCE* mle = Mle();
  EXPECT_EQ(mle->unitCount, 2);
  EXPECT_EQ(mle->unitIndex[0], 0);
  EXPECT_EQ(mle->unitIndex[1], 1);
  EXPECT_EQ(mle->unitIndex[2], 0);
  EXPECT_EQ(mle->unitIndex[3], 1);
  EXPECT_EQ(Icm()->slotExtra[1], 6);
}

TEST_F(ReaderTest, AbsentSlotUnderWideIds) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes[0].slotMask = 0x3;
  for (auto& s : m.modes[0].sources) s.slots[1] = {-1, -1};
  ASSERT_EQ(BuildModel(m), 0);
  EXPECT_EQ(Mle()->unitIndex[1], -1);
  EXPECT_EQ(Mle()->unitCount, 1);
}

TEST_F(ReaderTest, UnitListedTwiceTakesTheLater) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  qrtools::ZothUnitDesc later = m.units[0];
  later.rangeBase = 5;
  later.brsFlags = 0x8001;
  m.units.push_back(later);
  ASSERT_EQ(BuildModel(m), 0);
  EXPECT_EQ(Mle()->units[0].rangeBase, 5);
  EXPECT_EQ(Mle()->units[0].brsFlags, 0x8001);
}

TEST_F(ReaderTest, WideIdsTakeTheWholeModeId) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes[0].id = 0x1234;
  m.units[0].idB = 9;
  for (auto& s : m.modes[0].sources) s.slots[0] = {1, 9};
  Provide(qrtools::WriteZothModel(m));
  EXPECT_EQ(Build(0x1234), 0);
  EXPECT_EQ(Build(0x34), RSC_ERR_NO_MODE);
}

TEST_F(ReaderTest, ByteIdsMatchOnlyIdsBelow256) {
  // Version 1.1: the mode id 0x21 is one byte, compared with the job's
  // whole id after zero extension.
  Provide(qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kSinglePass, 1, 1)));
  EXPECT_EQ(Build(0x21), 0);
  EXPECT_EQ(Build(0x121), RSC_ERR_NO_MODE);
}

TEST_F(ReaderTest, FirstMatchingModeIsTaken) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes.push_back(m.modes[0]);
  m.modes[1].dotCount = 360;
  m.modes[1].dotSize = 0x20;
  ASSERT_EQ(BuildModel(m), 0);
  EXPECT_EQ(Icm()->dotCount, 720);
  EXPECT_EQ(reader_->esc->dotSize, 0x10);
}

TEST_F(ReaderTest, SecondModeBlockAndItsEscBlock) {
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes.push_back(m.modes[0]);
  m.modes[1].id = 0x22;
  m.modes[1].dotCount = 360;
  m.modes[1].dotSize = 0x20;
  ASSERT_EQ(BuildModel(m, 0x22), 0);
  EXPECT_EQ(Icm()->dotCount, 360);
  EXPECT_EQ(reader_->esc->dotSize, 0x20);
}

TEST_F(ReaderTest, ThreeSourcesReadAsRuns) {
  // Sources 0, 2 and 4: per-source lists are runs of three items; source 2
  // is item 1 of each run.
  qrtools::ZothModelDesc m = MakeZothPreset(ZothPreset::kSinglePass);
  m.modes[0].sourceMask = 0x15;
  m.modes[0].sources.push_back(m.modes[0].sources[1]);
  for (int i = 0; i < 3; ++i) {
    m.modes[0].sources[i].minLength = 700 + i;
    m.modes[0].sources[i].htMaskSwitchOffset = 80 + i;
    m.modes[0].sources[i].ringRasters = 40 + i;
  }
  ASSERT_EQ(BuildModel(m, 0x21, 2), 0);
  EXPECT_EQ(Mle()->minLength, 701);
  EXPECT_EQ(Mle()->htMaskSwitchOffset, 81);
  EXPECT_EQ(Icm()->ringRasters, 41u);
  EXPECT_EQ(BuildModel(m, 0x21, 1), RSC_ERR_NO_PAPER_SOURCE);
}

TEST_F(ReaderTest, ModulesStayOffWithoutTheirFlags) {
  ASSERT_EQ(BuildModel(MakeZothPreset(ZothPreset::kSinglePass, 1, 3)), 0);
  EXPECT_EQ(LHT_GetEnable(reader_->lht), 0);
  EXPECT_EQ(SSS_GetEnable(reader_->sss), 0);
  EXPECT_EQ(reader_->nlm->valid, 0);
  EXPECT_EQ(reader_->yds->valid, 0);
  EXPECT_EQ(Mle()->lowerEndEnable, 0);
  EXPECT_EQ(Mle()->lowerEndValue, 2);
  // 1.3 form without split: each module's lines take the H x C codes
  // reversed: K C M Y -> line 0 = Y (04), line 3 = K (00).
  EXPECT_EQ(reader_->nlm->lineCodes[0], 0x04);
  EXPECT_EQ(reader_->nlm->lineCodes[3], 0x00);
  EXPECT_EQ(reader_->yds->lineCodes[1], 0x02);
  EXPECT_EQ(reader_->rls->lineCodes[2], 0x01);
}

// Without the getter that tells the length the resource comes through the
// plain getter and its header states the length: bytes 5 to 8 hold bits
// 16-23, 0-7, 24-31 and 8-15 of the size after the 9 header bytes.
class PlainGetterTest : public ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    host_.callbacks.getResourceSized = nullptr;
  }
  static void StateSize(ZothBytes& b, std::uint32_t size) {
    b[5] = static_cast<std::uint8_t>(size >> 16);
    b[6] = static_cast<std::uint8_t>(size);
    b[7] = static_cast<std::uint8_t>(size >> 24);
    b[8] = static_cast<std::uint8_t>(size >> 8);
  }
};

TEST_F(PlainGetterTest, ReadsEveryPreset) {
  for (ZothPreset preset : qrtools::kAllZothPresets) {
    SCOPED_TRACE(qrtools::ZothPresetName(preset));
    ASSERT_EQ(BuildModel(MakeZothPreset(preset)), 0);
    EXPECT_EQ(host_.resources.gets.back(), 256);
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
}

// Headers that state no expanded block: refused before anything is read
// past the header, and the resource is handed back.
TEST_F(PlainGetterTest, RefusesAnInconsistentHeader) {
  const ZothBytes full = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kInterleave2));
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    int code;
  };
  for (const Case c : {Case{"method byte 1", 4, 1, RSC_ERR_COMPRESSED},
                       Case{"method byte 2", 4, 2, RSC_ERR_COMPRESSED},
                       Case{"first signature byte", 9, 0xAC, RSC_ERR_BAD_HEADER},
                       Case{"last signature byte", 11, 0x00, RSC_ERR_BAD_HEADER}}) {
    SCOPED_TRACE(c.name);
    ZothBytes b = full;
    b[c.at] = c.value;
    host_.resources.expandCompressed = false;
    Provide(b);
    EXPECT_EQ(Build(), c.code);
    EXPECT_EQ(reader_, nullptr);
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
  // Sizes 0 to 2 leave no room for the signature.
  for (std::uint32_t size : {0u, 1u, 2u}) {
    ZothBytes b = full;
    StateSize(b, size);
    Provide(b);
    EXPECT_EQ(Build(), RSC_ERR_BAD_HEADER) << size;
  }
}

// The same damaged header answers the same code through either getter: the
// version first, then the method; the stated length only where the block
// has nothing else to tell its end (a sized getter does not read it).
TEST_F(ResourceFixture, BothGettersCheckTheHeaderInOneOrder) {
  const ZothBytes full = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kInterleave2));
  struct Change {
    std::size_t at;
    std::uint8_t value;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    int code;
  };
  const Case cases[] = {
      {"major top bit", {{1, 0x80}}, RSC_ERR_VERSION},
      {"minor top bit", {{3, 0x81}}, RSC_ERR_VERSION},
      {"major top bit, method 1", {{1, 0x80}, {4, 1}}, RSC_ERR_VERSION},
      {"minor top bit, no signature", {{3, 0x80}, {9, 0x00}}, RSC_ERR_VERSION},
      {"major top bit, stated size 0", {{1, 0xFF}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}, RSC_ERR_VERSION},
      {"method 1, no signature", {{4, 1}, {10, 0x00}}, RSC_ERR_COMPRESSED},
      {"method 2", {{4, 2}}, RSC_ERR_COMPRESSED},
  };
  const auto sized = host_.callbacks.getResourceSized;
  ASSERT_NE(sized, nullptr);
  host_.resources.expandCompressed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZothBytes b = full;
    for (const Change& change : c.changes) b[change.at] = change.value;
    Provide(b);
    host_.callbacks.getResourceSized = sized;
    EXPECT_EQ(Build(), c.code) << "sized getter";
    EXPECT_EQ(reader_, nullptr);
    host_.callbacks.getResourceSized = nullptr;
    EXPECT_EQ(Build(), c.code) << "plain getter";
    EXPECT_EQ(reader_, nullptr);
    EXPECT_EQ(host_.resources.outstanding, 0);
  }
}

// A block of every length short of the whole resource whose header states
// exactly that length is refused: no read goes past the stated end (the
// sanitizer build checks the bytes beyond it are never touched, since the
// block handed out is exactly that long).
TEST_F(PlainGetterTest, ReadsStopAtTheStatedLength) {
  const ZothBytes full = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kFeatures));
  for (std::size_t n = 12; n < full.size(); ++n) {
    ZothBytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    StateSize(b, static_cast<std::uint32_t>(n - 9));
    Provide(b);
    ASSERT_NE(Build(), 0) << n;
  }
  // The same whole block reads whichever getter is used.
  Provide(full);
  EXPECT_EQ(Build(), 0);
}

TEST_F(ReaderTest, MissingResource) {
  EXPECT_EQ(Build(), RSC_ERR_NO_RESOURCE);
  EXPECT_EQ(reader_, nullptr);
}

TEST_F(ReaderTest, DestructorAcceptsNull) { RSC_Destructor(nullptr); }

}  // namespace
