// The printer stream decoder against byte streams written out by hand.
#include "tools/lib/escp2_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/resfile_test_util.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/programs.h"
#include "tools/lib/zoth_model_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrtools::DecodeEscp;
using qrtools::EscpDecodeResult;
using qrtools::EscpGeometry;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// Two heads of 4 nozzles at pitch 1; colour 0 (black) on plane 0, colour 1
// (magenta) on plane 1, both on head 0; colour 2 (cyan) on plane 2 on head 1
// with its first nozzle one raster lower.
EscpGeometry SmallGeometry() {
  EscpGeometry g;
  g.colours = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 1, 1}};
  g.planeCodes = {0, 1, 2};
  g.headStart = {0, 4};
  g.nozzlePitch = 1;
  return g;
}

EscpDecodeResult Decode(const Bytes& s, const EscpGeometry& g = SmallGeometry(), bool packets = false) {
  qrtools::EscpDecodeOptions o;
  o.packets = packets;
  return DecodeEscp(s.data(), s.size(), g, o);
}

// Dots of a plane as {column, raster, value, times} in row order.
struct Dot {
  int x, y, v, n;
  bool operator==(const Dot&) const = default;
};
std::vector<Dot> Dots(const qrtools::EscpPlane& p) {
  std::vector<Dot> d;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.timesAt(x, y) > 0) d.push_back({x, y, p.at(x, y), p.timesAt(x, y)});
  return d;
}

const Bytes kCR{0x0D};
const Bytes kFF{0x0C};

TEST(EscpDecoder, RawNineByteFormWithFeedAndPosition) {
  const Bytes s = cat({
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00},  // ESC ( v: feed 2 rasters
      {0x1B, 0x28, 0x24, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00},  // ESC ( $: column 3
      // ESC i: colour 0, raw (k 0), 1 bit, n = 1 byte, m = 2 lines; then the lines
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x80, 0x41},
      kCR, kFF,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);
  // Line 0 (nozzle 0) on raster 2: 80 = dot 0 -> column 3. Line 1 on raster
  // 3: 41 = 0100 0001 -> dots 1 and 7 -> columns 4 and 10.
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{3, 2, 1, 1}, {4, 3, 1, 1}, {10, 3, 1, 1}}));
  EXPECT_EQ(r.pages[0].planes[0].bits, 1);
  EXPECT_EQ(r.commands.at("ESC i (9 bytes)"), 1);
  EXPECT_EQ(r.commands.at("CR"), 1);
}

TEST(EscpDecoder, RunLengthNineByteFormTwoBitsAndPositionAfterData) {
  const Bytes s = cat({
      // ESC i: colour 1, run-length (k 1), 2 bits, n = 2, m = 1; a run of
      // 257 - FF = 2 bytes E4 = 11 10 01 00: dot values 3 2 1 0 3 2 1 0.
      {0x1B, 0x69, 0x01, 0x01, 0x02, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xE4},
      // No CR: the next line starts after the 8 dots, at column 8; a
      // literal of 0 + 1 byte: C0 = value 3 at its dot 0.
      {0x1B, 0x69, 0x01, 0x01, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0xC0},
      kCR,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);  // the last page is kept without FF
  const auto& p = r.pages[0].planes.at(1);
  EXPECT_EQ(p.bits, 2);
  EXPECT_EQ(Dots(p), (std::vector<Dot>{{0, 0, 3, 1}, {1, 0, 2, 1}, {2, 0, 1, 1},
                                       {4, 0, 3, 1}, {5, 0, 2, 1}, {6, 0, 1, 1}, {8, 0, 3, 1}}));
}

TEST(EscpDecoder, FourteenByteFormsPlaceLinesOnTheirHead) {
  const Bytes s = cat({
      // ESC i colour 2, k 5 (run-length), 1 bit, n = 2, m = 2, count byte 2
      // (head 1), size 5: line 0 = FF 81 (two bytes 81), line 1 = 01 00 01
      // (literal 00 01).
      {0x1B, 0x69, 0x02, 0x05, 0x01, 0x02, 0x00, 0x02, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00},
      {0xFF, 0x81, 0x01, 0x00, 0x01},
      kCR,
      // ESC i colour 0, k 4 (raw), 1 bit, n = 1, m = 1, head 1 byte, size 1.
      {0x1B, 0x69, 0x00, 0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01},
      kCR,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);
  // Cyan: head 1 starts at virtual nozzle 4, the colour one raster lower:
  // line i on raster 0 + 1 + (4 + i) x 1. Line 0 (raster 5): 81 81 = dots 0,
  // 7, 8, 15. Line 1 (raster 6): 00 01 = dot 15.
  EXPECT_EQ(Dots(r.pages[0].planes.at(2)),
            (std::vector<Dot>{{0, 5, 1, 1}, {7, 5, 1, 1}, {8, 5, 1, 1}, {15, 5, 1, 1}, {15, 6, 1, 1}}));
  // Black: 01 = dot 7 of raster 0.
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{7, 0, 1, 1}}));
  EXPECT_EQ(r.commands.at("ESC i (14 bytes)"), 2);
  // Dots per head as the count bytes name them: black's one on head 0,
  // cyan's five on head 1.
  EXPECT_EQ(r.pages[0].headDots, (std::vector<long long>{1, 5}));
}

