// Printer streams of small jobs worked out by hand: a single-pass unit (one
// colour, four nozzles, two bytes per line) and a two-pass interleave.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "microweave/zoth_types.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One colour (code 1 -> ESC/P 00) on one head of `nozzles` nozzles at
// `pitch`, one mode (0x21) for sheet paper, no ignored rasters, the head's
// start position 3 rasters above raster 0, a ring of `ring` rasters, 2 bits
// per dot, repeat 1, ESC ( f without payload.
qrtools::ZothModelDesc Model(int nozzles, int pitch, std::vector<std::int16_t> feeds, std::uint32_t ring,
                             int threshold) {
  qrtools::ZothModelDesc m;
  m.modelResolution = 360;
  m.headNozzles = {static_cast<std::int16_t>(nozzles)};
  m.lineWeights = {100};
  m.planeColors = {{1, 0x00}};
  qrtools::ZothModeDesc mode;
  mode.id = 0x21;
  mode.dotCount = 720;
  mode.repeatDivisor = 720;
  mode.resolution = 720;
  mode.bitsPerPixel = 2;
  mode.colorCount = 1;
  mode.sourceMask = 0x2;
  mode.colorCodes = {0x00};
  mode.colorOffsets = {0};
  mode.modeTable = {0};
  mode.useHeads = {1};
  qrtools::ZothSourceDesc s;
  s.headTopBase = -3;
  s.headTopMode = 0;
  s.minLength = 1;
  s.preBuffer = -1;
  s.brsMethod = -1;
  s.slots[0] = {1, 0};
  s.ringRasters = ring;
  mode.sources = {s};
  mode.printMethod = 0x11;
  mode.runLength = static_cast<std::int8_t>(threshold);
  m.modes = {mode};
  qrtools::ZothUnitDesc u;
  u.idA = 1;
  u.pitch = static_cast<std::int16_t>(pitch);
  qrtools::ZothLayerDesc l;
  l.code = 1;
  std::int16_t cycle = 0;
  for (std::int16_t f : feeds) {
    l.ranges.push_back({0, static_cast<std::int16_t>(nozzles)});
    cycle = static_cast<std::int16_t>(cycle + f);
  }
  l.feeds = std::move(feeds);
  l.groups = {1};
  l.sides = {1};
  u.layers = {l};
  u.tableA = {{cycle, 0, 0, 0}};
  m.units = {u};
  return m;
}

// Runs one page of `lines` (2 bytes each) through the entry points.
Bytes RunPage(const qrtools::ZothModelDesc& model, std::vector<Bytes> lines, std::uint32_t source = 1,
              std::uint32_t flags = ZOTH_OPTION_VALUE_QUERY, std::vector<int>* flushes = nullptr) {
  qrtools::ResetZothAlloc();
  qrtools::ZothHost host;
  host.resources.resources[256] = qrtools::WriteZothModel(model);
  ZOTHS_IDENTIFIER id{0x21, source, 1, 4, 0x21};
  ZOTHS_PRINTDATA_INFO data{2, static_cast<std::int32_t>(lines.size()), 1};
  ZOTHS_OPTION option{0, nullptr, flags};
  ZOTHS_VALUE value{};
  ZOTH_INSTANCE_DEF* instance = nullptr;
  EXPECT_EQ(ZOTH_StartJob(&instance, &id, &data, &option, &value, &host.common), 0);
  if (instance == nullptr) return {};
  signed char colors[32] = {1};
  EXPECT_EQ(ZOTH_StartPage(instance, 0, colors), 0);
  for (std::size_t y = 0; y < lines.size(); ++y) {
    unsigned char* p[1] = {lines[y].data()};
    ZOTHS_RASTERDATA r{p, 2, 1, static_cast<std::int32_t>(y)};
    EXPECT_EQ(ZOTH_DrawData(instance, &r), 0);
  }
  EXPECT_EQ(ZOTH_EndPage(instance), 0);
  ZOTH_EndJob(instance);
  EXPECT_EQ(qrtools::ZothAllocState().live, 0);
  if (flushes != nullptr) {
    for (const auto& call : host.send.calls) flushes->push_back(call.flush);
  }
  return host.send.bytes;
}

