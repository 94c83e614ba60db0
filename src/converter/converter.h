// The model's option handler as the driver interface sees it, the driver's
// page extras, the page information for the raster pipeline and the page
// attributes.
#pragma once

#include "core/tvosdep.h"
#include "src/qrcgapi.h"
#include "src/raster/raster.h"

#include <cstdint>

// The job and page records the option handler fills.
using QrcgJobRecord = tagPRTSTRUCT3_9;
using QrcgPageRecord = tagHTSTRUCT3_3;

struct _QRCGLIB_EXTRA_SHARE_STRUCT {
    std::int32_t imageable_area_x;
    std::int32_t imageable_area_y;
    std::int32_t dummy_imageable_area_x;
    std::int32_t dummy_imageable_area_y;
    std::int32_t clipping_area;
    std::int32_t duplex;
};

struct _QRCGLIB_EXTRA_STRUCT {
    _QRCGLIB_EXTRA_SHARE_STRUCT share;
    std::int32_t tumble;
    std::int32_t pagenum;
    std::int32_t reduce_enlarge;
    std::int32_t scale_ratio;
    std::int32_t reverse_insert_paper;
    std::int32_t iron_print_paper;
    std::int32_t disc_label_printing;
    std::int32_t disc_inner_hub;
    float disc_adjust_pos_left;
    float disc_adjust_pos_top;
    std::int32_t cddvd_offset_top;
    std::int32_t cddvd_preview;
    std::int32_t custom_pagesize;
};
using QRCGLIB_EXTRA = _QRCGLIB_EXTRA_STRUCT;

// The model's option handler.
struct OptionHandlerInterface {
    QRN_ERR_CODE (*init_option_handler)();
    QRN_ERR_CODE (*init_print_param)(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
    QRN_ERR_CODE (*free_print_param)(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
    QRN_ERR_CODE (*convert_print_param)(QrcgJobRecord* job, QrcgPageRecord* page, QRCGLIB_EXTRA* extra);
    QRN_ERR_CODE (*get_option_list)(QRN_INT32* count, const char** list);
    QRN_ERR_CODE (*get_choice_list)(const char* option, QRN_INT32* count, const char** list);
    QRN_ERR_CODE (*set_option_choice_by_order)(const char* option, const char* choice);
};

// Fills `handler` with the option handler of `modelname` (every model of this
// library uses the one handler); 0.
QRN_ERR_CODE converter_enable_model_option_handler(const char* modelname, OptionHandlerInterface* handler);

// The page information of the raster pipeline for the job; 0. The caller
// sets pageinfo->size.
QRN_ERR_CODE converter_set_rasterinfo_from_parameter(QrcgPageInfo* pageinfo, const QrcgJobRecord* job,
                                                     const QrcgPageRecord* page, const QRCGLIB_EXTRA* extra);

// 0 with the attribute, or -1 for an id other than 0 to 3.
QRN_INT32 converter_get_page_attribute(QRN_INT32 id, QRN_INT32* value, const QRCGLIB_EXTRA* extra);
