// The print mode built from generated resource files: the minimal print mode
// of this model, single-key mutations, the band section's walk, the SN 04
// block, the top-margin rules, the debug record and the per-page refresh.
#include "core/prtmode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/debug.h"
#include "core/linkrsc.h"
#include "core/lrkeyset.h"
#include "core/resmgr.h"
#include "engine/HVN8ClrData.h"
#include "tests/core/resfile_test_util.h"
#include "tools/lib/link_tables.h"

using namespace qrtools;

namespace {

// A colour job on roll paper as the option handler sets it up: media 306,
// 300 dpi in, 1200 dpi out, two bits per dot.
tagPRTSTRUCT3_12 ColorJob()
{
    // mw_type MW|HS and ex_option DM|NJ show up in MinimalColorJob as bMwType[0], bMwType[2],
    // bExOption[31] and bExOption[23]. prt_format 101 is the format that picks the colour section
    // 20500.
    tagPRTSTRUCT3_12 job{};
    job.version = PRTSTRUCT3_VERSION;
    job.src_format = 7;
    job.prt_format = 101;
    job.lut_format = 101;
    job.src_resolution = {300, 300};
    job.prt_resolution = {1200, 1200};
    job.src_paper_size = {2480, 3508};
    job.src_print_area = {2400, 3400};
    job.src_print_area_ex = {2400, 3400};
    job.media_type = 306;
    job.bit_p_color = 2;
    job.mw_type = MWTYPE_MW | MWTYPE_HS;
    job.ex_option = EXOPT_DM | EXOPT_NJ;
    job.bin_ID = 530;
    job.paper_ID = 9;
    job.head_ID = -1;
    job.quality_type = 1;
    return job;
}

// Each test starts from ColorJob and the minimal print mode. TearDown unloads the resource file
// and clears the debug hook. A later test thus neither reads this test's file nor calls a capture
// function it did not install.
class PrtModeTest : public ::testing::Test {
protected:
    void SetUp() override { m_job = ColorJob(); }
    void TearDown() override
    {
        qrn_resUnLoadFile();
        _DEBUG_SET_FUNCTION(nullptr);
    }

    void Load(const PrintModeSections& pm)
    {
        // The sections are written to a file in the temporary directory and loaded as the current
        // resource, and 0 from qrn_resLoadFile is success. A failed ASSERT here only leaves Load,
        // so Build goes on and fails in the constructor instead.
        ResFileBuilder builder;
        pm.write(builder);
        const std::string path = m_dir.file("pm.res");
        ASSERT_TRUE(builder.write(path));
        ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
    }

    // Builds the print mode; the exception text, or "" on success.
    std::string Build(const PrintModeSections& pm)
    {
        Load(pm);
        // The old mode is destroyed before the new one is built. A refused build then leaves
        // m_mode null instead of the previous mode, so a stale PrtInfo is never checked.
        m_mode.reset();
        try {
            // CPrtMode reports a refusal by throwing a C string. The tests compare it against
            // kLoad or kIllegal.
            m_mode = std::make_unique<CPrtMode>(&m_job, &m_rsc);
        } catch (const char* text) {
            return text;
        }
        return "";
    }

