// Whole jobs through the driver interface, the real print-job core, its
// halftone front end and its output module, with stand-ins of the two
// engines below them.
#include "core/muroapi2.h"
#include "core/resmgr.h"
#include "src/qrcgapi.h"
#include "tests/src/fake_core.h"
#include "tests/src/static_api.h"
#include "tests/src/fake_engines.h"
#include "tests/src/real_engine.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <filesystem>
#include <vector>

namespace {

using fakeengines::Bytes;

using qrtest::cat;
using qrtest::readFile;
using qrtest::staticApi;
using qrtest::text;

class WholeJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string base = std::string(QR_TEST_BINARY_DIR) + "/whole_job_" + std::to_string(getpid());
        // The generated default resource file, as the demo uses it.
        resource = base + ".res";
        ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
        out = base + ".prn";
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override
    {
        std::remove(out.c_str());
        std::remove(resource.c_str());
        if (log != nullptr)
            std::fclose(log);
    }
    // The demo's job on this fixture's files.
    qrtools::DemoJob demoJob() const
    {
        qrtools::DemoJob job;
        job.resourceFile = resource;
        job.outputFile = out;
        job.fixedClock = true;
        return job;
    }
    std::string resource;
    std::string out;
    std::FILE* log = nullptr;
};

// The demo's preview reads the stream the job wrote back and never passes
// off a stream it cannot read as a print: the stand-in microweave engine's
// passes are no printer commands, and neither is plain text.
TEST_F(WholeJobTest, DemoPreviewRefusesWhatItCannotDecode)
{
    fakeengines::Binding engines;
    const qrtools::PnmImage image = qrtools::makePhotoSample(60, 40);
    const qrtools::DemoJob job = demoJob();
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);
    const std::string png = out + ".png";
    EXPECT_EQ(qrtools::writeDemoPreview(job, png, log), 1);
    {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a printer stream", f);
        std::fclose(f);
    }
    EXPECT_EQ(qrtools::writeDemoPreview(job, png, log), 1);
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(WholeJobTest, DemoJobPrintsThroughTheCore)
{
    fakeengines::Binding engines;
    const qrtools::PnmImage image = qrtools::makeSampleImage(50, 30);
    const qrtools::DemoJob job = demoJob();
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);

    const auto& hvn = fakeengines::hvn();
    const auto& zoth = fakeengines::zoth();
    // One job of one page: one engine instance, deleted again; one
    // microweave job and page.
    EXPECT_EQ(fakeengines::count(hvn.calls, "CreateInstance"), 1);
    EXPECT_EQ(fakeengines::count(hvn.calls, "DeleteInstance"), 1);
    EXPECT_EQ(hvn.instances, 0);
    EXPECT_EQ(fakeengines::count(hvn.calls, "StartPage"), 1);
    EXPECT_EQ(fakeengines::count(hvn.calls, "EndPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "StartJob"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "StartPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "EndPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "EndJob"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "AbortJob"), 0);

    // Plain paper at 300 dpi in, 600 x 600 out, four planes of 2-bit dots;
    // A4 with 35-pixel margins: 2410 x 3438 source pixels.
    EXPECT_EQ(hvn.image.inputKind, 3);
    EXPECT_EQ(hvn.image.width, 2410);
    EXPECT_EQ(hvn.halftone.resolutionH, 600);
    EXPECT_EQ(hvn.halftone.resolutionV, 600);
    EXPECT_EQ(zoth.printData.planes, 4);
    EXPECT_EQ(zoth.printData.page_length, 2 * 3438);
    // Line bytes: the left margin of 35 pixels is 70 printer pixels, 6 of
    // them in the first byte; (6 + 4820) x 2 bits = 9652 bits = 1207 bytes.
    EXPECT_EQ(zoth.printData.bytes_per_line, 1207);
    EXPECT_TRUE(std::equal(zoth.colors, zoth.colors + 4, fakeengines::kColorOrder));

    // Every source line is doubled: 6876 rasters, one draw each, in order.
    ASSERT_EQ(zoth.draws.size(), 6876u);
    for (std::size_t i = 0; i < zoth.draws.size(); ++i) {
        const auto& d = zoth.draws[i];
        ASSERT_EQ(d.firstRaster, static_cast<int>(i));
        ASSERT_EQ(d.count, 1);
        const auto it = hvn.produced.find(d.firstRaster);
        ASSERT_NE(it, hvn.produced.end()) << i;
        ASSERT_EQ(d.planes, it->second) << "raster " << i;
    }
    // The halftone stand-in saw the sample's lines: line y is rasters 2y and
    // 2y + 1; its first 8 pixels are the sample's (the sample is 50 wide).
    for (int y = 0; y < 40; ++y) {
        for (int copy = 0; copy < 2; ++copy) {
            const auto& line = hvn.produced.at(2 * y + copy);
            for (int x = 0; x < fakeengines::kDotBytes; ++x) {
                const std::uint8_t* p =
                    y < 30 ? &image.pixels[(static_cast<std::size_t>(y) * 50 + x) * 3] : nullptr;
                const std::uint8_t r = p ? p[0] : 255, g = p ? p[1] : 255, b = p ? p[2] : 255;
                ASSERT_EQ(line[0][x], 255 - r) << y << " " << x;
                ASSERT_EQ(line[1][x], 255 - g) << y << " " << x;
                ASSERT_EQ(line[2][x], 255 - b) << y << " " << x;
                ASSERT_EQ(line[3][x], 255 - std::max({r, g, b})) << y << " " << x;
            }
        }
    }

    // The stream file: the job-start framing (85 bytes and the name
    // "demo"), the start of document (92 bytes, as in the exact streams
    // below), then the microweave stand-in's bytes, contiguous (start of
    // page, 6876 draws of 13 bytes, end of page), the form feed, the end of
    // document (23 bytes) and the job-end framing (28 bytes).
    const Bytes file = readFile(out);
    ASSERT_EQ(zoth.sent.size(), 6u + 6876u * 13u + 4u);
    ASSERT_EQ(file.size(), 89u + 92u + zoth.sent.size() + 1u + 23u + 28u);
    EXPECT_TRUE(std::equal(zoth.sent.begin(), zoth.sent.end(), file.begin() + 89 + 92));
    EXPECT_FALSE(zoth.sendFailed);
}

// The library's own colour engine below the core, the microweave stand-in
// below it: every line the microweave engine receives is the halftoned plane
// the engine produced, in the colour order the engine reported.
TEST_F(WholeJobTest, EveryDrawnLineIsTheEnginesHalftonedPlane)
{
    realengine::Binding engines;
    const qrtools::PnmImage image = qrtools::makeSampleImage(50, 30);
    qrtools::DemoJob job;
    job.resourceFile = resource;
    job.outputFile = out;
    job.fixedClock = true;
    const auto result = qrtools::runDemoJob(qrtest::staticApi(), job, image, log);
    const auto& r = realengine::rec();
    ASSERT_EQ(result, qrtools::DemoResult::Printed) << r.createResult << " " << HVN_GetErrorInfo(nullptr);
    const auto& zoth = fakeengines::zoth();
    // One instance, created at the first try: the index has a row for the
    // job's print mode (CMYK, plain paper, 600 x 600, 2-bit dots).
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.halftone.inkSet, 1);
    EXPECT_EQ(r.halftone.resolutionH, 600);
    EXPECT_EQ(r.halftoneFailures, 0);
    // The microweave job gets the engine's colour order and plane count.
    ASSERT_EQ(r.order, (std::vector<signed char>{1, 2, 3, 0}));
    EXPECT_EQ(zoth.printData.planes, 4);
    EXPECT_TRUE(std::equal(zoth.colors, zoth.colors + 4, r.order.begin()));
    // Every raster drawn is the engine's halftoned line of that number.
    ASSERT_EQ(zoth.draws.size(), 6876u);
    int inked = 0;
    for (std::size_t i = 0; i < zoth.draws.size(); ++i) {
        const auto& d = zoth.draws[i];
        ASSERT_EQ(d.firstRaster, static_cast<int>(i));
        ASSERT_EQ(d.count, 1);
        const auto it = r.produced.find(d.firstRaster);
        ASSERT_NE(it, r.produced.end()) << i;
        ASSERT_EQ(d.planes, it->second) << "raster " << i;
        for (const auto& plane : d.planes)
            for (std::uint8_t v : plane)
                inked += v != 0;
    }
    // The sample image (50 x 30 at the top left) leaves dots; the white
    // rest of the page none.
    EXPECT_GT(inked, 0);
    for (int raster = 2 * 30; raster < 6876; ++raster)
        for (const auto& plane : r.produced.at(raster))
            for (std::uint8_t v : plane)
                ASSERT_EQ(v, 0) << raster;
}