TEST(EscpDecoder, SplitSubLinesTakeEveryOtherNozzle) {
  // Colour 0 of SmallGeometry split into two sub-lines: code 0x10 = sub-line
  // 0, code 0x11 = sub-line 1 (line step 2), both on plane 0, head 1 (virtual
  // nozzle 4 on), pitch 3. Line i of sub-line k prints nozzle 2i + k of the
  // line: raster (4 + 2i + k) x 3.
  EscpGeometry g = SmallGeometry();
  g.nozzlePitch = 3;
  g.colours = {{0x10, 0, 1, 0, 2, 0}, {0x11, 0, 1, 0, 2, 1}};
  const Bytes s = cat({
      // ESC i 0x10, raw, 1 bit, n = 1, m = 2: lines 80 (dot 0), 40 (dot 1).
      {0x1B, 0x69, 0x10, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x80, 0x40},
      kCR,
      // ESC i 0x11, raw, 1 bit, n = 1, m = 2: lines 20 (dot 2), 10 (dot 3).
      {0x1B, 0x69, 0x11, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x20, 0x10},
      kCR,
  });
  const EscpDecodeResult r = Decode(s, g);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);
  // Sub-line 0: lines 0, 1 on rasters (4 + 0) x 3 = 12 and (4 + 2) x 3 = 18.
  // Sub-line 1: lines 0, 1 on rasters (4 + 1) x 3 = 15 and (4 + 3) x 3 = 21.
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)),
            (std::vector<Dot>{{0, 12, 1, 1}, {2, 15, 1, 1}, {1, 18, 1, 1}, {3, 21, 1, 1}}));
}

TEST(EscpDecoder, RecordsTheNozzlePassAndHeadOfEachDot) {
  // The split geometry above, head 1 (virtual nozzle 4 on), pitch 3, and
  // cyan on head 1 one raster lower (SmallGeometry). Line i of sub-line k is
  // virtual nozzle 4 + 2i + k; line i of cyan is nozzle 4 + i. A dot printed
  // again keeps the nozzle that printed it last.
  EscpGeometry g = SmallGeometry();
  g.nozzlePitch = 3;
  g.colours.push_back({0x10, 0, 1, 0, 2, 0});
  g.colours.push_back({0x11, 0, 1, 0, 2, 1});
  const Bytes s = cat({
      // ESC i 0x11, raw, 1 bit, n = 1, m = 2: lines 20 (dot 2), 10 (dot 3).
      {0x1B, 0x69, 0x11, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x20, 0x10},
      kCR,
      // ESC i cyan, raw, 1 bit, n = 1, m = 2: lines 80 (dot 0), 80 (dot 0).
      {0x1B, 0x69, 0x02, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x80, 0x80},
      kCR,
      // ESC i black (head 0, nozzle 0), raw, n = 1, m = 1: 20, dot 2 of
      // raster 0. Then a feed of 3 rasters puts line 0 of sub-line 0x10
      // (nozzle 4, raster 3 + 4 x 3 = 15) onto sub-line 1's line 0 (raster
      // 15, dot 2).
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x20},
      kCR,
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00},
      {0x1B, 0x69, 0x10, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x20},
      kCR,
  });
  qrtools::EscpDecodeOptions o;
  o.recordNozzles = true;
  const EscpDecodeResult r = DecodeEscp(s.data(), s.size(), g, o);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);
  const qrtools::EscpPlane& black = r.pages[0].planes.at(0);
  const qrtools::EscpPlane& cyan = r.pages[0].planes.at(2);
  // Per dot: the virtual nozzle, the pass (the ESC i's place among the
  // page's raster commands: 0x11 = 0, cyan = 1, black = 2, 0x10 = 3) and the
  // head the colour is carried on; the dot printed twice keeps the last.
  // Sub-line 1: line 0 nozzle 5 on raster 15, line 1 nozzle 7 on raster 21;
  // sub-line 0 after the feed: nozzle 4 on raster 15, dot 2 again. Cyan:
  // lines 0 and 1 (nozzles 4, 5) on rasters 1 + 4 x 3 = 13 and 16. No dot:
  // -1 for all three.
  struct Want {
    const qrtools::EscpPlane* plane;
    int x, y, nozzle, pass, head;
  };
  const Want wants[] = {{&black, 2, 15, 4, 3, 1}, {&black, 3, 21, 7, 0, 1}, {&black, 2, 0, 0, 2, 0},
                        {&cyan, 0, 13, 4, 1, 1},  {&cyan, 0, 16, 5, 1, 1},  {&cyan, 1, 13, -1, -1, -1},
                        {&black, 0, 100, -1, -1, -1}};
  for (const Want& w : wants) {
    EXPECT_EQ(w.plane->nozzleAt(w.x, w.y), w.nozzle) << w.x << "," << w.y;
    EXPECT_EQ(w.plane->passAt(w.x, w.y), w.pass) << w.x << "," << w.y;
    EXPECT_EQ(w.plane->headAt(w.x, w.y), w.head) << w.x << "," << w.y;
  }
  EXPECT_EQ(black.timesAt(2, 15), 2);
  // Where each pass stood: plane, head, raster of line 0, column of dot 0.
  EXPECT_EQ(r.pages[0].passes,
            (std::vector<qrtools::EscpPass>{{0, 1, 15, 0}, {2, 1, 13, 0}, {0, 0, 0, 0}, {0, 1, 15, 0}}));
  // Without the option nothing is kept.
  const EscpDecodeResult plain = Decode(s, g);
  EXPECT_TRUE(plain.pages[0].planes.at(0).nozzles.empty());
  EXPECT_TRUE(plain.pages[0].planes.at(0).passes.empty());
  EXPECT_TRUE(plain.pages[0].passes.empty());
}

