/*
 * Holds the option handler: named choice tables, media and paper tables, and the functions the
 * driver calls through OptionHandlerInterface. The host lists options and choices, then sets
 * choices by name; ww_SetOptionChoiceByOrder stores each resolved value in ww_ParamDepOrders.
 * ww_InitPrintParam sets default records and allocates the media record, and ww_FreePrintParam
 * releases it. ww_ConvertPrintParam walks ww_ParamDepOrders in its fixed order and calls each
 * option's check-and-set handler, which writes the job, page and extra records. That order
 * matters: Color reads the composite-black flag MediaType sets, PageSize scales by the resolution
 * MediaType sets, and the densities depend on the format Color sets.
 */
#include "src/parameter/ww_converter.h"

#include "src/parameter/custompage.h"
#include "src/qrcgheap.h"
#include "src/resource/resource.h"

#include <strings.h>

#include <cmath>
#include <iterator>

// ---------------------------------------------------------------------------
// Choices
// ---------------------------------------------------------------------------

// Media choices: media code, print-mode family and quality. The value is the
// resource id of the print mode; the media type is that id / 10.
const ww_SymbolTable ww_MediaType[56] = {
    {"Plain_Std_Speed", 12},
    {"Plain_Std_Quality", 13},
    {"Plain_Std_Max", 14},
    {"Plain_CAD_Speed", 3321},
    {"Plain_CAD_Quality", 3323},
    {"Plain_CAD_Max", 3324},
    {"Bond_Std_Speed", 3302},
    {"Bond_Std_Quality", 3303},
    {"Bond_Std_Max", 3304},
    {"Bond_CAD_Speed", 3341},
    {"Bond_CAD_Quality", 3342},
    {"Bond_CAD_Max", 3344},
    {"Coated_Std_Speed", 2792},
    {"Coated_Std_Quality", 2793},
    {"Coated_Std_Max", 2794},
    {"PhotoGloss_Std_Quality", 3064},
    {"PhotoGloss_Std_Max", 3065},
    {"PhotoSemi_Std_Quality", 2744},
    {"PhotoSemi_Std_Max", 2745},
    {"PhotoLuster_Std_Quality", 3184},
    {"PhotoLuster_Std_Max", 3185},
    {"HeavyCoated_Std_Speed", 4222},
    {"HeavyCoated_Std_Quality", 4223},
    {"HeavyCoated_Std_Max", 4224},
    {"HeavyCoated_CAD_Speed", 4231},
    {"HeavyCoated_CAD_Quality", 4232},
    {"HeavyCoated_CAD_Max", 4234},
    {"Matte_Std_Quality", 3634},
    {"Matte_Std_Max", 3635},
    {"MatteHW_Std_Quality", 3644},
    {"MatteHW_Std_Max", 3645},
    {"FineArt_Std_Quality", 2814},
    {"FineArt_Std_Max", 2815},
    {"Canvas_Std_Quality", 2754},
    {"Canvas_Std_Max", 2755},
    {"Film_Std_Quality", 2844},
    {"Film_Std_Max", 2845},
    {"Backlit_Std_Quality", 3964},
    {"Backlit_Std_Max", 3965},
    {"Synthetic_Std_Quality", 4214},
    {"Synthetic_Std_Max", 4215},
    {"Tracing_CAD_Speed", 3331},
    {"Tracing_CAD_Quality", 3332},
    {"Tracing_CAD_Max", 3334},
    {"Vellum_CAD_Speed", 3941},
    {"Vellum_CAD_Quality", 3942},
    {"Vellum_CAD_Max", 3944},
    {"Recycled_CAD_Speed", 4251},
    {"Recycled_CAD_Quality", 4252},
    {"Recycled_CAD_Max", 4254},
    {"Banner_Std_Quality", 4284},
    {"Banner_Std_Max", 4285},
    {"Adhesive_Std_Quality", 4274},
    {"Adhesive_Std_Max", 4275},
    {"Proof_Std_Quality", 2884},
    {"Proof_Std_Max", 2885},
};

// Values 1 and 4 keep an RGB source; 2 and 3 switch to the black path in ww_check_and_set_Color. 3
// also remaps plain media to CAD modes, and 4 zeroes multi_duty[2] in the colour-density handler.
const ww_SymbolTable ww_Color[4] = {
    {"Color", 1},
    {"Black", 2},
    {"Black2", 3},
    {"YellowBack", 4},
};

// Only 2 keeps the high-speed bit that the media row may carry; every other value, -1 included,
// clears it.
const ww_SymbolTable ww_HighSpeed[2] = {
    {"Off", 1},
    {"On", 2},
};

// ww_check_and_set_Mode maps each value to a colour correction, and only while Color is 1 or 4.
const ww_SymbolTable ww_Mode[5] = {
    {"Q-Std", 1},
    {"c-BIZ", 2},
    {"CAD", 3},
    {"GIS", 4},
    {"NoCMM", 0},
};

