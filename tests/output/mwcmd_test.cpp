// Job, document and page sequences against streams laid out by hand.
#include "output/mwcmd.h"
#include "output/mwcmd_escp2.h"
#include "output/mwcmd_escp2_1.h"
#include "output/mwcmd_escp2_2.h"
#include "output/mwcmd_escpage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/tvspool.h"
#include "tools/lib/escp2_decoder.h"

namespace {

// A stream token: 0..255 a byte, a negative value -c the marker with code c.
using Stream = std::vector<int>;

// Joins two streams into a new one. The left operand is taken by value, so the caller's streams
// stay as they were and chains such as A + B + C build from left to right.
Stream operator+(Stream a, const Stream& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A one-token stream holding the negated code, so M(9) is {-9}. A code of 0 would come out as 0
// and read as a zero byte, so only positive codes can be told apart from bytes.
Stream M(int code) { return {-code}; }
// Each character becomes one token and the terminator is left out. The cast through unsigned char
// keeps bytes above 7Fh positive, so they are never taken for markers.
Stream Txt(const char* s)
{
    Stream out;
    for (; *s != '\0'; ++s) {
        out.push_back(static_cast<unsigned char>(*s));
    }
    return out;
}
// Gives n copies of one byte; for example, Rep(0x20, 39) is 39 spaces. n must not be negative,
// because it is turned into a size_t.
Stream Rep(int byte, int n) { return Stream(static_cast<size_t>(n), byte); }

// Commands spelled out byte by byte.
const Stream REMOTE_ON = Stream{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00} + Txt("REMOTE1");
// REMOTE_ON above is ESC ( R with a length word of 8, which covers one zero byte and the seven
// characters of REMOTE1; this constant closes the block again with ESC and three zero bytes.
const Stream REMOTE_OFF = {0x1B, 0x00, 0x00, 0x00};
const Stream ESC_AT = {0x1B, 0x40};
// Variants 1 and 2 send this before their two ESC @: three zero bytes, ESC 01h, then two EJL
// lines, each ending in a line feed.
const Stream D4OFF = Stream{0x00, 0x00, 0x00, 0x1B, 0x01} + Txt("@EJL 1284.4") + Stream{0x0A} + Txt("@EJL     ") +
                     Stream{0x0A};
const Stream GMODE = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01};
// PM, LD, JE and JX_END share one layout: two letters, a little-endian length word, then that many
// bytes. PM has length 2 with the bytes 00 00, and LD has length 0.
const Stream PM = {'P', 'M', 0x02, 0x00, 0x00, 0x00};
const Stream LD = {'L', 'D', 0x00, 0x00};
const Stream JE = {'J', 'E', 0x01, 0x00, 0x00};
// The length 5 covers two zero bytes and one three-byte item, 01 01 02.
const Stream JX_END = {'J', 'X', 0x05, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02};
const Stream FF = {0x0C};
const Stream LF = {0x0A};
const Stream UNIT_720 = {0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x02, 0xA0, 0x05};
// UNIDIR_1 is what the default job gets. UNIDIR_0 comes out when info.bMwType[2] is 1, as in
// ContinuedJobSendsOnlyUnitsDirectionAndFormat.
const Stream UNIDIR_1 = {0x1B, 0x55, 0x01};
const Stream UNIDIR_0 = {0x1B, 0x55, 0x00};
// ESC ( R with length 5: one zero byte and the text PAGE. The ESC/Page sequencer sends it after
// its remote block.
const Stream PAGEMODE = {0x1B, 0x28, 0x52, 0x05, 0x00, 0x00, 'P', 'A', 'G', 'E'};

// ---------------------------------------------------------------------------
// Capture of the spooler's output
// ---------------------------------------------------------------------------

struct Sink {
    // Every byte the spooler hands to Capture, appended in call order. In packet mode it still
    // holds the packet framing that Unpack reads.
    std::vector<BYTE> bytes;
};

// The writer callback Rig gives to the spooler. h is the Sink passed along with it, and the
// constant nonzero return reports every write as done, so a failing write is never exercised.
BOOL Capture(HANDLE h, LPBYTE data, DWORD n)
{
    auto* s = static_cast<Sink*>(h);
    s->bytes.insert(s->bytes.end(), data, data + n);
    return 1;
}

// Reads the packet stream back into bytes and markers.
Stream Unpack(const std::vector<BYTE>& in)
{
    Stream out;
    size_t i = 0;
    // Each unit opens with a little-endian word. A zero word means a marker whose code is the next
    // word; a word with 8000h set carries its payload length in the low 15 bits; any other nonzero
    // word stands for a full packet of 32765 bytes. For example, 00 00 09 00 gives the token -9,
    // and 03 80 41 42 43 gives the three bytes 41h, 42h and 43h.
    while (i + 2 <= in.size()) {
        const unsigned w = in[i] | (in[i + 1] << 8);
        i += 2;
        if (w == 0) {
            // A zero word with no code word after it fails the test rather than reading past the
            // end.
            if (i + 2 > in.size()) {
                ADD_FAILURE() << "marker cut short";
                break;
            }
            out.push_back(-static_cast<int>(in[i] | (in[i + 1] << 8)));
            i += 2;
            continue;
        }
        const size_t n = (w & 0x8000) != 0 ? (w & 0x7FFF) : 32765;
        // A length that runs past the captured bytes fails the test and stops, so cut-off output
        // shows up as a failure instead of as stray tokens.
        if (i + n > in.size()) {
            ADD_FAILURE() << "packet cut short";
            break;
        }
        for (size_t k = 0; k < n; ++k) {
            out.push_back(in[i + k]);
        }
        i += n;
    }
    // Bytes left over, such as one trailing byte that cannot form a word, make this check fail.
    EXPECT_EQ(i, in.size());
    return out;
}

// Returns the raw bytes as tokens for plain mode. None of them can be negative, so no markers
// appear.
Stream Plain(const std::vector<BYTE>& in) { return Stream(in.begin(), in.end()); }

// Keeps only the bytes, so that a search for a run of bytes is not broken by a marker falling
// inside it.
Stream NoMarkers(const Stream& s)
{
    Stream out;
    for (int v : s) {
        if (v >= 0) {
            out.push_back(v);
        }
    }
    return out;
}

// Rig::Make installs this as the sequencer's clock, so the TI record is the same on every run. The
// record carries the year as a big-endian word, then month, day, hour, minute and second, one byte
// each; the other fields stay zero.
void FixedTime(LPSYSTEMTIME t)
{
    *t = SYSTEMTIME{};
    t->wYear = 2024;
    t->wMonth = 3;
    t->wDay = 5;
    t->wHour = 14;
    t->wMinute = 7;
    t->wSecond = 9;
}

// ---------------------------------------------------------------------------
// Job records
// ---------------------------------------------------------------------------

tagPRTINFOSTRUCT DefaultInfo()
{
    // Starts from all zeros, then gives the unset value -1 or FFFFh to the fields that take one.
    // With these values the start-of-document tests see no record from those fields: the untouched
    // SN table sends no SN, and the untouched JX enable words send no JX.
    tagPRTINFOSTRUCT pi;
    std::memset(&pi, 0, sizeof pi);
    // nNumPlane 4 and sDotResFactor 1 are the only nonzero values here that are not unset markers.
    // A dot resolution factor of 1 leaves the dot counts as given, while PredictionUnderNJ shows
    // that 2 multiplies them by 4.
    pi.nNumPlane = 4;
    pi.sPaperThick = pi.sPaperThickHigh = -1;
    pi.bTopMarginItem = -1;
    pi.bDotSize = -1;
    pi.sMonoMode = -1;
    pi.sHResFactor = -1;
    pi.bMWModeA = pi.bMWModeB = -1;
    pi.bSN04Item = -1;
    pi.bMediaIdA = pi.bMediaIdB = -1;
    pi.wSN04Length = 0xFFFF;
    std::memset(pi.SN04Block, 0xFF, sizeof pi.SN04Block);
    for (auto& e : pi.SNItem) {
        e = {0xFFFF, 0xFFFF};
    }
    for (auto& e : pi.DryTime) {
        e = {0xFFFF, 0xFFFF};
    }
    for (auto& e : pi.UserSetting) {
        e = {0xFFFF, 0xFFFF};
    }
    pi.sPaperPathA = pi.sPaperPathB = -1;
    pi.nTrimBanner = -1;
    pi.sInk = -1;
    pi.nKey12101 = -1;
    for (auto& e : pi.sChannelMap) {
        e = -1;
    }
    pi.sDotResFactor = 1;
    pi.sPaperThickForm = pi.sDuplexForm = pi.sMediaIdOn = -1;
    for (auto& e : pi.sJXEnable) {
        e = -1;
    }
    for (auto& e : pi.sSNItemMode) {
        e = -1;
    }
    pi.wSN6Mode = pi.wSN7Mode = pi.wSN9Mode = 0xFFFF;
    for (auto& e : pi.sDryTimeMode) {
        e = -1;
    }
    pi.sUserMediaOn = pi.sPaperDimWhen = pi.sEndPageDim = pi.sPageLengthOn = pi.sAbortLengthOn = -1;
    pi.sPageKey30002 = -1;
    pi.bUserMediaValue = -1;
    return pi;
}

// 720 x 720 source and printer: one source pixel is ten tenths of a printer
// unit in both directions, so lengths below are in printer units.
tagPRTSTRUCT3_12 DefaultJob()
{
    // These lengths feed the margin and paper derivations. With SetMarginValue(10, 20) the top
    // margin is 720 x 35 / 300 - 10 = 74 and the bottom is 20 + 9600 + 200, where 9600 is
    // src_print_area.y and 200 is src_margin.y. The 8000 x 10000 paper size is what ESC ( S
    // carries, and ESC ( C carries the 10000.
    tagPRTSTRUCT3_12 job{};
    job.version = 12;
    job.prt_format = 1;
    job.src_resolution = {720, 720};
    job.prt_resolution = {720, 720};
    job.src_paper_size = {8000, 10000};
    job.src_print_area = {7800, 9600};
    job.src_print_area_ex = {7800, 9700};
    // Variants 1 and 2 compare src_margin.y with f = 84 to pick their top margin, as the
    // SequencerVariant tests show.
    job.src_margin = {100, 200};
    job.num_copy = 1;
    job.ex_option = 0x80000000u;
    return job;
}

// Chooses which sequencer class Rig::Make builds: the base ESC/P2 class, one of its two variants,
// or ESC/Page.
enum Kind { ESCP2, ESCP2_1, ESCP2_2, ESCPAGE };

// Owns everything a sequencer is built from. Members are destroyed in reverse order, cmd first, so
// the job records outlive the sequencer that points at them. sink is declared before spool because
// the spooler's constructor is handed its address.
struct Rig {
    // A packet value of 1 asks the spooler for packet framing, and 0 asks for plain bytes.
    // spool_packet must be set to match, as PlainModeHasNoMarkers does, or Out reads the wrong
    // format.
    explicit Rig(int packet = 1) : spool(packet, &Capture, &sink) {}

