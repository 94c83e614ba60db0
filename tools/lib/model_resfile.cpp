// The model's resource file and its consistency check (see model_resfile.h).
#include "tools/lib/model_resfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

#include "core/linkrsc.h"
#include "core/prtmode.h"
#include "core/resmgr.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8IndexParse.h"
#include "engine/HVN8IndexSearch.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8ResMgr.h"
#include "engine/HVN8SmlParse.h"
#include "src/converter/converter.h"
#include "src/parameter/ww_converter.h"
#include "src/qrcgapi.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/link_tables.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/resource_compressor.h"
#include "tools/lib/sml_resources.h"
#include "tools/lib/zoth_model_writer.h"

namespace qrtools {

int ModelPrintClass::colorModeId() const { return 100 + 2 * index; }
int ModelPrintClass::monoModeId() const { return 101 + 2 * index; }

namespace {

// Key types of the job attributes the tables select by.
constexpr std::int16_t kKeyPrtResX = 3;
constexpr std::int16_t kKeyPrtResY = 4;
constexpr std::int16_t kKeyMwBit0 = 7;  // microweave
constexpr std::int16_t kKeyMwBit1 = 8;  // super
constexpr std::int16_t kKeyMwBit2 = 9;  // high speed
constexpr std::int16_t kKeyPrtFormat = 10;

constexpr std::uint32_t kMwHighSpeed = 1u << 2;

// Ink set of the colour modes: C, M, Y, K (output order), and their ESC/P
// colour codes (cyan 2, magenta 1, yellow 4, black 0).
constexpr int kColorInkSet = 1;
const std::vector<std::uint8_t> kColorInks{1, 2, 3, 0};
const std::vector<std::uint8_t> kColorEsc{0x02, 0x01, 0x04, 0x00};

// Nozzles of the model's one head (one line per ink), 600 dpi apart.
constexpr int kHeadNozzles = 64;
constexpr int kModelResolution = 600;

// Paper sources the microweave engine is told: 0 and 1 for cut sheet
// (plain or extended), 3 for roll.
constexpr std::uint16_t kSourceMask = 0x0B;

// Halftone type of a print class: error diffusion for the two-bit modes,
// hybrid error diffusion for the one-bit 1200 x 1200 mode (fine lines of
// the CAD media), ordered dither for the 2400 x 1200 one-bit modes.
int HalftoneFor(int x, int y, int bits)
{
    if (bits == 2)
        return 5;
    return x == 1200 && y == 1200 ? 6 : 3;
}

const char* HalftoneName(int type)
{
    switch (type) {
    case 3:
        return "Dither";
    case 5:
        return "ED";
    case 6:
        return "HybridED";
    default:
        return "None";
    }
}

// The print classes and weave families, in the order of the
// resource-parameter table: each row with high speed on and off.
void DeriveClasses(ModelCatalog& cat)
{
    for (const RecordResourceParameter& row : TableResourceParameter) {
        const int x = row.prt_resolution_x;
        const int y = row.prt_resolution_y;
        const int bits = row.bit_p_color;
        auto it = std::find_if(cat.classes.begin(), cat.classes.end(), [&](const ModelPrintClass& c) {
            return c.resolutionX == x && c.resolutionY == y && c.bits == bits;
        });
        if (it == cat.classes.end()) {
            ModelPrintClass c;
            c.resolutionX = x;
            c.resolutionY = y;
            c.bits = bits;
            c.halftoneType = HalftoneFor(x, y, bits);
            c.index = static_cast<int>(cat.classes.size());
            cat.classes.push_back(c);
            it = cat.classes.end() - 1;
        }
        const int cls = it->index;
        for (std::uint32_t mw : {static_cast<std::uint32_t>(row.mw_type),
                                 static_cast<std::uint32_t>(row.mw_type) & ~kMwHighSpeed}) {
            const int bitsMw = static_cast<int>(mw & 7u);
            const bool known = std::any_of(cat.families.begin(), cat.families.end(), [&](const ModelWeaveFamily& f) {
                return f.classIndex == cls && f.mwBits == bitsMw;
            });
            if (known)
                continue;
            ModelWeaveFamily f;
            f.classIndex = cls;
            f.mwBits = bitsMw;
            f.index = static_cast<int>(cat.families.size());
            // Rasters 600 dpi apart are printed by one head position; the
            // 1200-dpi rows interleave two passes at nozzle pitch 2. A
            // 600-dpi row band at 1200 dpi across, or a super mode, is
            // printed twice (overlap 2, each pass every other column). The
            // single pass is left for the fast 600 x 600 modes.
            f.pitch = y / kModelResolution;
            if (f.pitch >= 2) {
                f.passes = 2;
                if ((bitsMw & 2) != 0) {
                    f.passes = 4;  // the super modes print each interleaved raster twice
                    f.overlap = 2;
                }
            } else if (x > 600 || (bitsMw & 2) != 0 || (bitsMw & 4) == 0) {
                f.passes = 2;
                f.overlap = 2;
            }
            cat.families.push_back(f);
        }
    }
}

// ---------------------------------------------------------------------------
// Link tables
// ---------------------------------------------------------------------------

void AddColorSection(PrintModeSections& pm, const ModelCatalog& cat, std::uint16_t section, bool mono)
{
    pm.set(section, 11001, 0);  // head mode
    pm.set(section, 11002, 0);  // remote flags, high and low byte
    pm.set(section, 11003, 0);
    pm.set(section, 11004, 0);
    pm.set(section, 11005, 0);
    for (std::int16_t key = 11006; key <= 11009; ++key)
        pm.set(section, key, 0);  // mode word, bytes 3 to 0
    pm.set(section, 11016, mono ? 0 : kColorInkSet);
    pm.set(section, 11031, mono ? 1 : static_cast<std::int16_t>(kColorInks.size()));
    // Dot bits and halftone type by the printer resolution and depth.
    MultiKeySpec byClass;
    byClass.keyTypes = {kKeyPrtResX, kKeyPrtResY, kKeyTypeBitPerColor};
    byClass.valueTypes = {11015, 11033};
    for (const ModelPrintClass& c : cat.classes) {
        byClass.rows.push_back({static_cast<std::int16_t>(c.resolutionX), static_cast<std::int16_t>(c.resolutionY),
                                static_cast<std::int16_t>(c.bits), static_cast<std::int16_t>(c.bits),
                                static_cast<std::int16_t>(c.halftoneType)});
    }
    pm.append(section, ChainItem::fromMultiKey(byClass));
    // Microweave mode by resolution, depth and the three microweave bits.
    MultiKeySpec byWeave;
    byWeave.keyTypes = {kKeyPrtResX, kKeyPrtResY, kKeyTypeBitPerColor, kKeyMwBit0, kKeyMwBit1, kKeyMwBit2};
    byWeave.valueTypes = {11025};
    for (const ModelWeaveFamily& f : cat.families) {
        const ModelPrintClass& c = cat.classes[static_cast<std::size_t>(f.classIndex)];
        byWeave.rows.push_back({static_cast<std::int16_t>(c.resolutionX), static_cast<std::int16_t>(c.resolutionY),
                                static_cast<std::int16_t>(c.bits), static_cast<std::int16_t>(f.mwBits & 1),
                                static_cast<std::int16_t>((f.mwBits >> 1) & 1),
                                static_cast<std::int16_t>((f.mwBits >> 2) & 1),
                                static_cast<std::int16_t>(mono ? f.monoModeId() : f.colorModeId())});
    }
    pm.append(section, ChainItem::fromMultiKey(byWeave));
}

PrintModeSections ModelPrintMode(const ModelCatalog& cat)
{
    PrintModeSections pm;
    // Paper type by media type (1, 2, ... in the order of the parameter
    // table), paper source by the job's bin: roll 1, feeder and sheet 0.
    std::vector<std::int16_t> mediaTypes;
    for (const RecordResourceParameter& row : TableResourceParameter) {
        const auto t = static_cast<std::int16_t>(row.resource_name / 10);
        if (std::find(mediaTypes.begin(), mediaTypes.end(), t) == mediaTypes.end())
            mediaTypes.push_back(t);
    }
    std::vector<std::int16_t> paperTypes;
    for (std::size_t i = 0; i < mediaTypes.size(); ++i)
        paperTypes.push_back(static_cast<std::int16_t>(i + 1));
    pm.setLeaf(20050, 10100, LeafSpec{1, {{kKeyTypeMediaType, mediaTypes}}, paperTypes});
    pm.setLeaf(20050, 10101, LeafSpec{0, {{kKeyTypeBinId, {7, 256, 530}}}, {0, 0, 1}});
    // Mode id by printer format (0 monochrome, 101 colour) and print class.
    MultiKeySpec modeIds;
    modeIds.keyTypes = {kKeyPrtFormat, kKeyPrtResX, kKeyPrtResY, kKeyTypeBitPerColor};
    modeIds.valueTypes = {10000};
    for (const ModelPrintClass& c : cat.classes) {
        for (int format : {101, 0}) {
            modeIds.rows.push_back({static_cast<std::int16_t>(format), static_cast<std::int16_t>(c.resolutionX),
                                    static_cast<std::int16_t>(c.resolutionY), static_cast<std::int16_t>(c.bits),
                                    static_cast<std::int16_t>(format == 0 ? c.monoModeId() : c.colorModeId())});
        }
    }
    pm.append(20000, ChainItem::fromMultiKey(modeIds));
    AddColorSection(pm, cat, 20500, false);  // colour
    AddColorSection(pm, cat, 20560, false);  // composite black: the colour inks
    AddColorSection(pm, cat, 20520, true);   // monochrome
    pm.set(21000, 12000, 7);  // input layout RGBX
    pm.set(21000, 12001, 0);
    pm.set(21000, 12002, 0);
    pm.set(21000, 12003, 0);
    // The optional sections, stated with the values their absence gives
    // (no form keys, the default command sets, no page overrides, full
    // duty), so that a job finds every section it asks for.
    pm.set(28000, 28000, -1);
    for (std::int16_t key = 28500; key <= 28502; ++key)
        pm.set(28500, key, -1);
    pm.set(29000, 29000, -1);
    pm.set(29000, 29001, -1);
    for (std::int16_t key = 30000; key <= 30002; ++key)
        pm.set(29500, key, -1);
    for (std::int16_t key = 31000; key <= 31003; ++key)
        pm.set(30000, key, 1024);
    return pm;
}

// ---------------------------------------------------------------------------
// ESC/P3 print modes
// ---------------------------------------------------------------------------

// Key type of the job's ESC/P3 bit (mw_type bit 11).
constexpr std::int16_t kKeyMwBit11 = 66;

// The ESC/P3 modes by media: fine-art paper takes the JPEG coder with 12-bit
// precision (smooth gradations, no banding in the shadows), film and backlit
// signage take lossless RHV2 (hard edges and text of signs), matte paper the
// 8-bit JPEG coder with the second command set. All are 2400 x 1200 one-bit
// media, whose ordered dither is what the printer-side screening table is
// built from.
void DeriveEscP3Modes(ModelCatalog& cat)
{
    const struct {
        const char* media;
        int encoder, commandSet, sequencer;
    } modes[] = {
        {"FineArt_Std_Max", 0, 1, -1},
        {"Matte_Std_Max", 2, 2, 1},
        {"Film_Std_Max", 1, 2, 1},
        {"Backlit_Std_Max", 1, 1, -1},
    };
    for (const auto& m : modes) {
        // A media the option handler does not know keeps type -1: the
        // check reports it, the tables leave it out.
        const auto it = std::find_if(std::begin(ww_MediaType), std::end(ww_MediaType),
                                     [&](const ww_SymbolTable& t) { return std::strcmp(t.name, m.media) == 0; });
        const int type = it == std::end(ww_MediaType) ? -1 : static_cast<int>(it->value) / 10;
        cat.escp3.push_back({m.media, type, m.encoder, m.commandSet, m.sequencer});
    }
}

// Keys 28502, 29000 and 29001 by the ESC/P3 bit and the media type: one
// two-key leaf each, -1 when the job is no ESC/P3 job or its media is not
// listed.
void AddEscP3Selectors(PrintModeSections& pm, const ModelCatalog& cat)
{
    auto leaf = [&](int ModelEscP3Mode::*field) {
        LeafSpec spec{-1, {{kKeyMwBit11, {1}}, {kKeyTypeMediaType, {}}}, {}};
        for (const ModelEscP3Mode& m : cat.escp3) {
            if (m.mediaType < 0)
                continue;
            spec.keys[1].values.push_back(static_cast<std::int16_t>(m.mediaType));
            spec.table.push_back(static_cast<std::int16_t>(m.*field));
        }
        return spec;
    };
    pm.setLeaf(28500, 28502, leaf(&ModelEscP3Mode::sequencer));
    pm.setLeaf(29000, 29000, leaf(&ModelEscP3Mode::encoder));
    pm.setLeaf(29000, 29001, leaf(&ModelEscP3Mode::commandSet));
}

// ---------------------------------------------------------------------------
// Engine resources
// ---------------------------------------------------------------------------

std::string IndexText(const ModelCatalog& cat)
{
    PrintModeIndexBuilder index;
    std::vector<std::string> media{"100"};  // a base: the names after it are 100, 101, ...
    for (const ModelPrintClass& c : cat.classes) {
        media.push_back("C" + std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY) + "b" +
                        std::to_string(c.bits));
        media.push_back("M" + std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY) + "b" +
                        std::to_string(c.bits));
    }
    index.Media(media, 8);
    index.ColorDocTypes({"Photo", "Graphics", "Text"});
    index.MonoDocTypes({"Photo", "Graphics", "Text"});
    for (const ModelPrintClass& c : cat.classes) {
        for (bool mono : {false, true}) {
            PrintModeRow row;
            row.lutId = std::to_string(mono ? kModelLutMono : kModelLutColor);
            row.rateId = "-1";
            row.colorSmlId = std::to_string(c.bits == 2 ? kModelSmlColor2 : kModelSmlColor1);
            row.monoSmlId = std::to_string(c.bits == 2 ? kModelSmlMono2 : kModelSmlMono1);
            row.smlId = "0";
            row.sml2Id = "0";
            row.dthSwcId = std::to_string(mono ? kModelDthSwcMono : kModelDthSwcColor);
            row.dthOffId = std::to_string(mono ? kModelDthOffMono : kModelDthOffColor);
            row.inkSet = "0";  // black ink code: the black slot prints black
            row.micro = "MW" + std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY);
            row.halftone = HalftoneName(c.halftoneType);
            row.media = media[static_cast<std::size_t>(1 + 2 * c.index + (mono ? 1 : 0))];
            row.resolutionH = std::to_string(c.resolutionX);
            row.resolutionV = std::to_string(c.resolutionY);
            row.docType = "Photo";
            row.subType = "0";
            row.dotMode = std::to_string(c.bits);
            const auto dbgColor = cat.lutDbg.at(kModelLutColor);
            const auto dbgMono = cat.lutDbg.at(kModelLutMono);
            row.colorDbG0 = std::to_string(dbgColor.first);
            row.colorDbG255 = std::to_string(dbgColor.second);
            row.monoDbG0 = std::to_string(dbgMono.first);
            row.monoDbG255 = std::to_string(dbgMono.second);
            index.Row(row);
        }
    }
    return index.Build();
}

