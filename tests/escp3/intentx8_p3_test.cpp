// The ESC/P3 band front end over a stand-in colour engine: the qlty it
// sends when built, and the rows and places of the bands it hands the RHV2
// encoder, read back from the printer stream.
#include "escp3/intentx8_p3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/hvn80dll.h"
#include "core/tvbuffer.h"
#include "core/tvspool.h"
#include "escp3/encodebuffer.h"
#include "escp3/encodejpegbuffer.h"
#include "escp3/encoderhv2buffer.h"
#include "escp3/escp3v1_1.h"
#include "escp3/escp3v1_2.h"
#include "tests/escp3/escp3_stream.h"

namespace {

using p3test::Bytes;

BOOL Capture(HANDLE h, LPBYTE data, DWORD n)
{
    auto* s = static_cast<Bytes*>(h);
    s->insert(s->end(), data, data + n);
    return 1;
}

// An engine that answers success, hands out one instance and a 2-byte
// screening table.
HVNDLL_ENTRY Engine()
{
    HVNDLL_ENTRY e{};
    e.A_QrhtHVN_GetDefaultValue = [](_HVN_OPTION_INFO*) { return 0; };
    e.A_QrhtHVN_GetOutputColorOrderRough = [](int, signed char*, _HVN_CALLBACK_FUNC*) { return 0; };
    e.A_QrhtHVN_CreateInstance = [](void** inst, const _HVN_IMAGE_INFO*, const _HVN_HALFTONE_INFO*,
                                    const _HVN_OPTION_INFO*, _HVN_CALLBACK_FUNC*, int) {
        static int instance;
        *inst = &instance;
        return 0;
    };
    e.A_QrhtHVN_DeleteInstance = [](void*) { return 0; };
    e.A_QrhtHVN_SetBRSFunc = [](void*, const _HVN_BRS_FUNC*) { return 0; };
    e.A_QrhtHVN_StartPage = [](void*, const int*) { return 0; };
    e.A_QrhtHVN_Halftone = [](void*, unsigned char**, int*, const void**, const unsigned char**, int, int, int,
                              int) { return 0; };
    e.A_QrhtHVN_ConvertColor = [](void*, unsigned char**, int*, int*, const void**, const unsigned char**, int,
                                  int, int, int) { return 0; };
    e.A_QrhtHVN_EndPage = [](void*) { return 0; };
    e.A_QrhtHVN_GetOutputColorOrder = [](void*, signed char*) { return 0; };
    e.A_QrhtHVN_GetOutputBufferSize = [](void*, int*) { return 0; };
    e.A_QrhtHVN_GetDotCount = [](void*, unsigned int*, int) { return 0; };
    e.A_QrhtHVN_GetSlut = [](void*, unsigned char** table, int* size) {
        static unsigned char slut[2] = {0x51, 0x52};
        *table = slut;
        *size = 2;
        return 0;
    };
    e.A_QrhtHVN_ResetSwitchingPos = [](void*, const int*) { return 0; };
    return e;
}

constexpr int W = 16;      // page and band width, pixels
constexpr int H = 64;      // page height

template <class Set = CESCP3V1_1>
struct Rig {
    HVNDLL_ENTRY entry = Engine();
    CHVNDLL hvn{"hvn", entry};
    CTolvaBuffer buffer{4, 2, 0, W, POINT{720, 720}, POINT{720, 720}, 2, 1};
    Bytes sink;
    CTolvaSpooler spool{0, &Capture, &sink};
    Set cmds{tagPOINT{720, 720}, tagPOINT{720, 720}, tagPOINT{W, H}, tagPOINT{W, H}, tagPOINT{0, 0}};
    CEncodeRhv2Buffer enc{&spool, &cmds, H};
    tagHTSTRUCT3_5 ht{};
    tagHTINITSTRUCT init{};
    std::unique_ptr<CIntentX_ESCP3> fe;

