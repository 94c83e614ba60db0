/*
 * Shifts the image right by offset_bytes and down by remained_blank_rasters lines inside a line of
 * fixed width max_raster_bytes. The options come from the page, init allocates the stage's line
 * buffer, and each processed line first sends any pending white top lines, then copies the input
 * shifted into a white line. Lines that the downward shift would push below the print area are
 * consumed but not forwarded. A null line passes the flush on.
 */
#include "src/raster/offset.h"

#include "src/qrcgheap.h"

#include <algorithm>
#include <cstring>

bool qrcg_offset_make_options(QrcgOffsetOpt* opt, const QrcgPageInfo* page)
{
    if (opt == nullptr || page == nullptr || page->bytes_per_pixel <= 0)
        return false;
    // The line width is computed in 64 bits; for example 4800 pixels at 3 bytes gives 14400.
    const long long bytes = static_cast<long long>(page->print_area_x) * page->bytes_per_pixel;
    if (bytes < 0 || bytes > 0x7FFFFFFF)
        return false;
    opt->max_raster_bytes = static_cast<int>(bytes);
    opt->max_raster_pixels = opt->max_raster_bytes / page->bytes_per_pixel;
    const long long left = std::max<long long>(0, static_cast<long long>(page->offset.left) * page->bytes_per_pixel);
    // The left offset is clamped to between 0 and the line width; 100 pixels at 3 bytes gives 300
    // bytes.
    opt->offset_bytes = static_cast<int>(std::min<long long>(left, bytes));
    // The top offset is clamped to between 0 and print_area_y; with 6000 lines and a top of 200,
    // only the first 5800 image lines are forwarded.
    opt->remained_blank_rasters = std::max(0, std::min(page->offset.top, page->print_area_y));
    opt->skipping_bottom_rasters_start_height = page->print_area_y - opt->remained_blank_rasters;
    return true;
}

int qrcg_init_offset(void** state, void* optp)
{
    if (state == nullptr)
        return 1;
    *state = nullptr;
    const auto* opt = static_cast<const QrcgOffsetOpt*>(optp);
    if (opt == nullptr)
        return 1;
    auto* s = static_cast<QrcgOffset*>(qrcg_malloc(sizeof(QrcgOffset)));
    if (s == nullptr)
        return 1;
    s->init_data = *opt;
    // The room to the right of the offset, which keeps the shifted copy inside the buffer.
    s->moveable_bytes = opt->max_raster_bytes - opt->offset_bytes;
    s->moved_raster_p = static_cast<std::uint8_t*>(qrcg_malloc(static_cast<std::size_t>(opt->max_raster_bytes)));
    if (s->moved_raster_p == nullptr) {
        qrcg_free(s);
        return 1;
    }
    *state = s;
    return 0;
}

int qrcg_process_offset(void* statep, const std::uint8_t* line, int bytes, int pixels, int* out_lines)
{
    *out_lines = 0;
    auto* s = static_cast<QrcgOffset*>(statep);
    if (s == nullptr)
        return 0;
    QrcgRasterPipe* pipe = s->init_data.pipe;
    int n = 0;
    if (line == nullptr)
        return pipe->output(pipe->output_h, nullptr, 0, 0, &n);

    const int maxBytes = s->init_data.max_raster_bytes;
    // The top offset: white lines before the image. They are drawn in the
    // stage's own line buffer, so they cannot fail for want of memory.
    while (s->init_data.remained_blank_rasters > 0) {
        s->init_data.remained_blank_rasters -= 1;
        std::memset(s->moved_raster_p, 0xFF, static_cast<std::size_t>(maxBytes));
        // A failed blank line cancels the remaining top lines for good, but the current image line
        // is still processed.
        if (pipe->output(pipe->output_h, s->moved_raster_p, std::min(bytes, maxBytes), pixels, &n) != 0) {
            s->init_data.remained_blank_rasters = 0;
            break;
        }
    }

    s->printed_line_number += 1;
    // Image lines that still fit below the top offset; the rest of the image
    // was pushed past the bottom of the print area.
    if (s->printed_line_number <= s->init_data.skipping_bottom_rasters_start_height) {
        std::memset(s->moved_raster_p, 0xFF, static_cast<std::size_t>(maxBytes));
        const int copy = std::min(s->moveable_bytes, std::max(0, bytes));
        if (copy > 0)
            std::memcpy(s->moved_raster_p + s->init_data.offset_bytes, line, static_cast<std::size_t>(copy));
        const int r = pipe->output(pipe->output_h, s->moved_raster_p, maxBytes, s->init_data.max_raster_pixels, &n);
        if (r != 0)
            return r;
    }
    *out_lines = 1;
    return 0;
}

int qrcg_free_offset(void* statep)
{
    auto* s = static_cast<QrcgOffset*>(statep);
    if (s == nullptr)
        return 0;
    qrcg_free(s->moved_raster_p);
    qrcg_free(s);
    return 0;
}