Bytes Packed(const Bytes& plain) { return MakeEngineContainer(plain); }

void AddEngineResources(ResFileBuilder& builder, ModelCatalog& cat)
{
    // LUTs: RGB over 17 points per axis with black from the gray component
    // (so a neutral ramp prints black ink only), plus the 16-gray table of
    // the neutral axis for gray input on the colour inks; gray to black.
    LutResource color = lutPresetRgb(17, kColorInks, 180);
    color.add(egryChunk(lutGrayPreset(17, kColorInks, 180)));
    LutResource mono = lutPresetMono(17, 180);
    cat.lutDbg[kModelLutColor] = {100, 100};
    cat.lutDbg[kModelLutMono] = {100, 100};
    cat.lutPlanes[kModelLutColor] = static_cast<int>(kColorInks.size());
    cat.lutPlanes[kModelLutMono] = 1;

    builder.addEngineResource(0, [&] {
        // The text with its terminating zero, as the engine reads it.
        const std::string text = IndexText(cat);
        Bytes data(text.begin(), text.end());
        data.push_back(0);
        return data;
    }());
    builder.addEngineResource(kModelLutColor, Packed(color.build()));
    builder.addEngineResource(kModelLutMono, Packed(mono.build()));

    // SML: one dot size for the one-bit modes; small, medium and large for
    // the two-bit modes.
    const std::vector<int> colorCodes(kColorInks.begin(), kColorInks.end());
    const struct {
        int id;
        std::vector<int> codes;
        int kinds;
    } smls[] = {{kModelSmlColor1, colorCodes, 1},
                {kModelSmlColor2, colorCodes, 3},
                {kModelSmlMono1, {0}, 1},
                {kModelSmlMono2, {0}, 3}};
    for (const auto& s : smls) {
        builder.addEngineResource(s.id, Packed(BuildSmlResource(SmlPreset(s.codes, s.kinds))));
        cat.sml[s.id] = {static_cast<int>(s.codes.size()), s.kinds};
    }

    // Dither matrices: one blue-noise order, and its transposition and two
    // mirror images, so that no two colours share a threshold pattern.
    const int n = kModelMatrixSide;
    const std::vector<int> base = qr_tools::VoidAndCluster(n, n, 20260101u);
    for (int m = 0; m < kModelMatrixCount; ++m) {
        std::vector<int> cells(base.size());
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                int sx = x, sy = y;
                if (m == 1)
                    std::swap(sx, sy);
                else if (m == 2)
                    sx = n - 1 - x;
                else if (m == 3)
                    sy = n - 1 - y;
                cells[static_cast<std::size_t>(y * n + x)] = base[static_cast<std::size_t>(sy * n + sx)];
            }
        }
        builder.addEngineResource(kModelFirstMatrix + m, Packed(qr_tools::ThresholdMatrixResource(n, n, cells)));
    }
    std::vector<int> colorMatrices;
    for (std::size_t i = 0; i < kColorInks.size(); ++i)
        colorMatrices.push_back(kModelFirstMatrix + static_cast<int>(i));
    builder.addEngineResource(kModelDthSwcColor, Packed(qr_tools::DitherSwitchResource({colorMatrices})));
    builder.addEngineResource(kModelDthSwcMono, Packed(qr_tools::DitherSwitchResource({{kModelFirstMatrix}})));
    cat.switchPlanes[kModelDthSwcColor] = static_cast<int>(colorMatrices.size());
    cat.switchPlanes[kModelDthSwcMono] = 1;
    builder.addEngineResource(kModelDthOffColor, Packed(qr_tools::DitherOffsetResource(qr_tools::OffsetRules4())));
    builder.addEngineResource(kModelDthOffMono, Packed(qr_tools::DitherOffsetResource(qr_tools::OffsetRules4())));
}