// Paper choices: the value is the paper id x 10 plus the paper source
// (0 roll, 2 ASF, 3 sheet).
const ww_SymbolTable ww_PageSize[85] = {
    {"A4_Roll", 90},
    {"A4_ASF", 92},
    {"A4_Sheet", 93},
    {"A3_Roll", 80},
    {"A3_ASF", 82},
    {"A3_Sheet", 83},
    {"A3Plus_Roll", 2580},
    {"A3Plus_Sheet", 2583},
    {"A2_Roll", 2570},
    {"A2_Sheet", 2573},
    {"A2Plus_Roll", 6660},
    {"A2Plus_Sheet", 6663},
    {"A1_Roll", 6060},
    {"A1_Sheet", 6063},
    {"A1Plus_Roll", 6120},
    {"A1Plus_Sheet", 6123},
    {"A0_Roll", 6050},
    {"A0_Sheet", 6053},
    {"A0Plus_Roll", 6040},
    {"A0Plus_Sheet", 6043},
    {"Letter_Roll", 10},
    {"Letter_ASF", 12},
    {"Letter_Sheet", 13},
    {"Legal_Roll", 50},
    {"Legal_ASF", 52},
    {"Legal_Sheet", 53},
    {"USB_Roll", 2620},
    {"USB_ASF", 2622},
    {"USB_Sheet", 2623},
    {"USC_Roll", 2610},
    {"USC_Sheet", 2613},
    {"USD_Roll", 6110},
    {"USD_Sheet", 6113},
    {"USE_Roll", 6100},
    {"USE_Sheet", 6103},
    {"ARCHA_Roll", 6240},
    {"ARCHA_ASF", 6242},
    {"ARCHA_Sheet", 6243},
    {"ARCHB_Roll", 6250},
    {"ARCHB_Sheet", 6253},
    {"ARCHC_Roll", 6260},
    {"ARCHC_Sheet", 6263},
    {"ARCHD_Roll", 6270},
    {"ARCHD_Sheet", 6273},
    {"ARCHE1_Roll", 6600},
    {"ARCHE1_Sheet", 6603},
    {"ARCHE_Roll", 6280},
    {"ARCHE_Sheet", 6283},
    {"ISOB4_Roll", 420},
    {"ISOB4_ASF", 422},
    {"ISOB4_Sheet", 423},
    {"ISOB3_Roll", 6690},
    {"ISOB3_Sheet", 6693},
    {"ISOB2_Roll", 6630},
    {"ISOB2_Sheet", 6633},
    {"ISOB1_Roll", 6620},
    {"ISOB1_Sheet", 6623},
    {"B5_Roll", 130},
    {"B5_ASF", 132},
    {"B5_Sheet", 133},
    {"B4_Roll", 120},
    {"B4_ASF", 122},
    {"B4_Sheet", 123},
    {"B3_Roll", 2590},
    {"B3_Sheet", 2593},
    {"B2_Roll", 6030},
    {"B2_Sheet", 6033},
    {"B1_Roll", 6020},
    {"B1_Sheet", 6023},
    {"24x30in_Roll", 6530},
    {"24x30in_Sheet", 6533},
    {"30x40in_Roll", 6540},
    {"30x40in_Sheet", 6543},
    {"36x44in_Roll", 6550},
    {"36x44in_Sheet", 6553},
    {"30x40cm_Roll", 6200},
    {"30x40cm_Sheet", 6203},
    {"40x60cm_Roll", 6170},
    {"40x60cm_Sheet", 6173},
    {"50x70cm_Roll", 6670},
    {"50x70cm_Sheet", 6673},
    {"60x90cm_Roll", 6160},
    {"60x90cm_Sheet", 6163},
    {"70x100cm_Roll", 6680},
    {"70x100cm_Sheet", 6683},
};

// 2 sets EXOPT_AC; anything else, including -1 when unset, clears it.
const ww_SymbolTable ww_AutoCut[2] = {
    {"Off", 1},
    {"On", 2},
};

// Each value equals its percentage, 50 to 150 in steps of 5; duty() turns it into the 1024-based
// scale.
#define WW_DENSITY_CHOICES                                                                               \
    {"50", 50}, {"55", 55}, {"60", 60}, {"65", 65}, {"70", 70}, {"75", 75}, {"80", 80}, {"85", 85},       \
        {"90", 90}, {"95", 95}, {"100", 100}, {"105", 105}, {"110", 110}, {"115", 115}, {"120", 120},     \
        {"125", 125}, {"130", 130}, {"135", 135}, {"140", 140}, {"145", 145}, {"150", 150}

// Both density tables share the same 21 choices.
const ww_SymbolTable ww_BlackDensity[21] = {WW_DENSITY_CHOICES};
const ww_SymbolTable ww_ColorDensity[21] = {WW_DENSITY_CHOICES};

#undef WW_DENSITY_CHOICES

// ---------------------------------------------------------------------------
// Media and paper tables
// ---------------------------------------------------------------------------

