// Print-job core: an ESC/Page job. The sequencer is built at the job start,
// pages carry the page record's colour options and no output module, and
// the document ends at the end of the job. The stream is read through the
// spooler's packet framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "output/mwcmd_escpage.h"
#include "tolva_fixture.h"

namespace {

using namespace tolvatest;
using Bytes = std::vector<unsigned char>;

// One piece of the packet stream: a marker record, or the data between two
// markers.
struct Piece {
    int marker;  // -1 for data
    Bytes data;
    bool operator==(const Piece& o) const { return marker == o.marker && data == o.data; }
};

std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    if (p.marker >= 0) {
        return os << "M" << p.marker;
    }
    os << "[";
    for (unsigned char b : p.data) {
        os << ' ' << std::hex << static_cast<int>(b) << std::dec;
    }
    return os << " ]";
}

Piece M(int code) { return Piece{code, {}}; }
Piece D(const Bytes& b) { return Piece{-1, b}; }

// Splits a packet stream (length word, then data; word 0: a marker record)
// into markers and the data between them.
std::vector<Piece> Pieces(const Bytes& s)
{
    std::vector<Piece> out;
    std::size_t i = 0;
    while (i + 2 <= s.size()) {
        unsigned int word = s[i] | (s[i + 1] << 8);
        i += 2;
        if (word == 0) {
            if (i + 2 > s.size()) {
                ADD_FAILURE() << "cut marker record";
                break;
            }
            out.push_back(M(s[i] | (s[i + 1] << 8)));
            i += 2;
            continue;
        }
        std::size_t n = word & 0x7FFFu;
        if (i + n > s.size()) {
            ADD_FAILURE() << "cut packet";
            break;
        }
        if (out.empty() || out.back().marker >= 0) {
            out.push_back(D({}));
        }
        out.back().data.insert(out.back().data.end(), s.begin() + static_cast<long>(i),
                               s.begin() + static_cast<long>(i + n));
        i += n;
    }
    EXPECT_EQ(i, s.size());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kReset = {0x1B, 0x40};
const Bytes kRemoteOn = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
const Bytes kRemoteOff = {0x1B, 0x00, 0x00, 0x00};

class TolvaEscPageTest : public TolvaTest {
protected:
    void SetUp() override
    {
        TolvaTest::SetUp();
        job.mw_type |= MWTYPE_QRC;
        job.ex_option |= EXOPT_PK;  // packet mode: the stream carries markers
        page.brightness = 1;
        page.contrast = 2;
        page.saturation = 3;
        page.r_strength = 4;
        page.g_strength = 5;
        page.b_strength = 6;
        page.gamma = 220;
    }
};

TEST_F(TolvaEscPageTest, JobOfTwoPages)
{
    Load();
    g_trace.clear();
    Tolva_SetTrace(TraceFn);
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    // The sequencer comes with the job start; there is no microweave.
    EXPECT_NE(dynamic_cast<CMWCmd_ESCPAGE*>(t.GetMWCmd()), nullptr);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"CHVNDLL", "CLinkRscDLL", "CRGBtoRGBX", "CPrtMode",
                                                 "CTolvaSpooler", "CTolvaBuffer", "CISVTool", "CCDGDLL",
                                                 "CCDG", "CMWCmd"}));
    EXPECT_EQ(t.GetZOTH(), nullptr);
    EXPECT_TRUE(spool.bytes.empty());

    for (int p = 0; p < 2; ++p) {
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(t.InitPage(&ht), 0) << p;
        EXPECT_EQ(fakefront::state().lastInit.pMWOutput, nullptr);
        EXPECT_EQ(fakefront::state().lastInit.pMWCmd, t.GetMWCmd());
        ASSERT_EQ(Band(t, 0, 2), 0);
        ASSERT_EQ(EndPage(t), 0);
    }
    EXPECT_EQ(t.GetFedLength(), 4000u);
    ASSERT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(t.GetFedLengthMM(), 141u);  // 4000 lines x 25.4 / 720
    EXPECT_TRUE(fakezoth::state().calls.empty());

    // Start of document: ESC @ twice, the remote block (only "PM" in this
    // print mode: no time stamp, job information or mechanism items), the
    // switch into ESC/Page.
    const Bytes startDoc = kReset + kReset + kRemoteOn + Bytes{'P', 'M', 0x02, 0x00, 0x00, 0x00} + kRemoteOff +
                           Bytes{0x1B, 0x28, 0x52, 0x05, 0x00, 0x00, 'P', 'A', 'G', 'E'};
    // First page set-up, byte-form commands only: microweave (keys 11027
    // and 11028 unset: FF FF), print direction (mode bit "HS" clear: 01),
    // dot size (key 11000 unset: FF), ink duty 1024 (no media duty), and
    // the page's six colour options.
    const Bytes pageSetup = Bytes{0x1D, '2', 'm', 'w', '{', 'E', 0xFF, 0xFF} +
                            Bytes{0x1D, '1', 'd', 'i', '{', 'E', 0x01} +
                            Bytes{0x1D, '1', 'd', 's', '{', 'E', 0xFF} +
                            Bytes{0x1D, '4', 'i', 'n', 'k', 'd', '{', 'E', 0x00, 0x00, 0x04, 0x00} +
                            Bytes{0x1D, '7', ';', '0', ';', '2', ';', '3', 'c', 'a', 'm', '{', 'E', 0x0A} +
                            Bytes{1, 2, 3, 4, 5, 6};
    // End of page: nothing printed, no "BS": a form feed.
    const Bytes formFeed = {0x0C};
    // End of document: leave ESC/Page, the remote block with "LD" (no "JE"
    // with option "NJ").
    const Bytes endDoc = Bytes{0x1B, 0x01} + kRemoteOn + Bytes{'L', 'D', 0x00, 0x00} + kRemoteOff;
    // The second page has the same colour options: no set-up between its
    // markers.
    const std::vector<Piece> expected = {M(9),  D(startDoc), M(10), M(11), D(pageSetup), M(12),
                                         M(3),  D(formFeed), M(4),  M(11), M(12),        M(3),
                                         D(formFeed), M(4),  M(1),  D(endDoc), M(2)};
    EXPECT_EQ(Pieces(spool.bytes), expected);
}

TEST_F(TolvaEscPageTest, PageSetUpFollowsTheColourOptions)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    const int brightness[] = {1, 1, 9};
    std::vector<bool> setUp;
    for (int b : brightness) {
        spool.bytes.clear();
        tagHTSTRUCT3_5 ht = page;
        ht.brightness = b;
        ASSERT_EQ(t.InitPage(&ht), 0);
        ASSERT_EQ(EndPage(t), 0);
        std::vector<Piece> pieces = Pieces(spool.bytes);
        auto start = std::find(pieces.begin(), pieces.end(), M(11));
        ASSERT_NE(start, pieces.end());
        ASSERT_NE(start + 1, pieces.end());
        setUp.push_back(start[1].marker < 0);
        if (start[1].marker < 0) {
            EXPECT_EQ(start[1].data[start[1].data.size() - 6], b);
        }
    }
    EXPECT_EQ(setUp, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(t.DestroyJob(), 0);
}

TEST_F(TolvaEscPageTest, OnlyOneSequencerSelector)
{
    // Key 28501 names no ESC/Page sequencer but the plain one.
    pm.set(28500, 28501, 1);
    Load();
    CTolva t(0);
    EXPECT_EQ(StartJob(t), -1);
    EXPECT_FALSE(t.IsJobOpen());
    EXPECT_EQ(t.GetMWCmd(), nullptr);
}

}  // namespace
