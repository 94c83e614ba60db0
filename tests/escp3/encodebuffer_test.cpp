// The band encoders: strip regrouping, image-object framing and the
// reassembled page, read back with the test-side stream reader.
#include "escp3/encodebuffer.h"
#include "escp3/encodejpegbuffer.h"
#include "escp3/encodejpegplusbuffer.h"
#include "escp3/encoderhv2buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/tvspool.h"
#include "escp3/escp3v1_1.h"
#include "tests/escp3/escp3_stream.h"
#include "tests/escp3/jpeg_decode_util.h"
#include "tools/lib/band_images.h"

namespace {

using p3test::Bytes;
using p3test::Object;
using qrtools::Band;
using qrtools::BandPattern;

struct Sink {
    Bytes bytes;
    bool fail = false;
};
BOOL Capture(HANDLE h, LPBYTE data, DWORD n)
{
    auto* s = static_cast<Sink*>(h);
    if (s->fail) return 0;
    s->bytes.insert(s->bytes.end(), data, data + n);
    return 1;
}

// Objects' (vertical position, height, data row), the hand-worked form.
struct Place {
    std::uint32_t y, h, j;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Place& p) { return o << "(" << p.y << "," << p.h << "," << p.j << ")"; }

// A plain-mode spooler, command set 1 at 600 dpi and one encoder.
template <class Encoder>
struct Rig {
    Sink sink;
    CTolvaSpooler spool{0, &Capture, &sink};
    CESCP3V1_1 cmds{tagPOINT{600, 600}, tagPOINT{720, 720}, tagPOINT{100, 100}, tagPOINT{100, 100}, tagPOINT{0, 0}};
    Encoder enc;
    explicit Rig(unsigned pageHeight = 1000, int inputType = 7, int format = 1) : enc(&spool, &cmds, pageHeight)
    {
        EXPECT_TRUE(enc.bInitEncodeBuffa(600, inputType, format, tagPOINT{720, 720}));
    }
    // Hands rows [y0, y0 + h) of `page` as one band, copied into a buffer
    // of the band's own (the caller's band must come back unchanged).
    bool Band(const qrtools::Band& page, int y0, int h, int stride = 0, int x0 = 0, int w = -1)
    {
        if (stride == 0) stride = page.stride;
        if (w < 0) w = page.width;
        Bytes rows(static_cast<std::size_t>(std::max(h, 1)) * stride, 0x5A);
        for (int r = 0; r < h; ++r)
            std::copy_n(page.pixel(0, y0 + r), 4 * page.width, rows.data() + static_cast<std::size_t>(r) * stride);
        const Bytes before = rows;
        ESCP3_tagBitmapParam p{rows.data(), h * stride, x0, 0, x0 + w, h};
        ESCP3_tagTargetPositionForBitmap t{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                                           static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                           static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(h)};
        const bool ok = enc.bWriteENCODEBuff(&p, stride, &t, true);
        EXPECT_EQ(rows, before) << "the encoder changed the caller's band";
        return ok;
    }
    std::vector<Object> Objects() { return p3test::Objects(p3test::Tokens(sink.bytes, false)); }
    std::vector<Place> Places()
    {
        std::vector<Place> out;
        for (const auto& o : Objects()) out.push_back({o.y, o.h, o.j});
        return out;
    }
    // The page as the RHV2 objects paint it, 3 bytes per pixel.
    p3test::Canvas Page(int w, int h, std::uint32_t type = 2)
    {
        p3test::Canvas c(w, h, static_cast<int>(Rhv2GetColorSize(type)));
        for (const auto& o : Objects()) {
            EXPECT_EQ(o.x, 0u);
            p3test::PlaceRhv2(o, type, c);
        }
        return c;
    }
};

using Rhv2Rig = Rig<CEncodeRhv2Buffer>;

// The RGB of `page`, white where `white(y)`.
template <class F>
Bytes Rgb(const Band& page, F white)
{
    Bytes out;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(white(y) ? 0xFF : page.pixel(x, y)[c]);
    return out;
}
Bytes Rgb(const Band& page) { return Rgb(page, [](int) { return false; }); }

// ---------------------------------------------------------------------------
// Strip regrouping, hand-worked
// ---------------------------------------------------------------------------

TEST(EncodeBufferStrip, TwentyRowBandsRegroupIntoWholeStrips)
{
    const Band page = qrtools::makeBand(BandPattern::Gradient, 16, 40, 64);
    Rhv2Rig r;
    // 20 rows at 0: 16 go out at once, rows 16..19 wait in a strip that
    // starts at page row 16.
    ASSERT_TRUE(r.Band(page, 0, 20));
    EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 16, 0}}));
    EXPECT_EQ(r.enc.nHeldRows(), 4);
    // 20 rows at 20: 4 complete the strip (16..23), 16 go out (24..39).
    ASSERT_TRUE(r.Band(page, 20, 20));
    EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 16, 0}, {16, 8, 16}, {24, 16, 24}}));
    EXPECT_EQ(r.enc.nHeldRows(), 0);
    EXPECT_EQ(r.enc.ulGetNextRaster(), 40u);
    EXPECT_EQ(r.enc.ulGetLastWritePos(), 40u);
    ASSERT_TRUE(r.enc.bFlushENCODEBuff());
    EXPECT_EQ(r.Page(16, 40).px, Rgb(page));
}