TEST(EscpDecoder, GeometryDotStepSpreadsTheDotsOfALine) {
  EscpGeometry g = SmallGeometry();
  g.dotStep = 2;
  const Bytes s = {
      0x1B, 0x28, 0x24, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,        // ESC ( $: column 1
      0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0xA1,  // 1010 0001: dots 0, 2, 7
      0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80,  // no CR: 8 dots x 2 later
  };
  const EscpDecodeResult r = Decode(s, g);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 1u);
  // Columns 1 + 2 x {0, 2, 7} = 1, 5, 15; the next line starts at 1 + 16.
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{1, 0, 1, 1}, {5, 0, 1, 1}, {15, 0, 1, 1}, {17, 0, 1, 1}}));
}

TEST(EscpDecoder, DotPrintedTwiceIsCounted) {
  const Bytes pass = {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x18};  // dots 3, 4
  const Bytes s = cat({
      pass, kCR,
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // zero feed: same raster
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x08},  // dot 4 again
      kCR, kFF,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].dots, 3);
  EXPECT_EQ(r.pages[0].repeated, 1);
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{3, 0, 1, 1}, {4, 0, 1, 2}}));
}

TEST(EscpDecoder, UnitsConvertFeedsPositionsLineFeedsAndDotSteps) {
  EscpGeometry g = SmallGeometry();
  g.columnDpi = 1440;
  g.rowDpi = 720;
  g.nozzlePitch = 0;  // from ESC ( D
  const Bytes s = cat({
      // ESC ( U: page 1/720 (P 2 of base 1440), vertical 2/1440, horizontal 1/1440
      {0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x01, 0xA0, 0x05},
      // ESC ( D: base 14400 (40 38), v 80 (nozzles 80/14400 in = 4 rasters at 720), h 20 (dots 2 columns at 1440)
      {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x50, 0x14},
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00},  // feed 3 x 2/1440 in = 3 rasters
      {0x1B, 0x28, 0x24, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00},  // column 5
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0xC0, 0x80},  // dots 0, 1; then dot 0
      kCR,
      // LF at the default spacing of 1/6 inch: 120 rasters; ESC + 3: LF of
      // 3/360 inch = 6 rasters; both also return to column 0.
      {0x0A, 0x1B, 0x2B, 0x03, 0x0A},
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80},  // dot 0 at raster 3 + 126
      kCR,
  });
  const EscpDecodeResult r = Decode(s, g);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 1u);
  // Line 0 at raster 3: columns 5 and 7; line 1 at raster 3 + 4: column 5.
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)),
            (std::vector<Dot>{{5, 3, 1, 1}, {7, 3, 1, 1}, {5, 7, 1, 1}, {0, 129, 1, 1}}));
}

// ESC ( U: base 1440, page and vertical unit 2 (1/720 in), horizontal 1
// (1/1440 in): the page grid is 1440 x 720.
const Bytes kUnits1440x720{0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x01, 0xA0, 0x05};
// ESC ( D: r 14400 (40 38), v 80 (4 rasters at 720 dpi), h 20 (2 columns
// at 1440 dpi).
Bytes Resolution(std::uint8_t v, std::uint8_t h) { return {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, v, h}; }
// ESC ( e: dot size d.
Bytes DotSize(std::uint8_t d) { return {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, d}; }

// Without any geometry the page grid comes from ESC ( U, the nozzle pitch
// and dot step from ESC ( D, the dot depth from ESC i; each colour code
// gets a plane in the order the stream names them.
TEST(EscpDecoder, StreamAloneGivesGridPitchStepAndDepth) {
  const Bytes s = cat({
      kUnits1440x720, Resolution(80, 20), DotSize(0x10),
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00},              // feed 3 rasters
      {0x1B, 0x69, 0x05, 0x00, 0x02, 0x01, 0x00, 0x02, 0x00, 0x90, 0xC0},  // 2 bits: 2 1 0 0 | 3 0 0 0
      kCR,
      {0x1B, 0x69, 0x01, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x41},  // 1 bit: dots 1 and 7
      kCR, kFF,
  });
  const EscpDecodeResult r = DecodeEscp(s.data(), s.size(), EscpGeometry{});
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  ASSERT_EQ(r.pages.size(), 1u);
  const qrtools::EscpPage& page = r.pages[0];
  EXPECT_EQ(page.nozzlePitch, 4);
  EXPECT_EQ(page.dotStep, 2);
  EXPECT_EQ(page.dotSize, 0x10);
  ASSERT_EQ(page.planes.size(), 2u);
  EXPECT_EQ(page.planes[0].code, 0x05);
  EXPECT_EQ(page.planes[0].bits, 2);
  // Line 0 at raster 3, line 1 four rasters lower; dots two columns apart.
  EXPECT_EQ(Dots(page.planes[0]), (std::vector<Dot>{{0, 3, 2, 1}, {2, 3, 1, 1}, {0, 7, 3, 1}}));
  EXPECT_EQ(page.planes[1].code, 0x01);
  EXPECT_EQ(page.planes[1].bits, 1);
  EXPECT_EQ(Dots(page.planes[1]), (std::vector<Dot>{{2, 3, 1, 1}, {14, 3, 1, 1}}));
}

