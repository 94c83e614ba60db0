// ESC/P3 jobs through the core's own interface: the command set, the band
// encoder and the job sequencer chosen by the print mode, the real ESC/P3
// front end over a stand-in colour engine, and the printer stream read back
// with the test-side ESC/P3 reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cmath>

#include "escp3_job_util.h"
#include "tolva_fixture.h"

namespace {

using tolvatest::TolvaTest;

class TolvaEscP3Test : public TolvaTest {
protected:
    void SetUp() override
    {
        TolvaTest::SetUp();
        // The engine's printer-side screening table: four bytes.
        hvn.A_QrhtHVN_GetSlut = [](void*, unsigned char** table, int* size) {
            static unsigned char slut[4] = {0x51, 0x52, 0x53, 0x54};
            *table = slut;
            *size = 4;
            return 0;
        };
        hvn.A_QrhtHVN_CreateInstance = [](void** inst, const _HVN_IMAGE_INFO*, const _HVN_HALFTONE_INFO*,
                                          const _HVN_OPTION_INFO*, _HVN_CALLBACK_FUNC*, int) {
            static int instance;
            *inst = &instance;
            return 0;
        };
        // The real front end: no stand-in is bound.
        TolvaBinding b{&hvn, &zoth, nullptr, nullptr, nullptr, nullptr};
        Tolva_Bind(&b);
        job.mw_type |= MWTYPE_P3;
        job.ex_option |= EXOPT_PK;  // packet mode: the markers show
        job.ex_option &= ~EXOPT_NJ;
        job.src_print_area_ex = {1000, 24};
        job.src_paper_size = {1000, 24};
    }

    // A page of `rows` rows in bands of `band` rows; row y of every pixel
    // is (y, 2y, 3y) (mod 256).
    void Page(HTOLVA3 h, int rows, int band, BOOL abort = 0)
    {
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(InitPage(h, &ht), 0);
        for (int y = 0; y < rows; y += band) {
            const int n = std::min(band, rows - y);
            std::vector<BYTE> px(static_cast<std::size_t>(n) * 1000 * 3);
            for (int r = 0; r < n; ++r)
                for (int x = 0; x < 1000; ++x)
                    for (int c = 0; c < 3; ++c) px[(static_cast<std::size_t>(r) * 1000 + x) * 3 + c] = static_cast<BYTE>((y + r) * (c + 1));
            BANDBMP bmp{3000, px.data()};
            RECT clip{0, 0, 1000, n};
            RECT rect{0, y, 1000, y + n};
            ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &rect, nullptr), 0) << y;
        }
        TPINFOSTRUCT tp{1, 0, abort};
        ASSERT_EQ(TerminatePageEx(h, &tp), 0);
    }

    // A one-page job of `rows` rows in bands of `band` rows with the given
    // sequencer, encoder and command set; answers its image objects.
    std::vector<p3test::Object> Job(int sequencer, int encoder, int set, int rows, int band)
    {
        spool.bytes.clear();
        pm.set(28500, 28502, static_cast<std::int16_t>(sequencer));
        pm.set(29000, 29000, static_cast<std::int16_t>(encoder));
        pm.set(29000, 29001, static_cast<std::int16_t>(set));
        Load();
        HTOLVA3 h = nullptr;
        EXPECT_EQ(InitJob(&h, &job, &opt), 0);
        if (h == nullptr) return {};
        Page(h, rows, band);
        EXPECT_EQ(DestroyJob(h), 0);
        return p3test::Objects(p3test::Tokens(spool.bytes, true));
    }

    // The stream as words (p3job::Words, remote records named).
    std::vector<std::string> Words() const { return p3job::Words(p3test::Tokens(spool.bytes, true)); }
};

