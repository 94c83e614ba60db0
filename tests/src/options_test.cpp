/*
 * Checks the option layer: the keyword, choice, media, resource-parameter and paper tables;
 * lookups with resource_select_from; the option and choice list calls; choosing options by name;
 * parsing custom page sizes; and the job, page, media and extra records that ww_ConvertPrintParam
 * builds from the chosen options. Each option's chosen value sits in the global ww_ParamDepOrders
 * table and lives across tests, so the OptionsTest fixture clears it before and after each test.
 * Between those resets it builds the records with ww_InitPrintParam and frees them with
 * ww_FreePrintParam. The raster-info and page-attribute calls then read those records.
 */
#include "src/parameter/custompage.h"
#include "src/parameter/ww_converter.h"
#include "src/resource/resource.h"
#include "tests/src/heap_fixture.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The eight option names in the order ww_GetOptionList reports them, which is also the order of
// the keyword, dependency-order and handler tables.
const char* const kOptions[] = {"MediaType", "Color",   "HighSpeed",    "Mode",
                                "PageSize",  "AutoCut", "BlackDensity", "ColorDensity"};

// Folds case so that the uniqueness checks treat names that differ only in case as duplicates,
// matching the case-insensitive lookup that set("color", "black2") relies on.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every option never set again, the records as after initialisation.
class OptionsTest : public ::testing::Test {
protected:
    // Clearing the chosen values before initialising keeps any value left by another test or suite
    // out of this test's records.
    void SetUp() override
    {
        resetOptions();
        // The records must be initialised before any test reads them; media() dereferences
        // lpMediaOpt, so a null pointer stops the test here rather than crashing later.
        ASSERT_EQ(ww_InitPrintParam(&job, &page, &extra), 0);
        ASSERT_NE(job.lpMediaOpt, nullptr);
    }
    // Frees the records first, then clears the global choices so the next test starts with every
    // option never set.
    void TearDown() override
    {
        ww_FreePrintParam(&job, &page, &extra);
        resetOptions();
    }
    static void resetOptions()
    {
        // A value of -1 with chosen false is what "never set" means to ww_ConvertPrintParam.
        // Setting an option to a choice it lacks also leaves -1 in value.
        for (ww_ParamDepOrderTable& e : ww_ParamDepOrders) {
            e.value = -1;
            e.chosen = false;
        }
    }
    // The call returns 0 even for an unknown option ("Resolution") or a choice the option lacks
    // ("Purple"). Tests therefore see the effect through value() or through the conversion result.
    void set(const char* option, const char* choice) { ASSERT_EQ(ww_SetOptionChoiceByOrder(option, choice), 0); }
    // Returns -2 when the option has no entry, so a missing option is not mistaken for one that is
    // never set (-1).
    int value(const char* option) const
    {
        for (const auto& e : ww_ParamDepOrders)
            if (e.name != nullptr && std::strcmp(e.name, option) == 0)
                return e.value;
        return -2;
    }
    // lpMediaOpt is untyped in the job record; InitialRecords checks that it holds version 8 of
    // this media-option layout.
    tagMEDIAOPT_8& media() { return *static_cast<tagMEDIAOPT_8*>(job.lpMediaOpt); }

    qrtest::ScopedHeap heap;
    // The records start zeroed, so any field the init call does not write reads as 0.
    QrcgJobRecord job{};
    QrcgPageRecord page{};
    QRCGLIB_EXTRA extra{};
};

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

TEST(OptionTables, CountsOrderAndUniqueness)
{
    // The count of choices of each option, in table order. Entry i must name the same option in
    // ww_KeywordHandlers, ww_ParamDepOrders and ww_ParamHandlers, so the three tables stay
    // parallel.
    const std::vector<std::pair<const char*, int>> expected = {
        {"MediaType", 56}, {"Color", 4},    {"HighSpeed", 2},     {"Mode", 5},
        {"PageSize", 85},  {"AutoCut", 2}, {"BlackDensity", 21}, {"ColorDensity", 21},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ww_KeywordHandlerTable& k = ww_KeywordHandlers[i];
        SCOPED_TRACE(expected[i].first);
        ASSERT_NE(k.keyword, nullptr);
        EXPECT_STREQ(k.keyword, expected[i].first);
        EXPECT_EQ(k.tableSize, expected[i].second);
        EXPECT_STREQ(ww_ParamDepOrders[i].name, expected[i].first);
        EXPECT_STREQ(ww_ParamHandlers[i].param, expected[i].first);
        // Both sets must reach tableSize. A repeated name (ignoring case) or a repeated value
        // shrinks one of them and fails the check.
        std::set<std::string> names;
        std::set<std::uint32_t> values;
        for (int c = 0; c < k.tableSize; ++c) {
            names.insert(lower(k.table[c].name));
            values.insert(k.table[c].value);
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(k.tableSize));
        EXPECT_EQ(values.size(), static_cast<std::size_t>(k.tableSize));
    }
    // Entry 8 of each table is its null terminator, just past the eight options.
    EXPECT_EQ(ww_KeywordHandlers[8].keyword, nullptr);
    EXPECT_EQ(ww_ParamDepOrders[8].name, nullptr);
    EXPECT_EQ(ww_ParamHandlers[8].param, nullptr);

    // The resource table holds 70 distinct ids. This is the same count that ResourceParameterRows
    // finds when it walks its groups.
    std::set<int> ids;
    for (const auto& r : TableResourceParameter)
        ids.insert(r.resource_name);
    EXPECT_EQ(ids.size(), 70u);
    std::set<int> papers;
    // All 43 paper rows carry support type 3.
    for (const auto& r : TablePaperSize) {
        papers.insert(r.id);
        EXPECT_EQ(r.support_type, 3);
    }
    EXPECT_EQ(papers.size(), 43u);
}