// ---------------------------------------------------------------------------
// Model resource
// ---------------------------------------------------------------------------

ZothUnitDesc WeaveUnit(const ModelWeaveFamily& f)
{
    constexpr auto N = static_cast<std::int16_t>(kHeadNozzles);
    ZothUnitDesc u;
    u.idA = f.index + 1;
    u.pitch = static_cast<std::int16_t>(f.pitch);
    if (f.pitch >= 2) {
        // N nozzles at pitch 2, feeds alternating 1 and 2N - 1: a pass
        // prints the even rasters of a band of 2N, the next one (one raster
        // lower) its odd rasters, then the head moves to the next band. Two
        // passes per band, no raster left at the top of the page.
        if (f.overlap >= 2) {
            // The same with every head position printed twice, each pass
            // every other column (group codes 1 and 2).
            u.layers = {ZothLayer(1, 0, 0, {0, 1, 0, 2 * N - 1}, {{0, N}, {0, N}, {0, N}, {0, N}}, {1, 2, 1, 2})};
        } else {
            u.layers = {ZothLayer(1, 0, 0, {1, 2 * N - 1}, {{0, N}, {0, N}}, {1})};
        }
        u.tableA = {{2 * N, 0, 0, 0}};
    } else if (f.overlap >= 2) {
        // Every raster printed by two passes at one head position, each
        // pass printing every other column (group codes 1 and 2).
        u.layers = {ZothLayer(1, 0, 0, {0, N}, {{0, N}, {0, N}}, {1, 2})};
        u.tableA = {{N, 0, 0, 0}};
    } else {
        u.layers = {ZothLayer(1, 0, 0, {N}, {{0, N}}, {1})};
        u.tableA = {{N, 0, 0, 0}};
    }
    return u;
}

