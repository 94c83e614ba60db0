// Disc-label stage: masks each line to a 116 mm disc with its inner hub and
// can draw the outlines as guides.
#pragma once

#include "src/raster/raster.h"

struct QrcgCDDVDOpt {
    QrcgRasterPipe* pipe;
    int print_dpi;
    int bytes_per_pixel;
    int inner_hub_diameter;  // mm
    int offset_top;          // lines
    int preview;
    int page_pixels;         // pixels of the page's lines
};

struct QrcgCDDVD {
    QrcgCDDVDOpt init_data;
    std::uint8_t* outbuf;
    int bufsize;
    int npixels;
    int outside_radius;
    int inside_radius;
    int line_count;
    int x_old;   // half chords of the previous row (outline drawing)
    int x1_old;
    bool blanks_sent;
};

// One run of a line's mask, from the left edge.
struct PATTERN {
    char type;  // 'S' white, 'P' image, 'G' guide (black), 'N' end
    int pixels;
};

struct MASKPATTERN {
    PATTERN p[9];
};

bool qrcg_cddvd_make_options(QrcgCDDVDOpt* opt, const QrcgPageInfo* page);

int qrcg_init_cddvd(void** state, void* opt);
int qrcg_process_cddvd(void* state, const std::uint8_t* line, int bytes, int pixels, int* out_lines);
int qrcg_free_cddvd(void* state);

// The mask of the stage's next row (advances the row and the chord memory);
// exposed for tests.
void qrcg_cddvd_row_mask(QrcgCDDVD* state, MASKPATTERN* mask);