TEST(OptionTables, FixedChoices)
{
    // map::at throws on a name it lacks, so any colour choice beyond these four fails the test as
    // well as any wrong value.
    const std::map<std::string, std::uint32_t> color = {{"Color", 1}, {"Black", 2}, {"Black2", 3}, {"YellowBack", 4}};
    for (const auto& c : ww_Color)
        EXPECT_EQ(color.at(c.name), c.value);
    EXPECT_STREQ(ww_HighSpeed[0].name, "Off");
    EXPECT_EQ(ww_HighSpeed[1].value, 2u);
    const std::map<std::string, std::uint32_t> mode = {{"Q-Std", 1}, {"c-BIZ", 2}, {"CAD", 3}, {"GIS", 4}, {"NoCMM", 0}};
    for (const auto& c : ww_Mode)
        EXPECT_EQ(mode.at(c.name), c.value);
    // Densities run 50, 55, ..., 150 (i = 20 gives 50 + 100). Black density values equal their
    // numbers; for colour density, only the names are checked.
    for (int i = 0; i < 21; ++i) {
        const std::string n = std::to_string(50 + 5 * i);
        EXPECT_EQ(ww_BlackDensity[i].name, n);
        EXPECT_EQ(ww_BlackDensity[i].value, static_cast<std::uint32_t>(50 + 5 * i));
        EXPECT_EQ(ww_ColorDensity[i].name, n);
    }
}

// The media table: six quality columns per media, in choice order.
TEST(OptionTables, MediaChoicesByMediaAndQuality)
{
    // Twenty media, each with six quality columns in suffix order; 0 means the media has no choice
    // in that column. The non-zero entries, read row by row, must match ww_MediaType in order; for
    // example, row 0's 12, 13 and 14 are entries 0 to 2 with suffixes _Std_Speed, _Std_Quality and
    // _Std_Max.
    const int media[20][6] = {
        {12, 13, 14, 3321, 3323, 3324},   {3302, 3303, 3304, 3341, 3342, 3344}, {2792, 2793, 2794, 0, 0, 0},
        {0, 3064, 3065, 0, 0, 0},         {0, 2744, 2745, 0, 0, 0},             {0, 3184, 3185, 0, 0, 0},
        {4222, 4223, 4224, 4231, 4232, 4234}, {0, 3634, 3635, 0, 0, 0},         {0, 3644, 3645, 0, 0, 0},
        {0, 2814, 2815, 0, 0, 0},         {0, 2754, 2755, 0, 0, 0},             {0, 2844, 2845, 0, 0, 0},
        {0, 3964, 3965, 0, 0, 0},         {0, 4214, 4215, 0, 0, 0},             {0, 0, 0, 3331, 3332, 3334},
        {0, 0, 0, 3941, 3942, 3944},      {0, 0, 0, 4251, 4252, 4254},          {0, 4284, 4285, 0, 0, 0},
        {0, 4274, 4275, 0, 0, 0},         {0, 2884, 2885, 0, 0, 0},
    };
    const char* const suffix[6] = {"_Std_Speed", "_Std_Quality", "_Std_Max", "_CAD_Speed", "_CAD_Quality", "_CAD_Max"};
    int k = 0;
    std::set<std::string> codes;
    for (const auto& row : media) {
        std::string code;
        for (int q = 0; q < 6; ++q) {
            if (row[q] == 0)
                continue;
            // k counts the choices consumed; more than 56 non-zero entries would index past the
            // media table.
            ASSERT_LT(k, 56);
            const std::string name = ww_MediaType[k].name;
            EXPECT_EQ(ww_MediaType[k].value, static_cast<std::uint32_t>(row[q])) << name;
            const std::string s = suffix[q];
            ASSERT_GT(name.size(), s.size());
            EXPECT_EQ(name.substr(name.size() - s.size()), s);
            // The name minus its quality suffix is the media code. Every choice in a row must
            // share it, and it must contain no underscore, so the suffix split is unambiguous.
            const std::string c = name.substr(0, name.size() - s.size());
            if (code.empty())
                code = c;
            EXPECT_EQ(c, code);
            EXPECT_EQ(c.find('_'), std::string::npos);
            ++k;
        }
        codes.insert(lower(code));
    }
    // All 56 choices are consumed, and the 20 media codes are distinct ignoring case.
    EXPECT_EQ(k, 56);
    EXPECT_EQ(codes.size(), 20u);
}

