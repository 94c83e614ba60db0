// Microweave wrapper: start records, job/page/raster calls, engine queries,
// pixel shifts and resource expansion, against a recording engine.
#include "core/zoth.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "core/rscdll.h"
#include "core/tvbuffer.h"
#include "core/tvspoolc.h"
#include "fake_zoth.h"

namespace {

// Each test may change fields of init before calling make(), because CZOTH reads the struct when
// it is constructed; SetUp fills only what every test needs.
class ZothTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake engine keeps one recorded state, so it is cleared first; otherwise call logs
        // and failure codes set by an earlier test would carry into this one.
        fakezoth::reset();
        dll = std::make_unique<CZOTHDLL>("zoth", fakezoth::entries());
        // 720 x 720 source and printer, 4 planes of 2 bits, 1000 pixels:
        // 250 bytes per line, vertical ratio 1.
        buffer = std::make_unique<CTolvaBuffer>(4, 2, 0, 1000, POINT{720, 720}, POINT{720, 720},
                                                2, 0);
        init.nPageWidth = 1000;
        init.nPageLength = 3000;
        init.lpfnSend = TVSpoolerSendDataZOTH;
        init.pZOTHDLL = dll.get();
        init.pRscDLL = &rsc;
        init.pBuffer = buffer.get();
        // Only the low byte, 0x45, comes back as the identifier's print mode, while the whole
        // value comes back as the extended print mode.
        init.dwMWMode = 0x01020345;
        init.nBits = 2;
    }

    std::unique_ptr<CZOTH> make() { return std::make_unique<CZOTH>(&init); }

    std::unique_ptr<CZOTHDLL> dll;
    std::unique_ptr<CTolvaBuffer> buffer;
    // CZOTH links itself to this resource object while it lives and clears the link when
    // destroyed, as GetZOTH shows before and after the reset.
    CRscDLL rsc{nullptr, 0};
    tagZOTHINITSTRUCT init{};
};

// Halftone source stub that writes 1 to 4 into the first four colour slots and returns answer, so
// a test can make StartPage fail with a chosen code.
class Colors : public CHalftoneColorSource {
public:
    int answer = 0;
    int GetHalftoneColor(signed char* colors) override
    {
        for (int i = 0; i < 4; ++i) {
            colors[i] = static_cast<signed char>(i + 1);
        }
        return answer;
    }
};

TEST_F(ZothTest, StartRecordsFollowTheSetUp)
{
    init.cHeadValue = -3;
    init.bBS = 1;
    init.nPaperSrc = 1;
    auto zoth = make();
    ASSERT_EQ(zoth->StartJob(), 0);
    const auto& s = fakezoth::state();
    EXPECT_EQ(s.identifier.print_mode_id, 0x45u);
    EXPECT_EQ(s.identifier.paper_source, 3u);  // key 10101 = 1
    EXPECT_EQ(s.identifier.version_major, 1);
    EXPECT_EQ(s.identifier.version_minor, 4);
    EXPECT_EQ(s.identifier.print_mode_id_ex, 0x01020345u);
    EXPECT_EQ(s.printData.bytes_per_line, 250);
    EXPECT_EQ(s.printData.page_length, 3000);
    EXPECT_EQ(s.printData.planes, 4);
    EXPECT_EQ(s.option.value, -3);
    EXPECT_EQ(s.option.flags, 0x11u);
    EXPECT_EQ(s.common.lpAlloc, &Mem_Alloc);
    EXPECT_EQ(s.common.lpSendData, &TVSpoolerSendDataZOTH);
    EXPECT_EQ(s.common.lpGetResource, &ZOTH_QRF_GetResource);
    EXPECT_EQ(s.common.lpGetResourceSized, &ZOTH_QRF_GetResourceSized);
    EXPECT_EQ(s.common.lpFreeResource, &QRF_FreeResource);
    EXPECT_EQ(s.common.lpResourceContext, &rsc);
    EXPECT_EQ(s.common.lpSecondContext, &rsc);
    EXPECT_EQ(rsc.GetZOTH(), zoth.get());
    // GetValue reads what StartJob fetched: the call log holds a single GetValue, so these reads
    // issue no further engine call.
    EXPECT_EQ(zoth->GetValue().value1, 7);
    EXPECT_EQ(zoth->GetValue().value2, 9);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"StartJob", "GetValue 8"}));
    // Destroying the wrapper ends the engine job and unlinks it from the resource object.
    zoth.reset();
    EXPECT_EQ(fakezoth::state().calls.back(), "EndJob");
    EXPECT_EQ(rsc.GetZOTH(), nullptr);
}

