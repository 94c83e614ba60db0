// Builds the page's pipeline of line stages from its page information.
#pragma once

#include "src/raster/raster.h"

// Copies the page information and appends the offset stage (when its `use`
// is set), then the disc-label stage (likewise). Null when the pipeline or
// a stage it asks for cannot be had: a page is not printed without the
// stages it asked for.
QrcgRasterPipeline* raster_helper_create_pipeline(const QrcgPageInfo* pageinfo);

// Frees the stages (their states too, when still held), the stage array and
// the pipeline; null is ignored.
void raster_helper_destroy_pipeline(QrcgRasterPipeline* pipeline);