// resource id, input resolution, print resolution, mw_type bits, bits per
// color, composite black.
const RecordResourceParameter TableResourceParameter[70] = {
    {2814, 300, 300, 2400, 1200, 5, 1, 1},
    {2815, 300, 300, 2400, 1200, 1, 1, 1},
    {2754, 300, 300, 2400, 1200, 5, 1, 1},
    {2755, 300, 300, 2400, 1200, 1, 1, 1},
    {2844, 300, 300, 2400, 1200, 5, 1, 1},
    {2845, 300, 300, 2400, 1200, 1, 1, 1},
    {3634, 300, 300, 2400, 1200, 5, 1, 1},
    {3635, 300, 300, 2400, 1200, 1, 1, 1},
    {3644, 300, 300, 2400, 1200, 5, 1, 1},
    {3645, 300, 300, 2400, 1200, 1, 1, 1},
    {3964, 300, 300, 2400, 1200, 5, 1, 1},
    {3965, 300, 300, 2400, 1200, 1, 1, 1},
    {4214, 300, 300, 2400, 1200, 5, 1, 1},
    {4215, 300, 300, 2400, 1200, 1, 1, 1},
    {3064, 300, 300, 1200, 1200, 5, 2, 0},
    {3065, 300, 300, 1200, 1200, 7, 2, 0},
    {2744, 300, 300, 1200, 1200, 5, 2, 0},
    {2745, 300, 300, 1200, 1200, 7, 2, 0},
    {3184, 300, 300, 1200, 600, 5, 2, 0},
    {3185, 300, 300, 1200, 1200, 5, 2, 0},
    {3302, 300, 300, 600, 1200, 4, 2, 0},
    {3303, 300, 300, 1200, 600, 5, 2, 0},
    {3304, 300, 300, 1200, 1200, 5, 2, 0},
    {3341, 600, 600, 600, 600, 4, 2, 0},
    {3342, 600, 600, 600, 1200, 4, 2, 0},
    {3344, 1200, 1200, 1200, 1200, 5, 2, 0},
    {2792, 300, 300, 600, 1200, 4, 2, 0},
    {2793, 300, 300, 1200, 600, 5, 2, 0},
    {2794, 300, 300, 1200, 1200, 5, 2, 0},
    {4222, 300, 300, 600, 600, 4, 2, 0},
    {4223, 300, 300, 600, 1200, 4, 2, 0},
    {4224, 300, 300, 1200, 1200, 5, 2, 0},
    {4231, 600, 600, 600, 600, 4, 2, 0},
    {4232, 600, 600, 600, 1200, 4, 2, 0},
    {4234, 1200, 1200, 1200, 1200, 5, 2, 0},
    {12, 300, 300, 600, 600, 4, 2, 0},
    {13, 300, 300, 600, 1200, 4, 2, 0},
    {14, 300, 300, 1200, 1200, 5, 2, 0},
    {3321, 600, 600, 600, 600, 4, 2, 0},
    {3323, 600, 600, 600, 1200, 4, 2, 0},
    {3324, 1200, 1200, 1200, 1200, 5, 2, 0},
    {3912, 300, 300, 600, 600, 4, 2, 0},
    {3913, 300, 300, 600, 1200, 4, 2, 0},
    {3914, 300, 300, 1200, 1200, 5, 2, 0},
    {3921, 600, 600, 600, 600, 4, 2, 0},
    {3923, 600, 600, 600, 1200, 4, 2, 0},
    {3924, 1200, 1200, 1200, 1200, 5, 2, 0},
    {3932, 300, 300, 600, 600, 4, 2, 0},
    {3933, 300, 300, 600, 1200, 4, 2, 0},
    {3934, 300, 300, 1200, 1200, 5, 2, 0},
    {4241, 600, 600, 600, 600, 4, 2, 0},
    {4243, 600, 600, 600, 1200, 4, 2, 0},
    {4244, 1200, 1200, 1200, 1200, 5, 2, 0},
    {2884, 300, 300, 1200, 600, 5, 2, 0},
    {2885, 300, 300, 1200, 1200, 5, 2, 0},
    {4284, 300, 300, 1200, 600, 5, 2, 0},
    {4285, 300, 300, 1200, 1200, 5, 2, 0},
    {4274, 300, 300, 1200, 600, 5, 2, 0},
    {4275, 300, 300, 1200, 1200, 5, 2, 0},
    {3814, 300, 300, 2400, 1200, 5, 1, 1},
    {3815, 300, 300, 2400, 1200, 1, 1, 1},
    {3331, 600, 600, 600, 600, 4, 2, 0},
    {3332, 600, 600, 600, 1200, 4, 2, 0},
    {3334, 1200, 1200, 1200, 1200, 5, 2, 0},
    {3941, 600, 600, 600, 600, 4, 2, 0},
    {3942, 600, 600, 600, 1200, 4, 2, 0},
    {3944, 1200, 1200, 1200, 1200, 5, 1, 0},
    {4251, 600, 600, 600, 600, 4, 2, 0},
    {4252, 600, 600, 600, 1200, 4, 2, 0},
    {4254, 1200, 1200, 1200, 1200, 5, 2, 0},
};