// ESC ( D 1440 / 720 / 720, ESC ( m 0x11 as four bytes, no ESC ( f (empty
// payload), ESC ( e 0x10.
const Bytes kInit = {0x1B, 0x28, 0x44, 0x04, 0x00, 0xA0, 0x05, 0xD0, 0xD0,  //
                     0x1B, 0x28, 0x6D, 0x04, 0x00, 0x11, 0x00, 0x00, 0x00,  //
                     0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Feed(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {0x1B, 0x28, 0x76, 0x04, 0x00, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// 9-byte ESC i for colour 00, 2 bits, n bytes, m lines.
Bytes Head(int k, int n, int m) {
  return {0x1B, 0x69, 0x00, static_cast<std::uint8_t>(k), 0x02, static_cast<std::uint8_t>(n), 0x00,
          static_cast<std::uint8_t>(m), 0x00};
}

const Bytes kCR = {0x0D};

// Single pass at position 0 over rasters 0..3; rasters 4..7 form a second,
// blank pass that sends nothing. The first feed is 0 - (-3) = 3; x = 0 is
// not sent. The ring slot of a 2-byte line is floor((2 + 1 - 2 + 4) / 1) + 2
// = 7 bytes (alignment 2 x 2 x 1 = 4).

TEST(ZothGolden, SinglePass) {
  const Bytes zero = {0x00, 0x00};
  struct Case {
    const char* what;
    int threshold;
    std::vector<Bytes> lines;  // rasters 0..3 (4..7 blank)
    Bytes want;                // after the initialising commands and the feed
  };
  const Case cases[] = {
      // Threshold 0: never compressed. Rasters 0 and 2 use only their first
      // byte: 6 trailing blank bytes in the 7-byte slot, so n = 7 - 6 = 1,
      // sent as 2 bytes with a zero byte added; rasters 1 and 3 blank.
      {"raw, odd extent padded", 0, {{0xC0, 0x00}, zero, {0x12, 0x00}, zero},
       Cat({Head(0, 2, 4), {0xC0, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00}, kCR})},
      // Threshold +3, n = 2 (raster 2 ends with AB: 5 trailing blanks),
      // m = 4: raw 8 bytes. Predicted: "AA AA" is shorter than T, a literal
      // 01 AA AA (3 bytes); the zero line likewise 01 00 00 (3); after three
      // lines 9 > 8: not compressed, k = 0.
      {"threshold 3 stays raw", 3, {{0xAA, 0xAA}, zero, {0xAA, 0xAB}, zero},
       Cat({Head(0, 2, 4), {0xAA, 0xAA, 0x00, 0x00, 0xAA, 0xAB, 0x00, 0x00}, kCR})},
      // Threshold +1: "AA AA" is a run FF AA (2 bytes), the zero line FF 00
      // (2): predicted 8 = raw 8, a tie compresses (k = 1); the zero lines
      // repeat the encoded trial line FF 00.
      {"threshold 1 tie compresses", 1, {{0xAA, 0xAA}, zero, {0xAA, 0xAA}, zero},
       Cat({Head(1, 2, 4), {0xFF, 0xAA, 0xFF, 0x00, 0xFF, 0xAA, 0xFF, 0x00}, kCR})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> lines = c.lines;
    lines.resize(8, zero);
    EXPECT_EQ(RunPage(Model(4, 1, {4}, 4, c.threshold), lines), Cat({kInit, Feed(3), c.want}));
  }
}

TEST(ZothGolden, TwoPassInterleave) {
  // Two nozzles at pitch 2, feeds 1 and 3: passes at 0 (rasters 0, 2),
  // 1 (1, 3), 4 (4, 6) and 5 (5, 7). Ring 4: each pass prints once its
  // position + 4 rasters are stored (the last at the page end).
  //   pass 0: feed 3; rasters 0 and 2 use byte 0 only: n = 1, sent as 2.
  //   pass 1: feed 1; raster 3 blank: a zero line.
  //   pass 4: feed 3; raster 6 is 00 0C (1 leading, 5 trailing blanks):
  //           the cell spans leading 0 and trailing 5, n = 2.
  //   pass 5: feed 1.
  const Bytes got = RunPage(Model(2, 2, {1, 3}, 4, 0),
                        {{0x11, 0x00}, {0x22, 0x00}, {0x33, 0x00}, {0x00, 0x00},
                         {0x55, 0x00}, {0x66, 0x00}, {0x00, 0x0C}, {0x88, 0x00}});
  const Bytes want = Cat({kInit,                                                      //
                          Feed(3), Head(0, 2, 2), {0x11, 0x00, 0x33, 0x00}, kCR,     //
                          Feed(1), Head(0, 2, 2), {0x22, 0x00, 0x00, 0x00}, kCR,     //
                          Feed(3), Head(0, 2, 2), {0x55, 0x00, 0x00, 0x0C}, kCR,     //
                          Feed(1), Head(0, 2, 2), {0x66, 0x00, 0x88, 0x00}, kCR});
  EXPECT_EQ(got, want);
}

TEST(ZothGolden, TopPositionCommand) {
  // Paper source 2 with the mode's top-position function flag: ESC ( d
  // (with flush) after the feed to the first pass, sent right after the
  // initialising commands with option bit 0, else when the first raster
  // with dots is stored; here both come before the first pass, so the
  // stream is the same. The pass itself then needs no feed.
  qrtools::ZothModelDesc model = Model(4, 1, {4}, 4, 0);
  model.modes[0].sourceMask = 0x4;
  model.modes[0].extraFlags = 0x4;
  const Bytes zero = {0x00, 0x00};
  std::vector<Bytes> lines = {zero, {0x30, 0x00}, zero, zero, zero, zero, zero, zero};
  const Bytes top = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};
  const Bytes want = Cat({kInit, Feed(3), top, Head(0, 2, 4), {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}, kCR});
  for (std::uint32_t flags : {std::uint32_t{ZOTH_OPTION_VALUE_QUERY}, std::uint32_t{ZOTH_OPTION_VALUE_QUERY | ZOTH_OPTION_TOP_POSITION}}) {
    SCOPED_TRACE(flags);
    std::vector<int> flushes;
    EXPECT_EQ(RunPage(model, lines, 2, flags, &flushes), want);
    // ESC ( D, ( m, ( e, ( v, ( d, ESC i, the data, CR: flush only with
    // ESC ( d and CR.
    ASSERT_GE(flushes.size(), 5u);
    EXPECT_EQ(flushes[4], 1);
    EXPECT_EQ(flushes.back(), 1);
    EXPECT_EQ(flushes[3], 0);
  }
}

}  // namespace
