// Test-data writer of the microweave engine's model resource (type 4000,
// id 256): a model description in, the resource bytes out, little-endian,
// with the mode, unit and ESC size tables filled in from the blocks written.
//
// Every optional block of the format is a knob of the description (an empty
// vector or an unset std::optional leaves it out); the function-flag and
// table-flag bits that announce a block are derived from its presence, so a
// description cannot announce a block it does not carry. Versions 1.1 to 1.4
// (and 2.x) are written; a feature the chosen version cannot carry is refused
// (std::invalid_argument).
//
// Unless `check` is cleared, Write() also refuses (std::invalid_argument) a
// description that breaks what the engine relies on: a unit with a pitch
// below 1, a layer without passes, groups or sides, a cycle of feeds below 1,
// a nozzle range outside the heads or none reaching the last virtual nozzle,
// a group code outside 1..overlap, a mask id beyond the mode's mask sets, a
// transition layer without a footer layer, a ring shorter than a pass, an
// index outside its table. Damaged-data tests clear `check` on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrtools {

using ZothBytes = std::vector<std::uint8_t>;

struct ZothLayerDesc {
  std::int16_t code = 1;  // row x 20 + kind
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::vector<std::int16_t> feeds;                  // one per pass
  std::vector<std::array<std::int16_t, 2>> ranges;  // {first, end} per pass
  std::vector<std::int16_t> groups;
  std::vector<std::int16_t> sides;
  std::vector<std::int16_t> maskIds;  // empty: mask-id flag 0
};

struct ZothUnitDesc {
  std::int32_t idA = 0;
  std::int32_t idB = 0;  // 0 before version 1.2
  std::int16_t pitch = 1;
  std::int16_t rangeBase = 0;
  std::vector<ZothLayerDesc> layers;
  std::vector<std::int16_t> colorShifts;
  std::uint16_t flags = 0;
  std::uint16_t brsFlags = 0;
  std::vector<std::pair<std::int16_t, std::int32_t>> nullPasses;  // {kind, pass index}
  std::int16_t feedBias = 0;                                      // written with unit flag 0x40
  std::int16_t transitionSpan = 0;                  // written with unit flags 0x40, 0x20 and 0x01
  std::vector<std::array<std::int16_t, 4>> tableA;  // length, flag, offset, phase
  std::vector<std::array<std::int16_t, 4>> tableB;
  std::vector<std::array<std::int16_t, 3>> tableC;  // length, adjust, phase
};

struct ZothPolKindDesc {
  std::uint16_t flags = 0;
  std::int16_t count = 0;
  std::vector<std::int16_t> values;      // written when count > 0 and no 0x420C bit
  std::array<std::int16_t, 3> matrix{};  // with 0x40: row bytes, matrix, row step
  std::array<std::int16_t, 3> spread{};  // with 0x4000
  std::array<std::int16_t, 2> table{};   // with 0x200: row bytes, table
};

// Per paper source values of a mode (one per bit of the source mask, in
// ascending source order).
struct ZothSourceDesc {
  std::int32_t headTopBase = 0;
  std::int8_t headTopMode = 0;
  std::int32_t ignoreTop = 0;
  std::int32_t ignoreBottom = 0;
  std::int32_t minLength = 0;
  std::int32_t preBuffer = -1;
  std::int32_t htMaskSwitch = 0;
  std::int32_t brsMethod = 0;
  std::int32_t htMaskSwitchOffset = 0;
  std::array<std::array<std::int32_t, 2>, 4> slots{};  // unit id {a, b} per slot
  std::uint32_t ringRasters = 0;                       // ESC block
};

struct ZothHPosDesc {
  std::int16_t dotCount = 0;
  std::vector<std::int16_t> positions;
  std::vector<std::int16_t> offsets;  // positions x overlap count
};

// Colour/mono switching record: figures {period in passes, mono offset in
// rasters, a figure the engine does not read}; value: the ESC/P colour code
// of the ink printed in mono.
struct ZothSwitchingDesc {
  std::array<std::int32_t, 3> figures{};
  std::int16_t value = 0;
  std::vector<std::uint8_t> bytes;
};

struct ZothSplitDesc {
  std::uint8_t flag = 0;
  std::int16_t factor = 2;
  std::vector<std::uint8_t> codes;  // heads x colours x factor
};

struct ZothArcDesc {
  std::int16_t numerator = 0;
  std::vector<std::int16_t> corrections;
};