// paper id, support type, size at 300 dpi (256: the custom size).
const RecordPaperSize TablePaperSize[43] = {
    {9, 3, 2480, 3508},
    {8, 3, 3508, 4961},
    {258, 3, 3886, 5705},
    {257, 3, 4961, 7016},
    {666, 3, 5103, 7205},
    {606, 3, 7016, 9933},
    {612, 3, 7200, 10800},
    {605, 3, 9933, 14043},
    {604, 3, 10795, 15260},
    {1, 3, 2550, 3300},
    {5, 3, 2550, 4200},
    {262, 3, 3300, 5100},
    {261, 3, 5100, 6600},
    {611, 3, 6600, 10200},
    {610, 3, 10200, 13200},
    {624, 3, 2700, 3600},
    {625, 3, 3600, 5400},
    {626, 3, 5400, 7200},
    {627, 3, 7200, 10800},
    {660, 3, 9000, 12600},
    {628, 3, 10800, 14400},
    {42, 3, 2953, 4169},
    {669, 3, 4169, 5906},
    {663, 3, 5906, 8350},
    {662, 3, 8350, 11811},
    {661, 3, 11811, 17197},
    {13, 3, 2150, 3035},
    {12, 3, 3035, 4299},
    {259, 3, 4299, 6083},
    {603, 3, 6083, 8598},
    {602, 3, 8598, 12165},
    {652, 3, 12165, 8598},
    {601, 3, 12165, 17197},
    {600, 3, 13205, 18661},
    {653, 3, 7200, 9000},
    {654, 3, 9000, 12000},
    {655, 3, 10800, 13200},
    {620, 3, 3543, 4724},
    {617, 3, 4724, 7087},
    {667, 3, 5906, 8268},
    {616, 3, 7087, 10630},
    {668, 3, 8268, 11811},
    {256, 3, -1, -1},
};

// ---------------------------------------------------------------------------
// Option tables
// ---------------------------------------------------------------------------

std::int32_t ww_find_symbol_value(const ww_SymbolTable* table, int count, const char* name)
{
    // -1 serves both for null input and for no match, so callers cannot tell the two apart. count
    // must not exceed the table's length.
    if (table == nullptr || name == nullptr)
        return -1;
    for (int i = 0; i < count; ++i) {
        // Case-insensitive; the first matching row wins.
        if (strcasecmp(table[i].name, name) == 0)
            return static_cast<std::int32_t>(table[i].value);
    }
    return -1;
}

