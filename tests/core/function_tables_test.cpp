// Engine function tables: binding, forwarding and the callback table.
#include "core/zothdll.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/tvosdep.h"
#include "core/tvspoolc.h"

namespace {

// A stand-in microweave engine that records the calls it receives.
struct ZothRecorder {
    // Tests the core's table-bound engine wrappers. CZOTHDLL must forward each of the ten
    // microweave entries with arguments and answers untouched, and must throw when any slot is
    // null. The core's platform helpers must fit the QRF_COMMON slots, CDLL must keep its library
    // names, and the default linked table must point at the real engine. The recording table
    // writes through the global g_zoth, which the ZothTable fixture points at its own recorder for
    // each test, so lambdas without captures can still record, and each entry's distinct answer
    // shows which one the wrapper reached.
    std::vector<std::string> calls;
    // Pointers are kept as passed, so tests compare addresses to show the wrapper hands on the
    // caller's own objects rather than copies.
    ZOTH_INSTANCE_DEF** start_instance = nullptr;
    QRF_COMMON* start_common = nullptr;
    int left_offset = 0;
    signed char* colors = nullptr;
    ZOTHS_RASTERDATA* raster = nullptr;
    int value_id = 0;
    void* value_ptr = nullptr;
    unsigned int length = 0;
};
// Set only while a ZothTable test runs; the recording lambdas dereference it.
ZothRecorder* g_zoth = nullptr;

// Address of a static byte, stable for the process, that the fake StartJob hands out as the
// instance.
ZOTH_INSTANCE_DEF* FakeInstance()
{
    static char storage;
    return reinterpret_cast<ZOTH_INSTANCE_DEF*>(&storage);
}

// Every slot holds a captureless lambda, which converts to the plain function pointer the slot
// takes; the answers all differ, so a forwarded return shows which entry ran.
ZOTHDLL_ENTRY RecordingZoth()
{
    ZOTHDLL_ENTRY e{};
    e.ZOTH_StartJob = [](ZOTH_INSTANCE_DEF** inst, ZOTHS_IDENTIFIER*, ZOTHS_PRINTDATA_INFO*,
                         ZOTHS_OPTION*, ZOTHS_VALUE* value, QRF_COMMON* common) {
        g_zoth->calls.push_back("StartJob");
        g_zoth->start_instance = inst;
        g_zoth->start_common = common;
        *inst = FakeInstance();
        value->value1 = 3;
        value->value2 = -4;
        return 0;
    };
    e.ZOTH_EndJob = [](ZOTH_INSTANCE_DEF*) { g_zoth->calls.push_back("EndJob"); };
    e.ZOTH_StartPage = [](ZOTH_INSTANCE_DEF*, int left, signed char* colors) {
        g_zoth->calls.push_back("StartPage");
        g_zoth->left_offset = left;
        g_zoth->colors = colors;
        return 52;
    };
    e.ZOTH_EndPage = [](ZOTH_INSTANCE_DEF*) {
        g_zoth->calls.push_back("EndPage");
        return 53;
    };
    e.ZOTH_DrawData = [](ZOTH_INSTANCE_DEF*, ZOTHS_RASTERDATA* r) {
        g_zoth->calls.push_back("DrawData");
        g_zoth->raster = r;
        return 14;
    };
    e.ZOTH_AbortJob = [](ZOTH_INSTANCE_DEF*) { g_zoth->calls.push_back("AbortJob"); };
    e.ZOTH_GetValue = [](ZOTH_INSTANCE_DEF*, int id, void* out) {
        g_zoth->calls.push_back("GetValue");
        g_zoth->value_id = id;
        *static_cast<int*>(out) = 1234;
        return 0;
    };
    e.ZOTH_SetValue = [](ZOTH_INSTANCE_DEF*, int id, void* in) {
        g_zoth->calls.push_back("SetValue");
        g_zoth->value_id = id;
        g_zoth->value_ptr = in;
        return 82;
    };
    e.ZOTH_DecompressResource = [](unsigned char*, unsigned int length, unsigned char*,
                                   unsigned int, unsigned char*, QRF_COMMON*) {
        g_zoth->calls.push_back("DecompressResource");
        g_zoth->length = length;
        return 505;
    };
    e.ZOTH_GetResourceDataSize = [](unsigned char*, unsigned int length, unsigned int* size) {
        g_zoth->calls.push_back("GetResourceDataSize");
        *size = length + 9;
        return 0;
    };
    return e;
}

class ZothTable : public ::testing::Test {
protected:
    // The recorder lives in the fixture, so each test starts with empty captures.
    void SetUp() override { g_zoth = &rec; }
    void TearDown() override { g_zoth = nullptr; }
    ZothRecorder rec;
};

TEST_F(ZothTable, ForwardsEveryEntryUnchanged)
{
    CZOTHDLL dll("zoth", RecordingZoth());
    EXPECT_EQ(dll.GetNameCount(), 1);
    EXPECT_STREQ(dll.GetName(0), "zoth");
    // Loading a table-bound library with a null argument answers 0, and it has no instance handle.
    EXPECT_EQ(dll.Load(nullptr), 0);
    EXPECT_EQ(dll.GetInstanceHandle(0), nullptr);

    ZOTH_INSTANCE_DEF* inst = nullptr;
    ZOTHS_IDENTIFIER id{};
    ZOTHS_PRINTDATA_INFO data{};
    ZOTHS_OPTION option{};
    ZOTHS_VALUE value{};
    QRF_COMMON common{};
    EXPECT_EQ(dll.ZOTH_StartJob(&inst, &id, &data, &option, &value, &common), 0);
    // Address comparisons show the wrapper passes the caller's pointers rather than copies.
    EXPECT_EQ(rec.start_instance, &inst);
    EXPECT_EQ(rec.start_common, &common);
    EXPECT_EQ(inst, FakeInstance());
    EXPECT_EQ(value.value1, 3);
    EXPECT_EQ(value.value2, -4);

    signed char colors[32] = {};
    EXPECT_EQ(dll.ZOTH_StartPage(inst, 17, colors), 52);
    EXPECT_EQ(rec.left_offset, 17);
    EXPECT_EQ(rec.colors, colors);

    ZOTHS_RASTERDATA raster{};
    EXPECT_EQ(dll.ZOTH_DrawData(inst, &raster), 14);
    EXPECT_EQ(rec.raster, &raster);

    int out = 0;
    EXPECT_EQ(dll.ZOTH_GetValue(inst, ZOTH_VALUE_MINIMUM_LENGTH, &out), 0);
    // The id arrives unchanged, so the recorder sees the constant's own value.
    EXPECT_EQ(rec.value_id, 6);
    EXPECT_EQ(out, 1234);
    int length = 900;
    EXPECT_EQ(dll.ZOTH_SetValue(inst, ZOTH_VALUE_PAGE_LENGTH, &length), 82);
    EXPECT_EQ(rec.value_id, 1);
    EXPECT_EQ(rec.value_ptr, &length);

    unsigned char src[12] = {};
    unsigned int size = 0;
    EXPECT_EQ(dll.ZOTH_GetResourceDataSize(src, 12, &size), 0);
    EXPECT_EQ(size, 21u);
    EXPECT_EQ(dll.ZOTH_DecompressResource(src, 12, nullptr, 0, nullptr, &common), 505);
    EXPECT_EQ(rec.length, 12u);

    EXPECT_EQ(dll.ZOTH_EndPage(inst), 53);
    dll.ZOTH_AbortJob(inst);
    dll.ZOTH_EndJob(inst);

    // Call order is checked too, so the wrapper must not reorder or add calls.
    const std::vector<std::string> want = {"StartJob", "StartPage", "DrawData", "GetValue",
                                           "SetValue", "GetResourceDataSize",
                                           "DecompressResource", "EndPage", "AbortJob", "EndJob"};
    EXPECT_EQ(rec.calls, want);
}

TEST_F(ZothTable, AMissingEntryFailsTheBinding)
{
    // Each entry in turn left out.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ZOTHDLL_ENTRY e = RecordingZoth();
        // The default branch clears the tenth slot, the size query, for index 9.
        switch (i) {
        case 0: e.ZOTH_StartJob = nullptr; break;
        case 1: e.ZOTH_EndJob = nullptr; break;
        case 2: e.ZOTH_StartPage = nullptr; break;
        case 3: e.ZOTH_EndPage = nullptr; break;
        case 4: e.ZOTH_DrawData = nullptr; break;
        case 5: e.ZOTH_AbortJob = nullptr; break;
        case 6: e.ZOTH_GetValue = nullptr; break;
        case 7: e.ZOTH_SetValue = nullptr; break;
        case 8: e.ZOTH_DecompressResource = nullptr; break;
        default: e.ZOTH_GetResourceDataSize = nullptr; break;
        }
        // The constructor must throw the int -401; ADD_FAILURE reports a binding that succeeded.
        try {
            CZOTHDLL dll("zoth", e);
            ADD_FAILURE() << "bound with a missing entry";
        } catch (int code) {
            EXPECT_EQ(code, -401);
        }
    }
}