// Nozzle-line grouping table, one entry per ink: the nozzle line's ESC/P
// code, the ESC/P code a page colour maps to through the plane colour table
// (the engine looks the mapped code up here, not the page colour itself),
// and the first nozzle row.
struct ZothUndDesc {
  std::int16_t rowsPerInk = 0;
  std::vector<std::uint8_t> headCodes;
  std::vector<std::uint8_t> pageCodes;
  std::vector<std::int16_t> firstRows;
};

struct ZothLayeredDesc {
  std::int16_t layers = 0;                            // L
  std::vector<std::vector<std::int16_t>> thresholds;  // C lists of L
  std::vector<std::vector<std::int16_t>> indexes;     // C lists of L
  std::uint8_t stacked = 0;                           // 1.3 form
};

struct ZothShiftDesc {
  std::int16_t resolution = 0;
  std::int16_t count = 0;  // as written (shifts follow when above 0)
  std::vector<std::int16_t> shifts;
};

struct ZothRemapDesc {
  std::vector<std::uint8_t> codes;
  std::vector<std::uint8_t> replacements;
};

struct ZothModeDesc {
  std::uint32_t id = 0;
  std::int16_t dotCount = 720;
  std::int16_t resolution = 720;
  std::int16_t bitsPerPixel = 2;
  std::int16_t cyclePasses = 1;
  std::int16_t overlap = 1;
  std::int32_t modeFlags = 0;
  std::vector<ZothPolKindDesc> polKinds;
  std::vector<std::uint8_t> modeTable;
  std::int16_t colorCount = 0;              // C
  std::uint16_t sourceMask = 0x2;           // paper sources present (bit k = source k)
  std::uint8_t slotMask = 0x1;              // unit slots present (bits 0 to 3)
  std::int16_t polSets = 0;                 // POL mask set count
  std::int32_t bottomFixed = 0;             // written with slot bit 3
  std::array<std::int32_t, 2> slotExtra{};  // written with slot bit 1 or 2
  std::vector<ZothSourceDesc> sources;
  std::uint32_t extraFlags = 0;            // function flags besides the derived ones
  std::vector<std::uint8_t> colorCodes;    // H x C (C with split)
  std::vector<std::int16_t> colorOffsets;  // C
  std::optional<std::array<std::uint8_t, 8>> flag800;
  std::optional<ZothHPosDesc> hpos;
  std::optional<ZothSwitchingDesc> switching;
  std::optional<ZothSplitDesc> split;
  std::optional<ZothArcDesc> arc;
  std::optional<ZothUndDesc> und;
  std::optional<ZothLayeredDesc> layered;
  std::optional<ZothShiftDesc> shifts;
  std::optional<std::vector<std::vector<std::int16_t>>> dischargeAreas;
  std::optional<ZothBytes> complementPmc;  // unit complement block, pass-mask kind
  std::optional<ZothBytes> complementCms;  // unit complement block, selector kind
  std::optional<std::uint8_t> lowerEnd;
  bool maskPerColor = false;  // function flag 0x80
  std::vector<std::int16_t> maskAssignment;
  std::vector<std::uint8_t> useHeads;  // H flags
  // ESC block.
  std::uint8_t dotSize = 0x10;
  std::int32_t printMethod = 0;
  std::int8_t runLength = 1;
  std::vector<std::uint8_t> payload;
  std::int16_t baseResolution = 1440;
  std::int16_t horizontalDivisor = 2;
  std::int16_t verticalDivisor = 2;
  std::int16_t repeatDivisor = 1;
  std::uint16_t escFlags = 0;  // bit 0 is derived from remap
  std::optional<ZothRemapDesc> remap;
  std::int16_t payloadLengthOverride = -1;  // damaged data: a length to write instead
};

struct ZothMatrixDesc {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::vector<std::uint8_t> thresholds;
};

struct ZothBitFlagDesc {
  std::uint8_t rowBytes = 0;
  std::vector<std::uint8_t> rows;   // rowCount x rowBytes
  std::vector<std::uint8_t> extra;  // rowCount bytes, 1.4 form only
};

struct ZothModelDesc {
  std::int16_t major = 1;
  std::int16_t minor = 4;
  std::int16_t modelResolution = 360;
  std::int32_t bottomLength = 0;
  std::vector<std::int16_t> headNozzles;
  std::vector<std::int16_t> headOverlap;  // H - 1
  std::vector<std::int16_t> lineWeights;  // N
  std::int16_t value1 = 0;
  std::int16_t value2 = 0;
  std::optional<std::int16_t> ydsResolution;             // 1.3 form
  std::optional<std::vector<std::int16_t>> headColumns;  // N, 1.3 form
  std::optional<std::vector<std::int16_t>> headKinds;    // N, 1.3 form
  bool tableBit15 = false;                               // leaves tables 3, 4 and 6 out
  std::array<std::int32_t, 3> unkept{};
  std::vector<std::int32_t> maskWords;
  std::vector<std::int32_t> startWordA;
  std::vector<std::int32_t> startWordB;
  std::vector<std::uint8_t> offsetA;
  std::vector<std::uint8_t> offsetB;
  std::vector<ZothMatrixDesc> matrices;
  std::vector<ZothBitFlagDesc> bitFlagTables;
  std::vector<std::uint8_t> variantOffsets;
  std::vector<std::uint8_t> offsetC;
  std::optional<ZothBytes> complementModel;              // model complement block
  std::vector<std::array<std::uint8_t, 2>> planeColors;  // {code, ESC/P code}
  std::vector<ZothModeDesc> modes;
  std::vector<ZothUnitDesc> units;
  bool check = true;
};

