/*
 * Tests of the demo host's job runner and of its log-directory setup, run through the library's
 * static API against a fake core. SetUp resets the fake core and gives each test a job, a sample
 * image and a temporary log file. A test binds the core if it needs one, adjusts the job, runs it,
 * and then checks the written stream, the calls and bands the core recorded, or text in the log
 * and warnings files. TearDown passes null to qrcg_core_bind, removes the stream file and closes
 * the log.
 */
#include "src/qrcgapi.h"
#include "tests/src/fake_core.h"
#include "tests/src/static_api.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using qrtest::Bytes;
using qrtest::FakeCore;
using qrtest::readFile;
using qrtest::staticApi;

class DemoHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeCore::reset();
        // The process id in the name keeps test runs in separate processes from writing the same
        // stream file.
        out = std::string(QR_TEST_BINARY_DIR) + "/demohost_test_" + std::to_string(getpid()) + ".prn";
        job.resourceFile = "/nonexistent.res";
        job.outputFile = out;
        // A fixed clock keeps the job-start framing the same on every run, so OnePageJobEndToEnd
        // can compare the stream byte for byte.
        job.fixedClock = true;
        // 50 x 30 pixels, three bytes each: row 0 is the first 150 bytes that OnePageJobEndToEnd
        // checks.
        image = qrtools::makeSampleImage(50, 30);
        // Read back through contents(), which flushes and rewinds it first.
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
    }
    void TearDown() override
    {
        // Clears any core a test bound, since LibraryWithoutCore never binds one and must see
        // none.
        qrcg_core_bind(nullptr);
        std::remove(out.c_str());
        std::fclose(log);
    }

    std::string out;
    qrtools::DemoJob job;
    qrtools::PnmImage image;
    std::FILE* log = nullptr;
};

TEST_F(DemoHostTest, OnePageJobEndToEnd)
{
    FakeCore::bind();
    // These three bytes must appear in the stream between the job-start and job-end framing, as
    // the expected bytes show.
    FakeCore::get().startBytes = {0xAA, 0xBB};
    FakeCore::get().endBytes = {0xCC};
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);

    // Start of job (clock fixed at 2000-01-01 00:00:00, name "demo"), the
    // core's own bytes, end of job.
    Bytes expected = {0x00, 0x00, 0x00, 0x1B, 0x01};
    for (char c : std::string("@EJL 1284.4\n@EJL     \n"))
        expected.push_back(static_cast<std::uint8_t>(c));
    const Bytes rest = {0x1B, 0x40, 0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1',
                        0x54, 0x49, 0x08, 0x00, 0x00, 0x07, 0xD0, 0x01, 0x01, 0x00, 0x00, 0x00,
                        0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x4A, 0x48, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'd', 'e', 'm', 'o',
                        0x48, 0x44, 0x03, 0x00, 0x00, 0x03, 0x04, 0x1B, 0x00, 0x00, 0x00,
                        0xAA, 0xBB, 0xCC,
                        0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1',
                        0x4C, 0x44, 0x00, 0x00, 0x4A, 0x45, 0x01, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(readFile(out), expected);

    // A4 at 300 dpi, RGB: 3438 lines of 2410 pixels in 1719 bands.
    const FakeCore& core = FakeCore::get();
    // 3438 lines in 1719 bands is two lines per band, which the band and line indexing further
    // down depends on.
    ASSERT_EQ(core.bands.size(), 1719u);
    EXPECT_EQ(core.calls.front(), "InitJob");
    EXPECT_EQ(core.calls[1], "InitPage");
    EXPECT_EQ(core.calls[core.calls.size() - 2], "TerminatePageEx");
    EXPECT_EQ(core.calls.back(), "DestroyJob");
    const Bytes& first = core.bands[0].lines[0];
    // 2410 RGB pixels need 7230 bytes; the line holds 7232.
    ASSERT_EQ(first.size(), 7232u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(first[i], image.pixels[i]) << i;
    // Past the image's 150 bytes, every byte of the line is white.
    for (std::size_t i = 150; i < first.size(); ++i)
        ASSERT_EQ(first[i], 0xFF) << i;
    EXPECT_EQ(core.bands[20].lines[0], Bytes(7232, 0xFF));  // line 40: below the image
    EXPECT_EQ(core.bands.back().band.bottom, 3438);
}

TEST_F(DemoHostTest, GrayJobAndUnknownChoice)
{
    FakeCore::bind();
    job.settings = {{"Color", "Black"}, {"PageSize", "custom.4x6in"}};
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Printed);
    // 4 x 6 in: 1440 x 2160 at 360 dpi, 1200 x 1800 at 300 dpi, less the margins.
    const FakeCore& core = FakeCore::get();
    ASSERT_FALSE(core.bands.empty());
    // 1200 pixels of width less the margins leaves 1130, the right edge of the clip.
    EXPECT_EQ(core.bands[0].clip.right, 1130);
    EXPECT_EQ(core.bands.back().band.bottom, 1730);
    const std::uint8_t* p = image.pixels.data();
    // Gray is the weighted sum 299, 587, 114 per thousand, rounded by adding 500: a pixel (255, 0,
    // 0) gives (76245 + 500) / 1000 = 76.
    EXPECT_EQ(core.bands[0].lines[0][0], (p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);

    // The settings are replaced as a whole, and the test expects the job to fail on this media
    // choice.
    job.settings = {{"MediaType", "Paper"}};
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Failed);
}