// Plain function pointers must fit each QRF_COMMON slot; only the answers are pinned: after the
// lpSet call on the fresh 16-byte block, the forward search answers 10, the reverse search 5, and
// freeing answers 1.
TEST(PlatformTable, CoreHelpersFitTheMicroweaveSlots)
{
    // The table as the core fills it for the microweave engine.
    QRF_COMMON c{};
    c.lpAlloc = Mem_Alloc;
    c.lpRealloc = Mem_Realloc;
    c.lpFree = Mem_Free;
    c.lpCopy = Mem_Copy2;
    c.lpMove = Mem_Move;
    c.lpSet = Mem_Set;
    c.lpMemSearch = QRF_memsearch;
    c.lpMemRSearch = QRF_memrsearch;
    c.lpDebugLog = QRF_DebugLog;
    c.lpSendData = TVSpoolerSendDataZOTH;

    auto* p = static_cast<unsigned char*>(c.lpAlloc(16));
    ASSERT_NE(p, nullptr);
    c.lpSet(p + 10, 7, 1);
    EXPECT_EQ(c.lpMemSearch(p, 16), 10);
    EXPECT_EQ(c.lpMemRSearch(p, 16), 5);
    c.lpDebugLog(nullptr);
    EXPECT_EQ(c.lpFree(p), 1);
}