// Offsets of the blocks in the written resource, for damaged-data tests.
struct ZothLayout {
  std::size_t modelSection = 16;
  std::size_t planeColors = 0;
  std::size_t modeDirectory = 0;
  std::vector<std::size_t> modeBlocks;
  std::vector<std::size_t> modeSizeFields;
  std::size_t unitDirectory = 0;
  std::vector<std::size_t> unitBlocks;
  std::vector<std::size_t> unitSizeFields;
  std::size_t escDirectory = 0;
  std::vector<std::size_t> escBlocks;
  std::vector<std::size_t> escSizeFields;
  std::size_t end = 0;
};

// The resource, expanded (compression byte 0; bytes 5 to 8 the size after
// the 9-byte container header, bytes 9 to 11 AB B0 A0).
ZothBytes WriteZothModel(const ZothModelDesc& model, ZothLayout* layout = nullptr);
// The same resource in the compressed container the engine's resource
// decompression expands.
ZothBytes WriteZothModelCompressed(const ZothModelDesc& model);

// Checks of `check` (see above) on their own; empty when the model passes.
std::string CheckZothModel(const ZothModelDesc& model);

// Whether the model's features fit version major.minor.
bool ZothModelFitsVersion(const ZothModelDesc& model, int major, int minor);

// A layer of one side whose passes feed and print as given, with the group
// codes and (when not empty) the mask ids of its passes.
ZothLayerDesc ZothLayer(std::int16_t code, std::int32_t start, std::int32_t end, std::vector<std::int16_t> feeds,
                        std::vector<std::array<std::int16_t, 2>> ranges, std::vector<std::int16_t> groups = {1},
                        std::vector<std::int16_t> maskIds = {});

// Presets: realistic weaves on a small head.
enum class ZothPreset {
  kSinglePass,   // one pass per raster row band, no interleave
  kInterleave2,  // two-pass interleave at pitch 2 with a top phase
  kOverlap2,     // every raster printed by two passes (R = O = 2)
  kTwoHeads,     // two heads overlapping by four nozzles
  kFooter,       // a footer phase with a null pass
  kSwitch,       // a switch phase (alignment table C)
  kBitFlagMask,  // POL bit-flag mask kind named by a two-pass overlap (printed plainly)
  kFeatures,     // 1.3 form: every feature module and table (1.3 and 1.4)
  // Pass pairs (two copies) whose consecutive positions share two rasters,
  // printed by both under complementary POL masks (marks 2 and 3):
  kPolOverlap,      // bit-flag pattern kind, repeat = overlap = 2
  kWorkMask,        // work byte of kind 0x20 (by mark), repeat 1 < overlap 2
  kWorkMaskParity,  // work byte of kind 0x10 (by pass parity), repeat = overlap = 2
  // Not in kAllZothPresets: their jobs need a layout of their own.
  kLayered,        // two-pass interleave whose nozzle lines print two halftone layers
  kStackedLayers,  // each page colour on two nozzle lines, one halftone each
  kColorMono,      // single pass with colour/mono switching (mono unit in slot 1)
};
inline constexpr ZothPreset kAllZothPresets[] = {ZothPreset::kSinglePass,  ZothPreset::kInterleave2,
                                                 ZothPreset::kOverlap2,    ZothPreset::kTwoHeads,
                                                 ZothPreset::kFooter,      ZothPreset::kSwitch,
                                                 ZothPreset::kBitFlagMask, ZothPreset::kFeatures,
                                                 ZothPreset::kPolOverlap,  ZothPreset::kWorkMask,
                                                 ZothPreset::kWorkMaskParity};
const char* ZothPresetName(ZothPreset preset);
// The preset written as version major.minor (the caller checks that it
// fits with ZothModelFitsVersion).
ZothModelDesc MakeZothPreset(ZothPreset preset, int major = 1, int minor = 4);

}  // namespace qrtools