    // The cut, trim and job-data pointers are read when Make runs, so a test sets r.cut or r.jd
    // first. Calling Make again replaces the earlier sequencer.
    CMWCmd& Make(Kind k)
    {
        switch (k) {
        case ESCP2: cmd = std::make_unique<CMWCmd_ESCP2>(&job, &info, &spool, &media, cut, trim, jd); break;
        case ESCP2_1: cmd = std::make_unique<CMWCmd_ESCP2_1>(&job, &info, &spool, &media, cut, trim, jd); break;
        case ESCP2_2: cmd = std::make_unique<CMWCmd_ESCP2_2>(&job, &info, &spool, &media, cut, trim, jd); break;
        case ESCPAGE: cmd = std::make_unique<CMWCmd_ESCPAGE>(&job, &info, &spool, &media, cut, trim, jd); break;
        }
        // Set before any Send call, so records that carry the time use FixedTime.
        cmd->pfnLocalTime = &FixedTime;
        return *cmd;
    }

    // Everything sent so far, with the markers (packet mode).
    Stream Out()
    {
        // The spooler may still hold buffered bytes; flushing first makes the sink complete before
        // it is read.
        spool.Flush();
        return spool_packet ? Unpack(sink.bytes) : Plain(sink.bytes);
    }

    // Turns on one entry of info.bExOption. The names below index it; Opt(4), Opt(18) and Opt(25)
    // are used directly, with the record they bring named in a comment beside them.
    void Opt(int bit) { info.bExOption[bit] = 1; }
    void Media(const tagMEDIAOPT_8& m) { media.Init(&m); }

    tagPRTSTRUCT3_12 job = DefaultJob();
    tagPRTINFOSTRUCT info = DefaultInfo();
    CMediaOpt media;
    // All three pointers start null: no cut positions, no trim record and no job data.
    // JSWithoutJobDataOn8000Family relies on this.
    tagCUTCMD* cut = nullptr;
    tagTRIMINFO* trim = nullptr;
    tagJOBDATA_6* jd = nullptr;
    Sink sink;
    bool spool_packet = true;
    CTolvaSpooler spool;
    std::unique_ptr<CMWCmd> cmd;
};

// ex_option bits.
constexpr int BR = 0, PK = 1, CP = 2, PC = 3, AC = 5, CL = 6, BS = 9, SP = 11, DP = 12, TJ = 14, BJ = 15,
              TO = 19, AD = 22, NJ = 23, NP = 27, NL = 29;

// Builds a zeroed media record of version 8 whose field bits say which members count. In the SN
// cases a member whose bit is clear is not applied: "feed not supplied, mode 1 keeps table" sends
// the table value.
tagMEDIAOPT_8 MediaRecord(DWORD field)
{
    tagMEDIAOPT_8 m{};
    m.version = 8;
    m.field = field;
    return m;
}

// Job information with every text the job-information records carry: the
// document "AB", no owner (size -2), host "h1" of kind 1, job id 01020304h,
// vendor "V", OS "L", media "M".
struct JobInfo {
    // Each array holds its text plus a terminator. The sizes given to jd leave the terminator out.
    char doc[3] = "AB", host[3] = "h1", vendor[2] = "V", os[2] = "L", mediaInfo[2] = "M";
    tagJOBDATA_6 jd{};
    // From these values JH carries host kind 1, the job id as 04 03 02 01 (little-endian), then
    // h1. Each HD carries a type byte (1 for vendor, 2 for OS, 4 for media) and its text padded
    // with spaces: to 40 characters for the vendor and to 10 for the other two.
    JobInfo()
    {
        jd.version = 6;
        jd.lpszDocName = doc;
        jd.DocNameSize = 2;
        jd.lpszOwnerName = nullptr;
        jd.OwnerNameSize = -2;
        jd.lpszHostName = host;
        jd.HostNameSize = 2;
        jd.HostNameType = 1;
        jd.dwJobID = 0x01020304;
        jd.lpszVenderInfo = vendor;
        jd.VenderInfoSize = 1;
        jd.lpszOsVerInfo = os;
        jd.OsVerInfoSize = 1;
        jd.lpszMediaInfo = mediaInfo;
        jd.MediaInfoSize = 1;
    }
    // Copying is removed because jd points into this object's own arrays; a copy would still point
    // at the original's text.
    JobInfo(const JobInfo&) = delete;
    JobInfo& operator=(const JobInfo&) = delete;
};

// ---------------------------------------------------------------------------
// ESC/P2 start of document
// ---------------------------------------------------------------------------

TEST(SequencerStartDoc, PlainModelMinimalBlock)
{
    Rig r;
    CMWCmd& c = r.Make(ESCP2);
    // The first value is taken off the top margin and the second is added to the bottom, as the
    // figures below show. Until this call wMarginTop and wMarginBottom read FFFFh.
    c.SetMarginValue(10, 20);
    // The argument 0 starts a new job: two ESC @, the remote block and GMODE come before the unit
    // command. Marker 9 opens the output and marker 10 closes it.
    c.SendStartDocCmd(0);
    // top = 720 x 35 / 300 - 10 = 74; bottom = 20 + 9600 + 200 = 9820.
    const Stream expect = M(9) + ESC_AT + ESC_AT + REMOTE_ON + PM + REMOTE_OFF + GMODE + UNIT_720 + UNIDIR_1 +
                          Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0x4A, 0x00, 0x00, 0x00, 0x5C, 0x26, 0x00, 0x00} +
                          M(10);
    // In ESC ( c, the two four-byte little-endian words are 74 (4Ah) for the top and 9820 (265Ch)
    // for the bottom.
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerStartDoc, PlainModeHasNoMarkers)
{
    // With the plain spooler, the same bytes as in PlainModelMinimalBlock come out with no marker
    // tokens, since markers exist only in the packet framing.
    Rig r(0);
    r.spool_packet = false;
    CMWCmd& c = r.Make(ESCP2);
    c.SetMarginValue(10, 20);
    c.SendStartDocCmd(0);
    const Stream expect = ESC_AT + ESC_AT + REMOTE_ON + PM + REMOTE_OFF + GMODE + UNIT_720 + UNIDIR_1 +
                          Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0x4A, 0x00, 0x00, 0x00, 0x5C, 0x26, 0x00, 0x00};
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerStartDoc, ContinuedJobSendsOnlyUnitsDirectionAndFormat)
{
    Rig r;
    // sMonoMode 1 appends ESC ( K ending in 01. With zero margins the top is 84 (54h) and the
    // bottom is 9600 + 200 = 9800 (2648h).
    r.info.sMonoMode = 1;
    r.info.bMwType[2] = 1;  // both directions
    CMWCmd& c = r.Make(ESCP2);
    c.SetMarginValue(0, 0);
    // The argument 1 continues a job. No ESC @, remote block or GMODE is sent; only the unit,
    // direction, page format and mono-mode commands come out.
    c.SendStartDocCmd(1);
    const Stream expect = M(9) + UNIT_720 + UNIDIR_0 +
                          Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0x54, 0x00, 0x00, 0x00, 0x48, 0x26, 0x00, 0x00} +
                          Stream{0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x01} + M(10);
    EXPECT_EQ(r.Out(), expect);
}