// A null name is kept as an empty string, indexes outside 0 to count - 1 such as 3 and -1 give
// null, and a default CDLL holds no names.
TEST(FunctionTable, NamesAreKeptForReference)
{
    const char* names[] = {"a.so", nullptr, "c.so"};
    CDLL dll(names, 3);
    EXPECT_EQ(dll.GetNameCount(), 3);
    EXPECT_STREQ(dll.GetName(0), "a.so");
    EXPECT_STREQ(dll.GetName(1), "");
    EXPECT_STREQ(dll.GetName(2), "c.so");
    EXPECT_EQ(dll.GetName(3), nullptr);
    EXPECT_EQ(dll.GetName(-1), nullptr);
    CDLL empty;
    EXPECT_EQ(empty.GetNameCount(), 0);
}

}  // namespace

// Each slot must hold the address of the library's own function, so a table built without
// arguments reaches the real engine.
TEST(ZothLinkedTable, TheLibraryEngineIsBoundByDefault)
{
    const ZOTHDLL_ENTRY e = ZOTHLinkedEntries();
    EXPECT_EQ(e.ZOTH_StartJob, &::ZOTH_StartJob);
    EXPECT_EQ(e.ZOTH_EndJob, &::ZOTH_EndJob);
    EXPECT_EQ(e.ZOTH_StartPage, &::ZOTH_StartPage);
    EXPECT_EQ(e.ZOTH_EndPage, &::ZOTH_EndPage);
    EXPECT_EQ(e.ZOTH_DrawData, &::ZOTH_DrawData);
    EXPECT_EQ(e.ZOTH_AbortJob, &::ZOTH_AbortJob);
    EXPECT_EQ(e.ZOTH_GetValue, &::ZOTH_GetValue);
    EXPECT_EQ(e.ZOTH_SetValue, &::ZOTH_SetValue);
    EXPECT_EQ(e.ZOTH_DecompressResource, &::ZOTH_DecompressResource);
    EXPECT_EQ(e.ZOTH_GetResourceDataSize, &::ZOTH_GetResourceDataSize);
    CZOTHDLL dll("zoth", e);
    // A job through the table is checked by the engine itself.
    EXPECT_EQ(dll.ZOTH_StartJob(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 801);
    // With a null instance the real StartPage answers 1.
    EXPECT_EQ(dll.ZOTH_StartPage(nullptr, 0, nullptr), 1);
}
