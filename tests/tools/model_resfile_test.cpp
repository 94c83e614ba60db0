// The model's resource file: every option combination resolves in all three
// layers, and the values that the media table fixes by hand come out where
// the print mode reads them.
#include "tools/lib/model_resfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "engine/HVN8ClrData.h"
#include "tools/lib/dither_matrix.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/resource_compressor.h"

using namespace qrtools;

namespace {

std::string TempPath(const char* name)
{
    return std::string(QR_TEST_BINARY_DIR) + "/" + name + "_" + std::to_string(getpid()) + ".res";
}

class ModelResFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_file = new ModelResFile(modelResourceFile());
        const std::string path = TempPath("model_resfile");
        ASSERT_TRUE(s_file->builder.write(path));
        s_report = new ModelCheckReport(checkModelResourceFile(path, s_file->catalog));
        std::remove(path.c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_report;
        delete s_file;
        s_report = nullptr;
        s_file = nullptr;
    }
    static ModelResFile* s_file;
    static ModelCheckReport* s_report;
};

ModelResFile* ModelResFileTest::s_file = nullptr;
ModelCheckReport* ModelResFileTest::s_report = nullptr;

TEST_F(ModelResFileTest, EveryCombinationResolvesInEveryLayer)
{
    for (std::size_t i = 0; i < s_report->errors.size() && i < 20; ++i)
        ADD_FAILURE() << s_report->errors[i];
    EXPECT_TRUE(s_report->ok()) << s_report->errors.size() << " inconsistencies";
    // 56 media x 4 colours x 2 speeds x 5 modes x 5 page choices, then 85
    // page sizes and one custom size for each of the six print classes.
    EXPECT_EQ(s_report->combinations.size(), 56u * 4 * 2 * 5 * 5 + 6u * 86);
    for (const ModelCombination& c : s_report->combinations)
        EXPECT_EQ(c.code, 0) << c.media << " " << c.color << " " << c.pageSize;
}

// Media 1's Std choices share media type 1 but not a resolution (600 x 600,
// 600 x 1200, 1200 x 1200 by the parameter table), so their microweave
// modes and mode ids differ; the dot depth and halftone follow the class.
TEST_F(ModelResFileTest, MicroweaveModeFollowsResolutionNotMedia)
{
    std::map<int, std::string> byMwMode;
    std::set<int> modeIds;
    for (const ModelCombination& c : s_report->combinations) {
        if (c.code != 0 || c.pageSize != "A4_Roll" || c.mode != "Q-Std")
            continue;
        const std::string key = std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY) + "/" +
                                std::to_string(c.dotBits) + "/" + std::to_string(c.planes);
        const auto it = byMwMode.emplace(c.mwMode, key).first;
        EXPECT_EQ(it->second, key) << "weave mode " << c.mwMode << " serves two classes";
        modeIds.insert(c.modeId);
        // The halftone type by class: two-bit error diffusion, one-bit
        // 1200 x 1200 hybrid error diffusion, one-bit 2400 x 1200 ordered
        // dither.
        const int expected = c.dotBits == 2 ? 5 : (c.resolutionX == 1200 ? 6 : 3);
        EXPECT_EQ(c.halftone, expected) << key;
        // Black without composite black prints one plane of ink set 0.
        if (c.color == "Black" && c.planes == 1) {
            EXPECT_EQ(c.inkSet, 0);
            EXPECT_EQ(c.modeId % 2, 1);
        }
        // Color prints the class's colour ink set: the photo classes
        // (two-bit dots at 1200 dpi across) C M Y K with light cyan and
        // light magenta (ink set 3), the others C M Y K (ink set 1); as many
        // planes as the colour engine's ink set has colours.
        if (c.color == "Color") {
            EXPECT_EQ(c.inkSet, c.dotBits == 2 && c.resolutionX == 1200 ? 3 : 1) << key;
            const HVNClrTableRow* row = HVNGetBaseOutputTable(c.inkSet);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(c.planes, row->count) << key;
            EXPECT_EQ(c.modeId % 2, 0);
        }
    }
    // Six classes, a colour and a monochrome mode id each, except that the
    // 2400 x 1200 media print Black with composite black (their rows set
    // use_composite_black), so no job reaches that class's monochrome id.
    EXPECT_EQ(modeIds.size(), 11u);
}

