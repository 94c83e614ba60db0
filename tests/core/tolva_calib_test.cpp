// Print-job core: the calibration objects of a job. The calibration-data
// generator gets the page's print mode and the IMS calibration with the
// heads in use; the banding correction is made only when there is a
// correction table, and its failures reach the page start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/brs.h"
#include "core/cdg.h"
#include "core/isvtool.h"
#include "fake_calib.h"
#include "tests/core/calib_test_util.h"
#include "tolva_fixture.h"

namespace {

using namespace tolvatest;
using Bytes = std::vector<unsigned char>;

class TolvaCalibTest : public TolvaTest {
protected:
    void SetUp() override
    {
        TolvaTest::SetUp();
        fakecalib::reset();
        brsEntry = fakecalib::brsEntries();
        cdgEntry = fakecalib::cdgEntries();
        Bind(&brsEntry, &cdgEntry);
        // The calibration files of printer P1 are kept in the test's
        // directory (there is no calibration tool to fetch them).
        std::string printer = "P1";
        tag_CalibDataReq_1 request{0, dir.data(), 0, printer.data(), dir.data()};
        GetCalibData(&request);
    }

    void WriteCalib(const char* extension, const Bytes& bytes)
    {
        calib_test::WriteFile(dir + "/P1" + extension, bytes);
    }

    // A raster calibration file (the banding-correction table is made from
    // it) and a print mode that asks for banding correction.
    void WithRasterCalibration()
    {
        job.mw_type |= MWTYPE_BRS;
        WriteCalib(".BZ1", kRasterFile);
        fakecalib::cdg().output[CDG_REQ_RASTER_CALIB] = kCorrection;
        fakecalib::brs().dataBytes = kCorrection.size();
    }

    const Bytes kRasterFile = calib_test::Pattern(6);
    const Bytes kIMSFile = {9, 8, 7, 6, 5};
    const Bytes kCorrection = {0x11, 0x22, 0x33, 0x44};
    BRSDLL_ENTRY brsEntry{};
    CDGDLL_ENTRY cdgEntry{};
};

// The print mode of the minimal resource for a job on media 1 at 720 x 720
// dpi, 2 bits: printer format 1, mode id 101 (media 1), the page's colour
// correction, key 11014 unset (-1), halftone type 3 (key 11033), printer
// resolution 720 x 720, 2 bits per colour, microweave mode word 1 (key
// 11025 for media 1, keys 11035 to 11037 unset).
_CDG_PRINT_MODE_INFO MinimalMode(int color_correction)
{
    return _CDG_PRINT_MODE_INFO{{1, 101, color_correction, -1, 3, 720, 720, 2, 1}};
}

std::vector<int> Words(const _CDG_PRINT_MODE_INFO& m)
{
    return std::vector<int>(m.nWord, m.nWord + 9);
}

TEST_F(TolvaCalibTest, GeneratorGetsThePrintModeAndTheHeadsInUse)
{
    WriteCalib(".CA1", kIMSFile);
    fakecalib::cdg().output[CDG_REQ_IMS_CALIB] = {0xA1, 0xA2, 0xA3};
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    ASSERT_NE(t.GetCDG(), nullptr);
    EXPECT_EQ(t.GetBRS(), nullptr);
    tagHTSTRUCT3_5 ht = page;
    ht.color_correction = 2;
    ASSERT_EQ(t.InitPage(&ht), 0);

    ASSERT_EQ(fakecalib::cdg().requests.size(), 1u);
    const fakecalib::Request& r = fakecalib::cdg().requests[0];
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.type, CDG_REQ_IMS_CALIB);
    EXPECT_EQ(Words(r.info), Words(MinimalMode(2)));
    EXPECT_EQ(r.data, kIMSFile);
    // The stand-in microweave engine prints with heads 1, 0, 1.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.use, (Bytes{1, 0, 1}));
    // The front end gets the generated IMS calibration.
    EXPECT_EQ(fakecalib::ReadData(fakefront::state().lastInit.lpIMSCalibOut, 3), (Bytes{0xA1, 0xA2, 0xA3}));
    // Without banding correction nothing reaches that engine.
    EXPECT_TRUE(fakecalib::brs().calls.empty());
    EXPECT_EQ(fakefront::state().lastInit.pBRS, nullptr);
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(fakecalib::cdg().calls.back(), "DeleteInstance");
}

TEST_F(TolvaCalibTest, HeadFlagsOfTheIMSCalibration)
{
    struct Case {
        const char* name;
        std::vector<signed char> heads;
        bool queryFails;
        int count;
        Bytes use;
    };
    const Case cases[] = {
        {"heads of the engine", {1, 0, 1}, false, 3, {1, 0, 1}},
        {"at most eight heads; any nonzero value is a head in use",
         {-1, 0, 2, 0, 0, 0, 0, 1, 1, 1},
         false,
         8,
         {1, 0, 1, 0, 0, 0, 0, 1}},
        {"no used-head answer: two heads", {}, true, 2, {1, 1}},
    };
    WriteCalib(".CA1", kIMSFile);
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakecalib::reset();
        fakezoth::state().heads = c.heads;
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        // The engine answers the query at the job start, then no more.
        fakezoth::state().getValue = c.queryFails ? 93 : 0;
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(t.InitPage(&ht), 0);
        ASSERT_EQ(fakecalib::cdg().requests.size(), 1u);
        EXPECT_EQ(fakecalib::cdg().requests[0].count, c.count);
        EXPECT_EQ(fakecalib::cdg().requests[0].use, c.use);
        fakezoth::state().getValue = 0;
        EXPECT_EQ(t.DestroyJob(), 0);
    }
}