ZothModeDesc WeaveMode(const ModelWeaveFamily& f, const ModelPrintClass& c, bool mono)
{
    // The head carries all four nozzle lines whatever the job prints: a
    // monochrome job's one plane goes to the black line of the same list.
    const std::vector<std::uint8_t>& esc = kColorEsc;
    const auto colors = static_cast<std::int16_t>(esc.size());
    ZothModeDesc mode;
    mode.id = static_cast<std::uint32_t>(mono ? f.monoModeId() : f.colorModeId());
    mode.dotCount = static_cast<std::int16_t>(c.resolutionX);
    mode.resolution = static_cast<std::int16_t>(c.resolutionY);
    mode.bitsPerPixel = static_cast<std::int16_t>(c.bits);
    mode.cyclePasses = static_cast<std::int16_t>(f.passes);
    mode.overlap = static_cast<std::int16_t>(f.overlap);
    // Repeat = dot count / divisor: with overlap each pass prints every
    // other column.
    mode.repeatDivisor = static_cast<std::int16_t>(c.resolutionX / f.overlap);
    mode.colorCount = colors;
    mode.sourceMask = kSourceMask;
    mode.slotMask = 0x1;
    const int span = (kHeadNozzles - 1) * f.pitch + 1;  // rasters one pass spans
    for (int s = 0; s < 3; ++s) {
        ZothSourceDesc src;
        src.headTopBase = 0;
        src.headTopMode = 0;
        src.minLength = span * 2;  // the shortest page the weave plans: two head spans
        src.preBuffer = -1;
        // No banding-correction method: the halftone mask never switches
        // a second time on the page.
        src.brsMethod = -1;
        src.slots[0] = {f.index + 1, 0};
        // The ring holds the rasters the passes still reach: the top
        // layer's passes run ahead of the first normal pass by a head span,
        // the interleave reaches another span below (three spans are the
        // least that prints every dot; four leave a margin).
        src.ringRasters = static_cast<std::uint32_t>(span * 4);
        mode.sources.push_back(src);
    }
    mode.colorCodes = esc;
    mode.useHeads = {1};
    for (int i = 0; i < colors; ++i) {
        mode.colorOffsets.push_back(0);
        mode.modeTable.push_back(static_cast<std::uint8_t>(i));
    }
    mode.dotSize = c.bits == 2 ? 0x10 : 0x00;
    mode.printMethod = (f.mwBits & 4) != 0 ? 0x11 : 0x10;  // bidirectional with high speed
    mode.payload = {0x00, 0x03, 0x10};
    // ESC ( D: 14400 / divisor dots per inch between two dots of a line
    // and between two nozzles of the head (600 dpi).
    mode.baseResolution = 14400;
    mode.horizontalDivisor = static_cast<std::int16_t>(14400 / c.resolutionX);
    mode.verticalDivisor = static_cast<std::int16_t>(14400 / kModelResolution);
    return mode;
}

ZothModelDesc ModelDescription(ModelCatalog& cat)
{
    ZothModelDesc m;
    m.major = 1;
    m.minor = 4;
    m.modelResolution = kModelResolution;
    m.bottomLength = 540;
    m.headNozzles = {static_cast<std::int16_t>(kHeadNozzles)};
    m.value1 = 120;
    m.value2 = 24;
    for (std::size_t i = 0; i < kColorInks.size(); ++i) {
        m.lineWeights.push_back(100);
        m.planeColors.push_back({kColorInks[i], kColorEsc[i]});
    }
    for (const ModelWeaveFamily& f : cat.families) {
        const ModelPrintClass& c = cat.classes[static_cast<std::size_t>(f.classIndex)];
        m.units.push_back(WeaveUnit(f));
        for (bool mono : {false, true}) {
            ZothModeDesc mode = WeaveMode(f, c, mono);
            ModelCatalog::WeaveMode w;
            w.dotCount = mode.dotCount;
            w.resolution = mode.resolution;
            w.bits = mode.bitsPerPixel;
            w.colors = mode.colorCount;
            w.passes = mode.cyclePasses;
            w.overlap = mode.overlap;
            w.sourceMask = mode.sourceMask;
            w.escColors = mode.colorCodes;
            cat.weaveModes[static_cast<int>(mode.id)] = w;
            m.modes.push_back(std::move(mode));
        }
    }
    return m;
}