// Both colour ink sets are reached: a print class of each, and every
// combination of a class prints Color with that class's ink set.
TEST_F(ModelResFileTest, PhotoClassesPrintWithLightInks)
{
    std::map<std::string, std::set<int>> inkSetsByClass;
    for (const ModelCombination& c : s_report->combinations) {
        if (c.code != 0 || c.color != "Color")
            continue;
        inkSetsByClass[std::to_string(c.resolutionX) + "x" + std::to_string(c.resolutionY) + "/" +
                       std::to_string(c.dotBits)]
            .insert(c.inkSet);
    }
    const std::map<std::string, std::set<int>> expected{{"2400x1200/1", {1}}, {"1200x1200/2", {3}},
                                                        {"1200x600/2", {3}},  {"600x1200/2", {1}},
                                                        {"600x600/2", {1}},   {"1200x1200/1", {1}}};
    EXPECT_EQ(inkSetsByClass, expected);
}

// The light-ink separation by hand (LUT order C LC M LM Y K). Light ink
// alone up to a dark amount v of 64 (3 v); above, l = 192 (255 - v) / 191
// and d = v - l / 3, rounded as (2 x 192 (255 - v) + 191) / 382 and
// (3 v - l + 1) / 3; black the gray component.
TEST(ModelPhotoSeparationTest, LightInksLeadInTheHighlights)
{
    const std::vector<std::uint8_t> light{1, 4, 2, 5, 3, 0};
    const struct {
        int r, g, b;
        std::vector<std::uint8_t> inks;
    } cases[] = {
        {255, 255, 255, {0, 0, 0, 0, 0, 0}},
        // c = 20: light cyan 60 alone.
        {235, 255, 255, {0, 60, 0, 0, 0, 0}},
        // c = 64: light cyan at its peak 192, no cyan yet.
        {191, 255, 255, {0, 192, 0, 0, 0, 0}},
        // c = 65: l = 73151 / 382 = 191, d = (195 - 191 + 1) / 3 = 1.
        {190, 255, 255, {1, 191, 0, 0, 0, 0}},
        // m = 160: l = 36671 / 382 = 95, d = (480 - 95 + 1) / 3 = 128.
        {255, 95, 255, {0, 0, 128, 95, 0, 0}},
        // Full cyan: l = 191 / 382 = 0, d = 766 / 3 = 255.
        {0, 255, 255, {255, 0, 0, 0, 0, 0}},
        // A neutral: black only.
        {128, 128, 128, {0, 0, 0, 0, 0, 127}},
        // c 155, m 55, y 205, k 55: cyan 100 over the gray component,
        // l = 59711 / 382 = 156, d = 145 / 3 = 48; yellow 150.
        {100, 200, 50, {48, 156, 0, 0, 150, 55}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelPhotoSeparation(c.r, c.g, c.b, light), c.inks) << c.r << " " << c.g << " " << c.b;
    // Without light inks the dark inks print the whole amount.
    EXPECT_EQ(modelPhotoSeparation(100, 200, 50, {1, 2, 3, 0}), (std::vector<std::uint8_t>{100, 0, 150, 55}));
}

// The three resolutions that media 1 (ids 12, 13, 14) reaches, by hand from
// the parameter table: 12 -> 600 x 600 (mw 4), 13 -> 600 x 1200 (mw 4),
// 14 -> 1200 x 1200 (mw 5), all two-bit.
TEST_F(ModelResFileTest, SameMediaTypeDifferentResolutions)
{
    std::map<int, const ModelCombination*> byValue;
    for (const ModelCombination& c : s_report->combinations) {
        if (c.color == "Color" && c.highSpeed == "On" && c.mode == "Q-Std" && c.pageSize == "A4_Roll")
            byValue[c.resolutionX * 10000 + c.resolutionY] = &c;
    }
    ASSERT_TRUE(byValue.count(600 * 10000 + 600));
    ASSERT_TRUE(byValue.count(600 * 10000 + 1200));
    ASSERT_TRUE(byValue.count(1200 * 10000 + 1200));
    ASSERT_TRUE(byValue.count(2400 * 10000 + 1200));
    std::set<int> mw{byValue[600 * 10000 + 600]->mwMode, byValue[600 * 10000 + 1200]->mwMode,
                     byValue[1200 * 10000 + 1200]->mwMode};
    EXPECT_EQ(mw.size(), 3u);
    EXPECT_EQ(byValue[2400 * 10000 + 1200]->dotBits, 1);
}

// Weaves: two passes at least for every mode but the fast 600 x 600 ones,
// overlap for the 600-dpi rows printed 1200 across.
TEST_F(ModelResFileTest, WeavesInterleaveOutsideTheFastestModes)
{
    const ModelCatalog& cat = s_file->catalog;
    ASSERT_FALSE(cat.families.empty());
    for (const ModelWeaveFamily& f : cat.families) {
        const ModelPrintClass& c = cat.classes[static_cast<std::size_t>(f.classIndex)];
        if (c.resolutionX == 600 && c.resolutionY == 600 && (f.mwBits & 4) != 0)
            EXPECT_EQ(f.passes, 1);
        else
            EXPECT_GE(f.passes, 2) << c.resolutionX << "x" << c.resolutionY << " mw " << f.mwBits;
        // Overlap where the mode names it: 600-dpi rows printed 1200
        // across, and the super modes (microweave bit 1).
        if ((c.resolutionX == 1200 && c.resolutionY == 600) || (f.mwBits & 2) != 0) {
            EXPECT_EQ(f.overlap, 2);
        }
    }
    // Every microweave mode id the tables name has a weave mode, for the
    // colour planes and for one, each over the head's six nozzle lines with
    // the ESC/P codes cyan 2, magenta 1, yellow 4, black 0, light cyan 0x12
    // and light magenta 0x11.
    for (const ModelWeaveFamily& f : cat.families) {
        for (int id : {f.colorModeId(), f.monoModeId()}) {
            EXPECT_EQ(cat.weaveModes.at(id).colors, 6);
            EXPECT_EQ(cat.weaveModes.at(id).escColors, (std::vector<std::uint8_t>{2, 1, 4, 0, 0x12, 0x11}));
        }
    }
}

// What a host reads back for its own job: the demo's defaults (plain
// paper Std Speed, id 12: 600 x 600 two-bit; high speed off clears mw bit
// 2, leaving no microweave bit) land on the twelfth weave family, whose
// four-plane mode is 1 + 2 x 11 = 23, on the roll; the 600 x 600 class is
// the fifth (index 4), so its colour mode id is 100 + 2 x 4 = 108. A job
// without a media choice is refused by the option handler with -1200.
// ESC/P3 jobs (mw_type bit 0x800) pick their band encoder, command set and
// sequencer by media type. By hand from the catalog: FineArt (type 281)
// JPEG+ 0 / set 1 / sequencer -1, Matte (363) JPEG 2 / 2 / 1, Film (284)
// RHV2 1 / 2 / 1, Backlit (396) RHV2 1 / 1 / -1; every other media -1 for
// all three. Both choices of a listed type (_Quality and _Max) share it.
TEST_F(ModelResFileTest, EscP3ModesFollowTheMediaType)
{
    const std::map<std::string, std::array<int, 3>> listed{{"FineArt", {0, 1, -1}},
                                                            {"Matte", {2, 2, 1}},
                                                            {"Film", {1, 2, 1}},
                                                            {"Backlit", {1, 1, -1}}};
    EXPECT_EQ(s_report->escp3.size(), 56u);
    std::set<std::string> seen;
    for (const ModelCombination& c : s_report->escp3) {
        ASSERT_EQ(c.code, 0) << c.media;
        const std::string family = c.media.substr(0, c.media.find('_'));
        const auto it = listed.find(family);
        const std::array<int, 3> want = it == listed.end() ? std::array<int, 3>{-1, -1, -1} : it->second;
        EXPECT_EQ((std::array<int, 3>{c.p3Encoder, c.p3CommandSet, c.p3Sequencer}), want) << c.media;
        if (it != listed.end()) {
            seen.insert(family);
            EXPECT_EQ(c.halftone, 3) << c.media;
        }
    }
    EXPECT_EQ(seen.size(), listed.size());
    // ESC/P2 jobs never see the selectors.
    for (const ModelCombination& c : s_report->combinations)
        EXPECT_EQ((std::array<int, 3>{c.p3Encoder, c.p3CommandSet, c.p3Sequencer}), (std::array<int, 3>{-1, -1, -1}))
            << c.media;
}

TEST_F(ModelResFileTest, ResolvesAHostsJob)
{
    const std::string path = TempPath("model_resfile_resolve");
    ASSERT_TRUE(s_file->builder.write(path));
    const ModelCombination c = resolveModelCombination(
        path, {{"MediaType", "Plain_Std_Speed"}, {"Color", "Color"}, {"HighSpeed", "Off"}, {"Mode", "Q-Std"},
               {"PageSize", "A4_Roll"}});
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.mwMode, 23);
    EXPECT_EQ(c.modeId, 108);
    EXPECT_TRUE(c.roll);
    EXPECT_EQ(c.resolutionX, 600);
    EXPECT_EQ(c.resolutionY, 600);
    EXPECT_EQ(c.dotBits, 2);
    EXPECT_EQ(c.planes, 4);
    const ModelCombination sheet = resolveModelCombination(
        path, {{"MediaType", "Plain_Std_Speed"}, {"Color", "Black"}, {"HighSpeed", "Off"}, {"Mode", "Q-Std"},
               {"PageSize", "A4_Sheet"}});
    EXPECT_EQ(sheet.code, 0);
    EXPECT_FALSE(sheet.roll);
    EXPECT_EQ(sheet.planes, 1);
    EXPECT_EQ(sheet.mwMode, 24);  // the one-plane mode of the same family
    const ModelCombination unset = resolveModelCombination(
        path, {{"Color", "Color"}, {"HighSpeed", "Off"}, {"Mode", "Q-Std"}, {"PageSize", "A4_Roll"}});
    EXPECT_EQ(unset.code, -1200);
    std::remove(path.c_str());
}