TEST_F(TolvaEscP3Test, Rhv2JobRunsThroughTheCore)
{
    // Sequencer -1, RHV2, command set 1.
    const auto objects = Job(-1, 1, 1, 24, 6);

    const auto words = Words();
    // Start of document up to P3, then qlty, make, the objects, the page
    // end and the end of document.
    auto at = [&](const std::string& w) {
        const auto it = std::find(words.begin(), words.end(), w);
        return it == words.end() ? -1 : static_cast<int>(it - words.begin());
    };
    ASSERT_GE(at("P3"), 0);
    EXPECT_EQ(words.front(), "M9");
    EXPECT_LT(at("R{"), at("P3"));
    EXPECT_EQ(words[at("P3") + 1], "M10");
    EXPECT_LT(at("P3"), at("slut"));
    EXPECT_LT(at("slut"), at("qlty"));
    EXPECT_LT(at("qlty"), at("make"));
    EXPECT_LT(at("make"), at("mkim"));
    EXPECT_LT(at("mkim"), at("M3"));
    EXPECT_EQ(words[at("M3") + 1], "endp");
    EXPECT_EQ(words[at("M3") + 2], "M4");
    // End of document: leave ESC/P3 (ESC @), the remote block, marker 2.
    ASSERT_GT(at("M1"), at("M4"));
    EXPECT_EQ(words[at("M1") + 1], "@");
    EXPECT_EQ(words[at("M1") + 2], "R{");
    EXPECT_EQ(words[words.size() - 2], "R}");
    EXPECT_EQ(words.back(), "M2");

    // The page reassembles exactly from its RHV2 objects.
    ASSERT_FALSE(objects.empty());
    p3test::Canvas c(1000, 24, 3);
    for (const auto& o : objects) p3test::PlaceRhv2(o, 2, c);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 1000; x += 111)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(c.at(x, y)[k], static_cast<BYTE>(y * (k + 1))) << x << "," << y;
}

TEST_F(TolvaEscP3Test, AbortedPageThenANormalOne)
{
    pm.set(28500, 28502, 1);
    pm.set(29000, 29000, 1);
    pm.set(29000, 29001, 2);  // command set 2
    Load();
    HTOLVA3 h = nullptr;
    ASSERT_EQ(InitJob(&h, &job, &opt), 0);
    Page(h, 20, 10, 1);  // rows 16..19 are held when the page is aborted
    auto words = Words();
    EXPECT_NE(std::find(words.begin(), words.end(), "term"), words.end());
    EXPECT_EQ(std::find(words.begin(), words.end(), "endp"), words.end());
    spool.bytes.clear();  // the spooler flushed at the page end's marker
    Page(h, 24, 24);
    ASSERT_EQ(DestroyJob(h), 0);
    words = Words();
    EXPECT_NE(std::find(words.begin(), words.end(), "endp"), words.end());
    // The second page holds its own rows only, from row 0.
    const auto objects = p3test::Objects(p3test::Tokens(spool.bytes, true));
    ASSERT_FALSE(objects.empty());
    p3test::Canvas c(1000, 24, 3);
    for (const auto& o : objects) {
        EXPECT_LT(o.j, 24u);
        p3test::PlaceRhv2(o, 2, c);
    }
    for (int y = 0; y < 24; ++y) EXPECT_EQ(c.at(500, y)[1], static_cast<BYTE>(2 * y)) << y;
}

// The page of Page() decoded from each object's JPEG stream: PSNR over the
// three channels of the rows the objects cover.
double JpegPsnr(const std::vector<p3test::Object>& objects, bool twelveBit, const std::string& prog)
{
    return p3job::JpegPsnr(objects, twelveBit, prog, [](int, int y, int c) { return static_cast<BYTE>(y * (c + 1)); });
}

TEST_F(TolvaEscP3Test, JpegPagesDecodeAbove40dB)
{
    for (int encoder : {2, -1}) {
        SCOPED_TRACE(encoder);
        const bool twelve = encoder != 2;
        const std::string prog = qrtools::findOnPath(twelve ? "ffmpeg" : "djpeg");
        if (prog.empty()) GTEST_SKIP() << "no JPEG decoder";
        const auto objects = Job(-1, encoder, 1, 24, 12);
        ASSERT_FALSE(objects.empty());
        std::uint32_t rows = 0;
        for (const auto& o : objects) rows += o.h;
        EXPECT_EQ(rows, 24u);
        EXPECT_GT(JpegPsnr(objects, twelve, prog), 40.0);
    }
}

