// Whole jobs through the driver interface with both of the library's own
// engines on the model's generated resource file, read back with the
// printer stream decoder: every dot the colour engine set is printed once,
// at its place, and nothing else; the printed area is the page less its
// margins; a few properties of the printed page that hold whatever the
// engines' halftoning (white prints nothing, black prints everything, a
// neutral ramp prints black ink only); and jobs of several pages, an
// aborted page and roll paper leave no block allocated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/resmgr.h"
#include "microweave/zoth_resource.h"
#include "tests/src/decoded_pages.h"
#include "tests/src/real_engine.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/halftone_variant.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;
using Bytes = std::vector<std::uint8_t>;

// The host side of a job: a counting allocator and the stream in memory.
int g_live = 0;
int g_allocated = 0;
Bytes g_stream;

void* countAlloc(QRN_UINT32 size)
{
    void* p = std::malloc(size);
    if (p != nullptr) {
        ++g_live;
        ++g_allocated;
    }
    return p;
}
void countFree(void* p)
{
    if (p != nullptr)
        --g_live;
    std::free(p);
}
QRN_INT32 fixedTime(QRN_LOCAL_TIME* t)
{
    *t = QRN_LOCAL_TIME{2000, 1, 1, 0, 0, 0};
    return 0;
}
QRN_INT32 resOpen(const char*) { return -1; }
QRN_INT32 resRead(QRN_INT32, void*, QRN_INT32) { return -1; }
QRN_INT32 resSeek(QRN_INT32, QRN_INT32, QRN_SEEK) { return -1; }
QRN_INT32 resClose(QRN_INT32) { return -1; }
QRN_INT32 toStream(const QRN_UINT8* data, QRN_INT32 size)
{
    g_stream.insert(g_stream.end(), data, data + size);
    return size;
}
const QRN_RES_FUNC kHost{static_cast<QRN_INT32>(sizeof(QRN_RES_FUNC)), countAlloc, countFree, fixedTime,
                         resOpen, resRead, resSeek, resClose};

// One page of a job: its source line y (width pixels, 1 byte a pixel for
// gray, 3 for RGB), how many lines are sent (-1: the printable height) and
// whether the page is ended by an abort.
struct PageInput {
    std::function<void(int y, int width, int bpp, Bytes& line)> line;
    int lines = -1;
    bool abort = false;
};

struct JobRun {
    QRN_ERR_CODE start = QRN_ERR_ERROR;
    int width = 0, height = 0;  // printable area, source pixels
    bool printed = false;       // every call answered success
    Bytes stream;
    int allocated = 0;          // host blocks the library took
    int liveAfter = -1;         // host blocks left after qrcgRelease
    std::string failure;        // the calls that failed, with their codes
};

// The job prints gray lines (one byte a pixel) when its Color option, as
// last set, is a black one.
bool isBlack(const Settings& s)
{
    std::string color;
    for (const auto& [o, c] : s)
        if (o == "Color")
            color = c;
    return color == "Black" || color == "Black2";
}

// `pageEnded`, when given, is called after each page's end.
JobRun runJob(const std::string& resource, const Settings& settings, const std::vector<PageInput>& pages,
              const std::function<void()>& pageEnded = {})
{
    JobRun run;
    g_live = 0;
    g_allocated = 0;
    g_stream.clear();
    if (qrcgInitialize("RM600", &kHost) != QRN_ERR_NONE)
        return run;
    bool ok = qrcgSetResource(1, resource.c_str()) == QRN_ERR_NONE;
    for (const auto& [o, c] : settings)
        ok = ok && qrcgSetPrintOption(o.c_str(), c.c_str()) == QRN_ERR_NONE;
    run.start = ok ? qrcgStartJob(toStream, "planes") : QRN_ERR_OPR_FAIL;
    if (run.start == QRN_ERR_NONE) {
        QRN_INT32 w = 0, h = 0;
        qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &w);
        qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_HEIGHT, &h);
        run.width = w;
        run.height = h;
        const int bpp = isBlack(settings) ? 1 : 3;
        Bytes line;
        for (const PageInput& page : pages) {
            const QRN_ERR_CODE started = qrcgStartPage();
            if (started != QRN_ERR_NONE) {
                run.failure += " StartPage " + std::to_string(started);
                ok = false;
                break;
            }
            const int n = page.lines < 0 ? h : std::min<int>(page.lines, h);
            for (int y = 0; ok && y < n; ++y) {
                line.assign(static_cast<std::size_t>(w) * bpp, 0xFF);
                page.line(y, w, bpp, line);
                const QRN_ERR_CODE r = qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), w);
                if (r != QRN_ERR_NONE)
                    run.failure += " RasterOut " + std::to_string(r) + " at line " + std::to_string(y);
                ok = r == QRN_ERR_NONE;
            }
            const QRN_ERR_CODE ended = qrcgEndPage(page.abort ? 1 : 0);
            if (ended != QRN_ERR_NONE)
                run.failure += " EndPage " + std::to_string(ended);
            if (pageEnded)
                pageEnded();
            ok = ended == QRN_ERR_NONE && ok;
        }
        const QRN_ERR_CODE ended = qrcgEndJob();
        if (ended != QRN_ERR_NONE)
            run.failure += " EndJob " + std::to_string(ended);
        ok = ended == QRN_ERR_NONE && ok;
        run.printed = ok;
    }
    qrcgRelease();
    run.liveAfter = g_live;
    run.allocated = g_allocated;
    run.stream = g_stream;
    return run;
}

// The photo-like sample (lines 0 .. lines - 1 of a width x lines image)
// inside a frame of black source pixels two wide round it: the frame marks
// the corners of the printed area.
PageInput framedPhoto(int width, int lines)
{
    auto image = std::make_shared<qrtools::PnmImage>(qrtools::makePhotoSample(width, lines));
    return PageInput{[image, width, lines](int y, int w, int bpp, Bytes& line) {
                        qrtools::demoPageLine(*image, y, w, bpp, line);
                        for (int x = 0; x < w; ++x) {
                            if (y < 2 || y >= lines - 2 || x < 2 || x >= width - 2)
                                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x) * bpp, bpp, 0);
                        }
                    },
                    lines};
}