// The resource's geometry says what the stream must carry; every
// disagreement is an error, and placement follows the stream.
TEST(EscpDecoder, StreamDisagreeingWithTheResourceIsReported) {
  EscpGeometry g;
  g.colours = {{0x00, 0, 0, 0, 1, 0, 2}};
  g.allColours = true;
  g.planeCodes = {0x00};
  g.nozzlePitch = 4;
  g.dotStep = 2;
  g.resolution = 14400;
  g.nozzleSpacing = 80;
  g.dotSpacing = 20;
  g.dotSize = 0x10;
  const Bytes twoBitLine{0x1B, 0x69, 0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00, 0x40};  // dot 0 value 1
  const Bytes oneBitLine{0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80};  // dot 0
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::string> errors;  // the start of each error, in order
  };
  const Case cases[] = {
      {"all agree", cat({kUnits1440x720, Resolution(80, 20), DotSize(0x10), twoBitLine}), {}},
      // Dots 4 columns apart where the resource's pass prints every other
      // column: both the bytes and the step disagree.
      {"dot spacing", cat({kUnits1440x720, Resolution(80, 40), DotSize(0x10), twoBitLine}),
       {"ESC ( D r 14400, v 80, h 40; the resource's r 14400, v 80, h 20", "ESC ( D dot step 4 columns"}},
      // Nozzles 160/14400 in apart: 8 rasters at 720 dpi.
      {"nozzle spacing", cat({kUnits1440x720, Resolution(160, 20), DotSize(0x10), twoBitLine}),
       {"ESC ( D r 14400, v 160", "ESC ( D nozzle pitch 8 rasters; the resource's 4"}},
      // The low byte of the resolution (divisor 14400 / 720 = 20 gives
      // v = 720 & FF = D0) instead of the spacing: 720 x 208 / 14400 is
      // 10.4 rasters.
      {"resolution's low byte", cat({kUnits1440x720, Resolution(0xD0, 20), DotSize(0x10), twoBitLine}),
       {"ESC ( D r 14400, v 208", "ESC ( D spacings v 208, h 20 in 1/14400 inch are no whole number"}},
      {"dot size", cat({kUnits1440x720, Resolution(80, 20), DotSize(0x00), twoBitLine}),
       {"ESC ( e dot size 0, the resource's 16"}},
      {"dot depth", cat({kUnits1440x720, Resolution(80, 20), DotSize(0x10), oneBitLine, kCR, oneBitLine}),
       {"ESC i for colour 0 with 1 bits per dot; the resource's 2"}},
      // Colour 01 on head 2 (14-byte form, count byte 2): the model prints
      // colour 00 alone.
      {"colour", cat({kUnits1440x720, Resolution(80, 20), DotSize(0x10),
                      {0x1B, 0x69, 0x01, 0x04, 0x02, 0x01, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x40}}),
       {"ESC i for colour 1 on head 2, which the resource does not print with"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EscpDecodeResult r = DecodeEscp(c.stream.data(), c.stream.size(), g);
    EXPECT_EQ(r.unknownCount, 0u);
    ASSERT_EQ(r.errors.size(), c.errors.size()) << qrtools::SummarizeEscp(r);
    for (std::size_t i = 0; i < c.errors.size(); ++i)
      EXPECT_EQ(r.errors[i].what.rfind(c.errors[i], 0), 0u) << r.errors[i].what;
  }
  // The stream's spacing places the dots, not the resource's.
  const Bytes wide = cat({kUnits1440x720, Resolution(80, 40), {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0xC0}});
  const EscpDecodeResult r = DecodeEscp(wide.data(), wide.size(), g);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{0, 0, 1, 1}, {4, 0, 1, 1}}));
}