TEST_F(TolvaEscP3Test, JpegJobsOfEachEncoder)
{
    for (int encoder : {-1, 0, 2}) {
        SCOPED_TRACE(encoder);
        const auto objects = Job(-1, encoder, 0, 24, 8);
        ASSERT_FALSE(objects.empty());
        for (const auto& o : objects) {
            EXPECT_TRUE(o.closed);
            const auto s = o.Joined();
            ASSERT_GE(s.size(), 2u);
            EXPECT_EQ(s[0], 0xFF);
            EXPECT_EQ(s[1], 0xD8);
        }
    }
}

TEST_F(TolvaEscP3Test, UnknownSequencerIsRefused)
{
    pm.set(28500, 28502, 2);
    Load();
    HTOLVA3 h = nullptr;
    EXPECT_EQ(InitJob(&h, &job, &opt), -1);
}

// Cut sheets: each page's fed length. With option 0x800 it is the bottom
// row of the page's last object (the page is as long as it printed),
// including the rows the encoder held back for its last strip; an aborted
// page drops those. Without the option each page adds the paper length (24
// rows).
TEST_F(TolvaEscP3Test, CutSheetFedLengthPerPage)
{
    for (const bool sp : {true, false}) {
        SCOPED_TRACE(sp);
        job.ex_option = sp ? (job.ex_option | EXOPT_SP) : (job.ex_option & ~EXOPT_SP);
        pm.set(28500, 28502, -1);
        pm.set(29000, 29000, 1);
        pm.set(29000, 29001, 1);
        Load();
        HTOLVA3 h = nullptr;
        ASSERT_EQ(InitJob(&h, &job, &opt), 0);
        Page(h, 24, 8);
        EXPECT_EQ(h->GetFedLength(), 24u);
        Page(h, 13, 8);  // rows 0..12: 8..12 wait in the strip
        EXPECT_EQ(h->GetFedLength(), sp ? 13u : 48u);
        Page(h, 13, 8, 1);  // aborted: rows 8..12 never go out
        EXPECT_EQ(h->GetFedLength(), sp ? 8u : 72u);
        ASSERT_EQ(DestroyJob(h), 0);
    }
}

// Continuous paper (option 0x1): one page stays open across the host's
// pages. The encoder's base position moves by the page height at each page
// end: the height the job started with for the first page (the extended
// print area, 600 rows), the extension L = the print area (500 rows) for
// every later one. Page k's rows are (40k + y, x, 7) (mod 256). At 720 dpi
// a fed length of n rows is n x 25.4 / 720 mm, rounded down.
class TolvaEscP3RollTest : public TolvaEscP3Test {
protected:
    static constexpr int kRows = 500;

    void SetUp() override
    {
        TolvaEscP3Test::SetUp();
        job.ex_option |= EXOPT_BR;
        job.src_paper_size = {1000, 600};
        job.src_print_area_ex = {1000, 600};
        job.src_print_area = {1000, kRows};
        pm.set(28500, 28502, -1);
        pm.set(29000, 29000, 1);  // RHV2: the page reassembles exactly
        pm.set(29000, 29001, 1);
    }

    static BYTE Red(int page, int y) { return static_cast<BYTE>(40 * page + y); }

