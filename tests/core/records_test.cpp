// Upgrading the versioned job, page, media and job-data records to their
// newest forms.
#include "core/tvosdep.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Distinct addresses for the pointer fields.
char g_bytes[64];
// Each index gives a distinct address inside g_bytes, so a pointer field that is dropped or copied
// into the wrong slot shows up when the tests compare addresses. The tests only compare these
// pointers.
template <class T>
T* Ptr(int i)
{
    return reinterpret_cast<T*>(&g_bytes[i]);
}
// Does nothing; only its address matters, as the value lpCheckFunc is expected to carry through
// the upgrade.
INT CheckFunc(INT, INT, LPVOID) { return 0; }

// A newest-form job record with every field set to a distinct nonzero value.
tagPRTSTRUCT3_12 FullJob(WORD version)
{
    // The record is zero-initialised first, so anything not set below starts at 0. The version
    // comes from the caller, so one record serves every source version, including the refused
    // version 0.
    tagPRTSTRUCT3_12 j{};
    j.version = version;
    j.wPadding1 = 0x1111;
    j.src_format = 1;
    j.prt_format = 6;
    j.src_resolution = {360, 720};
    j.prt_resolution = {720, 1440};
    j.src_paper_size = {4000, 5000};
    j.src_print_area = {3900, 4900};
    j.src_print_area_ex = {3950, 4950};
    j.src_margin = {17, 19};
    j.media_type = 21;
    j.bit_p_color = 2;
    j.num_copy = 3;
    j.mw_type = 0x801;
    j.ex_option = 0x800000;
    j.printer_ID = 23;
    j.bin_ID = 25;
    j.paper_ID = 27;
    j.head_ID = -1;
    j.wPadding2 = 0x2222;
    j.lpRemoteCmd = Ptr<RCMDSTRUCT>(1);
    j.lut_format = 101;
    j.lpCutCmdData = Ptr<CUTCMD>(2);
    j.trim_left_margin = 29;
    j.lpSBString = Ptr<char>(3);
    j.lpMediaOpt = Ptr<MEDIAOPT>(4);
    j.lpJobData = Ptr<JOBDATA>(5);
    j.lpTrimInfo = Ptr<TRIMINFO>(6);
    j.out_tray_ID = 31;
    j.lpHeadInfo = Ptr<HEADINFO>(7);
    // The top bit 0x80000000 of ex_option2 is set here, which JobRecordRules shows the check
    // callback needs, so lpCheckFunc survives from version 11 on.
    j.ex_option2 = 0x80000005u;
    j.lpszHMM_File = Ptr<char>(8);
    j.lpBRSData = Ptr<BRSDATA>(9);
    j.lpInkInfo_Tbl = Ptr<void>(10);
    j.lpCheckFunc = &CheckFunc;
    j.lpIsv = Ptr<void>(11);
    j.quality_type = 3;
    return j;
}

// Every field of the job record with the version that brought it and the
// value it takes when the source's version lacks it. Fields with special
// rules (src_format, lut_format, lpCheckFunc, quality_type) are checked on
// their own.
#define JOB_FIELDS(X)                                   \
    X(src_resolution.x, 1, 0) X(src_resolution.y, 1, 0) \
    X(prt_format, 1, 0) X(prt_resolution.y, 1, 0)       \
    X(src_paper_size.x, 1, 0) X(src_print_area.y, 1, 0) \
    X(src_print_area_ex.y, 1, 0) X(src_margin.x, 1, 0)  \
    X(media_type, 1, 0) X(bit_p_color, 1, 0)            \
    X(num_copy, 1, 0) X(mw_type, 1, 0u)                 \
    X(ex_option, 1, 0u) X(printer_ID, 1, 0)             \
    X(bin_ID, 1, 0) X(paper_ID, 1, 0) X(head_ID, 1, 0)  \
    X(lpRemoteCmd, 2, nullptr)                          \
    X(lpCutCmdData, 3, nullptr)                         \
    X(trim_left_margin, 4, 0) X(lpSBString, 4, nullptr) \
    X(lpMediaOpt, 4, nullptr) X(lpJobData, 4, nullptr)  \
    X(lpTrimInfo, 5, nullptr) X(out_tray_ID, 6, 0)      \
    X(lpHeadInfo, 7, nullptr) X(ex_option2, 7, 0u)      \
    X(lpszHMM_File, 8, nullptr)                         \
    X(lpBRSData, 9, nullptr)                            \
    X(lpInkInfo_Tbl, 10, nullptr) X(lpIsv, 11, nullptr)