    Rig()
    {
        ht.halftone_type = 3;
        ht.gamma = 150;
        init.nSrcFormat = 7;
        init.nPrtFormat = 1;
        init.nKey12000 = 7;
        init.nWidth = W;
        init.nLength = H;
        init.nKey11014 = -1;
        init.nKey11015 = -1;
        init.nKey11029 = -1;
        init.nKey11030 = -1;
        init.pBuffer = &buffer;
        init.lpHTStruct = &ht;
        init.pHVNDLL = &hvn;
        init.nVExpand = 2;
        init.nInkUnit = 1;
        init.ptSrcRes = {720, 720};
        init.ptPrtRes = {720, 720};
        init.pSpooler = &spool;
        init.pESCP3Cmd = &cmds;
        init.pEncodeBuffer = &enc;
        for (int& d : init.nDuty) d = 1024;
    }
    CIntentX_ESCP3& Make(int rotate = 0)
    {
        fe = std::make_unique<CIntentX_ESCP3>(&init, rotate, 2);
        EXPECT_EQ(fe->StartPage(), 0);
        return *fe;
    }
    // A band of `rows` RGBX rows at page row `top`; pixel (x, r) is
    // (top + r, x, 7, 0x99) unless given.
    // `same`: the caller's band must come back unchanged (the base pipeline
    // converts it in place for black-and-white printing).
    int Band(int top, int rows, const Bytes* pixels = nullptr, bool same = true)
    {
        Bytes px(static_cast<std::size_t>(rows) * W * 4);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < W; ++x) {
                BYTE* p = &px[(static_cast<std::size_t>(r) * W + x) * 4];
                p[0] = static_cast<BYTE>(top + r), p[1] = static_cast<BYTE>(x), p[2] = 7, p[3] = 0x99;
            }
        if (pixels != nullptr) px = *pixels;
        const Bytes before = px;
        BANDBMP bmp{W * 4, px.data()};
        RECT clip{0, 0, W, rows};
        RECT image{0, top, W, top + rows};
        const int r = fe->BandOut(&clip, &bmp, nullptr, &image, nullptr);
        if (same) {
            EXPECT_EQ(px, before) << "the front end changed the caller's band";
        }
        return r;
    }
    std::vector<p3test::Token> Tokens()
    {
        spool.Flush();
        return p3test::Tokens(sink, false);
    }
    p3test::Canvas Page(int w = W, int h = H)
    {
        EXPECT_TRUE(enc.bFlushENCODEBuff());
        p3test::Canvas c(w, h, 3);
        for (const auto& o : p3test::Objects(Tokens())) p3test::PlaceRhv2(o, 2, c);
        return c;
    }
};

TEST(IntentXEscP3, QualitySentOnceWhenBuilt)
{
    Rig<CESCP3V1_2> r;
    r.init.nDuty[0] = 700;
    r.init.nDuty[3] = 900;
    r.ht.color_correction = 5;
    r.init.dwMWMode = 0x01020304;
    r.Make();
    const auto tokens = r.Tokens();
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].name, "qlty");
    EXPECT_EQ(tokens[1].name, "make");
    const Bytes& q = tokens[0].body;
    // Four planes: 69 + 2 x 4 bytes; F 0 (halftone type 3), I 5, G the mode
    // word, gamma 150, values 700, 1024, 1024, 900.
    ASSERT_EQ(q.size(), 77u);
    EXPECT_EQ(q[30], 0);
    EXPECT_EQ(Bytes(q.begin() + 41, q.begin() + 45), (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(Bytes(q.begin() + 47, q.begin() + 51), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(q.begin() + 53, q.begin() + 57), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(q.begin() + 59, q.begin() + 61), (Bytes{0x00, 0x96}));
    EXPECT_EQ(Bytes(q.begin() + 67, q.begin() + 77), (Bytes{0, 4, 0x02, 0xBC, 0x04, 0, 0x04, 0, 0x03, 0x84}));
}

TEST(IntentXEscP3, ConstructionFailures)
{
    {
        // Halftone type 2 has no code in command set 1: no qlty is sent
        // (the engine's screening table went out with its instance).
        Rig<> r;
        r.ht.halftone_type = 2;
        EXPECT_THROW(CIntentX_ESCP3(&r.init, 0, 0), const char*);
        for (const auto& t : r.Tokens()) EXPECT_NE(t.name, "qlty");
    }
    {
        // Four bytes per pixel of type 4: not for the JPEG encoders.
        Rig<> r;
        CEncodeJpegBuffer jpeg(&r.spool, &r.cmds, H);
        r.init.pEncodeBuffer = &jpeg;
        r.init.nSrcFormat = 4;
        try {
            CIntentX_ESCP3 fe(&r.init, 0, 0);
            ADD_FAILURE() << "no exception";
        } catch (const char* e) {
            EXPECT_STREQ(e, "Illegal Parameter Exception");
        } catch (int e) {
            ADD_FAILURE() << "the base refused the layout: " << e;
        }
    }
    {
        Rig<> r;
        r.init.pEncodeBuffer = nullptr;
        EXPECT_THROW(CIntentX_ESCP3(&r.init, 0, 0), const char*);
    }
}

TEST(IntentXEscP3, BandsReassembleAtTheirRows)
{
    Rig<> r;
    r.Make();
    // An all-zero valid rectangle does nothing.
    RECT none{0, 0, 0, 0};
    BANDBMP bmp{W * 4, nullptr};
    RECT image{0, 0, W, 4};
    EXPECT_EQ(r.fe->BandOut(&none, &bmp, nullptr, &image, nullptr), 0);
    for (int y = 0; y < 40; y += 10) ASSERT_EQ(r.Band(y, 10), 0);
    const auto c = r.Page();
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(c.px[(static_cast<std::size_t>(y) * W + 5) * 3], y) << y;
        EXPECT_EQ(c.px[(static_cast<std::size_t>(y) * W + 5) * 3 + 1], 5) << y;
    }
}

