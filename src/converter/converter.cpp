/*
 * Connects the driver interface to the option handler and turns the records that the handler's
 * conversion fills into raster page information. converter_enable_model_option_handler fills an
 * OptionHandlerInterface. converter_set_rasterinfo_from_parameter then copies sizes, resolutions,
 * the fit-to-page offset and the disc-label settings from the job record and extras into
 * QrcgPageInfo. converter_get_page_attribute answers printable-area and flip queries from the same
 * extras.
 */
#include "src/converter/converter.h"

#include "src/parameter/ww_converter.h"

#include <algorithm>
#include <cstring>

namespace {

// Pairs a model name with the function that fills an OptionHandlerInterface; names are matched
// with strcmp, so the match is case-sensitive.
struct ModelOptionHandler {
    const char* modelname;
    QRN_ERR_CODE (*optionHandler)(OptionHandlerInterface* handler);
};

// Every model name selects the one option handler of this library.
const ModelOptionHandler modelOptionHandlerList[] = {
    {"", wwEnableOptionHander},
};

// The page is printed reversed (second side of a duplex page, or paper
// inserted the other way round).
bool pageReversed(const QRCGLIB_EXTRA* extra)
{
    // Under duplex only even page numbers without tumble are reversed: page 2 with tumble 0 flips,
    // while page 3, or any page with tumble set, does not. reverse_insert_paper is not consulted
    // then.
    if (extra->share.duplex != 0)
        return extra->tumble == 0 && extra->pagenum % 2 == 0;
    return extra->reverse_insert_paper != 0;
}

}  // namespace

QRN_ERR_CODE converter_enable_model_option_handler(const char* modelname, OptionHandlerInterface* handler)
{
    // The handler is filled before the table is searched, so a name that no entry matches still
    // returns with the handler set; a null name applies every entry.
    wwEnableOptionHander(handler);
    for (const ModelOptionHandler& entry : modelOptionHandlerList) {
        if (modelname == nullptr || std::strcmp(entry.modelname, modelname) == 0)
            entry.optionHandler(handler);
    }
    return QRN_ERR_NONE;
}

QRN_ERR_CODE converter_set_rasterinfo_from_parameter(QrcgPageInfo* pageinfo, const QrcgJobRecord* job,
                                                     const QrcgPageRecord* /*page*/, const QRCGLIB_EXTRA* extra)
{
    if (pageinfo == nullptr || job == nullptr || extra == nullptr)
        return QRN_ERR_INV_ARGUMENT;
    // Three bytes per pixel for src_format 1, which the colour choices set; the black choices set
    // 0 and get one byte.
    pageinfo->bytes_per_pixel = job->src_format == 1 ? 3 : 1;

    int x = job->src_print_area_ex.x;
    int y = job->src_print_area_ex.y;
    pageinfo->clipping_area = extra->share.clipping_area;
    // x and y start as the print-area size that the PageSize handler computed. With EXOPT_TB set,
    // the listed bins shift them by paper-specific amounts: bin 257 with paper 604 adds 28 to x
    // and 150 to y, while bin 264 with paper 652 leaves both unchanged.
    if ((job->ex_option & EXOPT_TB) != 0) {
        switch (job->bin_ID) {
        case 257:
        case 534:
        case 538:
        case 539:
        case 531:
        case 535:
            if (job->paper_ID == 652) {
                x -= 24;
                y += 58;
            } else if (job->paper_ID == 604) {
                x += 28;
                y += 150;
            } else {
                x += 28;
                y += 126;
            }
            break;
        case 264:
            if (job->paper_ID == 652) {
            } else if (job->paper_ID == 604) {
                y += 63;
            } else {
                x += 28;
                y += 60;
            }
            break;
        default:
            break;
        }
    }
    pageinfo->print_area_x = x;
    pageinfo->print_area_y = y;
    pageinfo->input_resolution_x = job->src_resolution.x;
    pageinfo->input_resolution_y = job->src_resolution.y;

    // Fit to page: the image centred at the largest scale that fits.
    if (extra->reduce_enlarge == 1 && extra->scale_ratio == 0 && extra->share.imageable_area_x > 0 &&
        extra->share.imageable_area_y > 0) {
        // Uses the adjusted x and y. Worked: x 3000, y 4000 and an imageable area of 1500 x 1000
        // give rx 2, ry 4 and s 2, so left is 0 and top is (4000 - 2000) / 2 = 1000.
        const double rx = static_cast<double>(x) / extra->share.imageable_area_x;
        const double ry = static_cast<double>(y) / extra->share.imageable_area_y;
        const double s = std::min(rx, ry);
        pageinfo->offset.use = 1;
        pageinfo->offset.left = static_cast<std::int32_t>((x - extra->share.imageable_area_x * s) / 2);
        pageinfo->offset.top = static_cast<std::int32_t>((y - extra->share.imageable_area_y * s) / 2);
    }

    if (extra->disc_label_printing != 0) {
        pageinfo->cddvd.use = 1;
        pageinfo->cddvd.inner_hub_diameter = extra->disc_inner_hub;
        // The offset is held in 360-dpi units and rescaled through a 64-bit product: 720 at 300
        // dpi gives 600.
        pageinfo->cddvd.offset_top =
            static_cast<std::int32_t>(static_cast<long long>(extra->cddvd_offset_top) * pageinfo->input_resolution_y / 360);
        pageinfo->cddvd.preview = extra->cddvd_preview;
    }
    return QRN_ERR_NONE;
}

QRN_INT32 converter_get_page_attribute(QRN_INT32 id, QRN_INT32* value, const QRCGLIB_EXTRA* extra)
{
    if (value == nullptr || extra == nullptr)
        return -1;
    switch (id) {
    case QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH:
        *value = extra->share.dummy_imageable_area_x;
        return 0;
    case QRN_PAGEATTRIB_PRINTABLEAREA_HEIGHT:
        *value = extra->share.dummy_imageable_area_y;
        return 0;
    case QRN_PAGEATTRIB_FLIP_VERTICAL:
        *value = pageReversed(extra) ? 1 : 0;
        return 0;
    case QRN_PAGEATTRIB_FLIP_HORIZONTAL:
        *value = (pageReversed(extra) || extra->iron_print_paper == 1) ? 1 : 0;
        return 0;
    default:
        return -1;
    }
}
