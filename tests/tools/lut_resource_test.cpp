// The LUT resource writer: byte layout of the header, directory and chunks,
// the damage overrides, and the presets' separation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/lut_resource.h"

namespace {

using qrtools::Bytes;
using qrtools::LutResource;

Bytes Header(std::uint32_t count) {
  Bytes b(16, 0);
  b[0] = 'Q';
  b[1] = 'R';
  for (char c : std::string("5100")) b.push_back(static_cast<std::uint8_t>(c));
  qrtools::appendLE32(b, count);
  return b;
}

TEST(LutResourceWriter, HeaderDirectoryAndChunk) {
  LutResource res;
  res.add(qrtools::gamaChunk(180));
  // Header (24), one entry {"gama", 32}, the chunk "gama" + LE16 180.
  Bytes expect = Header(1);
  for (char c : std::string("gama")) expect.push_back(static_cast<std::uint8_t>(c));
  qrtools::appendLE32(expect, 32);
  for (char c : std::string("gama")) expect.push_back(static_cast<std::uint8_t>(c));
  expect.insert(expect.end(), {180, 0});
  EXPECT_EQ(res.build(), expect);

  // Damage: another tag at the chunk, an offset of its own, an overstated count.
  res.chunks[0].chunkTag = "xxxx";
  res.chunks[0].offset = 0x01020304;
  res.directoryCount = 9;
  const Bytes d = res.build();
  EXPECT_EQ(d[20], 9);
  EXPECT_EQ((std::vector<std::uint8_t>(d.begin() + 28, d.begin() + 32)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(d[32], 'x');
}

TEST(LutResourceWriter, ColourTableLayout) {
  qrtools::ClutTable t;
  t.grid = 2;
  t.inkCodes = {1, 0};
  t.gridPos = {0, 255};
  t.cells.assign(16, 7);
  const qrtools::LutChunk c = qrtools::clutChunk(t);
  // dim, unit, type, 3 grid counts, 2 codes, 3 lists of 2, 8 cells of 2.
  ASSERT_EQ(c.body.size(), 3u + 3 + 2 + 6 + 16);
  EXPECT_EQ((Bytes(c.body.begin(), c.body.begin() + 14)),
            (Bytes{3, 2, 0, 2, 2, 2, 1, 0, 0, 255, 0, 255, 0, 255}));
  t.axisGrid = {2, 2, 3};
  EXPECT_EQ(qrtools::clutChunk(t).body[5], 3);
}

TEST(LutResourceWriter, PresetSeparation) {
  EXPECT_EQ(qrtools::lutGridPositions(5), (std::vector<std::uint8_t>{0, 64, 128, 192, 255}));
  EXPECT_EQ(qrtools::lutGridPositions(9)[3], 96);
  // (96, 32, 160): c 159, m 223, y 95, K 95.
  EXPECT_EQ(qrtools::lutSeparate(96, 32, 160, {1, 2, 3, 0}), (std::vector<std::uint8_t>{64, 128, 0, 95}));
  // Light cyan takes cyan 64 as 128 and leaves the dark ink 0; cyan 200 is
  // 2 x 72 = 144 dark and 255 - 144 = 111 light.
  EXPECT_EQ(qrtools::lutSeparate(191, 255, 255, {1, 4, 2, 5, 3, 0}), (std::vector<std::uint8_t>{0, 128, 0, 0, 0, 0}));
  EXPECT_EQ(qrtools::lutSeparate(55, 255, 255, {1, 4}), (std::vector<std::uint8_t>{144, 111}));
  // The 9-point preset's colour table: 9^3 cells of 4 inks after 3 + 3 +
  // 4 + 27 bytes.
  LutResource res = qrtools::lutPresetRgb(9);
  ASSERT_NE(res.find("clut"), nullptr);
  EXPECT_EQ(res.find("clut")->body.size(), 3u + 3 + 4 + 27 + 729 * 4);
  EXPECT_NE(res.find("cdbg"), nullptr);
  EXPECT_EQ(qrtools::lutPresetMonoPhoto({1, 2, 3, 0}).find("mnph")->body.size(), 15u - 4 + 4 + 256 + 256 * 8);
}

}  // namespace
