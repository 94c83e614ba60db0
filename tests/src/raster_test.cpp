/*
 * Tests the raster line driver, its offset and disc-label stages, the pipeline builder that chains
 * them, and the host heap hooks. A Page builds one pipeline and driver from a QrcgPageInfo, feeds
 * lines through qrcg_raster_print and collects whatever reaches the output callback in a Sink.
 * DiscState drives the disc stage on its own, through a pipe whose output it collects. Each test
 * runs under a ScopedHeap. Tests of allocation failure set qrtest::refuseAfter() to a count of
 * granted blocks, then put it back to -1 so later allocations succeed.
 */
#include "src/raster/cddvd.h"
#include "src/raster/offset.h"
#include "src/raster/raster-helper.h"
#include "src/raster/raster.h"
#include "tests/src/heap_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Line = std::vector<std::uint8_t>;

// Collects the lines that reach the driver's output.
struct Sink {
    std::vector<Line> lines;
    std::vector<int> pixels;
    // The index is compared with lines.size(), the count of lines already accepted. So failAt = 1
    // passes the first line and refuses the second, and -1 never matches.
    int failAt = -1;  // answer -1000 for this line (0-based)

    // A refused line is not recorded, so lines.size() stays equal to failAt and every later line
    // is refused as well.
    static int Output(void* handle, const std::uint8_t* data, int bytes, int pixelCount)
    {
        auto* self = static_cast<Sink*>(handle);
        if (static_cast<int>(self->lines.size()) == self->failAt)
            return -1000;
        self->lines.emplace_back(data, data + bytes);
        self->pixels.push_back(pixelCount);
        return 0;
    }
};

// Value-initialising leaves offset, cddvd and clipping_area at zero, so a page has no stages
// unless a test sets them. A full line is width * bpp bytes, for example 300 * 3 = 900.
QrcgPageInfo pageInfo(int width, int height, int bpp, int dpi = 360)
{
    QrcgPageInfo p{};
    p.size = 56;
    p.input_resolution_x = dpi;
    p.input_resolution_y = dpi;
    p.bytes_per_pixel = bpp;
    p.print_area_x = width;
    p.print_area_y = height;
    return p;
}

// One page's pipeline and line driver around a sink.
class Page {
public:
    // The pipeline is built first because the driver takes it at init. result keeps init's return:
    // 0 on success, and 1 where the tests refuse memory or a stage cannot start.
    explicit Page(const QrcgPageInfo& info)
    {
        pipeline = raster_helper_create_pipeline(&info);
        const QrcgRasterInit init{&sink, Sink::Output};
        result = qrcg_raster_init(&raster, &init, pipeline);
    }
    // The driver is freed before the pipeline it was given is destroyed.
    ~Page()
    {
        qrcg_raster_free(raster);
        raster_helper_destroy_pipeline(pipeline);
    }
    // Passes the line's size for both length arguments. emitted is optional and receives the
    // driver's count of lines sent for this call.
    int print(const Line& line, int* emitted = nullptr)
    {
        return qrcg_raster_print(raster, line.data(), static_cast<int>(line.size()),
                                 static_cast<int>(line.size()), emitted);
    }
    // A null line of length zero. The tests call it after the page's lines and expect 0.
    int flush() { return qrcg_raster_print(raster, nullptr, 0, 0, nullptr); }

    Sink sink;
    QrcgRasterPipeline* pipeline = nullptr;
    QrcgRaster* raster = nullptr;
    int result = -1;
};

// A line whose bytes all carry its number.
Line tagged(int n, int bytes)
{
    // The value is n cut to eight bits, so tags wrap above 255. The tests stay at or below 100.
    return Line(static_cast<std::size_t>(bytes), static_cast<std::uint8_t>(n));
}

class RasterTest : public ::testing::Test {
protected:
    qrtest::ScopedHeap heap;
};

// Lines past the page height report emitted 0 and never reach the sink. The second pass shows that
// after flush the driver starts a fresh page: again 10 lines, the last tagged 9.
TEST_F(RasterTest, WithoutStagesEachPageKeepsItsHeight)
{
    Page page(pageInfo(8, 10, 1));
    ASSERT_EQ(page.result, 0);
    EXPECT_EQ(page.pipeline->numpipe, 0);
    for (int pass = 0; pass < 2; ++pass) {
        page.sink.lines.clear();
        for (int i = 0; i < 13; ++i) {
            int emitted = -1;
            EXPECT_EQ(page.print(tagged(i, 8), &emitted), 0);
            EXPECT_EQ(emitted, i < 10 ? 1 : 0);
        }
        EXPECT_EQ(page.flush(), 0);
        ASSERT_EQ(page.sink.lines.size(), 10u);
        EXPECT_EQ(page.sink.lines.back()[0], 9);
    }
}