// A page through both engines: a probe job for the printable area, then the
// framed photo of `lines` lines (-1: the printable height). What the engines
// recorded stays in realengine::rec().
struct FramedRun {
    JobRun probe;
    int lines = 0;
    JobRun run;
};
FramedRun runFramed(const std::string& resource, const Settings& settings, int lines)
{
    FramedRun r;
    realengine::BothBinding engines;
    r.probe = runJob(resource, settings, {});
    if (r.probe.start != QRN_ERR_NONE)
        return r;
    r.lines = lines < 0 ? r.probe.height : lines;
    r.run = runJob(resource, settings, {framedPhoto(r.probe.width, r.lines)});
    return r;
}

// Every source pixel of the line the same gray level (RGB: all three).
PageInput solid(int level, int lines = -1)
{
    return PageInput{[level](int, int, int, Bytes& line) { std::fill(line.begin(), line.end(), static_cast<std::uint8_t>(level)); },
                    lines};
}

// Every line alike: the source pixels of column x (of w) all the gray level
// level(x, w) (RGB: all three).
PageInput grayAcross(int (*level)(int x, int w), int lines)
{
    return PageInput{[level](int, int w, int bpp, Bytes& line) {
                         for (int x = 0; x < w; ++x)
                             std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x) * bpp, bpp,
                                         static_cast<std::uint8_t>(level(x, w)));
                     },
                     lines};
}

// Compares the decoded page with the colour engine's halftoned lines: the
// engine's plane p (of `bits` bits a dot, the first dot in the most
// significant bits of a byte) is the decoded plane planeOf[p]; line y of the
// engine lands on raster top + y of the decoded page (counted from the page's
// first printable raster; top = the blank rasters the core cut off the top
// of the page), and the line's first dot on the column of the microweave
// engine's left offset. Every dot the engine set
// must be printed once with its value, and the page must hold no other dot.
// Returns "" or the first difference.
std::string comparePlanes(const std::map<int, Bytes>& lines, int planes, int stride, int bits,
                          const std::vector<int>& planeOf, const qrtools::EscpPage& page, int left, int top)
{
    if (page.repeated != 0 || page.outside != 0)
        return "dots printed again " + std::to_string(page.repeated) + ", outside " + std::to_string(page.outside);
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    long long expected = 0;
    for (const auto& [y, line] : lines) {
        if (line.size() != static_cast<std::size_t>(planes) * static_cast<std::size_t>(stride))
            return "line " + std::to_string(y) + " was not recorded whole";
        for (int p = 0; p < planes; ++p) {
            const int q = planeOf[static_cast<std::size_t>(p)];
            if (q < 0 || q >= static_cast<int>(page.planes.size()))
                return "plane " + std::to_string(p) + " has no decoded plane";
            const qrtools::EscpPlane& plane = page.planes[static_cast<std::size_t>(q)];
            const std::uint8_t* src = line.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(stride);
            const int row = top + y;
            const Bytes* got = row >= 0 && row < plane.height ? &plane.rows[static_cast<std::size_t>(row)] : nullptr;
            for (int i = 0; i < stride * perByte; ++i) {
                const int v = (src[i / perByte] >> (8 - bits * (i % perByte + 1))) & mask;
                const int x = left + i;
                const int g = got != nullptr && x < static_cast<int>(got->size()) ? (*got)[static_cast<std::size_t>(x)] : 0;
                // Decoded dot: value in bits 0-1, times printed above.
                const int want = v == 0 ? 0 : (v | 4);
                if (g != want)
                    return "plane " + std::to_string(p) + " line " + std::to_string(y) + " dot " + std::to_string(i) +
                           ": engine " + std::to_string(v) + ", printed " + std::to_string(g & 3) + " x" +
                           std::to_string(g >> 2);
                expected += v != 0 ? 1 : 0;
            }
        }
    }
    if (expected != page.dots)
        return "the engine set " + std::to_string(expected) + " dots, the page has " + std::to_string(page.dots);
    return "";
}

// Extent of the dots of a decoded page, over all its planes.
struct Extent {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;  // inclusive
};

