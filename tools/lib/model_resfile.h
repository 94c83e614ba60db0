// The model's resource file: every print mode the option handler can ask
// for, in the three layers the library reads at job start, and the check
// that the layers agree.
//
//   link tables (type 3000)   sections 20050, 20000, 20500 / 20520 / 20560
//                             and 21000; the mode id (key 10000), dot bits
//                             (11015), halftone type (11033) and microweave
//                             mode (11025) come from multi-key rows keyed on
//                             the printer resolution, bits per colour, the
//                             microweave bits and the printer format; the
//                             paper source (10101) and the paper path
//                             (12240, 12241) from leaves keyed on the bin;
//   engine (type 2000)        the print-mode index (number 0) with one row
//                             per mode id, the LUTs, SML tables, dither
//                             switch, matrix and offset resources, the
//                             dot-rate resource and the correct modes
//                             (991), each stored under its number + 100,
//                             compressed except the index text;
//   microweave (type 4000)    the model resource (name 256, compressed) with
//                             one print mode per microweave mode id and
//                             plane count, and the weave units they share.
//
// The print classes are derived from the option handler's resource-parameter
// table, so that a media row added there without a class here is a build
// error of the check, not a job that fails on the printer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/lib/resfile_builder.h"
#include "tools/lib/zoth_model_writer.h"

