// The ESC/P3 job sequencers: document and page framing, read back with the
// stream reader and compared with sequences worked out by hand.
#include "escp3/mwcmd_escp3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tvspool.h"
#include "escp3/encodebuffer.h"
#include "escp3/encoderhv2buffer.h"
#include "escp3/escp3v1_1.h"
#include "tests/escp3/escp3_stream.h"
#include "tools/lib/band_images.h"

namespace {

using p3test::Bytes;
using p3test::Token;
using Seq = std::vector<std::string>;

BOOL Capture(HANDLE h, LPBYTE data, DWORD n)
{
    auto* s = static_cast<Bytes*>(h);
    s->insert(s->end(), data, data + n);
    return 1;
}

std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (auto v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

// Joins two words (operator+ on a literal trips a false warning of GCC 12).
std::string Cat(std::string a, const std::string& b)
{
    a += b;
    return a;
}

// One short word per token: markers "M<code>", "@" ESC @, "R{" / "R}" the
// remote block, remote records "<name>:<payload hex>", "P3", tagged
// commands by tag (endp and term with their eject byte), "FF", "D4",
// "11x<n>", "000"; dsnd chunks are left out.
Seq Words(const Bytes& stream)
{
    Seq out;
    for (const Token& t : p3test::Tokens(stream, true)) {
        switch (t.kind) {
        case Token::Marker: out.push_back(Cat("M", std::to_string(t.code))); break;
        case Token::Reset: out.push_back("@"); break;
        case Token::RemoteOn: out.push_back("R{"); break;
        case Token::RemoteOff: out.push_back("R}"); break;
        case Token::RemoteRecord: out.push_back(Cat(Cat(t.name, ":"), Hex(t.body))); break;
        case Token::EnterP3: out.push_back("P3"); break;
        case Token::Tagged:
            if (t.name == "endp" || t.name == "term") {
                out.push_back(Cat(t.name, std::to_string(t.body[10])));
            } else if (t.name != "dsnd") {
                out.push_back(t.name);
            }
            break;
        case Token::FormFeed: out.push_back("FF"); break;
        case Token::D4Off: out.push_back("D4"); break;
        case Token::Wake: out.push_back(Cat("11x", std::to_string(t.code))); break;
        case Token::Blank3: out.push_back("000"); break;
        }
    }
    return out;
}

tagPRTINFOSTRUCT Info()
{
    tagPRTINFOSTRUCT pi;
    std::memset(&pi, 0, sizeof pi);
    pi.nNumPlane = 4;
    pi.bMediaIdA = 5;
    pi.bMediaIdB = 6;
    pi.sPaperPathA = 1;
    pi.sPaperPathB = 2;
    pi.nTrimBanner = 0x0102;
    pi.sMWMode = 3;
    pi.bDotSize = 2;
    pi.sDuplexForm = -1;
    for (auto& e : pi.SNItem) e = {0xFFFF, 0xFFFF};
    for (auto& e : pi.DryTime) e = {0xFFFF, 0xFFFF};
    for (auto& e : pi.UserSetting) e = {0xFFFF, 0xFFFF};
    for (auto& e : pi.sJXEnable) e = 0;
    for (auto& e : pi.sSNItemMode) e = -1;
    for (auto& e : pi.sChannelMap) e = -1;
    return pi;
}

struct Rig {
    Bytes sink;
    CTolvaSpooler spool{1, &Capture, &sink};
    tagPRTSTRUCT3_12 job{};
    tagPRTINFOSTRUCT info = Info();
    CMediaOpt media;
    tagJOBDATA_6 jd{};
    tagJOBDATA_6* jdp = nullptr;
    CESCP3V1_1 cmds{tagPOINT{360, 360}, tagPOINT{720, 720}, tagPOINT{100, 50}, tagPOINT{100, 50}, tagPOINT{0, 0}};
    CEncodeRhv2Buffer enc{&spool, &cmds, 50};
    std::unique_ptr<CMWCmd_ESCP3> seq;

    Rig()
    {
        job.version = 12;
        job.prt_format = 1;
        EXPECT_TRUE(enc.bInitEncodeBuffa(360, 7, 1, tagPOINT{720, 720}));
    }
    void Opt(int bit) { info.bExOption[bit] = 1; }
    CMWCmd_ESCP3& Make(bool variant1)
    {
        if (variant1) {
            seq = std::make_unique<CMWCmd_ESCP3_1>(&job, &info, &spool, &media, nullptr, nullptr, jdp, &cmds, &enc);
        } else {
            seq = std::make_unique<CMWCmd_ESCP3>(&job, &info, &spool, &media, nullptr, nullptr, jdp, &cmds, &enc);
        }
        return *seq;
    }
    Seq Out()
    {
        spool.Flush();
        return Words(sink);
    }
    // A band of `h` rows at page row y0, accumulating.
    void Band(int y0, int h)
    {
        const qrtools::Band b = qrtools::makeBand(qrtools::BandPattern::Gradient, 8, h, 32);
        ESCP3_tagBitmapParam p{const_cast<std::uint8_t*>(b.bytes.data()), h * 32, 0, 0, 8, h};
        ESCP3_tagTargetPositionForBitmap t{0, static_cast<std::uint32_t>(y0), 8, static_cast<std::uint32_t>(h),
                                           static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(h)};
        EXPECT_TRUE(enc.bWriteENCODEBuff(&p, 32, &t, true));
    }
};

// Remote records as CPCommandConv lays them out: name, LE length, 00, values.
const std::string kDuplex0 = "DP:0000";
const std::string kMedia = "MI:00010506";            // media 5, paper 6
const std::string kTrim = "FP:000102";
const std::string kPaperPath = "PP:000102";

TEST(MWCmdESCP3, StartOfDocumentWithoutRemoteBlock)
{
    Rig r;
    r.info.wRemoteFlags = 0x0400;  // no remote job block
    r.Make(false).SendStartDocCmd(0);
    EXPECT_EQ(r.Out(), (Seq{"M9", "@", "@", "@", "P3", "M10"}));
    // qlty: B 0 (format 1, colour), D 1 (bidirectional not asked), W 3, Z 2.
    EXPECT_EQ(r.cmds.ucGetqltyBlackAndWhitePrinting(), 0);
    EXPECT_EQ(r.cmds.ucGetqltyPrintingDirectionControl(), 1);
    EXPECT_EQ(r.cmds.ucGetqltyMicroWeave(), 3);
    EXPECT_EQ(r.cmds.ucGetqltyDotSize(), 2);
    EXPECT_EQ(r.cmds.ulGetmakeSheetHeight(), 50u);
}

TEST(MWCmdESCP3, StartOfDocumentOptions)
{
    Rig r;
    r.info.wRemoteFlags = 0x8000 | 0x0400;  // wake-up family, no remote block
    r.info.dwModeFlags = 0x2;
    r.info.wRemoteFlags2 = 0x0004;           // leave IEEE 1284.4 first
    r.Opt(0);                                // continuous paper
    r.Opt(18);                               // black-and-white printing
    r.info.bMwType[2] = 1;                   // printing direction bit
    r.Make(false).SendStartDocCmd(0);
    EXPECT_EQ(r.Out(), (Seq{"M9", "11x16384", "D4", "@", "@", "@", "P3", "M10"}));
    EXPECT_EQ(r.cmds.ucGetqltyBlackAndWhitePrinting(), 1);
    EXPECT_EQ(r.cmds.ucGetqltyPrintingDirectionControl(), 0);
    EXPECT_EQ(r.cmds.ulGetmakeSheetHeight(), 0xFFFFFFFFu);
    EXPECT_EQ(r.cmds.ulGetmakePrintAreaHeight(), 0xFFFFFFFFu);

    // With the job's no-JX-items bit the wake-up bytes stay out.
    Rig q;
    q.info.wRemoteFlags = 0x8000 | 0x0400;
    q.info.dwModeFlags = 0x2;
    q.Opt(23);
    q.Make(false).SendStartDocCmd(0);
    EXPECT_EQ(q.Out(), (Seq{"M9", "@", "@", "@", "P3", "M10"}));
}

TEST(MWCmdESCP3, StartOfDocumentWithTheBaseRemoteBlock)
{
    Rig r;
    r.Make(false).SendStartDocCmd(0);
    const Seq s = r.Out();
    ASSERT_GE(s.size(), 8u);
    EXPECT_EQ(Seq(s.begin(), s.begin() + 4), (Seq{"M9", "@", "@", "R{"}));
    EXPECT_EQ(Seq(s.end() - 4, s.end()), (Seq{"R}", "@", "P3", "M10"}));
}

TEST(MWCmdESCP3_1, StartOfDocument)
{
    Rig r;
    r.Make(true).SendStartDocCmd(0);
    // JX: payload 00 00, start item 01 01 01. EX banner: 00 00 00 00,
    // sub 05, value 0; cut line: sub 14, value 0; AC 0 (no auto cut), AC 40h.
    EXPECT_EQ(r.Out(), (Seq{"M9", "D4", "@", "@", "R{", "JX:0000010101", kDuplex0, kMedia, "EX:000000000500", kTrim,
                            "EX:000000001400", "AC:0000", "AC:0040", kPaperPath, "R}", "@", "P3", "M10"}));
}

TEST(MWCmdESCP3_1, RemoteBlockOptions)
{
    Rig r;
    r.Opt(12);  // duplex
    r.Opt(14);  // ... both sides
    r.Opt(0);   // continuous paper: banner mode 1
    r.Opt(6);   // cut line, no trim: 1; auto cut 2
    r.Opt(11);  // cut at once: 41h
    r.Make(true).SendStartDoc_RemoteCmd();
    EXPECT_EQ(r.Out(), (Seq{"R{", "JX:0000010101", "DP:0001", kMedia, "EX:000000000501", kTrim, "EX:000000001401",
                            "AC:0002", "AC:0041", kPaperPath, "R}"}));
}

TEST(MWCmdESCP3_1, JobInformationItems)
{
    Rig r;
    std::string doc(200, 'd');
    std::string host(40, 'h');
    char owner[] = "ann";
    r.jd.version = 6;
    r.jd.lpszDocName = doc.data();
    r.jd.DocNameSize = 200;
    r.jd.lpszHostName = host.data();
    r.jd.HostNameSize = 40;
    r.jd.HostNameType = 2;
    r.jd.dwJobID = 0x01020304;
    r.jd.lpszOwnerName = owner;
    r.jd.OwnerNameSize = 30;  // the string is 3 bytes long: 3 are sent
    r.jdp = &r.jd;
    r.Make(true).SendStartDoc_RemoteCmd();
    const Seq s = r.Out();
    ASSERT_GE(s.size(), 2u);
    // 00 00; 01 01 01; 08 60 + 96 x 'd'; 20 25 02 04 03 02 01 + 32 x 'h';
    // 0C 03 "ann"; 0D 28 + 40 x 'h'.
    Bytes want = {0x00, 0x00, 0x01, 0x01, 0x01, 0x08, 0x60};
    want.insert(want.end(), 96, 'd');
    want.insert(want.end(), {0x20, 0x25, 0x02, 0x04, 0x03, 0x02, 0x01});
    want.insert(want.end(), 32, 'h');
    want.insert(want.end(), {0x0C, 0x03, 'a', 'n', 'n', 0x0D, 0x28});
    want.insert(want.end(), 40, 'h');
    EXPECT_EQ(s[1], Cat("JX:", Hex(want)));

    // With the no-JX-items bit only media information and the error-check
    // item remain; with neither, no JX record at all.
    Rig q;
    char media[] = "glossy paper stock";
    q.jd = r.jd;
    q.jd.lpszMediaInfo = media;
    q.jd.MediaInfoSize = 18;  // at most 10 bytes
    q.jd.DisablePrinterErrorCheck = 1;
    q.jdp = &q.jd;
    q.Opt(23);
    q.Make(true).SendStartDoc_RemoteCmd();
    EXPECT_EQ(q.Out().at(1), "JX:0000190A676C6F737379207061702B0101");
    Rig n;
    n.jd = r.jd;
    n.jdp = &n.jd;
    n.Opt(23);
    n.Make(true).SendStartDoc_RemoteCmd();
    EXPECT_EQ(n.Out().at(1), kDuplex0);
}

TEST(MWCmdESCP3, EndOfPage)
{
    {
        // Cut paper: held rows go out, then endp with eject 1.
        Rig r;
        r.Band(0, 5);
        r.Make(false).SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"mkim", "proc", "M3", "endp1", "M4"}));
    }
    {
        // An aborted page: term, ESC @, cut at once, form feed; the held
        // rows are dropped.
        Rig r;
        r.Band(0, 5);
        auto& s = r.Make(false);
        s.bAbortPage = 1;
        s.SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"M3", "term0", "@", "R{", "AC:0041", "R}", "FF", "M4"}));
        EXPECT_EQ(r.enc.nHeldRows(), 0);
        EXPECT_EQ(r.enc.ulGetNextRaster(), 0u);
        // The next page starts clean.
        s.bAbortPage = 0;
        r.sink.clear();
        r.Band(0, 8);
        s.SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"mkim", "proc", "M3", "endp1", "M4"}));
    }
    {
        // Cut paper, empty pages skipped: nothing written, nothing sent but
        // the markers, one empty page counted.
        Rig r;
        r.Opt(11);
        auto& s = r.Make(false);
        s.SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"M3", "M4"}));
        EXPECT_EQ(s.nSkippedFeeds, 1);
        r.sink.clear();
        r.Band(0, 8);
        s.SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"mkim", "proc", "M3", "endp0", "M4"}));
    }
    {
        // Continuous paper: the page is padded to its 50 rows with a white
        // filler object, then endp with eject 0.
        Rig r;
        r.Opt(0);
        r.Band(0, 40);
        r.sink.clear();
        r.Make(true).SendEndPageCmd();
        EXPECT_EQ(r.Out(), (Seq{"M3", "mkim", "proc", "endp0", "M4"}));
        const auto objects = p3test::Objects(p3test::Tokens(r.sink, true));
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].j, 42u);  // 50 - 8
        EXPECT_EQ(objects[0].h, 8u);
    }
}

TEST(MWCmdESCP3, EndOfDocument)
{
    {
        Rig r;
        r.Make(false).SendEndDocCmd();
        EXPECT_EQ(r.Out(), (Seq{"M1", "@", "R{", "LD:", "R}", "M2"}));
    }
    {
        Rig r;
        r.info.wRemoteFlags2 = 0x0008 | 0x0020 | 0x2000;  // ink rest, job end, three blanks
        r.Opt(29);                                        // no load-default
        r.Make(false).SendEndDocCmd();
        EXPECT_EQ(r.Out(), (Seq{"M1", "@", "R{", "IR:0002", "JE:00", "R}", "000", "M2"}));
    }
    {
        Rig r;
        r.Make(true).SendEndDocCmd();
        EXPECT_EQ(r.Out(), (Seq{"M1", "@", "R{", "LD:", "JX:0000010102", "R}", "M2"}));
    }
    {
        // Variant 1 on a duplex job that was not aborted: no load-default.
        Rig r;
        r.Opt(12);
        r.Opt(23);
        r.Make(true).SendEndDocCmd();
        EXPECT_EQ(r.Out(), (Seq{"M1", "@", "R{", "R}", "M2"}));
    }
}

}  // namespace
