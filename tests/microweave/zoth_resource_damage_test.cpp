// Damaged model resources: each check of the reader answers its code, in the
// reader's check order, with every block it allocated released and the
// resource handed back; and an allocation failure at every call of a full
// load is reported and leaves nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "microweave/zoth_complement_data.h"
#include "microweave/zoth_nozzlelimitedmode.h"
#include "microweave/zoth_reactiveliquidswitch.h"
#include "microweave/zoth_ydirectionshift.h"
#include "tests/microweave/zoth_resource_fixture.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothBytes;
using qrtools::ZothLayout;
using qrtools::ZothModelDesc;
using qrtools::ZothPreset;
using zoth_test::ResourceFixture;

// Checks that the model-resource reader refuses damaged resources and cleans up after itself. The
// helpers write a preset with the writer's own checks turned off, then damage it in one of two
// ways: by changing the description before writing, or by patching bytes at offsets the writer
// reports in a ZothLayout. The 16- and 32-bit patch helpers write little-endian, low byte first.
// Each DamageCase pairs such a resource with the code, mode and paper source expected from Build;
// after a refusal the reader must be null and the resource freed once. Further tests cut resources
// short at every block boundary and at every byte count. They also fail each allocation call of a
// full load in turn.
void Put16(ZothBytes& b, std::size_t at, int v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// The top byte is widened to 32 bits before its shift by 24, so that a set high bit does not
// overflow a signed int; the lower three bytes promote to int and stay in range.
std::uint32_t Get32(const ZothBytes& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
         (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// Writes byte i as bits 8i..8i+7 of v; b.at throws on an offset past the end, so a wrong layout
// offset fails the test rather than writing out of bounds.
void Put32(ZothBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A preset written without the writer's own checks, then patched.
ZothBytes Written(ZothModelDesc m, const std::function<void(ZothModelDesc&)>& change = {},
                  ZothLayout* layout = nullptr) {
  // The change runs on the caller's copy before the check flag is cleared, so a description made
  // invalid here still reaches the bytes instead of being refused by the writer.
  if (change) change(m);
  m.check = false;
  return qrtools::WriteZothModel(m, layout);
}

ZothBytes Patched(ZothPreset preset,
                  const std::function<void(ZothBytes&, const ZothLayout&)>& patch) {
  // WriteZothModel fills this layout with the offsets of sections, directories, blocks and size
  // fields, which the patch then uses to locate the field it damages.
  ZothLayout layout;
  ZothBytes b = Written(MakeZothPreset(preset), {}, &layout);
  patch(b, layout);
  return b;
}

ZothBytes Changed(ZothPreset preset, const std::function<void(ZothModelDesc&)>& change) {
  return Written(MakeZothPreset(preset), change);
}

// mode and source are handed to Build; expand sets host_.resources.expandCompressed before the
// resource is provided. By default a case asks for mode 0x21 from source 1 with expansion on.
struct DamageCase {
  const char* name;
  std::function<ZothBytes()> make;
  int code;
  std::uint32_t mode = 0x21;
  std::uint32_t source = 1;
  bool expand = true;
};

std::vector<DamageCase> Cases() {
  using P = ZothPreset;
  std::vector<DamageCase> c;
  // Header: the version's top bits before the compression byte.
  c.push_back({"major_top_bit_190",
               [] {
                 return Patched(P::kSinglePass,
                                [](ZothBytes& b, const ZothLayout&) { b[1] |= 0x80; });
               },
               RSC_ERR_VERSION});
  // Both the minor version's top bit and the compression byte are set, with expansion off. The
  // expected version code shows that the version is checked before compression.
  c.push_back({"minor_top_bit_before_compression_190",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout&) {
                   b[3] |= 0x80;
                   b[4] = 1;
                 });
               },
               RSC_ERR_VERSION, 0x21, 1, false});
  // The compression byte alone is set and expansion is off, so the reader meets a compressed
  // resource it may not expand.
  c.push_back(
      {"still_compressed_105",
       [] { return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout&) { b[4] = 1; }); },
       RSC_ERR_COMPRESSED, 0x21, 1, false});
  // Directories.
  c.push_back({"no_modes_165_before_any_block",
               [] { return Changed(P::kSinglePass, [](ZothModelDesc& m) { m.modes.clear(); }); },
               RSC_ERR_NO_MODE});
  // The resource is undamaged, but Build asks for mode 0x22, which the preset does not list.
  c.push_back({"mode_not_listed_165", [] { return Written(MakeZothPreset(P::kSinglePass)); },
               RSC_ERR_NO_MODE, 0x22});
  // The same undamaged preset asked for source 2, outside its source mask, and, in the next case,
  // source 5, beyond the four sources.
  c.push_back({"source_not_in_mask_166", [] { return Written(MakeZothPreset(P::kSinglePass)); },
               RSC_ERR_NO_PAPER_SOURCE, 0x21, 2});
  c.push_back({"source_beyond_4_166", [] { return Written(MakeZothPreset(P::kSinglePass)); },
               RSC_ERR_NO_PAPER_SOURCE, 0x21, 5});
  c.push_back({"unit_not_listed_176",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   // Every source of mode 0 points its first slot at unit 5, which the unit
                   // directory does not hold.
                   for (auto& s : m.modes[0].sources) s.slots[0] = {5, 0};
                 });
               },
               RSC_ERR_NO_UNIT});
  // Two faults at once, an unlisted unit and an ESC directory count of zero. The expected code is
  // the unit's, so units are checked before the ESC directory.
  c.push_back({"units_before_esc_176",
               [] {
                 ZothLayout layout;
                 ZothBytes b = Written(
                     MakeZothPreset(P::kSinglePass),
                     [](ZothModelDesc& m) {
                       for (auto& s : m.modes[0].sources) s.slots[0] = {5, 0};
                     },
                     &layout);
                 Put16(b, layout.escDirectory, 0);
                 return b;
               },
               RSC_ERR_NO_UNIT});
  c.push_back({"esc_count_0_184",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put16(b, l.escDirectory, 0);
                 });
               },
               RSC_ERR_NO_ESC});
  // Rewrites the 32-bit field that follows the 16-bit count at the start of the ESC directory to
  // 0x22, so no ESC entry matches the requested mode 0x21.
  c.push_back({"esc_mode_not_listed_184",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put32(b, l.escDirectory + 2, 0x22);
                 });
               },
               RSC_ERR_NO_ESC});
  // Sizes.
  c.push_back({"mode_block_longer_than_read_192",
               [] {
                 // One byte more than the reader consumes from the mode block answers a bad size.
                 // The next case, one byte less, makes the reader run out of block and answers
                 // truncated.
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put32(b, l.modeSizeFields[0], Get32(b, l.modeSizeFields[0]) + 1);
                 });
               },
               RSC_ERR_BAD_SIZE});
  c.push_back({"mode_block_shorter_than_read_191",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put32(b, l.modeSizeFields[0], Get32(b, l.modeSizeFields[0]) - 1);
                 });
               },
               RSC_ERR_TRUNCATED});
  c.push_back({"unit_block_longer_than_read_192",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put32(b, l.unitSizeFields[0], Get32(b, l.unitSizeFields[0]) + 1);
                 });
               },
               RSC_ERR_BAD_SIZE});
  c.push_back({"esc_block_past_the_end_191",
               [] {
                 // Growing the ESC block's size by one puts its end past the resource, which
                 // counts as truncation rather than a bad size.
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   Put32(b, l.escSizeFields[0], Get32(b, l.escSizeFields[0]) + 1);
                 });
               },
               RSC_ERR_TRUNCATED});
  c.push_back({"negative_head_count_192",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   // Put16 keeps the low 16 bits of -1, so the field at offset 6 of the model
                   // section becomes 0xFFFF, a negative head count.
                   Put16(b, l.modelSection + 6, -1);
                 });
               },
               RSC_ERR_BAD_SIZE});
  c.push_back({"negative_block_size_192",
               [] {
                 return Patched(P::kSinglePass, [](ZothBytes& b, const ZothLayout& l) {
                   // 0x80000000 has only the sign bit set, so it is negative when read as a signed
                   // 32-bit size.
                   Put32(b, l.unitSizeFields[0], 0x80000000u);
                 });
               },
               RSC_ERR_BAD_SIZE});
  c.push_back({"payload_above_256_193",
               [] {
                 return Changed(P::kSinglePass,
                                [](ZothModelDesc& m) { m.modes[0].payloadLengthOverride = 257; });
               },
               RSC_ERR_ESC_PAYLOAD});
  // Units that would mislead the planner.
  c.push_back(
      {"pitch_0_194",
       [] { return Changed(P::kSinglePass, [](ZothModelDesc& m) { m.units[0].pitch = 0; }); },
       RSC_ERR_BAD_UNIT});
  c.push_back(
      {"unit_without_layers_194",
       [] { return Changed(P::kSinglePass, [](ZothModelDesc& m) { m.units[0].layers.clear(); }); },
       RSC_ERR_BAD_UNIT});
  c.push_back({"heads_without_nozzles_194",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   // The head, its layer range and the ring size are zeroed together, so the
                   // unit's nozzle-less head is the fault the case reaches.
                   m.headNozzles = {0};
                   m.units[0].layers[0].ranges[0] = {0, 0};
                   m.modes[0].sources[0].ringRasters = 0;
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"layer_without_passes_194",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   m.units[0].layers[0].feeds.clear();
                   m.units[0].layers[0].ranges.clear();
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"layer_without_groups_194",
               [] {
                 return Changed(P::kSinglePass,
                                [](ZothModelDesc& m) { m.units[0].layers[0].groups.clear(); });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"layer_without_sides_194",
               [] {
                 return Changed(P::kSinglePass,
                                [](ZothModelDesc& m) { m.units[0].layers[0].sides.clear(); });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"cycle_of_feeds_0_194",
               [] {
                 return Changed(P::kOverlap2, [](ZothModelDesc& m) {
                   // The overlap-2 preset with both feeds of its cycle zero, so the layer never
                   // advances.
                   m.units[0].layers[0].feeds = {0, 0};
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"range_past_the_heads_194",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   m.units[0].layers[0].ranges[0] = {0, 33};
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"range_reversed_194",
               [] {
                 return Changed(P::kInterleave2, [](ZothModelDesc& m) {
                   m.units[0].layers[0].ranges[0] = {2, 1};
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"no_range_reaches_the_last_nozzle_194",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   m.units[0].layers[0].ranges[0] = {0, 31};
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"group_code_0_194",
               [] {
                 return Changed(P::kSinglePass,
                                [](ZothModelDesc& m) { m.units[0].layers[0].groups = {0}; });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"group_code_above_overlap_194",
               [] {
                 return Changed(P::kOverlap2, [](ZothModelDesc& m) {
                   // The overlap-2 preset given group code 3, above its overlap of 2.
                   m.units[0].layers[0].groups = {1, 3};
                 });
               },
               RSC_ERR_BAD_UNIT});
  c.push_back({"transition_without_footer_194",
               [] {
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   // A copy of layer 0 is added under code 10, and no footer layer is added with
                   // it.
                   m.units[0].layers.push_back(m.units[0].layers[0]);
                   m.units[0].layers[1].code = 10;
                 });
               },
               RSC_ERR_BAD_UNIT});
  // Indexes into tables.
  c.push_back({"mask_id_beyond_the_sets_195",
               [] {
                 return Changed(P::kOverlap2, [](ZothModelDesc& m) {
                   // The overlap-2 preset's second mask id becomes 2, past the mask sets the mode
                   // holds.
                   m.units[0].layers[0].maskIds = {0, 2};
                 });
               },
               RSC_ERR_BAD_INDEX});
  c.push_back(
      {"mask_assignment_beyond_the_kinds_195",
       [] {
         return Changed(P::kOverlap2, [](ZothModelDesc& m) { m.modes[0].maskAssignment = {0, 2}; });
       },
       RSC_ERR_BAD_INDEX});
  c.push_back({"bit_flag_table_index_195",
               [] {
                 return Changed(P::kBitFlagMask,
                                [](ZothModelDesc& m) { m.modes[0].polKinds[0].table[1] = 1; });
               },
               RSC_ERR_BAD_INDEX});
  c.push_back({"matrix_index_195",
               [] {
                 return Changed(P::kFeatures,
                                [](ZothModelDesc& m) { m.modes[0].polKinds[0].matrix[1] = 1; });
               },
               RSC_ERR_BAD_INDEX});
  c.push_back({"gradation_word_index_195",
               [] {
                 return Changed(P::kTwoHeads, [](ZothModelDesc& m) {
                   m.modes[0].polKinds[0].values = {0, 2};
                 });
               },
               RSC_ERR_BAD_INDEX});
  c.push_back({"rotating_kind_without_start_word_195",
               [] { return Changed(P::kOverlap2, [](ZothModelDesc& m) { m.startWordB.clear(); }); },
               RSC_ERR_BAD_INDEX});
  c.push_back({"ring_below_the_pass_span_196",
               [] {
                 // 4 nozzles at pitch 2 span 7 rasters.
                 return Changed(P::kInterleave2,
                                [](ZothModelDesc& m) { m.modes[0].sources[0].ringRasters = 6; });
               },
               RSC_ERR_RING_TOO_SMALL});
  c.push_back({"ring_without_the_colour_offsets_196",
               [] {
                 // The same span, but the colour offsets 0 1 0 1 put colours
                 // 1 and 3 one raster above the head position: the head is
                 // 1 + 7 = 8 rasters high, 7 is one short.
                 return Changed(P::kInterleave2,
                                [](ZothModelDesc& m) { m.modes[0].sources[0].ringRasters = 7; });
               },
               RSC_ERR_RING_TOO_SMALL});
  c.push_back({"ring_without_a_wide_offset_spread_196",
               [] {
                 // Offsets 2 9 2 9 at pitch 2: spread 7 + 3 x 2 + 1 = 14; 13
                 // is one short (the offsets are rasters, not nozzles).
                 return Changed(P::kInterleave2, [](ZothModelDesc& m) {
                   m.modes[0].colorOffsets = {2, 9, 2, 9};
                   m.modes[0].sources[0].ringRasters = 13;
                 });
               },
               RSC_ERR_RING_TOO_SMALL});
  // Feature modules and complement data, codes passed through.
  c.push_back({"fewer_codes_than_lines_yds_first_1001",
               [] {
                 // Version 1.3 with a fifth line weight; the expected code is the y-direction
                 // shift module's own, passed through unchanged by the reader.
                 return Changed(P::kSinglePass, [](ZothModelDesc& m) {
                   m.major = 1;
                   m.minor = 3;
                   m.lineWeights.push_back(0);  // 5 lines, 4 codes
                 });
               },
               YDS_ERR_FEW_CODES});
  c.push_back({"split_of_no_colour_1002",
               [] {
                 return Changed(P::kFeatures, [](ZothModelDesc& m) {
                   // Every per-colour table of the mode is emptied along with the colour count, so
                   // the split module meets a mode without colours and answers its own code.
                   m.modes[0].colorCount = 0;
                   m.modes[0].colorCodes.clear();
                   m.modes[0].colorOffsets.clear();
                   m.modes[0].split->codes.clear();
                   m.modes[0].modeTable.clear();
                   m.modes[0].layered->thresholds.clear();
                   m.modes[0].layered->indexes.clear();
                   m.modes[0].layered->layers = 0;
                   m.modes[0].maskAssignment = {0, 0};
                 });
               },
               YDS_ERR_SPLIT_NO_COLOR});
  c.push_back(
      {"unit_complement_without_model_data_952",
       [] { return Changed(P::kFeatures, [](ZothModelDesc& m) { m.complementModel.reset(); }); },
       PMC_ERR_NO_MODEL});
  c.push_back({"selector_table_of_count_0_946",
               [] {
                 return Changed(P::kFeatures, [](ZothModelDesc& m) {
                   // The complement selector table is replaced by these five bytes; the case
                   // expects the complement module's code to come back unchanged.
                   m.modes[0].complementCms = ZothBytes{1, 0, 0, 0, 0};
                 });
               },
               CMS_ERR_MEMORY});
  return c;
}

class DamageTest : public ResourceFixture, public ::testing::WithParamInterface<DamageCase> {};

// Build answers the reader's code. On refusal no reader may be left, and the host must record
// exactly one free, the provided resource handed back.
TEST_P(DamageTest, RefusedWithItsCode) {
  const DamageCase& c = GetParam();
  // Set before Provide, so the host's expansion setting applies to this case's resource.
  host_.resources.expandCompressed = c.expand;
  Provide(c.make());
  EXPECT_EQ(Build(c.mode, c.source), c.code);
  EXPECT_EQ(reader_, nullptr);
  EXPECT_EQ(host_.resources.frees.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Checks, DamageTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A resource cut short at the start of every block (and one byte before its
// end) is refused as truncated.
class TruncationTest : public ResourceFixture, public ::testing::WithParamInterface<ZothPreset> {};

TEST_P(TruncationTest, EveryBlockBoundary) {
  ZothLayout l;
  const ZothBytes full = qrtools::WriteZothModel(MakeZothPreset(GetParam()), &l);
  // Cuts at the start, at offsets 4 and 15 inside the header, at each section and directory start,
  // and one byte before the end; each block's start is added below.
  std::vector<std::size_t> cuts = {0,
                                   4,
                                   15,
                                   l.modelSection,
                                   l.planeColors,
                                   l.modeDirectory,
                                   l.unitDirectory,
                                   l.escDirectory,
                                   l.end - 1};
  cuts.insert(cuts.end(), l.modeBlocks.begin(), l.modeBlocks.end());
  cuts.insert(cuts.end(), l.unitBlocks.begin(), l.unitBlocks.end());
  cuts.insert(cuts.end(), l.escBlocks.begin(), l.escBlocks.end());
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(::testing::Message() << "cut at " << cut);
    // The prefix holds the first cut bytes; cut 0 gives an empty resource.
    Provide(ZothBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(Build(), RSC_ERR_TRUNCATED);
    // Checked after every cut, so a leak is tied to the block boundary where it happened.
    EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  }
  // After all cuts, every resource the host provided must have been returned.
  EXPECT_EQ(host_.resources.outstanding, 0);
}

// Runs every preset, and each test is named after its preset.
INSTANTIATE_TEST_SUITE_P(Presets, TruncationTest, ::testing::ValuesIn(qrtools::kAllZothPresets),
                         [](const auto& info) {
                           return std::string(qrtools::ZothPresetName(info.param));
                         });

// Every byte count short of the whole resource is refused (never read past).
TEST_F(ResourceFixture, EveryShorterLengthOfTheFeaturesPreset) {
  const ZothBytes full = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kFeatures));
  // Each length from 0 to one byte short must fail with some nonzero code, since the reader must
  // never read past the bytes it was given.
  for (std::size_t n = 0; n < full.size(); ++n) {
    Provide(ZothBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    ASSERT_NE(Build(), 0) << n;
  }
  // The full resource must then load, which shows the refusals above come from the cuts and not
  // from the preset.
  Provide(full);
  EXPECT_EQ(Build(), 0);
}

// An allocation failure at every call of a full load: the reader answers an
// out-of-memory code and releases everything.
TEST_F(ResourceFixture, AllocationFailureAtEveryCall) {
  Provide(qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kFeatures)));
  // A clean load with counting reset measures how many allocation calls a full load makes; the
  // reader is then destroyed so each failing run starts with none.
  qrtools::ResetZothAlloc();
  ASSERT_EQ(Build(), 0);
  const int calls = qrtools::ZothAllocState().calls;
  RSC_Destructor(reader_);
  reader_ = nullptr;
  // Out-of-memory codes the reader may answer, depending on which allocation fails; any other code
  // for a failed call is an error.
  const std::set<int> memoryCodes = {101, 102, 112, 115, 116, 117, 118, 122, 135, 136, 137,
                                     140, 141, 150, 151, 152, 153, 154, 159, 162, 163, 164,
                                     172, 173, 174, 175, 177, 183, 902, 903, 904, 905, 922,
                                     946, 951, 971, 977, 981, 984, 991, 992, 993, 994, 995};
  std::set<int> seen;
  for (int k = 1; k <= calls; ++k) {
    // ResetZothAlloc(k) makes the k-th allocation call fail. Each run must answer a memory code,
    // leave no reader and leave no block allocated.
    qrtools::ResetZothAlloc(k);
    const int rc = Build();
    EXPECT_TRUE(memoryCodes.count(rc) == 1) << "call " << k << " answered " << rc;
    EXPECT_EQ(reader_, nullptr);
    EXPECT_EQ(qrtools::ZothAllocState().live, 0) << "call " << k;
    seen.insert(rc);
  }
  // The load reaches the record, the blocks and every kind of list.
  for (int code : {101, 102, 116, 117, 151, 173, 175, 183, 902, 922, 951, 946}) {
    EXPECT_EQ(seen.count(code), 1u) << code;
  }
  // A failure set one call past the last is never reached, so the load must succeed and no state
  // from the failing runs may linger.
  qrtools::ResetZothAlloc(calls + 1);
  EXPECT_EQ(Build(), 0);
}

}  // namespace