TEST_F(TolvaCalibTest, BandingCorrectionRecord)
{
    WithRasterCalibration();
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    ASSERT_NE(t.GetBRS(), nullptr);
    EXPECT_EQ(fakefront::state().lastInit.pBRS, t.GetBRS());

    // The generator made the correction table from the raster calibration
    // file: request 1 with the print mode, the word 1, half the printer's
    // vertical resolution and the file's bytes.
    ASSERT_FALSE(fakecalib::cdg().requests.empty());
    const fakecalib::Request& r = fakecalib::cdg().requests[0];
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.type, CDG_REQ_RASTER_CALIB);
    EXPECT_EQ(Words(r.info), Words(MinimalMode(0)));
    EXPECT_EQ(r.one, 1);
    EXPECT_EQ(r.halfResY, 360);
    EXPECT_EQ(r.data, kRasterFile);

    const fakecalib::BRSState& b = fakecalib::brs();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"Start", "PageInit"}));
    EXPECT_EQ(b.dataAtStart, kCorrection);
    EXPECT_EQ(b.kind.nMode, 101);
    EXPECT_EQ(b.kind.bMode2Clear, 1);  // mode bit "HS" clear
    EXPECT_EQ(b.kind.nReserved, 0);
    EXPECT_EQ(b.kind.nPaperSource, 1);  // sheet (paper source 0 for bin 7)
    EXPECT_EQ(b.init.nPageLength, 2000);  // 2000 source lines, 720 dpi both ways
    EXPECT_EQ(b.selection, 1);
    EXPECT_EQ(b.enable.lpZothInstance, fakezoth::token());
    EXPECT_EQ(b.enable.lpfnZothGetValue, &fakezoth::GetValue);
    // The generator dropped its table when the page's halftone settings
    // came in; the engine still reads the table it was started with.
    EXPECT_EQ(b.dataAtPage, kCorrection);

    ASSERT_EQ(EndPage(t), 0);
    ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    ASSERT_EQ(EndPage(t), 0);
    EXPECT_EQ(b.dataAtPage, kCorrection);
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_EQ(b.calls, (std::vector<std::string>{"Start", "PageInit", "PageInit", "End"}));
}

TEST_F(TolvaCalibTest, BandingCorrectionAtThePageStart)
{
    struct Case {
        const char* name;
        bool rasterFile;
        bool generated;  // the generator makes a table of the file
        int startAnswer;
        int pageInitAnswer;
        int firstPage;   // InitPage of the first page
        bool made;       // a banding correction after the first page
        std::vector<std::string> calls;  // engine calls after the first page
    };
    const Case cases[] = {
        {"no calibration file", false, true, 0, 0, 0, false, {}},
        {"the generator makes no table", true, false, 0, 0, 0, false, {}},
        {"correction table", true, true, 0, 0, 0, true, {"Start", "PageInit"}},
        {"no correction for the print mode: printed without", true, true, 603, 0, 0, false, {"Start"}},
        {"engine refuses to start", true, true, 7, 0, -5007, true, {"Start"}},
        {"engine refuses the page", true, true, 0, 9, -5009, true, {"Start", "PageInit", "End"}},
    };
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakecalib::reset();
        fakezoth::reset();
        fakefront::reset();
        std::error_code ec;
        fs::remove(dir + "/P1.BZ1", ec);
        job.mw_type = 0;
        if (c.rasterFile) {
            WithRasterCalibration();
            if (!c.generated) {
                fakecalib::cdg().output.clear();
            }
        } else {
            job.mw_type |= MWTYPE_BRS;
        }
        fakecalib::brs().startAnswer = c.startAnswer;
        fakecalib::brs().pageInitAnswer = c.pageInitAnswer;
        CTolva t(0);
        ASSERT_EQ(StartJob(t), 0);
        tagHTSTRUCT3_5 ht = page;
        EXPECT_EQ(t.InitPage(&ht), c.firstPage);
        EXPECT_EQ(t.GetLastError(), c.firstPage);
        EXPECT_EQ(t.GetBRS() != nullptr, c.made);
        EXPECT_EQ(fakecalib::brs().calls, c.calls);
        if (c.firstPage == 0) {
            // The job goes on.
            ASSERT_EQ(Band(t, 0, 2), 0);
            ASSERT_EQ(EndPage(t), 0);
            ht = page;
            EXPECT_EQ(t.InitPage(&ht), 0);
            ASSERT_EQ(EndPage(t), 0);
            EXPECT_EQ(t.GetPageCount(), 2);
        }
        EXPECT_EQ(t.DestroyJob(), 0);
        EXPECT_EQ(t.GetBRS(), nullptr);
    }
}

