// Function table of the colour and halftone engine and the platform
// callbacks it hands to the engine.
#include "core/hvn80dll.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/hvn8_os_dep.h"
#include "core/resmgr.h"
#include "tests/core/resfile_test_util.h"
#include "tools/lib/resfile_builder.h"

namespace {

// A stand-in engine that records what it was handed.
struct HvnRecorder {
    // Tests CHVNDLL, the wrapper over the colour and halftone engine's table. Creation must hand
    // the engine the wrapper's own callback table carrying the caller's user data. Colour-order
    // and buffer-size calls put a scratch buffer in place of a null one, buffer sizes are copied
    // back only on success, other entries pass through, and a table with any null slot throws
    // -206. The recording table reaches the fixture's recorder through g_hvn, set in SetUp and
    // cleared in TearDown. The last tests call the HvnFn_ callbacks directly, including resource
    // lookup from a file built on disk.
    std::vector<std::string> calls;
    // Kept as received and compared with GetCallbackFunc() to show the wrapper hands over its own
    // table, not a copy.
    _HVN_CALLBACK_FUNC* callback = nullptr;
    void* callback_user = nullptr;
    signed char* order = nullptr;
    int ink_set = 0;
    int kinds = 0;
    int* sizes = nullptr;
    // Holds Halftone's start, pixels, lines and line in that order.
    int line_args[4] = {};
    const void** in = nullptr;
};
// Set only while an HvnTable test runs; the recording lambdas dereference it.
HvnRecorder* g_hvn = nullptr;

// Captureless lambdas fill every slot, and most answers differ so each forwarded return can be
// recognised.
HVNDLL_ENTRY RecordingHvn()
{
    HVNDLL_ENTRY e{};
    e.A_QrhtHVN_GetDefaultValue = [](_HVN_OPTION_INFO* o) {
        g_hvn->calls.push_back("GetDefaultValue");
        o->gamma = -1;
        return 0;
    };
    e.A_QrhtHVN_GetOutputColorOrderRough = [](int ink_set, signed char* order,
                                              _HVN_CALLBACK_FUNC* cb) {
        g_hvn->calls.push_back("GetOutputColorOrderRough");
        g_hvn->ink_set = ink_set;
        g_hvn->order = order;
        g_hvn->callback = cb;
        g_hvn->callback_user = cb->user;
        order[11] = 5;  // the whole twelve-byte order is writable
        return 4;
    };
    e.A_QrhtHVN_CreateInstance = [](void** inst, const _HVN_IMAGE_INFO*, const _HVN_HALFTONE_INFO*,
                                    const _HVN_OPTION_INFO*, _HVN_CALLBACK_FUNC* cb, int kinds) {
        g_hvn->calls.push_back("CreateInstance");
        g_hvn->callback = cb;
        g_hvn->callback_user = cb->user;
        g_hvn->kinds = kinds;
        *inst = g_hvn;
        return 0;
    };
    e.A_QrhtHVN_DeleteInstance = [](void*) {
        g_hvn->calls.push_back("DeleteInstance");
        return 0;
    };
    e.A_QrhtHVN_SetBRSFunc = [](void*, const _HVN_BRS_FUNC*) {
        g_hvn->calls.push_back("SetBRSFunc");
        return 301;
    };
    e.A_QrhtHVN_StartPage = [](void*, const int*) {
        g_hvn->calls.push_back("StartPage");
        return 603;
    };
    e.A_QrhtHVN_Halftone = [](void*, unsigned char**, int* flag, const void** in,
                              const unsigned char**, int start, int pixels, int lines, int line) {
        g_hvn->calls.push_back("Halftone");
        *flag = 1;
        g_hvn->in = in;
        g_hvn->line_args[0] = start;
        g_hvn->line_args[1] = pixels;
        g_hvn->line_args[2] = lines;
        g_hvn->line_args[3] = line;
        return 0;
    };
    e.A_QrhtHVN_ConvertColor = [](void*, unsigned char**, int* written_start, int* written_length,
                                  const void**, const unsigned char**, int start, int pixels,
                                  int, int) {
        g_hvn->calls.push_back("ConvertColor");
        *written_start = start;
        *written_length = pixels;
        return 802;
    };
    e.A_QrhtHVN_EndPage = [](void*) {
        g_hvn->calls.push_back("EndPage");
        return 0;
    };
    e.A_QrhtHVN_GetOutputColorOrder = [](void*, signed char* order) {
        g_hvn->calls.push_back("GetOutputColorOrder");
        g_hvn->order = order;
        order[0] = 1;
        order[11] = 12;
        return 12;
    };
    e.A_QrhtHVN_GetOutputBufferSize = [](void*, int* sizes) {
        g_hvn->calls.push_back("GetOutputBufferSize");
        g_hvn->sizes = sizes;
        for (int i = 0; i < 12; ++i) {
            sizes[i] = 100 + i;
        }
        return g_hvn->kinds;  // the test chooses the answer through kinds
    };
    e.A_QrhtHVN_GetDotCount = [](void*, unsigned int* counts, int digits) {
        g_hvn->calls.push_back("GetDotCount");
        // Echoing digits into counts[0] lets the test see the argument arrive, 6 giving 6u.
        counts[0] = static_cast<unsigned int>(digits);
        return 0;
    };
    e.A_QrhtHVN_GetSlut = [](void*, unsigned char** slut, int* size) {
        g_hvn->calls.push_back("GetSlut");
        *slut = nullptr;
        *size = 18;
        return 1403;
    };
    e.A_QrhtHVN_ResetSwitchingPos = [](void*, const int*) {
        g_hvn->calls.push_back("ResetSwitchingPos");
        return 502;
    };
    return e;
}

class HvnTable : public ::testing::Test {
protected:
    void SetUp() override { g_hvn = &rec; }
    void TearDown() override { g_hvn = nullptr; }
    HvnRecorder rec;
};

TEST_F(HvnTable, CreationHandsOverTheCallbackTableWithTheUserData)
{
    CHVNDLL dll("hvn", RecordingHvn());
    EXPECT_STREQ(dll.GetName(0), "hvn");
    // Before any creation the callback table carries null user data.
    EXPECT_EQ(dll.GetCallbackFunc().user, nullptr);

    int user = 0;
    void* inst = nullptr;
    _HVN_IMAGE_INFO image{};
    _HVN_HALFTONE_INFO halftone{};
    _HVN_OPTION_INFO option{};
    // The user argument, here &user, must arrive as the callback table's user field, and kinds 3
    // must pass through.
    EXPECT_EQ(dll.HVN_CreateInstance(&inst, &image, &halftone, &option, &user, 3), 0);
    EXPECT_EQ(inst, &rec);
    EXPECT_EQ(rec.kinds, 3);
    EXPECT_EQ(rec.callback, &dll.GetCallbackFunc());
    EXPECT_EQ(rec.callback_user, &user);

    const _HVN_CALLBACK_FUNC& cb = dll.GetCallbackFunc();
    // Each slot must hold the platform's HvnFn_ function of the same role.
    EXPECT_EQ(cb.calloc, &HvnFn_calloc);
    EXPECT_EQ(cb.free, &HvnFn_free);
    EXPECT_EQ(cb.GetResource, &HvnFn_GetResource);
    EXPECT_EQ(cb.FreeResource, &HvnFn_FreeResource);
    EXPECT_EQ(cb.memcpy, &HvnFn_memcpy);
    EXPECT_EQ(cb.memset, &HvnFn_memset);
    EXPECT_EQ(cb.memcmp, &HvnFn_memcmp);
    EXPECT_EQ(cb.strcpy, &HvnFn_strcpy);
    EXPECT_EQ(cb.strcmp, &HvnFn_strcmp);
    EXPECT_EQ(cb.strncmp, &HvnFn_strncmp);
    EXPECT_EQ(cb.strlen, &HvnFn_strlen);
    EXPECT_EQ(cb.atoi, &HvnFn_atoi);

    // A later creation replaces the user data.
    EXPECT_EQ(dll.HVN_CreateInstance(&inst, &image, &halftone, &option, nullptr, 1), 0);
    EXPECT_EQ(rec.callback_user, nullptr);
}

TEST_F(HvnTable, ColourOrdersWithoutABufferGoToAScratch)
{
    CHVNDLL dll("hvn", RecordingHvn());
    int user = 0;
    // The rough variant also takes user data and hands over the callback table; with a null buffer
    // the engine still gets a writable one.
    EXPECT_EQ(dll.HVN_GetOutputColorOrderRough(7, nullptr, &user), 4);
    EXPECT_NE(rec.order, nullptr);
    EXPECT_EQ(rec.ink_set, 7);
    EXPECT_EQ(rec.callback, &dll.GetCallbackFunc());
    EXPECT_EQ(rec.callback_user, &user);

    signed char order[12] = {};
    // A caller's buffer is passed straight through, unlike the buffer-size call.
    EXPECT_EQ(dll.HVN_GetOutputColorOrder(&rec, order), 12);
    EXPECT_EQ(rec.order, order);
    EXPECT_EQ(order[11], 12);
    // A null buffer is replaced by a scratch one, and the answer 12 still comes back.
    EXPECT_EQ(dll.HVN_GetOutputColorOrder(&rec, nullptr), 12);
    EXPECT_NE(rec.order, nullptr);
}

TEST_F(HvnTable, BufferSizesComeBackOnlyOnSuccess)
{
    CHVNDLL dll("hvn", RecordingHvn());
    int sizes[12] = {};
    rec.kinds = 0;  // engine answers 0
    EXPECT_EQ(dll.HVN_GetOutputBufferSize(&rec, sizes), 0);
    EXPECT_NE(rec.sizes, sizes);  // the engine wrote into a scratch
    EXPECT_EQ(sizes[0], 100);
    EXPECT_EQ(sizes[11], 111);

    int untouched[12] = {};
    rec.kinds = 1003;  // engine fails
    // The failure code is returned and the caller's array is left untouched.
    EXPECT_EQ(dll.HVN_GetOutputBufferSize(&rec, untouched), 1003);
    EXPECT_EQ(untouched[0], 0);
    rec.kinds = 0;
    // A null array with a successful answer returns 0 without a caller buffer to fill.
    EXPECT_EQ(dll.HVN_GetOutputBufferSize(&rec, nullptr), 0);
}

TEST_F(HvnTable, OtherEntriesForwardUnchanged)
{
    CHVNDLL dll("hvn", RecordingHvn());
    _HVN_OPTION_INFO option{};
    EXPECT_EQ(dll.HVN_GetDefaultValue(&option), 0);
    EXPECT_EQ(option.gamma, -1);
    _HVN_BRS_FUNC brs{};
    EXPECT_EQ(dll.HVN_SetBRSFunc(&rec, &brs), 301);
    const int switching[2] = {10, 20};
    EXPECT_EQ(dll.HVN_StartPage(&rec, switching), 603);
    EXPECT_EQ(dll.HVN_ResetSwitchingPos(&rec, switching), 502);

    unsigned char line[8] = {};
    unsigned char* out[1] = {line};
    const void* in[1] = {line};
    int flag = 0;
    // Each scalar argument is traced into line_args unchanged, and the flag the engine writes
    // reaches the caller.
    EXPECT_EQ(dll.HVN_Halftone(&rec, out, &flag, in, nullptr, 3, 640, 2, 99), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(rec.in, in);
    EXPECT_EQ(rec.line_args[0], 3);
    EXPECT_EQ(rec.line_args[1], 640);
    EXPECT_EQ(rec.line_args[2], 2);
    EXPECT_EQ(rec.line_args[3], 99);
    int start = 0;
    int length = 0;
    // The fake echoes start and pixels through the written-range outputs, and the failing answer
    // 802 still reaches the caller with those outputs filled.
    EXPECT_EQ(dll.HVN_ConvertColor(&rec, out, &start, &length, in, nullptr, 5, 320, 1, 0), 802);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(length, 320);

    unsigned int counts[1] = {};
    EXPECT_EQ(dll.HVN_GetDotCount(&rec, counts, 6), 0);
    EXPECT_EQ(counts[0], 6u);
    unsigned char* slut = &line[0];
    int size = 0;
    // The failure code and the size written by the engine both reach the caller.
    EXPECT_EQ(dll.HVN_GetSlut(&rec, &slut, &size), 1403);
    EXPECT_EQ(size, 18);
    EXPECT_EQ(dll.HVN_EndPage(&rec), 0);
    EXPECT_EQ(dll.HVN_DeleteInstance(&rec), 0);

    const std::vector<std::string> want = {
        "GetDefaultValue", "SetBRSFunc", "StartPage", "ResetSwitchingPos", "Halftone",
        "ConvertColor", "GetDotCount", "GetSlut", "EndPage", "DeleteInstance"};
    EXPECT_EQ(rec.calls, want);
}

TEST_F(HvnTable, AMissingEntryFailsTheBinding)
{
    using Slot = void (*)(HVNDLL_ENTRY&);
    const Slot clear[] = {
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetDefaultValue = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetOutputColorOrderRough = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_CreateInstance = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_DeleteInstance = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_SetBRSFunc = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_StartPage = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_Halftone = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_ConvertColor = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_EndPage = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetOutputColorOrder = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetOutputBufferSize = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetDotCount = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_GetSlut = nullptr; },
        [](HVNDLL_ENTRY& e) { e.A_QrhtHVN_ResetSwitchingPos = nullptr; },
    };
    for (Slot c : clear) {
        HVNDLL_ENTRY e = RecordingHvn();
        c(e);
        // The inner catch checks the code -206 and rethrows, so EXPECT_THROW sees an int and fails
        // if the constructor returned normally.
        EXPECT_THROW(
            {
                try {
                    CHVNDLL dll("hvn", e);
                } catch (int code) {
                    EXPECT_EQ(code, -206);
                    throw;
                }
            },
            int);
    }
}

TEST(HvnCallbacks, Allocation)
{
    // A zero count or a zero element size gives null; otherwise 3 by 5 yields 15 zeroed bytes.
    EXPECT_EQ(HvnFn_calloc(0, 8), nullptr);
    EXPECT_EQ(HvnFn_calloc(8, 0), nullptr);
    auto* p = static_cast<unsigned char*>(HvnFn_calloc(3, 5));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(p[i], 0);
    }
    HvnFn_free(p);
    // Freeing null is accepted.
    HvnFn_free(nullptr);
}