TEST(IntentXEscP3, BandsOutsideTheirBufferAreRefused)
{
    Rig<> r;
    r.Make();
    Bytes px(4 * W * 4);
    BANDBMP bmp{W * 4, px.data()};
    RECT image{0, 0, W, 4};
    RECT tooTall{0, 0, W, 5};
    EXPECT_EQ(r.fe->BandOut(&tooTall, &bmp, nullptr, &image, nullptr), -203);
    BANDBMP narrow{W * 4 - 4, px.data()};
    RECT clip{0, 0, W, 4};
    EXPECT_EQ(r.fe->BandOut(&clip, &narrow, nullptr, &image, nullptr), -203);
    RECT flat{0, 0, W, 0};
    EXPECT_EQ(r.fe->BandOut(&clip, &bmp, nullptr, &flat, nullptr), -203);
}

TEST(IntentXEscP3, CompositeBlackInItsOwnBuffer)
{
    Rig<> r;
    r.init.nCB = 1;
    r.Make();
    Bytes px(static_cast<std::size_t>(W) * 4, 0);
    const BYTE pixels[3][4] = {{10, 20, 30, 1}, {0, 0, 0, 2}, {255, 255, 255, 3}};
    for (int x = 0; x < 3; ++x) std::memcpy(&px[static_cast<std::size_t>(x) * 4], pixels[x], 4);
    ASSERT_EQ(r.Band(0, 1, &px, false), 0);
    const auto c = r.Page(W, 1);
    // (30 x 10 + 59 x 20 + 11 x 30) / 100 = 18.
    EXPECT_EQ(Bytes(c.px.begin(), c.px.begin() + 9), (Bytes{18, 18, 18, 0, 0, 0, 255, 255, 255}));
}

TEST(IntentXEscP3, PortraitBands)
{
    Rig<> r;
    r.Make(1);
    // Two rows of 16 pixels become 16 rows of 2 pixels; the first column
    // holds the band's last row.
    ASSERT_EQ(r.Band(0, 2), 0);
    r.enc.bFlushENCODEBuff();
    const auto objects = p3test::Objects(r.Tokens());
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0].w, 2u);
    p3test::Canvas c(2, H, 3);
    for (const auto& o : objects) p3test::PlaceRhv2(o, 2, c);
    for (int i = 0; i < W; ++i) {
        EXPECT_EQ(c.at(0, i)[0], 1) << i;  // band row 1
        EXPECT_EQ(c.at(1, i)[0], 0) << i;  // band row 0
        EXPECT_EQ(c.at(0, i)[1], i) << i;  // column i of the band
    }
}

TEST(IntentXEscP3, OriginModeWritesTheFirstBandAtTheTop)
{
    Rig<> r;
    r.init.bSP = 1;
    r.Make();
    ASSERT_EQ(r.Band(5, 8), 0);
    const auto objects = p3test::Objects(r.Tokens());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].y, 0u);
    EXPECT_EQ(objects[0].j, 0u);
}