// Every id of the resource table with its parameters, as grouped.
TEST(OptionTables, ResourceParameterRows)
{
    // Source and printer resolution, weave (mw) type, bits per colour and the composite-black flag
    // shared by the ids of one group.
    struct Group {
        int sx, sy, px, py, mw, bpc, cb;
        std::vector<int> ids;
    };
    const std::vector<Group> groups = {
        {300, 300, 2400, 1200, 5, 1, 1, {2814, 2754, 2844, 3634, 3644, 3964, 4214, 3814}},
        {300, 300, 2400, 1200, 1, 1, 1, {2815, 2755, 2845, 3635, 3645, 3965, 4215, 3815}},
        {300, 300, 1200, 1200, 5, 2, 0, {3064, 2744, 3185, 3304, 2794, 4224, 14, 3914, 3934, 2885, 4285, 4275}},
        {300, 300, 1200, 1200, 7, 2, 0, {3065, 2745}},
        {300, 300, 1200, 600, 5, 2, 0, {3184, 3303, 2793, 2884, 4284, 4274}},
        {300, 300, 600, 1200, 4, 2, 0, {3302, 2792, 4223, 13, 3913, 3933}},
        {600, 600, 600, 600, 4, 2, 0, {3341, 4231, 3321, 3921, 4241, 3331, 3941, 4251}},
        {600, 600, 600, 1200, 4, 2, 0, {3342, 4232, 3323, 3923, 4243, 3332, 3942, 4252}},
        {1200, 1200, 1200, 1200, 5, 2, 0, {3344, 4234, 3324, 3924, 4244, 3334, 4254}},
        {300, 300, 600, 600, 4, 2, 0, {4222, 12, 3912, 3932}},
        {1200, 1200, 1200, 1200, 5, 1, 0, {3944}},
    };
    // The table, its row count and the size of one row: resource_select_from steps through the
    // rows by that size.
    const QueryTableInfo table{TableResourceParameter, 70, sizeof(RecordResourceParameter)};
    int n = 0;
    for (const Group& g : groups) {
        for (int id : g.ids) {
            SCOPED_TRACE(id);
            const auto* r = static_cast<const RecordResourceParameter*>(resource_select_from(&table, id));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->src_resolution_x, g.sx);
            EXPECT_EQ(r->src_resolution_y, g.sy);
            EXPECT_EQ(r->prt_resolution_x, g.px);
            EXPECT_EQ(r->prt_resolution_y, g.py);
            EXPECT_EQ(r->mw_type, g.mw);
            EXPECT_EQ(r->bit_p_color, g.bpc);
            EXPECT_EQ(r->use_composite_black, g.cb);
            ++n;
        }
    }
    // The groups list 70 ids, so every row of the table is checked exactly once. The loop that
    // follows ensures that each media choice has a row.
    EXPECT_EQ(n, 70);
    // Every media choice has its row.
    for (const auto& c : ww_MediaType)
        EXPECT_NE(resource_select_from(&table, static_cast<int>(c.value)), nullptr) << c.name;
}

TEST(OptionTables, PaperChoicesAndSizes)
{
    // The paper table is searched through its 43 rows by id; sizes appear to be at 300 dpi (A4 as
    // 2480 x 3508).
    const QueryTableInfo table{TablePaperSize, 43, sizeof(RecordPaperSize)};
    struct Paper {
        const char* name;
        int id, x, y;
    };
    const Paper papers[] = {{"A4", 9, 2480, 3508},     {"A0Plus", 604, 10795, 15260}, {"Letter", 1, 2550, 3300},
                            {"ARCHE1", 660, 9000, 12600}, {"ISOB4", 42, 2953, 4169},    {"70x100cm", 668, 8268, 11811},
                            {"36x44in", 655, 10800, 13200}};
    for (const Paper& p : papers) {
        const auto* r = static_cast<const RecordPaperSize*>(resource_select_from(&table, p.id));
        ASSERT_NE(r, nullptr) << p.name;
        EXPECT_EQ(r->size_x, p.x);
        EXPECT_EQ(r->size_y, p.y);
    }
    // These ids have rows even though their sizes are not checked; id 7 has none.
    for (int id : {661, 652, 601, 600, 256})
        EXPECT_NE(resource_select_from(&table, id), nullptr) << id;
    EXPECT_EQ(resource_select_from(&table, 7), nullptr);

    // For A4, the page-size value ends in 0 from the roll, 2 from the feeder and 3 from the sheet
    // path. Dividing by ten gives the paper id, for example 90 -> 9 and 6683 -> 668.
    EXPECT_STREQ(ww_PageSize[0].name, "A4_Roll");
    EXPECT_EQ(ww_PageSize[0].value, 90u);
    EXPECT_STREQ(ww_PageSize[1].name, "A4_ASF");
    EXPECT_EQ(ww_PageSize[1].value, 92u);
    EXPECT_STREQ(ww_PageSize[2].name, "A4_Sheet");
    EXPECT_EQ(ww_PageSize[2].value, 93u);
    EXPECT_STREQ(ww_PageSize[84].name, "70x100cm_Sheet");
    EXPECT_EQ(ww_PageSize[84].value, 6683u);
    // Every page-size choice's value divided by ten must find a paper row.
    for (const auto& c : ww_PageSize)
        EXPECT_NE(resource_select_from(&table, static_cast<int>(c.value / 10)), nullptr) << c.name;
}