TEST_F(TolvaCalibTest, EngineTablesThatCannotBeBound)
{
    job.mw_type |= MWTYPE_BRS;
    Load();
    struct Case {
        const char* name;
        bool brsMissing;
        int expected;
    };
    for (const Case& c : {Case{"banding correction", true, -103}, Case{"calibration-data generator", false, -601}}) {
        SCOPED_TRACE(c.name);
        BRSDLL_ENTRY brs = fakecalib::brsEntries();
        CDGDLL_ENTRY cdg = fakecalib::cdgEntries();
        if (c.brsMissing) {
            brs.BRSCore_PageInit = nullptr;
        } else {
            cdg.CDG_GetData = nullptr;
        }
        Bind(&brs, &cdg);
        CTolva t(0);
        EXPECT_EQ(StartJob(t), c.expected);
        EXPECT_EQ(t.GetLastError(), c.expected);
        EXPECT_FALSE(t.IsJobOpen());
    }
}

TEST_F(TolvaCalibTest, BuildAndFreeOrder)
{
    WithRasterCalibration();
    WriteCalib(".CA1", kIMSFile);
    Load();
    g_trace.clear();
    Tolva_SetTrace(TraceFn);
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    tagHTSTRUCT3_5 ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"CHVNDLL", "CLinkRscDLL", "CRGBtoRGBX", "CPrtMode",
                                                 "CTolvaSpooler", "CTolvaBuffer", "CBRSDLL", "CISVTool",
                                                 "CCDGDLL", "CCDG", "CZOTHDLL", "CMWOutput", "StartJob",
                                                 "CBRS", "CMWCmd"}));
    g_trace.clear();
    t.FreeInstance();
    EXPECT_EQ(g_trace,
              (std::vector<std::string>{"~FrontEnd", "~CMWOutput", "~CTolvaBuffer", "~CMWCmd", "~CTolvaSpooler",
                                        "~CLinkRscDLL", "~CZOTHDLL", "~CBRS", "~CBRSDLL", "~CCDG", "~CCDGDLL",
                                        "~CISVTool", "~CHVNDLL", "~RasterCalib", "~IMSCalib", "~CPrtMode",
                                        "~RscFile", "~CRGBtoRGBX"}));
    // A correction still running is ended by its destructor, before its
    // table goes; the generator's instance goes with the generator.
    EXPECT_EQ(fakecalib::brs().calls.back(), "End");
    EXPECT_EQ(fakecalib::cdg().calls.back(), "DeleteInstance");
}

TEST_F(TolvaCalibTest, FirstPageStartedAgainAfterTheSpoolerFailed)
{
    // The start of document cannot go out; the host starts the page again.
    // The job keeps one sequencer and one banding correction.
    WithRasterCalibration();
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    g_trace.clear();
    Tolva_SetTrace(TraceFn);
    spool.fail = true;
    tagHTSTRUCT3_5 ht = page;
    EXPECT_EQ(t.InitPage(&ht), -15);
    EXPECT_EQ(t.GetLastError(), -15);
    EXPECT_FALSE(t.IsPageOpen());
    spool.fail = false;
    ht = page;
    ASSERT_EQ(t.InitPage(&ht), 0);
    ASSERT_EQ(EndPage(t), 0);
    EXPECT_EQ(t.DestroyJob(), 0);
    auto count = [](const char* step) { return std::count(g_trace.begin(), g_trace.end(), step); };
    EXPECT_EQ(count("CMWCmd"), 2);
    EXPECT_EQ(count("~CMWCmd"), 2);
    EXPECT_EQ(count("CBRS"), 1);
    EXPECT_EQ(fakecalib::brs().calls, (std::vector<std::string>{"Start", "PageInit", "End"}));
}

TEST_F(TolvaCalibTest, LibraryEnginesLeaveTheJobAlone)
{
    // The library's own engines do nothing: calibration files present or
    // not, no banding correction is made and every page starts.
    Bind();
    job.mw_type |= MWTYPE_BRS;
    WriteCalib(".BZ1", kRasterFile);
    WriteCalib(".CA1", kIMSFile);
    Load();
    CTolva t(0);
    ASSERT_EQ(StartJob(t), 0);
    for (int p = 0; p < 2; ++p) {
        tagHTSTRUCT3_5 ht = page;
        ASSERT_EQ(t.InitPage(&ht), 0);
        EXPECT_EQ(t.GetBRS(), nullptr);
        EXPECT_EQ(fakefront::state().lastInit.lpIMSCalibOut, nullptr);
        ASSERT_EQ(Band(t, 0, 2), 0);
        ASSERT_EQ(EndPage(t), 0);
    }
    EXPECT_EQ(t.DestroyJob(), 0);
    EXPECT_TRUE(fakecalib::brs().calls.empty());
    EXPECT_TRUE(fakecalib::cdg().calls.empty());
}

}  // namespace