    void RollPage(HTOLVA3 h, int page, int rows)
    {
        tagHTSTRUCT3_5 ht = this->page;
        ASSERT_EQ(InitPage(h, &ht), 0) << page;
        const int band = 100;
        for (int y = 0; y < rows; y += band) {
            const int n = std::min(band, rows - y);
            std::vector<BYTE> px(static_cast<std::size_t>(n) * 1000 * 3);
            for (int r = 0; r < n; ++r)
                for (int x = 0; x < 1000; ++x) {
                    BYTE* p = &px[(static_cast<std::size_t>(r) * 1000 + x) * 3];
                    p[0] = Red(page, y + r), p[1] = static_cast<BYTE>(x), p[2] = 7;
                }
            BANDBMP bmp{3000, px.data()};
            RECT clip{0, 0, 1000, n};
            RECT rect{0, y, 1000, y + n};
            ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &rect, nullptr), 0) << page << "," << y;
        }
        TPINFOSTRUCT tp{1, 0, 0};
        ASSERT_EQ(TerminatePageEx(h, &tp), 0);
        EXPECT_TRUE(h->IsPageOpen());
    }

    // A job of three pages, the last one `last` rows long; ends the job.
    void Roll(int last = kRows)
    {
        Load();
        HTOLVA3 h = nullptr;
        ASSERT_EQ(InitJob(&h, &job, &opt), 0);
        RollPage(h, 1, kRows);
        RollPage(h, 2, kRows);
        RollPage(h, 3, last);
        // The core's own end of the job, then the interface's, which only
        // releases the handle (the job has ended: -2).
        ASSERT_EQ(h->DestroyJob(), 0);
        fedMM = h->GetFedLengthMM();
        EXPECT_EQ(DestroyJob(h), -2);
        objects = p3test::Objects(p3test::Tokens(spool.bytes, true));
    }

    // The roll from its objects: page 1 at rows 0..499, page 2 from row 600
    // (the first page is 600 rows high), page 3 from row 600 + 500 = 1100.
    void ExpectRoll(int last = kRows)
    {
        p3test::Canvas c(1000, 1600, 3);
        for (const auto& o : objects) p3test::PlaceRhv2(o, 2, c);
        const int top[3] = {0, 600, 1100};
        for (int k = 1; k <= 3; ++k)
            for (int y = 0; y < (k == 3 ? last : kRows); ++y)
                for (int x : {0, 5, 7, 8, 500, 999}) {
                    const BYTE* p = c.at(x, top[k - 1] + y);
                    ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{Red(k, y), x & 0xFF, 7}))
                        << "page " << k << " row " << y << " column " << x;
                }
        // Rows 500..599 are the first page's unprinted bottom.
        for (int y = 500; y < 600; y += 9) EXPECT_EQ(c.at(500, y)[2], 0xFF) << y;
    }

    std::vector<p3test::Object> objects;
    DWORD fedMM = 0;
};

TEST_F(TolvaEscP3RollTest, PagesFollowEachOtherAndTheRollIsFedInWholePages)
{
    Roll();
    ExpectRoll();
    // Fed as whole paper lengths (600 rows) from the last page's base
    // position 1100: p = 1100 + 600, 600 x ((1700 + 599) / 600) = 1800 rows,
    // 63 mm.
    EXPECT_EQ(fedMM, 63u);
    // The last page reaches its end: no white filler is needed.
    for (const auto& o : objects) EXPECT_NE(o.w, 8u) << "a filler object at row " << o.j;
    // One make and one endp for the whole roll.
    const auto words = Words();
    EXPECT_EQ(std::count(words.begin(), words.end(), "endp"), 1);
    EXPECT_EQ(std::count(words.begin(), words.end(), "make"), 1);
}

TEST_F(TolvaEscP3RollTest, WithOption0x800TheFedLengthIsTheLastRowWritten)
{
    // Option 0x800: the fed length is the bottom of the last object on the
    // roll, row 1600: 56 mm.
    job.ex_option |= EXOPT_SP;
    Roll();
    ExpectRoll();
    EXPECT_EQ(fedMM, 56u);
}

TEST_F(TolvaEscP3RollTest, ALastPageThatStopsShortGetsTheFillerAtItsEnd)
{
    // The third page stops after 413 rows (rows 1100..1512): the filler is
    // white, 8 pixels wide, the 8 rows up to the page's end 1600.
    Roll(413);
    ExpectRoll(413);
    ASSERT_FALSE(objects.empty());
    const p3test::Object& filler = objects.back();
    EXPECT_EQ((std::vector<std::uint32_t>{filler.x, filler.j, filler.w, filler.h}),
              (std::vector<std::uint32_t>{0, 1592, 8, 8}));
    // Fed as whole paper lengths as with a full last page: 63 mm.
    EXPECT_EQ(fedMM, 63u);
}

}  // namespace