TEST_F(DemoHostTest, LibraryWithoutCore)
{
    job.coreAvailable = false;
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::CoreUnavailable);
    // 89 bytes is the expected stream of OnePageJobEndToEnd up to the core's bytes: 5, then 22 of
    // text, then 62 ending in the name.
    EXPECT_EQ(readFile(out).size(), 89u);  // the job-start framing with the name "demo"
    job.coreAvailable = true;
    // No fake core is bound in this test, and the run is expected to fail.
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Failed);
}

// Returns everything written to f so far, from its start.
std::string contents(std::FILE* f)
{
    // Flushing first makes buffered writes visible before the file is rewound and read.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        text.push_back(static_cast<char>(c));
    return text;
}

// --list lists and ends: no job, no stream file.
TEST_F(DemoHostTest, ListingEndsWithoutAJob)
{
    FakeCore::bind();
    job.listOptions = true;
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Listed);
    // Listing makes no call into the core at all.
    EXPECT_TRUE(FakeCore::get().calls.empty());
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_NE(contents(log).find("\nColor: Color Black Black2 YellowBack\n"), std::string::npos);
}

// An image wider than the page prints cropped, and says so; the file is read
// one line at a time, and what is read equals the image in memory.
TEST_F(DemoHostTest, WideImageFromAFileIsCroppedWithAWarning)
{
    FakeCore::bind();
    // 2500 pixels is wider than the 2410-pixel printable width of the default page.
    const qrtools::PnmImage wide = qrtools::makeSampleImage(2500, 7);
    const std::string path = out + ".ppm";
    ASSERT_TRUE(qrtools::writePnm(path, wide));
    // The image is read back from the file, so the job takes it one line at a time rather than
    // from memory.
    qrtools::FileImageLines lines;
    std::string error;
    ASSERT_TRUE(lines.open(path, error)) << error;
    std::FILE* warnings = std::tmpfile();
    ASSERT_NE(warnings, nullptr);
    job.warnings = warnings;
    ASSERT_EQ(qrtools::runDemoJob(staticApi(), job, lines, log), qrtools::DemoResult::Printed);
    EXPECT_NE(contents(warnings).find("the image (2500 x 7 pixels) is larger than the page's printable area (2410 x "
                                      "3438); only its top left 2410 x 7 pixels print"),
              std::string::npos);
    std::fclose(warnings);
    std::remove(path.c_str());
    const FakeCore& core = FakeCore::get();
    // 7 lines at two per band need at least 4 bands.
    ASSERT_GE(core.bands.size(), 4u);
    for (int y = 0; y < 7; ++y) {
        // Line y is in band y / 2, at position y % 2 within it.
        const Bytes& got = core.bands[static_cast<std::size_t>(y / 2)].lines[static_cast<std::size_t>(y % 2)];
        const auto row = wide.pixels.begin() + static_cast<long>(y) * 2500 * 3;
        // Only the first 2410 pixels of each 2500-pixel row must reach the core.
        ASSERT_TRUE(std::equal(row, row + 2410 * 3, got.begin())) << y;
    }
}

