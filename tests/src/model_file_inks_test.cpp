// The light-ink print classes of the model's resource file through the
// library's engines: a page of stripes (light cyan, full cyan, light
// magenta, neutral gray) in every weave family of those classes prints,
// its stream decodes, and each stripe lands on the inks the separation
// gives it. The engine reads the file's dot-rate and correct-mode resources
// at job start, and with the printer's correction ids the ink-weight
// correction they describe changes what prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/hvn80dll.h"
#include "core/tolva.h"
#include "engine/HVN8Api.h"
#include "tests/src/static_api.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/escp2_decoder.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"
#include "tools/lib/sml_resources.h"

namespace {

using qrtest::staticApi;

// The page: 120 x 90 pixels of vertical stripes 20 pixels wide with white
// between them.
struct Stripe {
    int x0, x1;
    std::uint8_t r, g, b;
};
const Stripe kStripes[] = {
    {10, 30, 230, 255, 255},   // light cyan: c = 25
    {40, 60, 0, 255, 255},     // full cyan
    {70, 90, 255, 230, 255},   // light magenta: m = 25
    {100, 120, 128, 128, 128}, // neutral gray
};
constexpr int kWidth = 120;
constexpr int kHeight = 90;

qrtools::PnmImage StripePage()
{
    qrtools::PnmImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.channels = 3;
    image.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 3, 255);
    for (int y = 0; y < kHeight; ++y) {
        for (const Stripe& s : kStripes) {
            for (int x = s.x0; x < s.x1; ++x) {
                std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                p[0] = s.r;
                p[1] = s.g;
                p[2] = s.b;
            }
        }
    }
    return image;
}

// What the test binds below the core: the library's colour engine with its
// resource callback recorded and, when a test sets one, the printer's
// correction-id list handed to the engine as the printer would report it.
// The microweave engine is the library's own.
struct EngineTap {
    std::set<std::pair<int, int>> fetched;  // (number, kind)
    std::vector<std::uint8_t> printerId;    // empty: none
    _HVN_CALLBACK_FUNC callback{};
    HVNGetResourceFunc fetch = nullptr;
};

EngineTap& tap()
{
    static EngineTap t;
    return t;
}

void* RecordingFetch(void* user, unsigned int* size, int id, int kind)
{
    tap().fetched.insert({id, kind});
    return tap().fetch(user, size, id, kind);
}

int TapCreateInstance(void** instance, const _HVN_IMAGE_INFO* image, const _HVN_HALFTONE_INFO* halftone,
                      const _HVN_OPTION_INFO* option, _HVN_CALLBACK_FUNC* callback, int kinds)
{
    tap().callback = *callback;
    tap().fetch = callback->GetResource;
    tap().callback.GetResource = RecordingFetch;
    _HVN_OPTION_INFO withIds = *option;
    if (!tap().printerId.empty())
        withIds.printerId = tap().printerId.data();
    return A_QrhtHVN_CreateInstance(instance, image, halftone, &withIds, &tap().callback, kinds);
}

