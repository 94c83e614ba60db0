/*
 * Builds and destroys a page's pipeline: a heap array of up to two stage records, the offset stage
 * first and the disc-label stage second. Each record holds its stage's init, process and free
 * functions and its options. Stages are only described here; qrcg_raster_init creates their states
 * (obj) and chains them.
 */
#include "src/raster/raster-helper.h"

#include "src/qrcgheap.h"
#include "src/raster/cddvd.h"
#include "src/raster/offset.h"

namespace {

constexpr int kMaxStages = 2;

// A stage record with its options; null when either cannot be had.
template <typename Opt>
QrcgRasterPipe* newStage(int (*init)(void**, void*), QrcgLineFunc process, int (*release)(void*))
{
    auto* pipe = static_cast<QrcgRasterPipe*>(qrcg_malloc(sizeof(QrcgRasterPipe)));
    auto* opt = static_cast<Opt*>(qrcg_malloc(sizeof(Opt)));
    if (pipe == nullptr || opt == nullptr) {
        qrcg_free(pipe);
        qrcg_free(opt);
        return nullptr;
    }
    // A stage's process function reaches its output through opt->pipe, which init copies into the
    // stage's state.
    opt->pipe = pipe;
    pipe->self = pipe;
    pipe->opt = opt;
    pipe->pipe_init = init;
    pipe->pipe_process = process;
    pipe->pipe_free = release;
    pipe->opt_free = qrcg_free;
    return pipe;
}

void freeStage(QrcgRasterPipe* pipe)
{
    if (pipe == nullptr)
        return;
    // obj is null until the stage's init succeeds, and qrcg_raster_free nulls it after freeing, so
    // a state already freed there is not freed again.
    if (pipe->obj != nullptr)
        pipe->pipe_free(pipe->obj);
    pipe->opt_free(pipe->opt);
    qrcg_free(pipe);
}

// Appends a stage when its options can be made from the page; a page whose
// options give no stage goes without it. False only when the stage record
// cannot be had.
template <typename Opt>
bool appendStage(QrcgRasterPipeline* pipeline, int (*init)(void**, void*), QrcgLineFunc process,
                 int (*release)(void*), bool (*makeOptions)(Opt*, const QrcgPageInfo*))
{
    QrcgRasterPipe* pipe = newStage<Opt>(init, process, release);
    if (pipe == nullptr)
        return false;
    // When makeOptions fails, for example an offset with bytes_per_pixel ≤ 0, the stage is dropped
    // without failing the pipeline.
    if (makeOptions(static_cast<Opt*>(pipe->opt), &pipeline->page))
        pipeline->pipeline[pipeline->numpipe++] = pipe;
    else
        freeStage(pipe);
    return true;
}

}  // namespace

QrcgRasterPipeline* raster_helper_create_pipeline(const QrcgPageInfo* pageinfo)
{
    if (pageinfo == nullptr)
        return nullptr;
    auto* pipeline = static_cast<QrcgRasterPipeline*>(qrcg_malloc(sizeof(QrcgRasterPipeline)));
    if (pipeline == nullptr)
        return nullptr;
    pipeline->page = *pageinfo;
    pipeline->pipeline = static_cast<QrcgRasterPipe**>(qrcg_malloc(sizeof(QrcgRasterPipe*) * kMaxStages));
    if (pipeline->pipeline == nullptr) {
        qrcg_free(pipeline);
        return nullptr;
    }

    // A stage whose use flag is 0 is skipped. Because && short-circuits, when the offset record
    // cannot be allocated the disc-label stage is not tried, and the partial pipeline is
    // destroyed.
    const bool staged = (pageinfo->offset.use == 0 ||
                         appendStage(pipeline, qrcg_init_offset, qrcg_process_offset, qrcg_free_offset,
                                     qrcg_offset_make_options)) &&
                        (pageinfo->cddvd.use == 0 ||
                         appendStage(pipeline, qrcg_init_cddvd, qrcg_process_cddvd, qrcg_free_cddvd,
                                     qrcg_cddvd_make_options));
    if (!staged) {
        raster_helper_destroy_pipeline(pipeline);
        return nullptr;
    }
    return pipeline;
}

void raster_helper_destroy_pipeline(QrcgRasterPipeline* pipeline)
{
    if (pipeline == nullptr)
        return;
    // numpipe counts only stages actually appended, so dropped stages are not freed twice.
    for (int i = 0; i < pipeline->numpipe; ++i)
        freeStage(pipeline->pipeline[i]);
    qrcg_free(pipeline->pipeline);
    qrcg_free(pipeline);
}
