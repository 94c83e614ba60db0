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
#include "engine/HVN8CfgParse.h"
#include "engine/HVN8ClrMgr.h"
#include "engine/HVN8DthResMgr.h"
#include "engine/HVN8IndexParse.h"
#include "engine/HVN8IndexSearch.h"
#include "engine/HVN8LutParse.h"
#include "engine/HVN8MemMgr.h"
#include "engine/HVN8RateParse.h"
#include "engine/HVN8ResMgr.h"
#include "engine/HVN8SmlParse.h"
#include "src/converter/converter.h"
#include "src/parameter/ww_converter.h"
#include "src/qrcgapi.h"
#include "microweave/zoth_resource.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/link_tables.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/resource_compressor.h"
#include "tools/lib/sml_resources.h"
#include "tools/lib/zoth_model_writer.h"
#include "tools/lib/zoth_test_host.h"

namespace qrtools {

int ModelPrintClass::colorModeId() const { return 100 + 2 * index; }
int ModelPrintClass::monoModeId() const { return 101 + 2 * index; }

std::vector<std::uint8_t> modelPhotoSeparation(int r, int g, int b, const std::vector<std::uint8_t>& codes)
{
    // Black from the gray component, the rest on the chromatic inks.
    const int c = 255 - r, m = 255 - g, y = 255 - b;
    const int k = std::min({c, m, y});
    const bool lightCyan = std::find(codes.begin(), codes.end(), 4) != codes.end();
    const bool lightMagenta = std::find(codes.begin(), codes.end(), 5) != codes.end();
    // A light dot lays a third of its dark ink's density: the light ink
    // alone up to a dark amount of 64 (3 v, reaching 192), then falling
    // linearly to 0 at 255 while the dark ink makes up the density:
    // l = 192 (255 - v) / 191, d = v - l / 3, both rounded.
    const auto light = [](int v) { return v <= 64 ? 3 * v : (2 * 192 * (255 - v) + 191) / (2 * 191); };
    const auto dark = [&](int v) { return v <= 64 ? 0 : (3 * v - light(v) + 1) / 3; };
    std::vector<std::uint8_t> out;
    for (std::uint8_t code : codes) {
        int v = 0;
        switch (code) {
        case 0:
            v = k;
            break;
        case 1:
            v = lightCyan ? dark(c - k) : c - k;
            break;
        case 2:
            v = lightMagenta ? dark(m - k) : m - k;
            break;
        case 3:
            v = y - k;
            break;
        case 4:
            v = light(c - k);
            break;
        case 5:
            v = light(m - k);
            break;
        default:
            break;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

namespace {

// Key types of the job attributes the tables select by.
constexpr std::int16_t kKeyPrtResX = 3;
constexpr std::int16_t kKeyPrtResY = 4;
constexpr std::int16_t kKeyMwBit0 = 7;  // microweave
constexpr std::int16_t kKeyMwBit1 = 8;  // super
constexpr std::int16_t kKeyMwBit2 = 9;  // high speed
constexpr std::int16_t kKeyPrtFormat = 10;

constexpr std::uint32_t kMwHighSpeed = 1u << 2;

void* CallocHost(unsigned int count, unsigned int size) { return std::calloc(count, size); }
void FreeHost(void* p) { std::free(p); }

// ESC/P colour code of the nozzle line that prints an engine colour code:
// black 0, magenta 1, cyan 2, yellow 4, and the light inks with 0x10 on
// their dark ink's code (light magenta 0x11, light cyan 0x12).
std::uint8_t EscColor(int code)
{
    switch (code) {
    case 1:
        return 0x02;
    case 2:
        return 0x01;
    case 3:
        return 0x04;
    case 4:
        return 0x12;
    case 5:
        return 0x11;
    default:
        return 0x00;
    }
}

// The resources of each ink set the file prints with. The colour codes and
// their orders are the colour engine's own ink-set tables.
struct InkSetResources {
    int number;
    int lut;
    int sml[2];  // one-bit, two-bit dots
    int dthSwc;
    int dthOff;
};
constexpr InkSetResources kInkSetResourcess[] = {
    {kModelInkSetMono, kModelLutMono, {kModelSmlMono1, kModelSmlMono2}, kModelDthSwcMono, kModelDthOffMono},
    {kModelInkSetColor, kModelLutColor, {kModelSmlColor1, kModelSmlColor2}, kModelDthSwcColor, kModelDthOffColor},
    {kModelInkSetLight, kModelLutLight, {kModelSmlLight1, kModelSmlLight2}, kModelDthSwcLight, kModelDthOffLight},
};

std::vector<std::uint8_t> RowCodes(const HVNClrTableRow* row)
{
    std::vector<std::uint8_t> codes;
    for (int i = 0; row != nullptr && i < row->count; ++i)
        codes.push_back(static_cast<std::uint8_t>(row->codes[i]));
    return codes;
}

void DeriveInkSets(ModelCatalog& cat)
{
    for (const InkSetResources& r : kInkSetResourcess) {
        ModelCatalog::InkSet s;
        s.codes = RowCodes(HVNGetBaseOutputTable(r.number));
        for (std::uint8_t code : s.codes) {
            s.escColors.push_back(EscColor(code));
            cat.planeEscColors[code] = EscColor(code);
        }
        s.lut = r.lut;
        s.sml[0] = r.sml[0];
        s.sml[1] = r.sml[1];
        s.dthSwc = r.dthSwc;
        s.dthOff = r.dthOff;
        cat.inkSets[r.number] = s;
    }
}

const ModelCatalog::InkSet& InkSetOf(const ModelCatalog& cat, int inkSet) { return cat.inkSets.at(inkSet); }

int PlanesOf(const ModelCatalog& cat, int inkSet) { return static_cast<int>(InkSetOf(cat, inkSet).codes.size()); }

// Nozzles of the model's one head (one line per ink), 600 dpi apart.
constexpr int kHeadNozzles = 64;
constexpr int kModelResolution = 600;
// The unit of the ESC ( D spacings: 1/14400 inch.
constexpr int kEscResolution = 14400;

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
            c.inkSet = bits == 2 && x >= 1200 ? kModelInkSetLight : kModelInkSetColor;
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
    // Remote flags, high and low byte: kModelRemoteFlags.
    pm.set(section, 11002, static_cast<std::int16_t>(kModelRemoteFlags >> 8));
    pm.set(section, 11003, static_cast<std::int16_t>(kModelRemoteFlags & 0xFF));
    pm.set(section, 11004, 0);
    pm.set(section, 11005, 0);
    for (std::int16_t key = 11006; key <= 11009; ++key)
        pm.set(section, key, 0);  // mode word, bytes 3 to 0
    // Dot bits, halftone type, ink set and plane count by the printer
    // resolution and depth.
    MultiKeySpec byClass;
    byClass.keyTypes = {kKeyPrtResX, kKeyPrtResY, kKeyTypeBitPerColor};
    byClass.valueTypes = {11015, 11033, 11016, 11031};
    for (const ModelPrintClass& c : cat.classes) {
        const int inkSet = mono ? kModelInkSetMono : c.inkSet;
        byClass.rows.push_back({static_cast<std::int16_t>(c.resolutionX), static_cast<std::int16_t>(c.resolutionY),
                                static_cast<std::int16_t>(c.bits), static_cast<std::int16_t>(c.bits),
                                static_cast<std::int16_t>(c.halftoneType), static_cast<std::int16_t>(inkSet),
                                static_cast<std::int16_t>(PlanesOf(cat, inkSet))});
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
    pm.setLeaf(20050, 10100, LeafDesc{1, {{kKeyTypeMediaType, mediaTypes}}, paperTypes});
    pm.setLeaf(20050, 10101, LeafDesc{0, {{kKeyTypeBinId, {kModelBinFeeder, kModelBinSheet, kModelBinRoll}}}, {0, 0, 1}});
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
    // The paper path ("PP" at job start) by the job's bin, as the pair
    // 12240, 12241 (path, feed); a bin not listed sends none.
    LeafDesc path{-1, {{kKeyTypeBinId, {}}}, {}};
    LeafDesc feed{-1, {{kKeyTypeBinId, {}}}, {}};
    for (const auto& [bin, pp] : cat.paperPaths) {
        path.keys[0].values.push_back(static_cast<std::int16_t>(bin));
        path.table.push_back(static_cast<std::int16_t>(pp.first));
        feed.keys[0].values.push_back(static_cast<std::int16_t>(bin));
        feed.table.push_back(static_cast<std::int16_t>(pp.second));
    }
    pm.setLeaf(21000, 12240, path);
    pm.setLeaf(21000, 12241, feed);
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
        // Keyed by the ESC/P3 bit (1 only) and the listed media types; the
        // table holds the selector per media, -1 for everything else.
        LeafDesc selector{-1, {{kKeyMwBit11, {1}}, {kKeyTypeMediaType, {}}}, {}};
        for (const ModelEscP3Mode& m : cat.escp3) {
            if (m.mediaType < 0)
                continue;
            selector.keys[1].values.push_back(static_cast<std::int16_t>(m.mediaType));
            selector.table.push_back(static_cast<std::int16_t>(m.*field));
        }
        return selector;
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
            const ModelCatalog::InkSet& colorSet = InkSetOf(cat, c.inkSet);
            const ModelCatalog::InkSet& monoSet = InkSetOf(cat, kModelInkSetMono);
            const ModelCatalog::InkSet& set = mono ? monoSet : colorSet;
            PrintModeRow row;
            row.lutId = std::to_string(set.lut);
            row.rateId = std::to_string(cat.rate);
            row.colorSmlId = std::to_string(colorSet.sml[c.bits - 1]);
            row.monoSmlId = std::to_string(monoSet.sml[c.bits - 1]);
            row.smlId = "0";
            row.sml2Id = "0";
            row.dthSwcId = std::to_string(set.dthSwc);
            row.dthOffId = std::to_string(set.dthOff);
            row.inkSet = "0";  // black ink code: the black slot prints black
            row.micro = "MW" + std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY);
            row.halftone = HalftoneName(c.halftoneType);
            row.media = media[static_cast<std::size_t>(1 + 2 * c.index + (mono ? 1 : 0))];
            row.resolutionH = std::to_string(c.resolutionX);
            row.resolutionV = std::to_string(c.resolutionY);
            row.docType = "Photo";
            row.subType = "0";
            row.dotMode = std::to_string(c.bits);
            const auto dbgColor = cat.lutDbg.at(colorSet.lut);
            const auto dbgMono = cat.lutDbg.at(monoSet.lut);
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

// The correct-mode resource: one record per ink set and dot depth a job can
// print with (any micro or ink-set name), each with its own block. A block's
// rows run in the colour manager's dither-offset order, one row per dot kind
// of each colour, and name the one printer id kept for that colour code and
// dot kind (position 3 x code + kind).
Bytes CorrectModeResource(const std::set<std::pair<int, int>>& modes)
{
    CfgResourceDesc desc;
    desc.version = 2;  // one-byte id positions
    HVNMemMgr* mem = HVNCreateMemMgr(CallocHost, FreeHost);
    for (const auto& [inkSet, bits] : modes) {
        HVNClrMgr* clr = HVNCreateClrMgr(inkSet, bits, 0, mem);
        if (clr == nullptr)
            continue;  // no record: the check reports the mode
        CfgBlockDesc block;
        block.perRow = 1;
        for (int order = 0; order < HVNGetOutputColorNum(clr); ++order) {
            const int position = HVNGetOutputColorOrderByDthOff(clr, order);
            const int code = HVNGetOutputColorCode(clr, position);
            for (int kind = 0; kind < HVNGetOutputDotNum(clr, position); ++kind)
                block.positions.push_back(3 * code + kind);
        }
        block.rows = static_cast<int>(block.positions.size());
        desc.records.push_back({inkSet, bits, 0xFF, 0xFF, static_cast<int>(desc.blocks.size())});
        desc.blocks.push_back(std::move(block));
        HVNDeleteClrMgr(clr, mem);
    }
    HVNDeleteMemMgr(mem);
    return BuildCfgResource(desc);
}

void AddEngineResources(ResFileBuilder& builder, ModelCatalog& cat)
{
    // The ink sets and dot depths jobs print with: each class's colour ink
    // set, and black alone, at the class's depth.
    std::set<std::pair<int, int>> used;
    for (const ModelPrintClass& c : cat.classes) {
        used.insert({c.inkSet, c.bits});
        used.insert({kModelInkSetMono, c.bits});
    }
    std::set<int> usedSets;
    for (const auto& u : used)
        usedSets.insert(u.first);
    cat.rate = kModelRate;
    cat.correctModes = used;

    // LUTs: RGB over 17 points per axis with black from the gray component
    // (so a neutral ramp prints black ink only), plus the 16-gray table of
    // the neutral axis for gray input on the colour inks; gray to black.
    // The light-ink set separates with light ink first in the highlights.
    for (int inkSet : usedSets) {
        const int lut = InkSetOf(cat, inkSet).lut;
        const std::vector<std::uint8_t> codes = RowCodes(HVNGetLutTable(inkSet));
        LutResource res;
        if (inkSet == kModelInkSetMono) {
            res = lutPresetMono(17, 180);
        } else {
            const bool light = std::find(codes.begin(), codes.end(), 4) != codes.end();
            const LutSeparation separate = light ? LutSeparation(modelPhotoSeparation) : LutSeparation(lutSeparate);
            res.add(clutChunk(lutRgbClut(17, codes, separate)))
                .add(dbgChunk("cdbg", 100, 100))
                .add(gamaChunk(180))
                .add(egryChunk(lutGrayPreset(17, codes, 180, separate)));
        }
        cat.lutDbg[lut] = {100, 100};
        cat.lutPlanes[lut] = static_cast<int>(codes.size());
        builder.addEngineResource(lut, Packed(res.build()));
    }

    builder.addEngineResource(0, [&] {
        // The text with its terminating zero, as the engine reads it.
        const std::string text = IndexText(cat);
        Bytes data(text.begin(), text.end());
        data.push_back(0);
        return data;
    }());

    // SML: one dot size for the one-bit modes. The two-bit modes have small,
    // medium and large dots of weights 10, 20 and 30 for every ink, mixed by
    // tone: the highlights mostly small dots, larger dots taking over as the
    // ink amount rises (medium dots peak at half the full amount), the full
    // amount large dots only.
    for (const auto& [inkSet, bits] : used) {
        const ModelCatalog::InkSet& set = InkSetOf(cat, inkSet);
        const int id = set.sml[bits - 1];
        const int kinds = bits == 2 ? 3 : 1;
        const std::vector<int> codes(set.codes.begin(), set.codes.end());
        const SmlResourceDesc sml = bits == 2 ? SmlTonePreset(codes, {100, 200, 300}) : SmlPreset(codes, 1);
        builder.addEngineResource(id, Packed(BuildSmlResource(sml)));
        cat.sml[id] = {static_cast<int>(set.codes.size()), kinds};
    }

    // Dither matrices: one blue-noise order, and its transposition, mirror
    // images and turns, so that no two colours share a threshold pattern.
    const int n = kModelMatrixSide;
    // The order's ranks run to n x n - 1 (4095); the dot-size rates end at
    // 16 x 255 = 4080 and a level fires where its rate exceeds the cell's
    // threshold, so the ranks are spread over 0..4079: full ink then fires
    // every cell, and no cell fires at level 0.
    std::vector<int> base = qr_tools::VoidAndCluster(n, n, 20260101u);
    for (int& t : base)
        t = static_cast<int>(static_cast<long long>(t) * 4080 / (static_cast<long long>(n) * n));
    for (int m = 0; m < kModelMatrixCount; ++m) {
        std::vector<int> cells(base.size());
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                int sx = x, sy = y;
                if (m == 1) {
                    std::swap(sx, sy);
                } else if (m == 2) {
                    sx = n - 1 - x;
                } else if (m == 3) {
                    sy = n - 1 - y;
                } else if (m == 4) {  // a quarter turn
                    sx = n - 1 - y;
                    sy = x;
                } else if (m == 5) {  // a half turn
                    sx = n - 1 - x;
                    sy = n - 1 - y;
                }
                cells[static_cast<std::size_t>(y * n + x)] = base[static_cast<std::size_t>(sy * n + sx)];
            }
        }
        builder.addEngineResource(kModelFirstMatrix + m, Packed(qr_tools::ThresholdMatrixResource(n, n, cells)));
    }
    // Dither switch and offsets per ink set: colour position i takes matrix
    // i; the offset rules shift each position's tile apart.
    for (int inkSet : usedSets) {
        const ModelCatalog::InkSet& set = InkSetOf(cat, inkSet);
        std::vector<int> matrices;
        for (std::size_t i = 0; i < set.codes.size(); ++i)
            matrices.push_back(kModelFirstMatrix + static_cast<int>(i));
        builder.addEngineResource(set.dthSwc, Packed(qr_tools::DitherSwitchResource({matrices})));
        cat.switchPlanes[set.dthSwc] = static_cast<int>(matrices.size());
        const auto rules = set.codes.size() <= 4 ? qr_tools::OffsetRules4() : qr_tools::OffsetRules8();
        builder.addEngineResource(set.dthOff, Packed(qr_tools::DitherOffsetResource(rules)));
    }

    // Dot rates: every colour code of the file with three dot kinds, the
    // line from id 0 (0.75 of the ink weight) to id 255 (1.25). Correct
    // modes for every ink set and depth printed.
    std::vector<int> codes;
    for (const auto& entry : cat.planeEscColors)
        codes.push_back(entry.first);
    builder.addEngineResource(kModelRate, Packed(BuildRateResource(RatePreset(codes, 3))));
    builder.addEngineResource(kModelCorrectMode, Packed(CorrectModeResource(used)));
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

// The head's nozzle lines, as engine colour codes: the four-ink set's codes
// in its output order, then the light inks the six-ink set adds.
std::vector<std::uint8_t> HeadLines(const ModelCatalog& cat)
{
    std::vector<std::uint8_t> lines;
    for (int inkSet : {kModelInkSetColor, kModelInkSetLight}) {
        for (std::uint8_t code : InkSetOf(cat, inkSet).codes) {
            if (std::find(lines.begin(), lines.end(), code) == lines.end())
                lines.push_back(code);
        }
    }
    return lines;
}

ZothModeDesc WeaveMode(const ModelCatalog& cat, const ModelWeaveFamily& f, const ModelPrintClass& c, bool mono)
{
    // The mode drives all six nozzle lines of the head whatever the job
    // prints (the model reader wants a code for every line): a four-ink
    // job leaves the light lines idle, a monochrome job's one plane goes to
    // the black line.
    std::vector<std::uint8_t> esc;
    for (std::uint8_t code : HeadLines(cat))
        esc.push_back(cat.planeEscColors.at(code));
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
    // ESC ( D carries spacings in 1/14400 inch, r / divisor each: the
    // vertical divisor is the head's nozzle resolution (nozzles 600 dpi
    // apart: v = 24), the horizontal one the dot resolution of one pass (a
    // pass of an overlap mode prints every other column, so its dots lie
    // twice as far apart as the mode's columns).
    mode.baseResolution = kEscResolution;
    mode.horizontalDivisor = static_cast<std::int16_t>(c.resolutionX / f.overlap);
    mode.verticalDivisor = static_cast<std::int16_t>(c.resolutionY / f.pitch);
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
    // The plane colours a page may carry: one per nozzle line of the head.
    for (std::uint8_t code : HeadLines(cat)) {
        m.lineWeights.push_back(100);
        m.planeColors.push_back({code, cat.planeEscColors.at(code)});
    }
    for (const ModelWeaveFamily& f : cat.families) {
        const ModelPrintClass& c = cat.classes[static_cast<std::size_t>(f.classIndex)];
        m.units.push_back(WeaveUnit(f));
        for (bool mono : {false, true}) {
            ZothModeDesc mode = WeaveMode(cat, f, c, mono);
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
    DeriveInkSets(catalog);
    DeriveClasses(catalog);
    return ModelDescription(catalog);
}

ModelResFile modelResourceFile()
{
    ModelResFile file;
    DeriveInkSets(file.catalog);
    DeriveClasses(file.catalog);
    DeriveEscP3Modes(file.catalog);
    file.catalog.paperPaths = {{kModelBinRoll, {1, 0}}, {kModelBinSheet, {2, 0}}, {kModelBinFeeder, {2, 1}}};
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
        c.inputResolutionX = job.src_resolution.x;
        c.inputResolutionY = job.src_resolution.y;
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
        c.paperPathA = p.sPaperPathA;
        c.paperPathB = p.sPaperPathB;
        c.remoteFlags = p.wRemoteFlags;
        c.p3Encoder = p.sEncoder;
        c.p3CommandSet = p.sESCP3Set;
        c.p3Sequencer = p.sCmdSetP3;

        // The job start tells the printer the paper source ("PP": the
        // catalog's pair for the job's bin) and the cut settings (the
        // model's remote flags).
        const auto path = m_cat.paperPaths.find(job.bin_ID);
        if (path == m_cat.paperPaths.end() || path->second != std::make_pair(c.paperPathA, c.paperPathB))
            Error(who + ": paper path " + std::to_string(c.paperPathA) + "/" + std::to_string(c.paperPathB) +
                  " for bin " + std::to_string(job.bin_ID));
        if (c.remoteFlags != kModelRemoteFlags)
            Error(who + ": remote flags " + std::to_string(c.remoteFlags));
        if (c.dotBits != job.bit_p_color)
            Error(who + ": dot bits " + std::to_string(c.dotBits) + " but " + std::to_string(job.bit_p_color) +
                  " bits per colour");
        if (c.halftone != 3 && c.halftone != 5 && c.halftone != 6)
            Error(who + ": halftone type " + std::to_string(c.halftone) + " is none the file carries");
        const auto inkSet = m_cat.inkSets.find(c.inkSet);
        if (inkSet == m_cat.inkSets.end()) {
            Error(who + ": ink set " + std::to_string(c.inkSet) + " is none the file prints with");
            return;
        }
        if (c.planes != static_cast<int>(inkSet->second.codes.size()))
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
            // The job's planes in output order (C M Y K, with the light
            // inks C M Y K LC LM, or K alone) must find their ESC/P colour
            // codes in the model's plane colour table and among the mode's
            // nozzle lines.
            // Each plane has a nozzle line of its own.
            bool linesOk = m.colors >= c.planes;
            std::set<std::uint8_t> lines;
            for (std::uint8_t code : inkSet->second.codes) {
                const auto esc = m_cat.planeEscColors.find(code);
                linesOk = linesOk && esc != m_cat.planeEscColors.end() && lines.insert(esc->second).second &&
                          std::find(m.escColors.begin(), m.escColors.end(), esc->second) != m.escColors.end();
            }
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
        // The colour engine's view of the ink set: its output codes must be
        // the planes the file's weave modes and SML tables were made for.
        HVNClrMgr* clr = HVNCreateClrMgr(c.inkSet, c.dotBits, 0, mem);
        const std::vector<std::uint8_t>& codes = m_cat.inkSets.at(c.inkSet).codes;
        if (clr == nullptr) {
            Error(who + ": the colour engine has no ink set " + std::to_string(c.inkSet));
        } else {
            bool same = HVNGetOutputColorNum(clr) == static_cast<int>(codes.size());
            for (std::size_t i = 0; same && i < codes.size(); ++i)
                same = HVNGetOutputColorCode(clr, static_cast<int>(i)) == codes[i];
            if (!same)
                Error(who + ": ink set " + std::to_string(c.inkSet) + " prints other colours in the colour engine");
        }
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
                if (!mono) {
                    CheckLutCodes(who, *lut, clr);
                    CheckNeutralAxis(who, *lut);
                    CheckLightInks(who, *lut);
                }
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
        CheckCorrection(who, c, row, res, clr, mem);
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

    // The LUT's ink slots are the colour engine's LUT order of the ink set
    // (C LC M LM Y K for the light inks), slot by slot.
    void CheckLutCodes(const std::string& who, const HVNLutResParser& lut, const HVNClrMgr* clr)
    {
        if (clr == nullptr)
            return;
        bool same = lut.colorInkCodes != nullptr && lut.colorUnitSize == HVNGetLutColorNum(clr);
        for (long k = 0; same && k < lut.colorUnitSize; ++k)
            same = lut.colorInkCodes[k] == HVNGetLutColorCode(clr, static_cast<int>(k));
        if (!same)
            Error(who + ": the colour LUT's ink slots are not the ink set's LUT order");
    }

    // Light inks come first: along the ramp from white to full cyan (and to
    // full magenta) the first step prints the light ink and no dark ink,
    // the last step the dark ink and no light ink, and the dark ink never
    // falls on the way.
    void CheckLightInks(const std::string& who, const HVNLutResParser& lut)
    {
        const long grid = lut.colorGridNum;
        const long unit = lut.colorUnitSize;
        if (lut.colorDim != 3 || grid < 2 || lut.colorCells == nullptr || lut.colorInkCodes == nullptr)
            return;  // reported by the neutral-axis check
        const auto slot = [&](std::uint8_t code) {
            for (long k = 0; k < unit; ++k)
                if (lut.colorInkCodes[k] == code)
                    return k;
            return -1L;
        };
        // Cyan lowers red (axis 0), magenta green (axis 1); grid point
        // grid - 1 is full light.
        const struct {
            std::uint8_t darkCode, lightCode;
            int axis;
        } pairs[] = {{1, 4, 0}, {2, 5, 1}};
        for (const auto& p : pairs) {
            const long dark = slot(p.darkCode), light = slot(p.lightCode);
            if (light < 0)
                continue;
            if (dark < 0) {
                Error(who + ": light ink " + std::to_string(p.lightCode) + " without its dark ink");
                continue;
            }
            const auto cell = [&](long level) {
                long idx[3] = {grid - 1, grid - 1, grid - 1};
                idx[p.axis] = level;
                return lut.colorCells + ((idx[0] * grid + idx[1]) * grid + idx[2]) * unit;
            };
            const std::uint8_t* first = cell(grid - 2);
            const std::uint8_t* full = cell(0);
            if (first[light] == 0 || first[dark] != 0 || full[dark] == 0 || full[light] != 0)
                Error(who + ": light ink " + std::to_string(p.lightCode) + " does not lead its dark ink");
            for (long level = grid - 2; level > 0; --level) {
                if (cell(level - 1)[dark] < cell(level)[dark])
                    Error(who + ": dark ink " + std::to_string(p.darkCode) + " falls as the colour deepens");
            }
        }
    }

    // The dot-rate and correct-mode resources, as the engine reads them at
    // job start and the ink-weight correction uses them: the correct mode
    // has a block for the ink set and depth, and every colour and dot kind
    // finds its printer id positions there and its two rate points.
    void CheckCorrection(const std::string& who, const ModelCombination& c, const HVNIndexRecord& row, HVNResMgr* res,
                         const HVNClrMgr* clr, HVNMemMgr* mem)
    {
        if (row.rateId != m_cat.rate || clr == nullptr)
            return;  // reported with the row
        HVNRateResParser* rate = nullptr;
        if (std::uint8_t* data = HVNGetResource(res, row.rateId, kHVNResRate))
            rate = HVNCreateRateResParser(data, HVNGetResourceDataSize(res, data), CompareBytes, mem);
        HVNCfgResParser* cfg = nullptr;
        if (std::uint8_t* data = HVNGetResource(res, kModelCorrectMode, kHVNResCorrectMode))
            cfg = HVNCreateCfgResParser(data, HVNGetResourceDataSize(res, data), CompareBytes, mem);
        const std::uint8_t* block =
            cfg == nullptr ? nullptr
                           : HVNSearchCorrectMode(cfg, c.inkSet, c.dotBits, row.micro, row.inkSet, std::strncmp);
        if (rate == nullptr) {
            Error(who + ": rate " + std::to_string(row.rateId) + " cannot be read");
        } else if (cfg == nullptr) {
            Error(who + ": the correct modes (" + std::to_string(kModelCorrectMode) + ") cannot be read");
        } else if (block == nullptr) {
            Error(who + ": no correct mode for ink set " + std::to_string(c.inkSet) + " at " +
                  std::to_string(c.dotBits) + " bits");
        } else {
            for (int i = 0; i < HVNGetOutputColorNum(clr); ++i) {
                const int code = HVNGetOutputColorCode(clr, i);
                for (int k = 0; k < HVNGetOutputDotNum(clr, i); ++k) {
                    const HVNCrctOffset ids = HVNGetCorrectOffset(block, code, k, HVNGetIdPosSize(cfg), clr);
                    bool ok = ids.count > 0;
                    for (int v = 0; v < ids.count; ++v)
                        ok = ok && ids.value[v] >= 0 && ids.value[v] < kModelCorrectionIds;
                    std::int32_t points[4] = {};
                    if (!ok || HVNGetRateData2Point(rate, points, code, k) != 0)
                        Error(who + ": ink " + std::to_string(code) + " dot kind " + std::to_string(k) +
                              " has no correction");
                }
            }
        }
        if (cfg != nullptr)
            HVNDeleteCfgResParser(cfg, mem);
        if (rate != nullptr)
            HVNDeleteRateResParser(rate, mem);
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
        if (row.rateId != m_cat.rate || !HasEngineResource(row.rateId))
            Error(who + ": rate " + std::to_string(row.rateId) + " missing or not the file's");
        ParseRow(who, c, row, sml);
    }

    const ModelCatalog& m_cat;
    ModelCheckReport& m_report;
    CLinkRscDLL m_rsc{nullptr, 0};
    IndexParser m_index;
    std::map<int, std::tuple<int, int, int, int>> m_weaveUse;
    std::set<std::tuple<int, int, int, int, int, int>> m_parsed;
};

// The ESC ( D command of every weave mode, as the microweave engine reads
// the model resource and the command writer sends it (r, then the low
// bytes of r / vertical and r / horizontal divisor): both quotients whole
// and within a byte, the nozzle spacing v times the unit's nozzle pitch the
// mode's row spacing (r / vertical resolution), and the dot spacing h the
// spacing of the mode's columns times the passes that share a raster (the
// mode's column resolution = r / h x overlap).
void CheckEscResolution(const Bytes& model, const ModelCatalog& cat, std::vector<std::string>& errors)
{
    for (const auto& [id, w] : cat.weaveModes) {
        const std::string who = "weave mode " + std::to_string(id) + ": ESC ( D ";
        std::uint32_t source = 0;
        while (source < 5 && (w.sourceMask & (1u << source)) == 0)
            ++source;
        ZothHost host;
        host.resources.resources[256] = model;
        RSC_IDENTIFIER ident{static_cast<std::uint32_t>(id), source};
        RSC_Reader* reader = nullptr;
        if (const int rc = RSC_Constructor(&reader, &ident, &host.callbacks)) {
            errors.push_back(who + "not read: the model resource gives " + std::to_string(rc));
            continue;
        }
        const RSC_ESCData& esc = *reader->esc;
        const MLE_RESOURCE& mle = *reader->mle;
        const int r = esc.baseResolution;
        const int dv = esc.verticalDivisor;
        const int dh = esc.horizontalDivisor;
        const int unit = mle.unitIndex[0];
        const int pitch = unit >= 0 && unit < mle.unitCount ? mle.units[unit].nozzlePitch : 0;
        if (r <= 0 || dv <= 0 || dh <= 0 || r % dv != 0 || r % dh != 0 || r / dv > 255 || r / dh > 255) {
            errors.push_back(who + "r " + std::to_string(r) + " with divisors " + std::to_string(dv) + " and " +
                             std::to_string(dh) + " gives no whole spacing within a byte");
        } else {
            const int v = r / dv;
            const int h = r / dh;
            if (pitch <= 0 || static_cast<long long>(w.resolution) * v != static_cast<long long>(r) * pitch)
                errors.push_back(who + "nozzle spacing " + std::to_string(v) + "/" + std::to_string(r) +
                                 " in at nozzle pitch " + std::to_string(pitch) + " is not the mode's rows (" +
                                 std::to_string(w.resolution) + " dpi)");
            if (static_cast<long long>(w.dotCount) * h != static_cast<long long>(r) * w.overlap)
                errors.push_back(who + "dot spacing " + std::to_string(h) + "/" + std::to_string(r) + " in times " +
                                 std::to_string(w.overlap) + " passes across is not the mode's columns (" +
                                 std::to_string(w.dotCount) + " dpi)");
        }
        RSC_Destructor(reader);
    }
}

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
            if (model == nullptr) {
                report.errors.push_back("the model resource (4000/256) is missing");
            } else {
                const auto* bytes = static_cast<const std::uint8_t*>(model);
                CheckEscResolution(Bytes(bytes, bytes + size), catalog, report.errors);
            }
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
