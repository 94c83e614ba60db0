// The model's option handler: the eight options, their choices, the media and
// paper tables, and the handlers that turn the chosen values into the job,
// page, media and extra records.
#pragma once

#include "src/converter/converter.h"

#include <cstdint>

struct ww_SymbolTable {
    const char* name;
    std::uint32_t value;
};

struct ww_KeywordHandlerTable {
    const char* keyword;
    const ww_SymbolTable* table;
    int tableSize;
    std::int32_t (*handler)(const char* choice);
};

struct ww_ParamDepOrderTable {
    const char* name;
    int value;  // -1: not set, or set to a choice the option does not hold
    // Whether the host has set the option (to any choice, or none) since the
    // library was loaded.
    bool chosen;
    // The value the handlers take while the option was never set: the choice
    // that the records' state after initialisation stands for, or -1.
    int unchosen;
};

using ww_ParamHandler = int (*)(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);

struct ww_ParamHandlerTable {
    const char* param;
    ww_ParamHandler handler;
};

struct RecordResourceParameter {
    std::int32_t resource_name;
    std::int32_t src_resolution_x;
    std::int32_t src_resolution_y;
    std::int32_t prt_resolution_x;
    std::int32_t prt_resolution_y;
    std::int32_t mw_type;
    std::int32_t bit_p_color;
    std::int32_t use_composite_black;
};

struct RecordPaperSize {
    std::int32_t id;
    std::int32_t support_type;
    std::int32_t size_x;  // 300-dpi units
    std::int32_t size_y;
};

// Choice tables.
extern const ww_SymbolTable ww_MediaType[56];
extern const ww_SymbolTable ww_Color[4];
extern const ww_SymbolTable ww_HighSpeed[2];
extern const ww_SymbolTable ww_Mode[5];
extern const ww_SymbolTable ww_PageSize[85];
extern const ww_SymbolTable ww_AutoCut[2];
extern const ww_SymbolTable ww_BlackDensity[21];
extern const ww_SymbolTable ww_ColorDensity[21];

extern const RecordResourceParameter TableResourceParameter[70];
extern const RecordPaperSize TablePaperSize[43];

extern const ww_KeywordHandlerTable ww_KeywordHandlers[10];
extern ww_ParamDepOrderTable ww_ParamDepOrders[9];
extern const ww_ParamHandlerTable ww_ParamHandlers[9];

// Value of the custom page size choice.
constexpr std::int32_t kWwCustomPageSize = 256;

// The value of the first choice named `name` (case ignored), else -1.
std::int32_t ww_find_symbol_value(const ww_SymbolTable* table, int count, const char* name);

std::int32_t ww_get_value_MediaType(const char* name);
std::int32_t ww_get_value_Color(const char* name);
std::int32_t ww_get_value_HighSpeed(const char* name);
std::int32_t ww_get_value_Mode(const char* name);
std::int32_t ww_get_value_PageSize(const char* name);
std::int32_t ww_get_value_AutoCut(const char* name);
std::int32_t ww_get_value_BlackDensity(const char* name);
std::int32_t ww_get_value_ColorDensity(const char* name);

// The handler interface.
QRN_ERR_CODE wwEnableOptionHander(OptionHandlerInterface* handler);
QRN_ERR_CODE ww_InitOptionHander();
QRN_ERR_CODE ww_InitPrintParam(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
QRN_ERR_CODE ww_FreePrintParam(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
QRN_ERR_CODE ww_ConvertPrintParam(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
QRN_ERR_CODE ww_GetOptionList(QRN_INT32* count, const char** list);
QRN_ERR_CODE ww_GetChoiceList(const char* option, QRN_INT32* count, const char** list);
QRN_ERR_CODE ww_SetOptionChoiceByOrder(const char* option, const char* choice);

// The handlers, in the order they run.
int ww_check_and_set_MediaType(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_Color(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_HighSpeed(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_Mode(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_PageSize(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_AutoCut(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_BlackDensity(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
int ww_check_and_set_ColorDensity(int value, QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
