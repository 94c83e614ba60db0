// Jobs through the library's own engines on the model's resource file: one
// option combination for every print class and weave family the file holds
// (every resolution, both dot depths, halftone types 3, 5 and 6), in colour
// and black, from the roll and from cut sheet. Each job prints, the demo's
// preview reads its stream back with every byte known and in agreement with
// the model resource, and the stream read alone (its own page grid, nozzle
// pitch, dot spacing and depth, no resource) prints the same dots, each
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tests/src/decoded_pages.h"
#include "tests/src/static_api.h"

using qrtest::staticApi;
#include "tools/lib/demohost_job.h"
#include "tools/lib/pnm.h"
#include "tools/lib/resfile_builder.h"

namespace {

struct PrintCase {
    const char* media;      // its resource id and print class
    const char* highSpeed;
};

// By the resource-parameter table: 2814 2400 x 1200 one-bit (mw 5), 2815
// the same with mw 1, 3065 1200 x 1200 two-bit super (mw 7), 14 1200 x
// 1200 two-bit, 3184 1200 x 600, 13 600 x 1200, 12 600 x 600, 3944 1200 x
// 1200 one-bit, 3341 600 x 600 from a 600-dpi source.
const PrintCase kCases[] = {
    {"FineArt_Std_Quality", "On"}, {"FineArt_Std_Max", "Off"},        {"PhotoGloss_Std_Max", "On"},
    {"Plain_Std_Max", "Off"},      {"PhotoLuster_Std_Quality", "On"}, {"Plain_Std_Quality", "On"},
    {"Plain_Std_Speed", "On"},     {"Vellum_CAD_Max", "On"},          {"Bond_CAD_Speed", "Off"},
};

TEST(ModelFilePrint, EveryClassPrintsAndDecodes)
{
    const std::string base = std::string(QR_TEST_BINARY_DIR) + "/model_file_print_" + std::to_string(getpid());
    const std::string resource = base + ".res";
    ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
    const qrtools::PnmImage image = qrtools::makePhotoSample(120, 90);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    auto print = [&](const char* media, const char* highSpeed, const char* color, const char* page) {
        SCOPED_TRACE(std::string(media) + " " + color + " " + page);
        qrtools::DemoJob job;
        job.resourceFile = resource;
        job.outputFile = base + ".prn";
        job.fixedClock = true;
        job.settings = {{"MediaType", media}, {"HighSpeed", highSpeed}, {"Color", color}, {"PageSize", page}};
        ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);
        const std::string png = base + ".png";
        EXPECT_EQ(qrtools::writeDemoPreview(job, png, log), 0);
        std::remove(png.c_str());
        qrtools::EscpDecodeResult checked;
        qrtools::ModelCombination mode;
        ASSERT_EQ(qrtools::decodeDemoStream(job, &checked, &mode, log), 0);
        const std::vector<std::uint8_t> stream = qrtest::readFile(job.outputFile);
        const qrtools::EscpDecodeResult alone = qrtools::DecodeEscp(stream.data(), stream.size(), {});
        EXPECT_TRUE(alone.ok()) << qrtools::SummarizeEscp(alone);
        ASSERT_EQ(alone.pages.size(), 1u);
        EXPECT_GT(alone.pages[0].dots, 0);
        EXPECT_EQ(alone.pages[0].repeated, 0);
        EXPECT_EQ(alone.pages[0].outside, 0);
        EXPECT_EQ(qrtest::samePages(alone, checked), "");
    };
    // Every class from the roll on a small custom page, in colour and black.
    for (const PrintCase& c : kCases) {
        for (const char* color : {"Color", "Black"})
            print(c.media, c.highSpeed, color, "custom.4x5in");
    }
    // Cut sheet (A4 from the sheet path) for a one-bit, a two-bit
    // interleaved and a single-pass class.
    print("FineArt_Std_Quality", "On", "Black", "A4_Sheet");
    print("Plain_Std_Quality", "On", "Color", "A4_Sheet");
    print("Plain_Std_Speed", "On", "Black", "A4_Sheet");
    std::fclose(log);
    std::remove((base + ".prn").c_str());
    std::remove(resource.c_str());
}

