// The banding-correction and calibration-data wrappers, over the stub
// engines of this build and over stand-in engines that answer codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/brs.h"
#include "core/cdg.h"
#include "core/debug.h"
#include "core/hvn8_os_dep.h"
#include "core/tvosdep.h"
#include "tests/core/calib_test_util.h"

namespace {

using calib_test::Pattern;
using calib_test::TempDir;
using calib_test::WriteFile;

// ---------------------------------------------------------------------------
// CBRS
// ---------------------------------------------------------------------------

struct DebugRecord {
    // The debug code the wrapper reported.
    int code;
    // A copy of the bytes passed with the code, so the record outlives the caller's buffer.
    std::vector<unsigned char> data;
};
// Filled by CaptureDebug; each test that reads it clears it first, because it is shared by every
// test in this binary.
std::vector<DebugRecord> g_debug;

// Copies `size` bytes from `data` into a new record and always answers 0.
INT CaptureDebug(INT code, INT size, LPVOID data)
{
    const auto* p = static_cast<const unsigned char*>(data);
    g_debug.push_back({code, std::vector<unsigned char>(p, p + size)});
    return 0;
}

// Only its address is used, as an opaque instance pointer for the enable block.
int g_zothInstance;
// Answers 0 to every query; its address is compared later to show the enable block reaches the
// engine unchanged.
int FakeZothGetValue(ZOTH_INSTANCE_DEF*, int, void*)
{
    return 0;
}

// The baseline set-up every BRS test starts from: mode 103, nMode2 0, no roll, paper source 1,
// page length 7000 and both enable words set. Each test then changes only the fields it exercises.
tagBRSINITSTRUCT BRSInit(CBRSDLL* dll, void* data)
{
    tagBRSINITSTRUCT init{};
    init.pBRSDLL = dll;
    init.nMode = 103;
    init.nMode2 = 0;
    init.bRoll = 0;
    init.nPaperSource = 1;
    init.lpCorrectData = data;
    init.nPageLength = 7000;
    init.Enable.lpZothInstance = reinterpret_cast<ZOTH_INSTANCE_DEF*>(&g_zothInstance);
    init.Enable.lpfnZothGetValue = FakeZothGetValue;
    return init;
}

TEST(BRSTest, StartOverTheStubEngine)
{
    g_debug.clear();
    // Debug output goes to CaptureDebug, so the structures the wrapper hands to the engine can be
    // read back below.
    _DEBUG_SET_FUNCTION(CaptureDebug);
    CBRSDLL dll("dummy");
    unsigned char data[4] = {1, 2, 3, 4};
    tagBRSINITSTRUCT init = BRSInit(&dll, data);
    CBRS brs(&init);
    EXPECT_EQ(brs.StartBRS(), 0);
    // The stub engine makes no instance: pages cannot start.
    EXPECT_EQ(brs.GetHandle(), nullptr);
    // With no handle, both page calls refuse with -104 instead of calling the engine.
    EXPECT_EQ(brs.StartPageBRS(), -104);
    EXPECT_EQ(brs.ResetPageBRS(10), -104);
    EXPECT_EQ(brs.EndBRS(), 0);
    // The hook is unset before the checks, so later output does not add records to g_debug.
    _DEBUG_SET_FUNCTION(nullptr);

    // Exactly two records are expected: 2300 carries the correction-kind structure and 2301
    // carries the page length.
    ASSERT_EQ(g_debug.size(), 2u);
    EXPECT_EQ(g_debug[0].code, 2300);
    ASSERT_EQ(g_debug[0].data.size(), sizeof(BRSCORES_CORRECTION_KIND_INFO_tag));
    BRSCORES_CORRECTION_KIND_INFO_tag kind;
    std::memcpy(&kind, g_debug[0].data.data(), sizeof(kind));
    EXPECT_EQ(kind.lpCorrectData, data);
    EXPECT_EQ(kind.nMode, 103);
    // This is 1 with nMode2 0; the roll set-up in BlocksFromTheSetUp, with nMode2 1, gives 0.
    EXPECT_EQ(kind.bMode2Clear, 1);
    EXPECT_EQ(kind.nReserved, 0);
    EXPECT_EQ(kind.nPaperSource, 3);  // paper-source code 1
    EXPECT_EQ(g_debug[1].code, 2301);
    ASSERT_EQ(g_debug[1].data.size(), 4u);
    INT length;
    // memcpy avoids assuming the vector's buffer is aligned for an INT.
    std::memcpy(&length, g_debug[1].data.data(), 4);
    EXPECT_EQ(length, 7000);

    const BRSCORES_MODE_SELECTION_INFO_tag& mode = brs.GetModeSelection();
    // The mode selection is 1, and its enable pointer leads back to the init's enable block with
    // the same getter.
    EXPECT_EQ(mode.nSelection, 1);
    const auto* enable = static_cast<const tagBRSENABLE*>(mode.lpEnable);
    EXPECT_EQ(enable->lpfnZothGetValue, &FakeZothGetValue);
    const QRF_COMMON& cb = brs.GetCallbacks();
    // The callback table carries the library's memory and search helpers. Realloc, send-data and
    // both resource entries stay null.
    EXPECT_EQ(cb.lpAlloc, &Mem_Alloc);
    EXPECT_EQ(cb.lpFree, &Mem_Free);
    EXPECT_EQ(cb.lpCopy, &Mem_Copy2);
    EXPECT_EQ(cb.lpMove, &Mem_Move);
    EXPECT_EQ(cb.lpSet, &Mem_Set);
    EXPECT_EQ(cb.lpMemSearch, &QRF_memsearch);
    EXPECT_EQ(cb.lpMemRSearch, &QRF_memrsearch);
    EXPECT_NE(cb.lpDebugLog, nullptr);
    EXPECT_EQ(cb.lpRealloc, nullptr);
    EXPECT_EQ(cb.lpSendData, nullptr);
    EXPECT_EQ(cb.lpGetResource, nullptr);
    EXPECT_EQ(cb.lpFreeResource, nullptr);
}

// A roll set-up replaces the page length with ROLL_PAGE_LENGTH. With nMode2 1, bMode2Clear is 0,
// and paper source 0 maps to kind code 1.
TEST(BRSTest, BlocksFromTheSetUp)
{
    CBRSDLL dll("dummy");
    unsigned char data[1] = {};
    tagBRSINITSTRUCT init = BRSInit(&dll, data);
    init.bRoll = 1;
    init.nMode2 = 1;
    init.nPaperSource = 0;
    CBRS roll(&init);
    EXPECT_EQ(roll.GetInitInfo().nPageLength, CBRS::ROLL_PAGE_LENGTH);
    EXPECT_EQ(roll.GetKindInfo().bMode2Clear, 0);
    EXPECT_EQ(roll.GetKindInfo().nPaperSource, 1);
}

TEST(BRSTest, StartFailures)
{
    TempDir dir;
    CBRSDLL dll("dummy");
    // No enable words.
    unsigned char data[1] = {};
    tagBRSINITSTRUCT init = BRSInit(&dll, data);
    // A null getter is enough to make StartBRS fail with -102, even though the instance pointer is
    // set.
    init.Enable.lpfnZothGetValue = nullptr;
    EXPECT_EQ(CBRS(&init).StartBRS(), -102);
    // No data and no file; a missing file.
    init = BRSInit(&dll, nullptr);
    // -100 comes back both when there is neither data nor a file and when the named file does not
    // exist.
    EXPECT_EQ(CBRS(&init).StartBRS(), -100);
    const std::string missing = dir.file("missing.brs");
    // The c_str pointer stays valid because `missing` lives to the end of the test.
    init.lpszBRSFile = missing.c_str();
    EXPECT_EQ(CBRS(&init).StartBRS(), -100);
    // The file's bytes become the correction data.
    const std::string path = dir.file("table.brs");
    WriteFile(path, Pattern(32));
    init.lpszBRSFile = path.c_str();
    CBRS fromFile(&init);
    // With no data pointer but a readable file, the loaded bytes become lpCorrectData; the memcmp
    // below checks all 32 of them.
    EXPECT_EQ(fromFile.StartBRS(), 0);
    ASSERT_NE(fromFile.GetKindInfo().lpCorrectData, nullptr);
    EXPECT_EQ(std::memcmp(fromFile.GetKindInfo().lpCorrectData, Pattern(32).data(), 32), 0);

    struct Case {
        int code;
        int expected;
    };
    // Positive engine codes are offset into the wrapper's range, e.g. 3 gives -5003 and 603 gives
    // -5603. A negative code such as -5603 passes through unchanged, and 0 stays 0.
    const Case cases[] = {{0, 0}, {3, -5003}, {-5603, -5603}, {603, -5603}};
    for (const Case& c : cases)
        EXPECT_EQ(CBRS::ConvertBRSError(c.code), c.expected) << c.code;
}

// A stand-in engine that makes an instance and answers set codes.
struct FakeBRS {
    // Each code is what the matching fake returns, so a test can make one engine call fail at a
    // time.
    int startCode = 0;
    int pageCode = 0;
    int resetCode = 0;
    // Counts FakeEnd calls, to show when the wrapper ends the engine and that it never ends it
    // twice.
    int ends = 0;
    // The page length FakeResetPage last received.
    int resetLength = 0;
};
FakeBRS g_brs;
int g_brsInstance;

// The handle is written before the code is returned, so even a failed start leaves a handle the
// wrapper has to end.
int FakeStart(BRSCORE_HANDLE* handle, BRSCORES_CORRECTION_KIND_INFO_tag*, BRSCORES_INIT_INFO_tag*,
              BRSCORES_MODE_SELECTION_INFO_tag*, QRF_COMMON*)
{
    *handle = &g_brsInstance;
    return g_brs.startCode;
}
void FakeEnd(BRSCORE_HANDLE handle)
{
    // Checks that the handle being ended is the one FakeStart made.
    EXPECT_EQ(handle, &g_brsInstance);
    ++g_brs.ends;
}
// Both correction getters only answer 0; they are needed because a null entry makes the table
// constructor throw.
int FakeGetCorrection(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*)
{
    return 0;
}
int FakeGetCorrectionEx(BRSCORE_HANDLE, BRSCORES_GET_CORRECTION_INFO_tag*, int)
{
    return 0;
}
int FakePageInit(BRSCORE_HANDLE)
{
    return g_brs.pageCode;
}
int FakeResetPage(BRSCORE_HANDLE, BRSCORES_INIT_INFO_tag* init)
{
    g_brs.resetLength = init->nPageLength;
    return g_brs.resetCode;
}

TEST(BRSTest, EngineCodesEndTheEngine)
{
    g_brs = FakeBRS{};
    // The entries in order: start, end, the two correction getters, page init and page reset.
    const BRSDLL_ENTRY fake{FakeStart, FakeEnd, FakeGetCorrection, FakeGetCorrectionEx, FakePageInit, FakeResetPage};
    CBRSDLL dll("dummy", fake);
    unsigned char data[1] = {};
    tagBRSINITSTRUCT init = BRSInit(&dll, data);
    {
        CBRS brs(&init);
        ASSERT_EQ(brs.StartBRS(), 0);
        EXPECT_EQ(brs.StartPageBRS(), 0);
        EXPECT_EQ(brs.ResetPageBRS(250), 0);
        // ResetPageBRS(250) on a 7000-line page sends 7000 - 250 = 6750 to the engine.
        EXPECT_EQ(g_brs.resetLength, 6750);
        g_brs.pageCode = 3;
        // Page-init code 3 becomes -5003. The failure also ends the engine and clears the handle,
        // so the next page start gets -104.
        EXPECT_EQ(brs.StartPageBRS(), -5003);
        EXPECT_EQ(g_brs.ends, 1);
        EXPECT_EQ(brs.GetHandle(), nullptr);
        EXPECT_EQ(brs.StartPageBRS(), -104);
    }
    // The destructor does not call FakeEnd again because the handle is already null.
    EXPECT_EQ(g_brs.ends, 1);  // nothing left to end
    {
        CBRS brs(&init);
        ASSERT_EQ(brs.StartBRS(), 0);
        g_brs.resetCode = 7;
        // A failed reset (7 gives -5007) ends the engine in the same way as a failed page init.
        EXPECT_EQ(brs.ResetPageBRS(0), -5007);
        EXPECT_EQ(g_brs.ends, 2);
    }
    {
        CBRS brs(&init);
        g_brs.startCode = 4;
        // Start code 4 gives -5004, but FakeStart had already written a handle, which the
        // destructor then ends.
        EXPECT_EQ(brs.StartBRS(), -5004);
    }
    EXPECT_EQ(g_brs.ends, 3);  // the destructor ends a started engine

    // The first correction getter is null.
    const BRSDLL_ENTRY missing{FakeStart, FakeEnd, nullptr, FakeGetCorrectionEx, FakePageInit, FakeResetPage};
    try {
        // A table with a null entry makes the constructor throw an int, here -103; FAIL is reached
        // only if nothing is thrown.
        CBRSDLL table("x", missing);
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, -103);
    }
}