// Upgrades the full record from every source version. Each field must either be copied or take its
// default, depending on whether the source version has that field.
TEST(Records, JobRecordUpgradesFromEveryVersion)
{
    // Versions 1 to 12, and 13 which reads as 12.
    for (WORD v = 1; v <= 13; ++v) {
        SCOPED_TRACE(v);
        const tagPRTSTRUCT3_12 src = FullJob(v);
        tagPRTSTRUCT3_12 got;
        // Filling the output with 0x5A bytes first means a field the upgrade never writes shows up
        // as that fill, not as a zero that could happen to match a default.
        std::memset(&got, 0x5A, sizeof got);
        // The upgrade answers 1 on success, and the output version is 12 whatever the source
        // version was.
        ASSERT_EQ(GetPRTSTRUCT3(&src, &got), 1);

        EXPECT_EQ(got.version, 12);
// Worked case: lpTrimInfo comes with version 5. At v = 4 it must read nullptr; at v = 5 it must
// equal the source's Ptr(6).
#define CHECK_FIELD(f, from, def)          \
    if (v >= (from)) {                     \
        EXPECT_EQ(got.f, src.f) << #f;     \
    } else {                               \
        EXPECT_EQ(got.f, def) << #f;       \
    }
        JOB_FIELDS(CHECK_FIELD)
#undef CHECK_FIELD
        EXPECT_EQ(got.src_format, 1);
        // lut_format comes with version 3. Below that the expected value is 6, not the source's
        // 101.
        EXPECT_EQ(got.lut_format, v >= 3 ? 101 : 6);
        // The callback is expected only when the version is at least 11 and ex_option2 has its top
        // bit, which FullJob sets.
        EXPECT_EQ(got.lpCheckFunc, v >= 11 ? &CheckFunc : nullptr);
        // quality_type comes with version 12; older sources are expected to get 1.
        EXPECT_EQ(got.quality_type, v >= 12 ? 3 : 1);
    }
}