TEST(ResourceLookup, FirstMatchAndEmptyTables)
{
    // Two rows share key 5, so the lookup must return the first one, whose second field is 1. A
    // key that is absent, a row count of 0 and a null table each give null.
    const std::int32_t rows[][2] = {{5, 1}, {7, 2}, {5, 3}};
    const QueryTableInfo t{rows, 3, sizeof rows[0]};
    const auto* r = static_cast<const std::int32_t*>(resource_select_from(&t, 5));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(resource_select_from(&t, 6), nullptr);
    const QueryTableInfo empty{rows, 0, sizeof rows[0]};
    EXPECT_EQ(resource_select_from(&empty, 5), nullptr);
    EXPECT_EQ(resource_select_from(nullptr, 5), nullptr);
}

// ---------------------------------------------------------------------------
// Option list, choice list, setting
// ---------------------------------------------------------------------------

TEST_F(OptionsTest, OptionAndChoiceLists)
{
    // A null list asks only for the count; with a list, ww_GetOptionList fills in the names; a
    // null count is rejected.
    QRN_INT32 n = 0;
    EXPECT_EQ(ww_GetOptionList(&n, nullptr), 0);
    EXPECT_EQ(n, 8);
    const char* list[8] = {};
    EXPECT_EQ(ww_GetOptionList(&n, list), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(list[i], kOptions[i]);
    EXPECT_EQ(ww_GetOptionList(nullptr, list), QRN_ERR_INV_ARGUMENT);
    // A list of four: four names and not one entry more.
    const char* sentinel = "untouched";
    std::vector<const char*> four(6, sentinel);
    n = 4;
    EXPECT_EQ(ww_GetOptionList(&n, four.data()), 0);
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(four[3], kOptions[3]);
    EXPECT_EQ(four[4], sentinel);
    EXPECT_EQ(four[5], sentinel);

    // The option name matches regardless of case ("mediatype", "MEDIATYPE"); the count query
    // returns all 56 media choices.
    EXPECT_EQ(ww_GetChoiceList("mediatype", &n, nullptr), 0);
    EXPECT_EQ(n, 56);
    std::vector<const char*> choices(n);
    EXPECT_EQ(ww_GetChoiceList("MEDIATYPE", &n, choices.data()), 0);
    EXPECT_STREQ(choices[0], ww_MediaType[0].name);
    EXPECT_STREQ(choices[55], ww_MediaType[55].name);

    // A caller's count smaller than the table: only that many names are
    // written; the entries after them stay as the caller left them.
    std::vector<const char*> few(4, sentinel);
    n = 2;
    EXPECT_EQ(ww_GetChoiceList("MediaType", &n, few.data()), 0);
    EXPECT_STREQ(few[0], ww_MediaType[0].name);
    EXPECT_STREQ(few[1], ww_MediaType[1].name);
    EXPECT_EQ(few[2], sentinel);
    EXPECT_EQ(few[3], sentinel);
    // A count of 0 with a list writes nothing.
    n = 0;
    few.assign(4, sentinel);
    EXPECT_EQ(ww_GetChoiceList("MediaType", &n, few.data()), 0);
    EXPECT_EQ(few[0], sentinel);
    // An unknown option, a null option and a null count are each rejected with an invalid-argument
    // error.
    EXPECT_EQ(ww_GetChoiceList("Resolution", &n, nullptr), QRN_ERR_INV_ARGUMENT);
    EXPECT_EQ(ww_GetChoiceList(nullptr, &n, nullptr), QRN_ERR_INV_ARGUMENT);
    EXPECT_EQ(ww_GetChoiceList("Color", nullptr, nullptr), QRN_ERR_INV_ARGUMENT);
}

TEST_F(OptionsTest, SettingChoices)
{
    set("color", "black2");
    // Both option and choice match regardless of case: black2 is value 3 in the colour table.
    EXPECT_EQ(value("Color"), 3);
    set("Color", "Purple");
    // A choice the option lacks replaces the earlier 3 with -1, so a bad choice never keeps the
    // previous value.
    EXPECT_EQ(value("Color"), -1);
    set("Resolution", "High");  // ignored
    set("PageSize", "a4_sheet");
    // a4_sheet matches A4_Sheet, value 93.
    EXPECT_EQ(value("PageSize"), 93);
    set("BlackDensity", "55");
    EXPECT_EQ(value("BlackDensity"), 55);
    set("BlackDensity", "56");
    // 56 lies between the 5-step densities, so it is no choice and the value falls back to -1.
    EXPECT_EQ(value("BlackDensity"), -1);
}

// ---------------------------------------------------------------------------
// Custom page sizes
// ---------------------------------------------------------------------------

TEST(CustomPageSize, Forms)
{
    struct Case {
        const char* text;
        std::int32_t result, width, height;
    };
    // Sizes convert to 360 dpi. For example, 210 mm is 210 / 25.4 x 360 = 2976.4, which gives
    // 2976; 8.5 in x 360 is 3060; and a bare number counts 1/72 inch, so 612 x 5 is 3060. The
    // prefix must be "custom." in any case. Text that does not parse, a NaN or a value as large as
    // 1e30 returns -1200.
    const Case cases[] = {
        {"custom.210x297mm", 0, 2976, 4209}, {"custom.21x29.7cm", 0, 2976, 4209}, {"Custom.8.5x11in", 0, 3060, 3960},
        {"CUSTOM.8.5X11IN", 0, 3060, 3960},  {"custom.612x792", 0, 3060, 3960},   {"custom.1x1in", 0, 360, 360},
        {"custom.abc", -1200, 0, 0},         {"A4.210x297mm", -1200, 0, 0},       {"custom.nanxnanin", -1200, 0, 0},
        {"custom.1e30x1e30", -1200, 0, 0},
        // Rounding half up, in each unit: 252.5 x 5 = 1262.5 -> 1263, 360.5 x 5
        // = 1802.5 -> 1803; 9 cm = 1275.59 -> 1276, 12.7 cm = 1799.996 -> 1800;
        // 127 mm likewise 1800; 1.0014 in = 360.504 -> 361.
        {"custom.252.5x360.5", 0, 1263, 1803}, {"custom.9x12.7cm", 0, 1276, 1800},
        {"custom.100x127mm", 0, 1417, 1800},   {"custom.1.0014x1in", 0, 361, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t w = 0, h = 0;
        EXPECT_EQ(convert_custom_pagesize_to_360dpi(c.text, &w, &h), c.result);
        if (c.result == 0) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    // A 300-digit width is rejected with -1200 rather than converted.
    std::string longText = "custom." + std::string(300, '1') + "x100";
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(convert_custom_pagesize_to_360dpi(longText.c_str(), &w, &h), -1200);
}

TEST(CustomPageSize, ChoiceValueAndBounds)
{
    // A custom size that parses and fits yields value 256 and stores its 360-dpi width and height
    // in the globals.
    EXPECT_EQ(ww_get_value_PageSize("custom.210x297mm"), 256);
    EXPECT_EQ(ww_CustomPageSizeWidth, 2976);
    EXPECT_EQ(ww_CustomPageSizeHeight, 4209);
    // The size is stored even when it is rejected. A width of 360 is below the minimum, so the
    // value is -1 while the width global still reads 360.
    EXPECT_EQ(ww_get_value_PageSize("custom.1x1in"), -1);  // stored, but too small
    EXPECT_EQ(ww_CustomPageSizeWidth, 360);
    // The minimum width is 1261: 3.5 in gives 1260 and fails, 3.51 in gives 1263.6 and passes, and
    // 252.1 / 72 in gives 1260.5, which rounds up to 1261 and passes.
    EXPECT_EQ(ww_get_value_PageSize("custom.3.5x5in"), -1);  // 3.5 x 360 = 1260: just below 1261
    EXPECT_EQ(ww_CustomPageSizeWidth, 1260);
    EXPECT_EQ(ww_get_value_PageSize("custom.3.51x5in"), 256);
    EXPECT_EQ(ww_get_value_PageSize("custom.252.1x360"), 256);  // 1260.5 rounds up to 1261
    EXPECT_EQ(ww_CustomPageSizeWidth, 1261);
    // The maximum width is 36 in (12960); 36.01 in fails. A named page returns its table value,
    // and an unknown name returns -1.
    EXPECT_EQ(ww_get_value_PageSize("custom.36x5in"), 256);
    EXPECT_EQ(ww_get_value_PageSize("custom.36.01x5in"), -1);
    EXPECT_EQ(ww_get_value_PageSize("A4_Roll"), 90);
    EXPECT_EQ(ww_get_value_PageSize("A5_Roll"), -1);
}

// ---------------------------------------------------------------------------
// The records the handlers produce
// ---------------------------------------------------------------------------

TEST_F(OptionsTest, InitialRecords)
{
    // The records as ww_InitPrintParam leaves them: an RGB source, print and LUT format 101, no
    // head id, no weave type and no extra options. Every media duty starts at 1024.
    EXPECT_EQ(job.version, 9);
    EXPECT_EQ(job.src_format, 1);
    EXPECT_EQ(job.prt_format, 101);
    EXPECT_EQ(job.lut_format, 101);
    EXPECT_EQ(job.head_ID, -1);
    EXPECT_EQ(job.mw_type, 0u);
    EXPECT_EQ(job.ex_option, 0u);
    EXPECT_EQ(page.version, 3);
    EXPECT_EQ(page.gamma, 220);
    EXPECT_EQ(media().version, 8);
    EXPECT_EQ(media().field, 0x100000u);
    for (int d : media().multi_duty)
        EXPECT_EQ(d, 1024);
}

// One option set and the records it must produce. duty is the first four multi_duty entries; the
// other twelve must stay at 1024.
struct RecordCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    // job
    int media_type, src_res, prt_x, prt_y, bit_p_color;
    unsigned mw_type, ex_option;
    int src_format, prt_format;
    // page
    int color_correction;
    // media duties 0..3
    int duty[4];
    // paper
    int bin_ID, paper_ID;
    int paper_x, paper_y, area_x, area_y, margin_x, margin_y;
};

// The ex_option bits: every case sets DM and BS, CB appears with the composite-black media, and AC
// appears with AutoCut On.
constexpr unsigned DM = 1u << 31, BS = 1u << 9, CB = 1u << 18, AC = 1u << 5;

class OptionRecords : public OptionsTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(OptionRecords, JobPageMediaAndExtra)
{
    const RecordCase& c = GetParam();
    // Options are set in the listed order before a single conversion; the fixture has already
    // cleared every earlier choice.
    for (const auto& [o, v] : c.options)
        set(o, v);
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.media_type, c.media_type);
    EXPECT_EQ(job.src_resolution.x, c.src_res);
    EXPECT_EQ(job.src_resolution.y, c.src_res);
    EXPECT_EQ(job.prt_resolution.x, c.prt_x);
    EXPECT_EQ(job.prt_resolution.y, c.prt_y);
    EXPECT_EQ(job.bit_p_color, c.bit_p_color);
    EXPECT_EQ(job.mw_type, c.mw_type);
    EXPECT_EQ(job.ex_option, c.ex_option);
    EXPECT_EQ(job.src_format, c.src_format);
    EXPECT_EQ(job.prt_format, c.prt_format);
    // The LUT format always follows the print format.
    EXPECT_EQ(job.lut_format, c.prt_format);
    EXPECT_EQ(page.halftone_type, 16);
    EXPECT_EQ(page.color_correction, c.color_correction);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(media().multi_duty[i], c.duty[i]) << "duty " << i;
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(media().multi_duty[i], 1024);
    EXPECT_EQ(job.bin_ID, c.bin_ID);
    EXPECT_EQ(job.paper_ID, c.paper_ID);
    EXPECT_EQ(job.src_paper_size.x, c.paper_x);
    EXPECT_EQ(job.src_paper_size.y, c.paper_y);
    // The print area is the paper less the margin on both sides, for example 2480 - 2 x 35 = 2410.
    // The extended area and both imageable-area copies in the extra record must equal it.
    EXPECT_EQ(job.src_print_area.x, c.area_x);
    EXPECT_EQ(job.src_print_area.y, c.area_y);
    EXPECT_EQ(job.src_print_area_ex.x, c.area_x);
    EXPECT_EQ(job.src_print_area_ex.y, c.area_y);
    EXPECT_EQ(job.src_margin.x, c.margin_x);
    EXPECT_EQ(job.src_margin.y, c.margin_y);
    EXPECT_EQ(extra.share.imageable_area_x, c.area_x);
    EXPECT_EQ(extra.share.imageable_area_y, c.area_y);
    EXPECT_EQ(extra.share.dummy_imageable_area_x, c.area_x);
    EXPECT_EQ(extra.share.dummy_imageable_area_y, c.area_y);
    // The custom flag is set exactly when the paper id is the custom value 256.
    EXPECT_EQ(extra.custom_pagesize, c.paper_ID == 256 ? 1 : 0);
}

// In every case, media_type is the chosen row's id divided by ten, for example 2814 -> 281 and
// 3323 -> 332. Bin 256 goes with the sheet, 7 with the feeder and 530 with the roll or a custom
// page. With HighSpeed On, mw_type is the row's value (13 -> 4, 2814 -> 5).
INSTANTIATE_TEST_SUITE_P(
    Settings, OptionRecords,
    ::testing::Values(
        // Black2 moves the plain media's Std modes to CAD: 13 -> 3323 (600 dpi).
        RecordCase{"Black2Remap",
                   {{"MediaType", "Plain_Std_Quality"}, {"Color", "Black2"}, {"PageSize", "A4_Sheet"},
                    {"Mode", "Q-Std"}, {"BlackDensity", "100"}, {"ColorDensity", "100"}},
                   332, 600, 600, 1200, 2, 0u, DM | BS, 0, 0, 13, {1024, 1024, 1024, 1024},
                   256, 9, 4960, 7016, 4820, 6876, 70, 70},
        // The same media with Color keeps its Std mode (13: 300 dpi), high speed kept.
        RecordCase{"ColorHighSpeed",
                   {{"MediaType", "Plain_Std_Quality"}, {"Color", "Color"}, {"HighSpeed", "On"}, {"Mode", "c-BIZ"},
                    {"PageSize", "A4_ASF"}, {"BlackDensity", "150"}, {"ColorDensity", "50"}},
                   1, 300, 600, 1200, 2, 4u, DM | BS, 1, 101, 12, {512, 512, 512, 1536},
                   7, 9, 2480, 3508, 2410, 3438, 35, 35},
        // Composite black media: Black keeps the colour ink set.
        RecordCase{"BlackComposite",
                   {{"MediaType", "FineArt_Std_Quality"}, {"Color", "Black"}, {"HighSpeed", "On"},
                    {"PageSize", "A4_Roll"}, {"BlackDensity", "50"}, {"ColorDensity", "150"}, {"AutoCut", "On"}},
                   281, 300, 2400, 1200, 1, 5u, DM | BS | CB | AC, 0, 101, 13, {1536, 1536, 1536, 512},
                   530, 9, 2480, 3508, 2410, 3438, 35, 35},
        // Without composite black, Black prints with black ink alone.
        RecordCase{"BlackMono",
                   {{"MediaType", "PhotoGloss_Std_Quality"}, {"Color", "Black"}, {"PageSize", "Letter_Sheet"},
                    {"BlackDensity", "55"}, {"ColorDensity", "55"}, {"AutoCut", "Off"}},
                   306, 300, 1200, 1200, 2, 1u, DM | BS, 0, 0, 13, {563, 1024, 1024, 1024},
                   256, 1, 2550, 3300, 2480, 3230, 35, 35},
        // YellowBack: no duty for the third plane; GIS mode.
        RecordCase{"YellowBack",
                   {{"MediaType", "Tracing_CAD_Max"}, {"Color", "YellowBack"}, {"Mode", "GIS"},
                    {"PageSize", "A3_Roll"}, {"ColorDensity", "55"}},
                   333, 1200, 1200, 1200, 2, 1u, DM | BS, 1, 101, 90, {563, 563, 0, 1024},
                   530, 8, 14032, 19844, 13752, 19564, 140, 140},
        // No colour management; unset densities stay at 100 %.
        RecordCase{"NoCmmDefaults",
                   {{"MediaType", "Coated_Std_Speed"}, {"Color", "Color"}, {"Mode", "NoCMM"},
                    {"PageSize", "custom.210x297mm"}},
                   279, 300, 600, 1200, 2, 0u, DM | BS, 1, 101, 4, {1024, 1024, 1024, 1024},
                   530, 256, 2480, 3508, 2410, 3438, 35, 35}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// With no media set, or with the page size set to nothing, the conversion fails; once both are
// chosen it succeeds.
TEST_F(OptionsTest, MissingMediaOrPageFails)
{
    set("Color", "Black");
    set("PageSize", "A4_Roll");
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);
    set("MediaType", "Plain_Std_Speed");
    set("PageSize", nullptr);
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);
    set("PageSize", "A4_Roll");
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
}

// Colour and mode never set print as the records stand after initialisation:
// an RGB job with the photo correction. Set to a choice they do not hold (or
// to none), they fail the conversion instead of leaving the previous job's
// records in place.
TEST_F(OptionsTest, ColourAndModeNeverSetTakeTheInitialRecords)
{
    set("MediaType", "Plain_Std_Speed");
    set("PageSize", "A4_Roll");
    // A value left in the page record must not survive: with Colour and Mode never set, the
    // conversion writes the photo correction 0 over it.
    page.color_correction = 77;  // whatever an earlier job left
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.src_format, 1);
    EXPECT_EQ(job.prt_format, 101);
    EXPECT_EQ(job.lut_format, 101);
    EXPECT_EQ(page.color_correction, 0);
    EXPECT_EQ(media().multi_duty[2], 1024);  // not YellowBack
    // Never set is not the same as set to nothing.
    EXPECT_EQ(value("Color"), -1);
    EXPECT_EQ(value("Mode"), -1);

    // A gray job with the mode never set takes the gray correction; the
    // colour job after it, with the mode still never set, the photo one.
    set("Color", "Black");
    // Gray jobs take a source format of 0 and correction 13. Switching back to Colour restores
    // format 1 and correction 0, so the conversion decides each record from the current choices
    // alone.
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.src_format, 0);
    EXPECT_EQ(page.color_correction, 13);
    set("Color", "Color");
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.src_format, 1);
    EXPECT_EQ(page.color_correction, 0);
}

