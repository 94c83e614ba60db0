// Whole ESC/P3 jobs through the core's own interface with the library's own
// engines (nothing injected) on the model's resource file: each ESC/P3
// print mode of the file (one per media type) picks its band encoder,
// command set and sequencer; the colour engine builds the printer-side
// screening table that goes out with slut; the stream is read back with the
// test-side ESC/P3 reader and the page reassembled from its objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/isvlog.h"
#include "core/muroapi2.h"
#include "core/resmgr.h"
#include "core/tolva.h"
#include "escp3_job_util.h"
#include "resfile_test_util.h"
#include "tolva_fixture.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/programs.h"

namespace {

using p3test::Token;

// The page: 200 x 48 source pixels, smooth ramps in every channel (red
// across, green down, blue across the diagonal) so that the JPEG coders meet
// realistic content.
constexpr int kWidth = 200;
constexpr int kHeight = 48;

int Sample(int x, int y, int c)
{
    switch (c) {
    case 0: return x * 255 / (kWidth - 1);
    case 1: return 30 + y * 4;
    default: return 64 + (x + 2 * y) / 3;
    }
}

class EscP3RealEngineJob : public tolvatest::TolvaTest {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new restest::TempDir;
        s_file = new qrtools::ModelResFile(qrtools::modelResourceFile());
        ASSERT_TRUE(s_file->builder.write(s_dir->file("model.res")));
    }
    static void TearDownTestSuite()
    {
        delete s_file;
        delete s_dir;
        s_file = nullptr;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        TolvaTest::SetUp();
        Tolva_Bind(nullptr);  // the library's own engines and front end
        LoadFile(s_dir->file("model.res"));

        // A colour job at 300 dpi for the 2400 x 1200 one-bit class (the
        // class of every ESC/P3 media of the file), cut sheet, packet mode
        // so that the spooler's markers show.
        job.version = PRTSTRUCT3_VERSION;
        job.src_format = 1;
        job.prt_format = 101;
        job.lut_format = 101;
        job.src_resolution = {300, 300};
        job.prt_resolution = {2400, 1200};
        job.src_paper_size = {kWidth, kHeight};
        job.src_print_area = {kWidth, kHeight};
        job.src_print_area_ex = {kWidth, kHeight};
        job.bit_p_color = 1;
        job.num_copy = 1;
        job.bin_ID = 7;
        job.head_ID = -1;
        job.mw_type = MWTYPE_P3 | 1u;
        job.ex_option = EXOPT_DM | EXOPT_PK;

        page.version = HTSTRUCT3_VERSION;
        page.color_correction = CMM_PHOTO;
        page.halftone_type = OPT_HT_DEFAULT;
        page.gamma = 220;
    }

    // The file's ESC/P3 mode with that encoder and sequencer.
    static const qrtools::ModelEscP3Mode& Mode(int encoder, int sequencer)
    {
        const auto& modes = s_file->catalog.escp3;
        const auto it = std::find_if(modes.begin(), modes.end(), [&](const qrtools::ModelEscP3Mode& m) {
            return m.encoder == encoder && m.sequencer == sequencer;
        });
        EXPECT_NE(it, modes.end()) << "no ESC/P3 mode with encoder " << encoder << ", sequencer " << sequencer;
        return it == modes.end() ? modes.front() : *it;
    }

    HTOLVA3 Start(int mediaType)
    {
        job.media_type = mediaType;
        HTOLVA3 h = nullptr;
        EXPECT_EQ(InitJob(&h, &job, &opt), 0);
        return h;
    }

    // Rows [first, last) of the page in bands of `band` rows (RGB, three
    // bytes per pixel), framed by the page start and end.
    void Page(HTOLVA3 h, int first, int last, int band, BOOL abort = 0)
    {
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(InitPage(h, &ht), 0);
        for (int y = first; y < last; y += band) {
            const int n = std::min(band, last - y);
            std::vector<BYTE> px(static_cast<std::size_t>(n) * kWidth * 3);
            for (int r = 0; r < n; ++r)
                for (int x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        px[(static_cast<std::size_t>(r) * kWidth + x) * 3 + c] = static_cast<BYTE>(Sample(x, y + r, c));
            BANDBMP bmp{kWidth * 3, px.data()};
            RECT clip{0, 0, kWidth, n};
            RECT rect{0, y, kWidth, y + n};
            ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &rect, nullptr), 0) << "band at row " << y;
        }
        TPINFOSTRUCT tp{1, 0, abort};
        ASSERT_EQ(TerminatePageEx(h, &tp), 0);
    }

    std::vector<Token> Tokens() const { return p3test::Tokens(spool.bytes, true); }

    // Places the RHV2 objects (RGB) on a canvas of the page.
    static p3test::Canvas Reassemble(const std::vector<p3test::Object>& objects)
    {
        p3test::Canvas c(kWidth, kHeight, 3);
        for (const auto& o : objects) p3test::PlaceRhv2(o, 2, c);
        return c;
    }

    static restest::TempDir* s_dir;
    static qrtools::ModelResFile* s_file;
};