// With a log directory, a failing call is followed by what the library's
// core logged during it: here a resource file too short to hold a resource.
TEST_F(DemoHostTest, FailingCallShowsItsLogLines)
{
    const std::string dir = out + ".log";
    const std::string res = out + ".res";
    // 40 zero bytes: the resource file that is too short.
    std::ofstream(res, std::ios::binary) << std::string(40, '\0');
    std::string error;
    // The nested directory does not exist yet; enableLibraryLog is expected to accept it.
    ASSERT_TRUE(qrtools::enableLibraryLog(dir + "/nested", error)) << error;
    job.logDirectory = dir + "/nested";
    job.resourceFile = res;
    EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, image, log), qrtools::DemoResult::Failed);
    // Unsetting the variable keeps this test's log directory from reaching later tests.
    unsetenv("QRN_LOG_DIR");
    const std::string text = contents(log);
    EXPECT_NE(text.find("demohost: the library's log of qrcgStartJob (" + job.logDirectory + "/HTM1_"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<< MUROAPI2::InitJob() >>"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
    std::remove(res.c_str());
}

// An image under half the page's printable width or height (most likely
// made for a coarser input resolution) prints unscaled in the page's top
// left corner: a warning gives the page's size and the input resolution its
// media takes; the job prints all the same. Half or more prints silently.
TEST_F(DemoHostTest, ImageMuchSmallerThanThePageIsNamed)
{
    // Written so that resolveDemoMode and the job can look up each media's input resolution.
    const std::string res = out + ".model.res";
    ASSERT_TRUE(qrtools::modelResourceFile().builder.write(res));
    struct Case {
        const char* media;
        int width, height;
        const char* covers;  // null: no warning
        const char* page;
    };
    // 4 x 6 in less the margins: 1130 x 1730 pixels at 300 dpi.
    const Case cases[] = {
        {"Plain_Std_Speed", 1130, 1730, nullptr, ""},
        {"Plain_Std_Speed", 565, 865, nullptr, ""},
        {"Plain_Std_Speed", 564, 1730, "the width", "1130 x 1730 pixels; the page takes its image at 300 dpi"},
        {"Plain_Std_Speed", 1130, 864, "the height", "1130 x 1730 pixels; the page takes its image at 300 dpi"},
        {"Plain_Std_Speed", 3000, 100, "the height", "1130 x 1730 pixels; the page takes its image at 300 dpi"},
        {"Vellum_CAD_Max", 1130, 1730, "the width and height",
         "4520 x 6920 pixels; the page takes its image at 1200 dpi"},
    };
    job.resourceFile = res;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        // Resetting and rebinding for each case keeps one case's recorded calls out of the next.
        FakeCore::reset();
        FakeCore::bind();
        job.settings = {{"MediaType", c.media}, {"PageSize", "custom.4x6in"}, {"Color", "Black"}};
        // The media's input resolution sets the page's size in pixels that the warning reports.
        const qrtools::ModelCombination mode = qrtools::resolveDemoMode(job);
        job.inputResolutionX = mode.inputResolutionX;
        job.inputResolutionY = mode.inputResolutionY;
        std::FILE* warnings = std::tmpfile();
        ASSERT_NE(warnings, nullptr);
        job.warnings = warnings;
        EXPECT_EQ(qrtools::runDemoJob(staticApi(), job, qrtools::makeSampleImage(c.width, c.height), log),
                  qrtools::DemoResult::Printed);
        const std::string text = contents(warnings);
        std::fclose(warnings);
        if (c.covers == nullptr) {
            EXPECT_EQ(text.find("covers less than half"), std::string::npos) << text;
            continue;
        }
        EXPECT_NE(text.find("demohost: warning: the image (" + std::to_string(c.width) + " x " +
                            std::to_string(c.height) + " pixels) covers less than half " + c.covers +
                            " of the page's printable area (" + c.page +
                            "); it prints unscaled in the page's top left corner\n"),
                  std::string::npos)
            << text;
    }
    std::remove(res.c_str());
}