// The summary lists the planes the stream printed to, not every plane of
// the geometry.
TEST(EscpDecoder, SummaryListsOnlyThePlanesTheStreamUses) {
  const Bytes s = cat({{0x1B, 0x69, 0x01, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80}, kCR, kFF});
  const EscpDecodeResult r = Decode(s);
  ASSERT_EQ(r.pages.size(), 1u);
  const std::string text = qrtools::SummarizeEscp(r);
  EXPECT_NE(text.find("  plane 1: colour 01, 1 bits"), std::string::npos) << text;
  EXPECT_EQ(text.find("plane 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("plane 2"), std::string::npos) << text;
}

TEST(EscpDecoder, RemoteModeAndJobFraming) {
  const Bytes s = cat({
      {0x00, 0x00, 0x00, 0x1B, 0x01}, text("@EJL 1284.4\n@EJL     \n"),  // 1284.4 exit and EJL lines
      {0x1B, 0x40},                                                   // ESC @
      {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, text("REMOTE1"),          // ESC ( R: remote mode
      {0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},               // JS, length 4
      {0x4C, 0x44, 0x00, 0x00},                                       // LD, length 0
      {0x1B, 0x00, 0x00, 0x00},                                       // remote exit
      {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01},                           // ESC ( G
      {0x1B, 0x55, 0x01},                                             // ESC U
      {0x1B, 0x28, 0x6A, 0x01, 0x00, 0x00},                           // ESC ( j
      {0x0A, 0x0C},                                                   // LF FF
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  EXPECT_EQ(r.commands.at("@EJL line"), 2);
  EXPECT_EQ(r.commands.at("remote JS"), 1);
  EXPECT_EQ(r.commands.at("remote LD"), 1);
  EXPECT_EQ(r.commands.at("remote exit"), 1);
  EXPECT_EQ(r.commands.at("ESC ( j"), 1);
}

TEST(EscpDecoder, DummyDataAfterTheTopCommandIsSkipped) {
  Bytes dummy = {0x1B, 0x28, 0x64, 0xFF, 0x7F};  // ESC ( d, length 32767
  dummy.resize(5 + 32767, 0x00);
  const Bytes s = cat({
      {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00},  // ESC ( d: top position
      dummy, dummy,
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80}, kCR,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  EXPECT_EQ(r.dummyBlocks, 2);
  EXPECT_EQ(r.commands.at("ESC ( d"), 3);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].dots, 1);
}

TEST(EscpDecoder, PacketFramingMarkersAndUnframedDriverCommands) {
  // The dummy block (32772 bytes) split by a full buffer: length word
  // 7FFD and 32765 bytes, then a flushed packet 8000h + 7 with the rest;
  // a marker record (word 0, code 3); an unframed ESC @ of the driver; a
  // flushed packet of one raster command (10 bytes) and its CR (8000h + 11).
  Bytes dummy = {0x1B, 0x28, 0x64, 0xFF, 0x7F};
  dummy.resize(5 + 32767, 0x00);
  Bytes s = {0xFD, 0x7F};
  s.insert(s.end(), dummy.begin(), dummy.begin() + 32765);
  s = cat({s, {0x07, 0x80}, Bytes(dummy.begin() + 32765, dummy.end()),
           {0x00, 0x00, 0x03, 0x00},
           {0x1B, 0x40},
           {0x0B, 0x80, 0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x0D}});
  const EscpDecodeResult r = Decode(s, SmallGeometry(), true);
  EXPECT_TRUE(r.ok()) << qrtools::SummarizeEscp(r);
  EXPECT_EQ(r.dummyBlocks, 1);
  EXPECT_EQ(r.markers, (std::vector<int>{3}));
  EXPECT_EQ(r.commands.at("ESC @"), 1);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{7, 0, 1, 1}}));
}

TEST(EscpDecoder, UnknownBytesAreReportedWithTheirOffset) {
  const struct {
    const char* name;
    Bytes stream;
    std::size_t offset;
    std::uint8_t byte;
  } cases[] = {
      {"a stray letter", {0x1B, 0x40, 0x5A, 0x0D}, 2, 0x5A},
      {"an unknown ESC letter", {0x0D, 0x1B, 0x51, 0x0D}, 1, 0x1B},
      {"an unknown ESC ( letter", {0x1B, 0x28, 0x7A, 0x00, 0x00}, 0, 0x1B},
      {"a stray zero byte", {0x0D, 0x00, 0x0D}, 1, 0x00},
      {"an unknown remote record",
       cat({{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, text("REMOTE1"), {0x5A, 0x5A, 0x00, 0x00}}), 13, 0x5A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EscpDecodeResult r = Decode(c.stream);
    ASSERT_GE(r.unknown.size(), 1u);
    EXPECT_EQ(r.unknown[0].offset, c.offset);
    EXPECT_EQ(r.unknown[0].byte, c.byte);
    EXPECT_FALSE(r.ok());
  }
}

TEST(EscpDecoder, DamagedRasterDataIsReported) {
  // The 14-byte forms announce their data size: the decoder skips to its
  // end, so the CR after the damaged command is read as a command again.
  const struct {
    const char* name;
    Bytes stream;
    bool sized;
  } cases[] = {
      // n = 1 but a run of 2 bytes
      {"a run past its line", {0x1B, 0x69, 0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0xFF, 0x00}, false},
      // 14-byte run-length form announcing 3 data bytes for one 1-byte line "00 80"
      {"data longer than its lines",
       {0x1B, 0x69, 0x00, 0x05, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x0D},
       true},
      // the same announcing 1 byte for a literal that needs 2
      {"data shorter than its lines",
       {0x1B, 0x69, 0x00, 0x05, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0D}, true},
      // 14-byte run-length form, n = 1, a run of 3 in 2 announced bytes
      {"a sized run past its line",
       {0x1B, 0x69, 0x00, 0x05, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0xFE, 0x80, 0x0D}, true},
      {"the stream ends in the data", {0x1B, 0x69, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x80}, false},
      {"a raw 14-byte form whose size is not n x m",
       {0x1B, 0x69, 0x00, 0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x80, 0x80, 0x0D}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EscpDecodeResult r = Decode(c.stream);
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_FALSE(r.ok());
    if (c.sized) {
      EXPECT_EQ(r.unknownCount, 0u);
      EXPECT_EQ(r.commands.at("CR"), 1);
    }
  }
}

TEST(EscpDecoder, DotsAboveOrLeftOfThePageAreCountedOutside) {
  const Bytes s = cat({
      {0x1B, 0x28, 0x76, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},  // feed -1: head above raster 0
      // colour 0, raw, 1 bit, n 1, m 2: 80 on raster -1 (outside), 80 on raster 0
      {0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x80, 0x80}, kCR,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].dots, 2);
  EXPECT_EQ(r.pages[0].outside, 1);
  EXPECT_EQ(Dots(r.pages[0].planes.at(0)), (std::vector<Dot>{{0, 0, 1, 1}}));
}

TEST(EscpDecoder, RemappedColourWithBitsThreeReadsTwoBitDots) {
  // The writer sends a remapped colour with b = 3; its dots are 2 bits.
  EscpGeometry g = SmallGeometry();
  g.colours.push_back({0x41, 1, 0, 0});  // colour 01 sent as 41
  const Bytes s = {0x1B, 0x69, 0x41, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x9C, 0x0D};  // 10 01 11 00
  const EscpDecodeResult r = Decode(s, g);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].planes.at(1).bits, 2);
  EXPECT_EQ(Dots(r.pages[0].planes.at(1)), (std::vector<Dot>{{0, 0, 2, 1}, {1, 0, 1, 1}, {2, 0, 3, 1}}));
}

TEST(EscpDecoder, UnmappedColourCodesGetPlanesOfTheirOwn) {
  // Codes 8 and 9 are unknown to the geometry (planes 0..2): they take
  // planes 3 and 4 in the order they appear, the same on every page.
  const Bytes s = cat({
      {0x1B, 0x69, 0x09, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x80}, kCR,  // code 9, dot 0
      {0x1B, 0x69, 0x08, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x40}, kCR,  // code 8, dot 1
      kFF,
      {0x1B, 0x69, 0x08, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x20}, kCR,  // code 8, dot 2
      kFF,
  });
  const EscpDecodeResult r = Decode(s);
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(r.pages.size(), 2u);
  ASSERT_EQ(r.pages[0].planes.size(), 5u);
  EXPECT_EQ(r.pages[0].planes[3].code, 9);
  EXPECT_EQ(Dots(r.pages[0].planes[3]), (std::vector<Dot>{{0, 0, 1, 1}}));
  EXPECT_EQ(r.pages[0].planes[4].code, 8);
  EXPECT_EQ(Dots(r.pages[0].planes[4]), (std::vector<Dot>{{1, 0, 1, 1}}));
  ASSERT_EQ(r.pages[1].planes.size(), 5u);
  EXPECT_EQ(Dots(r.pages[1].planes[4]), (std::vector<Dot>{{2, 0, 1, 1}}));
  EXPECT_TRUE(Dots(r.pages[1].planes[3]).empty());
}

TEST(EscpDecoder, UnpackLine) {
  // The writer's examples: 00 41 FC 42 and 02 41 42 42 FE 42 both give
  // 41 42 42 42 42 42; 81 b 81 b D5 b gives 300 bytes b.
  std::uint8_t out[300];
  const Bytes minus{0x00, 0x41, 0xFC, 0x42};
  ASSERT_EQ(qrtools::UnpackLine(minus.data(), 0, minus.size(), 6, out), 4);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x41, 0x42, 0x42, 0x42, 0x42, 0x42}));
  const Bytes plus{0x02, 0x41, 0x42, 0x42, 0xFE, 0x42};
  ASSERT_EQ(qrtools::UnpackLine(plus.data(), 0, plus.size(), 6, out), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x41, 0x42, 0x42, 0x42, 0x42, 0x42}));
  const Bytes runs{0x81, 0x07, 0x81, 0x07, 0xD5, 0x07};
  ASSERT_EQ(qrtools::UnpackLine(runs.data(), 0, runs.size(), 300, out), 6);
  EXPECT_EQ(Bytes(out, out + 300), Bytes(300, 0x07));
  // Truncated data.
  EXPECT_EQ(qrtools::UnpackLine(runs.data(), 0, 3, 300, out), -1);
}