// One command of the expected stream: what it is and its bytes.
struct Command {
    std::string what;
    Bytes bytes;
};
using Commands = std::vector<Command>;

Commands join(std::initializer_list<Commands> parts)
{
    Commands all;
    for (const Commands& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The jobs below use the options the demo starts from (plain paper
// "Plain_Std_Speed": 300 dpi in, 600 x 600 out, two bits per dot; colour,
// or black for the gray job; A4 on roll paper, whose print area is 2410 x
// 3438 pixels with 35-pixel margins; no automatic cut) and the print mode of
// the default resource file: the ESC/P2 sequencer of the base form (key
// 28500 -1), plain spooling (option "PK" clear, so the sequencers' marker
// codes add nothing to the stream), remote flags 8020h (the model family
// without "PM", with the banner and cut settings), second remote flags and
// mode word 0, the paper path by the paper source. The host's clock stands at
// 2026-12-14 18:31:26; the job is named "wj". The host's lines are two pixels
// (RGB, or gray) wide; the line driver pads them with white to 2410 pixels.

const Command kEnterRemote{"ESC ( R: enter remote mode, length 8: 00 and \"REMOTE1\"",
                           cat({{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, text("REMOTE1")})};
const Command kExitRemote{"exit remote mode: ESC 00 00 00", {0x1B, 0x00, 0x00, 0x00}};
const Command kReset{"ESC @: reset", {0x1B, 0x40}};

// The driver's job-start framing, straight to the host.
Commands jobStartFraming()
{
    return {
        {"exit IEEE 1284.4 packet mode: 00 00 00 1B 01, \"@EJL 1284.4\" LF, \"@EJL\" and five blanks, LF",
         cat({{0x00, 0x00, 0x00, 0x1B, 0x01}, text("@EJL 1284.4\n@EJL     \n")})},
        kReset,
        kReset,
        kEnterRemote,
        {"TI: time stamp, length 8: 00, the year 2026 high byte first (07 EA), 12, 14, 18, 31, 26",
         {0x54, 0x49, 0x08, 0x00, 0x00, 0x07, 0xEA, 0x0C, 0x0E, 0x12, 0x1F, 0x1A}},
        {"JS: job start, length 4: four 00", {0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"JH: job name, length 2 + 6: six 00, then the name without its zero",
         cat({{0x4A, 0x48, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, text("wj")})},
        {"HD: host driver, length 3: 00 03 04", {0x48, 0x44, 0x03, 0x00, 0x00, 0x03, 0x04}},
        kExitRemote,
    };
}

// What the job-start remote block says of the paper source and AutoCut:
// the paper path pair of the "PP" command (the model's path 1 roll, 2 cut
// sheet, and feed 0 from the roll or by hand, 1 the sheet feeder) and the
// value of the "AC" cut mode (1 with option "AC", set by AutoCut On).
struct JobStartPaper {
    std::uint8_t path;
    std::uint8_t feed;
    std::uint8_t autoCut;
};
// The demo's A4_Roll with AutoCut Off.
constexpr JobStartPaper kRollNoCut{1, 0, 0};

// Start of document, at the first page (the sequencer is built then). No
// wake-up preamble (remote flag 8000h set, but mode word 02h clear and
// option "NJ" set) and no 1284.4 exit (second remote flag 0004h clear).
Commands documentStart(JobStartPaper paper = kRollNoCut)
{
    return {
        kReset,
        kReset,
        // The job-start remote block: no TI (remote flag 0004h clear), no
        // job information (mode word 04h and 08000000h clear; option "NJ" is
        // set anyway), no MI, no user media, no PM (remote flag 8000h: the
        // model's family), no DP, IR, SN, US.
        kEnterRemote,
        {"EX 05h: banner, length 6: 00 00 00 00 00, sub-command 05, then 0 (remote flag 0020h; option \"BR\" "
         "and option \"BL\" are clear)",
         {0x45, 0x58, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}},
        // No FP (remote flag 4000h and second remote flag 1000h clear), no
        // EX 1Ah (no custom mode), no DR, no IK (key 12102 unset). The cut
        // settings of the 8000h family with remote flag 0020h:
        {"EX 14h: cut line, length 6: 00 00 00 00 00, sub-command 14, then 0 (option \"CL\" clear)",
         {0x45, 0x58, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00}},
        {"AC: cut mode, length 2: 00, then 1 with option \"AC\", else 0 (option \"CL\" clear)",
         {0x41, 0x43, 0x02, 0x00, 0x00, paper.autoCut}},
        {"AC: length 2: 00 40h (option \"SP\" clear)", {0x41, 0x43, 0x02, 0x00, 0x00, 0x40}},
        // No PH (no paper-thickness form), no PC (mode word 20h clear); the
        // 8000h family sends the paper path whenever key 12240 is set.
        {"PP: paper path, length 3: 00, path, feed", {0x50, 0x50, 0x03, 0x00, 0x00, paper.path, paper.feed}},
        // No CO (only off the 8000h family), no host bytes.
        kExitRemote,
        // No ESC ( A: the data-processing bytes are unset (first word FFFFh).
        {"ESC ( G: graphics mode, length 1: 01", {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}},
        {"ESC ( U: units, length 5: printer 600 x 600 is a multiple of 150, so the base is 600 (58 02) and the "
         "page, vertical and horizontal units 600 / 600 = 1",
         {0x1B, 0x28, 0x55, 0x05, 0x00, 0x01, 0x01, 0x01, 0x58, 0x02}},
        {"ESC U: direction, 1 as the high-speed mode bit is clear", {0x1B, 0x55, 0x01}},
        // No ESC ( C (page-length key unset).
        {"ESC ( c: page format, length 8: top = 600 x 35 / 300 - 7 (the engine's top margin) = 63; bottom = 9 "
         "(its bottom margin) + (3438 + 0 + 35) x 20 / 10 = 6955 (1B2Bh), the unit factor being 600 x 10 / 300 = 20",
         {0x1B, 0x28, 0x63, 0x08, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x2B, 0x1B, 0x00, 0x00}},
        // No ESC ( S, no ESC ( K (mono mode unset, colour printer format),
        // no ESC ( E. The start of every page adds nothing: no ESC ( S, and
        // no ESC ( j as option "NP" is clear.
    };
}

// The start of document of a gray job (option Color "Black" on a media
// without composite black: printer format 0, the print mode's monochrome
// case with one plane): the same, then the colour selection, as the mono
// mode is unset.
Commands documentStartGray()
{
    return join({documentStart(), {{"ESC r: select colour 0 (black, the colour of plane 3)", {0x1B, 0x72, 0x00}}}});
}

// The microweave stand-in's start of page: 'Z' 'S' and the halftone
// stand-in's colour codes.
const Command kEngineStartPage{"engine start of page: 'Z' 'S' and the colour codes 2, 1, 4, 0",
                               {'Z', 'S', 0x02, 0x01, 0x04, 0x00}};

// A draw of one raster: 'Z' 'D', LE16(raster), count 1, the first two bytes
// of each plane: for pixels (R, G, B) the halftone stand-in writes 255 - R,
// 255 - G, 255 - B and 255 - max(R, G, B); for gray pixels v, 255 - v.
Command draw(int raster, const char* line, Bytes planes)
{
    return {std::string("engine draw of raster ") + std::to_string(raster) + " (" + line + ")",
            cat({{'Z', 'D', static_cast<std::uint8_t>(raster), 0x00, 0x01}, planes})};
}
// Pixels (0, 64, 128) and (255, 0, 255).
const Bytes kLineA{0xFF, 0x00, 0xBF, 0xFF, 0x7F, 0x00, 0x7F, 0x00};
// Pixels (32, 32, 32) and (200, 100, 50).
const Bytes kLineB{0xDF, 0x37, 0xDF, 0x9B, 0xDF, 0xCD, 0xDF, 0x37};
// Gray pixels 0 and 200.
const Bytes kGrayLineA{0xFF, 0x37};
// Gray pixels 32 and 100.
const Bytes kGrayLineB{0xDF, 0x9B};

Command engineEndPage(int draws)
{
    return {"engine end of page: 'Z' 'E', " + std::to_string(draws) + " draws",
            {'Z', 'E', static_cast<std::uint8_t>(draws), 0x00}};
}

const Command kFormFeed{"FF: form feed", {0x0C}};

// The front end's move over a skipped blank top of two rasters, in the base
// sequencer's form (the only one with the trailing 01).
const Command kSkipTwoRasters{"ESC ( v: relative vertical move, length 5: the two skipped rasters as LE32, then 01",
                              {0x1B, 0x28, 0x76, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}};

// The body of a page of three lines: white, (0, 64, 128) (255, 0, 255),
// (32, 32, 32) (200, 100, 50). Each line is two rasters at 600 dpi; the
// white first line has no ink, so the top of the page is skipped (the
// engine's minimum page length of 100 rasters leaves room) and the front end
// moves the paper instead.
Commands pageBodyWithBlankTop()
{
    return {
        kEngineStartPage,
        kSkipTwoRasters,
        draw(0, "line 1", kLineA),
        draw(1, "line 1 again", kLineA),
        draw(2, "line 2", kLineB),
        draw(3, "line 2 again", kLineB),
        engineEndPage(4),
    };
}

// The same page in gray: white, (0, 200), (32, 100); the monochrome
// stand-in reports black only, the other colour codes stay 0.
Commands pageBodyWithBlankTopGray()
{
    return {
        {"engine start of page: 'Z' 'S' and the colour codes 0, 0, 0, 0", {'Z', 'S', 0x00, 0x00, 0x00, 0x00}},
        kSkipTwoRasters,
        draw(0, "line 1", kGrayLineA),
        draw(1, "line 1 again", kGrayLineA),
        draw(2, "line 2", kGrayLineB),
        draw(3, "line 2 again", kGrayLineB),
        engineEndPage(4),
    };
}

// The whole page: its end is a form feed (not roll paper; rasters were
// printed, so no LF before it).
Commands pageWithBlankTop()
{
    return join({pageBodyWithBlankTop(), {kFormFeed}});
}

// A page of the one line (32, 32, 32) (200, 100, 50): ink from the top, no
// vertical move.
Commands pageOfOneLine()
{
    return {
        kEngineStartPage,
        draw(0, "line 0", kLineB),
        draw(1, "line 0 again", kLineB),
        engineEndPage(2),
        kFormFeed,
    };
}

// The same page aborted: its one line is held for a band that never goes
// out, the microweave job is aborted (the stand-in sends nothing then).
Commands abortedPageOfOneLine()
{
    return {
        kEngineStartPage,
        // End of an aborted page on the 8000h family with remote flag 0020h
        // (mode word 04000000h clear): the cut at once, then the form feed.
        kReset,
        kEnterRemote,
        {"AC: length 2: 00 41h, cut at once", {0x41, 0x43, 0x02, 0x00, 0x00, 0x41}},
        kExitRemote,
        kFormFeed,
    };
}

// End of document.
Commands documentEnd()
{
    return {
        kReset,
        kEnterRemote,
        // No IR, no JX (mode word 08000000h clear), no duplex.
        {"LD: load defaults, length 0 (option \"NL\" clear)", {0x4C, 0x44, 0x00, 0x00}},
        // No JE: option "NJ" is set.
        kExitRemote,
    };
}

// The driver's job-end framing, straight to the host.
Commands jobEndFraming()
{
    return {
        kReset,
        kEnterRemote,
        {"LD: load defaults, length 0", {0x4C, 0x44, 0x00, 0x00}},
        {"JE: job end, length 1: 00", {0x4A, 0x45, 0x01, 0x00, 0x00}},
        kExitRemote,
    };
}

void expectStream(const Bytes& got, const Commands& expected)
{
    std::size_t at = 0;
    for (const Command& c : expected) {
        ASSERT_LE(at + c.bytes.size(), got.size()) << "the stream ends before: " << c.what;
        ASSERT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(at),
                        got.begin() + static_cast<std::ptrdiff_t>(at + c.bytes.size())),
                  c.bytes)
            << "at byte " << at << ": " << c.what;
        at += c.bytes.size();
    }
    EXPECT_EQ(at, got.size()) << "bytes after the last expected command";
}

const Bytes kWhite{255, 255, 255, 255, 255, 255};
const Bytes kPixelsA{0, 64, 128, 255, 0, 255};
const Bytes kPixelsB{32, 32, 32, 200, 100, 50};
const Bytes kGrayWhite{255, 255};
const Bytes kGrayA{0, 200};
const Bytes kGrayB{32, 100};

struct Page {
    std::vector<Bytes> lines;
    int abort;
};

struct StreamCase {
    const char* name;
    const char* color;  // the Color option
    std::vector<Page> pages;
    Commands expected;
};

class ExactStreamTest : public WholeJobTest {
protected:
    void SetUp() override
    {
        WholeJobTest::SetUp();
        qrtest::HostStream::reset();
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        initialised = true;
        ASSERT_EQ(qrcgSetResource(1, resource.c_str()), QRN_ERR_NONE);
        for (const auto& [option, choice] : qrtools::demoDefaultSettings())
            ASSERT_EQ(qrcgSetPrintOption(option.c_str(), choice.c_str()), QRN_ERR_NONE);
    }
    void TearDown() override
    {
        if (initialised)
            qrcgRelease();
        WholeJobTest::TearDown();
    }

    // A job of these pages on the options as they are set, over the engine
    // stand-ins (whose records stay for the caller to read); its stream.
    Bytes print(const std::vector<Page>& pages)
    {
        fakeengines::Binding engines;
        qrtest::HostStream::reset();
        EXPECT_EQ(qrcgStartJob(qrtest::HostStream::Write, "wj"), QRN_ERR_NONE);
        for (const Page& page : pages) {
            EXPECT_EQ(qrcgStartPage(), QRN_ERR_NONE);
            for (const Bytes& line : page.lines)
                EXPECT_EQ(qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), 2), QRN_ERR_NONE);
            EXPECT_EQ(qrcgEndPage(page.abort), QRN_ERR_NONE);
        }
        EXPECT_EQ(qrcgEndJob(), QRN_ERR_NONE);
        return qrtest::HostStream::stream();
    }

    bool initialised = false;
};

TEST_F(ExactStreamTest, JobsByteForByte)
{
    const StreamCase cases[] = {
        {"one page with a blank top",
         "Color",
         {{{kWhite, kPixelsA, kPixelsB}, 0}},
         join({jobStartFraming(), documentStart(), pageWithBlankTop(), documentEnd(), jobEndFraming()})},
        {"two pages",
         "Color",
         {{{kWhite, kPixelsA, kPixelsB}, 0}, {{kPixelsB}, 0}},
         join({jobStartFraming(), documentStart(), pageWithBlankTop(), pageOfOneLine(), documentEnd(),
               jobEndFraming()})},
        {"an aborted page",
         "Color",
         {{{kPixelsB}, 1}},
         join({jobStartFraming(), documentStart(), abortedPageOfOneLine(), documentEnd(), jobEndFraming()})},
        {"a gray page with a blank top",
         "Black",
         {{{kGrayWhite, kGrayA, kGrayB}, 0}},
         join({jobStartFraming(), documentStartGray(), pageBodyWithBlankTopGray(), {kFormFeed}, documentEnd(),
               jobEndFraming()})},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(qrcgSetPrintOption("Color", c.color), QRN_ERR_NONE);
        expectStream(print(c.pages), c.expected);
        EXPECT_EQ(fakeengines::count(fakeengines::zoth().calls, "StartJob"), 1);
        EXPECT_EQ(fakeengines::count(fakeengines::zoth().calls, "StartPage"), static_cast<int>(c.pages.size()));
        EXPECT_EQ(fakeengines::hvn().instances, 0);
    }
    // The options outlive the library's release: leave the demo's colour.
    qrcgSetPrintOption("Color", "Color");
}

// The paper source (PageSize) and AutoCut reach the printer through the
// job-start remote block alone: A4 from the roll, from the cut-sheet slot and
// from the sheet feeder prints the same page in the same bytes but for the
// "PP" pair, and AutoCut On differs from Off in the value of the first "AC".
// The cut positions ("CO") need roll paper (option "BR") and a cut record,
// which no job through the driver has.
TEST_F(ExactStreamTest, PaperSourceAndAutoCutChangeOnlyTheirCommands)
{
    struct Case {
        const char* pageSize;
        const char* autoCut;
        JobStartPaper paper;
    };
    const Case cases[] = {
        {"A4_Roll", "Off", {1, 0, 0}},  {"A4_Roll", "On", {1, 0, 1}},  {"A4_Sheet", "Off", {2, 0, 0}},
        {"A4_Sheet", "On", {2, 0, 1}}, {"A4_ASF", "Off", {2, 1, 0}}, {"A4_ASF", "On", {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pageSize) + " AutoCut " + c.autoCut);
        ASSERT_EQ(qrcgSetPrintOption("PageSize", c.pageSize), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetPrintOption("AutoCut", c.autoCut), QRN_ERR_NONE);
        const Bytes stream = print({{{kWhite, kPixelsA, kPixelsB}, 0}});
        expectStream(stream, join({jobStartFraming(), documentStart(c.paper), pageWithBlankTop(), documentEnd(),
                                   jobEndFraming()}));
    }
    qrcgSetPrintOption("PageSize", "A4_Roll");
    qrcgSetPrintOption("AutoCut", "Off");
}

// A page that reaches the printer without a raster ends by its paper
// source: on the cut sheet and from the sheet feeder with a line feed before
// the form feed (option "BS"), on the roll (paper-source key 10101 set, bin
// not 7) with the form feed alone.
TEST_F(ExactStreamTest, APageWithoutRastersEndsByItsPaperSource)
{
    struct Case {
        const char* pageSize;
        JobStartPaper paper;
        Commands end;
    };
    const Command lf{"LF: line feed before the form feed of a page without rasters", {0x0A}};
    const Case cases[] = {
        {"A4_Roll", {1, 0, 0}, {kFormFeed}},
        {"A4_Sheet", {2, 0, 0}, {lf, kFormFeed}},
        {"A4_ASF", {2, 1, 0}, {lf, kFormFeed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize);
        ASSERT_EQ(qrcgSetPrintOption("PageSize", c.pageSize), QRN_ERR_NONE);
        const Bytes stream = print({{{kWhite, kWhite}, 0}});
        expectStream(stream, join({jobStartFraming(), documentStart(c.paper), {kEngineStartPage, engineEndPage(0)},
                                   c.end, documentEnd(), jobEndFraming()}));
    }
    qrcgSetPrintOption("PageSize", "A4_Roll");
}

TEST_F(ExactStreamTest, WhatTheEnginesAreTold)
{
    fakeengines::Binding engines;
    ASSERT_EQ(qrcgStartJob(qrtest::HostStream::Write, "wj"), QRN_ERR_NONE);
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    for (const Bytes& line : {kWhite, kPixelsA, kPixelsB})
        ASSERT_EQ(qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), 2), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);

    const auto& zoth = fakeengines::zoth();
    // Key 11025 for plain paper, Std Speed (resource id 12: 600 x 600,
    // two bits, mw_type 4 whose high-speed bit the "Off" choice clears):
    // the model file numbers its weave families in the order of the
    // resource-parameter table, each row giving its mw_type and the same
    // without high speed; 600 x 600 with no microweave bits is the twelfth
    // family (index 11: 2400 x 1200 gives 0 and 1, 1200 x 1200 2-bit 2 to 5,
    // 1200 x 600 6 and 7, 600 x 1200 8 and 9, 600 x 600 10 and 11), and the
    // four-plane mode of family f is 1 + 2 f = 23. Roll paper source (key
    // 10101 for bin 530 is 1, which the engine knows as source 3).
    EXPECT_EQ(zoth.identifier.print_mode_id, 23u);
    EXPECT_EQ(zoth.identifier.paper_source, 3u);
    // Option "BS" asks for the top position; values are queried in every job.
    EXPECT_EQ(zoth.option.flags, static_cast<std::uint32_t>(ZOTH_OPTION_TOP_POSITION | ZOTH_OPTION_VALUE_QUERY));
    // The skipped top shortens the page: 6876 - 2 rasters.
    EXPECT_EQ(zoth.setValues, (std::vector<std::pair<int, int>>{{ZOTH_VALUE_PAGE_LENGTH, 6874}}));
    // The left margin: 35 source pixels are 70 printer pixels.
    EXPECT_EQ(zoth.leftOffset, 70);
    EXPECT_EQ(zoth.calls.back(), "EndJob");
    // The halftone stand-in was asked for line 0 twice (the skipped white
    // line, then the first line with ink, both at raster 0 of the page) and
    // for line 2 (the third line, two rasters below).
    const auto& calls = fakeengines::hvn().halftoneCalls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].lineNumber, 0);
    EXPECT_EQ(calls[1].lineNumber, 0);
    EXPECT_EQ(calls[2].lineNumber, 2);
    for (const auto& call : calls) {
        EXPECT_EQ(call.start, 0);
        EXPECT_EQ(call.pixels, 2410);
        EXPECT_EQ(call.lines, 2);
    }
}

