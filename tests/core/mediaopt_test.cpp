// Media handling values under the record's version and field mask.
#include "core/prtmode.h"

#include <gtest/gtest.h>

namespace {

// Every field has its own nonzero value, so a result shows which field an accessor read. Fields
// left out stay zero from the value initialisation.
tagMEDIAOPT_8 Media(WORD version, DWORD field)
{
    tagMEDIAOPT_8 m{};
    m.version = version;
    m.field = field;
    m.duty = 512;
    m.feeding_offset = -20;
    m.path_delay_time = -3;
    m.paper_thickness = 25;
    m.vacuum_intensity = 4;
    m.cutting_adjustment = -7;
    m.page_delay_time = 6;
    m.platen_gap_mode = 2;
    m.feed_roller_type = 1;
    m.auto_dp_delay_time = 30;
    m.roll_tension_mode = 3;
    m.num_overprint = 2;
    m.auto_dp_doc_type = 5;
    m.page_margin = 11;
    m.top_margin = 12;
    m.eject_roller = 13;
    m.multi_duty[0] = 2048;
    m.multi_duty[1] = 1024;
    m.multi_duty[2] = 512;
    m.multi_duty[3] = 0;
    m.user_media_number = 77;
    return m;
}

// One accessor read as (result, value) for a given record.
struct Read {
    int result;
    long value;
};

// Widens any pointer-out getter (WORD, short or INT) to long, so one table can hold all the cases.
template <class T>
Read Ask(int (CMediaOpt::*get)(T*) const, const CMediaOpt& o)
{
    // v starts at zero, so a getter that does not write leaves 0. Getters with a fallback, such as
    // the auto dry document type's 99, write it even when they return 0.
    T v{};
    const int r = (o.*get)(&v);
    return {r, static_cast<long>(v)};
}

TEST(MediaOpt, AccessorsUnderVersionAndMask)
{
    // Every mask bit set, so only the version can refuse a read.
    const DWORD all = ~0u;
    struct Case {
        const char* what;
        WORD version;
        DWORD field;
        Read (*ask)(const CMediaOpt&);
        Read want;
    };
    // The feeding offset is read as unsigned 16 bits with the correction added: -20 becomes 65516,
    // plus 5 gives 65521. Thickness alone under THICK_01 is scaled by 10 (25 -> 250). With
    // THICK_001 at version 8 it is returned as stored (25).
    const Case cases[] = {
        {"version", 3, all, [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_version, o); }, {1, 3}},
        {"feeding offset with correction", 1, MEDIAOPT_FEED_OFFSET,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_feeding_offset, o); }, {1, 65536 - 20 + 5}},
        {"feeding offset without its bit", 8, all & ~MEDIAOPT_FEED_OFFSET,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_feeding_offset, o); }, {0, 0}},
        {"path delay", 1, MEDIAOPT_PATH_DELAY,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_path_delay_time, o); }, {1, -3}},
        {"thickness in 0.1 mm", 1, MEDIAOPT_THICK_01,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_paper_thickness, o); }, {1, 250}},
        {"thickness in 0.01 mm", 8, MEDIAOPT_THICK_001 | MEDIAOPT_THICK_01,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_paper_thickness, o); }, {1, 25}},
        {"0.01 mm form needs version 8", 7, MEDIAOPT_THICK_001,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_paper_thickness, o); }, {0, 0}},
        {"vacuum", 1, MEDIAOPT_VACUUM,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_vacuum_intensity, o); }, {1, 4}},
        {"cutting adjustment", 1, MEDIAOPT_CUT_ADJUST,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_cutting_adjustment, o); }, {1, -7}},
        {"page delay", 1, MEDIAOPT_PAGE_DELAY,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_page_delay_time, o); }, {1, 6}},
        {"platen gap needs version 2", 1, all,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_platen_gap_mode, o); }, {0, 0}},
        {"platen gap", 2, MEDIAOPT_PLATEN_GAP,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_platen_gap_mode, o); }, {1, 2}},
        {"feed roller", 2, MEDIAOPT_FEED_ROLLER,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_feed_roller_type, o); }, {1, 1}},
        {"auto dry delay", 2, MEDIAOPT_AUTO_DP_DELAY,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_auto_dp_delay_time, o); }, {1, 30}},
        {"roll tension needs version 3", 2, all,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_roll_tension_mode, o); }, {0, 0}},
        {"roll tension", 3, MEDIAOPT_ROLL_TENSION,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_roll_tension_mode, o); }, {1, 3}},
        {"overprint", 4, MEDIAOPT_OVERPRINT,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_num_overprint, o); }, {1, 2}},
        {"auto dry document type", 5, MEDIAOPT_AUTO_DP_DOC,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_auto_dp_doc_type, o); }, {1, 5}},
        {"auto dry document type absent", 8, 0,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_auto_dp_doc_type, o); }, {0, 99}},
        {"page margin needs version 7", 6, all,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_page_margin, o); }, {0, 0}},
        {"page margin", 7, MEDIAOPT_PAGE_MARGIN,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_page_margin, o); }, {1, 11}},
        {"top margin", 7, MEDIAOPT_TOP_MARGIN,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_top_margin, o); }, {1, 12}},
        {"eject roller", 7, MEDIAOPT_EJECT_ROLLER,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_eject_roller, o); }, {1, 13}},
        {"user media number", 8, MEDIAOPT_USER_MEDIA_NUMBER,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_user_media_number, o); }, {1, 77}},
        {"user media number needs version 8", 7, all,
         [](const CMediaOpt& o) { return Ask(&CMediaOpt::Get_user_media_number, o); }, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaOpt o;
        const tagMEDIAOPT_8 m = Media(c.version, c.field);
        // Each case builds a fresh CMediaOpt, so no state carries between cases.
        o.Init(&m);
        // The correction is set after Init in every case, but only the feeding offset case shows
        // it.
        o.Set_feed_correction(5);
        const Read r = c.ask(o);
        EXPECT_EQ(r.result, c.want.result);
        EXPECT_EQ(r.value, c.want.value);
    }
}

