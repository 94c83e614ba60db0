// Offset stage: moves the image right and down inside the print area.
#pragma once

#include "src/raster/raster.h"

struct QrcgOffsetOpt {
    QrcgRasterPipe* pipe;
    int max_raster_bytes;
    int max_raster_pixels;
    int offset_bytes;
    int remained_blank_rasters;
    int skipping_bottom_rasters_start_height;
};

struct QrcgOffset {
    QrcgOffsetOpt init_data;
    std::uint8_t* moved_raster_p;
    int moveable_bytes;
    int printed_line_number;
};

// Options for a page: offset `left` pixels and `top` lines.
bool qrcg_offset_make_options(QrcgOffsetOpt* opt, const QrcgPageInfo* page);

int qrcg_init_offset(void** state, void* opt);
int qrcg_process_offset(void* state, const std::uint8_t* line, int bytes, int pixels, int* out_lines);
int qrcg_free_offset(void* state);