restest::TempDir* EscP3RealEngineJob::s_dir = nullptr;
qrtools::ModelResFile* EscP3RealEngineJob::s_file = nullptr;

// The screening table behind slut is the engine's record list: records of
// (id, body size, body), little-endian, closed by an end record (id 0, size
// 0) at its very end. The four inks (colour codes C 1, M 2, Y 3, K 0) each
// have an SML record (0x10001, 0x10002, 0x10003 and, for black, 0x10004)
// and a dither offset record (0x50001 .. 0x50004); the 3D table comes first
// (0x10) and its grid record (0x20001) is present.
void CheckScreeningTable(const p3test::Bytes& table)
{
    std::vector<std::uint32_t> ids;
    std::size_t at = 0;
    auto le32 = [&](std::size_t i) {
        return static_cast<std::uint32_t>(table[i] | (table[i + 1] << 8) | (table[i + 2] << 16)) |
               (static_cast<std::uint32_t>(table[i + 3]) << 24);
    };
    while (at + 8 <= table.size()) {
        const std::uint32_t id = le32(at);
        const std::uint32_t size = le32(at + 4);
        ids.push_back(id);
        at += 8;
        ASSERT_LE(size, table.size() - at) << "record " << id << " runs past the table";
        at += size;
        if (id == 0) {
            EXPECT_EQ(size, 0u);
            break;
        }
    }
    EXPECT_EQ(at, table.size()) << "bytes after the end record";
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 0x10u);
    EXPECT_EQ(ids.back(), 0u);
    for (std::uint32_t id : {0x20001u, 0x10001u, 0x10002u, 0x10003u, 0x10004u, 0x50001u, 0x50002u, 0x50003u, 0x50004u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
}

// Each ESC/P3 mode of the file, and a media without one (the print mode's
// -1 everywhere: JPEG with 12-bit precision, command set 1, plain
// sequencer), prints a 48-row page in bands of 10 rows.
TEST_F(EscP3RealEngineJob, EveryModePrintsAPage)
{
    std::vector<qrtools::ModelEscP3Mode> modes = s_file->catalog.escp3;
    modes.push_back({"Plain", 1, -1, -1, -1});
    for (const qrtools::ModelEscP3Mode& m : modes) {
        SCOPED_TRACE(m.media);
        spool.bytes.clear();
        HTOLVA3 h = Start(m.mediaType);
        ASSERT_NE(h, nullptr);
        Page(h, 0, kHeight, 10);
        ASSERT_EQ(DestroyJob(h), 0);

        const auto tokens = Tokens();
        // The order: start of document inside markers 9 and 10 (sequencer
        // 1 first switches the D4 protocol off), the remote job block, ESC
        // @, ESC/P3 mode; the front end's slut (the second command set has
        // none: the table stays unsent), qlty and make; the objects;
        // the page end inside markers 3 and 4 (endp); the end of document
        // inside markers 1 and 2 (ESC @ leaves ESC/P3, then the remote
        // block).
        std::vector<std::string> want{"M9"};
        if (m.sequencer == 1) want.push_back("D4");
        for (const char* w : {"@", "@", "R{", "R}", "@", "P3", "M10"}) want.emplace_back(w);
        const bool slutSent = m.commandSet != 2;
        if (slutSent) want.emplace_back("slut");
        want.emplace_back("qlty");
        want.emplace_back("make");
        auto words = p3job::FoldObjects(p3job::Words(tokens, false));
        const auto objectsEnd = std::find(words.begin(), words.end(), "M3");
        const auto objectsBegin = std::find(words.begin(), words.end(), "obj");
        ASSERT_NE(objectsBegin, words.end());
        ASSERT_NE(objectsEnd, words.end());
        EXPECT_TRUE(std::all_of(objectsBegin, objectsEnd, [](const std::string& w) { return w == "obj"; }));
        words.erase(objectsBegin, objectsEnd);
        for (const char* w : {"M3", "endp", "M4", "M1", "@", "R{", "R}", "M2"}) want.emplace_back(w);
        EXPECT_EQ(words, want);

        // The start-of-document remote block carries records; slut carries
        // the engine's table.
        const auto all = p3job::Words(tokens, true);
        const auto on = std::find(all.begin(), all.end(), "R{");
        ASSERT_NE(on, all.end());
        EXPECT_NE(*(on + 1), "R}") << "empty remote block";
        const Token* slut = p3job::Find(tokens, Token::Tagged, "slut");
        if (slutSent) {
            ASSERT_NE(slut, nullptr);
            CheckScreeningTable(slut->data);
        }
        // Cut sheet without option 0x800: endp "E:" (byte 10) ejects, 1.
        const Token* endp = p3job::Find(tokens, Token::Tagged, "endp");
        ASSERT_NE(endp, nullptr);
        EXPECT_EQ(endp->body.at(10), 1);

        // The page: every row once, in objects from the top.
        const auto objects = p3test::Objects(tokens);
        ASSERT_FALSE(objects.empty());
        std::uint32_t rows = 0;
        for (const auto& o : objects) {
            EXPECT_EQ(o.j, rows);
            EXPECT_EQ(o.w, static_cast<std::uint32_t>(kWidth));
            rows += o.h;
        }
        EXPECT_EQ(rows, static_cast<std::uint32_t>(kHeight));
        if (m.encoder == 1) {
            // RHV2 is lossless: the front end repacks the core's RGBX band to
            // RGB (no composite black, no reduction for a colour 8-bit job),
            // so the page comes back as sent, byte for byte.
            const p3test::Canvas c = Reassemble(objects);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(c.at(x, y)[k], Sample(x, y, k)) << x << "," << y << "," << k;
        } else {
            const bool twelve = m.encoder != 2;
            const std::string prog = qrtools::findOnPath(twelve ? "ffmpeg" : "djpeg");
            if (prog.empty()) {
                std::printf("no %s: the JPEG objects are not decoded\n", twelve ? "ffmpeg" : "djpeg");
                continue;
            }
            EXPECT_GT(p3job::JpegPsnr(objects, twelve, prog, Sample, 3), 40.0);
        }
    }
}

// An aborted page (term, the auto-cut record, a form feed; no endp, the
// rows the encoder held dropped) and then a whole page from row 0.
TEST_F(EscP3RealEngineJob, AbortedPageThenAWholeOne)
{
    const auto& m = Mode(1, 1);
    HTOLVA3 h = Start(m.mediaType);
    ASSERT_NE(h, nullptr);
    Page(h, 0, 20, 6, 1);  // rows 16..19 are held in the strip at the abort
    auto words = p3job::FoldObjects(p3job::Words(Tokens(), true));
    const auto m3 = std::find(words.begin(), words.end(), "M3");
    ASSERT_NE(m3, words.end());
    EXPECT_EQ(std::vector<std::string>(m3, words.end()),
              (std::vector<std::string>{"M3", "term", "@", "R{", "AC", "R}", "FF", "M4"}));
    // The auto-cut record: 00 and 65 (cut at once).
    const auto tokens = Tokens();
    const Token* ac = p3job::Find(tokens, Token::RemoteRecord, "AC", true);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->body, (p3test::Bytes{0x00, 0x41}));
    // Rows 0..15 went out in two 8-row objects before the abort.
    std::uint32_t sent = 0;
    for (const auto& o : p3test::Objects(Tokens())) sent += o.h;
    EXPECT_EQ(sent, 16u);

    spool.bytes.clear();
    Page(h, 0, kHeight, 12);
    ASSERT_EQ(DestroyJob(h), 0);
    words = p3job::Words(Tokens(), false);
    EXPECT_NE(std::find(words.begin(), words.end(), "endp"), words.end());
    const p3test::Canvas c = Reassemble(p3test::Objects(Tokens()));
    for (int y = 0; y < kHeight; ++y)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c.at(kWidth / 2, y)[k], Sample(kWidth / 2, y, k)) << y;
}

