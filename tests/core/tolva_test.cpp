// Print-job core: job start and end order, pages and bands, error mapping,
// job re-use, roll mode and the ink amounts, against recording stand-ins of
// the engines and the halftone front end.
#include "core/tolva.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolva_fixture.h"

namespace {

using namespace tolvatest;

TEST_F(TolvaTest, JobStartAndFreeOrder)
{
    CountDots();
    Load();
    g_trace.clear();
    Tolva_SetTrace(TraceFn);
    {
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        EXPECT_EQ(g_trace, (std::vector<std::string>{"CHVNDLL", "CLinkRscDLL", "CRGBtoRGBX",
                                                     "CPrtMode", "CTolvaSpooler", "SML",
                                                     "CTolvaBuffer", "CISVTool", "CCDGDLL", "CCDG",
                                                     "CZOTHDLL", "CMWOutput", "StartJob"}));
        g_trace.clear();
        t.FreeInstance();
        EXPECT_EQ(g_trace, (std::vector<std::string>{
                               "~CMWOutput", "~CTolvaBuffer", "~CTolvaSpooler", "~CLinkRscDLL",
                               "~CZOTHDLL", "~CCDG", "~CCDGDLL", "~CISVTool", "~CHVNDLL", "~CPrtMode",
                               "~RscFile", "~JobSML", "~PageSML", "~CRGBtoRGBX"}));
    }
}

TEST_F(TolvaTest, ZeroPageJob)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    EXPECT_TRUE(t.IsJobOpen());
    EXPECT_EQ(t.GetMWCmd(), nullptr);
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_FALSE(t.IsJobOpen());
    EXPECT_EQ(fakezoth::state().calls,
              (std::vector<std::string>{"StartJob", "GetValue 8", "EndJob"}));
    EXPECT_EQ(fakefront::state().created, 0);
}

TEST_F(TolvaTest, MultiPageJobCountsFedLength)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    for (int p = 0; p < 3; ++p) {
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(t.InitPage(&ht), 0) << p;
        ASSERT_EQ(Band(t, 0, 2), 0);
        ASSERT_EQ(Band(t, 2, 2), 0);
        ASSERT_EQ(EndPage(t), 0);
    }
    EXPECT_EQ(t.GetPageCount(), 3);
    EXPECT_EQ(t.GetFedLength(), 6000u);
    // One front end serves all pages while it accepts the new set-up.
    EXPECT_EQ(fakefront::state().created, 1);
    EXPECT_EQ(fakefront::state().bands.size(), 6u);
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(t.GetFedLengthMM(), 211u);
    EXPECT_EQ(fakefront::state().deleted, 1);
    EXPECT_FALSE(spool.bytes.empty());
}

TEST_F(TolvaTest, EmptyBandsDoNotReachTheFrontEnd)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    BANDBMP bmp{0, nullptr};
    BYTE px[4] = {};
    bmp.Bits = px;
    RECT zero{0, 0, 0, 0};
    RECT same{5, 0, 5, 2};
    RECT band{0, 0, 1, 1};
    EXPECT_EQ(t.BandOut(&zero, &bmp, nullptr, &band, nullptr), 0);
    EXPECT_EQ(t.BandOut(&same, &bmp, nullptr, &band, nullptr), 0);
    EXPECT_TRUE(fakefront::state().bands.empty());
}