    restest::TempDir m_dir;
    tagPRTSTRUCT3_12 m_job{};
    // The constructor needs a CLinkRscDLL. NoArguments shows that a plain CRscDLL is refused with
    // kIllegal.
    CLinkRscDLL m_rsc{nullptr, 0};
    std::unique_ptr<CPrtMode> m_mode;
    // Tests that change m_pm keep their changes for the rest of that test only. Table-driven tests
    // build a fresh minimalPrintMode for each row instead, so rows do not leak into each other.
    PrintModeSections m_pm = minimalPrintMode();
};

const std::string kLoad = "Load Resource Exception";
const std::string kIllegal = "Illegal Parameter Exception";

// The sections of a job whose mode word asks for the media-id and SN
// sections (bit 12).
void AddSNSections(PrintModeSections& pm, std::uint16_t colorSection, std::int16_t lengthWithSum)
{
    // Key 11008 holds bits 8 to 15 of the mode word, so 0x10 is bit 12. The values 5 to 9 come
    // back as bMediaIdA, bMediaIdB, nKey20003, nKey20001 and nKey20002. Key 12601 is the SN 04
    // length, which is refused above 100.
    pm.set(colorSection, 11008, 0x10);  // mode word bit 12
    pm.set(20000, 10002, 5);
    pm.set(25000, 20000, 6);
    pm.set(25060, 20003, 7);
    pm.set(25020, 20001, 8);
    pm.set(25040, 20002, 9);
    pm.set(21000, 12600, 1);
    pm.set(21000, 12601, lengthWithSum);
}

TEST_F(PrtModeTest, MinimalColorJob)
{
    // The minimal file gives these defaults. Arrays with no data read 0xFF, single values not
    // given read -1, and 0xFFFF marks an unused id.
    ASSERT_EQ(Build(m_pm), "");
    const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
    EXPECT_EQ(p.nNumPlane, 4);
    EXPECT_EQ(p.bInitialised, 1);
    EXPECT_EQ(p.bReady, 1);
    EXPECT_EQ(p.bMwType[0], 1);
    EXPECT_EQ(p.bMwType[2], 1);
    EXPECT_EQ(p.bMwType[1], 0);
    EXPECT_EQ(p.bExOption[31], 1);
    EXPECT_EQ(p.bExOption[23], 1);
    EXPECT_EQ(p.bMWPlain, 1);       // microweave with head mode 0
    EXPECT_EQ(p.nPaperType, 3);     // media 306 is the third listed
    EXPECT_EQ(p.bTopMarginItem, 1); // roll
    EXPECT_EQ(p.nModeID, 103);
    EXPECT_EQ(p.nSubModeID, -1);
    EXPECT_EQ(p.sHeadMode, 0);
    EXPECT_EQ(p.wRemoteFlags, 0);
    EXPECT_EQ(p.wRemoteFlags2, 0);
    EXPECT_EQ(p.dwModeFlags, 0u);
    EXPECT_EQ(p.sModeParam[3], 2);  // dot bits follow bit_p_color
    EXPECT_EQ(p.sModeParam[4], 1);
    EXPECT_EQ(p.sModeParam2[2], 4);
    EXPECT_EQ(p.sModeParam2[4], 3);
    EXPECT_EQ(p.sMWMode, 1);        // the leaf's default for media 306
    EXPECT_EQ(p.sMonoMode, -1);
    EXPECT_EQ(p.sBandParam0, 7);
    EXPECT_EQ(p.sBandParam1, 0);
    EXPECT_EQ(p.wBandParam2, 0);
    EXPECT_EQ(p.nColorMode, 1);
    EXPECT_EQ(p.nBaseRes, 600);
    EXPECT_EQ(p.nBinID, 530);
    EXPECT_EQ(p.nSNSelect, -1);
    EXPECT_EQ(p.wSN04Length, 0xFFFF);
    EXPECT_EQ(p.SN04Block[0], 0xFF);
    EXPECT_EQ(p.SNBlock3[99], 0xFF);
    EXPECT_EQ(p.bCustomMode[7], 0xFF);
    EXPECT_EQ(p.sDotResFactor, 1);
    EXPECT_EQ(p.sCmdSetP2, -1);
    EXPECT_EQ(p.sEncoder, -1);
    EXPECT_EQ(p.sPageColorCorr, -1);
    EXPECT_EQ(p.SNItem[0].wId, 0xFFFF);
    EXPECT_EQ(p.nTrimBanner, -1);
    EXPECT_EQ(p.nBorderExtra, 0);
    EXPECT_EQ(p.bTopMarginOverride, 0);
    EXPECT_EQ(p.bNoExOpt2Bit5, 1);  // neither roll option nor ex_option2 bit 5
}

TEST_F(PrtModeTest, ColorCaseSelectsItsSection)
{
    // Tell the three sections apart by their head mode.
    m_pm.set(20520, 11001, 20);
    m_pm.set(20560, 11001, 60);
    struct Case {
        int prtFormat;
        UINT extra;
        short headMode;
        int planes;
        int colorMode;
    };
    const Case cases[] = {
        {101, 0, 0, 4, 1},
        {0, 0, 20, 1, 0},
        {101, EXOPT_CB, 60, 4, 1},
    };
    for (const Case& c : cases) {
        // The job is rebuilt for each case because ex_option is ORed, and a CB bit would otherwise
        // carry into later rows.
        m_job = ColorJob();
        m_job.prt_format = c.prtFormat;
        m_job.ex_option |= c.extra;
        ASSERT_EQ(Build(m_pm), "") << c.prtFormat;
        EXPECT_EQ(m_mode->PrtInfo.sHeadMode, c.headMode);
        EXPECT_EQ(m_mode->PrtInfo.nNumPlane, c.planes);
        EXPECT_EQ(m_mode->PrtInfo.nColorMode, c.colorMode);
    }
    // Monochrome photo reads 20540, which the minimal print mode lacks.
    m_job = ColorJob();
    m_job.mw_type |= MWTYPE_MNPH;
    // A missing section makes the build fail with kLoad, not kIllegal.
    EXPECT_EQ(Build(m_pm), kLoad);
}

struct Mutation {
    const char* name;
    std::function<void(PrintModeSections&)> change;
    std::string expected;  // exception text, "" for success
};

TEST_F(PrtModeTest, SingleKeyMutations)
{
    // Each helper returns a closure that copies its section, key and value. That lets the mutation
    // table keep them after the helper call ends.
    auto drop = [](std::uint16_t s, std::int16_t k) { return [=](PrintModeSections& pm) { pm.remove(s, k); }; };
    auto put = [](std::uint16_t s, std::int16_t k, std::int16_t v) {
        return [=](PrintModeSections& pm) { pm.set(s, k, v); };
    };
    // The plane count 11031 must be between 1 and 12. Leaving it out or setting 0 gives kIllegal,
    // while 13 or -5 gives kLoad. Dot bits 11015 of 3 or 0 are refused, and 5 or no key is
    // accepted.
    const Mutation mutations[] = {
        {"no paper type", drop(20050, 10100), kLoad},
        {"no paper section", [](PrintModeSections& pm) { pm.removeSection(20050); }, kLoad},
        {"no mode id", drop(20000, 10000), kLoad},
        {"no head mode", drop(20500, 11001), kLoad},
        {"no remote flags high", drop(20500, 11002), kLoad},
        {"no remote flags low", drop(20500, 11003), kLoad},
        {"no plane count", drop(20500, 11031), kIllegal},
        {"no printer format", drop(20500, 11016), kIllegal},
        {"plane count 0", put(20500, 11031, 0), kIllegal},
        {"plane count 12", put(20500, 11031, 12), ""},
        {"plane count 13", put(20500, 11031, 13), kLoad},
        {"plane count -5", put(20500, 11031, -5), kLoad},
        {"dot bits 3", put(20500, 11015, 3), kLoad},
        {"dot bits 0", put(20500, 11015, 0), kLoad},
        {"dot bits 5", put(20500, 11015, 5), ""},
        {"no dot bits", drop(20500, 11015), ""},
        {"mode word incomplete", drop(20500, 11006), kLoad},  // all bits set: 25000 needed
        {"mode word bit 15", put(20500, 11008, 0x80), kLoad},
        {"no band section", [](PrintModeSections& pm) { pm.removeSection(21000); }, kLoad},
        {"no band layout", drop(21000, 12000), ""},
        {"negative ink", put(21000, 12102, -3), kLoad},
        {"SN length 100", put(21000, 12601, 100), ""},
        {"SN length 101", put(21000, 12601, 101), kLoad},
        {"double resolution factor 2",
         [](PrintModeSections& pm) {
             pm.set(20500, 11022, 1);
             pm.set(20500, 11026, 2);
         },
         kLoad},
        {"double resolution factor 1",
         [](PrintModeSections& pm) {
             pm.set(20500, 11022, 1);
             pm.set(20500, 11026, 1);
         },
         ""},
        {"no microweave mode", drop(20500, 11025), ""},  // refused later by the job start
        {"pair key last", put(21000, 12200, 5), kLoad},
    };
    for (const Mutation& m : mutations) {
        PrintModeSections pm = minimalPrintMode();
        // Each mutation works on its own copy, so exactly one key differs from the minimal file.
        m.change(pm);
        EXPECT_EQ(Build(pm), m.expected) << m.name;
    }
}

TEST_F(PrtModeTest, OptionCombinationsRefused)
{
    struct Case {
        const char* name;
        UINT mw;
        UINT ex;
        bool refused;
    };
    const Case cases[] = {
        {"no DM bit", MWTYPE_MW, EXOPT_NJ, true},
        {"CLAT without CL", MWTYPE_CLAT, EXOPT_DM, true},
        {"CLFL without CL", MWTYPE_CLFL, EXOPT_DM, true},
        {"CLFL with CL", MWTYPE_CLFL | MWTYPE_CL, EXOPT_DM, false},
        {"MNPHHPAT without MNPH", MWTYPE_MNPHHPAT, EXOPT_DM, true},
        {"DP with AD", 0, EXOPT_DM | EXOPT_DP | EXOPT_AD, true},
        {"DP with FD", 0, EXOPT_DM | EXOPT_DP | EXOPT_FD, true},
        {"AD with FD", 0, EXOPT_DM | EXOPT_AD | EXOPT_FD, true},
        {"AD alone", 0, EXOPT_DM | EXOPT_AD, false},
        {"SI with FA", 0, EXOPT_DM | EXOPT_SI | EXOPT_FA, true},
        {"BR with BL", 0, EXOPT_DM | EXOPT_BR | EXOPT_BL, true},
    };
    // Each row replaces mw_type and ex_option outright. A refused combination always throws
    // kIllegal, never kLoad.
    for (const Case& c : cases) {
        m_job = ColorJob();
        m_job.mw_type = c.mw;
        m_job.ex_option = c.ex;
        EXPECT_EQ(Build(m_pm), c.refused ? kIllegal : "") << c.name;
    }
    // A printer format without planes of its own and no plane count.
    PrintModeSections pm = minimalPrintMode();
    pm.remove(20500, 11031);
    m_job = ColorJob();
    m_job.prt_format = 5;
    EXPECT_EQ(Build(pm), kIllegal);
    m_job.prt_format = 3;
    EXPECT_EQ(Build(pm), "");
    EXPECT_EQ(m_mode->PrtInfo.nNumPlane, 6);
}

TEST_F(PrtModeTest, NoArguments)
{
    Load(m_pm);
    try {
        // A null job throws kIllegal from the constructor, so FAIL is reached only if construction
        // succeeds.
        CPrtMode mode(nullptr, &m_rsc);
        FAIL();
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), kIllegal);
    }
    CRscDLL plain(nullptr, 0);
    try {
        CPrtMode mode(&m_job, &plain);
        FAIL();
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), kIllegal);
    }
}