Bytes ModelResource(ModelCatalog& cat)
{
    const ZothBytes bytes = WriteZothModelCompressed(ModelDescription(cat));
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

ZothModelDesc modelWeaveDescription()
{
    ModelCatalog catalog;
    DeriveClasses(catalog);
    return ModelDescription(catalog);
}

ModelResFile modelResourceFile()
{
    ModelResFile file;
    DeriveClasses(file.catalog);
    DeriveEscP3Modes(file.catalog);
    PrintModeSections pm = ModelPrintMode(file.catalog);
    AddEscP3Selectors(pm, file.catalog);
    pm.write(file.builder);
    AddEngineResources(file.builder, file.catalog);
    file.builder.addMicroweaveResource(256, ModelResource(file.catalog));
    return file;
}

// ---------------------------------------------------------------------------
// The check
// ---------------------------------------------------------------------------

namespace {

void* CallocHost(unsigned int count, unsigned int size) { return std::calloc(count, size); }
void FreeHost(void* p) { std::free(p); }

struct IndexParser {
    HVNMemMgr* mgr = nullptr;
    HVNIndexResParser* parser = nullptr;
    ~IndexParser()
    {
        if (parser != nullptr)
            HVNDeleteIndexResParser(parser, mgr);
        if (mgr != nullptr)
            HVNDeleteMemMgr(mgr);
    }
};

// The engine's resource callback over the loaded file: number + 100 of
// type 2000, the kind ignored, as the print-job core answers it.
void* FetchEngineResource(void*, unsigned int* size, int id, int)
{
    return qrn_GetResource(id + 100, kResTypeEngine, size);
}
void ReleaseEngineResource(void*, void* block) { qrn_FreeResource(block); }
void* CopyBytes(void* dst, const void* src, std::size_t n) { return std::memcpy(dst, src, n); }
int CompareBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n); }

bool HasEngineResource(int id)
{
    unsigned int size = 0;
    void* p = qrn_GetResource(id + 100, kResTypeEngine, &size);
    qrn_FreeResource(p);
    return p != nullptr && size > 0;
}

std::string Describe(const ModelCombination& c)
{
    return c.media + "/" + c.color + "/HighSpeed=" + c.highSpeed + "/" + c.mode + "/" + c.pageSize;
}

class Checker {
public:
    Checker(const ModelCatalog& cat, ModelCheckReport& report) : m_cat(cat), m_report(report) {}

    bool LoadIndex()
    {
        unsigned int size = 0;
        void* data = qrn_GetResource(100, kResTypeEngine, &size);
        const QrnResourceBlock block(data, size);
        if (!block) {
            Error("the print-mode index (engine resource 0) is missing");
            return false;
        }
        m_index.mgr = HVNCreateMemMgr(CallocHost, FreeHost);
        m_index.parser = HVNCreateIndexResParser(reinterpret_cast<const char*>(block.data()), block.size(),
                                                 m_index.mgr, std::strcmp, std::strcpy, std::atoi, std::strlen);
        if (m_index.parser == nullptr) {
            Error("the print-mode index does not parse");
            return false;
        }
        return true;
    }

    void Run(const char* media, const char* color, const char* highSpeed, const char* mode, const char* page)
    {
        ModelCombination c{media, color, highSpeed, mode, page};
        ww_SetOptionChoiceByOrder("MediaType", media);
        ww_SetOptionChoiceByOrder("Color", color);
        ww_SetOptionChoiceByOrder("HighSpeed", highSpeed);
        ww_SetOptionChoiceByOrder("Mode", mode);
        ww_SetOptionChoiceByOrder("PageSize", page);
        RunSet(c);
    }

    // The job of the options as they are set now.
    void RunSet(ModelCombination& c) { RunJob(c, 0, m_report.combinations); }

    // A colour ESC/P3 job on the media, from the roll: the selectors the
    // catalog lists for its media type (else -1), and ordered dither where
    // a mode is listed.
    void RunEscP3(const ww_SymbolTable& media)
    {
        ModelCombination c{media.name, "Color", "On", "Q-Std", "A4_Roll"};
        ww_SetOptionChoiceByOrder("MediaType", c.media.c_str());
        ww_SetOptionChoiceByOrder("Color", c.color.c_str());
        ww_SetOptionChoiceByOrder("HighSpeed", c.highSpeed.c_str());
        ww_SetOptionChoiceByOrder("Mode", c.mode.c_str());
        ww_SetOptionChoiceByOrder("PageSize", c.pageSize.c_str());
        RunJob(c, MWTYPE_P3, m_report.escp3);
        const ModelCombination& r = m_report.escp3.back();
        if (r.code != 0)
            return;
        const std::string who = "ESC/P3 " + Describe(r);
        ModelEscP3Mode want;
        const int mediaType = static_cast<int>(media.value) / 10;
        for (const ModelEscP3Mode& m : m_cat.escp3) {
            if (m.mediaType == mediaType)
                want = m;
        }
        if (r.p3Encoder != want.encoder || r.p3CommandSet != want.commandSet || r.p3Sequencer != want.sequencer)
            Error(who + ": encoder/command set/sequencer " + std::to_string(r.p3Encoder) + "/" +
                  std::to_string(r.p3CommandSet) + "/" + std::to_string(r.p3Sequencer) + ", catalog " +
                  std::to_string(want.encoder) + "/" + std::to_string(want.commandSet) + "/" +
                  std::to_string(want.sequencer));
        if (want.mediaType != 0 && r.halftone != 3)
            Error(who + ": halftone type " + std::to_string(r.halftone) +
                  ": the printer-side screening table needs ordered dither");
    }

private:
    void RunJob(ModelCombination& c, std::uint32_t mwExtra, std::vector<ModelCombination>& into)
    {
        QrcgJobRecord job{};
        QrcgPageRecord pageRecord{};
        QRCGLIB_EXTRA extra{};
        ww_InitPrintParam(&job, &pageRecord, &extra);
        const int converted = ww_ConvertPrintParam(&job, &pageRecord, &extra);
        if (converted != 0) {
            c.code = QRN_ERR_INV_ARGUMENT;
            ww_FreePrintParam(&job, &pageRecord, &extra);
            into.push_back(c);
            return;
        }
        job.ex_option |= EXOPT_NJ;  // as the job start sets it
        job.mw_type |= mwExtra;
        tagPRTSTRUCT3_12 full{};
        static_cast<tagPRTSTRUCT3_9&>(full) = job;
        Check(c, full, pageRecord);
        ww_FreePrintParam(&job, &pageRecord, &extra);
        into.push_back(c);
    }