// The job start names the paper source: the "PP" pair follows the bin the
// page size sets (a custom size is on the roll), and every print mode has
// the remote flags of the model family with the cut settings.
TEST_F(ModelResFileTest, PaperPathFollowsThePaperSource)
{
    const std::string path = TempPath("model_resfile_paper");
    ASSERT_TRUE(s_file->builder.write(path));
    struct Case {
        const char* page;
        int pathA, pathB;
        bool roll;
    };
    const Case cases[] = {
        {"A4_Roll", 1, 0, true},  {"A4_Sheet", 2, 0, false},     {"A4_ASF", 2, 1, false},
        {"B4_ASF", 2, 1, false}, {"custom.4x5in", 1, 0, true}, {"A0_Sheet", 2, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        const ModelCombination c = resolveModelCombination(
            path, {{"MediaType", "Plain_Std_Speed"}, {"Color", "Color"}, {"HighSpeed", "Off"}, {"Mode", "Q-Std"},
                   {"PageSize", k.page}});
        EXPECT_EQ(c.code, 0);
        EXPECT_EQ(c.paperPathA, k.pathA);
        EXPECT_EQ(c.paperPathB, k.pathB);
        EXPECT_EQ(c.roll, k.roll);
        EXPECT_EQ(c.remoteFlags, 0x8020);
    }
    std::remove(path.c_str());
}

// The check is what makes a broken file a build error: each damage below
// must be reported, naming what is wrong.
TEST(ModelResFileCheckTest, DamagedFilesAreReported)
{
    struct Damage {
        const char* name;
        std::function<void(ModelResFile&)> apply;
        const char* reported;
    };
    auto drop = [](ModelResFile& f, std::uint16_t type, std::uint16_t name) {
        ResFileBuilder rebuilt;
        for (const ResEntry& e : f.builder.entries()) {
            if (!(e.type == type && e.name == name))
                rebuilt.add(e);
        }
        f.builder = rebuilt;
    };
    // The light-ink LUT again, with its cells or its slot labels changed.
    auto lightLut = [&](ModelResFile& f, const std::vector<std::uint8_t>& labels, const LutSeparation& separate) {
        drop(f, kResTypeEngine, kModelLutLight + 100);
        ClutTable t = lutRgbClut(17, {1, 4, 2, 5, 3, 0}, separate);
        t.inkCodes = labels;
        LutResource lut;
        lut.add(clutChunk(t)).add(dbgChunk("cdbg", 100, 100)).add(gamaChunk(180));
        f.builder.addEngineResource(kModelLutLight, MakeEngineContainer(lut.build()));
    };
    const Damage damages[] = {
        {"two-bit colour SML missing", [&](ModelResFile& f) { drop(f, kResTypeEngine, kModelSmlColor2 + 100); },
         "SML 12"},
        {"dither offset missing", [&](ModelResFile& f) { drop(f, kResTypeEngine, kModelDthOffMono + 100); },
         "dither offset 32"},
        {"model resource missing", [&](ModelResFile& f) { drop(f, kResTypeMicroweave, 256); }, "model resource"},
        {"colour section missing", [&](ModelResFile& f) { drop(f, kResTypeLinkTable, 20500); },
         "does not resolve"},
        {"a gray that prints cyan",
         [&](ModelResFile& f) {
             drop(f, kResTypeEngine, kModelLutColor + 100);
             // Grid 17: the middle gray (8, 8, 8) gets cyan 10 besides its
             // black.
             LutResource lut = lutPresetRgb(17);
             ClutTable t = lutRgbClut(17, {1, 2, 3, 0});
             t.cells[static_cast<std::size_t>(((8 * 17 + 8) * 17 + 8) * 4)] = 10;
             lut.find("clut")->body = clutChunk(t).body;
             f.builder.addEngineResource(kModelLutColor, MakeEngineContainer(lut.build()));
         },
         "gray 8 of the colour LUT prints ink 1 (10)"},
        {"six-ink SML missing", [&](ModelResFile& f) { drop(f, kResTypeEngine, kModelSmlLight2 + 100); }, "SML 16"},
        {"rate missing", [&](ModelResFile& f) { drop(f, kResTypeEngine, kModelRate + 100); }, "rate 51"},
        {"correct modes missing", [&](ModelResFile& f) { drop(f, kResTypeEngine, kModelCorrectMode + 100); },
         "correct modes (991) cannot be read"},
        {"light and dark cyan swapped",
         [&](ModelResFile& f) {
             lightLut(f, {1, 4, 2, 5, 3, 0}, [](int r, int g, int b, const std::vector<std::uint8_t>& codes) {
                 std::vector<std::uint8_t> v = modelPhotoSeparation(r, g, b, codes);
                 std::swap(v[0], v[1]);
                 return v;
             });
         },
         "light ink 4 does not lead its dark ink"},
        {"LUT slots in output order",
         [&](ModelResFile& f) { lightLut(f, {1, 2, 3, 0, 4, 5}, modelPhotoSeparation); },
         "the colour LUT's ink slots are not the ink set's LUT order"},
        {"six-line mode without the light cyan line",
         [](ModelResFile& f) {
             for (const ModelWeaveFamily& w : f.catalog.families) {
                 if (f.catalog.classes[static_cast<std::size_t>(w.classIndex)].inkSet == kModelInkSetLight)
                     f.catalog.weaveModes.at(w.colorModeId()).escColors[4] = 0x11;
             }
         },
         "2-bit 6 colours"},
        {"light cyan and light magenta on one nozzle line",
         [](ModelResFile& f) { f.catalog.planeEscColors[4] = 0x11; }, "2-bit 6 colours"},
        {"weave mode missing",
         [](ModelResFile& f) { f.catalog.weaveModes.erase(f.catalog.families.front().colorModeId()); },
         "no weave mode"},
        {"feeder's paper path not the file's",
         [](ModelResFile& f) { f.catalog.paperPaths[kModelBinFeeder] = {2, 0}; }, "paper path 2/1 for bin 7"},
        {"weave mode of another depth",
         [](ModelResFile& f) { f.catalog.weaveModes.at(f.catalog.families.front().colorModeId()).bits = 2; },
         "weave mode 1 is 2400x1200 2-bit"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ModelResFile file = modelResourceFile();
        d.apply(file);
        const std::string path = TempPath("model_resfile_damaged");
        ASSERT_TRUE(file.builder.write(path));
        const ModelCheckReport report = checkModelResourceFile(path, file.catalog);
        std::remove(path.c_str());
        EXPECT_FALSE(report.ok());
        const bool named = std::any_of(report.errors.begin(), report.errors.end(), [&](const std::string& e) {
            return e.find(d.reported) != std::string::npos;
        });
        EXPECT_TRUE(named) << (report.errors.empty() ? std::string("no error") : report.errors.front());
    }
}

// The blue-noise order: a permutation of the 4096 levels of a 64 x 64
// matrix, and at a level of 1/16 no two lit cells touch as often as a
// clustered order would make them (the void-and-cluster order spreads them).
TEST(VoidAndClusterTest, PermutationWithSpreadCells)
{
    const std::vector<int> m = qr_tools::VoidAndCluster(64, 64, 7);
    ASSERT_EQ(m.size(), 4096u);
    std::set<int> levels(m.begin(), m.end());
    EXPECT_EQ(levels.size(), 4096u);
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 4095);
    // Lit cells below level 256 (256 of 4096): count 4-neighbour pairs on
    // the torus. Spread evenly they sit about 4 cells apart, so touching
    // pairs are rare; a random order gives about 256 x 2 x 1/16 = 32.
    int touching = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (m[static_cast<std::size_t>(y * 64 + x)] >= 256)
                continue;
            if (m[static_cast<std::size_t>(y * 64 + (x + 1) % 64)] < 256)
                ++touching;
            if (m[static_cast<std::size_t>(((y + 1) % 64) * 64 + x)] < 256)
                ++touching;
        }
    }
    EXPECT_LE(touching, 4);
}

}  // namespace
