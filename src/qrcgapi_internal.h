// The driver interface's state record and the functions it hands to others.
// Internal to the library (tests reach them through the static library).
#pragma once

#include "src/converter/converter.h"
#include "src/qrcgapi.h"
#include "src/qrcgcore.h"
#include "src/raster/raster.h"

#include <cstdint>

constexpr int kQrcgJobNameSize = 32;

struct _QRCGLIB_INFO_STRUCT {
    char* core_resfile;             // the resource-file path; null until set
    char job_name[kQrcgJobNameSize];
    HTOLVA3 core_handle;            // null while no core job is open
    QrcgJobRecord job;
    QrcgPageRecord page;
    QRCGLIB_EXTRA extra;
    BANDBMP multiband;              // the two-line band buffer
    RECT clip_area;
    RECT abs_print_area;            // bottom = lines received on the page
    std::int32_t printable_rasters;
    QrcgRasterPipeline* pipeline;
    QrcgRaster* raster_h;
    std::int32_t line_pixels;       // width of the page's lines, for its last band
};

// The state record; null while the library is not initialised.
_QRCGLIB_INFO_STRUCT* qrcg_state();

// Writes `size` bytes to the host's print stream: `size`, or -1 when the
// stream failed now or before (the stream-error flag).
std::int32_t PrintStream(const std::uint8_t* data, std::int32_t size);

// The stream-error flag.
std::int32_t qrcg_stream_error();

// The spool callback handed to the core: passes the whole buffer to the
// host; nonzero when every byte was taken, 0 when the host failed.
BOOL print_spool(HANDLE hParam, LPBYTE pBuf, DWORD cbBuf);

// The raster output of the page's pipeline: gathers lines into two-line
// bands for the core.
int pipeRasterOut(void* handle, const std::uint8_t* data, int dataSize, int pixelCount);

// Consecutive calls that take no byte before the host counts as failed.
constexpr int kQrcgMaxIdleWrites = 1000;