// ---------------------------------------------------------------------------
// CCDG
// ---------------------------------------------------------------------------

_CDG_PRINT_MODE_INFO ModeInfo()
{
    // One print-mode record shared by both CDG tests.
    return _CDG_PRINT_MODE_INFO{{1, 103, 0, -1, 3, 1200, 1200, 2, 1}};
}

TEST(CDGTest, OverTheStubGenerator)
{
    CCDGDLL dll("dummy");
    int resource = 0;
    CCDG cdg(&dll, &resource);
    const _CDG_CALLBACK_FUNC& cb = cdg.GetCallbacks();
    // The user-data pointer is the resource handed to the constructor, and the callback entries
    // are the library's Hvn helpers.
    EXPECT_EQ(cb.lpUserData, &resource);
    EXPECT_EQ(cb.lpCalloc, &HvnFn_calloc);
    EXPECT_EQ(cb.lpFree, &HvnFn_free);
    EXPECT_EQ(cb.lpMemcpy, &HvnFn_memcpy);
    EXPECT_EQ(cb.lpMemset, &HvnFn_memset);
    EXPECT_EQ(cb.lpMemcmp, &HvnFn_memcmp);
    EXPECT_EQ(cb.lpStrcpy, &HvnFn_strcpy);
    EXPECT_EQ(cb.lpStrcmp, &HvnFn_strcmp);
    EXPECT_EQ(cb.lpStrncmp, &HvnFn_strncmp);
    EXPECT_EQ(cb.lpStrlen, &HvnFn_strlen);
    EXPECT_EQ(cb.lpAtoi, &HvnFn_atoi);
    EXPECT_EQ(cb.lpGetResource, &HvnFn_GetResource);
    EXPECT_EQ(cb.lpReserved, nullptr);
    EXPECT_EQ(cb.lpFreeResource, &HvnFn_FreeResource);
    const _CDG_PRINT_MODE_INFO info = ModeInfo();
    cdg.SetPrintModeInfo(1, &info);
    // With mode type 1, both slut generators refuse with -600 and leave no slut result.
    EXPECT_EQ(cdg.GenerateRasterCalibSlut(), -600);
    EXPECT_EQ(cdg.GenerateIMSCalibSlut(), -600);
    EXPECT_EQ(cdg.GetRasterCalibSlut().lpData, nullptr);
    BYTE raw[4] = {};
    EXPECT_EQ(cdg.GenerateRasterCalib(raw, 4), 0);
    // The stub delivers nothing: the result is an allocation of size 0.
    EXPECT_EQ(cdg.GetRasterCalib().lpData, nullptr);
    EXPECT_EQ(cdg.GetRasterCalib().nSize, 0);
    EXPECT_EQ(cdg.GetRasterRequest().nHalfResY, 600);
    EXPECT_EQ(cdg.GetRasterRequest().nOne, 1);
    // The raster request keeps a pointer to the caller's raw bytes, not a copy.
    EXPECT_EQ(cdg.GetRasterRequest().lpData, raw);
    const int flags[8] = {1, 0, 5, 0, 0, 0, 0, 1};
    EXPECT_EQ(cdg.GenerateIMSCalib(raw, 4, 8, flags), 0);
    EXPECT_EQ(cdg.GetIMSRequest().nCount, 8);
    const BYTE use[8] = {1, 0, 1, 0, 0, 0, 0, 1};
    // Each nonzero flag becomes a use byte of 1, so the flag 5 is stored as 1.
    EXPECT_EQ(std::memcmp(cdg.GetIMSRequest().lpUse, use, 8), 0);
    EXPECT_EQ(cdg.Option(), 0);

    // Type 2 reverses which calls are allowed: the calibration generators now give -600 and the
    // slut generators succeed.
    cdg.SetPrintModeInfo(2, &info);
    EXPECT_EQ(cdg.GenerateRasterCalib(raw, 4), -600);
    EXPECT_EQ(cdg.GenerateIMSCalib(raw, 4, 2, flags), -600);
    EXPECT_EQ(cdg.GenerateRasterCalibSlut(), 0);
    EXPECT_EQ(cdg.GenerateIMSCalibSlut(), 0);

    EXPECT_EQ(CCDG::ConvertCDGError(0), 0);
    // Positive generator codes become -(10000 + code), e.g. 5 gives -10005; negative codes pass
    // through unchanged.
    EXPECT_EQ(CCDG::ConvertCDGError(5), -10005);
    EXPECT_EQ(CCDG::ConvertCDGError(-7), -7);
}

