// What a careless host can do to the driver interface over the real
// print-job core (with stand-ins of the two engines): resource files that
// are no files, a release with a job still open, descriptors left behind,
// option lists shorter than the options, options set to choices the driver
// does not hold between two jobs, and calls into the driver from inside its
// own print-stream and clock callbacks.
#include "core/resmgr.h"
#include "src/qrcgapi.h"
#include "src/qrcgapi_internal.h"
#include "tests/src/fake_core.h"
#include "tests/src/fake_engines.h"
#include "tools/lib/demohost_job.h"
#include "tools/lib/model_resfile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace {

using qrtest::HostStream;

// Open descriptors of this process.
int openDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    while (const dirent* e = readdir(d))
        n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
    return n - 1;  // the directory's own descriptor
}

class HostMisuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = std::string(QR_TEST_BINARY_DIR) + "/host_misuse_" + std::to_string(getpid());
        resource = base + ".res";
        ASSERT_TRUE(qrtools::defaultResourceFile().write(resource));
        HostStream::reset();
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetResource(1, resource.c_str()), QRN_ERR_NONE);
        for (const auto& [o, c] : qrtools::demoDefaultSettings())
            ASSERT_EQ(qrcgSetPrintOption(o.c_str(), c.c_str()), QRN_ERR_NONE);
    }
    void TearDown() override
    {
        qrcgRelease();
        std::remove(resource.c_str());
    }
    // One page of `lines` white lines of the page's width.
    void sendLines(int lines)
    {
        QRN_INT32 width = 0;
        ASSERT_EQ(qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &width), QRN_ERR_NONE);
        const std::vector<QRN_UINT8> line(static_cast<std::size_t>(width) * 3, 0x80);
        for (int y = 0; y < lines; ++y)
            ASSERT_EQ(qrcgRasterOut(line.data(), static_cast<QRN_INT32>(line.size()), width), QRN_ERR_NONE);
    }

    fakeengines::Binding engines;
    std::string base;
    std::string resource;
};

// A FIFO in place of the resource file: the job start must not wait for a
// writer that never comes, and refuses it as no file.
TEST_F(HostMisuse, FifoAsResourceFileIsRefusedWithoutWaiting)
{
    const std::string fifo = base + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(qrcgSetResource(1, fifo.c_str()), QRN_ERR_NONE);
    auto started = std::async(std::launch::async, [] { return qrcgStartJob(HostStream::Write, "fifo"); });
    const bool finished = started.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Opening the other end releases the blocked reader.
        const int w = ::open(fifo.c_str(), O_WRONLY);
        if (w >= 0)
            ::close(w);
    }
    const QRN_ERR_CODE r = started.get();
    EXPECT_TRUE(finished) << "the job start waited on the FIFO";
    EXPECT_EQ(r, QRN_ERR_OPR_FAIL);
    std::remove(fifo.c_str());
}

// A release while a page and its job are open ends both first: the engines'
// instances are gone, the microweave job ended, the stream closed with the
// job-end commands.
TEST_F(HostMisuse, ReleaseWithAPageOpenEndsPageAndJob)
{
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "left open"), QRN_ERR_NONE);
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    sendLines(8);
    EXPECT_EQ(fakeengines::hvn().instances, 1);
    ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
    EXPECT_EQ(fakeengines::hvn().instances, 0);
    const auto& zoth = fakeengines::zoth();
    EXPECT_EQ(fakeengines::count(zoth.calls, "EndJob") + fakeengines::count(zoth.calls, "AbortJob"), 1);
    const qrtest::Bytes stream = HostStream::stream();
    const qrtest::Bytes jobEnd = {0x4A, 0x45, 0x01, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};
    ASSERT_GE(stream.size(), jobEnd.size());
    EXPECT_TRUE(std::equal(jobEnd.begin(), jobEnd.end(), stream.end() - static_cast<long>(jobEnd.size())));
}

// Every load, job and release cycle gives back the descriptors it opened,
// the resource file's included; a job left open is no exception.
TEST_F(HostMisuse, LoadJobReleaseCyclesLeaveNoDescriptor)
{
    ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
    qrn_resUnLoadFile();  // what earlier tests of this program left loaded
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetResource(1, resource.c_str()), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartJob(HostStream::Write, "cycle"), QRN_ERR_NONE);
        if (cycle != 1) {
            ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
            sendLines(2);
            ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
            ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
        }
        ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
        EXPECT_EQ(openDescriptors(), before) << "cycle " << cycle;
    }
    ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
}

// The option list never writes more names than the host's list holds.
TEST_F(HostMisuse, ShortOptionListGetsOnlyWhatItHolds)
{
    const char* sentinel = "host's";
    std::vector<const char*> list(8, sentinel);
    QRN_INT32 n = 4;
    ASSERT_EQ(qrcgGetOptionList(&n, list.data()), QRN_ERR_NONE);
    EXPECT_STREQ(list[0], "MediaType");
    EXPECT_STREQ(list[3], "Mode");
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(list[static_cast<std::size_t>(i)], sentinel) << i;
}