Extent extentOf(const qrtools::EscpPage& page)
{
    Extent e;
    for (const auto& plane : page.planes) {
        for (int y = 0; y < plane.height; ++y) {
            const Bytes& row = plane.rows[static_cast<std::size_t>(y)];
            for (int x = 0; x < static_cast<int>(row.size()); ++x) {
                if ((row[static_cast<std::size_t>(x)] & 3) == 0)
                    continue;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
        }
    }
    return e;
}

int rasterCommands(const qrtools::EscpDecodeResult& d)
{
    int n = 0;
    for (const auto& [name, count] : d.commands)
        if (name.rfind("ESC i", 0) == 0)
            n += count;
    return n;
}

class RealPlanesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resource = std::string(QR_TEST_BINARY_DIR) + "/real_planes_" + std::to_string(getpid()) + ".res";
        ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
        ASSERT_EQ(qrn_resLoadFile(resource.c_str()), 0);
        const QrnResourceBlock block = qrn_GetResourceBlock(256, 4000);
        model.assign(block.data(), block.data() + block.size());
        qrn_resUnLoadFile();
        ASSERT_FALSE(model.empty());
    }
    static void TearDownTestSuite() { std::remove(resource.c_str()); }

    static Settings settingsOf(const char* media, const char* highSpeed, const char* color, const char* page)
    {
        Settings s = qrtools::demoDefaultSettings();
        s.insert(s.end(), {{"MediaType", media}, {"HighSpeed", highSpeed}, {"Color", color}, {"PageSize", page}});
        return s;
    }

    // The print mode's head geometry from the model resource (its planes,
    // and what the stream must carry), and for each plane the colour engine
    // reported (its colour code) the decoded plane that carries it: the
    // microweave engine prints colour code c with the ESC/P colour its plane
    // colour table gives c.
    struct Readback {
        qrtools::ModelCombination mode;
        qrtools::EscpGeometry geometry;
        std::vector<int> planeOf;
    };
    static void readback(const Settings& settings, const std::vector<signed char>& order, Readback* out)
    {
        out->mode = qrtools::resolveModelCombination(resource, settings);
        ASSERT_EQ(out->mode.code, 0);
        const auto mw = static_cast<std::uint32_t>(out->mode.mwMode & 0xFF);
        const std::uint32_t source = out->mode.roll ? 3u : 1u;
        ASSERT_EQ(qrtools::LoadEscpGeometry(model, mw, source, 0, &out->geometry), 0);
        qrtools::ZothHost host;
        host.resources.resources[256] = model;
        RSC_IDENTIFIER id{mw, source};
        RSC_Reader* reader = nullptr;
        ASSERT_EQ(RSC_Constructor(&reader, &id, &host.callbacks), 0);
        const RSC_ICMData* icm = reader->icm;
        // Without stacked halftone, split lines or line grouping one engine
        // plane is one ESC/P colour.
        EXPECT_EQ(icm->stackedHalftone, 0);
        EXPECT_EQ(icm->split, nullptr);
        out->planeOf.clear();
        for (signed char c : order) {
            int q = -1;
            for (int e = 0; e < icm->planeColorCount && q < 0; ++e) {
                if (icm->planeColors[e] != static_cast<std::uint8_t>(c))
                    continue;
                const auto& codes = out->geometry.planeCodes;
                const auto it = std::find(codes.begin(), codes.end(), icm->planeEscColors[e]);
                if (it != codes.end())
                    q = static_cast<int>(it - codes.begin());
            }
            out->planeOf.push_back(q);
        }
        RSC_Destructor(reader);
    }

    // The stream read twice, both times placed by its own page grid (ESC ( U),
    // nozzle pitch and dot spacing (ESC ( D) and dot depth (ESC i): alone,
    // each colour code a plane of its own; and with the model's geometry,
    // which orders the planes and reports every place where the stream
    // disagrees with the resource. Both must print the same dots; the
    // second is returned.
    static qrtools::EscpDecodeResult decode(const JobRun& run, const Readback& rb)
    {
        const qrtools::EscpDecodeResult alone = qrtools::DecodeEscp(run.stream.data(), run.stream.size(), {});
        qrtools::EscpDecodeResult checked = qrtools::DecodeEscp(run.stream.data(), run.stream.size(), rb.geometry);
        EXPECT_TRUE(alone.ok()) << qrtools::SummarizeEscp(alone);
        EXPECT_EQ(qrtest::samePages(alone, checked), "");
        return checked;
    }


    // The printable area of a page (size in 1/300 in) in printer dots: the
    // page less the model's margin of 35/300 in on every side.
    struct Area {
        int left, width, height;
    };
    static Area areaOf(int pageWidth300, int pageHeight300, const qrtools::ModelCombination& mode)
    {
        constexpr int kMargin = 35;
        return Area{kMargin * mode.resolutionX / 300, (pageWidth300 - 2 * kMargin) * mode.resolutionX / 300,
                    (pageHeight300 - 2 * kMargin) * mode.resolutionY / 300};
    }

    // Prints one page (made for the printable width) of the custom page from
    // the roll through both engines and reads the stream back, with the
    // decoded plane of each plane the colour engine reported.
    static void printGolden(const char* media, const char* highSpeed, const char* color,
                            const std::function<PageInput(int width)>& page, JobRun* run, Readback* rb,
                            qrtools::EscpDecodeResult* decoded)
    {
        const Settings settings = settingsOf(media, highSpeed, color, "custom.3.6x5in");
        realengine::BothBinding engines;
        const JobRun probe = runJob(resource, settings, {});
        ASSERT_EQ(probe.start, QRN_ERR_NONE);
        *run = runJob(resource, settings, {page(probe.width)});
        ASSERT_TRUE(run->printed) << run->failure;
        EXPECT_EQ(run->liveAfter, 0);
        readback(settings, realengine::rec().order, rb);
        *decoded = decode(*run, *rb);
        ASSERT_TRUE(decoded->ok()) << qrtools::SummarizeEscp(*decoded);
    }

    static std::string resource;
    static Bytes model;
};

std::string RealPlanesTest::resource;
Bytes RealPlanesTest::model;

struct PlaneCase {
    const char* media;
    const char* highSpeed;
    const char* color;
    const char* page;
    int pageWidth300, pageHeight300;  // the page in 1/300 in
    int lines;                        // source lines sent (-1: the whole page)
    // What the print mode is, as the resource-parameter table gives it.
    int resolutionX, resolutionY, dotBits, halftoneType;
};

// Custom 3.6 x 5 in (the smallest page the roll takes) is 1080 x 1500 in
// 1/300 in; A4 2480 x 3508. Pages in the dearest modes send a band of lines
// (the roll page ends after them); the others the whole page.
const PlaneCase kPlaneCases[] = {
    {"FineArt_Std_Quality", "On", "Color", "custom.3.6x5in", 1080, 1500, 100, 2400, 1200, 1, 3},
    {"FineArt_Std_Max", "Off", "Black", "custom.3.6x5in", 1080, 1500, 100, 2400, 1200, 1, 3},
    {"PhotoGloss_Std_Max", "On", "Color", "custom.3.6x5in", 1080, 1500, 150, 1200, 1200, 2, 5},
    {"Plain_Std_Max", "Off", "Black", "custom.3.6x5in", 1080, 1500, -1, 1200, 1200, 2, 5},
    {"Vellum_CAD_Max", "On", "Color", "custom.3.6x5in", 1080, 1500, 100, 1200, 1200, 1, 6},
    {"Vellum_CAD_Max", "On", "Black", "custom.3.6x5in", 1080, 1500, 100, 1200, 1200, 1, 6},
    {"PhotoLuster_Std_Quality", "On", "Color", "custom.3.6x5in", 1080, 1500, -1, 1200, 600, 2, 5},
    {"Plain_Std_Quality", "On", "Black", "custom.3.6x5in", 1080, 1500, -1, 600, 1200, 2, 5},
    {"Bond_CAD_Speed", "Off", "Color", "custom.3.6x5in", 1080, 1500, -1, 600, 600, 2, 5},
    {"Plain_Std_Speed", "On", "Color", "A4_Roll", 2480, 3508, 200, 600, 600, 2, 5},
    {"Plain_Std_Speed", "On", "Black", "A4_Sheet", 2480, 3508, -1, 600, 600, 2, 5},
    {"PhotoLuster_Std_Quality", "On", "Color", "A4_Sheet", 2480, 3508, 100, 1200, 600, 2, 5},
};