// The 8000h family on roll paper under "NJ", as the driver interface runs it.
TEST(SequencerStartDoc, Family8000RollJobWithNJ)
{
    Rig r;
    r.info.wRemoteFlags = 0x9021;   // family, paper dimension, banner/cut, mechanism items
    r.info.wRemoteFlags2 = 0x0008;  // ink rest
    r.info.dwModeFlags = 0x08000020u;  // JX, paper check
    // Every JX enable word is on, yet with NJ and this job data the JX record holds only the media
    // information and error-check items.
    for (auto& e : r.info.sJXEnable) {
        e = 1;
    }
    r.Opt(NJ);
    r.Opt(BR);
    r.Opt(PC);
    r.info.sPaperThickForm = 1;
    r.info.sPaperThick = 3;
    r.info.sPaperPathA = 2;
    r.info.sPaperPathB = 0;
    r.info.sPageLengthOn = 1;
    r.info.sPaperDimWhen = 1;
    r.info.sMonoMode = 2;
    r.info.SNItem[0] = {1, 3};
    r.info.SNItem[1] = {130, 20};
    r.info.SNItem[2] = {0x21, 5};
    r.info.sSNItemMode[0] = 2;  // platen gap: only from the media
    r.info.sSNItemMode[4] = 1;  // feeding offset: always
    // The media gives a feeding offset of 60 and a platen gap of 6. SN item 130 with table value
    // 20 becomes 141 (8Dh), the cap shown in SequencerSN.AdjustedItems.
    tagMEDIAOPT_8 m = MediaRecord(MEDIAOPT_FEED_OFFSET | MEDIAOPT_PLATEN_GAP);
    m.feeding_offset = 60;
    m.platen_gap_mode = 6;
    r.Media(m);
    tagJOBDATA_6 jd{};
    jd.version = 6;
    char doc[] = "doc";
    char mediaInfo[] = "GLOSSY";
    jd.lpszDocName = doc;
    jd.DocNameSize = 3;
    jd.lpszMediaInfo = mediaInfo;
    jd.MediaInfoSize = 6;
    jd.DisablePrinterErrorCheck = 1;
    r.jd = &jd;
    // The raw remote command bytes AA BB appear in the block unchanged, last before REMOTE_OFF.
    BYTE raw[2] = {0xAA, 0xBB};
    RCMDSTRUCT rc{raw, 2};
    r.job.lpRemoteCmd = &rc;

    CMWCmd& c = r.Make(ESCP2);
    c.SetMarginValue(0, 0);
    c.SendStartDocCmd(0);

    const Stream block =
        REMOTE_ON +
        // JX with the media information and the error-check item only.
        Stream{'J', 'X', 0x0D, 0x00, 0x00, 0x00, 0x19, 0x06} + Txt("GLOSSY") + Stream{0x2B, 0x01, 0x01} +
        Stream{'I', 'R', 0x02, 0x00, 0x00, 0x01} +
        Stream{'S', 'N', 0x03, 0x00, 0x00, 0x01, 0x06} +  // platen gap 6 from the media
        Stream{'S', 'N', 0x03, 0x00, 0x00, 0x82, 0x8D} +  // 60 + 20 > 70
        Stream{'S', 'N', 0x03, 0x00, 0x00, 0x21, 0x05} +
        Stream{'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01} +  // banner on roll
        Stream{'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00} +
        Stream{'A', 'C', 0x02, 0x00, 0x00, 0x00} + Stream{'A', 'C', 0x02, 0x00, 0x00, 0x40} +
        Stream{'P', 'H', 0x02, 0x00, 0x00, 0x03} + Stream{'P', 'C', 0x02, 0x00, 0x00, 0x01} +
        Stream{'P', 'P', 0x03, 0x00, 0x00, 0x02, 0x00} + Stream{0xAA, 0xBB} + REMOTE_OFF;
    // ESC ( S carries the source paper size 8000 x 10000 (1F40h and 2710h), and the closing ESC (
    // K ends with mono mode 2.
    const Stream expect =
        M(9) + ESC_AT + ESC_AT + block + GMODE + UNIT_720 + UNIDIR_1 +
        Stream{0x1B, 0x28, 0x43, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00} +  // L = 10000
        Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0x54, 0x00, 0x00, 0x00, 0x48, 0x26, 0x00, 0x00} +
        Stream{0x1B, 0x28, 0x53, 0x08, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00} +
        Stream{0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02} + M(10);
    EXPECT_EQ(r.Out(), expect);
}

// Job information in JS/JU/JH/HD form, with the time stamp.
TEST(SequencerStartDoc, JobInformationRecords)
{
    Rig r;
    // The time stamp comes first, then JS with the document name. With OwnerNameSize -2 no JU
    // follows, and PM stays last before REMOTE_OFF.
    r.info.wRemoteFlags = 0x0004;
    r.info.dwModeFlags = 0x00042004u;
    JobInfo info;
    r.jd = &info.jd;
    CMWCmd& c = r.Make(ESCP2);
    c.SendStartDoc_RemoteCmd();
    const Stream expect =
        REMOTE_ON + Stream{'T', 'I', 0x08, 0x00, 0x00, 0x07, 0xE8, 0x03, 0x05, 0x0E, 0x07, 0x09} +
        Stream{'J', 'S', 0x06, 0x00, 0x00, 0x00, 0x00, 'A', 'B', 0x00} +
        Stream{'J', 'H', 0x08, 0x00, 0x00, 0x01, 0x04, 0x03, 0x02, 0x01, 'h', '1'} +
        Stream{'H', 'D', 0x2A, 0x00, 0x00, 0x01, 'V'} + Rep(0x20, 39) +
        Stream{'H', 'D', 0x0C, 0x00, 0x00, 0x02, 'L'} + Rep(0x20, 9) +
        Stream{'H', 'D', 0x0C, 0x00, 0x00, 0x04, 'M'} + Rep(0x20, 9) + PM + REMOTE_OFF;
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerStartDoc, NJLeavesOutJSJUJHHD)
{
    Rig r;
    // Under NJ the job-information records are left out even though media information is present,
    // which leaves an empty remote block.
    r.info.wRemoteFlags = 0x8000;
    r.info.dwModeFlags = 0x00042004u;
    r.Opt(NJ);
    tagJOBDATA_6 jd{};
    jd.version = 6;
    char mediaInfo[] = "M";
    jd.lpszMediaInfo = mediaInfo;
    jd.MediaInfoSize = 1;
    r.jd = &jd;
    r.Make(ESCP2).SendStartDoc_RemoteCmd();
    EXPECT_EQ(r.Out(), REMOTE_ON + REMOTE_OFF);
}

TEST(SequencerStartDoc, JSWithoutJobDataOn8000Family)
{
    Rig r;
    r.info.wRemoteFlags = 0x8000;
    // With no job data at all, the 8000h family still sends JS and JU, each holding only zero
    // bytes.
    r.info.dwModeFlags = 0x04u;
    r.Make(ESCP2).SendStartDoc_RemoteCmd();
    EXPECT_EQ(r.Out(), (REMOTE_ON + Stream{'J', 'S', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00} +
                        Stream{'J', 'U', 0x03, 0x00, 0x00, 0x00, 0x00} + REMOTE_OFF));
}

TEST(SequencerStartDoc, JSPayloadIsClampedToTheBuffer)
{
    Rig r;
    r.info.wRemoteFlags = 0x8000;
    r.info.dwModeFlags = 0x04u;
    // A 2000-character name is cut so that the JS record fills exactly 512 bytes, header included.
    // Its length word reads 508 (01FCh), and its last byte is zero.
    std::string name(2000, 'n');
    tagJOBDATA_6 jd{};
    jd.version = 6;
    jd.lpszDocName = name.data();
    jd.DocNameSize = 2000;
    jd.OwnerNameSize = -2;
    r.jd = &jd;
    r.Make(ESCP2).SendStartDoc_RemoteCmd();
    const Stream out = r.Out();
    // REMOTE_ON (13), JS of 512 bytes, REMOTE_OFF.
    ASSERT_EQ(out.size(), 13u + 512u + 4u);
    EXPECT_EQ(Stream(out.begin() + 13, out.begin() + 18), (Stream{'J', 'S', 0xFC, 0x01, 0x00}));
    EXPECT_EQ(out[13 + 511], 0x00);
}

// The mechanism block (SN 04h form), user settings, custom mode, dry times,
// ink and cut positions of a model outside the 8000h family.
TEST(SequencerStartDoc, MechanismBlockDryTimesAndCutPositions)
{
    Rig r;
    r.info.wRemoteFlags = 0x0001;
    r.info.wRemoteFlags2 = 0x0100;
    r.info.dwModeFlags = 0x00011008u;
    r.Opt(4);   // "QR"
    r.Opt(25);  // "PL"
    r.Opt(BR);
    r.Opt(AC);
    r.info.sPaperPathA = 3;
    r.info.sPaperPathB = 4;
    r.info.bSN04Item = 4;
    // The block sent is 100 bytes, so SN 04h has the length 66h = 102: a zero byte, the item 04,
    // then the hundred block bytes.
    r.info.wSN04Length = 200;  // more than the block holds
    for (int i = 0; i < 100; ++i) {
        r.info.SN04Block[i] = static_cast<BYTE>(i);
    }
    r.info.bAdjFeedA = 1;
    r.info.wAdjFeedX = 0x0203;
    r.info.wAdjFeedY = 0x0405;
    r.info.bAdjFeedB = 2;
    r.info.sMediaIdOn = 1;
    r.info.bMediaIdA = 0x21;
    r.info.bMediaIdB = 0x05;
    r.info.UserSetting[0] = {5, 6};
    r.info.nCustomModeLength = 3;
    // EX 1Ah carries 1 2 3 followed by FFh bytes taken from this fill, so the fill fixes what the
    // expected record holds past the three set bytes.
    std::memset(r.info.bCustomMode, 0xFF, sizeof r.info.bCustomMode);
    r.info.bCustomMode[0] = 1;
    r.info.bCustomMode[1] = 2;
    r.info.bCustomMode[2] = 3;
    r.info.DryTime[0] = {0, 10};
    r.info.DryTime[1] = {1, 20};
    r.info.DryTime[2] = {64, 30};
    r.info.DryTime[3] = {65, 40};
    r.info.DryTime[4] = {66, 50};
    r.info.DryTime[5] = {7, 60};
    r.info.sDryTimeMode[0] = 1;
    r.info.sDryTimeMode[1] = 2;
    r.info.sDryTimeMode[2] = 1;
    r.info.sDryTimeMode[3] = 1;
    r.info.sInk = 5;
    tagMEDIAOPT_8 m = MediaRecord(MEDIAOPT_PATH_DELAY | MEDIAOPT_AUTO_DP_DELAY);
    // These delays show up in the dry times. The first dry time goes out as 10 + 2 x 100 = 210
    // (D2h), and the one for item 42h as 50 + 5 = 55 (37h).
    m.path_delay_time = 2;
    m.auto_dp_delay_time = 5;
    r.Media(m);
    // Each cut position gives one CO record: 100 (64h), then 200 (C8h), as little-endian words.
    tagCUTCMD cut{1, 3, 100, 200};
    r.cut = &cut;
    r.Make(ESCP2).SendStartDoc_RemoteCmd();

    Stream sn04 = Stream{'S', 'N', 0x66, 0x00, 0x00, 0x04};
    for (int i = 0; i < 100; ++i) {
        sn04.push_back(i);
    }
    const Stream expect =
        REMOTE_ON + PM + Stream{'P', 'P', 0x03, 0x00, 0x00, 0x03, 0x04} + Stream{'S', 'N', 0x01, 0x00, 0x00} + sn04 +
        Stream{'A', 'F', 0x06, 0x00, 0x00, 0x03, 0x03, 0x02, 0x05, 0x04} +
        Stream{'M', 'I', 0x04, 0x00, 0x00, 0x01, 0x21, 0x05} + Stream{'U', 'S', 0x03, 0x00, 0x00, 0x00, 0x01} +
        Stream{'U', 'S', 0x03, 0x00, 0x00, 0x01, 0x00} + Stream{'U', 'S', 0x03, 0x00, 0x00, 0x02, 0x01} +
        Stream{'U', 'S', 0x03, 0x00, 0x00, 0x05, 0x06} +
        Stream{'E', 'X', 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} +
        Stream{'D', 'R', 0x04, 0x00, 0x00, 0x00, 0xD2, 0x00} +  // 10 + 2 x 100
        Stream{'D', 'R', 0x04, 0x00, 0x00, 0x40, 0x1E, 0x00} + Stream{'D', 'R', 0x04, 0x00, 0x00, 0x41, 0x28, 0x00} +
        Stream{'D', 'R', 0x04, 0x00, 0x00, 0x42, 0x37, 0x00} +  // 50 + 5
        Stream{'D', 'R', 0x04, 0x00, 0x00, 0x07, 0x3C, 0x00} + Stream{'I', 'K', 0x02, 0x00, 0x00, 0x05} +
        Stream{'C', 'O', 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x64, 0x00, 0x00, 0x00} +
        Stream{'C', 'O', 0x08, 0x00, 0x00, 0x00, 0x02, 0x01, 0xC8, 0x00, 0x00, 0x00} + REMOTE_OFF;
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerStartDoc, WakeUpPreamble)
{
    for (bool nj : {false, true}) {
        Rig r;
        r.info.wRemoteFlags = 0x8400;  // family, no remote block
        r.info.dwModeFlags = 0x02u;
        if (nj) {
            r.Opt(NJ);
        }
        CMWCmd& c = r.Make(ESCP2);
        c.SetMarginValue(0, 0);
        c.SendStartDocCmd(0);
        const Stream out = r.Out();
        const Stream tail = ESC_AT + ESC_AT + GMODE;
        // Without NJ, 16384 bytes of 11h follow marker 9, ahead of the two ESC @; under NJ they
        // are left out. GMODE coming straight after the two ESC @ shows that no remote block is
        // sent.
        const size_t wake = nj ? 0 : 16384;
        ASSERT_GE(out.size(), 1 + wake + tail.size());
        EXPECT_EQ(out[0], -9);
        EXPECT_EQ(std::count(out.begin() + 1, out.begin() + 1 + static_cast<long>(wake), 0x11),
                  static_cast<long>(wake));
        EXPECT_EQ(Stream(out.begin() + 1 + static_cast<long>(wake), out.begin() + 1 + static_cast<long>(wake + tail.size())),
                  tail);
    }
}

// JX items under their enable words.
TEST(SequencerJX, BaseItemsInOrderWithCopiesAndDocName)
{
    Rig r;
    r.info.dwModeFlags = 0x08000000u;
    r.info.wRemoteFlags = 0x8000;
    r.info.sJXEnable[CMWCmd::JX_JOB] = 1;
    r.info.sJXEnable[CMWCmd::JX_INKSET] = 1;
    r.info.sJXEnable[CMWCmd::JX_COPIES] = 1;
    r.info.sJXEnable[CMWCmd::JX_DOCNAME] = 1;
    r.Opt(CP);
    r.job.num_copy = 3;
    std::string name(120, 'd');
    tagJOBDATA_6 jd{};
    jd.version = 6;
    jd.lpszDocName = name.data();
    jd.DocNameSize = 120;
    r.jd = &jd;
    r.Make(ESCP2).SendStartDoc_RemoteCmd();
    // The items come in the order job, ink set, document name, copies. The 120-character name is
    // cut to 96, and its length byte reads 96. The copies item ends with 03 00, the count of 3 as
    // a little-endian word.
    const Stream payload = Stream{0x01, 0x01, 0x01} + Stream{0x02, 0x08, 0x01, 0x01, 0, 0, 0, 0, 0, 0} +
                           Stream{0x08, 96} + Rep('d', 96) + Stream{0x0F, 0x02, 0x03, 0x00};
    // JX's length word also counts the two zero bytes ahead of the items.
    const int len = static_cast<int>(payload.size()) + 2;
    EXPECT_EQ(r.Out(), (REMOTE_ON + Stream{'J', 'X', len, 0x00, 0x00, 0x00} + payload + REMOTE_OFF));
}

TEST(SequencerJX, DisabledItemsAndNoJobData)
{
    Rig r;
    r.info.dwModeFlags = 0x08000000u;
    r.info.wRemoteFlags = 0x8000;
    // With every enable word at -1 and no job data, no JX record is sent at all, not even an empty
    // one.
    r.Make(ESCP2).SendStartDoc_RemoteCmd();
    EXPECT_EQ(r.Out(), REMOTE_ON + REMOTE_OFF);
}

// ---------------------------------------------------------------------------
// Mechanism items
// ---------------------------------------------------------------------------

struct SNCase {
    const char* name;
    WORD item;
    WORD table;
    // modeIndex names the sSNItemMode entry that governs the item. expect is the value byte that
    // should be sent.
    int modeIndex;
    short mode;
    DWORD field;
    SHORT feed;
    WORD vacuum;
    int expect;  // -1: not sent
};

TEST(SequencerSN, AdjustedItems)
{
    // The feeding-offset results fit 71 + offset + table, clamped to 1..141. For example, 71 + 5 +
    // 10 = 86; 71 - 100 + 10 = -19 gives 1; and 71 + 60 + 20 = 151 gives 141. Without a media
    // value, mode 2 sends nothing and mode 1 falls back to the table; mode -1 never sends.
    const SNCase cases[] = {
        {"feed 60 + 20 caps at 141", 130, 20, 4, 1, MEDIAOPT_FEED_OFFSET, 60, 0, 141},
        {"feed -100 + 10 gives 1", 130, 10, 4, 1, MEDIAOPT_FEED_OFFSET, -100, 0, 1},
        {"feed 5 + 10 gives 86", 130, 10, 4, 1, MEDIAOPT_FEED_OFFSET, 5, 0, 86},
        {"feed not supplied, mode 2", 130, 10, 4, 2, 0, 0, 0, -1},
        {"feed not supplied, mode 1 keeps table", 130, 10, 4, 1, 0, 0, 0, 10},
        {"vacuum 200 taken as 168", 5, 3, 3, 1, MEDIAOPT_VACUUM, 0, 200, 4},
        {"vacuum 100", 5, 3, 3, 2, MEDIAOPT_VACUUM, 0, 100, 3},
        {"item 4 needs enable 1", 4, 9, 2, 2, 0, 0, 0, -1},
        {"item 4 enabled", 4, 9, 2, 1, 0, 0, 0, 9},
        {"mode -1 never", 130, 10, 4, -1, MEDIAOPT_FEED_OFFSET, 5, 0, -1},
    };
    for (const SNCase& tc : cases) {
        Rig r;
        // Only SNItem[0] is filled; the other entries keep FFFFh from DefaultInfo.
        r.info.wRemoteFlags = 0x8001;
        r.info.SNItem[0] = {tc.item, tc.table};
        r.info.sSNItemMode[tc.modeIndex] = tc.mode;
        tagMEDIAOPT_8 m = MediaRecord(tc.field);
        m.feeding_offset = tc.feed;
        m.vacuum_intensity = tc.vacuum;
        r.Media(m);
        r.Make(ESCP2).SendStartDoc_RemoteCmd();
        Stream expect = REMOTE_ON;
        if (tc.expect >= 0) {
            // An SN record carries a zero byte, the low byte of the item, then the value.
            expect = expect + Stream{'S', 'N', 0x03, 0x00, 0x00, tc.item & 0xFF, tc.expect};
        }
        EXPECT_EQ(r.Out(), expect + REMOTE_OFF) << tc.name;
    }
}

TEST(SequencerSN, TableBoundsAndSkippedItems)
{
    {
        Rig r;
        r.info.wRemoteFlags = 0x8001;
        r.Make(ESCP2).SendStartDoc_RemoteCmd();
        EXPECT_EQ(r.Out(), REMOTE_ON + REMOTE_OFF);
    }
    {
        Rig r;
        r.info.wRemoteFlags = 0x8001;
        Stream sn;
        for (int i = 0; i < 16; ++i) {
            // Slots 6, 7 and 9 hold item 6, which is skipped. Each of the other thirteen slots
            // sends its item 40h + i with the value i, so all sixteen slots are read in order.
            const WORD item = static_cast<WORD>(i == 6 || i == 7 || i == 9 ? 6 : 0x40 + i);
            r.info.SNItem[i] = {item, static_cast<WORD>(i)};
            if (item != 6) {
                sn = sn + Stream{'S', 'N', 0x03, 0x00, 0x00, item, i};
            }
        }
        r.Make(ESCP2).SendStartDoc_RemoteCmd();
        EXPECT_EQ(r.Out(), REMOTE_ON + sn + REMOTE_OFF);
    }
}

// A media platen gap of 6: the base class and variant 2 send it, variant 1
// keeps the table value.
TEST(SequencerSN, PlatenGapLimitPerClass)
{
    const struct {
        Kind kind;
        int expect;
    } cases[] = {{ESCP2, 6}, {ESCP2_1, 3}, {ESCP2_2, 6}};
    for (const auto& tc : cases) {
        Rig r;
        r.info.wRemoteFlags = 0x8001;
        r.info.SNItem[0] = {1, 3};
        r.info.sSNItemMode[0] = 1;
        tagMEDIAOPT_8 m = MediaRecord(MEDIAOPT_PLATEN_GAP);
        m.platen_gap_mode = 6;
        r.Media(m);
        r.Make(tc.kind).SendStartDoc_RemoteCmd();
        const Stream out = r.Out();
        const Stream want = {'S', 'N', 0x03, 0x00, 0x00, 0x01, tc.expect};
        EXPECT_NE(std::search(out.begin(), out.end(), want.begin(), want.end()), out.end()) << tc.kind;
    }
}

// ---------------------------------------------------------------------------
// Small operations
// ---------------------------------------------------------------------------

TEST(SequencerSmall, UnitFactors)
{
    Rig r;
    // The x and y factors are worked out separately: 1440 over 360 gives 40, while 1440 over 720
    // gives 20.
    r.job.prt_resolution = {720, 540};
    POINT f{};
    r.Make(ESCP2).GetUSFact(&f);
    EXPECT_EQ(f.x, 80);
    EXPECT_EQ(f.y, 80);
    Rig r2;
    r2.job.prt_resolution = {1440, 1440};
    r2.job.src_resolution = {360, 720};
    r2.Make(ESCP2).GetUSFact(&f);
    EXPECT_EQ(f.x, 40);
    EXPECT_EQ(f.y, 20);
    Rig r3;
    // A zero source resolution yields zero factors rather than a division by zero.
    r3.job.src_resolution = {0, 0};
    r3.Make(ESCP2).GetUSFact(&f);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
}

TEST(SequencerSmall, LineFeedOfOneHead)
{
    // A value of 255 is one ESC + FFh, then LF. 510 sends that step with two LFs, and 300 is 255 +
    // 45 (2Dh), each step with its own LF. ESC + 3Ch ends every form that used ESC +, and -1 falls
    // back to six plain line feeds.
    const struct {
        int n;
        Stream expect;
    } cases[] = {
        {0, {0x1B, 0x2B, 0x00, 0x0A, 0x1B, 0x2B, 0x3C}},
        {255, {0x1B, 0x2B, 0xFF, 0x0A, 0x1B, 0x2B, 0x3C}},
        {510, {0x1B, 0x2B, 0xFF, 0x0A, 0x0A, 0x1B, 0x2B, 0x3C}},
        {300, {0x1B, 0x2B, 0xFF, 0x0A, 0x1B, 0x2B, 0x2D, 0x0A, 0x1B, 0x2B, 0x3C}},
        {-1, Rep(0x0A, 6)},
    };
    for (const auto& tc : cases) {
        Rig r;
        r.info.nKey12101 = tc.n;
        r.Make(ESCP2).SendLFOfOneHead();
        EXPECT_EQ(r.Out(), tc.expect) << tc.n;
    }
}

TEST(SequencerSmall, ESCKSelection)
{
    Rig r;
    // Mono mode 2 gives ESC ( K 00 02. The mode flags, together with bMwType[12] and option 18,
    // add the 01 01 and 02 01 forms.
    r.info.sMonoMode = 2;
    r.info.dwModeFlags = 0x10080000u;
    r.info.bMwType[12] = 1;
    r.Opt(18);  // "CB"
    r.Make(ESCP2).SendESCKCom();
    EXPECT_EQ(r.Out(), (Stream{0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02, 0x1B, 0x28, 0x4B, 0x02, 0x00, 0x01, 0x01,
                               0x1B, 0x28, 0x4B, 0x02, 0x00, 0x02, 0x01}));
    Rig m;
    m.job.prt_format = 0;
    m.info.dwModeFlags = 0x10000000u;  // ESC ( K 02 needs a mono mode
    // With prt_format 0 and no mono mode, only ESC r 0 comes out.
    m.Make(ESCP2).SendESCKCom();
    EXPECT_EQ(m.Out(), (Stream{0x1B, 0x72, 0x00}));
}

TEST(SequencerSmall, VerticalMoveForms)
{
    Rig a;
    // The base class and ESC/Page send ESC ( v with five bytes: the move 0100h as a little-endian
    // doubleword, then a trailing 01. Variants 1 and 2 send the four-byte form without it.
    a.Make(ESCP2).SendVPosCmd(0x0100);
    EXPECT_EQ(a.Out(), (Stream{0x1B, 0x28, 0x76, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01}));
    Rig b;
    b.Make(ESCP2_1).SendVPosCmd(0x0100);
    EXPECT_EQ(b.Out(), (Stream{0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00}));
    Rig c;
    c.Make(ESCP2_2).SendVPosCmd(0x0100);
    EXPECT_EQ(c.Out(), (Stream{0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00}));
    Rig d;
    d.Make(ESCPAGE).SendVPosCmd(0x0100);
    EXPECT_EQ(d.Out(), (Stream{0x1B, 0x28, 0x76, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01}));
}

TEST(SequencerSmall, ConstructionDefaults)
{
    Rig r;
    CMWCmd& c = r.Make(ESCP2);
    // Both margins read FFFFh until SetMarginValue sets them.
    EXPECT_EQ(c.wMarginTop, 0xFFFF);
    EXPECT_EQ(c.wMarginBottom, 0xFFFF);
    EXPECT_EQ(c.bAbortPage, 0);
    EXPECT_EQ(c.bEmptyPageMode, 0);
    EXPECT_EQ(c.nSkippedFeeds, 0);
    EXPECT_EQ(c.lpDotCount, nullptr);
    EXPECT_EQ(c.dwFeedLength, 0u);
    EXPECT_EQ(c.pLinkRscDLL, nullptr);
}

// ---------------------------------------------------------------------------
// ESC/P2 start of page
// ---------------------------------------------------------------------------

TEST(SequencerStartPage, PageAnnouncement)
{
    const struct {
        const char* name;
        WORD rf;
        bool pk;
        bool bs;
        int pages;
        Stream expect;
    } cases[] = {
        {"family, 300 pages", 0x8000, false, false, 300, M(13) + Stream{0x1B, 0x28, 0x6A, 0x01, 0x00, 0xFF} + M(14)},
        {"family, 0 pages", 0x8000, false, false, 0, {}},
        {"family, PK", 0x8000, true, false, 0, M(13) + Stream{0x1B, 0x28, 0x6A, 0x01, 0x00, 0x01} + M(14)},
        {"BS model, 7 pages", 0x0000, false, true, 7, M(13) + Stream{0x1B, 0x28, 0x6A, 0x01, 0x00, 0x07} + M(14)},
        {"other model", 0x0000, false, false, 7, {}},
    };
    // NP is on in every case. The family sends ESC ( j with the page count capped at FFh, so 300
    // gives 255. It sends nothing for 0 pages unless PK is set, which sends 1. A model outside the
    // family needs BS. The announcement sits between markers 13 and 14.
    for (const auto& tc : cases) {
        Rig r;
        r.info.wRemoteFlags = tc.rf;
        r.Opt(NP);
        if (tc.pk) {
            r.Opt(PK);
        }
        if (tc.bs) {
            r.Opt(BS);
        }
        r.Make(ESCP2).SendStartPageCmd(tc.pages);
        EXPECT_EQ(r.Out(), tc.expect) << tc.name;
    }
}

TEST(SequencerStartPage, DimensionAndESCKPerPage)
{
    Rig r;
    r.info.wRemoteFlags = 0x1000;
    // sPaperDimWhen 2 with wRemoteFlags 1000h sends ESC ( S at the page start, 8000 by 10000, and
    // mono mode 1 adds ESC ( K. No markers come out in this case.
    r.info.sPaperDimWhen = 2;
    r.info.dwModeFlags = 0x00020000u;
    r.info.sMonoMode = 1;
    r.Make(ESCP2).SendStartPageCmd(1);
    EXPECT_EQ(r.Out(), (Stream{0x1B, 0x28, 0x53, 0x08, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x1B,
                               0x28, 0x4B, 0x02, 0x00, 0x00, 0x01}));
}

// ---------------------------------------------------------------------------
// ESC/P2 end of page
// ---------------------------------------------------------------------------

struct EndPageCase {
    const char* name;
    WORD rf;
    DWORD mf;
    std::vector<int> opts;
    // topMarginItem goes to bTopMarginItem, abort to bAbortPage, pages to nPagesOnSheet, endRaster
    // to nEndRaster and area to src_print_area.y. skipped is the nSkippedFeeds value expected
    // afterwards.
    int topMarginItem;
    short endPageDim;
    short abortLengthOn;
    int abort;
    int pages;
    int endRaster;
    int area;
    int key12101;
    Stream expect;
    int skipped;
};

// The ESC ( S head, with eight payload bytes: the width, then the length, each a little-endian
// doubleword.
const Stream DIM_HEAD = {0x1B, 0x28, 0x53, 0x08, 0x00};

TEST(SequencerEndPage, ESCP2Table)
{
    // On an empty page, BS puts LF before FF, once for each page on the sheet. On a roll, SP
    // counts feeds instead of sending them: (3 x 1000 - 5) / 1000 = 2. An aborted page on the
    // family with 20h set adds AC 41h inside a remote block after ESC @. With nKey12101 set to
    // 300, an abort on a roll with trim banner sends the SendLFOfOneHead run instead of FF.
    const std::vector<EndPageCase> cases = {
        {"cut sheet", 0, 0, {}, -1, -1, -1, 0, 1, 500, 9600, -1, M(3) + FF + M(4), 0},
        {"cut sheet, empty page, BS", 0, 0, {BS}, -1, -1, -1, 0, 1, 0, 9600, -1, M(3) + LF + FF + M(4), 0},
        {"family roll, one page, dimension", 0x8000, 0, {BR}, 1, 1, -1, 0, 1, 9600, 9600, -1,
         M(3) + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00} + FF + M(4), 0},
        {"family roll, 3 of 3 feeds, BS", 0x8000, 0, {BR, BS}, -1, -1, -1, 0, 3, 0, 1000, -1,
         M(3) + LF + FF + LF + FF + LF + FF + M(4), 0},
        {"family roll, SP counts feeds", 0x8000, 0, {BR, SP}, -1, -1, -1, 0, 3, 5, 1000, -1, M(3) + FF + M(4), 2},
        {"family, empty page with SP", 0x8000, 0, {SP}, 1, -1, -1, 0, 1, 0, 9600, -1, M(3) + M(4), 1},
        {"family abort, cut", 0x8020, 0, {}, -1, -1, -1, 1, 1, 0, 9600, -1,
         M(3) + ESC_AT + REMOTE_ON + Stream{'A', 'C', 0x02, 0x00, 0x00, 0x41} + REMOTE_OFF + FF + M(4), 0},
        {"family abort, clear format", 0x8020, 0x04000000u, {}, -1, -1, 1, 1, 1, 0, 9600, -1,
         M(3) + DIM_HEAD + Rep(0, 8) + Stream{0x1B, 0x28, 0x43, 0x04, 0x00} + Rep(0, 4) +
             Stream{0x1B, 0x28, 0x63, 0x08, 0x00} + Rep(0, 8) + FF + M(4),
         0},
        {"family abort, no banner flag", 0x8000, 0, {}, -1, -1, -1, 1, 1, 0, 9600, -1, M(3) + FF + M(4), 0},
        {"abort with trim banner on roll", 0x4020, 0, {BR}, -1, -1, -1, 1, 1, 0, 9600, 300,
         M(3) + Stream{0x1B, 0x2B, 0xFF, 0x0A, 0x1B, 0x2B, 0x2D, 0x0A, 0x1B, 0x2B, 0x3C} + M(4), 0},
        {"abort on cut sheet", 0, 0, {}, -1, -1, -1, 1, 1, 700, 9600, -1, M(3) + FF + M(4), 0},
        {"roll trim banner, pairs and cut", 0x4020, 0, {BR, BS, AC, TO}, -1, -1, -1, 0, 3, 1500, 1000, -1,
         M(3) + FF + LF + FF + Stream{0x1B, 0x19, 0x43} + M(4), 0},
        {"roll trim banner, SP", 0x4020, 0, {BR, SP}, -1, -1, -1, 0, 1, 100, 9600, -1, M(3) + Rep(0x0A, 6) + M(4),
         0},
        {"roll without trim banner", 0, 0, {BR}, -1, -1, -1, 0, 1, 100, 9600, -1, M(3) + M(4), 0},
    };
    for (const EndPageCase& tc : cases) {
        Rig r;
        r.info.wRemoteFlags = tc.rf;
        r.info.dwModeFlags = tc.mf;
        for (int o : tc.opts) {
            r.Opt(o);
        }
        r.info.bTopMarginItem = tc.topMarginItem;
        r.info.sEndPageDim = tc.endPageDim;
        r.info.sAbortLengthOn = tc.abortLengthOn;
        r.info.nKey12101 = tc.key12101;
        r.job.src_print_area.y = tc.area;
        CMWCmd& c = r.Make(ESCP2);
        c.bAbortPage = tc.abort;
        c.nPagesOnSheet = tc.pages;
        c.nEndRaster = tc.endRaster;
        c.SendEndPageCmd();
        EXPECT_EQ(r.Out(), tc.expect) << tc.name;
        EXPECT_EQ(c.nSkippedFeeds, tc.skipped) << tc.name;
    }
}