TEST_F(PrtModeTest, GetNumPlane)
{
    // planes[f] is the expected count for formats 0 to 16. Anything outside that range gives 0,
    // including the colour format 101, which gets its planes from key 11031 instead.
    const int planes[] = {1, 4, 3, 6, 7, 0, 7, 7, 6, 8, 8, 6, 7, 6, 8, 8, 10};
    for (int f = 0; f <= 16; ++f)
        EXPECT_EQ(CPrtMode::GetNumPlane(f), planes[f]) << f;
    EXPECT_EQ(CPrtMode::GetNumPlane(17), 0);
    EXPECT_EQ(CPrtMode::GetNumPlane(-1), 0);
    EXPECT_EQ(CPrtMode::GetNumPlane(101), 0);
}

TEST_F(PrtModeTest, CompositeValues)
{
    // Pairs of byte keys form words with the first key as the high byte: 0x12 and 0x34 give
    // 0x1234. Keys 11006 to 11009 form the mode word from high to low as 0x08010005, and
    // 12002/12003 give 0x0203.
    m_pm.set(20500, 11002, 0x12);
    m_pm.set(20500, 11003, 0x34);
    m_pm.set(20500, 11004, 1);
    m_pm.set(20500, 11005, 1);
    m_pm.set(20500, 11006, 0x08);  // mode word bit 27
    m_pm.set(20500, 11007, 0x01);
    m_pm.set(20500, 11008, 0x00);
    m_pm.set(20500, 11009, 0x05);
    m_pm.set(21000, 12002, 2);
    m_pm.set(21000, 12003, 3);
    m_pm.set(21000, 12210, 1);
    // Key 12210 is the high byte and 12211 the low byte of the trim banner, so 1 and 44 give 300.
    m_pm.append(21000, ChainItem::plain(12211, 44));
    ASSERT_EQ(Build(m_pm), "");
    const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
    EXPECT_EQ(p.wRemoteFlags, 0x1234);
    EXPECT_EQ(p.wRemoteFlags2, 0x0101);
    EXPECT_EQ(p.dwModeFlags, 0x08010005u);
    EXPECT_EQ(p.wBandParam2, 0x0203);
    EXPECT_EQ(p.nTrimBanner, 300);  // 44 + 1 x 256
    // Key 11017 absent: bit 0 of key 11005 gives 1.
    EXPECT_EQ(p.sMonoMode, 1);
}

TEST_F(PrtModeTest, MonoModeRule)
{
    struct Case {
        std::int16_t key11017;  // -2: leave it absent
        std::int16_t key11005;
        std::int16_t key11008;  // bits 8-15 of the mode word
        int prtFormat;
        short expected;
    };
    // With 11017 absent, these rows check the result: bit 0 of 11005 gives 1, mode word bit 10
    // gives 2, and bit 12 with format 0 gives 1. Otherwise the result is -1. A plain 11017 value
    // such as 3 wins even with bit 10 set.
    const Case cases[] = {
        {-2, 0, 0x00, 101, -1},
        {-2, 0, 0x04, 101, 2},      // mode word bit 10
        {-2, 0, 0x10, 0, 1},        // bit 12 with a monochrome printer format
        {-2, 1, 0x00, 101, 1},
        {3, 1, 0x04, 101, 3},       // a plain value stands
        {-1, 0, 0x04, 0, 1},        // -1 (bit 15 set) as a listed value
    };
    for (const Case& c : cases) {
        PrintModeSections pm = minimalPrintMode();
        // Format 0 is monochrome and reads its keys from section 20520. The others read from
        // 20500.
        const std::uint16_t s = c.prtFormat == 0 ? 20520 : 20500;
        if (c.key11017 != -2)
            pm.set(s, 11017, c.key11017);
        pm.set(s, 11005, c.key11005);
        // Bits 11 and 12 need more sections: the test stays clear of them
        // except through bit 12's SN sections.
        if (c.key11008 & 0x10)
            AddSNSections(pm, s, 4);
        pm.set(s, 11008, c.key11008);
        if (c.key11008 & 0x10)
            pm.set(26000, 22000, 1);
        m_job = ColorJob();
        m_job.prt_format = c.prtFormat;
        ASSERT_EQ(Build(pm), "") << c.key11017 << " " << c.key11008;
        EXPECT_EQ(m_mode->PrtInfo.sMonoMode, c.expected) << c.key11017 << " " << c.key11008;
    }
}