TEST_F(RealPlanesTest, EveryDotTheColourEngineSetIsPrintedOnceAtItsPlace)
{
    for (const PlaneCase& c : kPlaneCases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.highSpeed + " " + c.color + " " + c.page);
        const Settings settings = settingsOf(c.media, c.highSpeed, c.color, c.page);
        const FramedRun framed = runFramed(resource, settings, c.lines);
        const JobRun& probe = framed.probe;
        ASSERT_EQ(probe.start, QRN_ERR_NONE);
        const int lines = framed.lines;
        const JobRun& run = framed.run;
        ASSERT_TRUE(run.printed) << run.failure;
        EXPECT_EQ(run.liveAfter, 0);
        const realengine::Recorded& rec = realengine::rec();
        EXPECT_EQ(rec.halftone.resolutionH, c.resolutionX);
        EXPECT_EQ(rec.halftone.resolutionV, c.resolutionY);
        EXPECT_EQ(rec.halftone.dotMode & 0xF, c.dotBits);
        EXPECT_EQ(rec.halftone.halftoneType, c.halftoneType);
        ASSERT_EQ(rec.pages.size(), 1u);
        ASSERT_EQ(rec.zothPlanes, static_cast<int>(rec.order.size()));

        Readback rb;
        readback(settings, rec.order, &rb);
        const qrtools::EscpDecodeResult d = decode(run, rb);
        ASSERT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
        ASSERT_EQ(d.pages.size(), 1u);
        const qrtools::EscpPage& page = d.pages[0];
        EXPECT_EQ(comparePlanes(rec.pages[0], static_cast<int>(rec.order.size()), rec.stride, c.dotBits, rb.planeOf, page,
                                rec.leftOffset, rec.topSkip.at(0)),
                  "");

        // The frame's outer dots are the corners of the printable area: the
        // page less its margins across, the lines sent (at the printer's
        // rows per source line) down from the page's first raster.
        const Area area = areaOf(c.pageWidth300, c.pageHeight300, rb.mode);
        ASSERT_EQ(area.width % probe.width, 0);
        const int rowsPerLine = area.width / probe.width * c.resolutionY / c.resolutionX;
        const Extent e = extentOf(page);
        EXPECT_EQ(rec.leftOffset, area.left);
        EXPECT_EQ(e.left, area.left);
        EXPECT_EQ(e.right, area.left + area.width - 1);
        EXPECT_EQ(e.top, 0);
        EXPECT_EQ(e.bottom, lines * rowsPerLine - 1);
        if (c.lines < 0) {
            EXPECT_EQ(e.bottom + 1, area.height);
        }
    }
}

// ESC ( D as the generated file makes the microweave engine send it: r =
// 14400 (40 38), v = 14400 / nozzle resolution, h = 14400 / the dot
// resolution of one pass. The head's nozzles are 600 dpi apart in every
// mode (the 1200-dpi rows interleave two passes at pitch 2): v = 24 = 0x18.
// A pass prints every column of its rows, except in the overlap modes
// (600-dpi rows at 1200 across, 600 x 600 without high speed, the super
// modes), where each of the two passes prints every other column.
TEST_F(RealPlanesTest, ResolutionCommandCarriesTheSpacings)
{
    struct Case {
        const char* media;
        const char* highSpeed;
        const char* color;
        Bytes command;
    };
    const Case cases[] = {
        // 600 x 600, high speed: one pass, dots 600 dpi apart: h = 24.
        {"Plain_Std_Speed", "On", "Color", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x18}},
        // 600 x 600 without high speed: two passes, 300 dpi each: h = 48.
        {"Bond_CAD_Speed", "Off", "Color", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x30}},
        // 1200 x 600: two passes of 600 dpi: h = 24.
        {"PhotoLuster_Std_Quality", "On", "Color", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x18}},
        // 600 x 1200: one pass across, 600 dpi: h = 24.
        {"Plain_Std_Quality", "On", "Black", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x18}},
        // 1200 x 1200, not super: 1200 dpi a pass: h = 12.
        {"Plain_Std_Max", "Off", "Black", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x0C}},
        // 1200 x 1200 super (Max): two passes of 600 dpi: h = 24.
        {"PhotoGloss_Std_Max", "On", "Color", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x18}},
        // 2400 x 1200: 2400 dpi a pass: h = 6.
        {"FineArt_Std_Quality", "On", "Color", {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x18, 0x06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.highSpeed + " " + c.color);
        realengine::BothBinding engines;
        const JobRun run = runJob(resource, settingsOf(c.media, c.highSpeed, c.color, "custom.3.6x5in"), {solid(128, 8)});
        ASSERT_TRUE(run.printed) << run.failure;
        const Bytes head{0x1B, 0x28, 0x44, 0x04, 0x00};
        const auto at = std::search(run.stream.begin(), run.stream.end(), head.begin(), head.end());
        ASSERT_LE(at + 9, run.stream.end());
        EXPECT_EQ(Bytes(at, at + 9), c.command);

        // The same job with the nozzle spacing the file used to give (the
        // low byte of 600, 58), checked against the model resource: the
        // decoder reports the command, and a pitch of 88/14400 inch that is
        // no whole number of rasters.
        Readback rb;
        readback(settingsOf(c.media, c.highSpeed, c.color, "custom.3.6x5in"), realengine::rec().order, &rb);
        JobRun damaged = run;
        damaged.stream[static_cast<std::size_t>(at - run.stream.begin()) + 7] = 0x58;
        const qrtools::EscpDecodeResult d =
            qrtools::DecodeEscp(damaged.stream.data(), damaged.stream.size(), rb.geometry);
        ASSERT_EQ(d.errors.size(), 2u) << qrtools::SummarizeEscp(d);
        EXPECT_EQ(d.errors[0].what.rfind("ESC ( D r 14400, v 88, h " + std::to_string(c.command[8]) +
                                             "; the resource's r 14400, v 24",
                                         0),
                  0u)
            << d.errors[0].what;
        EXPECT_EQ(d.errors[1].what.rfind("ESC ( D spacings v 88", 0), 0u) << d.errors[1].what;
    }
}

