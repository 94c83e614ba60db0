// The microweave model-resource writer: its bytes against a layout worked out
// by hand, its compressed form, and its refusal of inconsistent models.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "microweave/zoth_decompress.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using qrtools::MakeZothPreset;
using qrtools::ZothBytes;
using qrtools::ZothModelDesc;
using qrtools::ZothPreset;

TEST(ZothModelWriter, SinglePassHeaderAndModelSection) {
  qrtools::ZothLayout layout;
  const ZothBytes b = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kSinglePass), &layout);
  // Size after the 9-byte header = total - 9, bytes 5..8 holding bits
  // 16-23, 0-7, 24-31, 8-15.
  const std::uint32_t size = static_cast<std::uint32_t>(b.size() - 9);
  const ZothBytes header = {0x01,
                            0x00,
                            0x04,
                            0x00,
                            0x00,
                            static_cast<std::uint8_t>(size >> 16),
                            static_cast<std::uint8_t>(size),
                            static_cast<std::uint8_t>(size >> 24),
                            static_cast<std::uint8_t>(size >> 8),
                            0xAB,
                            0xB0,
                            0xA0,
                            0,
                            0,
                            0,
                            0};
  EXPECT_EQ(ZothBytes(b.begin(), b.begin() + 16), header);
  // Model section: resolution 360, bottom 540, H 1, N 4, figures 120 and 24,
  // model flags 0 (1.4 form), table flags 0, three unkept LE32 7 8 9, the
  // head's 32 nozzles, weights 100..103; then the plane colour table.
  const ZothBytes model = {0x68, 0x01, 0x1C, 0x02, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,
                           0x78, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 7,    0,
                           0,    0,    8,    0,    0,    0,    9,    0,    0,    0,
                           0x20, 0x00, 100,  0,    101,  0,    102,  0,    103,  0,
                           4,    0,    1,    2,    3,    4,    0,    1,    2,    4};
  EXPECT_EQ(ZothBytes(b.begin() + 16, b.begin() + 16 + static_cast<std::ptrdiff_t>(model.size())),
            model);
  EXPECT_EQ(layout.planeColors, 16u + 40u);
  // Mode directory: 4 bytes, count 1, id 0x21 (LE32), the block's size.
  const std::size_t d = layout.modeDirectory;
  EXPECT_EQ(ZothBytes(b.begin() + d, b.begin() + d + 10),
            ZothBytes({0, 0, 0, 0, 1, 0, 0x21, 0, 0, 0}));
  EXPECT_EQ(layout.modeBlocks[0], d + 14);
  const std::uint32_t modeSize = b[d + 10] | (b[d + 11] << 8);
  EXPECT_EQ(layout.unitDirectory, layout.modeBlocks[0] + modeSize);
  EXPECT_EQ(layout.end, b.size());
}

// The switch preset's first unit block, byte by byte: the unit header
// (pitch 2, range base 33, 2 layers, no colour shifts, flags 0, BRS flags 0,
// no null passes, table counts A 1, B 0, C 1), the two layers (code, start,
// end, pass, group and side counts, mask-id flag, feeds, ranges, group and
// side codes), then table A's four columns and table C's three.
TEST(ZothModelWriter, SwitchUnitBlock) {
  qrtools::ZothLayout layout;
  const ZothBytes b = qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kSwitch), &layout);
  const ZothBytes unit = {
      0x02, 0x00, 0x21, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,  //
      // Normal layer: code 1, rasters 0 to -33, feeds 33 and 31, nozzles
      // 0..32 twice, group 1, side 1.
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDF, 0xFF, 0xFF, 0xFF, 0x02, 0x00,  //
      0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x21, 0x00, 0x1F, 0x00, 0x00, 0x00,  //
      0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x01, 0x00,              //
      // Switch layer: code 6, rasters -64 to 0, feeds 15 and 17, nozzles
      // 16..32 twice, group 1, side 1.
      0x06, 0x00, 0xC0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,  //
      0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x11, 0x00, 0x10, 0x00,  //
      0x20, 0x00, 0x10, 0x00, 0x20, 0x00, 0x01, 0x00, 0x01, 0x00,              //
      // Table A {64, 0, 0, 0}; table C {64, 32, 0}.
      0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x20, 0x00,  //
      0x00, 0x00};
  ASSERT_EQ(layout.unitBlocks.size(), 2u);
  const std::size_t at = layout.unitBlocks[0];
  ASSERT_LE(at + unit.size(), b.size());
  EXPECT_EQ(ZothBytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                      b.begin() + static_cast<std::ptrdiff_t>(at + unit.size())),
            unit);
  // 24 header bytes + 2 layers of 34 + 8 + 6 table bytes = 106.
  const std::size_t f = layout.unitSizeFields[0];
  EXPECT_EQ(ZothBytes(b.begin() + static_cast<std::ptrdiff_t>(f), b.begin() + static_cast<std::ptrdiff_t>(f + 4)),
            ZothBytes({106, 0, 0, 0}));
  EXPECT_EQ(layout.unitBlocks[1], at + 106);
}