// A zero source resolution gives zero unit factors: no feeds, no division.
TEST(SequencerEndPage, ZeroResolutionGivesNoFeeds)
{
    Rig r;
    r.info.wRemoteFlags = 0x8000;
    r.Opt(BR);
    r.Opt(SP);
    r.info.bTopMarginItem = 1;
    r.info.sEndPageDim = 1;
    // With zero factors, ESC ( S carries zeros and SP counts no feeds; the FF is still sent.
    r.job.src_resolution = {0, 0};
    CMWCmd& c = r.Make(ESCP2);
    c.nPagesOnSheet = 2;
    c.nEndRaster = 10;
    c.SendEndPageCmd();
    EXPECT_EQ(r.Out(), M(3) + DIM_HEAD + Rep(0, 8) + FF + M(4));
    EXPECT_EQ(c.nSkippedFeeds, 0);
}

// ---------------------------------------------------------------------------
// ESC/P2 end of document
// ---------------------------------------------------------------------------

TEST(SequencerEndDoc, PredictionUnderNJ)
{
    Rig r;
    r.info.wRemoteFlags2 = 0x2008;
    r.info.dwModeFlags = 0x08000000u;
    for (auto& e : r.info.sJXEnable) {
        e = 1;
    }
    r.Opt(NJ);
    r.Opt(BR);
    // A channel map entry v takes the v-th block of counts (1 picks counts[0]), and 0 gives zeros.
    // With sDotResFactor 2 each count is multiplied by 4, so {1, 2, 3} becomes 4, 8, 12.
    r.info.nChannels = 2;
    r.info.sChannelMap[0] = 1;
    r.info.sChannelMap[1] = 0;
    r.info.sDotResFactor = 2;
    CMWCmd& c = r.Make(ESCP2);
    const tagSMLDATA counts[1] = {{1, 2, 3}};
    c.SetDotCount(counts, 24, 1);
    c.nPagesOnSheet = 1;
    c.nSkippedFeeds = 4;
    // dwFeedLength 1234 comes back as item 29h, with the value D2 04 in little-endian order.
    c.dwFeedLength = 1234;
    c.SendEndDocCmd();
    // The JX length 24h = 36 breaks down as two zero bytes, item 10h (4 bytes), item 21h with two
    // 12-byte slots (26 bytes) and item 29h (4 bytes).
    const Stream payload = Stream{0x10, 0x02, 0x01, 0x00} +
                           Stream{0x21, 0x18, 4, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0} + Rep(0, 12) +
                           Stream{0x29, 0x02, 0xD2, 0x04};
    // Three zero bytes follow REMOTE_OFF before marker 2.
    const Stream expect = M(1) + ESC_AT + REMOTE_ON + Stream{'I', 'R', 0x02, 0x00, 0x00, 0x00} +
                          Stream{'J', 'X', 0x24, 0x00, 0x00, 0x00} + payload + LD + REMOTE_OFF + Rep(0, 3) + M(2);
    EXPECT_EQ(r.Out(), expect);
    // The end of the document resets nSkippedFeeds and leaves lpDotCount null.
    EXPECT_EQ(c.nSkippedFeeds, 0);
    EXPECT_EQ(c.lpDotCount, nullptr);
}