TEST(EncodeBufferStrip, GapRowsAreWhiteAndFarBandsFlushTheStrip)
{
    const Band page = qrtools::makeBand(BandPattern::Edges, 16, 64, 64);
    {
        Rhv2Rig r;
        // Rows 20, 21 are missing: they enter the strip white.
        ASSERT_TRUE(r.Band(page, 0, 20));
        ASSERT_TRUE(r.Band(page, 22, 20));
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        // 16 rows at 0; strip 16..23; 16 rows 24..39; 40, 41 held then flushed.
        EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 16, 0}, {16, 8, 16}, {24, 16, 24}, {40, 2, 40}}));
        const Band top = [&] {
            Band b = page;
            b.height = 42;
            return b;
        }();
        EXPECT_EQ(r.Page(16, 42).px, Rgb(top, [](int y) { return y == 20 || y == 21; }));
    }
    {
        Rhv2Rig r;
        // A band 14 rows below the strip's start: the strip goes out with
        // its 4 rows, then the band as if the strip were empty.
        ASSERT_TRUE(r.Band(page, 0, 20));
        ASSERT_TRUE(r.Band(page, 30, 20));
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 16, 0}, {16, 4, 16}, {30, 16, 30}, {46, 4, 46}}));
    }
    {
        Rhv2Rig r;
        // Five rows wait; the flush sends them as a 5-row object.
        ASSERT_TRUE(r.Band(page, 0, 5));
        EXPECT_TRUE(r.sink.bytes.empty());
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 5, 0}}));
        EXPECT_TRUE(r.enc.bFlushENCODEBuff());  // nothing held: true, nothing sent
        EXPECT_EQ(r.Places().size(), 1u);
    }
}

// Sequences of bands that must reassemble to the page whatever their
// heights, start rows, order or strides.
struct StripCase {
    const char* name;
    std::vector<int> heights;  // consecutive bands from `start` (descending when `down` is false)
    int start;
    bool descending;
    std::vector<int> strides;  // per band; 0 keeps the page's
};

