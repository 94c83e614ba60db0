// The per-page raster line pipeline: the line driver that takes the host's
// lines, the chain of line stages behind it and the final output to the
// driver's band hand-off.
#pragma once

#include <cstdint>

// What a page asks of the pipeline (all 32-bit).
struct QrcgPageOffsetOption {
    std::int32_t use;
    std::int32_t left;  // pixels
    std::int32_t top;   // lines
};

struct QrcgPageCDDVDOption {
    std::int32_t use;
    std::int32_t inner_hub_diameter;  // mm
    std::int32_t offset_top;          // lines
    std::int32_t preview;
};

struct QrcgPageInfo {
    std::int32_t size;  // 56
    std::int32_t input_resolution_x;
    std::int32_t input_resolution_y;
    std::int32_t bytes_per_pixel;  // 3 RGB, 1 gray
    std::int32_t print_area_x;     // pixels per line
    std::int32_t print_area_y;     // lines per page
    std::int32_t clipping_area;    // lines clipped at top and bottom
    QrcgPageOffsetOption offset;
    QrcgPageCDDVDOption cddvd;
};
static_assert(sizeof(QrcgPageInfo) == 56);

// A stage's (or the final output's) line function: (state, line, bytes,
// pixels, lines emitted) -> 0 or an error. A null line is the flush at the
// end of a page.
using QrcgLineFunc = int (*)(void* state, const std::uint8_t* line, int bytes, int pixels, int* out_lines);

// One stage. The stage record owns its options; its state is made by
// pipe_init and released by pipe_free.
struct QrcgRasterPipe {
    QrcgRasterPipe* self;
    void* opt;
    void* obj;
    QrcgLineFunc output;
    void* output_h;
    int (*pipe_init)(void** state, void* opt);
    QrcgLineFunc pipe_process;
    int (*pipe_free)(void* state);
    void (*opt_free)(void* opt);
};

struct QrcgRasterPipeline {
    QrcgPageInfo page;
    QrcgRasterPipe** pipeline;
    int numpipe;
};

// The driver's line output: (driver handle, line, bytes, pixels) -> 0 or an
// error.
using QrcgRasterOutput = int (*)(void* drv_handle, const std::uint8_t* data, int dataSize, int pixelCount);

struct QrcgRasterInit {
    void* drv_handle;
    QrcgRasterOutput raster_output;
};

// The page's line driver.
struct QrcgRaster {
    void* drv_handle;
    QrcgRasterOutput output;
    QrcgRasterPipeline* pipeline;
    int input_raster_index;
    int output_raster_index;  // lines handed to the output
    std::uint8_t* input_raster;
    std::uint8_t* output_raster;
    int count;                // line number on the page without stages
};

// Builds the line driver over `pipeline`, runs each stage's init in order
// and links the stages. 0, or 1 when a stage's init fails or a buffer cannot
// be had; the driver is handed out also then (free it with qrcg_raster_free).
// When the driver itself cannot be had, 1 and *out stays null.
int qrcg_raster_init(QrcgRaster** out, const QrcgRasterInit* init, QrcgRasterPipeline* pipeline);

// Feeds one line (or, with a null line, flushes the page). 0 or the output's
// error; *out_lines (may be null) = lines the first stage emitted.
int qrcg_raster_print(QrcgRaster* raster, const std::uint8_t* line, int bytes, int pixels, int* out_lines);

// Releases the stages' states, the buffers and the driver; null is ignored.
int qrcg_raster_free(QrcgRaster* raster);