TEST_F(PrtModeTest, BandSectionWalk)
{
    m_job.ex_option |= EXOPT_T4;
    // Top and bottom borders scale by the vertical source resolution over the base, left and right
    // by the horizontal. The extra border scales by the print resolution.
    m_job.src_resolution = {360, 720};  // not a multiple of 150: base 360
    m_job.prt_resolution = {1440, 1440};
    m_pm.set(20500, 11031, 2);
    const std::vector<ChainItem> walk{
        ChainItem::plain(12004, 10),   // top
        ChainItem::plain(12005, -1),   // bottom: negative gives 0
        ChainItem::plain(12006, 36),   // left
        ChainItem::plain(12007, 18),   // right
        ChainItem::plain(12100, 9),
        ChainItem::plain(12101, 77),
        ChainItem::plain(12103, 78),
        ChainItem::plain(12200, 1), ChainItem::plain(12201, 30),
        ChainItem::plain(12200, 2), ChainItem::plain(12201, 60),
        ChainItem::plain(12250, 5), ChainItem::plain(12251, 6),
        ChainItem::plain(12300, 11),
        ChainItem::plain(12303, 12),
        ChainItem::plain(12500, 40), ChainItem::plain(12501, 41),
        ChainItem::plain(12240, 7), ChainItem::plain(12241, 8),
        ChainItem::plain(12220, 2), ChainItem::plain(12223, 0x1AB), ChainItem::plain(12221, 4),
        ChainItem::plain(12800, 2), ChainItem::plain(12802, 0x105), ChainItem::plain(12801, 3),
        ChainItem::plain(12245, 15),
        ChainItem::plain(12246, 16),
        ChainItem::plain(12602, 2),
        ChainItem::plain(12700, 0x1FF),
        ChainItem::plain(12708, 9),
        ChainItem::plain(12850, 2),
        ChainItem::plain(12901, 1), ChainItem::plain(1, 2), ChainItem::plain(2, 3),
        ChainItem::plain(3, 4), ChainItem::plain(4, 5), ChainItem::plain(5, 6),
        ChainItem::plain(13002, 254),
        ChainItem::plain(13000, 50),  // no override asked: 0
    };
    // Items are appended in this order and read as a walk. A pair key such as 12200 or 12250 must
    // be followed by its partner, which is why "pair key last" is refused.
    for (const ChainItem& item : walk)
        m_pm.append(21000, item);
    ASSERT_EQ(Build(m_pm), "");
    const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
    EXPECT_EQ(p.nBaseRes, 360);
    // 10 x 720 / 360 gives 20. The negative bottom 12005 gives 0.
    EXPECT_EQ(p.rcBorder[1], 20);  // 10 x 720 / 360
    EXPECT_EQ(p.rcBorder[3], 0);
    EXPECT_EQ(p.rcBorder[0], 36);  // 36 x 360 / 360
    EXPECT_EQ(p.rcBorder[2], 18);
    EXPECT_EQ(p.nBorderExtra, 36); // 9 x 1440 / 360
    EXPECT_EQ(p.nKey12101, 77);
    EXPECT_EQ(p.nKey12103, 78);
    EXPECT_EQ(p.DryTime[0].wId, 1);
    EXPECT_EQ(p.DryTime[0].wValue, 30);
    EXPECT_EQ(p.DryTime[1].wId, 2);
    EXPECT_EQ(p.DryTime[1].wValue, 60);
    EXPECT_EQ(p.DryTime[2].wId, 0xFFFF);
    EXPECT_EQ(p.UserSetting[0].wId, 5);
    EXPECT_EQ(p.UserSetting[0].wValue, 6);
    // 12300 items take SN ids counting up from 0, and 12303 takes id 128. A 12500 item names its
    // own id and takes the value of the 12501 after it.
    EXPECT_EQ(p.SNItem[0].wId, 0);
    EXPECT_EQ(p.SNItem[0].wValue, 11);
    EXPECT_EQ(p.SNItem[1].wId, 128);
    EXPECT_EQ(p.SNItem[1].wValue, 12);
    EXPECT_EQ(p.SNItem[2].wId, 40);
    EXPECT_EQ(p.SNItem[2].wValue, 41);
    EXPECT_EQ(p.sPaperPathA, 7);
    EXPECT_EQ(p.sPaperPathB, 8);
    EXPECT_EQ(p.nCustomModeLength, 2);
    // Custom count 2, then 12223 = 0x1AB puts its low byte 0xAB at index 2 and 12221 = 4 at index
    // 0. Index 1 is never given and stays 0xFF.
    EXPECT_EQ(p.bCustomMode[0], 4);
    EXPECT_EQ(p.bCustomMode[1], 0xFF);
    EXPECT_EQ(p.bCustomMode[2], 0xAB);
    EXPECT_EQ(p.nChannels, 2);
    // Channel count 2: 12801 fills channel 0 with 3, and 12802 = 0x105 fills channel 1 with its
    // low byte 5. Later channels stay -1.
    EXPECT_EQ(p.sChannelMap[0], 3);
    EXPECT_EQ(p.sChannelMap[1], 5);
    EXPECT_EQ(p.sChannelMap[2], -1);
    EXPECT_EQ(p.sUserMediaKey, 15);
    EXPECT_EQ(p.bUserMediaValue, 16);
    EXPECT_EQ(p.nSNSelect, 2);
    EXPECT_EQ(p.bHeadParam[0], 0xFF);
    // 12700 = 0x1FF gives its low byte at index 0, and 12708 gives index 8.
    EXPECT_EQ(p.bHeadParam[8], 9);
    EXPECT_EQ(p.bHeadParam[1], 0xFF);
    EXPECT_EQ(p.sDotResFactor, 2);
    // The value of 12901 and the five plain items after it fill nDotWeight row by row, three per
    // row, for two rows: 1..6.
    const int weights[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(p.nDotWeight[i][j], weights[i][j]);
    EXPECT_EQ(p.nDotWeight[2][0], 0);
    EXPECT_EQ(p.nPageGap, 0);  // without mode word bit 30 the gap is dropped
    EXPECT_EQ(p.nTopMarginOverride, 0);
}

TEST_F(PrtModeTest, BorderAtBaseResolution600)
{
    // With base resolution 600 the top border 10 is taken as is. The border is only read with
    // EXOPT_T4.
    m_job.ex_option |= EXOPT_T4;
    m_job.src_resolution = {600, 600};
    m_pm.set(21000, 12004, 10);
    ASSERT_EQ(Build(m_pm), "");
    EXPECT_EQ(m_mode->PrtInfo.rcBorder[1], 10);
    // Without T4 the border is 0.
    m_job.ex_option &= ~EXOPT_T4;
    ASSERT_EQ(Build(m_pm), "");
    EXPECT_EQ(m_mode->PrtInfo.rcBorder[1], 0);
}

TEST_F(PrtModeTest, BandSectionCapacities)
{
    auto withItems = [](std::vector<ChainItem> items) {
        return [items](PrintModeSections& pm) {
            for (const ChainItem& item : items)
                pm.append(21000, item);
        };
    };
    // The SN capacity is 16 items shared by both forms: eight 12500/12501 pairs plus eight 12300
    // items fill it, and one more item is refused with kLoad.
    std::vector<ChainItem> sn16;
    for (int i = 0; i < 8; ++i) {
        sn16.push_back(ChainItem::plain(12500, static_cast<std::int16_t>(i)));
        sn16.push_back(ChainItem::plain(12501, 1));
    }
    for (int i = 0; i < 8; ++i)
        sn16.push_back(ChainItem::plain(12300, 1));
    std::vector<ChainItem> sn17 = sn16;
    sn17.push_back(ChainItem::plain(12304, 1));
    std::vector<ChainItem> dry17;
    for (int i = 0; i < 17; ++i) {
        dry17.push_back(ChainItem::plain(12200, 1));
        dry17.push_back(ChainItem::plain(12201, 1));
    }
    std::vector<ChainItem> user17;
    for (int i = 0; i < 17; ++i) {
        user17.push_back(ChainItem::plain(12250, 1));
        user17.push_back(ChainItem::plain(12251, 1));
    }
    // A dry-time or user-setting list is refused at 17 entries. A custom count must be 0 to 8 and
    // covered by the items given. The channel count must stay under 17, and dot weights need all
    // their items.
    const Mutation cases[] = {
        {"16 SN items", withItems(sn16), ""},
        {"17 SN items", withItems(sn17), kLoad},
        {"17 dry times", withItems(dry17), kLoad},
        {"17 user settings", withItems(user17), kLoad},
        {"pair without partner", withItems({ChainItem::plain(12250, 1), ChainItem::plain(12200, 1)}), kLoad},
        {"custom count beyond the list", withItems({ChainItem::plain(12220, 3), ChainItem::plain(12221, 1)}),
         kLoad},
        {"custom count 9", withItems({ChainItem::plain(12220, 9)}), kLoad},
        {"negative custom count", withItems({ChainItem::plain(12220, -1), ChainItem::plain(12221, 1)}), kLoad},
        {"channel count 17", withItems({ChainItem::plain(12800, 17)}), kLoad},
        {"dot weights short", withItems({ChainItem::plain(12901, 1), ChainItem::plain(1, 1)}), kLoad},
    };
    for (const Mutation& m : cases) {
        PrintModeSections pm = minimalPrintMode();
        m.change(pm);
        EXPECT_EQ(Build(pm), m.expected) << m.name;
    }
}

TEST_F(PrtModeTest, SN04BlockAndChecksum)
{
    AddSNSections(m_pm, 20500, 6);
    // Bytes 0-1 from a 16-bit item, 2 and 3 single bytes: 1 + 2 + 3 + 250.
    m_pm.set(26000, 21000, 0x0201);
    m_pm.set(26000, 22002, 3);
    m_pm.set(26000, 22003, 250);
    ASSERT_EQ(Build(m_pm), "");
    const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
    EXPECT_EQ(p.bMediaIdA, 5);
    EXPECT_EQ(p.bMediaIdB, 6);
    EXPECT_EQ(p.nKey20003, 7);
    EXPECT_EQ(p.nKey20001, 8);
    EXPECT_EQ(p.nKey20002, 9);
    EXPECT_EQ(p.wSN04Length, 6);
    const BYTE expected[7] = {1, 2, 3, 250, 0x00, 0x01, 0xFF};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(p.SN04Block[i], expected[i]) << i;
}

TEST_F(PrtModeTest, SN04Items)
{
    struct Case {
        std::int16_t key;
        std::int16_t value;
        int firstByte;
        std::vector<BYTE> bytes;  // empty: refused
    };
    // Key 21000+n puts a 16-bit value at byte 2n, so 21049 goes to 98. Key 22000+n puts one byte
    // at byte n, so 0x1C5 keeps 0xC5. Key 23000+n writes 16 bits from byte 2n-1, so 23001 goes to
    // 1 and 23025 to 49. Keys 23000, 22100 and 24000, and -1 at 22000, are refused.
    const Case cases[] = {
        {21049, 0x0A0B, 98, {0x0B, 0x0A}},
        {22099, 0x1C5, 99, {0xC5}},
        {23001, 0x0304, 1, {0x04, 0x03}},
        {23025, 0x0506, 49, {0x06, 0x05}},
        {23000, 1, 0, {}},
        {22100, 1, 0, {}},
        {24000, 1, 0, {}},
        {22000, -1, 0, {}},
    };
    for (const Case& c : cases) {
        PrintModeSections pm = minimalPrintMode();
        AddSNSections(pm, 20500, 0);
        pm.set(26000, c.key, c.value);
        if (c.bytes.empty()) {
            EXPECT_EQ(Build(pm), kLoad) << c.key;
            continue;
        }
        ASSERT_EQ(Build(pm), "") << c.key;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(m_mode->PrtInfo.SN04Block[c.firstByte + i], c.bytes[i]) << c.key;
    }
}

TEST_F(PrtModeTest, SNSectionsRequired)
{
    // Each variant adds the SN sections plus one SN 04 item, applies one change and returns the
    // build result. On success m_mode holds that build.
    auto variant = [this](std::function<void(PrintModeSections&)> change) {
        PrintModeSections pm = minimalPrintMode();
        AddSNSections(pm, 20500, 4);
        pm.set(26000, 22000, 1);
        change(pm);
        return Build(pm);
    };
    EXPECT_EQ(variant([](PrintModeSections&) {}), "");
    // With mode word bit 12, removing any of 10002 in 20000, 25000, 12600, 12601, 25020, 26000 or
    // 25060 fails the build with kLoad.
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.remove(20000, 10002); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.removeSection(25000); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.remove(21000, 12600); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.remove(21000, 12601); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.removeSection(25020); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.removeSection(26000); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.removeSection(25060); }), kLoad);
    // Key 20003 already given by section 25000: 25060 is not read.
    EXPECT_EQ(variant([](PrintModeSections& pm) {
                  pm.removeSection(25060);
                  pm.set(25000, 20003, 70);
              }),
              "");
    EXPECT_EQ(m_mode->PrtInfo.nKey20003, 70);
    // Mode word bit 3 asks for 27000, bit 6 for 27500.
    EXPECT_EQ(variant([](PrintModeSections& pm) { pm.set(20500, 11009, 0x08); }), kLoad);
    EXPECT_EQ(variant([](PrintModeSections& pm) {
                  pm.set(20500, 11009, 0x08);
                  pm.set(27000, 24000, 0x1F1);
                  pm.set(27000, 24001, 300);
              }),
              "");
    EXPECT_EQ(m_mode->PrtInfo.bAdjFeedA, 0xF1);
    EXPECT_EQ(m_mode->PrtInfo.wAdjFeedX, 300);
    EXPECT_EQ(m_mode->PrtInfo.wAdjFeedY, 0);
    EXPECT_EQ(variant([](PrintModeSections& pm) {
                  pm.set(20500, 11009, 0x40);
                  pm.set(27500, 24105, 9);
              }),
              "");
    EXPECT_EQ(m_mode->PrtInfo.bAdjFeedExD, 9);
}