// After a successful gray job, a colour choice that is invalid or null makes the conversion fail
// instead of reusing the gray records; the same holds for Mode.
TEST_F(OptionsTest, ColourOrModeSetToNoChoiceFailsInsteadOfKeepingThePreviousJobs)
{
    set("MediaType", "Plain_Std_Speed");
    set("PageSize", "A4_Roll");
    set("Color", "Black");
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.src_format, 0);
    set("Color", "Purple");
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);
    set("Color", nullptr);
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);

    set("Color", "Color");
    set("Mode", "CAD");
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    // CAD mode on a colour job selects correction 14.
    EXPECT_EQ(page.color_correction, 14);
    set("Mode", "Vivid");
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);
    set("Mode", nullptr);
    EXPECT_EQ(ww_ConvertPrintParam(&job, &page, &extra), QRN_ERR_OPR_FAIL);
    // Gray jobs take one correction whatever the mode.
    set("Color", "Black");
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    // With Color set to Black, the correction is 13 even while Mode is CAD.
    EXPECT_EQ(page.color_correction, 13);
}

// Each conversion copies mw_type from the current media's row: 7 for 3065 with high speed, then 4
// for 3302. No part of the previous job's value is kept.
TEST_F(OptionsTest, MediaRowReplacesThePreviousJobsMwType)
{
    set("MediaType", "PhotoGloss_Std_Max");  // 3065: mw_type 7
    set("Color", "Black");
    set("PageSize", "A4_Roll");
    set("HighSpeed", "On");
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.mw_type, 7u);
    set("MediaType", "Bond_Std_Speed");  // 3302: mw_type 4
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    EXPECT_EQ(job.mw_type, 4u);
}