    void Error(std::string text) { m_report.errors.push_back(std::move(text)); }

    void Check(ModelCombination& c, tagPRTSTRUCT3_12& job, const QrcgPageRecord& page)
    {
        const std::string who = Describe(c);
        std::unique_ptr<CPrtMode> mode;
        try {
            mode = std::make_unique<CPrtMode>(&job, &m_rsc);
        } catch (const char* text) {
            c.code = QRN_ERR_OPR_FAIL;
            Error(who + ": the print mode does not resolve (" + text + ")");
            return;
        }
        const tagPRTINFOSTRUCT& p = mode->PrtInfo;
        c.modeId = p.nModeID;
        c.mwMode = p.sMWMode;
        c.inkSet = job.prt_format == 101 ? p.sModeParam[4] : job.prt_format;
        c.halftone = p.sModeParam2[4] != -1 ? p.sModeParam2[4] : page.halftone_type;
        c.resolutionX = job.prt_resolution.x;
        c.resolutionY = job.prt_resolution.y;
        c.dotBits = p.sModeParam[3] != -1 ? p.sModeParam[3] : job.bit_p_color;
        c.planes = p.nNumPlane;
        // The paper source the microweave engine is told: the print mode's
        // paper-source item (key 10101) 1 is the roll (source 3), anything
        // else cut sheet (source 1).
        c.roll = p.bTopMarginItem == 1;
        c.p3Encoder = p.sEncoder;
        c.p3CommandSet = p.sESCP3Set;
        c.p3Sequencer = p.sCmdSetP3;

        if (c.dotBits != job.bit_p_color)
            Error(who + ": dot bits " + std::to_string(c.dotBits) + " but " + std::to_string(job.bit_p_color) +
                  " bits per colour");
        if (c.halftone != 3 && c.halftone != 5 && c.halftone != 6)
            Error(who + ": halftone type " + std::to_string(c.halftone) + " is none the file carries");
        const int inkPlanes = c.inkSet == 0 ? 1 : static_cast<int>(kColorInks.size());
        if (c.planes != inkPlanes)
            Error(who + ": " + std::to_string(c.planes) + " planes for ink set " + std::to_string(c.inkSet));

        // Engine layer: exactly one index row, and what it names.
        const int matches = HVNCountMatchedMode(m_index.parser, c.inkSet, c.modeId, 0, p.sModeParam[2] == -1 ? 0 : p.sModeParam[2],
                                                c.halftone, c.resolutionX, c.resolutionY, c.dotBits);
        if (matches != 1) {
            Error(who + ": " + std::to_string(matches) + " index rows for mode " + std::to_string(c.modeId));
        } else {
            const HVNIndexSearchResult r =
                HVNSearchPrintMode(m_index.parser, c.inkSet, c.modeId, 0, p.sModeParam[2] == -1 ? 0 : p.sModeParam[2],
                                   c.halftone, c.resolutionX, c.resolutionY, c.dotBits, 1);
            CheckRow(who, c, *r.row);
        }

        // Microweave layer: the mode named by key 11025.
        const auto w = m_cat.weaveModes.find(c.mwMode & 0xFF);
        if (c.mwMode == -1 || w == m_cat.weaveModes.end()) {
            Error(who + ": no weave mode " + std::to_string(c.mwMode));
        } else {
            const ModelCatalog::WeaveMode& m = w->second;
            // The job's planes in output order (C M Y K, or K alone) must
            // find their ESC/P colour codes among the mode's nozzle lines.
            const std::vector<std::uint8_t> wanted =
                c.planes == 1 ? std::vector<std::uint8_t>{0x00} : kColorEsc;
            bool linesOk = static_cast<int>(wanted.size()) == c.planes && m.colors >= c.planes;
            for (std::uint8_t code : wanted)
                linesOk = linesOk && std::find(m.escColors.begin(), m.escColors.end(), code) != m.escColors.end();
            if (m.dotCount != c.resolutionX || m.resolution != c.resolutionY || m.bits != c.dotBits || !linesOk)
                Error(who + ": weave mode " + std::to_string(c.mwMode) + " is " + std::to_string(m.dotCount) + "x" +
                      std::to_string(m.resolution) + " " + std::to_string(m.bits) + "-bit " +
                      std::to_string(m.colors) + " colours");
            const int source = c.roll ? 3 : 1;
            if ((m.sourceMask & (1u << source)) == 0)
                Error(who + ": weave mode " + std::to_string(c.mwMode) + " lacks paper source " + std::to_string(source));
            if ((job.mw_type & kMwHighSpeed) == 0 && m.passes < 2)
                Error(who + ": a quality mode printed in a single pass");
        }
        // Key 11025 follows resolution, dot bits and planes: one weave mode
        // never serves two of them.
        const auto key = std::make_tuple(c.resolutionX, c.resolutionY, c.dotBits, c.planes);
        const auto [it, fresh] = m_weaveUse.emplace(c.mwMode, key);
        if (!fresh && it->second != key)
            Error(who + ": weave mode " + std::to_string(c.mwMode) + " serves two resolutions or depths");
    }