// The README's main job: the demo host's settings and the sample page the
// project generates (mksample's default size), the whole page. What the
// colour engine halftoned is what the stream prints, dot for dot.
TEST_F(RealPlanesTest, TheMainJobPrintsTheSampleAsTheEngineHalftonedIt)
{
    const Settings settings(qrtools::demoDefaultSettings().begin(), qrtools::demoDefaultSettings().end());
    realengine::BothBinding engines;
    const auto image = std::make_shared<qrtools::PnmImage>(qrtools::makePhotoSample(2400, 3400));
    const PageInput sample{[image](int y, int w, int bpp, Bytes& line) { qrtools::demoPageLine(*image, y, w, bpp, line); }};
    const JobRun run = runJob(resource, settings, {sample});
    ASSERT_TRUE(run.printed) << run.failure;
    EXPECT_EQ(run.liveAfter, 0);
    const realengine::Recorded& rec = realengine::rec();
    ASSERT_EQ(rec.pages.size(), 1u);
    Readback rb;
    readback(settings, rec.order, &rb);
    const qrtools::EscpDecodeResult d = decode(run, rb);
    ASSERT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(comparePlanes(rec.pages[0], static_cast<int>(rec.order.size()), rec.stride, rb.mode.dotBits, rb.planeOf,
                            d.pages[0], rec.leftOffset, rec.topSkip.at(0)),
              "");
}

// Properties of the printed page that hold whatever the engines' dot
// patterns are, checked on the decoded planes.
struct GoldenCase {
    const char* media;
    const char* highSpeed;
    const char* color;
};
// Colour: 600 x 600 two-bit (error diffusion), 2400 x 1200 one-bit
// (ordered dither), 1200 x 1200 one-bit (hybrid). Black, with the black-only
// ink set: 1200 x 1200 and 600 x 600 two-bit (error diffusion), 1200 x 1200
// one-bit (hybrid).
const GoldenCase kGoldenColour[] = {
    {"Plain_Std_Speed", "On", "Color"}, {"FineArt_Std_Quality", "On", "Color"}, {"Vellum_CAD_Max", "On", "Color"}};
const GoldenCase kGoldenBlack[] = {
    {"Plain_Std_Max", "Off", "Black"}, {"Plain_Std_Speed", "On", "Black"}, {"Vellum_CAD_Max", "On", "Black"}};
constexpr int kGoldenLines = 40;

TEST_F(RealPlanesTest, WhitePagePrintsNoRasterCommand)
{
    for (const GoldenCase& c : {kGoldenColour[0], kGoldenColour[1], kGoldenBlack[2]}) {
        SCOPED_TRACE(std::string(c.media) + " " + c.color);
        JobRun run;
        Readback rb;
        qrtools::EscpDecodeResult d;
        printGolden(c.media, c.highSpeed, c.color, [](int) { return solid(255, kGoldenLines); }, &run, &rb, &d);
        EXPECT_EQ(rasterCommands(d), 0);
        for (const auto& page : d.pages)
            EXPECT_EQ(page.dots, 0);
    }
}

// Solid black in the modes that print with the black-only ink set: the mono
// table gives black its full amount and the diffusion modes carry what a
// dot leaves over to the next, so every dot of the printable area is
// printed, once, and none outside it. The full amount prints the largest
// dot only: the file's dot-size table gives it to large dots alone (value 3
// of a two-bit dot).
TEST_F(RealPlanesTest, SolidBlackInBlackModePrintsEveryDotOfTheArea)
{
    for (const GoldenCase& c : kGoldenBlack) {
        SCOPED_TRACE(std::string(c.media) + " " + c.color);
        JobRun run;
        Readback rb;
        qrtools::EscpDecodeResult d;
        printGolden(c.media, c.highSpeed, c.color, [](int) { return solid(0, kGoldenLines); }, &run, &rb, &d);
        ASSERT_EQ(d.pages.size(), 1u);
        const qrtools::EscpPage& page = d.pages[0];
        const Area area = areaOf(1080, 1500, rb.mode);
        const int rows = kGoldenLines * area.width / run.width * rb.mode.resolutionY / rb.mode.resolutionX;
        // The black-only ink set: one plane, black.
        ASSERT_EQ(realengine::rec().halftone.inkSet, 0);
        ASSERT_EQ(realengine::rec().order, std::vector<signed char>{0});
        const qrtools::EscpPlane& black = page.planes.at(static_cast<std::size_t>(rb.planeOf.at(0)));
        const int largest = (1 << black.bits) - 1;
        long long missing = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = area.left; x < area.left + area.width; ++x)
                missing += black.at(x, y) == largest && black.timesAt(x, y) == 1 ? 0 : 1;
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(page.dots, static_cast<long long>(rows) * area.width);
    }
}