TEST(HvnCallbacks, TextFunctions)
{
    struct Case {
        const char* s;
        int want;
    };
    // Trailing text is ignored, leading spaces are skipped, a non-digit start or an empty string
    // gives 0, overflow clamps to INT_MAX or INT_MIN, and a leading zero still reads as decimal,
    // so "010" is 10.
    const Case cases[] = {
        {"123", 123}, {"-42abc", -42}, {"  7", 7}, {"x1", 0}, {"", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"010", 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HvnFn_atoi(c.s), c.want) << c.s;
    }
    // A null string gives 0.
    EXPECT_EQ(HvnFn_atoi(nullptr), 0);

    char buf[8] = {};
    EXPECT_EQ(HvnFn_strcpy(buf, "abc"), buf);
    EXPECT_EQ(HvnFn_strlen(buf), 3u);
    EXPECT_EQ(HvnFn_strcmp(buf, "abc"), 0);
    // Within three characters 'c' sorts before 'd'; within two the strings match.
    EXPECT_LT(HvnFn_strncmp(buf, "abd", 3), 0);
    EXPECT_EQ(HvnFn_strncmp(buf, "abd", 2), 0);
    // memset returns its destination; afterwards buf holds "zzc".
    EXPECT_EQ(HvnFn_memset(buf, 'z', 2), buf);
    EXPECT_EQ(HvnFn_memcmp(buf, "zzc", 3), 0);
    EXPECT_EQ(HvnFn_memcpy(buf, "q", 1), buf);
    EXPECT_EQ(buf[0], 'q');
}