TEST(EncodeBufferStrip, BandSequencesReassembleThePage)
{
    const std::vector<StripCase> cases = {
        {"OneToNineRows", {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5}, 0, false, {}},
        {"MidStripStart", {3, 9, 17, 4, 11, 6, 10}, 3, false, {}},
        {"NineRowBands", {9, 9, 9, 9, 9, 9, 9}, 0, false, {}},
        {"Descending", {12, 12, 12, 12, 12}, 0, true, {}},
        {"DescendingOddRows", {5, 7, 9, 3, 11, 13}, 0, true, {}},
        {"StrideChangeWithRowsHeld", {13, 13, 13, 13}, 0, false, {0, 96, 96, 80}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        int total = k.start;
        for (int h : k.heights) total += h;
        const Band page = qrtools::makeBand(BandPattern::Noise, 13, total, 64);
        Rhv2Rig r;
        if (!k.descending) {
            int y = k.start;
            for (std::size_t i = 0; i < k.heights.size(); ++i) {
                ASSERT_TRUE(r.Band(page, y, k.heights[i], k.strides.empty() ? 0 : k.strides[i]));
                y += k.heights[i];
            }
        } else {
            int y = total;
            for (int h : k.heights) {
                y -= h;
                ASSERT_TRUE(r.Band(page, y, h));
            }
        }
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        EXPECT_EQ(r.Page(13, total).px, Rgb(page, [&](int y) { return y < k.start; }));
        for (const auto& o : r.Objects()) EXPECT_EQ(o.w, 13u);
    }
}

TEST(EncodeBufferStrip, PageResetDropsTheHeldRows)
{
    const Band page = qrtools::makeBand(BandPattern::Gradient, 16, 24, 64);
    Rhv2Rig r;
    ASSERT_TRUE(r.Band(page, 0, 20));  // 4 rows held
    r.enc.vResetPage();                // the page was aborted
    EXPECT_EQ(r.enc.ulGetNextRaster(), 0u);
    EXPECT_EQ(r.enc.ulGetLastWritePos(), 0u);
    ASSERT_TRUE(r.Band(page, 0, 8));
    ASSERT_TRUE(r.enc.bFlushENCODEBuff());
    EXPECT_EQ(r.Places(), (std::vector<Place>{{0, 16, 0}, {0, 8, 0}}));
    EXPECT_EQ(r.enc.ulGetNextRaster(), 8u);
}

TEST(EncodeBufferStrip, EndOfPageFiller)
{
    const Band page = qrtools::makeBand(BandPattern::Gradient, 16, 8, 64);
    {
        // Next raster 1000 on a 1003-row page: a white block of 3 rows at
        // row 1000, 8 pixels wide.
        Rhv2Rig r(1003);
        ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(page.bytes.data()), 8 * 64, 0, 0, 16, 8};
        ESCP3_tagTargetPositionForBitmap t{0, 992, 16, 8, 992, 8};
        ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 64, &t, true));
        ASSERT_EQ(r.enc.ulGetNextRaster(), 1000u);
        const std::size_t before = r.Objects().size();
        ASSERT_TRUE(r.enc.bOutBunnerObject());
        const auto objects = r.Objects();
        ASSERT_EQ(objects.size(), before + 1);
        const Object& f = objects.back();
        EXPECT_EQ((Place{f.y, f.h, f.j}), (Place{1000, 3, 1000}));
        EXPECT_EQ(f.w, 8u);
        p3test::Canvas c(8, 1003, 3);
        std::fill(c.px.begin(), c.px.end(), 0);
        EXPECT_EQ(p3test::PlaceRhv2(f, 2, c), 3);
        EXPECT_TRUE(std::all_of(c.px.begin() + 1000 * 24, c.px.end(), [](std::uint8_t v) { return v == 0xFF; }));
    }
    {
        // Next raster a multiple of the page height, or a page height of
        // 0: nothing to pad.
        Rhv2Rig r(8);
        ASSERT_TRUE(r.Band(page, 0, 8));
        const std::size_t n = r.sink.bytes.size();
        EXPECT_TRUE(r.enc.bOutBunnerObject());
        EXPECT_EQ(r.sink.bytes.size(), n);
        r.enc.ResetPageHeight(0);
        EXPECT_TRUE(r.enc.bOutBunnerObject());
        EXPECT_EQ(r.sink.bytes.size(), n);
    }
    for (const int rows : {16, 13}) {
        // A roll whose first page is 24 rows and whose later pages are 16:
        // the second page starts at row 24. Printed to its end (rows 24..39)
        // it needs no filler (40 is no multiple of 16, but the page is
        // full); printed to row 36 it gets 3 white rows up to row 40.
        Rhv2Rig r(24);
        r.enc.vBaseVPositionIncriment();
        r.enc.ResetPageHeight(16);
        ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(page.bytes.data()), 8 * 64, 0, 0, 16, 8};
        for (int y = 0; y < rows; y += 8) {
            const auto n = static_cast<std::uint32_t>(std::min(8, rows - y));
            p.top = 0;
            p.bottom = static_cast<std::int32_t>(n);
            ESCP3_tagTargetPositionForBitmap t{0, static_cast<std::uint32_t>(y), 16, n, static_cast<std::uint32_t>(y), n};
            ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 64, &t, true));
        }
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        const std::size_t before = r.Objects().size();
        ASSERT_TRUE(r.enc.bOutBunnerObject());
        const auto objects = r.Objects();
        if (rows == 16) {
            EXPECT_EQ(objects.size(), before) << "a filler over the page's last rows";
        } else {
            ASSERT_EQ(objects.size(), before + 1);
            EXPECT_EQ((Place{objects.back().y, objects.back().h, objects.back().j}), (Place{37, 3, 37}));
        }
    }
}