struct TopMarginCase {
    const char* name;
    UINT ex;
    UINT ex2;
    bool modeBit30;
    std::int16_t key13000;  // -1: absent
    // Expected:
    int roll;
    int sp;
    int endMark;
    int lengthExtra;
    int pageGap;
    int override_;
    int noBit5;
};

TEST_F(PrtModeTest, TopMarginOverride)
{
    const UINT kBit6 = 1u << 6;
    const UINT kBit5 = 1u << 5;
    const TopMarginCase cases[] = {
        // 100 tenths of a millimetre at 300 lines per inch: 118 lines.
        {"sheet made roll", 0, kBit6, true, 100, 1, 1, 1, 118, 300, 1, 1},
        {"roll keeps SP", EXOPT_BR | EXOPT_SP, kBit6, true, 100, 1, 1, 0, 118, 300, 1, 0},
        {"auto cut", EXOPT_AC | EXOPT_BR, kBit6, true, 100, 1, 1, 1, 118, 0, 1, 0},
        {"auto cut on sheet", EXOPT_AC, kBit6, true, 100, 0, 0, 0, 118, 0, 1, 1},
        {"override value 0", 0, kBit6, true, 0, 0, 0, 0, 0, 0, 0, 1},
        {"without mode bit 30", 0, kBit6, false, 100, 0, 0, 0, 0, 0, 0, 1},
        {"bit 4 wins over bit 6", 0, kBit6 | (1u << 4), true, 100, 0, 0, 0, 0, 0, 0, 1},
        {"bit 5 on roll", EXOPT_BR, kBit5, true, -1, 1, 0, 0, 0, 0, 0, 0},
        {"plain roll, bit 30", EXOPT_BR, 0, true, -1, 1, 0, 0, 0, 0, 0, 1},
    };
    for (const TopMarginCase& c : cases) {
        PrintModeSections pm = minimalPrintMode();
        if (c.modeBit30)
            pm.set(20500, 11006, 0x40);
        if (c.key13000 != -1)
            pm.set(21000, 13000, c.key13000);
        // 254 tenths of a millimetre is one inch, so the page gap is 300 lines where it survives.
        // An auto-cut job gets 0.
        pm.set(21000, 13002, 254);  // one inch: 300 lines
        m_job = ColorJob();
        m_job.ex_option |= c.ex;
        m_job.ex_option2 = c.ex2;
        ASSERT_EQ(Build(pm), "") << c.name;
        const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
        EXPECT_EQ(p.bExOption[0], c.roll) << c.name;
        EXPECT_EQ(p.bExOption[11], c.sp) << c.name;
        EXPECT_EQ(p.bRollEndMark, c.endMark) << c.name;
        EXPECT_EQ(p.nPaperLengthExtra, c.lengthExtra) << c.name;
        EXPECT_EQ(p.nPageGap, c.pageGap) << c.name;
        EXPECT_EQ(p.bTopMarginOverride, c.override_) << c.name;
        EXPECT_EQ(p.bNoExOpt2Bit5, c.noBit5) << c.name;
    }
}

