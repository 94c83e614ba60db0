// Jobs through the library's own engines on the model's resource file for a
// host that leaves options alone: colour and mode never set print as the
// records stand after initialisation (an RGB job with the photo
// correction), a choice persists until the host changes it, and a choice
// the driver does not hold is refused rather than replaced.
#include "src/parameter/ww_converter.h"
#include "src/qrcgapi.h"
#include "src/qrcgapi_internal.h"
#include "tests/src/fake_core.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/model_resfile.h"
#include "tools/lib/pnm.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using qrtest::Bytes;
using qrtest::HostStream;
using Settings = std::vector<std::pair<const char*, const char*>>;

// Every option back to "never set since the library was loaded".
void forgetOptions()
{
    for (ww_ParamDepOrderTable& e : ww_ParamDepOrders) {
        e.value = -1;
        e.chosen = false;
    }
}

class UnsetOptionsPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        resource = std::string(QR_TEST_BINARY_DIR) + "/unset_options_" + std::to_string(getpid()) + ".res";
        ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
        forgetOptions();
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetResource(1, resource.c_str()), QRN_ERR_NONE);
    }
    void TearDown() override
    {
        qrcgRelease();
        forgetOptions();
        std::remove(resource.c_str());
    }

    // Sets `settings`, then prints the photo sample at the top of one page
    // whose lines carry `bytesPerPixel` bytes a pixel (3 RGB, 1 gray). The
    // stream, or empty with `started` holding the job start's refusal;
    // `correction` is the colour correction the job handed the core.
    Bytes print(const Settings& settings, int bytesPerPixel, QRN_ERR_CODE* started = nullptr)
    {
        for (const auto& [option, choice] : settings)
            EXPECT_EQ(qrcgSetPrintOption(option, choice), QRN_ERR_NONE) << option;
        HostStream::reset();
        const QRN_ERR_CODE r = qrcgStartJob(HostStream::Write, "defaults");
        if (started != nullptr)
            *started = r;
        if (r != QRN_ERR_NONE)
            return HostStream::stream();
        correction = qrcg_state()->page.color_correction;
        EXPECT_EQ(qrcg_state()->job.src_format, bytesPerPixel == 3 ? 1 : 0);
        EXPECT_EQ(qrcgStartPage(), QRN_ERR_NONE);
        QRN_INT32 width = 0;
        EXPECT_EQ(qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &width), QRN_ERR_NONE);
        std::vector<std::uint8_t> line;
        for (int y = 0; y < image.height; ++y) {
            qrtools::demoPageLine(image, y, width, bytesPerPixel, line);
            EXPECT_EQ(qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), width), QRN_ERR_NONE);
        }
        EXPECT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
        EXPECT_EQ(qrcgEndJob(), QRN_ERR_NONE);
        return HostStream::stream();
    }

    std::string resource;
    int correction = -1;
    const qrtools::PnmImage image = qrtools::makePhotoSample(96, 48);
};

const Settings kMediaAndPage = {{"MediaType", "Plain_Std_Quality"}, {"PageSize", "custom.4x5in"}};

Settings with(Settings s, std::initializer_list<std::pair<const char*, const char*>> more)
{
    s.insert(s.end(), more);
    return s;
}

// A host that sets only the media type and the page size prints the job
// that Color "Color" and Mode "Q-Std" print: RGB lines, the photo correction.
TEST_F(UnsetOptionsPrint, MediaAndPageAlonePrintColourWithThePhotoCorrection)
{
    const Bytes defaults = print(kMediaAndPage, 3);
    ASSERT_GT(defaults.size(), 1000u);
    EXPECT_EQ(correction, 0);

    forgetOptions();
    const Bytes chosen = print(with(kMediaAndPage, {{"Color", "Color"}, {"Mode", "Q-Std"}}), 3);
    EXPECT_EQ(correction, 0);
    EXPECT_TRUE(defaults == chosen);

    print({{"Mode", "CAD"}}, 3);
    EXPECT_EQ(correction, 14);
}

// A choice stays until the host changes it: after a gray job, a job with the
// colour never touched again prints gray. A colour job after it with the
// mode still never set takes the photo correction, not the gray one.
TEST_F(UnsetOptionsPrint, ChoicesPersistAndModeNeverSetStaysPhoto)
{
    const Bytes colour = print(kMediaAndPage, 3);
    ASSERT_FALSE(colour.empty());

    forgetOptions();
    const Bytes gray = print(with(kMediaAndPage, {{"Color", "Black"}}), 1);
    ASSERT_FALSE(gray.empty());
    EXPECT_FALSE(gray == colour);
    const Bytes again = print({}, 1);
    EXPECT_TRUE(again == gray);

    EXPECT_EQ(correction, 13);
    const Bytes colourAfterGray = print({{"Color", "Color"}}, 3);
    EXPECT_EQ(correction, 0);
    EXPECT_TRUE(colourAfterGray == colour);
}

// A choice the driver does not hold unsets nothing back to the default: the
// next job is refused before a byte goes out, and a choice it holds prints
// again.
TEST_F(UnsetOptionsPrint, ChoicesTheDriverDoesNotHoldAreRefused)
{
    ASSERT_FALSE(print(with(kMediaAndPage, {{"Color", "Black"}}), 1).empty());
    for (const char* option : {"Color", "Mode"}) {
        SCOPED_TRACE(option);
        QRN_ERR_CODE started = QRN_ERR_NONE;
        const Bytes refused = print({{"Color", "Color"}, {option, "Purple"}}, 3, &started);
        EXPECT_EQ(started, QRN_ERR_INV_ARGUMENT);
        EXPECT_TRUE(refused.empty());
        started = QRN_ERR_ERROR;
        EXPECT_FALSE(print({{"Color", "Color"}, {"Mode", "Q-Std"}}, 3, &started).empty());
        EXPECT_EQ(started, QRN_ERR_NONE);
    }
}

}  // namespace