// Cut sheet with option 0x800: a page without bands sends its make (the
// front end's page start) and then markers 3 and 4 with nothing between
// them; the next page prints whole with its endp.
TEST_F(EscP3RealEngineJob, EmptyPageSendsOnlyItsMarkers)
{
    job.ex_option |= EXOPT_SP;
    const auto& m = Mode(1, -1);
    HTOLVA3 h = Start(m.mediaType);
    ASSERT_NE(h, nullptr);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(InitPage(h, &ht), 0);
    spool.bytes.clear();
    TPINFOSTRUCT tp{1, 0, 0};
    ASSERT_EQ(TerminatePageEx(h, &tp), 0);
    EXPECT_EQ(p3job::Words(Tokens()), (std::vector<std::string>{"make", "M3", "M4"}));

    spool.bytes.clear();
    Page(h, 0, kHeight, 16);
    ASSERT_EQ(DestroyJob(h), 0);
    const auto tokens = Tokens();
    // endp "E:" (byte 10): 0 with option 0x800.
    const Token* endp = p3job::Find(tokens, Token::Tagged, "endp");
    ASSERT_NE(endp, nullptr);
    EXPECT_EQ(endp->body.at(10), 0);
    std::uint32_t rows = 0;
    for (const auto& o : p3test::Objects(tokens)) rows += o.h;
    EXPECT_EQ(rows, static_cast<std::uint32_t>(kHeight));
}