namespace qrtools {

// Engine resource numbers of the model file (stored under number + 100).
inline constexpr int kModelLutColor = 1;   // RGB -> C, M, Y, K
inline constexpr int kModelLutMono = 2;    // gray -> K
inline constexpr int kModelLutLight = 3;   // RGB -> C, LC, M, LM, Y, K
inline constexpr int kModelSmlColor1 = 11; // one dot size, C M Y K
inline constexpr int kModelSmlColor2 = 12; // small, medium, large, C M Y K
inline constexpr int kModelSmlMono1 = 13;
inline constexpr int kModelSmlMono2 = 14;
inline constexpr int kModelSmlLight1 = 15; // one dot size, C M Y K LC LM
inline constexpr int kModelSmlLight2 = 16; // small, medium, large, C M Y K LC LM
inline constexpr int kModelDthSwcColor = 21;
inline constexpr int kModelDthSwcMono = 22;
inline constexpr int kModelDthSwcLight = 23;
inline constexpr int kModelDthOffColor = 31;
inline constexpr int kModelDthOffMono = 32;
inline constexpr int kModelDthOffLight = 33;
inline constexpr int kModelFirstMatrix = 41;  // 41 .. 46, one per colour position
inline constexpr int kModelMatrixCount = 6;
inline constexpr int kModelMatrixSide = 64;
// Dot-rate resource: per colour code and dot kind, the line that turns the
// printer's measured correction id into an ink-weight factor. Every index
// row names it (column INK-ID).
inline constexpr int kModelRate = 51;
// The correct-mode resource, read by its fixed number whenever the file has
// it: for each ink set and dot depth, which of the printer's correction ids
// belongs to which colour and dot kind. The printer keeps one id per colour
// code and dot kind, id position 3 x code + kind (codes 0 to 5, three kinds).
inline constexpr int kModelCorrectMode = 991;
inline constexpr int kModelCorrectionIds = 18;

// Remote flags of every print mode (keys 11002, 11003): the printer is of
// the family that takes no "PM" and has the banner and cut settings at job
// start (8000h with 0020h: "EX" 05h, "EX" 14h, the "AC" cut mode and "AC"
// 40h, the paper path "PP" whenever the print mode names one), and cuts at
// once when a page is aborted.
inline constexpr int kModelRemoteFlags = 0x8020;

// The paper sources (job bin) the option handler sets: the roll (also for
// custom sizes), cut sheet and the automatic sheet feeder.
inline constexpr int kModelBinRoll = 530;
inline constexpr int kModelBinSheet = 256;
inline constexpr int kModelBinFeeder = 7;

// Ink sets of the file (the colour engine's ink-set numbers): 0 black alone,
// 1 C M Y K, 3 C M Y K with light cyan and light magenta.
inline constexpr int kModelInkSetMono = 0;
inline constexpr int kModelInkSetColor = 1;
inline constexpr int kModelInkSetLight = 3;

// One print class: a printer resolution and dot depth. Its colour and
// monochrome modes get the mode ids 100 + 2 x index and 101 + 2 x index.
struct ModelPrintClass {
    int resolutionX = 0;
    int resolutionY = 0;
    int bits = 0;
    int halftoneType = 0;  // 3 ordered dither, 5 error diffusion, 6 hybrid
    // Ink set of the colour mode (and of composite black): the photo
    // classes, two-bit dots at 1200 dpi across, print with light inks.
    int inkSet = kModelInkSetColor;
    int colorModeId() const;
    int monoModeId() const;
    int index = 0;
};

// One weave family: a print class with the microweave bits of the job
// (bit 0 microweave, bit 1 super, bit 2 high speed) as the option handler
// leaves them. Its microweave mode ids are 1 + 2 x index (the planes of the
// class's colour ink set) and 2 + 2 x index (one plane); both drive all six
// nozzle lines of the head (C M Y K LC LM).
struct ModelWeaveFamily {
    int classIndex = 0;
    int mwBits = 0;
    int index = 0;
    int passes = 1;   // passes that print each raster row band
    int overlap = 1;  // passes that print each raster
    int pitch = 1;    // nozzle pitch in rasters
    int colorModeId() const { return 1 + 2 * index; }
    int monoModeId() const { return 2 + 2 * index; }
};

// An ESC/P3 print mode. A job of the core's own interface whose mw_type has
// bit 0x800 (the printer screens for itself) on a media of this type prints
// with this band encoder (key 29000: -1 or 0 JPEG with 12-bit precision, 1
// RHV2, 2 JPEG), command set (key 29001: -1, 0 or 1 the first set, 2 the
// second) and job sequencer (key 28502: -1 plain, 1 with the JX job
// information). Any other media takes -1 for all three.
struct ModelEscP3Mode {
    std::string media;  // one media choice of that type (option handler name)
    int mediaType = 0;
    int encoder = -1;
    int commandSet = -1;
    int sequencer = -1;
};

// What the file holds, as the checker compares it with the job.
struct ModelCatalog {
    std::vector<ModelPrintClass> classes;
    std::vector<ModelWeaveFamily> families;
    struct Sml {
        int planes = 0;
        int dotKinds = 0;
    };
    std::map<int, Sml> sml;                    // by resource number
    std::map<int, std::pair<int, int>> lutDbg; // LUT number -> double gamma at 0 and 255
    std::map<int, int> lutPlanes;              // LUT number -> ink count
    std::map<int, int> switchPlanes;           // dither switch number -> colour count
    // What each ink set prints: the engine's output codes, in output order,
    // and the ESC/P colour code the printer's nozzle line of each has.
    struct InkSet {
        std::vector<std::uint8_t> codes;
        std::vector<std::uint8_t> escColors;
        int lut = 0;
        int sml[2] = {0, 0};  // one-bit, two-bit dots
        int dthSwc = 0;
        int dthOff = 0;
    };
    std::map<int, InkSet> inkSets;                        // by ink-set number
    std::map<std::uint8_t, std::uint8_t> planeEscColors;  // the model's plane colour table
    int rate = -1;                                        // rate resource every index row names
    std::set<std::pair<int, int>> correctModes;           // (ink set, dot bits) the 991 resource covers
    struct WeaveMode {
        int dotCount = 0;
        int resolution = 0;
        int bits = 0;
        int colors = 0;
        int passes = 0;
        int overlap = 0;
        std::uint16_t sourceMask = 0;
        std::vector<std::uint8_t> escColors;
    };
    std::map<int, WeaveMode> weaveModes;  // microweave mode id -> mode
    std::vector<ModelEscP3Mode> escp3;
    // The "PP" pair by bin: the paper path (1 roll, 2 cut sheet) and the
    // feed on it (0 from the roll or by hand, 1 the sheet feeder).
    std::map<int, std::pair<int, int>> paperPaths;
};

struct ModelResFile {
    ResFileBuilder builder;
    ModelCatalog catalog;
};

// The whole file.
ModelResFile modelResourceFile();
// The separation of the light-ink set's LUT: the ink amounts of an RGB
// colour for the ink codes given (LUT order), black from the gray component
// and light cyan and light magenta before their dark inks in the highlights.
std::vector<std::uint8_t> modelPhotoSeparation(int r, int g, int b, const std::vector<std::uint8_t>& codes);
// The model resource of the file before it is written (and compressed).
ZothModelDesc modelWeaveDescription();

// One option combination and what became of it.
struct ModelCombination {
    std::string media, color, highSpeed, mode, pageSize;
    // 0: the job starts; otherwise the code the library answers at job start
    // (QRN_ERR_INV_ARGUMENT when the option handler refuses it).
    int code = 0;
    int modeId = -1;     // key 10000
    int mwMode = -1;     // key 11025
    int inkSet = -1;
    int halftone = -1;
    int resolutionX = 0, resolutionY = 0, dotBits = 0, planes = 0;
    // The resolution of the page image the host sends, in dpi (0: the
    // options do not convert).
    int inputResolutionX = 0, inputResolutionY = 0;
    bool roll = false;  // printed from the roll (the microweave engine's paper source 3)
    int paperPathA = -1, paperPathB = -1;  // the "PP" pair (keys 12240, 12241)
    int remoteFlags = -1;                  // keys 11002 and 11003
    // ESC/P3 selectors of the print mode (keys 29000, 29001, 28502).
    int p3Encoder = -1, p3CommandSet = -1, p3Sequencer = -1;
};

struct ModelCheckReport {
    std::vector<ModelCombination> combinations;
    // Every media type as an ESC/P3 job (colour, A4 from the roll).
    std::vector<ModelCombination> escp3;
    std::vector<std::string> errors;  // layers that disagree: each one a build error
    bool ok() const { return errors.empty(); }
};

// Runs every combination of MediaType x Color x HighSpeed x Mode with A4 and
// A2 on roll and sheet (and A4 from the feeder), and every page size for one
// media of each print class, through the option handler and the print mode
// on the file at `path`, and checks each against the index and the weave
// modes; then each media as an ESC/P3 job, whose selectors must be those of
// the catalog and whose listed modes must screen by ordered dither (the
// printer-side table is built from a dither matrix). Loads the file into the
// library's resource reader (and unloads it again); leaves the option
// handler's choices unset.
ModelCheckReport checkModelResourceFile(const std::string& path, const ModelCatalog& catalog);

// The print mode the option handler and the print mode give a job with
// these choices (in order, over nothing set) on the file at `path`: what a
// host needs to read its own stream back (the microweave mode, the printer
// resolution, roll or sheet). Loads and unloads the file and leaves the
// options unset; `code` tells a job that would be refused.
ModelCombination resolveModelCombination(const std::string& path,
                                         const std::vector<std::pair<std::string, std::string>>& settings);

}  // namespace qrtools