TEST(SequencerEndDoc, EndCommandTable)
{
    const struct {
        const char* name;
        WORD rf2;
        DWORD mf;
        std::vector<int> opts;
        short duplexForm;
        int abort;
        Stream middle;
    } cases[] = {
        {"JE", 0x0020, 0, {}, -1, 0, LD + JE},
        {"JE without LD", 0x0020, 0, {NL}, -1, 0, JE},
        {"JX end", 0, 0x08000000u, {}, -1, 0, Stream{'J', 'X', 0x06, 0x00, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00} + LD + JX_END},
        {"NJ: no JX end", 0x0020, 0, {NJ}, -1, 0, LD},
        {"duplex BJ", 0x0400, 0, {DP, BJ}, 1, 0, Stream{'D', 'P', 0x02, 0x00, 0x00, 0x00} + LD},
        {"duplex AD", 0x0400, 0, {AD}, 1, 0, Stream{'D', 'P', 0x02, 0x00, 0x00, 0x00} + LD},
        {"duplex DP, form 2", 0x0400, 0, {DP}, 2, 0, {}},
        {"duplex DP, abort", 0x0400, 0, {DP}, 2, 1, LD},
    };
    // NL drops LD, and NJ drops JE. The JX end form needs mode flag 08000000h and adds item 10h
    // holding zeros. Duplex with BJ or AD sends DP 00 first. DP alone with form 2 sends nothing
    // between the remote brackets, and an abort brings LD back.
    for (const auto& tc : cases) {
        Rig r;
        r.info.wRemoteFlags2 = tc.rf2;
        r.info.dwModeFlags = tc.mf;
        r.info.sJXEnable[CMWCmd::JX_JOB] = 1;
        r.info.sJXEnable[CMWCmd::JX_PAGES] = 1;
        r.info.sDuplexForm = tc.duplexForm;
        for (int o : tc.opts) {
            r.Opt(o);
        }
        CMWCmd& c = r.Make(ESCP2);
        c.bAbortPage = tc.abort;
        c.SendEndDocCmd();
        EXPECT_EQ(r.Out(), M(1) + ESC_AT + REMOTE_ON + tc.middle + REMOTE_OFF + M(2)) << tc.name;
    }
}

