// The print-job core's test fixture: recording stand-ins of the engines and
// the halftone front end, a print mode written to a resource file and a
// spooler that keeps every byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/brsdll.h"
#include "core/cdgdll.h"
#include "core/isvlog.h"
#include "core/muroapi2.h"
#include "core/prtmode.h"
#include "core/resmgr.h"
#include "core/tolva.h"
#include "fake_frontend.h"
#include "fake_zoth.h"
#include "resfile_test_util.h"
#include "tools/lib/link_tables.h"
#include "tools/lib/resfile_builder.h"

namespace tolvatest {

namespace fs = std::filesystem;

// Builds a halftone-engine entry table in which each entry set here ignores its arguments and
// returns 0; any member not set stays null from the value initialisation.
inline HVNDLL_ENTRY FakeHVN()
{
    HVNDLL_ENTRY e{};
    e.A_QrhtHVN_GetDefaultValue = [](_HVN_OPTION_INFO*) { return 0; };
    e.A_QrhtHVN_GetOutputColorOrderRough = [](int, signed char*, _HVN_CALLBACK_FUNC*) { return 0; };
    e.A_QrhtHVN_CreateInstance = [](void**, const _HVN_IMAGE_INFO*, const _HVN_HALFTONE_INFO*,
                                    const _HVN_OPTION_INFO*, _HVN_CALLBACK_FUNC*, int) { return 0; };
    e.A_QrhtHVN_DeleteInstance = [](void*) { return 0; };
    e.A_QrhtHVN_SetBRSFunc = [](void*, const _HVN_BRS_FUNC*) { return 0; };
    e.A_QrhtHVN_StartPage = [](void*, const int*) { return 0; };
    e.A_QrhtHVN_Halftone = [](void*, unsigned char**, int*, const void**, const unsigned char**, int,
                              int, int, int) { return 0; };
    e.A_QrhtHVN_ConvertColor = [](void*, unsigned char**, int*, int*, const void**,
                                  const unsigned char**, int, int, int, int) { return 0; };
    e.A_QrhtHVN_EndPage = [](void*) { return 0; };
    e.A_QrhtHVN_GetOutputColorOrder = [](void*, signed char*) { return 0; };
    e.A_QrhtHVN_GetOutputBufferSize = [](void*, int*) { return 0; };
    e.A_QrhtHVN_GetDotCount = [](void*, unsigned int*, int) { return 0; };
    e.A_QrhtHVN_GetSlut = [](void*, unsigned char**, int*) { return 0; };
    e.A_QrhtHVN_ResetSwitchingPos = [](void*, const int*) { return 0; };
    return e;
}

// Sink for the job's output: SpoolFn appends to bytes, and setting fail makes every later SpoolFn
// call refuse, which the job reports as an error (ErrorCodes expects -15 from DestroyJob).
struct Spool {
    std::vector<unsigned char> bytes;
    bool fail = false;
};

// Spool callback set in LoadFile, where h is the fixture's spool passed as opt.hParam; a refusal
// returns 0 and stores nothing, otherwise all size bytes are appended and 1 is returned.
inline BOOL SpoolFn(HANDLE h, LPBYTE data, DWORD size)
{
    auto* s = static_cast<Spool*>(h);
    if (s->fail) {
        return 0;
    }
    s->bytes.insert(s->bytes.end(), data, data + size);
    return 1;
}

// One trace shared by every test, since it is inline and global; once Tolva_SetTrace installs
// TraceFn, each step name the core reports is appended, so tests clear it first and TearDown
// uninstalls the hook.
inline std::vector<std::string> g_trace;
inline void TraceFn(const char* step) { g_trace.emplace_back(step); }

class TolvaTest : public ::testing::Test {
protected:
    // The fakes are reset before their entry tables are taken and bound, so each test starts with
    // empty call records; the log directory is given with its trailing slash.
    void SetUp() override
    {
        fakezoth::reset();
        fakefront::reset();
        hvn = FakeHVN();
        zoth = fakezoth::entries();
        Bind();
        CISVLog::SetLogDirectory((dir + "/").c_str());
        pm = qrtools::minimalPrintMode();

        job.version = PRTSTRUCT3_VERSION;
        job.src_format = 1;
        job.prt_format = 1;
        // With 720 dpi and a 2000-line paper, three pages feed 6000 lines, and 6000 x 25.4 / 720 =
        // 211.67, which truncates to the 211 mm the tests expect.
        job.src_resolution = {720, 720};
        job.prt_resolution = {720, 720};
        job.src_paper_size = {1000, 2000};
        job.src_print_area = {1000, 2000};
        job.src_print_area_ex = {1000, 2000};
        job.media_type = 1;
        job.bit_p_color = 2;
        job.num_copy = 1;
        job.bin_ID = 7;
        job.ex_option = EXOPT_NJ | EXOPT_DM;

        page.version = HTSTRUCT3_VERSION;
        page.halftone_type = OPT_HT_DISPERSED;
    }