TEST(IntentXEscP3, GapsBecomeWhiteRowsWithTheEdgeFlag)
{
    Rig<> r;
    r.init.bEmptyPageMode = 1;
    r.Make();
    ASSERT_EQ(r.Band(0, 8), 0);
    ASSERT_EQ(r.Band(21, 8), 0);  // 13 rows below the previous band
    const auto c = r.Page(W, 29);
    for (int y = 8; y < 21; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(c.at(x, y)[0], 255) << y;
    EXPECT_EQ(c.at(3, 21)[0], 21);
    EXPECT_EQ(c.at(3, 7)[0], 7);
    EXPECT_EQ(r.fe->NextBandRow(), 29u);
}

TEST(IntentXEscP3, GrayBandsForAJpegEncoderAreWidened)
{
    // 8-bit gray for a JPEG encoder in black-and-white printing: bands and
    // gap rows reach the encoder as 4-byte pixels of the page's width.
    Rig<> r;
    CEncodeJpegBuffer jpeg(&r.spool, &r.cmds, H);
    r.init.pEncodeBuffer = &jpeg;
    r.init.nSrcFormat = 0;
    r.init.nCB = 1;
    r.init.bEmptyPageMode = 1;
    r.fe = std::make_unique<CIntentX_ESCP3>(&r.init, 0, 0);
    ASSERT_EQ(r.fe->StartPage(), 0);
    Bytes px(static_cast<std::size_t>(W) * 8, 0x40);
    BANDBMP bmp{W, px.data()};
    RECT clip{0, 0, W, 8};
    RECT first{0, 0, W, 8};
    ASSERT_EQ(r.fe->BandOut(&clip, &bmp, nullptr, &first, nullptr), 0);
    RECT second{0, 13, W, 21};  // 5 white rows between
    ASSERT_EQ(r.fe->BandOut(&clip, &bmp, nullptr, &second, nullptr), 0);
    ASSERT_TRUE(jpeg.bFlushENCODEBuff());
    std::uint32_t rows = 0;
    for (const auto& o : p3test::Objects(r.Tokens())) {
        EXPECT_EQ(o.w, static_cast<std::uint32_t>(W));
        rows += o.h;
    }
    EXPECT_EQ(rows, 21u);
}

TEST(IntentXEscP3, TrailingWhiteRowsAtThePageEnd)
{
    // With the edge flag a page that ends at row 40 of 64 gets 24 white
    // rows from row 40 when the core flushes them.
    Rig<> r;
    r.init.bEmptyPageMode = 1;
    r.Make();
    ASSERT_EQ(r.Band(0, 40), 0);
    ASSERT_TRUE(r.enc.bFlushENCODEBuff());
    EXPECT_EQ(r.fe->EmptyPageEndOut(0), 0);
    EXPECT_EQ(r.fe->EmptyPageEndFlush(0), 0);
    const auto c = r.Page();
    for (int y = 40; y < H; ++y) EXPECT_EQ(c.at(0, y)[1], 255) << y;
    std::uint32_t last = 0;
    for (const auto& o : p3test::Objects(r.Tokens())) last = std::max(last, o.j + o.h);
    EXPECT_EQ(last, static_cast<std::uint32_t>(H));
}

TEST(IntentXEscP3, VerticalFlipPlacesBandsFromTheBottom)
{
    Rig<> r;
    r.init.bFlipV = 1;
    r.Make();
    ASSERT_EQ(r.Band(0, 8), 0);  // page rows 56..63, upside down
    const auto c = r.Page();
    EXPECT_EQ(c.at(0, 63)[0], 0);
    EXPECT_EQ(c.at(0, 56)[0], 7);
}

TEST(IntentXEscP3, SixteenBitBandsAreReducedRowByRow)
{
    Rig<> r;
    r.init.b16BitSource = 1;
    r.Make();
    // Samples 0x1212: (v - v / 256 + r) / 256 = (0x1200 + r) / 256 = 0x12
    // for every dither value r; rows 2 x 8 bytes x 16 pixels apart plus 8.
    const int stride = W * 8 + 8;
    std::vector<unsigned short> px(static_cast<std::size_t>(stride / 2) * 2, 0x1212);
    BANDBMP bmp{static_cast<UINT>(stride), reinterpret_cast<BYTE*>(px.data())};
    RECT clip{0, 0, W, 2};
    RECT image{0, 0, W, 2};
    ASSERT_EQ(r.fe->BandOut(&clip, &bmp, nullptr, &image, nullptr), 0);
    const auto c = r.Page(W, 2);
    EXPECT_TRUE(std::all_of(c.px.begin(), c.px.end(), [](BYTE v) { return v == 0x12; }));
}

// SetRectPos on a front end of a 16-pixel, 64-row page, its outputs worked
// out from the placing rules.
struct PlaceCase {
    const char* what;
    int edge, origin;
    RECT valid, band;
    unsigned int frame;
    // Expected: x0, x1, y0, y1, rows, first data row, rows skipped at the
    // band's top.
    unsigned int x0, x1, y0, y1, rows, first, skipped;
};

TEST(IntentXEscP3, SetRectPosPlacesTheBandOnThePage)
{
    const PlaceCase cases[] = {
        // The valid part: columns 2..10, rows 16 + 1 .. 16 + 3.
        {"valid part", 0, 0, {2, 1, 10, 3}, {0, 16, 16, 20}, 0, 2, 10, 17, 19, 4, 16, 0},
        // The edge flag places the whole band.
        {"whole band with the edge flag", 1, 0, {2, 1, 10, 3}, {0, 16, 16, 20}, 0, 0, 16, 16, 20, 4, 16, 0},
        // Frame 2 on the first band: columns 0 .. 16 - 4, rows 0 .. 8 - 2;
        // its first 2 rows are skipped.
        {"frame on the first band", 0, 0, {0, 0, 16, 8}, {0, 0, 16, 8}, 2, 0, 12, 0, 6, 6, 0, 2},
        // Frame 2 on a later band: everything 2 rows up, column 3 to 1.
        {"frame on a later band", 0, 0, {3, 0, 16, 8}, {0, 8, 16, 16}, 2, 1, 12, 6, 14, 8, 6, 0},
        // Frame 2 on a band that reaches past the page: rows 58 .. 65 end
        // at 64, and 7 - (65 - 64) = 6 rows go.
        {"frame past the page end", 0, 0, {0, 0, 16, 7}, {0, 60, 16, 68}, 2, 0, 12, 58, 64, 6, 58, 0},
        // The same with the edge flag: 64 - 58 rows.
        {"frame past the page end, edge flag", 1, 0, {0, 0, 16, 7}, {0, 60, 16, 68}, 2, 0, 12, 58, 64, 6, 58, 0},
        // Origin mode: the first band's top row 5 becomes row 0.
        {"origin mode", 0, 1, {0, 0, 16, 8}, {0, 5, 16, 13}, 0, 0, 16, 0, 8, 8, 0, 0},
        // A band wider than the page ends at the page's width.
        {"wider than the page", 0, 0, {0, 0, 20, 8}, {0, 0, 20, 8}, 0, 0, 16, 0, 8, 8, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        Rig<> r;
        r.init.bEmptyPageMode = c.edge;
        r.init.bSP = c.origin;
        r.Make();
        OSDEP3 frame{0, 0, sizeof(OSDEP3), c.frame};
        Bytes rows(64 * 64);
        BANDBMP bits{64, rows.data()};
        unsigned int x0 = 99, x1 = 99, y0 = 99, y1 = 99, first = 99;
        unsigned int n = static_cast<unsigned int>(c.band.bottom - c.band.top);
        EXPECT_EQ(r.fe->SetRectPos(&c.valid, &c.band, &frame, &x0, &x1, &y0, &y1, &n, &bits, &first),
                  static_cast<unsigned int>(W))
            << c.what;
        EXPECT_EQ((std::vector<unsigned int>{x0, x1, y0, y1, n, first}),
                  (std::vector<unsigned int>{c.x0, c.x1, c.y0, c.y1, c.rows, c.first}))
            << c.what;
        EXPECT_EQ(bits.Bits - rows.data(), static_cast<std::ptrdiff_t>(c.skipped) * 64) << c.what;
    }

    // A later band in origin mode counts from the first band's top.
    Rig<> r;
    r.init.bSP = 1;
    r.Make();
    Bytes rows(16 * 64);
    BANDBMP bits{64, rows.data()};
    unsigned int x0, x1, y0, y1, first, n = 8;
    const RECT valid{0, 0, 16, 8}, firstBand{0, 5, 16, 13}, secondBand{0, 13, 16, 21};
    ASSERT_NE(r.fe->SetRectPos(&valid, &firstBand, nullptr, &x0, &x1, &y0, &y1, &n, &bits, &first), 0u);
    n = 8;
    ASSERT_NE(r.fe->SetRectPos(&valid, &secondBand, nullptr, &x0, &x1, &y0, &y1, &n, &bits, &first), 0u);
    EXPECT_EQ((std::vector<unsigned int>{y0, y1, first}), (std::vector<unsigned int>{8, 16, 8}));

    // A valid part that ends before it starts cannot be placed: 0, nothing
    // written.
    const RECT crossed{10, 0, 4, 8};
    x0 = x1 = y0 = y1 = first = 77;
    n = 8;
    EXPECT_EQ(r.fe->SetRectPos(&crossed, &secondBand, nullptr, &x0, &x1, &y0, &y1, &n, &bits, &first), 0u);
    EXPECT_EQ((std::vector<unsigned int>{x0, x1, y0, y1, first, n}), (std::vector<unsigned int>{77, 77, 77, 77, 77, 8}));
    EXPECT_EQ(r.fe->SetRectPos(nullptr, &secondBand, nullptr, &x0, &x1, &y0, &y1, &n, &bits, &first), 0u);
}

TEST(IntentXEscP3, CheckEmptyBandFillsTheGapAboveTheBand)
{
    // With the edge flag a band at row 13 of a fresh page first gets 13
    // white rows, as a group of 8 and one of 5; without it none.
    for (int edge : {1, 0}) {
        Rig<> r;
        r.init.bEmptyPageMode = edge;
        r.Make();
        const RECT band{0, 13, W, 21};
        EXPECT_EQ(r.fe->CheckEmptyBand(&band), 0);
        EXPECT_EQ(r.fe->NextBandRow(), 21u);
        ASSERT_TRUE(r.enc.bFlushENCODEBuff());
        std::vector<std::uint32_t> groups;
        for (const auto& o : p3test::Objects(r.Tokens())) groups.push_back(o.h);
        std::uint32_t rows = 0;
        for (std::uint32_t g : groups) rows += g;
        EXPECT_EQ(rows, edge != 0 ? 13u : 0u) << edge;
        EXPECT_EQ(r.fe->CheckEmptyBand(nullptr), -203);
    }
}

// A front end whose placing operations are replaced: the band path goes
// through them.
class CountingFrontEnd : public CIntentX_ESCP3 {
public:
    using CIntentX_ESCP3::CIntentX_ESCP3;
    unsigned int SetRectPos(const RECT* valid, const RECT* band, const OSDEP3* frame, unsigned int* x0,
                            unsigned int* x1, unsigned int* y0, unsigned int* y1, unsigned int* rows, BANDBMP* bits,
                            unsigned int* firstRow) override
    {
        ++placed;
        return placeable ? CIntentX_ESCP3::SetRectPos(valid, band, frame, x0, x1, y0, y1, rows, bits, firstRow) : 0;
    }
    int CheckEmptyBand(const RECT* band) override
    {
        ++checked;
        return gapResult != 0 ? gapResult : CIntentX_ESCP3::CheckEmptyBand(band);
    }
    int placed = 0, checked = 0, gapResult = 0;
    bool placeable = true;
};

TEST(IntentXEscP3, BandOutGoesThroughTheVirtualPlacingOperations)
{
    Rig<> r;
    auto* fe = new CountingFrontEnd(&r.init, 0, 2);
    r.fe.reset(fe);
    ASSERT_EQ(fe->StartPage(), 0);
    ASSERT_EQ(r.Band(0, 8), 0);
    EXPECT_EQ(fe->checked, 1);
    EXPECT_EQ(fe->placed, 1);
    // A band that cannot be placed fails with -203; a gap check's failure
    // is the band's result, and the band is then not placed.
    fe->placeable = false;
    EXPECT_EQ(r.Band(8, 8), -203);
    fe->gapResult = -7;
    EXPECT_EQ(r.Band(16, 8), -7);
    EXPECT_EQ(fe->placed, 2);
}

TEST(IntentXEscP3, RgbxRowsToEightBitGray)
{
    // Black 0, white 255, (10, 20, 30) the mean 18, (200, 100, 50) the mean
    // (6000 + 5900 + 550) / 100 = 124; rows padded with FF to 8 pixels.
    const Bytes src = {0, 0, 0, 9, 255, 255, 255, 9, 10, 20, 30, 9, 0xEE, 0xEE,
                       200, 100, 50, 9, 10, 20, 30, 9, 0, 0, 0, 9, 0xEE, 0xEE};
    Bytes dst(16, 0xCC);
    int stride = 0;
    CIntentX_ESCP3::ConvertRGBXto8BITGRAY(src.data(), 14, 3, 2, dst.data(), &stride);
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(dst, (Bytes{0, 255, 18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 124, 18, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Nine pixels take two groups of 8.
    const Bytes nine(36, 0);
    Bytes out(16, 0xCC);
    CIntentX_ESCP3::ConvertRGBXto8BITGRAY(nine.data(), 36, 9, 1, out.data(), &stride);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