TEST_F(TolvaTest, ErrorCodes)
{
    // -2: a second job start, and the end of a job never started.
    {
        Load();
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        EXPECT_EQ(StartJob(t), -2);
        EXPECT_TRUE(t.IsJobOpen());
        EXPECT_EQ(t.DestroyJob(), 0);
        EXPECT_EQ(t.DestroyJob(), -2);
        CTolva fresh(0);
        tagHTSTRUCT3_5 ht = page;
        EXPECT_EQ(fresh.InitPage(&ht), -2);
        EXPECT_EQ(fresh.TerminatePage(), -2);
        qrn_resUnLoadFile();
    }
    // -(2000 + n): the microweave engine refuses the job.
    {
        Load();
        fakezoth::state().startJob = 801;
        CTolva t(0);
        EXPECT_EQ(StartJob(t), -2801);
        EXPECT_FALSE(t.IsJobOpen());
        fakezoth::state().startJob = 0;
        qrn_resUnLoadFile();
    }
    // -400: a bad head record.
    {
        Load();
        CTolva t(0);
        BYTE head[2] = {2, 0};
        HEADINFO info{1, 0, head};
        tagPRTSTRUCT3_12 copy = job;
        copy.lpHeadInfo = &info;
        EXPECT_EQ(t.InitJob(&copy, &opt), -400);
        EXPECT_FALSE(t.IsJobOpen());
        qrn_resUnLoadFile();
    }
    // -10: a front end that cannot be built (text exception).
    {
        Load();
        TolvaBinding b{&hvn, &zoth,
                       [](tagHTINITSTRUCT*, int, int, unsigned short) -> CTolvaFrontEnd* {
                           throw "HT Exception";
                       },
                       nullptr, nullptr, nullptr};
        Tolva_Bind(&b);
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        tagHTSTRUCT3_5 ht = page;
        EXPECT_EQ(t.InitPage(&ht), -10);
        EXPECT_EQ(t.DestroyJob(), 0);
        Bind();
        qrn_resUnLoadFile();
    }
    // An int thrown by the front end's constructor is the result.
    {
        Load();
        fakefront::state().throwOnCreate = -205;
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        tagHTSTRUCT3_5 ht = page;
        EXPECT_EQ(t.InitPage(&ht), -205);
        fakefront::state().throwOnCreate = 0;
        EXPECT_EQ(t.DestroyJob(), 0);
        qrn_resUnLoadFile();
    }
    // -15: the spooler fails while the end of document goes out.
    {
        Load();
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(t.InitPage(&ht), 0);
        ASSERT_EQ(EndPage(t), 0);
        spool.fail = true;
        EXPECT_EQ(t.DestroyJob(), -15);
        EXPECT_FALSE(t.IsJobOpen());
        spool.fail = false;
        qrn_resUnLoadFile();
    }
    // -1: a band without pixels; zero resolutions.
    {
        Load();
        CTolva t(0);
        tagPRTSTRUCT3_12 copy = job;
        copy.src_resolution.y = 0;
        EXPECT_EQ(t.InitJob(&copy, &opt), -1);
        qrn_resUnLoadFile();
    }
}

TEST_F(TolvaTest, AbortedPageEndsTheMicroweaveJob)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    EXPECT_EQ(EndPage(t, 1), 0);
    // Later pages of the job fail cleanly.
    ht = page;
    EXPECT_EQ(t.InitPage(&ht), -2001);
    EXPECT_EQ(t.DestroyJob(), 0);
}

TEST_F(TolvaTest, ResetJobKeepsAnUnchangedJob)
{
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    ASSERT_EQ(EndPage(t), 0);
    CMWCmd* cmd = t.GetMWCmd();
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(t.IsEnableInstanceCache(&job), 2);
    tagPRTSTRUCT3_12 same = job;
    EXPECT_EQ(t.ResetJob(&same, &opt), 0);
    EXPECT_EQ(t.GetMWCmd(), cmd);
    EXPECT_EQ(t.GetPageCount(), 1);

    tagPRTSTRUCT3_12 changed = job;
    changed.num_copy = 2;
    EXPECT_EQ(t.IsEnableInstanceCache(&changed), 1);
    EXPECT_EQ(t.ResetJob(&changed, &opt), 0);
    EXPECT_TRUE(t.IsJobOpen());
    EXPECT_EQ(t.GetPageCount(), 0);
    EXPECT_EQ(t.GetMWCmd(), nullptr);
    EXPECT_EQ(t.DestroyJob(), 0);
}