// With clipping_area 2 and lines tagged 1..100, 97 lines come out, from 2 to 98. One line is cut
// at the top and two at the bottom.
TEST_F(RasterTest, ClippingCutsOneLineLessAtTheTop)
{
    QrcgPageInfo info = pageInfo(4, 100, 1);
    info.clipping_area = 2;
    Page page(info);
    for (int i = 1; i <= 100; ++i)
        page.print(tagged(i, 4));
    ASSERT_EQ(page.sink.lines.size(), 97u);
    EXPECT_EQ(page.sink.lines.front()[0], 2);
    EXPECT_EQ(page.sink.lines.back()[0], 98);
}

// A page 300 pixels wide at 3 bytes per pixel gives 900 bytes. The 10-byte line is padded with
// 0xFF, the 1000-byte line is cut to 900, and the pixel count passed on is 300.
TEST_F(RasterTest, ShortLinesArePaddedWhiteLongLinesCut)
{
    Page page(pageInfo(300, 5, 3));
    page.print(Line(10, 0x11));
    page.print(Line(1000, 0x22));
    ASSERT_EQ(page.sink.lines.size(), 2u);
    const Line& a = page.sink.lines[0];
    ASSERT_EQ(a.size(), 900u);
    EXPECT_EQ(a[9], 0x11);
    EXPECT_EQ(a[10], 0xFF);
    EXPECT_EQ(a[899], 0xFF);
    EXPECT_EQ(page.sink.lines[1], Line(900, 0x22));
    EXPECT_EQ(page.sink.pixels[0], 300);
}

// The sink's -1000 comes back from print unchanged, and emitted is 0 for the refused line.
TEST_F(RasterTest, OutputErrorsTravelBack)
{
    Page page(pageInfo(4, 10, 1));
    page.sink.failAt = 1;
    int emitted = -1;
    EXPECT_EQ(page.print(tagged(0, 4), &emitted), 0);
    EXPECT_EQ(page.print(tagged(1, 4), &emitted), -1000);
    EXPECT_EQ(emitted, 0);
}