    // Reads the row's resources as the engine does (fetched by number,
    // expanded, parsed) once per row and ink set; every failure is an error.
    void ParseRow(const std::string& who, const ModelCombination& c, const HVNIndexRecord& row, int sml)
    {
        const auto key = std::make_tuple(row.lutId, sml, row.dthSwcId, row.dthOffId, c.inkSet, c.dotBits);
        if (!m_parsed.insert(key).second)
            return;
        HVNMemMgr* mem = HVNCreateMemMgr(CallocHost, FreeHost);
        HVNResMgr* res = HVNCreateResMgr(FetchEngineResource, ReleaseEngineResource, nullptr, CopyBytes, mem);
        if (res == nullptr) {
            Error(who + ": no engine resource manager");
            HVNDeleteMemMgr(mem);
            return;
        }
        const bool mono = c.inkSet == 0;
        if (std::uint8_t* data = HVNGetResource(res, row.lutId, 1)) {
            HVNLutResParser* lut = HVNCreateLutResParser(data, HVNGetResourceDataSize(res, data), std::strncmp,
                                                         std::atoi, std::memcmp, mem);
            if (lut == nullptr) {
                Error(who + ": LUT " + std::to_string(row.lutId) + " does not parse");
            } else {
                const long g0 = mono ? HVNGetLutMonoDblGamma0(lut) : HVNGetLutColorDblGamma0(lut);
                const long g255 = mono ? HVNGetLutMonoDblGamma255(lut) : HVNGetLutColorDblGamma255(lut);
                const int i0 = mono ? row.monoDbG0 : row.colorDbG0;
                const int i255 = mono ? row.monoDbG255 : row.colorDbG255;
                if (g0 != i0 || g255 != i255)
                    Error(who + ": LUT double gamma " + std::to_string(g0) + "/" + std::to_string(g255) +
                          ", index row " + std::to_string(i0) + "/" + std::to_string(i255));
                if (!mono)
                    CheckNeutralAxis(who, *lut);
                HVNDeleteLutResParser(lut, mem);
            }
        } else {
            Error(who + ": LUT " + std::to_string(row.lutId) + " cannot be fetched");
        }
        if (std::uint8_t* data = HVNGetResource(res, sml, 2)) {
            HVNSmlResParser* p = HVNCreateSmlResParser(data, HVNGetResourceDataSize(res, data), CompareBytes, mem);
            if (p == nullptr) {
                Error(who + ": SML " + std::to_string(sml) + " does not parse");
            } else {
                const std::vector<std::uint8_t> codes = mono ? std::vector<std::uint8_t>{0} : kColorInks;
                for (std::uint8_t code : codes) {
                    if (HVNGetSmlDotNum(p, code) != (c.dotBits == 2 ? 3 : 1))
                        Error(who + ": SML " + std::to_string(sml) + " has " + std::to_string(HVNGetSmlDotNum(p, code)) +
                              " dot sizes for ink " + std::to_string(code));
                }
                HVNDeleteSmlResParser(p, mem);
            }
        } else {
            Error(who + ": SML " + std::to_string(sml) + " cannot be fetched");
        }
        HVNClrMgr* clr = HVNCreateClrMgr(c.inkSet, c.dotBits, 0, mem);
        HVNDthResMgr* dth = clr == nullptr ? nullptr
                                           : HVNCreateDthResMgr(row.dthSwcId, row.dthOffId, clr, std::strncmp, res, mem);
        if (dth == nullptr) {
            Error(who + ": dither resources " + std::to_string(row.dthSwcId) + "/" + std::to_string(row.dthOffId) +
                  " do not build for ink set " + std::to_string(c.inkSet));
        } else {
            for (int color = 0; color < c.planes; ++color) {
                if (HVNGetDthResMgrSizeH(dth, 0, color) < kModelMatrixSide ||
                    HVNGetDthResMgrSizeV(dth, 0, color) < kModelMatrixSide)
                    Error(who + ": dither matrix of colour " + std::to_string(color) + " below " +
                          std::to_string(kModelMatrixSide) + " cells square");
            }
            HVNDeleteDthResMgr(dth, mem);
        }
        if (clr != nullptr)
            HVNDeleteClrMgr(clr, mem);
        HVNDeleteResMgr(res);
        HVNDeleteMemMgr(mem);
    }

    // A neutral ramp prints black ink only, darker as the input darkens:
    // every cell of the colour table's gray diagonal holds no cyan, magenta
    // or yellow, and black never falls from white to black.
    void CheckNeutralAxis(const std::string& who, const HVNLutResParser& lut)
    {
        const long grid = lut.colorGridNum;
        const long unit = lut.colorUnitSize;
        if (lut.colorDim != 3 || grid < 2 || unit < 1 || lut.colorCells == nullptr || lut.colorInkCodes == nullptr) {
            Error(who + ": the colour LUT has no three-dimensional table");
            return;
        }
        int lastBlack = -1;
        for (long i = 0; i < grid; ++i) {
            const std::uint8_t* cell = lut.colorCells + ((i * grid + i) * grid + i) * unit;
            int black = 0;
            for (long k = 0; k < unit; ++k) {
                const std::uint8_t code = lut.colorInkCodes[k];
                if (code == 0)
                    black = cell[k];
                else if (cell[k] != 0)
                    Error(who + ": gray " + std::to_string(i) + " of the colour LUT prints ink " +
                          std::to_string(code) + " (" + std::to_string(cell[k]) + ")");
            }
            // Grid point 0 is black input, the last one white.
            if (lastBlack >= 0 && black > lastBlack)
                Error(who + ": black rises from gray " + std::to_string(i - 1) + " to " + std::to_string(i));
            lastBlack = black;
        }
    }

