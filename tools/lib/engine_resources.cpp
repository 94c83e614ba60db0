/*
 * Builds the engine's print-mode index text and writes it, with the resources its rows name, into
 * a resource file builder. defaultEngineIndex makes one row for each media id 100 to 104, each of
 * the ten resolution pairs, each dot mode (1 or 2 bits) and each of the two document types: 5 × 10
 * × 2 × 2 = 200 rows. Every row names the same LUT, dither switch and dither offset ids and one of
 * two SML pairs. addEngineResources stores the index as engine resource 0 and then the resources
 * under the EngineResourceIds numbers, so each id a row names is written.
 */
#include "tools/lib/engine_resources.h"

#include <cstdio>
#include <vector>

#include "tools/lib/dither_matrix.h"
#include "tools/lib/lut_resource.h"
#include "tools/lib/print_mode_index.h"
#include "tools/lib/sml_resources.h"

namespace qrtools {

namespace {

using Ids = EngineResourceIds;

// The minimal print mode's mode ids run from 100 to 104 and are the
// positions in the index's media list.
constexpr int kFirstMedia = 100;
constexpr int kLastMedia = 104;

const std::vector<std::pair<int, int>> kResolutions = {
    {300, 300}, {360, 360}, {600, 600}, {720, 720}, {1200, 1200}, {1440, 1440},
    {600, 300}, {720, 360}, {1200, 600}, {1440, 720}};

std::string mediaName(int i)
{
    char name[16];
    // For example, 7 gives "Media007" and 104 gives "Media104".
    std::snprintf(name, sizeof name, "Media%03d", i);
    return name;
}

}  // namespace

std::string defaultEngineIndex()
{
    PrintModeIndexBuilder b;
    std::vector<std::string> media;
    // Names are listed from 0 rather than from kFirstMedia, so that the name for i sits at
    // position i.
    for (int i = 0; i <= kLastMedia; ++i)
        media.push_back(mediaName(i));
    b.Media(media, 10);
    for (int m = kFirstMedia; m <= kLastMedia; ++m) {
        for (const auto& [h, v] : kResolutions) {
            for (int bits : {1, 2}) {
                // Colour rows ("Text", the colour list's first document
                // type) and monochrome rows ("MonoText").
                for (const char* doc : {"Text", "MonoText"}) {
                    PrintModeRow r;
                    r.lutId = std::to_string(Ids::kLut);
                    // Dot mode 2 selects the three-dot-size SML tables, and dot mode 1 selects the
                    // one-size tables.
                    r.colorSmlId = std::to_string(bits == 2 ? Ids::kColorSml2 : Ids::kColorSml1);
                    r.monoSmlId = std::to_string(bits == 2 ? Ids::kMonoSml2 : Ids::kMonoSml1);
                    r.sml2Id = "-1";
                    r.dthSwcId = std::to_string(Ids::kDitherSwitch);
                    r.dthOffId = std::to_string(Ids::kDitherOffset);
                    r.halftone = "Dither";
                    r.media = mediaName(m);
                    r.resolutionH = std::to_string(h);
                    r.resolutionV = std::to_string(v);
                    r.docType = doc;
                    r.dotMode = std::to_string(bits);
                    r.colorDbG0 = r.colorDbG255 = r.monoDbG0 = r.monoDbG255 = "100";
                    b.Row(r);
                }
            }
        }
    }
    return b.Build();
}

void addEngineResources(ResFileBuilder& builder)
{
    const std::string index = defaultEngineIndex();
    // The index goes in as engine resource 0.
    builder.addEngineResource(0, Bytes(index.begin(), index.end()));
    // One LUT resource with the CMYK colour table and the monochrome table.
    LutResource lut = lutPresetRgb(17);
    LutResource mono = lutPresetMono(17);
    // The monochrome preset's "mlut" and "mdbg" entries are copied into the RGB LUT, so resource
    // kLut serves both ink sets. The find results are dereferenced unchecked, so the mono preset
    // must hold both entries.
    lut.add(*mono.find("mlut")).add(*mono.find("mdbg"));
    builder.addEngineResource(Ids::kLut, lut.build());
    builder.addEngineResource(Ids::kColorSml2, BuildSmlResource(SmlPreset({1, 2, 3, 0}, 3)));
    builder.addEngineResource(Ids::kMonoSml2, BuildSmlResource(SmlPreset({0}, 3)));
    builder.addEngineResource(Ids::kColorSml1, BuildSmlResource(SmlPreset({1, 2, 3, 0}, 1)));
    builder.addEngineResource(Ids::kMonoSml1, BuildSmlResource(SmlPreset({0}, 1)));
    const int m = Ids::kDitherMatrix;
    // One area lists matrix 8 at all eight colour positions, matching the eight offset rules
    // written below.
    builder.addEngineResource(Ids::kDitherSwitch,
                              qr_tools::DitherSwitchResource({{m, m, m, m, m, m, m, m}}));
    // This is the 16 × 16 Bayer matrix at the default 16 bits with no tile shift.
    builder.addEngineResource(m, qr_tools::ThresholdMatrixResource(16, 16, qr_tools::Bayer16()));
    builder.addEngineResource(Ids::kDitherOffset,
                              qr_tools::DitherOffsetResource(qr_tools::OffsetRules8()));
}

}  // namespace qrtools