// refuseAfter 0 fails the driver's first allocation. Init then returns 1 and leaves raster null.
// The limit is reset before destroying the pipeline so that teardown runs normally.
TEST_F(RasterTest, NullDriverAndRefusedDriver)
{
    EXPECT_EQ(qrcg_raster_print(nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(qrcg_raster_free(nullptr), 0);
    QrcgPageInfo info = pageInfo(4, 4, 1);
    QrcgRasterPipeline* pipeline = raster_helper_create_pipeline(&info);
    ASSERT_NE(pipeline, nullptr);
    qrtest::refuseAfter() = 0;
    QrcgRaster* raster = nullptr;
    Sink sink;
    const QrcgRasterInit init{&sink, Sink::Output};
    EXPECT_EQ(qrcg_raster_init(&raster, &init, pipeline), 1);
    EXPECT_EQ(raster, nullptr);
    qrtest::refuseAfter() = -1;
    raster_helper_destroy_pipeline(pipeline);
}

// ---------------------------------------------------------------------------
// Offset stage
// ---------------------------------------------------------------------------

TEST_F(RasterTest, OffsetMovesTheImageRightAndDown)
{
    // Here the shift is 10 pixels right (30 bytes at 3 bytes per pixel) and 5 lines down. Output
    // byte 30 holds input byte 0, and byte b holds input byte b - 30. Of the 12 input lines, only
    // the first 7 fit below the 5 white ones, yet every print reports emitted 1.
    QrcgPageInfo info = pageInfo(20, 12, 3);
    info.offset = {1, 10, 5};
    Page page(info);
    ASSERT_EQ(page.result, 0);
    ASSERT_EQ(page.pipeline->numpipe, 1);
    for (int i = 0; i < 12; ++i) {
        Line line(60);
        for (int b = 0; b < 60; ++b)
            line[b] = static_cast<std::uint8_t>(b);
        line[0] = static_cast<std::uint8_t>(100 + i);
        int emitted = -1;
        EXPECT_EQ(page.print(line, &emitted), 0);
        EXPECT_EQ(emitted, 1);
    }
    page.flush();
    // 5 white lines, then the 7 image lines that still fit.
    ASSERT_EQ(page.sink.lines.size(), 12u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page.sink.lines[i], Line(60, 0xFF)) << i;
    for (int i = 5; i < 12; ++i) {
        const Line& l = page.sink.lines[i];
        ASSERT_EQ(l.size(), 60u);
        for (int b = 0; b < 30; ++b)
            EXPECT_EQ(l[b], 0xFF);
        EXPECT_EQ(l[30], 100 + (i - 5));
        for (int b = 31; b < 60; ++b)
            EXPECT_EQ(l[b], b - 30);  // the line's last 30 bytes are cut
    }
}

// A move of 50 pixels on a 20-pixel page is held to the whole line, 60 bytes. A move of 40 lines
// is held to the page height, 12.
TEST_F(RasterTest, OffsetOptionsAreBoundedByThePage)
{
    QrcgPageInfo info = pageInfo(20, 12, 3);
    info.offset = {1, 50, 40};
    QrcgOffsetOpt opt{};
    ASSERT_TRUE(qrcg_offset_make_options(&opt, &info));
    EXPECT_EQ(opt.max_raster_bytes, 60);
    EXPECT_EQ(opt.max_raster_pixels, 20);
    EXPECT_EQ(opt.offset_bytes, 60);
    EXPECT_EQ(opt.remained_blank_rasters, 12);
    EXPECT_EQ(opt.skipping_bottom_rasters_start_height, 0);
}

// A zero move leaves the stage in place but lets lines through unchanged.
TEST_F(RasterTest, OffsetWithoutMoveKeepsEveryLine)
{
    QrcgPageInfo info = pageInfo(4, 6, 1);
    info.offset = {1, 0, 0};
    Page page(info);
    for (int i = 0; i < 6; ++i)
        page.print(tagged(i, 4));
    ASSERT_EQ(page.sink.lines.size(), 6u);
    EXPECT_EQ(page.sink.lines[5], tagged(5, 4));
}

// ---------------------------------------------------------------------------
// Disc-label stage
// ---------------------------------------------------------------------------

struct DiscState {
    // The stage is given opt.pipe, whose output is Collect with this as handle, so its lines land
    // in this object. A width of 0 leaves the line at the disc's own diameter.
    explicit DiscState(int dpi, int hub = 0, int preview = 0, int bpp = 1, int width = 0)
    {
        opt.print_dpi = dpi;
        opt.bytes_per_pixel = bpp;
        opt.inner_hub_diameter = hub;
        opt.preview = preview;
        opt.page_pixels = width;
        opt.pipe = &pipe;
        pipe.output = Collect;
        pipe.output_h = this;
        void* s = nullptr;
        result = qrcg_init_cddvd(&s, &opt);
        state = static_cast<QrcgCDDVD*>(s);
    }
    ~DiscState() { qrcg_free_cddvd(state); }
    // A null line reports n = 0 and records nothing. Otherwise one line is stored with its pixel
    // count.
    static int Collect(void* h, const std::uint8_t* line, int bytes, int pixels, int* n)
    {
        auto* self = static_cast<DiscState*>(h);
        *n = 0;
        if (line == nullptr)
            return 0;
        self->lines.emplace_back(line, line + bytes);
        self->pixels.push_back(pixels);
        *n = 1;
        return 0;
    }
    // Each call takes the mask for the stage's current row and advances it: successive calls give
    // rows 0, 1, ... The run list ends at the first entry of type 'N'.
    std::vector<std::pair<char, int>> mask()
    {
        MASKPATTERN m{};
        qrcg_cddvd_row_mask(state, &m);
        std::vector<std::pair<char, int>> runs;
        for (const PATTERN& p : m.p) {
            if (p.type == 'N')
                break;
            runs.emplace_back(p.type, p.pixels);
        }
        return runs;
    }

    QrcgRasterPipe pipe{};
    QrcgCDDVDOpt opt{};
    QrcgCDDVD* state = nullptr;
    int result = -1;
    std::vector<Line> lines;
    std::vector<int> pixels;
};

using Runs = std::vector<std::pair<char, int>>;

// The radius scales with dpi: 822 at 360, 1644 at 720, 411 at 180. npixels is twice the radius. An
// 18 hub at 360 dpi gives an inside radius of 127. bufsize is npixels * bpp, so a 2000-pixel page
// at 3 bytes per pixel gives 6000.
TEST_F(RasterTest, DiscGeometryByResolution)
{
    struct Case {
        int dpi, hub, R, r, npixels;
    };
    for (const Case& c : {Case{360, 18, 822, 127, 1644}, Case{720, 0, 1644, 0, 3288}, Case{180, 0, 411, 0, 822}}) {
        DiscState d(c.dpi, c.hub);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.state->outside_radius, c.R);
        EXPECT_EQ(d.state->inside_radius, c.r);
        EXPECT_EQ(d.state->npixels, c.npixels);
        EXPECT_EQ(d.state->bufsize, c.npixels);
    }
    // A page wider than the disc widens the line.
    DiscState wide(360, 0, 0, 3, 2000);
    EXPECT_EQ(wide.state->npixels, 2000);
    EXPECT_EQ(wide.state->bufsize, 6000);
}

// Each row's runs sum to 1644. Row 1 centres an 80-pixel chord: 782 + 80 + 782. Writing line_count
// jumps straight to a row. At the centre row the hub splits the chord: 1 + 695 + 252 + 695 + 1,
// where 252 = 2 * 126.
TEST_F(RasterTest, DiscMaskRows)
{
    DiscState d(360, 18);
    EXPECT_EQ(d.mask(), (Runs{{'S', 822}, {'P', 0}, {'S', 822}}));   // row 0: x = 0
    EXPECT_EQ(d.mask(), (Runs{{'S', 782}, {'P', 80}, {'S', 782}}));  // row 1: x = 40
    d.state->line_count = 822;  // the centre row: d = 1, x = 821, hub x1 = 126
    EXPECT_EQ(d.mask(), (Runs{{'S', 1}, {'P', 695}, {'S', 252}, {'P', 695}, {'S', 1}}));
    d.state->line_count = 1644;  // mirrors row 1
    EXPECT_EQ(d.mask(), (Runs{{'S', 782}, {'P', 80}, {'S', 782}}));
    EXPECT_EQ(d.mask(), (Runs{{'S', 822}, {'P', 0}, {'S', 822}}));  // 1645: outside
    d.state->line_count = 5000;
    EXPECT_EQ(d.mask(), (Runs{{'S', 822}, {'P', 0}, {'S', 822}}));
}

TEST_F(RasterTest, DiscPreviewOutlines)
{
    // The 'G' runs are cut from the outer runs. In row 0, 821 + 1 replaces 822 on each side.
    DiscState d(360, 0, 1);
    // Row 0: the chord did not grow, g = 1.
    EXPECT_EQ(d.mask(), (Runs{{'S', 821}, {'G', 1}, {'P', 0}, {'G', 1}, {'S', 821}}));
    // Row 1: x grew from 0 to 40, g = 41; the print run would be negative.
    EXPECT_EQ(d.mask(), (Runs{{'S', 782}, {'G', 41}, {'P', 0}, {'G', 41}, {'S', 782}}));
    // A fresh stage starts its outline anew: chord memory is the stage's own.
    DiscState e(360, 0, 1);
    e.state->line_count = 1;
    EXPECT_EQ(e.mask(), (Runs{{'S', 782}, {'G', 41}, {'P', 0}, {'G', 41}, {'S', 782}}));
}

// offset_top 2 makes the first call emit two white lines ahead of row 0. Row 0 is all white
// because its chord is empty, so two calls give four lines. n is left at 1 by the last call. Row 1
// keeps the image only in pixels 782..861.
TEST_F(RasterTest, DiscLinesThroughTheStage)
{
    DiscState d(360, 18, 0, 1);
    ASSERT_EQ(d.result, 0);
    d.state->init_data.offset_top = 2;
    const Line image(1644, 0x40);
    int n = 0;
    for (int y = 0; y < 2; ++y)
        ASSERT_EQ(qrcg_process_cddvd(d.state, image.data(), 1644, 1644, &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(d.lines.size(), 4u);  // two blank lines, rows 0 and 1
    EXPECT_EQ(d.lines[0], Line(1644, 0xFF));
    EXPECT_EQ(d.lines[1], Line(1644, 0xFF));
    EXPECT_EQ(d.lines[2], Line(1644, 0xFF));
    const Line& row1 = d.lines[3];
    EXPECT_EQ(d.pixels[3], 1644);
    for (int x = 0; x < 1644; ++x)
        EXPECT_EQ(row1[x], (x >= 782 && x < 862) ? 0x40 : 0xFF) << x;
    // A short line: only its pixels are masked; the rest of the disc is white.
    Line shortLine(800, 0x40);
    ASSERT_EQ(qrcg_process_cddvd(d.state, shortLine.data(), 800, 800, &n), 0);
    EXPECT_EQ(d.lines.back().size(), 1644u);
    EXPECT_EQ(d.lines.back()[1643], 0xFF);
}

// In preview at 3 bytes per pixel, row 1's outline turns pixels 782..863 black (41 + 41 = 82
// wide). Pixels from 1646 to the 1700-pixel page width keep the image. Only each pixel's first
// byte is checked.
TEST_F(RasterTest, DiscGuidesAreBlackAndOutsideWideLinesKeepTheImage)
{
    DiscState d(360, 0, 1, 3, 1700);
    const Line image(1700 * 3, 0x40);
    int n = 0;
    ASSERT_EQ(qrcg_process_cddvd(d.state, image.data(), 1700 * 3, 1700, &n), 0);
    ASSERT_EQ(qrcg_process_cddvd(d.state, image.data(), 1700 * 3, 1700, &n), 0);
    const Line& row1 = d.lines[1];
    ASSERT_EQ(row1.size(), 5100u);
    for (int x = 0; x < 1700; ++x) {
        const std::uint8_t want = x < 782 ? 0xFF : x < 864 ? 0x00 : x < 1646 ? 0xFF : 0x40;
        ASSERT_EQ(row1[3 * x], want) << x;
    }
}

// Offset must run before the disc stage, so its three white lines are masked as disc rows 0..2.
// The single printed line becomes row 3, and its centre pixel 822 keeps the image.
TEST_F(RasterTest, PipelineBuildsBothStagesInOrder)
{
    QrcgPageInfo info = pageInfo(1644, 3000, 1);
    info.offset = {1, 0, 3};
    info.cddvd = {1, 18, 0, 0};
    Page page(info);
    ASSERT_EQ(page.result, 0);
    ASSERT_EQ(page.pipeline->numpipe, 2);
    EXPECT_EQ(page.pipeline->pipeline[0]->pipe_process, qrcg_process_offset);
    EXPECT_EQ(page.pipeline->pipeline[1]->pipe_process, qrcg_process_cddvd);
    page.print(Line(1644, 0x40));
    // Three blank lines from the offset stage, masked as disc rows 0..2, then
    // the image as row 3.
    ASSERT_EQ(page.sink.lines.size(), 4u);
    EXPECT_EQ(page.sink.lines[0], Line(1644, 0xFF));
    EXPECT_EQ(page.sink.lines[3][822], 0x40);
    EXPECT_EQ(page.sink.lines[3][0], 0xFF);
}

// Building both stages takes six allocations. Any smaller grant yields null, and destroy is still
// called on that null. With no stages, two grants suffice.
TEST_F(RasterTest, PipelineWithoutMemoryForItsStagesIsRefused)
{
    QrcgPageInfo info = pageInfo(100, 100, 1);
    info.offset = {1, 1, 1};
    info.cddvd = {1, 18, 0, 0};
    // Pipeline, stage array, and a record and options per stage.
    for (int granted = 0; granted <= 6; ++granted) {
        qrtest::refuseAfter() = granted;
        QrcgRasterPipeline* p = raster_helper_create_pipeline(&info);
        qrtest::refuseAfter() = -1;
        if (granted < 6) {
            EXPECT_EQ(p, nullptr) << granted;
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->numpipe, 2);
        }
        raster_helper_destroy_pipeline(p);
    }
    info.offset.use = 0;
    info.cddvd.use = 0;
    qrtest::refuseAfter() = 2;
    QrcgRasterPipeline* plain = raster_helper_create_pipeline(&info);
    qrtest::refuseAfter() = -1;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->numpipe, 0);
    raster_helper_destroy_pipeline(plain);
}

// A hub of 500 exceeds the disc, so init returns 1. Printing still returns 0, but nothing reaches
// the sink.
TEST_F(RasterTest, StageThatCannotStartFailsThePage)
{
    QrcgPageInfo info = pageInfo(100, 100, 1);
    info.cddvd = {1, 500, 0, 0};  // a hub larger than the disc
    Page page(info);
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.print(Line(100, 0)), 0);
    EXPECT_TRUE(page.sink.lines.empty());
}

}  // namespace

namespace {

// Blocks come back zeroed, and freeing null is accepted. Allocation fails both under a zero grant
// and once the host functions are cleared to null.
TEST(QrcgHeap, ZeroFilledBlocksFromTheHost)
{
    qrtest::ScopedHeap heap;
    auto* p = static_cast<unsigned char*>(qrcg_malloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    qrcg_free(p);
    qrcg_free(nullptr);
    qrtest::refuseAfter() = 0;
    EXPECT_EQ(qrcg_malloc(8), nullptr);
    qrtest::refuseAfter() = -1;
    qrcg_heap_set_extern_functions(nullptr, nullptr);
    EXPECT_EQ(qrcg_malloc(8), nullptr);
}

}  // namespace