// The same one-page job through the core's own interface, with option "PK"
// (packet mode) added to the job record the driver would build: every
// callback block is one packet (a length word with bit 15 set for a flushed
// buffer: 8000h + n, then n bytes) or one marker record (word 0, then the
// marker code). The sequencers flush before each marker; the microweave
// stand-in's end of page is sent as the last command of a pass (final), so
// that the spooler flushes it.
Commands packet(unsigned n, const Commands& commands)
{
    std::size_t sum = 0;
    for (const Command& c : commands)
        sum += c.bytes.size();
    EXPECT_EQ(sum, n) << "the packet's commands do not add up to its length";
    Commands out{{"packet length word: 8000h + " + std::to_string(n),
                  {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(0x80 | (n >> 8))}}};
    out.insert(out.end(), commands.begin(), commands.end());
    return out;
}

Commands marker(int code, const char* what)
{
    return {{std::string("marker record: word 0, then code ") + std::to_string(code) + " (" + what + ")",
             {0x00, 0x00, static_cast<std::uint8_t>(code), 0x00}}};
}

// The spooler's blocks of the one-page packet-mode job: the page body is
// one flushed packet of pageBytes bytes.
std::vector<Commands> packetBlocks(unsigned pageBytes, const Commands& pageBody)
{
    return {
        marker(9, "start of document begins"),
        // ESC @ twice (4), ESC ( R (13), EX 05h (10), EX 14h (10), AC twice
        // (12), PP (7), remote exit (4), ESC ( G (6), ESC ( U (10), ESC U
        // (3), ESC ( c (13): 92 bytes (5Ch).
        packet(92, documentStart()),
        marker(10, "start of document ends"),
        packet(pageBytes, pageBody),
        marker(3, "end of page begins"),
        packet(1, {kFormFeed}),
        marker(4, "end of page ends"),
        marker(1, "end of document begins"),
        // ESC @ (2), ESC ( R (13), LD (4), remote exit (4): 23 bytes (17h).
        packet(23, documentEnd()),
        marker(2, "end of document ends"),
    };
}