// The offset of the first occurrence of `what` in the stream, or -1.
long long find(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& what)
{
    const auto it = std::search(stream.begin(), stream.end(), what.begin(), what.end());
    return it == stream.end() ? -1 : it - stream.begin();
}

// A4 from the roll, the cut-sheet slot and the sheet feeder, with AutoCut
// Off and On, through the library's own engines: every stream reads back
// alone (every byte known, one page, the job-start "PP" and the two "AC"
// records), and differs from the roll's with AutoCut Off only in the two
// values of "PP" (path 1 roll, 2 cut sheet; feed 1 from the feeder) and the
// value of the first "AC" (1 with AutoCut On).
TEST(ModelFilePrint, PaperSourceAndAutoCutReadBack)
{
    const std::string base = std::string(QR_TEST_BINARY_DIR) + "/model_file_paper_" + std::to_string(getpid());
    const std::string resource = base + ".res";
    ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
    const qrtools::PnmImage image = qrtools::makePhotoSample(120, 90);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    struct Case {
        const char* page;
        const char* autoCut;
        std::uint8_t path, feed, cut;
    };
    const Case cases[] = {
        {"A4_Roll", "Off", 1, 0, 0},  {"A4_Roll", "On", 1, 0, 1},  {"A4_Sheet", "Off", 2, 0, 0},
        {"A4_Sheet", "On", 2, 0, 1}, {"A4_ASF", "Off", 2, 1, 0}, {"A4_ASF", "On", 2, 1, 1},
    };
    std::vector<std::uint8_t> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " AutoCut " + c.autoCut);
        qrtools::DemoJob job;
        job.resourceFile = resource;
        job.outputFile = base + ".prn";
        job.fixedClock = true;
        job.settings = {{"MediaType", "Plain_Std_Speed"}, {"PageSize", c.page}, {"AutoCut", c.autoCut}};
        ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);
        const std::vector<std::uint8_t> stream = qrtest::readFile(job.outputFile);
        const qrtools::EscpDecodeResult alone = qrtools::DecodeEscp(stream.data(), stream.size(), {});
        EXPECT_TRUE(alone.ok()) << qrtools::SummarizeEscp(alone);
        EXPECT_EQ(alone.pages.size(), 1u);
        EXPECT_EQ(alone.commands.count("remote PP") ? alone.commands.at("remote PP") : 0, 1);
        EXPECT_EQ(alone.commands.count("remote AC") ? alone.commands.at("remote AC") : 0, 2);
        EXPECT_EQ(alone.commands.count("remote CO"), 0u);
        const long long pp = find(stream, {'P', 'P', 0x03, 0x00, 0x00});
        const long long ac = find(stream, {'A', 'C', 0x02, 0x00, 0x00});
        ASSERT_GE(pp, 0);
        ASSERT_GE(ac, 0);
        const auto at = [&](long long i) { return static_cast<std::size_t>(i); };
        EXPECT_EQ(stream[at(pp + 5)], c.path);
        EXPECT_EQ(stream[at(pp + 6)], c.feed);
        EXPECT_EQ(stream[at(ac + 5)], c.cut);
        if (first.empty()) {
            first = stream;
            continue;
        }
        ASSERT_EQ(stream.size(), first.size());
        long long others = 0;
        for (std::size_t i = 0; i < stream.size(); ++i)
            others += stream[i] != first[i] && i != at(pp + 5) && i != at(pp + 6) && i != at(ac + 5) ? 1 : 0;
        EXPECT_EQ(others, 0) << "bytes that differ from the roll's with AutoCut Off";
    }
    std::fclose(log);
    std::remove((base + ".prn").c_str());
    std::remove(resource.c_str());
}

}  // namespace