// Generates ww_get_value_<option>, taking the count from the array itself so the lookup follows
// the table's length.
#define WW_VALUE_LOOKUP(option)                                                 \
    std::int32_t ww_get_value_##option(const char* name)                        \
    {                                                                           \
        return ww_find_symbol_value(ww_##option, static_cast<int>(std::size(ww_##option)), name); \
    }

WW_VALUE_LOOKUP(MediaType)
WW_VALUE_LOOKUP(Color)
WW_VALUE_LOOKUP(HighSpeed)
WW_VALUE_LOOKUP(Mode)
WW_VALUE_LOOKUP(AutoCut)
WW_VALUE_LOOKUP(BlackDensity)
WW_VALUE_LOOKUP(ColorDensity)

#undef WW_VALUE_LOOKUP

std::int32_t ww_get_value_PageSize(const char* name)
{
    // Listed sizes are tried first, so a "custom." name is parsed only when no table name matches
    // it.
    const std::int32_t value = ww_find_symbol_value(ww_PageSize, static_cast<int>(std::size(ww_PageSize)), name);
    if (value != -1)
        return value;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (convert_custom_pagesize_to_360dpi(name, &width, &height) != 0)
        return -1;
    // The globals are updated before the range test, so they hold the last parsed size even when
    // it is rejected below.
    ww_CustomPageSizeWidth = width;
    ww_CustomPageSizeHeight = height;
    // 3.5 to 36 inches wide, at least 5 inches long.
    if (width >= 1261 && width <= 12960 && height >= 1800 && height <= 255118)
        return kWwCustomPageSize;
    return -1;
}

// Lookups stop at the first null keyword. ww_GetOptionList reads the first kOptionCount entries by
// index, so listing order is table order.
const ww_KeywordHandlerTable ww_KeywordHandlers[10] = {
    {"MediaType", ww_MediaType, static_cast<int>(std::size(ww_MediaType)), ww_get_value_MediaType},
    {"Color", ww_Color, static_cast<int>(std::size(ww_Color)), ww_get_value_Color},
    {"HighSpeed", ww_HighSpeed, static_cast<int>(std::size(ww_HighSpeed)), ww_get_value_HighSpeed},
    {"Mode", ww_Mode, static_cast<int>(std::size(ww_Mode)), ww_get_value_Mode},
    {"PageSize", ww_PageSize, static_cast<int>(std::size(ww_PageSize)), ww_get_value_PageSize},
    {"AutoCut", ww_AutoCut, static_cast<int>(std::size(ww_AutoCut)), ww_get_value_AutoCut},
    {"BlackDensity", ww_BlackDensity, static_cast<int>(std::size(ww_BlackDensity)), ww_get_value_BlackDensity},
    {"ColorDensity", ww_ColorDensity, static_cast<int>(std::size(ww_ColorDensity)), ww_get_value_ColorDensity},
    {nullptr, nullptr, 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The chosen values keep their choice for the life of the loaded library.
// Colour and mode never set print as the records stand after initialisation
// (RGB in, the photo correction): Color "Color" and Mode "Q-Std". The other
// options never set reach their handlers as -1: media type and page size then
// fail the job, high speed and auto cut print as Off, the densities at 100.
ww_ParamDepOrderTable ww_ParamDepOrders[9] = {
    {"MediaType", -1, false, -1},   {"Color", -1, false, 1},        {"HighSpeed", -1, false, -1},
    {"Mode", -1, false, 1},         {"PageSize", -1, false, -1},    {"AutoCut", -1, false, -1},
    {"BlackDensity", -1, false, -1}, {"ColorDensity", -1, false, -1}, {nullptr, -1, false, -1},
};

// Handlers are found by name, not by position; the order in which they run comes from
// ww_ParamDepOrders.
const ww_ParamHandlerTable ww_ParamHandlers[9] = {
    {"MediaType", ww_check_and_set_MediaType},
    {"Color", ww_check_and_set_Color},
    {"HighSpeed", ww_check_and_set_HighSpeed},
    {"Mode", ww_check_and_set_Mode},
    {"PageSize", ww_check_and_set_PageSize},
    {"AutoCut", ww_check_and_set_AutoCut},
    {"BlackDensity", ww_check_and_set_BlackDensity},
    {"ColorDensity", ww_check_and_set_ColorDensity},
    {nullptr, nullptr},
};

namespace {

// Must equal the number of non-null keywords in ww_KeywordHandlers, because ww_GetOptionList
// indexes that table directly.
constexpr int kOptionCount = 8;

// mw_type of a job before its media row is applied.
constexpr UINT kInitialMwType = 0;

// Density that a density option never set stands for (100 %).
constexpr int kDefaultDensity = 100;

// Case-insensitive search that stops at the null entry; callers check option for null first.
const ww_KeywordHandlerTable* findKeyword(const char* option)
{
    for (const ww_KeywordHandlerTable& entry : ww_KeywordHandlers) {
        if (entry.keyword == nullptr)
            break;
        if (strcasecmp(entry.keyword, option) == 0)
            return &entry;
    }
    return nullptr;
}

// The value the handlers take for an option: its choice, or while the host
// never set it, the value that stands for the initial records.
int handledValue(const ww_ParamDepOrderTable& entry)
{
    // An option set to an unrecognised choice is chosen with value -1, so it passes -1 rather than
    // its unchosen value.
    return entry.chosen ? entry.value : entry.unchosen;
}

// Lets one handler read another option's choice from the table, independent of what earlier
// handlers wrote to the records; an unknown name gives -1.
int currentValue(const char* option)
{
    for (const ww_ParamDepOrderTable& entry : ww_ParamDepOrders) {
        if (entry.name == nullptr)
            break;
        if (strcasecmp(entry.name, option) == 0)
            return handledValue(entry);
    }
    return -1;
}

// Describes the table as base, row count and row size for resource_select_from; callers treat null
// as no row for the id.
const RecordResourceParameter* findResourceParameter(int id)
{
    const QueryTableInfo table{TableResourceParameter, static_cast<int>(std::size(TableResourceParameter)),
                               static_cast<int>(sizeof(RecordResourceParameter))};
    return static_cast<const RecordResourceParameter*>(resource_select_from(&table, id));
}

const RecordPaperSize* findPaperSize(int id)
{
    const QueryTableInfo table{TablePaperSize, static_cast<int>(std::size(TablePaperSize)),
                               static_cast<int>(sizeof(RecordPaperSize))};
    return static_cast<const RecordPaperSize*>(resource_select_from(&table, id));
}

// Null when allocation failed in ww_InitPrintParam; the density handlers then do nothing.
tagMEDIAOPT_8* mediaRecord(QrcgJobRecord* job)
{
    // The option handler's own record (see ww_InitPrintParam).
    return static_cast<tagMEDIAOPT_8*>(job->lpMediaOpt);
}

// Converts a percentage to a 1024 scale, with a negative value (unset) taken as 100. Worked: 80
// gives 819.2, truncated to 819; 150 gives 1536; 100 gives 1024.
int duty(int density)
{
    if (density < 0)
        density = kDefaultDensity;
    return static_cast<int>(density / 100.0 * 1024.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handler interface
// ---------------------------------------------------------------------------

QRN_ERR_CODE wwEnableOptionHander(OptionHandlerInterface* handler)
{
    // A null handler is ignored and still reports success.
    if (handler == nullptr)
        return QRN_ERR_NONE;
    handler->init_option_handler = ww_InitOptionHander;
    handler->init_print_param = ww_InitPrintParam;
    handler->free_print_param = ww_FreePrintParam;
    handler->convert_print_param = ww_ConvertPrintParam;
    handler->get_option_list = ww_GetOptionList;
    handler->get_choice_list = ww_GetChoiceList;
    handler->set_option_choice_by_order = ww_SetOptionChoiceByOrder;
    return QRN_ERR_NONE;
}

QRN_ERR_CODE ww_InitOptionHander()
{
    // The keyword table is compiled in complete.
    return QRN_ERR_NONE;
}

// Each call allocates a new media record into lpMediaOpt, which ww_FreePrintParam releases. The
// defaults match the Color 1 and Mode 1 values used while those options are unchosen.
QRN_ERR_CODE ww_InitPrintParam(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra)
{
    if (job != nullptr) {
        job->version = 9;
        job->src_format = 1;
        job->prt_format = 101;
        job->lut_format = 101;
        job->head_ID = -1;
        job->num_copy = 0;
        // Zeroed here; ww_check_and_set_MediaType replaces it with the media row's bits.
        job->mw_type = kInitialMwType;
        job->ex_option = 0;
        job->ex_option2 = 0;
        job->printer_ID = 0;
        job->lpRemoteCmd = nullptr;
        job->lpCutCmdData = nullptr;
        job->lpSBString = nullptr;
        job->lpJobData = nullptr;
        job->lpTrimInfo = nullptr;
        job->lpHeadInfo = nullptr;
        job->lpszHMM_File = nullptr;
        job->lpBRSData = nullptr;
        job->trim_left_margin = 0;
        job->out_tray_ID = 0;

        // On allocation failure lpMediaOpt stays null, and the job still initialises.
        auto* media = static_cast<tagMEDIAOPT_8*>(qrcg_malloc(sizeof(tagMEDIAOPT_8)));
        if (media != nullptr) {
            media->version = 8;
            media->field = MEDIAOPT_DUTY_MULTI;
            // 1024 is a 100 % duty on every channel until the density handlers run.
            for (INT& d : media->multi_duty)
                d = 1024;
        }
        job->lpMediaOpt = media;
    }
    if (page != nullptr) {
        page->version = 3;
        page->color_correction = 0;
        page->doRotation = 0;
        page->brightness = 0;
        page->contrast = 0;
        page->saturation = 0;
        page->r_strength = 0;
        page->g_strength = 0;
        page->b_strength = 0;
        page->gamma = 220;
        page->OsCMM = 0;
        page->lpID_Tbl = nullptr;
        page->lpCalibratePro = nullptr;
        page->lpIwf_Tbl = nullptr;
        page->lpSMBidx_Tbl = nullptr;
        page->lpSMBCalibrate_Tbl = nullptr;
        page->lpMNPH_params = nullptr;
    }
    // Only these extra fields are reset; the others keep whatever the caller left in them.
    if (extra != nullptr) {
        extra->share.imageable_area_x = 0;
        extra->share.imageable_area_y = 0;
        extra->share.duplex = 0;
        extra->tumble = 0;
    }
    return QRN_ERR_NONE;
}

QRN_ERR_CODE ww_FreePrintParam(QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    if (job != nullptr) {
        // The pointers are cleared so that later reads by the handlers find null.
        qrcg_free(job->lpMediaOpt);
        job->lpMediaOpt = nullptr;
        qrcg_free(job->lpTrimInfo);
        job->lpTrimInfo = nullptr;
    }
    return QRN_ERR_NONE;
}

// The first handler that returns non-zero stops the walk with failure. The records keep whatever
// the earlier handlers wrote.
QRN_ERR_CODE ww_ConvertPrintParam(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra)
{
    if (job == nullptr || page == nullptr || extra == nullptr)
        return QRN_ERR_OPR_FAIL;
    for (const ww_ParamDepOrderTable& order : ww_ParamDepOrders) {
        if (order.name == nullptr)
            break;
        // Finds the handler whose name matches this order entry, calls it once and moves on; an
        // entry with no handler is skipped.
        for (const ww_ParamHandlerTable& h : ww_ParamHandlers) {
            if (h.param == nullptr)
                break;
            if (strcasecmp(h.param, order.name) != 0)
                continue;
            if (h.handler(handledValue(order), job, page, extra) != 0)
                return QRN_ERR_OPR_FAIL;
            break;
        }
    }
    return QRN_ERR_NONE;
}

// Two-call protocol: with a null list only the count is written; otherwise up to *count names are
// stored and *count is left unchanged.
QRN_ERR_CODE ww_GetOptionList(QRN_INT32* count, const char** list)
{
    if (count == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    if (list == nullptr) {
        *count = kOptionCount;
        return QRN_ERR_NONE;
    }
    // The caller's count is the capacity of its list: never write past it.
    const int n = *count < kOptionCount ? *count : kOptionCount;
    for (int i = 0; i < n; ++i)
        list[i] = ww_KeywordHandlers[i].keyword;
    return QRN_ERR_NONE;
}

// Same protocol as ww_GetOptionList, applied to one option's choice table. An unknown option is an
// invalid argument.
QRN_ERR_CODE ww_GetChoiceList(const char* option, QRN_INT32* count, const char** list)
{
    if (option == nullptr || count == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    const ww_KeywordHandlerTable* entry = findKeyword(option);
    if (entry == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    if (list == nullptr) {
        *count = entry->tableSize;
        return QRN_ERR_NONE;
    }
    // The caller's count is the capacity of its list: never write past it.
    const int n = *count < entry->tableSize ? *count : entry->tableSize;
    for (int i = 0; i < n; ++i)
        list[i] = entry->table[i].name;
    return QRN_ERR_NONE;
}

// A null or unknown option is ignored with success. A null or unrecognised choice still marks the
// option chosen with -1. Worked: Color set to an unlisted name stores -1, so
// ww_check_and_set_Color returns -1 and the conversion fails.
QRN_ERR_CODE ww_SetOptionChoiceByOrder(const char* option, const char* choice)
{
    if (option == nullptr)
        return QRN_ERR_NONE;
    const ww_KeywordHandlerTable* entry = findKeyword(option);
    if (entry == nullptr)
        return QRN_ERR_NONE;
    const int value = choice == nullptr ? -1 : entry->handler(choice);
    // Every matching entry is updated; the scan does not stop at the first match.
    for (ww_ParamDepOrderTable& order : ww_ParamDepOrders) {
        if (order.name == nullptr)
            break;
        if (strcasecmp(order.name, entry->keyword) == 0) {
            order.value = value;
            order.chosen = true;
        }
    }
    return QRN_ERR_NONE;
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------

int ww_check_and_set_MediaType(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* /*extra*/)
{
    // Set even when the lookup below fails.
    job->ex_option |= EXOPT_DM;

    // Black2 prints the plain-paper media through their CAD print modes.
    if (currentValue("Color") == 3) {
        // Each pair maps a standard print-mode id to its CAD counterpart. Worked: Plain_Std_Speed
        // (12) with Black2 becomes 3321, so media_type is 332 instead of 1.
        static constexpr int kRemap[][2] = {
            {12, 3321},   {13, 3323},   {14, 3324},   {3302, 3341}, {3303, 3342},
            {3304, 3344}, {4222, 4231}, {4223, 4232}, {4224, 4234},
        };
        for (const auto& r : kRemap) {
            if (value == r[0]) {
                value = r[1];
                break;
            }
        }
    }
    // Assigned before the lookup, so it stays set when the lookup fails.
    job->media_type = value / 10;

    // Unset or unrecognised MediaType arrives here as -1.
    const RecordResourceParameter* row = findResourceParameter(value);
    if (row == nullptr)
        return -1;
    job->src_resolution = {row->src_resolution_x, row->src_resolution_y};
    job->prt_resolution = {row->prt_resolution_x, row->prt_resolution_y};
    // Replaces the previous bits entirely; HighSpeed, which runs later, can then only clear
    // MWTYPE_HS.
    job->mw_type = kInitialMwType | static_cast<UINT>(row->mw_type);
    job->bit_p_color = row->bit_p_color;
    page->halftone_type = OPT_HT_DEFAULT;

    // Composite black is set only for Black or Black2 on rows that allow it.
    // ww_check_and_set_Color, which runs next, reads this bit to choose the print format.
    job->ex_option &= ~static_cast<UINT>(EXOPT_CB);
    job->ex_option |= EXOPT_BS;
    const int color = currentValue("Color");
    if ((color == 2 || color == 3) && row->use_composite_black != 0)
        job->ex_option |= EXOPT_CB;
    return 0;
}

int ww_check_and_set_Color(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    switch (value) {
    case 1:
    case 4:
        job->src_format = 1;
        job->prt_format = 101;
        job->lut_format = 101;
        break;
    case 2:
    case 3: {
        job->src_format = 0;
        // Worked: Black with FineArt_Std_Quality (2814, composite black 1) sets EXOPT_CB above, so
        // the formats become 101; on plain paper they become 0.
        const int format = (job->ex_option & EXOPT_CB) != 0 ? 101 : 0;
        job->prt_format = format;
        job->lut_format = format;
        break;
    }
    default:
        // Set to a choice it does not hold (or to none): the records would
        // keep the previous job's colour.
        return -1;
    }
    return 0;
}

int ww_check_and_set_HighSpeed(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    // The bit can only come from the media row; this handler never sets it.
    if (value != 2)
        job->mw_type &= ~static_cast<UINT>(MWTYPE_HS);
    return 0;
}

int ww_check_and_set_Mode(int value, QrcgJobRecord* /*job*/, QrcgPageRecord* page, QRCGLIB_EXTRA* /*extra*/)
{
    // For Black and Black2 the Mode choice is ignored. For colour values outside 1 to 4 nothing is
    // written and the handler succeeds.
    const int color = currentValue("Color");
    if (color == 2 || color == 3) {
        page->color_correction = CMM_MULTI_BK;
    } else if (color == 1 || color == 4) {
        switch (value) {
        case 0: page->color_correction = CMM_NONE; break;
        case 1: page->color_correction = CMM_PHOTO; break;
        case 2: page->color_correction = CMM_BIZ; break;
        case 3: page->color_correction = CMM_CAD_COLOR; break;
        case 4: page->color_correction = CMM_GIS; break;
        default: return -1;  // no mode it holds: the previous job's correction would stay
        }
    }
    return 0;
}

int ww_check_and_set_PageSize(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* extra)
{
    // value is paper id * 10 + source, and the source digit picks the bin: 2 gives 7, 3 gives 256,
    // anything else gives 530. Worked: A4_ASF (92) gives key 9 and bin 7. An unset -1 gives key 0
    // and a default bin, and no row has key 0.
    int key;
    if (value == kWwCustomPageSize) {
        key = kWwCustomPageSize;
        job->bin_ID = 530;
    } else {
        key = value / 10;
        switch (value % 10) {
        case 2: job->bin_ID = 7; break;
        case 3: job->bin_ID = 256; break;
        default: job->bin_ID = 530; break;
        }
    }
    // For the custom key the row is only a presence check; its sizes are -1 and are replaced
    // below.
    const RecordPaperSize* row = findPaperSize(key);
    if (row == nullptr)
        return -1;

    // 35 at 300 dpi on each side, which is why 70 is taken off the print area below.
    job->src_margin = {35, 0};
    job->paper_ID = key;
    extra->custom_pagesize = key == kWwCustomPageSize ? 1 : 0;

    int w = row->size_x;
    int h = row->size_y;
    if (key == kWwCustomPageSize) {
        // The custom size is kept at 360 dpi; the page tables count at 300.
        w = static_cast<int>((static_cast<long long>(ww_CustomPageSizeWidth) * 5 + 3) / 6);
        h = static_cast<int>((static_cast<long long>(ww_CustomPageSizeHeight) * 5 + 3) / 6);
    }
    extra->share.imageable_area_x = w;
    extra->share.imageable_area_y = h;
    job->src_paper_size = {w, h};
    job->src_print_area = {w, h};
    job->src_print_area_ex = {w, h};

    // Rescales from 300 dpi to the resolution set by the MediaType handler. Worked: A4 (2480 x
    // 3508) at 600 dpi gives fx 2, an x print area of 2 * 2410 = 4820, a paper size of 4960 and a
    // margin of 70.
    const double fx = job->src_resolution.x / 300.0;
    const double fy = job->src_resolution.y / 300.0;
    // EXOPT_QR truncates the print area instead of rounding; the other values are always
    // truncated.
    const bool truncate = (job->ex_option & EXOPT_QR) != 0;
    auto area = [truncate](double v) { return static_cast<LONG>(truncate ? v : v + 0.5); };

    extra->share.imageable_area_x = static_cast<std::int32_t>(fx * (w - 70));
    job->src_paper_size.x = static_cast<LONG>(fx * w);
    job->src_margin.x = static_cast<LONG>(fx * 35);
    job->src_print_area.x = area(fx * (w - 70));
    job->src_print_area_ex.x = job->src_print_area.x;

    extra->share.imageable_area_y = static_cast<std::int32_t>(fy * (h - 70));
    job->src_paper_size.y = static_cast<LONG>(fy * h);
    job->src_margin.y = static_cast<LONG>(fy * 35);
    job->src_print_area.y = area(fy * (h - 70));
    job->src_print_area_ex.y = job->src_print_area.y;

    // Without trim information the dummy area equals the imageable area. With it, the trim areas
    // and the existing dummy area are scaled in place, and the imageable area becomes the scaled
    // extended trim area.
    if (job->lpTrimInfo == nullptr) {
        extra->share.dummy_imageable_area_x = extra->share.imageable_area_x;
        extra->share.dummy_imageable_area_y = extra->share.imageable_area_y;
    } else {
        TRIMINFO* trim = job->lpTrimInfo;
        trim->src_t4base_parea = {static_cast<LONG>(fx * trim->src_t4base_parea.x),
                                  static_cast<LONG>(fy * trim->src_t4base_parea.y)};
        trim->src_t4base_parea_ex = {static_cast<LONG>(fx * trim->src_t4base_parea_ex.x),
                                     static_cast<LONG>(fy * trim->src_t4base_parea_ex.y)};
        extra->share.dummy_imageable_area_x = static_cast<std::int32_t>(fx * extra->share.dummy_imageable_area_x);
        extra->share.dummy_imageable_area_y = static_cast<std::int32_t>(fy * extra->share.dummy_imageable_area_y);
        extra->share.imageable_area_x = trim->src_t4base_parea_ex.x;
        extra->share.imageable_area_y = trim->src_t4base_parea_ex.y;
    }
    return 0;
}

int ww_check_and_set_AutoCut(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    if (value == 2)
        job->ex_option |= EXOPT_AC;
    else
        job->ex_option &= ~static_cast<UINT>(EXOPT_AC);
    return 0;
}

int ww_check_and_set_BlackDensity(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    tagMEDIAOPT_8* media = mediaRecord(job);
    if (media == nullptr)
        return 0;
    // Format 0 (Black or Black2 without composite black) puts black duty in slot 0 and resets the
    // others to 1024. Format 101 puts it in slot 3, and other formats are left untouched. Worked:
    // format 0 with density 80 gives slot 0 = 819.
    if (job->prt_format == 0) {
        media->multi_duty[0] = duty(value);
        media->multi_duty[1] = 1024;
        media->multi_duty[2] = 1024;
        media->multi_duty[3] = 1024;
    } else if (job->prt_format == 101) {
        media->multi_duty[3] = duty(value);
    }
    return 0;
}

int ww_check_and_set_ColorDensity(int value, QrcgJobRecord* job, QrcgPageRecord* /*page*/, QRCGLIB_EXTRA* /*extra*/)
{
    tagMEDIAOPT_8* media = mediaRecord(job);
    if (media == nullptr)
        return 0;
    // Runs after BlackDensity. In format 0 it rewrites only the 1024 slots; in format 101 it fills
    // slots 0 to 2, which BlackDensity did not touch. YellowBack (Color 4) forces slot 2 to 0.
    if (job->prt_format == 0) {
        media->multi_duty[1] = 1024;
        media->multi_duty[2] = 1024;
        media->multi_duty[3] = 1024;
    } else if (job->prt_format == 101) {
        const int d = duty(value);
        media->multi_duty[0] = d;
        media->multi_duty[1] = d;
        media->multi_duty[2] = currentValue("Color") == 4 ? 0 : d;
    }
    return 0;
}