TEST(MediaOpt, OverprintOfZeroIsNotAValue)
{
    CMediaOpt o;
    // Version 8 with only the overprint bit, so nothing but the stored count of 0 can refuse the
    // read.
    tagMEDIAOPT_8 m = Media(8, MEDIAOPT_OVERPRINT);
    m.num_overprint = 0;
    o.Init(&m);
    WORD v = 9;
    // A stored count of 0 is treated as absent: result 0, yet 0 is still written over the 9.
    EXPECT_EQ(o.Get_num_overprint(&v), 0);
    EXPECT_EQ(v, 0);
}

TEST(MediaOpt, VersionZeroAndMissingRecordGiveFallbacks)
{
    // A version 0 record with every mask bit set must give the same fallbacks as no record at all.
    const tagMEDIAOPT_8 zero = Media(0, ~0u);
    for (const tagMEDIAOPT_8* rec : {&zero, static_cast<const tagMEDIAOPT_8*>(nullptr)}) {
        CMediaOpt o;
        o.Init(rec);
        // IsInit reports only whether a record was given, not whether its version can be read.
        EXPECT_EQ(o.IsInit(), rec ? 1 : 0);
        // The outputs start away from the fallbacks, so each EXPECT proves the getter wrote them:
        // 0 for the offset, 99 for the document type, 1024 for the duties.
        WORD w = 1;
        EXPECT_EQ(o.Get_feeding_offset(&w), 0);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(o.Get_paper_thickness(&w), 0);
        INT i = 0;
        EXPECT_EQ(o.Get_auto_dp_doc_type(&i), 0);
        EXPECT_EQ(i, 99);
        int duty = 0;
        EXPECT_EQ(o.Get_duty(4, &duty), 0);
        EXPECT_EQ(duty, 1024);
        int duties[4] = {};
        EXPECT_EQ(o.Get_duty_multi(4, duties), 0);
        for (int d : duties) {
            EXPECT_EQ(d, 1024);
        }
    }
}

