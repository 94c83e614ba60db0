// Preset model resources of the microweave engine: small heads with the
// weaves a large-format printer uses (see zoth_model_writer.h).
//
// Every preset has one print mode (id 0x21) for two paper sources, sheet (1)
// and roll (3), whose per-source values differ, so that a reader that takes
// the wrong item of a per-source list is seen.
#include <stdexcept>

#include "tools/lib/zoth_model_writer.h"

namespace qrtools {

namespace {

constexpr std::uint32_t kModeId = 0x21;

// ESC/P colour codes: black, cyan, magenta, yellow.
constexpr std::uint8_t kEscColors[4] = {0x00, 0x01, 0x02, 0x04};

ZothUnitDesc Unit(std::int32_t id, std::int16_t pitch, std::vector<ZothLayerDesc> layers,
                  std::int16_t alignLength) {
  ZothUnitDesc u;
  u.idA = id;
  u.pitch = pitch;
  u.layers = std::move(layers);
  u.tableA = {{alignLength, 0, 0, 0}};
  return u;
}

// A model of `heads` heads of `nozzles` nozzles per line and `colors`
// colours, one mode for paper sources 1 and 3 using unit 1 in slot 0.
// Colour c's first nozzle is offset by c % 2, so every model of two colours
// or more has an offset spread of 1 raster: its ring (`ring` rasters on
// sheet paper, twice that on roll paper) holds 1 + (V - 1) x pitch + 1
// rasters at least for V virtual nozzles.
ZothModelDesc Base(int major, int minor, std::vector<std::int16_t> heads,
                   std::vector<std::int16_t> overlaps, int colors, std::uint32_t ring) {
  ZothModelDesc m;
  m.major = static_cast<std::int16_t>(major);
  m.minor = static_cast<std::int16_t>(minor);
  m.modelResolution = 360;
  m.bottomLength = 540;
  m.headNozzles = std::move(heads);
  m.headOverlap = std::move(overlaps);
  m.value1 = 120;
  m.value2 = 24;
  m.unkept = {7, 8, 9};
  const int H = static_cast<int>(m.headNozzles.size());
  for (int i = 0; i < H * colors; ++i) m.lineWeights.push_back(static_cast<std::int16_t>(100 + i));
  for (int c = 0; c < colors; ++c) {
    m.planeColors.push_back({static_cast<std::uint8_t>(c + 1), kEscColors[c]});
  }

  ZothModeDesc mode;
  mode.id = kModeId;
  mode.dotCount = 720;
  mode.repeatDivisor = 720;  // repeat 1: one pass prints every dot column
  mode.resolution = 720;
  // ESC ( D spacings in 1/1440 inch: nozzles one 720-dpi raster apart
  // (pitch 1, v = 2) and one pass's dots one 720-dpi column apart (h = 2).
  mode.baseResolution = 1440;
  mode.verticalDivisor = 720;
  mode.horizontalDivisor = 720;
  mode.bitsPerPixel = 2;
  mode.colorCount = static_cast<std::int16_t>(colors);
  mode.sourceMask = 0xA;  // sources 1 and 3
  mode.slotMask = 0x1;
  for (int h = 0; h < H; ++h) {
    for (int c = 0; c < colors; ++c) mode.colorCodes.push_back(kEscColors[c]);
    mode.useHeads.push_back(1);
  }
  for (int c = 0; c < colors; ++c) mode.colorOffsets.push_back(static_cast<std::int16_t>(c % 2));
  for (int c = 0; c < colors; ++c) mode.modeTable.push_back(static_cast<std::uint8_t>(c));
  for (int s = 0; s < 2; ++s) {
    ZothSourceDesc src;
    src.headTopBase = 100 + s;
    src.headTopMode = static_cast<std::int8_t>(s == 0 ? -1 : 2);
    src.ignoreTop = 10 + s;
    src.ignoreBottom = 20 + s;
    src.minLength = 300 + s;
    src.preBuffer = s == 0 ? -1 : 64;
    src.htMaskSwitch = 1000 + s;
    src.brsMethod = s;
    src.htMaskSwitchOffset = 50 + s;
    src.slots[0] = {1, 0};
    src.ringRasters = ring + static_cast<std::uint32_t>(s) * ring;
    mode.sources.push_back(src);
  }
  mode.printMethod = 0x11;
  mode.payload = {0x00, 0x03, 0x10};
  m.modes.push_back(mode);
  return m;
}

ZothModelDesc SinglePass(int major, int minor) {
  // One pass prints 32 adjacent rasters; the paper advances by 32. Ring:
  // offset spread 1 + 31 + 1 = 33.
  ZothModelDesc m = Base(major, minor, {32}, {}, 4, 33);
  m.units.push_back(Unit(1, 1, {ZothLayer(1, 0, 0, {32}, {{0, 32}})}, 32));
  return m;
}

ZothModelDesc Interleave2(int major, int minor) {
  // Four nozzles at pitch 2. The normal layer alternates feeds 3 and 5, so
  // its passes print rasters 0 2 4 6 | 3 5 7 9 | 8 10 12 14 | 11 13 15 17 ...
  // and leave only raster 1; the top layer (feed 1) prints it with nozzle 0.
  // A pass spans (4 - 1) x 2 + 1 = 7 rasters, the colour offsets one more:
  // the sheet ring holds exactly 8.
  ZothModelDesc m = Base(major, minor, {4}, {}, 4, 8);
  m.modes[0].cyclePasses = 2;
  m.modes[0].verticalDivisor = 360;  // nozzles two rasters apart: v = 4
  m.units.push_back(
      Unit(1, 2, {ZothLayer(0, 1, 1, {1}, {{0, 1}}), ZothLayer(1, 0, 0, {3, 5}, {{0, 4}, {0, 4}})}, 8));
  return m;
}

// 16 nozzles; every raster printed by two passes at the same position
// (feeds 0 and 16), the first with group code 1, the second with 2, with the
// given mask ids. Ring: offset spread 1 + 15 + 1 = 17.
ZothModelDesc TwoPassOverlap(int major, int minor, std::vector<std::int16_t> maskIds) {
  ZothModelDesc m = Base(major, minor, {16}, {}, 4, 17);
  m.modes[0].cyclePasses = 2;
  m.modes[0].overlap = 2;
  m.modes[0].repeatDivisor = 360;  // repeat 2: each pass of the pair every other column
  m.modes[0].horizontalDivisor = 360;  // so a pass's dots lie two columns apart: h = 4
  m.units.push_back(
      Unit(1, 1, {ZothLayer(1, 0, 0, {0, 16}, {{0, 16}, {0, 16}}, {1, 2}, std::move(maskIds))}, 16));
  return m;
}

ZothModelDesc Overlap2(int major, int minor) {
  // Each pass of the pair names its own rotating-word mask. The masks are
  // built, but the normal layer's nozzles print plainly (mark 1): the pair
  // shares the columns through its two copies, not through the masks.
  ZothModelDesc m = TwoPassOverlap(major, minor, {0, 1});
  ZothPolKindDesc a;
  a.flags = 0x0004;
  a.count = 16;
  ZothPolKindDesc b;
  b.flags = 0x0008;
  b.count = 16;
  m.modes[0].polKinds = {a, b};
  m.modes[0].maskAssignment = {0, 1};
  m.startWordA = {0x55555555, 0x55555555};
  m.startWordB = {static_cast<std::int32_t>(0xAAAAAAAAu), static_cast<std::int32_t>(0xAAAAAAAAu)};
  return m;
}

ZothModelDesc TwoHeads(int major, int minor) {
  // Two heads of 32 nozzles overlapping by 4: 60 virtual nozzles, one pass
  // of all 60 per 60 rasters. The head-overlap layer (kind 16) of row 1
  // (code 36: the row names the head entry, so head 1's entry, which starts
  // at the shared nozzles 28..31) has both heads print those nozzles under a
  // gradation mask of two 64-bit words; head 0 keeps nozzles 0..31. Both
  // heads carry the same colour codes, so the mode sends the 14-byte ESC i,
  // whose head byte tells the printer which head a band is for. Ring:
  // offset spread 1 + 59 + 1 = 61.
  ZothModelDesc m = Base(major, minor, {32, 32}, {4}, 2, 61);
  ZothModeDesc& mode = m.modes[0];
  mode.escFlags = 0x4;
  ZothPolKindDesc g;
  g.flags = 0x0001;
  g.count = 2;
  g.values = {0, 1};
  mode.polKinds = {g};
  mode.maskAssignment = {0};
  mode.useHeads = {1, 1};
  m.maskWords = {0x0F0F0F0F, 0x0F0F0F0F, static_cast<std::int32_t>(0xF0F0F0F0u),
                 static_cast<std::int32_t>(0xF0F0F0F0u)};
  m.variantOffsets = {0};
  m.units.push_back(Unit(
      1, 1, {ZothLayer(1, 0, 0, {60}, {{0, 60}}), ZothLayer(36, 0, 0, {60}, {{28, 32}}, {1}, {0})}, 60));
  return m;
}

ZothModelDesc Footer(int major, int minor) {
  // Normal passes of 32 nozzles (feed 32) down to 32 rasters before the
  // aligned page end, then a footer of feed 8 with the last 8 nozzles. The
  // footer passes take what the normal cycle, continued to the page end
  // (the footer-candidate layer, kind 5), would still have printed: the
  // first footer pass stands 24 rasters above the first candidate raster,
  // matches none and is a null pass; each later one prints the next 8
  // rasters. Ring: offset spread 1 + 31 + 1 = 33.
  ZothModelDesc m = Base(major, minor, {32}, {}, 4, 33);
  ZothUnitDesc u =
      Unit(1, 1,
           {ZothLayer(1, 0, -32, {32}, {{0, 32}}), ZothLayer(5, 0, 0, {32}, {{0, 32}}),
            ZothLayer(2, -32, 0, {8}, {{24, 32}})},
           32);
  u.flags = 0x0001;
  u.nullPasses = {{2, 0}};
  m.units.push_back(u);
  return m;
}

ZothModelDesc Switch(int major, int minor) {
  // Slot 0 (normal) uses a unit that switches to a narrower weave near the
  // page end; slot 3 (automatic bottom) uses a unit of its own. Slot bit 3
  // also carries the fixed bottom extension.
  //
  // The normal weave is a two-pass interleave of 32 nozzles at pitch 2,
  // feeds 33 and 31: passes at 64k print the even rasters 64k..64k+62,
  // passes at 64k+31 the odd rasters 64k+31..64k+93. The range base 33
  // starts it at -33, whose pass prints the odd rasters 1..29 of the top.
  // The switch weave (kind 6) interleaves the last 16 nozzles with feeds 15
  // and 17. Table C (one entry of 64, the normal cycle, adjust 32) puts the
  // switch start half a cycle after a cycle position: one raster after the
  // last normal pass (an odd-raster pass, normal end 33 rasters above the
  // aligned end). Its first pass prints the even rasters from 32 below it,
  // where the normal passes stopped; the odd rasters the last normal pass
  // still prints are taken from the second switch pass (same second code:
  // the normal passes keep them). Ring: offset spread 1 + 31 x 2 + 1 = 64
  // (the bottom unit, at pitch 1, needs 33).
  ZothModelDesc m = Base(major, minor, {32}, {}, 4, 64);
  ZothModeDesc& mode = m.modes[0];
  mode.verticalDivisor = 360;  // the normal weave's nozzles two rasters apart: v = 4
  mode.slotMask = 0x9;
  mode.bottomFixed = 96;
  for (ZothSourceDesc& s : mode.sources) s.slots[3] = {2, 0};
  ZothUnitDesc u = Unit(1, 2,
                        {ZothLayer(1, 0, -33, {33, 31}, {{0, 32}, {0, 32}}),
                         ZothLayer(6, -64, 0, {15, 17}, {{16, 32}, {16, 32}})},
                        64);
  u.rangeBase = 33;
  u.tableC = {{64, 32, 0}};
  m.units.push_back(u);
  m.units.push_back(Unit(2, 1, {ZothLayer(1, 0, 0, {32}, {{0, 32}})}, 32));
  return m;
}

ZothModelDesc BitFlagMask(int major, int minor) {
  // The pair names a bit-flag mask (the first half of the table's rows for
  // the pattern, the second half for the inverse); as in Overlap2 the
  // nozzles print plainly (mark 1) and the copies share the columns.
  ZothModelDesc m = TwoPassOverlap(major, minor, {0, 0});
  ZothPolKindDesc k;
  k.flags = 0x0200;
  k.count = 2;
  k.table = {4, 0};
  m.modes[0].polKinds = {k};
  m.modes[0].maskAssignment = {0};
  ZothBitFlagDesc t;
  t.rowBytes = 4;
  t.rows = {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55,
            0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA};
  m.bitFlagTables = {t};
  return m;
}

// Vertical pass overlap of two copies: 10 nozzles at pitch 1, two passes at
// every position 8 rasters apart (feeds 0 and 8), the first printing copy 1
// (group code 1), the second copy 2. Consecutive positions share two
// rasters: there the last two nozzles of the earlier pair print under the
// later pass's mask (kind 4, mark 3, the mask set's inverse) and the first
// two of the next pair under the earlier one's (kind 3, mark 2, the
// pattern), both with mask id 0 and both counting their nozzles from 0, so
// a shared raster's two passes take the same mask row. The top pair (kind 0,
// at raster 0) hands its last two nozzles to the first normal pair at 8
// through the priority layer (kind 13, mark 3). Ring: offset spread
// 1 + 9 + 1 = 11.
ZothModelDesc PairOverlap(int major, int minor, ZothPolKindDesc kind, std::int16_t repeatDivisor) {
  ZothModelDesc m = Base(major, minor, {10}, {}, 2, 11);
  ZothModeDesc& mode = m.modes[0];
  mode.cyclePasses = 2;
  mode.overlap = 2;
  mode.repeatDivisor = repeatDivisor;
  mode.horizontalDivisor = repeatDivisor;  // ESC ( D: a pass's dots R columns apart
  mode.polKinds = {std::move(kind)};
  mode.maskAssignment = {0};
  const std::vector<std::int16_t> pair = {1, 2};
  const std::vector<std::int16_t> masks = {0, 0};
  m.units.push_back(Unit(1, 1,
                         {ZothLayer(0, 0, 1, {0, 8}, {{0, 10}, {0, 10}}, pair),
                          ZothLayer(1, 8, 0, {0, 8}, {{0, 10}, {0, 10}}, pair),
                          ZothLayer(3, 8, 0, {0, 8}, {{0, 2}, {0, 2}}, pair, masks),
                          ZothLayer(4, 8, 0, {0, 8}, {{8, 10}, {8, 10}}, pair, masks),
                          ZothLayer(13, 0, 8, {0, 8}, {{0, 2}, {0, 2}}, pair, masks)},
                         8));
  return m;
}

ZothModelDesc PolOverlap(int major, int minor) {
  // Repeat 2 = overlap 2: each copy holds every other column. The shared
  // rasters go through a bit-flag kind of 2 rows of 8 bytes: pattern row t
  // is table row t, inverse row t table row 2 + t (its complement), each
  // table byte doubled into two bytes of 2-bit pixels.
  ZothPolKindDesc k;
  k.flags = 0x0200;
  k.count = 2;
  k.table = {8, 0};
  ZothModelDesc m = PairOverlap(major, minor, k, 360);
  ZothBitFlagDesc t;
  t.rowBytes = 4;
  t.rows = {0xF0, 0x3C, 0xA5, 0x01,   // row 0
            0x96, 0xFF, 0x00, 0x81,   // row 1
            0x0F, 0xC3, 0x5A, 0xFE,   // row 2 = ~row 0
            0x69, 0x00, 0xFF, 0x7E};  // row 3 = ~row 1
  m.bitFlagTables = {t};
  return m;
}

// The work byte 0xF0 (2-bit pixels: the first two of every four on) as the
// shared rasters' mask: kind 0x20 masks by the mark (mark 2 the work
// pattern, mark 3 its inverse), kind 0x10 by the pass's direction bit (0
// the pattern, 1 the inverse).
ZothPolKindDesc WorkKind(std::uint16_t flags) {
  ZothPolKindDesc k;
  k.flags = flags;
  k.count = 1;
  k.values = {0xF0};
  return k;
}

ZothModelDesc WorkMask(int major, int minor) {
  // Repeat 1 below overlap 2: both copies on every column position, each
  // holding every other dot in place; a sub-byte left offset shifts the two
  // copies by different amounts.
  return PairOverlap(major, minor, WorkKind(0x0020), 720);
}

ZothModelDesc WorkMaskParity(int major, int minor) {
  return PairOverlap(major, minor, WorkKind(0x0010), 360);
}

// Model complement block: one mask set (a 2 x 2 table, then a 1 x 2 table)
// and a 2 x 2 POL table.
ZothBytes ComplementModel(bool form14) {
  ZothBytes b;
  if (form14) b.insert(b.end(), {1, 0, 0, 0});
  b.push_back(1);                               // mask sets
  b.insert(b.end(), {2, 0, 2, 0, 1});           // dimA1, dimB1, count1
  b.insert(b.end(), {1, 0, 2, 0, 3, 0, 4, 0});  // 4 values
  b.insert(b.end(), {1, 0, 2, 0, 1});           // dimA2, dimB2, count2
  b.insert(b.end(), {5, 0, 6, 0});              // 2 values
  b.push_back(2);                               // POL columns
  b.insert(b.end(), {2, 0});                    // POL width
  if (form14) b.push_back(1);                   // POL repeat
  b.insert(b.end(), {0x11, 0x22, 0x33, 0x44});
  return b;
}

ZothModelDesc Features(int major, int minor) {
  // Two heads of 16 nozzles per line, split into two sub-lines each (32
  // sub-line nozzles, overlap 2 x 2): 60 virtual nozzles, one pass of all 60
  // per 60 rasters, both heads printing the shared sub-line nozzles 28..31
  // under the head-overlap layer of row 1 (code 36). The 1.3-form model
  // carries the y-direction resolution, head columns and head kinds; the
  // mode switches every feature module on. The UND table groups the inks
  // the page colours map to (ESC/P codes 00 and 01, what the print-job core
  // compares) onto the two nozzle lines, both from row 0: a first row r > 0
  // moves that colour's marks r nozzles down the head, and as the unit's
  // passes use every nozzle, the last r would fall beyond the head and
  // leave r rasters of every pass band unprinted. Colour/mono switching
  // decides every second pass, black (00) is the mono ink and the mono
  // offset is the one raster between the two nozzle lines' first nozzles
  // (colour offsets 0 and 1). While switching, the buffering end is set
  // once per two passes, the mono offset short of the ring, so the ring holds
  // offset spread 1 + 2 x 60 + mono offset 1 = 122 rasters.
  ZothModelDesc m = Base(major, minor, {16, 16}, {2}, 2, 122);
  m.ydsResolution = 4;
  m.headColumns = std::vector<std::int16_t>{0, 0, 1, 1};
  m.headKinds = std::vector<std::int16_t>{1, 1, 2, 2};
  m.complementModel = ComplementModel(major > 1 || minor > 3);
  m.matrices = {{2, 2, {10, 200, 100, 50}}};
  ZothModeDesc& mode = m.modes[0];
  mode.colorCodes = {kEscColors[0], kEscColors[1]};  // one head with split lines
  mode.split = ZothSplitDesc{1, 2, {0x00, 0x10, 0x01, 0x11, 0x00, 0x10, 0x01, 0x11}};
  mode.flag800 = std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
  mode.hpos = ZothHPosDesc{720, {0, 8}, {0, 4}};
  mode.switching = ZothSwitchingDesc{{2, 1, 30}, kEscColors[0], {1, 2, 3}};
  mode.arc = ZothArcDesc{360, {1, -1, 0}};
  mode.und = ZothUndDesc{2, {kEscColors[0], kEscColors[1]}, {kEscColors[0], kEscColors[1]}, {0, 0}};
  mode.layered = ZothLayeredDesc{3, {{0, 10, 20}, {0, 12, 24}}, {{5, 6, 7}, {8, 9, 10}}, 1};
  mode.shifts = ZothShiftDesc{720, 2, {3, -3}};
  mode.dischargeAreas = std::vector<std::vector<std::int16_t>>{{0, 1, 2}, {3, 4}};
  mode.complementPmc =
      ZothBytes(major > 1 || minor > 3 ? ZothBytes{1, 2, 0, 7, 8} : ZothBytes{1, 0, 2, 0, 7, 8});
  mode.complementCms = ZothBytes{1, 0, 0, 0, 2, 10, 20, 1, 2};
  mode.lowerEnd = 3;
  mode.maskPerColor = true;
  mode.polSets = 1;
  ZothPolKindDesc k;
  k.flags = 0x4040;
  k.count = 4;
  k.matrix = {8, 0, 1};
  k.spread = {0, 1, 200};
  mode.polKinds = {k};
  mode.maskAssignment = {0, 0};  // one set x UND k = 2
  mode.extraFlags = 0x1000;
  mode.remap = ZothRemapDesc{{0x00, 0x01}, {0x01, 0x00}};
  mode.escFlags = 0x4;
  m.units.push_back(Unit(
      1, 1, {ZothLayer(1, 0, 0, {60}, {{0, 60}}, {1}, {0}), ZothLayer(36, 0, 0, {60}, {{28, 32}}, {1}, {0})},
      60));
  return m;
}

// A two-pass interleave of 16 nozzles at pitch 2: feeds 1 and 31, so the
// pass at 32k prints the even rasters 32k..32k+30 and the pass at 32k+1 the
// odd ones up to 32k+31. Ring: offset spread 1 + 15 x 2 + 1 = 32.
ZothModelDesc Interleave16(int major, int minor) {
  ZothModelDesc m = Base(major, minor, {16}, {}, 4, 32);
  m.modes[0].cyclePasses = 2;
  m.modes[0].verticalDivisor = 360;  // nozzles two rasters apart: v = 4
  m.units.push_back(Unit(1, 2, {ZothLayer(1, 0, 0, {1, 31}, {{0, 16}, {0, 16}})}, 32));
  return m;
}

ZothModelDesc Layered(int major, int minor) {
  // Every nozzle line in two layers: nozzles 0..7 print halftone 0, nozzles
  // 8..15 halftone 1 (a job sends both halftones of every plane).
  ZothModelDesc m = Interleave16(major, minor);
  m.modes[0].layered = ZothLayeredDesc{2, {{0, 8}, {0, 8}, {0, 8}, {0, 8}}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 0};
  return m;
}

ZothModelDesc StackedLayers(int major, int minor) {
  // Page colour 1 prints on the nozzle lines 00 and 01, page colour 2 on 02
  // and 04: the first line of each pair prints halftone 0, the second
  // halftone 1. The halftone lists run in nozzle-line order, which is the
  // reverse of the colour codes' (04, 02, 01, 00).
  ZothModelDesc m = Interleave16(major, minor);
  m.planeColors = {{1, kEscColors[0]}, {1, kEscColors[1]}, {2, kEscColors[2]}, {2, kEscColors[3]}};
  m.modes[0].layered = ZothLayeredDesc{1, {{0}, {0}, {0}, {0}}, {{1}, {0}, {1}, {0}}, 1};
  return m;
}

ZothModelDesc ColorMono(int major, int minor) {
  // One pass prints 32 adjacent rasters. Black's nozzle line sits one raster
  // above the others (offset 1): the upper line is cyan's, and the mono
  // offset is 1. A switching decision every second pass keeps the buffering
  // end for two passes: the ring holds both (1 + 2 x 32 + 1 = 66). Slot 1
  // (mono) plans with the same unit.
  ZothModelDesc m = Base(major, minor, {32}, {}, 4, 66);
  ZothModeDesc& mode = m.modes[0];
  mode.colorOffsets = {1, 0, 1, 0};
  mode.slotMask = 0x3;
  for (ZothSourceDesc& s : mode.sources) s.slots[1] = {1, 0};
  mode.switching = ZothSwitchingDesc{{2, 1, 0}, kEscColors[0], {}};
  m.units.push_back(Unit(1, 1, {ZothLayer(1, 0, 0, {32}, {{0, 32}})}, 32));
  return m;
}

}  // namespace

ZothLayerDesc ZothLayer(std::int16_t code, std::int32_t start, std::int32_t end, std::vector<std::int16_t> feeds,
                        std::vector<std::array<std::int16_t, 2>> ranges, std::vector<std::int16_t> groups,
                        std::vector<std::int16_t> maskIds) {
  ZothLayerDesc l;
  l.code = code;
  l.start = start;
  l.end = end;
  l.feeds = std::move(feeds);
  l.ranges = std::move(ranges);
  l.groups = std::move(groups);
  l.sides = {1};
  l.maskIds = std::move(maskIds);
  return l;
}

const char* ZothPresetName(ZothPreset preset) {
  switch (preset) {
    case ZothPreset::kSinglePass:
      return "single_pass";
    case ZothPreset::kInterleave2:
      return "interleave2";
    case ZothPreset::kOverlap2:
      return "overlap2";
    case ZothPreset::kTwoHeads:
      return "two_heads";
    case ZothPreset::kFooter:
      return "footer";
    case ZothPreset::kSwitch:
      return "switch";
    case ZothPreset::kBitFlagMask:
      return "bit_flag_mask";
    case ZothPreset::kFeatures:
      return "features";
    case ZothPreset::kLayered:
      return "layered";
    case ZothPreset::kStackedLayers:
      return "stacked_layers";
    case ZothPreset::kColorMono:
      return "color_mono";
    case ZothPreset::kPolOverlap:
      return "pol_overlap";
    case ZothPreset::kWorkMask:
      return "work_mask";
    case ZothPreset::kWorkMaskParity:
      return "work_mask_parity";
  }
  return "?";
}

ZothModelDesc MakeZothPreset(ZothPreset preset, int major, int minor) {
  switch (preset) {
    case ZothPreset::kSinglePass:
      return SinglePass(major, minor);
    case ZothPreset::kInterleave2:
      return Interleave2(major, minor);
    case ZothPreset::kOverlap2:
      return Overlap2(major, minor);
    case ZothPreset::kTwoHeads:
      return TwoHeads(major, minor);
    case ZothPreset::kFooter:
      return Footer(major, minor);
    case ZothPreset::kSwitch:
      return Switch(major, minor);
    case ZothPreset::kBitFlagMask:
      return BitFlagMask(major, minor);
    case ZothPreset::kFeatures:
      return Features(major, minor);
    case ZothPreset::kLayered:
      return Layered(major, minor);
    case ZothPreset::kStackedLayers:
      return StackedLayers(major, minor);
    case ZothPreset::kColorMono:
      return ColorMono(major, minor);
    case ZothPreset::kPolOverlap:
      return PolOverlap(major, minor);
    case ZothPreset::kWorkMask:
      return WorkMask(major, minor);
    case ZothPreset::kWorkMaskParity:
      return WorkMaskParity(major, minor);
  }
  throw std::invalid_argument("unknown preset");
}

}  // namespace qrtools