TEST(HvnCallbacks, EngineResourcesAreReadFromTheirOwnTypeAndNumber)
{
    // The file is written into a temporary directory and loaded through the global resource
    // manager.
    restest::TempDir dir;
    const std::string path = dir.file("engine.res");
    qrtools::ResFileBuilder b;
    b.add(2000, 5, {0xAA});                  // same number, not shifted: never read
    // Engine resource N is stored under type 2000 at number N + 100, so resource 5 reads this
    // entry and resource 0 reads the one at 100.
    b.add(2000, 105, {1, 2, 3, 4, 5});       // engine resource 5
    b.add(4000, 105, {9, 9});                // another type
    b.add(2000, 100, {7});                   // engine resource 0
    ASSERT_TRUE(b.write(path));
    // A load answer of 0 means the file is available to HvnFn_GetResource.
    ASSERT_EQ(qrn_resLoadFile(path.c_str()), 0);

    unsigned int size = 0;
    // size receives the stored length, 5 bytes here.
    auto* r = static_cast<unsigned char*>(HvnFn_GetResource(nullptr, &size, 5, 3));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[4], 5);
    // Each resource returned is released through FreeResource.
    HvnFn_FreeResource(nullptr, r);

    r = static_cast<unsigned char*>(HvnFn_GetResource(nullptr, &size, 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(r[0], 7);
    HvnFn_FreeResource(nullptr, r);

    // The number is taken as 16 bits: 65441 + 100 wraps to 5.
    r = static_cast<unsigned char*>(HvnFn_GetResource(nullptr, &size, 65441, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0xAA);
    HvnFn_FreeResource(nullptr, r);

    // Resource 6 maps to number 106, which is absent, so null comes back; freeing null is
    // accepted.
    EXPECT_EQ(HvnFn_GetResource(nullptr, &size, 6, 0), nullptr);
    HvnFn_FreeResource(nullptr, nullptr);

    // Unloads the file loaded above.
    qrn_resUnLoadFile();
}

}  // namespace