// Continuous paper: bands that stop 4 rows short of the 48-row page leave
// the filler object: white, 8 pixels wide, 4 rows from row 44, so that the
// page image reaches the page's last row.
TEST_F(EscP3RealEngineJob, RollPageEndsWithTheFillerObject)
{
    job.ex_option |= EXOPT_BR;
    job.bin_ID = 530;  // the roll
    const auto& m = Mode(1, 1);
    HTOLVA3 h = Start(m.mediaType);
    ASSERT_NE(h, nullptr);
    Page(h, 0, kHeight - 4, 11);
    ASSERT_EQ(DestroyJob(h), 0);
    const auto objects = p3test::Objects(Tokens());
    ASSERT_FALSE(objects.empty());
    const p3test::Object& filler = objects.back();
    EXPECT_EQ(filler.x, 0u);
    EXPECT_EQ(filler.j, static_cast<std::uint32_t>(kHeight - 4));
    EXPECT_EQ(filler.w, 8u);
    EXPECT_EQ(filler.h, 4u);
    const p3test::Canvas c = Reassemble(objects);
    for (int y = kHeight - 4; y < kHeight; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, y)[0], 0xFF) << x << "," << y;
    // The rows printed before it are the page's.
    for (int y = 0; y < kHeight - 4; ++y) EXPECT_EQ(c.at(100, y)[1], Sample(100, y, 1)) << y;
    // The endp of the roll page ejects nothing: "E:" (byte 10) 0.
    const auto tokens = Tokens();
    const Token* endp = p3job::Find(tokens, Token::Tagged, "endp");
    ASSERT_NE(endp, nullptr);
    EXPECT_EQ(endp->body.at(10), 0);
}

// Sequencer 1 sends the job's information in its JX record: the document
// name of 200 bytes cut to 96, the owner name sent at its real length (3)
// though its size says 30.
TEST_F(EscP3RealEngineJob, JobInformationIsCut)
{
    std::string doc(200, 'd');
    char owner[] = "ann";
    tagJOBDATA_6 jd{};
    jd.version = JOBDATA_VERSION;
    jd.lpszDocName = doc.data();
    jd.DocNameSize = 200;
    jd.lpszOwnerName = owner;
    jd.OwnerNameSize = 30;
    jd.HostNameType = -1;
    job.lpJobData = &jd;
    const auto& m = Mode(1, 1);
    HTOLVA3 h = Start(m.mediaType);
    ASSERT_NE(h, nullptr);
    Page(h, 0, kHeight, 24);
    ASSERT_EQ(DestroyJob(h), 0);
    const auto tokens = Tokens();
    const Token* jx = p3job::Find(tokens, Token::RemoteRecord, "JX");
    ASSERT_NE(jx, nullptr);
    // 00 00; start 01 01 01; 08 60 and 96 x 'd'; 0C 03 "ann".
    const std::string want = std::string("\x00\x00\x01\x01\x01\x08\x60", 7) + std::string(96, 'd') + "\x0C\x03" + "ann";
    EXPECT_EQ(jx->body, p3test::Bytes(want.begin(), want.end()));
}

}  // namespace