TEST_F(PrtModeTest, OptionalSections)
{
    // 28014 lands in sJXEnable[13]. Entries of the optional sections that are not given read -1,
    // as sCmdSetPage and sEncoder show.
    m_pm.set(28000, 28000, 3);
    m_pm.set(28000, 28014, 4);
    m_pm.set(28000, 28026, 5);
    m_pm.set(28000, 28037, 6);
    m_pm.set(28500, 28500, 1);
    m_pm.set(29000, 29001, 2);
    ASSERT_EQ(Build(m_pm), "");
    const tagPRTINFOSTRUCT& p = m_mode->PrtInfo;
    EXPECT_EQ(p.sPaperThickForm, 3);
    EXPECT_EQ(p.sJXEnable[13], 4);
    EXPECT_EQ(p.sJXEnable[0], -1);
    EXPECT_EQ(p.wSN9Mode, 5);
    EXPECT_EQ(p.sAbortLengthOn, 6);
    EXPECT_EQ(p.sCmdSetP2, 1);
    EXPECT_EQ(p.sCmdSetPage, -1);
    EXPECT_EQ(p.sEncoder, -1);
    EXPECT_EQ(p.sESCP3Set, 2);
}

struct Captured {
    int calls = 0;
    int code = 0;
    int size = 0;
    tagPRTINFOSTRUCT block{};
};
// The debug hook is a plain function with no context argument, so its capture lives in a global
// that each test resets.
Captured g_captured;