TEST(EscpDecoder, GeometryFromTheModelResource) {
  // Two-head preset: heads of 32 nozzles overlapping by 4, so head 1 starts
  // at virtual nozzle 28; colours 00 and 01 on both heads with model
  // offsets 0 and 1. Colour 01's first nozzle sits one raster above the
  // head position: -1 - max(-0, -1) = -1; colour 00 stays at 0.
  const qrtools::ZothModelDesc two = qrtools::MakeZothPreset(qrtools::ZothPreset::kTwoHeads);
  EscpGeometry g;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(two), 0x21, 1, 0, &g), 0);
  EXPECT_EQ(g.headStart, (std::vector<int>{0, 28}));
  EXPECT_EQ(g.nozzlePitch, 1);
  EXPECT_EQ(g.dotStep, 1);  // 720 / repeat divisor 1 = 720 is no repeat: 1
  EXPECT_EQ(g.planeCodes, (std::vector<int>{0x00, 0x01}));
  // Every ESC i with the mode's 2 bits per dot.
  EXPECT_EQ(g.colours, (std::vector<qrtools::EscpColourPlace>{{0x00, 0, 0, 0, 1, 0, 2}, {0x01, 1, 0, -1, 1, 0, 2},
                                                                {0x00, 0, 1, 0, 1, 0, 2}, {0x01, 1, 1, -1, 1, 0, 2}}));
  // What the stream must carry: ESC ( D r 1440 with v = 1440 / 720 and
  // h = 1440 / 720, ESC ( e 10.
  EXPECT_EQ(g.resolution, 1440);
  EXPECT_EQ(g.nozzleSpacing, 2);
  EXPECT_EQ(g.dotSpacing, 2);
  EXPECT_EQ(g.dotSize, 0x10);
  EXPECT_TRUE(g.allColours);
  // Interleave preset, compressed: one head of 4 nozzles at pitch 2; colours
  // 00 01 02 04 with model offsets 0 1 0 1. Negated 0 -1 0 -1, the largest
  // is already 0: offsets 0 -1 0 -1 rasters, not scaled by the pitch.
  const qrtools::ZothModelDesc il = qrtools::MakeZothPreset(qrtools::ZothPreset::kInterleave2);
  EscpGeometry c;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModelCompressed(il), 0x21, 3, 0, &c), 0);
  EXPECT_EQ(c.headStart, (std::vector<int>{0}));
  EXPECT_EQ(c.nozzlePitch, 2);
  EXPECT_EQ(c.planeCodes, (std::vector<int>{0x00, 0x01, 0x02, 0x04}));
  EXPECT_EQ(c.colours, (std::vector<qrtools::EscpColourPlace>{{0x00, 0, 0, 0, 1, 0, 2}, {0x01, 1, 0, -1, 1, 0, 2},
                                                                {0x02, 2, 0, 0, 1, 0, 2}, {0x04, 3, 0, -1, 1, 0, 2}}));
  // Nozzles 360 dpi apart: v = 1440 / 360 = 4.
  EXPECT_EQ(c.nozzleSpacing, 4);
  EXPECT_EQ(c.dotSpacing, 2);
  // Split nozzle lines: the features preset's two heads of 16 nozzles per
  // line are split in two (32 sub-line nozzles each, overlap 4: head 1 at
  // 28). Its split table holds per head the sub-line codes 00 10 (colour 0)
  // and 01 11 (colour 1); the remap sends 00 as 01 and 01 as 00. Colour 1's
  // first-nozzle offset is 1 against colour 0's 0, so it prints at -1. The
  // remapped codes go out with 3 bits per dot.
  const qrtools::ZothModelDesc features = qrtools::MakeZothPreset(qrtools::ZothPreset::kFeatures);
  EscpGeometry f;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(features), 0x21, 1, 0, &f), 0);
  EXPECT_EQ(f.headStart, (std::vector<int>{0, 28}));
  EXPECT_EQ(f.colours, (std::vector<qrtools::EscpColourPlace>{
                           {0x01, 0, 0, 0, 2, 0, 3}, {0x10, 0, 0, 0, 2, 1, 2}, {0x00, 1, 0, -1, 2, 0, 3},
                           {0x11, 1, 0, -1, 2, 1, 2}, {0x01, 0, 1, 0, 2, 0, 3}, {0x10, 0, 1, 0, 2, 1, 2},
                           {0x00, 1, 1, -1, 2, 0, 3}, {0x11, 1, 1, -1, 2, 1, 2}}));
  // With the colour remap on, colour 01 is sent as its replacement 41 (the
  // plane stays that of colour 01) with 3 bits per dot.
  qrtools::ZothModelDesc remapped = qrtools::MakeZothPreset(qrtools::ZothPreset::kSinglePass);
  remapped.modes[0].remap = qrtools::ZothRemapDesc{{0x01}, {0x41}};
  EscpGeometry r;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(remapped), 0x21, 1, 0, &r), 0);
  EXPECT_EQ(r.colours, (std::vector<qrtools::EscpColourPlace>{{0x00, 0, 0, 0, 1, 0, 2}, {0x41, 1, 0, -1, 1, 0, 3},
                                                                {0x02, 2, 0, 0, 1, 0, 2}, {0x04, 3, 0, -1, 1, 0, 2}}));
  // Offsets that do not include 0: model 3 5 3 4, negated -3 -5 -3 -4, less
  // the largest (-3): 0 -2 0 -1 (the ring made large enough for the spread).
  qrtools::ZothModelDesc spread = qrtools::MakeZothPreset(qrtools::ZothPreset::kSinglePass);
  spread.modes[0].colorOffsets = {3, 5, 3, 4};
  for (qrtools::ZothSourceDesc& s : spread.modes[0].sources) s.ringRasters = 64;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(spread), 0x21, 1, 0, &r), 0);
  EXPECT_EQ(r.colours, (std::vector<qrtools::EscpColourPlace>{{0x00, 0, 0, 0, 1, 0, 2}, {0x01, 1, 0, -2, 1, 0, 2},
                                                                {0x02, 2, 0, 0, 1, 0, 2}, {0x04, 3, 0, -1, 1, 0, 2}}));
  // Repeat 720 / 360 = 2: a pass line prints every other column.
  remapped.modes[0].repeatDivisor = 360;
  ASSERT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(remapped), 0x21, 1, 0, &r), 0);
  EXPECT_EQ(r.dotStep, 2);
  // The reader's codes come back: a mode the resource does not hold, a
  // source the mode does not serve.
  EXPECT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(il), 0x22, 1, 0, &c), RSC_ERR_NO_MODE);
  EXPECT_EQ(qrtools::LoadEscpGeometry(qrtools::WriteZothModel(il), 0x21, 2, 0, &c), RSC_ERR_NO_PAPER_SOURCE);
}