// The log directory: one demohost makes is owner-only; an existing one is
// used as it is, or refused for the reasons the library would not log
// there, and never changed either way.
TEST_F(DemoHostTest, LogDirectoryIsUsedAsItIsOrRefused)
{
    namespace fs = std::filesystem;
    const fs::path base = out + ".logs";
    // Clears whatever an earlier, interrupted run left behind.
    fs::remove_all(base);
    fs::create_directories(base);
    for (const auto& [name, mode] : {std::pair{"own", 0700}, std::pair{"readable", 0755}, std::pair{"shared", 01777},
                                     std::pair{"group", 0770}, std::pair{"open", 0777}, std::pair{"other", 0700}}) {
        fs::create_directory(base / name);
        fs::permissions(base / name, fs::perms(mode));
    }
    // A plain file, for the "not a directory" case.
    std::ofstream(base / "file") << "x";
    fs::create_directory_symlink(base / "own", base / "link");
    // The target is writable by all, yet even with trailing slashes the link is refused for being
    // a link.
    fs::create_directory_symlink(base / "open", base / "openlink");
    // Only root can give a directory away.
    const bool foreign = ::geteuid() != 4242 && ::chown((base / "other").c_str(), 4242, 4242) == 0;

    struct Case {
        std::string dir;
        const char* refusal;  // null: used
    };
    const Case cases[] = {
        {"own", nullptr},
        {"own/", nullptr},
        {"readable", nullptr},
        {"new/a/b", nullptr},
        {"shared", "others can write it (mode 1777)"},
        {"group", "its group can write it (mode 0770)"},
        {"link", "it is a symbolic link"},
        {"link/", "it is a symbolic link"},
        {"openlink//", "it is a symbolic link"},
        {"file", "it is not a directory"},
        {"other", foreign ? "it belongs to another user (uid 4242)" : nullptr},
    };
    // lstat records each symbolic link's own mode rather than its target's.
    auto modes = [&] {
        std::map<std::string, mode_t> all;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            all[e.path().string()] = st.st_mode;
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // Without the chown, "other" is an ordinary owner-only directory, and this case is
        // skipped.
        if (c.dir == "other" && !foreign)
            continue;
        const std::string dir = (base / c.dir).string();
        const std::map<std::string, mode_t> before = modes();
        // Cleared first, so the variable shows only what this one call set.
        unsetenv("QRN_LOG_DIR");
        std::string error;
        const bool used = qrtools::enableLibraryLog(dir, error);
        const char* env = std::getenv("QRN_LOG_DIR");
        if (c.refusal != nullptr) {
            EXPECT_FALSE(used);
            // The message must begin with this text: find returns 0.
            EXPECT_EQ(error.find("the library does not log into " + dir + ": " + c.refusal), 0u) << error;
            EXPECT_EQ(env, nullptr);
        } else {
            EXPECT_TRUE(used) << error;
            ASSERT_NE(env, nullptr);
            // The variable holds the path without its trailing slashes: ".../own/" becomes
            // ".../own".
            EXPECT_EQ(std::string(env), dir.substr(0, dir.find_last_not_of('/') + 1));
        }
        std::map<std::string, mode_t> after = modes();
        // Nothing that existed before the call may have its mode changed, whether the directory
        // was used or refused.
        for (const auto& [path, mode] : before)
            EXPECT_EQ(after[path], mode) << path;
        for (const auto& [path, mode] : after) {
            if (before.count(path) == 0) {
                // The mask 07077 catches any group or other permission and the setuid, setgid and
                // sticky bits.
                EXPECT_EQ(mode & 07077, 0u) << path;  // made here: owner-only
            }
        }
    }
    unsetenv("QRN_LOG_DIR");
    // enableLibraryLog made the parent directories as well.
    EXPECT_TRUE(fs::is_directory(base / "new/a/b"));
    fs::remove_all(base);
}

}  // namespace