// Covers the two rules that depend on values and not on version alone: renumbering some source
// formats, and keeping the check callback.
TEST(Records, JobRecordRules)
{
    struct Case {
        const char* what;
        WORD version;
        INT src_format;
        UINT ex_option2;
        INT want_src_format;
        bool want_check_func;
    };
    // In the three renumbered cases the result is the source number less 128 (135 gives 7, 132
    // gives 4, 138 gives 10), at versions 9, 1 and 12. 131 has no rule and is kept. The callback
    // is expected only with version 11 or later and the top bit of ex_option2.
    const Case cases[] = {
        {"16-bit RGBX number", 9, 135, 0, 7, false},
        {"16-bit RGB number", 1, 132, 0, 4, false},
        {"16-bit BGRX number", 12, 138, 0x80000000u, 10, true},
        {"unknown format kept", 12, 131, 0, 131, false},
        {"callback without its bit", 12, 1, 0x7FFFFFFFu, 1, false},
        {"callback with its bit", 11, 1, 0x80000000u, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagPRTSTRUCT3_12 src = FullJob(c.version);
        src.src_format = c.src_format;
        src.ex_option2 = c.ex_option2;
        // Zero-initialised rather than filled, because this test reads only src_format and the
        // callback from the output.
        tagPRTSTRUCT3_12 got{};
        ASSERT_EQ(GetPRTSTRUCT3(&src, &got), 1);
        EXPECT_EQ(got.src_format, c.want_src_format);
        EXPECT_EQ(got.lpCheckFunc != nullptr, c.want_check_func);
        // Renumbering is applied to the output only; the source record keeps the format it was
        // given.
        EXPECT_EQ(src.src_format, c.src_format) << "the caller's record is not changed";
    }
}

// An older record type is smaller than the newest one, so the upgrade must read it by its own
// version's layout. A version-1 record gets lut_format 6, no cut commands and quality_type 1.
TEST(Records, JobRecordOfOlderTypeIsReadThroughItsOwnType)
{
    // A caller that only knows version 1 passes a record of that size.
    tagPRTSTRUCT3_1 v1{};
    v1.version = 1;
    v1.prt_format = 6;
    v1.src_format = 1;
    tagPRTSTRUCT3_12 got{};
    ASSERT_EQ(GetPRTSTRUCT3(&v1, &got), 1);
    EXPECT_EQ(got.lut_format, 6);
    EXPECT_EQ(got.lpCutCmdData, nullptr);
    EXPECT_EQ(got.quality_type, 1);

    // The driver fills version 9.
    tagPRTSTRUCT3_9 v9{};
    v9.version = 9;
    v9.lut_format = 101;
    v9.lpBRSData = Ptr<BRSDATA>(12);
    ASSERT_EQ(GetPRTSTRUCT3(&v9, &got), 1);
    EXPECT_EQ(got.lut_format, 101);
    EXPECT_EQ(got.lpBRSData, Ptr<BRSDATA>(12));
    EXPECT_EQ(got.lpInkInfo_Tbl, nullptr);
    EXPECT_EQ(got.lpCheckFunc, nullptr);
    EXPECT_EQ(got.lpIsv, nullptr);
    EXPECT_EQ(got.quality_type, 1);
}

// Version 0 and a null source are refused with 0 by all four upgrades. A null destination is tried
// for the job record. The media, job-data and page records here are zero-initialised, so their
// version is 0.
TEST(Records, VersionZeroAndNullAreRefused)
{
    tagPRTSTRUCT3_12 job = FullJob(0);
    tagPRTSTRUCT3_12 job_out{};
    EXPECT_EQ(GetPRTSTRUCT3(&job, &job_out), 0);
    EXPECT_EQ(GetPRTSTRUCT3(nullptr, &job_out), 0);
    job.version = 1;
    EXPECT_EQ(GetPRTSTRUCT3(&job, nullptr), 0);

    tagMEDIAOPT_8 media{};
    tagMEDIAOPT_8 media_out{};
    EXPECT_EQ(GetMEDIAOPT(&media, &media_out), 0);
    EXPECT_EQ(GetMEDIAOPT(nullptr, &media_out), 0);

    tagJOBDATA_6 data{};
    tagJOBDATA_6 data_out{};
    EXPECT_EQ(GetJOBDATA(&data, &data_out), 0);
    EXPECT_EQ(GetJOBDATA(nullptr, &data_out), 0);

    tagHTSTRUCT3_5 page{};
    tagHTSTRUCT3_5 page_out{};
    EXPECT_EQ(GetHTSTRUCT3(&page, &page_out), 0);
    EXPECT_EQ(GetHTSTRUCT3(nullptr, &page_out), 0);
}

// A newest-form media record whose fields hold distinct nonzero values. `field` is the caller's
// mask, and the three Reserve words are set so the test can see that they are cleared.
tagMEDIAOPT_8 FullMedia(WORD version, DWORD field)
{
    tagMEDIAOPT_8 m{};
    m.version = version;
    m.field = field;
    m.duty = 900;
    m.feeding_offset = -12;
    m.path_delay_time = 13;
    m.paper_thickness = 25;
    m.vacuum_intensity = 4;
    m.cutting_adjustment = -5;
    m.page_delay_time = 6;
    m.platen_gap_mode = 7;
    m.feed_roller_type = 8;
    m.auto_dp_delay_time = -9;
    m.roll_tension_mode = 10;
    m.num_overprint = 2;
    m.auto_dp_doc_type = 11;
    m.Reserve1 = 0xAAAA;
    m.Reserve2 = 0xBBBB;
    m.Reserve3 = 0xCCCC;
    m.page_margin = 14;
    m.top_margin = 15;
    m.eject_roller = 16;
    for (int i = 0; i < 16; ++i) {
        m.multi_duty[i] = 100 + i;
    }
    m.user_media_number = 42;
    return m;
}

// Each media field with the version that brought it. A field missing from the source version is
// expected to be zero.
#define MEDIA_FIELDS(X)                                                   \
    X(duty, 1) X(feeding_offset, 1) X(path_delay_time, 1)                 \
    X(paper_thickness, 1) X(vacuum_intensity, 1) X(cutting_adjustment, 1) \
    X(page_delay_time, 1) X(platen_gap_mode, 2) X(feed_roller_type, 2)    \
    X(auto_dp_delay_time, 2) X(roll_tension_mode, 3) X(num_overprint, 4)  \
    X(auto_dp_doc_type, 5) X(page_margin, 7) X(top_margin, 7)             \
    X(eject_roller, 7) X(user_media_number, 8)

TEST(Records, MediaRecordUpgradesFromEveryVersion)
{
    // Source version -> mask kept from an all-ones mask.
    const DWORD kept_mask[] = {0, 0x7F, 0x3FF, 0x7FF, 0xFFF, ~0u, ~0u, ~0u, ~0u, ~0u};
    // kept_mask is indexed by source version, and slot 0 is unused. For example, a version-2
    // source keeps 0x3FF of an all-ones mask, and versions 5 to 9 keep every bit. Version 9 gives
    // the same result as version 8.
    for (WORD v = 1; v <= 9; ++v) {
        SCOPED_TRACE(v);
        const tagMEDIAOPT_8 src = FullMedia(v, ~0u);
        tagMEDIAOPT_8 got;
        std::memset(&got, 0x5A, sizeof got);
        ASSERT_EQ(GetMEDIAOPT(&src, &got), 1);
        EXPECT_EQ(got.version, 8);
        EXPECT_EQ(got.field, kept_mask[v]);
#define CHECK_FIELD(f, from)                                    \
    EXPECT_EQ(got.f, v >= (from) ? src.f : decltype(src.f){0}) << #f;
        MEDIA_FIELDS(CHECK_FIELD)
#undef CHECK_FIELD
        EXPECT_EQ(got.Reserve1, 0);
        EXPECT_EQ(got.Reserve2, 0);
        EXPECT_EQ(got.Reserve3, 0);
        for (int i = 0; i < 16; ++i) {
            // multi_duty comes with version 8; older sources are expected to get 1024 in all 16
            // slots.
            EXPECT_EQ(got.multi_duty[i], v >= 8 ? 100 + i : 1024) << i;
        }
    }
}

// A version-1 record: its all-ones mask is cut to the low 7 bits, 0x7F, duty is copied and every
// multi_duty slot gets its default.
TEST(Records, MediaRecordOfVersionOneType)
{
    tagMEDIAOPT_1 v1{};
    v1.version = 1;
    v1.field = 0xFFFFFFFFu;
    v1.duty = 512;
    tagMEDIAOPT_8 got{};
    ASSERT_EQ(GetMEDIAOPT(&v1, &got), 1);
    EXPECT_EQ(got.field, 0x7Fu);
    EXPECT_EQ(got.duty, 512);
    for (INT d : got.multi_duty) {
        EXPECT_EQ(d, 1024);
    }
}

TEST(Records, JobDataUpgradesFromEveryVersion)
{
    // Version 1 has two reserved words where later versions have the host
    // name and its size; they are not carried over.
    tagJOBDATA_1 v1{};
    v1.version = 1;
    v1.lpInkSetData = Ptr<BYTE>(1);
    v1.NumInkSetData = 2;
    v1.lpszOwnerName = Ptr<char>(2);
    v1.OwnerNameSize = 3;
    v1.lpszDocName = Ptr<char>(3);
    v1.DocNameSize = 4;
    v1.Reserve1 = 0x12345678;
    v1.Reserve2 = 9;
    tagJOBDATA_6 got;
    std::memset(&got, 0x5A, sizeof got);
    ASSERT_EQ(GetJOBDATA(&v1, &got), 1);
    EXPECT_EQ(got.version, 6);
    EXPECT_EQ(got.lpInkSetData, Ptr<BYTE>(1));
    EXPECT_EQ(got.NumInkSetData, 2);
    EXPECT_EQ(got.lpszOwnerName, Ptr<char>(2));
    EXPECT_EQ(got.OwnerNameSize, 3);
    EXPECT_EQ(got.lpszDocName, Ptr<char>(3));
    EXPECT_EQ(got.DocNameSize, 4);
    EXPECT_EQ(got.lpszHostName, nullptr);
    EXPECT_EQ(got.HostNameSize, 0);
    // When the source has no host name, the host name type defaults to -1, not 0.
    EXPECT_EQ(got.HostNameType, -1);
    EXPECT_EQ(got.dwJobID, 0u);
    EXPECT_EQ(got.lpHDDOption, nullptr);
    EXPECT_EQ(got.DisablePrinterErrorCheck, 0);

    tagJOBDATA_6 full{};
    full.lpInkSetData = Ptr<BYTE>(1);
    full.NumInkSetData = 2;
    full.lpszHostName = Ptr<char>(4);
    full.HostNameSize = 5;
    full.HostNameType = 1;
    full.dwJobID = 77;
    full.lpszVenderInfo = Ptr<char>(5);
    full.VenderInfoSize = 6;
    full.lpszOsVerInfo = Ptr<char>(6);
    full.OsVerInfoSize = 7;
    full.lpszMediaInfo = Ptr<char>(7);
    full.MediaInfoSize = 8;
    full.lpHDDOption = Ptr<BYTE>(8);
    full.NumHDDOption = 9;
    full.DisablePrinterErrorCheck = 1;
    // Versions 2 to 7 are read from one full record, and version 7 comes out as 6. Host name
    // fields are expected from version 2, vendor and OS strings from 3, media info from 4, the HDD
    // option from 5 and the error-check switch from 6.
    for (WORD v = 2; v <= 7; ++v) {
        SCOPED_TRACE(v);
        full.version = v;
        std::memset(&got, 0x5A, sizeof got);
        ASSERT_EQ(GetJOBDATA(&full, &got), 1);
        EXPECT_EQ(got.version, 6);
        EXPECT_EQ(got.NumInkSetData, 2);
        EXPECT_EQ(got.lpszHostName, Ptr<char>(4));
        EXPECT_EQ(got.HostNameSize, 5);
        EXPECT_EQ(got.HostNameType, 1);
        EXPECT_EQ(got.dwJobID, 77u);
        EXPECT_EQ(got.lpszVenderInfo, v >= 3 ? Ptr<char>(5) : nullptr);
        EXPECT_EQ(got.VenderInfoSize, v >= 3 ? 6 : 0);
        EXPECT_EQ(got.lpszOsVerInfo, v >= 3 ? Ptr<char>(6) : nullptr);
        EXPECT_EQ(got.OsVerInfoSize, v >= 3 ? 7 : 0);
        EXPECT_EQ(got.lpszMediaInfo, v >= 4 ? Ptr<char>(7) : nullptr);
        EXPECT_EQ(got.MediaInfoSize, v >= 4 ? 8 : 0);
        EXPECT_EQ(got.lpHDDOption, v >= 5 ? Ptr<BYTE>(8) : nullptr);
        EXPECT_EQ(got.NumHDDOption, v >= 5 ? 9 : 0);
        EXPECT_EQ(got.DisablePrinterErrorCheck, v >= 6 ? 1 : 0);
    }
}

TEST(Records, PageRecordUpgradesFromEveryVersion)
{
    MNPH_PARAMS mnph{};
    tagHTSTRUCT3_5 src{};
    src.color_correction = CMM_MNPH;
    src.doRotation = 1;
    src.halftone_type = OPT_HT_HYBRID;
    src.brightness = -3;
    src.contrast = 4;
    src.saturation = 5;
    src.r_strength = 6;
    src.g_strength = 7;
    src.b_strength = 8;
    src.gamma = 9;
    src.OsCMM = 10;
    src.lpID_Tbl = Ptr<void>(1);
    src.lpCalibratePro = Ptr<char>(2);
    src.lpIwf_Tbl = Ptr<void>(3);
    src.lpSMBidx_Tbl = Ptr<void>(4);
    src.lpSMBCalibrate_Tbl = Ptr<char>(5);
    // Points to a local; only its address is compared, never its contents.
    src.lpMNPH_params = &mnph;
    src.page_option = PAGEOPT_NEXTPAGE | PAGEOPT_REMAINING_PAGES;
    src.remaining_pages = 12;
    // Version 6 comes out as 5. Fields present from version 1 are copied at every step.
    for (WORD v = 1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        src.version = v;
        tagHTSTRUCT3_5 got;
        std::memset(&got, 0x5A, sizeof got);
        ASSERT_EQ(GetHTSTRUCT3(&src, &got), 1);
        EXPECT_EQ(got.version, 5);
        EXPECT_EQ(got.color_correction, CMM_MNPH);
        EXPECT_EQ(got.doRotation, 1);
        EXPECT_EQ(got.halftone_type, OPT_HT_HYBRID);
        EXPECT_EQ(got.brightness, -3);
        EXPECT_EQ(got.contrast, 4);
        EXPECT_EQ(got.saturation, 5);
        EXPECT_EQ(got.r_strength, 6);
        EXPECT_EQ(got.g_strength, 7);
        EXPECT_EQ(got.b_strength, 8);
        EXPECT_EQ(got.gamma, 9);
        EXPECT_EQ(got.OsCMM, 10);
        EXPECT_EQ(got.lpID_Tbl, Ptr<void>(1));
        EXPECT_EQ(got.lpCalibratePro, Ptr<char>(2));
        EXPECT_EQ(got.lpIwf_Tbl, v >= 2 ? Ptr<void>(3) : nullptr);
        EXPECT_EQ(got.lpSMBidx_Tbl, v >= 3 ? Ptr<void>(4) : nullptr);
        EXPECT_EQ(got.lpSMBCalibrate_Tbl, v >= 3 ? Ptr<char>(5) : nullptr);
        EXPECT_EQ(got.lpMNPH_params, v >= 3 ? &mnph : nullptr);
        // The expected 3u is the value of the two flags set in src. page_option comes with version
        // 4.
        EXPECT_EQ(got.page_option, v >= 4 ? 3u : 0u);
        EXPECT_EQ(got.remaining_pages, v >= 5 ? 12 : 0);
    }
}

// The label tables are indexed by bit number, so a label's index matches the bit of its constant.
// MWTYPE_P3 is 0x800, bit 11, labelled "P3"; MWTYPE_QRC is 0x4000, bit 14; EXOPT_NJ is 0x800000,
// bit 23.
TEST(Records, BitLabels)
{
    EXPECT_STREQ(g_lpszMwTypeLabel[0], "MW");
    EXPECT_STREQ(g_lpszMwTypeLabel[8], "BRS ");
    EXPECT_STREQ(g_lpszMwTypeLabel[11], "P3");
    EXPECT_STREQ(g_lpszMwTypeLabel[14], "QRC");
    EXPECT_STREQ(g_lpszMwTypeLabel[18], "MONO");
    // Entry 19 is null, right after the label at 18.
    EXPECT_EQ(g_lpszMwTypeLabel[19], nullptr);
    EXPECT_EQ(MWTYPE_P3, 0x800u);
    EXPECT_EQ(MWTYPE_QRC, 0x4000u);

    EXPECT_STREQ(g_lpszExOptionLabel[0], "BR");
    EXPECT_STREQ(g_lpszExOptionLabel[15], "BJ");
    EXPECT_STREQ(g_lpszExOptionLabel[23], "NJ");
    EXPECT_STREQ(g_lpszExOptionLabel[31], "DM");
    EXPECT_EQ(EXOPT_NJ, 0x800000u);

    EXPECT_STREQ(g_lpszExOption2Label[3], "BINA");
    // A null entry marks a bit with no label, here from bit 4 on.
    EXPECT_EQ(g_lpszExOption2Label[4], nullptr);
    EXPECT_EQ(g_lpszExOption2Label[31], nullptr);

    EXPECT_STREQ(g_lpszMediaOptFieldLabel[7], "PALATEN_GAP");
    EXPECT_STREQ(g_lpszMediaOptFieldLabel[12], "AUTO_DP_DOC");
    EXPECT_EQ(g_lpszMediaOptFieldLabel[13], nullptr);
    EXPECT_STREQ(g_lpszMediaOptFieldLabel[16], "PAGE_MARGIN");
    EXPECT_STREQ(g_lpszMediaOptFieldLabel[19], "THICK_001");
    EXPECT_STREQ(g_lpszMediaOptFieldLabel[20], "DUTY_MULTI");

    EXPECT_STREQ(g_lpszPageOptionLabel[1], "REMAINING_PAGES");
    // CutOptionLabel maps a cut value to its label and answers null for 4.
    EXPECT_STREQ(CutOptionLabel(1), " ONECUT ");
    EXPECT_STREQ(CutOptionLabel(3), " PANORAMA ");
    EXPECT_EQ(CutOptionLabel(4), nullptr);
}

}  // namespace