BOOL SpoolBlock(HANDLE h, LPBYTE data, DWORD size)
{
    static_cast<std::vector<Bytes>*>(h)->emplace_back(data, data + size);
    return 1;
}

TEST_F(WholeJobTest, PacketModeJobThroughTheCoreInterface)
{
    fakeengines::Binding engines;
    // The job and page records as the driver fills them for the demo's
    // options, plus option "PK".
    tagPRTSTRUCT3_12 job{};
    job.version = PRTSTRUCT3_VERSION;
    job.src_format = 1;
    job.prt_format = 101;
    job.lut_format = 101;
    job.src_resolution = {300, 300};
    job.prt_resolution = {600, 600};
    job.src_paper_size = {2480, 3508};
    job.src_print_area = {2410, 3438};
    job.src_print_area_ex = {2410, 3438};
    job.src_margin = {35, 35};
    job.media_type = 1;
    job.bit_p_color = 2;
    job.bin_ID = 530;
    job.paper_ID = 9;
    job.head_ID = -1;
    job.ex_option = EXOPT_DM | EXOPT_NJ | EXOPT_BS | EXOPT_PK;
    tagHTSTRUCT3_5 page{};
    page.version = HTSTRUCT3_VERSION;
    page.halftone_type = OPT_HT_DEFAULT;
    page.gamma = 220;
    std::vector<Bytes> blocks;
    char* files[1] = {resource.data()};
    TOLVAOPT option{};
    option.lppszRsc_File = files;
    option.NumRsc = 1;
    option.lpfuncSpool = SpoolBlock;
    option.hParam = &blocks;

    HTOLVA3 h = nullptr;
    ASSERT_EQ(InitJob(&h, &job, &option), 0);
    ASSERT_EQ(InitPage(h, &page), 0);
    // Lines 0 and 1 as one band, line 2 as the last band; lines of 2410 RGB
    // pixels, white beyond the first two.
    std::vector<BYTE> band(2 * 7232, 0xFF);
    std::copy(kWhite.begin(), kWhite.end(), band.begin());
    std::copy(kPixelsA.begin(), kPixelsA.end(), band.begin() + 7232);
    BANDBMP bmp{7232, band.data()};
    RECT clip{0, 0, 2410, 2};
    RECT rect{0, 0, 2410, 2};
    ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &rect, nullptr), 0);
    std::fill(band.begin(), band.end(), 0xFF);
    std::copy(kPixelsB.begin(), kPixelsB.end(), band.begin());
    rect = RECT{0, 2, 2410, 3};
    ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &rect, nullptr), 0);
    TPINFOSTRUCT end{1, 0, 0};
    ASSERT_EQ(TerminatePageEx(h, &end), 0);
    ASSERT_EQ(DestroyJob(h), 0);
    qrn_resUnLoadFile();

    // 'Z' 'S' (6), ESC ( v (10), four draws (4 x 13), 'Z' 'E' (4): 72 bytes
    // (48h), flushed by the engine's final send.
    const std::vector<Commands> expected = packetBlocks(72, pageBodyWithBlankTop());
    ASSERT_EQ(blocks.size(), expected.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        expectStream(blocks[i], expected[i]);
    }
}