// A gray job, then a colour choice the driver does not hold: the second job
// is refused rather than printed gray with the first job's records.
TEST_F(HostMisuse, UnknownChoiceIsNotInheritedFromThePreviousJob)
{
    struct Case {
        const char* option;
        const char* first;
    };
    for (const Case& c : {Case{"Color", "Black"}, Case{"Mode", "CAD"}}) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(qrcgSetPrintOption("Color", "Color"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgSetPrintOption(c.option, c.first), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartJob(HostStream::Write, "first"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
        sendLines(2);
        ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
        ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);

        HostStream::reset();
        ASSERT_EQ(qrcgSetPrintOption(c.option, "Purple"), QRN_ERR_NONE);  // the interface takes any choice
        EXPECT_EQ(qrcgStartJob(HostStream::Write, "second"), QRN_ERR_INV_ARGUMENT);
        EXPECT_TRUE(HostStream::calls().empty());
        // A choice it holds prints again.
        ASSERT_EQ(qrcgSetPrintOption(c.option, c.first), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartJob(HostStream::Write, "third"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
    }
    ASSERT_EQ(qrcgSetPrintOption("Mode", "Q-Std"), QRN_ERR_NONE);
}

// Every entry point, called the way a host's error handler might from
// inside one of the driver's callbacks; each answer is recorded.
struct Reentry {
    static inline std::vector<QRN_ERR_CODE> answers;
    static inline int callbacks = 0;

    static void callEverything()
    {
        ++callbacks;
        QRN_INT32 n = 0;
        const char* names[8] = {};
        const QRN_UINT8 line[6] = {};
        answers.push_back(qrcgEndJob());
        answers.push_back(qrcgRelease());
        answers.push_back(qrcgEndPage(1));
        answers.push_back(qrcgStartPage());
        answers.push_back(qrcgRasterOut(line, 6, 2));
        answers.push_back(qrcgStartJob(HostStream::Write, "inner"));
        answers.push_back(qrcgSetPrintOption("Color", "Black"));
        answers.push_back(qrcgSetResource(1, "/nonexistent.res"));
        answers.push_back(qrcgGetOptionList(&n, names));
        answers.push_back(qrcgGetChoiceList("Color", &n, names));
        answers.push_back(qrcgGetPageAttribute(QRN_PAGEATTRIB_PRINTABLEAREA_WIDTH, &n));
        answers.push_back(qrcgInitialize("RM600", &qrtest::kHostCallbacks));
    }
    static QRN_INT32 Write(const QRN_UINT8* data, QRN_INT32 size)
    {
        callEverything();
        return HostStream::Write(data, size);
    }
    static QRN_INT32 Clock(QRN_LOCAL_TIME* t)
    {
        callEverything();
        return qrtest::FixedTime(t);
    }
    static void reset()
    {
        answers.clear();
        callbacks = 0;
    }
};

// A host whose print stream calls back into the driver (ending the job,
// releasing the driver, anything else) is refused with -1000 on every such
// call: the spooler it would free is still flushing below. The outer calls
// finish as they would have, and the stream is the one a well-behaved host
// gets.
TEST_F(HostMisuse, CallsFromInsideThePrintStreamAreRefused)
{
    auto job = [this](QRN_PrintStream stream) {
        HostStream::reset();
        ASSERT_EQ(qrcgStartJob(stream, "reentry"), QRN_ERR_NONE);
        ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
        sendLines(9);
        ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
        ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
    };
    job(HostStream::Write);
    const qrtest::Bytes expected = HostStream::stream();
    ASSERT_FALSE(expected.empty());

    Reentry::reset();
    job(Reentry::Write);
    EXPECT_EQ(HostStream::stream(), expected);
    EXPECT_GT(Reentry::callbacks, 2);
    ASSERT_FALSE(Reentry::answers.empty());
    for (std::size_t i = 0; i < Reentry::answers.size(); ++i)
        ASSERT_EQ(Reentry::answers[i], QRN_ERR_OPR_FAIL) << "call " << i % 12;
    // Nothing the refused calls named took effect: the options still print
    // the same job, and the driver still holds its state.
    ASSERT_NE(qrcg_state(), nullptr);
    job(HostStream::Write);
    EXPECT_EQ(HostStream::stream(), expected);
}

// The host's clock is asked while the job's framing goes out: calls into the
// driver from there are refused alike, and the job starts as it would have.
TEST_F(HostMisuse, CallsFromInsideTheClockAreRefused)
{
    ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
    QRN_RES_FUNC callbacks = qrtest::kHostCallbacks;
    callbacks.getLocalTime = Reentry::Clock;
    ASSERT_EQ(qrcgInitialize("RM600", &callbacks), QRN_ERR_NONE);
    ASSERT_EQ(qrcgSetResource(1, resource.c_str()), QRN_ERR_NONE);
    Reentry::reset();
    ASSERT_EQ(qrcgStartJob(HostStream::Write, "clock"), QRN_ERR_NONE);
    EXPECT_EQ(Reentry::callbacks, 1);
    EXPECT_EQ(Reentry::answers, std::vector<QRN_ERR_CODE>(12, QRN_ERR_OPR_FAIL));
    ASSERT_EQ(qrcgStartPage(), QRN_ERR_NONE);
    sendLines(2);
    ASSERT_EQ(qrcgEndPage(0), QRN_ERR_NONE);
    ASSERT_EQ(qrcgEndJob(), QRN_ERR_NONE);
    ASSERT_EQ(qrcgRelease(), QRN_ERR_NONE);
    ASSERT_EQ(qrcgInitialize("RM600", &qrtest::kHostCallbacks), QRN_ERR_NONE);
}

}  // namespace