// Four bands of gray across the page, from light to dark (224, 160, 96,
// 32), in the two-bit modes: on the black plane the mean dot size rises and
// the share of small dots (value 1) falls from band to band, the share of
// large dots (value 3) never falls; the lightest band prints mostly small
// dots, the darkest mostly large ones. Black mode prints black ink alone; the colour modes print a
// neutral gray with black ink only, so its plane carries the whole ramp.
TEST_F(RealPlanesTest, GrayStepsMoveFromSmallToLargeDots)
{
    const GoldenCase cases[] = {{"Plain_Std_Speed", "On", "Black"},
                                {"Plain_Std_Max", "Off", "Black"},
                                {"Plain_Std_Speed", "On", "Color"},
                                {"PhotoGloss_Std_Max", "On", "Color"}};
    const PageInput steps = grayAcross(
        [](int x, int w) {
            constexpr int kSteps[] = {224, 160, 96, 32};
            return kSteps[x * 4 / w];
        },
        kGoldenLines);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.highSpeed + " " + c.color);
        JobRun run;
        Readback rb;
        qrtools::EscpDecodeResult d;
        printGolden(c.media, c.highSpeed, c.color, [&steps](int) { return steps; }, &run, &rb, &d);
        ASSERT_EQ(d.pages.size(), 1u);
        ASSERT_EQ(rb.mode.dotBits, 2);
        const std::vector<signed char>& order = realengine::rec().order;
        const auto black = std::find(order.begin(), order.end(), 0);
        ASSERT_NE(black, order.end());
        const qrtools::EscpPlane& plane =
            d.pages[0].planes.at(static_cast<std::size_t>(rb.planeOf.at(static_cast<std::size_t>(black - order.begin()))));
        const Area area = areaOf(1080, 1500, rb.mode);
        const int rows = kGoldenLines * area.width / run.width * rb.mode.resolutionY / rb.mode.resolutionX;
        // Dots of each size in the middle half of each band (away from the
        // diffusion's settling at a band's edge).
        double previousSmall = 2, previousLarge = -1, previousMean = 0;
        for (int band = 0; band < 4; ++band) {
            long long sizes[4] = {0, 0, 0, 0};
            const int from = area.left + area.width * (4 * band + 1) / 16;
            const int to = area.left + area.width * (4 * band + 3) / 16;
            for (int y = 0; y < rows; ++y)
                for (int x = from; x < to; ++x)
                    ++sizes[plane.at(x, y)];
            const long long dots = sizes[1] + sizes[2] + sizes[3];
            ASSERT_GT(dots, 0) << "band " << band;
            const double small = static_cast<double>(sizes[1]) / static_cast<double>(dots);
            const double large = static_cast<double>(sizes[3]) / static_cast<double>(dots);
            const double mean = static_cast<double>(sizes[1] + 2 * sizes[2] + 3 * sizes[3]) / static_cast<double>(dots);
            SCOPED_TRACE("band " + std::to_string(band) + ": small " + std::to_string(sizes[1]) + ", medium " +
                         std::to_string(sizes[2]) + ", large " + std::to_string(sizes[3]));
            EXPECT_GT(mean, previousMean);
            EXPECT_LT(small, previousSmall);
            EXPECT_GE(large, previousLarge);
            if (band == 0) {
                EXPECT_GT(small, 0.5);
            }
            if (band == 3) {
                EXPECT_GT(large, 0.5);
            }
            previousSmall = small;
            previousLarge = large;
            previousMean = mean;
        }
    }
}

// Solid black in 2400 x 1200 one-bit, which prints Black with the colour
// ink set and ordered dither: the table gives black its full amount, whose
// dot rate (16 x 255) must exceed every threshold of the file's matrices, so
// the black plane is full over the printable area and no other ink fires.
TEST_F(RealPlanesTest, SolidBlackWithOrderedDitherFillsTheBlackPlane)
{
    JobRun run;
    Readback rb;
    qrtools::EscpDecodeResult d;
    printGolden("FineArt_Std_Max", "Off", "Black", [](int) { return solid(0, kGoldenLines); }, &run, &rb, &d);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(rb.mode.halftone, 3);
    const qrtools::EscpPage& page = d.pages[0];
    const Area area = areaOf(1080, 1500, rb.mode);
    const int rows = kGoldenLines * area.width / run.width * rb.mode.resolutionY / rb.mode.resolutionX;
    const std::vector<signed char>& order = realengine::rec().order;
    long long missing = 0, others = 0;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const qrtools::EscpPlane& plane = page.planes.at(static_cast<std::size_t>(rb.planeOf.at(p)));
        for (int y = 0; y < rows; ++y)
            for (int x = area.left; x < area.left + area.width; ++x) {
                if (order[p] == 0)
                    missing += plane.at(x, y) != 0 && plane.timesAt(x, y) == 1 ? 0 : 1;
                else
                    others += plane.at(x, y) != 0 ? 1 : 0;
            }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(page.dots, static_cast<long long>(rows) * area.width);
}

// The left half of every line white, the right half the photo-like sample:
// no dot lands left of the first column of the right half.
TEST_F(RealPlanesTest, WhiteLeftHalfPrintsNoDot)
{
    for (const GoldenCase& c : kGoldenColour) {
        SCOPED_TRACE(std::string(c.media) + " " + c.color);
        int half = 0;
        const auto page = [&half](int width) {
            half = width / 2;
            auto image = std::make_shared<qrtools::PnmImage>(qrtools::makePhotoSample(width - half, kGoldenLines));
            return PageInput{[image, half](int y, int w, int bpp, Bytes& line) {
                                Bytes right;
                                qrtools::demoPageLine(*image, y, w - half, bpp, right);
                                std::copy(right.begin(), right.end(), line.begin() + static_cast<std::ptrdiff_t>(half) * bpp);
                            },
                            kGoldenLines};
        };
        JobRun run;
        Readback rb;
        qrtools::EscpDecodeResult d;
        printGolden(c.media, c.highSpeed, c.color, page, &run, &rb, &d);
        ASSERT_EQ(d.pages.size(), 1u);
        const Area area = areaOf(1080, 1500, rb.mode);
        const Extent e = extentOf(d.pages[0]);
        EXPECT_EQ(e.left, area.left + half * (area.width / run.width));
        EXPECT_GT(d.pages[0].dots, 0);
    }
}