TEST_F(ZothTest, RollPaperPageLengthIsFixed)
{
    init.bRoll = 1;
    init.nPageLength = 10;
    auto zoth = make();
    // With bRoll set, page_length takes this fixed value and ignores the nPageLength of 10.
    EXPECT_EQ(zoth->GetPrintData().page_length, 21543311);
    EXPECT_EQ(zoth->GetPaperSource(), 1);
}

TEST_F(ZothTest, EngineCodesAreMapped)
{
    // Positive engine codes become -(2000 + code), so 14 gives -2014; zero and negative values
    // pass through unchanged.
    EXPECT_EQ(CZOTH::ConvertZOTHError(14), -2014);
    EXPECT_EQ(CZOTH::ConvertZOTHError(0), 0);
    EXPECT_EQ(CZOTH::ConvertZOTHError(-5), -5);
    fakezoth::state().startJob = 801;
    auto zoth = make();
    // A failed StartJob returns the mapped code, -2801 for 801, and stops before the GetValue call
    // that a successful start makes.
    EXPECT_EQ(zoth->StartJob(), -2801);
    EXPECT_EQ(fakezoth::state().calls, std::vector<std::string>{"StartJob"});
}

TEST_F(ZothTest, PageAndRasterTracking)
{
    auto zoth = make();
    ASSERT_EQ(zoth->StartJob(), 0);
    Colors colors;
    ASSERT_EQ(zoth->StartPage(&colors), 0);
    EXPECT_EQ(fakezoth::state().colors[0], 1);
    EXPECT_EQ(fakezoth::state().colors[3], 4);
    EXPECT_EQ(fakezoth::state().colors[4], 0);
    unsigned char line[250] = {};
    unsigned char* planes[4] = {line, line, line, line};
    ASSERT_EQ(zoth->RasterOut(2, 100, planes, 250), 0);
    ASSERT_EQ(zoth->RasterOut(1, 50, planes, 250), 0);
    // The first raster is the lowest seen, 50 after rasters at 100 and 50, while the end raster
    // comes from the latest call alone: 50 + 1 = 51, not the 102 of the earlier call.
    EXPECT_EQ(zoth->GetFirstRaster(), 50u);
    EXPECT_EQ(zoth->GetEndRaster(), 51u);
    ASSERT_EQ(fakezoth::state().rasters.size(), 2u);
    EXPECT_EQ(fakezoth::state().rasters[0].raster_count, 2);
    EXPECT_EQ(fakezoth::state().rasters[0].first_raster, 100);
    EXPECT_EQ(fakezoth::state().rasters[0].bytes_per_line, 250u);
    fakezoth::state().drawData = 14;
    // A failing draw returns the mapped code and leaves the tracked range as it was.
    EXPECT_EQ(zoth->RasterOut(3, 10, planes, 250), -2014);
    EXPECT_EQ(zoth->GetFirstRaster(), 50u);
    EXPECT_EQ(zoth->EndPage(0), 0);
    // A new page starts its tracking afresh.
    ASSERT_EQ(zoth->StartPage(&colors), 0);
    EXPECT_EQ(zoth->GetFirstRaster(), 0xFFFFFFFFu);
    EXPECT_EQ(zoth->GetEndRaster(), 0u);
    colors.answer = -3005;
    // A nonzero answer from the colour source is returned from StartPage as is, without mapping.
    EXPECT_EQ(zoth->StartPage(&colors), -3005);
}

TEST_F(ZothTest, AbortedPageEndsTheEngineJob)
{
    auto zoth = make();
    ASSERT_EQ(zoth->StartJob(), 0);
    ASSERT_EQ(zoth->StartPage(nullptr), 0);
    // EndPage(1) aborts: the engine sees AbortJob rather than an end of page, and the wrapper
    // drops its instance.
    EXPECT_EQ(zoth->EndPage(1), 0);
    EXPECT_EQ(zoth->GetInstance(), nullptr);
    // Later calls reach the engine with no instance and get its codes.
    EXPECT_EQ(zoth->StartPage(nullptr), -2001);
    // EndJob after the abort issues no engine call; the log ends with the second StartPage.
    zoth->EndJob();
    EXPECT_EQ(fakezoth::state().calls,
              (std::vector<std::string>{"StartJob", "GetValue 8", "StartPage", "AbortJob",
                                        "StartPage"}));
}