TEST(SequencerEndDoc, DotCountEntriesOutsideTheCountsAreZero)
{
    Rig r;
    r.info.nChannels = 3;
    r.info.sChannelMap[0] = 2;
    r.info.sChannelMap[1] = 9;  // beyond the two channels counted
    r.info.sChannelMap[2] = 1;
    CMWCmd& c = r.Make(ESCP2);
    const tagSMLDATA counts[2] = {{1, 2, 3}, {0x01020304, 5, 6}};
    // Each slot is 12 bytes: three little-endian doublewords. Map value 2 picks counts[1]
    // (0x01020304 comes out as 04 03 02 01). Value 9 lies beyond the two counts and gives zeros,
    // and value 1 picks counts[0].
    c.SetDotCount(counts, 36, 2);
    ASSERT_NE(c.lpDotCount, nullptr);
    ASSERT_EQ(c.nDotCountSize, 36);
    const std::vector<BYTE> block(c.lpDotCount, c.lpDotCount + 36);
    const std::vector<BYTE> expect = {4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(block, expect);
    // A block smaller than the map holds only the slots that fit.
    c.SetDotCount(counts, 12, 2);
    EXPECT_EQ(std::vector<BYTE>(c.lpDotCount, c.lpDotCount + 12),
              (std::vector<BYTE>{4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Variants 1 and 2
// ---------------------------------------------------------------------------

Stream Variant1Block(bool withDuplex)
{
    // The variants' remote block holds, in order: the JX item 01 01 01, DP for variant 1 only, MI
    // from bMediaIdA and bMediaIdB, FP with nTrimBanner 1234h high byte first, and PP from the
    // paper paths 1 and 2.
    Stream s = REMOTE_ON + Stream{'J', 'X', 0x05, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01};
    if (withDuplex) {
        s = s + Stream{'D', 'P', 0x02, 0x00, 0x00, 0x00};
    }
    return s + Stream{'M', 'I', 0x04, 0x00, 0x00, 0x01, 0x21, 0x05} +
           Stream{'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00} +
           Stream{'F', 'P', 0x03, 0x00, 0x00, 0x12, 0x34} +
           Stream{'E', 'X', 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00} +
           Stream{'A', 'C', 0x02, 0x00, 0x00, 0x00} + Stream{'A', 'C', 0x02, 0x00, 0x00, 0x40} +
           Stream{'P', 'P', 0x03, 0x00, 0x00, 0x01, 0x02} +
           Stream{'E', 'X', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x00, 0xFF} + REMOTE_OFF;
}

void Variant1Info(Rig& r)
{
    r.info.bMediaIdA = 0x21;
    r.info.bMediaIdB = 0x05;
    r.info.nTrimBanner = 0x1234;
    r.info.sPaperPathA = 1;
    r.info.sPaperPathB = 2;
}

TEST(SequencerVariant, StartDocument)
{
    for (Kind k : {ESCP2_1, ESCP2_2}) {
        Rig r;
        Variant1Info(r);
        CMWCmd& c = r.Make(k);
        c.SetMarginValue(0, 0);
        // D4OFF comes before the two ESC @. ESC ( C carries 10000, and ESC ( c carries 200 (C8h)
        // and 9800 (2648h).
        c.SendStartDocCmd(0);
        // m = 200 is not below f = 84: top = 200; bottom = 9600 + 200.
        const Stream expect = M(9) + D4OFF + ESC_AT + ESC_AT + Variant1Block(k == ESCP2_1) + GMODE + UNIT_720 +
                              UNIDIR_1 + Stream{0x1B, 0x28, 0x43, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00} +
                              Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x48, 0x26, 0x00, 0x00} +
                              M(10);
        EXPECT_EQ(r.Out(), expect) << k;
    }
}

TEST(SequencerVariant, ContinuedDocumentAndPage)
{
    Rig r;
    r.job.src_margin.y = 0;  // m = 0 is below f = 84: top = 84 - 4
    CMWCmd& c = r.Make(ESCP2_1);
    c.SetMarginValue(4, 0);
    c.SendStartDocCmd(1);
    // The variant's start of page sends ESC ( S, 8000 by 10000, even with no page count. The
    // bottom here is 9600 (2580h), because src_margin.y is 0.
    c.SendStartPageCmd(0);
    const Stream expect = M(9) + UNIT_720 + UNIDIR_1 + Stream{0x1B, 0x28, 0x43, 0x04, 0x00, 0x10, 0x27, 0x00, 0x00} +
                          Stream{0x1B, 0x28, 0x63, 0x08, 0x00, 0x50, 0x00, 0x00, 0x00, 0x80, 0x25, 0x00, 0x00} +
                          M(10) + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00};
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerVariant, EndPageTable)
{
    const struct {
        const char* name;
        std::vector<int> opts;
        int topMarginItem;
        int abort;
        int pages;
        int endRaster;
        int area;
        Stream expect;
        int skipped;
    } cases[] = {
        {"printed page", {}, 1, 0, 1, 500, 9600,
         M(3) + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00} + FF + M(4), 0},
        {"empty page with SP", {SP}, 1, 0, 1, 0, 9600, M(3) + M(4), 1},
        {"empty page with BS", {BS}, -1, 0, 1, 0, 9600,
         M(3) + LF + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00} + FF + M(4), 0},
        // S = 100 + 3000 - 1000; C = 10000 + 2100 - 9600 = 2500.
        {"aborted page", {}, 1, 1, 1, 3000, 9600,
         M(3) + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0xC4, 0x09, 0x00, 0x00} + FF + M(4), 0},
        // Roll: N = (3000 - 5) / 1000 = 2 feeds counted, no commands.
        {"roll feeds counted", {BR, SP}, -1, 0, 3, 5, 1000,
         M(3) + DIM_HEAD + Stream{0x40, 0x1F, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00} + FF + M(4), 2},
    };
    // Every case starts from nFirstRaster 1000 and nSkipLength 100, which the aborted case's
    // arithmetic uses. Under BS the empty page still sends the dimension after its LF.
    for (const auto& tc : cases) {
        Rig r;
        for (int o : tc.opts) {
            r.Opt(o);
        }
        r.info.bTopMarginItem = tc.topMarginItem;
        r.job.src_print_area.y = tc.area;
        CMWCmd& c = r.Make(ESCP2_1);
        c.bAbortPage = tc.abort;
        c.nPagesOnSheet = tc.pages;
        c.nEndRaster = tc.endRaster;
        c.nFirstRaster = 1000;
        c.nSkipLength = 100;
        c.SendEndPageCmd();
        EXPECT_EQ(r.Out(), tc.expect) << tc.name;
        EXPECT_EQ(c.nSkippedFeeds, tc.skipped) << tc.name;
    }
}

TEST(SequencerVariant, EndDocument)
{
    {
        Rig r;
        r.info.sJXEnable[CMWCmd::JX_JOB] = 1;
        // Variant 2 sends LD and the JX end with only JX_JOB enabled and no mode flag. Variant 1,
        // under DP and NJ, sends an empty block.
        r.Make(ESCP2_2).SendEndDocCmd();
        EXPECT_EQ(r.Out(), M(1) + ESC_AT + REMOTE_ON + LD + JX_END + REMOTE_OFF + M(2));
    }
    {
        Rig r;
        r.info.sJXEnable[CMWCmd::JX_JOB] = 1;
        r.Opt(DP);
        r.Opt(NJ);
        r.Make(ESCP2_1).SendEndDocCmd();
        EXPECT_EQ(r.Out(), M(1) + ESC_AT + REMOTE_ON + REMOTE_OFF + M(2));
    }
}

// ---------------------------------------------------------------------------
// ESC/Page
// ---------------------------------------------------------------------------

const Stream GS_SETUP_HEAD = {0x1D, '2', 'm', 'w', '{', 'E', 0x01, 0x02,  // microweave pair
                              0x1D, '1', 'd', 'i', '{', 'E', 0x01,        // one direction
                              0x1D, '1', 'd', 's', '{', 'E', 0x03,        // dot size
                              0x1D, '4', 'i', 'n', 'k', 'd', '{', 'E', 0x00, 0x00, 0x04, 0x00};

// Returns the fixed cam header followed by the six option values, one byte each. The inkd word in
// GS_SETUP_HEAD is 1024 as a big-endian doubleword (00 00 04 00); DutyFromTheMedia expects 512 as
// 00 00 02 00.
Stream ColorOption(std::initializer_list<int> v)
{
    return Stream{0x1D, '7', ';', '0', ';', '2', ';', '3', 'c', 'a', 'm', '{', 'E', 0x0A} + Stream(v);
}

TEST(SequencerESCPage, DocumentAndPages)
{
    Rig r;
    r.info.bMWModeA = 1;
    r.info.bMWModeB = 2;
    r.info.bDotSize = 3;
    CMWCmd& c = r.Make(ESCPAGE);
    // The start of the document sends two ESC @, the remote block with PM, then PAGEMODE, all
    // between markers 9 and 10.
    c.SendStartDocCmd(0);
    // The first page always sends its set-up, even when the options equal
    // the starting values.
    c.SetColorOption(0, 0, 0, 0, 0, 0, 0);
    c.SendStartPageCmd(1);
    // The seventh argument, 220, does not appear in the set-up. A third page with the same options
    // sends only markers 11 and 12.
    c.SetColorOption(1, 2, 3, 4, 5, 6, 220);
    c.SendStartPageCmd(1);
    c.SetColorOption(1, 2, 3, 4, 5, 6, 220);
    c.SendStartPageCmd(1);
    const Stream expect = M(9) + ESC_AT + ESC_AT + REMOTE_ON + PM + REMOTE_OFF + PAGEMODE + M(10) + M(11) +
                          GS_SETUP_HEAD + ColorOption({0, 0, 0, 0, 0, 0}) + M(12) + M(11) + GS_SETUP_HEAD +
                          ColorOption({1, 2, 3, 4, 5, 6}) + M(12) + M(11) + M(12);
    EXPECT_EQ(r.Out(), expect);
}

TEST(SequencerESCPage, DutyFromTheMedia)
{
    Rig r;
    tagMEDIAOPT_8 m = MediaRecord(MEDIAOPT_DUTY);
    m.duty = 512;
    r.Media(m);
    CMWCmd& c = r.Make(ESCPAGE);
    c.SendStartPageCmd(1);
    const Stream out = NoMarkers(r.Out());
    const Stream duty = {0x1D, '4', 'i', 'n', 'k', 'd', '{', 'E', 0x00, 0x00, 0x02, 0x00};
    EXPECT_NE(std::search(out.begin(), out.end(), duty.begin(), duty.end()), out.end());
}

TEST(SequencerESCPage, EndPageAndDocument)
{
    {
        Rig r;
        r.Opt(BS);
        CMWCmd& c = r.Make(ESCPAGE);
        // Under BS an empty page gets LF before FF.
        c.SendEndPageCmd();
        EXPECT_EQ(r.Out(), M(3) + LF + FF + M(4));
    }
    {
        Rig r;
        r.info.wRemoteFlags = 0x8000;
        r.info.bTopMarginItem = 1;
        r.Opt(SP);
        CMWCmd& c = r.Make(ESCPAGE);
        c.SendEndPageCmd();
        EXPECT_EQ(r.Out(), M(3) + M(4));
        // SP on the family sends nothing between the markers and counts one skipped feed.
        EXPECT_EQ(c.nSkippedFeeds, 1);
    }
    {
        Rig r;
        r.info.wRemoteFlags2 = 0x0400;
        r.info.sDuplexForm = 1;
        r.Opt(AD);
        auto& c = static_cast<CMWCmd_ESCPAGE&>(r.Make(ESCPAGE));
        c.SendEndDocCmd();
        // The abort branch does not look at "AD": no "DP", no "LD".
        EXPECT_EQ(r.Out(), (M(1) + Stream{0x1B, 0x01} + REMOTE_ON + REMOTE_OFF + M(2)));
        // The sequence opens with ESC 01h rather than ESC @, and bColorOptionChanged reads 0
        // afterwards.
        EXPECT_EQ(c.bColorOptionChanged, 0);
    }
}

// Whatever the ESC/P2 sequencers write is known to the stream decoder: the
// three sequencers with the family, job-information, mechanism and variant
// records on, two pages with a vertical move, then the end of the document,
// in packet mode (the markers come back in order).
TEST(SequencerDecode, EveryESCP2SequenceIsKnownToTheStreamDecoder)
{
    for (Kind k : {ESCP2, ESCP2_1, ESCP2_2}) {
        SCOPED_TRACE(k);
        Rig r;
        Variant1Info(r);
        r.info.wRemoteFlags = 0x9025;
        r.info.wRemoteFlags2 = 0x0008;
        r.info.dwModeFlags = 0x08042024u;
        for (auto& e : r.info.sJXEnable) {
            e = 1;
        }
        r.Opt(BR);
        r.Opt(PC);
        r.info.sPaperThickForm = 1;
        r.info.sPaperThick = 3;
        r.info.sPageLengthOn = 1;
        r.info.sPaperDimWhen = 1;
        r.info.sMonoMode = 2;
        r.info.SNItem[0] = {1, 3};
        r.info.sSNItemMode[4] = 1;
        JobInfo info;
        r.jd = &info.jd;
        CMWCmd& c = r.Make(k);
        c.SetMarginValue(0, 0);
        c.SendStartDocCmd(0);
        c.SendStartPageCmd(1);
        c.SendVPosCmd(7);
        c.SendEndPageCmd();
        c.SendStartPageCmd(2);
        c.SendEndPageCmd();
        c.SendEndDocCmd();
        // Out is not used here, so the spooler is flushed directly before the raw bytes go to the
        // decoder.
        r.spool.Flush();
        qrtools::EscpDecodeOptions o;
        o.packets = true;
        // The decoder reads the packet framing itself. The markers must open with 9 and 10 and end
        // with 2, and at least one FF must be found.
        const auto d = qrtools::DecodeEscp(r.sink.bytes.data(), r.sink.bytes.size(), {}, o);
        EXPECT_TRUE(d.ok()) << qrtools::SummarizeEscp(d);
        ASSERT_GE(d.markers.size(), 2u);
        EXPECT_EQ(d.markers[0], 9);
        EXPECT_EQ(d.markers[1], 10);
        EXPECT_EQ(d.markers.back(), 2);
        EXPECT_GE(d.commands.count("FF"), 1u) << qrtools::SummarizeEscp(d);
    }
}

}  // namespace