// Inflates a zlib stream made of stored blocks only (what the PNG writer
// writes); false on anything else or on a bad checksum.
bool InflateStored(const Bytes& z, Bytes& out) {
  if (z.size() < 6 || z[0] != 0x78 || ((z[0] << 8) | z[1]) % 31 != 0) return false;
  std::size_t at = 2;
  bool last = false;
  while (!last) {
    if (at + 5 > z.size()) return false;
    last = (z[at] & 1) != 0;
    if ((z[at] & 6) != 0) return false;  // not a stored block
    const unsigned len = z[at + 1] | (z[at + 2] << 8), nlen = z[at + 3] | (z[at + 4] << 8);
    if ((len ^ 0xFFFF) != nlen || at + 5 + len > z.size()) return false;
    out.insert(out.end(), z.begin() + static_cast<std::ptrdiff_t>(at + 5),
               z.begin() + static_cast<std::ptrdiff_t>(at + 5 + len));
    at += 5 + len;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : out) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  if (at + 4 != z.size()) return false;
  const std::uint32_t want = (static_cast<std::uint32_t>(z[at]) << 24) | (z[at + 1] << 16) | (z[at + 2] << 8) | z[at + 3];
  return want == ((b << 16) | a);
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(EscpDecoder, PreviewPngReadsBack) {
  // A page of one magenta 2-bit dot of value 3 at (1, 0) and one black 1-bit
  // dot at (0, 1): 1:1 the magenta pixel is FF 00 FF, the black one 00 00 00.
  qrtools::EscpPage page;
  page.planes.resize(2);
  page.planes[0].code = 0;
  page.planes[0].bits = 1;
  page.planes[0].put(0, 1, 1);
  page.planes[1].code = 1;
  page.planes[1].bits = 2;
  page.planes[1].put(1, 0, 3);
  const qrtools::EscpImage img = qrtools::RenderPreview(page, 1);
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 2);
  EXPECT_EQ(img.rgb, (Bytes{255, 255, 255, 255, 0, 255, 0, 0, 0, 255, 255, 255}));
  // Downscaled by 2: one pixel, each channel the mean of the four.
  const qrtools::EscpImage small = qrtools::RenderPreview(page, 2);
  ASSERT_EQ(small.width, 1);
  EXPECT_EQ(small.rgb, (Bytes{191, 128, 191}));

  // A larger image so that the data needs several stored blocks.
  qrtools::EscpImage big;
  big.width = 200;
  big.height = 150;
  big.rgb.resize(200u * 150u * 3u);
  for (std::size_t i = 0; i < big.rgb.size(); ++i) big.rgb[i] = static_cast<std::uint8_t>(i * 7);
  for (const qrtools::EscpImage* im : {&img, static_cast<const qrtools::EscpImage*>(&big)}) {
    const Bytes png = qrtools::EncodePng(*im);
    ASSERT_GE(png.size(), 8u + 25u + 12u + 12u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    // IHDR: length 13, width, height, depth 8, colour type 2, 0, 0, 0.
    EXPECT_EQ(Be32(png, 8), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(Be32(png, 16), static_cast<std::uint32_t>(im->width));
    EXPECT_EQ(Be32(png, 20), static_cast<std::uint32_t>(im->height));
    EXPECT_EQ(Bytes(png.begin() + 24, png.begin() + 29), (Bytes{8, 2, 0, 0, 0}));
    // CRC of IHDR ("IHDR" and its 13 bytes): checked against a bitwise CRC-32.
    auto crc = [&](std::size_t from, std::size_t n) {
      std::uint32_t c = 0xFFFFFFFFu;
      for (std::size_t i = from; i < from + n; ++i) {
        c ^= png[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      return c ^ 0xFFFFFFFFu;
    };
    EXPECT_EQ(Be32(png, 29), crc(12, 17));
    // IDAT inflates to the rows, each behind filter byte 0.
    const std::uint32_t idatLen = Be32(png, 33);
    ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
    const Bytes z(png.begin() + 41, png.begin() + 41 + idatLen);
    EXPECT_EQ(Be32(png, 41 + idatLen), crc(37, 4 + idatLen));
    Bytes raw;
    ASSERT_TRUE(InflateStored(z, raw));
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(im->height) * (1 + 3 * im->width));
    for (int y = 0; y < im->height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * (1 + 3 * im->width);
      ASSERT_EQ(raw[row], 0);
      ASSERT_TRUE(std::equal(im->rgb.begin() + static_cast<std::ptrdiff_t>(y * 3 * im->width),
                             im->rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * 3 * im->width),
                             raw.begin() + static_cast<std::ptrdiff_t>(row + 1)));
    }
    // IEND closes the file.
    EXPECT_EQ(Bytes(png.end() - 12, png.end()), (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  }
}

// Python's zlib reads the PNG back (CRCs, the zlib stream and its rows) when
// python3 is on the path.
TEST(EscpDecoder, PreviewPngDecodesWithPythonZlib) {
  const std::string python = qrtools::findOnPath("python3");
  if (python.empty()) GTEST_SKIP() << "python3 not found";
  qrtools::EscpImage im;
  im.width = 301;  // rows of 904 bytes: several stored blocks
  im.height = 97;
  im.rgb.resize(static_cast<std::size_t>(im.width) * im.height * 3);
  for (std::size_t i = 0; i < im.rgb.size(); ++i) im.rgb[i] = static_cast<std::uint8_t>(i * 13 + i / 7);
  restest::TempDir dir;
  const auto write = [&](const std::string& name, const Bytes& b) {
    std::ofstream f(dir.file(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write("p.png", qrtools::EncodePng(im));
  write("p.rgb", im.rgb);
  const std::string script =
      "import sys, zlib, struct\n"
      "d = open(sys.argv[1], 'rb').read(); raw = open(sys.argv[2], 'rb').read()\n"
      "if d[:8] != b'\\x89PNG\\r\\n\\x1a\\n': sys.exit(2)\n"
      "i = 8; idat = b''; w = h = 0\n"
      "while i < len(d):\n"
      "    n, = struct.unpack('>I', d[i:i+4]); t = d[i+4:i+8]; body = d[i+8:i+8+n]\n"
      "    if zlib.crc32(t + body) & 0xffffffff != struct.unpack('>I', d[i+8+n:i+12+n])[0]: sys.exit(3)\n"
      "    if t == b'IHDR': w, h = struct.unpack('>II', body[:8])\n"
      "    if t == b'IDAT': idat += body\n"
      "    i += 12 + n\n"
      "px = zlib.decompress(idat); s = 1 + 3 * w\n"
      "rows = b''.join(px[y*s+1:(y+1)*s] for y in range(h))\n"
      "sys.exit(0 if rows == raw and all(px[y*s] == 0 for y in range(h)) else 4)\n";
  write("check.py", Bytes(script.begin(), script.end()));
  EXPECT_EQ(qrtools::runProgram({python, dir.file("check.py"), dir.file("p.png"), dir.file("p.rgb")}), 0);
}

}  // namespace