TEST_F(TolvaTest, RollModeKeepsOnePageOpen)
{
    job.ex_option |= EXOPT_BR;
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    RollPages(t, 3);
    EXPECT_EQ(t.GetPageCount(), 3);
    EXPECT_EQ(fakefront::state().created, 1);
    EXPECT_EQ(FrontEndCalls("ResetPageLength 2000"), 2);
    // The whole roll was printed down to source line 4100: three pages fed.
    fakefront::state().lastPrinted = 4100;
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(t.GetFedLengthMM(), 211u);
    EXPECT_FALSE(t.IsPageOpen());
}

TEST_F(TolvaTest, TopMarginOverrideMakesARollJobWithPageGaps)
{
    // Mode word bit 30 with job option-2 bit 6 (and not bit 4): the print
    // mode's top-margin override (key 13000, 10.0 mm) and page gap (key
    // 13002, 5.0 mm) apply, and the job becomes a roll job. At 720 dpi:
    // extra = 100 x 720 / 254 = 283 lines, gap = 50 x 720 / 254 = 141 lines.
    pm.set(20500, 11006, 64);
    pm.append(21000, qrtools::ChainItem::plain(13000, 100));
    pm.append(21000, qrtools::ChainItem::plain(13002, 50));
    job.ex_option2 |= 1u << 6;
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    RollPages(t, 3);
    // The first page's image moves down by the override, the later pages'
    // by the gap; the band itself does not move.
    const auto& images = fakefront::state().images;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].top, 283);
    EXPECT_EQ(images[0].bottom, 285);
    EXPECT_EQ(images[1].top, 141);
    EXPECT_EQ(images[2].top, 141);
    EXPECT_EQ(fakefront::state().bands[1].top, 0);
    // Each later page extends the open page by the page length plus the gap.
    EXPECT_EQ(FrontEndCalls("ResetPageLength 2141"), 2);
    // The last raster printed is 6423 (720 dpi): 6423 x 25.4 / 720 = 226 mm,
    // less the override's 10 mm, less the two gaps' 141 x 25.4 x 2 / 720 = 9
    // mm: 207 mm fed.
    fakefront::state().endRasterAtEndPage = 6423;
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(t.GetFedLengthMM(), 207u);
}

TEST_F(TolvaTest, InkAmount)
{
    CountDots();
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    unsigned int values[12] = {};
    EXPECT_EQ(t.GetInkAmount(values), -2);  // no front end yet
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    fakefront::state().counts = {{100000, 0, 0}, {0, 50000, 0}, {0, 0, 0}, {1, 1, 1}};
    EXPECT_EQ(t.GetInkAmount(values), 0);
    EXPECT_EQ(values[0], 100u);
    EXPECT_EQ(values[1], 100u);
    EXPECT_EQ(values[2], 0u);
    EXPECT_EQ(values[3], 0u);  // 6 x 100 / 100000
    ASSERT_EQ(EndPage(t), 0);
    EXPECT_EQ(t.DestroyJob(), 0);
}