TEST_F(ZothTest, Queries)
{
    auto zoth = make();
    ASSERT_EQ(zoth->StartJob(), 0);
    int minimum = 0;
    EXPECT_EQ(zoth->GetMinimumLength(&minimum), 0);
    EXPECT_EQ(minimum, 1234);

    fakezoth::state().positions = {10, 20, 30, 40};
    int out[3] = {-1, -1, -1};
    // The first slot receives the count of positions, 4, and the two remaining slots the first two
    // positions; 30 and 40 do not fit.
    EXPECT_EQ(zoth->GetSwitchingPosition(out, 3), 0);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], 20);

    ZOTHS_USE_HEAD* head = nullptr;
    EXPECT_EQ(zoth->GetUseHead(&head), 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->count, 3);

    EXPECT_EQ(zoth->SetSkipLength(100), 0);
    EXPECT_EQ(fakezoth::state().lastSetId, 1);
    // The skip length is sent as page length less skip under setting id 1: 3000 - 100 = 2900.
    EXPECT_EQ(fakezoth::state().lastSetValue, 2900);
    EXPECT_EQ(zoth->GetSkipLength(), 100);
    fakezoth::state().setValue = 59;
    EXPECT_EQ(zoth->SetSkipLength(200), -2059);
    // A refused set returns -2059 and keeps the previous skip length of 100.
    EXPECT_EQ(zoth->GetSkipLength(), 100);

    fakezoth::state().getValue = 55;
    EXPECT_EQ(zoth->GetMinimumLength(&minimum), -2055);
}

TEST(ZothPixelShift, TextForms)
{
    struct Case {
        const char* text;
        std::vector<int> expected;  // leading shifts; the rest are 0
    };
    // Any three leading characters are skipped, not only "SB:", and (length - 3) / 2 two-character
    // pairs are read: "abc010" gives the pair "01" = 1, "SB:+5-1" gives "+5" and "-1".
    const Case cases[] = {
        {nullptr, {}},
        {"abc", {}},
        {"abc010", {1}},
        {"SB:010-3", {1}},  // 8 characters: (8 - 3) / 2 = 2 pairs, "01" and "0-"
        {"SB:0102-3", {1, 2, -3}},
        {"SB:+5-1", {5, -1}},
    };
    for (const Case& c : cases) {
        signed char shifts[32];
        // Filling with 0x55 first shows that slots past the pairs are written to 0 rather than
        // left as they were.
        std::memset(shifts, 0x55, sizeof(shifts));
        CZOTH::SetPixelShift(shifts, c.text);
        for (int i = 0; i < 32; ++i) {
            int want = i < static_cast<int>(c.expected.size()) ? c.expected[i] : 0;
            EXPECT_EQ(shifts[i], want) << (c.text ? c.text : "null") << " shift " << i;
        }
    }
    // More than 68 characters: 32 pairs.
    std::string text = "SB:";
    for (int i = 0; i < 40; ++i) {
        text += "07";
    }
    signed char shifts[32];
    CZOTH::SetPixelShift(shifts, text.c_str());
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(shifts[i], 7);
    }
}

TEST_F(ZothTest, ResourceExpansion)
{
    auto zoth = make();
    // 9-byte header + 3 payload bytes.
    unsigned char data[12] = {0xAB, 0xB0, 0xA0, 0, 1, 0, 6, 0, 0, 'x', 'y', 'z'};
    unsigned int size = 0;

    // Not compressed: a plain copy.
    void* block = zoth->GetZothResource(data, 12, &size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(std::memcmp(block, data, 12), 0);
    zoth->FreeZothResource(block);

    // Compressed: the expanded block of the announced size.
    fakezoth::state().getSize = 0;
    fakezoth::state().size = 15;
    block = zoth->GetZothResource(data, 12, &size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[4], 0);
    EXPECT_EQ(static_cast<unsigned char*>(block)[14], 'z');
    zoth->FreeZothResource(block);

    // Expansion off: a copy even of a compressed resource.
    block = zoth->GetZothResource(data, 12, &size, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 12u);
    zoth->FreeZothResource(block);

    // A resource that does not expand is reported as missing.
    fakezoth::state().decompress = 511;
    // size is preset to 99 to show that a failed expansion leaves it untouched.
    size = 99;
    EXPECT_EQ(zoth->GetZothResource(data, 12, &size, 1), nullptr);
    EXPECT_EQ(size, 99u);

    // An announced size beyond the bound is never allocated: plain copy.
    fakezoth::state().decompress = 0;
    fakezoth::state().size = 0xFFFFFFF0u;
    // Clearing the log shows that only the size query runs and no decompression is attempted for
    // the oversized length.
    fakezoth::state().calls.clear();
    block = zoth->GetZothResource(data, 12, &size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(fakezoth::state().calls, std::vector<std::string>{"GetSize"});
    zoth->FreeZothResource(block);
}

TEST(ZothResourceSlots, NullContext)
{
    // With a null context the resource slots return null and keep the length as it was, and
    // freeing null pointers is accepted.
    EXPECT_EQ(ZOTH_QRF_GetResource(nullptr, 0), nullptr);
    unsigned int length = 7;
    EXPECT_EQ(ZOTH_QRF_GetResourceSized(nullptr, 0, &length), nullptr);
    EXPECT_EQ(length, 7u);
    QRF_FreeResource(nullptr, nullptr);
}

}  // namespace
