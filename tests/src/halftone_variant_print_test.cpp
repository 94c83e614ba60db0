// Jobs through the library's own engines on variants of the model file that
// pair a print class with a halftone type the model file does not give it:
// hybrid error diffusion with two-bit dots at 1200 x 1200 (the per-channel
// threaded path with three dot sizes), ordered dither there, and error
// diffusion and hybrid error diffusion in the 2400 x 1200 one-bit class.
// Every variant passes the builder's layer check, and a page whose top rows
// are white (so the blank top of the page is skipped before the halftone
// threads start) prints and its stream decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "tests/src/static_api.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/halftone_variant.h"
#include "tools/lib/pnm.h"

namespace {

using qrtest::staticApi;

struct VariantCase {
    const char* name;
    qrtools::HalftoneOverride override;
    const char* media;  // a medium of that print class
    const char* highSpeed;
};

// Plain_Std_Max without high speed is the 1200 x 1200 two-bit class,
// FineArt_Std_Quality with high speed the 2400 x 1200 one-bit class.
const VariantCase kVariants[] = {
    {"HybridEDTwoBit", {1200, 1200, 2, 6}, "Plain_Std_Max", "Off"},
    {"DitherTwoBit", {1200, 1200, 2, 3}, "Plain_Std_Max", "Off"},
    {"EDOneBit2400", {2400, 1200, 1, 5}, "FineArt_Std_Quality", "On"},
    {"HybridEDOneBit2400", {2400, 1200, 1, 6}, "FineArt_Std_Quality", "On"},
};

void PrintTo(const VariantCase& v, std::ostream* os) { *os << v.name; }

class HalftoneVariantPrint : public ::testing::TestWithParam<VariantCase> {};

// The variant file of the case, written once per case and removed at the
// end of the test.
class VariantFile {
public:
    explicit VariantFile(const VariantCase& v)
        : path(std::string(QR_TEST_BINARY_DIR) + "/halftone_variant_" + v.name + "_" + std::to_string(getpid())),
          file(qrtools::modelResourceFileWithHalftones({v.override}))
    {
        written = file.builder.write(path + ".res");
    }
    ~VariantFile()
    {
        for (const char* ext : {".res", ".prn", ".png"})
            std::remove((path + ext).c_str());
    }
    const std::string path;  // without extension
    const qrtools::ModelResFile file;
    bool written = false;
};

std::vector<std::pair<std::string, std::string>> Settings(const VariantCase& v)
{
    return {{"MediaType", v.media}, {"HighSpeed", v.highSpeed}, {"Color", "Color"}, {"Mode", "Q-Std"}, {"PageSize", "custom.4x5in"}};
}

TEST_P(HalftoneVariantPrint, LayersAgreeAndTheJobResolvesToTheNewType)
{
    const VariantCase& v = GetParam();
    const VariantFile f(v);
    ASSERT_TRUE(f.written);
    const qrtools::ModelCheckReport report = qrtools::checkModelResourceFile(f.path + ".res", f.file.catalog);
    // Printer-side screening (the ESC/P3 modes of the core's own interface)
    // takes ordered dither only: with another type the check names each
    // ESC/P3 combination of the class. The driver interface's jobs are
    // ESC/P2 and must all agree.
    for (const std::string& e : report.errors) {
        if (v.override.type == 3 || e.rfind("ESC/P3 ", 0) != 0)
            ADD_FAILURE() << e;
    }
    const qrtools::ModelCombination mode = qrtools::resolveModelCombination(f.path + ".res", Settings(v));
    EXPECT_EQ(mode.code, 0);
    EXPECT_EQ(mode.halftone, v.override.type);
    EXPECT_EQ(mode.resolutionX, v.override.resolutionX);
    EXPECT_EQ(mode.resolutionY, v.override.resolutionY);
    EXPECT_EQ(mode.dotBits, v.override.bits);
}

TEST_P(HalftoneVariantPrint, PageWithAWhiteTopPrints)
{
    const VariantCase& v = GetParam();
    const VariantFile f(v);
    ASSERT_TRUE(f.written);
    // Three white rows on top: at 300 dpi in and 1200 dpi down they are
    // twelve printer lines the page skips before its first inked line.
    qrtools::PnmImage image = qrtools::makePhotoSample(120, 90);
    std::fill(image.pixels.begin(), image.pixels.begin() + 3 * image.width * image.channels, 0xFF);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    qrtools::DemoJob job;
    job.resourceFile = f.path + ".res";
    job.outputFile = f.path + ".prn";
    job.fixedClock = true;
    job.settings = Settings(v);
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);
    EXPECT_EQ(qrtools::writeDemoPreview(job, f.path + ".png", log), 0);
    std::fclose(log);
}

INSTANTIATE_TEST_SUITE_P(Classes, HalftoneVariantPrint, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HalftoneVariant, RefusesWhatTheFileCannotCarry)
{
    EXPECT_THROW(qrtools::modelResourceFileWithHalftones({{1200, 1200, 2, 4}}), std::invalid_argument);
    EXPECT_THROW(qrtools::modelResourceFileWithHalftones({{720, 720, 2, 6}}), std::invalid_argument);
}

}  // namespace