// A stand-in generator that delivers a five-byte result.
struct FakeCDG {
    // The first three fields are the codes the create, generate and get-data fakes return. The
    // counters track how often the wrapper generates, releases the engine's result and deletes the
    // instance.
    int createCode = 0;
    int generateCode = 0;
    int getCode = 0;
    int generates = 0;
    int releases = 0;
    int deletes = 0;
    int lastMode = 0;
    int lastType = 0;
    void* lastRequest = nullptr;
};
FakeCDG g_cdg;
int g_cdgInstance;
// The result FakeGetData hands out; the wrapper copies it, so the test can check for a distinct
// pointer.
unsigned char g_cdgData[5] = {9, 8, 7, 6, 5};

// Writes the instance before returning the code, so a failed create still leaves an instance to
// delete.
int FakeCreate(CDG_HANDLE* instance, _CDG_CALLBACK_FUNC*)
{
    *instance = &g_cdgInstance;
    return g_cdg.createCode;
}
void FakeDelete(CDG_HANDLE instance)
{
    EXPECT_EQ(instance, &g_cdgInstance);
    ++g_cdg.deletes;
}
int FakeGenerate(CDG_HANDLE, int mode, int type, void* request)
{
    ++g_cdg.generates;
    g_cdg.lastMode = mode;
    g_cdg.lastType = type;
    g_cdg.lastRequest = request;
    return g_cdg.generateCode;
}
// With a nonzero getCode, the fake returns before writing data or size.
int FakeGetData(CDG_HANDLE, void** data, int* size)
{
    if (g_cdg.getCode != 0)
        return g_cdg.getCode;
    *data = g_cdgData;
    *size = 5;
    return 0;
}
void FakeRelease(CDG_HANDLE)
{
    ++g_cdg.releases;
}
// Always answers 2, which the wrapper turns into -10002.
int FakeOption(CDG_HANDLE, int, int, const void*, void*)
{
    return 2;
}

