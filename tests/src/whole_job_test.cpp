// Whole jobs through the driver interface, the real print-job core, its
// halftone front end and its output module, with stand-ins of the two
// engines below them.
#include "src/qrcgapi.h"
#include "tests/src/fake_engines.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using fakeengines::Bytes;

qrtools::QrcgApiTable staticApi()
{
    qrtools::QrcgApiTable api;
    api.Initialize = qrcgInitialize;
    api.Release = qrcgRelease;
    api.GetVersion = qrcgGetVersion;
    api.SetResource = qrcgSetResource;
    api.GetOptionList = qrcgGetOptionList;
    api.GetChoiceList = qrcgGetChoiceList;
    api.SetPrintOption = qrcgSetPrintOption;
    api.GetPageAttribute = qrcgGetPageAttribute;
    api.StartJob = qrcgStartJob;
    api.StartPage = qrcgStartPage;
    api.RasterOut = qrcgRasterOut;
    api.EndPage = qrcgEndPage;
    api.EndJob = qrcgEndJob;
    return api;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The generated default resource file, written once per test program.
const std::string& defaultResourcePath()
{
    static const std::string path = [] {
        std::string p = std::string(QR_TEST_BINARY_DIR) + "/whole_job_" + std::to_string(getpid()) + ".res";
        if (!qrtools::defaultResourceFile().write(p))
            p.clear();
        return p;
    }();
    return path;
}

class WholeJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(defaultResourcePath().empty());
        out = std::string(QR_TEST_BINARY_DIR) + "/whole_job_" + std::to_string(getpid()) + ".prn";
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override
    {
        std::remove(out.c_str());
        if (log != nullptr)
            std::fclose(log);
    }
    static void TearDownTestSuite() { std::remove(defaultResourcePath().c_str()); }

    std::string out;
    std::FILE* log = nullptr;
};

TEST_F(WholeJobTest, DemoJobPrintsThroughTheCore)
{
    fakeengines::Binding engines;
    const qrtools::PnmImage image = qrtools::makeSampleImage(50, 30);
    qrtools::DemoJob job;
    job.resourceFile = defaultResourcePath();
    job.outputFile = out;
    job.fixedClock = true;
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);

    const auto& hvn = fakeengines::hvn();
    const auto& zoth = fakeengines::zoth();
    // One job of one page: one engine instance, deleted again; one
    // microweave job and page.
    EXPECT_EQ(fakeengines::count(hvn.calls, "CreateInstance"), 1);
    EXPECT_EQ(fakeengines::count(hvn.calls, "DeleteInstance"), 1);
    EXPECT_EQ(hvn.instances, 0);
    EXPECT_EQ(fakeengines::count(hvn.calls, "StartPage"), 1);
    EXPECT_EQ(fakeengines::count(hvn.calls, "EndPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "StartJob"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "StartPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "EndPage"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "EndJob"), 1);
    EXPECT_EQ(fakeengines::count(zoth.calls, "AbortJob"), 0);

    // Plain paper at 300 dpi in, 600 x 600 out, four planes of 2-bit dots;
    // A4 with 35-pixel margins: 2410 x 3438 source pixels.
    EXPECT_EQ(hvn.image.inputKind, 3);
    EXPECT_EQ(hvn.image.width, 2410);
    EXPECT_EQ(hvn.halftone.resolutionH, 600);
    EXPECT_EQ(hvn.halftone.resolutionV, 600);
    EXPECT_EQ(zoth.printData.planes, 4);
    EXPECT_EQ(zoth.printData.page_length, 2 * 3438);
    // Line bytes: the left margin of 35 pixels is 70 printer pixels, 6 of
    // them in the first byte; (6 + 4820) x 2 bits = 9652 bits = 1207 bytes.
    EXPECT_EQ(zoth.printData.bytes_per_line, 1207);
    EXPECT_TRUE(std::equal(zoth.colors, zoth.colors + 4, fakeengines::kColorOrder));

    // Every source line is doubled: 6876 rasters, one draw each, in order.
    ASSERT_EQ(zoth.draws.size(), 6876u);
    for (std::size_t i = 0; i < zoth.draws.size(); ++i) {
        const auto& d = zoth.draws[i];
        ASSERT_EQ(d.firstRaster, static_cast<int>(i));
        ASSERT_EQ(d.count, 1);
        const auto it = hvn.produced.find(d.firstRaster);
        ASSERT_NE(it, hvn.produced.end()) << i;
        ASSERT_EQ(d.planes, it->second) << "raster " << i;
    }
    // The halftone stand-in saw the sample's lines: line y is rasters 2y and
    // 2y + 1; its first 8 pixels are the sample's (the sample is 50 wide).
    for (int y = 0; y < 40; ++y) {
        for (int copy = 0; copy < 2; ++copy) {
            const auto& line = hvn.produced.at(2 * y + copy);
            for (int x = 0; x < fakeengines::kDotBytes; ++x) {
                const std::uint8_t* p =
                    y < 30 ? &image.pixels[(static_cast<std::size_t>(y) * 50 + x) * 3] : nullptr;
                const std::uint8_t r = p ? p[0] : 255, g = p ? p[1] : 255, b = p ? p[2] : 255;
                ASSERT_EQ(line[0][x], 255 - r) << y << " " << x;
                ASSERT_EQ(line[1][x], 255 - g) << y << " " << x;
                ASSERT_EQ(line[2][x], 255 - b) << y << " " << x;
                ASSERT_EQ(line[3][x], 255 - std::max({r, g, b})) << y << " " << x;
            }
        }
    }

    // The microweave stand-in's bytes form the page body of the stream, in
    // one piece.
    const Bytes file = readFile(out);
    ASSERT_FALSE(zoth.sent.empty());
    EXPECT_EQ(zoth.sent.size(), 6u + 6876u * 13u + 4u);
    EXPECT_NE(std::search(file.begin(), file.end(), zoth.sent.begin(), zoth.sent.end()), file.end());
    EXPECT_FALSE(zoth.sendFailed);
}

}  // namespace