// ---------------------------------------------------------------------------
// RHV2 objects
// ---------------------------------------------------------------------------

TEST(EncodeRhv2, ObjectFramingAndChunks)
{
    const Band page = qrtools::makeBand(BandPattern::Edges, 24, 20, 100);
    Rhv2Rig r;
    ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(page.bytes.data()), 20 * 100, 0, 0, 24, 20};
    ESCP3_tagTargetPositionForBitmap t{5, 7, 24, 20, 7, 20};
    ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 100, &t, false));
    const auto tokens = p3test::Tokens(r.sink.bytes, false);
    std::vector<std::string> names;
    for (const auto& k : tokens) names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mkim", "proc", "dsnd", "dsnd", "dsnd", "dsnd"}));
    const auto objects = p3test::Objects(tokens);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].status, (std::vector<int>{0, 0, 0, 1}));
    std::vector<std::uint32_t> lines;
    for (int k = 0; k < 3; ++k) lines.push_back(p3test::Be32(objects[0].chunks[k].data() + 4));
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{8, 8, 4}));
    EXPECT_TRUE(objects[0].chunks[3].empty());
    EXPECT_EQ(objects[0].x, 5u);
    EXPECT_EQ(objects[0].denominator, 600u);

    // An object without lines: mkim, proc and the closing chunk alone.
    r.sink.bytes.clear();
    ESCP3_tagBitmapParam none{const_cast<std::uint8_t*>(page.bytes.data()), 20 * 100, 0, 0, 24, 0};
    ESCP3_tagTargetPositionForBitmap t0{0, 0, 24, 0, 0, 0};
    ASSERT_TRUE(r.enc.bConvertAndSend(&none, &t0));
    names.clear();
    for (const auto& k : p3test::Tokens(r.sink.bytes, false)) names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mkim", "proc", "dsnd"}));
}

