/*
 * Runs a page's lines through its stages to the driver. qrcg_raster_init starts each stage's
 * state, chains each stage's output to the next stage's process function and the last one to
 * output_to_printer, and allocates two page-width line buffers. qrcg_raster_print pads each line
 * to the page width and feeds the first stage; with no stages it sends the line straight to the
 * driver inside the clipping rows. A null line is the end-of-page flush. qrcg_raster_free releases
 * the stage states and buffers, while raster_helper_destroy_pipeline frees the pipeline.
 */
#include "src/raster/raster.h"

#include "src/qrcgheap.h"

#include <cstring>

namespace {

// Line width of the page in bytes.
int pageBytes(const QrcgRasterPipeline* pipeline)
{
    const long long b = static_cast<long long>(pipeline->page.print_area_x) * pipeline->page.bytes_per_pixel;
    // Yields 0 for a width that is negative, zero or overflows; the buffers are then 1-byte
    // blocks, and padToWidth returns any line of nonnegative length unchanged.
    return b > 0 && b <= 0x7FFFFFFF ? static_cast<int>(b) : 0;
}

// `line` as a line of `width` bytes: itself when it is that long, else copied
// into `buf` and padded with white; null when `buf` is needed but missing.
const std::uint8_t* padToWidth(const std::uint8_t* line, int bytes, std::uint8_t* buf, int width)
{
    // A longer line is returned as is; the caller's byte count of width then cuts it.
    if (bytes >= width)
        return line;
    if (buf == nullptr)
        return nullptr;
    const int copy = bytes > 0 ? bytes : 0;
    if (copy > 0)
        std::memcpy(buf, line, static_cast<std::size_t>(copy));
    // With width 12 and 5 bytes, 5 bytes are copied and 7 are set to 0xFF.
    std::memset(buf + copy, 0xFF, static_cast<std::size_t>(width - copy));
    return buf;
}

// The last stage's output: hands a line to the driver, padded to the page
// width; lines beyond the page's height are dropped but counted.
int output_to_printer(void* state, const std::uint8_t* line, int bytes, int /*pixels*/, int* out_lines)
{
    *out_lines = 0;
    auto* raster = static_cast<QrcgRaster*>(state);
    if (raster == nullptr || line == nullptr)
        return 0;
    // Counts every line that reaches the end of the chain, kept or not; with print_area_y 6000,
    // lines from 6001 on are dropped.
    raster->output_raster_index += 1;
    if (raster->output_raster_index > raster->pipeline->page.print_area_y) {
        *out_lines = 1;
        return 0;
    }
    const int width = pageBytes(raster->pipeline);
    line = padToWidth(line, bytes, raster->output_raster, width);
    if (line == nullptr)
        return 0;
    const int r = raster->output(raster->drv_handle, line, width, raster->pipeline->page.print_area_x);
    if (r != 0)
        return r;
    *out_lines = 1;
    return 0;
}

}  // namespace

int qrcg_raster_init(QrcgRaster** out, const QrcgRasterInit* init, QrcgRasterPipeline* pipeline)
{
    if (out == nullptr)
        return 1;
    *out = nullptr;
    if (init == nullptr || pipeline == nullptr)
        return 1;
    auto* raster = static_cast<QrcgRaster*>(qrcg_malloc(sizeof(QrcgRaster)));
    if (raster == nullptr)
        return 1;
    raster->drv_handle = init->drv_handle;
    raster->output = init->raster_output;
    raster->pipeline = pipeline;
    *out = raster;

    // Stages start in order. On the first failure the rest stay unstarted (obj null) and result is
    // 1, but *out is already set, so qrcg_raster_free is what releases the record.
    int result = 0;
    for (int i = 0; i < pipeline->numpipe; ++i) {
        QrcgRasterPipe* pipe = pipeline->pipeline[i];
        if (pipe->pipe_init(&pipe->obj, pipe->opt) != 0) {
            pipe->obj = nullptr;
            result = 1;
            break;
        }
    }
    // Chaining comes after the starts because output_h must be the successor's state. It runs even
    // after a failed start, and a successor that never started gets a null output_h, which its
    // process function treats as nothing to do.
    for (int i = 0; i < pipeline->numpipe; ++i) {
        QrcgRasterPipe* pipe = pipeline->pipeline[i];
        if (i + 1 < pipeline->numpipe) {
            pipe->output = pipeline->pipeline[i + 1]->pipe_process;
            pipe->output_h = pipeline->pipeline[i + 1]->obj;
        } else {
            pipe->output = output_to_printer;
            pipe->output_h = raster;
        }
    }

    const int width = pageBytes(pipeline);
    raster->input_raster = static_cast<std::uint8_t*>(qrcg_malloc(static_cast<std::size_t>(width)));
    raster->output_raster = static_cast<std::uint8_t*>(qrcg_malloc(static_cast<std::size_t>(width)));
    if (raster->input_raster == nullptr || raster->output_raster == nullptr)
        result = 1;
    return result;
}

int qrcg_raster_print(QrcgRaster* raster, const std::uint8_t* line, int bytes, int pixels, int* out_lines)
{
    int emitted = 0;
    int result = 0;
    if (raster == nullptr) {
        if (out_lines != nullptr)
            *out_lines = 0;
        return 0;
    }
    QrcgRasterPipeline* pipeline = raster->pipeline;
    const int width = pipeline->page.print_area_x;
    const int widthBytes = pageBytes(pipeline);
    (void)pixels;

    if (line != nullptr) {
        // A narrower line is padded into input_raster, and bytes and pixels are then set to the
        // page's.
        line = padToWidth(line, bytes, raster->input_raster, widthBytes);
        if (line == nullptr)
            return 0;
        bytes = widthBytes;
        pixels = width;
    } else {
        // The flush resets the direct-path row counter for the next page.
        raster->count = 0;
        bytes = 0;
        pixels = 0;
    }

    if (pipeline->numpipe > 0) {
        QrcgRasterPipe* first = pipeline->pipeline[0];
        int n = 0;
        // A first stage that failed to start swallows lines and the flush, reporting success with
        // no lines emitted.
        if (first->obj == nullptr) {
            result = 0;  // a stage that never started passes nothing
        } else {
            result = first->pipe_process(first->obj, line, bytes, pixels, &n);
            if (result == 0)
                emitted = n;
        }
    } else if (line != nullptr) {
        raster->count += 1;
        // On the direct path, rows from clipping_area to print_area_y − clipping_area, counted
        // from 1, are sent; c=10 with 6000 rows keeps rows 10 to 5990.
        const int c = pipeline->page.clipping_area;
        if (raster->count >= c && raster->count <= pipeline->page.print_area_y - c) {
            result = raster->output(raster->drv_handle, line, bytes, pixels);
            if (result == 0)
                emitted = 1;
        }
    }
    if (out_lines != nullptr)
        *out_lines = emitted;
    return result;
}

int qrcg_raster_free(QrcgRaster* raster)
{
    if (raster == nullptr)
        return 0;
    // Only the stage states are freed here; the stage records and the pipeline stay for
    // raster_helper_destroy_pipeline.
    QrcgRasterPipeline* pipeline = raster->pipeline;
    if (pipeline != nullptr) {
        for (int i = 0; i < pipeline->numpipe; ++i) {
            QrcgRasterPipe* pipe = pipeline->pipeline[i];
            if (pipe->obj != nullptr) {
                pipe->pipe_free(pipe->obj);
                pipe->obj = nullptr;
            }
        }
    }
    qrcg_free(raster->input_raster);
    qrcg_free(raster->output_raster);
    qrcg_free(raster);
    return 0;
}