TEST_F(OptionsTest, RasterInfoAndPageAttributes)
{
    set("MediaType", "Plain_Std_Speed");
    set("Color", "Color");
    set("Mode", "Q-Std");
    set("PageSize", "A4_Roll");
    // Plain_Std_Speed from the A4 roll: the raster info sees 3 bytes per pixel for colour and the
    // 2410 x 3438 print area at 300 dpi, with neither fit-to-page offset nor disc printing.
    ASSERT_EQ(ww_ConvertPrintParam(&job, &page, &extra), 0);
    QrcgPageInfo info{};
    info.size = 56;
    ASSERT_EQ(converter_set_rasterinfo_from_parameter(&info, &job, &page, &extra), 0);
    EXPECT_EQ(info.bytes_per_pixel, 3);
    EXPECT_EQ(info.print_area_x, 2410);
    EXPECT_EQ(info.print_area_y, 3438);
    EXPECT_EQ(info.input_resolution_x, 300);
    EXPECT_EQ(info.offset.use, 0);
    EXPECT_EQ(info.cddvd.use, 0);

    QRN_INT32 v = -1;
    // Attributes 0 and 1 are the imageable width and height, 2 the reverse-insert flag, 3 the
    // iron-print flag; any other index returns -1.
    EXPECT_EQ(converter_get_page_attribute(0, &v, &extra), 0);
    EXPECT_EQ(v, 2410);
    EXPECT_EQ(converter_get_page_attribute(1, &v, &extra), 0);
    EXPECT_EQ(v, 3438);
    EXPECT_EQ(converter_get_page_attribute(2, &v, &extra), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(converter_get_page_attribute(3, &v, &extra), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(converter_get_page_attribute(4, &v, &extra), -1);

    // The bigger print area of the table-top source, and the flips.
    job.ex_option |= 1u << 10;
    job.bin_ID = 264;
    ASSERT_EQ(converter_set_rasterinfo_from_parameter(&info, &job, &page, &extra), 0);
    EXPECT_EQ(info.print_area_x, 2438);
    EXPECT_EQ(info.print_area_y, 3498);
    // Each flag answers only its own attribute: iron print sets attribute 3 and leaves attribute 2
    // at 0.
    extra.reverse_insert_paper = 1;
    EXPECT_EQ(converter_get_page_attribute(2, &v, &extra), 0);
    EXPECT_EQ(v, 1);
    extra.reverse_insert_paper = 0;
    extra.iron_print_paper = 1;
    EXPECT_EQ(converter_get_page_attribute(2, &v, &extra), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(converter_get_page_attribute(3, &v, &extra), 0);
    EXPECT_EQ(v, 1);
}

TEST_F(OptionsTest, GrayPageAndDiscAndFitToPage)
{
    // Records filled by hand without a conversion: a gray source at 720 dpi whose 1000 x 2000 area
    // is fitted onto a 500 x 500 imageable area, and disc-label printing switched on.
    job.src_format = 0;
    job.src_print_area_ex = {1000, 2000};
    job.src_resolution = {720, 720};
    extra.share.imageable_area_x = 500;
    extra.share.imageable_area_y = 500;
    extra.reduce_enlarge = 1;
    extra.disc_label_printing = 1;
    extra.disc_inner_hub = 18;
    extra.cddvd_offset_top = 36;
    extra.cddvd_preview = 1;
    QrcgPageInfo info{};
    ASSERT_EQ(converter_set_rasterinfo_from_parameter(&info, &job, &page, &extra), 0);
    // A gray source gives 1 byte per pixel.
    EXPECT_EQ(info.bytes_per_pixel, 1);
    // s = min(1000/500, 2000/500) = 2: left 0, top (2000 - 1000) / 2.
    EXPECT_EQ(info.offset.use, 1);
    EXPECT_EQ(info.offset.left, 0);
    EXPECT_EQ(info.offset.top, 500);
    EXPECT_EQ(info.cddvd.use, 1);
    EXPECT_EQ(info.cddvd.inner_hub_diameter, 18);
    // The disc top offset of 36 comes back as 72 with the source at 720 dpi, while the hub
    // diameter and preview flag pass through unchanged.
    EXPECT_EQ(info.cddvd.offset_top, 72);
    EXPECT_EQ(info.cddvd.preview, 1);
}

}  // namespace