TEST(EncodeRhv2, PixelLayouts)
{
    // A blue-first pixel (10, 20, 30, x) is coded red 30, green 20, blue 10.
    Bytes px = {10, 20, 30, 0x99, 1, 2, 3, 0x99, 0, 0, 0, 0x99};
    {
        Rig<CEncodeRhv2Buffer> r(1000, 8, 1);
        EXPECT_EQ(r.enc.Mode(), 2);
        ESCP3_tagBitmapParam p{px.data(), 12, 0, 0, 3, 1};
        ESCP3_tagTargetPositionForBitmap t{0, 0, 3, 1, 0, 1};
        ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 12, &t, false));
        p3test::Canvas c(3, 1, 3);
        p3test::PlaceRhv2(r.Objects().at(0), 2, c);
        EXPECT_EQ(c.px, (Bytes{30, 20, 10, 3, 2, 1, 0, 0, 0}));
    }
    {
        // Print format 0: the composite-black pixels (18, 18, 18, x) go out
        // as one gray byte each; an uneven pixel takes the weighted mean
        // (30 x 1 + 59 x 2 + 11 x 3) / 100 = 1.
        Bytes gray = {18, 18, 18, 0x99, 1, 2, 3, 0x99, 255, 255, 255, 0x99};
        Rig<CEncodeRhv2Buffer> r(1000, 7, 0);
        EXPECT_EQ(r.enc.Mode(), 0);
        ESCP3_tagBitmapParam p{gray.data(), 12, 0, 0, 3, 1};
        ESCP3_tagTargetPositionForBitmap t{0, 0, 3, 1, 0, 1};
        ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 12, &t, false));
        p3test::Canvas c(3, 1, 1);
        p3test::PlaceRhv2(r.Objects().at(0), 0, c);
        EXPECT_EQ(c.px, (Bytes{18, 1, 255}));
    }
    {
        // 8-bit gray: one byte per pixel in and out; widths below 3 too.
        Bytes gray = {7, 9, 0x55, 0x55, 11, 13, 0x55, 0x55};
        Rig<CEncodeRhv2Buffer> r(1000, 0, 1);
        EXPECT_TRUE(r.enc.bCanInput8bitGray());
        ESCP3_tagBitmapParam p{gray.data(), 8, 0, 0, 2, 2};
        ESCP3_tagTargetPositionForBitmap t{0, 0, 2, 2, 0, 2};
        ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 4, &t, false));
        p3test::Canvas c(2, 2, 1);
        p3test::PlaceRhv2(r.Objects().at(0), 0, c);
        EXPECT_EQ(c.px, (Bytes{7, 9, 11, 13}));
    }
}

TEST(EncodeRhv2, InputTypes)
{
    struct Case {
        int type, format;
        bool ok;
        int mode;
    };
    const Case cases[] = {{0, 1, true, 0}, {0, 0, true, 0}, {4, 1, true, 1}, {4, 0, true, 0},
                          {7, 1, true, 2}, {8, 0, true, 0}, {5, 1, false, 0}, {1, 0, false, 0}};
    for (const auto& k : cases) {
        Sink s;
        CTolvaSpooler spool(0, &Capture, &s);
        CESCP3V1_1 cmds(tagPOINT{600, 600}, tagPOINT{720, 720}, tagPOINT{1, 1}, tagPOINT{1, 1}, tagPOINT{0, 0});
        CEncodeRhv2Buffer enc(&spool, &cmds, 100);
        EXPECT_EQ(enc.bInitEncodeBuffa(600, k.type, k.format, tagPOINT{}), k.ok) << k.type << "/" << k.format;
        if (k.ok) {
            EXPECT_EQ(enc.Mode(), k.mode) << k.type << "/" << k.format;
        }
    }
}

// ---------------------------------------------------------------------------
// Checks and failures
// ---------------------------------------------------------------------------