INT CaptureDebug(INT code, INT size, LPVOID data)
{
    ++g_captured.calls;
    g_captured.code = code;
    g_captured.size = size;
    // The record is copied only when its size matches tagPRTINFOSTRUCT, so a different record
    // never overruns block.
    if (size == static_cast<INT>(sizeof(tagPRTINFOSTRUCT)))
        std::memcpy(&g_captured.block, data, sizeof(tagPRTINFOSTRUCT));
    return 0;
}

TEST_F(PrtModeTest, DebugRecord)
{
    g_captured = Captured{};
    _DEBUG_SET_FUNCTION(CaptureDebug);
    ASSERT_EQ(Build(m_pm), "");
    // One build sends exactly one record, code 2001, whose 1340 bytes are the finished PrtInfo.
    EXPECT_EQ(g_captured.calls, 1);
    EXPECT_EQ(g_captured.code, 2001);
    EXPECT_EQ(g_captured.size, 1340);
    EXPECT_EQ(g_captured.block.nModeID, 103);
    EXPECT_EQ(g_captured.block.nNumPlane, 4);
}

TEST_F(PrtModeTest, PerPageRefresh)
{
    tagMEDIAOPT_8 media{};
    media.version = MEDIAOPT_VERSION;
    media.field = MEDIAOPT_DUTY_MULTI;
    for (int& d : media.multi_duty)
        d = 1024;
    m_job.lpMediaOpt = &media;
    // Per-page values by the page's colour correction (key types 1001, 2002).
    m_pm.setLeaf(29500, 30000, LeafDesc{-1, {{1001, {4, 7}}}, {40, 70}});
    m_pm.set(29500, 30001, 3);
    m_pm.setLeaf(30000, 31000, LeafDesc{-1, {{2002, {4}}}, {512}});
    m_pm.set(30000, 31002, 256);
    ASSERT_EQ(Build(m_pm), "");
    EXPECT_EQ(m_mode->PrtInfo.sPageColorCorr, -1);

    // RefreshInitPage stores the page's colour correction and then reads the page values, so
    // sPageColorCorr stays -1 after the build alone. Inks with no duty read 1024.
    m_mode->RefreshInitPage(4);
    EXPECT_EQ(m_mode->nPageColorCorrection, 4);
    EXPECT_EQ(m_mode->PrtInfo.sPageColorCorr, 40);
    EXPECT_EQ(m_mode->PrtInfo.sPageHTType, 3);
    EXPECT_EQ(m_mode->PrtInfo.sPageKey30002, -1);
    int duty[16] = {};
    m_mode->MediaOpt.Get_duty_multi(5, duty);
    EXPECT_EQ(duty[0], 512);
    EXPECT_EQ(duty[1], 1024);  // absent: full
    EXPECT_EQ(duty[2], 256);
    EXPECT_EQ(duty[3], 1024);  // absent: full
    EXPECT_EQ(duty[4], 1024);

    m_mode->RefreshInitPage(7);
    EXPECT_EQ(m_mode->PrtInfo.sPageColorCorr, 70);
    m_mode->MediaOpt.Get_duty_multi(1, duty);
    EXPECT_EQ(duty[0], 1024);  // the leaf's default

    // A file without the per-page sections: values -1, all duties full.
    m_mode->MediaOpt.Set_duty_default(100);
    PrintModeSections without = m_pm;
    without.removeSection(29500);
    without.removeSection(30000);
    qrn_resUnLoadFile();
    Load(without);
    m_mode->RefreshInitPage(4);
    EXPECT_EQ(m_mode->PrtInfo.sPageColorCorr, -1);
    EXPECT_EQ(m_mode->PrtInfo.sPageHTType, -1);
    m_mode->MediaOpt.Get_duty_multi(16, duty);
    EXPECT_EQ(duty[0], 1024);
}

TEST_F(PrtModeTest, DutyAndFeedCorrectionFromColorCase)
{
    tagMEDIAOPT_8 media{};
    media.version = MEDIAOPT_VERSION;
    media.field = MEDIAOPT_DUTY | MEDIAOPT_FEED_OFFSET;
    media.duty = 1024;
    media.feeding_offset = 10;
    m_job.lpMediaOpt = &media;
    // Key 11023 replaces the job's duty, 1024 becoming 800. Key 11024 adds to the feeding offset,
    // 10 + 5 = 15.
    m_pm.set(20500, 11023, 800);
    m_pm.set(20500, 11024, 5);
    ASSERT_EQ(Build(m_pm), "");
    int duty = 0;
    EXPECT_EQ(m_mode->MediaOpt.Get_duty(1, &duty), 1);
    EXPECT_EQ(duty, 800);
    WORD offset = 0;
    m_mode->MediaOpt.Get_feeding_offset(&offset);
    EXPECT_EQ(offset, 15);
}