TEST(CDGTest, GeneratedResultsAndCodes)
{
    g_cdg = FakeCDG{};
    const CDGDLL_ENTRY fake{FakeCreate, FakeDelete, FakeGenerate, FakeGetData, FakeRelease, FakeOption};
    CCDGDLL dll("dummy", fake);
    {
        CCDG cdg(&dll, nullptr);
        const _CDG_PRINT_MODE_INFO info = ModeInfo();
        cdg.SetPrintModeInfo(1, &info);
        BYTE raw[2] = {};
        ASSERT_EQ(cdg.GenerateRasterCalib(raw, 2), 0);
        EXPECT_EQ(g_cdg.lastMode, 1);
        // Raster calibration is generated with the set mode, 1, and type 1; IMS calibration uses
        // type 3.
        EXPECT_EQ(g_cdg.lastType, 1);
        ASSERT_EQ(cdg.GetRasterCalib().nSize, 5);
        EXPECT_EQ(std::memcmp(cdg.GetRasterCalib().lpData, g_cdgData, 5), 0);
        EXPECT_NE(cdg.GetRasterCalib().lpData, g_cdgData);  // a copy
        // The engine's result is released once, right after it is copied.
        EXPECT_EQ(g_cdg.releases, 1);
        // An existing result stays.
        EXPECT_EQ(cdg.GenerateRasterCalib(raw, 2), 0);
        // The second call reuses the stored result without calling the generator.
        EXPECT_EQ(g_cdg.generates, 1);
        // The same halftone pair keeps it, a new pair drops it.
        cdg.SetHalftoneInfo(0, 0);
        EXPECT_NE(cdg.GetRasterCalib().lpData, nullptr);
        // A different halftone pair discards the result, so the next call generates again.
        cdg.SetHalftoneInfo(3, 4);
        EXPECT_EQ(cdg.GetRasterCalib().lpData, nullptr);
        EXPECT_EQ(cdg.GenerateRasterCalib(raw, 2), 0);
        EXPECT_EQ(g_cdg.generates, 2);

        // More than eight heads: eight are listed.
        const int flags[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(cdg.GenerateIMSCalib(raw, 2, 10, flags), 0);
        // Ten flags are passed, but the request lists only the first eight.
        EXPECT_EQ(cdg.GetIMSRequest().nCount, 8);
        EXPECT_EQ(g_cdg.lastType, 3);

        g_cdg.generateCode = 7;
        // The existing IMS result is dropped first; otherwise the call would reuse it and never
        // reach the failing generator.
        cdg.DeleteIMSCalib();
        // Generate code 7 gives -10007, and no result is kept.
        EXPECT_EQ(cdg.GenerateIMSCalib(raw, 2, 1, flags), -10007);
        EXPECT_EQ(cdg.GetIMSCalib().lpData, nullptr);
        g_cdg.generateCode = 0;
        g_cdg.getCode = 4;
        // A get-data failure (4 gives -10004) also leaves no result, with size 0.
        EXPECT_EQ(cdg.GenerateIMSCalib(raw, 2, 1, flags), -10004);
        EXPECT_EQ(cdg.GetIMSCalib().nSize, 0);
        EXPECT_EQ(cdg.Option(), -10002);
    }
    // The instance is deleted once, when the wrapper goes out of scope.
    EXPECT_EQ(g_cdg.deletes, 1);

    g_cdg = FakeCDG{};
    // Create code 6 surfaces from the first generation call as -10006, and the generator is never
    // called.
    g_cdg.createCode = 6;
    {
        CCDG cdg(&dll, nullptr);
        // A null mode record is accepted here with type 2.
        cdg.SetPrintModeInfo(2, nullptr);
        EXPECT_EQ(cdg.GenerateIMSCalibSlut(), -10006);
        EXPECT_EQ(g_cdg.generates, 0);
    }

    // A null option entry makes the table constructor throw -601.
    const CDGDLL_ENTRY missing{FakeCreate, FakeDelete, FakeGenerate, FakeGetData, FakeRelease, nullptr};
    try {
        CCDGDLL table("x", missing);
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, -601);
    }
}

}  // namespace
