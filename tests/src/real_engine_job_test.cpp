// A whole job through the driver interface, the real print-job core and the
// library's own colour and halftone engine, with the microweave stand-in
// below: every line the microweave engine receives is the halftoned plane
// the engine produced, in the colour order the engine reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/src/real_engine.h"
#include "tests/src/static_api.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

namespace {

class RealEngineJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string base = std::string(QR_TEST_BINARY_DIR) + "/real_engine_" + std::to_string(getpid());
        resource = base + ".res";
        ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
        out = base + ".prn";
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override
    {
        std::remove(out.c_str());
        std::remove(resource.c_str());
        if (log != nullptr)
            std::fclose(log);
    }
    std::string resource;
    std::string out;
    std::FILE* log = nullptr;
};

TEST_F(RealEngineJob, EveryDrawnLineIsTheEnginesHalftonedPlane)
{
    realengine::Binding engines;
    const qrtools::PnmImage image = qrtools::makeSampleImage(50, 30);
    qrtools::DemoJob job;
    job.resourceFile = resource;
    job.outputFile = out;
    job.fixedClock = true;
    const auto result = qrtools::runDemoJob(qrtest::staticApi(), job, image, log);
    const auto& r = realengine::rec();
    ASSERT_EQ(result, qrtools::DemoResult::Printed) << r.createResult << " " << HVN_GetErrorInfo(nullptr);
    const auto& zoth = fakeengines::zoth();
    // One instance, created at the first try: the index has a row for the
    // job's print mode (CMYK, plain paper, 600 x 600, 2-bit dots).
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.halftone.inkSet, 1);
    EXPECT_EQ(r.halftone.resolutionH, 600);
    EXPECT_EQ(r.halftoneFailures, 0);
    // The microweave job gets the engine's colour order and plane count.
    ASSERT_EQ(r.order, (std::vector<signed char>{1, 2, 3, 0}));
    EXPECT_EQ(zoth.printData.planes, 4);
    EXPECT_TRUE(std::equal(zoth.colors, zoth.colors + 4, r.order.begin()));
    // Every raster drawn is the engine's halftoned line of that number.
    ASSERT_EQ(zoth.draws.size(), 6876u);
    int inked = 0;
    for (std::size_t i = 0; i < zoth.draws.size(); ++i) {
        const auto& d = zoth.draws[i];
        ASSERT_EQ(d.firstRaster, static_cast<int>(i));
        ASSERT_EQ(d.count, 1);
        const auto it = r.produced.find(d.firstRaster);
        ASSERT_NE(it, r.produced.end()) << i;
        ASSERT_EQ(d.planes, it->second) << "raster " << i;
        for (const auto& plane : d.planes)
            for (std::uint8_t v : plane)
                inked += v != 0;
    }
    // The sample image (50 x 30 at the top left) leaves dots; the white
    // rest of the page none.
    EXPECT_GT(inked, 0);
    for (int raster = 2 * 30; raster < 6876; ++raster)
        for (const auto& plane : r.produced.at(raster))
            for (std::uint8_t v : plane)
                ASSERT_EQ(v, 0) << raster;
}

}  // namespace