// A neutral ramp (every source pixel gray, from black at the left to white
// at the right) in colour: the colour table's gray diagonal holds black ink
// only (black and, where the ink set has it, light black: codes 0 and 7),
// and the table is interpolated in tetrahedra, which on the diagonal weigh
// only the diagonal's points, so no cyan, magenta or yellow ink (nor their
// light forms) is printed at all.
TEST_F(RealPlanesTest, NeutralRampPrintsBlackInkOnly)
{
    for (const GoldenCase& c : kGoldenColour) {
        SCOPED_TRACE(std::string(c.media) + " " + c.color);
        const PageInput ramp = grayAcross([](int x, int w) { return x * 255 / std::max(1, w - 1); }, kGoldenLines);
        JobRun run;
        Readback rb;
        qrtools::EscpDecodeResult d;
        printGolden(c.media, c.highSpeed, c.color, [&ramp](int) { return ramp; }, &run, &rb, &d);
        ASSERT_EQ(d.pages.size(), 1u);
        // The engine's planes, by the colours it reported.
        const std::vector<signed char>& order = realengine::rec().order;
        ASSERT_GT(order.size(), 1u);
        long long black = 0, colour = 0;
        for (std::size_t p = 0; p < order.size(); ++p) {
            const int q = rb.planeOf.at(p);
            ASSERT_GE(q, 0);
            const qrtools::EscpPlane& plane = d.pages[0].planes.at(static_cast<std::size_t>(q));
            long long dots = 0;
            for (const Bytes& row : plane.rows)
                dots += std::count_if(row.begin(), row.end(), [](std::uint8_t v) { return (v & 3) != 0; });
            (order[p] == 0 || order[p] == 7 ? black : colour) += dots;
        }
        EXPECT_GT(black, 0);
        EXPECT_EQ(colour, 0);
    }
}

// Jobs of more than one page through both engines: each page is printed
// as its engine lines, the engines' jobs are ended, and the host gets every
// block back. An aborted page ends the microweave engine's job with it (its
// abort releases the engine's instance), so a page after it is refused
// cleanly and the job still ends and frees everything.
struct PagesCase {
    const char* name;
    const char* media;
    const char* highSpeed;
    const char* color;
    const char* page;
    bool abortFirst;
};

TEST_F(RealPlanesTest, SeveralPagesAndAnAbortedPageLeaveNoBlock)
{
    const PagesCase cases[] = {
        {"two pages from the roll", "PhotoLuster_Std_Quality", "On", "Color", "custom.3.6x5in", false},
        {"two pages on cut sheet", "Plain_Std_Speed", "On", "Black", "A4_Sheet", false},
        {"an aborted page, then another", "Plain_Std_Max", "Off", "Color", "custom.3.6x5in", true},
    };
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings settings = settingsOf(c.media, c.highSpeed, c.color, c.page);
        realengine::BothBinding engines;
        const JobRun probe = runJob(resource, settings, {});
        ASSERT_EQ(probe.start, QRN_ERR_NONE);
        EXPECT_EQ(probe.liveAfter, 0);
        PageInput first = framedPhoto(probe.width, 60);
        first.abort = c.abortFirst;
        const PageInput second = framedPhoto(probe.width, 40);
        const JobRun run = runJob(resource, settings, {first, second});
        EXPECT_GT(run.allocated, 0);
        EXPECT_EQ(run.liveAfter, 0);
        const realengine::Recorded& rec = realengine::rec();
        EXPECT_EQ(rec.zothJobs, 0);
        Readback rb;
        readback(settings, rec.order, &rb);
        const qrtools::EscpDecodeResult d = decode(run, rb);
        ASSERT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
        if (c.abortFirst) {
            EXPECT_FALSE(run.printed);
            EXPECT_EQ(run.failure, " StartPage -1000");
            // The microweave engine refused the second page: no line of it
            // was halftoned.
            ASSERT_EQ(rec.pages.size(), 2u);
            EXPECT_TRUE(rec.pages[1].empty());
            // The aborted page ends without its form feed; whatever passes
            // went out before the abort print each dot once.
            for (const auto& page : d.pages)
                EXPECT_EQ(page.repeated, 0);
            continue;
        }
        ASSERT_TRUE(run.printed) << run.failure;
        ASSERT_EQ(rec.pages.size(), 2u);
        ASSERT_EQ(d.pages.size(), 2u) << qrtools::SummarizeEscp(d);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(comparePlanes(rec.pages[i], static_cast<int>(rec.order.size()), rec.stride, rb.mode.dotBits,
                                    rb.planeOf, d.pages[i], rec.leftOffset, rec.topSkip.at(i)),
                      "");
        }
    }
}

}  // namespace

namespace {

std::uint64_t fnv1a(const Bytes& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

int threadCount()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    }
    return -1;
}

// The count once it has stayed the same for 50 ms (at most two seconds): a
// joined thread may stay listed a moment longer.
int stableThreadCount()
{
    int n = threadCount();
    for (int i = 0, same = 0; i < 200 && same < 5; ++i) {
        usleep(10000);
        const int m = threadCount();
        same = m == n ? same + 1 : 0;
        n = m;
    }
    return n;
}

// The count once it has come back to `expected`, or the last one read after
// two seconds: a joined thread may stay listed a moment longer.
int threadCountSettledAt(int expected)
{
    int n = threadCount();
    for (int i = 0; i < 200 && n != expected; ++i) {
        usleep(10000);
        n = threadCount();
    }
    return n;
}