TEST_F(TolvaTest, InterfaceRunsAJobThroughTheCore)
{
    Load();
    HTOLVA3 h = nullptr;
    ASSERT_EQ(InitJob(&h, &job, &opt), 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitPage(h, &page), 0);
    std::vector<BYTE> pixels(2 * 1000 * 3, 0x40);
    BANDBMP bmp{3000, pixels.data()};
    RECT clip{0, 0, 1200, 2};
    RECT band{0, 0, 1000, 2};
    ASSERT_EQ(BandOut(h, &clip, &bmp, nullptr, &band, nullptr), 0);
    ASSERT_EQ(fakefront::state().bands.size(), 1u);
    EXPECT_EQ(fakefront::state().bands[0].right, 1000);
    TPINFOSTRUCT tp{1, 0, 0};
    ASSERT_EQ(TerminatePageEx(h, &tp), 0);
    UINT ink[12] = {};
    EXPECT_EQ(GetInkAmount(h, ink), -2);  // no dot counting in this mode
    EXPECT_EQ(DestroyJob(h), 0);
    std::string text = LogText();
    for (const char* quoted :
         {"<< MUROAPI2::PRTSTRUCT3 >>", "version(input) = 12\nversion(Tolva) = 12\n",
          "src_format (0:GRAY, 1:RGB, 2:BGR, 3:XRGB, 7:RGBX) = 1", "[TOLVAOPT]\nlpszHT_File = ",
          "[TPINFOSTRUCT]\nversion(structure version) = 1\nbAbort = 0\n",
          "Warning: Optimized Parameters\n", "failed to CTolva::GetInkAmount()   ErrorCode=-2\n\n",
          "<< MUROAPI2::DestroyJob() >>", "End   ErrorCode=0\n\n", "<< MUROAPI2::HTSTRUCT3 >>"}) {
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    }
}

TEST_F(TolvaTest, InterfaceDumpsTheJobRecords)
{
    Load();
    CUTCMD cut{1, CUTCMD_ONECUT, 5, 6};
    TRIMINFO trim{1, 0, {1, 2}, {3, 4}, {0, 0}};
    tagMEDIAOPT_8 media{};
    media.version = 8;
    media.field = MEDIAOPT_DUTY;
    media.duty = 900;
    std::string owner(300, 'o');
    tagJOBDATA_6 jd{};
    jd.version = 6;
    jd.lpszOwnerName = owner.data();
    jd.OwnerNameSize = 300;
    BYTE inks[2] = {0x12, 0x34};
    jd.lpInkSetData = inks;
    jd.NumInkSetData = 2;
    char brsFile[] = "a.brs";
    BRSDATA brs{1, brsFile, nullptr};
    job.lpCutCmdData = &cut;
    job.lpTrimInfo = &trim;
    job.lpMediaOpt = &media;
    job.lpJobData = &jd;
    job.lpBRSData = &brs;
    HTOLVA3 h = nullptr;
    ASSERT_EQ(InitJob(&h, &job, &opt), 0);
    EXPECT_EQ(DestroyJob(h), 0);
    std::string text = LogText();
    for (const char* quoted :
         {"[CUTCMD]\n version\t= 1\n cut_option\t= 1( ONECUT )\n top\t= 5\n bottom\t= 6\n",
          "[TRIMINFO]\n version\t= 1\n src_t4base_parea = (1, 2)\n src_t4base_parea_ex = (3, 4)\n "
          "layout_offset = (0, 0)\n",
          "[BRSDATA]\n version\t= 1\n lpszBRS_File = a.brs\n lpszCalibFile = (null)\n lpszCDG_File = "
          "\n",
          "<< MUROAPI2::MEDIAOPT >>", "duty = 900\n", "<< MUROAPI2::JOBDATA >>", "(12 34)",
          "mw_type ((__:__:__:__ __:____:____:____  ____:________:___:__  ___:___:___:____  "
          "____:____:____:_) =    0\n"}) {
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    }
}

TEST_F(TolvaTest, InterfaceDropsAFailedJob)
{
    pm.set(20500, 11025, -1);
    Load();
    HTOLVA3 h = nullptr;
    EXPECT_EQ(InitJob(&h, &job, &opt), -400);
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(LogText().find("failed to CTolva::InitJob()   ErrorCode=-400\n\n"), std::string::npos);
}

TEST_F(TolvaTest, EscP3SelectorsOutsideTheirValuesAreRefused)
{
    job.mw_type |= MWTYPE_P3;
    pm.set(29000, 29001, 3);  // no such command set
    Load();
    HTOLVA3 h = nullptr;
    EXPECT_EQ(InitJob(&h, &job, &opt), -10);
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(LogText().find("unknown ESC/P3 command set 3   ErrorCode=-10"), std::string::npos);
}

}  // namespace