    void CheckRow(const std::string& who, const ModelCombination& c, const HVNIndexRecord& row)
    {
        const bool mono = c.inkSet == 0;
        const int sml = row.smlId > 0 ? row.smlId : (mono ? row.monoSmlId : row.colorSmlId);
        const auto lut = m_cat.lutPlanes.find(row.lutId);
        if (lut == m_cat.lutPlanes.end() || !HasEngineResource(row.lutId) || lut->second != c.planes)
            Error(who + ": LUT " + std::to_string(row.lutId) + " missing or not for " + std::to_string(c.planes) + " inks");
        else {
            const auto dbg = m_cat.lutDbg.at(row.lutId);
            const int g0 = mono ? row.monoDbG0 : row.colorDbG0;
            const int g255 = mono ? row.monoDbG255 : row.colorDbG255;
            if (dbg.first != g0 || dbg.second != g255)
                Error(who + ": double gamma " + std::to_string(g0) + "/" + std::to_string(g255) +
                      " differs from the LUT's");
        }
        const auto s = m_cat.sml.find(sml);
        if (s == m_cat.sml.end() || !HasEngineResource(sml) || s->second.planes != c.planes ||
            s->second.dotKinds != (c.dotBits == 2 ? 3 : 1))
            Error(who + ": SML " + std::to_string(sml) + " missing or not for " + std::to_string(c.planes) + " inks at " +
                  std::to_string(c.dotBits) + " bits");
        const auto swc = m_cat.switchPlanes.find(row.dthSwcId);
        if (swc == m_cat.switchPlanes.end() || !HasEngineResource(row.dthSwcId) || swc->second != c.planes)
            Error(who + ": dither switch " + std::to_string(row.dthSwcId) + " missing or not for " +
                  std::to_string(c.planes) + " colours");
        if (!HasEngineResource(row.dthOffId))
            Error(who + ": dither offset " + std::to_string(row.dthOffId) + " missing");
        if (row.rateId != -1 && !HasEngineResource(row.rateId))
            Error(who + ": rate " + std::to_string(row.rateId) + " missing");
        ParseRow(who, c, row, sml);
    }

    const ModelCatalog& m_cat;
    ModelCheckReport& m_report;
    CLinkRscDLL m_rsc{nullptr, 0};
    IndexParser m_index;
    std::map<int, std::tuple<int, int, int, int>> m_weaveUse;
    std::set<std::tuple<int, int, int, int, int, int>> m_parsed;
};

}  // namespace

ModelCheckReport checkModelResourceFile(const std::string& path, const ModelCatalog& catalog)
{
    ModelCheckReport report;
    if (qrn_resLoadFile(path.c_str()) != 0) {
        report.errors.push_back(path + ": cannot be loaded");
        return report;
    }
    {
        Checker checker(catalog, report);
        if (checker.LoadIndex()) {
            for (int m = 0; m < kModelMatrixCount; ++m) {
                if (!HasEngineResource(kModelFirstMatrix + m))
                    report.errors.push_back("dither matrix " + std::to_string(kModelFirstMatrix + m) + " missing");
            }
            unsigned int size = 0;
            void* model = qrn_GetResource(256, kResTypeMicroweave, &size);
            if (model == nullptr)
                report.errors.push_back("the model resource (4000/256) is missing");
            qrn_FreeResource(model);

            const char* pages[] = {"A4_Roll", "A4_ASF", "A4_Sheet", "A2_Roll", "A2_Sheet"};
            for (const ww_SymbolTable& media : ww_MediaType)
                for (const ww_SymbolTable& color : ww_Color)
                    for (const ww_SymbolTable& hs : ww_HighSpeed)
                        for (const ww_SymbolTable& mode : ww_Mode)
                            for (const char* page : pages)
                                checker.Run(media.name, color.name, hs.name, mode.name, page);
            // Every page size (and a custom one) for the first media of each
            // resolution row of the parameter table.
            std::set<std::tuple<int, int, int>> seen;
            for (const ww_SymbolTable& media : ww_MediaType) {
                const RecordResourceParameter* row = nullptr;
                for (const RecordResourceParameter& r : TableResourceParameter)
                    if (r.resource_name == static_cast<std::int32_t>(media.value))
                        row = &r;
                if (row == nullptr ||
                    !seen.insert({row->prt_resolution_x, row->prt_resolution_y, row->bit_p_color}).second)
                    continue;
                for (const ww_SymbolTable& page : ww_PageSize)
                    checker.Run(media.name, "Color", "On", "Q-Std", page.name);
                checker.Run(media.name, "Black", "Off", "Q-Std", "custom.8x10in");
            }
            // The values the job start accepts: encoder -1 to 2, command
            // set -1 to 2, sequencer -1 or 1.
            for (const ModelEscP3Mode& m : catalog.escp3) {
                if (m.mediaType < 0)
                    report.errors.push_back("ESC/P3 mode for " + m.media + ": no such media");
                if (m.encoder < -1 || m.encoder > 2 || m.commandSet < -1 || m.commandSet > 2 ||
                    (m.sequencer != -1 && m.sequencer != 1))
                    report.errors.push_back("ESC/P3 mode for " + m.media + ": a selector the job start refuses");
            }
            for (const ww_SymbolTable& media : ww_MediaType)
                checker.RunEscP3(media);
        }
    }
    for (const char* option : {"MediaType", "Color", "HighSpeed", "Mode", "PageSize"})
        ww_SetOptionChoiceByOrder(option, nullptr);
    qrn_resUnLoadFile();
    return report;
}

ModelCombination resolveModelCombination(const std::string& path,
                                         const std::vector<std::pair<std::string, std::string>>& settings)
{
    ModelCombination c;
    ModelCheckReport report;
    const ModelCatalog catalog;
    if (qrn_resLoadFile(path.c_str()) != 0) {
        c.code = QRN_ERR_OPR_FAIL;
        return c;
    }
    for (const auto& [option, choice] : settings) {
        ww_SetOptionChoiceByOrder(option.c_str(), choice.c_str());
        if (option == "MediaType")
            c.media = choice;
        else if (option == "Color")
            c.color = choice;
        else if (option == "HighSpeed")
            c.highSpeed = choice;
        else if (option == "Mode")
            c.mode = choice;
        else if (option == "PageSize")
            c.pageSize = choice;
    }
    {
        // Only the resolution is wanted here: the layer checks run against
        // an empty catalog and their findings are dropped.
        Checker checker(catalog, report);
        checker.RunSet(c);
    }
    for (const auto& setting : settings)
        ww_SetOptionChoiceByOrder(setting.first.c_str(), nullptr);
    qrn_resUnLoadFile();
    return c;
}

}  // namespace qrtools