TEST_F(PrtModeTest, RecordCopiesAndKeySets)
{
    BYTE inks[3] = {9, 8, 7};
    char owner[] = "owner";
    char media[] = "glossy";
    BYTE hdd[2] = {1, 2};
    tagJOBDATA_6 jd{};
    jd.version = JOBDATA_VERSION;
    jd.lpInkSetData = inks;
    jd.NumInkSetData = 3;
    jd.lpszOwnerName = owner;
    jd.OwnerNameSize = 5;
    jd.lpszMediaInfo = media;
    jd.lpHDDOption = hdd;
    jd.NumHDDOption = 2;
    jd.dwJobID = 77;
    CUTCMD cut{1, CUTCMD_TWOCUT, 3, 4};
    TRIMINFO trim{};
    trim.version = 1;
    trim.layout_offset = {5, 6};
    char shift[] = "1,2";
    m_job.lpJobData = &jd;
    m_job.lpCutCmdData = &cut;
    m_job.lpTrimInfo = &trim;
    m_job.lpSBString = shift;
    m_pm.set(20500, 11018, 1);
    // The ink-set bytes select the band layout's second value.
    m_pm.setLeaf(21000, 12001, LeafDesc{0, {{15, {9}}, {17, {7}}}, {33}});
    ASSERT_EQ(Build(m_pm), "");
    ASSERT_NE(m_mode->lpJobData, nullptr);
    // The job record is copied with its strings and byte arrays into new storage, so the pointers
    // differ while the contents match. A pointer left null, such as the document name, stays null.
    EXPECT_NE(m_mode->lpJobData->lpszOwnerName, owner);
    EXPECT_STREQ(m_mode->lpJobData->lpszOwnerName, "owner");
    EXPECT_STREQ(m_mode->lpJobData->lpszMediaInfo, "glossy");
    EXPECT_EQ(m_mode->lpJobData->lpszDocName, nullptr);
    EXPECT_NE(m_mode->lpJobData->lpInkSetData, inks);
    EXPECT_EQ(m_mode->lpJobData->lpInkSetData[2], 7);
    EXPECT_EQ(m_mode->lpJobData->lpHDDOption[1], 2);
    EXPECT_EQ(m_mode->lpJobData->dwJobID, 77u);
    ASSERT_NE(m_mode->lpCutCmd, nullptr);
    EXPECT_EQ(m_mode->lpCutCmd->bottom, 4);
    ASSERT_NE(m_mode->lpTrimInfo, nullptr);
    EXPECT_EQ(m_mode->lpTrimInfo->layout_offset.y, 6);
    EXPECT_EQ(m_mode->PrtInfo.bUseShift, 1);
    EXPECT_EQ(m_mode->PrtInfo.sBandParam1, 33);

    // A trim record of version 0 keeps only its version.
    trim.version = 0;
    ASSERT_EQ(Build(m_pm), "");
    EXPECT_EQ(m_mode->lpTrimInfo->layout_offset.y, 0);

    // Key sets by section.
    CLRKeySet keys;
    // An unknown section fills nothing and returns 0. For 20050 the media type comes in at key 1
    // and ink-set byte i at key 15+i, so 18 stays 0xFFFF with only three bytes.
    EXPECT_EQ(m_mode->SetLRKeySetValue(&keys, 12345), 0);
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 20050), 1);
    EXPECT_EQ(keys.GetLRTargetKey(1), 306);
    EXPECT_EQ(keys.GetLRTargetKey(10100), 0xFFFF);  // not for the paper section
    EXPECT_EQ(keys.GetLRTargetKey(10101), 0xFFFF);
    EXPECT_EQ(keys.GetLRTargetKey(15), 9);
    EXPECT_EQ(keys.GetLRTargetKey(18), 0xFFFF);   // only three ink-set bytes
    EXPECT_EQ(keys.GetLRTargetKey(50), 1);
    EXPECT_EQ(keys.GetLRTargetKey(14), 0xFFFF);   // no cutting adjustment given
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 21000), 1);
    EXPECT_EQ(keys.GetLRTargetKey(10100), 3);
    EXPECT_EQ(keys.GetLRTargetKey(10101), 1);
    EXPECT_EQ(keys.GetLRTargetKey(11018), 1);
    EXPECT_EQ(keys.GetLRTargetKey(0), 0xFFFF);    // colour mode: group A only
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 25020), 1);
    EXPECT_EQ(keys.GetLRTargetKey(0), 1);
    EXPECT_EQ(keys.GetLRTargetKey(11018), 0);
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 20500), 1);
    EXPECT_EQ(keys.GetLRTargetKey(10000), 103);
    EXPECT_EQ(keys.GetLRTargetKey(1000), 20500);
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 30000), 1);
    // Key 1001 has no value until a page colour correction is set. After nPageColorCorrection = 4,
    // section 29500 offers 4 under 2002.
    EXPECT_EQ(keys.GetLRTargetKey(1001), 0xFFFF);  // no page yet
    m_mode->nPageColorCorrection = 4;
    ASSERT_EQ(m_mode->SetLRKeySetValue(&keys, 29500), 1);
    EXPECT_EQ(keys.GetLRTargetKey(2002), 4);
}

}  // namespace

namespace {

TEST(PrtModeDefaultFileTest, EveryColorCaseBuilds)
{
    restest::TempDir dir;
    const std::string path = dir.file("default.res");
    ASSERT_TRUE(defaultResourceFile().write(path));
    ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);
    CLinkRscDLL rsc(nullptr, 0);
    // 1200 x 1200: two-bit colour is the file's photo class (C M Y K with
    // light cyan and light magenta, ink set 3), one-bit composite black the
    // four inks (ink set 1), monochrome black alone (ink set 0); the planes
    // are the colour engine's colours of the ink set.
    struct Case {
        int prtFormat;
        UINT extra;
        int bits;
        int inkSet;
    };
    // Each row gives the printer format, an extra option, the bits per dot and the ink set that
    // the planes must match.
    const Case cases[] = {{101, 0, 2, 3}, {101, EXOPT_CB, 1, 1}, {0, 0, 2, 0}};
    for (const Case& c : cases) {
        tagPRTSTRUCT3_12 job = ColorJob();
        job.prt_format = c.prtFormat;
        job.ex_option |= c.extra;
        job.bit_p_color = c.bits;
        try {
            CPrtMode mode(&job, &rsc);
            const HVNClrTableRow* inks = HVNGetBaseOutputTable(c.inkSet);
            ASSERT_NE(inks, nullptr);
            // Only the colour format carries the ink set in sModeParam[4]. The plane count must
            // equal the colour engine's count for that ink set.
            if (c.prtFormat != 0) {
                EXPECT_EQ(mode.PrtInfo.sModeParam[4], c.inkSet);
            }
            EXPECT_EQ(mode.PrtInfo.nNumPlane, inks->count);
            EXPECT_EQ(mode.PrtInfo.sModeParam[3] & 3, c.bits);
            EXPECT_NE(mode.PrtInfo.sMWMode, -1);
            EXPECT_EQ(mode.PrtInfo.sBandParam0, 7);
        } catch (const char* text) {
            ADD_FAILURE() << text;
        }
    }
    qrn_resUnLoadFile();
}

}  // namespace