TEST(MediaOpt, Duties)
{
    struct Case {
        const char* what;
        WORD version;
        DWORD field;
        // Per-plane defaults scale each stored duty as value x default / 1024.
        short defaults[4];
        int n;
        int want_duty;
        int want_duty_result;
        int want_multi[4];
        int want_multi_result;
    };
    const Case cases[] = {
        // (2048 + 1024 + 512 + 0) / 4
        {"per-plane duties", 8, MEDIAOPT_DUTY_MULTI, {1024, 1024, 1024, 1024}, 4,
         896, 1, {2048, 1024, 512, 0}, 1},
        // (1024 + 512 + 256 + 0) / 4; each product divided on its own
        {"per-plane with defaults", 8, MEDIAOPT_DUTY_MULTI | MEDIAOPT_DUTY, {512, 512, 512, 100}, 4,
         448, 1, {1024, 512, 256, 0}, 1},
        // 3 planes: (2048 + 1024 + 512) / 3 = 1194.67 -> 1194
        {"mean truncates", 8, MEDIAOPT_DUTY_MULTI, {1024, 1024, 1024, 1024}, 3,
         1194, 1, {2048, 1024, 512, 1024}, 1},
        // duty 512 scaled by the default of plane 0 (768): 384; each plane by its own
        {"single duty", 8, MEDIAOPT_DUTY, {768, 1024, 256, 1024}, 4,
         384, 1, {384, 512, 128, 512}, 1},
        {"single duty before version 8", 7, MEDIAOPT_DUTY | MEDIAOPT_DUTY_MULTI, {1024, 1024, 1024, 1024}, 4,
         512, 1, {512, 512, 512, 512}, 1},
        {"no duty", 8, 0, {1024, 1024, 1024, 1024}, 4,
         1024, 0, {1024, 1024, 1024, 1024}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaOpt o;
        const tagMEDIAOPT_8 m = Media(c.version, c.field);
        o.Init(&m);
        o.Set_duty_default_multi(c.defaults, 4);
        int duty = -1;
        EXPECT_EQ(o.Get_duty(c.n, &duty), c.want_duty_result);
        EXPECT_EQ(duty, c.want_duty);
        // Preset to 1024, so entries past n stay untouched. In the three-plane case, plane 3 keeps
        // 1024.
        int multi[4] = {1024, 1024, 1024, 1024};
        EXPECT_EQ(o.Get_duty_multi(c.n, multi), c.want_multi_result);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(multi[i], c.want_multi[i]) << i;
        }
    }
}

TEST(MediaOpt, DutyDefaults)
{
    CMediaOpt o;
    const tagMEDIAOPT_8 m = Media(8, MEDIAOPT_DUTY);  // duty 512
    o.Init(&m);
    const short defaults[2] = {-1, 2048};
    // The single default covers planes past the two per-plane defaults: plane 2 gets 256 x 512 /
    // 1024 = 128.
    o.Set_duty_default(256);
    o.Set_duty_default_multi(defaults, 2);
    int multi[3] = {};
    ASSERT_EQ(o.Get_duty_multi(3, multi), 1);
    EXPECT_EQ(multi[0], 512);   // a negative default counts as 1024
    EXPECT_EQ(multi[1], 1024);  // 2048 x 512 / 1024
    EXPECT_EQ(multi[2], 128);   // 256 x 512 / 1024
}

TEST(MediaOpt, PlaneCountOutsideTheRecordIsGuarded)
{
    CMediaOpt o;
    tagMEDIAOPT_8 m = Media(8, MEDIAOPT_DUTY_MULTI | MEDIAOPT_DUTY);
    o.Init(&m);
    int duty = -1;
    // No mean over zero planes: the single duty answers instead.
    EXPECT_EQ(o.Get_duty(0, &duty), 1);
    EXPECT_EQ(duty, 512);
    EXPECT_EQ(o.Get_duty(-3, &duty), 1);
    EXPECT_EQ(duty, 512);
    // Re-Init on the same object with only the per-plane bit set. Now there is nothing to fall
    // back to, so the result is 0 and the default 1024.
    m.field = MEDIAOPT_DUTY_MULTI;
    o.Init(&m);
    EXPECT_EQ(o.Get_duty(0, &duty), 0);
    EXPECT_EQ(duty, 1024);
    int multi[1] = {7};
    // With a plane count of 0, nothing is written: 7 stays.
    EXPECT_EQ(o.Get_duty_multi(0, multi), 0);
    EXPECT_EQ(multi[0], 7);
}

}  // namespace
