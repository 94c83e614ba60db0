// Builds the page's pipeline of line stages from its page information.
#pragma once

#include "src/raster/raster.h"

// Copies the page information and appends the offset stage (when its `use`
// is set), then the disc-label stage (likewise). Null when the pipeline
// itself cannot be had; a stage whose records cannot be had is left out.
QrcgRasterPipeline* raster_helper_create_pipeline(const QrcgPageInfo* pageinfo);

// Frees the stages (their states too, when still held), the stage array and
// the pipeline; null is ignored.
void raster_helper_destroy_pipeline(QrcgRasterPipeline* pipeline);