// The golden streams above, without the engine stand-ins' own bytes (which
// are no printer commands), are known to the stream decoder byte for byte:
// plain, and in packet mode between the driver's unframed job framing.
Bytes flatten(const Commands& commands, bool withEngine)
{
    Bytes all;
    for (const Command& c : commands)
        if (withEngine || c.what.rfind("engine ", 0) != 0)
            all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

TEST(GoldenStreamDecode, JobStreamsHaveNoUnknownByte)
{
    struct Plain {
        Commands commands;
        int remoteBlocks;  // the driver's two, the sequencer's two, and the abort's cut
        int cutModes;      // "AC" records
    };
    const Plain plain[] = {
        {join({jobStartFraming(), documentStart(), pageWithBlankTop(), pageOfOneLine(), documentEnd(),
               jobEndFraming()}),
         4, 2},
        {join({jobStartFraming(), documentStart(), abortedPageOfOneLine(), documentEnd(), jobEndFraming()}), 5, 3},
        {join({jobStartFraming(), documentStartGray(), pageBodyWithBlankTopGray(), {kFormFeed}, documentEnd(),
               jobEndFraming()}),
         4, 2},
        {join({jobStartFraming(), documentStart({2, 1, 1}), pageWithBlankTop(), documentEnd(), jobEndFraming()}), 4,
         2},
    };
    for (const Plain& c : plain) {
        const Bytes s = flatten(c.commands, false);
        const auto d = qrtools::DecodeEscp(s.data(), s.size(), {});
        EXPECT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
        EXPECT_EQ(d.commands.at("ESC ( R"), c.remoteBlocks);
        EXPECT_EQ(d.commands.at("remote exit"), c.remoteBlocks);
        EXPECT_EQ(d.commands.at("remote AC"), c.cutModes);
        EXPECT_EQ(d.commands.at("remote PP"), 1);
        EXPECT_EQ(d.commands.at("remote EX"), 2);
    }
    // Packet mode: the spooler's packets of the packet-mode job above (the
    // page body reduced to its ESC ( v: 8000h + 10) between the driver's
    // job framing, which goes to the host unframed.
    Commands packets = jobStartFraming();
    for (const Commands& block : packetBlocks(10, {kSkipTwoRasters}))
        packets = join({packets, block});
    packets = join({packets, jobEndFraming()});
    const Bytes s = flatten(packets, false);
    qrtools::EscpDecodeOptions o;
    o.packets = true;
    const auto d = qrtools::DecodeEscp(s.data(), s.size(), {}, o);
    EXPECT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
    EXPECT_EQ(d.markers, (std::vector<int>{9, 10, 3, 4, 1, 2}));
    EXPECT_EQ(d.commands.at("1284.4 exit"), 1);
    EXPECT_EQ(d.commands.at("ESC ( v"), 1);
    EXPECT_EQ(d.commands.at("FF"), 1);
    EXPECT_EQ(d.pages.size(), 1u);
}

}  // namespace