TEST(EncodeBufferChecks, RowsOutsideTheirBufferAreRefused)
{
    Bytes rows(8 * 64, 0x80);
    struct Case {
        const char* name;
        ESCP3_tagBitmapParam p;
        int stride;
    };
    const Case cases[] = {
        {"RightPastStride", {rows.data(), 8 * 64, 0, 0, 17, 8}, 64},
        {"BottomPastBuffer", {rows.data(), 8 * 64, 0, 0, 16, 9}, 64},
        {"BufferSizeSmall", {rows.data(), 7 * 64, 0, 0, 16, 8}, 64},
        {"LeftAfterRight", {rows.data(), 8 * 64, 9, 0, 8, 8}, 64},
        {"NegativeTop", {rows.data(), 8 * 64, 0, -1, 16, 8}, 64},
        {"NoBits", {nullptr, 8 * 64, 0, 0, 16, 8}, 64},
        {"ZeroStride", {rows.data(), 8 * 64, 0, 0, 0, 8}, 0},
    };
    for (const auto& k : cases) {
        Rhv2Rig r;
        auto p = k.p;
        ESCP3_tagTargetPositionForBitmap t{0, 0, 16, 8, 0, 8};
        EXPECT_FALSE(r.enc.bWriteENCODEBuff(&p, k.stride, &t, true)) << k.name;
        EXPECT_TRUE(r.sink.bytes.empty()) << k.name;
    }
    // An encoder whose pixel format was never chosen takes nothing.
    Sink s;
    CTolvaSpooler spool(0, &Capture, &s);
    CESCP3V1_1 cmds(tagPOINT{600, 600}, tagPOINT{720, 720}, tagPOINT{1, 1}, tagPOINT{1, 1}, tagPOINT{0, 0});
    CEncodeJpegBuffer enc(&spool, &cmds, 100);
    ESCP3_tagBitmapParam p{rows.data(), 8 * 64, 0, 0, 16, 8};
    ESCP3_tagTargetPositionForBitmap t{0, 0, 16, 8, 0, 8};
    EXPECT_FALSE(enc.bWriteENCODEBuff(&p, 64, &t, true));
}

TEST(EncodeBufferChecks, SpoolerFailureIsAFalseResultAndKeepsTheStrip)
{
    const Band page = qrtools::makeBand(BandPattern::Gradient, 16, 24, 64);
    Rhv2Rig r;
    ASSERT_TRUE(r.Band(page, 0, 4));
    r.sink.fail = true;
    EXPECT_FALSE(r.enc.bFlushENCODEBuff());
    EXPECT_EQ(r.enc.nHeldRows(), 4);
    Rig<CEncodeJpegBuffer> j;
    j.sink.fail = true;
    ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(page.bytes.data()), 24 * 64, 0, 0, 16, 16};
    ESCP3_tagTargetPositionForBitmap t{0, 0, 16, 16, 0, 16};
    // The failure shows at the first flush of the spooler's buffer.
    EXPECT_FALSE(j.enc.bWriteENCODEBuff(&p, 64, &t, false));
}

// ---------------------------------------------------------------------------
// JPEG objects, decoded by independent decoders
// ---------------------------------------------------------------------------

// Feeds `page` in bands of `band` rows, flushes, and paints each object's
// decoded stream at its place; answers the PSNR of the worst channel.
template <class Encoder>
double JpegPagePsnr(const Band& page, int band, bool twelveBit, int* objects)
{
    const std::string name = twelveBit ? "ffmpeg" : "djpeg";
    const std::string prog = qrtools::findOnPath(name);
    if (prog.empty()) return -1;
    Rig<Encoder> r(static_cast<unsigned>(page.height));
    for (int y = 0; y < page.height; y += band) EXPECT_TRUE(r.Band(page, y, std::min(band, page.height - y)));
    EXPECT_TRUE(r.enc.bFlushENCODEBuff());
    std::vector<double> canvas(static_cast<std::size_t>(page.width) * page.height * 3, -1000.0);
    const auto list = r.Objects();
    *objects = static_cast<int>(list.size());
    for (const auto& o : list) {
        EXPECT_TRUE(o.closed);
        EXPECT_EQ(o.status.back(), 1);
        // The first chunk is the stream header alone: SOI, no scan yet.
        EXPECT_GE(o.chunks.front().size(), 2u);
        EXPECT_EQ(o.chunks.front()[0], 0xFF);
        EXPECT_EQ(o.chunks.front()[1], 0xD8);
        const Bytes stream = o.Joined();
        const int lines = static_cast<int>(o.h);
        const auto d = twelveBit ? jpegtest::DecodeWithFfmpeg(prog, stream, jpegtest::FrameWidth(o.w, lines), lines)
                                 : jpegtest::DecodeWithDjpeg(prog, stream);
        if (!d) {
            ADD_FAILURE() << name << " did not decode an object";
            return 0;
        }
        EXPECT_EQ(d->height, lines);
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < static_cast<int>(o.w); ++x)
                for (int c = 0; c < 3; ++c)
                    canvas[(static_cast<std::size_t>(o.j + y) * page.width + o.x + x) * 3 + c] = d->at(x, y, c);
    }
    double worst = 99;
    for (int c = 0; c < 3; ++c) {
        double se = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const double e = canvas[(static_cast<std::size_t>(y) * page.width + x) * 3 + c] - page.pixel(x, y)[c];
                se += e * e;
            }
        const double mse = se / (static_cast<double>(page.width) * page.height);
        worst = std::min(worst, mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
    }
    return worst;
}