// Jobs of error diffusion (type 5) and hybrid error diffusion (type 6, the
// per-channel threaded path) print exactly the streams they printed before
// the per-channel workers were kept for the page and woken instead of
// polling, and before the direct converter expanded only the inks it
// halftones: FNV-1a 64 hashes of each stream, recorded from that earlier
// implementation on the current model file (its dot-size tables and
// raster-resolution divisors), and carried over to the file's remote flags
// 8020h and paper paths, which changed each stream in one place only: the
// job-start remote block has the banner, cut and paper-path records where
// it had "PM". Any change of a byte, of an order of lines or of a dot
// changes the hash.
TEST_F(RealPlanesTest, ErrorDiffusionJobsPrintTheBytesTheyPrintedBefore)
{
    const std::map<std::string, std::uint64_t> expected = {
        {"Bond_CAD_Speed Off Color custom.3.6x5in", 0x6fe2ef1cb2ca4247ull},
        {"PhotoGloss_Std_Max On Color custom.3.6x5in", 0x15b1aa55494ff2e4ull},
        {"PhotoLuster_Std_Quality On Color A4_Sheet", 0x32f7d6a9a5b9f81cull},
        {"PhotoLuster_Std_Quality On Color custom.3.6x5in", 0x638091d0db6fd878ull},
        {"Plain_Std_Max Off Black custom.3.6x5in", 0x44d3469b462c6e77ull},
        {"Plain_Std_Quality On Black custom.3.6x5in", 0xc9bf85fefd5e248dull},
        {"Plain_Std_Speed On Black A4_Sheet", 0x1b4381d247b3246aull},
        {"Plain_Std_Speed On Color A4_Roll", 0x5395e2892c98d486ull},
        {"Vellum_CAD_Max On Black custom.3.6x5in", 0x158a11661ad618d1ull},
        {"Vellum_CAD_Max On Color custom.3.6x5in", 0xabb5b5232357b718ull},
        {"hybrid 1200x1200 two-bit", 0x47bcaac84423f656ull},
        {"hybrid 2400x1200 one-bit", 0x2c730b8cbbbf55a8ull},
        {"two pages Vellum_CAD_Max", 0x17a05962ddcfa5adull},
    };
    std::map<std::string, std::uint64_t> got;
    for (const PlaneCase& c : kPlaneCases) {
        if (c.halftoneType != 5 && c.halftoneType != 6)
            continue;
        const std::string name = std::string(c.media) + " " + c.highSpeed + " " + c.color + " " + c.page;
        SCOPED_TRACE(name);
        const FramedRun framed = runFramed(resource, settingsOf(c.media, c.highSpeed, c.color, c.page), c.lines);
        ASSERT_EQ(framed.probe.start, QRN_ERR_NONE);
        ASSERT_TRUE(framed.run.printed) << framed.run.failure;
        got[name] = fnv1a(framed.run.stream);
    }
    {
        // Two pages of hybrid error diffusion: the second page's workers
        // and rings are its own.
        const Settings settings = settingsOf("Vellum_CAD_Max", "On", "Color", "custom.3.6x5in");
        realengine::BothBinding engines;
        const JobRun probe = runJob(resource, settings, {});
        ASSERT_EQ(probe.start, QRN_ERR_NONE);
        const JobRun run = runJob(resource, settings, {framedPhoto(probe.width, 90), framedPhoto(probe.width, 70)});
        ASSERT_TRUE(run.printed) << run.failure;
        got["two pages Vellum_CAD_Max"] = fnv1a(run.stream);
    }
    // The model file pairs hybrid error diffusion with no two-bit class and
    // not with 2400 x 1200: variants of it that do (a whole small page of
    // each, the per-channel path with three dot sizes and with one).
    struct Variant {
        const char* name;
        qrtools::HalftoneOverride override;
        const char* media;
        const char* highSpeed;
    };
    const Variant variants[] = {
        {"hybrid 1200x1200 two-bit", {1200, 1200, 2, 6}, "Plain_Std_Max", "Off"},
        {"hybrid 2400x1200 one-bit", {2400, 1200, 1, 6}, "FineArt_Std_Quality", "On"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string path = std::string(QR_TEST_BINARY_DIR) + "/real_planes_variant_" + std::to_string(getpid()) + ".res";
        ASSERT_TRUE(qrtools::modelResourceFileWithHalftones({v.override}).builder.write(path));
        const FramedRun framed = runFramed(path, settingsOf(v.media, v.highSpeed, "Color", "custom.3.6x5in"), -1);
        std::remove(path.c_str());
        ASSERT_EQ(framed.probe.start, QRN_ERR_NONE);
        ASSERT_TRUE(framed.run.printed) << framed.run.failure;
        EXPECT_EQ(realengine::rec().halftone.halftoneType, 6);
        got[v.name] = fnv1a(framed.run.stream);
    }
    for (const auto& [name, hash] : got) {
        const auto it = expected.find(name);
        if (it == expected.end())
            ADD_FAILURE() << "no expected hash for " << name;
        else
            EXPECT_EQ(hash, it->second) << name;
    }
}

// A page of hybrid error diffusion aborted in its middle, while its
// per-channel workers live: the page end stops them, no thread is left
// after the page and no block after the job.
TEST_F(RealPlanesTest, PageAbortedWithLiveWorkersLeavesNoThreadOrBlock)
{
    const Settings settings = settingsOf("Vellum_CAD_Max", "On", "Color", "custom.3.6x5in");
    realengine::BothBinding engines;
    const JobRun probe = runJob(resource, settings, {});
    ASSERT_EQ(probe.start, QRN_ERR_NONE);
    // A thread started and joined first brings up any helper thread of the
    // runtime (the thread sanitizer's), so that `before` counts it.
    std::thread([] {}).join();
    const int before = stableThreadCount();
    int during = -1;
    int after = -1;
    PageInput page = framedPhoto(probe.width, 80);
    const auto line = page.line;
    page.line = [&, line](int y, int w, int bpp, Bytes& out) {
        line(y, w, bpp, out);
        if (y == 60)
            during = threadCount();
    };
    page.abort = true;
    const JobRun run = runJob(resource, settings, {page}, [&] { after = threadCountSettledAt(before); });
    EXPECT_GT(during, before) << "the page's workers were not running";
    EXPECT_EQ(after, before);
    EXPECT_EQ(run.liveAfter, 0);
    EXPECT_EQ(threadCountSettledAt(before), before);
    EXPECT_EQ(realengine::rec().zothJobs, 0);
}

}  // namespace
