// The weave modes of the model's resource file: every microweave mode the
// print-mode tables can name is read by the resource reader for sheet and
// roll, planned, and walked; every raster of the page is printed exactly
// once per colour and overlap copy.
#include <gtest/gtest.h>

#include "microweave/zoth_resource.h"
#include "microweave/zoth_schedule.h"
#include "tests/microweave/mle_support.h"
#include "tests/microweave/zoth_job_support.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/zoth_test_host.h"

namespace {

using namespace mle_test;

TEST(ModelFileWeave, EveryModeCoversThePage)
{
    const qrtools::ModelResFile file = qrtools::modelResourceFile();
    std::vector<std::uint8_t> stored;
    for (const qrtools::ResEntry& e : file.builder.entries()) {
        if (e.type == qrtools::kResTypeMicroweave && e.name == 256)
            stored = e.data;
    }
    ASSERT_FALSE(stored.empty());
    ASSERT_FALSE(file.catalog.weaveModes.empty());
    for (const auto& [id, mode] : file.catalog.weaveModes) {
        for (std::uint32_t source : {1u, 3u}) {
            SCOPED_TRACE("mode " + std::to_string(id) + " source " + std::to_string(source));
            qrtools::ResetZothAlloc();
            {
                qrtools::ZothHost host;
                host.resources.resources[256] = stored;  // compressed: the host expands it
                RSC_IDENTIFIER ident{static_cast<std::uint32_t>(id), source};
                RSC_Reader* reader = nullptr;
                ASSERT_EQ(RSC_Constructor(&reader, &ident, &host.callbacks), 0);
                MLE_INSTANCE* engine = nullptr;
                const int rc = MLE_Constructor(&engine, 0, &host.callbacks, reader);
                EXPECT_EQ(rc, 0);
                if (rc == 0) {
                    const MLE_RESOURCE* r = engine->resource;
                    const std::vector<std::uint8_t> colors(r->colorCodes, r->colorCodes + r->colorCount);
                    EXPECT_EQ(static_cast<int>(colors.size()), mode.colors);
                    const int length = 200;
                    const CoverageResult walk = Walk(engine, length, colors);
                    const auto faults = Check(walk, static_cast<int>(colors.size()), mode.overlap, 0, length);
                    EXPECT_TRUE(faults.empty()) << Join(faults);
                    MLE_EndPage(engine);
                    MLE_Destructor(engine);
                }
                RSC_Destructor(reader);
            }
            EXPECT_EQ(qrtools::ZothAllocState().live, 0);
        }
    }
}

}  // namespace

namespace {

// Each weave mode of the file (renumbered to the harness's print mode) runs
// a page of dots through the engine's job interface, on sheet and roll; the
// stream decodes to every dot printed once with its value.
TEST(ModelFileWeave, EveryModePrintsEveryDotOnce)
{
    const qrtools::ZothModelDesc full = qrtools::modelWeaveDescription();
    for (const qrtools::ZothModeDesc& mode : full.modes) {
        for (std::uint32_t source : {1u, 3u}) {
            SCOPED_TRACE("mode " + std::to_string(mode.id) + " source " + std::to_string(source));
            qrtools::ZothModelDesc one = full;
            one.modes = {mode};
            one.modes[0].id = 0x21;
            // The harness names the page's planes 1, 2, ...: the same ESC/P
            // codes under those plane colour codes.
            for (std::size_t i = 0; i < one.planeColors.size(); ++i)
                one.planeColors[i][0] = static_cast<std::uint8_t>(i + 1);
            const zoth_test::PageImage page =
                zoth_test::MakePage(mode.colorCount, 300, 48, mode.bitsPerPixel, 7u + mode.id);
            zoth_test::JobOptions options;
            options.paperSource = source;
            qrtools::ZothHost host;
            const zoth_test::JobRun run = zoth_test::RunJob(one, page, options, host);
            ASSERT_EQ(run.startJob, 0);
            ASSERT_EQ(run.startPage, 0);
            ASSERT_EQ(run.draw, 0);
            ASSERT_EQ(run.endPage, 0);
            zoth_test::ExpectEveryDotOnce(one, page, options, run);
        }
    }
}

}  // namespace