    // Binds the stand-in engines and front end, with the given
    // calibration engines (null: the library's own).
    void Bind(const BRSDLL_ENTRY* brs = nullptr, const CDGDLL_ENTRY* cdg = nullptr)
    {
        // hvn and zoth are fixture members, so the entry tables pointed to here live for the whole
        // test.
        TolvaBinding b{&hvn, &zoth, fakefront::Create, nullptr, brs, cdg};
        Tolva_Bind(&b);
    }

    void TearDown() override
    {
        // Undoes SetUp and Load so no binding, trace hook, resource file or log directory carries
        // over into the next test.
        Tolva_Bind(nullptr);
        Tolva_SetTrace(nullptr);
        qrn_resUnLoadFile();
        CISVLog::SetLogDirectory(nullptr);
    }

    // Writes the print mode to a resource file and loads it.
    void Load()
    {
        qrtools::ResFileBuilder builder;
        // The print mode is written at this point, so any pm change must come before Load; a
        // failed write ends Load through ASSERT_TRUE and LoadFile is skipped.
        pm.write(builder);
        const std::string path = dir + "/job.res";
        ASSERT_TRUE(builder.write(path));
        LoadFile(path);
    }

    // Loads the resource file at `path` and names it in the job options.
    void LoadFile(const std::string& path)
    {
        rscPath = path;
        ASSERT_EQ(qrn_resLoadFile(rscPath.c_str()), 0);
        // rscList[0] points into rscPath's buffer and opt points at rscList, so both members must
        // outlive the job; opt gets its spool callback only here, so a job needs Load or LoadFile
        // first.
        rscList[0] = rscPath.data();
        opt.lppszRsc_File = rscList;
        opt.NumRsc = 1;
        opt.lpfuncSpool = SpoolFn;
        opt.hParam = &spool;
    }

    // Dot counting with unit 10 and weights (1, 2, 3) on every plane.
    void CountDots()
    {
        pm.set(20500, 11006, 8);  // mode word bit 27
        pm.append(21000, qrtools::ChainItem::plain(12850, 10));
        for (int i = 0; i < 4; ++i) {
            pm.append(21000, qrtools::ChainItem::plain(12901, 1));
            pm.append(21000, qrtools::ChainItem::plain(12901, 2));
            pm.append(21000, qrtools::ChainItem::plain(12901, 3));
        }
    }

    std::string LogText() const
    {
        std::string all;
        // Every .log file in the directory is read; directory order is unspecified, so callers
        // only search the text for substrings.
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".log") {
                std::ifstream in(e.path());
                std::stringstream ss;
                ss << in.rdbuf();
                all += ss.str();
            }
        }
        return all;
    }

    int StartJob(CTolva& t)
    {
        // InitJob gets a copy, so the fixture's job stays as set and can be compared against
        // later, as with IsEnableInstanceCache.
        tagPRTSTRUCT3_12 copy = job;
        return t.InitJob(&copy, &opt);
    }

    int Band(CTolva& t, LONG first, LONG lines)
    {
        // Three bytes per pixel over 1000 pixels gives the 3000-byte stride in bmp, so Band(t, 0,
        // 2) fills 6000 bytes; clip counts band-local lines, while band places them on the page
        // from first.
        std::vector<BYTE> pixels(static_cast<std::size_t>(lines) * 1000 * 3, 0x80);
        BANDBMP bmp{3000, pixels.data()};
        RECT clip{0, 0, 1000, lines};
        RECT band{0, first, 1000, first + lines};
        return t.BandOut(&clip, &bmp, nullptr, &band, nullptr);
    }

    int EndPage(CTolva& t, BOOL abort = 0)
    {
        // The first field is the structure version and the third the abort flag, as the logged
        // record shows.
        tagTPINFOSTRUCT tp{1, 0, abort};
        return t.TerminatePageEx(&tp);
    }

    // Pages of one two-line band each in a roll job: every page end keeps
    // the page open.
    void RollPages(CTolva& t, int pages)
    {
        for (int p = 0; p < pages; ++p) {
            tagHTSTRUCT3_5 ht = page;
            ASSERT_EQ(t.InitPage(&ht), 0) << p;
            ASSERT_EQ(Band(t, 0, 2), 0);
            ASSERT_EQ(EndPage(t), 0);
            EXPECT_TRUE(t.IsPageOpen());
        }
    }

    // How often the front end was called with exactly `call`.
    static int FrontEndCalls(const std::string& call)
    {
        int n = 0;
        for (const auto& c : fakefront::state().calls) {
            // Counts exact string matches only, so a call recorded with other arguments is not
            // counted.
            n += c == call ? 1 : 0;
        }
        return n;
    }

    HVNDLL_ENTRY hvn{};
    ZOTHDLL_ENTRY zoth{};
    restest::TempDir tmp;
    // Initialised from tmp, which must stay declared above it, since members are initialised in
    // declaration order.
    std::string dir = tmp.path().string();
    std::string rscPath;
    char* rscList[1] = {nullptr};
    qrtools::PrintModeSections pm;
    tagPRTSTRUCT3_12 job{};
    tagHTSTRUCT3_5 page{};
    TOLVAOPT opt{};
    Spool spool;
};

}  // namespace tolvatest