TEST(ZothModelWriter, ByteIdsBeforeVersion12) {
  qrtools::ZothLayout layout;
  const ZothBytes b =
      qrtools::WriteZothModel(MakeZothPreset(ZothPreset::kSinglePass, 1, 1), &layout);
  // 1.1: no model flags word (the table flags follow the figures at +14),
  // one-byte mode id.
  EXPECT_EQ(b[16 + 14], 0x00);
  EXPECT_EQ(b[16 + 16], 7);
  const std::size_t d = layout.modeDirectory;
  EXPECT_EQ(b[d + 6], 0x21);
  EXPECT_EQ(layout.modeBlocks[0], d + 11);
}

TEST(ZothModelWriter, CompressedFormExpandsToThePlainOne) {
  for (ZothPreset p : qrtools::kAllZothPresets) {
    const ZothModelDesc m = MakeZothPreset(p);
    const ZothBytes plain = qrtools::WriteZothModel(m);
    ZothBytes packed = qrtools::WriteZothModelCompressed(m);
    EXPECT_EQ(packed[4], 1);
    unsigned int size = 0;
    ASSERT_EQ(ZOTH_GetResourceDataSize(packed.data(), static_cast<unsigned>(packed.size()), &size),
              0);
    ASSERT_EQ(size, plain.size());
    ZothBytes out(size);
    qrtools::ZothHost host;
    qrtools::ResetZothAlloc();
    ASSERT_EQ(ZOTH_DecompressResource(packed.data(), static_cast<unsigned>(packed.size()),
                                      out.data(), size, nullptr, &host.common),
              0);
    EXPECT_EQ(out, plain) << qrtools::ZothPresetName(p);
  }
}

TEST(ZothModelWriter, VersionsAFeatureNeeds) {
  const ZothModelDesc features = MakeZothPreset(ZothPreset::kFeatures, 1, 2);
  EXPECT_FALSE(qrtools::ZothModelFitsVersion(features, 1, 2));
  EXPECT_THROW(qrtools::WriteZothModel(features), std::invalid_argument);
  ZothModelDesc wide = MakeZothPreset(ZothPreset::kSinglePass, 1, 1);
  wide.modes[0].id = 0x100;
  EXPECT_FALSE(qrtools::ZothModelFitsVersion(wide, 1, 1));
  EXPECT_TRUE(qrtools::ZothModelFitsVersion(wide, 1, 2));
}

// Each inconsistency the engine must never be given is refused while
// writing, unless the check is cleared on purpose.
TEST(ZothModelWriter, RefusesInconsistentModels) {
  const std::vector<std::pair<ZothPreset, void (*)(ZothModelDesc&)>> breaks = {
      {ZothPreset::kSinglePass, [](ZothModelDesc& m) { m.units[0].pitch = 0; }},
      {ZothPreset::kSinglePass, [](ZothModelDesc& m) { m.units[0].layers[0].groups = {2}; }},
      {ZothPreset::kSinglePass,
       [](ZothModelDesc& m) {
         m.units[0].layers[0].ranges[0] = {0, 31};
       }},
      {ZothPreset::kSinglePass, [](ZothModelDesc& m) { m.units[0].layers[0].feeds = {0}; }},
      {ZothPreset::kInterleave2, [](ZothModelDesc& m) { m.modes[0].sources[0].ringRasters = 6; }},
      // The footer layer turned into a transition: a transition without footer.
      {ZothPreset::kFooter, [](ZothModelDesc& m) { m.units[0].layers[2].code = 10; }},
      {ZothPreset::kOverlap2,
       [](ZothModelDesc& m) {
         m.modes[0].maskAssignment = {0, 5};
       }},
      {ZothPreset::kBitFlagMask, [](ZothModelDesc& m) { m.bitFlagTables.clear(); }},
      {ZothPreset::kTwoHeads, [](ZothModelDesc& m) { m.modes[0].useHeads = {1}; }},
      {ZothPreset::kSwitch, [](ZothModelDesc& m) { m.units.pop_back(); }},
  };
  for (const auto& [preset, breakIt] : breaks) {
    ZothModelDesc m = MakeZothPreset(preset);
    breakIt(m);
    EXPECT_FALSE(qrtools::CheckZothModel(m).empty()) << qrtools::ZothPresetName(preset);
    EXPECT_THROW(qrtools::WriteZothModel(m), std::invalid_argument);
    m.check = false;
    EXPECT_NO_THROW(qrtools::WriteZothModel(m));
  }
  for (ZothPreset p : qrtools::kAllZothPresets) {
    EXPECT_EQ(qrtools::CheckZothModel(MakeZothPreset(p)), "") << qrtools::ZothPresetName(p);
  }
}

}  // namespace