class Binding {
public:
    Binding()
    {
        tap() = EngineTap{};
        TolvaBinding b{};
        b.pHVNEntry = &m_hvn;
        Tolva_Bind(&b);
    }
    ~Binding() { Tolva_Bind(nullptr); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    HVNDLL_ENTRY m_hvn{A_QrhtHVN_GetDefaultValue,    A_QrhtHVN_GetOutputColorOrderRough,
                       TapCreateInstance,            A_QrhtHVN_DeleteInstance,
                       A_QrhtHVN_SetBRSFunc,         A_QrhtHVN_StartPage,
                       A_QrhtHVN_Halftone,           A_QrhtHVN_ConvertColor,
                       A_QrhtHVN_EndPage,            A_QrhtHVN_GetOutputColorOrder,
                       A_QrhtHVN_GetOutputBufferSize, A_QrhtHVN_GetDotCount,
                       A_QrhtHVN_GetSlut,            A_QrhtHVN_ResetSwitchingPos};
};

class ModelFileInks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = std::string(QR_TEST_BINARY_DIR) + "/model_file_inks_" + std::to_string(getpid());
        ASSERT_TRUE(qrtools::defaultResourceFile().write(s_base + ".res"));
    }
    static void TearDownTestSuite()
    {
        std::remove((s_base + ".res").c_str());
        std::remove((s_base + ".prn").c_str());
    }

    qrtools::DemoJob Job(const char* media, const char* highSpeed, const char* page) const
    {
        qrtools::DemoJob job;
        job.resourceFile = s_base + ".res";
        job.outputFile = s_base + ".prn";
        job.fixedClock = true;
        job.settings = {{"MediaType", media}, {"HighSpeed", highSpeed}, {"Color", "Color"}, {"PageSize", page}};
        return job;
    }

    // Prints the stripe page; the stream, or empty when the job failed.
    std::vector<std::uint8_t> Print(const qrtools::DemoJob& job)
    {
        std::FILE* log = std::tmpfile();
        const auto result = qrtools::runDemoJob(staticApi(), job, StripePage(), log);
        if (log != nullptr)
            std::fclose(log);
        if (result != qrtools::DemoResult::Printed)
            return {};
        std::ifstream in(job.outputFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The job's stream as the demo's preview reads it: decoded with the
    // head geometry of the job's weave mode.
    static qrtools::EscpDecodeResult Decode(const qrtools::DemoJob& job, qrtools::ModelCombination* mode)
    {
        qrtools::EscpDecodeResult decoded;
        std::FILE* log = std::tmpfile();
        qrtools::decodeDemoStream(job, &decoded, mode, log != nullptr ? log : stderr);
        if (log != nullptr)
            std::fclose(log);
        return decoded;
    }

    static std::string s_base;
};

std::string ModelFileInks::s_base;

// Dots of the plane with this ESC/P colour code in columns [x0, x1).
long long DotsIn(const qrtools::EscpPage& page, int code, int x0, int x1)
{
    long long n = 0;
    for (const qrtools::EscpPlane& p : page.planes) {
        if (p.code != code)
            continue;
        for (int y = 0; y < p.height; ++y)
            for (int x = std::max(0, x0); x < std::min(x1, p.width); ++x)
                n += p.at(x, y) != 0 ? 1 : 0;
    }
    return n;
}

// Every weave family of the light-ink classes, from the roll and one from
// cut sheet. By the resource-parameter table: 3065 1200 x 1200 two-bit
// (mw 7, without high speed mw 3), 14 1200 x 1200 (mw 5 / 1), 3184
// 1200 x 600 (mw 5 / 1), all from 300-dpi input.
TEST_F(ModelFileInks, StripesLandOnTheirInks)
{
    const struct {
        const char* media;
        const char* highSpeed;
        const char* page;
    } cases[] = {
        {"PhotoGloss_Std_Max", "On", "custom.4x5in"},      {"PhotoGloss_Std_Max", "Off", "custom.4x5in"},
        {"Plain_Std_Max", "On", "custom.4x5in"},           {"Plain_Std_Max", "Off", "custom.4x5in"},
        {"PhotoLuster_Std_Quality", "On", "custom.4x5in"}, {"PhotoLuster_Std_Quality", "Off", "custom.4x5in"},
        {"PhotoGloss_Std_Max", "On", "A4_Sheet"},
    };
    // ESC/P codes: cyan 2, magenta 1, yellow 4, black 0, light cyan 0x12,
    // light magenta 0x11. Expected ink of each stripe, and the inks it must
    // not print: light cyan (c = 25, below the 64 where cyan starts) only
    // light cyan; full cyan only cyan (light cyan is 0 at full strength);
    // light magenta only light magenta; gray only black (black from the
    // gray component, the colour inks 0 on the neutral axis).
    const int inks[] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11};
    const int expected[] = {0x12, 0x02, 0x11, 0x00};
    Binding engines;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " HighSpeed " + c.highSpeed + " " + c.page);
        const qrtools::DemoJob job = Job(c.media, c.highSpeed, c.page);
        const std::vector<std::uint8_t> stream = Print(job);
        ASSERT_FALSE(stream.empty());
        qrtools::ModelCombination mode;
        const qrtools::EscpDecodeResult decoded = Decode(job, &mode);
        EXPECT_EQ(mode.inkSet, qrtools::kModelInkSetLight);
        EXPECT_EQ(mode.planes, 6);
        ASSERT_TRUE(decoded.ok()) << qrtools::SummarizeEscp(decoded);
        ASSERT_EQ(decoded.pages.size(), 1u);
        const qrtools::EscpPage& page = decoded.pages.front();
        EXPECT_EQ(page.repeated, 0);
        EXPECT_EQ(page.outside, 0);
        // Source pixel x lies in columns (35 + x) f .. (36 + x) f - 1 with
        // f = printer / input resolution (the 35-pixel left margin); each
        // stripe is checked three pixels in from its edges, which leaves
        // the error diffusion's spill at a colour edge outside.
        const int f = mode.resolutionX / 300;
        for (std::size_t s = 0; s < std::size(kStripes); ++s) {
            const int x0 = (35 + kStripes[s].x0 + 3) * f;
            const int x1 = (35 + kStripes[s].x1 - 3) * f;
            for (int ink : inks) {
                const long long n = DotsIn(page, ink, x0, x1);
                if (ink == expected[s])
                    EXPECT_GT(n, 0) << "stripe " << s << " prints no ink " << ink;
                else
                    EXPECT_EQ(n, 0) << "stripe " << s << " prints ink " << ink;
            }
        }
        // No yellow anywhere.
        EXPECT_EQ(DotsIn(page, 0x04, 0, 1 << 20), 0);
    }
}

// The engine fetches the dot-rate resource every index row names (number
// 51, kind 3) and the correct modes (991, kind 4) when a job starts. With
// the printer's correction ids all 0 the ink weights stay as they are, so
// the stream is the one printed without ids; with ids of 255 (an ink weight
// of 1.25 by the rate line) the two-bit dots are chosen from heavier
// weights and the stream differs, and still decodes.
TEST_F(ModelFileInks, CorrectionIdsReachTheInkWeights)
{
    const qrtools::DemoJob job = Job("Plain_Std_Max", "On", "custom.4x5in");
    std::vector<std::uint8_t> plain, zero, heavy;
    {
        Binding engines;
        plain = Print(job);
        EXPECT_EQ(tap().fetched.count({qrtools::kModelRate, 3}), 1u);
        EXPECT_EQ(tap().fetched.count({qrtools::kModelCorrectMode, 4}), 1u);
    }
    {
        Binding engines;
        tap().printerId = qrtools::BuildPrinterIdBlob(std::vector<int>(qrtools::kModelCorrectionIds, 0));
        zero = Print(job);
    }
    {
        Binding engines;
        tap().printerId = qrtools::BuildPrinterIdBlob(std::vector<int>(qrtools::kModelCorrectionIds, 255));
        heavy = Print(job);
    }
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(zero.empty());
    ASSERT_FALSE(heavy.empty());
    EXPECT_EQ(zero, plain);
    EXPECT_NE(heavy, plain);
    qrtools::ModelCombination mode;  // the last stream printed, the heavy one
    const qrtools::EscpDecodeResult decoded = Decode(job, &mode);
    EXPECT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.pages.size(), 1u);
}

}  // namespace