TEST(EncodeJpeg, PagesDecodeAbove40dB)
{
    const Band page = qrtools::makeBand(BandPattern::Gradient, 96, 60, 400);
    int objects = 0;
    const double base = JpegPagePsnr<CEncodeJpegBuffer>(page, 12, false, &objects);
    if (base < 0) GTEST_SKIP() << "djpeg is not installed";
    EXPECT_GT(base, 40.0);
    // 60 rows in bands of 12: objects of 8 rows (0..7), strips and whole
    // groups, the last 4 rows flushed.
    EXPECT_GE(objects, 6);
    const double plus = JpegPagePsnr<CEncodeJpegPlusBuffer>(page, 12, true, &objects);
    if (plus < 0) GTEST_SKIP() << "ffmpeg is not installed";
    EXPECT_GT(plus, 40.0);
}

TEST(EncodeJpeg, LargeObjectsArriveInSeveralChunks)
{
    const Band page = qrtools::makeBand(BandPattern::Noise, 1200, 64, 4800);
    Rig<CEncodeJpegPlusBuffer> r(64);
    ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(page.bytes.data()), 64 * 4800, 0, 0, 1200, 64};
    ESCP3_tagTargetPositionForBitmap t{0, 0, 1200, 64, 0, 64};
    ASSERT_TRUE(r.enc.bWriteENCODEBuff(&p, 4800, &t, true));
    const auto objects = r.Objects();
    ASSERT_EQ(objects.size(), 1u);
    const auto& s = objects[0].status;
    ASSERT_GE(s.size(), 3u);
    EXPECT_TRUE(std::all_of(s.begin(), s.end() - 1, [](int v) { return v == 0; }));
    EXPECT_EQ(s.back(), 1);
    for (const auto& c : objects[0].chunks) {
        EXPECT_LE(c.size(), 32768u);
        EXPECT_EQ(c.size() % 16, 0u);
    }
}

TEST(EncodeJpeg, InputTypes)
{
    Sink s;
    CTolvaSpooler spool(0, &Capture, &s);
    CESCP3V1_1 cmds(tagPOINT{600, 600}, tagPOINT{720, 720}, tagPOINT{1, 1}, tagPOINT{1, 1}, tagPOINT{0, 0});
    CEncodeJpegBuffer enc(&spool, &cmds, 100);
    EXPECT_FALSE(enc.bInitEncodeBuffa(600, 4, 1, tagPOINT{}));
    EXPECT_TRUE(enc.bInitEncodeBuffa(600, 0, 1, tagPOINT{}));
    EXPECT_TRUE(enc.bInitEncodeBuffa(600, 8, 1, tagPOINT{}));
    EXPECT_FALSE(enc.bCanInput8bitGray());
}

}  // namespace
